#include "ui/message_box_util.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/pad_types.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

class MessageBoxUtilTest : public ::testing::Test {
protected:
    void SetUp() override { Game::SetPadQuerySource(&source_); }
    void TearDown() override { Game::SetPadQuerySource(nullptr); }

    // One frame with player 1's pads newly pressing `buttons`.
    void Frame(uint32_t buttons) {
        source_.pads.trigger[0] = buttons;
        box_.Update();
        source_.pads.trigger[0] = 0;
    }

    Game::Testing::ScriptedSource source_;
    MessageBoxUtil box_{-16, 256};
};

TEST_F(MessageBoxUtilTest, PlayerOnesPadsMoveTheCursorAndAnswer) {
    const uint32_t decide = 0x40, cancel = 0x80;
    const struct {
        const char* what;
        int32_t kind, cursor;
        std::vector<uint32_t> presses;  // one a frame, after the frame it opened on
        int32_t answer;
    } cases[] = {
        {"decide on the cursor's button", kDialogYesNo, 1, {decide}, 1},
        {"up, then decide", kDialogYesNo, 1, {Pad::Up, decide}, 0},
        {"up stops at the first button", kDialogYesNo, 1, {Pad::Up, Pad::Up, decide}, 0},
        {"down stops at the last button", kDialogYesNo, 0, {Pad::Down, Pad::Down, decide}, 1},
        {"cancel takes the second button", kDialogYesNo, 0, {cancel}, 1},
        {"other buttons do nothing", kDialogYesNo, 0, {Pad::Start, Pad::X, 0}, -1},
        {"an OK dialog", kDialogOk, 0, {Pad::Down, decide}, 0},
        {"cancel on an OK dialog", kDialogOk, 0, {cancel}, 0},
        {"no buttons: never answered", kDialogNoButtons, 0, {decide, cancel}, -1},
        {"a cursor past the buttons starts on the last", kDialogYesNo, 5, {decide}, 1},
    };
    for (const auto& c : cases) {
        const int32_t handle = box_.Open("ID_DLG_0002", c.kind, c.cursor);
        // The frame it opened on: the press that opened it is no answer.
        Frame(decide);
        EXPECT_EQ(box_.GetResult(handle), -1) << c.what;
        for (uint32_t press : c.presses) Frame(press);
        EXPECT_EQ(box_.GetResult(handle), c.answer) << c.what;
        // An answered dialog closes; one waiting stays.
        EXPECT_EQ(box_.IsOpen(), c.answer < 0) << c.what;
        EXPECT_EQ(box_.GetTextId(), c.answer < 0 ? "ID_DLG_0002" : "") << c.what;
        box_.Reset();
    }
}

TEST_F(MessageBoxUtilTest, AnswersBelongToTheirHandleAndTheOverlayTakesThePads) {
    const int32_t first = box_.Open("ID_DLG_0003", kDialogYesNo, 0);
    Frame(0);
    source_.overlay = true;
    Frame(0x40);
    EXPECT_EQ(box_.GetResult(first), -1);
    source_.overlay = false;
    Frame(0x40);
    EXPECT_EQ(box_.GetResult(first), 0);
    EXPECT_EQ(box_.GetResult(first + 1), -1);
    EXPECT_EQ(box_.GetResult(0), -1);
    // A new dialog forgets the old answer.
    const int32_t second = box_.Open("ID_DLG_0030", kDialogOk, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(box_.GetResult(first), -1);
    EXPECT_EQ(box_.GetResult(second), -1);
    EXPECT_EQ(box_.GetCurrentHandle(), second);
    // Player 2's pads do not answer it.
    Frame(0);
    source_.pads.trigger[1] = 0x40;
    box_.Update();
    EXPECT_EQ(box_.GetResult(second), -1);
    // The decide button is the pad system's.
    source_.pads.trigger[1] = 0;
    source_.pads.decide = 0x10;
    Frame(0x40);
    EXPECT_EQ(box_.GetResult(second), -1);
    Frame(0x10);
    EXPECT_EQ(box_.GetResult(second), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents

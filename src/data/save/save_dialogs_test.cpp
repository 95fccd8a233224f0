/*
 * Drives `SaveDialogs` against a real dialog service, with scripted pads in place of a player. The
 * fixture installs the service and pad sources, and `Frame` steps the service once, since a
 * request only becomes a window on an update. The tests cover the three origins of an answer: the
 * pads, an answer source, and the cursor's button when nobody can answer.
 */
#include "data/save/save_dialogs.h"

#include <gtest/gtest.h>

#include "input/pad_types.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::Game {
namespace {

// `ServiceSource` is a plain function pointer, so its lambda cannot capture the fixture and
// reaches the service through this variable.
GameEvents::MessageBoxUtil* box = nullptr;

class SaveDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        box = &service_;
        SaveDialogs::SetServiceSource([] { return box; });
        SetPadQuerySource(&pads_);
    }
    // The sources outlive a test while the service and pads do not, so they are unhooked here. The
    // answer source may also hold references to locals of a test body that has ended.
    void TearDown() override {
        SetPadQuerySource(nullptr);
        SaveDialogs::SetServiceSource(nullptr);
        SaveDialogs::SetAnswerSource(nullptr);
        box = nullptr;
    }
    // A frame of the service with player 1 newly pressing `buttons`.
    void Frame(uint32_t buttons) {
        pads_.pads.trigger[0] = buttons;
        service_.Update();
        // A press lasts one update; left set, it would count as new again in the next frame.
        pads_.pads.trigger[0] = 0;
    }

    // Declared before `service_`, whose initialiser takes its resource.
    GameEvents::Testing::DialogMovies movies_;
    GameEvents::MessageBoxUtil service_{movies_.GetResource(), -16, 256};
    Testing::ScriptedSource pads_;
};

TEST_F(SaveDialogsTest, WithoutAnAnswerSourceThePlayersAnswerIsTaken) {
    const int32_t handle = SaveDialogs::Open({"ID_DLG_0002", kSaveDialogYesNo, 1});
    // Not made yet, but waiting: no answer, and it counts as shown.
    EXPECT_EQ(SaveDialogs::GetResult(handle), -1);
    EXPECT_TRUE(SaveDialogs::IsAnyShown());
    Frame(0);
    GameEvents::Testing::FinishOpening(service_);
    ASSERT_NE(service_.GetWindow(), nullptr);
    EXPECT_EQ(service_.GetShownTextId(), "ID_DLG_0002");
    EXPECT_EQ(service_.GetWindow()->GetCursor(), 1);
    EXPECT_EQ(service_.GetWindow()->GetFlags(), static_cast<uint32_t>(kSaveDialogYesNo));
    // Nobody has answered: the request keeps waiting, frame after frame.
    for (int frame = 0; frame < 5; ++frame) {
        Frame(0);
        EXPECT_EQ(SaveDialogs::GetResult(handle), -1);
    }
    // Player 1's pads: up to "yes", then decide.
    pads_.pads.repeat[0] = Pad::Up;
    Frame(0);
    // `Frame` clears only `trigger`, so the repeat is reset by hand.
    pads_.pads.repeat[0] = 0;
    Frame(0x40);
    // The cursor started on 1, so 0 can only come from the pads, not from the cursor fallback.
    EXPECT_EQ(SaveDialogs::GetResult(handle), 0);
    Frame(0);
    Frame(0);
    EXPECT_FALSE(SaveDialogs::IsAnyShown());

    // A dialog closed from outside counts as its cursor's button, once its window is gone.
    const int32_t closed = SaveDialogs::Open({"ID_DLG_0029", kSaveDialogYesNo, 1});
    Frame(0);
    service_.CloseCurrent();
    Frame(0);
    EXPECT_EQ(SaveDialogs::GetResult(closed), -1) << "still closing";
    Frame(0);
    Frame(0);
    // The handle is now neither requested nor current, so the starting cursor, 1, is the answer.
    EXPECT_EQ(SaveDialogs::GetResult(closed), 1);
    // A message without buttons is never answered.
    const int32_t message = SaveDialogs::Open({"ID_DLG_0004", kSaveDialogNoButtons, 0});
    Frame(0);
    GameEvents::Testing::FinishOpening(service_);
    Frame(0x40);
    // `GetResult` returns -1 for this kind before it asks the service, so even the decide press
    // changes nothing.
    EXPECT_EQ(SaveDialogs::GetResult(message), -1);
}

TEST_F(SaveDialogsTest, AnAnswerSourceStandsInForThePlayer) {
    int32_t asked = 0;
    SaveDialogs::SetAnswerSource([&](const SaveDialogRequest& d) {
        ++asked;
        return d.textId == "ID_DLG_0003" ? 1 : -1;
    });
    const int32_t waiting = SaveDialogs::Open({"ID_DLG_0030", kSaveDialogOk, 0});
    EXPECT_EQ(SaveDialogs::GetResult(waiting), -1);
    EXPECT_TRUE(SaveDialogs::IsAnyShown());
    // Opening replaces the remembered request; from here the source sees this text, and the
    // earlier handle would only give -1.
    const int32_t handle = SaveDialogs::Open({"ID_DLG_0003", kSaveDialogYesNo, 0});
    EXPECT_EQ(SaveDialogs::GetResult(handle), 1);
    // One question per `GetResult` call above; opening a dialog asks nothing.
    EXPECT_EQ(asked, 2);
    // Taking the source's answer also closed the dialog, with no frame needed.
    EXPECT_FALSE(SaveDialogs::IsAnyShown());
}

TEST_F(SaveDialogsTest, WithoutADialogServiceTheCursorsButtonIsTaken) {
    SaveDialogs::SetServiceSource(nullptr);
    const int32_t handle = SaveDialogs::Open({"ID_DLG_0002", kSaveDialogYesNo, 1});
    EXPECT_EQ(handle, 0);
    // Cursor 1 keeps the expected answer distinct from the handle, 0.
    EXPECT_EQ(SaveDialogs::GetResult(handle), 1);
}

}  // namespace
}  // namespace Prelk::Game

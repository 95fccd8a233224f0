// The arcade status display: which row each side shows, its blink and digit, where it is drawn,
// and its texture.
#include <gtest/gtest.h>

#include <thread>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "input/pad_system.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "scenes/offline/arcade_mode.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// Drives a StatusDisplay from a real ModeStatus and checks what it would put on screen. The
// display tests set the sides' states on the status, call the display's Update, then read the row,
// blink counter, digit or quads. The status counts a continue down in its own Update, so a test
// that needs the countdown to move has to step that object as well as the display. A second
// fixture adds a device, the file loader and files on disk for the texture's load.
class ArcadeStatusDisplayTest : public ::testing::Test {
protected:
    // The pads are one instance shared by the whole process, so they are reset before and after
    // each test to keep input from leaking between them. The display keeps the pointer to status_
    // and reads it in later updates.
    void SetUp() override {
        Pad::System::GetInstance()->ResetInput(0, 0, 0, 0, 0);
        display_.On(&status_, 0.0f, 0.0f);
    }
    void TearDown() override { Pad::System::GetInstance()->ResetInput(0, 0, 0, 0, 0); }

    ModeStatus status_{nullptr, [] { return false; }};
    StatusDisplay display_;
};

TEST_F(ArcadeStatusDisplayTest, RowsByState) {
    struct Case {
        const char* name;
        int32_t state1;  // side 1's state; side 0 plays
        int32_t entry1;
        int32_t locked;
        bool ending;
        int32_t shown;
        int32_t digit;
    };
    // The shown column is a texture row: 0 waiting, 2 the call, 3 the countdown, 4 game over, -1
    // nothing. Side 0's call has its own row, 1, which the blink test covers. Only row 3 comes
    // with a digit.
    const Case cases[] = {
        {"a call for the second player", kStateNotInGame, 1, 0, false, 2, -1},
        {"the countdown", kStateContinue, 1, 0, false, 3, 9},
        {"game over", kStateGameOver, 1, 0, false, 4, -1},
        {"nothing while playing", kStatePlaying, 1, 0, false, -1, -1},
        {"nothing while out", kStateOut, 1, 0, false, -1, -1},
        {"no call where nobody may enter", kStateNotInGame, 0, 0, false, -1, -1},
        {"waiting where nobody may enter at a battle's end", kStateNotInGame, 0, 0, true, 0, -1},
        {"the countdown waits at a battle's end", kStateContinue, 0, 0, true, 0, -1},
        {"game over is hidden at a battle's end", kStateGameOver, 0, 0, true, 4, -1},
        {"locked hides everything", kStateNotInGame, 1, 1, true, -1, -1},
    };
    for (const Case& c : cases) {
        // A fresh status per case keeps one case's state out of the next. kStateNotInGame has no
        // branch below because a new status already starts in it.
        ModeStatus status(nullptr, [] { return false; });
        status.SetPlaying(0);
        if (c.state1 == kStatePlaying) status.SetPlaying(1);
        if (c.state1 == kStateContinue) status.StartContinue(1);
        if (c.state1 == kStateGameOver) status.SetGameOver(1);
        if (c.state1 == kStateOut) status.SetOut(1);
        // Entry and lock are set after the side's state, so the case's values are the last ones
        // written.
        status.SetEntryAllowed(1, c.entry1);
        status.SetLocked(c.locked);
        StatusDisplay display;
        display.On(&status, 0.0f, 0.0f);
        display.Update(c.ending);
        EXPECT_EQ(display.GetDisplayState(1), c.shown) << c.name;
        EXPECT_EQ(display.GetDigit(1), c.digit) << c.name;
    }
}

TEST_F(ArcadeStatusDisplayTest, GameOverAtABattlesEndStaysWhereTheSideMayNotEnter) {
    // Entry closed and not ending: even game over is hidden.
    status_.SetPlaying(0);
    status_.SetGameOver(1);
    status_.SetEntryAllowed(1, 0);
    display_.Update(false);
    EXPECT_EQ(display_.GetDisplayState(1), -1);
    // Nothing in the status changes between the two updates; the ending flag alone brings the row
    // back.
    display_.Update(true);
    EXPECT_EQ(display_.GetDisplayState(1), kStatusDisplayGameOver);
}

TEST_F(ArcadeStatusDisplayTest, TheCallBlinksOverASecond) {
    status_.SetPlaying(1);
    status_.SetEntryAllowed(0, 1);
    // Each update that shows the call adds 1. The 59th leaves 59 and the 60th, below, wraps to 0.
    for (int32_t frame = 1; frame <= 59; ++frame) {
        display_.Update(false);
        ASSERT_EQ(display_.GetBlinkCounter(0), frame);
    }
    EXPECT_EQ(display_.GetDisplayState(0), 1);
    display_.Update(false);
    EXPECT_EQ(display_.GetBlinkCounter(0), 0);
    // A frame without the call starts the blink over.
    display_.Update(false);
    // The update just above moved the counter off 0, so the 0 expected below comes from the
    // restart and not from the earlier wrap.
    status_.SetPlaying(0);
    display_.Update(false);
    EXPECT_EQ(display_.GetBlinkCounter(0), 0);
    EXPECT_EQ(display_.GetDisplayState(0), -1);
}

TEST_F(ArcadeStatusDisplayTest, TheDigitCountsTheWholeSecondsLeft) {
    status_.SetEntryAllowed(0, 1);
    status_.StartContinue(0);
    struct Step {
        int32_t frames;
        int32_t digit;
    };
    // 600 stands for 9 (the texture has no row for 10), 599 is 9, 540 is 9, 539 is 8.
    const Step steps[] = {{0, 9}, {1, 9}, {59, 9}, {1, 8}, {479, 1}, {1, 0}, {58, 0}};
    // Frames count from the previous step: 600 - 1 - 59 = 540 still gives 9, and one more gives
    // 539 / 60 = 8. One display update per step is enough because the digit is taken from the
    // status.
    for (const Step& s : steps) {
        for (int32_t f = 0; f < s.frames; ++f) status_.Update();
        display_.Update(false);
        EXPECT_EQ(display_.GetDigit(0), s.digit) << status_.GetContinueCountdown(0);
    }
    // The steps add up to 599 updates, so the test stops one frame before the countdown runs out.
    EXPECT_EQ(status_.GetContinueCountdown(0), 1);
}

TEST_F(ArcadeStatusDisplayTest, AStandingCountdownDrawsNine) {
    // A dialog waits: the countdown stands at its first frame.
    ModeStatus status(nullptr, [] { return true; });
    status.SetEntryAllowed(0, 1);
    status.StartContinue(0);
    for (int f = 0; f < 10; ++f) status.Update();
    ASSERT_EQ(status.GetContinueCountdown(0), 600);
    StatusDisplay display;
    display.On(&status, 0.0f, 0.0f);
    display.Update(false);
    StatusDisplay::Quad quads[4];
    ASSERT_EQ(display.CollectQuads(quads), 2);
    // Digits start at row 5, so 600 / 60 = 10 would need row 15, while the rows run from 0 to 14.
    // Held to 9, the digit uses row 14.
    EXPECT_FLOAT_EQ(quads[1].v0, 14.0f / 15.0f);
    EXPECT_FLOAT_EQ(quads[1].v1, 1.0f);
}

TEST_F(ArcadeStatusDisplayTest, QuadsSitInEachSidesRectangle) {
    status_.SetEntryAllowedAll(1);
    status_.StartContinue(0);
    status_.SetPlaying(1);
    display_.On(&status_, 5.0f, -8.0f);
    for (int f = 0; f < 121; ++f) status_.Update();  // 479 frames left: digit 7
    display_.Update(false);
    StatusDisplay::Quad quads[4];
    ASSERT_EQ(display_.CollectQuads(quads), 2);
    const StatusDisplay::Quad& row = quads[0];
    EXPECT_FLOAT_EQ(row.left, 377.0f);
    EXPECT_FLOAT_EQ(row.top, 56.0f);
    EXPECT_FLOAT_EQ(row.right, 565.0f);
    EXPECT_FLOAT_EQ(row.bottom, 84.0f);
    // One row is a fifteenth of the texture's height. The countdown is row 3, and digit 7 below is
    // row 5 + 7 = 12.
    EXPECT_FLOAT_EQ(row.v0, 3.0f / 15.0f);
    EXPECT_FLOAT_EQ(row.v1, 4.0f / 15.0f);
    EXPECT_EQ(row.colour, 0xFFFFFFFFu);
    const StatusDisplay::Quad& digit = quads[1];
    EXPECT_FLOAT_EQ(digit.left, row.left);
    EXPECT_FLOAT_EQ(digit.bottom, row.bottom);
    EXPECT_FLOAT_EQ(digit.v0, 12.0f / 15.0f);
    EXPECT_FLOAT_EQ(digit.v1, 13.0f / 15.0f);

    // Side 1's call, half way through its blink: transparent.
    status_.SetPlaying(0);
    status_.SetGameOver(1);
    status_.SetEntryAllowed(1, 1);
    display_.Update(false);
    // One quad only: game over carries no digit, and side 0 is playing again and shows nothing.
    ASSERT_EQ(display_.CollectQuads(quads), 1);
    EXPECT_FLOAT_EQ(quads[0].left, 723.0f);
    EXPECT_FLOAT_EQ(quads[0].right, 911.0f);
    EXPECT_FLOAT_EQ(quads[0].v0, 4.0f / 15.0f);
}

TEST_F(ArcadeStatusDisplayTest, TheBlinkFadesOutAndStaysOut) {
    status_.SetPlaying(0);
    status_.SetEntryAllowed(1, 1);
    struct Step {
        int32_t counter;
        uint32_t alpha;
    };
    // The values follow a quarter cosine, 255 * cos(3 degrees * counter): about 221 at 10 and 127
    // at 20. It reaches 0 at 30 and is held there until the counter wraps.
    const Step steps[] = {{1, 255}, {10, 221}, {20, 127}, {29, 13}, {30, 0}, {45, 0}, {59, 0}};
    int32_t at = 0;
    for (const Step& s : steps) {
        // The position carries over between steps, so each step adds only the missing frames.
        for (; at < s.counter; ++at) display_.Update(false);
        ASSERT_EQ(display_.GetBlinkCounter(1), s.counter);
        StatusDisplay::Quad quads[4];
        ASSERT_EQ(display_.CollectQuads(quads), 1);
        EXPECT_EQ(quads[0].colour >> 24, s.alpha) << s.counter;
        EXPECT_EQ(quads[0].colour & 0xFFFFFFu, 0xFFFFFFu);
    }
}

TEST_F(ArcadeStatusDisplayTest, OffDrawsNothing) {
    status_.SetPlaying(0);
    status_.SetEntryAllowed(1, 1);
    display_.Update(false);
    display_.Off();
    display_.Update(false);
    StatusDisplay::Quad quads[4];
    EXPECT_EQ(display_.CollectQuads(quads), 0);
    EXPECT_FALSE(display_.IsOn());
}

TEST(ArcadeStatusTexturePath, NamesTheLanguage) {
    EXPECT_EQ(StatusTexturePath("ENG"), "ui\\arcade_status\\ENG\\arcade_status.tex.emz");
    EXPECT_EQ(StatusTexturePath("JPN"), "ui\\arcade_status\\JPN\\arcade_status.tex.emz");
}

class ArcadeStatusTextureTest : public Eva::Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        // The device starts before the loader, and TearDown unwinds in reverse: the texture is
        // released while both still exist.
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720),
                  0);
        Eva::EmFileLoader::Initialize(nullptr);
    }
    void TearDown() override {
        display_.ReleaseTexture();
        Eva::EmFileLoader::Shutdown();
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
        FileFixture::TearDown();
    }
    bool Settle() {
        // The bound turns a load that never finishes into a failed test instead of a hang;
        // yielding lets other threads run meanwhile.
        for (int i = 0; i < 2000000; ++i) {
            if (display_.IsTextureReady()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    StatusDisplay display_;
};

TEST_F(ArcadeStatusTextureTest, TheLanguagesTextureLoads) {
    WriteEmz("ui/arcade_status/FRA/arcade_status.tex.emz",
             Eva::Testing::MakeBundle({Eva::Testing::MakeDds(94, 210)}));
    EXPECT_TRUE(display_.IsTextureReady());  // nothing asked for yet
    display_.RequestTexture("FRA");
    ASSERT_TRUE(Settle());
    // Ready only means that no load is pending. Whether there is a texture shows in GetTextures,
    // as the failing loads in the next test prove.
    ASSERT_NE(display_.GetTextures(), nullptr);
    EXPECT_EQ(display_.GetTextures()->GetWidth(0), 94u);
}

TEST_F(ArcadeStatusTextureTest, AMissingOrDamagedTextureLeavesTheDisplayWithout) {
    Write("ui/arcade_status/ENG/arcade_status.tex.emz", "not a bundle at all");
    // GER has no file at all and ENG has one that is not a bundle. Both must settle as ready with
    // null textures, and the second request also shows that a failed load does not block another.
    for (const char* language : {"GER", "ENG"}) {
        display_.RequestTexture(language);
        ASSERT_TRUE(Settle()) << language;
        EXPECT_EQ(display_.GetTextures(), nullptr) << language;
        // Drawing without texture is harmless.
        display_.Draw();
    }
}

}  // namespace
}  // namespace Prelk::GameEvents::Arcade

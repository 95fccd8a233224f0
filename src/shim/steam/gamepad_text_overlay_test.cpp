// The big-picture gamepad entry: pad presses on its letter grid, the notices it posts and the
// text the game reads back; what it paints over a frame.
#include "shim/steam/gamepad_text_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shim/input/xinput.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_test_api.h"

namespace Prelk::Steam {

using namespace WinInput;
namespace {

struct Notices {
    void OnOverlay(const GameOverlayActivated_t* p) { log.push_back(p->active ? "shown" : "hidden"); }
    void OnDismissed(const GamepadTextInputDismissed_t* p) {
        log.push_back(std::string(p->submitted ? "submitted " : "dismissed ") +
                      std::to_string(p->submittedTextLength));
    }
    std::vector<std::string> log;
};

class GamepadTextOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        SteamTest::Reset();
        XInputReset();
        SteamTest::SetInitResult(true);
        ASSERT_TRUE(SteamAPI_Init());
        XInputPlug(0);
        overlay_ = std::make_unique<Callback<Notices, GameOverlayActivated_t>>(
            &notices_, &Notices::OnOverlay, kGameOverlayActivated);
        dismissed_ = std::make_unique<Callback<Notices, GamepadTextInputDismissed_t>>(
            &notices_, &Notices::OnDismissed, kGamepadTextInputDismissed);
    }
    void TearDown() override {
        SteamTest::Reset();
        XInputReset();
    }
    // One press and release of a pad button, each seen by a pump.
    void Press(uint16_t button) {
        XInputGamepad pad;
        pad.buttons = button;
        XInputSetGamepad(0, pad);
        SteamAPI_RunCallbacks();
        XInputSetGamepad(0, XInputGamepad{});
        SteamAPI_RunCallbacks();
    }
    Notices notices_;
    std::unique_ptr<Callback<Notices, GameOverlayActivated_t>> overlay_;
    std::unique_ptr<Callback<Notices, GamepadTextInputDismissed_t>> dismissed_;
};

TEST_F(GamepadTextOverlayTest, PadPressesSpellTheTextAndStartSubmitsIt) {
    SteamTest::SetBigPicture(true);
    ASSERT_TRUE(SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 8, ""));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(notices_.log, (std::vector<std::string>{"shown"}));
    Press(kXInputA);          // A
    Press(kXInputDpadRight);  // onto B
    Press(kXInputA);          // B
    Press(kXInputDpadDown);   // L
    Press(kXInputA);
    Press(kXInputX);          // deletes the L
    EXPECT_EQ(GamepadTextOverlay::Get().GetText(), "AB");
    Press(kXInputStart);
    EXPECT_EQ(notices_.log, (std::vector<std::string>{"shown", "submitted 2", "hidden"}));
    char text[3] = {};
    ASSERT_TRUE(SteamUtils()->GetEnteredGamepadTextInput(text, sizeof text));
    EXPECT_STREQ(text, "AB");
    EXPECT_FALSE(GamepadTextOverlay::Get().IsShown());
}

TEST_F(GamepadTextOverlayTest, BDismissesAndTheMaximumHolds) {
    SteamTest::SetBigPicture(true);
    ASSERT_TRUE(SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 2, ""));
    for (int i = 0; i < 4; ++i) Press(kXInputA);
    EXPECT_EQ(GamepadTextOverlay::Get().GetText(), "AA");
    Press(kXInputB);
    EXPECT_EQ(notices_.log, (std::vector<std::string>{"shown", "dismissed 0", "hidden"}));
    EXPECT_EQ(SteamUtils()->GetEnteredGamepadTextLength(), 1u);  // the terminator alone
}

TEST_F(GamepadTextOverlayTest, AButtonHeldAsTheEntryOpensIsNoPress) {
    SteamTest::SetBigPicture(true);
    XInputGamepad held;
    held.buttons = kXInputA;
    XInputSetGamepad(0, held);
    ASSERT_TRUE(SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 8, ""));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(GamepadTextOverlay::Get().GetText(), "");
}

TEST_F(GamepadTextOverlayTest, WithoutBigPictureTheTestAnswersStay) {
    SteamTest::SetBigPicture(false);
    EXPECT_FALSE(SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 8, ""));
    SteamTest::SetGamepadTextInputAvailable(true);
    EXPECT_TRUE(SteamUtils()->ShowGamepadTextInput(0, 0, "Name", 8, ""));
    EXPECT_FALSE(GamepadTextOverlay::Get().IsShown());
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(notices_.log.empty());
}

TEST_F(GamepadTextOverlayTest, ThePanelIsPaintedOnlyWhileShownAndInsideTheFrame) {
    std::vector<Gl::OverlayRect> rects;
    GamepadTextOverlay::Get().Paint(1280, 720, &rects);
    EXPECT_TRUE(rects.empty());
    SteamTest::SetBigPicture(true);
    ASSERT_TRUE(SteamUtils()->ShowGamepadTextInput(0, 0, "A rather long description of the name", 8,
                                                   "Zo\xC3\xAB"));
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 360}, std::pair{320, 240}}) {
        rects.clear();
        GamepadTextOverlay::Get().Paint(w, h, &rects);
        ASSERT_FALSE(rects.empty());
        for (const Gl::OverlayRect& r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.x + r.w, w);
            EXPECT_LE(r.y + r.h, h);
        }
        // The first rectangle is the panel's edge: everything else, the buttons' guide
        // included, stays on the panel.
        const Gl::OverlayRect edge = rects.front();
        for (const Gl::OverlayRect& r : rects) {
            EXPECT_GE(r.x, edge.x) << w << " x " << h;
            EXPECT_LE(r.x + r.w, edge.x + edge.w) << w << " x " << h;
            EXPECT_LE(r.y + r.h, edge.y + edge.h) << w << " x " << h;
        }
    }
}

}  // namespace
}  // namespace Prelk::Steam

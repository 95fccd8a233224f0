// The harness's pads on the platform's gamepad text overlay: each harness button as the XInput
// control a real pad reports, and the overlay walked by injected presses, the users it plugged
// let go once the overlay is gone.
#include "autotest/overlay_pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autotest/test_buttons.h"
#include "shim/steam/gamepad_text_overlay.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"

namespace Prelk::Yorn::Test {
namespace {

using namespace WinInput;

uint32_t Buttons(std::initializer_list<const char*> names) {
    uint32_t word = 0;
    for (const char* name : names) word |= TestButtonFromName(name);
    return word;
}

TEST(OverlayPadsTest, EachHarnessButtonIsTheControlARealPadReports) {
    struct Case {
        std::vector<const char*> names;
        uint16_t buttons;
        uint8_t leftTrigger, rightTrigger;
        int16_t lx, ly;
    } const cases[] = {
        {{"PAD_DPAD_LEFT", "PAD_DPAD_UP"}, kXInputDpadLeft | kXInputDpadUp, 0, 0, 0, 0},
        {{"PAD_A_CROSS", "PAD_B_CIRCLE", "PAD_X_SQUARE", "PAD_Y_TRIANGLE"},
         kXInputA | kXInputB | kXInputX | kXInputY, 0, 0, 0, 0},
        {{"PAD_START", "PAD_BACK_SELECT", "PAD_LEFT_BUMPER", "PAD_RIGHT_BUMPER"},
         kXInputStart | kXInputBack | kXInputLeftShoulder | kXInputRightShoulder, 0, 0, 0, 0},
        {{"PAD_LEFT_TRIGGER"}, 0, 255, 0, 0, 0},
        {{"PAD_RIGHT_TRIGGER", "PAD_LSTICK_PRESS"}, kXInputLeftThumb, 0, 255, 0, 0},
        // The stick is a stick, not the direction pad; both ways at once centre it.
        {{"PAD_LSTICK_UP", "PAD_LSTICK_LEFT"}, 0, 0, 0, -32767, 32767},
        {{"PAD_LSTICK_UP", "PAD_LSTICK_DOWN", "PAD_LSTICK_RIGHT"}, 0, 0, 0, 32767, 0},
        {{}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t word = 0;
        for (const char* name : c.names) word |= TestButtonFromName(name);
        SCOPED_TRACE(testing::Message() << "buttons 0x" << std::hex << word);
        const XInputGamepad pad = TestButtonsToXInput(word);
        EXPECT_EQ(pad.buttons, c.buttons);
        EXPECT_EQ(pad.leftTrigger, c.leftTrigger);
        EXPECT_EQ(pad.rightTrigger, c.rightTrigger);
        EXPECT_EQ(pad.thumbLX, c.lx);
        EXPECT_EQ(pad.thumbLY, c.ly);
    }
}

class OverlayPadsWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Steam::SteamTest::Reset();
        XInputReset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        overlay().SetBigPictureForTesting(true);
    }
    void TearDown() override {
        const uint32_t idle[2] = {0, 0};
        FeedOverlayPads(false, idle);
        overlay().Reset();
        overlay().SetBigPictureForTesting(std::nullopt);
        Steam::SteamTest::Reset();
        XInputReset();
    }
    static Steam::GamepadTextOverlay& overlay() { return Steam::GamepadTextOverlay::Get(); }
    // One frame of the game: the harness's pads, then the platform's callback pump.
    void Frame(uint32_t player1, uint32_t player2 = 0) {
        const uint32_t buttons[2] = {player1, player2};
        FeedOverlayPads(overlay().IsShown(), buttons);
        Steam::SteamAPI_RunCallbacks();
    }
    void Press(const char* name, int player = 0) {
        Frame(player == 0 ? Buttons({name}) : 0, player == 1 ? Buttons({name}) : 0);
        Frame(0);
    }
};

// Injected presses walk the overlay's letter grid as a real pad's would, from either player;
// once the entry is submitted the pads the harness plugged are gone again.
TEST_F(OverlayPadsWalkTest, InjectedPressesTypeOnTheOverlayAndItsPadsGoWhenItCloses) {
    Frame(0);
    XInputState state;
    EXPECT_EQ(XInputGetState(0, &state), kErrorDeviceNotConnected) << "no pad before the overlay";
    ASSERT_TRUE(overlay().Show("Name", 8, ""));
    Frame(0);
    Press("PAD_DPAD_RIGHT");      // B
    Press("PAD_A_CROSS");         // types B
    Press("PAD_DPAD_DOWN", 1);    // player 2's pad moves it too: L
    Press("PAD_A_CROSS", 1);      // types L
    Press("PAD_LSTICK_RIGHT");    // the stick is no direction on the grid
    Press("PAD_A_CROSS");         // L again
    EXPECT_EQ(overlay().GetText(), "BLL");
    EXPECT_EQ(XInputGetState(0, &state), kErrorSuccess);
    Press("PAD_START");
    EXPECT_FALSE(overlay().IsShown());
    Frame(0);
    EXPECT_EQ(XInputGetState(0, &state), kErrorDeviceNotConnected);
    EXPECT_EQ(XInputGetState(1, &state), kErrorDeviceNotConnected);
}

// A pad that is really there keeps its own controls: the harness neither drives nor unplugs it.
TEST_F(OverlayPadsWalkTest, APadThatIsThereKeepsItsOwnControls) {
    XInputPlug(0);
    ASSERT_TRUE(overlay().Show("Name", 8, ""));
    Frame(0);
    Press("PAD_DPAD_RIGHT");
    Press("PAD_A_CROSS");
    EXPECT_EQ(overlay().GetText(), "") << "the real pad holds nothing";
    Press("PAD_A_CROSS", 1);  // player 2's pad was plugged by the harness
    EXPECT_EQ(overlay().GetText(), "A");
    overlay().Reset();
    Frame(0);
    XInputState state;
    EXPECT_EQ(XInputGetState(0, &state), kErrorSuccess);
    EXPECT_EQ(XInputGetState(1, &state), kErrorDeviceNotConnected);
}

}  // namespace
}  // namespace Prelk::Yorn::Test

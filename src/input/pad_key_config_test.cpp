// The pad system's key configuration and device configuration over real devices.
#include <gtest/gtest.h>

#include "input/pad_system.h"
#include "input/pad_world_test_support.h"

namespace Prelk::Pad {
namespace {

namespace WI = WinInput;

class PadKeyConfigTest : public Testing::PadWorldTest {};

TEST_F(PadKeyConfigTest, SavedBindingsComeBackAtTheNextStart) {
    PlugKeyboard(0);
    WI::XInputPlug(0);
    WI::DiAddDevice(Controller(1, Testing::ProductGuid(0x00370F0D)));
    StartPads();
    // One key change on the keyboard and one button change on the controller, so both sorts of
    // binding go through the files.
    pad->GetDeviceBindings(0)->AssignBattleKey(0x4B, 0x10);
    pad->GetDeviceBindings(4)->SetButtonMask(0, 0x20, 0x20, 30, 0);
    EXPECT_EQ(pad->SaveKeyConfig(), 1);
    const std::string input = "Documents/TARSIL/XKOVRAIVII/input/";
    // Each device has its own file, named by its kind or, for a DirectInput controller, by its
    // product GUID text. The size is the same for all three.
    EXPECT_EQ(home_.Read(input + "KEYBOARD_DEVICE#0.ctrlsav").size(), 616u);
    EXPECT_EQ(home_.Read(input + "X_INPUT_DEVICE#0.ctrlsav").size(), 616u);
    EXPECT_EQ(home_.Read(input + "{00370F0D-0000-0000-0000-504944564944}#0.ctrlsav").size(), 616u);

    pad->Finalize();
    pad.reset();
    StartPads();
    // Starting does not read the saved files by itself: mask 0x10 is on its default key 0x39 until
    // LoadKeyConfig brings back 0x4B.
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(0x10), 0x39u);  // defaults again
    pad->LoadKeyConfig();
    EXPECT_EQ(pad->GetDeviceBindings(0)->FindBattleKey(0x10), 0x4Bu);
    EXPECT_EQ(pad->GetDeviceBindings(4)->battleButtons[30], 0x20u);
    EXPECT_STREQ(pad->GetKeyTextId(0x4B), "KEY_ID_KEY_K");
}

TEST_F(PadKeyConfigTest, FindBindingNamesTheNamingPlayersDevice) {
    PlugKeyboard(0);
    StartPads();
    // FindBinding takes only a mask, so the player, the mode and the device last used have to be
    // set beforehand.
    pad->SetNamingPlayer(0);
    pad->SetMenuMode(1);
    pad->NoteActivity(0, 1, kPadKindKeyboard);
    EXPECT_EQ(pad->FindBinding(0x40), 0x0Du);  // Return, from record 0's menu keys
}

TEST_F(PadKeyConfigTest, ProfilesApplyWhenThePadSystemStarts) {
    // The profile has to be on disk before StartPads, as no later call here loads it. The section
    // has no ID, only a name.
    home_.Write("Documents/TARSIL/KOVRAIVII/pad.ini", "[PAD1]\nNAME=Controller 1\nA=4\n");
    WI::DiAddDevice(Controller(1, Testing::ProductGuid(0x12345678)));
    StartPads();
    ASSERT_NE(pad->GetDeviceConfig(), nullptr);
    EXPECT_EQ(gamepads->GetButtonMap(4).entries[13], 0x80003u);
    pad->Finalize();
    EXPECT_EQ(pad->GetDeviceConfig(), nullptr);
}

}  // namespace
}  // namespace Prelk::Pad

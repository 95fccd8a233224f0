/*
 * Checks the way from profile text to the button maps installed in gamepad slots, using fake
 * DirectInput devices and a temporary home folder. A test adds its devices, calls Start to bring
 * up DirectInput and the gamepad manager, writes profile files, then has the configuration load
 * them and apply a map to each slot. Results are read back from the manager's maps, from Find and
 * GetCount, and once from the held buttons. The conversion of single profile values is tested
 * without devices or files.
 */
#include "input/device_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/input_world_test_support.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Pad {
namespace {

namespace WI = WinInput;
using Testing::TestGuid;

// Product GUID text of the controllers below: TestGuid(0xBEEF0000 | n).
std::string GuidText(uint32_t n) {
    // Find compares GUIDs as text, so this must agree character for character with what
    // GuidToString gives for the device. For n = 9 the first group is BEEF0009.
    char text[64];
    std::snprintf(text, sizeof text, "{BEEF%04X-1234-5678-0102-030405060708}", n);
    return text;
}

WI::DiFakeDevice Controller(uint32_t n, std::u16string name) {
    WI::DiFakeDevice d;
    // The instance GUID addresses one fake device when its state is set, while the product GUID is
    // what profiles are matched by. Both follow from n, so the same n gives the same device again.
    d.instance = TestGuid(0x1000 + n);
    d.product = TestGuid(0xBEEF0000u | n);
    d.name = std::move(name);
    d.axes = {true, true, true, true, false, false};
    d.pov = true;
    d.buttons = 12;
    return d;
}

bool SameMap(const Eva::EmButtonMap& a, const Eva::EmButtonMap& b) {
    // Covers the whole table, so an entry that should have stayed unmapped also makes the maps
    // differ.
    return std::memcmp(a.entries, b.entries, sizeof a.entries) == 0;
}

class DeviceConfigTest : public Testing::InputWorldTest {
protected:
    void Start() {
        Eva::EmDirectInput::GetInstance()->Create(Window());
        pads_.Initialize();
        // An absolute path replaces the default folder, which is relative to the working folder,
        // so profiles lying there cannot affect the result.
        config_.SetProfileFolder((home_.Path() / "Config").string());
    }
    void Shipped(const std::string& name, const std::string& text) {
        home_.Write("Config/" + name, text);
    }
    void User(const std::string& text) { home_.Write("Documents/TARSIL/KOVRAIVII/pad.ini", text); }
    void LoadAndApplyAll() {
        // Load clears the old maps first, so a test can rewrite its files and call this again.
        config_.Load();
        for (int g = 0; g < pads_.GetDeviceCount(); ++g) config_.Apply(g);
    }

    Testing::TempDir home_;
    // Members are built in declaration order: home_ has to stand before scoped_, whose initialiser
    // reads its path.
    Testing::ScopedHome scoped_{home_.Path()};
    Eva::EmGamepadManager pads_;
    DeviceConfig config_{&pads_};
};

TEST_F(DeviceConfigTest, ProfileValuesBecomeInputCodesOnXInputPositions) {
    PadProfile::Impl::Pad pad("P", "");
    const char* values[16] = {"1",  "16", "POV_L", "POV_R", "POV_U", "POV_D", "X",   "Y",
                              "RZ", "-X", "-Y",    "-Z",    "-RX",   "-RY",   "-RZ", "Z"};
    // k is the profile key, not the map entry. Key 1 (B) with "16" is button index 15, code
    // 0x8000F, and lands on entry 12; key 9 with "-X" gives 0x10102 on entry 9.
    for (int k = 0; k < 16; ++k) pad.SetButtonByName(k, values[k]);
    const Eva::EmButtonMap map = DeviceConfig::BuildButtonMap(pad);
    struct Case {
        int entry;
        uint32_t code;
    };
    const Case cases[] = {
        {13, 0x80000}, {12, 0x8000F}, {14, 0x20400}, {11, 0x20800}, {7, 0x20100},  {8, 0x20200},
        {5, 0x10101},  {6, 0x10201},  {10, 0x12001}, {9, 0x10102},  {17, 0x10202}, {18, 0x10402},
        {15, 0x10802}, {16, 0x11002}, {0, 0x12002},  {1, 0x10401},
    };
    for (const Case& c : cases) EXPECT_EQ(map.entries[c.entry], c.code) << c.entry;
    // No profile key writes these entries, so they must remain 0.
    for (int e : {2, 3, 4, 19, 20, 21, 22, 23, 24, 25, 26, 27}) EXPECT_EQ(map.entries[e], 0u) << e;
    // Valid value indices run from 0 to 31; these two lie just outside either end.
    EXPECT_EQ(DeviceConfig::InputCode(-1), 0u);
    EXPECT_EQ(DeviceConfig::InputCode(32), 0u);
}

TEST_F(DeviceConfigTest, AppliesByNameAndGuidOrByNameAlone) {
    WI::DiAddDevice(Controller(1, u"Arcade Stick  "));  // trailing blanks of the device name
    WI::DiAddDevice(Controller(2, u"Arcade Stick"));
    WI::DiAddDevice(Controller(3, u"Racing Wheel"));
    WI::DiAddDevice(Controller(4, u"Gamepad"));
    Start();
    ASSERT_EQ(pads_.GetDeviceCount(), 8);
    // Copies taken before any profile is applied, to compare with afterwards. The four controllers
    // occupy slots 4 to 7 in the order they were added.
    const Eva::EmButtonMap wheelDefault = pads_.GetButtonMap(6);
    const Eva::EmButtonMap padDefault = pads_.GetButtonMap(7);
    // The empty ID makes the first profile fit both sticks by name. The wheel's profile carries
    // the GUID for 9 while the device has 3, and there is no name-only entry to fall back on.
    Shipped("sticks.ini",
            "[PAD1]\nNAME=Arcade Stick\nID=\nA=1\n"
            "[PAD2]\nNAME=Racing Wheel\nID=" +
                GuidText(9) +
                "\nA=2\n"
                "[PAD3]\nNAME=Gamepad\nID=" +
                GuidText(4) + "\nB=3\n");
    LoadAndApplyAll();
    EXPECT_EQ(config_.GetCount(), 3u);
    for (int slot : {4, 5}) {
        // Only A=1 assigned: button 0 on entry 13, everything else unmapped, sticks included.
        Eva::EmButtonMap expected;
        expected.entries[13] = 0x80000;
        EXPECT_TRUE(SameMap(pads_.GetButtonMap(slot), expected)) << slot;
    }
    EXPECT_TRUE(SameMap(pads_.GetButtonMap(6), wheelDefault));  // another GUID: not applied
    EXPECT_FALSE(SameMap(pads_.GetButtonMap(7), padDefault));
    // B=3 is button index 2, so code 0x80002 on entry 12.
    EXPECT_EQ(pads_.GetButtonMap(7).entries[12], 0x80002u);

    // Pressing button 0 of the profiled stick now reads as the XInput A bit.
    WI::DiJoyState state;
    state.buttons[0] = 0x80;
    // Only the instance GUID is needed here, so the controller is rebuilt from n = 1 with an empty
    // name.
    WI::DiSetJoyState(Controller(1, u"").instance, state);
    pads_.Update();
    EXPECT_EQ(pads_.GetHeld(4), 1u << 18);
}

TEST_F(DeviceConfigTest, ExactKeysWinOverNameOnlyKeysWhateverTheOrder) {
    WI::DiAddDevice(Controller(1, u"Stick"));
    WI::DiAddDevice(Controller(2, u"Stick"));
    Start();
    // The name-only entry is read first (further back in the list) and the exact one later,
    // and the other way round: the device with the GUID always gets its own map.
    for (bool nameOnlyFirst : {true, false}) {
        SCOPED_TRACE(nameOnlyFirst);
        // Without an ID line the profile goes into the name-only table. A=5 gives 0x80004 and A=7
        // gives 0x80006, which tells the two maps apart below.
        const std::string nameOnly = "[PAD1]\nNAME=Stick\nA=5\n";
        const std::string exact = "[PAD2]\nNAME=Stick\nID=" + GuidText(1) + "\nA=7\n";
        Shipped("a.ini", nameOnlyFirst ? nameOnly : exact);
        Shipped("b.ini", nameOnlyFirst ? exact : nameOnly);
        LoadAndApplyAll();
        EXPECT_EQ(pads_.GetButtonMap(4).entries[13], 0x80006u);
        // The second stick's GUID has no exact entry, so it falls back to the name.
        EXPECT_EQ(pads_.GetButtonMap(5).entries[13], 0x80004u);
        EXPECT_EQ(config_.Find({"Stick", GuidText(1)})->entries[13], 0x80006u);
        EXPECT_EQ(config_.Find({"Stick", ""})->entries[13], 0x80004u);
        // A known GUID is not enough: the name is part of the exact key as well.
        EXPECT_EQ(config_.Find({"Pad", GuidText(1)}), nullptr);
    }
}

TEST_F(DeviceConfigTest, TheUserFileIsReadLastAndMergesIntoShippedProfiles) {
    WI::DiAddDevice(Controller(1, u"Stick"));
    Start();
    Shipped("a.ini", "[PAD1]\nNAME=Stick\nA=1\nB=2\n");
    Shipped("b.ini", "[PAD1]\nNAME=Stick\nB=3\nX=4\n");
    // Must be passed over because only .ini files are listed; if it were read, X=9 would show up
    // as 0x80008.
    Shipped("c.txt", "[PAD1]\nNAME=Stick\nX=9\n");
    User("[PAD1]\nNAME=Stick\nX=5\n");
    LoadAndApplyAll();
    const Eva::EmButtonMap& map = pads_.GetButtonMap(4);
    EXPECT_EQ(map.entries[13], 0x80000u);  // A from a.ini
    EXPECT_EQ(map.entries[12], 0x80002u);  // B from b.ini, listed after a.ini
    EXPECT_EQ(map.entries[14], 0x80004u);  // X from the user's file
    // All the files name the same device without an ID, so their keys merge into a single map.
    EXPECT_EQ(config_.GetCount(), 1u);

    config_.Clear();
    EXPECT_EQ(config_.GetCount(), 0u);
}

TEST_F(DeviceConfigTest, WithoutFilesEveryControllerKeepsItsDefaultMap) {
    WI::DiAddDevice(Controller(1, u"Stick"));
    Start();
    const Eva::EmButtonMap before = pads_.GetButtonMap(4);
    // With no profile to find, Apply installs nothing and the slot keeps the map it had after
    // Start.
    LoadAndApplyAll();
    EXPECT_EQ(config_.GetCount(), 0u);
    EXPECT_TRUE(SameMap(pads_.GetButtonMap(4), before));
    config_.Apply(11);  // beyond the slot count: nothing
    DeviceConfig detached(nullptr);
    // Apply returns before using the manager when there is none.
    detached.Apply(0);
}

}  // namespace
}  // namespace Prelk::Pad

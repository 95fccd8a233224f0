#include "input/key_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "input/pad_bindings_test_support.h"
#include "platform/debug_print.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Pad {
namespace {

using Testing::TestBindings;

// Bindings whose every field is a distinct value derived from the device index.
TestBindings Filled(uint32_t n) {
    TestBindings b;
    for (uint32_t i = 0; i < 18; ++i) b.menuKeys[i] = {n * 1000 + i, 0x100u + i};
    for (uint32_t i = 0; i < 20; ++i) b.battleKeys[i] = {n * 1000 + 100 + i, 0x200u + i};
    for (uint32_t i = 0; i < 32; ++i) {
        b.battleButtons[i] = n * 1000 + 300 + i;
        b.menuButtons[i] = n * 1000 + 400 + i;
    }
    return b;
}

uint32_t WordAt(const std::string& bytes, size_t offset) {
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

const std::string kGuidA = "{00370F0D-0000-0000-0000-504944564944}";
const std::string kGuidB = "{C216046D-0000-0000-0000-504944564944}";

class KeyConfigTest : public ::testing::Test {
protected:
    KeyConfigTest() {
        folder_ = KeyConfigFolder();
        Afx::SetLogBuffer(0, &log_);
    }
    ~KeyConfigTest() override { Afx::SetLogBuffer(0, nullptr); }

    std::string Input(const std::string& file) {
        return "Documents/TARSIL/XKOVRAIVII/input/" + file;
    }
    std::string ReadInput(const std::string& file) { return home_.Read(Input(file)); }
    void WriteInput(const std::string& file, const std::string& bytes) {
        home_.Write(Input(file), bytes);
    }
    bool InputExists(const std::string& file) {
        return std::filesystem::exists(home_.Path() / Input(file));
    }
    static std::string Bytes(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

    Testing::TempDir home_;
    Testing::ScopedHome scoped_{home_.Path()};
    Afx::LogBuffer log_{64};
    std::string folder_;
};

TEST_F(KeyConfigTest, TheFolderLiesBelowTheDocuments) {
    EXPECT_EQ(folder_, (home_.Path() / "Documents").string() + "\\TARSIL\\XKOVRAIVII\\input");
}

TEST_F(KeyConfigTest, SavingWritesEveryKindOfFileByteExact) {
    // Two keyboards; four XInput slots; two controllers of one model and one of another.
    std::vector<TestBindings> live;
    for (uint32_t n = 0; n < 7; ++n) live.push_back(Filled(n));
    KeyConfigDevices devices;
    devices.keyboardCount = 2;
    devices.gamepadGuids = {"", "", "", "", kGuidA, kGuidB, kGuidA};
    const auto records = BuildKeyConfigRecords(live, devices);
    ASSERT_EQ(records.size(), 9u);
    ASSERT_TRUE(SaveKeyConfig(live, devices));

    const char* files[] = {"KEYBOARD_DEVICE#0.ctrlsav", "KEYBOARD_DEVICE#1.ctrlsav",
                           "X_INPUT_DEVICE#0.ctrlsav",  "X_INPUT_DEVICE#1.ctrlsav",
                           "X_INPUT_DEVICE#2.ctrlsav",  "X_INPUT_DEVICE#3.ctrlsav"};
    for (const char* f : files) {
        const std::string bytes = ReadInput(f);
        ASSERT_EQ(bytes.size(), 616u) << f;
        EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x40\x40", 4)) << f;
    }
    EXPECT_EQ(ReadInput(kGuidA + "#0.ctrlsav").size(), 616u);
    EXPECT_EQ(ReadInput(kGuidA + "#1.ctrlsav").size(), 616u);
    EXPECT_EQ(ReadInput(kGuidB + "#0.ctrlsav").size(), 616u);
    EXPECT_FALSE(InputExists(kGuidB + "#1.ctrlsav"));

    // Keyboard 1: name, kind, key bindings and its index at their offsets.
    const std::string kb = ReadInput("KEYBOARD_DEVICE#1.ctrlsav");
    EXPECT_EQ(kb.substr(4, 16), std::string("KEYBOARD_DEVICE\0", 16));
    EXPECT_EQ(WordAt(kb, 4 + 40), 1u);
    EXPECT_EQ(WordAt(kb, 4 + 44), 1000u);                // menu binding 0 key
    EXPECT_EQ(WordAt(kb, 4 + 44 + 17 * 8 + 4), 0x111u);  // menu binding 17 mask
    EXPECT_EQ(WordAt(kb, 4 + 188 + 19 * 8), 1119u);      // battle binding 19 key
    EXPECT_EQ(WordAt(kb, 4 + 604), 1u);
    // The second controller of model A is slot 6: its tables and slot number.
    const std::string pad = ReadInput(kGuidA + "#1.ctrlsav");
    EXPECT_EQ(pad.substr(4, 39), kGuidA + std::string(1, '\0'));
    EXPECT_EQ(WordAt(pad, 4 + 40), 4u);
    EXPECT_EQ(WordAt(pad, 4 + 348), 6300u);
    EXPECT_EQ(WordAt(pad, 4 + 476 + 31 * 4), 6431u);
    EXPECT_EQ(WordAt(pad, 4 + 608), 6u);
    EXPECT_EQ(WordAt(ReadInput("X_INPUT_DEVICE#2.ctrlsav"), 4 + 40), 3u);

    // Loading back onto defaults gives every device its own bindings again, the two
    // controllers of model A in slot order.
    std::vector<TestBindings> fresh(7);
    EXPECT_EQ(LoadKeyConfig(fresh, devices, true).size(), 9u);
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        if (n < 2) {
            EXPECT_EQ(std::memcmp(fresh[n].menuKeys, live[n].menuKeys, sizeof live[n].menuKeys), 0);
            EXPECT_EQ(
                std::memcmp(fresh[n].battleKeys, live[n].battleKeys, sizeof live[n].battleKeys), 0);
        } else {
            EXPECT_EQ(fresh[n].menuKeys[0].key, 0u);
        }
        EXPECT_EQ(std::memcmp(fresh[n].battleButtons, live[n].battleButtons, 128), 0);
        EXPECT_EQ(std::memcmp(fresh[n].menuButtons, live[n].menuButtons, 128), 0);
    }
}

// A version-3 file of a keyboard record whose battle binding 18 has key k.
std::string KeyboardFile(uint32_t k) {
    KeyConfigRecord r{};
    std::strcpy(r.name, kKeyboardDeviceName);
    r.kind = 1;
    r.battleKeys[2 * 18] = k;
    r.battleKeys[2 * 18 + 1] = 0x20000;
    const auto bytes = EncodeKeyConfigFile(r);
    return {bytes.begin(), bytes.end()};
}

TEST_F(KeyConfigTest, VersionTwoFilesGainTheLatestEditionBindings) {
    // A 592-byte body: bytes 0-323 of the record, then bytes 348-611.
    std::string v2(592, '\0');
    const float two = 2.0f;
    std::memcpy(v2.data(), &two, 4);
    std::memcpy(v2.data() + 4, "KEYBOARD_DEVICE", 15);
    const uint32_t kind = 1, key16 = 0x09, lastTable = 0xABCD, slot = 0;
    std::memcpy(v2.data() + 4 + 40, &kind, 4);
    std::memcpy(v2.data() + 4 + 188 + 16 * 8, &key16, 4);            // battle binding 16 key
    std::memcpy(v2.data() + 4 + 324 + 128 + 31 * 4, &lastTable, 4);  // menu table entry 31
    std::memcpy(v2.data() + 4 + 324 + 256 + 4, &slot, 4);
    const auto r = DecodeKeyConfigFile(reinterpret_cast<const uint8_t*>(v2.data()), v2.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->battleKeys[2 * 16], 0x09u);
    const uint32_t masks[3] = {0xB0, 0x20000, 0x40000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r->battleKeys[2 * (17 + i)], 0u);
        EXPECT_EQ(r->battleKeys[2 * (17 + i) + 1], masks[i]);
    }
    EXPECT_EQ(r->menuButtons[31], 0xABCDu);

    // Through the folder: the keyboard gets the converted bindings.
    WriteInput("KEYBOARD_DEVICE#0.ctrlsav", v2);
    std::vector<TestBindings> live(1);
    live[0].battleKeys[19] = {0x79, 0x40000};
    ApplyKeyConfigRecords(LoadKeyConfigFiles(folder_), live, KeyConfigDevices{1, {}}, true);
    EXPECT_EQ(live[0].battleKeys[16].key, 0x09u);
    EXPECT_EQ(live[0].battleKeys[19].key, 0u);
    EXPECT_EQ(live[0].battleKeys[19].mask, 0x40000u);
}

TEST_F(KeyConfigTest, ShortAndGarbageFilesAreIgnoredWithALogLine) {
    const std::string good = KeyboardFile(0x78);
    std::string v2Short(591, '\0');
    const float two = 2.0f, one = 1.0f;
    std::memcpy(v2Short.data(), &two, 4);
    std::string v1 = good;
    std::memcpy(v1.data(), &one, 4);
    const std::string cases[] = {"", "\x00\x00\x40",          good.substr(0, 615), v2Short,
                                 v1, std::string(616, '\xFF')};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        log_.Clear();
        EXPECT_FALSE(
            DecodeKeyConfigFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_EQ(log_.GetCount(), 1u);
        EXPECT_NE(log_.GetLine(0).find("Key configuration ignored"), std::string::npos);
    }

    // In the folder they leave their devices with the defaults; a longer file still reads.
    WriteInput("KEYBOARD_DEVICE#0.ctrlsav", good.substr(0, 600));
    WriteInput("KEYBOARD_DEVICE#1.ctrlsav", v1);
    WriteInput("KEYBOARD_DEVICE#2.ctrlsav", good + "trailing");
    std::vector<TestBindings> live(3);
    for (auto& b : live) b.battleKeys[18] = {0x71, 0x20000};
    ApplyKeyConfigRecords(LoadKeyConfigFiles(folder_), live, KeyConfigDevices{3, {}}, true);
    EXPECT_EQ(live[0].battleKeys[18].key, 0x71u);
    EXPECT_EQ(live[1].battleKeys[18].key, 0x71u);
    EXPECT_EQ(live[2].battleKeys[18].key, 0x78u);
}

TEST_F(KeyConfigTest, FilesLoadByTheNumbersTheyCarry) {
    // Without #0, #1 still reaches keyboard 1; names not written by the game are skipped.
    WriteInput("KEYBOARD_DEVICE#1.ctrlsav", KeyboardFile(0x41));
    WriteInput("KEYBOARD_DEVICE#01.ctrlsav", KeyboardFile(0x42));
    WriteInput("KEYBOARD_DEVICE#x.ctrlsav", KeyboardFile(0x42));
    WriteInput("KEYBOARD_DEVICE.ctrlsav", KeyboardFile(0x42));
    WriteInput("KEYBOARD_DEVICE#0.ctrlsav.tmp", KeyboardFile(0x42));
    WriteInput("KEYBOARD_DEVICE#5.ctrlsav", KeyboardFile(0x43));  // no keyboard 5
    const auto loaded = LoadKeyConfigFiles(folder_);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].number, 1);
    EXPECT_EQ(loaded[1].number, 5);
    std::vector<TestBindings> live(2);
    ApplyKeyConfigRecords(loaded, live, KeyConfigDevices{2, {}}, true);
    EXPECT_EQ(live[0].battleKeys[18].key, 0u);
    EXPECT_EQ(live[1].battleKeys[18].key, 0x41u);
}

TEST_F(KeyConfigTest, RecordsApplyByKindAndLatestEditionMasks) {
    KeyConfigRecord xi{};
    std::strcpy(xi.name, kXInputDeviceName);
    xi.kind = 3;
    xi.battleButtons[20] = 0xB0;
    xi.battleButtons[24] = 0x20000;
    xi.battleButtons[25] = 0x40000;
    xi.battleButtons[16] = 0x20;
    xi.menuButtons[25] = 0x40000;
    KeyConfigRecord di = xi;
    std::memset(di.name, 0, sizeof di.name);
    std::strcpy(di.name, kGuidA.c_str());
    di.kind = 4;
    KeyConfigRecord stray = xi;
    std::strcpy(stray.name, "XBOX");  // kind 3 under another name
    KeyConfigRecord unknown = xi;
    unknown.kind = 2;

    const std::vector<LoadedKeyConfig> loaded = {{xi, 1}, {xi, 4},    {di, 1},
                                                 {di, 2}, {stray, 0}, {unknown, 0}};
    KeyConfigDevices devices{0, {"", "", "", "", kGuidB, kGuidA, kGuidA}};
    for (bool latest : {true, false}) {
        SCOPED_TRACE(latest);
        std::vector<TestBindings> live(7);
        for (auto& b : live)
            for (uint32_t& m : b.battleButtons) m = 0x5;
        ApplyKeyConfigRecords(loaded, live, devices, latest);
        // XInput record #1 reaches slot 1; #4 is no XInput slot.
        EXPECT_EQ(live[1].battleButtons[16], 0x20u);
        EXPECT_EQ(live[1].battleButtons[20], latest ? 0xB0u : 0x5u);
        EXPECT_EQ(live[1].battleButtons[24], latest ? 0x20000u : 0x5u);
        EXPECT_EQ(live[1].battleButtons[25], latest ? 0x40000u : 0x5u);
        EXPECT_EQ(live[1].menuButtons[25], 0x40000u);  // menu tables are copied whole
        EXPECT_EQ(live[0].battleButtons[16], 0x5u);
        EXPECT_EQ(live[4].battleButtons[16], 0x5u);  // slot 4 has model B
        // The second controller of model A (#1) is slot 6; #2 has no controller.
        EXPECT_EQ(live[5].battleButtons[16], 0x5u);
        EXPECT_EQ(live[6].battleButtons[16], 0x20u);
        EXPECT_EQ(live[6].battleButtons[20], latest ? 0xB0u : 0x5u);
        EXPECT_EQ(live[6].battleButtons[25], 0x40000u);  // DirectInput keeps R3
    }
}

TEST_F(KeyConfigTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    std::vector<TestBindings> live = {Filled(0), Filled(1)};
    KeyConfigDevices devices{2, {}};
    const auto records = BuildKeyConfigRecords(live, devices);
    EXPECT_FALSE(SaveKeyConfigFiles("", records));

    // Keyboard 0's file cannot be replaced (a folder stands in its place); keyboard 1's is
    // still written and the failure is reported.
    std::filesystem::create_directories(home_.Path() / Input("KEYBOARD_DEVICE#0.ctrlsav"));
    EXPECT_FALSE(SaveKeyConfigFiles(folder_, records));
    EXPECT_EQ(ReadInput("KEYBOARD_DEVICE#1.ctrlsav").size(), 616u);
    EXPECT_FALSE(InputExists("KEYBOARD_DEVICE#0.ctrlsav.tmp"));

    // A folder that cannot be made: its place is taken by a file.
    Testing::TempDir other;
    other.Write("blocked", "x");
    EXPECT_FALSE(SaveKeyConfigFiles((other.Path() / "blocked" / "input").string(), records));
}

}  // namespace
}  // namespace Prelk::Pad

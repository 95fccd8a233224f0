/*
 * Tests the table steps on their own first (registering, allowed values, applying, storing,
 * fitting a size), with a fake device where one is needed, and then whole runs of PlatformConfig
 * from Open to a save. Wherever a store is used directly, Create and RegisterConfigKeys come
 * first, because the later steps work on keys that are already in the table. The run tests point
 * the home folder at a temporary one, so what one test writes to its .ini file cannot reach
 * another.
 */
#include "platform/platform_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace Prelk::Afx {
namespace {

// A device described by two lists that a test fills in; left alone, it has no display mode and no
// multisample mode.
class FakeCaps final : public IDeviceCapsSource {
public:
    std::vector<DisplayModeEntry> modes;
    std::vector<bool> msaa = std::vector<bool>(kMultisampleModeCount, false);
    size_t GetDisplayModeCount() const override { return modes.size(); }
    // at() throws on an index past the end, so a caller that overruns the mode count fails the
    // test instead of reading stray memory.
    DisplayModeEntry GetDisplayModeEntry(size_t i) const override { return modes.at(i); }
    bool IsMultisampleModeAvailable(int32_t m) const override {
        // The range is checked before the cast, since a negative m would turn into a huge index.
        return m >= 0 && m < kMultisampleModeCount && msaa[static_cast<size_t>(m)];
    }
    bool HasDepthTextures() const override { return false; }
};

// Collects a key's allowed values in table order, so tests can compare order as well as content. A
// key that is not registered gives the same empty list as a key without allowed values.
std::vector<std::string> Allowed(const ConfigStore& store, const char* key) {
    std::vector<std::string> out;
    for (size_t i = 0; i < store.GetKeyCount(); ++i) {
        if (store.GetKeyName(i) != key) continue;
        for (size_t j = 0; j < store.GetAllowedValueCount(i); ++j) {
            ConfigKeyEntry e;
            store.GetAllowedValue(i, j, e);
            out.emplace_back(e.value);
        }
    }
    return out;
}

TEST(PlatformConfigTest, KeysAreRegisteredInOrderWithDefaults) {
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    RegisterConfigKeys(store);
    const char* expected[][2] = {
        {"SYSTEM/RenderingThread", ""}, {"DISPLAY/Resolution", ""},
        {"DISPLAY/RefreshRate", ""},    {"DISPLAY/FullScreen", ""},
        {"DISPLAY/VSync", ""},          {"DISPLAY/FrameRate", ""},
        {"DISPLAY/Aspect", ""},         {"GRAPHICS/MSAA", ""},
        {"GRAPHICS/DOF", "ON"},         {"SYSTEM/SystemSpeed", ""},
        {"SYSTEM/SystemRank", ""},      {"SYSTEM/MultipleKeyboards", "OFF"},
    };
    // Stops the test on a different count, because the loop below uses positions in the expected
    // table as positions in the store.
    ASSERT_EQ(store.GetKeyCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        ConfigKeyEntry e;
        store.GetKeyEntry(i, e);
        EXPECT_STREQ(e.name, expected[i][0]);
        EXPECT_STREQ(e.value, expected[i][1]);
    }
}

TEST(PlatformConfigTest, AllowedValuesFollowTheDevice) {
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    RegisterConfigKeys(store);
    FakeCaps caps;
    // Two modes share 800x600, which must be listed once. The rates lose their fraction rather
    // than being rounded: 75.5 gives 75Hz and 59.94 gives 59Hz. Values appear in the order of the
    // modes, not sorted, hence 59Hz last.
    caps.modes = {{800, 600, 60.0f}, {800, 600, 75.5f}, {1920, 1080, 59.94f}};
    // The position in the list selects the text: 0 is NONE, 2 is 4x and 8 is C16xQ.
    caps.msaa[0] = caps.msaa[2] = caps.msaa[8] = true;
    RegisterConfigValues(store, caps);
    EXPECT_EQ(Allowed(store, "DISPLAY/Resolution"),
              (std::vector<std::string>{"800x600", "1920x1080"}));
    EXPECT_EQ(Allowed(store, "DISPLAY/RefreshRate"),
              (std::vector<std::string>{"60Hz", "75Hz", "59Hz"}));
    EXPECT_EQ(Allowed(store, "GRAPHICS/MSAA"), (std::vector<std::string>{"NONE", "4x", "C16xQ"}));
    EXPECT_EQ(Allowed(store, "DISPLAY/FrameRate"),
              (std::vector<std::string>{"VARIABLE", "FIXED", "SMOOTH"}));
    EXPECT_EQ(Allowed(store, "SYSTEM/RenderingThread"), (std::vector<std::string>{"OFF", "ON"}));
    EXPECT_EQ(Allowed(store, "SYSTEM/SystemRank").size(), 5u);
    EXPECT_TRUE(Allowed(store, "GRAPHICS/DOF").empty());
}

TEST(PlatformConfigTest, ApplyReadsOnlyTheTextsEachKeyKnows) {
    struct Case {
        const char* key;
        const char* text;
        PlatformConfigValues expected;
    };
    // Builds an expectation from the defaults plus one change, so each case names just the
    // settings that its text affects.
    auto with = [](auto change) {
        PlatformConfigValues v;
        change(v);
        return v;
    };
    // Texts are matched with their case: "ON" is known, "on" changes nothing. Numbers are read
    // more loosely: "1920x" sets the width and leaves the height at 600, and "-60Hz" loses its
    // sign and gives 60.
    const Case cases[] = {
        {"SYSTEM/RenderingThread", "ON", with([](auto& v) { v.renderingThread = 1; })},
        {"SYSTEM/RenderingThread", "on", with([](auto&) {})},
        {"DISPLAY/Resolution", "1920x1080", with([](auto& v) {
             v.width = 1920;
             v.height = 1080;
         })},
        {"DISPLAY/Resolution", "1920x", with([](auto& v) { v.width = 1920; })},
        {"DISPLAY/Resolution", "abc", with([](auto&) {})},
        {"DISPLAY/Resolution", "99999999999x-5", with([](auto& v) {
             // A number too large for 32 bits stops at the largest int32_t, and a negative height
             // passes through. Applying does not judge the size; that is left to FitResolution.
             v.width = 2147483647;
             v.height = -5;
         })},
        {"DISPLAY/RefreshRate", "75Hz", with([](auto& v) { v.refreshRate = 75.0f; })},
        {"DISPLAY/RefreshRate", "-60Hz", with([](auto& v) { v.refreshRate = 60.0f; })},
        {"DISPLAY/RefreshRate", "abc", with([](auto& v) { v.refreshRate = 0.0f; })},
        {"DISPLAY/FullScreen", "ON", with([](auto& v) { v.fullScreen = 1; })},
        {"DISPLAY/FullScreen", "on", with([](auto&) {})},
        {"DISPLAY/VSync", "OFF", with([](auto& v) { v.presentInterval = 0; })},
        {"DISPLAY/FrameRate", "SMOOTH", with([](auto& v) { v.frameRateMode = 2; })},
        {"DISPLAY/FrameRate", "FAST", with([](auto&) {})},
        {"DISPLAY/Aspect", "16:10", with([](auto& v) { v.aspect = 3; })},
        {"GRAPHICS/MSAA", "8x", with([](auto& v) { v.multisampleCount = 8; })},
        {"GRAPHICS/MSAA", "C16x", with([](auto& v) {
             // The number after C is the coverage count, not the sample count: C16x means 4
             // samples with 16 coverage samples, while C8xQ means 8 with 8.
             v.multisampleCount = 4;
             v.coverageSamples = 16;
         })},
        {"GRAPHICS/MSAA", "C8xQ", with([](auto& v) {
             v.multisampleCount = 8;
             v.coverageSamples = 8;
         })},
        {"GRAPHICS/MSAA", "32x", with([](auto&) {})},
    };
    for (const Case& c : cases) {
        // A new store for each case, so that no text from an earlier case is still set.
        ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        RegisterConfigKeys(store);
        // Empty texts everywhere else change nothing.
        store.SetValue("DISPLAY/RefreshRate", "");
        store.SetValue(c.key, c.text);
        PlatformConfigValues v;
        if (std::string(c.key) != "DISPLAY/RefreshRate") v.refreshRate = 0.0f;
        ApplyConfigValues(store, v);
        const PlatformConfigValues& e = c.expected;
        // All settings are compared for each case, which also catches a key that changes a setting
        // belonging to another key.
        EXPECT_EQ(v.renderingThread, e.renderingThread) << c.key << "=" << c.text;
        EXPECT_EQ(v.width, e.width) << c.key << "=" << c.text;
        EXPECT_EQ(v.height, e.height) << c.key << "=" << c.text;
        EXPECT_EQ(v.refreshRate, e.refreshRate) << c.key << "=" << c.text;
        EXPECT_EQ(v.fullScreen, e.fullScreen) << c.key << "=" << c.text;
        EXPECT_EQ(v.presentInterval, e.presentInterval) << c.key << "=" << c.text;
        EXPECT_EQ(v.frameRateMode, e.frameRateMode) << c.key << "=" << c.text;
        EXPECT_EQ(v.aspect, e.aspect) << c.key << "=" << c.text;
        EXPECT_EQ(v.multisampleCount, e.multisampleCount) << c.key << "=" << c.text;
        EXPECT_EQ(v.coverageSamples, e.coverageSamples) << c.key << "=" << c.text;
    }
}

TEST(PlatformConfigTest, StoreWritesTheValuesInUse) {
    // Pairs of samples and coverage with the text they must give. Where a pair has no C name the
    // coverage is ignored, so 2 with 8 gives 2x; a sample count without a name, such as 3, gives
    // NONE.
    struct Case {
        int32_t samples, coverage;
        const char* msaa;
    } msaa[] = {
        {1, 0, "NONE"},   {2, 0, "2x"},  {4, 0, "4x"},    {8, 0, "8x"},
        {16, 0, "16x"},   {4, 8, "C8x"}, {8, 8, "C8xQ"},  {4, 16, "C16x"},
        {8, 16, "C16xQ"}, {2, 8, "2x"},  {16, 16, "16x"}, {3, 0, "NONE"},
    };
    for (const Case& c : msaa) {
        ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        RegisterConfigKeys(store);
        PlatformConfigValues v;
        v.multisampleCount = c.samples;
        v.coverageSamples = c.coverage;
        v.renderingThread = 1;
        v.width = 1280;
        v.height = 720;
        // Written without its fraction, as 59Hz, so a rate does not survive a store and a later
        // apply exactly.
        v.refreshRate = 59.94f;
        // Any interval but 0 should read as ON; 2 shows that the test is not for 1 alone.
        v.presentInterval = 2;
        v.frameRateMode = 2;
        // Outside the known range of 0 to 3, so the text falls back to AUTO.
        v.aspect = 9;
        StoreConfigValues(v, store);
        char buf[64];
        store.GetValue("GRAPHICS/MSAA", buf, sizeof buf);
        EXPECT_STREQ(buf, c.msaa) << c.samples << "/" << c.coverage;
        const char* expected[][2] = {
            {"SYSTEM/RenderingThread", "ON"}, {"DISPLAY/Resolution", "1280x720"},
            {"DISPLAY/RefreshRate", "59Hz"},  {"DISPLAY/FullScreen", "OFF"},
            {"DISPLAY/VSync", "ON"},          {"DISPLAY/FrameRate", "SMOOTH"},
            {"DISPLAY/Aspect", "AUTO"},
        };
        for (const auto& kv : expected) {
            store.GetValue(kv[0], buf, sizeof buf);
            EXPECT_STREQ(buf, kv[1]) << kv[0];
        }
    }
}

TEST(PlatformConfigTest, UnusableResolutionFallsBack) {
    FakeCaps caps;
    caps.modes = {{1280, 720, 60.0f}, {1920, 1080, 60.0f}};
    struct Case {
        // The size given and the size expected. 1000x1000 stays although no mode has that size,
        // because neither side exceeds the largest mode. 1920x1200 is too tall, and then both
        // sides are replaced, not just the bad one.
        int32_t w, h, ew, eh;
    } cases[] = {
        {1920, 1080, 1920, 1080}, {1000, 1000, 1000, 1000}, {1920, 1200, 1280, 720},
        {0, 720, 1280, 720},      {-5, 10, 1280, 720},      {100000, 10, 1280, 720},
    };
    for (const Case& c : cases) {
        PlatformConfigValues v;
        v.width = c.w;
        v.height = c.h;
        FitResolution(v, caps, 1280, 720);
        EXPECT_EQ(v.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.eh) << c.w << "x" << c.h;
    }
}

TEST(PlatformConfigTest, RunWithoutDocumentsFolderUsesDefaultsAndWritesNothing) {
    Testing::TempDir home;
    Testing::ScopedHome scoped(home.Path());
    setenv("HOME", "", 1);
    PlatformConfig config;
    PlatformConfigValues v;
    bool registered = false;
    EXPECT_EQ(config.Open(
                  "T\\c.ini",
                  [&](ConfigStore&) {
                      registered = true;
                      return 0;
                  },
                  v),
              0);
    EXPECT_FALSE(registered);
    // Open answers 0 here too, so its result does not tell whether a store exists; IsOpen does.
    EXPECT_FALSE(config.GetStore().IsOpen());
    // Saving with a closed store and no game callback must be accepted, and must not even create a
    // folder.
    config.SaveAtEnd(v, true, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(home.Path()));
}

// A hand-edited speed far out of range is read in range and the file gets it back in range.
TEST(PlatformConfigTest, OutOfRangeSpeedsAreReadAndWrittenInRange) {
    Testing::TempDir home;
    Testing::ScopedHome scoped(home.Path());
    // The speed is held between -1 and 2: 1e30 is read as 2.00000 and -1e30 as -1.00000, while
    // 1.25000 passes unchanged.
    const struct {
        const char* inFile;
        const char* read;
    } cases[] = {
        {"1e30", "2.00000"},
        {"-1e30", "-1.00000"},
        {"1.25000", "1.25000"},
    };
    for (const auto& c : cases) {
        home.Write("Documents/T/c.ini", std::string("[DISPLAY]\r\nFrameRate=FIXED\r\n[SYSTEM]\r\n"
                                                    "Version=2\r\nSystemSpeed=") +
                                            c.inFile + "\r\n");
        PlatformConfig config;
        PlatformConfigValues v;
        ASSERT_EQ(config.Open("T\\c.ini", nullptr, v), 0);
        char buf[64];
        // Looked up before any save, which shows that the value is already brought into range by
        // Open.
        ASSERT_TRUE(config.GetStore().GetValue("SYSTEM/SystemSpeed", buf, sizeof buf));
        EXPECT_STREQ(buf, c.read) << c.inFile;
        config.SaveAtEnd(v, true, nullptr);
        // The line end is part of the search, so a longer number that merely starts with the
        // expected digits does not match.
        EXPECT_NE(home.Read("Documents/T/c.ini").find(std::string("SystemSpeed=") + c.read + "\r\n"),
                  std::string::npos)
            << c.inFile;
    }
}

TEST(PlatformConfigTest, SaveOrdersDecideWhichValueWins) {
    Testing::TempDir home;
    Testing::ScopedHome scoped(home.Path());
    // Both runs use the same file, so the second one opens what the first one saved.
    auto run = [&](bool atEnd) {
        PlatformConfig config;
        PlatformConfigValues v;
        EXPECT_EQ(config.Open("T\\c.ini", nullptr, v), 0);
        // Has to come after Open, which applies the file to v: in the second run the file holds
        // OFF and would overwrite the 1.
        v.renderingThread = 1;
        auto game = [](ConfigStore& s) {
            return s.SetValue("SYSTEM/RenderingThread", "OFF") ? 0 : 1;
        };
        if (atEnd)
            config.SaveAtEnd(v, true, game);
        else
            config.SaveNow(v, game);
        return home.Read("Documents/T/c.ini");
    };
    // The platform writes ON and the game OFF to the same key, so the text left in the file shows
    // who wrote last.
    EXPECT_NE(run(true).find("RenderingThread=OFF"), std::string::npos);
    EXPECT_NE(run(false).find("RenderingThread=ON"), std::string::npos);

    // A game that fails to register its keys fails the opening with its code.
    PlatformConfig config;
    PlatformConfigValues v;
    EXPECT_EQ(config.Open(
                  "T\\c.ini", [](ConfigStore&) { return -3; }, v),
              -3);
}

}  // namespace
}  // namespace Prelk::Afx

/*
 * Runs whole configuration rounds in a temporary home folder and checks what they leave in the
 * file and in the loaded settings. A test seeds config.ini or leaves it out, calls Run(), then
 * reads the text back or asks GraphicsProfile and SystemSettings. Those two are shared by the
 * whole process, so the fixture resets them before a round and values pass from one round to the
 * next through the file. Where a full file is expected, the comparison is exact, key order and
 * CRLF line ends included.
 */
#include "app/game_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/caps_test_support.h"
#include "platform/graphics_profile.h"
#include "app/system_settings.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

// The same file as kConfigPath, seen from the temporary home: the documents folder is "Documents"
// and the backslashes are slashes here. If the two paths part, the seeds go unread and the
// comparisons look at the wrong place.
constexpr const char* kFile = "Documents/TARSIL/XKOVRAIVII/config.ini";

// The file of a first run with the game's settings (1280 x 720, rendering thread on).
constexpr const char* kFreshFile =
    "[SYSTEM]\r\n"
    "Version=2\r\n"
    "RenderingThread=ON\r\n"
    "SystemSpeed=-1.00000\r\n"
    "SystemRank=E\r\n"
    "MultipleKeyboards=OFF\r\n"
    "[DISPLAY]\r\n"
    "Resolution=1280x720\r\n"
    "RefreshRate=60Hz\r\n"
    "FullScreen=OFF\r\n"
    "VSync=ON\r\n"
    "FrameRate=FIXED\r\n"
    "Aspect=AUTO\r\n"
    "[GRAPHICS]\r\n"
    "MSAA=NONE\r\n"
    "DOF=ON\r\n"
    "TextureFilter=DEFAULT\r\n"
    "ModelQuality=HIGH\r\n"
    "StageQuality=HIGH\r\n"
    "SoftShadowQuality=LOW\r\n"
    "SelfShadowQuality=LOW\r\n"
    "MotionBlurQuality=LOW\r\n"
    "ParticleQuality=MIDDLE\r\n"
    "ExtraTouch=OFF\r\n"
    "Brightness=50\r\n"
    "[BENCHMARK]\r\n"
    "Type=BATTLE+DEMO\r\n"
    "Loop=OFF\r\n"
    "[GAME]\r\n"
    "FPS=OFF\r\n";

class GameConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsProfile::GetInstance().Reset();
        SystemSettings::GetInstance().Reset();
        // Minus one is the speed that a first run writes as SystemSpeed=-1.00000. A speed of 2.0
        // taken from one round's file could otherwise show up in the next round.
        GetBuiltInSystemSpeed().SetSystemSpeed(-1.0f);
    }
    void TearDown() override { GraphicsProfile::GetInstance().Reset(); }

    // A run as the game starts it: the application settings' size and rendering thread.
    int32_t Run() {
        Afx::PlatformConfigValues values;
        values.width = 1280;
        values.height = 720;
        values.renderingThread = 1;
        // GoogleTest has already called this once for the test; it is repeated because a test may
        // run several rounds, and each has to begin like a new process, without the settings of
        // the round before.
        SetUp();
        return RunConfigurationRound(kConfigPath, values);
    }

    // The order of these members matters: scoped_ is built from home_.Path(), so home_ has to be
    // declared before it. Destruction goes the other way round, so scoped_ ends while the folder
    // object still exists.
    Testing::TempDir home_;
    Testing::ScopedHome scoped_{home_.Path()};
    Testing::ScopedCaps caps_;
};

TEST_F(GameConfigTest, FirstRunWritesEveryKeyWithItsDefault) {
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(home_.Read(kFile), kFreshFile);
    ASSERT_EQ(Run(), 0);  // a second run reads and writes the same file
    EXPECT_EQ(home_.Read(kFile), kFreshFile);
}

// Follows single values through a version 1 file. "1920x" keeps its width and gets 720 as height,
// -60Hz becomes 60Hz, C8xQ becomes 8x, and a brightness of 250 is cut to 100. Lower-case "on" does
// not switch FullScreen on. The unknown MyOwnKey survives. Keys already in the file keep their
// place, and missing ones are added at the end of their section, which is why VSync comes after
// Aspect here.
TEST_F(GameConfigTest, OldFileWithOddValuesIsMigratedAndCorrected) {
    home_.Write(kFile,
                "[SYSTEM]\r\n"
                "Version=1\r\n"
                "RenderingThread=on\r\n"
                "SystemRank=F\r\n"
                "MyOwnKey=hello\r\n"
                "[DISPLAY]\r\n"
                "Resolution=1920x\r\n"
                "RefreshRate=-60Hz\r\n"
                "FullScreen=on\r\n"
                "FrameRate=SMOOTH\r\n"
                "Aspect=abc\r\n"
                "[GRAPHICS]\r\n"
                "MSAA=C8xQ\r\n"
                "DOF=OFF\r\n"
                "Brightness=250\r\n");
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(home_.Read(kFile),
              "[SYSTEM]\r\n"
              "Version=2\r\n"
              "RenderingThread=ON\r\n"
              "SystemRank=E\r\n"
              "MyOwnKey=hello\r\n"
              "SystemSpeed=-1.00000\r\n"
              "MultipleKeyboards=OFF\r\n"
              "[DISPLAY]\r\n"
              "Resolution=1920x720\r\n"
              "RefreshRate=60Hz\r\n"
              "FullScreen=OFF\r\n"
              "FrameRate=FIXED\r\n"
              "Aspect=AUTO\r\n"
              "VSync=ON\r\n"
              "[GRAPHICS]\r\n"
              "MSAA=8x\r\n"
              "DOF=OFF\r\n"
              "Brightness=100\r\n"
              "TextureFilter=DEFAULT\r\n"
              "ModelQuality=HIGH\r\n"
              "StageQuality=HIGH\r\n"
              "SoftShadowQuality=LOW\r\n"
              "SelfShadowQuality=LOW\r\n"
              "MotionBlurQuality=LOW\r\n"
              "ParticleQuality=MIDDLE\r\n"
              "ExtraTouch=OFF\r\n"
              "[BENCHMARK]\r\n"
              "Type=BATTLE+DEMO\r\n"
              "Loop=OFF\r\n"
              "[GAME]\r\n"
              "FPS=OFF\r\n");
    // The file alone would not show that the corrected values reached the game: 3 is the profile's
    // number for the 8x written above, and 100 is the limited brightness, not the 250 that was
    // read.
    EXPECT_EQ(GetDepthOfFieldSwitch(), 0);
    EXPECT_EQ(GraphicsProfile::GetInstance().GetAntiAlias(), 3);
    EXPECT_EQ(SystemSettings::GetInstance().GetBrightness(), 100);
}

// Pins down which files are migrated. With no version, 0 or 1, FrameRate and SystemSpeed go back
// to FIXED and -1, even for VARIABLE, a value that version 2 keeps. From version 2 on both values
// stay, and a higher number such as 9 is not lowered to 2.
TEST_F(GameConfigTest, EveryVersionOfTheFile) {
    struct Case {
        const char* version;  // null: no Version key
        const char* frameRate;
        const char* expected;  // the lines the run leaves
    } cases[] = {
        {nullptr, "SMOOTH", "FrameRate=FIXED|SystemSpeed=-1.00000|Version=2"},
        {"0", "SMOOTH", "FrameRate=FIXED|SystemSpeed=-1.00000|Version=2"},
        {"1", "VARIABLE", "FrameRate=FIXED|SystemSpeed=-1.00000|Version=2"},
        {"2", "SMOOTH", "FrameRate=SMOOTH|SystemSpeed=2.00000|Version=2"},
        {"2", "VARIABLE", "FrameRate=VARIABLE|SystemSpeed=2.00000|Version=2"},
        {"9", "SMOOTH", "FrameRate=SMOOTH|SystemSpeed=2.00000|Version=9"},
    };
    for (const Case& c : cases) {
        std::string seed = "[DISPLAY]\r\nFrameRate=" + std::string(c.frameRate) +
                           "\r\n[SYSTEM]\r\nSystemSpeed=2.0\r\n";
        if (c.version != nullptr) seed += "Version=" + std::string(c.version) + "\r\n";
        home_.Write(kFile, seed);
        ASSERT_EQ(Run(), 0);
        std::string text = home_.Read(kFile);
        std::string expected = c.expected;
        size_t start = 0;
        while (start <= expected.size()) {
            size_t bar = expected.find('|', start);
            // The line end is added so that a value must match to its end: "Version=2" would
            // otherwise also be found in "Version=20". For the last piece bar is npos, and substr
            // then takes all that is left.
            std::string line = expected.substr(start, bar - start) + "\r\n";
            EXPECT_NE(text.find(line), std::string::npos)
                << (c.version ? c.version : "(none)") << ": " << line << "\n"
                << text;
            // Must come before the step below: npos + 1 wraps to 0, and the loop would start over
            // for ever.
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
    }
}

// Unlike a missing height, a size that is too large is replaced as a whole: neither 99999
// survives.
TEST_F(GameConfigTest, ResolutionNoModeCanHoldFallsBackToTheDefaultSize) {
    home_.Write(kFile, "[DISPLAY]\r\nResolution=99999x99999\r\n[SYSTEM]\r\nVersion=2\r\n");
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(home_.Read(kFile).find("Resolution=1280x720\r\n"), std::string::npos);
}

TEST_F(GameConfigTest, JunkOrHugeFilesNeverStopTheStart) {
    // The fixed seed gives the same 5000 bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string junk;
    for (int i = 0; i < 5000; ++i) junk.push_back(static_cast<char>(rng() & 0xFF));
    // A single value of 3 << 20 = 3145728 digits, far beyond any number type, under a valid
    // version and with bare LF line ends.
    std::string huge = "[SYSTEM]\nVersion=2\n[GRAPHICS]\nBrightness=" + std::string(3u << 20, '7');
    for (const std::string& seed : {junk, huge}) {
        home_.Write(kFile, seed);
        ASSERT_EQ(Run(), 0);
        // Whatever was there, the next run starts from a file with every key.
        Afx::ConfigStore store;
        // Reads the result back through a store of its own, set up in the order a round uses:
        // create, platform keys, game keys, then load.
        ASSERT_EQ(store.Create(), 0);
        Afx::RegisterConfigKeys(store);
        RegisterGameConfigKeys(store);
        Afx::ConfigFile file;
        ASSERT_TRUE(file.Open(kConfigPath));
        file.Load(store);
        char buf[256];
        ASSERT_TRUE(store.GetValue("DISPLAY/Resolution", buf, sizeof buf));
        EXPECT_STREQ(buf, "1280x720");
        ASSERT_TRUE(store.GetValue("GRAPHICS/ExtraTouch", buf, sizeof buf));
        EXPECT_STREQ(buf, "OFF");
    }
}

TEST_F(GameConfigTest, NoDocumentsFolderRunsOnDefaults) {
    setenv("HOME", "", 1);
    ASSERT_EQ(Run(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(home_.Path()));
    // The defaults hold without a file: 2 stands for the HIGH, and 'E' for the rank, that a first
    // run writes.
    EXPECT_EQ(GraphicsProfile::GetInstance().GetModelQuality(), 2);
    EXPECT_EQ(SystemSettings::GetInstance().GetSystemRank(), 'E');
}

}  // namespace
}  // namespace Prelk

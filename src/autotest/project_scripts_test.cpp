// The project's own harness scripts (data-src/test/config) run headless to a passing exit, and
// their buttons reach whoever reads the pads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "autotest/harness_test_support.h"

namespace Prelk::Yorn::Test {
namespace {

class ProjectScriptsTest : public HarnessTest {
protected:
    void SetUp() override {
        const char* source = std::getenv("PRELK_SOURCE_DIR");
        if (source == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
        std::filesystem::path folder = std::filesystem::path(source) / "data-src/test/config";
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Script(entry.path().filename().string(), text.str());
        }
        Start();
    }
};

TEST_F(ProjectScriptsTest, AllScriptsLoad) {
    for (const std::string& line : Messages("system.log")) {
        EXPECT_EQ(line.find("Error while"), std::string::npos) << line;
    }
    EXPECT_NE(system->FindSuite("smoke"), nullptr);
    EXPECT_NE(system->FindSuite("demo"), nullptr);
}

TEST_F(ProjectScriptsTest, SmokeSuitePassesAndDrivesBothPads) {
    CommandLine({"-runsuite", "smoke"});
    uint32_t seen[2] = {0, 0};
    for (int frame = 0; frame < 1000 && exits.empty(); ++frame) {
        system->Update();
        if (!system->IsInjectingPadInput()) continue;
        seen[0] |= system->GetPadInput(0, Pad::kTestPadHeld);
        seen[1] |= system->GetPadInput(1, Pad::kTestPadHeld);
    }
    ASSERT_THAT(exits, ::testing::ElementsAre(0));
    EXPECT_EQ(seen[0], (1u << 18) | (1u << 1) | (1u << 3));  // A, down, right
    EXPECT_EQ(seen[1], 1u << 9);                             // start
    EXPECT_TRUE(Logged("smoke_20130312_0905.log",
                       "Suite ended: \"smoke\" (3/3 tests/suites passed) - Result: OK"));
}

// Without a game no scene ever comes: the demo's capped wait (for the opening, the first scene
// it waits for by name on the way to the title) fails the run instead of holding it (the whole
// game plays the suite through CTest).
TEST_F(ProjectScriptsTest, DemoSuiteFailsWhenTheTitleNeverComes) {
    CommandLine({"-runsuite", "demo"});
    EXPECT_EQ(RunToExit(25000), 1);
    EXPECT_THAT(Messages("demo_20130312_0905.log"),
                ::testing::Contains(::testing::HasSubstr("timed out waiting for the opening")));
}

}  // namespace
}  // namespace Prelk::Yorn::Test

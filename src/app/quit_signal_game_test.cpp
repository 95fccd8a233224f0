// The windowed game (SDL's offscreen video) ends on SIGTERM and on SIGINT (Ctrl+C) as on a window
// close: within a few frames of the signal, with exit code 0 and its configuration written.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "app/display_game_test_support.h"

namespace Prelk {
namespace {

constexpr uint64_t kFrameLimit = 20000;
// A close is taken at the next pump of the window's events: a few frames leave room for the
// frame in flight.
constexpr uint64_t kFramesToEnd = 30;
constexpr const char* kConfig = "Documents/TARSIL/XKOVRAIVII/config.ini";

struct SignalCase {
    int signal;
    const char* name;
};

class QuitSignalGameTest : public Testing::DisplayGameTest,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(QuitSignalGameTest, TheGameEndsCleanlyAndSavesItsConfiguration) {
    const int sig = GetParam().signal;
    const std::string before = home_.Read(kConfig);
    uint64_t signalled = 0;
    uint64_t last = 0;
    bool handled = true;
    const auto onFrame = [&](Afx::System&, uint64_t frame) {
        last = frame;
        if (signalled != 0) {
            // Still running long after the signal: the signal was dropped.
            if (frame > signalled + kFramesToEnd) Afx::System::GetInstance()->RequestExit(7);
            return;
        }
        if (Testing::CurrentRootScene() != "Title") return;
        // The display catches the signal as a quit; without that the signal would end the test.
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
            handled = false;
            Afx::System::GetInstance()->RequestExit(8);
            return;
        }
        signalled = frame;
        std::raise(sig);
    };
    const int32_t code = RunGame({}, kFrameLimit, onFrame);
    ASSERT_TRUE(handled) << "the display does not catch " << GetParam().name;
    ASSERT_NE(signalled, 0u) << "the title never came";
    EXPECT_EQ(code, 0);
    EXPECT_LE(last, signalled + kFramesToEnd) << "the game ran on after " << GetParam().name;
    const std::string after = home_.Read(kConfig);
    EXPECT_NE(after, before) << "the configuration was not written";
    EXPECT_NE(after.find("Resolution=640x480"), std::string::npos) << after;
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalGameTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace Prelk

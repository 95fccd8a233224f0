// Program start and end: without Steam nothing is created and the exit code is 1; a normal
// headless run brings the engine up, runs its frames until the window closes, and shuts the
// engine, the platform and Steam down.
#include "app/game_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "autotest/crash_handler.h"
#include "autotest/test_system.h"
#include "battle/world/sound.h"
#include "app/boot_data_folder_test_support.h"
#include "engine/em_signature.h"
#include "online/online_services.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "render/em_render_system.h"
#include "shim/steam/steam_api.h"
#include "shim/win/debug_output.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/temp_dir.h"
#include "ui/gfx_manager.h"

namespace Prelk {
namespace {

class GameMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        Steam::SteamTest::Reset();
        Afx::SetFramePacingEnabled(false);
        previousBox_ = Win::SetMessageBoxHook([this](const Win::MessageBoxCall& call) {
            boxes_.push_back(Win::Utf16ToUtf8(call.caption) + ": " + Win::Utf16ToUtf8(call.text));
            return Win::kIdOk;
        });
        previousDebug_ =
            Win::SetDebugOutputHook([this](const std::string& t) { debug_.push_back(t); });
    }
    void TearDown() override {
        Win::SetMessageBoxHook(previousBox_);
        Win::SetDebugOutputHook(previousDebug_);
        Afx::System::SetInstanceOverride(nullptr);
        Afx::SetHeadlessFrameLimit(0);
        Afx::SetFramePacingEnabled(true);
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
    }

    Testing::TempDir home_;
    Testing::ScopedHome scopedHome_{home_.Path()};
    std::vector<std::string> boxes_;
    std::vector<std::string> debug_;
    Win::MessageBoxHook previousBox_;
    Win::DebugOutputHook previousDebug_;
};

TEST_F(GameMainTest, WithoutSteamNothingStartsAndTheExitCodeIsOne) {
    Steam::SteamTest::SetInitResult(false);
    char arg0[] = "xkvviird";
    char* argv[] = {arg0, nullptr};
    EXPECT_EQ(GameMain(1, argv), 1);
    EXPECT_EQ(SteamInitialized, 0);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);
    EXPECT_THAT(boxes_,
                ::testing::ElementsAre("Fatal Error: Steam must be running to play this game "
                                       "(SteamAPI_Init() failed).\n"));
    EXPECT_THAT(debug_, ::testing::Contains("SteamAPI_Init() failed\n"));
}

TEST_F(GameMainTest, AHeadlessRunStartsRunsAndShutsDownInOrder) {
    Testing::BootDataFolder data;
    Steam::SteamTest::SetInitResult(true);
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::SetHeadlessFrameLimit(5);
    std::vector<std::string> args = {"xkvviird", "+connect_lobby", "4294967297", "-runtest"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    EXPECT_EQ(GameMain(static_cast<int32_t>(args.size()), argv.data()), 0);

    EXPECT_TRUE(IsCrashHandlerInstalled());
    EXPECT_EQ(SteamInitialized, 1);
    EXPECT_EQ(Steam::SteamTest::GetOverlayNotificationPosition(), Steam::kPositionTopRight);
    EXPECT_EQ(Steam::SteamTest::GetShutdownCount(), 1);
    EXPECT_EQ(platform.GetState(), Afx::kStateEnded);
    EXPECT_EQ(platform.GetExitCode(), 0);
    EXPECT_EQ(platform.IsRenderThreadEnabled(), 1);
    EXPECT_EQ(platform.GetBackBufferWidth(), kWindowWidth);
    EXPECT_EQ(platform.GetBackBufferHeight(), kWindowHeight);
    EXPECT_EQ(Win::WindowTest::GetWindowCount(), 0);  // destroyed at the end
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Ssnsys::GetLobbyToJoin(), 4294967297ull);
    // "-runtest" as the last argument names nothing.
    EXPECT_EQ(Yorn::Test::TestSystem::GetInstance()->GetRun(), nullptr);
    EXPECT_EQ(Yorn::Test::TestSystem::GetInstance()->GetState(), Yorn::Test::Idle);
    // The engine ran and was shut down again.
    EXPECT_FALSE(Eva::EmRenderSystem::GetInstance()->IsInitialized());
    EXPECT_EQ(Eva::EmRenderSystem::GetInstance()->GetCommandWords(), 0x50000u);
    EXPECT_GE(Eva::EmRenderSystem::GetInstance()->GetSyncCount(), 5u);
    EXPECT_FALSE(EmSoundGetOutputState().initialized);
    EXPECT_FALSE(GFx::Manager::GetInstance()->HasUiSystem());
    EXPECT_FALSE(Comsys::GetCommSystem()->IsInitialized());
    EXPECT_GE(Comsys::GetCommSystem()->GetUpdateCount(), 5u);
    // The configuration was written at the normal end, the game's keys beside the platform's.
    const std::string config = home_.Read("Documents/TARSIL/XKOVRAIVII/config.ini");
    EXPECT_NE(config.find("RenderingThread"), std::string::npos);
    EXPECT_NE(config.find("TextureFilter"), std::string::npos);
}

// "-runtest" and "-runsuite" end the game through its normal shut-down with the harness's
// verdict as the exit code; a frame limit that comes first makes the run a failure.
TEST_F(GameMainTest, AHarnessRunEndsTheGameWithItsVerdict) {
    struct Case {
        const char* option;
        const char* name;
        uint64_t frameLimit;
        int32_t exitCode;
    };
    Yorn::Test::TestSystem* harness = Yorn::Test::TestSystem::GetInstance();
    harness->AddTest("game_main_passes", "wait(3)");
    harness->AddTest("game_main_fails", "wait(3) check(false, 'fails on purpose')");
    harness->AddTest("game_main_waits_long", "wait(500)");
    harness->AddSuite("game_main_suite", {"game_main_passes", "game_main_fails"});
    const Case cases[] = {
        {"-runtest", "game_main_passes", 100, 0},
        {"-runtest", "game_main_fails", 100, 1},
        {"-runsuite", "game_main_suite", 100, 1},
        {"-runtest", "game_main_waits_long", 20, 1},  // the frame limit wins: a failure
        {"-runsuite", "no_such_suite", 20, 1},        // nothing ran
    };
    // The harness writes its logs below the current folder; the single-instance lock goes to a
    // runtime folder of this test's own, away from games other tests run meanwhile.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(home_.Path());
    Testing::BootDataFolder bootData(home_.Path());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> previousRuntime =
        runtime != nullptr ? std::optional<std::string>(runtime) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Win::WindowTest::Reset();
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(c.frameLimit);
        std::vector<std::string> args = {"xkvviird", c.option, c.name};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(GameMain(static_cast<int32_t>(args.size()), argv.data()), c.exitCode);
        EXPECT_EQ(platform.GetState(), Afx::kStateEnded);
        Afx::System::SetInstanceOverride(nullptr);
        // A run still open when the game ended stays for nobody.
        harness->StartSuite(nullptr, false);
    }
    std::filesystem::current_path(previous);
    if (previousRuntime.has_value()) {
        setenv("XDG_RUNTIME_DIR", previousRuntime->c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
}  // namespace Prelk

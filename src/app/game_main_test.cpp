// Program start and end: without Steam nothing is created and the exit code is 1; a normal
// headless run brings the engine up, runs its frames until the window closes, and shuts the
// engine, the platform and Steam down.
#include "app/game_main.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "autotest/crash_handler.h"
#include "autotest/test_system.h"
#include "battle/world/sound.h"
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

// The game's data folder as the boot needs it: empty shader tables, no signed assets.
class BootDataFolder {
public:
    BootDataFolder() {
        std::string bundle(32, '\0');
        std::memcpy(bundle.data(), "#EMB", 4);
        bundle[24] = 32;
        bundle[28] = 32;
        std::string programs(20, '\0');
        programs[16] = 20;
        for (const char* name : {"VsUserShader", "PsUserShader", "VsBgShader", "PsBgShader"})
            dir_.Write(std::string("resource/shader/") + name + ".emz", bundle);
        dir_.Write("resource/shader/setting_technique.emz", programs);
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
    }
    ~BootDataFolder() {
        Eva::EmAssetSignList::ResetForTesting();
        std::filesystem::current_path(saved_);
    }

private:
    Testing::TempDir dir_;
    std::filesystem::path saved_;
};

TEST_F(GameMainTest, AHeadlessRunStartsRunsAndShutsDownInOrder) {
    BootDataFolder data;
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

}  // namespace
}  // namespace Prelk

// The pad system inside the game: the host answers from the platform and the Steam client, the
// game layer starts, updates and stops the pad system, a harness run's injected buttons reach
// both players through the game's frame, and a device reset clears what was held.
#include "app/app_pad_host.h"

#include <optional>

#include "app/boot_data_folder_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/apl_app.h"
#include "app/game_main.h"
#include "app/user_app.h"
#include "autotest/harness_test_support.h"
#include "input/em_input_device_manager.h"
#include "input/pad_system.h"

#include "platform/afx_system.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

class AppPadHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        Steam::SteamTest::Reset();
        Afx::System::SetInstanceOverride(&platform_);
    }
    void TearDown() override {
        Afx::System::SetInstanceOverride(nullptr);
        Steam::SteamTest::Reset();
        SteamInitialized = 0;
    }

    void PostOverlay(bool active) {
        Steam::GameOverlayActivated_t notice;
        notice.active = active ? 1 : 0;
        Steam::SteamTest::PostCallback(Steam::kGameOverlayActivated, &notice, sizeof(notice));
    }

    Afx::System platform_;
    AppPadHost host_;
};

TEST_F(AppPadHostTest, OverlayNoticesReachTheHandlerOnlyWhileOneIsSet) {
    Steam::SteamTest::SetInitResult(true);
    ASSERT_TRUE(Steam::SteamAPI_Init());
    std::vector<bool> seen;
    host_.SetOverlayHandler([&seen](bool active) { seen.push_back(active); });
    PostOverlay(true);
    EXPECT_TRUE(seen.empty());  // delivered by the callback pump, not at once
    host_.RunPlatformCallbacks();
    PostOverlay(false);
    host_.RunPlatformCallbacks();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(Steam::SteamTest::GetRunCallbacksCount(), 2);

    // Replacing keeps one registration; a null handler unregisters it.
    std::vector<bool> replaced;
    host_.SetOverlayHandler([&replaced](bool active) { replaced.push_back(active); });
    PostOverlay(true);
    host_.RunPlatformCallbacks();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(replaced, std::vector<bool>{true});
    host_.SetOverlayHandler(nullptr);
    EXPECT_FALSE(host_.HasOverlayHandler());
    PostOverlay(false);
    host_.RunPlatformCallbacks();
    EXPECT_EQ(replaced.size(), 1u);
}

TEST_F(AppPadHostTest, AnswersFromThePlatformAndTheSteamStartUp) {
    SteamInitialized = 0;
    EXPECT_FALSE(host_.HasPlatformServices());
    SteamInitialized = 1;
    EXPECT_TRUE(host_.HasPlatformServices());

    // Without a window the game is never in the foreground.
    EXPECT_FALSE(host_.IsGameInForeground());
    platform_.GetAppTimer()->SetTimes(0.0f, 0.02f);
    EXPECT_FLOAT_EQ(host_.GetFrameDeltaSeconds(), 0.02f);
    host_.SetCursorVisible(false);
    EXPECT_EQ(host_.IsCursorVisible(), platform_.IsCursorVisible() != 0);
    host_.SetCursorVisible(true);
    EXPECT_EQ(host_.IsCursorVisible(), platform_.IsCursorVisible() != 0);
    // Until the platform services facade and the root scene exist.
    EXPECT_FALSE(host_.IsOverlayActive());
    EXPECT_FALSE(host_.IsLatestEditionOff());
}

// A harness suite plays through the game layer's frames: player 1's and player 2's injected
// buttons each reach their own player in the pad system.
class PadWiringTest : public Yorn::Test::HarnessTest {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        Steam::SteamTest::Reset();
        Afx::System::SetInstanceOverride(&platform_);
        Eva::EmInitializeInput(3, nullptr);
        bootData_.emplace();  // the game boots from the working folder
    }
    void TearDown() override {
        bootData_.reset();
        Eva::EmFinalizeInput();
        Afx::System::SetInstanceOverride(nullptr);
        Steam::SteamTest::Reset();
    }

    Afx::System platform_;
    std::optional<Testing::BootDataFolder> bootData_;
};

TEST_F(PadWiringTest, HarnessButtonsReachBothPlayersThroughTheGameFrame) {
    Script("pads.lua", R"(
registerTest("two_players", [[
    input("PAD_A_CROSS", 4)
    pad2("PAD_START", 4)
    wait(4)
]])
registerSuite("pads", { "two_players" })
)");
    Start();
    auto app = std::make_unique<UserApp>();
    app->OnStart(0, 0);
    Pad::System* pads = Pad::System::GetInstance();
    ASSERT_TRUE(pads->IsInitialized());
    // The game's own harness is installed; this test's plays in its place.
    pads->SetTestInput(system.get());
    for (int player = 0; player < 2; ++player) {
        pads->AssignDevice(player, player);  // gamepad slot = player
        pads->SetDeviceKind(player, Pad::kPadKindXInput);
        pads->SetJoined(player, 1);
    }
    ASSERT_TRUE(system->StartSuite(system->FindSuite("pads"), true));

    // Player 1 holds A for the call's frame and four more, then player 2 holds Start as long;
    // each player sees only the buttons of their own pad.
    std::vector<uint32_t> holds0;
    std::vector<uint32_t> holds1;
    const int runsBefore = Steam::SteamTest::GetRunCallbacksCount();
    for (int frame = 0; frame < 12; ++frame) {
        app->OnUpdate(0);
        holds0.push_back(pads->GetHold(0));
        holds1.push_back(pads->GetHold(1));
        if (frame == 7) {
            // A device reset lets go of everything held, until the next update reads the pads.
            AplApp(nullptr).OnDeviceReset();
            EXPECT_EQ(pads->GetHold(1), 0u);
        }
    }
    EXPECT_EQ(Steam::SteamTest::GetRunCallbacksCount(), runsBefore + 12);  // once per frame
    const uint32_t a = Pad::A;
    const uint32_t start = Pad::Start;
    EXPECT_EQ(holds0, (std::vector<uint32_t>{0, a, a, a, a, a, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(holds1, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, start, start, start, start, start,
                                             0}));

    // The run ends when the test does, and passes.
    for (int frame = 0; frame < 20 && exits.empty(); ++frame) app->OnUpdate(0);
    EXPECT_EQ(exits, std::vector<int>{0});

    app->OnEnd(0);
    EXPECT_FALSE(pads->IsInitialized());
}

// With Steam up, the pad system's overlay handler is registered through the host at start-up:
// the overlay notice of the callback pump reaches the pad system, and the game's end takes the
// registration away again.
TEST_F(PadWiringTest, TheOverlayNoticeReachesThePadSystemWhileTheGameRuns) {
    Steam::SteamTest::SetInitResult(true);
    ASSERT_TRUE(Steam::SteamAPI_Init());
    SteamInitialized = 1;
    auto app = std::make_unique<UserApp>();
    app->OnStart(0, 0);
    Pad::System* pads = Pad::System::GetInstance();
    EXPECT_TRUE(app->GetPadHost()->HasOverlayHandler());
    Steam::GameOverlayActivated_t shown;
    shown.active = 1;
    Steam::SteamTest::PostCallback(Steam::kGameOverlayActivated, &shown, sizeof(shown));
    app->OnUpdate(0);
    EXPECT_EQ(pads->IsOverlayActive(), 1);
    app->OnEnd(0);
    EXPECT_FALSE(app->GetPadHost()->HasOverlayHandler());
    SteamInitialized = 0;
}

}  // namespace
}  // namespace Prelk

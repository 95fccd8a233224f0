// The game answers the battle pause's questions for as long as it runs: in the running game a
// fighting battle opens its pause when the platform overlay comes up, a message box of the root
// scene and the latest-edition option are what the pause hears of, and the answers go with the
// game at its end.
#include "app/battle_pause_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/boot_data_folder_test_support.h"
#include "app/game_main.h"
#include "app/root_event.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/testing/battle_system_puppets.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "scene/event_controller.h"
#include "services/cs_sys.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/temp_dir.h"
#include "ui/message_box_util.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kFrameLimit = 3000;
constexpr int32_t kWaitCap = 300;  // frames for the fight, or for the pause, to come

std::string CurrentRootScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetChildController() == nullptr) return "";
    Event::EventBase* current = root->GetChildController()->GetCurrentEvent();
    return current != nullptr ? current->GetName() : "";
}

class BattlePauseHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        Win::WindowTest::Reset();
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Afx::SetFramePacingEnabled(false);
        previousBox_ =
            Win::SetMessageBoxHook([](const Win::MessageBoxCall&) { return Win::kIdOk; });
    }
    void TearDown() override {
        Win::SetMessageBoxHook(previousBox_);
        Afx::SetHeadlessFrameLimit(0);
        Afx::SetFramePacingEnabled(true);
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
    }

    // A versus battle of two local players in the running game, with the puppet fighters, HUD,
    // sound and pause of the battle tests and no data to load; it is updated by the frame hook.
    bool StartBattle() {
        // The battle starts over without loaders: every load request is ready at once.
        Battle::System* system = Battle::System::GetInstance();
        system->Shutdown();
        Battle::LoaderTraverser::SetLoaders({});
        if (system->Initialize() != 0) return false;
        Battle::System::SetUnitCreator(Battle::kUnitChara,
                                       &Battle::Puppets::PuppetCharaUnit::Create);
        Battle::System::SetUnitCreator(Battle::kUnitHud, &Battle::Puppets::PuppetHudUnit::Create);
        Battle::System::SetUnitCreator(Battle::kUnitSound,
                                       &Battle::Puppets::PuppetSoundUnit::Create);
        Battle::System::SetUnitCreator(Battle::kUnitPause,
                                       &Battle::Puppets::PuppetPauseUnit::Create);
        Battle::Puppets::Log().clear();
        Battle::Puppets::PuppetCharaUnit::Rounds().clear();
        Battle::Puppets::PuppetPauseUnit::Result() = Battle::Pause::kResultNone;
        system->SetPadSystem(&pads_);
        request_ = Game::Request::Create(nullptr, -1);
        if (request_ == nullptr) return false;
        request_->SetBattleKind(Game::kBattleKindVersus);
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetFighter(side, side);
            request_->SetControlKind(side, Game::kControlLocal);
            request_->SetPadIndex(side, side);
            request_->SetSpecialFlag(side, 0);
        }
        request_->SetStage(3);
        request_->SetRoundCount(3);
        if (system->Setup(request_) == nullptr) return false;
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system->Load();
        if (!loaded) return false;
        system->Start();
        return true;
    }
    // Inside the game the battle system goes back to the game's loaders; after the game it
    // stays shut down.
    void EndBattle(bool inGame = true) {
        Battle::System* system = Battle::System::GetInstance();
        system->Stop();
        system->Teardown();
        system->SetPadSystem(nullptr);
        if (request_ != nullptr) request_->Destroy();
        request_ = nullptr;
        for (int32_t i = 0; i < Battle::kUnitCount; ++i) Battle::System::SetUnitCreator(i, nullptr);
        // The game's battle system as the boot left it.
        system->Shutdown();
        Battle::LoaderTraverser::UseGameLoaders();
        if (inGame) system->Initialize();
    }

    Testing::TempDir home_;
    Testing::ScopedHome scopedHome_{home_.Path()};
    Win::MessageBoxHook previousBox_;
    Battle::Puppets::ScriptedPadSystem pads_;
    Game::Request* request_ = nullptr;
};

TEST_F(BattlePauseHooksTest, InTheRunningGameTheOverlayOpensTheBattlesPause) {
    Testing::BootDataFolder data;
    enum Step { kWaitForScenes, kWaitForFight, kWaitForPause, kDone };
    Step step = kWaitForScenes;
    int32_t waited = 0;
    int32_t pauseSide = -1;
    bool pausedBeforeOverlay = false;
    bool messageBoxAnswered = false;
    bool latestEditionAnswered = false;
    Afx::System platform;
    Afx::System::SetInstanceOverride(&platform);
    Afx::SetHeadlessFrameLimit(kFrameLimit);
    Win::WindowTest::SetFrameHook([&](Win::WindowHandle, uint64_t) {
        Battle::System* system = Battle::System::GetInstance();
        const Battle::PauseHooks& hooks = Battle::GetPauseHooks();
        switch (step) {
            case kWaitForScenes: {
                const std::string scene = CurrentRootScene();
                if (scene.empty() || scene == "Boot") return;
                // The root scene's message box and options, as the pause hears of them.
                GameEvents::MessageBoxUtil* box = GameEvents::RootEvent::GetMessageBox();
                if (box != nullptr && hooks.isMessageBoxShowing != nullptr &&
                    !hooks.isMessageBoxShowing()) {
                    const int32_t handle = box->Open(GameEvents::MessageBoxFlags::Ok, "ID_DLG_0001");
                    messageBoxAnswered = hooks.isMessageBoxShowing();
                    box->Close(handle);
                    messageBoxAnswered = messageBoxAnswered && !hooks.isMessageBoxShowing();
                }
                latestEditionAnswered =
                    hooks.isLatestEditionEnabled != nullptr && hooks.isLatestEditionEnabled();
                if (!StartBattle()) {
                    ADD_FAILURE() << "the battle did not start";
                    EndBattle();
                    step = kDone;
                    Afx::System::GetInstance()->RequestExit(0);
                    return;
                }
                step = kWaitForFight;
                return;
            }
            case kWaitForFight:
                system->Update();
                if (!system->IsFighting()) {
                    if (++waited < kWaitCap) return;
                    ADD_FAILURE() << "the battle did not reach its fight";
                    EndBattle();
                    step = kDone;
                    Afx::System::GetInstance()->RequestExit(0);
                    return;
                }
                // A few fighting frames without the overlay: nothing opens the pause.
                for (int i = 0; i < 3; ++i) system->Update();
                pausedBeforeOverlay = system->GetPauseSide() != -1;
                Steam::SteamTest::SetOverlayActive(true);
                waited = 0;
                step = kWaitForPause;
                return;
            case kWaitForPause:
                system->Update();
                pauseSide = system->GetPauseSide();
                if (pauseSide == -1 && ++waited < kWaitCap) return;
                Steam::SteamTest::SetOverlayActive(false);
                EndBattle();
                step = kDone;
                Afx::System::GetInstance()->RequestExit(0);
                return;
            default:
                return;
        }
    });
    char arg0[] = "xkvviird";
    char* argv[] = {arg0, nullptr};
    const int32_t result = GameMain(1, argv);
    Win::WindowTest::SetFrameHook(nullptr);
    Afx::System::SetInstanceOverride(nullptr);
    const bool ended = step == kDone;
    if (!ended && step != kWaitForScenes) EndBattle(false);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(pausedBeforeOverlay);
    EXPECT_EQ(pauseSide, 0);
    EXPECT_TRUE(messageBoxAnswered);
    EXPECT_TRUE(latestEditionAnswered);
    const std::vector<std::string>& log = Battle::Puppets::Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "pause0"), log.end());
    // The answers went with the game.
    const Battle::PauseHooks& hooks = Battle::GetPauseHooks();
    EXPECT_EQ(hooks.isOverlayActive, nullptr);
    EXPECT_EQ(hooks.isMessageBoxShowing, nullptr);
    EXPECT_EQ(hooks.isLatestEditionEnabled, nullptr);
}

}  // namespace
}  // namespace Prelk

// The training mode: a player practises against a training dummy on the training stage, with
// the training options of the pause menu, and a second player may join with a press. The mode
// runs a pre-battle scene (character select and versus screen in a nested controller) and the
// training battle in its own controller, on the pattern of the versus mode. With fight requests
// on, the battle hosts and searches lobbies (training_matchmaking.h) and a challenger leads the
// mode into the online match after a notice; going offline refuses the fight requests.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/battle_setup.h"
#include "battle/hud/pause/training_pause_menu_manager.h"
#include "battle/system/training_manager.h"
#include "data/menu/select/chara_select_control.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "input/pad_system.h"
#include "online/online_services.h"
#include "scene/event_base.h"
#include "scenes/offline/chara_select_scene.h"
#include "scenes/offline/intrusion_notifier.h"
#include "scenes/offline/mode_scene.h"
#include "scenes/offline/pre_battle_scene.h"
#include "scenes/offline/training_matchmaking.h"
#include "scenes/offline/versus_scene.h"
#include "scenes/offline/vs_mode.h"

namespace Prelk::Game {
class Request;
}

namespace Prelk::GameEvents {

class MessageBoxUtil;

extern const char kTrainingModeFlowTable[];
extern const char kTrainingPreBattleFlowTable[];

// The later phases' group masks (the character select's is kCharaSelectGroup); a challenger
// suspends all three.
inline constexpr uint32_t kTrainingVersusGroup = 2;
inline constexpr uint32_t kTrainingBattleGroup = 4;
inline constexpr uint32_t kTrainingChallengerGroups = 7;
// The character select's settings flags before the edition bits.
inline constexpr uint32_t kTrainingCharaSelectFlags = 0x9807;
inline constexpr int32_t kTrainingPresence = 11;
// The refusal of fight requests when the player goes offline.
inline constexpr const char* kFightRequestRefusal = "ID_DLG_FIGHT_REQUEST_DISABLED_2";
inline constexpr uint32_t kFightRequestRefusalFlags = 0x1002;
// The second player's join: the buttons, the prompts, the sound.
inline constexpr uint32_t kTrainingJoinButtons = 0x1040;
inline constexpr uint32_t kTrainingJoinDialogFlags = 0x4020;
inline constexpr int32_t kTrainingJoinSe = 20;

// The training options the battle takes from the progress data's battle-settings record (w0 to
// w10): settings 1, 3, 4, 6, 7, 8, 9, 10 and 12 from w0, w2 .. w9, setting 2 from w10 when the
// latest edition is on, else from w1.
void ApplyTrainingSettings(const Game::ProgressData::BattleSettings& words, bool latestEdition,
                           Game::Battle::Training::Manager* manager);

// What the training battle's request is built from besides the mode's selections.
struct TrainingRequestInputs {
    int32_t regulation = 14;
    int32_t language = 0;
    Game::BattleDisplayOptions display;
    int32_t (*voiceFlag)(int32_t fighter) = nullptr;
    Game::Battle::IUiLayer* uiLayer = nullptr;
    // The scene's pause menu, which the battle opens when a player pauses.
    Game::Pause::IPauseMenuManager* pauseMenu = nullptr;
};
// Fills the request of a training battle (the request is reset first): computer level 3,
// 99 seconds, no round count, battle kind 3, the training stage, player 2 the dummy, the
// scene's pause menu.
void FillTrainingRequest(Game::Request* request, const PlayerSelection (&players)[2],
                         const TrainingRequestInputs& in);

class TrainingMode final : public ModeScene, public Comsys::IOnlineStateListener {
public:
    explicit TrainingMode(const Event::EventCreateParam* param);
    ~TrainingMode() override;

    void Initialize() override;
    int IsInitialized() override;
    void Stop() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    // The online-state listener: going offline refuses the fight requests.
    void OnOnline() override {}
    void OnOffline() override;
    void OnStateChanged(int32_t) override {}

    PlayerSelection& GetSelection(int32_t player) { return selections_[player & 1]; }
    const PlayerSelection& GetSelection(int32_t player) const { return selections_[player & 1]; }
    // Set while the training battle asks players to press start.
    void SetJoining(bool joining) { joining_ = joining; }
    bool IsJoining() const { return joining_; }
    bool IsShowingChallenger() const { return showingChallenger_; }
    bool IsRefusing() const { return refusing_; }
    Arcade::IntrusionNotifier& GetNotifier() { return notifier_; }

    // The mode that runs, null when none (the harness reads it).
    static TrainingMode* GetActive();
    // The mode that owns a scene of its controllers (the battle: depth 1; the selects: depth 2).
    static TrainingMode* FromScene(const Event::EventBase* scene, int depth);
    // Where the matchmaking and the refusal read the fight-request settings and the platform;
    // null restores the game's.
    static void SetMatchmakingHost(IMatchmakingHost* host);
    static IMatchmakingHost* GetMatchmakingHost();

private:
    void AddModeTasks(Event::IEventController* owner) override;
    void AfterStart() override;
    // The challenger notice while it is shown.
    void Render() override;
    void RefusalStep(Eva::EmTaskHandle* handle);
    void RefusalWait(Eva::EmTaskHandle* handle);
    void DetectChallenger(Eva::EmTaskHandle* handle);
    void ShowChallenger(Eva::EmTaskHandle* handle);
    bool FightRequestsEnabled() const;

    Eva::EmTaskHandle onlineTask_;
    PlayerSelection selections_[2];
    Arcade::IntrusionNotifier notifier_;
    int32_t refusalDialog_ = 0;
    bool joining_ = false;
    bool listening_ = false;
    bool fightRequests_ = false;
    bool showingChallenger_ = false;
    bool refusing_ = false;
};

class TrainingPreBattle final : public PreBattleScene {
public:
    explicit TrainingPreBattle(const Event::EventCreateParam* param);
};

class TrainingCharaSelect final : public CharaSelectScene {
public:
    explicit TrainingCharaSelect(const Event::EventCreateParam* param);

    void Initialize() override;

private:
    void AfterStart() override;
    void WriteSelections() override;
};

// The training's selections into the match info of a versus screen: the edition flags (0x1400
// with the previous edition, 0x6000 with the latest), no settings, the training stage.
Versus::MatchInfo MakeTrainingMatchInfo(const PlayerSelection (&players)[2], int previousEdition,
                                        int latestEdition);

class TrainingVersus final : public VersusScene {
public:
    explicit TrainingVersus(const Event::EventCreateParam* param);

private:
    bool MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) override;
};

class TrainingBattle final : public Event::EventBase {
public:
    explicit TrainingBattle(const Event::EventCreateParam* param);
    ~TrainingBattle() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    const TrainingMatchmaking& GetMatchmaking() const { return matchmaking_; }
    int32_t GetJoinState() const { return joinState_; }
    MessageBoxUtil* GetDialogs() const { return dialogs_.get(); }
    Game::Pause::TrainingPauseMenuManager& GetPauseMenu() { return pause_; }
    // The training battle that runs, null when none (the harness reads it).
    static TrainingBattle* GetActive();

private:
    void BattleUpdate(Eva::EmTaskHandle* handle);
    void AfterLeaving(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void HostingTask(Eva::EmTaskHandle* handle);
    void JoinStep();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle onlineTask_;
    Game::Request* request_ = nullptr;
    std::unique_ptr<MessageBoxUtil> dialogs_;
    int32_t dialog_ = 0;
    int32_t joinState_ = 0;
    TrainingMatchmaking matchmaking_;
    Pad::BattleKeys battleKeys_;
    Game::Pause::TrainingPauseMenuManager pause_;
    bool pauseLoaded_ = false;
    bool setUp_ = false;
    bool started_ = false;
};

}  // namespace Prelk::GameEvents

// The trial mode's battle: the chosen trial against the dummy (fighter 26, FIP, a computer
// player), the trial's step list over it, the clear kept in the progress data once every step
// was performed, and the result menu's next trial, retry or the way back to the trial list.
// The pause is the trial pause menu: its SELECT form shows the task list alone, and when its
// button configuration closed, the step list is made again with the icons that follow the new
// assignment. Every way out leads to the trial list (exit 0 of the trial flow).
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"
#include "battle/hud/pause/trial_pause_menu_manager.h"
#include "battle/system/battle_system.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/trial_file.h"
#include "scenes/offline/trial_tasks.h"
#include "scenes/offline/vs_mode.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class ProgressData;
class Request;
}  // namespace Prelk::Game

namespace Prelk::GameEvents {

// The dummy every trial is fought against.
inline constexpr int32_t kTrialDummyFighter = 26;
inline constexpr int32_t kTrialBattleKind = 5;
inline constexpr int32_t kTrialRounds = 3;
inline constexpr int32_t kTrialBgm = 123;
inline constexpr int32_t kTrialComLevel = 3;
// The parameter table's entries a trial sets to 8.
inline constexpr int32_t kTrialBehaviourEntries[4] = {26, 28, 30, 33};
inline constexpr int32_t kTrialBehaviourValue = 8;
// The battle's exit request that goes straight to the next trial (the pause's "next_level").
inline constexpr int32_t kTrialExitNextLevel = 7;
inline constexpr float kTrialSoundFadeFrames = 60.0f;
// The battle's state bits under which the step list and the guide are not drawn.
inline constexpr uint32_t kTrialHiddenStateBits = 3;
// The result screen's display flag the result render clears.
inline constexpr uint32_t kTrialResultDisplayFlag = 0x10000;
inline constexpr uint32_t kTrialBattleGroup = 2;

// What the trial mode shares with its scenes: the two player slots, the chosen fighter's trial
// file, the current level and whether the latest edition's set is in play.
struct TrialModeData {
    PlayerSelection slots[2];
    Game::TrialFile file;
    int32_t level = 0;
    bool latestSet = false;
};

// The scene that owns the trial mode's data (the trial mode; tests their own).
class ITrialModeOwner {
public:
    virtual ~ITrialModeOwner() = default;
    virtual TrialModeData& GetTrialData() = 0;
};
// The trial data of the scene `depth` levels up from a scene, null when that is not the mode.
TrialModeData* FindTrialData(const Event::EventBase* scene, int depth);

// What the battle's request is built from besides the player slots.
struct TrialRequestInputs {
    int32_t level = 0;
    bool cleared = false;
    bool latestSet = false;
    int32_t language = 0;
    Game::BattleDisplayOptions display;
    int32_t (*voiceFlag)(int32_t fighter) = nullptr;
    Game::Pause::IPauseMenuManager* pauseMenu = nullptr;
    Game::TrialStatus* status = nullptr;
    Game::TrialEntry* entry = nullptr;
};
// Fills the trial battle's request (the request is reset first). False, and nothing set up,
// without an entry or without a player-1 slot naming a fighter of the roster.
bool FillTrialRequest(Game::Request* request, const PlayerSelection (&slots)[2],
                      const TrialRequestInputs& in);

// What the battle's end leads to.
enum class TrialExit { kResult, kNextLevel, kLeave };
TrialExit ClassifyTrialExit(int32_t exitRequest);
// What a result menu choice leads to.
enum class TrialChoice { kNone, kNextLevel, kRetry, kLeave };
TrialChoice ClassifyTrialChoice(int32_t choice);
// The level after `level` of a file with `count` trials: clamped to its last trial, 0 without
// trials.
int32_t NextTrialLevel(int32_t level, int32_t count);
// The restart record of a trial: its entry, and the pair as the request carries it (the level
// first, read as the trial number, then whether it is cleared).
Game::Battle::RestartRecord TrialRestartRecord(Game::TrialEntry* entry, int32_t level,
                                               bool cleared);
// Whether the steps reported reached the end of the entry's last step list.
bool IsTrialComplete(const Game::TrialEntry* entry, int32_t lastStep);
// Whether the step list and the guide are drawn under these battle state bits.
inline bool DrawsTrialOverlay(uint32_t stateBits) {
    return (stateBits & kTrialHiddenStateBits) == 0;
}

// The step list's reload after the pause's button configuration closed: asked for once the
// manager raises its flag; once the new movie exists the steps are listed again, the list is
// placed and the manager goes on. Called every frame by the battle's post-update.
void StepTrialReload(Game::Pause::TrialPauseMenuManager* pause, Game::TrialTasks* tasks,
                     const Game::TrialFile& file, int32_t level);

// The step list that hears the battle, and which step it last heard.
class TrialStepList final : public Game::TrialStatus {
public:
    explicit TrialStepList(Game::TrialTasks* tasks) : tasks_(tasks) {}
    void OnStep(int32_t index) override {
        last_ = index;
        tasks_->OnStep(index);
    }
    int32_t GetLastStep() const { return last_; }
    void Reset() { last_ = 0; }

private:
    Game::TrialTasks* tasks_;
    int32_t last_ = 0;
};

class TrialBattle final : public Event::EventBase {
public:
    explicit TrialBattle(const Event::EventCreateParam* param);
    ~TrialBattle() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    bool IsResultShown() const { return resultShown_; }
    int32_t GetLastStep() const { return status_.GetLastStep(); }
    Result::SingleResultMenu& GetResultMenu() { return menu_; }
    Game::Pause::TrialPauseMenuManager& GetPauseMenu() { return pause_; }
    Game::TrialTasks& GetTasks() { return tasks_; }
    // The trial battle that runs, null when none (the harness reads it).
    static TrialBattle* GetActive();

private:
    void WatchUpdate(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void BattleRender(Eva::EmTaskHandle* handle);
    void ResultUpdate(Eva::EmTaskHandle* handle);
    void ResultPostUpdate(Eva::EmTaskHandle* handle);
    void ResultRender(Eva::EmTaskHandle* handle);
    void RelistUpdate(Eva::EmTaskHandle* handle);
    void RetryUpdate(Eva::EmTaskHandle* handle);
    void OnlyBattle(Eva::EmTaskHandle* handle);
    void Nothing(Eva::EmTaskHandle*) {}
    void InstallWatchTasks();
    void ShowResult();
    void GoToNextLevel();
    void Restart();
    void Leave();
    void ListSteps();
    int32_t Fighter() const;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Game::Request* request_ = nullptr;
    Game::Pause::TrialPauseMenuManager pause_;
    Game::TrialTasks tasks_;
    TrialStepList status_{&tasks_};
    Result::SingleResultMenu menu_;
    Navigation guide_;
    TrialModeData* data_ = nullptr;
    uint32_t lastStateBits_ = 1;
    bool setUp_ = false;
    bool started_ = false;
    bool loaded_ = false;
    bool resultShown_ = false;
};

}  // namespace Prelk::GameEvents

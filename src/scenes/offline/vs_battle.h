// The battle scene of the offline versus mode: it builds the battle request from the versus
// settings and the players' choices, runs the battle, shows the summary with its after-battle
// menu, acts on the players' choice (play again in place, back to character select, leave) and
// stores a replay of each battle when replay saving is on.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"
#include "battle/hud/pause/vs_pause_menu_manager.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "input/pad_system.h"
#include "scene/event_base.h"
#include "scenes/offline/result_screens.h"

namespace Prelk::Game {
class Request;
class ReplayDataMetaInfo;
}  // namespace Prelk::Game

namespace Prelk::Game::Battle {
struct RestartRecord;
}

namespace Prelk::GameEvents {

class VsMode;
struct VsPlayerStatus;

// What the versus battle asks of the battle system, the save data and the platform. The default
// forwards to the game's; tests install their own through VsBattle::SetServices.
class IVsBattleServices {
public:
    virtual ~IVsBattleServices() = default;
    // ---- battle ----
    virtual bool Setup(Game::Request* request) = 0;
    virtual bool Load() = 0;
    virtual bool IsLoadFailed() = 0;
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual bool IsFinished() = 0;
    // The pause's exit request: 0 a normal end, 4 back to character select, other: leave.
    virtual int32_t GetResultCode() = 0;
    virtual const Game::Battle::BattleResult* GetResult() = 0;
    virtual const Game::BattleSetup* GetSetup() = 0;
    virtual void FadeOutBattleSound(float frames) = 0;
    virtual void ClearDisplayMask(uint32_t bits) = 0;
    virtual void Restart() = 0;
    // A restart in place with what the next battle changes (a bonus stage's next level).
    virtual void RestartWith(const Game::Battle::RestartRecord&) { Restart(); }
    // How the last round ended (9: a stage cleared in full).
    virtual int32_t GetFinishKind() { return 0; }
    virtual int32_t GetFlowState() = 0;
    // The battle's pause bits (bit 0 and bit 1: a pause stands); 0 by default.
    virtual uint32_t GetStateBits() { return 0; }
    virtual void Stop() = 0;
    virtual void Teardown() = 0;
    virtual bool IsPlayedBack(int32_t side) = 0;
    // ---- replay and save data ----
    // A new image (freed with FreeReplayImage), null when none could be built.
    virtual uint8_t* BuildReplayImage(uint32_t* size) = 0;
    virtual void FreeReplayImage(uint8_t* image) = 0;
    virtual void SaveReceived() = 0;
    virtual int32_t FindReplaySlot() = 0;
    virtual void StoreReplay(int32_t slot, uint8_t* image, uint32_t size,
                             const Game::ReplayDataMetaInfo& meta) = 0;
    virtual void RequestSave(uint32_t flags) = 0;
    virtual bool IsSaveBusy() = 0;
    virtual void ClearPendingReplays() = 0;
    // ---- platform ----
    virtual void UnlockAchievement(int32_t id) = 0;
    // The dialogs the after-battle menu confirms with; null for the root scene's.
    virtual Result::IResultDialogs* GetResultDialogs() { return nullptr; }
};

// One frame of the load of a battle that was set up: 1 once it has loaded, or once it failed
// (said on the console with the battle's kind, and *setUp cleared, so it never starts); else 0.
int PollBattleLoad(IVsBattleServices* services, const char* scene, const char* kind,
                   bool* setUp);

inline constexpr uint32_t kVsBattleTaskPriority = 0x10000000;
inline constexpr uint32_t kVsBattleMainPriority = 0x1000100;
inline constexpr uint32_t kVsBattleGroup = 8;
inline constexpr uint32_t kVsBattleMainGroup = 4096;
inline constexpr uint32_t kVsResultDisplayFlag = 0x10000;
inline constexpr float kVsSoundFadeFrames = 60.0f;
inline constexpr uint8_t kVsReplayKind = 7;
inline constexpr uint32_t kVsReplaySaveFlags = 6;
inline constexpr int32_t kVsAchievement = 66;
// The battle flow's states the scene waits for: running again after a restart, and ending.
inline constexpr int32_t kFlowRestarted = 1;
inline constexpr int32_t kFlowEnding = 5;
inline constexpr int32_t kFlowEnded = 6;

// What the request is built from besides the mode's records.
struct VsRequestInputs {
    int32_t kind = 0;  // 0..2
    Game::VersusSettings settings;
    int32_t latestEdition = 1;
    int32_t regulation = 14;
    int32_t language = 0;
    int32_t randomSeed = 0;
    Game::BattleDisplayOptions display;
    // 1 when the fighter's voice plays.
    int32_t (*voiceFlag)(int32_t fighter) = nullptr;
    // The root scene's user resources, drawn with the battle.
    Game::Battle::IUiLayer* uiLayer = nullptr;
};

// Fills the request for the next battle of the mode (the request is reset first).
void FillVsRequest(Game::Request* request, const VsMode& mode, const VsRequestInputs& in);
// The start setting of the vitality gauges a handicap value of the character select gives: 0
// none, then 4, 3, 2 (three quarters, half, a quarter of the vitality) and 1, the heaviest, an
// eighth.
int32_t HandicapStartSetting(int32_t handicap);
// Whether the battle just won unlocks the achievement: the first human side won, the battle
// is played on balance version 14, the other side is a computer at level 7 with the same
// fighter, the human on version 14 and the computer on 13.
bool EarnsVsAchievement(const Game::BattleSetup& setup, int32_t winner);
// Adds one battle to a player's status from the battle's result, and gives what the summary
// shows: the win-mark counters are the result's records of the rounds won by each finish kind.
Result::VsPlayerInfo CountVsBattle(VsPlayerStatus* status, const Game::Battle::BattleResult& result,
                                   int32_t side);
// Whether an image is one this game stores: the "#BRP" mark and a version it reads.
bool IsStorableReplay(const uint8_t* image, uint32_t size);

class VsBattle final : public Event::EventBase {
public:
    // Null restores the game's.
    static void SetServices(IVsBattleServices* services);
    static IVsBattleServices* GetServices();

    explicit VsBattle(const Event::EventCreateParam* param);
    ~VsBattle() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    int IsReadyToFinalize() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    bool IsResultShown() const { return resultShown_; }
    Result::Vs* GetSummary() const { return summary_.get(); }
    Result::VsResultMenu* GetMenu() const { return menu_.get(); }
    Game::Pause::VsPauseMenuManager& GetPauseMenu() { return pause_; }
    // The replay image while it is being stored.
    const uint8_t* GetReplayImage() const { return replayImage_; }
    int32_t GetReplaysStored() const { return replaysStored_; }

private:
    void BattleUpdate(Eva::EmTaskHandle* handle);
    void BattleRender(Eva::EmTaskHandle* handle);
    void PauseUpdate(Eva::EmTaskHandle* handle);
    void AfterLeaving(Eva::EmTaskHandle* handle);
    void ResultUpdate(Eva::EmTaskHandle* handle);
    void ResultRender(Eva::EmTaskHandle* handle);
    void MenuPostUpdate(Eva::EmTaskHandle* handle);
    void WaitRestart(Eva::EmTaskHandle* handle);
    void ReplayWatch(Eva::EmTaskHandle* handle);
    void ReplayWaitSave(Eva::EmTaskHandle* handle);
    void ReplayLast(Eva::EmTaskHandle* handle);
    void ShowResult();
    void StoreReplay();
    void FreeReplay();
    void LeaveToSelect();
    void LeaveMode();
    void InstallBattleTasks();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle mainTask_;
    Game::Request* request_ = nullptr;
    Game::Pause::VsPauseMenuManager pause_;
    uint8_t* replayImage_ = nullptr;
    std::unique_ptr<Result::Vs> summary_;
    std::unique_ptr<Result::VsResultMenu> menu_;
    int32_t kind_ = 0;
    int32_t replaysStored_ = 0;
    bool resultShown_ = false;
    bool setUp_ = false;
    bool started_ = false;
    Pad::BattleKeys battleKeys_;
};

}  // namespace Prelk::GameEvents

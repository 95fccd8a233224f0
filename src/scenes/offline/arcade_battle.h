// The arcade's battle scene: it turns the two entries and the run's current stage into the
// battle request, runs the battle behind the versus battle's services, shows the rival or
// secret-boss notice after a won battle (where holding buttons picks the rival), records the
// result into the runs and the progress data, stores a replay and leaves by the exit the arcade
// flow maps to the next scene. The rules are free functions, so that they can be tested alone.
#pragma once

#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"
#include "battle/hud/pause/arcade_pause_menu_manager.h"
#include "data/records/progress_data.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/intrusion_notifier.h"

namespace Prelk::Game {
class Request;
}

namespace Prelk::GameEvents {

class IVsBattleServices;
class IMatchmakingHost;

// Battle exits, as the arcade flow table maps them.
inline constexpr int32_t kArcadeExitCleared = 0;
inline constexpr int32_t kArcadeExitNextStage = 1;
inline constexpr int32_t kArcadeExitAfterChallenger = 2;
inline constexpr int32_t kArcadeExitTeamBattle = 3;
inline constexpr int32_t kArcadeExitTournament = 4;
inline constexpr int32_t kArcadeExitGameEnd = 5;

// Battle result kinds.
inline constexpr int32_t kArcadeResultWon = 1;
inline constexpr int32_t kArcadeResultLost = 2;
inline constexpr int32_t kArcadeResultChallengerOver = 3;

// The buttons held through the rival notice that pick the second rival (A) or the first (B),
// and for how many frames (more than).
inline constexpr uint32_t kRivalSecondButtons = 0x430;
inline constexpr uint32_t kRivalFirstButtons = 0x8c0;
inline constexpr int32_t kRivalHoldFrames = 90;
// How long the replay step waits for the save before it stops waiting (the image stays until
// the save data controller is idle).
inline constexpr int32_t kArcadeReplaySaveWait = 1500;
inline constexpr uint8_t kArcadeReplayKind = 6;
inline constexpr uint32_t kArcadeReplaySaveFlags = 6;
inline constexpr float kArcadeSoundFadeFrames = 60.0f;
// The battle flow's states after the result: the online step waits for one of them.
inline constexpr int32_t kArcadeFlowAfterResult[3] = {5, 6, 7};

// What the request is built from besides the entries.
struct ArcadeRequestInputs {
    Game::ArcadeSettings settings;
    int32_t regulation = 14;
    int32_t language = 0;
    int32_t randomSeed = 0;
    Game::BattleDisplayOptions display;
    int32_t (*voiceFlag)(int32_t fighter) = nullptr;
    Game::Battle::IUiLayer* uiLayer = nullptr;
    Game::Battle::IModeRule* modeRule = nullptr;
    Game::Pause::IPauseMenuManager* pauseMenu = nullptr;
    // The side that broke in (a challenger battle), -1 none.
    int32_t intruder = -1;
};

// Fills the request for the battle of the entries (the request is reset first): an entered
// side is its player, a side without entry the computer opponent of the other side's run.
void FillArcadeRequest(Game::Request* request, const Arcade::PlayerEntry (&entries)[2],
                       const ArcadeRequestInputs& in);

// What the battle shows after a won battle and where a loss leads.
struct ArcadeNotice {
    int32_t pending = 0;
    int32_t kind = Arcade::kNoticeRival;
    int32_t rivalChoice = 0;
    int32_t endToEnding = 0;  // a sub-boss battle: its end leads to the ending
    int32_t endValue = 0;     // the player's fighter for the ending
};
// Nothing is decided in a battle of two players.
ArcadeNotice DecideArcadeNotice(const Arcade::PlayerEntry (&entries)[2],
                                const Game::ProgressData* progress);

// The two hold counters of the rival notice and the choice they make once.
class RivalChooser {
public:
    // One frame of the player's held buttons; true when this frame made the choice.
    bool Frame(uint32_t held, bool rivalNext);
    bool IsDecided() const { return decided_; }
    int32_t GetChoice() const { return choice_; }
    void SetChoice(int32_t choice) { choice_ = choice; }

private:
    int32_t holdSecond_ = 0;
    int32_t holdFirst_ = 0;
    int32_t choice_ = 0;
    bool decided_ = false;
};

// Records the battle's result for each human side (control kind 0 in its result block): the
// run, the progress data's rival, bonus, clear and best carry records, and the entry's carried
// words. A battle of two humans only hands the carried words back. endToEnding is raised when
// a run has no further stage.
void RecordArcadeResults(Arcade::PlayerEntry (&entries)[2], const Game::Battle::BattleResult& result,
                         const Game::BattleSetup& setup, int32_t level, int32_t rivalChoice,
                         Game::ProgressData* progress, int32_t* endToEnding);
// A clear as the progress data records it, from the battle's set-up and result.
Game::ArcadeClearRecord MakeArcadeClearRecord(const Game::BattleSetup& setup,
                                              const Game::Battle::BattleResult& result);

struct ArcadeExit {
    int32_t code = kArcadeExitGameEnd;
    intptr_t value = 0;
    bool runFinished = false;  // the winner's run was cleared
    bool leaveSession = false;
    bool markDirty = false;
};
// The exit by the battle result's kind (members: the current session's member count,
// fightRequestMode: the fight requests' match type).
ArcadeExit ChooseArcadeExit(const Game::Battle::BattleResult& result,
                            const Arcade::PlayerEntry (&entries)[2], int32_t endToEnding,
                            int32_t endValue, int32_t members, int32_t fightRequestMode);

class ArcadeBattle final : public Event::EventBase {
public:
    explicit ArcadeBattle(const Event::EventCreateParam* param);
    ~ArcadeBattle() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    int IsReadyToFinalize() override;
    void Finalize() override;

    const Game::Request* GetRequest() const { return request_; }
    const ArcadeNotice& GetNotice() const { return notice_; }
    int32_t GetStep() const { return step_; }
    int32_t GetRivalChoice() const { return chooser_.GetChoice(); }
    bool IsNoticeShown() const { return noticeShown_; }
    const uint8_t* GetReplayImage() const { return replayImage_; }
    int32_t GetReplaysStored() const { return replaysStored_; }
    Game::Pause::ArcadePauseMenuManager& GetPauseMenu() { return pause_; }
    // The battle that runs, null when none (the harness reads it).
    static ArcadeBattle* GetActive();
    // Where the online update reads the fight-request settings; null restores the game's.
    static void SetMatchmakingHost(IMatchmakingHost* host);

private:
    void UpdateTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void AfterFinish(Eva::EmTaskHandle* handle);
    void ReplayWatch(Eva::EmTaskHandle* handle);
    void ReplayWaitSave(Eva::EmTaskHandle* handle);
    void ReplayLast(Eva::EmTaskHandle* handle);
    void OnlineResultKnown();
    void RestartSearch();
    void NoticeFrame();
    void Finish();
    void StoreReplay();
    void FreeReplay();
    IMatchmakingHost* MatchHost() const;

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle mainTask_;
    Game::Request* request_ = nullptr;
    Game::Pause::ArcadePauseMenuManager pause_;
    ArcadeNotice notice_;
    Arcade::IntrusionNotifier notifier_;
    RivalChooser chooser_;
    uint8_t* replayImage_ = nullptr;
    int32_t step_ = 0;
    int32_t saveWait_ = 0;
    int32_t replaysStored_ = 0;
    bool online_ = false;
    bool setUp_ = false;
    bool started_ = false;
    bool resultSeen_ = false;
    bool noticeShown_ = false;
    bool finished_ = false;
};

}  // namespace Prelk::GameEvents

// The game manager, the referee and scorekeeper of one battle: it starts the battle and each
// round, runs the round clock, judges knock-outs and time-overs, records round and match
// results, keeps per-side score, ratings and the 72 battle records, announces rounds and results
// and fills the result record. What it needs from the battle (fighters, HUD, sound, time scale)
// it asks through its host; without a host no fighter is present and nothing is heard.
// Its random source is the battle system's generator (GetRandom).
#pragma once

#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/game_manager_link.h"

namespace Prelk::Game::Battle {

// Finish kinds of a round.
inline constexpr int32_t kFinishKnockOut = 1;
inline constexpr int32_t kFinishDoubleKnockOut = 2;
inline constexpr int32_t kFinishFlag20 = 3;
inline constexpr int32_t kFinishFlag40 = 4;
inline constexpr int32_t kFinishFlag200 = 5;
inline constexpr int32_t kFinishPerfect = 6;
inline constexpr int32_t kFinishTimeOver = 7;
inline constexpr int32_t kFinishStageSuccess = 9;
inline constexpr int32_t kFinishStageFailure = 10;

// Kinds 1 to 6 end a round by a knock-out: a single one, a double one, one with a finishing
// flag, or a perfect one.
constexpr bool IsKnockOutFinish(int32_t kind) {
    return kind >= kFinishKnockOut && kind <= kFinishPerfect;
}

// Words of a result side that the game manager fills after wins and win streak: the score and
// the three grades.
inline constexpr int32_t kResultScore = 7;
inline constexpr int32_t kResultGrades = 8;
static_assert(kResultGrades + 3 <= kResultSideWords);

// What the game manager tells the HUD and the sound unit. `type` is the message's own kind.
enum class GameMessage : int32_t {
    Sound,     // {type, value, side}
    Notice,    // {kind, side, 0, amount}
    Cockpit,   // {kind, a, b, c}
    Announce,  // {kind, argument}
    Continue,  // {kind, value}
    Cursor,    // {kind, side}
    Result,    // {kind, a, b, ...}
};

// The first three words are a, b and c; longer messages (results) go on in `more`, and
// `count` tells how many words the message has.
inline constexpr int32_t kGameMessageMoreWords = 9;
struct GameMessageRecord {
    GameMessage message = GameMessage::Sound;
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t more[kGameMessageMoreWords] = {};
    int32_t count = 3;
};

// A trial: its steps, each cleared by a number of listed action (event kind 0) or hit (1)
// values. Step kinds 3 and 4 come with a demonstration by the dummy. A step read from a trial
// file is one of its step lists: `length` records, each with its own condition, the counter-th
// of which the next event must meet; its accepted values stay in the file (32-bit little-endian,
// not aligned).
inline constexpr int32_t kTrialValues = 8;
struct TrialCondition {
    int32_t eventKind = 0;
    int32_t valueCount = 0;
    const uint8_t* values = nullptr;
};
struct TrialStep {
    int32_t kind = 0;
    uint32_t flags = 0;
    int32_t eventKind = 0;
    int32_t length = 1;
    int32_t valueCount = 0;
    int32_t values[kTrialValues] = {};
    // `length` conditions, or null for the one condition above.
    const TrialCondition* conditions = nullptr;
};
struct TrialRecord {
    const TrialStep* steps = nullptr;
    int32_t stepCount = 0;
};

// The battle as the game manager sees it. Every answer has a neutral default.
class IGameManagerHost {
public:
    virtual ~IGameManagerHost() = default;
    virtual int32_t GetTimeScale() const { return kFixedOne; }
    virtual int32_t GetRealTimeStep() const { return kFixedOne; }
    virtual bool IsFighting() const { return false; }
    virtual bool HasFighter(int32_t /*side*/) const { return false; }
    virtual bool IsKnockedOut(int32_t /*side*/) const { return false; }
    virtual int32_t GetVitalityRatio(int32_t /*side*/) const { return kFixedOne; }
    virtual int32_t GetRecoverableVitalityRatio(int32_t /*side*/) const { return kFixedOne; }
    virtual uint32_t GetFinishingFlags(int32_t /*side*/) const { return 0; }
    virtual int32_t GetCommandByte16(int32_t /*side*/) const { return 0; }
    virtual int32_t GetSuperGauge(int32_t /*side*/) const { return 0; }
    virtual int32_t GetFightingStyle(int32_t /*side*/) const { return 0; }
    // The fighter's vitality, recoverable vitality, super gauge, level gauge and stun (16.16)
    // for the result record; false leaves them 0.
    virtual bool GetResultGauges(int32_t /*side*/, int32_t* /*five*/) const { return false; }
    // The stage unit's event: true when finished, with its result.
    virtual bool IsStageEventFinished(int32_t* /*result*/) const { return false; }
    virtual bool IsHudReady() const { return true; }
    virtual bool IsHudResultFinished() const { return true; }
    virtual void Send(const GameMessageRecord& /*message*/) {}
    virtual void PlayCue(int32_t /*channel*/, int32_t /*cue*/) {}
    virtual void StopCue(int32_t /*channel*/) {}
    virtual void OnRecord(int32_t /*side*/, int32_t /*id*/, int32_t /*amount*/) {}
    // The fighter's level gauge over its maximum, in percent.
    virtual int32_t GetLevelGaugePercent(int32_t /*side*/) const { return 100; }
    // The music that follows the round call.
    virtual void StartRoundMusic() {}
    // Whether the battle stands in its pause, or its pause menu is open.
    virtual bool IsPauseOrMenuOpen() const { return false; }
    // Trials: the trial listener hears the step counter; the dummy shows a step of kind 3 or 4
    // (false when there is no demonstration); a side's steering and current action.
    virtual void OnTrialStep(int32_t /*counter*/) {}
    virtual bool ShowDummyDemonstration(int32_t /*stepKind*/) { return false; }
    virtual void SetControlKind(int32_t /*side*/, int32_t /*kind*/) {}
    virtual int32_t GetCurrentAction(int32_t /*side*/) const { return -1; }
    // The training manager's per-frame update, and its recording state with what the states
    // start: recording or playback of the other side (the training dummy) by the replay
    // system, the replay's stop, the fighters' flow reset.
    virtual void UpdateTraining() {}
    virtual int32_t GetTrainingRecordState() const { return 0; }
    virtual void SetTrainingRecordState(int32_t /*state*/) {}
    virtual void StartReplayRecording() {}
    virtual void StartReplayPlayback() {}
    virtual void StopReplay() {}
    virtual void ResetFighterFlow() {}
    // Whether spectators watch this battle (the network unit's answer).
    virtual bool IsWatchedBattle() const { return false; }
};

class GameManager final : public IGameManager {
public:
    // A manager for the battle (null when the heap has no room).
    static GameManager* Create(const BattleSetup* setup);
    // Deletes the manager.
    void Release();

    // The battle the manager asks; null for none.
    void SetHost(IGameManagerHost* host) { host_ = host; }

    // Per frame: the clocks and their sound messages.
    void Update();
    void Begin();
    void StartBattle();
    void IncrementBattleCounter() { ++battleCounter_; }
    void StartRound();
    // The judge of the battle kind; true when the round ended this frame.
    bool JudgeRound();
    void EndRound(int32_t finishKind, int32_t winner);
    void RecordRoundResult();
    void NotifyRoundEnd();

    bool IsMatchDecided() const override { return drawGame_ || matchWinner_ != -1; }
    bool IsDrawGame() const { return drawGame_; }
    int32_t GetBattleCounter() const { return battleCounter_; }
    int32_t GetMatchWinner() const { return matchWinner_; }
    bool IsMatchWinner(int32_t side) const { return side == matchWinner_; }
    bool IsNotMatchWinner(int32_t side) const { return side != matchWinner_; }
    int32_t GetWinnerCount() const { return matchWinner_ == -1 ? playerCount_ : 1; }
    int32_t GetLoser(int32_t n) const;
    int32_t GetRoundNumber() const { return roundNumber_; }
    int32_t GetRoundCall() const;
    int32_t GetRoundWinner() const { return roundWinner_; }
    int32_t GetRoundLoser() const { return roundWinner_ == -1 ? -1 : 1 - roundWinner_; }
    int32_t GetFinishKind() const { return finishKind_; }
    int32_t GetRoundFlags() const { return roundFlags_; }
    int32_t GetRoundCount() const { return roundCount_; }
    bool IsFinalRound() const { return finalRound_; }
    bool IsLastRound() const { return lastRound_; }
    int32_t GetBossCounter() const { return bossCounter_; }
    // Non-zero selects the music's alternative cue: a boss has been met.
    int32_t GetBgmVariant() const { return bossCounter_ != 0 ? 1 : 0; }

    int32_t GetScore(int32_t side) const { return SideWord(side, kSideScore); }
    void AddScore(int32_t side, int32_t amount, bool force) override;
    // Scoring events 0..6 (first attack and the like); others change nothing.
    void ReportEvent(int32_t side, int32_t event) override;
    void AddMainPlayerPoints(int32_t kind, int32_t amount, bool force) override;
    void IncrementSideCounter(int32_t side);
    int32_t GetSideWord(int32_t side, int32_t word) const override { return SideWord(side, word); }
    const int32_t* GetBonusBlock(int32_t side) const;

    int32_t GetBattleTime() const { return battleTime_; }
    int32_t GetRoundTime() const { return roundTime_; }
    int32_t GetRemainingTime() const override { return remainingTime_; }
    int32_t GetRealTime() const { return realTime_; }
    void ClearRealTime() { realTime_ = previousRealTime_ = 0; }
    int32_t GetResultValue() const { return resultValue_; }
    void SetResultValue(int32_t value) { resultValue_ = value; }

    bool IsFighting() const { return host_ != nullptr && host_->IsFighting(); }
    bool CanScore(int32_t /*side*/) const { return IsFighting(); }
    bool IsHudReady() const { return host_ == nullptr || host_->IsHudReady(); }
    bool IsHudResultFinished() const { return host_ == nullptr || host_->IsHudResultFinished(); }

    void AddRating(int32_t side, int32_t kind, int32_t flags, int32_t value, bool force) override;
    int32_t GetRating(int32_t side, int32_t which, int32_t round) const;
    const int32_t* GetRecords(int32_t side) const;
    int32_t GetRecord(int32_t side, int32_t id) const override;
    void SetRecord(int32_t side, int32_t id, int32_t value, int32_t mode, bool force) override;
    void AddRecord(int32_t side, int32_t id, int32_t amount, bool force) override;
    // The grade 0..4 of an average rating plus its bonus.
    static int32_t Grade(int32_t value);

    void Announce(int32_t phase);
    void AnnounceReady();
    // Cursor messages of kind 0 (CursorPhase) or 1 (CursorPhase2) for every side: in phase 0
    // always, in phase 1 only while neither the pause nor its menu is up.
    void CursorPhase(int32_t phase);
    void CursorPhase2(int32_t phase);
    void SendResult(int32_t kind);
    void ContinuePhase(int32_t phase, int32_t value);
    int32_t GetAnnouncementCount() const { return announcements_; }
    int32_t GetLastResultSent() const { return lastResultSent_; }

    // Trials: the record the next round attaches, the step events and the battle system's mode
    // settings.
    void SetTrialRecord(const TrialRecord* record) { trialRecord_ = record; }
    void RestartTrialStep(int32_t side);
    void TrialActionEvent(int32_t side, int32_t action) { TrialStepTest(side, 0, action); }
    void TrialHitEvent(int32_t side, int32_t value) override { TrialStepTest(side, 1, value); }
    int32_t GetTrialState() const { return trialState_; }
    int32_t GetTrialIndex() const { return trialIndex_; }
    int32_t GetTrialCounter() const { return trialCounter_; }
    int32_t GetTrialDummyMode() const;
    int32_t GetTrialStepFlag0() const;
    int32_t GetTrialStepFlag1() const;

    // The first word takes the working set-up; per side the eleven words of the round record;
    // then the round number.
    void SaveRoundState(RoundRecord* record) const;
    void RestoreRoundState(const RoundRecord& record);
    void SetSideRoundWords(int32_t side, const RoundSideRecord& words);

    void GetResult(BattleResult* record) const;
    // The result record before any battle: cleared sides, no match winner.
    static BattleResult MakeEmptyResult();

private:
    explicit GameManager(const BattleSetup* setup) : setup_(setup) {}

    const BattleRule* Rule() const { return setup_ != nullptr ? &setup_->Block.Rule : nullptr; }
    int32_t BattleKind() const { return setup_ != nullptr ? setup_->Block.Rule.BattleKind : -1; }
    int32_t Variant() const { return setup_ != nullptr ? setup_->Block.Rule.Variant : 0; }
    int32_t MainSide() const;
    bool HasFighter(int32_t side) const;
    int32_t FighterNumber(int32_t side) const;
    int32_t SideWord(int32_t side, int32_t word) const;
    int32_t* Side(int32_t side);
    void Send(GameMessage message, int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    void Cue(int32_t channel, int32_t cue);
    bool StandardJudge();
    bool TrialJudge();
    void TrainingRecordStates();
    void SendMatchResult();
    // The sides steered from this machine (in a replay, side 0 only): their count and the
    // first of them.
    int32_t LocalSides(int32_t* first) const;
    void SendCursors(int32_t kind, int32_t phase);
    void TrialStepTest(int32_t side, int32_t eventKind, int32_t value);
    const TrialStep* CurrentTrialStep() const;
    void FillBonusBlocks();

    const BattleSetup* setup_;
    IGameManagerHost* host_ = nullptr;
    int32_t sides_[kSideCount][kSideWords] = {};
    int32_t bonus_[kSideCount][kBonusWords] = {};
    int32_t playerCount_ = 0;
    int32_t battleCounter_ = 0;
    int32_t matchWinner_ = -1;
    int32_t roundWinner_ = -1;
    int32_t finishKind_ = 0;
    int32_t roundFlags_ = 0;
    int32_t roundNumber_ = 0;
    int32_t nextRoundNumber_ = 0;
    int32_t roundCount_ = 1;
    bool finalRound_ = false;
    bool lastRound_ = false;
    bool drawGame_ = false;
    bool roundNumberSet_ = false;
    int32_t battleTime_ = 0, previousBattleTime_ = 0;
    int32_t roundTime_ = 0, previousRoundTime_ = 0;
    int32_t remainingTime_ = 0, previousRemainingTime_ = 0;
    int32_t realTime_ = 0, previousRealTime_ = 0;
    int32_t timeLimit_ = 0;
    bool timerEnabled_ = false;
    int32_t firstAttackMask_ = 0;
    int32_t resultValue_ = 0;
    int32_t bossCounter_ = 0;
    bool perfectStreak_ = false;
    int32_t perfectWinner_ = -1;
    const TrialRecord* trialRecord_ = nullptr;
    int32_t trialSide_ = 0;
    int32_t trialState_ = 0;
    int32_t trialIndex_ = 0;
    int32_t trialCounter_ = 0;
    int32_t announcements_ = 0;
    int32_t lastResultSent_ = -1;
};

}  // namespace Prelk::Game::Battle

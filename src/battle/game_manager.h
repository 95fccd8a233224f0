// The game manager, the referee of one battle. Least form: it keeps the round and battle
// counters, writes and reads the round record and fills the result record from the set-up; the
// round clock, judging, scoring, ratings, battle records, announcements and trials are left out.
// Its random source is the battle system's generator (GetRandom).
#pragma once

#include <cstdint>

#include "battle/battle_records.h"

namespace Prelk::Game::Battle {

class GameManager {
public:
    // A manager for the battle (null when the heap has no room).
    static GameManager* Create(const BattleSetup* setup);
    // Deletes the manager.
    void Release();

    void Update() {}
    void Begin();
    void StartBattle();
    void IncrementBattleCounter() { ++battleCounter_; }
    void StartRound();
    bool IsMatchDecided() const { return matchWinner_ != -1; }
    int32_t GetBattleCounter() const { return battleCounter_; }
    int32_t GetMatchWinner() const { return matchWinner_; }
    int32_t GetRoundNumber() const { return roundNumber_; }
    int32_t GetRoundWinner() const { return -1; }
    int32_t GetBossCounter() const { return 0; }
    void AnnounceReady() { ++announcements_; }
    void SendResult(int32_t kind) { lastResultSent_ = kind; }
    int32_t GetAnnouncementCount() const { return announcements_; }
    int32_t GetLastResultSent() const { return lastResultSent_; }

    // Trial battles' answers to the battle system's mode settings.
    int32_t GetTrialDummyMode() const { return 0; }
    int32_t GetTrialStepFlag0() const { return 0; }
    int32_t GetTrialStepFlag1() const { return 0; }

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

    const BattleSetup* setup_;
    RoundSideRecord sides_[kSideCount];
    int32_t playerCount_ = 0;
    int32_t battleCounter_ = 0;
    int32_t roundNumber_ = 0;
    int32_t matchWinner_ = -1;
    int32_t announcements_ = 0;
    int32_t lastResultSent_ = -1;
};

}  // namespace Prelk::Game::Battle

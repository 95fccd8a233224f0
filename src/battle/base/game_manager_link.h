// The referee as the units see it: the round clock, the records and ratings they report, the
// score. The battle system's game manager (battle/system/game_manager.h) implements it; units
// reach it through ISystem::GetGameManager.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

// Side record words.
inline constexpr int32_t kSideWords = 112;
inline constexpr int32_t kSideFinishSlots = 7;
inline constexpr int32_t kSideRoundsWon = 7;
inline constexpr int32_t kSideDrawnRounds = 8;
inline constexpr int32_t kSideScore = 9;
inline constexpr int32_t kSideCounter = 10;
inline constexpr int32_t kSideWinStreak = 11;
inline constexpr int32_t kSideVitalitySum = 12;
inline constexpr int32_t kSideTimeSum = 13;
inline constexpr int32_t kSidePerfects = 14;
inline constexpr int32_t kSidePoints1 = 15;
inline constexpr int32_t kSidePoints2 = 16;
inline constexpr int32_t kSideRatingA = 17;
inline constexpr int32_t kSideRatingB = 24;
inline constexpr int32_t kSideRatingC = 31;
inline constexpr int32_t kSideRecords = 38;
inline constexpr int32_t kRecordCount = 72;
inline constexpr int32_t kSideLastSuperGauge = 110;
inline constexpr int32_t kSideLastStyle = 111;
inline constexpr int32_t kBonusWords = 16;
inline constexpr int32_t kRoundSlots = 7;

class IGameManager {
public:
    virtual bool IsMatchDecided() const = 0;
    // Frames of round time left (16.16).
    virtual int32_t GetRemainingTime() const = 0;
    virtual void AddScore(int32_t side, int32_t amount, bool force) = 0;
    // Points of the main player's side: kind 0 the score (announced), 1 and 2 the two point
    // counters. A manager without them ignores them.
    virtual void AddMainPlayerPoints(int32_t /*kind*/, int32_t /*amount*/, bool /*force*/) {}
    virtual void ReportEvent(int32_t side, int32_t event) = 0;
    virtual int32_t GetSideWord(int32_t side, int32_t word) const = 0;
    virtual void AddRating(int32_t side, int32_t kind, int32_t flags, int32_t value,
                           bool force) = 0;
    virtual int32_t GetRecord(int32_t side, int32_t id) const = 0;
    virtual void SetRecord(int32_t side, int32_t id, int32_t value, int32_t mode, bool force) = 0;
    virtual void AddRecord(int32_t side, int32_t id, int32_t amount, bool force) = 0;
    // A hit for the trial's step test.
    virtual void TrialHitEvent(int32_t side, int32_t value) = 0;

protected:
    ~IGameManager() = default;
};

}  // namespace Prelk::Game::Battle

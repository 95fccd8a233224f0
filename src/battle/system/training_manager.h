// What training mode adds to a battle: the thirteen training settings the training menu edits
// and the battle consults, the dummy recording's state and its ten-second record clock, a short
// history of each side's recent inputs for the on-screen input display, and a fighter's damage
// figures for the training display. One process-wide instance, so the settings outlive battles.
#pragma once

#include <cstdint>

#include "battle/base/damage_source.h"
#include "battle/base/fixed16.h"
#include "battle/base/memento.h"

namespace Prelk::Game::Battle::Training {

inline constexpr int32_t kSettingCount = 13;
inline constexpr int32_t kResetAllSettings = 14;
inline constexpr int32_t kSettingDummyAction = 0;
inline constexpr int32_t kSettingDummyGuard = 1;
inline constexpr int32_t kSettingDummyGetUp = 2;
inline constexpr int32_t kSettingDummyActs = 3;
inline constexpr int32_t kSettingStunOption = 4;
inline constexpr int32_t kSettingVitalityStart = 5;
inline constexpr int32_t kSettingSuperStart = 6;
inline constexpr int32_t kSettingRevengeStart = 7;
inline constexpr int32_t kSettingComDifficulty = 10;
inline constexpr int32_t kSettingDamageLevel = 11;
inline constexpr int32_t kSettingInputDelay = 12;

// Record states of the dummy recording.
enum RecordState : int32_t {
    kRecordIdle = 0,
    kRecordRequested = 1,
    kRecording = 2,
    kRecordTimeUp = 3,
    kRecordExists = 4,
    kPlaybackRequested = 5,
    kPlayingBack = 6,
};

// A recording lasts this long (16.16 seconds).
inline constexpr int32_t kRecordTime = 10 * kFixedOne;

// One side's recent inputs: a ring of 32 entries of which 31 are usable (the slot at `tail`
// is never read). `word` holds the held directions and the newly pressed buttons in the
// recogniser's history bits; `frames` the frames since the entry before it.
inline constexpr int32_t kHistorySize = 32;
struct InputHistory {
    struct Entry {
        int32_t word;
        int32_t frames;
    };
    Entry entries[kHistorySize];
    int32_t tail;
    int32_t head;
    int32_t counter;  // frames since the newest entry was made
};
static_assert(sizeof(InputHistory) == 268);

// The display's copy, newest first.
struct InputHistoryRecord {
    int32_t words[kHistorySize];
    int32_t frames[kHistorySize];
    int32_t count;
};

class Manager final : public IMementoable {
public:
    static Manager* GetInstance();

    ~Manager() override;
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // All settings to their defaults, the input history cleared, the record state idle.
    void Reset();
    // Once per frame: the input history, then the record clock.
    void Update();
    // 14: every setting takes its default; 0..12: settings 0..n; returns the number reset.
    // Other values reset nothing.
    int32_t ResetSettings(int32_t n);
    // 0 outside 0..12.
    int32_t GetSetting(int32_t index) const;
    // Ignored outside 0..12; the value is not checked.
    void SetSetting(int32_t index, int32_t value);
    // Seven whole numbers: last damage, its percentage, combo damage, best combo damage, best
    // combo hits, stun and its maximum; untouched when the side has no fighter.
    void GetDamageInfo(int32_t side, int32_t out[7]) const;
    void RecordInputHistory();
    void ClearInputHistory();
    // A side outside 0..1 reports no entries.
    void GetInputHistory(int32_t side, InputHistoryRecord* out) const;
    void ResetRecordState() { SetRecordState(kRecordIdle); }
    int32_t GetRecordState() const { return recordState_; }
    // Entering recording (also again) starts the clock from the full recording time.
    void SetRecordState(int32_t state);
    // The seconds left of the recording (16.16, whole seconds rounded up).
    void GetRecordTime(int32_t* out) const;
    int32_t SaveMemento(const GameMementoKey& key);
    int32_t RestoreMemento(const GameMementoKey& key);

    // The side whose dummy the manager steers (-1 none).
    void SetDummySide(int32_t side) { dummySide_ = side; }
    int32_t GetDummySide() const { return dummySide_; }

    // IMementoable: a snapshot holds both input histories, not the settings or record state.
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Memento* memento, const GameMementoKey& key) override;

private:
    class HistoryMemento;

    Manager();
    void StepRecordClock();

    int32_t settings_[kSettingCount] = {};
    InputHistory inputHistory_[2] = {};
    int32_t recordState_ = kRecordIdle;
    int32_t recordElapsed_ = 0;    // 16.16 frames
    int32_t recordRemaining_ = 0;  // 16.16 seconds
    int32_t recordTime_ = kRecordTime;
    int32_t dummySide_ = -1;
    MementoStore mementos_;
};

}  // namespace Prelk::Game::Battle::Training

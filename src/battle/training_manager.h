// What training mode adds to a battle. Least form: the thirteen settings with their defaults,
// the record state and the dummy side; the input history, the record clock, the damage figures
// and the snapshot contents are left out (saving and restoring only count).
#pragma once

#include <cstdint>

#include "battle/memento.h"

namespace Prelk::Game::Battle::Training {

inline constexpr int32_t kSettingCount = 13;
inline constexpr int32_t kSettingDummyAction = 0;
inline constexpr int32_t kSettingDummyActs = 3;
inline constexpr int32_t kSettingStunOption = 4;
inline constexpr int32_t kSettingVitalityStart = 5;
inline constexpr int32_t kSettingSuperStart = 6;
inline constexpr int32_t kSettingRevengeStart = 7;
inline constexpr int32_t kSettingComDifficulty = 10;
inline constexpr int32_t kSettingDamageLevel = 11;
inline constexpr int32_t kSettingInputDelay = 12;

class Manager {
public:
    static Manager* GetInstance();

    void Reset();
    // 14: every setting takes its default; 0..12: settings 0..n; returns the number reset.
    int32_t ResetSettings(int32_t n);
    // 0 outside 0..12.
    int32_t GetSetting(int32_t index) const;
    // Ignored outside 0..12.
    void SetSetting(int32_t index, int32_t value);
    void ClearInputHistory() { ++historyClears_; }
    int32_t GetHistoryClearCount() const { return historyClears_; }
    int32_t GetRecordState() const { return recordState_; }
    void SetRecordState(int32_t state) { recordState_ = state; }
    // The side whose dummy the manager steers (-1 none).
    void SetDummySide(int32_t side) { dummySide_ = side; }
    int32_t GetDummySide() const { return dummySide_; }
    int32_t SaveMemento(const GameMementoKey& key);
    int32_t RestoreMemento(const GameMementoKey& key);

private:
    Manager() { Reset(); }

    int32_t settings_[kSettingCount] = {};
    int32_t recordState_ = 0;
    int32_t dummySide_ = -1;
    int32_t historyClears_ = 0;
    bool saved_ = false;
    GameMementoKey savedKey_;
};

}  // namespace Prelk::Game::Battle::Training

// Training settings (least form).
#include "battle/training_manager.h"

namespace Prelk::Game::Battle::Training {

namespace {
constexpr int32_t kDefaults[kSettingCount] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
}  // namespace

Manager* Manager::GetInstance() {
    static Manager instance;
    return &instance;
}

void Manager::Reset() {
    ResetSettings(14);
    ClearInputHistory();
    SetRecordState(0);
    dummySide_ = -1;
}

int32_t Manager::ResetSettings(int32_t n) {
    // An n of 14 selects the whole table; any other n is the last index to reset, inclusive, so 5
    // restores entries 0 to 5 and returns 6.
    const int32_t last = n == 14 ? kSettingCount - 1 : n;
    if (last < 0 || last >= kSettingCount) return 0;
    for (int32_t i = 0; i <= last; ++i) settings_[i] = kDefaults[i];
    return last + 1;
}

int32_t Manager::GetSetting(int32_t index) const {
    // The unsigned cast turns a negative index into a huge one, so one comparison rejects both
    // ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSettingCount)) return 0;
    return settings_[index];
}

void Manager::SetSetting(int32_t index, int32_t value) {
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(kSettingCount))
        settings_[index] = value;
}

int32_t Manager::SaveMemento(const GameMementoKey& key) {
    saved_ = true;
    // A later save replaces this key, so just the latest one can match in RestoreMemento.
    savedKey_ = key;
    return 1;
}

int32_t Manager::RestoreMemento(const GameMementoKey& key) {
    return saved_ && savedKey_ == key ? 1 : 0;
}

}  // namespace Prelk::Game::Battle::Training

// Fuzzes the trial file reader and the trial battle's judge over what it reads. The input is
// [u8 event count E][file bytes][E events of 5 bytes at the end]; a raw ".clg" with a 0 in
// front is a seed. The file goes through TrialFile: every level and step (and the ones just
// outside) is asked for its entry, counts, setting and texts, which must stay within the file
// and their bounds. Each trial entry the file gives is then judged by a game manager of a
// trial battle, driven by the events (kind byte: action, hit, judge, restart of the step; a
// 32-bit value): the counter the listener hears never passes the current list's length.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/hud/pause/trial_task_list.h"
#include "battle/system/game_manager.h"
#include "fuzz_check.h"
#include "scenes/offline/trial_file.h"

namespace {

using namespace Prelk::Game;
using Prelk::Fuzz::Check;

constexpr int32_t kLevelCap = 64;
constexpr int32_t kStepCap = 64;
constexpr size_t kEventBytes = 5;

struct Host final : Battle::IGameManagerHost {
    bool HasFighter(int32_t) const override { return true; }
    bool IsFighting() const override { return true; }
    void OnTrialStep(int32_t counter) override { last = counter; }
    int32_t GetCurrentAction(int32_t side) const override { return action[side & 1]; }
    int32_t last = 0;
    int32_t action[2] = {-1, -1};
};

void CheckWithin(const uint8_t* p, size_t n, const uint8_t* data, size_t size) {
    Check(p >= data && p + n <= data + size);
}

void ReadEverything(const TrialFile& file, const uint8_t* data, size_t size) {
    const int32_t count = file.GetTrialCount();
    Check(count >= 0);
    for (int32_t level = -1; level <= count && level < kLevelCap; ++level) {
        const uint8_t* entry = file.GetEntry(level);
        if (entry != nullptr) CheckWithin(entry, sizeof(Clg::Entry), data, size);
        Check(entry != nullptr || file.GetTrialEntry(level) == nullptr);
        file.GetPlayerSetting(level);
        const int32_t steps = file.GetStepCount(level);
        Check(steps >= 0);
        Check(entry != nullptr || steps == 0);
        for (int32_t step = -1; step <= steps && step < kStepCap; ++step) {
            for (int32_t resolve = 0; resolve < 2; ++resolve) {
                for (int32_t index = -1; index <= Clg::kStrings; ++index) {
                    const char* text = file.GetStepText(resolve, index, level, step);
                    const bool inside = step >= 0 && step < steps && index >= 0 && index < Clg::kStrings;
                    Check(text == nullptr || inside);
                    if (text != nullptr)
                        Check(std::strlen(text) < Pause::ITrialRecord::kTaskFieldBytes);
                }
            }
        }
    }
}

void Judge(TrialEntry* entry, const uint8_t* data, size_t size, const uint8_t* events, size_t count) {
    const Battle::TrialRecord* record = entry->GetTrialRecord();
    for (int32_t n = 0; n < record->stepCount; ++n) {
        const Battle::TrialStep& step = record->steps[n];
        Check(step.length >= 0);
        for (int32_t i = 0; step.conditions != nullptr && i < step.length; ++i) {
            const Battle::TrialCondition& c = step.conditions[i];
            Check(c.valueCount >= 0);
            if (c.valueCount > 0)
                CheckWithin(c.values, static_cast<size_t>(c.valueCount) * sizeof(int32_t), data, size);
        }
    }
    BattleSetup setup;
    setup.Block.Rule.BattleKind = kBattleKindTrial;
    setup.Block.Context3 = entry;
    Battle::GameManager* manager = Battle::GameManager::Create(&setup);
    if (manager == nullptr) return;
    Host host;
    manager->SetHost(&host);
    manager->Begin();
    for (size_t e = 0; e < count; ++e) {
        const uint8_t* ev = events + e * kEventBytes;
        int32_t value = 0;
        std::memcpy(&value, ev + 1, sizeof(value));
        const int32_t side = ev[0] >> 7;
        switch (ev[0] & 3) {
            case 0:
                host.action[side] = value;
                manager->JudgeRound();
                break;
            case 1:
                manager->TrialHitEvent(side, value);
                break;
            case 2:
                manager->JudgeRound();
                break;
            default:
                manager->RestartTrialStep(side);
                break;
        }
        const int32_t index = manager->GetTrialIndex();
        if (index >= 0 && index < record->stepCount)
            Check(manager->GetTrialCounter() <= record->steps[index].length);
        Check(host.last >= 0);
    }
    manager->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
    if (length < 1) return 0;
    size_t events = input[0];
    const size_t rest = length - 1;
    if (events * kEventBytes > rest) events = rest / kEventBytes;
    const size_t fileSize = rest - events * kEventBytes;
    // The file in a buffer of its own, so reads past it are caught.
    std::vector<uint8_t> bytes(input + 1, input + 1 + fileSize);
    const uint8_t* eventBytes = input + 1 + fileSize;

    TrialFile file;
    file.AdoptBytes(std::move(bytes), 0);
    const uint8_t* data = nullptr;
    size_t size = 0;
    Check(file.GetBytes(&data, &size));
    ReadEverything(file, data, size);
    const int32_t count = file.GetTrialCount();
    for (int32_t level = 0; level < count && level < kLevelCap; ++level) {
        if (TrialEntry* entry = file.GetTrialEntry(level)) Judge(entry, data, size, eventBytes, events);
    }
    return 0;
}

// Stage codes and battle music ids.
#include "data/tables/stage_table.h"

#include <cstring>
#include <iterator>

#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game {
namespace {

// Where each category of battle music ids starts; the last one ends at kBgmIdCount.
constexpr int32_t kBgmCategoryStarts[] = {0, kFighterBgmBase, kFighterSecondBgmBase, 118, 123, 124};

// The cast turns a negative index into a huge unsigned value, -1 into 4294967295, so one compare
// rejects both ends.
bool IsStage(int32_t stage) {
    return static_cast<uint32_t>(stage) < static_cast<uint32_t>(kStageCount);
}

bool IsFighterIndex(int32_t fighter) {
    return static_cast<uint32_t>(fighter) < static_cast<uint32_t>(kFighterCount);
}

// Null matches nothing, which lets FindStageByCode run through to -1 without a check of its own.
bool IsCode(const char* code, const char* expected) {
    return code != nullptr && std::strcmp(code, expected) == 0;
}

}  // namespace

const char* GetStageCode(int32_t stage) {
    // Has to come before the range check, which would reject -2 and answer null.
    if (stage == kRandomIndex) return "RND";
    return IsStage(stage) ? kStageCodes[stage] : nullptr;
}

int32_t FindStageByCode(const char* code) {
    if (IsCode(code, "RND") || IsCode(code, "RN2")) return kRandomIndex;
    for (int32_t i = 0; i < kStageCount; ++i)
        if (IsCode(code, kStageCodes[i])) return i;
    return kNoIndex;
}

int32_t GetBgmIdCategory(int32_t bgm) {
    // The loop below can't reject anything itself: a negative id would end as category 0 and 125
    // as category 5.
    if (bgm < 0 || bgm >= kBgmIdCount) return kNoIndex;
    int32_t category = 0;
    // The starts ascend, so the last one not above the id wins. Id 80 passes 0, 30 and 74 but not
    // 118, which gives category 2.
    for (int32_t c = 0; c < static_cast<int32_t>(std::size(kBgmCategoryStarts)); ++c)
        if (bgm >= kBgmCategoryStarts[c]) category = c;
    return category;
}

int32_t StageToBgmId(int32_t stage) {
    return IsStage(stage) ? stage : kNoIndex;
}

int32_t GetFighterSecondBgmId(int32_t fighter) {
    return IsFighterIndex(fighter) ? kFighterSecondBgmBase + fighter : kNoIndex;
}

int32_t BgmIdToFighter(int32_t bgm) {
    // Id 73 gives fighter 43; 74 is already category 2 and gives -1.
    return GetBgmIdCategory(bgm) == 1 ? bgm - kFighterBgmBase : kNoIndex;
}

int32_t SecondBgmIdToFighter(int32_t bgm) {
    return GetBgmIdCategory(bgm) == 2 ? bgm - kFighterSecondBgmBase : kNoIndex;
}

int32_t SelectBattleBgm(int32_t fighter, int32_t stage) {
    const OptionData* options = GetRootOptionData();
    if (options == nullptr) return kNoIndex;
    const OptionSoundSetting* sound = options->GetSoundSetting();
    // Without a sound setting the battle falls through to the stage's music, whereas missing
    // option data above gives no music at all.
    if (sound != nullptr && sound->GetParam6() == 1)
        return IsFighterIndex(fighter) ? kFighterBgmBase + fighter : kNoIndex;
    return StageToBgmId(stage);
}

}  // namespace Prelk::Game

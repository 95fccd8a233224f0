// Random choices and the roster. Each uniform choice is one draw below the number of candidates,
// taken in ascending order, so a seeded generator gives the same choices.
#include "data/tables/game_helpers.h"

#include <cstring>

#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"

namespace Prelk::Game {
namespace {

// Returned without a draw when the stage mask is null or has no usable stage left.
constexpr int32_t kFallbackStage = 1;
ContentFolderHook contentFolderHook = nullptr;

// The n-th set bit (from bit 0) among the first `bits` bits.
int32_t NthSetBit(uint64_t mask, int32_t bits, int32_t n) {
    // Each set bit passed over uses up one of n. With mask 0b1010 and n = 1, bit 1 lowers n to 0
    // and bit 3 is returned. `bits` must not exceed 64, since a wider shift is undefined.
    for (int32_t i = 0; i < bits; ++i) {
        if (((mask >> i) & 1u) == 0) continue;
        if (n-- == 0) return i;
    }
    // Reached when the mask has n or fewer set bits in range. The callers draw n below
    // CountSetBits of the same mask and width, so those two arguments must stay the same in both
    // calls.
    return -1;
}

int32_t CountSetBits(uint64_t mask, int32_t bits) {
    int32_t count = 0;
    for (int32_t i = 0; i < bits; ++i) count += static_cast<int32_t>((mask >> i) & 1u);
    return count;
}

}  // namespace

uint64_t MaskFromBitText(const char* text) {
    uint64_t mask = 0;
    if (text == nullptr) return mask;
    const size_t length = std::strlen(text);
    // Stops at 64 because shifting a 64-bit value by 64 is undefined. For "10", i = 0 reads '0'
    // and i = 1 reads '1', which gives 2.
    for (size_t i = 0; i < length && i < 64; ++i)
        if (text[length - 1 - i] == '1') mask |= uint64_t{1} << i;
    return mask;
}

int32_t GetRandomFighter(uint64_t mask, int previousEdition, int latestEdition) {
    // The latest flag wins over the previous one, and any nonzero value counts as set.
    const int32_t pool = latestEdition != 0     ? kFighterCount
                         : previousEdition != 0 ? kPreviousEditionRosterCount
                                                : kOriginalRosterCount;
    const int32_t count = CountSetBits(mask, pool);
    // Tested before drawing, so an empty pool leaves the generator where it was. The answer 0 is
    // also a real fighter, and callers can't tell the two apart.
    if (count == 0) return 0;
    return NthSetBit(mask, pool, Eva::EmRandom::GetInstance().NextBelow(count));
}

int32_t GetRandomFighterAny(int previousEdition, int latestEdition) {
    return GetRandomFighter(kAllFightersMask, previousEdition, latestEdition);
}

int32_t GetRandomCostume(int32_t fighter) {
    // An index that is no fighter has a count of 1, so it still costs one draw and yields costume
    // 0.
    const int32_t count = GetFighterCostumeCount(fighter);
    if (count < 1) return 0;
    return Eva::EmRandom::GetInstance().NextBelow(count);
}

int32_t GetRandomColor(int32_t) {
    return Eva::EmRandom::GetInstance().NextBelow(kColorCount);
}

int32_t GetRandomStage(uint32_t* mask) {
    // A null mask returns before the clearing below, which writes through the pointer and so
    // changes the caller's mask.
    if (mask == nullptr) return kFallbackStage;
    *mask &= ~kUnrandomStagesMask;
    const int32_t count = CountSetBits(*mask, kStageCount);
    if (count == 0) return kFallbackStage;
    return NthSetBit(*mask, kStageCount, Eva::EmRandom::GetInstance().NextBelow(count));
}

int32_t GetRandomStageAny() {
    // A local copy is needed because GetRandomStage modifies the mask it is given.
    uint32_t mask = kAllStagesMask;
    return GetRandomStage(&mask);
}

bool IsOriginalRosterFighter(int32_t fighter) {
    // There is no lower bound, so negative indices, -1 and the random -2 included, count as
    // original.
    return fighter < kOriginalRosterCount;
}

bool IsNewestRosterFighter(int32_t fighter) {
    return fighter >= kPreviousEditionRosterCount;
}

int32_t GetSelectableFighterCount() {
    return kFighterCount;
}

void SetContentFolderHook(ContentFolderHook hook) {
    // Replaces the hook set before; null turns mounting off again.
    contentFolderHook = hook;
}

void MountContentFolders() {
    if (contentFolderHook != nullptr) contentFolderHook();
}

}  // namespace Prelk::Game

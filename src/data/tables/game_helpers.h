// Helpers the scenes, menus and the battle set-up share: random choices of fighters, costumes,
// colours and stages drawn from the engine's shared generator, and the roster's parts. Main
// thread only, as the shared generator is not locked.
#pragma once

#include <cstdint>

namespace Prelk::Game {

// The roster: fighters 0..34 are the original roster, 35..38 the first addition and 39..43 the
// newest.
constexpr int32_t kOriginalRosterCount = 35;
constexpr int32_t kPreviousEditionRosterCount = 39;
constexpr int32_t kColorCount = 12;  // every fighter has 12 colours

// Fighter masks have bit n for fighter n (44 bits); stage masks bit n for stage n (30 bits).
constexpr uint64_t kAllFightersMask = (uint64_t{1} << 44) - 1;
constexpr uint32_t kAllStagesMask = (uint32_t{1} << 30) - 1;
// Stages no random choice gives.
constexpr uint32_t kUnrandomStagesMask = (1u << 22) | (1u << 23);
// A mask from a text of '0' and '1' read from its last character (bit 0) to its first; the
// fighter and stage masks of the demo and the arcade routes are written this way. Characters
// other than '1' are clear bits; only the last 64 characters count.
uint64_t MaskFromBitText(const char* text);

// A uniform choice among the fighters of the mask below the pool size: 44 with the latest
// edition, else 39 with the previous one, else 35. 0 when the mask leaves none.
int32_t GetRandomFighter(uint64_t mask, int previousEdition, int latestEdition);
int32_t GetRandomFighterAny(int previousEdition, int latestEdition);
// A uniform choice among the fighter's costumes (one draw, also for a single costume).
int32_t GetRandomCostume(int32_t fighter);
int32_t GetRandomColor(int32_t fighter);
// Clears stages 22 and 23 in the mask, then chooses uniformly among its stages 0..29; 1 when
// none is left (also for a null mask).
int32_t GetRandomStage(uint32_t* mask);
int32_t GetRandomStageAny();

bool IsOriginalRosterFighter(int32_t fighter);
bool IsNewestRosterFighter(int32_t fighter);
int32_t GetSelectableFighterCount();

// Adds the content folders (the costume pack's and the latest edition's) to the file search
// path. The search path belongs to the application, which installs the hook that does it;
// without a hook nothing is mounted. Called by the title when the player goes on without save
// data.
using ContentFolderHook = void (*)();
void SetContentFolderHook(ContentFolderHook hook);
void MountContentFolders();

}  // namespace Prelk::Game

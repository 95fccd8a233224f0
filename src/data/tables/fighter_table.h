// The fixed table behind the fighter indices: codes, the save data's second numbering of the
// fighters, the per-balance-version parameter records, rivals and their stages, home stages,
// costume counts and pairing ids. Pure lookups over constant data; every lookup range-checks
// its arguments.
//
// A fighter index is 0..43; -2 means random in every lookup that accepts it, -1 none. "Above 43"
// compares unsigned, so every other negative value falls there too.
#pragma once

#include <cstdint>

namespace Prelk::Game {

constexpr int32_t kFighterCount = 44;
constexpr int32_t kRegulationCount = 17;
constexpr int32_t kRandomIndex = -2;
constexpr int32_t kNoIndex = -1;

// Boss battles take vitality and stun from here and scale damage and gauge values.
struct FighterBossParams {
    int32_t vitality;
    int32_t stun;
    float scale[3];
};

// One fighter's parameters for one or more balance versions (regulation ids). The columns of a
// fighter share everything but vitality and stun.
struct FighterTableEntry {
    int32_t flags;  // bit 0 is read by the fighter's sound lookup
    int32_t vitality;
    int32_t stun;
    int32_t costumeCount;
    const int32_t* costumeWords;    // one per costume, values 0..3
    const FighterBossParams* boss;  // null for most fighters
};

// The three-letter code that names the fighter's files; "RND" for -2; null otherwise.
const char* GetFighterCode(int32_t fighter);
// The name shown for the fighter (its code); "RANDOM" for -2; null otherwise.
const char* GetFighterDisplayName(int32_t fighter);
// -2 for "RND" or "RN2"; else the first index whose code equals the whole string byte by byte;
// -1 when none (also for null).
int32_t FindFighterByCode(const char* code);
// The slot of the fighter's data in the save data and the menus; -1 above 43.
int32_t GetFighterSortKey(int32_t fighter);
// The first fighter with that sort key; -1 when none.
int32_t FindFighterBySortKey(int32_t key);

// The record of that fighter's regulation column; null above 43 and for a regulation id outside
// 0..16 (the battle then uses vitality and stun 1000).
const FighterTableEntry* GetFighterTableEntry(int32_t fighter, int32_t regulation);
// The costume's word in regulation 0's record; a costume outside the fighter's count gives
// costume 0's word; null above 43.
const int32_t* GetFighterCostumeFlags(int32_t fighter, int32_t costume);
// The boss block of regulation 0's record; null above 43 or when the fighter has none.
const FighterBossParams* GetFighterBossParams(int32_t fighter);
// 8 or 7; 1 above 43.
int32_t GetFighterCostumeCount(int32_t fighter);
// The costumes without the costume packs (the count minus 4); 0 above 43.
int32_t GetFighterStandardCostumeCount(int32_t fighter);

// The arcade rivals (which = 0 or 1; equal when the fighter has one) and their stages; -1 above
// 43 or for which above 1.
int32_t GetRivalFighter(int32_t fighter, int32_t which);
int32_t GetRivalStage(int32_t fighter, int32_t which);
bool HasRival(int32_t fighter);
bool HasSecondRival(int32_t fighter);
// -1 above 43.
int32_t GetFighterHomeStage(int32_t fighter);

// Pairing ids 0..58: 0..43 the other fighter of the pairing, 44..54 the eleven general ids, 55
// and 58 the two rival battles, 56 and 57 the boss battle.
constexpr int32_t kGeneralPairingBase = 44;
constexpr int32_t kGeneralPairingCount = 11;
// Route kinds: 0 an ordinary battle, 1 a rival battle (flag 0 or 1: which), 2 the boss battle,
// 3 a general pairing. -1 when a is above 43 or the kind is another.
int32_t GetPairingId(int32_t a, int32_t b, int32_t kind, int32_t flag);
// -1 when a or b is above 43 or the kind is another.
int32_t GetOwnPairingId(int32_t a, int32_t b, int32_t kind);
// 44 + selection for a selection 0..10; otherwise one of the eleven general ids drawn from the
// shared generator.
int32_t SelectPairingId(int32_t selection);

}  // namespace Prelk::Game

// The small flag routines of the progress records: a two-bit side mask, a 24-bit per-fighter
// mask (the trial bits of the fighter records) and a raise-only value.
#pragma once

#include <cstdint>

namespace Prelk::Game::ProgressFlags {

// The fighter count the progress records loop over.
inline constexpr int kFighterCount = 44;
inline constexpr int kSideBits = 2;
inline constexpr int kFighterBits = 24;

// Sides 0 and 1; other sides test false and change nothing.
bool TestSide(uint32_t mask, int side);
void SetSide(uint32_t* mask, int side, bool on);

// Indices 0..23; other indices test false and change nothing.
bool TestFighter(uint32_t mask, int index);
void SetFighter(uint32_t* mask, int index, bool on);

// The new value replaces the stored one when forced or when it is larger.
void Raise(int32_t* stored, int32_t value, bool force);


}  // namespace Prelk::Game::ProgressFlags

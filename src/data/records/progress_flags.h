// The small flag routines of the progress records: a two-bit side mask, a 24-bit per-fighter
// mask, a raise-only value and the play-time counter.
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

// Adds the time since the previous call to a 64-bit total; a clock that went back adds nothing.
class PlayTimeCounter {
public:
    // Reads the platform's high-resolution counter.
    void Update();
    // Takes the counter value from the caller.
    void Update(int64_t now);
    uint64_t GetTotal() const { return total_; }
    void SetTotal(uint64_t total) { total_ = total; }

private:
    uint64_t total_ = 0;
    int64_t previous_ = 0;
    bool started_ = false;
};

}  // namespace Prelk::Game::ProgressFlags

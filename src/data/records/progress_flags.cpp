// Progress-record flag routines.
#include "data/records/progress_flags.h"

namespace Prelk::Game::ProgressFlags {

namespace {

// The range test comes before the shift because shifting a 32-bit value by a negative count or by
// 32 and more is undefined.
bool TestBit(uint32_t mask, int index, int bits) {
    return index >= 0 && index < bits && (mask & (1u << index)) != 0;
}

void SetBit(uint32_t* mask, int index, int bits, bool on) {
    // Bits at or above the width keep their value, so a caller may hold other data there.
    if (mask == nullptr || index < 0 || index >= bits) return;
    if (on) {
        *mask |= 1u << index;
    } else {
        *mask &= ~(1u << index);
    }
}

}  // namespace

bool TestSide(uint32_t mask, int side) {
    return TestBit(mask, side, kSideBits);
}
void SetSide(uint32_t* mask, int side, bool on) {
    SetBit(mask, side, kSideBits, on);
}
bool TestFighter(uint32_t mask, int index) {
    return TestBit(mask, index, kFighterBits);
}
void SetFighter(uint32_t* mask, int index, bool on) {
    SetBit(mask, index, kFighterBits, on);
}

// An equal value leaves the store untouched, and force can lower it: 5 with a forced 3 becomes 3.
void Raise(int32_t* stored, int32_t value, bool force) {
    if (stored != nullptr && (force || value > *stored)) *stored = value;
}

}  // namespace Prelk::Game::ProgressFlags

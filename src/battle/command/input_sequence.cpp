// Sequence search and charge timing.
#include "battle/command/input_sequence.h"

#include <algorithm>

namespace Prelk::Game::Battle::Command {

namespace {

// Ring indices run from 0 to 255, so a negative value cannot be mistaken for an entry.
constexpr int32_t kNotFound = -1;

// Walks back from `start` over at most `window` entries, never coming round to head again.
// Calls visit(index, examined) until it returns true; answers that index, or -1.
template <class Visit>
int32_t SearchBack(const InputHistory& history, int32_t start, int32_t window, Visit visit) {
    int32_t index = start & InputHistory::kIndexMask;
    for (int32_t k = 0; k < window; ++k) {
        // The start is exempt from the head check because a search may begin at head itself. Any
        // later arrival at head means the whole ring has been walked, so a window above 256 still
        // ends.
        if (k > 0) {
            index = InputHistory::Previous(index);
            if (index == history.GetHead()) return kNotFound;
        }
        // A positive result accepts this entry, 0 goes on to the one before, and a negative result
        // gives up the whole search.
        const int32_t result = visit(index, k);
        if (result != 0) return result > 0 ? index : kNotFound;
    }
    return kNotFound;
}

// Takes the newest match in the window, then moves to the oldest entry of the identical run behind
// it. MatchSequence goes on from before that entry, so the entries passed over are not used for
// the preceding element.
int32_t FindNormal(const InputHistory& history, const SequenceElement& element, int32_t start,
                   bool first) {
    // Buttons must be pressed; the first element's directions may be held, later ones pressed.
    const uint16_t condition = static_cast<uint16_t>(
        (element.condition & ~(kButtonRelease | kButtonDirect | kDirectionTimingMask)) |
        kButtonPress | (first ? kDirectionDirect : kDirectionPress));
    // Keeps how far back the match was, so that the second walk stays in the same window: with a
    // window of 8 and a match at 2, it may look at 3 to 7.
    int32_t examined = 0;
    const int32_t found =
        SearchBack(history, start, element.window, [&](int32_t index, int32_t k) -> int32_t {
            examined = k;
            switch (
                history.FrameTest(element.mask, element.exclude, condition, index, false, false)) {
                // An excluded input ends the search instead of being skipped, so older entries
                // cannot match past it.
                case kFrameExcluded:
                    return -1;
                case kFrameMatch:
                    return 1;
                default:
                    return 0;
            }
        });
    if (found < 0) return kNotFound;
    // A held input is found where it began: go back over identical entries inside the window.
    int32_t earliest = found;
    for (int32_t k = examined + 1; k < element.window; ++k) {
        const int32_t before = InputHistory::Previous(earliest);
        if (before == history.GetHead() || !history.SameEntry(before, found)) break;
        earliest = before;
    }
    return earliest;
}

// For a charge element the mask is an index into charges, not a set of input bits. No history is
// read: the answer is start itself or not found, and missing tables or an index out of range count
// as not found.
int32_t FindCharge(const SequenceElement& element, int32_t start, const ChargeState* charges,
                   int32_t chargeCount, const CommandData* data) {
    if (data == nullptr || charges == nullptr || element.mask >= chargeCount) return kNotFound;
    const ChargeState& state = charges[element.mask];
    // The limit is strict: with a window of 10, a since of 9 passes and 10 does not.
    return state.since < data->GetCharge(state.record).window ? start : kNotFound;
}

// Cardinal bits: up (also up-left and up-right) 1, down 2, left 4, right 8; the lower
// diagonals give none. Diagonal bits: up-left 1, up-right 2, down-left 4, down-right 8.
void RotationBits(uint16_t directions, uint8_t* cardinal, uint8_t* diagonal) {
    // Feed drops one of two opposite directions before storing, so the order of the tests below
    // only decides between vertical and horizontal. Up-right gives cardinal 1 and diagonal 2;
    // down-right gives cardinal 0 and diagonal 8.
    const bool up = (directions & kBitUp) != 0;
    const bool down = (directions & kBitDown) != 0;
    const bool left = (directions & kBitLeft) != 0;
    const bool right = (directions & kBitRight) != 0;
    *cardinal = up ? 1 : down ? (left || right ? 0 : 2) : left ? 4 : right ? 8 : 0;
    *diagonal = up && left ? 1 : up && right ? 2 : down && left ? 4 : down && right ? 8 : 0;
}

// Here the mask is the number of full turns. A turn is complete once all four bits of one set have
// been seen, in whatever order, and the find is the entry that completes the last turn needed.
int32_t FindRotate(const InputHistory& history, const SequenceElement& element, int32_t start) {
    const int32_t needed = element.mask;
    uint8_t sets[2] = {0, 0};
    int32_t counts[2] = {0, 0};
    uint16_t last = 0;
    return SearchBack(history, start, element.window, [&](int32_t index, int32_t k) -> int32_t {
        const uint16_t directions = history.GetHeld(index) & kDirectionField;
        // A direction held over several entries is counted once, as repeats add nothing to the
        // sets.
        if (k == 0 || directions != last) {
            uint8_t bits[2];
            RotationBits(directions, &bits[0], &bits[1]);
            for (int32_t s = 0; s < 2; ++s) {
                if (bits[s] == 0) continue;
                sets[s] |= bits[s];
                if (sets[s] == 0xF) {
                    ++counts[s];
                    // The direction that completes a turn also begins the next, so two turns take
                    // 4 + 3 = 7 directions rather than 8.
                    sets[s] = bits[s];
                }
            }
        }
        last = directions;
        // The cardinal and diagonal counts are not added together: one turn in each does not make
        // two.
        return counts[0] >= needed || counts[1] >= needed ? 1 : 0;
    });
}

// Finds the entry where the wanted number of matches is reached, counting back from start. Unlike
// FindNormal it keeps the element's own timings and adds the press bits to them. With a count of 3
// and matches at 0, 4 and 9 entries back, the find is the one at 9.
int32_t FindRapid(const InputHistory& history, const SequenceElement& element, int32_t start) {
    const uint16_t condition =
        static_cast<uint16_t>(element.condition | kDirectionPress | kButtonPress);
    int32_t count = 0;
    return SearchBack(history, start, element.window, [&](int32_t index, int32_t) -> int32_t {
        if (element.count <= 0) return 1;
        switch (history.FrameTest(element.mask, element.exclude, condition, index, false, false)) {
            case kFrameExcluded:
                // An exclusion discards the matches counted so far.
                return -1;
            case kFrameMatch:
                return ++count >= element.count ? 1 : 0;
            default:
                return 0;
        }
    });
}

// Written for a fighter facing right; FrameTest mirrors the masks when the entry's fighter faced
// left. The elements run from oldest to newest, and up, down or the opposite direction breaks the
// dash.
InputSequence MakeDashSequence(bool back) {
    const uint16_t forward = back ? kBitLeft : kBitRight;
    const uint16_t exclude = kBitUp | kBitDown | (back ? kBitRight : kBitLeft);
    InputSequence sequence{};
    sequence.count = 4;
    const uint16_t masks[4] = {kBitNeutral, forward, kBitNeutral, forward};
    for (int32_t i = 0; i < 4; ++i)
        sequence.elements[i] =
            SequenceElement{kElementNormal, 8, masks[i], exclude, kConditionExclusive, 0};
    return sequence;
}

}  // namespace

// A scale of 65536 leaves the frames as they are: 40 frames become 80 at 32768 and 20 at 131072,
// and 41 at 131072 rounds up to 21. A scale of 0 or less returns the frames unscaled, which also
// avoids a division by zero.
int32_t RequiredChargeFrames(int16_t frames, int32_t flowTimeScale) {
    if (flowTimeScale <= 0) return frames;
    // 64 bits are needed because 32767 * 65536 is already close to the 32-bit limit, and the
    // rounding term added below can pass it.
    const int64_t scaled = static_cast<int64_t>(frames) * 65536;
    // Rounded up; a negative quotient truncates toward zero, which is up as well.
    const int64_t quotient =
        scaled > 0 ? (scaled + flowTimeScale - 1) / flowTimeScale : scaled / flowTimeScale;
    return static_cast<int32_t>(std::clamp<int64_t>(quotient, INT32_MIN, INT32_MAX));
}

// Matches from the last element to the first, each search starting one entry before the previous
// find. An empty sequence matches at once, and one failed element fails the whole without trying
// another place for the later ones.
bool MatchSequence(const InputHistory& history, const InputSequence& sequence, int32_t start,
                   const ChargeState* charges, int32_t chargeCount, const CommandData* data) {
    const int32_t count = std::clamp(sequence.count, 0, kMaxSequenceElements);
    int32_t at = start & InputHistory::kIndexMask;
    for (int32_t e = count - 1; e >= 0; --e) {
        const SequenceElement& element = sequence.elements[e];
        int32_t found = kNotFound;
        switch (element.kind) {
            case kElementNormal:
                found = FindNormal(history, element, at, e == 0);
                break;
            case kElementCharge:
                found = FindCharge(element, at, charges, chargeCount, data);
                break;
            case kElementRotate:
                found = FindRotate(history, element, at);
                break;
            case kElementRapid:
                found = FindRapid(history, element, at);
                break;
            // An unknown kind leaves found at kNotFound and so fails the sequence.
            default:
                break;
        }
        // The entry before the find must not be head: the history would have wrapped.
        if (found < 0 || InputHistory::Previous(found) == history.GetHead()) return false;
        at = InputHistory::Previous(found);
    }
    return true;
}

// Both sequences are built on the first call and live until the program ends, so callers may keep
// the reference.
const InputSequence& GetDashSequence(bool back) {
    static const InputSequence forward = MakeDashSequence(false);
    static const InputSequence backward = MakeDashSequence(true);
    return back ? backward : forward;
}

}  // namespace Prelk::Game::Battle::Command

// A 32-bit word that threads sleep on until it changes. A sleep is one futex wait with no spin
// in front of it (the standard library's atomic wait first yields the processor in a loop, a
// system call per turn, which a thread that sleeps every frame pays every frame), and a wake
// makes no system call while no thread sleeps on the word.
#pragma once

#include <atomic>
#include <cstdint>

namespace Prelk::Afx {

class WaitWord {
public:
    constexpr WaitWord() = default;
    WaitWord(const WaitWord&) = delete;
    WaitWord& operator=(const WaitWord&) = delete;

    uint32_t Load() const { return word_.load(std::memory_order_seq_cst); }
    // The word before the change. Neither change wakes anyone: call Wake after it.
    uint32_t Exchange(uint32_t value) { return word_.exchange(value, std::memory_order_seq_cst); }
    uint32_t Add(uint32_t delta) { return word_.fetch_add(delta, std::memory_order_seq_cst); }

    // Returns once the word differs from `seen`, at once when it already does.
    void WaitWhile(uint32_t seen);
    // Wakes up to `count` sleepers (all of them for a negative count).
    void Wake(int32_t count);
    void WakeAll() { Wake(-1); }

private:
    std::atomic<uint32_t> word_{0};
    // Threads inside WaitWhile: a wake with none skips the system call.
    std::atomic<int32_t> sleepers_{0};
};

}  // namespace Prelk::Afx

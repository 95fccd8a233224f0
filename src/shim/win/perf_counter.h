// Performance counter of the OS-services stand-in: monotonic ticks and their frequency, with a
// fake clock that tests can switch on to make time-dependent code deterministic.
#pragma once

#include <cstdint>

namespace Prelk::Win {

// Both return nonzero on success, like the system calls they stand in for; a null out pointer
// fails.
int32_t QueryPerformanceCounter(int64_t* counter);
int32_t QueryPerformanceFrequency(int64_t* frequency);

// Fake clock for tests: while set, the counter reads `counter` and the frequency `frequency`.
void SetFakePerformanceClock(int64_t counter, int64_t frequency);
// Moves the fake counter; has no effect while no fake clock is set.
void SetFakePerformanceCounter(int64_t counter);
// Back to the real monotonic clock.
void ClearFakePerformanceClock();

}  // namespace Prelk::Win

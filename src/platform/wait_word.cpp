#include "platform/wait_word.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Prelk::Afx {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the kernel sleeps on the atomic's own four bytes");

long Futex(std::atomic<uint32_t>* word, int operation, uint32_t value) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), operation, value, nullptr,
                   nullptr, 0);
}

}  // namespace

void WaitWord::WaitWhile(uint32_t seen) {
    if (word_.load(std::memory_order_seq_cst) != seen) return;
    // Counted before the word is read again: a waker that changes the word after this count
    // sees a sleeper and wakes it; one that changed it before is seen in the read. The kernel
    // compares the word once more as it puts the thread to sleep.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (word_.load(std::memory_order_seq_cst) == seen)
        Futex(&word_, FUTEX_WAIT_PRIVATE, seen);  // interrupted or changed: looked at again
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

void WaitWord::Wake(int32_t count) {
    if (count == 0 || sleepers_.load(std::memory_order_seq_cst) == 0) return;
    Futex(&word_, FUTEX_WAKE_PRIVATE, count < 0 ? static_cast<uint32_t>(INT_MAX)
                                                : static_cast<uint32_t>(count));
}

}  // namespace Prelk::Afx

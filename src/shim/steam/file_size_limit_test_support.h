// Test support: a real refusal from the operating system for the bytes a program writes. While
// the guard lives, no file of the process may grow past `bytes` (RLIMIT_FSIZE): a write past it
// fails with EFBIG instead of raising SIGXFSZ, wherever it happens (a buffered stream's flush at
// its close included). Single-threaded tests only; the old limit and signal action come back.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace Prelk::Testing {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ok_ = getrlimit(RLIMIT_FSIZE, &old_) == 0;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = ok_ && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    // False when the limit could not be set (the test should then stop).
    bool IsSet() const { return ok_; }

private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace Prelk::Testing

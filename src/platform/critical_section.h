// The platform's lock: recursive for the owning thread, like the system critical section it wraps.
#pragma once

#include <cstdint>
#include <mutex>

namespace Prelk::Afx {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    int32_t Leave() {
        mutex_.unlock();
        return 0;
    }

private:
    std::recursive_mutex mutex_;
};

}  // namespace Prelk::Afx

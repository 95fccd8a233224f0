// Test helper for code that must never wait on a named pipe (FIFO) found in place of a file: runs
// the call on a thread of its own and, should it still block after a generous limit, opens the
// pipe's other end as often as needed for the call (and the test) to end, reporting the failure.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>

namespace Prelk::Testing {

inline void MakeFifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

// True when call returned within the limit.
inline bool ReturnsWithoutWaitingOn(const std::filesystem::path& fifo,
                                    const std::function<void()>& call) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Opening both ends at once never blocks; it releases an open waiting for either end, and
    // closing it gives a blocked read its end of file. A call may wait on the pipe more than once.
    do {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    done.get();
    return false;
}

}  // namespace Prelk::Testing

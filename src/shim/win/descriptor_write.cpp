/*
 * Repeats the system call from the first unwritten byte until none remain; a call that moves
 * nothing is a failure, not a retry.
 */
#include "shim/win/descriptor_write.h"

#include <cerrno>

#include <unistd.h>

namespace Prelk::Win {

bool WriteAllToDescriptor(int fd, const char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace Prelk::Win

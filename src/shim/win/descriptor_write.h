// Whole writes to an operating-system file descriptor: the stand-ins that write files straight
// through the system calls (to check every step of a durable write) share the retry loop.
#pragma once

#include <cstddef>

namespace Prelk::Win {

// Writes all `count` bytes to `fd`, going on after interrupted and partial writes; false when
// the system refuses a write (the file may then hold part of the bytes).
bool WriteAllToDescriptor(int fd, const char* bytes, std::size_t count);

}  // namespace Prelk::Win

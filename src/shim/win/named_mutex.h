// Named mutex of the OS-services stand-in, used to keep a single copy of the game running: the
// name becomes a lock file under the runtime folder ($XDG_RUNTIME_DIR, else the temporary
// folder), held with an exclusive advisory lock for the life of the handle. A second holder
// (another process, or another handle in this one) gets a handle and ERROR_ALREADY_EXISTS.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Win {

struct NamedMutexRecord;
using MutexHandle = NamedMutexRecord*;

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;

// Null (and ERROR_ACCESS_DENIED) when the lock file cannot be opened or locked, or is not a
// plain file of this user's.
MutexHandle CreateMutexW(void* attributes, int32_t initialOwner, const char16_t* name);
// Releases the lock and frees the handle; 0 for null.
int32_t CloseMutex(MutexHandle mutex);
// The result of the last CreateMutexW on this thread.
uint32_t GetLastError();
// Where the lock file of a name lies.
std::string MutexLockPath(const char16_t* name);

}  // namespace Prelk::Win

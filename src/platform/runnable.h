// Base of the objects that run as worker threads of their own (started with Afx::StartThread and
// ThreadObjectEntry below, which calls Run with the argument word and ends the thread with the
// result).
#pragma once

#include <cstdint>

#include "platform/thread.h"

namespace Prelk::Afx {

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual uint32_t Run(uintptr_t argument) = 0;

    ThreadHandle GetThreadHandle() const { return threadHandle_; }
    void SetThreadHandle(ThreadHandle handle) { threadHandle_ = handle; }
    uintptr_t GetArgument() const { return argument_; }
    void SetArgument(uintptr_t argument) { argument_ = argument; }

private:
    ThreadHandle threadHandle_ = nullptr;
    uintptr_t argument_ = 0;
};

}  // namespace Prelk::Afx

namespace Prelk {

// Thread function for Afx::StartThread whose argument is an Afx::Runnable: runs it with its
// argument word and ends the thread with the result.
uint32_t ThreadObjectEntry(void* runnable);

}  // namespace Prelk

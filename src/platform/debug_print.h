// Formatted debug print and the bounded in-memory log buffers it can feed. The platform
// application fills slots 0-4 of the log buffer table when logging is configured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/critical_section.h"

namespace Prelk::Afx {

// A bounded list of text lines, safe to use from any thread; when full, the oldest line goes.
class LogBuffer {
public:
    explicit LogBuffer(size_t capacity) : capacity_(capacity) {}
    LogBuffer(const LogBuffer&) = delete;
    LogBuffer& operator=(const LogBuffer&) = delete;

    void Append(const char* text);
    size_t GetCount();
    // A copy of line i (0 = oldest), so that a line dropped by another thread's Append cannot
    // leave the caller with freed characters; empty when i is out of range.
    std::string GetLine(size_t i);
    void Clear();

private:
    CriticalSection lock_;
    std::deque<std::string> lines_;
    size_t capacity_;
};

constexpr int32_t kLogBufferSlots = 6;
// The longest text one debug print produces (the rest is cut).
constexpr size_t kDebugPrintMaxChars = 1023;

// Out-of-range slots are ignored (set) or read as null (get). The table does not own buffers.
void SetLogBuffer(int32_t slot, LogBuffer* buffer);
LogBuffer* GetLogBuffer(int32_t slot);

// Formats the text (at most kDebugPrintMaxChars characters), appends it to the log buffer at
// slot when there is one, then writes it to the debugger output.
void DebugPrint(int32_t slot, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Prelk::Afx

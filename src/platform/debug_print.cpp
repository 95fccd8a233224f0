// Debug print and log buffers.
#include "platform/debug_print.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "shim/win/debug_output.h"

namespace Prelk::Afx {

namespace {

// Atomic, so a print can read a slot while another thread sets it. This covers the pointer only: a
// buffer must outlive any print that may have fetched it.
std::array<std::atomic<LogBuffer*>, kLogBufferSlots> g_logBuffers{};

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < kLogBufferSlots;
}

}  // namespace

void LogBuffer::Append(const char* text) {
    lock_.Enter();
    // The second test keeps pop_front off an empty list when the capacity is 0; such a buffer then
    // holds just the newest line.
    if (lines_.size() >= capacity_ && !lines_.empty()) lines_.pop_front();
    lines_.emplace_back(text != nullptr ? text : "");
    lock_.Leave();
}

size_t LogBuffer::GetCount() {
    lock_.Enter();
    size_t count = lines_.size();
    lock_.Leave();
    return count;
}

std::string LogBuffer::GetLine(size_t i) {
    lock_.Enter();
    std::string line = i < lines_.size() ? lines_[i] : std::string();
    lock_.Leave();
    return line;
}

void LogBuffer::Clear() {
    lock_.Enter();
    lines_.clear();
    lock_.Leave();
}

void SetLogBuffer(int32_t slot, LogBuffer* buffer) {
    if (ValidSlot(slot)) g_logBuffers[static_cast<size_t>(slot)].store(buffer);
}

LogBuffer* GetLogBuffer(int32_t slot) {
    return ValidSlot(slot) ? g_logBuffers[static_cast<size_t>(slot)].load() : nullptr;
}

void DebugPrint(int32_t slot, const char* format, ...) {
    // Nothing is printed at all, not even an empty line.
    if (format == nullptr) return;
    // One buffer per thread, so that prints from several threads never mix their text.
    thread_local char text[kDebugPrintMaxChars + 1];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // Only a negative result, a formatting error, matters here; a cut text returns its full
    // length. After an error an empty line is still logged.
    if (written < 0) text[0] = '\0';
    if (LogBuffer* buffer = GetLogBuffer(slot)) buffer->Append(text);
    Win::OutputDebugStringA(text);
}

}  // namespace Prelk::Afx

// The largest data each kind of file may hold. A compressed file states its inflated size in its
// header, and deflate lets a few megabytes claim gigabytes; every load checks the stated size
// against the cap of its kind before it allocates anything, so a file no reader could use fails
// its load instead of eating the machine's memory.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

inline constexpr std::uint32_t kEmMiB = 1u << 20;
// Files of no kind in the table: the process-wide cap.
inline constexpr std::uint32_t kEmFileDefaultSizeCap = 256 * kEmMiB;

// One kind of file, known by its folder, the start of its file name and its ending (each
// compared without regard to case; an empty field matches anything).
struct EmFileSizeCapRow {
    const char* kind;    // what the refusal message calls it
    const char* folder;  // a folder the path passes through
    const char* prefix;  // start of the file name
    const char* suffix;  // end of the file name
    std::uint32_t cap;   // bytes
};

// The table, in matching order (the first row that matches gives the cap).
const EmFileSizeCapRow* EmGetFileSizeCapRows(int* count);
// The row a path belongs to, or null for the default cap. '/' and '\' are alike.
const EmFileSizeCapRow* EmFindFileSizeCapRow(const char* path);
// The cap of the path's kind, or the default cap.
std::uint32_t EmFileSizeCapFor(const char* path);
// "effect bank" and so on; "file" for the default.
const char* EmFileKindFor(const char* path);

}  // namespace Prelk::Eva

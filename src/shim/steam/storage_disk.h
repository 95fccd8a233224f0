// The disk under the Steam stand-in's remote storage: whole-file writes that are durable once
// they answer true, and the folder syncs that make a rename or a removal durable. Every call the
// operating system can refuse with (the write, the flush to the disk, the close) is checked, so
// a full disk or a failing close is never taken for success.
#pragma once

#include <cstdint>
#include <filesystem>

namespace Prelk::Steam::Internal {

// A refusal the storage's fault injection asks the disk to make, as a real disk would.
enum class DiskRefusal {
    None,
    Flush,  // the bytes never reach the disk: the flush reports it (as a full disk that
            // allocates late does) and the file is left empty
    Close,  // the bytes reach the disk but closing the file reports an error (as a network
            // file system may)
};

// Creates or truncates `path`, writes `count` bytes and flushes them to the disk; false when
// any of those steps is refused (the file may then hold part of the bytes, or none).
bool WriteFileDurably(const std::filesystem::path& path, const char* bytes, int64_t count,
                      DiskRefusal refusal);

// Flushes a folder's entries to the disk, after a rename into it or a removal from it.
bool SyncFolder(const std::filesystem::path& folder, DiskRefusal refusal);

}  // namespace Prelk::Steam::Internal

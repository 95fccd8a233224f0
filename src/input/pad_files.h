// Small file helpers of the pad code: listing a folder, whole-file reads, and whole-file writes
// that replace the old file only once the new one is complete. Paths are game paths
// (backslashes allowed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::Pad {

// Names (not paths) of the plain files in a folder whose names end with suffix (compared
// without regard to letter case), ordered by name without regard to case; empty when the folder
// cannot be read.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& suffix);
// The absolute form of a path relative to the working folder.
std::string FullPath(const std::string& path);
// The whole file, or nothing when it cannot be opened or read completely.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
// Writes the bytes to a temporary file beside path and renames it over path; false (and the old
// file untouched) when any step fails.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);

}  // namespace Prelk::Pad

// The file system: turns an engine path into an open stream by asking the mounted archives and
// then the disk in every registered search folder, then in the base folder.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/em_archive.h"
#include "engine/em_file_path_list.h"
#include "engine/em_file_stream.h"

namespace Prelk::Eva {

// Open flags understood here; other bits are carried unchanged.
inline constexpr int kEmFileNoSearch = 0x1000;
inline constexpr int kEmFileOpenRead = 0;
inline constexpr int kEmFileOpenWrite = 1;
// Engine paths hold at most 255 characters; text fields are 256 bytes.
inline constexpr int kEmPathCapacity = 256;

struct EmDirectoryEntry {
    std::uint32_t flags = 0;  // kEmDirectoryEntryFolder
    char name[256] = {};
};
inline constexpr std::uint32_t kEmDirectoryEntryFolder = 0x1;

// Copies at most 255 characters of `source` into `destination` (256 bytes, always terminated),
// turning '/' into '\'; returns the copied length.
int EmNormalizePath(char* destination, const char* source);
// Removes the last character when it is '\' (length 0: measure the text).
void EmStripTrailingBackslash(char* text, int length = 0);

// The folder searched last, after the search folders; normalised, without a trailing backslash.
void EmSetBaseFolder(const char* folder);
const char* EmGetBaseFolder();

// Registers the search-folder list (never owned here) and returns the previous one.
IEmFilePathList* EmSetFilePathList(IEmFilePathList* list);
// The path-list lock brackets every search; Lock returns the registered list.
IEmFilePathList* EmLockFilePathList();
void EmUnlockFilePathList();

// The archive list is owned by the file loader, which registers it here while it runs.
void EmSetArchiveList(EmArchiveList* list);
EmArchiveList* EmGetArchiveList();
void EmListArchives(std::vector<EmArchiveInfo>& out);

// Opens `path` for reading (mode 0) or writing (mode 1). Reading asks, for every search folder
// in its order, the archives and then the disk, and at last the base folder; a path holding ':'
// (a drive or device), a host-absolute path or the flag kEmFileNoSearch is opened as it is.
// Writing opens exactly the given path. Null only for a null path, another mode or no memory; a
// missing file comes back as a stream with error -6. `resolved` (256 bytes or null) receives the
// path finally tried.
IEmFileStream* EmFileOpen(const char* path, int mode, int flags, char* resolved);

// An archive entry of the path, else a disk stream, without any search.
IEmFileStream* EmOpenArchiveOrDisk(const char* path, bool write, int flags);

// Lists a disk folder: every entry the platform's folder search reports for folder + "\*", its
// "." and ".." included, in the order reported.
void EmScanDirectory(const char* folder, std::vector<EmDirectoryEntry>& out);

}  // namespace Prelk::Eva

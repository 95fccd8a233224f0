// Path search over the registered folders, the mounted archives and the base folder.
#include "engine/em_file_system.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "engine/em_archive_file.h"
#include "shim/win/file_io.h"

namespace Prelk::Eva {
namespace {

// The path-list lock: held for a whole search, so a list swap never happens in the middle.
EmCriticalSection& PathListLock() {
    // Never destroyed: singletons released at exit still unregister their lists through it.
    static auto* lock = new EmCriticalSection;
    return *lock;
}

IEmFilePathList* g_pathList = nullptr;    // guarded by PathListLock
char g_baseFolder[kEmPathCapacity] = {};  // guarded by PathListLock
std::atomic<EmArchiveList*> g_archiveList{nullptr};

std::string Join(const char* folder, const std::string& path) {
    std::string candidate(folder);
    if (path.empty() || path[0] != '\\') candidate += '\\';
    candidate += path;
    return candidate;
}

IEmFileStream* OpenArchiveEntry(const char* path) {
    EmArchiveList* list = g_archiveList.load();
    if (list == nullptr) return nullptr;
    EmArchiveLookup found;
    if (!list->Find(path, &found)) return nullptr;
    // No memory for the stream: the archive counts as not holding the path.
    return EmArchiveFile::Open(found.offset, found.size, found.archiveId);
}

IEmFileStream* OpenCandidate(const std::string& candidate) {
    if (IEmFileStream* entry = OpenArchiveEntry(candidate.c_str())) return entry;
    return EmDiskFile::Open(candidate.c_str(), false);
}

void CopyResolved(char* resolved, const std::string& candidate) {
    if (resolved == nullptr) return;
    size_t n = std::min<size_t>(candidate.size(), kEmPathCapacity - 1);
    std::memcpy(resolved, candidate.data(), n);
    resolved[n] = '\0';
}

// Paths the search must not reinterpret: a drive or device (':'), or an absolute host path.
// A game path that starts with '\\' is not one of them: it is searched as folder + path.
bool IsRooted(const char* path) {
    return std::strchr(path, ':') != nullptr || path[0] == '/';
}

}  // namespace

int EmNormalizePath(char* destination, const char* source) {
    if (destination == nullptr) return 0;
    int n = 0;
    if (source != nullptr) {
        for (; n < kEmPathCapacity - 1 && source[n] != '\0'; ++n) {
            destination[n] = source[n] == '/' ? '\\' : source[n];
        }
    }
    destination[n] = '\0';
    return n;
}

void EmStripTrailingBackslash(char* text, int length) {
    if (text == nullptr) return;
    size_t n = length > 0 ? static_cast<size_t>(length) : std::strlen(text);
    if (n > 0 && text[n - 1] == '\\') text[n - 1] = '\0';
}

void EmSetBaseFolder(const char* folder) {
    EmScopedLock guard(&PathListLock());
    EmNormalizePath(g_baseFolder, folder);
    EmStripTrailingBackslash(g_baseFolder);
}

const char* EmGetBaseFolder() {
    return g_baseFolder;
}

IEmFilePathList* EmSetFilePathList(IEmFilePathList* list) {
    EmScopedLock guard(&PathListLock());
    IEmFilePathList* previous = g_pathList;
    g_pathList = list;
    return previous;
}

IEmFilePathList* EmLockFilePathList() {
    PathListLock().Enter();
    return g_pathList;
}

void EmUnlockFilePathList() {
    PathListLock().Leave();
}

void EmSetArchiveList(EmArchiveList* list) {
    g_archiveList.store(list);
}
EmArchiveList* EmGetArchiveList() {
    return g_archiveList.load();
}

void EmListArchives(std::vector<EmArchiveInfo>& out) {
    out.clear();
    if (EmArchiveList* list = g_archiveList.load()) list->List(out);
}

IEmFileStream* EmFileOpen(const char* path, int mode, int flags, char* resolved) {
    if (path == nullptr) return nullptr;
    if (mode == kEmFileOpenWrite) {
        IEmFileStream* stream = EmDiskFile::Open(path, true);
        if (stream != nullptr) CopyResolved(resolved, path);
        return stream;
    }
    if (mode != kEmFileOpenRead) return nullptr;

    const std::string request(path);
    if (IsRooted(path)) flags |= kEmFileNoSearch;

    std::string candidate;
    IEmFileStream* stream = nullptr;
    IEmFilePathList* list = EmLockFilePathList();
    if (list != nullptr && (flags & kEmFileNoSearch) == 0) {
        list->Lock();
        for (const char* folder = list->First(); folder != nullptr; folder = list->Next()) {
            char normalised[kEmPathCapacity];
            EmNormalizePath(normalised, folder);
            EmStripTrailingBackslash(normalised);
            candidate = Join(normalised, request);
            IEmFileStream* found = OpenCandidate(candidate);
            if (found != nullptr && !found->HasError()) {
                stream = found;
                break;
            }
            delete found;
        }
        list->Unlock();
    }
    if (stream == nullptr) {
        // Last, the base folder (or the path as it is). A missing file comes back with its error.
        candidate = (flags & kEmFileNoSearch) != 0 || g_baseFolder[0] == '\0'
                        ? request
                        : Join(g_baseFolder, request);
        stream = OpenCandidate(candidate);
    }
    EmUnlockFilePathList();
    if (stream == nullptr) return nullptr;
    CopyResolved(resolved, candidate);
    return stream;
}

IEmFileStream* EmOpenArchiveOrDisk(const char* path, bool write, int /*flags*/) {
    if (path == nullptr) return nullptr;
    if (write) return EmDiskFile::Open(path, true);
    if (IEmFileStream* entry = OpenArchiveEntry(path)) return entry;
    return EmDiskFile::Open(path, false);
}

void EmScanDirectory(const char* folder, std::vector<EmDirectoryEntry>& out) {
    out.clear();
    if (folder == nullptr) return;
    char normalised[kEmPathCapacity];
    EmNormalizePath(normalised, folder);
    EmStripTrailingBackslash(normalised);
    std::string pattern(normalised);
    if (!pattern.empty()) pattern += '\\';
    pattern += '*';
    Win::WIN32_FIND_DATAA data;
    Win::HANDLE find = Win::FindFirstFileA(pattern.c_str(), &data);
    if (find == Win::InvalidHandleValue()) return;
    do {
        EmDirectoryEntry entry;
        entry.flags = (data.dwFileAttributes & Win::kFileAttributeDirectory) != 0
                          ? kEmDirectoryEntryFolder
                          : 0;
        const size_t n = strnlen(data.cFileName, sizeof(entry.name) - 1);
        std::memcpy(entry.name, data.cFileName, n);
        out.push_back(entry);
    } while (Win::FindNextFileA(find, &data));
    Win::FindClose(find);
}

}  // namespace Prelk::Eva

// File handles of the `win` stand-in over POSIX descriptors.
#include "shim/win/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shim/win/host_path.h"

namespace Prelk::Win {
namespace {

// One error slot per thread. CreateFileA and FindFirstFileA set it to 0 on success, while the
// other file calls here write it only when they fail, so read it right after a failed call.
thread_local DWORD t_lastError = 0;
std::atomic<int> g_openHandles{0};

constexpr std::uint32_t kFileMagic = 0x46494C45;  // "FILE"
constexpr std::uint32_t kFindMagic = 0x46494E44;  // "FIND"

// What a file HANDLE points to: allocated by CreateFileA, and freed by CloseHandle, which also
// closes fd.
struct FileObject {
    std::uint32_t magic = kFileMagic;
    int fd = -1;
};

// A search works on a snapshot: FindFirstFileA collects all matching names at once, and next is
// the index of the one FindNextFileA reports next. Files created later do not show up.
struct FindObject {
    std::uint32_t magic = kFindMagic;
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

// A HANDLE is a bare pointer, and the tag tells the two kinds apart: a search handle passed to
// ReadFile or CloseHandle yields null here and ends as kErrorInvalidHandle. Both structs must
// therefore keep magic as their first member.
FileObject* AsFile(HANDLE h) {
    if (h == nullptr || h == InvalidHandleValue()) return nullptr;
    auto* f = static_cast<FileObject*>(h);
    return f->magic == kFileMagic ? f : nullptr;
}

FindObject* AsFind(HANDLE h) {
    if (h == nullptr || h == InvalidHandleValue()) return nullptr;
    auto* f = static_cast<FindObject*>(h);
    return f->magic == kFindMagic ? f : nullptr;
}

// Tells whether the folder holding hostPath exists, not the path itself: "/a/b.txt" checks "/a",
// and "/b.txt" checks "/" because cutting at position 0 would leave an empty name.
bool FolderExists(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return true;  // the working folder
    std::string folder = slash == 0 ? "/" : hostPath.substr(0, slash);
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD FromErrno(int err, const std::string& hostPath) {
    switch (err) {
        case ENOENT:
            // POSIX has one code for both cases, the platform two: a missing file in an existing
            // folder is "file not found", a missing folder "path not found". Only this case looks
            // at hostPath, so callers that hold just a descriptor may pass an empty one.
            return FolderExists(hostPath) ? kErrorFileNotFound : kErrorPathNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ENXIO:  // a pipe opened for writing without a reader
        case EROFS:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorFileExists;
        case ENOSPC:
            return kErrorDiskFull;
        case EBADF:
            return kErrorInvalidHandle;
        case EINVAL:
            return kErrorInvalidParameter;
        case EIO:
            return kErrorIoDevice;
        default:
            return kErrorIoDevice;
    }
}

FILETIME ToFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // Seconds between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t kEpochDelta = 11644473600LL;
    // FILETIME counts 100-nanosecond ticks from 1601. Unix time 0 gives 11644473600 * 10000000 =
    // 116444736000000000 ticks; 250 nanoseconds more add 2, the rest being cut off.
    std::int64_t ticks = (seconds + kEpochDelta) * 10000000LL + nanoseconds / 100;
    // A time before 1601 becomes 0; cast to unsigned as it is, it would turn into a date in the
    // far future.
    if (ticks < 0) ticks = 0;
    auto u = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

}  // namespace

DWORD GetFileIoError() {
    return t_lastError;
}
void SetFileIoError(DWORD error) {
    t_lastError = error;
}

// Share mode, security, attributes and template have no effect here, so a second open of the same
// file is not refused for sharing. Failure is InvalidHandleValue(), not null, and callers must
// compare with that.
HANDLE CreateFileA(const char* path, DWORD access, DWORD /*shareMode*/, void* /*security*/,
                   DWORD disposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (path == nullptr || path[0] == '\0') {
        t_lastError = path == nullptr ? kErrorInvalidParameter : kErrorPathNotFound;
        return InvalidHandleValue();
    }
    // Never wait in open: a named pipe in place of a file would block until another process
    // opened its other end.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    const bool read = (access & kGenericRead) != 0;
    const bool write = (access & kGenericWrite) != 0;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // kCreateNew relies on O_EXCL, which makes the existence test and the creation one step; an
    // existing file comes back as kErrorFileExists. kOpenAlways creates a missing file but keeps
    // the content of an existing one, and kTruncateExisting fails on a missing file because it
    // lacks O_CREAT.
    switch (disposition) {
        case kCreateNew:
            flags |= O_CREAT | O_EXCL;
            break;
        case kCreateAlways:
            flags |= O_CREAT | O_TRUNC;
            break;
        case kOpenExisting:
            break;
        case kOpenAlways:
            flags |= O_CREAT;
            break;
        case kTruncateExisting:
            flags |= O_TRUNC;
            break;
        default:
            t_lastError = kErrorInvalidParameter;
            return InvalidHandleValue();
    }
    // POSIX leaves O_TRUNC on a read-only open undefined, so kCreateAlways and kTruncateExisting
    // without kGenericWrite are refused before the file is touched.
    if ((flags & O_TRUNC) != 0 && !write) {
        t_lastError = kErrorInvalidParameter;
        return InvalidHandleValue();
    }
    const std::string host = ResolveHostPath(path);
    int fd = open(host.c_str(), flags, 0644);
    if (fd < 0) {
        t_lastError = FromErrno(errno, host);
        return InvalidHandleValue();
    }
    // The check runs on the open descriptor rather than the path, so what is tested is what will
    // be used even if the name is replaced meanwhile.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Folders are not files: the platform refuses them with "access denied"; so are pipes
        // and devices, whose reads could wait forever or never end.
        close(fd);
        t_lastError = kErrorAccessDenied;
        return InvalidHandleValue();
    }
    // O_NONBLOCK was needed only for the open itself; the handle then works in ordinary blocking
    // mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* f = new FileObject;
    f->fd = fd;
    g_openHandles.fetch_add(1);
    t_lastError = 0;
    return f;
}

// Takes file handles only; a search handle is refused and stays open, since it belongs to
// FindClose.
BOOL CloseHandle(HANDLE handle) {
    if (FileObject* f = AsFile(handle)) {
        close(f->fd);
        f->magic = 0;
        delete f;
        g_openHandles.fetch_sub(1);
        return 1;
    }
    t_lastError = kErrorInvalidHandle;
    return 0;
}

// The position a positioned read or write starts at (0 for sequential ones).
static off_t OffsetOf(const OVERLAPPED* overlapped) {
    if (overlapped == nullptr) return 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // OffsetHigh 1 with Offset 16 gives 4294967312.
    return static_cast<off_t>((static_cast<std::uint64_t>(overlapped->OffsetHigh) << 32) |
                              overlapped->Offset);
}

namespace {

// The file behind a read or write call, or null with the error set.
FileObject* TransferTarget(HANDLE handle, const void* buffer, DWORD count) {
    FileObject* f = AsFile(handle);
    if (f == nullptr) {
        t_lastError = kErrorInvalidHandle;
        return nullptr;
    }
    // A null buffer is accepted when count is 0, because nothing will be moved.
    if (buffer == nullptr && count > 0) {
        t_lastError = kErrorInvalidParameter;
        return nullptr;
    }
    return f;
}

// Moves up to count bytes, one system call at a time (io(done) moves the bytes from done on),
// retrying interrupted calls and stopping when a call moves nothing. False with the error set
// when a call fails; *done holds what was moved either way.
template <class Io>
bool TransferAll(DWORD count, DWORD* done, Io io) {
    *done = 0;
    // With count 10 and a first call that moves 4, the next call is io(4) and asks for the
    // remaining 6.
    while (*done < count) {
        const ssize_t n = io(*done);
        if (n < 0) {
            if (errno == EINTR) continue;
            t_lastError = FromErrno(errno, {});
            return false;
        }
        // For a read this is the end of the file: the loop ends without an error and *done stays
        // below count.
        if (n == 0) break;
        *done += static_cast<DWORD>(n);
    }
    return true;
}

}  // namespace

BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* overlapped) {
    if (bytesRead != nullptr) *bytesRead = 0;
    FileObject* f = TransferTarget(handle, buffer, count);
    if (f == nullptr) return 0;
    const off_t offset = OffsetOf(overlapped);
    char* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    // pread takes its own offset and leaves the descriptor's position alone, while read starts at
    // that position and advances it. Positioned reads therefore do not disturb sequential ones on
    // the same handle.
    const bool ok = TransferAll(count, &done, [&](DWORD at) {
        return overlapped != nullptr ? pread(f->fd, bytes + at, count - at, offset + at)
                                     : read(f->fd, bytes + at, count - at);
    });
    // Stored before the failure check, so the caller also learns how much arrived ahead of an
    // error.
    if (bytesRead != nullptr) *bytesRead = done;
    if (!ok) return 0;
    // A sequential read at the end, by contrast, answers 1 with *bytesRead 0, so callers detect
    // the end by the count.
    if (overlapped != nullptr && done == 0 && count > 0) {
        // A positioned read at or past the end is an error on the platform.
        t_lastError = kErrorHandleEof;
        return 0;
    }
    return 1;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    FileObject* f = TransferTarget(handle, buffer, count);
    if (f == nullptr) return 0;
    const off_t offset = OffsetOf(overlapped);
    const char* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    const bool ok = TransferAll(count, &done, [&](DWORD at) {
        return overlapped != nullptr ? pwrite(f->fd, bytes + at, count - at, offset + at)
                                     : write(f->fd, bytes + at, count - at);
    });
    if (bytesWritten != nullptr) *bytesWritten = done;
    return ok ? 1 : 0;
}

BOOL GetFileSizeEx(HANDLE handle, std::int64_t* size) {
    FileObject* f = AsFile(handle);
    struct stat st;
    // The handle is tested first, so fstat never runs on a null object; on failure *size is left
    // as it was.
    if (f == nullptr || size == nullptr || fstat(f->fd, &st) != 0) {
        t_lastError = f == nullptr ? kErrorInvalidHandle : kErrorInvalidParameter;
        return 0;
    }
    *size = static_cast<std::int64_t>(st.st_size);
    return 1;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    FileObject* f = AsFile(handle);
    if (f == nullptr) {
        t_lastError = kErrorInvalidHandle;
        return 0;
    }
    struct statx sx;
    // The empty path with AT_EMPTY_PATH makes statx work on the descriptor itself. It is used
    // instead of fstat because struct stat carries no birth time.
    if (statx(f->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        t_lastError = FromErrno(errno, {});
        return 0;
    }
    if (creation != nullptr) {
        // Not every file system records a birth time; the mask says whether it was filled in, and
        // the inode change time stands in otherwise.
        const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) != 0 ? sx.stx_btime : sx.stx_ctime;
        *creation = ToFileTime(t.tv_sec, t.tv_nsec);
    }
    if (lastAccess != nullptr) *lastAccess = ToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    if (lastWrite != nullptr) *lastWrite = ToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    return 1;
}

BOOL MoveFileExA(const char* existing, const char* target, DWORD flags) {
    if (existing == nullptr || target == nullptr) {
        t_lastError = kErrorInvalidParameter;
        return 0;
    }
    const std::string from = ResolveHostPath(existing);
    const std::string to = ResolveHostPath(target);
    struct stat st;
    // rename replaces an existing target silently, so the refusal has to come first. lstat does
    // not follow links, so even a dangling link counts as an existing target.
    if ((flags & kMoveFileReplaceExisting) == 0 && lstat(to.c_str(), &st) == 0) {
        t_lastError = kErrorFileExists;
        return 0;
    }
    // There is no fallback to copying: a move between file systems fails with EXDEV, which
    // FromErrno reports as kErrorIoDevice.
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        t_lastError = FromErrno(errno, from);
        return 0;
    }
    return 1;
}

namespace {

bool FillFindData(const FindObject& find, const std::string& name, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof(*data));
    std::string full = find.folder.empty() ? name : find.folder + "/" + name;
    struct stat st;
    // An entry that cannot be examined, such as a file removed since the listing or a dangling
    // link, is still reported, as a normal file with size and times 0.
    if (stat(full.c_str(), &st) == 0) {
        data->dwFileAttributes =
            S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
        auto size = static_cast<std::uint64_t>(st.st_size);
        data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data->ftCreationTime = ToFileTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
        data->ftLastAccessTime = ToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
        data->ftLastWriteTime = ToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    } else {
        data->dwFileAttributes = kFileAttributeNormal;
    }
    // Longer names are cut to leave one byte free, and the memset above has already put the
    // closing zero there.
    size_t n = std::min(name.size(), sizeof(data->cFileName) - 1);
    std::memcpy(data->cFileName, name.data(), n);
    return true;
}

}  // namespace

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (pattern == nullptr || data == nullptr || pattern[0] == '\0') {
        t_lastError = kErrorInvalidParameter;
        return InvalidHandleValue();
    }
    std::string text(pattern);
    // Either separator splits the pattern: "Saves\*.dat" gives the folder "Saves\" and the file
    // part "*.dat". Without a separator the folder stays empty and the working folder is searched.
    size_t sep = text.find_last_of("\\/");
    std::string folderPart = sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
    std::string filePart = sep == std::string::npos ? text : text.substr(sep + 1);
    std::string folder = folderPart.empty() ? std::string() : ResolveHostPath(folderPart.c_str());
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) {
        t_lastError = kErrorPathNotFound;
        return InvalidHandleValue();
    }
    auto* find = new FindObject;
    find->folder = folder;
    // On the platform "*.*" means every entry, including names without a dot, so it bypasses the
    // matcher. The entries "." and ".." are then listed too.
    const bool all = filePart == "*.*";
    while (dirent* e = readdir(d)) {
        if (all || WildcardMatch(filePart.c_str(), e->d_name)) find->names.emplace_back(e->d_name);
    }
    closedir(d);
    // readdir returns entries in no defined order; sorting makes the sequence repeatable.
    std::sort(find->names.begin(), find->names.end());
    // A search without matches hands out no handle, so there is nothing to close or count.
    if (find->names.empty()) {
        delete find;
        t_lastError = kErrorFileNotFound;
        return InvalidHandleValue();
    }
    FillFindData(*find, find->names[0], data);
    find->next = 1;
    g_openHandles.fetch_add(1);
    t_lastError = 0;
    return find;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    FindObject* find = AsFind(handle);
    if (find == nullptr || data == nullptr) {
        t_lastError = kErrorInvalidHandle;
        return 0;
    }
    // With three names, FindFirstFileA reports the first, two calls here succeed, and the third
    // answers 0 with kErrorNoMoreFiles, which tells a normal end from a bad handle.
    if (find->next >= find->names.size()) {
        t_lastError = kErrorNoMoreFiles;
        return 0;
    }
    FillFindData(*find, find->names[find->next++], data);
    return 1;
}

BOOL FindClose(HANDLE handle) {
    FindObject* find = AsFind(handle);
    if (find == nullptr) {
        t_lastError = kErrorInvalidHandle;
        return 0;
    }
    find->magic = 0;
    delete find;
    g_openHandles.fetch_sub(1);
    return 1;
}

// Files and searches share this count, across all threads; it returns to its earlier value once
// each successful open has had its CloseHandle or FindClose.
int OpenFileHandleCount() {
    return g_openHandles.load();
}

}  // namespace Prelk::Win

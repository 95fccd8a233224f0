// Windows-shaped file calls of the `win` stand-in: handles over host files with positioned
// reads and writes, file size and times, and folder listing with wildcards. Every path goes
// through ResolveHostPath, so engine paths with backslashes and any letter case find the host
// file they name.
#pragma once

#include <cstdint>

namespace Prelk::Win {

using HANDLE = void*;
using DWORD = std::uint32_t;
using BOOL = int;

// The value CreateFileA and FindFirstFileA give on failure (all bits set, as the platform does).
inline HANDLE InvalidHandleValue() {
    return reinterpret_cast<HANDLE>(~std::uintptr_t{0});
}

// Access rights, share modes, creation dispositions and attributes of CreateFileA.
inline constexpr DWORD kGenericRead = 0x80000000u;
inline constexpr DWORD kGenericWrite = 0x40000000u;
inline constexpr DWORD kFileShareRead = 0x1;
inline constexpr DWORD kFileShareWrite = 0x2;
inline constexpr DWORD kCreateNew = 1;
inline constexpr DWORD kCreateAlways = 2;
inline constexpr DWORD kOpenExisting = 3;
inline constexpr DWORD kOpenAlways = 4;
inline constexpr DWORD kTruncateExisting = 5;
inline constexpr DWORD kFileAttributeDirectory = 0x10;
inline constexpr DWORD kFileAttributeNormal = 0x80;
inline constexpr DWORD kFileFlagSequentialScan = 0x08000000u;

// Error codes the file calls leave for GetFileIoError.
inline constexpr DWORD kErrorFileNotFound = 2;
inline constexpr DWORD kErrorPathNotFound = 3;
inline constexpr DWORD kErrorTooManyOpenFiles = 4;
inline constexpr DWORD kErrorAccessDenied = 5;
inline constexpr DWORD kErrorInvalidHandle = 6;
inline constexpr DWORD kErrorNoMoreFiles = 18;
inline constexpr DWORD kErrorNotReady = 21;
inline constexpr DWORD kErrorHandleEof = 38;
inline constexpr DWORD kErrorFileExists = 80;
inline constexpr DWORD kErrorInvalidParameter = 87;
inline constexpr DWORD kErrorDiskFull = 112;
inline constexpr DWORD kErrorFileInvalid = 1006;
inline constexpr DWORD kErrorIoDevice = 1117;

// 100-nanosecond intervals since 1601-01-01 (UTC), split in two words.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Only the offset words are read: a read or write given this record happens at that offset and
// leaves the handle's own file pointer alone.
struct OVERLAPPED {
    std::uintptr_t Internal;
    std::uintptr_t InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[260];
};

// Error of the last failed file call on this thread (the platform's GetLastError for files).
DWORD GetFileIoError();
void SetFileIoError(DWORD error);

// Opens regular files only: a folder, a named pipe or a device in the path's place is refused
// with kErrorAccessDenied, at once (opening never waits).
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security,
                   DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);
// Reads up to `count` bytes. With `overlapped` the read starts at its offset; reading at or past
// the end then fails with kErrorHandleEof. Without it the handle's file pointer is used and moved.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* overlapped);
BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* bytesWritten,
               OVERLAPPED* overlapped);
BOOL GetFileSizeEx(HANDLE handle, std::int64_t* size);
// Creation time (the host's birth time where the file system keeps one, else the change time),
// last access and last write times. Null pointers are skipped.
BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);

inline constexpr DWORD kMoveFileReplaceExisting = 0x1;

// Renames a file; with kMoveFileReplaceExisting an existing target is replaced in one step.
BOOL MoveFileExA(const char* existing, const char* target, DWORD flags);

// Lists the entries of one folder that match the last component of `pattern` ('*' and '?',
// letters in any case; "*.*" matches every name). The folder's own "." and ".." entries are
// reported too; names come in byte order.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// Inspection for tests: file and search handles currently open.
int OpenFileHandleCount();

}  // namespace Prelk::Win

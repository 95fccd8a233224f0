// Files and folders over the OS-services stand-in.
#include "platform/host_files.h"

#include <cstring>

#include "shim/win/file_io.h"
#include "shim/win/files.h"

namespace Prelk::Afx {

namespace {

// A FileHandle is the stand-in's file handle; null stands for the invalid one.
Win::HANDLE HostOf(FileHandle file) {
    return file != nullptr ? reinterpret_cast<Win::HANDLE>(file) : Win::InvalidHandleValue();
}

}  // namespace

int32_t GetSpecialFolderPath(int32_t kind, char* out) {
    if (out == nullptr) return 0;
    // out is emptied before the kind is looked at, so an unknown kind also leaves an empty string
    // instead of the caller's old text.
    out[0] = '\0';
    int32_t csidl = 0;
    switch (kind) {
        case kFolderLocalAppData:
            csidl = Win::kCsidlLocalAppData;
            break;
        case kFolderDocuments:
            // Only this kind carries the create flag; the other two are just looked up.
            csidl = Win::kCsidlPersonal | Win::kCsidlFlagCreate;
            break;
        case kFolderFonts:
            csidl = Win::kCsidlFonts;
            break;
        default:
            return 0;
    }
    // A folder the shell cannot give is a failure: an empty folder would put files at the
    // root of the file system.
    if (Win::SHGetFolderPathA(csidl, out) != Win::kSOk || out[0] == '\0') {
        // The call above was given the buffer and may have written to it, so it is emptied again
        // to keep the promise of an empty out on failure.
        out[0] = '\0';
        return 0;
    }
    return 1;
}

uint32_t AddTrailingBackslash(char* path) {
    if (path == nullptr) return 0;
    size_t len = std::strlen(path);
    // Two bytes are written from path[len] on, so len may be at most 258. A path of 259 characters
    // is left without the backslash.
    if (len > 0 && path[len - 1] != '\\' && len + 1 < kMaxPath) {
        path[len] = '\\';
        path[len + 1] = '\0';
    }
    return static_cast<uint32_t>(len);
}

void AppendPath(char* path, const char* name) {
    if (path == nullptr || name == nullptr) return;
    AddTrailingBackslash(path);
    // An empty path gets no separator, so "" and "\x" join to "x", a relative path.
    if (name[0] == '\\') ++name;
    size_t len = std::strlen(path);
    // Comparing before subtracting keeps the unsigned difference from wrapping. With len at 259
    // room is 0 and nothing of the name is copied.
    size_t room = kMaxPath - 1 > len ? kMaxPath - 1 - len : 0;
    size_t n = std::strlen(name);
    if (n > room) n = room;
    std::memcpy(path + len, name, n);
    path[len + n] = '\0';
}

void CreateDirectories(const char* filePath) {
    if (filePath == nullptr) return;
    size_t len = std::strlen(filePath);
    char folder[kMaxPath];
    // Every separator ends a prefix that is made into a folder: "C:\a\b.ini" gives "C:", which is
    // skipped, and then "C:\a". A path ending in a separator has its last folder made too. The
    // bound leaves room in folder for the terminator, so separators from index 259 on are ignored.
    for (size_t i = 0; i < len && i < kMaxPath - 1; ++i) {
        if (filePath[i] != '\\' && filePath[i] != '/') continue;
        if (i == 0) continue;  // the root itself
        std::memcpy(folder, filePath, i);
        folder[i] = '\0';
        if (i > 0 && folder[i - 1] == ':') continue;  // a drive ("C:") is not a folder
        Win::CreateDirectoryA(folder);
    }
}

bool DeleteFile(const char* path) {
    return Win::DeleteFileA(path) != 0;
}

FileHandle OpenFile(const char* path, int32_t mode) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    // An unknown mode passes both branches, keeps the invalid handle and so returns null.
    Win::HANDLE file = Win::InvalidHandleValue();
    if (mode == kFileRead) {
        file = Win::CreateFileA(path, Win::kGenericRead, Win::kFileShareRead, nullptr,
                                Win::kOpenExisting, 0, nullptr);
    } else if (mode == kFileWrite) {
        // Writing replaces the whole file: a shorter file must not keep the old tail.
        file = Win::CreateFileA(path, Win::kGenericWrite, 0, nullptr, Win::kCreateAlways, 0,
                                nullptr);
    }
    return file != Win::InvalidHandleValue() ? reinterpret_cast<FileHandle>(file) : nullptr;
}

void CloseFile(FileHandle file) {
    if (file != nullptr) Win::CloseHandle(HostOf(file));
}

uint32_t ReadFile(FileHandle file, void* buffer, uint32_t count) {
    Win::DWORD done = 0;
    if (file == nullptr || buffer == nullptr) return 0;
    // The call's own result is not looked at: done starts at 0 and carries the outcome. Fewer
    // bytes than count, as at the end of a file, is a normal return that the caller has to
    // compare.
    Win::ReadFile(HostOf(file), buffer, count, &done, nullptr);
    return done;
}

uint32_t WriteFile(FileHandle file, const void* buffer, uint32_t count) {
    Win::DWORD done = 0;
    if (file == nullptr || buffer == nullptr) return 0;
    Win::WriteFile(HostOf(file), buffer, count, &done, nullptr);
    return done;
}

uint32_t GetFileSize(FileHandle file) {
    std::int64_t size = 0;
    if (file == nullptr || !Win::GetFileSizeEx(HostOf(file), &size)) return 0;
    // A file of 4 GiB plus 5 bytes reports 5. As 0 also stands for a failed query, an empty file
    // and a failure look the same here.
    return static_cast<uint32_t>(static_cast<std::uint64_t>(size) & 0xFFFFFFFFu);
}

}  // namespace Prelk::Afx

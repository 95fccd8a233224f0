// Files and folders over the OS-services stand-in.
#include "platform/host_files.h"

#include <cstring>

#include "shim/win/files.h"

namespace Prelk::Afx {

namespace {

Win::HostFile* HostOf(FileHandle file) {
    return reinterpret_cast<Win::HostFile*>(file);
}

}  // namespace

int32_t GetSpecialFolderPath(int32_t kind, char* out) {
    if (out == nullptr) return 0;
    out[0] = '\0';
    int32_t csidl = 0;
    switch (kind) {
        case kFolderLocalAppData:
            csidl = Win::kCsidlLocalAppData;
            break;
        case kFolderDocuments:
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
        out[0] = '\0';
        return 0;
    }
    return 1;
}

uint32_t AddTrailingBackslash(char* path) {
    if (path == nullptr) return 0;
    size_t len = std::strlen(path);
    if (len > 0 && path[len - 1] != '\\' && len + 1 < kMaxPath) {
        path[len] = '\\';
        path[len + 1] = '\0';
    }
    return static_cast<uint32_t>(len);
}

void AppendPath(char* path, const char* name) {
    if (path == nullptr || name == nullptr) return;
    AddTrailingBackslash(path);
    if (name[0] == '\\') ++name;
    size_t len = std::strlen(path);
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
    Win::HostFile* file = nullptr;
    if (mode == kFileRead)
        file = Win::OpenHostFile(path, Win::HostFileMode::Read);
    else if (mode == kFileWrite)
        file = Win::OpenHostFile(path, Win::HostFileMode::Write);
    return reinterpret_cast<FileHandle>(file);
}

void CloseFile(FileHandle file) {
    Win::CloseHostFile(HostOf(file));
}

uint32_t ReadFile(FileHandle file, void* buffer, uint32_t count) {
    return Win::ReadHostFile(HostOf(file), buffer, count);
}

uint32_t WriteFile(FileHandle file, const void* buffer, uint32_t count) {
    return Win::WriteHostFile(HostOf(file), buffer, count);
}

uint32_t GetFileSize(FileHandle file) {
    return static_cast<uint32_t>(Win::GetHostFileSize(HostOf(file)) & 0xFFFFFFFFu);
}

}  // namespace Prelk::Afx

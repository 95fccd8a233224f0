// Folders and file handles on POSIX calls.
#include "shim/win/files.h"

#include "shim/win/host_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace Prelk::Win {

struct HostFile {
    int fd = -1;
};

namespace {

std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string(v) : std::string();
}

// The folder a kind stands for, or empty when the environment does not say.
std::string FolderOfKind(int32_t kind) {
    switch (kind) {
        case kCsidlPersonal: {
            std::string dir = EnvOrEmpty("XDG_DOCUMENTS_DIR");
            if (!dir.empty()) return dir;
            std::string home = EnvOrEmpty("HOME");
            return home.empty() ? std::string() : home + "/Documents";
        }
        case kCsidlLocalAppData: {
            std::string dir = EnvOrEmpty("XDG_DATA_HOME");
            if (!dir.empty()) return dir;
            std::string home = EnvOrEmpty("HOME");
            return home.empty() ? std::string() : home + "/.local/share";
        }
        case kCsidlFonts:
            return "/usr/share/fonts";
        default:
            return std::string();
    }
}

}  // namespace

int32_t SHGetFolderPathA(int32_t csidl, char* path) {
    if (path == nullptr) return kEFail;
    path[0] = '\0';
    std::string folder = FolderOfKind(csidl & ~kCsidlFlagCreate);
    if (folder.empty() || folder.size() >= kMaxPath) return kEFail;
    if ((csidl & kCsidlFlagCreate) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) return kEFail;
    }
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return kSOk;
}

std::string HostPathFromShellPath(const char* path) {
    return ResolveHostPath(path != nullptr ? path : "");
}

int32_t CreateDirectoryA(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    return ::mkdir(HostPathFromShellPath(path).c_str(), 0777) == 0 ? 1 : 0;
}

int32_t DeleteFileA(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    return ::unlink(HostPathFromShellPath(path).c_str()) == 0 ? 1 : 0;
}

HostFile* OpenHostFile(const char* path, HostFileMode mode) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    int flags = O_CLOEXEC;
    if (mode == HostFileMode::Read) {
        flags |= O_RDONLY;
    } else {
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    }
    int fd = ::open(HostPathFromShellPath(path).c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    HostFile* file = new (std::nothrow) HostFile;
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    file->fd = fd;
    return file;
}

void CloseHostFile(HostFile* file) {
    if (file == nullptr) return;
    ::close(file->fd);
    delete file;
}

uint32_t ReadHostFile(HostFile* file, void* buffer, uint32_t count) {
    if (file == nullptr || buffer == nullptr) return 0;
    uint32_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(file->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint32_t WriteHostFile(HostFile* file, const void* buffer, uint32_t count) {
    if (file == nullptr || buffer == nullptr) return 0;
    uint32_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(file->fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    return done;
}

uint64_t GetHostFileSize(HostFile* file) {
    if (file == nullptr) return 0;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

}  // namespace Prelk::Win

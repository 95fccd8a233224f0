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

namespace {

// Unset and empty variables give the same result, so callers need a single empty() test to choose
// their fallback.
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
        // This kind reads no variable, so it resolves even when HOME is unset.
        case kCsidlFonts:
            return "/usr/share/fonts";
        default:
            return std::string();
    }
}

}  // namespace

int32_t SHGetFolderPathA(int32_t csidl, char* path) {
    if (path == nullptr) return kEFail;
    // Cleared before anything can fail, so each later error return leaves an empty string.
    path[0] = '\0';
    // The create flag is removed before the lookup: 0x8005 becomes 0x0005, the documents kind.
    std::string folder = FolderOfKind(csidl & ~kCsidlFlagCreate);
    // The longest folder accepted has 259 characters, which leaves one byte of the 260 for the
    // terminator.
    if (folder.empty() || folder.size() >= kMaxPath) return kEFail;
    if ((csidl & kCsidlFlagCreate) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // create_directories also returns false when the folder already exists, so its result is
        // ignored and this check decides.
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
    // The process's umask narrows 0777. mkdir makes one level only, so a missing parent folder
    // gives 0.
    return ::mkdir(HostPathFromShellPath(path).c_str(), 0777) == 0 ? 1 : 0;
}

int32_t DeleteFileA(const char* path) {
    if (path == nullptr || path[0] == '\0') return 0;
    return ::unlink(HostPathFromShellPath(path).c_str()) == 0 ? 1 : 0;
}


}  // namespace Prelk::Win

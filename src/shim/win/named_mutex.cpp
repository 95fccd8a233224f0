// Lock files standing in for named mutexes.
#include "shim/win/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "shim/win/message_box.h"

namespace Prelk::Win {

struct NamedMutexRecord {
    int fd = -1;
};

namespace {

thread_local uint32_t lastError = ERROR_SUCCESS;

// Names come from the program, but keep the file name to plain characters anyway.
std::string SafeFileName(const char16_t* name) {
    std::string utf8 = Utf16ToUtf8(name != nullptr ? name : u"");
    std::string out;
    for (char c : utf8) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}

}  // namespace

std::string MutexLockPath(const char16_t* name) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        folder = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/prelk-" +
                 std::to_string(static_cast<unsigned long>(getuid()));
        mkdir(folder.c_str(), 0700);
    }
    return folder + "/" + SafeFileName(name) + ".lock";
}

MutexHandle CreateMutexW(void*, int32_t, const char16_t* name) {
    const std::string path = MutexLockPath(name);
    // Never through a link, and only a plain file of this user's: anything else in its place
    // is not our lock, and taking it would let another user decide whether the game starts.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        close(fd);
        lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lastError = ERROR_SUCCESS;
    } else if (errno == EWOULDBLOCK) {
        lastError = ERROR_ALREADY_EXISTS;
    } else {
        close(fd);
        lastError = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    return new NamedMutexRecord{fd};
}

int32_t CloseMutex(MutexHandle mutex) {
    if (mutex == nullptr) return 0;
    close(mutex->fd);  // drops the lock if this handle held it
    delete mutex;
    return 1;
}

uint32_t GetLastError() {
    return lastError;
}

}  // namespace Prelk::Win

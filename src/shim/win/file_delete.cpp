// File deletion of the win stand-in. Kept in its own file: the folder calls of the stand-in
// declare the same call, and exactly one definition must remain when both are present.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "shim/win/file_io.h"
#include "shim/win/host_path.h"

namespace Prelk::Win {

std::int32_t DeleteFileA(const char* path) {
    if (path == nullptr) {
        SetFileIoError(kErrorInvalidParameter);
        return 0;
    }
    const std::string host = ResolveHostPath(path);
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetFileIoError(kErrorAccessDenied);
        return 0;
    }
    if (unlink(host.c_str()) != 0) {
        SetFileIoError(errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied);
        return 0;
    }
    return 1;
}

}  // namespace Prelk::Win

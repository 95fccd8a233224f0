// The disk under the remote storage, through the operating system's own file calls: the
// library streams flush at their close and keep that failure to themselves.
#include "shim/steam/storage_disk.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "shim/win/descriptor_write.h"

namespace Prelk::Steam::Internal {

bool WriteFileDurably(const std::filesystem::path& path, const char* bytes, int64_t count,
                      DiskRefusal refusal) {
    if (count < 0 || (bytes == nullptr && count > 0)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The first refusal's reason is the one left in errno.
    int error = 0;
    bool ok = Win::WriteAllToDescriptor(fd, bytes, static_cast<std::size_t>(count));
    if (!ok) error = errno;
    if (ok && refusal == DiskRefusal::Flush) {
        // What a late-allocating disk with no room does: the bytes are dropped at the flush.
        (void)::ftruncate(fd, 0);
        ok = false;
        error = ENOSPC;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // Closed even after a failure (a descriptor must not leak), and its answer counts: a close
    // can report bytes the flush did not.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && refusal == DiskRefusal::Close) {
        ok = false;
        error = EIO;
    }
    if (!ok) errno = error != 0 ? error : EIO;
    return ok;
}

bool SyncFolder(const std::filesystem::path& folder, DiskRefusal refusal) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = refusal == DiskRefusal::None && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace Prelk::Steam::Internal

// Entry streams of mounted archives.
#include "engine/em_archive_file.h"

#include <new>

#include "engine/em_archive.h"
#include "engine/em_file_system.h"

namespace Prelk::Eva {

// The object starts closed (archive id -1) and becomes usable once all three fields are set.
EmArchiveFile* EmArchiveFile::Open(std::uint32_t entryOffset, std::uint32_t entrySize,
                                   int archiveId) {
    auto* file = new (std::nothrow) EmArchiveFile;
    if (file == nullptr) return nullptr;
    file->entryOffset_ = entryOffset;
    file->size_ = entrySize;
    file->archiveId_ = archiveId;
    return file;
}

void EmArchiveFile::Close() {
    // The error stays readable after closing.
    archiveId_ = -1;
    entryOffset_ = 0;
    time_ = 0;
    size_ = 0;
    position_ = 0;
}

// Each read positions the archive's stream anew at entryOffset_ + position_, because other entry
// streams may have moved it since the last call; the locks keep seek and read together. A null
// count asks for the rest of the entry.
bool EmArchiveFile::Read(void* buffer, std::uint32_t* count) {
    if (buffer == nullptr || error_ != 0) {
        if (count != nullptr) *count = 0;
        return false;
    }
    EmArchiveList* list = EmGetArchiveList();
    if (list == nullptr || archiveId_ == -1) {
        if (count != nullptr) *count = 0;
        return false;
    }
    bool result = false;
    std::uint32_t done = 0;
    if (IEmFileStream* archive = list->Lock(archiveId_)) {
        // With size 6, position 4 and 16 bytes asked for, n becomes 2, so a read cannot run into
        // the neighbouring entry.
        std::uint32_t n = position_ <= size_ ? size_ - position_ : 0;
        if (count != nullptr && *count < n) n = *count;
        // Entries were checked to lie inside the archive file when it was mounted, so this sum
        // stays below 4 GiB.
        const std::uint64_t at = static_cast<std::uint64_t>(entryOffset_) + position_;
        if (at <= 0xFFFFFFFFu && archive->Seek(static_cast<std::uint32_t>(at))) {
            done = n;
            result = archive->Read(buffer, &done);
        } else {
            done = 0;
            result = false;
        }
        // An error of the archive stream is taken over here, and the test at the top then refuses
        // later reads.
        error_ = archive->GetError();
        position_ += done;
    }
    // Needed after a null Lock too, since the list's lock is held in that case as well.
    list->Unlock(archiveId_);
    if (count != nullptr) *count = done;
    return result;
}

bool EmArchiveFile::Write(const void*, std::uint32_t* count) {
    if (count != nullptr) *count = 0;
    return false;
}

bool EmArchiveFile::Seek(std::uint32_t position) {
    if (error_ != 0 || archiveId_ == -1 || position > size_) return false;
    position_ = position;
    return true;
}

}  // namespace Prelk::Eva

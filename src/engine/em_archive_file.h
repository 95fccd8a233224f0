// A stream over one entry of a mounted archive. It reads through the archive's shared stream
// between Lock and Unlock of the archive list, so it stops reading as soon as the archive is
// unmounted (the archive's id changes and Lock no longer finds it).
#pragma once

#include "engine/em_file_stream.h"

namespace Prelk::Eva {

class EmArchiveFile final : public IEmFileStream {
public:
    // Null only when the object cannot be allocated.
    static EmArchiveFile* Open(std::uint32_t entryOffset, std::uint32_t entrySize, int archiveId);

    void Close() override;
    bool Read(void* buffer, std::uint32_t* count) override;
    bool Write(const void* buffer, std::uint32_t* count) override;
    bool Seek(std::uint32_t position) override;
    std::uint32_t GetSize() override { return size_; }
    std::uint64_t GetTime() override { return 0; }
    bool HasError() override { return error_ != 0; }
    int GetError() override { return error_; }

    int GetArchiveId() const { return archiveId_; }

private:
    EmArchiveFile() = default;

    std::uint32_t entryOffset_ = 0;
    int archiveId_ = -1;  // -1 once closed
};

}  // namespace Prelk::Eva

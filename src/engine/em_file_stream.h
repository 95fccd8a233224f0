// The engine's lowest file layer: a byte stream with a position over a disk file, over one
// entry of a mounted archive, or over bytes already in memory. Streams never throw; every failure
// is kept as an error code that the owner reads with HasError/GetError.
#pragma once

#include <cstdint>

namespace Prelk::Eva {

// Error codes kept by streams (shared with the rest of the file layer).
inline constexpr int kEmFileErrorIo = -1;
inline constexpr int kEmFileErrorNotFound = -6;
inline constexpr int kEmFileErrorTooManyOpen = -102;
inline constexpr int kEmFileErrorDevice = -103;

class IEmFileStream {
public:
    virtual ~IEmFileStream() = default;
    virtual void Close() = 0;
    // Reads up to *count bytes (all that remain when count is null); *count receives the bytes
    // read.
    virtual bool Read(void* buffer, std::uint32_t* count) = 0;
    virtual bool Write(const void* buffer, std::uint32_t* count) = 0;
    virtual bool Seek(std::uint32_t position) = 0;
    virtual std::uint32_t GetSize() = 0;
    virtual std::uint64_t GetTime() = 0;
    virtual bool HasError() = 0;
    virtual int GetError() = 0;

    std::uint32_t GetPosition() const { return position_; }

protected:
    std::uint64_t time_ = 0;
    int error_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t position_ = 0;
};

// A stream over a host file. Reads and writes are positioned: each one goes to the stream's
// position, whatever the handle's own file pointer says. Sizes and positions are 32-bit: files of
// 4 GiB and more are not supported.
class EmDiskFile final : public IEmFileStream {
public:
    // Null only when the object cannot be allocated; a file that does not open comes back with
    // its error set (-6 missing file or folder, -102 too many open files, -103 device, -1 other).
    static EmDiskFile* Open(const char* path, bool write);

    ~EmDiskFile() override;
    void Close() override;
    bool Read(void* buffer, std::uint32_t* count) override;
    bool Write(const void* buffer, std::uint32_t* count) override;
    bool Seek(std::uint32_t position) override;
    std::uint32_t GetSize() override { return size_; }
    std::uint64_t GetTime() override { return time_; }
    bool HasError() override { return error_ != 0; }
    int GetError() override { return error_; }

    bool IsOpen() const { return handle_ != nullptr; }

private:
    EmDiskFile() = default;

    int write_ = 0;
    void* handle_ = nullptr;  // null once closed
};

// A read-only stream over bytes the caller holds (borrowed: they must outlive the stream), with
// the disk stream's rules: reading at the end or asking for nothing fails without an error code,
// seeking past the end fails, writing always fails. It lets the file object and the archive
// reader work on data that is already in memory.
class EmMemoryStream final : public IEmFileStream {
public:
    EmMemoryStream(const void* data, std::uint32_t size);

    void Close() override { data_ = nullptr; }
    bool Read(void* buffer, std::uint32_t* count) override;
    bool Write(const void* buffer, std::uint32_t* count) override;
    bool Seek(std::uint32_t position) override;
    std::uint32_t GetSize() override { return size_; }
    std::uint64_t GetTime() override { return 0; }
    bool HasError() override { return false; }
    int GetError() override { return 0; }

private:
    const std::uint8_t* data_;  // null once closed
};

// Maps a platform error number to the stream error codes above.
int EmFileErrorFromPlatform(std::uint32_t platformError);

}  // namespace Prelk::Eva

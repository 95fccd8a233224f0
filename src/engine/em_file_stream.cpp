// Disk streams over the platform's file handles, and read streams over bytes in memory.
#include "engine/em_file_stream.h"

#include <cstring>
#include <new>

#include "shim/win/file_io.h"

namespace Prelk::Eva {

// Used for failures to open, where a missing file or folder and a lack of handles can be told
// apart. Unlisted numbers become the general I/O error.
int EmFileErrorFromPlatform(std::uint32_t platformError) {
    switch (platformError) {
        case Win::kErrorFileNotFound:
        case Win::kErrorPathNotFound:
            return kEmFileErrorNotFound;
        case Win::kErrorTooManyOpenFiles:
            return kEmFileErrorTooManyOpen;
        case Win::kErrorNotReady:
        case Win::kErrorFileInvalid:
            return kEmFileErrorDevice;
        default:
            return kEmFileErrorIo;
    }
}

namespace {

// Read and write errors know only the device codes; everything else is a plain failure.
int TransferError(std::uint32_t platformError) {
    return platformError == Win::kErrorNotReady || platformError == Win::kErrorFileInvalid
               ? kEmFileErrorDevice
               : kEmFileErrorIo;
}

// Only the low half of the offset is set; the high half stays zero, which fits 32-bit positions.
Win::OVERLAPPED At(std::uint32_t position) {
    Win::OVERLAPPED o{};
    o.Offset = position;
    return o;
}

}  // namespace

EmDiskFile* EmDiskFile::Open(const char* path, bool write) {
    auto* file = new (std::nothrow) EmDiskFile;
    if (file == nullptr) return nullptr;
    file->write_ = write ? 1 : 0;
    // Writing takes the file exclusively and empties an existing one at once. Reading needs an
    // existing file and lets others read it too.
    Win::HANDLE h =
        write ? Win::CreateFileA(path, Win::kGenericWrite, 0, nullptr, Win::kCreateAlways,
                                 Win::kFileFlagSequentialScan, nullptr)
              : Win::CreateFileA(path, Win::kGenericRead, Win::kFileShareRead, nullptr,
                                 Win::kOpenExisting, Win::kFileFlagSequentialScan, nullptr);
    // handle_ stays null here, so the caller can ask for the error and delete the object as usual.
    if (h == Win::InvalidHandleValue()) {
        file->error_ = EmFileErrorFromPlatform(Win::GetFileIoError());
        return file;
    }
    file->handle_ = h;
    std::int64_t size = 0;
    if (Win::GetFileSizeEx(h, &size)) file->size_ = static_cast<std::uint32_t>(size);
    Win::FILETIME created{};
    if (Win::GetFileTime(h, &created, nullptr, nullptr)) {
        // Joins the two halves of the creation time into one 64-bit number. It stays 0 if the time
        // cannot be read.
        file->time_ =
            (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    }
    return file;
}

EmDiskFile::~EmDiskFile() {
    Close();
}

// May be called repeatedly; the destructor relies on that after an explicit Close.
void EmDiskFile::Close() {
    if (handle_ != nullptr) Win::CloseHandle(handle_);
    handle_ = nullptr;
}

bool EmDiskFile::Read(void* buffer, std::uint32_t* count) {
    // Errors stick: after one failed transfer, every later read, write or seek fails too.
    if (error_ != 0 || handle_ == nullptr || buffer == nullptr) {
        if (count != nullptr) *count = 0;
        return false;
    }
    // Clamps to what is left: at position 90 of 100, a request for 32 bytes reads 10.
    std::uint32_t n = position_ <= size_ ? size_ - position_ : 0;
    if (count != nullptr && *count < n) n = *count;
    if (n == 0) {
        // Reading at the end or asking for nothing fails without an error code.
        if (count != nullptr) *count = 0;
        return false;
    }
    Win::OVERLAPPED at = At(position_);
    Win::DWORD done = 0;
    const bool ok = Win::ReadFile(handle_, buffer, n, &done, &at) != 0;
    // Moves on by the bytes really transferred, even when the call failed.
    position_ += done;
    if (count != nullptr) *count = done;
    if (!ok) {
        error_ = TransferError(Win::GetFileIoError());
        return false;
    }
    return true;
}

bool EmDiskFile::Write(const void* buffer, std::uint32_t* count) {
    // Unlike Read, the count is required here, as there is no "all that remains" to fall back on.
    if (error_ != 0 || handle_ == nullptr || buffer == nullptr || count == nullptr || *count == 0) {
        if (count != nullptr) *count = 0;
        return false;
    }
    // Summed in 64 bits, since a 32-bit sum would wrap. From 0xFFFFFFF0, 15 more bytes are
    // accepted and 16 are not. The refusal sets no error code, so the stream stays usable.
    if (static_cast<std::uint64_t>(position_) + *count > 0xFFFFFFFFu) {
        // Past the 4 GiB a 32-bit position can address.
        *count = 0;
        return false;
    }
    Win::OVERLAPPED at = At(position_);
    Win::DWORD done = 0;
    const bool ok = Win::WriteFile(handle_, buffer, *count, &done, &at) != 0;
    position_ += done;
    if (position_ > size_) size_ = position_;
    *count = done;
    if (!ok) {
        error_ = TransferError(Win::GetFileIoError());
        return false;
    }
    return true;
}

bool EmDiskFile::Seek(std::uint32_t position) {
    if (error_ != 0 || handle_ == nullptr) return false;
    if (write_ != 0) {
        // A write stream may move past its end; the file grows when written there.
        position_ = position;
        // GetSize() reports the new end from here on, before anything is written there.
        if (position > size_) size_ = position;
        return true;
    }
    // Seeking exactly to the end is allowed; the next read then fails without an error code.
    if (position > size_) return false;
    position_ = position;
    return true;
}

EmMemoryStream::EmMemoryStream(const void* data, std::uint32_t size)
    : data_(static_cast<const std::uint8_t*>(data)) {
    // Null data counts as an empty stream, whatever size was passed.
    size_ = data != nullptr ? size : 0;
}

bool EmMemoryStream::Read(void* buffer, std::uint32_t* count) {
    std::uint32_t n = position_ <= size_ ? size_ - position_ : 0;
    if (count != nullptr && *count < n) n = *count;
    // data_ is also null after Close, so a closed stream refuses reads although size_ keeps its
    // value.
    if (data_ == nullptr || buffer == nullptr || n == 0) {
        if (count != nullptr) *count = 0;
        return false;
    }
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (count != nullptr) *count = n;
    return true;
}

bool EmMemoryStream::Write(const void*, std::uint32_t* count) {
    if (count != nullptr) *count = 0;
    return false;
}

bool EmMemoryStream::Seek(std::uint32_t position) {
    // A failed seek leaves the position where it was.
    if (data_ == nullptr || position > size_) return false;
    position_ = position;
    return true;
}

}  // namespace Prelk::Eva

// File and text helpers.
#include "engine/em_file_helpers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/em_heap.h"
#include "shim/win/file_io.h"
#include "shim/win/files.h"
#include "shim/win/host_path.h"

namespace Prelk::Eva {
namespace {

// Moves whole blocks of bytes between memory and files through platform handles, and cuts or
// searches data already in memory. The handle helpers use null for "no file", and ToWin turns that
// null into the platform's invalid handle before a write or close. EmWriteWholeFile builds on
// those helpers and moves a finished temporary over the target, while EmReadWholeFile opens its
// own read-only handle and returns a block that EmFreeFileData must free. The text and table
// functions touch no file and keep no state between calls, so a line reader's place lives in the
// caller's position.
char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

Win::HANDLE ToWin(EmFileHandle h) {
    return h == nullptr ? Win::InvalidHandleValue() : h;
}

// The deletion call takes the path as written, so hand it the file's resolved host spelling.
void DiscardTemporary(const std::string& temporary) {
    Win::DeleteFileA(Win::ResolveHostPath(temporary.c_str()).c_str());
}

}  // namespace

EmFileHandle EmFileCreateForWrite(const char* path) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    Win::HANDLE h = Win::CreateFileA(path, Win::kGenericRead | Win::kGenericWrite,
                                     Win::kFileShareRead | Win::kFileShareWrite, nullptr,
                                     Win::kCreateAlways, Win::kFileAttributeNormal, nullptr);
    return h == Win::InvalidHandleValue() ? nullptr : h;
}

bool EmFileClose(EmFileHandle handle) {
    return Win::CloseHandle(ToWin(handle)) != 0;
}

bool EmFileWrite(EmFileHandle handle, const void* data, std::uint32_t count) {
    Win::DWORD done = 0;
    // A call can succeed and still report fewer bytes, so the count is compared too; a short write
    // is not retried.
    return Win::WriteFile(ToWin(handle), data, count, &done, nullptr) != 0 && done == count;
}

bool EmFileWriteChar16(EmFileHandle handle, std::uint32_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value & 0xFF),
                                    static_cast<unsigned char>((value >> 8) & 0xFF)};
    return EmFileWrite(handle, bytes, sizeof(bytes));
}

bool EmFileWriteInt32(EmFileHandle handle, std::int32_t value) {
    // Shifting the unsigned form gives the same bytes for negative values on any host: -2 becomes
    // 0xFFFFFFFE and is written as FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>((u >> 8) & 0xFF),
        static_cast<unsigned char>((u >> 16) & 0xFF), static_cast<unsigned char>((u >> 24) & 0xFF)};
    return EmFileWrite(handle, bytes, sizeof(bytes));
}

void* EmReadWholeFile(std::uint32_t* size, const char* path) {
    // Cleared before the first check, so a failing return leaves 0. An empty file gives 0 as well,
    // so callers must tell failure by the pointer.
    if (size != nullptr) *size = 0;
    if (path == nullptr || path[0] == '\0') return nullptr;
    // Read access is all this needs: read-only files must load too.
    Win::HANDLE h =
        Win::CreateFileA(path, Win::kGenericRead, Win::kFileShareRead | Win::kFileShareWrite,
                         nullptr, Win::kOpenExisting, Win::kFileAttributeNormal, nullptr);
    if (h == Win::InvalidHandleValue()) return nullptr;
    std::int64_t fileSize = 0;
    // The limit is tested on the 64-bit size, before it is narrowed: a file of 4 GiB plus 5 bytes
    // would otherwise pass as 5 bytes.
    if (!Win::GetFileSizeEx(h, &fileSize) || fileSize < 0 ||
        static_cast<std::uint64_t>(fileSize) > kEmReadWholeFileLimit) {
        Win::CloseHandle(h);
        return nullptr;
    }
    const auto bytes = static_cast<std::uint32_t>(fileSize);
    // A 16-byte-aligned runtime-library block, as every engine block is.
    auto* block = static_cast<unsigned char*>(detail::AlignedAlloc(bytes));
    if (block == nullptr) {
        Win::CloseHandle(h);
        return nullptr;
    }
    Win::DWORD done = 0;
    // An empty file has nothing to read and counts as success. A file that shrank after its size
    // was taken delivers fewer bytes and counts as a failure.
    const bool ok =
        bytes == 0 || (Win::ReadFile(h, block, bytes, &done, nullptr) != 0 && done == bytes);
    Win::CloseHandle(h);
    if (!ok) {
        detail::AlignedFree(block);
        return nullptr;
    }
    if (size != nullptr) *size = bytes;
    return block;
}

void EmFreeFileData(void* block) {
    if (block != nullptr) detail::AlignedFree(block);
}

bool EmWriteWholeFile(const void* data, std::uint32_t count, const char* path) {
    if (path == nullptr || path[0] == '\0' || (data == nullptr && count > 0)) return false;
    const std::string temporary = std::string(path) + ".tmp";
    EmFileHandle h = EmFileCreateForWrite(temporary.c_str());
    if (h == nullptr) return false;
    const bool written = count == 0 || EmFileWrite(h, data, count);
    // Closed on both outcomes and before the temporary is deleted or moved, so no handle of ours
    // is still open on it. A failed close counts as a failed write, and the target stays
    // untouched.
    const bool closed = EmFileClose(h);
    if (!written || !closed) {
        DiscardTemporary(temporary);
        return false;
    }
    if (!Win::MoveFileExA(temporary.c_str(), path, Win::kMoveFileReplaceExisting)) {
        DiscardTemporary(temporary);
        return false;
    }
    return true;
}

char* EmReadTextLine(char* destination, std::uint32_t* position, std::uint32_t capacity,
                     const char* text, std::uint32_t length) {
    if (capacity < 2 || destination == nullptr || position == nullptr || text == nullptr)
        return nullptr;
    std::uint32_t pos = *position;
    std::uint32_t copied = 0;
    while (pos < length) {
        const char c = text[pos++];
        if (c == '\0') break;
        // Once a character is stored, a line end is consumed but not copied. At the start of a
        // line it falls through and is stored instead: "A\r\n\nB" gives "A", then "\n", then "B".
        if (copied > 0) {
            if (c == '\r') {
                if (pos < length && text[pos] == '\n') ++pos;
                break;
            }
            if (c == '\n') break;
        }
        destination[copied++] = c;
        if (c == '\r') {
            if (pos < length && text[pos] == '\n') ++pos;
            break;
        }
        if (c == '\n') break;
        // The last byte is kept for the terminator, so capacity 4 cuts "0123456789" after "012"
        // and the next call goes on at '3'.
        if (copied == capacity - 1) break;
    }
    *position = pos;
    if (copied == 0) return nullptr;
    destination[copied] = '\0';
    return destination;
}

std::vector<std::string> EmTokenize(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(delimiter, start);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(start, end - start));
        // Steps over the delimiter. For "a;b;;c;" the starts are 0, 2, 4, 5 and then 7, which
        // equals the size, so the final delimiter adds no piece.
        start = end + 1;
    }
    return pieces;
}

int EmFindNamedEntry(const char* name, const void* table) {
    if (name == nullptr || table == nullptr) return -1;
    const auto* bytes = static_cast<const unsigned char*>(table);
    std::uint16_t count = 0;
    // Copied out byte by byte, so the table needs no particular alignment; the count is taken in
    // the host's byte order.
    std::memcpy(&count, bytes + kEmNamedTableCountOffset, sizeof(count));
    for (std::uint16_t i = 0; i < count; ++i) {
        const auto* entry = reinterpret_cast<const char*>(bytes + kEmNamedTableEntriesOffset +
                                                          i * kEmNamedTableEntrySize);
        // Names are compared within their 40 bytes only.
        std::uint32_t k = 0;
        for (; k < kEmNamedTableEntrySize; ++k) {
            // A shorter name differs at its own zero, so nothing behind its end is read: "alph"
            // against "Alpha" stops at k = 4.
            if (Fold(entry[k]) != Fold(name[k])) break;
            if (entry[k] == '\0') return i;
        }
        // Reached with k = 40 when the entry fills its field without a zero; the name must then
        // end exactly there.
        if (k == kEmNamedTableEntrySize && name[k] == '\0') return i;
    }
    return -1;
}

}  // namespace Prelk::Eva

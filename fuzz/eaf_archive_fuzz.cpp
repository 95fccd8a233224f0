// Fuzzes the #EAF reader: header and name-table checks, then lookups of every accepted entry
// and of a path taken from the input. Every accepted entry must lie inside the archive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/em_archive.h"
#include "engine/em_file_stream.h"

namespace {

using Prelk::Eva::IEmFileStream;

// A read stream over the fuzzer's bytes, with the disk stream's rules.
class MemoryStream final : public IEmFileStream {
public:
    MemoryStream(const std::uint8_t* data, size_t size) : data_(data) {
        size_ = static_cast<std::uint32_t>(size);
    }
    void Close() override {}
    bool Read(void* buffer, std::uint32_t* count) override {
        if (buffer == nullptr) return false;
        std::uint32_t n = size_ - position_;
        if (count != nullptr && *count < n) n = *count;
        if (count != nullptr) *count = n;
        if (n == 0) return false;
        std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return true;
    }
    bool Write(const void*, std::uint32_t* count) override {
        if (count != nullptr) *count = 0;
        return false;
    }
    bool Seek(std::uint32_t position) override {
        if (position > size_) return false;
        position_ = position;
        return true;
    }
    std::uint32_t GetSize() override { return size_; }
    std::uint64_t GetTime() override { return 0; }
    bool HasError() override { return false; }
    int GetError() override { return 0; }

private:
    const std::uint8_t* data_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    MemoryStream stream(data, size);
    std::vector<Prelk::Eva::EmArchiveEntry> table;
    if (!Prelk::Eva::EmArchiveReadTable(stream, "fuzz", table)) return 0;
    for (const Prelk::Eva::EmArchiveEntry& e : table) {
        if (std::memchr(e.name, '\0', sizeof(e.name)) == nullptr) std::abort();
        if (static_cast<std::uint64_t>(e.offset) + e.size > size) std::abort();
        const Prelk::Eva::EmArchiveEntry* found = Prelk::Eva::EmArchiveFindEntry(table, e.name);
        if (found == nullptr || Prelk::Eva::EmArchiveCompareNoCase(found->name, e.name) != 0)
            std::abort();
    }
    // A lookup of a path made of the input's last bytes.
    std::string path(reinterpret_cast<const char*>(data) + (size > 64 ? size - 64 : 0),
                     size > 64 ? 64 : size);
    path = path.c_str();
    Prelk::Eva::EmArchiveFindEntry(table, path.c_str());
    return 0;
}

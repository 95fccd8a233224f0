// Fuzzes the #EAF reader: header and name-table checks, then lookups of every accepted entry
// and of a path taken from the input, read through a memory stream. Every accepted entry must
// lie inside the archive.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/em_archive.h"
#include "engine/em_file_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    Prelk::Eva::EmMemoryStream stream(data, static_cast<std::uint32_t>(size));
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

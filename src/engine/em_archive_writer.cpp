// #EAF image builder.
#include "engine/em_archive_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/em_archive.h"

namespace Prelk::Eva {

// The offsets are fixed from the sizes alone before any data is written. On failure the image is
// left empty.
bool EmArchiveBuild(const std::vector<EmArchiveSource>& entries, std::string& image,
                    std::string* error) {
    image.clear();
    std::uint64_t dataStart =
        kEmArchiveHeaderSize + static_cast<std::uint64_t>(entries.size()) * kEmArchiveEntrySize;
    std::uint64_t total = dataStart;
    for (const EmArchiveSource& e : entries) total += e.bytes.size();
    // Summed in 64 bits and tested first, so the narrowing casts of count, offset and size below
    // lose nothing.
    if (total > 0xFFFFFFFFu) {
        if (error != nullptr) *error = "archive larger than 4 GiB";
        return false;
    }
    // Zero-initialised, so the unread fields are zero and equal input gives an identical image.
    EmArchiveHeader header{};
    std::memcpy(header.magic, kEmArchiveMagic, sizeof(header.magic));
    header.version = kEmArchiveVersion;
    header.entryCount = static_cast<std::uint32_t>(entries.size());
    header.one = 1;
    image.append(reinterpret_cast<const char*>(&header), sizeof(header));
    std::uint64_t offset = dataStart;
    for (const EmArchiveSource& e : entries) {
        // At most 255 characters pass, which leaves the last byte of the zeroed name field as
        // terminator.
        if (e.name.size() >= sizeof(EmArchiveEntry::name)) {
            if (error != nullptr) *error = "entry name too long: " + e.name;
            image.clear();
            return false;
        }
        EmArchiveEntry record{};
        for (size_t i = 0; i < e.name.size(); ++i)
            record.name[i] = e.name[i] == '/' ? '\\' : e.name[i];
        record.offset = static_cast<std::uint32_t>(offset);
        record.size = static_cast<std::uint32_t>(e.bytes.size());
        image.append(reinterpret_cast<const char*>(&record), sizeof(record));
        // Entries follow each other without gaps: with two entries of 3 and 2 bytes the offsets
        // are 704 and 707.
        offset += e.bytes.size();
    }
    // Must keep the order of the loop above, or the stored offsets would point at other entries'
    // bytes.
    for (const EmArchiveSource& e : entries) image += e.bytes;
    return true;
}

bool EmArchiveCollectFolder(const std::string& folder, std::vector<EmArchiveSource>& entries,
                            std::string* error) {
    namespace fs = std::filesystem;
    entries.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error != nullptr) *error = "not a folder: " + folder;
        return false;
    }
    // An error while listing ends the loop and is reported after it.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = fs::relative(it->path(), folder, ec).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that cannot be opened fails here. An empty one sets the fail bit on `bytes` only,
        // so it becomes an entry of size 0.
        if (!in.good() && !in.eof()) {
            if (error != nullptr) *error = "cannot read " + it->path().string();
            return false;
        }
        entries.push_back(EmArchiveSource{name, bytes.str()});
    }
    if (ec) {
        if (error != nullptr) *error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const EmArchiveSource& a, const EmArchiveSource& b) { return a.name < b.name; });
    return true;
}

}  // namespace Prelk::Eva

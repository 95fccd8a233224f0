// The commit record of a cloud save: building and checking its bytes.
#include "services/save_commit_record.h"

#include <cstring>
#include <set>

#include "engine/em_crc32.h"

namespace Prelk::CsSys {

namespace {

// Builder and parser share this test, so they agree on which entries a record may hold.
bool ValidEntry(const SaveCommitEntry& e) {
    return e.size > 0 && !e.name.empty() && e.name.size() <= kSaveCommitMaxName &&
           e.name.find('\0') == std::string::npos;
}

// insert reports false in second when the name is already in the set.
bool Unique(const std::vector<SaveCommitEntry>& entries) {
    std::set<std::string> names;
    for (const SaveCommitEntry& e : entries) {
        if (!names.insert(e.name).second) return false;
    }
    return true;
}

uint32_t Crc(const uint8_t* bytes, size_t size) {
    return Eva::EmCrc32(bytes, static_cast<int>(size));
}

}  // namespace

std::vector<uint8_t> BuildSaveCommitRecord(const std::vector<SaveCommitEntry>& entries) {
    // The entry limit, with names of at most 260 bytes, keeps the body within 12 + 1024 * 272 =
    // 278540 bytes. An empty list is not refused: it gives a 16-byte record, distinct from the
    // empty result that means failure.
    if (entries.size() > kSaveCommitMaxEntries || !Unique(entries)) return {};
    SaveCommitHeader header{};
    std::memcpy(header.magic, kSaveCommitMagic, sizeof header.magic);
    header.version = kSaveCommitVersion;
    header.count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    for (const SaveCommitEntry& e : entries) {
        if (!ValidEntry(e)) return {};
        const SaveCommitEntryHeader entry{e.size, e.crc, static_cast<uint32_t>(e.name.size())};
        // An offset is kept rather than a pointer, because resize may move the buffer.
        const size_t at = out.size();
        out.resize(at + sizeof entry + e.name.size());
        std::memcpy(out.data() + at, &entry, sizeof entry);
        std::memcpy(out.data() + at + sizeof entry, e.name.data(), e.name.size());
    }
    // Computed before the trailer is added, so the checksum does not cover itself. One entry with
    // a 5-byte name makes a body of 12 + 12 + 5 = 29 bytes and a record of 33.
    const uint32_t crc = Crc(out.data(), out.size());
    const size_t at = out.size();
    out.resize(at + kSaveCommitTrailerBytes);
    std::memcpy(out.data() + at, &crc, sizeof crc);
    return out;
}

bool ParseSaveCommitRecord(const uint8_t* bytes, size_t size, std::vector<SaveCommitEntry>* out) {
    out->clear();
    // The 16-byte minimum also keeps the subtraction below from wrapping.
    if (bytes == nullptr || size < sizeof(SaveCommitHeader) + kSaveCommitTrailerBytes) return false;
    const size_t body = size - kSaveCommitTrailerBytes;
    uint32_t stored = 0;
    // Copied with memcpy because this offset need not be aligned: names have any length.
    std::memcpy(&stored, bytes + body, sizeof stored);
    if (Crc(bytes, body) != stored) return false;
    SaveCommitHeader header{};
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.magic, kSaveCommitMagic, sizeof header.magic) != 0 ||
        header.version != kSaveCommitVersion || header.count > kSaveCommitMaxEntries) {
        return false;
    }
    // Entries are gathered here and moved to the caller only at the end, so a failure midway
    // leaves out empty.
    std::vector<SaveCommitEntry> entries;
    size_t at = sizeof header;
    for (uint32_t i = 0; i < header.count; ++i) {
        // Each length is checked against the bytes left before anything is read with it.
        if (body - at < sizeof(SaveCommitEntryHeader)) return false;
        SaveCommitEntryHeader entry{};
        std::memcpy(&entry, bytes + at, sizeof entry);
        at += sizeof entry;
        // at never passes body, so body - at cannot wrap; comparing the remainder avoids adding an
        // unchecked length to at.
        if (entry.nameLength > kSaveCommitMaxName || body - at < entry.nameLength) return false;
        SaveCommitEntry e;
        e.name.assign(reinterpret_cast<const char*>(bytes + at), entry.nameLength);
        e.size = entry.size;
        e.crc = entry.crc;
        at += entry.nameLength;
        if (!ValidEntry(e)) return false;
        entries.push_back(std::move(e));
    }
    // Bytes left between the last entry and the trailer refuse the record, even when the checksum
    // matches.
    if (at != body || !Unique(entries)) return false;
    *out = std::move(entries);
    return true;
}

}  // namespace Prelk::CsSys

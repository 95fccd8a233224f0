// Readers and writers of the stand-in's cue sheets and wave-data archives.
#include "shim/audio/cue_sheet_format.h"

#include <cstring>
#include <set>

namespace Prelk::AudioKit {

namespace {

bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

// A text [offset, offset + length) inside a block of `blockBytes`, without overflow.
bool TextFits(uint32_t offset, uint32_t length, uint32_t blockBytes) {
    return length <= kCueSheetMaxText && offset <= blockBytes && length <= blockBytes - offset;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

bool ParseCueSheet(const void* data, size_t size, std::vector<Cue>* cues, std::string* error) {
    if (data == nullptr || size < sizeof(CsbHeader)) return Fail(error, "shorter than a header");
    const auto* bytes = static_cast<const uint8_t*>(data);
    CsbHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.magic, "#CSB", 4) != 0) return Fail(error, "not a cue sheet");
    if (header.version != kCsbVersion) return Fail(error, "unknown version");
    if (header.cueCount > kCsbMaxCues) return Fail(error, "too many cues");
    const size_t records = size_t{header.cueCount} * sizeof(CsbCueRecord);
    if (size - sizeof header < records || size - sizeof header - records != header.textBytes)
        return Fail(error, "sizes do not match the image");
    const uint8_t* text = bytes + sizeof header + records;
    std::vector<Cue> out;
    out.reserve(header.cueCount);
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < header.cueCount; ++i) {
        CsbCueRecord record;
        std::memcpy(&record, bytes + sizeof header + i * sizeof record, sizeof record);
        if (record.id > kCsbMaxCueId || !ids.insert(record.id).second)
            return Fail(error, "bad or repeated cue id");
        if ((record.flags & ~kCsbCueLoop) != 0) return Fail(error, "unknown cue flags");
        if (!TextFits(record.nameOffset, record.nameLength, header.textBytes) ||
            !TextFits(record.userDataOffset, record.userDataLength, header.textBytes))
            return Fail(error, "text outside the text block");
        Cue cue;
        cue.id = record.id;
        cue.lengthMs = record.lengthMs;
        cue.loop = (record.flags & kCsbCueLoop) != 0;
        cue.name.assign(reinterpret_cast<const char*>(text + record.nameOffset), record.nameLength);
        cue.userData.assign(reinterpret_cast<const char*>(text + record.userDataOffset),
                            record.userDataLength);
        // Texts are handed out as C strings: an embedded zero would cut them silently.
        if (cue.name.find('\0') != std::string::npos ||
            cue.userData.find('\0') != std::string::npos)
            return Fail(error, "zero inside a text");
        out.push_back(std::move(cue));
    }
    if (cues != nullptr) *cues = std::move(out);
    return true;
}

bool ParseWaveArchive(const void* data, size_t size, std::vector<WaveEntry>* entries,
                      std::string* error) {
    if (data == nullptr || size < sizeof(CpkHeader)) return Fail(error, "shorter than a header");
    const auto* bytes = static_cast<const uint8_t*>(data);
    CpkHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.magic, "#CPK", 4) != 0) return Fail(error, "not a wave archive");
    if (header.version != kCpkVersion) return Fail(error, "unknown version");
    if (header.entryCount > kCpkMaxEntries) return Fail(error, "too many entries");
    const size_t records = size_t{header.entryCount} * sizeof(CpkEntryRecord);
    const size_t rest = size - sizeof header;
    if (rest < records || rest - records < header.textBytes ||
        rest - records - header.textBytes != header.dataBytes)
        return Fail(error, "sizes do not match the image");
    const uint8_t* text = bytes + sizeof header + records;
    const uint8_t* block = text + header.textBytes;
    std::vector<WaveEntry> out;
    out.reserve(header.entryCount);
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        CpkEntryRecord record;
        std::memcpy(&record, bytes + sizeof header + i * sizeof record, sizeof record);
        if (!TextFits(record.nameOffset, record.nameLength, header.textBytes))
            return Fail(error, "name outside the text block");
        if (record.dataOffset > header.dataBytes ||
            record.dataBytes > header.dataBytes - record.dataOffset)
            return Fail(error, "wave outside the data block");
        WaveEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(text + record.nameOffset),
                          record.nameLength);
        if (entry.name.find('\0') != std::string::npos) return Fail(error, "zero inside a name");
        entry.data.assign(block + record.dataOffset, block + record.dataOffset + record.dataBytes);
        out.push_back(std::move(entry));
    }
    if (entries != nullptr) *entries = std::move(out);
    return true;
}

std::vector<uint8_t> WriteCueSheet(const std::vector<Cue>& cues, std::string* error) {
    if (cues.size() > kCsbMaxCues) {
        Fail(error, "too many cues");
        return {};
    }
    std::set<uint32_t> ids;
    std::string text;
    std::vector<CsbCueRecord> records;
    for (const Cue& cue : cues) {
        if (cue.id > kCsbMaxCueId || !ids.insert(cue.id).second) {
            Fail(error, "bad or repeated cue id");
            return {};
        }
        if (cue.name.size() > kCueSheetMaxText || cue.userData.size() > kCueSheetMaxText ||
            cue.name.find('\0') != std::string::npos ||
            cue.userData.find('\0') != std::string::npos) {
            Fail(error, "text too long or holding a zero");
            return {};
        }
        CsbCueRecord record{};
        record.id = cue.id;
        record.lengthMs = cue.lengthMs;
        record.flags = cue.loop ? kCsbCueLoop : 0;
        record.nameOffset = static_cast<uint32_t>(text.size());
        record.nameLength = static_cast<uint32_t>(cue.name.size());
        text += cue.name;
        record.userDataOffset = static_cast<uint32_t>(text.size());
        record.userDataLength = static_cast<uint32_t>(cue.userData.size());
        text += cue.userData;
        records.push_back(record);
    }
    CsbHeader header{};
    std::memcpy(header.magic, "#CSB", 4);
    header.version = kCsbVersion;
    header.cueCount = static_cast<uint32_t>(records.size());
    header.textBytes = static_cast<uint32_t>(text.size());
    std::vector<uint8_t> out;
    Append(out, &header, sizeof header);
    for (const CsbCueRecord& record : records) Append(out, &record, sizeof record);
    Append(out, text.data(), text.size());
    return out;
}

std::vector<uint8_t> WriteWaveArchive(const std::vector<WaveEntry>& entries, std::string* error) {
    if (entries.size() > kCpkMaxEntries) {
        Fail(error, "too many entries");
        return {};
    }
    std::string text;
    std::vector<uint8_t> block;
    std::vector<CpkEntryRecord> records;
    for (const WaveEntry& entry : entries) {
        if (entry.name.size() > kCueSheetMaxText || entry.name.find('\0') != std::string::npos) {
            Fail(error, "name too long or holding a zero");
            return {};
        }
        CpkEntryRecord record{};
        record.nameOffset = static_cast<uint32_t>(text.size());
        record.nameLength = static_cast<uint32_t>(entry.name.size());
        text += entry.name;
        record.dataOffset = static_cast<uint32_t>(block.size());
        record.dataBytes = static_cast<uint32_t>(entry.data.size());
        block.insert(block.end(), entry.data.begin(), entry.data.end());
        records.push_back(record);
    }
    CpkHeader header{};
    std::memcpy(header.magic, "#CPK", 4);
    header.version = kCpkVersion;
    header.entryCount = static_cast<uint32_t>(records.size());
    header.textBytes = static_cast<uint32_t>(text.size());
    header.dataBytes = static_cast<uint32_t>(block.size());
    std::vector<uint8_t> out;
    Append(out, &header, sizeof header);
    for (const CpkEntryRecord& record : records) Append(out, &record, sizeof record);
    Append(out, text.data(), text.size());
    Append(out, block.data(), block.size());
    return out;
}

}  // namespace Prelk::AudioKit

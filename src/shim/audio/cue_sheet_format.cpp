// Readers and writers of the stand-in's cue sheets and wave-data archives.
#include "shim/audio/cue_sheet_format.h"

#include <cmath>
#include <cstring>
#include <set>

namespace Prelk::AudioKit {

namespace {

// Returns false so a reader can reject in one statement; the writers ignore the result and return
// an empty vector instead. A null `error` just loses the message. Nothing here clears an old
// message, so the text means something only after a failure.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

// A text [offset, offset + length) inside a block of `blockBytes`, without overflow.
bool TextFits(uint32_t offset, uint32_t length, uint32_t blockBytes) {
    // Subtracts rather than adding offset and length, whose 32-bit sum could wrap. The offset test
    // must come first, or the subtraction itself would wrap. With a block of 10, offset 8 takes
    // length 2 but not 3, and offset 10 takes only length 0.
    return length <= kCueSheetMaxText && offset <= blockBytes && length <= blockBytes - offset;
}

// Texts are handed out as C strings: an embedded zero would cut them silently.
bool ReadText(const uint8_t* text, uint32_t textBytes, uint32_t offset, uint32_t length,
              std::string* out) {
    // The range is checked before any byte is touched. When an embedded zero is the reason for
    // refusal, `out` has already been overwritten, so callers must drop it on false.
    if (!TextFits(offset, length, textBytes)) return false;
    out->assign(reinterpret_cast<const char*>(text + offset), length);
    return out->find('\0') == std::string::npos;
}

// The writers' counterpart of ReadText: the same length limit and the same ban on zeros, so a text
// that passes here is not refused when read back.
bool GoodText(const std::string& text) {
    return text.size() <= kCueSheetMaxText && text.find('\0') == std::string::npos;
}

// Bounds are inclusive and depend on the target: 4.0 is a valid volume but not a valid pan. An
// unknown target fails whatever the value, so this also validates the target field.
bool AisacInRange(uint32_t target, float value) {
    if (!std::isfinite(value)) return false;
    switch (target) {
        case kAisacVolume:
            return value >= 0.0f && value <= 4.0f;
        case kAisacPan:
            return value >= 0.0f && value <= 1.0f;
        case kAisacPitch:
            return value >= -2400.0f && value <= 2400.0f;
        default:
            return false;
    }
}

// Copies the object's bytes as they lie in memory, with no byte-order conversion, which matches
// how Record reads them. A size of 0 adds nothing.
void Append(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// Copies the record out instead of casting the pointer, since the caller's buffer may have any
// alignment. `T` must be trivially copyable, and the caller must have checked that sizeof(T) bytes
// are there.
template <typename T>
T Record(const uint8_t* at) {
    T record;
    std::memcpy(&record, at, sizeof record);
    return record;
}

// Named waves over a text block and a data block; names unique when `unique`.
bool ReadWaves(const uint8_t* records, uint32_t count, const uint8_t* text, uint32_t textBytes,
               const uint8_t* data, uint32_t dataBytes, bool unique,
               std::vector<WaveEntry>* waves, std::string* error) {
    // The caller has already proved that the record table and both blocks lie inside the image,
    // and has capped `count`, which bounds the reserve below. On failure `waves` keeps the entries
    // read so far, so callers pass a local vector.
    std::set<std::string> names;
    waves->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const auto record = Record<CsbWaveRecord>(records + i * sizeof(CsbWaveRecord));
        WaveEntry entry;
        if (!ReadText(text, textBytes, record.nameOffset, record.nameLength, &entry.name))
            return Fail(error, "wave name outside the text block");
        // The same subtraction form as TextFits. A wave of 0 bytes passes, even at the very end of
        // the data block.
        if (record.dataOffset > dataBytes || record.dataBytes > dataBytes - record.dataOffset)
            return Fail(error, "wave outside the data block");
        // Names go into the set only when `unique` is true; otherwise repeats are kept in record
        // order. An empty name counts like any other, so two unnamed waves collide.
        if (unique && !names.insert(entry.name).second) return Fail(error, "repeated wave name");
        entry.data.assign(data + record.dataOffset, data + record.dataOffset + record.dataBytes);
        waves->push_back(std::move(entry));
    }
    return true;
}

// Lays out texts and wave data as the readers expect them.
class Layout {
public:
    // Appends the text and reports where it went: after a 5-byte name, "jump" gets offset 5 and
    // length 4. Equal texts are stored again each time, not shared. A false result can come after
    // the append, so the layout must then be abandoned, as the writers do.
    bool Text(const std::string& text, uint32_t* offset, uint32_t* length) {
        if (!GoodText(text)) return false;
        *offset = static_cast<uint32_t>(text_.size());
        *length = static_cast<uint32_t>(text.size());
        text_ += text;
        // Keeps the next offset, and the header's final textBytes, within 32 bits.
        return text_.size() <= 0xFFFFFFFFu;
    }
    // The name is stored before the data size is tested, so a refused wave may leave its name
    // behind in the text block.
    bool Wave(const WaveEntry& wave, CsbWaveRecord* record) {
        if (!Text(wave.name, &record->nameOffset, &record->nameLength)) return false;
        if (data_.size() + wave.data.size() > 0xFFFFFFFFu) return false;
        record->dataOffset = static_cast<uint32_t>(data_.size());
        record->dataBytes = static_cast<uint32_t>(wave.data.size());
        data_.insert(data_.end(), wave.data.begin(), wave.data.end());
        return true;
    }
    const std::string& text() const { return text_; }
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::string text_;
    std::vector<uint8_t> data_;
};

}  // namespace

// Checks run from the outside in: header, counts, total size, then each record. Everything is
// built in a local image and moved out at the end, so `sheet` is untouched on failure. It may be
// null to validate only.
bool ParseCueSheetImage(const void* data, size_t size, CueSheetImage* sheet, std::string* error) {
    if (data == nullptr || size < sizeof(CsbHeader)) return Fail(error, "shorter than a header");
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto header = Record<CsbHeader>(bytes);
    if (std::memcmp(header.magic, "#CSB", 4) != 0) return Fail(error, "not a cue sheet");
    if (header.version != kCsbVersion || header.reserved != 0)
        return Fail(error, "unknown version");
    // Must precede the size arithmetic and the reserves. At the limits the header and tables come
    // to 36 + 4096 * (44 + 20 + 16) = 327716 bytes, so the products and sums below cannot
    // overflow.
    if (header.cueCount > kCsbMaxCues || header.aisacCount > kCsbMaxAisac ||
        header.waveCount > kCsbMaxWaves)
        return Fail(error, "too many cues, controls or waves");
    const size_t cueBytes = size_t{header.cueCount} * sizeof(CsbCueRecord);
    const size_t aisacBytes = size_t{header.aisacCount} * sizeof(CsbAisacRecord);
    const size_t waveBytes = size_t{header.waveCount} * sizeof(CsbWaveRecord);
    const size_t tables = sizeof header + cueBytes + aisacBytes + waveBytes;
    // The parts must fill the image exactly, and each subtraction is guarded by the test before
    // it. One cue and nothing else gives tables of 36 + 44 = 80; with 10 text bytes and no data
    // the size must be 90, and 91 is refused.
    if (size < tables || size - tables < header.textBytes ||
        size - tables - header.textBytes != header.dataBytes)
        return Fail(error, "sizes do not match the image");
    // These pointers follow the file order of the parts; they stay within the image only because
    // of the size check above.
    const uint8_t* cueRecords = bytes + sizeof header;
    const uint8_t* aisacRecords = cueRecords + cueBytes;
    const uint8_t* waveRecords = aisacRecords + aisacBytes;
    const uint8_t* text = waveRecords + waveBytes;
    const uint8_t* block = text + header.textBytes;

    CueSheetImage out;
    if (!ReadText(text, header.textBytes, header.nameOffset, header.nameLength, &out.name))
        return Fail(error, "sheet name outside the text block");
    // The whole control table is decoded before the cues, which then copy their slices of it by
    // index. A bad record therefore rejects the image even if no cue refers to it.
    std::vector<AisacMap> aisac;
    aisac.reserve(header.aisacCount);
    for (uint32_t i = 0; i < header.aisacCount; ++i) {
        const auto record = Record<CsbAisacRecord>(aisacRecords + i * sizeof(CsbAisacRecord));
        AisacMap map;
        if (!ReadText(text, header.textBytes, record.controlOffset, record.controlLength,
                      &map.control) ||
            map.control.empty())
            return Fail(error, "AISAC control name outside the text block");
        // Testing the two ends is enough: the values between them lie on a straight line, so they
        // stay inside the same range.
        if (!AisacInRange(record.target, record.valueAt0) ||
            !AisacInRange(record.target, record.valueAt1))
            return Fail(error, "AISAC target or values out of range");
        map.target = record.target;
        map.valueAt0 = record.valueAt0;
        map.valueAt1 = record.valueAt1;
        aisac.push_back(std::move(map));
    }
    out.cues.reserve(header.cueCount);
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < header.cueCount; ++i) {
        const auto record = Record<CsbCueRecord>(cueRecords + i * sizeof(CsbCueRecord));
        // Id 0 is allowed. The set insertion fails on an id already seen, so the second cue with
        // that id rejects the sheet.
        if (record.id > kCsbMaxCueId || !ids.insert(record.id).second)
            return Fail(error, "bad or repeated cue id");
        // Any bit besides the loop flag is refused rather than ignored: flags 0x3 leaves 0x2 after
        // the mask and fails.
        if ((record.flags & ~kCsbCueLoop) != 0) return Fail(error, "unknown cue flags");
        Cue cue;
        cue.id = record.id;
        cue.lengthMs = record.lengthMs;
        cue.loop = (record.flags & kCsbCueLoop) != 0;
        // The wave name is only read, not looked up among the sheet's own waves, because it may
        // name a wave in a bound archive.
        if (!ReadText(text, header.textBytes, record.nameOffset, record.nameLength, &cue.name) ||
            !ReadText(text, header.textBytes, record.userDataOffset, record.userDataLength,
                      &cue.userData) ||
            !ReadText(text, header.textBytes, record.waveOffset, record.waveLength, &cue.wave))
            return Fail(error, "text outside the text block");
        // With 5 records in the table, first 3 and count 2 pass while count 3 fails. First 5 with
        // count 0 is a valid empty slice.
        if (record.aisacFirst > header.aisacCount ||
            record.aisacCount > header.aisacCount - record.aisacFirst)
            return Fail(error, "AISAC records outside their table");
        // The slice is copied, so each cue owns its maps and the local table can go.
        cue.aisac.assign(aisac.begin() + record.aisacFirst,
                         aisac.begin() + record.aisacFirst + record.aisacCount);
        out.cues.push_back(std::move(cue));
    }
    // ReadWaves has already set the message, so only the result is passed on.
    if (!ReadWaves(waveRecords, header.waveCount, text, header.textBytes, block,
                   header.dataBytes, true, &out.waves, error))
        return false;
    if (sheet != nullptr) *sheet = std::move(out);
    return true;
}

// Validates the whole image, waves included, though only the cues are kept; a sheet with a bad
// wave record fails here too.
bool ParseCueSheet(const void* data, size_t size, std::vector<Cue>* cues, std::string* error) {
    CueSheetImage sheet;
    if (!ParseCueSheetImage(data, size, &sheet, error)) return false;
    if (cues != nullptr) *cues = std::move(sheet.cues);
    return true;
}

// Follows the same pattern as the sheet reader: cap the count, match the sizes exactly, then build
// locally, so `entries` changes only on success.
bool ParseWaveArchive(const void* data, size_t size, std::vector<WaveEntry>* entries,
                      std::string* error) {
    if (data == nullptr || size < sizeof(CpkHeader)) return Fail(error, "shorter than a header");
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto header = Record<CpkHeader>(bytes);
    if (std::memcmp(header.magic, "#CPK", 4) != 0) return Fail(error, "not a wave archive");
    if (header.version != kCpkVersion) return Fail(error, "unknown version");
    if (header.entryCount > kCpkMaxEntries) return Fail(error, "too many entries");
    const size_t records = size_t{header.entryCount} * sizeof(CpkEntryRecord);
    // Cannot wrap, as the size was checked against the header above.
    const size_t rest = size - sizeof header;
    if (rest < records || rest - records < header.textBytes ||
        rest - records - header.textBytes != header.dataBytes)
        return Fail(error, "sizes do not match the image");
    const uint8_t* text = bytes + sizeof header + records;
    std::vector<WaveEntry> out;
    // The false argument lets an archive hold several entries of the same name, unlike a sheet's
    // own waves.
    if (!ReadWaves(bytes + sizeof header, header.entryCount, text, header.textBytes,
                   text + header.textBytes, header.dataBytes, false, &out, error))
        return false;
    if (entries != nullptr) *entries = std::move(out);
    return true;
}

// Works in two passes: records are collected while Layout assigns offsets, then the header is
// completed and everything is written out. An empty result clearly means failure, since a written
// sheet has at least its 36-byte header.
std::vector<uint8_t> WriteCueSheetImage(const CueSheetImage& sheet, std::string* error) {
    if (sheet.cues.size() > kCsbMaxCues || sheet.waves.size() > kCsbMaxWaves) {
        Fail(error, "too many cues or waves");
        return {};
    }
    Layout layout;
    // Zero-initialised because the reader insists that `reserved` is 0, and it is not set again
    // below.
    CsbHeader header{};
    if (!layout.Text(sheet.name, &header.nameOffset, &header.nameLength)) {
        Fail(error, "sheet name too long or holding a zero");
        return {};
    }
    std::set<uint32_t> ids;
    std::vector<CsbCueRecord> cues;
    std::vector<CsbAisacRecord> aisac;
    for (const Cue& cue : sheet.cues) {
        if (cue.id > kCsbMaxCueId || !ids.insert(cue.id).second) {
            Fail(error, "bad or repeated cue id");
            return {};
        }
        CsbCueRecord record{};
        record.id = cue.id;
        record.lengthMs = cue.lengthMs;
        record.flags = cue.loop ? kCsbCueLoop : 0;
        if (!layout.Text(cue.name, &record.nameOffset, &record.nameLength) ||
            !layout.Text(cue.userData, &record.userDataOffset, &record.userDataLength) ||
            !layout.Text(cue.wave, &record.waveOffset, &record.waveLength)) {
            Fail(error, "text too long or holding a zero");
            return {};
        }
        // Taken before this cue's controls are appended, so each cue's records form one unbroken
        // run. Cues with 2 and then 1 controls get first 0, count 2 and first 2, count 1.
        record.aisacFirst = static_cast<uint32_t>(aisac.size());
        record.aisacCount = static_cast<uint32_t>(cue.aisac.size());
        for (const AisacMap& map : cue.aisac) {
            CsbAisacRecord a{};
            if (map.control.empty() || !layout.Text(map.control, &a.controlOffset, &a.controlLength) ||
                !AisacInRange(map.target, map.valueAt0) || !AisacInRange(map.target, map.valueAt1)) {
                Fail(error, "AISAC control unnamed or its target or values out of range");
                return {};
            }
            a.target = map.target;
            a.valueAt0 = map.valueAt0;
            a.valueAt1 = map.valueAt1;
            aisac.push_back(a);
        }
        cues.push_back(record);
    }
    // The limit applies to the sum over all cues, known only after the loop: two cues with 2049
    // controls each make 4098 and are refused.
    if (aisac.size() > kCsbMaxAisac) {
        Fail(error, "too many AISAC controls");
        return {};
    }
    std::set<std::string> names;
    std::vector<CsbWaveRecord> waves;
    for (const WaveEntry& wave : sheet.waves) {
        CsbWaveRecord record{};
        // Mirrors the reader's uniqueness rule. The name test comes first, so a repeated wave is
        // not laid out at all.
        if (!names.insert(wave.name).second || !layout.Wave(wave, &record)) {
            Fail(error, "wave name repeated, too long or holding a zero, or waves too large");
            return {};
        }
        waves.push_back(record);
    }
    // Filled in last, when the final counts and block sizes are known. The casts lose nothing, as
    // the limits above and Layout's own checks keep each value within 32 bits.
    std::memcpy(header.magic, "#CSB", 4);
    header.version = kCsbVersion;
    header.cueCount = static_cast<uint32_t>(cues.size());
    header.aisacCount = static_cast<uint32_t>(aisac.size());
    header.waveCount = static_cast<uint32_t>(waves.size());
    header.textBytes = static_cast<uint32_t>(layout.text().size());
    header.dataBytes = static_cast<uint32_t>(layout.data().size());
    std::vector<uint8_t> out;
    // The order of these appends is the format: the reader finds each part by adding up the sizes
    // of those before it, so a change here needs the same change in ParseCueSheetImage.
    Append(out, &header, sizeof header);
    for (const CsbCueRecord& record : cues) Append(out, &record, sizeof record);
    for (const CsbAisacRecord& record : aisac) Append(out, &record, sizeof record);
    for (const CsbWaveRecord& record : waves) Append(out, &record, sizeof record);
    Append(out, layout.text().data(), layout.text().size());
    Append(out, layout.data().data(), layout.data().size());
    return out;
}

// Writes a sheet with an empty name and no waves of its own, so the data block is empty and a
// cue's wave name has nothing in the sheet to match.
std::vector<uint8_t> WriteCueSheet(const std::vector<Cue>& cues, std::string* error) {
    CueSheetImage sheet;
    sheet.cues = cues;
    return WriteCueSheetImage(sheet, error);
}

// Entries keep their order, and repeated names are written as they are, which ParseWaveArchive
// accepts. As with sheets, an empty result means failure, because even an archive without entries
// has a 20-byte header.
std::vector<uint8_t> WriteWaveArchive(const std::vector<WaveEntry>& entries, std::string* error) {
    if (entries.size() > kCpkMaxEntries) {
        Fail(error, "too many entries");
        return {};
    }
    Layout layout;
    std::vector<CpkEntryRecord> records;
    for (const WaveEntry& entry : entries) {
        CpkEntryRecord record{};
        if (!layout.Wave(entry, &record)) {
            Fail(error, "name too long or holding a zero, or waves too large");
            return {};
        }
        records.push_back(record);
    }
    CpkHeader header{};
    std::memcpy(header.magic, "#CPK", 4);
    header.version = kCpkVersion;
    header.entryCount = static_cast<uint32_t>(records.size());
    header.textBytes = static_cast<uint32_t>(layout.text().size());
    header.dataBytes = static_cast<uint32_t>(layout.data().size());
    std::vector<uint8_t> out;
    // Header, records, text, data: the order ParseWaveArchive relies on to locate the blocks.
    Append(out, &header, sizeof header);
    for (const CpkEntryRecord& record : records) Append(out, &record, sizeof record);
    Append(out, layout.text().data(), layout.text().size());
    Append(out, layout.data().data(), layout.data().size());
    return out;
}

}  // namespace Prelk::AudioKit

// Signal-table file: the one check at load and the in-place readers.
#include "battle/world/vfx/vfx_bvs.h"

#include <cmath>

namespace Prelk::Game::Battle::Vfx {

namespace {

// Walks a file from its start; every position is a byte count from the start.
class FileCheck {
public:
    // Checks a signal-table file once in full, then serves its records in place by offset
    // arithmetic. ValidateBvs takes the header first, then the three tables, then what hangs off
    // their rows, with FileCheck testing each range and keeping the reason for a refusal. The
    // readers after it repeat the null, count and zero-offset tests but do not know the file's
    // size, so they must be given a file that has passed. Their results point into the file's
    // bytes, which must stay alive and unmoved while those pointers are used.
    FileCheck(const uint8_t* data, std::size_t size, std::string* why)
        : data_(data), size_(size), why_(why) {}

    // True when `count` items of `bytes` each fit at `position` on a 4-byte boundary.
    bool Fits(int64_t position, int64_t count, std::size_t bytes, const std::string& what) {
        // The position is proved to lie within the file before it is subtracted, so the unsigned
        // difference cannot wrap. In a file of 128 bytes, one 48-byte row at 96 is refused because
        // only 32 bytes remain. The count must not be negative; callers rule that out first.
        if (position < 0 || position % 4 != 0 || static_cast<uint64_t>(position) > size_ ||
            static_cast<uint64_t>(count) * bytes > size_ - static_cast<uint64_t>(position))
            return Fail(what + " lies outside the file");
        return true;
    }
    // Always false, so a check can return it directly; the reason is dropped when the caller
    // passed no string.
    bool Fail(const std::string& reason) {
        if (why_ != nullptr) *why_ = reason;
        return false;
    }
    template <class T>
    const T* At(int64_t position) const {
        // Call only after Fits has accepted the range. ValidateBvs requires the base to be 4-byte
        // aligned, and with positions that are multiples of 4 every structure read here is aligned
        // too.
        return reinterpret_cast<const T*>(data_ + position);
    }
    int64_t PositionOf(const void* p) const { return static_cast<const uint8_t*>(p) - data_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::string* why_;
};

std::string Name(const char* what, int64_t index) {
    return std::string(what) + " " + std::to_string(index);
}

// Counts below zero are empty arrays.
int64_t CountOf(int16_t count) {
    return count > 0 ? count : 0;
}

bool CheckRecord(FileCheck& file, int64_t at, const std::string& what) {
    // The record itself must fit before its counts and offsets are read.
    if (!file.Fits(at, 1, sizeof(EffectRecord), what)) return false;
    const auto* record = file.At<EffectRecord>(at);
    // A count of zero or less skips the test, whatever the offset says. When Fits refuses the
    // array it has already stored its reason, so a new one is written just for the missing offset.
    if (record->KeyCount > 0 &&
        (record->KeyOffset == 0 || !file.Fits(at + record->KeyOffset, record->KeyCount,
                                              sizeof(TimelineKey), what + "'s time-line keys")))
        return record->KeyOffset == 0 ? file.Fail(what + " has keys but no key array") : false;
    if (record->EventCount > 0 &&
        (record->EventOffset == 0 || !file.Fits(at + record->EventOffset, record->EventCount,
                                                sizeof(EffectEvent), what + "'s events")))
        return record->EventOffset == 0 ? file.Fail(what + " has events but no event array")
                                        : false;
    return true;
}

bool CheckFade(FileCheck& file, int64_t at, const std::string& what) {
    if (!file.Fits(at, 1, sizeof(ColorFadeBlock), what)) return false;
    const auto* block = file.At<ColorFadeBlock>(at);
    if (block->KeyCount <= 0 || block->KeyOffset == 0) return true;  // a block without keys
    // Key positions count from the block, not from the signal row that holds it.
    const int64_t keys = at + block->KeyOffset;
    if (!file.Fits(keys, block->KeyCount, sizeof(ColorFadeKey), what + "'s keys")) return false;
    for (int64_t k = 0; k < block->KeyCount; ++k) {
        const float duration = file.At<ColorFadeKey>(keys)[k].Duration;
        // The isfinite test is needed because a NaN passes both comparisons. The upper limit keeps
        // the duration within a signed 16.16 value: 32767 * 65536 is 2147418112, just below 2^31.
        if (!std::isfinite(duration) || duration < 0.0f || duration > kFadeKeyLongest)
            return file.Fail(what + " key " + std::to_string(k) + " lasts " +
                             std::to_string(duration) + " frames");
    }
    return true;
}

// An entry array of a signal or variant row: each entry names a row of the effect table.
bool CheckEntries(FileCheck& file, int64_t row, int16_t count, int32_t offset,
                  const BVS_HEADER* header, const std::string& what) {
    if (count <= 0) return true;
    if (offset == 0) return file.Fail(what + " has entries but no entry array");
    const int64_t entries = row + offset;
    if (!file.Fits(entries, count, sizeof(SignalEntry), what + "'s entries")) return false;
    const int64_t table = header->EffectOffset;
    // With no effect rows the table offset was never checked, so an entry that names a row is
    // refused before that offset matters.
    const int64_t rows = CountOf(header->EffectCount);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = entries + i * static_cast<int64_t>(sizeof(SignalEntry));
        const int32_t target = file.At<SignalEntry>(at)->RowOffset;
        if (target == 0) continue;
        // The target counts from the entry itself and may be negative. With a table of 2 rows at
        // 32 (bytes 32 to 127), an entry at 176 with target -96 gives 80, which is row 1. A
        // position of 128 is past the table, and 84 fails the remainder test because it falls
        // inside a row. The entry's RecordIndex is left to GetRecord, which tests it on reading.
        const int64_t position = at + target;
        if (rows == 0 || position < table ||
            position >= table + rows * static_cast<int64_t>(kBvsRowSize) ||
            (position - table) % static_cast<int64_t>(kBvsRowSize) != 0)
            return file.Fail(what + " entry " + std::to_string(i) +
                             " names no row of the effect table");
    }
    return true;
}

template <class T>
const T* Table(const BVS_HEADER* file, int16_t count, uint32_t offset) {
    // Header offsets are unsigned and count from the file start; an empty table gives null
    // whatever its offset.
    if (file == nullptr || count <= 0 || offset == 0) return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(file) + offset);
}

template <class T>
const T* Offset(const void* base, int32_t offset) {
    // Resolves a signed offset from the structure that holds it, so base must be the record inside
    // the file. A copy of the record elsewhere would give a wrong address.
    return reinterpret_cast<const T*>(static_cast<const uint8_t*>(base) + offset);
}

}  // namespace

bool ValidateBvs(const uint8_t* data, std::size_t size, std::string* why) {
    FileCheck file(data, size, why);
    // Comes before any read, since the header is accessed through a cast pointer that needs this
    // alignment.
    if (data == nullptr || reinterpret_cast<uintptr_t>(data) % 4 != 0)
        return file.Fail("the file's bytes are not on a 4-byte boundary");
    if (!file.Fits(0, 1, sizeof(BVS_HEADER), "the header")) return false;
    const auto* header = file.At<BVS_HEADER>(0);
    struct Table {
        const char* name;
        int16_t count;
        uint32_t offset;
    };
    const Table tables[] = {{"signal table", header->SignalCount, header->SignalOffset},
                            {"variant table", header->VariantCount, header->VariantOffset},
                            {"effect table", header->EffectCount, header->EffectOffset}};
    // All three tables are checked before any row is read, because the signal and variant entries
    // are compared with the effect table's bounds.
    for (const Table& table : tables) {
        // An empty table may carry any offset; CountOf turns its count into 0, so the row loops
        // below skip it.
        if (table.count <= 0) continue;
        if (table.offset == 0) return file.Fail(std::string("the ") + table.name + " is absent");
        if (!file.Fits(table.offset, table.count, kBvsRowSize, std::string("the ") + table.name))
            return false;
    }
    for (int64_t r = 0; r < CountOf(header->EffectCount); ++r) {
        // Row r starts r * 48 bytes into the table: with the table at 32, row 2 is at 128.
        const int64_t at = header->EffectOffset + r * static_cast<int64_t>(kBvsRowSize);
        const auto* row = file.At<EffectRow>(at);
        if (row->RecordCount <= 0) continue;
        if (row->RecordOffset == 0) return file.Fail(Name("effect row", r) + " has no records");
        // Records lie 48 bytes apart from RecordOffset, which counts from the row. For a row at 80
        // with offset 200, record 2 is at 80 + 200 + 96 = 376.
        for (int64_t i = 0; i < row->RecordCount; ++i)
            if (!CheckRecord(file, at + row->RecordOffset + i * 48,
                             Name("effect row", r) + Name(" record", i)))
                return false;
    }
    for (int64_t r = 0; r < CountOf(header->SignalCount); ++r) {
        const int64_t at = header->SignalOffset + r * static_cast<int64_t>(kBvsRowSize);
        const auto* row = file.At<SignalRecord>(at);
        if (!CheckEntries(file, at, row->EntryCount, row->EntryOffset, header,
                          Name("signal row", r)))
            return false;
        // The fade block is optional, and its offset counts from the signal row, as the entry
        // offset does.
        if (row->ColorFadeOffset != 0 &&
            !CheckFade(file, at + row->ColorFadeOffset, Name("signal row", r) + "'s colour fade"))
            return false;
    }
    for (int64_t r = 0; r < CountOf(header->VariantCount); ++r) {
        const int64_t at = header->VariantOffset + r * static_cast<int64_t>(kBvsRowSize);
        const auto* row = file.At<VariantRecord>(at);
        if (!CheckEntries(file, at, row->EntryCount, row->EntryOffset, header,
                          Name("variant row", r)))
            return false;
    }
    return true;
}

// Null also means an empty table; otherwise the result is the first of SignalCount rows.
const SignalRecord* GetSignalTable(const BVS_HEADER* file) {
    return file != nullptr ? Table<SignalRecord>(file, file->SignalCount, file->SignalOffset)
                           : nullptr;
}

const VariantRecord* GetVariantTable(const BVS_HEADER* file) {
    return file != nullptr ? Table<VariantRecord>(file, file->VariantCount, file->VariantOffset)
                           : nullptr;
}

const EffectRow* GetEffectTable(const BVS_HEADER* file) {
    return file != nullptr ? Table<EffectRow>(file, file->EffectCount, file->EffectOffset)
                           : nullptr;
}

const SignalRecord* FindSignal(const BVS_HEADER* file, uint16_t number) {
    const SignalRecord* table = GetSignalTable(file);
    if (table == nullptr) return nullptr;
    // The stored number is signed, so it is cast before comparing: 0xC000 is held as -16384 and
    // would never equal 49152 after promotion to int. A non-null table implies a positive count.
    for (int32_t i = 0; i < file->SignalCount; ++i)
        if (static_cast<uint16_t>(table[i].Signal) == number) return &table[i];
    return nullptr;
}

const VariantRecord* FindVariant(const BVS_HEADER* file, uint16_t number) {
    const VariantRecord* table = GetVariantTable(file);
    if (table == nullptr) return nullptr;
    // Same cast as in FindSignal; among duplicate numbers the lowest row wins.
    for (int32_t i = 0; i < file->VariantCount; ++i)
        if (static_cast<uint16_t>(table[i].Variant) == number) return &table[i];
    return nullptr;
}

const EffectRow* FindEffectRow(const BVS_HEADER* file, uint32_t resourceId) {
    const EffectRow* table = GetEffectTable(file);
    if (table == nullptr) return nullptr;
    // Searching from the end lets the last duplicate win: if rows 0 and 3 share an id, row 3 is
    // returned.
    for (int32_t i = file->EffectCount - 1; i >= 0; --i)
        if (table[i].ResourceId == resourceId) return &table[i];
    return nullptr;
}

// Gives the first entry of the array; the caller must stay below the record's EntryCount.
const SignalEntry* GetEntries(const SignalRecord* record) {
    if (record == nullptr || record->EntryCount <= 0 || record->EntryOffset == 0) return nullptr;
    return Offset<SignalEntry>(record, record->EntryOffset);
}

const SignalEntry* GetEntries(const VariantRecord* record) {
    if (record == nullptr || record->EntryCount <= 0 || record->EntryOffset == 0) return nullptr;
    return Offset<SignalEntry>(record, record->EntryOffset);
}

// A block without keys is still returned; GetKeys then gives null for it.
const ColorFadeBlock* GetColorFadeBlock(const SignalRecord* record) {
    if (record == nullptr || record->ColorFadeOffset == 0) return nullptr;
    return Offset<ColorFadeBlock>(record, record->ColorFadeOffset);
}

const EffectRow* GetRow(const SignalEntry* entry) {
    if (entry == nullptr || entry->RowOffset == 0) return nullptr;
    return Offset<EffectRow>(entry, entry->RowOffset);
}

// A zero or negative RecordCount rejects every index, so an entry's RecordIndex can be passed in
// unchecked. The pointer steps by whole records, the same 48 bytes that ValidateBvs used.
const EffectRecord* GetRecord(const EffectRow* row, int32_t index) {
    if (row == nullptr || row->RecordOffset == 0 || index < 0 || index >= row->RecordCount)
        return nullptr;
    return Offset<EffectRecord>(row, row->RecordOffset) + index;
}

// Null when the record has no events, so the caller needs no separate test of the offset; the
// array holds EventCount events.
const EffectEvent* GetEvents(const EffectRecord* record) {
    if (record == nullptr || record->EventCount <= 0 || record->EventOffset == 0) return nullptr;
    return Offset<EffectEvent>(record, record->EventOffset);
}

const TimelineKey* GetKeys(const EffectRecord* record) {
    if (record == nullptr || record->KeyCount <= 0 || record->KeyOffset == 0) return nullptr;
    return Offset<TimelineKey>(record, record->KeyOffset);
}

// Uses the same conditions under which CheckFade skips the keys, so keys that were not checked are
// never handed out.
const ColorFadeKey* GetKeys(const ColorFadeBlock* block) {
    if (block == nullptr || block->KeyCount <= 0 || block->KeyOffset == 0) return nullptr;
    return Offset<ColorFadeKey>(block, block->KeyOffset);
}

}  // namespace Prelk::Game::Battle::Vfx

// Signal-table file writer.
#include "battle/world/vfx/vfx_bvs_writer.h"

#include <cstring>

namespace Prelk::Game::Battle::Vfx {

namespace {

// Serialises a BvsSource into one contiguous byte string, tables first and the data they point at
// after them. Out is the growing buffer; its appends answer byte positions rather than pointers,
// because a later append may move the storage. WriteBvs reserves the header and three row tables
// so that their positions are known, then appends records, entries and fades and copies each
// finished row back into its reserved slot. Header offsets count from the start of the file, while
// offsets inside rows, records, entries and fade blocks count from the structure that holds them.
class Out {
public:
    // Appends the bytes of `value` on a 4-byte boundary; answers their position.
    template <class T>
    std::size_t Put(const T& value) {
        return PutBytes(&value, sizeof(T));
    }
    std::size_t PutBytes(const void* bytes, std::size_t size) {
        // Rounds the current size up to a multiple of four and fills the gap with zeros: 5 becomes
        // 8, while 8 stays 8. The position is taken after this padding, so it names the data and
        // not the gap.
        bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}, '\0');
        const std::size_t at = bytes_.size();
        bytes_.append(static_cast<const char*>(bytes), size);
        return at;
    }
    // Appends zeroed space to be filled later through Write. A size of 0 still answers an aligned
    // position, so callers test for an empty list before storing it as an offset.
    std::size_t Reserve(std::size_t size) {
        bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}, '\0');
        const std::size_t at = bytes_.size();
        bytes_.resize(at + size, '\0');
        return at;
    }
    template <class T>
    T* At(std::size_t position) {
        // The pointer lasts only until the buffer next grows, since growing can reallocate the
        // string.
        return reinterpret_cast<T*>(bytes_.data() + position);
    }
    template <class T>
    void Write(std::size_t position, const T& value) {
        std::memcpy(bytes_.data() + position, &value, sizeof(T));
    }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Subtracts in signed 64-bit so that a target lying before its holder gives a negative offset: to
// 96 and from 400 yield -304.
int32_t Relative(std::size_t to, std::size_t from) {
    return static_cast<int32_t>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

}  // namespace

std::string WriteBvs(const BvsSource& source) {
    Out out;
    BVS_HEADER header{};
    header.SignalCount = static_cast<int16_t>(source.signals.size());
    header.VariantCount = static_cast<int16_t>(source.variants.size());
    header.EffectCount = static_cast<int16_t>(source.rows.size());
    out.Put(header);
    const std::size_t signals = out.Reserve(source.signals.size() * kBvsRowSize);
    const std::size_t variants = out.Reserve(source.variants.size() * kBvsRowSize);
    const std::size_t rows = out.Reserve(source.rows.size() * kBvsRowSize);
    // The header went into an empty buffer, so it sits at position 0. The pointer is taken after
    // the three reservations and used before anything else is appended.
    auto* written = out.At<BVS_HEADER>(0);
    written->SignalOffset = source.signals.empty() ? 0 : static_cast<uint32_t>(signals);
    written->VariantOffset = source.variants.empty() ? 0 : static_cast<uint32_t>(variants);
    written->EffectOffset = source.rows.empty() ? 0 : static_cast<uint32_t>(rows);

    for (std::size_t r = 0; r < source.rows.size(); ++r) {
        const BvsRowSource& rowSource = source.rows[r];
        const std::size_t rowAt = rows + r * kBvsRowSize;
        EffectRow row{};
        row.ResourceId = rowSource.resourceId;
        row.RecordCount = static_cast<int16_t>(rowSource.records.size());
        const std::size_t records = out.Reserve(rowSource.records.size() * sizeof(EffectRecord));
        row.RecordOffset = rowSource.records.empty() ? 0 : Relative(records, rowAt);
        out.Write(rowAt, row);
        for (std::size_t i = 0; i < rowSource.records.size(); ++i) {
            const BvsRecordSource& recordSource = rowSource.records[i];
            const std::size_t recordAt = records + i * sizeof(EffectRecord);
            EffectRecord record = recordSource.record;
            record.KeyCount = static_cast<int16_t>(recordSource.keys.size());
            record.EventCount = static_cast<int16_t>(recordSource.events.size());
            // Clears any offsets copied in with the source record, so an empty list leaves 0 and
            // not a stale value.
            record.KeyOffset = 0;
            record.EventOffset = 0;
            if (!recordSource.keys.empty())
                record.KeyOffset = Relative(
                    out.PutBytes(recordSource.keys.data(), recordSource.keys.size() * 32), recordAt);
            if (!recordSource.events.empty())
                record.EventOffset =
                    Relative(out.PutBytes(recordSource.events.data(), recordSource.events.size() * 32),
                             recordAt);
            out.Write(recordAt, record);
        }
    }

    // Lays out one entry array and answers its offset from the row at rowAt, or 0 without touching
    // the buffer when there are no entries. Signals and variants share it. Effect rows already
    // have positions by now, so an entry can point back to them.
    auto putEntries = [&](const std::vector<BvsEntrySource>& entries, std::size_t rowAt) {
        if (entries.empty()) return int32_t{0};
        const std::size_t at = out.Reserve(entries.size() * sizeof(SignalEntry));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const BvsEntrySource& entrySource = entries[i];
            const std::size_t entryAt = at + i * sizeof(SignalEntry);
            SignalEntry entry{};
            // An index outside the table leaves RowOffset at its initial 0. A valid one gives a
            // negative offset, because the effect table lies before the entries.
            if (entrySource.row >= 0 && static_cast<std::size_t>(entrySource.row) < source.rows.size())
                entry.RowOffset =
                    Relative(rows + static_cast<std::size_t>(entrySource.row) * kBvsRowSize, entryAt);
            entry.RecordIndex = entrySource.recordIndex;
            entry.Attachment = entrySource.attachment;
            entry.Chance = entrySource.chance;
            out.Write(entryAt, entry);
        }
        return Relative(at, rowAt);
    };

    for (std::size_t s = 0; s < source.signals.size(); ++s) {
        const BvsSignalSource& signalSource = source.signals[s];
        const std::size_t rowAt = signals + s * kBvsRowSize;
        SignalRecord row{};
        row.Signal = signalSource.signal;
        row.Flags = signalSource.flags;
        row.OverlayLength = signalSource.overlayLength;
        row.EntryCount = static_cast<int16_t>(signalSource.entries.size());
        row.EntryOffset = putEntries(signalSource.entries, rowAt);
        if (signalSource.fade) {
            ColorFadeBlock block = signalSource.fade->block;
            // The block is reserved ahead of its keys, so its position is known when the key
            // offset is measured from it.
            const std::size_t blockAt = out.Reserve(sizeof(ColorFadeBlock));
            block.KeyCount = static_cast<int16_t>(signalSource.fade->keys.size());
            block.KeyOffset = 0;
            if (!signalSource.fade->keys.empty())
                block.KeyOffset =
                    Relative(out.PutBytes(signalSource.fade->keys.data(),
                                          signalSource.fade->keys.size() * sizeof(ColorFadeKey)),
                             blockAt);
            out.Write(blockAt, block);
            row.ColorFadeOffset = Relative(blockAt, rowAt);
        }
        out.Write(rowAt, row);
    }
    for (std::size_t v = 0; v < source.variants.size(); ++v) {
        const BvsVariantSource& variantSource = source.variants[v];
        const std::size_t rowAt = variants + v * kBvsRowSize;
        VariantRecord row{};
        row.Variant = variantSource.variant;
        row.FollowUpBase = variantSource.followUpBase;
        row.EntryCount = static_cast<int16_t>(variantSource.entries.size());
        row.EntryOffset = putEntries(variantSource.entries, rowAt);
        out.Write(rowAt, row);
    }
    return out.Take();
}

}  // namespace Prelk::Game::Battle::Vfx

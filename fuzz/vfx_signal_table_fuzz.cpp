// Fuzzes the signal-table files of the effect banks: arbitrary bytes checked as the loader checks
// them; an accepted file is then read everywhere the effects read it in place (every signal and
// variant row's entries, their rows and records, the records' events and keys, the colour-fade
// blocks and their keys, the searches) and every structure must lie inside the file. The colour
// fades of the accepted blocks are run for a while, retriggered and released, which must end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/world/vfx/vfx_bvs.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk::Game::Battle;
using namespace Prelk::Game::Battle::Vfx;
using Prelk::Fuzz::Check;

const uint8_t* gData = nullptr;
std::size_t gSize = 0;

template <class T>
void CheckInside(const T* p, int64_t count = 1) {
    if (p == nullptr || count <= 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(p);
    Check(bytes >= gData);
    const auto at = static_cast<std::size_t>(bytes - gData);
    Check(at % 4 == 0);
    Check(at <= gSize && static_cast<std::size_t>(count) * sizeof(T) <= gSize - at);
}

void WalkRecord(const EffectRecord* record) {
    CheckInside(record);
    if (record == nullptr) return;
    CheckInside(GetEvents(record), record->EventCount);
    CheckInside(GetKeys(record), record->KeyCount);
    if (const EffectEvent* events = GetEvents(record))
        for (int32_t i = 0; i < record->EventCount; ++i) (void)events[i].Argument;
}

template <class Row>
void WalkEntries(const Row* row) {
    const SignalEntry* entries = GetEntries(row);
    CheckInside(entries, row->EntryCount);
    if (entries == nullptr) return;
    for (int32_t i = 0; i < row->EntryCount; ++i) {
        const EffectRow* target = GetRow(&entries[i]);
        CheckInside(target);
        if (target == nullptr) continue;
        WalkRecord(GetRecord(target, entries[i].RecordIndex));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The loader hands over 4-byte aligned bytes, exactly the file's.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    if (size > 0) std::memcpy(words.data(), data, size);
    gData = reinterpret_cast<const uint8_t*>(words.data());
    gSize = size;
    std::string why;
    if (!ValidateBvs(gData, gSize, &why)) {
        Check(!why.empty());
        return 0;
    }
    const auto* header = reinterpret_cast<const BVS_HEADER*>(gData);
    std::vector<const ColorFadeBlock*> fades;
    if (const SignalRecord* signals = GetSignalTable(header)) {
        CheckInside(signals, header->SignalCount);
        for (int32_t i = 0; i < header->SignalCount; ++i) {
            WalkEntries(&signals[i]);
            const ColorFadeBlock* fade = GetColorFadeBlock(&signals[i]);
            CheckInside(fade);
            if (fade == nullptr) continue;
            CheckInside(GetKeys(fade), fade->KeyCount);
            fades.push_back(fade);
            Check(FindSignal(header, static_cast<uint16_t>(signals[i].Signal)) <= &signals[i]);
        }
    }
    if (const VariantRecord* variants = GetVariantTable(header)) {
        CheckInside(variants, header->VariantCount);
        for (int32_t i = 0; i < header->VariantCount; ++i) {
            WalkEntries(&variants[i]);
            Check(FindVariant(header, static_cast<uint16_t>(variants[i].Variant)) <= &variants[i]);
        }
    }
    if (const EffectRow* rows = GetEffectTable(header)) {
        CheckInside(rows, header->EffectCount);
        for (int32_t i = 0; i < header->EffectCount; ++i) {
            for (int32_t r = 0; r < rows[i].RecordCount; ++r) WalkRecord(GetRecord(&rows[i], r));
            Check(FindEffectRow(header, rows[i].ResourceId) >= &rows[i]);
        }
    }
    // Every fade of the file on one player, advanced, retriggered and released.
    ColorFade fade(0);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (const ColorFadeBlock* block : fades) fade.Request(block);
        for (int32_t frame = 0; frame < 8; ++frame) {
            fade.Update();
            ColorFadeOutput out{};
            (void)fade.GetCurrent(&out);
        }
        fade.ReleaseHolds(3);
    }
    return 0;
}

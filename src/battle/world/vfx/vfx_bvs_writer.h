// Writes a signal-table file from its parts: the tools' compiler and the tests build banks'
// behaviour files through it. Rows are referenced by their index in the effect table; the
// writer lays out the header, the three tables, then every row's records with their keys and
// events, then the entry arrays and the colour-fade blocks with their keys, all on 4-byte
// boundaries. Uninterpreted bytes are written as zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bvs.h"

namespace Prelk::Game::Battle::Vfx {

struct BvsRecordSource {
    EffectRecord record{};  // counts and offsets are filled in by the writer
    std::vector<EffectEvent> events;
    std::vector<TimelineKey> keys;
};

struct BvsRowSource {
    uint32_t resourceId = 0;
    std::vector<BvsRecordSource> records;
};

struct BvsEntrySource {
    int32_t row = -1;  // index into the effect rows; -1 writes a row offset of 0
    int16_t recordIndex = 0;
    int16_t attachment = -1;
    float chance = 1.0f;
};

struct BvsFadeSource {
    ColorFadeBlock block{};  // key count and offset are filled in by the writer
    std::vector<ColorFadeKey> keys;
};

struct BvsSignalSource {
    int16_t signal = 0;
    uint16_t flags = 0;
    int16_t overlayLength = 0;
    std::vector<BvsEntrySource> entries;
    std::optional<BvsFadeSource> fade;
};

struct BvsVariantSource {
    int16_t variant = 0;
    uint16_t followUpBase = 0;
    std::vector<BvsEntrySource> entries;
};

struct BvsSource {
    std::vector<BvsSignalSource> signals;
    std::vector<BvsVariantSource> variants;
    std::vector<BvsRowSource> rows;
};

// The file's bytes; an entry naming a row outside the rows is written with row offset 0.
std::string WriteBvs(const BvsSource& source);

}  // namespace Prelk::Game::Battle::Vfx

// The signal-table file of an effect bank (".vfx.bvs"): a 32-byte header naming three tables of
// 48-byte rows (signals, variants, effects), the 16-byte entries of signal and variant rows, the
// 48-byte effect records with their 32-byte events and time-line keys, and the colour-fade
// blocks with their 64-byte keys. The records are used in place, so the whole file is checked
// once when it arrives: every count, offset and array must lie inside the file on a 4-byte
// boundary, every entry must name a row of the effect table (or none), and every fade key must
// last a finite number of frames that fits the fades' 16.16 clock. A file that fails is refused
// with its reason and fails its bank's load.
//
// Offsets in the header count from the file start; every other offset counts from the start of
// the structure that holds it and may point backwards (it is a signed 32-bit byte count), 0
// meaning absent. Negative counts mean empty tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/resource/battle_resource.h"

namespace Prelk::Game::Battle {

struct BVS_HEADER {
    uint8_t Reserved[12];
    int16_t SignalCount;
    int16_t VariantCount;
    int16_t EffectCount;
    int16_t Padding;
    uint32_t SignalOffset;
    uint32_t VariantOffset;
    uint32_t EffectOffset;
};
static_assert(sizeof(BVS_HEADER) == 32);

}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle::Vfx {

inline constexpr std::size_t kBvsRowSize = 48;

// Signal-row flags.
inline constexpr uint16_t kSignalPlayWhileOccupied = 0x1;
inline constexpr uint16_t kSignalPoseOverlay = 0x2;
inline constexpr uint16_t kSignalAllowAfterimage = 0x4;

struct SignalEntry {
    int32_t RowOffset;  // to the EffectRow, from the entry; 0 ends the play
    int16_t RecordIndex;
    int16_t Attachment;
    float Chance;
    uint32_t Reserved;
};
static_assert(sizeof(SignalEntry) == 16);

struct SignalRecord {
    uint8_t Reserved[32];
    int16_t Signal;
    uint16_t Flags;
    int16_t OverlayLength;  // frames
    int16_t EntryCount;
    int32_t ColorFadeOffset;  // from the record
    int32_t EntryOffset;      // from the record
};
static_assert(sizeof(SignalRecord) == 48);

struct VariantRecord {
    uint8_t Reserved[32];
    int16_t Variant;
    uint16_t FollowUpBase;  // 0 none
    uint8_t Reserved2[6];
    int16_t EntryCount;
    int32_t EntryOffset;
};
static_assert(sizeof(VariantRecord) == 48);

struct EffectRow {
    uint8_t Reserved[32];
    uint32_t ResourceId;
    uint8_t Reserved2[6];
    int16_t RecordCount;
    int32_t RecordOffset;  // from the row
};
static_assert(sizeof(EffectRow) == 48);

// An effect's behaviour: flag word, how it attaches, orients, ends and drives a time line.
struct EffectRecord {
    uint32_t Flags;
    int8_t AttachKind;
    uint8_t OrientationMode;
    uint8_t EndKind;
    uint8_t TimelineKind;
    int16_t LightAnimation;  // negative none
    int16_t HoldAnimation;
    uint16_t Reserved;
    uint8_t SortSubGroup;
    uint8_t BlendKind;
    float DepthOffset;
    uint8_t Reserved2[16];
    int16_t KeyCount;
    int16_t EventCount;
    int32_t KeyOffset;    // from the record
    int32_t EventOffset;  // from the record
};
static_assert(sizeof(EffectRecord) == 48);

inline constexpr int32_t kEventStartEffect = 0;
inline constexpr int32_t kEventSendSignal = 1;
inline constexpr int32_t kEventPlayVariant = 2;
// Event times of the stop and removal events.
inline constexpr float kEventTimeStop = -1.0f;
inline constexpr float kEventTimeRemove = -2.0f;

struct EffectEvent {
    float Time;         // frames of effect time
    uint32_t Argument;  // a resource id, or a signal or variant number in the low half
    int32_t Action;
    uint8_t Reserved[20];
};
static_assert(sizeof(EffectEvent) == 32);

struct TimelineKey {
    float Time;
    float Values[7];  // a1..a7; kind 6 keeps bytes and words in them
};
static_assert(sizeof(TimelineKey) == 32);

// Colour-fade flags.
inline constexpr uint32_t kFadeBoostAdd = 0x1;
inline constexpr uint32_t kFadeBoostSubtract = 0x2;
inline constexpr uint32_t kFadeFollowTimeScale = 0x10;
inline constexpr uint32_t kFadeInterpolate = 0x100;
inline constexpr uint32_t kFadeLoop = 0x200;
inline constexpr uint32_t kFadeHold = 0x400;
inline constexpr uint32_t kFadePersistent = 0x1000000;
// Colour-fade key flags.
inline constexpr uint32_t kFadeKeyKeepAlpha = 0x1;
inline constexpr uint32_t kFadeKeyHold = 0x2;
inline constexpr uint32_t kFadeKeyOutputA = 0x100;
inline constexpr uint32_t kFadeKeyOutputB = 0x200;
inline constexpr uint16_t kFadeNoGroup = 0xFFFF;
// The longest key the fades' 16.16 clock can count.
inline constexpr float kFadeKeyLongest = 32767.0f;

struct ColorFadeBlock {
    uint8_t Reserved[32];
    int16_t FadeId;
    uint16_t Priority;  // larger first
    uint32_t Flags;
    float Factor;     // retrigger factor c
    int16_t Command;  // 1 remove group, 2 release group holds, 3 clear, 4 release transient holds
    uint16_t Group;   // kFadeNoGroup none
    uint8_t Reserved2[2];
    int16_t KeyCount;
    int32_t KeyOffset;  // from the block; 0 none
};
static_assert(sizeof(ColorFadeBlock) == 56);

struct ColorFadeKey {
    float Duration;  // frames of fade time
    float Intensity;
    float Colors[3][4];
    uint32_t Flags;
    uint32_t Reserved;
};
static_assert(sizeof(ColorFadeKey) == 64);

// False with the reason when the bytes are not a signal-table file every reader may trust.
bool ValidateBvs(const uint8_t* data, std::size_t size, std::string* why);

// Readers of a checked file (null where absent or out of range).
const SignalRecord* GetSignalTable(const BVS_HEADER* file);
const VariantRecord* GetVariantTable(const BVS_HEADER* file);
const EffectRow* GetEffectTable(const BVS_HEADER* file);
// The first row whose number equals the 16-bit number; null when none.
const SignalRecord* FindSignal(const BVS_HEADER* file, uint16_t number);
const VariantRecord* FindVariant(const BVS_HEADER* file, uint16_t number);
// The last effect row of that resource id; null when none.
const EffectRow* FindEffectRow(const BVS_HEADER* file, uint32_t resourceId);

const SignalEntry* GetEntries(const SignalRecord* record);
const SignalEntry* GetEntries(const VariantRecord* record);
const ColorFadeBlock* GetColorFadeBlock(const SignalRecord* record);
// Null for an entry whose row offset is 0.
const EffectRow* GetRow(const SignalEntry* entry);
// The row's record `index`; null outside [0, count).
const EffectRecord* GetRecord(const EffectRow* row, int32_t index);
const EffectEvent* GetEvents(const EffectRecord* record);
const TimelineKey* GetKeys(const EffectRecord* record);
const ColorFadeKey* GetKeys(const ColorFadeBlock* block);

}  // namespace Prelk::Game::Battle::Vfx

namespace Prelk::Game::Battle {

// The behaviour resource's load-time check.
template <>
struct ResourceFileCheck<BVS_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        std::string why;
        if (Vfx::ValidateBvs(bytes, size, &why)) return true;
        if (error != nullptr) *error = "not a signal-table file: " + why;
        return false;
    }
};

}  // namespace Prelk::Game::Battle

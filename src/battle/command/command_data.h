// The command file (.bcm) of a fighter: its byte layout, the history-bit and condition
// vocabulary its masks are written in, and the one check at load that refuses a malformed file.
// tools/bcm_make.md documents the text form and every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game::Battle::Command {

// ---- History bits: the recogniser's own layout of one frame of input ----
// Masks in the file are written for a fighter facing right: "LEFT" is back, "RIGHT" forward.
inline constexpr uint16_t kBitNeutral = 0x1;  // no direction held
inline constexpr uint16_t kBitUp = 0x2;
inline constexpr uint16_t kBitDown = 0x4;
inline constexpr uint16_t kBitLeft = 0x8;
inline constexpr uint16_t kBitRight = 0x10;
inline constexpr uint16_t kBitNoButton = 0x20;  // "NEUTRAL" of the buttons: none of LP..HK held
inline constexpr uint16_t kBitLp = 0x40;
inline constexpr uint16_t kBitMp = 0x80;
inline constexpr uint16_t kBitHp = 0x100;
inline constexpr uint16_t kBitLk = 0x200;
inline constexpr uint16_t kBitMk = 0x400;
inline constexpr uint16_t kBitHk = 0x800;
inline constexpr uint16_t kBitStart = 0x1000;
inline constexpr uint16_t kBitSelect = 0x2000;
inline constexpr int32_t kHistoryBitCount = 14;

inline constexpr uint16_t kDirectionField = 0x1F;
inline constexpr uint16_t kButtonField = 0x2FE0;   // bits 5..11 and 13 ("START" is not a button)
inline constexpr uint16_t kAttackButtons = 0xFC0;  // "LP" to "HK"
inline constexpr uint16_t kMergeButtons = 0x2FC0;  // "LP" to "HK" and "SELECT"

// Exchanges "LEFT" and "RIGHT": a mask as seen by a fighter facing left.
constexpr uint16_t MirrorMask(uint16_t mask) {
    return static_cast<uint16_t>((mask & ~(kBitLeft | kBitRight)) | ((mask & kBitLeft) << 1) |
                                 ((mask & kBitRight) >> 1));
}

// ---- Condition code ----
// Bits 0..3 the direction condition, 4..7 the button condition; values outside the named ones
// mean no test.
enum Condition : uint16_t {
    kConditionNone = 0,
    kConditionInclusive = 1,
    kConditionExclusive = 2,
    kConditionNotInclusive = 3,
    kConditionNotExclusive = 4,
    kConditionParallel = 5,  // buttons only
};
inline constexpr uint16_t kDirectionConditionMask = 0x000F;
inline constexpr uint16_t kButtonConditionMask = 0x00F0;
inline constexpr int32_t kButtonConditionShift = 4;
// Timing bits: which history words a test reads.
inline constexpr uint16_t kDirectionPress = 0x0100;
inline constexpr uint16_t kDirectionRelease = 0x0200;
inline constexpr uint16_t kDirectionDirect = 0x0400;  // held
inline constexpr uint16_t kDirectionTimingMask = 0x0F00;
inline constexpr uint16_t kButtonPress = 0x1000;
inline constexpr uint16_t kButtonRelease = 0x2000;
inline constexpr uint16_t kButtonDirect = 0x4000;
inline constexpr uint16_t kButtonTimingMask = 0x7000;

// ---- File layout (little-endian) ----
inline constexpr char kCommandFileTag[4] = {'#', 'B', 'C', 'M'};

// The header. The recogniser reads the charge and entry counts and the four section offsets;
// the tag and the sequence and list counts are written by the compiler, and the load check
// requires the tag and bounds the sequence and list tables by the counts. An offset of 0 means
// the section is absent.
struct CommandFileHeader {
    char tag[4];             // 0: "#BCM"
    uint32_t raw4[3];        // 4: zero
    uint16_t chargeCount;    // 16
    uint16_t sequenceCount;  // 18
    uint16_t entryCount;     // 20
    uint16_t listCount;      // 22
    int32_t chargeOffset;    // 24: 16-byte records
    uint32_t raw28;          // 28: zero
    int32_t sequenceOffset;  // 32: 196-byte records
    uint32_t raw36;          // 36: zero
    int32_t entryOffset;     // 40: 84-byte records
    uint32_t raw44;          // 44: zero
    int32_t listOffset;      // 48: 8-byte records
};
static_assert(sizeof(CommandFileHeader) == 52);
static_assert(offsetof(CommandFileHeader, chargeCount) == 16);
static_assert(offsetof(CommandFileHeader, entryCount) == 20);
static_assert(offsetof(CommandFileHeader, chargeOffset) == 24);
static_assert(offsetof(CommandFileHeader, sequenceOffset) == 32);
static_assert(offsetof(CommandFileHeader, entryOffset) == 40);
static_assert(offsetof(CommandFileHeader, listOffset) == 48);

struct ChargeRecord {
    uint16_t mask;
    uint16_t exclude;
    uint16_t condition;  // the recogniser adds "DIRECT" timing for directions and buttons
    int16_t frames;      // held this long (before speed scaling) for a full charge
    int16_t grace;       // a partial charge survives this long while not held
    int16_t window;      // frames after the release of a full charge during which it counts
    int32_t group;       // consuming a command closes every charge of the same group
};
static_assert(sizeof(ChargeRecord) == 16);

enum ElementKind : int16_t {
    kElementNormal = 0,
    kElementCharge = 1,
    kElementRotate = 2,
    kElementRapid = 3,
};

struct SequenceElement {
    int16_t kind;
    int16_t window;  // frames searched backwards
    uint16_t mask;   // "CHARGE": the charge record; "ROTATE": full rotations needed
    uint16_t exclude;
    uint16_t condition;
    int16_t count;  // "RAPID": matching frames needed
};
static_assert(sizeof(SequenceElement) == 12);

inline constexpr int32_t kMaxSequenceElements = 16;
struct InputSequence {
    int32_t count;  // 0..16 (checked at load)
    SequenceElement elements[kMaxSequenceElements];
};
static_assert(sizeof(InputSequence) == 196);

// Position tests of a command entry.
enum PositionTest : uint16_t {
    kPositionNone = 0,
    kPositionXGe = 1,
    kPositionXLe = 2,
    kPositionYGe = 3,
    kPositionYLe = 4,
};

// Entry flags.
inline constexpr uint16_t kEntryExistEffect = 0x01;
inline constexpr uint16_t kEntryTouchWall = 0x02;
inline constexpr uint16_t kEntryWeapon0On = 0x04;
inline constexpr uint16_t kEntryWeapon0Off = 0x08;
inline constexpr uint16_t kEntryWeapon1On = 0x10;
inline constexpr uint16_t kEntryWeapon1Off = 0x20;
inline constexpr uint16_t kEntryFightStyle = 0x40;
inline constexpr uint16_t kEntrySelector = 0x80;  // the finish selection must allow `selector`
// The fighter's own item 0 or 1 lies on the floor within its reach (the item fighters' pick-up).
inline constexpr uint16_t kEntryItem0Near = 0x100;
inline constexpr uint16_t kEntryItem1Near = 0x200;

// State masks of the own fighter and the opponent.
inline constexpr uint16_t kStateStand = 0x01;
inline constexpr uint16_t kStateCrouch = 0x02;
inline constexpr uint16_t kStateAir = 0x04;
inline constexpr uint16_t kStateDown = 0x08;
inline constexpr uint16_t kStateDamage = 0x10;

// Categories.
inline constexpr uint32_t kCategoryThrow = 1u << 6;
inline constexpr uint32_t kCategorySaving = 1u << 7;
inline constexpr uint32_t kCategoryAppel = 1u << 8;
inline constexpr uint32_t kCategorySuperMove = 1u << 9;
inline constexpr uint32_t kCategorySuperCombo = 1u << 10;
inline constexpr uint32_t kCategoryZoruvCombo = 1u << 11;
inline constexpr uint32_t kCategoryEx = 1u << 12;
inline constexpr uint32_t kCategoryTargetCombo = 1u << 13;
inline constexpr uint32_t kCategoryJump = 1u << 16;
inline constexpr uint32_t kCategoryDash = 1u << 19;
inline constexpr uint32_t kCategoryBackdash = 1u << 20;
// The cancel class: these bits compared as a number.
inline constexpr uint32_t kCancelClassMask = 0xE40;
// Everything but the plain buttons and the stance words.
inline constexpr uint32_t kSpecialCategories = 0x1FDFC0;

// aiFlags: the entry is followed by the shorter attack cooldown of the computer opponent.
inline constexpr uint32_t kAiFlagShortCooldown = 0x4;

struct CommandEntry {
    uint16_t finalMask;       // 0
    uint16_t finalCondition;  // 2
    uint16_t positionTest;    // 4
    uint16_t flags;           // 6
    uint16_t requiredFlags;   // 8: command-state flags that must all be set
    uint16_t ownState;        // 10: 0 any
    uint16_t opponentState;   // 12: 0 any
    uint8_t maxEffects;       // 14: with "EXIST EFFECT"
    uint8_t fightStyle;       // 15: with "FIGHTSTYLE"
    uint8_t selector;         // 16: with the selector flag
    uint8_t raw17[3];         // 17
    float positionThreshold;  // 20
    int16_t minSuperGauge;    // 24
    uint16_t raw26;           // 26
    int16_t minLevelGauge;    // 28
    uint16_t raw30;           // 30
    int32_t sequenceIndex;    // 32: -1 none
    int32_t action;           // 36: the action the fighter starts
    uint32_t categories;      // 40
    // 44..83: read by the computer opponent only.
    float minDistance;          // 44
    float maxDistance;          // 48
    uint32_t aiFlags;           // 52
    uint32_t raw56;             // 56
    uint16_t factorRecovering;  // 60 (256 neutral)
    uint16_t factorStanding;    // 62
    uint16_t factorCrouching;   // 64
    uint16_t factorAir;         // 66
    uint16_t factorDown;        // 68
    uint16_t factorReactA;      // 70
    uint16_t factorReactB;      // 72
    uint16_t bandWeight[5];     // 74
};
static_assert(sizeof(CommandEntry) == 84);
static_assert(offsetof(CommandEntry, positionThreshold) == 20);
static_assert(offsetof(CommandEntry, minLevelGauge) == 28);
static_assert(offsetof(CommandEntry, sequenceIndex) == 32);
static_assert(offsetof(CommandEntry, categories) == 40);
static_assert(offsetof(CommandEntry, minDistance) == 44);
static_assert(offsetof(CommandEntry, factorRecovering) == 60);
static_assert(offsetof(CommandEntry, bandWeight) == 74);

struct CommandListRecord {
    int16_t count;
    uint16_t raw2;
    int32_t offset;  // of an array of s16 entry indices, counted from this record
};
static_assert(sizeof(CommandListRecord) == 8);

// A checked command file, decoded into aligned tables once at load.
class CommandData {
public:
    CommandData() = default;

    // Checks the tag, that the header, the four tables and every list's index array lie inside
    // the `size` bytes, that every sequence has 0..16 elements, that every "CHARGE" element names
    // a charge record, that every entry's sequence index is -1 or a sequence of the table and
    // that every list index names an entry. On success `data` (when given) takes the tables;
    // otherwise it is left alone and `error` says what is wrong.
    static bool Load(const uint8_t* bytes, std::size_t size, CommandData* data, std::string* error);

    int32_t GetChargeCount() const { return static_cast<int32_t>(charges_.size()); }
    int32_t GetSequenceCount() const { return static_cast<int32_t>(sequences_.size()); }
    int32_t GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }
    int32_t GetListCount() const { return static_cast<int32_t>(lists_.size()); }
    // Index checked by the caller.
    const ChargeRecord& GetCharge(int32_t i) const { return charges_[i]; }
    const InputSequence& GetSequence(int32_t i) const { return sequences_[i]; }
    // The checked way to a list entry (an input sequence) by an index that comes from outside
    // the file's own checks (a move record, the computer opponent): null for a negative index
    // or one past the table, whose 196 bytes would lie outside the checked file.
    const InputSequence* GetListEntry(int32_t n) const {
        return n >= 0 && n < GetSequenceCount() ? &sequences_[static_cast<std::size_t>(n)]
                                                : nullptr;
    }
    const CommandEntry& GetEntry(int32_t i) const { return entries_[i]; }
    // Null for a list id the file lacks.
    const std::vector<int16_t>* GetList(int32_t id) const;
    // The longest list (the recogniser sizes its candidate lists by it).
    int32_t GetLongestList() const { return longestList_; }

private:
    std::vector<ChargeRecord> charges_;
    std::vector<InputSequence> sequences_;
    std::vector<CommandEntry> entries_;
    std::vector<std::vector<int16_t>> lists_;
    int32_t longestList_ = 0;
};

}  // namespace Prelk::Game::Battle::Command

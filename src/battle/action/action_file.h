// The action script file (.bac): its byte layout, the one check at load that everything the
// file points at lies inside it, and a read-only view over a file that passed that check.
// tools/bac_make.md documents the text form and every byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Prelk::Game::Battle::Action {

// Every multi-byte field is little-endian (the host order); records are read with memcpy,
// never through a cast pointer, since the file gives no alignment.
template <class T>
T ReadRecord(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

inline constexpr char kActionFileSignature[4] = {'#', 'B', 'A', 'C'};
inline constexpr int32_t kActionTableCount = 2;  // 0 the fighter's own, 1 its projectiles'

struct ActionFileHeader {
    char signature[4];
    uint16_t raw4;                // not read by the game
    uint16_t boxSizeTableOffset;  // from the file start, 0 when there is none
    uint32_t raw8;                // not read by the game
    int16_t actionCount[kActionTableCount];
    uint32_t hitTableSectionOffset;  // from the file start, 0 when there is none
    int32_t actionTableOffset[kActionTableCount];
};
static_assert(sizeof(ActionFileHeader) == 28);

// Action flags (the script's flags word). The fighter reads further bits.
inline constexpr uint32_t kActionKeepSpeed = 0x1;
inline constexpr uint32_t kActionKeepVelocityX = 0x2;
inline constexpr uint32_t kActionKeepVelocityY = 0x4;
inline constexpr uint32_t kActionKeepAccelerationX = 0x10;
inline constexpr uint32_t kActionKeepAccelerationY = 0x20;
inline constexpr uint32_t kActionLoops = 0x400;

struct ActionScriptRecord {
    int16_t phaseFrame[3];  // 0: not present
    int16_t endFrame;
    uint32_t flags;
    int16_t value[3];
    uint16_t commandTableCount;
    uint32_t commandTableOffset;  // from the start of this script
};
static_assert(sizeof(ActionScriptRecord) == 24);

enum CommandType : uint16_t {
    kCommandFlow = 0,
    kCommandAnimation = 1,
    kCommandBlend = 2,
    kCommandScriptFlags = 3,
    kCommandSpeed = 4,
    kCommandPhysics = 5,
    kCommandEffect = 6,
    kCommandBox = 7,
    kCommandStateFlags = 8,
    kCommandKeyed = 9,
    kCommandScriptEvent = 10,
    kCommandOpponent = 11,
    kCommandCompactEvent = 12,
    kCommandTypeCount = 13,
};

struct CommandTableRecord {
    uint16_t type;
    uint16_t count;
    uint32_t rangeOffset;   // from the start of this command table
    uint32_t recordOffset;  // from the start of this command table
};
static_assert(sizeof(CommandTableRecord) == 12);

struct FrameRange {
    uint16_t start;
    uint16_t end;  // exclusive
};
static_assert(sizeof(FrameRange) == 4);

// The condition that a flow command asks its owner about; the fighter adds kinds of its own.
struct ConditionRecord {
    int16_t kind;
    int16_t argument;
};

struct FlowRecord {
    ConditionRecord condition;
    int16_t targetAction;  // negative: the current action
    int16_t targetFrame;   // negative: stay at the current frame
};
static_assert(sizeof(FlowRecord) == 8);

inline constexpr uint8_t kAnimationLoops = 0x10;
struct AnimationRecord {
    int16_t animation;
    int8_t part;
    uint8_t flags;
    int16_t firstFrame;
    int16_t endFrame;
};
static_assert(sizeof(AnimationRecord) == 8);

struct BlendRecord {
    int16_t value;
    int16_t channel;
    float rates[6];
};
static_assert(sizeof(BlendRecord) == 28);

struct ScriptFlagsRecord {
    uint32_t wordA;
    uint32_t wordB;
};
static_assert(sizeof(ScriptFlagsRecord) == 8);

struct SpeedRecord {
    float speed;
};
static_assert(sizeof(SpeedRecord) == 4);

struct PhysicsRecord {
    float velocity[3];    // z is not used by the operations
    uint32_t operations;  // 4-bit codes: bits 0-3 vx, 4-7 vy, 16-19 ax, 20-23 ay
    float acceleration[3];
    uint32_t raw28;  // not read by the game
};
static_assert(sizeof(PhysicsRecord) == 32);

struct EffectRecord {
    uint32_t flags;
    int32_t id;
};
static_assert(sizeof(EffectRecord) == 8);

// Box flag bits that the boxes themselves read; the hit handling reads the others.
inline constexpr uint16_t kBoxWorldAxes = 0x1;

struct BoxRecord {
    float offset[3];
    float halfWidth;          // absolute value; below 2^-23 means 0.15
    float endExtension;       // absolute value; below 2^-23 means 0.15
    int8_t group;             // 20: attack group of the owner, -1 none
    uint8_t hitKind;          // 21: 0 contact only, 1 strike, 2 throw, 3 projectile-type strike
    int8_t condition;         // 22: 1 overhead, 2 low, 3 grounded receivers only, 4 airborne only
    uint8_t maxHits;          // 23
    uint8_t juggleAdd;        // 24
    int8_t boxClass;          // 25: negative always, else bit (class) of the box enable mask
    int8_t pool;              // 26: 0 to 4
    uint8_t raw27;            // 27: not assigned yet
    uint16_t flags;           // 28
    int8_t partA;             // 30
    int8_t partB;             // 31: negative means part A
    uint8_t juggleThreshold;  // 32
    int8_t juggleLimit;       // 33
    int16_t attackId;         // 34: the owner's hit reaction table
    int32_t startValue;       // 36
    int32_t recordFlags;      // 40: the record's last word, copied into the box data
};
static_assert(sizeof(BoxRecord) == 44);
static_assert(offsetof(BoxRecord, group) == 20 && offsetof(BoxRecord, boxClass) == 25);
static_assert(offsetof(BoxRecord, flags) == 28 && offsetof(BoxRecord, juggleLimit) == 33);
static_assert(offsetof(BoxRecord, recordFlags) == 40);

// Records whose fields the fighter gives meaning to; their words stay raw until then.
struct StateFlagsRecord {
    uint32_t word[4];
};
static_assert(sizeof(StateFlagsRecord) == 16);

struct KeyedRecord {
    uint32_t word[8];
};
static_assert(sizeof(KeyedRecord) == 32);

struct OpponentRecord {
    uint32_t word[4];
};
static_assert(sizeof(OpponentRecord) == 16);

// What the owner receives for a script event (also the payload of the trigger message that
// an unhandled event becomes).
struct ScriptEventRecord {
    int16_t category;
    uint16_t kind;
    int32_t argument[7];
};
static_assert(sizeof(ScriptEventRecord) == 32);

struct CompactEventRecord {
    int16_t shape;  // 0 to 5
    int16_t number;
    int32_t group;
    int32_t value[2];
};
static_assert(sizeof(CompactEventRecord) == 16);
inline constexpr int16_t kCompactShapeCount = 6;

inline constexpr uint32_t kCommandRecordSize[kCommandTypeCount] = {
    sizeof(FlowRecord),         sizeof(AnimationRecord),   sizeof(BlendRecord),
    sizeof(ScriptFlagsRecord),  sizeof(SpeedRecord),       sizeof(PhysicsRecord),
    sizeof(EffectRecord),       sizeof(BoxRecord),         sizeof(StateFlagsRecord),
    sizeof(KeyedRecord),        sizeof(ScriptEventRecord), sizeof(OpponentRecord),
    sizeof(CompactEventRecord),
};

// The fighter's box sizes: 28 rows of six floats.
inline constexpr int32_t kBoxSizeRowCount = 28;
struct BoxSizeRow {
    float value[6];
};
static_assert(sizeof(BoxSizeRow) * kBoxSizeRowCount == 672);

// The hit reaction tables: header offset 16 points at a section {u32 count, count x u32 offset
// from the file start (0: no table for that attack id)}; each table is 12 entries of 80 bytes.
inline constexpr int32_t kHitEntryCount = 12;
#pragma pack(push, 1)
struct HitEffect {
    int16_t id;  // negative: none
    uint32_t parameter;
    int16_t extra;
};
struct HitReactionEntry {
    int16_t damage;
    int16_t stun;
    int16_t reactionType;
    int16_t reactionAction;  // negative: no reaction
    int16_t attackerHitStop;
    int16_t attackerShake;
    int16_t receiverHitStop;
    int16_t receiverShake;
    HitEffect effect[2];
    int16_t hitSound[2];
    int16_t receiverVoice;
    int16_t comboScore;
    int16_t attackerGain;
    int16_t receiverGain;
    int16_t juggleStart;
    int16_t stunFrames;  // ground stun frames; down frames for a knock-down
    uint32_t flags;
    float launchVelocity[3];
    float pushDistance;
    float launchAcceleration[3];
};
#pragma pack(pop)
static_assert(sizeof(HitEffect) == 8);
static_assert(sizeof(HitReactionEntry) == 80);
static_assert(offsetof(HitReactionEntry, effect) == 16 && offsetof(HitReactionEntry, flags) == 48);
inline constexpr uint32_t kHitTableSize = sizeof(HitReactionEntry) * kHitEntryCount;

// A checked action script file. It views bytes it does not own: the owner of the bytes keeps
// them alive (and unchanged) as long as the view and every engine bound to it.
class ActionFile {
public:
    ActionFile() = default;

    // Checks once that the header, the action tables, the scripts, their command tables, frame
    // ranges and records, the box-size table and the hit tables lie inside the `size` bytes,
    // that every command type is 0..12, every compact event shape 0..5, every speed and blend
    // rate is finite and fits 16.16, and that every box that can hit (hit kind 1 to 255) names
    // an attack id with a hit reaction table. On success `file` views the bytes; otherwise it
    // is left alone and `error` says what is wrong.
    static bool Open(const uint8_t* bytes, std::size_t size, ActionFile* file, std::string* error);

    const uint8_t* GetBytes() const { return bytes_; }
    std::size_t GetSize() const { return size_; }
    // The signed count of table 0 or 1; 0 for another index or an empty view.
    int32_t GetActionCount(int32_t table) const;
    // The script of an action, null when the table or its entry is absent or the id is out of
    // range.
    const uint8_t* GetActionScript(int32_t table, int32_t id) const;
    // Null when the file has none.
    const uint8_t* GetBoxSizeTable() const;
    // The 12-entry table of that attack id, null when absent.
    const uint8_t* GetHitTable(int32_t attackId) const;

private:
    const uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

// The command tables of a script: count and first record, none when the offset is 0.
struct CommandTables {
    const uint8_t* first = nullptr;
    uint32_t count = 0;

    const uint8_t* At(uint32_t i) const { return first + i * sizeof(CommandTableRecord); }
};
CommandTables GetCommandTables(const uint8_t* script);

// The ranges and records of one command table; both null (no commands) when either offset is 0
// or the type is unknown.
struct CommandList {
    uint16_t type = 0;
    uint32_t count = 0;
    const uint8_t* ranges = nullptr;
    const uint8_t* records = nullptr;

    FrameRange Range(uint32_t k) const { return ReadRecord<FrameRange>(ranges + k * 4); }
    const uint8_t* Record(uint32_t k) const { return records + k * kCommandRecordSize[type]; }
};
CommandList GetCommandList(const uint8_t* table);

// A fighter's action script (an opened file) must hold actions 0 and 48 of table 0, each with a
// command in an animation table: the fighter measures its body in the first animation of each.
// False with `error` naming the missing action.
bool CheckFighterActions(const ActionFile& file, std::string* error);

}  // namespace Prelk::Game::Battle::Action

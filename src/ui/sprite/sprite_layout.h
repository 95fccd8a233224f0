// Sprite layouts (".ems"): a tree of named nodes and a list of named actions, read in place.
// Every offset counts from the layout's first byte, 0 meaning none. A layout is checked once,
// when its resource becomes ready (EmSpriteLayout::Check); nodes and players built from a
// checked layout then read it without further tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Prelk::Eva {

inline constexpr char kEmSpriteLayoutSignature[4] = {'#', 'E', 'M', 'S'};
inline constexpr uint32_t kEmSpriteLayoutVersion = 1;
inline constexpr uint32_t kEmSpriteNameLength = 32;
// Nesting deeper than the transform stack would unbalance its pushes and pops.
inline constexpr uint32_t kEmSpriteMaxDepth = 31;

// Header (32 bytes): "#EMS", version and 4 bytes the tool writes as 0, then the tables.
struct EmSpriteLayoutHeader {
    char signature[4];
    uint32_t version;
    uint32_t reserved;
    uint32_t nodeCount;
    uint32_t rootCount;  // the roots are nodes 0 .. rootCount - 1
    uint32_t nodeTable;  // nodeCount u32 offsets of node records
    uint32_t actionCount;
    uint32_t actionTable;  // actionCount u32 offsets of action records
};
static_assert(sizeof(EmSpriteLayoutHeader) == 32);

// Node record (64 bytes).
struct EmSpriteNodeRecord {
    uint32_t flags;
    uint32_t firstChild;   // node record offset, 0 = no children
    uint32_t nextSibling;  // node record offset, 0 = last child
    uint32_t unused0;
    uint32_t action;  // action record offset, 0 = none
    uint32_t number;  // index in the node table
    uint32_t unused1[2];
    char name[kEmSpriteNameLength];
};
static_assert(sizeof(EmSpriteNodeRecord) == 64);

// Action record (80 bytes).
struct EmSpriteActionRecord {
    uint32_t flags;   // player control flags at every start
    uint32_t blockA;  // quad position and scale tracks
    uint32_t blockB;  // quad colour and texture cell tracks
    uint32_t blockC;  // transform position, scale and colour tracks
    uint32_t blockD;  // callback events
    uint32_t number;
    uint32_t unused;
    int32_t length;  // whole frames
    float rect[4];   // left, top, right, bottom
    char name[kEmSpriteNameLength];
};
static_assert(sizeof(EmSpriteActionRecord) == 80);

// Blocks A and B: first track = position (A) or colour (B), second = scale (A) or cell (B).
struct EmSpriteTrackBlockAB {
    uint32_t flags;  // bit 0 second track loops, bit 1 first track loops
    int16_t secondCount, secondEnd;
    int16_t firstCount, firstEnd;
    uint32_t unused;
    uint32_t secondKeys, secondValues;
    uint32_t firstKeys, firstValues;
};
static_assert(sizeof(EmSpriteTrackBlockAB) == 32);

// Block C: transform tracks. Flags: bit 0 scale loops, 1 position loops, 2 colour loops; bits
// 3, 4, 5 take scale, position, colour from the quad tracks instead.
struct EmSpriteTrackBlockC {
    uint32_t flags;
    int16_t scaleCount, scaleEnd;
    int16_t positionCount, positionEnd;
    int16_t colorCount, colorEnd;
    uint32_t unused[2];
    uint32_t scaleKeys, scaleValues;
    uint32_t positionKeys, positionValues;
    uint32_t colorKeys, colorValues;
};
static_assert(sizeof(EmSpriteTrackBlockC) == 48);

// Block D: callback events (flags bit 0 loops).
struct EmSpriteTrackBlockD {
    uint32_t flags;
    int16_t count, end;
    uint32_t keys, values;
};
static_assert(sizeof(EmSpriteTrackBlockD) == 16);

// One key: whole frame and the interpolation to the next key.
inline constexpr uint16_t kEmSpriteKeyStep = 0;
inline constexpr uint16_t kEmSpriteKeyLinear = 1;
inline constexpr uint16_t kEmSpriteKeyCatmullRom = 2;
struct EmSpriteKey {
    int16_t frame;
    uint16_t interpolation;
};
static_assert(sizeof(EmSpriteKey) == 4);

// The 32-byte value records, one per key.
struct EmSpritePositionValue {
    float x, y, z, w;
    uint8_t unused[16];
};
struct EmSpriteScaleValue {
    float childScaleX, childScaleY, scaleX, scaleY, rotation;
    uint8_t unused[12];
};
struct EmSpriteColorValue {
    float multiply[4];
    uint32_t add;    // 0xAARRGGBB
    uint32_t blend;  // blend kind
    uint8_t unused[8];
};
struct EmSpriteCellValue {
    int32_t texture;   // index in the texture list, negative = none
    uint32_t address;  // bit 0 clamps v, bit 1 clamps u
    uint32_t unused;
    uint32_t filter;  // bit 0 point magnification, bit 1 point minification
    float u0, v0, u1, v1;
};
struct EmSpriteCallbackValue {
    int32_t index;  // -1 = none
    int32_t parameters[3];
    uint8_t unused[16];
};
static_assert(sizeof(EmSpritePositionValue) == 32 && sizeof(EmSpriteScaleValue) == 32 &&
              sizeof(EmSpriteColorValue) == 32 && sizeof(EmSpriteCellValue) == 32 &&
              sizeof(EmSpriteCallbackValue) == 32);
union EmSpriteValue {
    EmSpritePositionValue position;
    EmSpriteScaleValue scale;
    EmSpriteColorValue color;
    EmSpriteCellValue cell;
    EmSpriteCallbackValue callback;
    uint8_t bytes[32];
};
static_assert(sizeof(EmSpriteValue) == 32);

// The layout bytes themselves; a pointer to this type is a pointer to a checked layout.
class EmSpriteLayout {
public:
    EmSpriteLayout() = delete;

    // The checked layout in those bytes, null when the check refuses them (the reason in *error
    // when asked for): counts, offsets, records, blocks, key and value tables or names outside
    // the data or misaligned, node or action numbers that disagree with their tables, child or
    // sibling chains that loop, share a record or nest deeper than the transform stack, and
    // negative or empty key counts of present tracks.
    static const EmSpriteLayout* Check(const void* data, size_t size, std::string* error);
    // Bytes that passed Check.
    static const EmSpriteLayout* FromChecked(const void* data) {
        return static_cast<const EmSpriteLayout*>(data);
    }

    // The first node number whose name equals name over 32 characters, -1 when none.
    static int32_t FindNode(const EmSpriteLayout* layout, const char* name);
    // The first action number of that name, -1 when none.
    static int32_t FindAction(const EmSpriteLayout* layout, const char* name);

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    EmSpriteLayoutHeader Header() const;
    uint32_t GetNodeCount() const { return Header().nodeCount; }
    uint32_t GetRootCount() const { return Header().rootCount; }
    uint32_t GetActionCount() const { return Header().actionCount; }
    // Record offsets from the tables; 0 for a number outside them.
    uint32_t NodeOffset(int32_t number) const;
    uint32_t ActionOffset(int32_t number) const;
    // A copy of the record at that offset.
    EmSpriteNodeRecord NodeAt(uint32_t offset) const;
    EmSpriteActionRecord ActionAt(uint32_t offset) const;
    // Pointer to the name inside the record at that offset (32 characters, maybe no NUL).
    const char* NodeNameAt(uint32_t offset) const;
    const char* ActionNameAt(uint32_t offset) const;
    // Defined here so that the players' per-frame key and value reads compile to plain loads.
    template <typename T>
    T Read(uint32_t offset) const {
        T value;
        std::memcpy(&value, Bytes() + offset, sizeof(T));
        return value;
    }
};

}  // namespace Prelk::Eva

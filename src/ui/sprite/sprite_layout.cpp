/*
 * Gives typed, read-only access to a sprite layout left in place in its bytes, and holds the check
 * those bytes must pass first. EmSpriteLayout::Check hands the data to a Checker, whose Run tests
 * the header, then both tables, then the actions, then the nodes, and last the tree that the links
 * form, so that a read comes after the test that bounds it. The record accessors do not test the
 * offset they are given and so depend on that check. Nothing copies the layout as a whole: its
 * bytes must outlive, unchanged, the pointers made from them.
 */
#include "ui/sprite/sprite_layout.h"

#include <cstring>
#include <vector>

namespace Prelk::Eva {

EmSpriteLayoutHeader EmSpriteLayout::Header() const {
    return Read<EmSpriteLayoutHeader>(0);
}

// Offset 0 can mean failure because the header sits there and the check refuses records that start
// inside it. Number 2 reads the table entry 8 bytes in. Test the result for 0 before passing it to
// NodeAt, which would decode header bytes as a record.
uint32_t EmSpriteLayout::NodeOffset(int32_t number) const {
    const EmSpriteLayoutHeader header = Header();
    if (number < 0 || static_cast<uint32_t>(number) >= header.nodeCount) return 0;
    return Read<uint32_t>(header.nodeTable + 4 * static_cast<uint32_t>(number));
}

uint32_t EmSpriteLayout::ActionOffset(int32_t number) const {
    const EmSpriteLayoutHeader header = Header();
    if (number < 0 || static_cast<uint32_t>(number) >= header.actionCount) return 0;
    return Read<uint32_t>(header.actionTable + 4 * static_cast<uint32_t>(number));
}

EmSpriteNodeRecord EmSpriteLayout::NodeAt(uint32_t offset) const {
    return Read<EmSpriteNodeRecord>(offset);
}

EmSpriteActionRecord EmSpriteLayout::ActionAt(uint32_t offset) const {
    return Read<EmSpriteActionRecord>(offset);
}

// Eight 4-byte fields come first, so the name starts 32 bytes into the record.
const char* EmSpriteLayout::NodeNameAt(uint32_t offset) const {
    return reinterpret_cast<const char*>(Bytes() + offset + offsetof(EmSpriteNodeRecord, name));
}

// Here the 16-byte rect also precedes the name, which starts at byte 48.
const char* EmSpriteLayout::ActionNameAt(uint32_t offset) const {
    return reinterpret_cast<const char*>(Bytes() + offset + offsetof(EmSpriteActionRecord, name));
}

// The comparison ends at a NUL or after 32 characters, so a stored name that fills its field
// without a NUL is still read within bounds, and a longer search name matches on its first 32
// characters. With duplicate names the lowest number wins.
int32_t EmSpriteLayout::FindNode(const EmSpriteLayout* layout, const char* name) {
    if (layout == nullptr || name == nullptr) return -1;
    const uint32_t count = layout->GetNodeCount();
    for (uint32_t i = 0; i < count; ++i)
        if (std::strncmp(layout->NodeNameAt(layout->NodeOffset(static_cast<int32_t>(i))), name,
                         kEmSpriteNameLength) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t EmSpriteLayout::FindAction(const EmSpriteLayout* layout, const char* name) {
    if (layout == nullptr || name == nullptr) return -1;
    const uint32_t count = layout->GetActionCount();
    for (uint32_t i = 0; i < count; ++i)
        if (std::strncmp(layout->ActionNameAt(layout->ActionOffset(static_cast<int32_t>(i))), name,
                         kEmSpriteNameLength) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- the check ----

namespace {

class Checker {
public:
    Checker(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Run(std::string* error);

private:
    // Returns false so that a test can record its reason and leave in one statement.
    bool Fail(const std::string& reason) {
        reason_ = reason;
        return false;
    }
    // memcpy makes the read independent of alignment. There is no range test here: call Inside on
    // the range first.
    template <typename T>
    T Read(uint64_t offset) const {
        T value;
        std::memcpy(&value, data_ + offset, sizeof(T));
        return value;
    }
    // A 4-byte aligned range inside the data, starting past the header.
    bool Inside(uint64_t offset, uint64_t length) const {
        // offset <= size_ must come before the subtraction, which would otherwise wrap to a huge
        // value. The 64-bit parameters keep products such as 4 * 0x40000000 from wrapping to 0.
        return offset >= sizeof(EmSpriteLayoutHeader) && offset % 4 == 0 && offset <= size_ &&
               length <= size_ - offset;
    }
    // 0, or the offset the node table gives a record of this number.
    bool IsNodeLink(uint32_t offset) const;
    bool IsActionLink(uint32_t offset) const;
    bool CheckTrack(int32_t count, uint32_t keys, uint32_t values, const char* what);
    bool CheckAction(uint32_t number);
    bool CheckTree();

    const uint8_t* data_;
    size_t size_;
    EmSpriteLayoutHeader header_{};
    std::string reason_;
};

// Takes the number the record claims and looks it up in the table, so an aligned offset into the
// middle of a record is refused unless the table itself lists it. Needs a header_ whose node table
// has already been range-tested.
bool Checker::IsNodeLink(uint32_t offset) const {
    if (offset == 0) return true;
    if (!Inside(offset, sizeof(EmSpriteNodeRecord))) return false;
    const uint32_t number = Read<uint32_t>(offset + offsetof(EmSpriteNodeRecord, number));
    return number < header_.nodeCount &&
           Read<uint32_t>(header_.nodeTable + 4ull * number) == offset;
}

bool Checker::IsActionLink(uint32_t offset) const {
    if (offset == 0) return true;
    if (!Inside(offset, sizeof(EmSpriteActionRecord))) return false;
    const uint32_t number = Read<uint32_t>(offset + offsetof(EmSpriteActionRecord, number));
    return number < header_.actionCount &&
           Read<uint32_t>(header_.actionTable + 4ull * number) == offset;
}

// A zero key offset means the track is absent, and its count is then ignored. Otherwise a count of
// 2 needs 8 bytes of keys and 64 bytes of values.
bool Checker::CheckTrack(int32_t count, uint32_t keys, uint32_t values, const char* what) {
    if (keys == 0) return true;
    if (count <= 0) return Fail(std::string(what) + " track has no keys");
    if (!Inside(keys, 4ull * static_cast<uint32_t>(count)))
        return Fail(std::string(what) + " key table lies outside the data");
    if (values == 0 || !Inside(values, 32ull * static_cast<uint32_t>(count)))
        return Fail(std::string(what) + " value table lies outside the data");
    return true;
}

bool Checker::CheckAction(uint32_t number) {
    const uint32_t offset = Read<uint32_t>(header_.actionTable + 4ull * number);
    if (!Inside(offset, sizeof(EmSpriteActionRecord)))
        return Fail("action record lies outside the data");
    const auto action = Read<EmSpriteActionRecord>(offset);
    if (action.number != number) return Fail("action number disagrees with the table");
    if (action.blockA != 0 || action.blockB != 0) {
        // Blocks A and B share one record type, so one loop serves both.
        for (const uint32_t block : {action.blockA, action.blockB}) {
            if (block == 0) continue;
            if (!Inside(block, sizeof(EmSpriteTrackBlockAB)))
                return Fail("track block lies outside the data");
            const auto b = Read<EmSpriteTrackBlockAB>(block);
            if (!CheckTrack(b.firstCount, b.firstKeys, b.firstValues, "first") ||
                !CheckTrack(b.secondCount, b.secondKeys, b.secondValues, "second"))
                return false;
        }
    }
    if (action.blockC != 0) {
        if (!Inside(action.blockC, sizeof(EmSpriteTrackBlockC)))
            return Fail("transform block lies outside the data");
        const auto c = Read<EmSpriteTrackBlockC>(action.blockC);
        // A track taken from the quad may have no keys of its own; CheckTrack accepts it through
        // its zero key offset.
        if (!CheckTrack(c.scaleCount, c.scaleKeys, c.scaleValues, "transform scale") ||
            !CheckTrack(c.positionCount, c.positionKeys, c.positionValues, "transform position") ||
            !CheckTrack(c.colorCount, c.colorKeys, c.colorValues, "transform colour"))
            return false;
    }
    if (action.blockD != 0) {
        if (!Inside(action.blockD, sizeof(EmSpriteTrackBlockD)))
            return Fail("callback block lies outside the data");
        const auto d = Read<EmSpriteTrackBlockD>(action.blockD);
        if (!CheckTrack(d.count, d.keys, d.values, "callback")) return false;
    }
    return true;
}

// Every node is linked from at most one place and every chain ends: walked from the nodes no
// link reaches, the whole table is visited, and no node lies deeper than the transform stack.
bool Checker::CheckTree() {
    const uint32_t count = header_.nodeCount;
    // One count per node of the links that point to it; the first repeat ends the check, so a byte
    // is enough.
    std::vector<uint8_t> linked(count, 0);
    auto numberOf = [&](uint32_t offset) {
        return Read<uint32_t>(offset + offsetof(EmSpriteNodeRecord, number));
    };
    // Reads records and follows links without range tests, which is why Run must have accepted
    // every node before.
    for (uint32_t i = 0; i < count; ++i) {
        const auto record = Read<EmSpriteNodeRecord>(Read<uint32_t>(header_.nodeTable + 4ull * i));
        for (const uint32_t link : {record.firstChild, record.nextSibling}) {
            if (link == 0) continue;
            if (linked[numberOf(link)]++ != 0) return Fail("a node is linked twice");
        }
    }
    struct Visit {
        uint32_t number;
        uint32_t depth;
    };
    // An explicit stack keeps long sibling chains from using up the call stack.
    std::vector<Visit> stack;
    uint32_t visited = 0;
    for (uint32_t top = 0; top < count; ++top) {
        // A linked node is reached through the node that links to it. Starting here as well would
        // count it twice.
        if (linked[top] != 0) continue;
        stack.push_back({top, 1});
        while (!stack.empty()) {
            const Visit visit = stack.back();
            stack.pop_back();
            if (visit.depth > kEmSpriteMaxDepth) return Fail("nodes nest too deep");
            ++visited;
            const auto record =
                Read<EmSpriteNodeRecord>(Read<uint32_t>(header_.nodeTable + 4ull * visit.number));
            // A sibling keeps the depth and a child adds one. With single links and unlinked
            // starting points the walk cannot meet a node twice, so it ends even when the data
            // holds a cycle.
            if (record.nextSibling != 0)
                stack.push_back({numberOf(record.nextSibling), visit.depth});
            if (record.firstChild != 0)
                stack.push_back({numberOf(record.firstChild), visit.depth + 1});
        }
    }
    // Nodes on a cycle all have a link to them, so no walk starts there or reaches them, and the
    // count falls short.
    if (visited != count) return Fail("a child or sibling chain loops");
    return true;
}

bool Checker::Run(std::string* error) {
    // The lambda gives all the early returns one exit, where the reason is copied out. On success
    // *error is left untouched.
    const bool ok = [&] {
        if (data_ == nullptr || size_ < sizeof(EmSpriteLayoutHeader))
            return Fail("shorter than a sprite layout header");
        header_ = Read<EmSpriteLayoutHeader>(0);
        if (std::memcmp(header_.signature, kEmSpriteLayoutSignature, 4) != 0)
            return Fail("not a sprite layout");
        if (header_.rootCount > header_.nodeCount) return Fail("more roots than nodes");
        // With a count of 0 the table offset is not read, so its value does not matter. A bare
        // 32-byte header can pass as an empty layout.
        if (header_.nodeCount != 0 && !Inside(header_.nodeTable, 4ull * header_.nodeCount))
            return Fail("node table lies outside the data");
        if (header_.actionCount != 0 && !Inside(header_.actionTable, 4ull * header_.actionCount))
            return Fail("action table lies outside the data");
        for (uint32_t i = 0; i < header_.actionCount; ++i)
            if (!CheckAction(i)) return false;
        for (uint32_t i = 0; i < header_.nodeCount; ++i) {
            const uint32_t offset = Read<uint32_t>(header_.nodeTable + 4ull * i);
            if (!Inside(offset, sizeof(EmSpriteNodeRecord)))
                return Fail("node record lies outside the data");
            const auto record = Read<EmSpriteNodeRecord>(offset);
            // CheckTree indexes its link counts by this number, so it has to match the table
            // position, which also keeps it below nodeCount.
            if (record.number != i) return Fail("node number disagrees with the table");
            if (!IsNodeLink(record.firstChild) || !IsNodeLink(record.nextSibling))
                return Fail("a child or sibling link is not a node of the table");
            // A link that passes equals a table entry, and the loop above has already checked each
            // action the table lists.
            if (!IsActionLink(record.action)) return Fail("a node's action is not in the table");
        }
        return CheckTree();
    }();
    if (!ok && error != nullptr) *error = reason_;
    return ok;
}

}  // namespace

// On success the result is the same address as data, with no ownership taken.
const EmSpriteLayout* EmSpriteLayout::Check(const void* data, size_t size, std::string* error) {
    Checker checker(static_cast<const uint8_t*>(data), size);
    return checker.Run(error) ? FromChecked(data) : nullptr;
}

}  // namespace Prelk::Eva

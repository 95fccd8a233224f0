// The layout check refuses every way a layout can point outside itself, disagree with its
// tables, loop or nest too deep; the text compiler's output and its errors.
#include "ui/sprite/sprite_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui/sprite/sprite_layout_text.h"

namespace Prelk::Eva {
namespace {

// One action with all four blocks and three nodes: root is node 0, kid its first child and kid2
// the sibling after kid. The transform colour track has no keys because it is taken from the quad.
// The broken cases below patch this layout, so changing the text can change what they hit.
constexpr const char* kLayout =
    "action a length=10 rect=-1,-1,1,1\n"
    "track position\nkey 0 step 0 0\ntrack scale\nkey 0 step 1 1 1 1\n"
    "track colour\nkey 0 step 1 1 1 1\ntrack cell\nkey 0 step -1\n"
    "track tposition\nkey 0 step 0 0\ntrack tscale\nkey 0 step 1 1 1 1\ntrack tcolour from=quad\n"
    "track callback\nkey 0 step 1 2 3 4\nkey 5 linear -1\n"
    "node root action=a\nnode kid parent=root action=a\nnode kid2 parent=root\n";

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
// compile the caller still receives whatever is in bytes.
std::vector<uint8_t> Make(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EmCompileSpriteLayout(text, &bytes, &error)) << error;
    return bytes;
}

// Offsets count bytes from the start of the layout, as in its records. Neither this nor the Put
// helpers test the range.
uint32_t Get(const std::vector<uint8_t>& b, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, b.data() + offset, 4);
    return v;
}
void Put(std::vector<uint8_t>& b, uint32_t offset, uint32_t value) {
    std::memcpy(b.data() + offset, &value, 4);
}
// Track counts are 16 bits wide; a 4-byte write would also overwrite the end frame stored next to
// the count.
void Put16(std::vector<uint8_t>& b, uint32_t offset, int16_t value) {
    std::memcpy(b.data() + offset, &value, 2);
}

// Compares links with offsets from the tables instead of fixed numbers, so the test does not
// depend on where the compiler places the records.
TEST(SpriteLayoutTest, TheCompiledLayoutReadsBack) {
    const std::vector<uint8_t> bytes = Make(kLayout);
    const EmSpriteLayout* layout = EmSpriteLayout::Check(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(std::memcmp(bytes.data(), "#EMS", 4), 0);
    EXPECT_EQ(Get(bytes, 4), kEmSpriteLayoutVersion);
    EXPECT_EQ(layout->GetNodeCount(), 3u);
    EXPECT_EQ(layout->GetRootCount(), 1u);
    EXPECT_EQ(layout->GetActionCount(), 1u);
    // The search must pass over "kid" at number 1, since the comparison includes the NUL that ends
    // the shorter name.
    EXPECT_EQ(EmSpriteLayout::FindNode(layout, "kid2"), 2);
    EXPECT_EQ(EmSpriteLayout::FindAction(layout, "a"), 0);
    const EmSpriteNodeRecord root = layout->NodeAt(layout->NodeOffset(0));
    EXPECT_EQ(root.firstChild, layout->NodeOffset(1));
    EXPECT_EQ(layout->NodeAt(root.firstChild).nextSibling, layout->NodeOffset(2));
    EXPECT_EQ(root.action, layout->ActionOffset(0));
    const EmSpriteActionRecord action = layout->ActionAt(root.action);
    EXPECT_EQ(action.length, 10);
    EXPECT_EQ(action.rect[2], 1.0f);
    const auto c = layout->Read<EmSpriteTrackBlockC>(action.blockC);
    // 0x20 is bit 5, the flag that takes colour from the quad tracks.
    EXPECT_EQ(c.flags, 0x20u) << "the colour comes from the quad";
    EXPECT_EQ(c.colorKeys, 0u);
    const auto d = layout->Read<EmSpriteTrackBlockD>(action.blockD);
    EXPECT_EQ(d.count, 2);
    // The end matches the frame of the last callback key, 5.
    EXPECT_EQ(d.end, 5);
    // Keys are 4 bytes each, so keys + 4 is the second one, written as "key 5 linear".
    EXPECT_EQ(layout->Read<EmSpriteKey>(d.keys + 4).interpolation, kEmSpriteKeyLinear);
    // Of the numbers 1 2 3 4 the first is the callback index and the rest are parameters, so
    // parameters[2] is 4.
    EXPECT_EQ(layout->Read<EmSpriteValue>(d.values).callback.parameters[2], 4);
    // An empty text is an empty layout.
    const std::vector<uint8_t> empty = Make("");
    // With no nodes and no actions, the range tests of both tables are skipped.
    EXPECT_NE(EmSpriteLayout::Check(empty.data(), empty.size(), nullptr), nullptr);
}

// Each case makes one kind of damage to a valid layout and expects both a refusal and the matching
// reason.
TEST(SpriteLayoutTest, TheCheckRefusesBrokenLayouts) {
    const std::vector<uint8_t> good = Make(kLayout);
    const EmSpriteLayout* layout = EmSpriteLayout::Check(good.data(), good.size(), nullptr);
    ASSERT_NE(layout, nullptr);
    // These offsets come from the good layout and the cases capture them by reference. They stay
    // valid for the patched copies because a copy keeps the same positions.
    const uint32_t node0 = layout->NodeOffset(0);
    const uint32_t node1 = layout->NodeOffset(1);
    const uint32_t node2 = layout->NodeOffset(2);
    const uint32_t action = layout->ActionOffset(0);
    const EmSpriteActionRecord record = layout->ActionAt(action);
    const auto blockA = layout->Read<EmSpriteTrackBlockAB>(record.blockA);
    using Change = std::function<void(std::vector<uint8_t>&)>;
    // reason is a fragment to look for in the message, not the whole text.
    struct Case {
        const char* what;
        Change change;
        const char* reason;
    };
    // Plain numbers are header fields: 12 node count, 16 root count, 20 node table, 24 action
    // count; 32 is the first node table entry, right after the header. Added numbers are field
    // positions in a record, such as node + 4 for the first child, + 8 for the next sibling and +
    // 20 for the number. The node count 0x40000000 times 4 is exactly 2^32, which would become 0
    // in 32-bit arithmetic and slip through the range test.
    const Case cases[] = {
        {"short", [](auto& b) { b.resize(31); }, "shorter"},
        {"signature", [](auto& b) { b[3] = 'A'; }, "not a sprite layout"},
        {"roots", [](auto& b) { Put(b, 16, 4); }, "more roots"},
        {"node count", [](auto& b) { Put(b, 12, 0x40000000); }, "node table"},
        {"node table", [&](auto& b) { Put(b, 20, static_cast<uint32_t>(b.size()) - 4); },
         "node table"},
        {"misaligned node", [&](auto& b) { Put(b, 32, node0 + 2); }, "node record"},
        {"node past the end", [&](auto& b) { Put(b, 32, static_cast<uint32_t>(b.size()) - 32); },
         "node record"},
        {"node number", [&](auto& b) { Put(b, node0 + 20, 1); }, "node number"},
        {"child not a node", [&](auto& b) { Put(b, node0 + 4, node0 + 8); }, "not a node"},
        {"sibling loop", [&](auto& b) { Put(b, node2 + 8, node2); }, "linked twice"},
        {"child loop", [&](auto& b) { Put(b, node2 + 4, node0); }, "loops"},
        {"cycle",
         [&](auto& b) {
             // Unlinking node 2 from node 1 first leaves its link to itself as the only one.
             // Otherwise the "linked twice" test would answer before the loop test. The walk then
             // visits nodes 0 and 1 of 3.
             Put(b, node1 + 8, 0);
             Put(b, node2 + 4, node2);
         },
         "loops"},
        {"two-node cycle",
         [&](auto& b) {
             // Nodes 1 and 2 are cut off from the root and made each other's child. Each has
             // exactly one link, so only the visit count, 1 of 3, shows the cycle.
             Put(b, node0 + 4, 0);
             Put(b, node1 + 8, 0);
             Put(b, node1 + 4, node2);
             Put(b, node2 + 4, node1);
         },
         "loops"},
        {"node action", [&](auto& b) { Put(b, node0 + 16, node1); }, "action"},
        {"action count", [](auto& b) { Put(b, 24, 0x20000000); }, "action table"},
        {"action number", [&](auto& b) { Put(b, action + 20, 1); }, "action number"},
        {"block outside", [&](auto& b) { Put(b, action + 4, static_cast<uint32_t>(b.size()) - 8); },
         "outside"},
        {"block misaligned", [&](auto& b) { Put(b, action + 12, record.blockC + 1); }, "outside"},
        {"negative keys", [&](auto& b) { Put16(b, record.blockA + 8, -1); }, "no keys"},
        {"no keys", [&](auto& b) { Put16(b, record.blockA + 4, 0); }, "no keys"},
        {"key table", [&](auto& b) { Put16(b, record.blockA + 8, 30000); }, "key table"},
        {"value table", [&](auto& b) { Put(b, record.blockA + 28, 0); }, "value table"},
        {"value past",
         [&](auto& b) { Put(b, record.blockA + 20, static_cast<uint32_t>(b.size()) - 16); },
         "value table"},
        {"key misaligned", [&](auto& b) { Put(b, record.blockA + 24, blockA.firstKeys + 2); },
         "key table"},
        {"callback keys", [&](auto& b) { Put16(b, record.blockD + 4, -3); }, "no keys"},
        {"transform keys",
         [&](auto& b) { Put(b, record.blockC + 32, static_cast<uint32_t>(b.size())); },
         "key table"},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damage of one case out of the next.
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        std::string reason;
        EXPECT_EQ(EmSpriteLayout::Check(bytes.data(), bytes.size(), &reason), nullptr) << c.what;
        // Matching the reason shows that the intended test refused the layout, not an earlier one
        // that the change happened to trip.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
    // The size alone would be enough for a header, so this reaches the null test. It also shows
    // that a refusal works without an error string.
    EXPECT_EQ(EmSpriteLayout::Check(nullptr, 100, nullptr), nullptr);
}

TEST(SpriteLayoutTest, NestingDeeperThanTheTransformStackIsRefused) {
    // Builds a single line of descent: chain(3) gives n0, n1 under n0 and n2 under n1, so the last
    // node lies at a depth equal to the argument.
    auto chain = [](int depth) {
        std::string text = "node n0\n";
        for (int i = 1; i < depth; ++i)
            text += "node n" + std::to_string(i) + " parent=n" + std::to_string(i - 1) + "\n";
        return text;
    };
    std::vector<uint8_t> bytes;
    std::string error;
    // 31 equals kEmSpriteMaxDepth and is the last depth accepted; together with 32 below it pins
    // the limit from both sides.
    EXPECT_TRUE(EmCompileSpriteLayout(chain(31), &bytes, &error)) << error;
    EXPECT_FALSE(EmCompileSpriteLayout(chain(32), &bytes, &error));
    EXPECT_NE(error.find("nest too deep"), std::string::npos) << error;
}

// Lines count from 1. The fragments for an unknown parent, an unknown action and a track without
// keys hold no line number, so for those only the wording is tested.
TEST(SpriteLayoutTest, CompilerErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frobnicate x\n", "line 1: unknown statement"},
        {"node a\nnode a\n", "line 2: node \"a\" is written twice"},
        {"node abcdefghijklmnopqrstuvwxyz0123456\n", "line 1: node name"},
        {"node a parent=b\n", "unknown parent \"b\""},
        {"node a action=b\n", "unknown action \"b\""},
        {"node a sideways\n", "line 1: unknown node word"},
        {"key 0 step 1\n", "line 1: a key needs a track"},
        {"track position\n", "line 1: a track needs an action"},
        {"action a\ntrack wobble\n", "line 2: unknown track kind"},
        {"action a\ntrack position\nkey 0 step 1\n", "line 3: position keys"},
        {"action a\ntrack colour\nkey 0 step 1 1 1\n", "line 3: colour keys"},
        {"action a\ntrack cell\nkey 0 step 0 1 2\n", "line 3: cell keys"},
        {"action a\ntrack position\nkey 5 step 1 1\nkey 4 step 1 1\n", "line 4: key frames"},
        {"action a\ntrack position\nkey 0 bounce 1 1\n", "line 3: unknown interpolation"},
        {"action a\ntrack position from=quad\n", "line 2: unknown track option"},
        {"action a\ntrack tposition from=quad\nkey 0 step 1 1\n", "line 3: a track copied"},
        {"action a\ntrack scale\n", "scale track without keys"},
        {"action a rect=1,2,3\n", "line 1: rect"},
        {"action a\naction a\n", "line 2: action \"a\" is written twice"},
        {"action a\ntrack position\ntrack position\n", "line 3: the action has a position"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        // Declared inside the loop so that a message left from an earlier case cannot satisfy a
        // later one.
        std::string error;
        EXPECT_FALSE(EmCompileSpriteLayout(c.text, &bytes, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

}  // namespace
}  // namespace Prelk::Eva

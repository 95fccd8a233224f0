// Node trees and node sets: building in chain order, names, anchors, the explicit transform,
// hidden parents, finishing, clones, tree-wide clock operations, builds that fail part-way and
// give back what they made, and building, updating and drawing without the heap.
#include "ui/sprite/sprite_node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::AllocationCounter;
using Testing::SpriteTest;

// Adds one helper to the shared sprite fixture. Tests read the pool counts through it to prove
// that a build, a clone or a release takes and gives back exactly what it should.
class SpriteNodeTest : public SpriteTest {
protected:
    EmSpriteStatistics Stats() {
        EmSpriteStatistics stats;
        Renderer()->GetStatistics(&stats);
        return stats;
    }
};

// Five nodes but four players, since b has no action. The chain under root is a, b, c, and deep
// hangs below b. The action runs for 20 frames, the figure behind the speed and finishing checks.
// Changing this text shifts the counts in nearly every test below.
constexpr const char* kTree =
    "action quad length=20 rect=-1,-1,1,1\ntrack position end=20\nkey 0 linear 0 0\n"
    "key 20 step 20 0\n"
    "node root action=quad\n"
    "node a parent=root action=quad\n"
    "node b parent=root\n"
    "node c parent=root action=quad\n"
    "node deep parent=b action=quad\n";

TEST_F(SpriteNodeTest, ALeafAndThreeSiblingsInChainOrder) {
    const EmSpriteLayout* layout = Compile(kTree);
    EmSpriteNode* root = CreateSpriteNodeByName(layout, "root", nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "a");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "b");
    EXPECT_STREQ(root->GetChild(2)->GetName(), "c");
    EXPECT_EQ(root->GetChild(3), nullptr);
    EXPECT_EQ(root->GetChild(-1), nullptr);
    EXPECT_EQ(root->GetChild(0)->GetNextSibling(), root->GetChild(1));
    EXPECT_EQ(root->GetChild(2)->GetNextSibling(), nullptr);
    EXPECT_EQ(root->GetChild(1)->GetParent(), root);
    EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0) << "child offset 0 builds a leaf";
    // Only direct children are compared here, so deep, a grandchild, is missed; FindDescendant on
    // the next line goes down through b and finds it.
    EXPECT_EQ(root->GetChildByName("deep"), nullptr);
    EXPECT_STREQ(root->FindDescendant("deep")->GetName(), "deep");
    EXPECT_EQ(root->GetChild(1)->GetPlayer(), nullptr);
    EXPECT_EQ(Stats().nodesInUse, 5u);
    EXPECT_EQ(Stats().playersInUse, 4u);
    root->Release();
    root->Release();  // already given back: ignored
    EXPECT_EQ(Stats().nodesInUse, 0u);
    EXPECT_EQ(Stats().playersInUse, 0u);
    EXPECT_EQ(CreateSpriteNodeByName(layout, "nobody", nullptr), nullptr);
    // The layout numbers its nodes 0 to 4, so 5 is the first number outside the table.
    EXPECT_EQ(CreateSpriteNode(layout, 5, nullptr), nullptr);
}

// Names are fixed 32-byte fields that may have no NUL, so the search has to stop at the field's
// end even when the string asked for goes on.
TEST_F(SpriteNodeTest, FindNodeComparesThirtyTwoCharacters) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EmCompileSpriteLayout("node first\nnode second\n", &bytes, &error)) << error;
    const EmSpriteLayout* layout = EmSpriteLayout::Check(bytes.data(), bytes.size(), nullptr);
    ASSERT_NE(layout, nullptr);
    // Both names filled to all 32 bytes, equal in them.
    const std::string full(32, 'n');
    // The bytes are patched in place after the check, and the layout reads them from this same
    // buffer. The vector must therefore keep its storage until the last lookup.
    for (int32_t n = 0; n < 2; ++n)
        std::memcpy(bytes.data() + layout->NodeOffset(n) + offsetof(EmSpriteNodeRecord, name),
                    full.data(), 32);
    // The query has 36 characters, of which the first 32 are compared. Both nodes match, and the
    // lower number wins.
    EXPECT_EQ(EmSpriteLayout::FindNode(layout, (full + "tail").c_str()), 0);
    // With 31 characters the query's NUL meets an 'n' in the last byte of the field, so a prefix
    // is no match.
    EXPECT_EQ(EmSpriteLayout::FindNode(layout, full.substr(0, 31).c_str()), -1);
    EXPECT_EQ(EmSpriteLayout::FindNode(layout, nullptr), -1);
}

// Each node's origin comes from the renderer's anchors: a side named in the flags picks that edge,
// and an axis with no side uses the centre.
TEST_F(SpriteNodeTest, AnchorsFollowTheNodeFlags) {
    const EmSpriteLayout* layout = Compile(
        "action dot rect=-1,-1,1,1\n"
        "node lt left top action=dot\nnode rb right bottom action=dot\nnode mid action=dot\n");
    const EmSpriteRegion region{100.0f, 50.0f, 1100.0f, 650.0f};
    Renderer()->SetVisibleRegion(&region);
    struct Case {
        const char* name;
        float x, y;
    };
    // The region spans 100 to 1100 and 50 to 650 on a 1280 by 720 screen. Left is -100 and top
    // -50; right is 1280 - 1100 = 180 and bottom 720 - 650 = 70; the centre is (1280 - 1100 - 100)
    // / 2 = 40 and (720 - 650 - 50) / 2 = 10.
    const Case cases[] = {{"lt", -100, -50}, {"rb", 180, 70}, {"mid", 40, 10}};
    for (const Case& c : cases) {
        EmSpriteNode* node = CreateSpriteNodeByName(layout, c.name, nullptr);
        ASSERT_NE(node, nullptr);
        node->Update();
        EXPECT_FLOAT_EQ(node->GetPlayer()->GetPositionX(), c.x) << c.name;
        EXPECT_FLOAT_EQ(node->GetPlayer()->GetPositionY(), c.y) << c.name;
        node->Release();
    }
}

TEST_F(SpriteNodeTest, ParentsMoveChildrenAndHiddenParentsStillDrawThem) {
    const EmSpriteLayout* layout = Compile(
        "action move rect=-1,-1,1,1\ntrack tposition\nkey 0 step 10 20\n"
        "track tscale\nkey 0 step 2 2 1 1\n"
        "action dot rect=-1,-1,1,1\ntrack position\nkey 0 step 1 1\n"
        "node parent hidden action=move\nnode child parent=parent action=dot\n");
    EmSpriteNode* parent = CreateSpriteNodeByName(layout, "parent", nullptr);
    ASSERT_NE(parent, nullptr);
    parent->Update();
    const EmSpriteActionPlayer* child = parent->GetChild(0)->GetPlayer();
    // The child sits at 1, 1 in its parent's space. The parent scales by 2 and moves by 10, 20,
    // which gives 1 * 2 + 10 = 12 and 1 * 2 + 20 = 22.
    EXPECT_FLOAT_EQ(child->GetPositionX(), 12.0f) << "child offsets scale by the parent";
    EXPECT_FLOAT_EQ(child->GetPositionY(), 22.0f);
    // Clearing before each draw makes the quad count that follows cover that one draw alone.
    ClearArena();
    parent->Draw(View());
    EXPECT_EQ(Quads().size(), 1u) << "only the child's quad";
    // The flags are swapped to show that hiding works per node: a hidden node loses its own quad,
    // while the rest of its tree is still visited.
    parent->GetChild(0)->SetFlag(kEmSpriteHidden, true);
    parent->SetFlag(kEmSpriteHidden, false);
    ClearArena();
    parent->Draw(View());
    EXPECT_EQ(Quads().size(), 1u) << "only the parent's quad";

    // An explicit transform on the node moves its own quad and its children.
    parent->SetFlag(kEmSpriteExplicitTransform, true);
    // The node's transform is applied on top of the action's, so the child goes from 12 to 100 +
    // 12 = 112. The flag has to be on for these values to count.
    parent->GetTransform()->x = 100.0f;
    parent->Update();
    EXPECT_FLOAT_EQ(parent->GetChild(0)->GetPlayer()->GetPositionX(), 112.0f);
    parent->Restart();
    // The hidden bit cleared above is back, because the record has it, and the explicit transform
    // bit is gone, because the record lacks it.
    EXPECT_EQ(parent->GetFlags(), kEmSpriteHidden) << "restart reloads the record's flags";
    EXPECT_EQ(parent->GetTransform()->x, 0.0f);
    parent->Release();
}

TEST_F(SpriteNodeTest, FinishingClonesAndTreeWideClocks) {
    const EmSpriteLayout* layout = Compile(std::string(kTree) + "node bare\n");
    EmSpriteNode* bare = CreateSpriteNodeByName(layout, "bare", nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->IsFinished()) << "no player, no children";
    bare->Release();

    EmSpriteNode* root = CreateSpriteNodeByName(layout, "root", nullptr);
    ASSERT_NE(root, nullptr);
    EmSpriteNode* copy = root->Clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetChildCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy->GetChild(i)->GetParent(), copy);
    EXPECT_EQ(copy->FindDescendant("deep")->GetParent(), copy->GetChild(1));
    EXPECT_NE(copy->GetChild(0)->GetPlayer(), root->GetChild(0)->GetPlayer());
    // Five nodes for the original and five for the copy: a clone takes its nodes from the same
    // pool and shares none of them.
    EXPECT_EQ(Stats().nodesInUse, 10u);

    // The speed becomes 20 / 10 = 2 frames per update, which is 0x20000 in 16.16 fixed point.
    copy->SetDuration(10);  // length 20 over 10 updates
    copy->SetFrameFrames(3);
    // Node b is left out because it has no player whose track could be read.
    for (const char* name : {"a", "c", "deep"}) {
        const EmSpriteKeyTrack* t = copy->FindDescendant(name)->GetPlayer()->GetTrack(0);
        EXPECT_EQ(t->speed, 0x20000) << name;
        EXPECT_EQ(t->frame, 3 << 16) << name;
    }
    // At a speed of one frame per update, advancing by 0.5 adds 0x8000, half a frame in 16.16, to
    // frame 3.
    copy->SetSpeedFrames(1);
    copy->AdvanceFloat(0.5f);
    EXPECT_EQ(copy->GetPlayer()->GetTrack(0)->frame, (3 << 16) + 0x8000);
    EXPECT_FALSE(copy->IsFinished());
    // From frame 3.5, thirty updates of one frame each run well past the end at 20, so every
    // player in the copy finishes.
    for (int i = 0; i < 30; ++i) copy->Update();
    EXPECT_TRUE(copy->IsFinished());
    copy->Release();
    root->Release();
    EXPECT_EQ(Stats().nodesInUse, 0u);
}

// A set builds both roots, root and second, and registers all seven nodes under their layout
// numbers, so lookup by name and by number must reach the same object.
TEST_F(SpriteNodeTest, NodeSetsRegisterTheirNodes) {
    const EmSpriteLayout* layout =
        Compile(std::string(kTree) + "node second action=quad\nnode under parent=second\n");
    EmSpriteNodeSet* set = CreateSpriteNodeSet(layout, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetRootCount(), 2u);
    EXPECT_EQ(set->GetNodeCount(), 7u);
    for (const char* name : {"root", "a", "b", "c", "deep", "second", "under"}) {
        ASSERT_NE(set->GetNodeByName(name), nullptr) << name;
        EXPECT_STREQ(set->GetNodeByName(name)->GetName(), name);
        EXPECT_EQ(set->GetNode(set->GetNodeNumber(name)), set->GetNodeByName(name));
    }
    EXPECT_EQ(set->GetNodeByName("none"), nullptr);
    EXPECT_EQ(set->GetNode(7), nullptr);
    set->SetPlayerControl(kEmSpritePaused, true);
    // A paused player reports finished, so code waiting for an animation to end can't tell a pause
    // from the end.
    EXPECT_TRUE(set->GetNodeByName("deep")->GetPlayer()->IsFinished());
    set->Update();
    ClearArena();
    set->Draw(View());
    // Seven nodes give five quads, as b and under have no action.
    EXPECT_EQ(Quads().size(), 5u);
    set->Release();
    EXPECT_EQ(Stats().nodesInUse, 0u);
    EXPECT_EQ(Stats().playersInUse, 0u);

    EmSpriteNodeSet* empty = CreateSpriteNodeSet(Compile("action unused\n"), nullptr);
    ASSERT_NE(empty, nullptr) << "R = 0 is empty but valid";
    EXPECT_EQ(empty->GetRootCount(), 0u);
    empty->Update();
    empty->Release();
}

TEST_F(SpriteNodeTest, BuildsThatRunOutGiveBackWhatTheyMade) {
    const EmSpriteLayout* layout = Compile(kTree);
    struct Case {
        uint32_t players, nodes;
    };
    // The tree needs five nodes and four players. The first case runs out of nodes, the second
    // lacks the last player, and the third fails at the root's own player.
    for (const Case& c : {Case{4, 4}, Case{3, 5}, Case{0, 5}}) {
        const EmSpriteRendererDesc desc{c.players, c.nodes, 1, 1, 32, 8};
        ASSERT_EQ(Renderer()->Initialize(&desc), 0);
        EXPECT_EQ(CreateSpriteNode(layout, 0, nullptr), nullptr) << c.players << " " << c.nodes;
        EXPECT_EQ(CreateSpriteNodeSet(layout, nullptr), nullptr);
        EXPECT_EQ(Stats().nodesInUse, 0u);
        EXPECT_EQ(Stats().playersInUse, 0u);
        // The one transform left is the base entry that Initialize pushes. A failed build that
        // skipped a pop would leave more.
        EXPECT_EQ(Renderer()->GetTransformCount(), 1u) << "pushes and pops stay paired";
    }
    // Pools of exactly the tree's size: the build succeeds and drains both, so the clone must fail
    // without disturbing the original's five nodes and four players.
    const EmSpriteRendererDesc fits{4, 5, 1, 1, 32, 8};
    ASSERT_EQ(Renderer()->Initialize(&fits), 0);
    EmSpriteNode* root = CreateSpriteNode(layout, 0, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Clone(), nullptr);
    EXPECT_EQ(Stats().nodesInUse, 5u);
    EXPECT_EQ(Stats().playersInUse, 4u);
    root->Release();

    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    // Node a is a leaf with an action, so each pass takes one node and one player, and both
    // default pools must hold at least 1100.
    for (int i = 0; i < 1100; ++i) ASSERT_NE(CreateSpriteNodeByName(layout, "a", nullptr), nullptr);
    EXPECT_EQ(CreateSpriteNodeByName(layout, "a", nullptr), nullptr) << "the 1101st node";
}

TEST_F(SpriteNodeTest, BuildingUpdatingAndDrawingUseNoHeap) {
    const EmSpriteLayout* layout = Compile(kTree);
    EmTextureList* textures = Textures({{8, 8}});
    // Counting starts after the layout and the textures are made, so whatever those allocate is
    // left out.
    AllocationCounter counter;
    EmSpriteNode* root = CreateSpriteNode(layout, 0, textures);
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 50; ++i) {
        root->Update();
        root->Draw(View());
        ClearArena();
    }
    EmSpriteNode* copy = root->Clone();
    copy->Release();
    root->Release();
    EXPECT_EQ(counter.Get(), 0);
}

}  // namespace
}  // namespace Prelk::Eva

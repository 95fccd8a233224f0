// The HUD's names for the sprite controls reach the sprite layer's: digits on a row of nodes,
// indexed nodes of a side, draw-list selection by layer, one-shot entries, and the depth order
// of a render.
#include "battle/hud/base/hud_sprites.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_test_support.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// Three digit nodes under "row" (frames 0-9), a side-indexed "pair" and two quads at depths.
constexpr const char* kLayout = R"(
action digit length=10 paused
track cell
key 0 step -1
action short length=5 rect=0,0,10,10
track colour
key 0 linear 1 1 1 1
key 5 step 1 1 1 0
action near rect=0,0,10,10
track position
key 0 step 100 0 5
action far rect=0,0,10,10
track position
key 0 step 0 0 1
node row
node d0 parent=row action=digit
node d1 parent=row action=digit
node d2 parent=row action=digit
node pair
node left parent=pair
node right parent=pair
node blink action=short
node near action=near
node far action=far
)";

// The track keeps its whole frame number above the low 16 bits, so 0x50000 reads as 5. The node
// must have a player with a texture cell track, since neither pointer is checked.
int32_t Frame(const Eva::EmSpriteNode* node) {
    return node->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16;
}
bool Hidden(const Eva::EmSpriteNode* node) {
    return (node->GetFlags() & Eva::kEmSpriteHidden) != 0;
}

// Hands the factory an already compiled layout as a resource that is ready at once. It only
// borrows the pointer, so the layout must outlive it.
class FixedLayout final : public Sprite::ISpriteResource {
public:
    explicit FixedLayout(const Eva::EmSpriteLayout* layout) : layout_(layout) {}
    const void* GetData() const override { return layout_; }
    bool IsReady() const override { return true; }
    bool IsError() const override { return false; }

private:
    const Eva::EmSpriteLayout* layout_;
};

class HudSpritesTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        Eva::Testing::SpriteTest::SetUp();
        // The texture resource below is given a pointer and a size, so the bundle is kept in the
        // fixture's container; a local one would end with this function.
        const std::string& bundle =
            bundles_.emplace_back(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16)}));
        factory_ = std::make_shared<Sprite::Factory>(
            std::make_shared<FixedLayout>(Compile(kLayout)),
            std::make_shared<Sprite::TextureResource>(bundle.data(), bundle.size()));
    }
    std::shared_ptr<Sprite::Factory> factory_;
};

// Child 0 takes the lowest digit: 12345 with at most three digits shows 5, 4 and 3, and the two
// upper digits are dropped. With skipUnused the places that hold no digit come first, so a lone 5
// lands on the last of the three nodes.
TEST_F(HudSpritesTest, SetNumberTable) {
    struct Case {
        uint32_t value;
        int32_t minDigits, maxDigits;
        bool hideUnused, skipUnused;
        int32_t frames[3];  // -1: hidden
    } cases[] = {
        {7, 1, 3, true, false, {7, -1, -1}},    {7, 1, 3, false, false, {7, 0, 0}},
        {12345, 1, 3, false, false, {5, 4, 3}}, {5, 1, 3, true, true, {-1, -1, 5}},
        {0, 0, 0, true, false, {0, -1, -1}},    // 0 and 0 count as one digit
        {42, 12, 12, false, false, {2, 4, 0}},  // above 10 counts as 10
    };
    for (const Case& c : cases) {
        NodeHandle row = CreateNode(factory_.get(), "row");
        ASSERT_NE(row, nullptr);
        // Each digit starts hidden, so finding one shown afterwards proves that SetNumber cleared
        // the flag itself.
        for (int32_t i = 0; i < 3; ++i) row->GetChild(i)->SetFlag(Eva::kEmSpriteHidden, true);
        SetNumber(row.get(), c.value, c.minDigits, c.maxDigits, c.hideUnused, c.skipUnused, false);
        for (int32_t i = 0; i < 3; ++i) {
            const Eva::EmSpriteNode* d = row->GetChild(i);
            if (c.frames[i] < 0) {
                EXPECT_TRUE(Hidden(d)) << c.value << " digit " << i;
            } else {
                EXPECT_EQ(Frame(d), c.frames[i]) << c.value << " digit " << i;
                // Without hideUnused only the frame is compared, and whether the node is shown
                // stays unchecked.
                if (c.hideUnused) {
                    EXPECT_FALSE(Hidden(d)) << c.value << " digit " << i;
                }
            }
        }
    }
    // A null row must be accepted; returning without a crash is the whole check.
    SetNumber(nullptr, 1, 1, 1, false, false, false);
}

// The node "pair" has two children, so index 1 is the last valid one, 2 is just past the end and
// -1 lies before the start. Unknown names and a null factory must give an empty handle.
TEST_F(HudSpritesTest, IndexedNodesAndMissingNames) {
    EXPECT_NE(CreateIndexedNode(factory_.get(), "pair", 1), nullptr);
    EXPECT_EQ(CreateIndexedNode(factory_.get(), "pair", 2), nullptr);
    EXPECT_EQ(CreateIndexedNode(factory_.get(), "pair", -1), nullptr);
    EXPECT_EQ(CreateIndexedNode(factory_.get(), "blink", 0), nullptr);  // no children
    EXPECT_EQ(CreateNode(factory_.get(), "nothing"), nullptr);
    EXPECT_EQ(CreateNode(nullptr, "row"), nullptr);
    EXPECT_EQ(CreatePlayer(factory_.get(), "nothing"), nullptr);
    EXPECT_NE(CreatePlayer(factory_.get(), "short"), nullptr);
}

TEST_F(HudSpritesTest, DrawListLayersOneShotsAndDepthOrder) {
    DrawList list;
    NodeHandle blink = CreateNode(factory_.get(), "blink");
    NodeHandle near = CreateNode(factory_.get(), "near");
    NodeHandle far = CreateNode(factory_.get(), "far");
    list.Add(far, 0x1, 0);
    list.Add(near, 0x6, 0);
    list.Add(blink, 0x8, kEntryOneShot);
    // This entry and the null one below are both refused, so five calls to Add leave three
    // entries.
    list.Add(blink, 0x8, kEntryUnique);  // already listed
    list.Add(nullptr, 0x1, 0);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_FALSE(list.IsFinished(0x8, kLayerShares));
    // A mask that selects nothing counts as finished: 0x10 shares no bit with 0x1, 0x6 or 0x8.
    EXPECT_TRUE(list.IsFinished(0x10, kLayerShares));  // none match
    // The one-shot entry goes once its action has played.
    for (int i = 0; i < 8; ++i) list.Update(0x8, kLayerShares);
    // The action "short" has length 5, so eight updates are enough to play it out.
    EXPECT_FALSE(list.Contains(blink.get()));
    list.Update(0xFF, kLayerShares);
    // Depth order: the larger key first, whatever the order of the entries.
    ClearArena();
    // The node "far" was added first, yet "near" must be drawn first: its position key ends in 5
    // against 1, which gives it the larger depth key. The drawn count is 2 because the one-shot
    // entry has already gone.
    list.Render(View(), 0xFF, kLayerShares, kSortByDepth);
    ASSERT_EQ(list.GetDrawnCount(), 2u);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_GT(near->GetPlayer()->GetDepthKey(), far->GetPlayer()->GetDepthKey());
    EXPECT_EQ(quads[0][0].x, near->GetPlayer()->GetVertices()[0].x);
    EXPECT_EQ(quads[1][0].x, far->GetPlayer()->GetVertices()[0].x);
    // The two quads must differ in x, or the comparisons above would hold in either order.
    EXPECT_NE(quads[0][0].x, quads[1][0].x);
    // Selection modes: inside the mask, equal, every.
    list.RemoveLayer(0x2, 1);  // 0x6 is not inside 0x2
    // Mode 1 needs all the bits of the entry inside the mask, and 0x6 also has 0x4, so nothing is
    // removed. A test for shared bits would have taken "near" away here.
    EXPECT_EQ(list.GetCount(), 2u);
    // Mode 2 removes only the entry whose layer equals 0x6, which leaves "far" on 0x1.
    list.RemoveLayer(0x6, 2);
    EXPECT_EQ(list.GetCount(), 1u);
    // Mode 3 ignores the mask, so even 0 empties the list.
    list.RemoveLayer(0, 3);
    EXPECT_EQ(list.GetCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud

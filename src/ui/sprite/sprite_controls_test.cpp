// Sprite controls: digits on a row of nodes, indexed nodes, the single-node control's start delay
// and update count, containers starting every child, and controls attaching to their layer.
#include "ui/sprite/sprite_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game::Sprite {
namespace {

// A prefix and three digit nodes under "row" (frames 0-9), a side-indexed "pair", a one-shot
// "blink" and a clock that runs from frame 0.
constexpr const char* kLayout = R"(
action digit length=10 paused
track cell
key 0 step -1
action short length=5 rect=0,0,10,10
track colour
key 0 linear 1 1 1 1
key 5 step 1 1 1 0
action clock length=100 rect=0,0,10,10
track position
key 0 linear 0 0
key 100 step 100 0
node row
node d0 parent=row action=digit
node d1 parent=row action=digit
node d2 parent=row action=digit
node prow
node sign parent=prow action=digit
node p0 parent=prow action=digit
node p1 parent=prow action=digit
node pair
node left parent=pair action=short
node right parent=pair action=clock
node blink action=short
node clock action=clock
)";

// Whole frames sit in the upper 16 bits of the track's frame, so 7 << 16 reads as 7. The node must
// have a player with a texture cell track, as the nodes with the digit action do.
int32_t Frame(const Eva::EmSpriteNode* node) {
    return node->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16;
}
bool Hidden(const Eva::EmSpriteNode* node) {
    return (node->GetFlags() & Eva::kEmSpriteHidden) != 0;
}

class SpriteControlsTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        Eva::Testing::SpriteTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        const Eva::EmSpriteLayout* layout = Compile(kLayout);
        // The bytes are stored in the fixture because the texture resource is given only a pointer
        // and a size.
        const std::string& bundle =
            bundles_.emplace_back(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16)}));
        textures_ = std::make_shared<TextureResource>(bundle.data(), bundle.size());
        // layouts_.back() has to be the layout compiled above, so nothing else may be compiled
        // between the two.
        factory_ = std::make_shared<Factory>(
            std::make_shared<SpriteResource>(layout, layouts_.back().size()), textures_);
        ASSERT_TRUE(factory_->IsReady());
    }
    // The reverse of SetUp: the factory and textures go before the base fixture they were built
    // on.
    void TearDown() override {
        factory_.reset();
        textures_.reset();
        Eva::Testing::SpriteTest::TearDown();
    }
    std::shared_ptr<TextureResource> textures_;
    std::shared_ptr<Factory> factory_;
};

TEST_F(SpriteControlsTest, SetNumberTable) {
    struct Case {
        uint32_t value;
        int32_t minDigits, maxDigits;
        bool hideUnused, skipUnused;
        // In child order, units first. The row has three nodes, so the ten-digit case checks only
        // 5, 9 and 2 and shows that the walk ends with the nodes.
        int32_t frames[3];  // -1: hidden
    } cases[] = {
        {7, 1, 3, true, false, {7, -1, -1}},    {7, 1, 3, false, false, {7, 0, 0}},
        {12345, 1, 3, false, false, {5, 4, 3}}, {5, 1, 3, true, true, {-1, -1, 5}},
        {0, 0, 0, true, false, {0, -1, -1}},    // 0 and 0 count as one digit
        {0, 1, 3, true, false, {0, -1, -1}},    // zero shows one digit 0
        {42, 12, 12, false, false, {2, 4, 0}},  // above 10 counts as 10
        {4294967295u, 1, 10, false, false, {5, 9, 2}},
    };
    for (const Case& c : cases) {
        NodeHandle row = factory_->CreateNode("row");
        ASSERT_NE(row, nullptr);
        // All nodes start hidden, so a digit that must be visible proves that SetNumber cleared
        // the flag.
        for (int32_t i = 0; i < 3; ++i) row->GetChild(i)->SetFlag(Eva::kEmSpriteHidden, true);
        SetNumber(row.get(), c.value, c.minDigits, c.maxDigits, c.hideUnused, c.skipUnused, false);
        for (int32_t i = 0; i < 3; ++i) {
            const Eva::EmSpriteNode* d = row->GetChild(i);
            if (c.frames[i] < 0) {
                EXPECT_TRUE(Hidden(d)) << c.value << " digit " << i;
            } else {
                EXPECT_EQ(Frame(d), c.frames[i]) << c.value << " digit " << i;
                // Without hideUnused the flag set above is left alone, so visibility is checked
                // only in this case.
                if (c.hideUnused) {
                    EXPECT_FALSE(Hidden(d)) << c.value << " digit " << i;
                }
            }
        }
    }
    // A prefix node is shown and passed over: the units go to the node after it.
    NodeHandle prow = factory_->CreateNode("prow");
    prow->GetChild(0)->SetFlag(Eva::kEmSpriteHidden, true);
    // 38 reaches 10, so it grows from the minimum of one digit to two: 8 goes to child 1 and 3 to
    // child 2.
    SetNumber(prow.get(), 38, 1, 2, true, false, true);
    EXPECT_FALSE(Hidden(prow->GetChild(0)));
    EXPECT_EQ(Frame(prow->GetChild(1)), 8);
    EXPECT_EQ(Frame(prow->GetChild(2)), 3);
    EXPECT_EQ(Frame(prow->GetChild(0)), 0) << "the prefix keeps its own frame";
    // Passes if the null node is simply ignored.
    SetNumber(nullptr, 1, 1, 1, false, false, false);
}

TEST_F(SpriteControlsTest, FactoryNamesIndexesAndMissingResources) {
    // The pair has two children, so index 1 is the last that exists.
    EXPECT_NE(factory_->CreateIndexedNode("pair", 1), nullptr);
    EXPECT_EQ(factory_->CreateIndexedNode("pair", 2), nullptr) << "past the chain";
    EXPECT_EQ(factory_->CreateIndexedNode("pair", -1), nullptr);
    EXPECT_EQ(factory_->CreateIndexedNode("blink", 0), nullptr) << "no children";
    EXPECT_EQ(factory_->CreateIndexedNode("nothing", 0), nullptr);
    EXPECT_EQ(factory_->CreateNode("nothing"), nullptr);
    EXPECT_EQ(factory_->CreateNode(nullptr), nullptr);
    EXPECT_EQ(factory_->CreatePlayer("nothing"), nullptr);
    EXPECT_NE(factory_->CreatePlayer("short"), nullptr);
    // Without a texture resource nothing is built.
    Factory half(factory_->GetSpriteResource(), nullptr);
    EXPECT_FALSE(half.IsReady());
    EXPECT_EQ(half.CreateNode("row"), nullptr);
    EXPECT_EQ(half.CreatePlayer("short"), nullptr);
    // Handles give their objects back to the pools.
    EXPECT_EQ(Renderer()->GetNodePool().GetCount(), 0u);
    EXPECT_EQ(Renderer()->GetPlayerPool().GetCount(), 0u);
}

TEST_F(SpriteControlsTest, SingleNodeControlDelayAndCount) {
    DrawList list;
    SingleNodeControl control(factory_, &list, 0x4, "clock");
    ASSERT_NE(control.GetNode(), nullptr);
    control.Update();
    EXPECT_EQ(control.GetUpdateCount(), 0u) << "not started: nothing happens";
    // The update before the start was not counted, so the delay is measured from zero.
    control.startDelay = 3;
    ASSERT_EQ(control.Start(), 1u);
    EXPECT_EQ(control.Start(), 0u) << "already started";
    EXPECT_TRUE(list.Contains(control.GetNode().get()));
    // A plain pointer into the node's player, usable while the control keeps its node.
    const Eva::EmSpriteKeyTrack* track = control.GetNode()->GetPlayer()->GetTrack(0);
    // Updates 1 and 2 hold the node at frame -1; from the third the action runs.
    for (int update = 1; update <= 4; ++update) {
        control.Update();
        // The list runs after the control, as the expected frames assume: the control sets -1,
        // then the list advances by one and the track reads 0.
        list.Update(0x4, 0);
        if (update < 3) {
            EXPECT_EQ(track->frame, 0) << update << ": held at -1, then advanced one frame";
        } else {
            // Update 3 is the first one not held, so it shows frame 1, and update 4 shows frame 2.
            EXPECT_EQ(track->frame, (update - 2) << 16) << update;
        }
    }
    control.Stop();
    // The control keeps its handle after Stop, so the node can still be looked up.
    EXPECT_FALSE(list.Contains(control.GetNode().get()));
    EXPECT_FALSE(control.IsStarted());
}

TEST_F(SpriteControlsTest, UpdateCountStopsAt65535) {
    DrawList list;
    SingleNodeControl control(factory_, &list, 0x1, "clock");
    ASSERT_EQ(control.Start(), 1u);
    // Five updates more than the cap, enough to show the count staying put.
    for (int i = 0; i < 65540; ++i) control.Update();
    EXPECT_EQ(control.GetUpdateCount(), 65535u);
}

// A control that can be told to fail its start, counting its calls.
class Probe final : public IControl {
public:
    explicit Probe(bool starts) : starts_(starts) {}
    uint32_t Start() override {
        // Counted before the answer, so a failed start is counted as well.
        ++starts;
        return starts_ ? 1 : 0;
    }
    void Stop() override { ++stops; }
    void Update() override { ++updates; }
    int starts = 0, stops = 0, updates = 0;

private:
    // The answer Start gives, as opposed to starts, which counts the calls.
    bool starts_;
};

// Makes the protected MarkStarted public, because ControlContainer::Start does not set the flag
// itself.
class Container final : public ControlContainer {
public:
    using ControlContainer::ControlContainer;
    using ControlContainer::MarkStarted;
};

TEST_F(SpriteControlsTest, ContainerStartsEveryChildAndSharesItsList) {
    Container empty;
    // With no children nothing can fail, so the result stays 1.
    EXPECT_EQ(empty.Start(), 1u);
    EXPECT_FALSE(empty.IsStarted()) << "only MarkStarted sets the flag";
    empty.MarkStarted();
    EXPECT_TRUE(empty.IsStarted());

    Container container;
    ASSERT_NE(container.GetDrawList(), nullptr);
    // The failing probe sits in the middle, so a loop that stopped at the first failure would
    // leave the last one unstarted.
    Probe first(true), failing(false), last(true);
    for (IControl* c : {static_cast<IControl*>(&first), static_cast<IControl*>(&failing),
                        static_cast<IControl*>(&last)})
        container.AddChild(c);
    EXPECT_EQ(container.Start(), 0u);
    EXPECT_EQ(last.starts, 1) << "started after the failure";
    container.Update();
    container.Stop();
    // One call for each probe: the failed start does not shut a child out of Update or Stop.
    EXPECT_EQ(first.updates + failing.updates + last.updates, 3);
    EXPECT_EQ(first.stops + failing.stops + last.stops, 3);
    // The probes live on the stack, so they must not be deleted.
    container.ClearChildren(false);
    EXPECT_EQ(container.Start(), 1u);

    // A second container on the same list; controls attach at their layer and clear it.
    Container shared(container.GetDrawListHandle());
    EXPECT_EQ(shared.GetDrawList(), container.GetDrawList());
    // Made with new because ClearChildren(true) deletes it below; the pointer must not be used
    // after that.
    auto* owned = new SingleNodeControl(factory_, shared.GetDrawListHandle(), 0x2, "blink");
    shared.AddChild(owned);
    // This constructor only borrows the list, so the container has to outlive the control, which
    // declaring it earlier ensures.
    SingleNodeControl other(factory_, container.GetDrawList(), 0x1, "clock");
    EXPECT_EQ(shared.Start(), 1u);
    EXPECT_EQ(other.Start(), 1u);
    EXPECT_EQ(container.GetDrawList()->GetCount(), 2u);
    EXPECT_FALSE(owned->IsFinished());
    // Eight updates run past the five-frame action. The mask limits them to layer 0x2.
    for (int i = 0; i < 8; ++i) container.GetDrawList()->Update(0x2, 0);
    EXPECT_TRUE(owned->IsFinished());
    shared.Stop();
    EXPECT_EQ(container.GetDrawList()->GetCount(), 1u) << "only layer 0x2 went";
    // Stopped first, so the control's node has left the list before the control is deleted.
    shared.ClearChildren(true);
    other.Stop();
    EXPECT_EQ(container.GetDrawList()->GetCount(), 0u);

    // The factory returns an empty handle for the unknown name, and Start turns that into a 0.
    SingleNodeControl missing(factory_, &*container.GetDrawList(), 0x1, "nothing");
    EXPECT_EQ(missing.Start(), 0u) << "a control without its node does not start";
    // Here the node exists and the list is what is missing: the null pointer becomes an empty
    // handle, which Control::Start refuses.
    SingleNodeControl unlisted(factory_, static_cast<DrawList*>(nullptr), 0x1, "clock");
    EXPECT_EQ(unlisted.Start(), 0u);
}

TEST_F(SpriteControlsTest, VisibilityFramesAndTransformReachTheTree) {
    DrawList list;
    // Index 1 picks the second child of the pair, whose clock action supplies the track read
    // below.
    SingleNodeControl control(factory_, &list, 0x1, "pair", 1);
    ASSERT_NE(control.GetNode(), nullptr);
    EXPECT_EQ(std::string(control.GetNode()->GetName()), "right");
    // A separate tree from the control's node, so hiding it leaves the control as it was.
    NodeHandle pair = factory_->CreateNode("pair");
    SetNodeVisible(pair.get(), false);
    EXPECT_TRUE(Hidden(pair.get()));
    EXPECT_TRUE(Hidden(pair->GetChild(0)));
    EXPECT_TRUE(Hidden(pair->GetChild(1)));
    SetNodeVisible(pair.get(), true);
    EXPECT_FALSE(Hidden(pair->GetChild(1)));
    EXPECT_EQ(control.SetFrame(7), 1u);
    // Frame 7 is stored as 7 << 16, with the fraction in the low 16 bits at zero.
    EXPECT_EQ(control.GetNode()->GetPlayer()->GetTrack(0)->frame, 7 << 16);
    Eva::EmSpriteTransform transform;
    transform.x = 12.0f;
    control.SetTransform(transform);
    // SetTransform has to do both: set the flag and store the values.
    EXPECT_NE(control.GetNode()->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    EXPECT_EQ(control.GetNode()->GetTransform()->x, 12.0f);
    SingleNodeControl none(factory_, &list, 0x1, "nothing");
    // Without a node the call reports 0 and touches nothing.
    EXPECT_EQ(none.SetFrame(1), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Sprite

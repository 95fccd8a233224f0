// Collision boxes: the pool's free stack and in-use list, the life of a box under its command
// (created, refreshed, stale, released), keys and class bits, and placement on the body.
#include "battle/action/collision_pool.h"

#include <gtest/gtest.h>

#include "battle/action/action_test_support.h"

namespace Prelk::Game::Battle::Action {
namespace {

using Testing::Frames;
using Testing::ScriptedActor;
using Testing::ScriptRig;

std::vector<BoxEntry*> InUse(const CollisionPool& pool) {
    std::vector<BoxEntry*> entries;
    for (BoxEntry* e = pool.GetHead(); e != nullptr; e = e->next) entries.push_back(e);
    return entries;
}

TEST(CollisionPoolTest, AcquireReleaseAndTheInUseList) {
    BoxData templ;
    templ.key = -1;
    CollisionPool pool(3, templ);
    BoxEntry* a = pool.Acquire();
    BoxEntry* b = pool.Acquire();
    BoxEntry* c = pool.Acquire();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.Acquire(), nullptr);  // full
    EXPECT_EQ(a->state, kBoxLive);
    EXPECT_EQ(a->data->key, -1);  // from the template
    EXPECT_EQ(InUse(pool), (std::vector<BoxEntry*>{a, b, c}));
    a->ownerTag = 0x3;
    b->ownerTag = 0x1;
    c->ownerTag = 0x6;
    b->state = kBoxStale;
    pool.Release(b);
    EXPECT_EQ(b->state, kBoxStale);  // left as it was
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(InUse(pool), (std::vector<BoxEntry*>{a, c}));
    EXPECT_EQ(pool.Acquire(), b);  // the free stack gives it back first
    EXPECT_EQ(InUse(pool), (std::vector<BoxEntry*>{a, c, b}));
    b->ownerTag = 0x1;
    // Mode 1: tags holding every bit of 0x3; mode 0: tags sharing a bit with 0x4.
    pool.ReleaseMatching(0x3, 1);
    EXPECT_EQ(InUse(pool), (std::vector<BoxEntry*>{c, b}));
    pool.ReleaseMatching(0x4, 0);
    EXPECT_EQ(InUse(pool), (std::vector<BoxEntry*>{b}));
    b->state = kBoxStale;
    EXPECT_EQ(pool.FirstLive(), nullptr);
    pool.Acquire();
    pool.ReleaseMatching(0, 2);  // every entry
    EXPECT_EQ(pool.GetUsedCount(), 0);
    pool.Release(a);  // ignored in an empty pool
    EXPECT_EQ(pool.GetUsedCount(), 0);
    pool.Acquire()->ownerTag = 9;
    pool.Reset();
    EXPECT_EQ(pool.GetHead(), nullptr);
    EXPECT_EQ(a->ownerTag, 0u);
    EXPECT_EQ(pool.Acquire(), a);  // the stack is in entry order again
}

// A fighter-like actor with five pools.
struct BoxRig : ScriptRig {
    explicit BoxRig(const std::string& text) : ScriptRig(text) {
        for (int i = 0; i < kBoxPoolCount; ++i) {
            pools.emplace_back(std::make_unique<CollisionPool>(4, BoxData{}));
            actor.SetBoxPool(i, pools.back().get());
        }
        actor.playsFighter = true;
    }
    std::vector<std::unique_ptr<CollisionPool>> pools;
};

TEST(CollisionBoxTest, ABoxLivesWhileItsCommandRuns) {
    BoxRig rig(R"(
action 0 0
  length 10
  table box
    2 7 pool=1 class=-1
end
action 0 1
  length 10
end
)");
    rig.Start(0);
    CollisionPool& pool = *rig.pools[1];
    rig.Step(Frames(1.0));
    EXPECT_EQ(pool.GetUsedCount(), 0);
    rig.actor.SetStateFlagBits(2, 0x40);
    rig.Step(Frames(1.0));  // frame 2: created
    ASSERT_EQ(pool.GetUsedCount(), 1);
    BoxEntry* box = pool.GetHead();
    EXPECT_EQ(box->state, kBoxLive);
    EXPECT_EQ(box->data->isNew, 1);
    EXPECT_EQ(box->data->actor, &rig.actor);
    EXPECT_EQ(rig.actor.GetStateFlags(2), 0u);  // a new box clears state word 2
    int refreshes = 0;
    for (int frame = 3; frame <= 6; ++frame) {
        rig.actor.SetStateFlagBits(2, 0x40);
        rig.Step(Frames(1.0));
        EXPECT_EQ(pool.GetUsedCount(), 1);
        refreshes += box->state == kBoxLive && box->data->isNew == 0;
        EXPECT_EQ(rig.actor.GetStateFlags(2), 0x40u);  // a refresh leaves it
    }
    EXPECT_EQ(refreshes, 4);
    rig.Step(Frames(1.0));  // frame 7: the command has stopped
    EXPECT_EQ(box->state, kBoxStale);
    rig.Step(Frames(1.0));
    EXPECT_EQ(box->state, kBoxStale);
    EXPECT_EQ(pool.GetUsedCount(), 1);  // stale boxes keep their slot
    rig.engine.SetAction(1);            // the selection clears the actor's boxes
    EXPECT_EQ(pool.GetUsedCount(), 0);
}

TEST(CollisionBoxTest, KeysTellCommandsAndActionsApart) {
    BoxRig rig(R"(
action 0 0
  length 4
  table box
    0 4 pool=2 class=-1
    0 4 pool=2 class=-1
end
action 0 1
  length 4
  table box
    0 4 pool=2 class=-1
end
)");
    rig.Start(0);
    std::vector<BoxEntry*> boxes = InUse(*rig.pools[2]);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->data->key, 0);
    EXPECT_EQ(boxes[1]->data->key, 1);
    // The same command index of another action has another key. Without a selection that
    // clears them (the owner tag differs from the boxes' own), both actions' boxes stay.
    rig.actor.SetBoxOwnerTag(0x2);
    rig.Start(1);
    boxes = InUse(*rig.pools[2]);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2]->data->key, 0x10000);
    EXPECT_EQ(boxes[2]->ownerTag, 0x2u);
}

TEST(CollisionBoxTest, ClassBitsGateCreationAndRefresh) {
    BoxRig rig(R"(
action 0 0
  length 10
  table box
    1 10 pool=3 class=3
end
)");
    rig.Start(0);  // the selection enables every class again
    EXPECT_EQ(rig.actor.GetBoxEnableMask(), ~0u);
    rig.actor.DisableBoxClasses(1u << 3);
    rig.Step(Frames(1.0));
    EXPECT_EQ(rig.pools[3]->GetUsedCount(), 0);
    rig.actor.EnableBoxClasses(1u << 3);
    rig.Step(Frames(1.0));
    ASSERT_EQ(rig.pools[3]->GetUsedCount(), 1);
    rig.actor.DisableBoxClasses(1u << 3);
    rig.Step(Frames(1.0));
    EXPECT_EQ(rig.pools[3]->GetHead()->state, kBoxStale);
}

TEST(CollisionBoxTest, AFullOrMissingPoolAddsNothing) {
    ScriptedActor actor;
    CollisionPool pool(1, BoxData{});
    actor.SetBoxPool(0, &pool);
    BoxRecord record{};
    record.boxClass = -1;
    AddBox(&actor, record, 1);
    AddBox(&actor, record, 2);  // full: lost
    EXPECT_EQ(pool.GetUsedCount(), 1);
    EXPECT_EQ(pool.GetHead()->data->key, 1);
    record.pool = 4;  // not linked
    AddBox(&actor, record, 3);
    record.pool = 9;  // no such pool
    AddBox(&actor, record, 4);
    EXPECT_EQ(pool.GetUsedCount(), 1);
}

// One live box in the given pool, placed.
QuadBox Place(ScriptedActor& actor, int32_t poolIndex, const BoxRecord& record) {
    CollisionPool pool(1, BoxData{});
    for (int i = 0; i < kBoxPoolCount; ++i) actor.SetBoxPool(i, nullptr);
    actor.SetBoxPool(poolIndex, &pool);
    BoxRecord copy = record;
    copy.pool = static_cast<int8_t>(poolIndex);
    copy.boxClass = -1;
    AddBox(&actor, copy, 0);
    PlaceBoxes(&actor);
    const QuadBox quad = pool.GetHead()->quad;
    actor.SetBoxPool(poolIndex, nullptr);
    return quad;
}

void ExpectCorners(const QuadBox& quad, const float (&expected)[4][2]) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.corners[i][0], expected[i][0], 1e-6f) << "corner " << i;
        EXPECT_NEAR(quad.corners[i][1], expected[i][1], 1e-6f) << "corner " << i;
    }
}

void SetPart(ScriptedActor& actor, int part, float x, float y) {
    actor.parts[part][0] = x;
    actor.parts[part][1] = y;
    actor.parts[part][3] = 1.0f;
    actor.previousParts[part][0] = x;
    actor.previousParts[part][1] = y;
    actor.previousParts[part][3] = 1.0f;
}

TEST(CollisionBoxTest, PlacementAlongTheBodySegment) {
    ScriptedActor actor;
    SetPart(actor, 1, 1, 1);
    SetPart(actor, 2, 1, 3);
    BoxRecord r{};
    r.partA = 1;
    r.partB = 2;
    r.halfWidth = 0.5f;
    r.endExtension = 0.25f;
    r.offset[0] = 0.1f;  // across the segment
    r.offset[1] = 0.2f;  // along it
    // W = (0, 1), N = (1, 0): the offset moves (0.1, 0.2); the quad is 2w wide across and the
    // segment plus e at each end long.
    ExpectCorners(Place(actor, 1, r), {{0.6f, 3.45f}, {1.6f, 3.45f}, {1.6f, 0.95f}, {0.6f, 0.95f}});
    // Tiny sizes mean 0.15.
    r.halfWidth = -1e-9f;
    r.endExtension = 0.0f;
    ExpectCorners(Place(actor, 1, r),
                  {{0.95f, 3.35f}, {1.25f, 3.35f}, {1.25f, 1.05f}, {0.95f, 1.05f}});
}

TEST(CollisionBoxTest, PlacementEdgeCases) {
    ScriptedActor actor;
    SetPart(actor, 0, 0.8f, 0.0f);
    SetPart(actor, 1, 1, 1);
    SetPart(actor, 2, -1, 2);
    const float here[4] = {0.5f, 0, 0, 1};
    actor.SetPosition(here);
    BoxRecord r{};
    r.partA = 1;
    r.partB = -1;  // part A to part A: W falls back to (0, 1)
    r.halfWidth = 0.5f;
    r.endExtension = 0.25f;
    r.offset[0] = 0.2f;
    r.offset[1] = 0.1f;
    r.flags = kBoxWorldAxes;
    // Around part 1 moved by the offset: 2w wide, 2e high.
    ExpectCorners(Place(actor, 1, r), {{0.7f, 1.35f}, {1.7f, 1.35f}, {1.7f, 0.85f}, {0.7f, 0.85f}});
    // Mirrored: offset x negated, part 1 becomes part 2 (the test actor mirrors 1 and 2).
    actor.mirrored = true;
    ExpectCorners(Place(actor, 1, r),
                  {{-1.7f, 2.35f}, {-0.7f, 2.35f}, {-0.7f, 1.85f}, {-1.7f, 1.85f}});
    actor.mirrored = false;
    // Pool 0 takes x from the larger of the position x and part 0's x (0.8), then the offset.
    ExpectCorners(Place(actor, 0, r), {{0.5f, 1.35f}, {1.5f, 1.35f}, {1.5f, 0.85f}, {0.5f, 0.85f}});
    // Mirrored, the smaller (the position, 0.5).
    actor.mirrored = true;
    ExpectCorners(Place(actor, 0, r),
                  {{-0.2f, 2.35f}, {0.8f, 2.35f}, {0.8f, 1.85f}, {-0.2f, 1.85f}});
}

TEST(CollisionBoxTest, PlacementSetsTheBoxMotionDirection) {
    ScriptedActor actor;
    CollisionPool pool(1, BoxData{});
    actor.SetBoxPool(1, &pool);
    SetPart(actor, 1, 1, 1);
    actor.previousParts[1][0] = 0.0f;  // the part moved +1 in x, the actor stayed
    BoxRecord r{};
    r.partA = 1;
    r.partB = 1;
    r.pool = 1;
    r.boxClass = -1;
    AddBox(&actor, r, 0);
    PlaceBoxes(&actor);
    const float* d = pool.GetHead()->data->direction;
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 0.0f);
    // The actor moved with it: no motion of its own, left unnormalised at zero.
    const float moved[4] = {1, 0, 0, 0};
    actor.SetPosition(moved);
    PlaceBoxes(&actor);
    EXPECT_EQ(d[0], 0.0f);
    // Stale boxes are not placed.
    pool.GetHead()->state = kBoxStale;
    pool.GetHead()->quad = QuadBox{};
    PlaceBoxes(&actor);
    EXPECT_EQ(pool.GetHead()->quad.radius, 0.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Action

// The body quads: segment and box quads from the action script's box-size table, the keyed
// overrides on top (also over the frames their script range covers), the previous copies, the
// mirrored masks, the front line of the kind-2 quads and the body bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "battle/action/action_actor.h"
#include "battle/fighter/actor/chara_body_test_support.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Rows 1, 3 and 4 size segments; rows 24 to 27 the feet, waist, trunk and head boxes. Action 1
// replaces segment 4's width for frames 2 to 4; action 2 ends in posture 4 (down).
const char* const kScript = R"(
boxsize 1  0 0 0 0.2 0.05 0
boxsize 3  0 0 0 0.08 0.08 0
boxsize 4  0 0 0 0.1 0.02 0
boxsize 24 0 0 0 0.3 0.1 0
boxsize 25 0.02 0 0 0.25 0.15 0
boxsize 26 0 0.05 0 0.2 0.2 0
boxsize 27 0.03 0 0 0.1 0.1 0
action 0 0 STAND
  length 60
  flags loop
  table animation
    0 60 index=0 first=0 end=60 loop
end
action 0 48 INTRO
  length 10
  table animation
    0 10 index=0 first=0 end=10
end
action 0 1 WIDE_ARM
  length 20
  table animation
    0 20 index=0 first=0 end=20
  table keyed
    2 5 word3=0.3 word6=0x2 word7=0xFF040000
end
action 0 2 FALL
  length 20
  values 0 4 0
  table animation
    0 20 index=0 first=0 end=20
end
action 0 3 ITEM_FORMS
  length 20
  table animation
    0 20 index=0 first=0 end=20
  table box
    0 20 pool=0 class=-1 part_a=25 half_width=0.2 flags=0x800
    0 20 pool=0 class=-1 part_a=25 half_width=0.3 flags=0x1000
    0 20 pool=0 class=-1 part_a=25 half_width=0.4
end
)";

// Waist, stomach, chest, head, then an arm along x: parts 4, 5, 6 and 7. The rest stand at the
// waist.
const float kParts[8][3] = {
    {0.0f, 1.0f, 0.0f}, {0.0f, 1.2f, 0.0f},  {0.0f, 1.4f, 0.0f},  {0.1f, 1.7f, 0.0f},
    {0.2f, 1.4f, 0.0f}, {0.45f, 1.4f, 0.0f}, {0.65f, 1.4f, 0.0f}, {0.7f, 1.4f, 0.0f},
};

struct Box {
    float left, right, bottom, top;
};

Box Extent(const QuadBox& q) {
    Box b{q.corners[0][0], q.corners[0][0], q.corners[0][1], q.corners[0][1]};
    for (const auto& c : q.corners) {
        b.left = std::min(b.left, c[0]);
        b.right = std::max(b.right, c[0]);
        b.bottom = std::min(b.bottom, c[1]);
        b.top = std::max(b.top, c[1]);
    }
    return b;
}

void ExpectBox(const QuadBox& q, const Box& want, const std::string& name) {
    const Box got = Extent(q);
    EXPECT_NEAR(got.left, want.left, 1e-5f) << name;
    EXPECT_NEAR(got.right, want.right, 1e-5f) << name;
    EXPECT_NEAR(got.bottom, want.bottom, 1e-5f) << name;
    EXPECT_NEAR(got.top, want.top, 1e-5f) << name;
    // The build's order: upper left, upper right, lower right, lower left.
    EXPECT_LE(q.corners[0][0], q.corners[1][0]) << name;
    EXPECT_GE(q.corners[1][1], q.corners[2][1]) << name;
}

QuadOverride MakeOverride(int8_t part, uint32_t sets, float x, float y, float width, float height) {
    QuadOverride q = kFreeQuadOverride;
    q.part = part;
    q.quadSetMask = sets;
    q.x = x;
    q.y = y;
    q.width = width;
    q.height = height;
    q.key = 1;
    q.active = 1;
    return q;
}

using CharaQuadsTest = Testing::CharaBodyTest;

TEST_F(CharaQuadsTest, SegmentQuadsComeFromTheTableWithTheOverridesOnTop) {
    Start(kScript);
    struct Case {
        const char* name;
        QuadOverride override;
        int32_t mirrored;
        int32_t set;
        int32_t segment;
        Box box;
    };
    const QuadOverride none = kFreeQuadOverride;
    QuadOverride worldAxes = MakeOverride(4, 0x2, 0.1f, 0.05f, 0.0f, 0.0f);
    worldAxes.flags = 1;
    QuadOverride longer = MakeOverride(4, 0x2, 0.0f, 0.0f, 0.0f, 0.0f);
    longer.secondPart = 6;
    QuadOverride badEnd = MakeOverride(4, 0x2, 0.0f, 0.0f, 0.0f, 0.0f);
    badEnd.secondPart = 40;
    QuadOverride inactive = MakeOverride(4, 0x2, 0.0f, 0.0f, 0.5f, 0.5f);
    inactive.active = 0;
    const Case cases[] = {
        {"vertical segment", none, 0, 1, 1, {-0.2f, 0.2f, 1.15f, 1.45f}},
        {"point segment stands along y", none, 0, 1, 3, {0.02f, 0.18f, 1.62f, 1.78f}},
        {"segment along x is wide in y", none, 0, 1, 4, {0.18f, 0.47f, 1.3f, 1.5f}},
        {"offsets along the segment's normal and axis",
         MakeOverride(4, 0x2, 0.1f, 0.05f, 0.0f, 0.0f),
         0,
         1,
         4,
         {0.23f, 0.52f, 1.2f, 1.4f}},
        {"flag 1: offsets along the world axes", worldAxes, 0, 1, 4, {0.28f, 0.57f, 1.35f, 1.55f}},
        {"zero sizes keep the table's",
         MakeOverride(4, 0x2, 0.0f, 0.0f, 0.0f, 0.0f),
         0,
         1,
         4,
         {0.18f, 0.47f, 1.3f, 1.5f}},
        {"width and height replace the table's",
         MakeOverride(4, 0x2, 0.0f, 0.0f, 0.3f, 0.1f),
         0,
         1,
         4,
         {0.1f, 0.55f, 1.1f, 1.7f}},
        {"second part moves the end", longer, 0, 1, 4, {0.18f, 0.67f, 1.3f, 1.5f}},
        {"an end outside the parts is kept", badEnd, 0, 1, 4, {0.18f, 0.47f, 1.3f, 1.5f}},
        {"mirrored: the part mirrors and x turns",
         MakeOverride(12, 0x2, 0.1f, 0.0f, 0.0f, 0.0f),
         1,
         1,
         4,
         {0.18f, 0.47f, 1.4f, 1.6f}},
        {"another set's override",
         MakeOverride(4, 0x8, 0.0f, 0.0f, 0.5f, 0.5f),
         0,
         1,
         4,
         {0.18f, 0.47f, 1.3f, 1.5f}},
        {"the same override in its set",
         MakeOverride(4, 0x8, 0.0f, 0.0f, 0.5f, 0.0f),
         0,
         3,
         4,
         {0.18f, 0.47f, 0.9f, 1.9f}},
        {"inactive", inactive, 0, 1, 4, {0.18f, 0.47f, 1.3f, 1.5f}},
    };
    for (const Case& c : cases) {
        PlaceParts(0, kParts, 8);
        ActorFields& f = Fx();
        for (QuadOverride& q : f.quadOverrides) q = kFreeQuadOverride;
        f.quadOverrides[3] = c.override;
        f.mirrored = c.mirrored;
        QuadBox quads[24];
        A().BuildSegmentQuads(quads, c.set);
        ExpectBox(quads[c.segment], c.box, c.name);
    }
}

// Set 3 is built from set 1's quads where the two share a segment's row: every quad must be
// bit for bit the one a build of its own gives, whichever set an override touches.
TEST_F(CharaQuadsTest, SegmentQuadsTakenFromAnotherSetEqualTheirOwnBuild) {
    Start(kScript);
    QuadOverride moved = MakeOverride(4, 0x2, 0.0f, 0.0f, 0.0f, 0.0f);
    moved.secondPart = 6;
    const struct {
        const char* name;
        QuadOverride override;
        int32_t mirrored;
    } cases[] = {
        {"no override", kFreeQuadOverride, 0},
        {"set 1 only", MakeOverride(4, 0x2, 0.1f, 0.05f, 0.3f, 0.1f), 0},
        {"set 3 only", MakeOverride(4, 0x8, 0.0f, 0.0f, 0.5f, 0.0f), 0},
        {"both sets", MakeOverride(4, 0xA, 0.1f, 0.0f, 0.5f, 0.2f), 1},
        {"set 1's end moved", moved, 0},
    };
    for (const auto& c : cases) {
        PlaceParts(0, kParts, 8);
        ActorFields& f = Fx();
        for (QuadOverride& q : f.quadOverrides) q = kFreeQuadOverride;
        f.quadOverrides[3] = c.override;
        f.mirrored = c.mirrored;
        QuadBox set1[24], own[24], shared[24];
        A().BuildSegmentQuads(set1, 1);
        A().BuildSegmentQuads(own, 3);
        A().BuildSegmentQuads(shared, 3, set1, 1);
        // Every float of the record, the padding after the radius aside.
        constexpr size_t kBytes = offsetof(QuadBox, radius) + sizeof(float);
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(std::memcmp(&own[i], &shared[i], kBytes), 0) << c.name << " " << i;
    }
}

TEST_F(CharaQuadsTest, BoxQuadsStandOnTheWaistHeadAndTrunk) {
    Start(kScript);
    struct Case {
        const char* name;
        int32_t stateKind;
        int32_t action;  // its end posture: 0 for action 0, 4 for action 2
        QuadOverride override;
        Box feet, waist, trunk, head;
    };
    const Box feet = {-0.3f, 0.3f, 0.65f, 0.85f};  // lowered by both half heights
    const Box waist = {-0.23f, 0.27f, 0.85f, 1.15f};
    const Box trunk = {-0.2f, 0.2f, 1.15f, 1.55f};
    const Box head = {0.03f, 0.23f, 1.6f, 1.8f};
    const QuadOverride none = kFreeQuadOverride;
    const Case cases[] = {
        {"standing", 0, 0, none, feet, waist, trunk, head},
        {"airborne: the feet stay at the waist",
         2,
         0,
         none,
         {-0.3f, 0.3f, 0.9f, 1.1f},
         waist,
         trunk,
         head},
        {"reeling into a fall: the head over the waist",
         21,
         0,
         none,
         feet,
         waist,
         trunk,
         {-0.07f, 0.13f, 1.6f, 1.8f}},
        {"reeling down: the head stays", 21, 2, none, feet, waist, trunk, head},
        {"override by box index",
         0,
         0,
         MakeOverride(1, 0x1, -0.1f, 0.0f, 0.5f, 0.0f),
         feet,
         {-0.6f, 0.4f, 0.85f, 1.15f},
         trunk,
         head},
        {"override past the boxes is ignored", 0, 0, MakeOverride(4, 0x1, 1.0f, 1.0f, 1.0f, 1.0f),
         feet, waist, trunk, head},
    };
    for (const Case& c : cases) {
        PlaceParts(0, kParts, 8);
        ActorFields& f = Fx();
        A().GetEngine()->SetAction(c.action);
        f.stateKind = c.stateKind;
        for (QuadOverride& q : f.quadOverrides) q = kFreeQuadOverride;
        f.quadOverrides[0] = c.override;
        QuadBox quads[4];
        A().BuildBoxQuads(quads, 0);
        ExpectBox(quads[0], c.feet, std::string(c.name) + " feet");
        ExpectBox(quads[1], c.waist, std::string(c.name) + " waist");
        ExpectBox(quads[2], c.trunk, std::string(c.name) + " trunk");
        ExpectBox(quads[3], c.head, std::string(c.name) + " head");
    }
}

TEST_F(CharaQuadsTest, InTheSideScrollingRuleTheEndPostureLiftsTheFeet) {
    Start(kScript, 3);
    for (const int32_t action : {0, 2}) {
        PlaceParts(0, kParts, 8);
        A().GetEngine()->SetAction(action);
        Fx().stateKind = 0;
        QuadBox quads[4];
        A().BuildBoxQuads(quads, 0);
        ExpectBox(quads[0],
                  action == 0 ? Box{-0.3f, 0.3f, 0.65f, 0.85f} : Box{-0.3f, 0.3f, 0.9f, 1.1f},
                  "action " + std::to_string(action));
    }
}

TEST_F(CharaQuadsTest, RefreshKeepsThePreviousQuadsMirrorsMasksAndSetsTheFrontLine) {
    Start(kScript);
    PlaceParts(0, kParts, 8);
    ActorFields& f = Fx();
    const float neck[4] = {0.0f, 1.5f, -0.3f, 1.0f};
    std::memcpy(f.partPositions[kPartNeck], neck, sizeof neck);
    const float far[4] = {5.0f, 5.0f, 5.0f, 1.0f};  // part 20 is not counted in the bounds
    std::memcpy(f.partPositions[20], far, sizeof far);
    f.partPositions[kPartCentre][0] = 0.2f;
    f.facing = 0;
    f.mirrored = 0;
    A().RefreshBodyQuads();
    QuadBox firstPush[4];
    QuadBox firstHurt1[24];
    std::copy(std::begin(f.pushQuads), std::end(f.pushQuads), firstPush);
    std::copy(std::begin(f.hurtQuads1), std::end(f.hurtQuads1), firstHurt1);
    // Bounds: parts 0 to 6 and the neck joined to the chest; not part 7 or 20.
    EXPECT_NEAR(f.look.bodyBoundsMin[0], 0.0f, 1e-6f);
    EXPECT_NEAR(f.look.bodyBoundsMax[0], 0.65f, 1e-6f);
    EXPECT_NEAR(f.look.bodyBoundsMax[1], 1.7f, 1e-6f);
    EXPECT_NEAR(f.look.bodyBoundsMin[2], -0.3f, 1e-6f);
    EXPECT_NEAR(f.look.bodyBoundsCentre[0], 0.325f, 1e-6f);
    EXPECT_NEAR(f.look.bodyBoundsCentre[1], 1.35f, 1e-6f);
    EXPECT_EQ(f.look.bodyBoundsCentre[3], 1.0f);

    // The fighter moves: the previous arrays hold the frame before.
    f.partMatrices[kPartWaist][12] = 0.5f;
    A().RefreshBodyQuads();
    EXPECT_EQ(std::memcmp(f.previousPushQuads, firstPush, sizeof firstPush), 0);
    EXPECT_EQ(std::memcmp(f.previousHurtQuads1, firstHurt1, sizeof firstHurt1), 0);
    EXPECT_NE(std::memcmp(f.pushQuads, firstPush, sizeof firstPush), 0);
    EXPECT_NEAR(f.pushQuads[1].centre[0], 0.52f, 1e-6f);

    // The front line: the kind-2 quads stand on the greater of waist and centre x facing
    // right, the smaller facing left, 0 otherwise; sizes stay.
    struct Front {
        int32_t facing;
        float x;
    };
    for (const Front& front : {Front{0, 0.5f}, Front{1, 0.2f}, Front{2, 0.0f}}) {
        f.facing = front.facing;
        A().RefreshBodyQuads();
        for (int k = 0; k < 4; ++k) {
            const QuadBox& q = f.hurtQuads2[k];
            EXPECT_EQ(q.centre[0], front.x) << front.facing << " " << k;
            EXPECT_NEAR((q.corners[0][0] + q.corners[1][0]) * 0.5f, front.x, 1e-5f) << k;
            EXPECT_EQ(q.radius, f.pushQuads[k].radius) << k;  // the same table rows
        }
    }

    // A mirrored fighter's masks swap left and right parts and drop bits 24 to 31, but not
    // while its stop timer runs.
    f.mirrored = 1;
    f.collisionMasks[1] = (1 << 4) | (1 << 0) | (1 << 25);
    f.effectiveCollisionMasks[3] = 1 << 20;
    A().StartStopTimer(5);
    ASSERT_TRUE(A().IsStopTimerActive());
    A().RefreshBodyQuads();
    EXPECT_EQ(f.collisionMasks[1], (1 << 4) | (1 << 0) | (1 << 25));
    Action::ClearStopTimer(&A());
    A().RefreshBodyQuads();
    EXPECT_EQ(f.collisionMasks[1], (1 << 12) | (1 << 0));
    EXPECT_EQ(f.effectiveCollisionMasks[3], 1 << 22);
}

TEST_F(CharaQuadsTest, AKeyedRecordOverridesItsSegmentForTheFramesOfItsRange) {
    Start(kScript);
    PlaceParts(0, kParts, 8);
    A().GetEngine()->SetAction(1);
    int32_t wideFrames = 0;
    for (int step = 0; step < 8; ++step) {
        const int32_t frame = A().GetCurrentFrame() >> 16;  // 16.16
        A().RefreshBodyQuads();
        const Box box = Extent(Fx().hurtQuads1[4]);
        const bool wide = box.top - box.bottom > 0.5f;  // half width 0.3 instead of 0.1
        EXPECT_EQ(wide, frame >= 2 && frame < 5) << "frame " << frame;
        EXPECT_NEAR(box.right - box.left, 0.29f, 1e-5f);  // the height stays the table's
        wideFrames += wide ? 1 : 0;
        Action::UpdateAction(&A(), kFixedOne);
    }
    EXPECT_EQ(wideFrames, 3);  // frames 2, 3 and 4 were all played
}

TEST_F(CharaQuadsTest, BoxRecordsOfTheOtherItemFormWait) {
    Start(kScript);
    A().GetEngine()->SetAction(3);
    Action::UpdateAction(&A(), kFixedOne);
    // Fighter 0 holds no item: the empty-handed form's box (0x800) and the plain box are
    // placed; the item-holding form's (0x1000) waits.
    ASSERT_EQ(A().GetItemStock(0), 0);
    EXPECT_EQ(A().GetBoxPool(0)->GetUsedCount(), 2);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

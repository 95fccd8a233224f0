// The stage's collision manager on its own: Coli objects recording the nearer hitter and going
// quiet until re-armed, the flags that admit each fighter state, Coli objects meeting each other,
// the damage rule with its classes, scores and dummies, children waking 25 frames after their
// parent's hit, generation-checked slots and the quad update's anchors.
#include "battle/world/stage/stage_collisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::Game::Battle::Stage {
namespace {

QuadBox Square(float x, float y, float half) {
    const float points[4][4] = {{x - half, y + half, 0.0f, 1.0f},
                                {x + half, y + half, 0.0f, 1.0f},
                                {x + half, y - half, 0.0f, 1.0f},
                                {x - half, y - half, 0.0f, 1.0f}};
    QuadBox quad;
    quad.Build(points);
    return quad;
}

// A Coli object as a square of half size `half` at (x, y), built by the update.
int32_t AddColi(CollisionManager& m, float x, float y, float half, uint32_t flags) {
    const int32_t slot = m.CreateColi();
    ColiObject* c = m.GetColiAt(slot);
    c->position[0] = x;
    c->position[1] = y;
    const float corners[4][2] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
    for (int p = 0; p < 4; ++p) {
        c->points[p][0] = corners[p][0];
        c->points[p][1] = corners[p][1];
    }
    c->flags = flags;
    return slot;
}

void Update(CollisionManager& m, float step = 1.0f) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    m.Update(origin, step);
}

struct Score {
    int32_t kind;
    int32_t amount;
    friend bool operator==(const Score&, const Score&) = default;
};

class ScoreLog final : public IStageScoreSink {
public:
    void AddStageScore(int32_t kind, int32_t amount) override { log.push_back({kind, amount}); }
    std::vector<Score> log;
};

// An attack body as the fighters' box lists hold them.
struct Entry {
    QuadBox quad;
    int32_t state;
    const Entry* next;
};

TEST(StageCollisionsTest, AColiObjectKeepsTheNearerHitterAndGoesQuietUntilReArmed) {
    CollisionManager m;
    const int32_t slot = AddColi(m, 0.0f, 1.0f, 0.5f, kColiBodyAll | kColiAttack);
    Update(m);
    // Two fighter boxes overlap it: the first (far) one is recorded and the object goes quiet,
    // so the second is not tested.
    QuadBox boxes[24];
    boxes[0] = Square(0.8f, 1.0f, 0.4f);
    boxes[1] = Square(0.2f, 1.0f, 0.4f);
    m.HitColiWithFighter(boxes, 0, 0x3);
    const ColiObject* c = m.GetColiAt(slot);
    EXPECT_EQ(c->hitFlag, 1);
    EXPECT_EQ(c->hitKind, 0);
    EXPECT_EQ(c->state, kBodySuspended);
    EXPECT_FLOAT_EQ(c->hitDirection[0], 1.0f);
    EXPECT_NEAR(c->hitDistance, 0.8f, 1e-5f);
    m.HitColiWithFighter(boxes, 0, 0x3);
    EXPECT_NEAR(c->hitDistance, 0.8f, 1e-5f) << "quiet until re-armed";

    // Re-armed within the frame: a nearer hitter replaces the record, a farther one does not.
    const Entry spent{Square(-0.1f, 1.0f, 0.4f), 0, nullptr};
    const Entry nearLeft{Square(-0.3f, 1.0f, 0.4f), 2, &spent};
    m.GetColiAt(slot)->state = kBodyActive;
    m.HitColiWithAttack(&nearLeft, 2);
    EXPECT_EQ(c->hitKind, kColiHitAttack);
    EXPECT_FLOAT_EQ(c->hitDirection[0], -1.0f);
    EXPECT_NEAR(c->hitDistance, 0.3f, 1e-5f);
    m.GetColiAt(slot)->state = kBodyActive;
    m.HitColiWithFighter(boxes, 0, 0x1);
    EXPECT_EQ(c->hitKind, kColiHitAttack) << "the nearer hitter stays";
    EXPECT_FLOAT_EQ(c->hitDirection[0], -1.0f);

    // The next update clears the record but does not re-arm the object.
    Update(m);
    EXPECT_EQ(c->hitFlag, 0);
    EXPECT_EQ(c->hitKind, -1);
    EXPECT_EQ(c->hitDirection[0], 0.0f);
    m.HitColiWithAttack(&nearLeft, 2);
    EXPECT_EQ(c->hitFlag, 0);
    // Only live attack bodies count.
    m.GetColiAt(slot)->state = kBodyActive;
    m.HitColiWithAttack(&spent, 2);
    EXPECT_EQ(c->hitFlag, 0);
}

TEST(StageCollisionsTest, ColiObjectsMeetEachOtherAndARadiusLimitsTheReach) {
    // Two Coli objects meeting each other both record kind 7; each takes part once a frame.
    CollisionManager m;
    const int32_t a = AddColi(m, 0.0f, 0.0f, 0.5f, kColiStage);
    const int32_t b = AddColi(m, 0.6f, 0.0f, 0.5f, kColiStage);
    const int32_t c = AddColi(m, 1.2f, 0.0f, 0.5f, kColiStage);
    const int32_t far = AddColi(m, 5.0f, 0.0f, 0.5f, kColiStage);
    Update(m);
    m.HitColiWithColi();
    EXPECT_EQ(m.GetColiAt(a)->hitKind, kColiHitStage);
    EXPECT_EQ(m.GetColiAt(b)->hitKind, kColiHitStage);
    EXPECT_FLOAT_EQ(m.GetColiAt(a)->hitDirection[0], 1.0f);
    EXPECT_FLOAT_EQ(m.GetColiAt(b)->hitDirection[0], -1.0f);
    // b was taken by a; c overlaps only b, which is no longer tested.
    EXPECT_EQ(m.GetColiAt(c)->hitFlag, 0);
    EXPECT_EQ(m.GetColiAt(far)->hitFlag, 0);

    // A radius shorter than the hitter's distance ignores it.
    CollisionManager r;
    const int32_t limited = AddColi(r, 0.0f, 0.0f, 0.5f, kColiBodyNormal);
    r.GetColiAt(limited)->radius = 0.5f;
    Update(r);
    QuadBox boxes[24];
    boxes[0] = Square(0.8f, 0.0f, 0.4f);
    r.HitColiWithFighter(boxes, 0, 0x1);
    EXPECT_EQ(r.GetColiAt(limited)->hitFlag, 0);
    EXPECT_EQ(r.GetColiAt(limited)->state, kBodyActive);
}

TEST(StageCollisionsTest, EachFighterStateNeedsItsOwnFlag) {
    struct Case {
        int32_t stateKind;
        uint32_t flag;
        int32_t hitKind;
    };
    const Case cases[] = {{0, kColiBodyNormal, 0},  {22, kColiBodyGuard, 1},
                          {21, kColiBodyDamage, 2}, {23, kColiBodyBlow, 3},
                          {18, kColiBodyBound, 4},  {19, kColiBodyDown, 5}};
    // Box 4 sits far away; box 5 overlaps all three objects.
    QuadBox boxes[24];
    boxes[5] = Square(2.0f, 0.0f, 0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stateKind);
        CollisionManager m;
        const int32_t with = AddColi(m, 2.0f, 0.0f, 0.5f, c.flag);
        const int32_t without = AddColi(m, 2.0f, 0.0f, 0.5f, kColiBodyAll & ~c.flag);
        const int32_t attackOnly = AddColi(m, 2.0f, 0.0f, 0.5f, kColiAttack);
        Update(m);
        // Only box 4 in the mask: nothing.
        m.HitColiWithFighter(boxes, c.stateKind, 1u << 4);
        EXPECT_EQ(m.GetColiAt(with)->hitFlag, 0);
        m.HitColiWithFighter(boxes, c.stateKind, 1u << 5);
        EXPECT_EQ(m.GetColiAt(with)->hitKind, c.hitKind);
        EXPECT_EQ(m.GetColiAt(without)->hitFlag, 0);
        EXPECT_EQ(m.GetColiAt(attackOnly)->hitFlag, 0);
    }
}

TEST(StageCollisionsTest, TheDamageRuleGivesClassesScoresAndBreaks) {
    struct Case {
        const char* name;
        int32_t life;
        int32_t damage;
        bool dummy;
        int32_t damageClass;
        bool destroyed;
        std::vector<Score> scores;
    };
    const Case cases[] = {
        {"49 is class 0", 300, 49, false, 0, false, {{1, 49}}},
        {"79 is class 1", 300, 79, false, 1, false, {{1, 79}}},
        {"80 is class 2", 300, 80, false, 2, false, {{1, 80}}},
        {"the last of its life breaks it", 100, 100, false, 2, true, {{0, 30}, {2, 500}, {1, 100}}},
        {"a dummy loses life and never scores", 100, 100, true, 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionManager m;
        const int32_t slot = m.AddObject(Square(1.0f, 1.0f, 0.5f), c.life, c.dummy);
        CollisionParam* p = m.GetAt(kCollisionObject, slot);
        p->scores[0] = 10;
        p->scores[1] = 20;
        p->scores[2] = 30;
        p->bonusScore = 500;
        ScoreLog log;
        EXPECT_EQ(m.DamageObjectCollision(slot, 0.2f, c.damage, &log), c.dummy ? 0 : 1);
        EXPECT_EQ(p->life, c.life - c.damage);
        EXPECT_EQ(p->hitFlag, 1);
        EXPECT_EQ(p->hitSide, -1) << "the attacker stood left of it";
        EXPECT_EQ(p->damageClass, c.damageClass);
        EXPECT_EQ(p->destroyed != 0, c.destroyed);
        EXPECT_EQ(m.GetActiveBox(kCollisionObject, slot) == nullptr, c.destroyed);
        EXPECT_EQ(log.log, c.scores);
        EXPECT_EQ(m.IsDummyObjectCollision(slot), c.dummy);
    }
}

TEST(StageCollisionsTest, AChildWakesTwentyFiveFramesAfterItsParentsHit) {
    CollisionManager m;
    const int32_t parent = m.AddObject(Square(0.0f, 1.0f, 0.5f), 300, false);
    const int32_t child = m.AddObject(Square(0.0f, 2.0f, 0.5f), 100, false);
    m.SetChild(parent, kCollisionObject, child);
    m.DamageObjectCollision(parent, 1.0f, 10, nullptr);
    EXPECT_EQ(m.GetActiveBox(kCollisionObject, child), nullptr);
    int32_t frames = 0;
    while (m.GetActiveBox(kCollisionObject, child) == nullptr && frames < 100) {
        Update(m);
        ++frames;
    }
    EXPECT_EQ(frames, 25);
    // A half step takes twice as many frames.
    m.DamageObjectCollision(parent, 1.0f, 10, nullptr);
    frames = 0;
    while (m.GetActiveBox(kCollisionObject, child) == nullptr && frames < 100) {
        Update(m, 0.5f);
        ++frames;
    }
    EXPECT_EQ(frames, 50);

    // A suspended child stays asleep; a released one is no longer the parent's.
    m.DamageObjectCollision(parent, 1.0f, 10, nullptr);
    m.Suspend(kCollisionObject, child, true);
    for (int i = 0; i < 30; ++i) Update(m);
    EXPECT_EQ(m.GetActiveBox(kCollisionObject, child), nullptr);
    m.Release(kCollisionObject, child);
    EXPECT_EQ(m.GetAt(kCollisionObject, parent)->childPool, 0);
    const int32_t reused = m.AddObject(Square(0.0f, 2.0f, 0.5f), 100, false);
    ASSERT_EQ(reused, child);
    m.DamageObjectCollision(parent, 1.0f, 10, nullptr);
    EXPECT_NE(m.GetActiveBox(kCollisionObject, reused), nullptr) << "not woken as a child";
}

TEST(StageCollisionsTest, SlotsAreGenerationCheckedAndPoolsHold128) {
    CollisionManager m;
    for (int32_t pool = kCollisionObject; pool <= kCollisionAttack; ++pool) {
        SCOPED_TRACE(pool);
        for (int32_t i = 0; i < kCollisionPoolSize; ++i) ASSERT_EQ(m.Acquire(pool, "x"), i);
        EXPECT_EQ(m.Acquire(pool, "x"), -1);
        const uint32_t generation = m.GetAt(pool, 7)->generation;
        m.Release(pool, 7);
        m.Release(pool, 7);  // a second release changes nothing
        EXPECT_EQ(m.Get(pool, 7, generation), nullptr);
        ASSERT_EQ(m.Acquire(pool, nullptr), 7);
        EXPECT_EQ(m.Get(pool, 7, generation), nullptr) << "the old handle finds nothing";
        EXPECT_NE(m.Get(pool, 7, generation + 1), nullptr);
        EXPECT_EQ(m.GetAt(pool, 7)->kind, pool);
    }
    for (int32_t i = 0; i < kCollisionPoolSize; ++i) ASSERT_EQ(m.CreateColi(), i);
    EXPECT_EQ(m.CreateColi(), -1);
    m.RemoveColi(3);
    m.RemoveColi(3);
    EXPECT_EQ(m.GetColiCount(), kCollisionPoolSize - 1);
    // A name is cut at 31 characters.
    CollisionManager n;
    const int32_t slot = n.Acquire(kCollisionBarrier, "0123456789012345678901234567890123456789");
    EXPECT_EQ(std::string(n.GetAt(kCollisionBarrier, slot)->name),
              "0123456789012345678901234567890");
}

TEST(StageCollisionsTest, TheUpdateAnchorsNodesAndClearsTheFramesMarks) {
    CollisionManager m;
    const int32_t world = AddColi(m, 1.0f, 0.0f, 0.5f, kColiBodyNormal);
    const int32_t stage = AddColi(m, 1.0f, 0.0f, 0.5f, kColiBodyNormal);
    m.GetColiAt(stage)->node = kNodeStageOrigin;
    const int32_t wall = m.Acquire(kCollisionBarrier, nullptr);
    CollisionParam* w = m.GetAt(kCollisionBarrier, wall);
    w->node = kNodeStageOrigin;
    w->centre[0] = 2.0f;
    const float corners[4][2] = {{-0.5f, 1.0f}, {0.5f, 1.0f}, {0.5f, -1.0f}, {-0.5f, -1.0f}};
    for (int v = 0; v < 4; ++v) {
        w->vertices[v][0] = corners[v][0];
        w->vertices[v][1] = corners[v][1];
    }
    w->hitFlag = 1;
    const float origin[3] = {10.0f, 0.0f, 0.0f};
    m.Update(origin, 1.0f);
    EXPECT_FLOAT_EQ(m.GetColiAt(world)->box.centre[0], 1.0f);
    EXPECT_FLOAT_EQ(m.GetColiAt(stage)->box.centre[0], 11.0f);
    EXPECT_FLOAT_EQ(w->box.centre[0], 12.0f);
    EXPECT_FLOAT_EQ(w->box.centre[1], 0.0f);
    EXPECT_EQ(w->hitFlag, 0);
    m.MarkCollisionHit(kCollisionBarrier, wall, 13.0f);
    EXPECT_EQ(w->hitFlag, 1);
    EXPECT_EQ(w->hitSide, 1);
    EXPECT_TRUE(m.CheckHitAnyObjectCollision() == false) << "a barrier is no object";
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

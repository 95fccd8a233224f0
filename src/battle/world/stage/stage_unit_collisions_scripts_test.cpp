// The `Coli` and `Bonus` libraries on a stage unit of their own: the node rule, handles that
// stop working once released (and foreign ones that never did), life and its ratio, children
// linked through checked handles, full pools and the bonus stage's clear.
#include "battle/world/stage/stage_unit_collisions_scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/world/stage/stage_collisions.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_model_instance.h"
#include "battle/world/stage/stage_script_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

// Lua snippets run against a stage unit of their own, and the outcome is checked both through the
// libraries' getters and directly in the collision manager. Run gives an empty string when the
// script raised no error, and Eval gives the results as text separated by spaces. Lua globals last
// as long as the runner, so a handle made in one call serves in later ones. The fixture further
// down adds a prop with a model, for the cases that need an owner and its bones.
TEST(ColiLibraryTest, TheNodeOfAnOwnerlessColiObjectIsTheWorldOrTheStage) {
    struct Case {
        const char* node;
        int32_t expected;
    };
    // -1 is the only number kept without an owner. 'Bone01' has no model to be looked up in, so it
    // ends at the world as nil does.
    const Case cases[] = {{"3", kNodeWorld},        {"-1", kNodeStageOrigin},
                          {"-2", kNodeWorld},       {"'STAGE'", kNodeStageOrigin},
                          {"'WORLD'", kNodeWorld},  {"'Bone01'", kNodeWorld},
                          {"nil", kNodeWorld}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // A new stage for each case puts the new object in slot 0, where the check looks for it.
        StandaloneStage stage;
        LuaRunner lua;
        ASSERT_EQ(lua.Eval(std::string("Coli.Create(nil, ") + c.node + ") ~= nil"), "true");
        const ColiObject* coli = stage->GetCollisions().GetColiAt(0);
        ASSERT_NE(coli, nullptr);
        EXPECT_EQ(coli->node, c.expected);
    }
}

TEST(ColiLibraryTest, AColiObjectReportsItsHitUntilTheNextUpdateAndStaysQuiet) {
    StandaloneStage stage;
    LuaRunner lua;
    // A square of half size 1 moved to (2, 1) covers x from 1 to 3 and y from 0 to 2. The flag
    // order matters: clearing the guard bit before setting them all would switch it on again.
    ASSERT_EQ(lua.Run("c = Coli.Create(nil, -2)\n"
                      "Coli.SetPoint(c, -1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0)\n"
                      "Coli.SetPosition(c, 2, 1, 0)\n"
                      "Coli.SetFlagBodyAll(c, 1)\n"
                      "Coli.SetFlagBodyGuard(c, 0)"),
              "");
    CollisionManager& m = stage->GetCollisions();
    const float origin[3] = {};
    // The update builds the quad from the points and the position, so it has to run before the
    // first hit test.
    m.Update(origin, 1.0f);
    EXPECT_EQ(m.GetColiAt(0)->flags, kColiBodyAll & ~kColiBodyGuard);
    EXPECT_EQ(lua.Eval("Coli.IsHit(c), Coli.GetType(c), Coli.GetSuspend(c)"), "0 -1 false");
    QuadBox boxes[24];
    // The fighter's box covers 0.5 to 1.5 on both axes, so it reaches 0.5 into the object along x.
    const float points[4][4] = {{0.5f, 1.5f, 0, 1}, {1.5f, 1.5f, 0, 1}, {1.5f, 0.5f, 0, 1},
                                {0.5f, 0.5f, 0, 1}};
    boxes[0].Build(points);
    // A guarding fighter is not admitted any more; a blown-away one is.
    m.HitColiWithFighter(boxes, 22, 1);
    EXPECT_EQ(lua.Eval("Coli.IsHit(c)"), "0");
    m.HitColiWithFighter(boxes, 23, 1);
    // The direction is -1 along x because the box's centre, 1, lies left of the object's, 2.
    EXPECT_EQ(lua.Eval("Coli.IsHit(c), Coli.GetType(c), Coli.GetDirection(c)"), "1 3 -1 0 0");
    m.Update(origin, 1.0f);
    // The update after a hit does two things: it clears the mark and suspends the object, which
    // then needs SetSuspend(c, 0) to be active again.
    EXPECT_EQ(lua.Eval("Coli.IsHit(c), Coli.GetType(c), Coli.GetSuspend(c)"), "0 -1 true");
    ASSERT_EQ(lua.Run("Coli.SetSuspend(c, 0)"), "");
    EXPECT_EQ(lua.Eval("Coli.GetSuspend(c)"), "false");
}

// Each case starts from objects A and B, barrier W and one Coli object, and states how many
// objects and Coli objects must be left. A bad handle must neither raise a Lua error nor touch
// another collision.
TEST(BonusLibraryTest, ReleasedStaleAndForeignHandlesChangeNothing) {
    struct Case {
        const char* name;
        const char* code;
        int32_t objectsLeft;
        int32_t colisLeft;
    };
    // In the stale case N moves into the slot that A left, so there are two objects again.
    // Releasing through A's old handle must not take N away, hence 2 and not 1.
    const Case cases[] = {
        {"a release", "Bonus.ReleaseObjectCollision(a)", 1, 1},
        {"a second release", "Bonus.ReleaseObjectCollision(a); Bonus.ReleaseObjectCollision(a)", 1,
         1},
        {"a stale handle after the slot is taken again",
         "Bonus.ReleaseObjectCollision(a); n = Bonus.CreateObjectCollision('N');"
         "Bonus.ReleaseObjectCollision(a)",
         2, 1},
        {"a barrier handle to the object release", "Bonus.ReleaseObjectCollision(w)", 2, 1},
        {"an object handle to the barrier release", "Bonus.ReleaseBarrierCollision(a)", 2, 1},
        {"a Coli handle to the object release", "Bonus.ReleaseObjectCollision(c)", 2, 1},
        {"an object handle to the Coli removal", "Coli.Remove(a)", 2, 1},
        {"a second removal", "Coli.Remove(c); Coli.Remove(c)", 2, 0},
        {"numbers and nil", "Bonus.ReleaseObjectCollision(0); Bonus.ReleaseObjectCollision(nil);"
                            "Coli.Remove(1)",
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandaloneStage stage;
        LuaRunner lua;
        ASSERT_EQ(lua.Run("a = Bonus.CreateObjectCollision('A'); b = Bonus.CreateObjectCollision('B'); "
                          "w = Bonus.CreateBarrierCollision('W'); c = Coli.Create()"),
                  "");
        ASSERT_EQ(lua.Run(c.code), "");
        const CollisionManager& m = stage->GetCollisions();
        // The whole pool is walked because taken slots needn't be adjacent: once A is gone, B
        // still sits in slot 1.
        int32_t objects = 0;
        for (int32_t i = 0; i < kCollisionPoolSize; ++i)
            objects += m.GetAt(kCollisionObject, i) != nullptr ? 1 : 0;
        EXPECT_EQ(objects, c.objectsLeft);
        EXPECT_EQ(m.GetColiCount(), c.colisLeft);
        EXPECT_NE(m.GetAt(kCollisionBarrier, 0), nullptr) << "the barrier stays";
        EXPECT_STREQ(m.GetAt(kCollisionObject, 1)->name, "B");
    }
}

TEST(BonusLibraryTest, LifeScoresAndChildrenGoThroughCheckedHandles) {
    StandaloneStage stage;
    LuaRunner lua;
    // SetLife(car, 500) goes over the maximum of 300 and is held to it, which makes the ratio 300
    // / 300 = 1.
    ASSERT_EQ(lua.Run("car = Bonus.CreateObjectCollision('CAR')\n"
                      "wheel = Bonus.CreateObjectCollision('WHEEL')\n"
                      "Bonus.SetObjectCollisionParameter(car, 300, 10, 20, 30, 500)\n"
                      "Bonus.SetLife(car, 500)"),
              "");
    EXPECT_EQ(lua.Eval("Bonus.GetLifeRatio(car), Bonus.IsDestroyed(car)"), "1 false");
    ASSERT_EQ(lua.Run("Bonus.SetLife(car, 150)"), "");
    // 150 / 300 gives 0.5. The wheel never got parameters, so its maximum is 0 and the ratio is 0,
    // as it is for a missing argument.
    EXPECT_EQ(lua.Eval("Bonus.GetLifeRatio(car), Bonus.GetLifeRatio(wheel), Bonus.GetLifeRatio()"),
              "0.5 0 0");
    CollisionManager& m = stage->GetCollisions();
    // This pointer is read again after later script calls, which works because the car is never
    // released in this test.
    const CollisionParam* car = m.GetAt(kCollisionObject, 0);
    EXPECT_EQ(car->maxLife, 300);
    EXPECT_EQ(car->scores[2], 30);
    EXPECT_EQ(car->bonusScore, 500);

    // A stale child handle links nothing; a live one is linked with its generation.
    ASSERT_EQ(lua.Run("old = Bonus.CreateAttackCollision('OLD'); Bonus.ReleaseAttackCollision(old)\n"
                      "Bonus.SetChildCollision(car, old)"),
              "");
    // 0 in childPool means that there is no child.
    EXPECT_EQ(car->childPool, 0);
    ASSERT_EQ(lua.Run("Bonus.SetChildCollision(car, wheel); Bonus.SuspendCollision(wheel, false)"),
              "");
    EXPECT_EQ(car->childPool, kCollisionObject);
    // The 80 points come off the 150 left, and the hit lies to the right, so the side is 1.
    m.DamageObjectCollision(0, 5.0f, 80, nullptr);
    EXPECT_EQ(lua.Eval("Bonus.IsHitCollision(car), Bonus.GetDamageType(car), "
                       "Bonus.GetHitDirection(car), Bonus.IsSuspendCollision(wheel), "
                       "Bonus.CheckHitAnyObjectCollision()"),
              "true 2 1 true true");
    const float origin[3] = {};
    // The first of these updates already clears the car's hit mark, while the wheel has to sleep
    // through all 24.
    for (int frame = 0; frame < 24; ++frame) m.Update(origin, 1.0f);
    EXPECT_EQ(lua.Eval("Bonus.IsSuspendCollision(wheel), Bonus.IsHitCollision(car)"), "true false");
    m.Update(origin, 1.0f);
    EXPECT_EQ(lua.Eval("Bonus.IsSuspendCollision(wheel)"), "false") << "awake on frame 25";
    // Releasing the child clears the parent's link.
    ASSERT_EQ(lua.Run("Bonus.ReleaseObjectCollision(wheel)"), "");
    EXPECT_EQ(car->childPool, 0);
}

TEST(BonusLibraryTest, FullPoolsGiveNilAndTheClearSignalSetsTheKind) {
    StandaloneStage stage(3, 3);
    LuaRunner lua;
    for (const char* kind : {"Object", "Barrier", "Attack"}) {
        SCOPED_TRACE(kind);
        const std::string create = std::string("Bonus.Create") + kind + "Collision()";
        // Lua's assert raises an error on nil, so an empty result proves that all 128 creations
        // worked. The next one must give nil and not an error.
        ASSERT_EQ(lua.Run("for i = 1, 128 do assert(" + create + ") end"), "");
        EXPECT_EQ(lua.Eval(create), "nil");
    }
    // Coli objects have a pool of their own: 128 of them still fit although the three collision
    // pools are full.
    ASSERT_EQ(lua.Run("for i = 1, 128 do assert(Coli.Create()) end"), "");
    EXPECT_EQ(lua.Eval("Coli.Create()"), "nil");

    EXPECT_EQ(lua.Eval("Bonus.IsCompleteClear()"), "false");
    // A clear with false counts as a cleared stage but not as a complete one: the kind is 10 and
    // IsCompleteClear stays false.
    ASSERT_EQ(lua.Run("Bonus.SendStageClearSignal(false)"), "");
    EXPECT_TRUE(stage->IsStageCleared());
    EXPECT_EQ(stage->GetClearKind(), 10);
    EXPECT_EQ(lua.Eval("Bonus.IsCompleteClear()"), "false");
    // A second signal replaces the kind, here 10 by 9.
    ASSERT_EQ(lua.Run("Bonus.SendStageClearSignal(true)"), "");
    EXPECT_EQ(stage->GetClearKind(), 9);
    EXPECT_EQ(lua.Eval("Bonus.IsCompleteClear()"), "true");
    // Without fighters or a raised floor these stay quiet.
    EXPECT_EQ(lua.Eval("Bonus.GetCharaSide(), Bonus.IsHitHeightArea()"), "0 false");
    EXPECT_FALSE(stage->SendForceJumpEvent());
}

// Coli objects and collisions on a prop: the owner's node rule, the quad following the owner's
// bone after the stage's update, the owner's first Coli object, and the owner's destruction
// taking its Coli objects with it (a barrier it held keeps to the world).
class OwnedCollisionTest : public ::testing::Test {
protected:
    // The order is needed: the pack goes in before the script names files from it, and the
    // resource is set before Object.Create.
    void SetUp() override {
        pack_ = Testing::PropPack();
        stage_->SetStagePack(reinterpret_cast<const uint8_t*>(pack_.data()), pack_.size());
        ASSERT_EQ(lua_.Run("o = Object.NewObject('Crowd')\n"
                           "Object.SetResource(o, 'PROP.emo', 'PROP.emm', 0, 'PROP.ema')\n"
                           "Object.Create(o)\n"
                           "Object.SetPosition(o, 3, 0, -2)"),
                  "");
        // Object names are matched without regard to case: the script made 'Crowd'.
        object_ = stage_->GetObjectManager()->Find("CROWD");
        ASSERT_NE(object_, nullptr);
    }
    // The stage is given a pointer into this string. Members are destroyed in reverse order, so
    // declaring the string before stage_ keeps the bytes alive for as long as the stage exists.
    std::string pack_;
    StandaloneStage stage_;
    LuaRunner lua_;
    Object* object_ = nullptr;
};

TEST_F(OwnedCollisionTest, TheNodeRuleWithAnOwner) {
    struct Case {
        const char* node;
        int32_t expected;
    };
    const int32_t head = object_->GetModel()->FindBone("HEAD");
    // The bone must not be number 0, or a successful lookup would look the same as the fallback
    // for an unknown name.
    ASSERT_GT(head, 0);
    const Case cases[] = {{"'head'", head},         {"'NOBODY'", 0},   {"3", 3},
                          {"'STAGE'", kNodeStageOrigin}, {"'WORLD'", kNodeWorld}, {"-2", kNodeWorld}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        ASSERT_EQ(lua_.Run(std::string("c = Coli.Create(o, ") + c.node + ")"), "");
        // The cases share one stage and nothing is removed, so the newest object is at the count
        // minus one.
        const ColiObject* coli = stage_->GetCollisions().GetColiAt(stage_->GetCollisions().GetColiCount() - 1);
        ASSERT_NE(coli, nullptr);
        EXPECT_EQ(coli->node, c.expected);
    }
}

TEST_F(OwnedCollisionTest, ColiObjectsFollowTheirOwnerAndGoWithIt) {
    // c is made before d, so it is the owner's first Coli object. The barrier's corners lie evenly
    // around zero, which puts its centre on the bone itself.
    ASSERT_EQ(lua_.Run("c = Coli.Create(o, 'HEAD')\n"
                       "Coli.SetPoint(c, -0.1, 0.1, 0, 0.1, 0.1, 0, 0.1, -0.1, 0, -0.1, -0.1, 0)\n"
                       "Coli.SetPosition(c, 0, 0.5, 0)\n"
                       "d = Coli.Create(o, 'TRS')\n"
                       "b = Bonus.CreateBarrierCollision('B')\n"
                       "Bonus.SetCollisionVertex(b, -1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0)\n"
                       "Bonus.HoldCollision(b, o, 'HEAD')"),
              "");
    EXPECT_EQ(lua_.Eval("Object.GetCollision(o) == c"), "true");
    // The quads follow the bone only when the stage updates; before this call the boxes aren't
    // placed yet.
    stage_->UpdateForTesting();
    const Eva::EmMatrix head = Testing::BoneWorld(*object_, "HEAD");
    ASSERT_NEAR(head.m[3][0], 3.0f, 1e-4f);
    const CollisionManager& m = stage_->GetCollisions();
    const ColiObject* coli = m.GetColiAt(0);
    ASSERT_NE(coli, nullptr);
    EXPECT_NEAR(coli->box.centre[0], head.m[3][0], 1e-4f);
    // The object's own position adds to the bone's: 0.5 above HEAD, where the barrier, which has
    // no offset, sits exactly on it.
    EXPECT_NEAR(coli->box.centre[1], head.m[3][1] + 0.5f, 1e-4f);
    EXPECT_NEAR(coli->box.centre[2], head.m[3][2], 1e-4f);
    const CollisionParam* barrier = m.GetAt(kCollisionBarrier, 0);
    ASSERT_NE(barrier, nullptr);
    EXPECT_NEAR(barrier->box.centre[1], head.m[3][1], 1e-4f);
    // A removed Coli object leaves its owner's list: the next one is the owner's first.
    ASSERT_EQ(lua_.Run("Coli.Remove(c)"), "");
    EXPECT_EQ(lua_.Eval("Object.GetCollision(o) == d"), "true");
    // Destroying the owner takes d along, so the handle the script still holds is stale and reads
    // as no hit: 0 and -1.
    stage_->GetObjectManager()->DestroyObject(object_);
    EXPECT_EQ(m.GetColiCount(), 0);
    EXPECT_EQ(lua_.Eval("Coli.IsHit(d), Coli.GetType(d)"), "0 -1");
    // The barrier outlives its holder, at the world's origin.
    stage_->UpdateForTesting();
    // The `barrier` pointer is still good because its slot was never released; only the tie to the
    // holder is gone.
    EXPECT_NEAR(barrier->box.centre[1], 0.0f, 1e-4f);
    // A new Coli object in the freed slot does not answer to the old handle.
    ASSERT_EQ(lua_.Run("n = Coli.Create(nil, -1) Coli.Remove(d)"), "");
    // The count would be 0 if the old handle d had removed the new object.
    EXPECT_EQ(m.GetColiCount(), 1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

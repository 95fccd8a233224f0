// The held-size tables, the held waist's adjustment and the matched walk speed.
#include "battle/fighter/body/held_size.h"

#include <gtest/gtest.h>

#include "battle/action/action_test_support.h"
#include "battle/base/fixed16.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Exact comparison is fine because the entries are plain literals. The first and last index of
// each table are included, so an entry dropped or inserted in the middle shows up as a shift.
TEST(HeldSizeTest, TablesSpotChecks) {
    EXPECT_EQ(kHeldSizeTableA[13], 0.8172224f);
    EXPECT_EQ(kHeldSizeTableB[19], 1.302857f);
    EXPECT_EQ(kHeldSizeTableA[0], 1.0f);
    EXPECT_EQ(kHeldSizeTableA[21], 0.99999f);
    EXPECT_EQ(kHeldSizeTableA[43], 0.9174585f);
    EXPECT_EQ(kHeldSizeTableB[0], 1.152251f);
    EXPECT_EQ(kHeldSizeTableB[27], 0.9977714f);
    EXPECT_EQ(kHeldSizeTableB[43], 1.016484f);
}

TEST(HeldSizeTest, TheHeldWaistFitsTheHeldFighter) {
    const float upright[3] = {0.0f, 0.0f, 0.0f};
    const float turned[3] = {0.0f, 90.0f, 0.0f};  // about y: still upright
    const float flat[3] = {90.0f, 0.0f, 0.0f};
    // Id 13 has the smallest factor in table A, which makes the lowering large enough to reach the
    // floor in one of the cases.
    const float small = kHeldSizeTableA[13];
    // The same product as in AdjustHeldWaist for opponents below 39, about 0.412. From y = 0.45
    // the plain scaling would give about 0.368, so the floor takes over; y = 0.3 starts beneath it
    // and is returned as is.
    const float floorA = small * 1.00822f * 0.5f;
    struct Case {
        const char* what;
        int32_t own;
        int32_t opponent;
        float x;
        float y;
        const float* euler;
        float expected;
    };
    // Opponent 5 selects table A and 40 selects table B. The x = -2.5 row covers both the absolute
    // value and the cap at 2, and own id 44 is the first one past the tables.
    const Case cases[] = {
        {"lowered by the size", 13, 5, 0.0f, 1.0f, upright, small},
        {"turned about y", 13, 5, 0.0f, 1.0f, turned, small},
        {"half by x = 1", 13, 5, 1.0f, 1.0f, upright, 1.0f - (1.0f - small) * 0.5f},
        {"nothing at x = 2", 13, 5, -2.5f, 1.0f, upright, 1.0f},
        {"nothing lying flat", 13, 5, 0.0f, 1.0f, flat, 1.0f},
        {"stops at the floor", 13, 5, 0.0f, 0.45f, upright, floorA},
        {"below the floor: kept", 13, 5, 0.0f, 0.3f, upright, 0.3f},
        {"raised by table B", 19, 40, 0.0f, 1.0f, upright, kHeldSizeTableB[19]},
        {"unknown fighter", 44, 5, 0.0f, 1.0f, upright, 1.0f},
    };
    // The tolerance absorbs rounding from the degree conversion and the quaternion rotation; lying
    // flat, for example, need not give an exact 0.
    for (const Case& c : cases)
        EXPECT_NEAR(AdjustHeldWaist(c.own, c.opponent, c.x, c.y, c.euler), c.expected, 1e-5f)
            << c.what;
}

TEST(HeldSizeTest, TheWalkSpeedMatchesItsScriptedMovement) {
    Action::PhysicsRecord physics{};
    // Negative on purpose: the matched speed must come out positive whichever way the script
    // moves.
    physics.velocity[0] = -0.05f;
    int32_t speed = 7;
    // 3 units over 30 frames is 0.1 a frame; the script moves 0.05: half speed.
    EXPECT_TRUE(ComputeMatchedSpeed(3.0f, 30 * kFixedOne, &physics, &speed));
    EXPECT_EQ(speed, kFixedOne / 2);
    // Reset to a value no success here would produce, so the check after the four refusals proves
    // that none of them wrote to the output.
    speed = 7;
    EXPECT_FALSE(ComputeMatchedSpeed(3.0f, 0, &physics, &speed));  // no division by 0
    EXPECT_FALSE(ComputeMatchedSpeed(3.0f, -kFixedOne, &physics, &speed));
    EXPECT_FALSE(ComputeMatchedSpeed(0.0f, 30 * kFixedOne, &physics, &speed));
    EXPECT_FALSE(ComputeMatchedSpeed(3.0f, 30 * kFixedOne, nullptr, &speed));
    EXPECT_EQ(speed, 7);

    // The x and z differences are 3 and 4, giving exactly 5; the y difference of 7 would change
    // the result if it were counted.
    const float a[3] = {1.0f, 5.0f, 1.0f};
    const float b[3] = {4.0f, -2.0f, 5.0f};
    EXPECT_EQ(HorizontalDistance(a, b), 5.0f);  // y ignored

    Action::Testing::ScriptRig rig(R"(
action 0 0
  length 30
end
)");
    rig.Start(0);
    // The starting speed is read rather than assumed, so the refusal is checked against whatever
    // the rig set up.
    const int32_t before = rig.engine.GetSpeed();
    EXPECT_FALSE(MatchAnimationSpeed(&rig.engine, 0.0f, &physics));
    EXPECT_EQ(rig.engine.GetSpeed(), before);
    // The 30-frame action supplies the end frame, so this repeats the earlier half-speed result
    // through the engine.
    EXPECT_TRUE(MatchAnimationSpeed(&rig.engine, 3.0f, &physics));
    EXPECT_EQ(rig.engine.GetSpeed(), kFixedOne / 2);
    EXPECT_FALSE(MatchAnimationSpeed(nullptr, 3.0f, &physics));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

// Effect instances: the version check, time scale, the moving effect's motion, effects whose
// top level makes no node, and snapshots restored into an instance whose nodes differ.
#include "render/assets/em_effect_instance.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/assets/em_effect_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::PlayingEffect;
using Testing::Quad;

TEST(EffectInstanceTest, OnlyVersionsWhoseHighHalfIsOneAreAccepted) {
    // Only the upper 16 bits decide: 0x00010005 shifts down to 1 and is accepted, while 0x00000001
    // shifts down to 0 and is refused.
    const struct {
        const char* version;
        int32_t result;
    } cases[] = {{"0x00010005", 1}, {"0x00010000", 1}, {"0x00020000", 0}, {"0x00000001", 0}};
    for (const auto& c : cases) {
        PlayingEffect e(std::string("effect version ") + c.version + "\nnode billboard\n" + Quad() +
                        "end\n");
        EXPECT_EQ(e.initResult, c.result) << c.version;
        // A refused version returns before the first CreateNode, so the pool has to be untouched.
        EXPECT_EQ(e.NodesUsed(), c.result == 1 ? 1u : 0u) << c.version;
    }
    EmEffectInstance bare;
    Testing::EffectPools pools;
    // A valid block and real pools, so that each call below can fail only because of its null
    // argument.
    const std::string data = Testing::CompileEffect("effect\n");
    EXPECT_EQ(bare.Init(nullptr, &pools.pools, 0), 0);
    EXPECT_EQ(bare.Init(data.data(), nullptr, 0), 0);
}

TEST(EffectInstanceTest, TimeScaleAndFlagQueries) {
    PlayingEffect e("effect\nflags lit moving high=0x5A\n");
    e.instance.SetTimeScale(0.5f, 60.0f);
    EXPECT_EQ(e.instance.GetFrameStep(), 0.5f);
    EXPECT_FLOAT_EQ(e.instance.GetSecondsPerStep(), 1.0f / 120.0f);
    EXPECT_TRUE(e.instance.HasProjectPoint());
    EXPECT_TRUE(e.instance.IsMoving());
    // The high value fills the top byte of the flags, apart from the lit bit 0x1 and the moving
    // bit 0x1000.
    EXPECT_EQ(e.instance.GetHighFlags(), 0x5A000000u);
    e.instance.SetDataFlags(0x1u, false);
    EXPECT_FALSE(e.instance.IsLit());
}

// Init succeeds even when it makes no node. An empty list is what IsFinished tests, so such an
// effect is over before its first Update.
TEST(EffectInstanceTest, EffectsWithoutNodesAreFinishedAtOnce) {
    PlayingEffect empty("effect\n");
    EXPECT_EQ(empty.initResult, 1);
    EXPECT_TRUE(empty.instance.IsFinished());
    // Modifiers are applied by their emitters; at the top they make no node.
    PlayingEffect modifiers(
        "effect\nnode push\n vector 1 0 0\n strength 1\nend\nnode jitter\nend\n");
    EXPECT_EQ(modifiers.initResult, 1);
    EXPECT_TRUE(modifiers.instance.IsFinished());
    EXPECT_EQ(modifiers.NodesUsed(), 0u);
}

TEST(EffectInstanceTest, AMovingEffectWithoutSpeedCarriesTheExcess) {
    PlayingEffect e("effect\nflags moving\nnode billboard\n" + Quad("-1") + "end\n");
    // The fourth value is the maximum speed. At 0 the whole length of each step goes into the
    // excess and the speed stays 0.
    const float pull[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    e.instance.SetMotion(pull, {10.0f, 0.0f, 0.0f, 1.0f});
    e.Update(3);
    EXPECT_EQ(e.instance.GetHeading().w, 0.0f);
    EXPECT_GT(e.instance.GetExcess(), 0.0f);
    // The same pull with a speed limit takes the limit.
    PlayingEffect fast("effect\nflags moving\nnode billboard\n" + Quad("-1") + "end\n");
    const float limited[4] = {1.0f, 0.0f, 0.0f, 2.0f};
    fast.instance.SetMotion(limited, {10.0f, 0.0f, 0.0f, 1.0f});
    fast.Update();
    // The first step is longer than 2, so the speed is exactly the limit and the rest goes into
    // the excess.
    EXPECT_EQ(fast.instance.GetHeading().w, 2.0f);
}

TEST(EffectInstanceTest, WithoutSecondsPerStepTheTargetAndBrakingAreSkipped) {
    const std::string text = "effect\nflags moving\nnode billboard\n" + Quad("-1") + "end\n";
    const float motion[4] = {1.0f, 0.0f, 5.0f, 100.0f};
    PlayingEffect still(text), moving(text);
    for (PlayingEffect* e : {&still, &moving}) e->instance.SetMotion(motion, {10, 0, 0, 1});
    // A step of 0 makes dt 0. With the target left out, and velocity and excess still 0, there is
    // nothing for the pull to act on.
    still.instance.SetTimeScale(0.0f, 60.0f);
    still.Update();
    moving.Update();
    EXPECT_EQ(still.instance.GetVelocity().x, 0.0f);
    EXPECT_EQ(still.instance.GetHeading().w, 0.0f);
    EXPECT_NE(moving.instance.GetVelocity().x, 0.0f);
    // The motion applies only to effects flagged as moving in their data.
    PlayingEffect plain("effect\nnode billboard\n" + Quad("-1") + "end\n");
    // SetMotion stores the values, as a block is bound, but Update looks at the moving flag in the
    // data and never calls Move.
    plain.instance.SetMotion(motion, {10, 0, 0, 1});
    plain.Update();
    EXPECT_EQ(plain.instance.GetVelocity().x, 0.0f);
}

// The snapshot holds A and B, the target has A and C. A matches and is restored, C meets B's state
// and is released, and B's state is then skipped.
TEST(EffectInstanceTest, RestoringKeepsMatchingNodesDropsOthersAndStepsOverTheRest) {
    // A and B live 100 and 10 steps, C is endless: a stop ends only C.
    const std::string text = "effect\nnode billboard\n" + Quad("100") + "end\nnode billboard\n" +
                             Quad("10") + "end\nnode billboard\n" + Quad("-1") + "end\n";
    PlayingEffect taken(text), target(text);
    // Ends C at once, so two steps later only A and B are left. Twelve steps in the other effect
    // outlast B's 10 instead.
    taken.instance.Stop();
    taken.Update(2);
    ASSERT_EQ(taken.instance.GetNodes().count, 2u);  // A, B
    target.Update(12);
    ASSERT_EQ(target.instance.GetNodes().count, 2u);  // A, C
    const uint32_t a = target.Top()->GetRecordOffset();
    // The 8 spare bytes keep the buffer longer than the state, so the end of the stream is checked
    // by position and not by the buffer's end.
    std::vector<uint8_t> saved(taken.instance.GetStateSize() + 8, 0xEE);
    uint8_t* out = saved.data();
    taken.instance.SaveState(out);
    ASSERT_EQ(out, saved.data() + taken.instance.GetStateSize());
    const uint8_t* in = saved.data();
    target.instance.RestoreState(in);
    EXPECT_EQ(in, out);  // B's state is stepped over, not left for the caller
    ASSERT_EQ(target.instance.GetNodes().count, 1u);
    EXPECT_EQ(target.Top()->GetRecordOffset(), a);
    // A was older in the target than in the snapshot, so equal ages show that its particle state
    // was really replaced.
    EXPECT_EQ(target.Top()->live.head->age, taken.Top()->live.head->age);
    // C has gone back to the pool along with its particle, leaving one of each in use.
    EXPECT_EQ(target.NodesUsed(), 1u);
    EXPECT_EQ(target.ParticlesUsed(), 1u);
}

// SetPosition passes over the node with detach-position, which stays at x = 1, whereas Translate
// shifts both nodes by the same amount.
TEST(EffectInstanceTest, MovesReachTheNodesThatFollowTheInstance) {
    PlayingEffect e("effect\nnode sphere\n lifetime -1\n rate 1\n maximum 10\n node billboard\n" +
                    Quad() +
                    " end\nend\nnode sphere\n flags detach-position\n position 1 2 3 1\n"
                    " lifetime -1\nend\n");
    e.instance.SetPosition({5.0f, 0.0f, 0.0f, 1.0f});
    const EmEffectNode* follows = e.Top();
    const EmEffectNode* detached = follows->next;
    EXPECT_EQ(follows->state->position.x, 5.0f);
    EXPECT_EQ(detached->state->position.x, 1.0f);
    e.instance.Translate({0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(follows->state->position.y, 1.0f);
    EXPECT_EQ(detached->state->position.y, 2.0f);
    // Particles already emitted stay where they were: only the emitter moves.
    e.Update(3);
    e.instance.Translate({0.0f, 0.0f, 4.0f, 0.0f});
    // Stops the test here if nothing was emitted, since the next line reads through this pointer.
    ASSERT_NE(follows->children.head->live.head, nullptr);
    EXPECT_EQ(follows->children.head->live.head->position.z, 0.0f);
    EXPECT_EQ(follows->state->position.z, 4.0f);
}

}  // namespace
}  // namespace Prelk::Eva

// Emitters and modifiers: start delay, lifetime, fractional rates, the cone and ring shapes,
// detached nodes, one step of every modifier, bare templates, a full node pool and children made
// again by a restore.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::PlayingEffect;
using Testing::Quad;

// An endless emitter over one billboard system. The large maximum and long particle life keep both
// from limiting a short test, so the system's count is the number of emissions.
std::string Emitter(const std::string& kind, const std::string& fields,
                    const std::string& life = "1000") {
    return "effect\nnode " + kind + "\n lifetime -1\n maximum 1000\n" + fields +
           " node billboard\n" + Quad(life) + " end\nend\n";
}

const EmEffectNode* System(const PlayingEffect& e) {
    return e.Top()->children.head;
}

// With no other limit the count shows the start directly: the age begins at -11, is 0 after 11
// updates, which still waits, and 1 on the 12th.
TEST(EffectEmitterTest, ADelayOfTenFirstEmitsOnTheTwelfthUpdate) {
    PlayingEffect e(Emitter("sphere", " rate 1\n delay 10\n"));
    e.Update(11);
    EXPECT_EQ(System(e)->GetCount(), 0);
    e.Update();
    EXPECT_EQ(System(e)->GetCount(), 1);
}

// The start test comes before the lifetime test, so the first update leaves the emitter alive. The
// second finds age 1 at or past lifetime 0 and finishes it before any of the rate of 5 is emitted,
// and all nodes and particles go back.
TEST(EffectEmitterTest, LifetimeZeroExpiresOnTheFirstStepWithAPositiveAge) {
    PlayingEffect e("effect\nnode sphere\n lifetime 0\n rate 5\n maximum 10\n node billboard\n" +
                    Quad() + " end\nend\n");
    e.Update();  // age 0: not started
    EXPECT_FALSE(e.Top()->IsFinished());
    e.Update();
    EXPECT_TRUE(e.instance.IsFinished());
    EXPECT_EQ(e.NodesUsed(), 0u);
    EXPECT_EQ(e.ParticlesUsed(), 0u);
}

// The half left in the child's time carries over: 2.5 emits 2, then 0.5 + 2.5 = 3.0 emits 3, and
// the pattern repeats.
TEST(EffectEmitterTest, AFractionalRateAlternatesItsCounts) {
    PlayingEffect e(Emitter("sphere", " rate 2.5\n"));
    e.Update();  // not started
    std::vector<int> per;
    int before = 0;
    for (int i = 0; i < 4; ++i) {
        e.Update();
        per.push_back(System(e)->GetCount() - before);
        before = System(e)->GetCount();
    }
    EXPECT_EQ(per, (std::vector<int>{2, 3, 2, 3}));
}

TEST(EffectEmitterTest, MaximumAndRateLimitEmission) {
    // Of ten updates the first only reaches age 0, which leaves nine emissions at rate 1. A
    // maximum of 3 cuts them to 3, and -1 lets none through. The fields follow the default maximum
    // in the text, and the later value counts.
    const struct {
        const char* fields;
        int count;
    } cases[] = {{" rate 1\n maximum 3\n", 3}, {" rate 1\n maximum -1\n", 0}, {" rate 0\n", 0}};
    for (const auto& c : cases) {
        PlayingEffect e("effect\nnode sphere\n lifetime -1\n maximum 1000\n" +
                        std::string(c.fields) + " node billboard\n" + Quad() + " end\nend\n");
        e.Update(10);
        EXPECT_EQ(System(e)->GetCount(), c.count) << c.fields;
    }
}

// Once its system is full, an emitter still counts every emission its rate makes, up to its
// limit of 4,096 an update (past it the rest of the whole turns is dropped): the counter and the
// time left are those of counting them one by one.
TEST(EffectEmitterTest, AFullSystemStillCountsItsEmissions) {
    // The rates cover a fraction, a whole number below the limit, values just either side of
    // 4,096, one well past it, and one above 2^24, where a float can no longer hold every whole
    // number and the emitter counts turn by turn.
    const float rates[] = {2.5f, 1000.0f, 4095.5f, 4096.75f, 5000.25f, 3.0e7f};
    for (const float rate : rates) {
        // The six decimals of to_string hold each of these rates exactly, so the model below
        // starts from the same float.
        PlayingEffect e("effect\nnode sphere\n lifetime -1\n maximum 3\n rate " +
                        std::to_string(rate) + "\n node billboard\n" + Quad() + " end\nend\n");
        e.Update();  // not started
        int32_t counter = 0;
        float time = 0.0f;
        int32_t live = 0;
        for (int update = 0; update < 3; ++update) {
            e.Update();
            time += rate;
            // The plain model: one turn at a time, with the same order of limit, count and
            // subtraction as the emitter but without its shortcut for a full system.
            for (uint32_t emitted = 0; time >= 1.0f; ++emitted) {
                if (emitted == 4096) {
                    time = std::fmod(time, 1.0f);
                    break;
                }
                ++counter;
                time -= 1.0f;
                // The system fills up to its maximum of 3, while the counter goes on.
                if (live < 3) ++live;
            }
            const EmEffectNode* system = System(e);
            EXPECT_EQ(system->GetCount(), live) << rate;
            EXPECT_EQ(system->spawnCounter, counter) << rate << " update " << update;
            // Compared exactly on purpose: the shortcut must leave the very same float as the
            // single steps, or the error would add up over updates.
            EXPECT_EQ(system->time, time) << rate << " update " << update;
        }
    }
}

// At angle 0 the cosine is 1, so the height is 1 whatever is drawn and the sideways part is 0.
// With speed 3 and no range each velocity must be (0, 3, 0).
TEST(EffectEmitterTest, AConeOfHalfAngleZeroEmitsAlongItsAxis) {
    PlayingEffect e(Emitter("cone", " rate 4\n angle 0\n speed 3 0\n size 0.5 0\n"));
    e.Update(3);
    // Without this check an empty list would pass the loop untested.
    ASSERT_GT(System(e)->live.count, 0u);
    for (const EmEffectParticle* p = System(e)->live.head; p != nullptr; p = p->next) {
        EXPECT_NEAR(p->velocity.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p->velocity.y, 3.0f, 1e-5f);
        EXPECT_NEAR(p->velocity.z, 0.0f, 1e-5f);
    }
}

// Four emissions in five updates fill the ring exactly once. Their units are 16385, 2, -16381 and
// 32768, each a quarter turn apart to within rounding.
TEST(EffectEmitterTest, AnEvenlySpacedRingStepsByItsMaximum) {
    PlayingEffect e(
        "effect\nnode ring\n flags edge even\n lifetime -1\n maximum 4\n rate 1\n"
        " radius 1\n node billboard\n lifetime 1000\n end\nend\n");
    e.Update(5);
    ASSERT_EQ(System(e)->live.count, 4u);
    // The count starts at 1 because the emitter raises the counter before it places the spawn. The
    // walk relies on the list running from oldest to newest.
    int counter = 1;
    for (const EmEffectParticle* p = System(e)->live.head; p != nullptr; p = p->next, ++counter) {
        const int units = 0x8000 - (counter % 4) * (0xFFFF / 4);
        const float a = static_cast<float>(units) * 9.58738e-05f;
        EXPECT_NEAR(p->position.x, std::sin(a), 1e-4f) << counter;
        EXPECT_NEAR(p->position.z, std::cos(a), 1e-4f) << counter;
    }
}

// Width 2 and depth 4 put the border at x = 1 or -1 and z = 2 or -2. Each particle must lie on one
// of these sides, with its other coordinate inside the border. Three emitting updates at rate 8
// give 24 draws to test.
TEST(EffectEmitterTest, ARectangleInEdgeModeEmitsOnItsBorder) {
    PlayingEffect e(Emitter("rectangle", " flags edge\n rate 8\n width 2\n depth 4\n"));
    e.Update(4);
    ASSERT_GT(System(e)->live.count, 10u);
    for (const EmEffectParticle* p = System(e)->live.head; p != nullptr; p = p->next) {
        const bool onX = std::fabs(std::fabs(p->position.x) - 1.0f) < 1e-5f;
        const bool onZ = std::fabs(std::fabs(p->position.z) - 2.0f) < 1e-5f;
        EXPECT_TRUE(onX || onZ) << p->position.x << " " << p->position.z;
        EXPECT_LE(std::fabs(p->position.x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(p->position.z), 2.0f + 1e-5f);
    }
}

// One step (dt = 1) of a modifier on P and V with the drift D = (1, 2, 3).
struct ModifierCase {
    const char* text;
    EmVector4 p, v;
    // Position and velocity expected after the step.
    EmVector4 wantP, wantV;
};

// Calls Apply directly on a compiled record, with no emitter or pools involved, so each expected
// value follows from the one step alone.
TEST(EffectEmitterTest, EveryModifierKindTakesOneStep) {
    // An acceleration of 2 over one second moves the position by half of it, 1, and the velocity
    // by 2; the drift (1, 2, 3) is then added to both. That gives (2, 2, 3) and (3, 2, 3) in the
    // first case. Push, attract and jitter change the position and leave the velocity as it was.
    const ModifierCase cases[] = {
        {"accelerate\n flags world\n vector 1 0 0\n strength 2\n",
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {2, 2, 3, 1},
         {3, 2, 3, 1}},
        {"accelerate\n flags world no-drift\n vector 1 0 0\n strength 2\n",
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {1, 0, 0, 1},
         {2, 0, 0, 1}},
        // Camera space: the camera turns x into y.
        {"accelerate\n flags no-drift\n vector 1 0 0\n strength 2\n",
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {0, 1, 0, 1},
         {0, 2, 0, 1}},
        {"push\n flags world\n vector 0 1 0\n strength 2\n",
         {0, 0, 0, 1},
         {5, 5, 5, 1},
         {1, 4, 3, 1},
         {5, 5, 5, 1}},
        {"attract\n flags world no-drift\n vector 0 0 0\n strength 4\n exponent 1\n",
         {2, 0, 0, 1},
         {0, 0, 0, 1},
         {4, 0, 0, 1},
         {0, 0, 0, 1}},
        // A particle on the centre is not pushed (no division by zero).
        {"attract\n flags world no-drift\n vector 0 0 0\n strength 4\n exponent 1\n",
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {0, 0, 0, 1},
         {0, 0, 0, 1}},
        {"vortex\n flags world no-drift\n vector 0 0 0\n axis 0 0 1\n",
         {1, 0, 0, 1},
         {0, 0, 0, 1},
         {1, 0, 0, 1},
         {-1, 1, 0, 1}},
        {"radial\n flags world\n vector 0 0 0\n strength 2\n",
         {0, 2, 0, 1},
         {0, 0, 0, 1},
         {1, 5, 3, 1},
         {1, 4, 3, 1}},
        {"jitter\n vector 0 0 0\n strength 1\n",
         {0, 0, 0, 1},
         {7, 0, 0, 1},
         {1, 2, 3, 1},
         {7, 0, 0, 1}},
    };
    for (const ModifierCase& c : cases) {
        const std::string data =
            Testing::CompileEffect(std::string("effect\nnode ") + c.text + "end\n");
        // The single node's record starts right after the header.
        const uint8_t* record = reinterpret_cast<const uint8_t*>(data.data()) + kEmeHeaderSize;
        EmEffectContext context;
        context.secondsPerStep = 1.0f;
        context.drift = {1, 2, 3, 1};
        // A quarter turn that takes x to y. World cases must ignore it, while the camera case must
        // end up moving along y.
        context.camera.m[0][0] = 0.0f;
        context.camera.m[0][1] = 1.0f;
        context.camera.m[1][0] = -1.0f;
        context.camera.m[1][1] = 0.0f;
        EmVector4 p = c.p, v = c.v;
        EmEffectModifier::Apply(p, v, record, context);
        // The w values are compared too: both vectors have to keep w at 1.
        const float got[8] = {p.x, p.y, p.z, p.w, v.x, v.y, v.z, v.w};
        const float want[8] = {c.wantP.x, c.wantP.y, c.wantP.z, c.wantP.w,
                               c.wantV.x, c.wantV.y, c.wantV.z, c.wantV.w};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << c.text << " #" << i;
    }
}

// The cone below the sphere is made bare, and each emission of the sphere adds a live cone beneath
// that template, not beside it.
TEST(EffectEmitterTest, ChildEmittersAreTemplatesThatEmitLiveCopies) {
    PlayingEffect e(
        "effect\nnode sphere\n lifetime -1\n rate 1\n maximum 2\n"
        " node cone\n  lifetime -1\n rate 1\n maximum 5\n  node billboard\n" +
        Quad() + "  end\n end\nend\n");
    const EmEffectNode* bare = e.Top()->children.head;
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetKind(), kEmeCone);
    EXPECT_EQ(bare->state, nullptr);
    EXPECT_EQ(bare->children.count, 0u);
    e.Update(4);
    // Three emissions fall in four updates, of which the maximum lets two through.
    ASSERT_EQ(bare->children.count, 2u);  // the parent's maximum
    const EmEffectNode* copy = bare->children.head;
    EXPECT_NE(copy->state, nullptr);
    // The copy was made without the bare bit, so it has its own state and its own billboard
    // system, into which it has already emitted.
    ASSERT_EQ(copy->children.count, 1u);
    EXPECT_GT(copy->children.head->GetCount(), 0);
    EXPECT_EQ(bare->state, nullptr);  // templates never advance
}

// Two nodes hold the sphere and the first billboard system, so the second system can't be made and
// the whole initialisation fails.
TEST(EffectEmitterTest, AFullNodePoolFailsCreationAndGivesEverythingBack) {
    const std::string text = "effect\nnode sphere\n lifetime -1\n node billboard\n" + Quad() +
                             " end\n node billboard\n" + Quad() + " end\nend\n";
    PlayingEffect small(text, 1, 2);
    EXPECT_EQ(small.initResult, 0);
    // Gives back what was made before the failure, including the state the sphere took from the
    // particle pool.
    small.instance.ReleaseNodes();
    EXPECT_EQ(small.NodesUsed(), 0u);
    EXPECT_EQ(small.ParticlesUsed(), 0u);
    // A full particle pool ends the emitter quietly.
    PlayingEffect starved(Emitter("sphere", " rate 3\n"), 1, 16, 4);
    // The emitter's own state takes one of the four particles. The second update emits three and
    // fills the pool, and the first spawn of the third fails, which finishes the emitter. The four
    // stay in use, since finishing doesn't remove what is still alive.
    ASSERT_EQ(starved.initResult, 1);
    starved.Update(3);
    EXPECT_TRUE(starved.Top()->IsFinished());
    EXPECT_EQ(starved.ParticlesUsed(), 4u);
}

// The fresh effect has only the ring template, while the taken one has three live rings below it.
// Restoring must therefore create nodes and particles, not just overwrite values.
TEST(EffectEmitterTest, ARestoreMakesTheMissingChildrenAgain) {
    const std::string text =
        "effect\nnode sphere\n lifetime -1\n rate 1\n maximum 3\n"
        " node ring\n  lifetime -1\n rate 2\n maximum 5\n radius 1\n"
        "  node billboard\n" +
        Quad() + "  end\n end\nend\n";
    PlayingEffect taken(text, 7), fresh(text, 7);
    taken.Update(6);
    ASSERT_EQ(taken.Top()->children.head->children.count, 3u);
    const uint32_t size = taken.instance.GetStateSize();
    std::vector<uint8_t> a(size), b(size);
    uint8_t* out = a.data();
    taken.instance.SaveState(out);
    const uint8_t* in = a.data();
    fresh.instance.RestoreState(in);
    // RestoreState moves the pointer on as it reads, so this shows that it consumed exactly what
    // was saved.
    EXPECT_EQ(in, a.data() + size);
    ASSERT_EQ(fresh.instance.GetStateSize(), size);
    // Equal use of both pools shows that the missing children were made once and no extra ones
    // were left behind.
    EXPECT_EQ(fresh.ParticlesUsed(), taken.ParticlesUsed());
    EXPECT_EQ(fresh.NodesUsed(), taken.NodesUsed());
    out = b.data();
    fresh.instance.SaveState(out);
    // The header holds the instance's own addresses; every node state after it matches.
    const std::size_t header = sizeof(EmEffectInstanceHeader);
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + header, a.end()),
              std::vector<uint8_t>(b.begin() + header, b.end()));
    // Both go on alike.
    taken.Update(5);
    fresh.Update(5);
    EXPECT_EQ(fresh.instance.CountParticles(), taken.instance.CountParticles());
}

}  // namespace
}  // namespace Prelk::Eva

namespace Prelk::Eva {
namespace {

// Returns to the pools have to be harmless when repeated or when the object came from elsewhere.
// The counts in use show that nothing was subtracted twice.
TEST(EffectPoolsTest, ReturningWhatIsNotTakenChangesNothing) {
    Testing::EffectPools p(4, 4);
    EmEffectParticle* a = p.pools.AllocParticle();
    ASSERT_NE(a, nullptr);
    p.pools.FreeParticle(a);
    p.pools.FreeParticle(a);  // a second return would hand it to two owners
    // Lives on the stack and belongs to no pool; taking it into the free list would later hand out
    // a dead address.
    EmEffectParticle stray;
    p.pools.FreeParticle(&stray);
    EXPECT_EQ(p.ParticlesUsed(), 0u);
    EmEffectParticle* b = p.pools.AllocParticle();
    EmEffectParticle* c = p.pools.AllocParticle();
    // Had the double return entered the particle twice, both calls would give the same address.
    EXPECT_NE(b, c);
    EXPECT_EQ(p.ParticlesUsed(), 2u);

    const std::string data = Testing::CompileEffect("effect\nnode billboard\n" + Quad() + "end\n");
    EmEffectContext context;
    context.block = reinterpret_cast<const uint8_t*>(data.data());
    context.record = context.block + kEmeHeaderSize;
    context.pools = &p.pools;
    // A bare node is enough here, as only the node pool's own count is under test.
    context.creation = kEmCreateBare;
    EmEffectNode* node = p.pools.CreateNode(context);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(p.NodesUsed(), 1u);
    p.pools.ReleaseNode(node);
    // The second return must leave the count at 0 and not take it below.
    p.pools.ReleaseNode(node);
    EXPECT_EQ(p.NodesUsed(), 0u);
    // A record of no node kind makes no node.
    context.record = nullptr;
    EXPECT_EQ(p.pools.CreateNode(context), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva

// Particle systems: lifetimes, endless particles ended with death emission, colour and alpha,
// keyframes with and without loop, a random first keyframe, flips passed to sub-systems and both
// kinds of spin.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::PlayingEffect;
using Testing::Quad;

const EmEffectParticle* First(const PlayingEffect& e) {
    return e.Top()->live.head;
}

TEST(EffectParticlesTest, ASystemPlacedDirectlyShowsOneParticleAndEndsWithIt) {
    PlayingEffect e("effect\nnode billboard\n" + Quad("3") + "end\n");
    EXPECT_EQ(e.ParticlesUsed(), 1u);
    e.Update(3);
    EXPECT_EQ(e.Top()->GetCount(), 1);
    e.Update();
    EXPECT_EQ(e.Top()->GetCount(), 0);
    e.Update();
    EXPECT_TRUE(e.instance.IsFinished());
    EXPECT_EQ(e.NodesUsed(), 0u);
}

TEST(EffectParticlesTest, ALifetimeNearZeroDiesAtTheFirstPositiveAge) {
    PlayingEffect e("effect\nnode billboard\n" + Quad("0.0005") + "end\n");
    e.Update();  // leaves the pending list at age 0
    EXPECT_EQ(e.Top()->live.count, 1u);
    e.Update();
    EXPECT_EQ(e.Top()->GetCount(), 0);
}

TEST(EffectParticlesTest, EndlessParticlesLeaveWithDeathEmissionAfterAStop) {
    PlayingEffect e("effect\nnode billboard\n" + Quad("-1") + " node rotating\n" + Quad("5") +
                    " end\nend\n");
    e.Update(200);
    ASSERT_EQ(e.Top()->live.count, 1u);
    const EmEffectNode* sub = e.Top()->children.head;
    EXPECT_EQ(sub->GetCount(), 0);
    EXPECT_TRUE(sub->flags & kEmNodeSubSystem);
    const EmVector4 at = First(e)->position;
    e.instance.Stop();
    e.Update();
    EXPECT_EQ(e.Top()->live.count, 0u);
    ASSERT_EQ(sub->GetCount(), 1);  // emitted where the particle died
    const EmEffectParticle* child =
        sub->pending.head != nullptr ? sub->pending.head : sub->live.head;
    EXPECT_EQ(child->position.x, at.x);
    e.Update(10);
    EXPECT_TRUE(e.instance.IsFinished());
    EXPECT_EQ(e.ParticlesUsed(), 0u);
    EXPECT_EQ(e.NodesUsed(), 0u);
}

TEST(EffectParticlesTest, ColourMovesTowardDeathAndAlphaScales) {
    PlayingEffect e(
        "effect\nnode billboard\n lifetime 10\n size 1 0\n width 1 1\n height 1 1\n"
        " color 0xFFFF0000 0x0000FF00\nend\n");
    e.Update(6);  // age 5 of 10
    const uint32_t c = First(e)->color;
    const uint32_t channels[4] = {c >> 24, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
    const uint32_t want[4] = {127, 127, 127, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(channels[i], want[i], 1u) << i;
    const struct {
        int32_t alpha;
        uint32_t result;
    } cases[] = {{256, 0x80}, {128, 0x40}, {512, 0xFF}, {0, 0}};
    for (const auto& k : cases) {
        PlayingEffect a(
            "effect\nnode billboard\n lifetime 10\n size 1 0\n width 1 1\n"
            " height 1 1\n color 0x80FFFFFF 0x80FFFFFF\nend\n");
        a.instance.SetAlpha(k.alpha);
        a.Update(3);
        EXPECT_EQ(First(a)->color >> 24, k.result) << k.alpha;
        EXPECT_EQ(First(a)->color & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(EffectParticlesTest, SizesFollowLifeScaleAndSizeFactor) {
    PlayingEffect e(
        "effect\nnode billboard\n lifetime 10\n size 2 0\n width 1 3\n height 2 4\n"
        "end\n");
    e.instance.SetScale(0.5f);
    e.Update(6);  // t = 0.5
    EXPECT_FLOAT_EQ(First(e)->width, 2.0f * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(First(e)->height, 3.0f * 0.5f * 2.0f);
}

std::string Keyframes(const std::string& flags) {
    return "effect\nnode billboard\n flags keyframes " + flags + "\n" + Quad("100") +
           " key 2 0 0 0.25 1\n key 2 0.25 0 0.5 1\n key 2 0.5 0 0.75 1\nend\n";
}

TEST(EffectParticlesTest, KeyframesStepAndEndOrLoop) {
    PlayingEffect once(Keyframes("")), loop(Keyframes("loop"));
    std::vector<int32_t> a, b;
    for (int i = 0; i < 9; ++i) {
        once.Update();
        loop.Update();
        a.push_back(First(once)->keyIndex);
        b.push_back(First(loop)->keyIndex);
    }
    // The first update only brings the particle to life at age 0.
    EXPECT_EQ(a, (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(b, (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 0, 0}));
    EXPECT_TRUE(First(once)->flags & kEmParticleKeysEnded);
    EXPECT_FALSE(First(loop)->flags & kEmParticleKeysEnded);
    EXPECT_EQ(First(once)->rect[0], 0.5f);
    EXPECT_EQ(First(once)->rect[2], 0.75f);
    // A key count of zero means no keyframes: the unit rectangle.
    PlayingEffect none("effect\nnode billboard\n flags keyframes random-first-key\n" + Quad() +
                       "end\n");
    none.Update(3);
    EXPECT_EQ(First(none)->rect[2], 1.0f);
}

TEST(EffectParticlesTest, ARandomFirstKeyframeComesFromTheInstancesGenerator) {
    std::vector<int32_t> seen;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        PlayingEffect e("effect\nnode billboard\n flags keyframes random-first-key\n" + Quad() +
                            " key 9 0 0 1 1\n key 9 0 0 1 1\n key 9 0 0 1 1\n key 9 0 0 1 1\nend\n",
                        seed);
        EmRandom r(seed);
        r.Next();  // the size draw
        const int32_t want = static_cast<int32_t>((r.Next() >> 16) % 4);
        e.Update();
        EXPECT_EQ(First(e)->keyIndex, want) << seed;
        seen.push_back(want);
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), seen[0]), 6);
}

TEST(EffectParticlesTest, FlipsAndMirrorSwapTheRectangle) {
    const struct {
        const char* flags;
        bool mirror;
        float u0, u1, v0, v1;
        uint32_t particleFlags;
    } cases[] = {
        {"", false, 0, 1, 0, 1, 0},
        {"flip-u", false, 1, 0, 0, 1, kEmParticleFlipU},
        {"flip-v", false, 0, 1, 1, 0, kEmParticleFlipV},
        {"flip-u flip-v", true, 0, 1, 1, 0, kEmParticleFlipU | kEmParticleFlipV},
        {"", true, 1, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(
                                     "effect\nnode sphere\n lifetime -1\n rate 1\n"
                                     " maximum 9\n node billboard\n flags ") +
                                 c.flags + "\n" + Quad() + " end\nend\n";
        PlayingEffect e(text);
        e.instance.SetNodeFlags(2, c.mirror);
        e.Update(2);
        const EmEffectParticle* p = e.Top()->children.head->live.head;
        ASSERT_NE(p, nullptr) << c.flags;
        EXPECT_EQ(p->rect[0], c.u0) << c.flags;
        EXPECT_EQ(p->rect[2], c.u1) << c.flags;
        EXPECT_EQ(p->rect[1], c.v0) << c.flags;
        EXPECT_EQ(p->rect[3], c.v1) << c.flags;
        EXPECT_EQ(p->flags & (kEmParticleFlipU | kEmParticleFlipV), c.particleFlags) << c.flags;
    }
}

TEST(EffectParticlesTest, SubSystemsTakeTheFlipsOfTheirSource) {
    for (const char* parent : {"flip-u random-flip-u", "random-flip-u"}) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            PlayingEffect e(std::string("effect\nnode sphere\n lifetime -1\n rate 1\n maximum 9\n"
                                        " node billboard\n flags ") +
                                parent + "\n" + Quad("2") +
                                "  node billboard\n  flags random-flip-u\n" + Quad("50") +
                                "  end\n end\nend\n",
                            seed);
            e.Update(8);
            const EmEffectNode* system = e.Top()->children.head;
            const EmEffectNode* sub = system->children.head;
            ASSERT_GT(sub->GetCount(), 0);
            for (const EmEffectParticle* p = sub->live.head; p != nullptr; p = p->next) {
                if (std::string(parent).rfind("flip-u", 0) == 0) {
                    EXPECT_TRUE(p->flags & kEmParticleFlipU) << seed;
                }
                EXPECT_EQ(p->rect[0] == 1.0f, (p->flags & kEmParticleFlipU) != 0) << seed;
            }
        }
    }
}

TEST(EffectParticlesTest, RotatingQuadsTurnAndOrientedQuadsSpin) {
    PlayingEffect turn("effect\nnode rotating\n" + Quad() + " turn 0.5 0 6\nend\n");
    turn.Update(4);  // three live steps of 1/60 s
    EXPECT_NEAR(First(turn)->angle, 0.5f + 3.0f * 6.0f / 60.0f, 1e-5f);
    turn.instance.SetNodeFlags(1, true);  // flip: the speed turns round
    turn.Update();
    EXPECT_NEAR(First(turn)->angle, 0.5f + 2.0f * 6.0f / 60.0f, 1e-5f);
    // Spin about z at 3 radians per second for three live steps.
    PlayingEffect spin("effect\nnode oriented\n" + Quad() + " spin 0 0 1 3\nend\n");
    spin.Update(4);
    const float a = 3.0f * 3.0f / 60.0f;
    const EmMatrix& m = First(spin)->matrix;
    EXPECT_NEAR(m.m[0][0], std::cos(a), 1e-5f);
    EXPECT_NEAR(std::fabs(m.m[0][1]), std::sin(a), 1e-5f);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-5f);
    // A random axis is a unit vector from the instance's generator.
    PlayingEffect random("effect\nnode oriented\n flags random-spin random-turn\n" + Quad() +
                         " spin 0 0 1 3\nend\n");
    const EmVector4& axis = random.Top()->live.head != nullptr
                                ? random.Top()->live.head->spinAxis
                                : random.Top()->pending.head->spinAxis;
    EXPECT_NEAR(EmFx::Length3(axis), 1.0f, 1e-5f);
    EXPECT_GT(std::fabs(axis.x) + std::fabs(axis.y), 0.0f);
}

}  // namespace
}  // namespace Prelk::Eva

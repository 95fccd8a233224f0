// Particle systems: lifetimes, endless particles ended with death emission, colour and alpha,
// keyframes with and without loop, a random first keyframe, flips passed to sub-systems, both
// kinds of spin, ageing in runs of four or eight, and the particle's snapshot layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "render/assets/em_effect_format.h"
#include "render/assets/em_effect_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::PlayingEffect;
using Testing::Quad;

// Null while the particle is still pending and again after it has died, so callers run at least
// one update first; the top node itself must still exist.
const EmEffectParticle* First(const PlayingEffect& e) {
    return e.Top()->live.head;
}

TEST(EffectParticlesTest, ASystemPlacedDirectlyShowsOneParticleAndEndsWithIt) {
    PlayingEffect e("effect\nnode billboard\n" + Quad("3") + "end\n");
    // The particle is taken from the pool by Init, before any update has run.
    EXPECT_EQ(e.ParticlesUsed(), 1u);
    // The first update brings the particle to age 0, so three updates leave it at age 2 of 3; the
    // fourth reaches the lifetime and ends it.
    e.Update(3);
    EXPECT_EQ(e.Top()->GetCount(), 1);
    e.Update();
    EXPECT_EQ(e.Top()->GetCount(), 0);
    // The count is already 0 here. The finished state and the return of the node to its pool are
    // checked one update later.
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
    // An ordinary quad from Quad() would have died after 100 steps; a lifetime of -1 keeps this
    // one alive, and the sub-system stays empty for as long as it lives.
    e.Update(200);
    ASSERT_EQ(e.Top()->live.count, 1u);
    const EmEffectNode* sub = e.Top()->children.head;
    EXPECT_EQ(sub->GetCount(), 0);
    EXPECT_TRUE(sub->flags & kEmNodeSubSystem);
    // A copy, not a reference: the particle is gone after the stop, but its position is still
    // needed for the comparison with the child.
    const EmVector4 at = First(e)->position;
    e.instance.Stop();
    e.Update();
    EXPECT_EQ(e.Top()->live.count, 0u);
    ASSERT_EQ(sub->GetCount(), 1);  // emitted where the particle died
    // The child may still wait in the pending list or already be live when the update returns;
    // either counts as emitted.
    const EmEffectParticle* child =
        sub->pending.head != nullptr ? sub->pending.head : sub->live.head;
    EXPECT_EQ(child->position.x, at.x);
    // Ten updates outlast the child's lifetime of 5, after which nothing keeps the instance going.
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
    // Halfway from 0xFFFF0000 to 0x0000FF00, alpha and red fall from 255 to 127.5 while green
    // rises to it and blue stays 0. The tolerance of 1 leaves the rounding open.
    const uint32_t want[4] = {127, 127, 127, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(channels[i], want[i], 1u) << i;
    // An instance alpha of 256 means unchanged: 0x80 * 128 / 256 gives 0x40. At 512 the product
    // would be 0x100, which no longer fits the channel and is held at 0xFF.
    const struct {
        int32_t alpha;
        uint32_t result;
    } cases[] = {{256, 0x80}, {128, 0x40}, {512, 0xFF}, {0, 0}};
    for (const auto& k : cases) {
        // Both ends of the colour are the same, so age has no part in the result and only the
        // instance alpha can change it.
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
    // At half life the width is 2, between 1 and 3, and the height 3, between 2 and 4. Each is
    // multiplied by the instance scale 0.5 and the particle size 2, giving 2 and 3.
    EXPECT_FLOAT_EQ(First(e)->width, 2.0f * 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(First(e)->height, 3.0f * 0.5f * 2.0f);
}

// Three keys of 2 steps each, every one showing the next quarter of the texture in u. The quad's
// lifetime of 100 outlasts the updates, so the sequence ends by its keys and not by a death.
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
    // The index changes on updates 4, 6 and 8, at ages 3, 5 and 7. The third change wraps to key 0
    // here, while the sequence without loop stays on key 2.
    EXPECT_EQ(b, (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 0, 0}));
    EXPECT_TRUE(First(once)->flags & kEmParticleKeysEnded);
    EXPECT_FALSE(First(loop)->flags & kEmParticleKeysEnded);
    // After the end the last key's rectangle stays in place; rect holds u0, v0, u1, v1.
    EXPECT_EQ(First(once)->rect[0], 0.5f);
    EXPECT_EQ(First(once)->rect[2], 0.75f);
    // A key count of zero means no keyframes: the unit rectangle.
    PlayingEffect none("effect\nnode billboard\n flags keyframes random-first-key\n" + Quad() +
                       "end\n");
    // The random first key is asked for as well, so the zero count has to be caught before a key
    // is picked: a remainder by zero is undefined.
    none.Update(3);
    EXPECT_EQ(First(none)->rect[2], 1.0f);
}

TEST(EffectParticlesTest, ARandomFirstKeyframeComesFromTheInstancesGenerator) {
    std::vector<int32_t> seen;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        PlayingEffect e("effect\nnode billboard\n flags keyframes random-first-key\n" + Quad() +
                            " key 9 0 0 1 1\n key 9 0 0 1 1\n key 9 0 0 1 1\n key 9 0 0 1 1\nend\n",
                        seed);
        // A second generator with the same seed repeats the instance's draws. It must make them in
        // the same order, so a new draw at a particle's birth ahead of the key's has to be added
        // here too.
        EmRandom r(seed);
        r.Next();  // the size draw
        // The key comes from the upper 16 bits of the draw, reduced by the number of keys.
        const int32_t want = static_cast<int32_t>((r.Next() >> 16) % 4);
        // Each key lasts 9 steps, so the index read after one update is still the first one
        // chosen.
        e.Update();
        EXPECT_EQ(First(e)->keyIndex, want) << seed;
        seen.push_back(want);
    }
    // If all six seeds picked the same key, a fixed first key could pass the checks above.
    EXPECT_NE(std::count(seen.begin(), seen.end(), seen[0]), 6);
}

TEST(EffectParticlesTest, FlipsAndMirrorSwapTheRectangle) {
    // The columns are ordered u0, u1, v0, v1, unlike rect. In the fourth case flip-u and the
    // mirror cancel out in u, yet the particle keeps its flip flag: the mirror acts on the
    // rectangle alone.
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
        // The value 2 is the mirror bit. It is set before the first update so that it holds from
        // the start.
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
    // With flip-u on the parent every sub-particle must be flipped, although its own system only
    // flips at random. With random-flip-u alone either outcome is right, so only flag and
    // rectangle are compared.
    for (const char* parent : {"flip-u random-flip-u", "random-flip-u"}) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            PlayingEffect e(std::string("effect\nnode sphere\n lifetime -1\n rate 1\n maximum 9\n"
                                        " node billboard\n flags ") +
                                parent + "\n" + Quad("2") +
                                "  node billboard\n  flags random-flip-u\n" + Quad("50") +
                                "  end\n end\nend\n",
                            seed);
            // Parents live 2 steps and sub-particles 50, so eight updates leave time for deaths
            // that emit while the emitted particles are still there to examine.
            e.Update(8);
            const EmEffectNode* system = e.Top()->children.head;
            const EmEffectNode* sub = system->children.head;
            ASSERT_GT(sub->GetCount(), 0);
            for (const EmEffectParticle* p = sub->live.head; p != nullptr; p = p->next) {
                // This tests for a prefix: "random-flip-u" also contains "flip-u", but not at its
                // start.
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
    // The angle reached so far is kept and only the direction changes: 0.8 goes back by 0.1 to
    // 0.7.
    turn.instance.SetNodeFlags(1, true);  // flip: the speed turns round
    turn.Update();
    EXPECT_NEAR(First(turn)->angle, 0.5f + 2.0f * 6.0f / 60.0f, 1e-5f);
    // Spin about z at 3 radians per second for three live steps.
    PlayingEffect spin("effect\nnode oriented\n" + Quad() + " spin 0 0 1 3\nend\n");
    spin.Update(4);
    const float a = 3.0f * 3.0f / 60.0f;
    const EmMatrix& m = First(spin)->matrix;
    EXPECT_NEAR(m.m[0][0], std::cos(a), 1e-5f);
    // Only the size of the sine is checked, which leaves the sign convention of the matrix open.
    EXPECT_NEAR(std::fabs(m.m[0][1]), std::sin(a), 1e-5f);
    EXPECT_NEAR(m.m[2][2], 1.0f, 1e-5f);
    // A random axis is a unit vector from the instance's generator.
    PlayingEffect random("effect\nnode oriented\n flags random-spin random-turn\n" + Quad() +
                         " spin 0 0 1 3\nend\n");
    // No update has run, so the particle may be in either list. The axis is a reference into it
    // and needs the effect to stay alive.
    const EmVector4& axis = random.Top()->live.head != nullptr
                                ? random.Top()->live.head->spinAxis
                                : random.Top()->pending.head->spinAxis;
    EXPECT_NEAR(EmFx::Length3(axis), 1.0f, 1e-5f);
    // The fixed axis 0 0 1 has unit length too; a part in x or y shows that the random one
    // replaced it.
    EXPECT_GT(std::fabs(axis.x) + std::fabs(axis.y), 0.0f);
}

// Camera-facing quads without keyframes or scrolling age in runs of eight or four side by side; a
// scrolling system of scroll speed 0 ages the same particles one by one. Both must agree to the
// bit on every frame (the instances' snapshots hold every particle), across runs that a death,
// its emission into the sub-system and the modifier straddle, with counts that are not
// multiples of four, at full alpha and below.
TEST(EffectParticlesTest, RunsAgeAsOneByOne) {
    for (const auto& [kind, alpha] : {std::pair{"billboard", 256}, std::pair{"rotating", 256},
                                      std::pair{"billboard", 150}, std::pair{"rotating", 90}}) {
        SCOPED_TRACE(std::string(kind) + " alpha " + std::to_string(alpha));
        auto text = [&](const char* flags) {
            return std::string(
                       "effect\nnode sphere\n lifetime -1\n rate 3\n maximum 200\n"
                       " size 0.5 1\n speed 1 2\n node ") +
                   kind + "\n  flags blend" + flags +
                   "\n  lifetime 7\n  size 0.5 1\n  width 0.1 0.3\n  height 0.2 0.1\n"
                   "  color 0xFFFFFFFF 0x00FF8000\n" +
                   (std::string(kind) == "rotating" ? "  turn 0 6 2\n" : "") +
                   "  node billboard\n" + Quad("3") +
                   "  end\n  node accelerate\n   flags world\n   vector 0 -1 0\n"
                   "   strength 9.8\n  end\n end\nend\n";
        };
        // Both play with the default seed and differ in the scroll flag alone, so the same random
        // draws reach both.
        PlayingEffect batched(text("")), single(text(" scroll"));
        batched.instance.SetAlpha(alpha);
        single.instance.SetAlpha(alpha);
        // Every pending and live particle of every node, as saved, in list order.
        std::function<void(const EmEffectNode*, std::vector<uint8_t>*)> particles =
            [&particles](const EmEffectNode* node, std::vector<uint8_t>* out) {
                for (; node != nullptr; node = node->next) {
                    for (const auto* list : {&node->pending, &node->live}) {
                        // The count goes ahead of each list, so a particle that is pending in one
                        // effect and live in the other shows as a difference.
                        out->push_back(static_cast<uint8_t>(list->count));
                        for (const EmEffectParticle* q = list->head; q != nullptr; q = q->next) {
                            // Kept as an offset, since resize may move the bytes; the pointer is
                            // taken only afterwards.
                            const std::size_t at = out->size();
                            out->resize(at + kEmParticleStateSize);
                            uint8_t* to = out->data() + at;
                            q->SaveState(to);
                        }
                    }
                    particles(node->children.head, out);
                }
            };
        auto snapshot = [&particles](const PlayingEffect& e) {
            std::vector<uint8_t> bytes;
            particles(e.Top(), &bytes);
            return bytes;
        };
        uint32_t most = 0;
        for (int frame = 0; frame < 40; ++frame) {
            batched.Update();
            single.Update();
            ASSERT_TRUE(snapshot(batched) == snapshot(single)) << "frame " << frame;
            most = std::max(most, batched.instance.CountParticles());
        }
        // Guards against a comparison of nearly empty lists, which would never fill a run of
        // eight.
        EXPECT_GT(most, 20u);
    }
}

// The particle's own field order is not its snapshot's: the snapshot keeps each field at its
// saved offset, and a restore puts every saved byte back where the next save finds it.
TEST(EffectParticlesTest, TheSnapshotKeepsTheSavedLayout) {
    EmEffectParticle p;
    // A distinct word in every saved field.
    uint32_t word = 0x3F800001u;
    auto fill = [&word](void* field, std::size_t size) {
        auto* bytes = static_cast<uint8_t*>(field);
        for (std::size_t at = 0; at < size; at += 4, ++word) std::memcpy(bytes + at, &word, 4);
    };
    // The saved fields follow one another without a gap: each offset is the one before plus its
    // size, up to birthRotation, which covers bytes 224 to 271.
    const struct {
        const char* name;
        void* field;
        std::size_t size, offset;
    } fields[] = {
        {"flags", &p.flags, 4, 0},
        {"age", &p.age, 4, 4},
        {"pad0", p.pad0, 8, 8},
        {"position", &p.position, 16, 16},
        {"velocity", &p.velocity, 16, 32},
        {"matrix", &p.matrix, 64, 48},
        {"rect", p.rect, 16, 112},
        {"rect2", p.rect2, 16, 128},
        {"width", &p.width, 4, 144},
        {"height", &p.height, 4, 148},
        {"sizeFactor", &p.sizeFactor, 4, 152},
        {"size4", &p.size4, 4, 156},
        {"color", &p.color, 4, 160},
        {"farColor", &p.farColor, 4, 164},
        {"angle", &p.angle, 4, 168},
        {"angularSpeed", &p.angularSpeed, 4, 172},
        {"keyTime", &p.keyTime, 4, 176},
        {"keyIndex", &p.keyIndex, 4, 180},
        {"spinSpeed", &p.spinSpeed, 4, 184},
        {"pad1", &p.pad1, 4, 188},
        {"sourcePosition", &p.sourcePosition, 16, 192},
        {"spinAxis", &p.spinAxis, 16, 208},
        {"birthRotation", p.birthRotation, 48, 224},
    };
    for (const auto& f : fields) fill(f.field, f.size);
    // The four extra bytes stand behind the snapshot; the first of them shows whether SaveState
    // wrote past its end.
    std::vector<uint8_t> saved(kEmParticleStateSize + 4, 0xEE);
    uint8_t* out = saved.data();
    // SaveState moves the pointer it is given to the end of what it wrote, so several particles
    // can be saved one after another.
    p.SaveState(out);
    ASSERT_EQ(out, saved.data() + kEmParticleStateSize);
    EXPECT_EQ(saved[kEmParticleStateSize], 0xEE);
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(std::memcmp(saved.data() + f.offset, f.field, f.size), 0);
    }

    EmEffectParticle restored;
    const uint8_t* in = saved.data();
    // RestoreState moves its pointer in the same way, and must read exactly as many bytes as were
    // saved.
    restored.RestoreState(in);
    ASSERT_EQ(in, saved.data() + kEmParticleStateSize);
    std::vector<uint8_t> again(kEmParticleStateSize);
    out = again.data();
    restored.SaveState(out);
    // The second save is compared with the first, so a field that the restore drops or puts
    // elsewhere shows up here. The guard bytes lie outside the compared range.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), saved.begin()));
}

}  // namespace
}  // namespace Prelk::Eva

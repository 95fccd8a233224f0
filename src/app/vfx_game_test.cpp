// The whole game over the built sample data plays the attract demo's battle with the graphics
// device's call log on: the fighters' hits and guards start sparks and objects in the
// visual-effects unit and tint the fighters (their colour fade reads a running flash); the
// particles record their quads under the effect groups at order 8, and the device draws
// triangle lists of two triangles per live particle from user memory with the effect vertex
// strides.
//
// Each battle frame about to be played is decoded list by list: the particle lists' triangles
// are exactly two per live particle of the effects drawn (the visual-effects unit's shown
// particles and the stage's effects), every particle draw follows one of the particle blend
// words and every textured one its sampler set-up; the effect pools stay within their
// capacities throughout and are empty once the battle is over.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "render/assets/em_effect_manager.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
constexpr uint32_t kTriangleList = 4;
// The groups particles draw in, and their order.
constexpr uint32_t kParticleGroups[] = {7, 24, 26, 27, 32, 16};
constexpr uint32_t kParticleOrder = 8;
// The stage's effects draw under group 16 (26 and 27 for low-resolution materials) at the order
// the stage's pass leaves.
constexpr uint32_t kStageEffectGroups[] = {16, 26, 27};
// The words a particle system's blend record gives: off, alpha, add, subtract, and the
// low-resolution alpha and add.
const std::set<uint32_t> kParticleBlends = {Eva::kEmBlendOff,      Eva::kEmBlendAlpha,
                                            Eva::kEmBlendAdd,      Eva::kEmBlendSubtract,
                                            0x06210625u,           0x02210225u};

struct Key {
    unsigned layer = 0, group = 0, subGroup = 0, order = 0;
};

bool IsParticleKey(const Key& k) {
    if (k.order != kParticleOrder) return false;
    for (uint32_t g : kParticleGroups)
        if (k.group == g) return true;
    return false;
}

bool IsStageEffectKey(const Key& k) {
    for (uint32_t g : kStageEffectGroups)
        if (k.group == g) return true;
    return false;
}

bool Starts(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

// Sampler words the particle set-up writes: addresses u and v of wrap (1), mirror (2) or clamp
// (3) and w wrap; filters point (1) or linear (2) for minification and magnification, linear
// mip-mapping (or the device settings' linear override, with or without anisotropy).
bool IsParticleAddress(uint32_t word) {
    const uint32_t u = word & 0xFF, v = (word >> 8) & 0xFF;
    return u >= 1 && u <= 3 && v >= 1 && v <= 3 && (word >> 16) == 1;
}
bool IsParticleFilter(uint32_t word) {
    if ((word & ~Eva::kEmFilterAnisotropicFlag) == Eva::kEmFilterWordLinear) return true;
    const uint32_t min = word & 0xFF, mag = (word >> 8) & 0xFF;
    return min >= 1 && min <= 2 && mag >= 1 && mag <= 2 && (word >> 16) == Eva::kEmFilterLinear;
}

// What the particle lists of one recorded frame hold.
struct ParticleLists {
    int64_t draws = 0;
    int64_t triangles = 0;
    int64_t keyedDraws = 0;  // under the effect groups at order 8
    int64_t unblended = 0;   // draws after no particle blend word in their list
    int64_t textured = 0;    // draws of the textured layouts ('E' and 'G')
    int64_t unsampled = 0;   // ... without a sampler set-up in their list
    int64_t badSamplers = 0;
    std::set<uint32_t> blends;
};

// Operand `index` of a decoded command (decimal or hex); all ones when it has fewer.
uint32_t Operand(const std::string& line, int index) {
    const char* at = std::strchr(line.c_str(), ' ');
    for (int i = 0; at != nullptr; ++i) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(at, &end, 0);
        if (end == at) break;
        if (i == index) return static_cast<uint32_t>(value);
        at = end;
    }
    return 0xFFFFFFFFu;
}

// Triangle lists from user memory with an effect stride, in the particle and stage-effect
// lists; the blend word and samplers each list set before its draws.
ParticleLists ReadParticleLists(const std::vector<std::string>& decoded) {
    ParticleLists out;
    Key key;
    bool inside = false;
    bool blended = false, addressed = false, filtered = false;
    for (const std::string& line : decoded) {
        if (Starts(line, "key ")) {
            std::sscanf(line.c_str(), "key %u %u %u %u", &key.layer, &key.group, &key.subGroup,
                        &key.order);
            inside = IsParticleKey(key) || IsStageEffectKey(key);
            blended = addressed = filtered = false;
            continue;
        }
        if (!inside) continue;
        if (Starts(line, "Blend 0 ")) {
            blended = kParticleBlends.count(Operand(line, 1)) != 0;
            if (blended) out.blends.insert(Operand(line, 1));
        } else if (Starts(line, "SamplerAddress ")) {
            if (Operand(line, 0) == 0) addressed = true;
            if (!IsParticleAddress(Operand(line, 1))) ++out.badSamplers;
        } else if (Starts(line, "SamplerFilter ")) {
            if (Operand(line, 0) == 0) filtered = true;
            if (!IsParticleFilter(Operand(line, 1))) ++out.badSamplers;
        } else if (Starts(line, "DrawPrimitiveUP ")) {
            const uint32_t type = Operand(line, 0), count = Operand(line, 1);
            const uint32_t stride = Operand(line, 2);
            if (type != kTriangleList ||
                (stride != 16 && stride != 24 && stride != 28 && stride != 36))
                continue;
            ++out.draws;
            out.triangles += count;
            if (IsParticleKey(key)) ++out.keyedDraws;
            if (!blended) ++out.unblended;
            if (stride == 24 || stride == 36) {
                ++out.textured;
                if (!addressed || !filtered) ++out.unsampled;
            }
        }
    }
    return out;
}

// Live particles of the effects the battle draws this frame: the visual-effects unit's shown
// particles past their first frame, and every stage effect.
int64_t DrawnLiveParticles(const Battle::Vfx::ParticleContainer& particles) {
    int64_t live = 0;
    for (const Battle::Vfx::Particle* p = particles.GetFirst(); p != nullptr;
         p = particles.GetNext(p))
        if (p->GetInstance() != nullptr && !p->IsFirstFrame() && p->IsVisible() != 0)
            live += p->GetInstance()->CountParticles();
    if (Battle::Stage::Unit* stage = Battle::GetStageUnit())
        if (const Battle::Stage::EffectManager* effects = stage->GetEffectManager())
            for (int32_t i = effects->GetFirst(); i >= 0; i = effects->GetSlot(i).next)
                if (const Eva::EmEffectInstance* instance = effects->GetSlot(i).instance)
                    live += instance->CountParticles();
    return live;
}

class VfxGameTest : public Testing::WholeGameTest {};

TEST_F(VfxGameTest, TheDemoBattlesHitsStartEffectsThatDrawAndTint) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;

    int32_t battleFrames = 0;
    int32_t particleFrames = 0;   // frames with live particles
    int32_t objectFrames = 0;     // frames with live objects
    int32_t tintFrames = 0;       // frames in which a fighter's colour fade runs
    int32_t keyedDrawFrames = 0;  // frames whose recorded particle lists hold draws
    int64_t deviceTriangleLists = 0;
    int64_t badStrides = 0;
    // The particle lists against the battle's live particles.
    int32_t recordedFrames = 0;
    std::vector<std::string> triangleMismatches;  // frame: triangles against 2 x particles
    std::string pendingMismatch;                  // this frame's, until the next is seen
    bool pendingUndrawn = false;                  // this frame drew no particle
    int64_t particleDraws = 0, unblended = 0, textured = 0, unsampled = 0, badSamplers = 0;
    int64_t mostParticles = 0;
    std::set<uint32_t> blends;
    // The effect pools: instances, nodes, particles.
    uint32_t capacities[3] = {}, peaks[3] = {};
    int32_t overCapacity = 0;
    int32_t battlesEnded = 0;
    std::vector<std::string> leftAfterBattle;
    bool wasBattle = false;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        Eva::EmEffectManager* effects = Eva::EmEffectManager::GetInstance();
        const bool battle = Testing::CurrentRootScene() == "DemoBattle";
        if (wasBattle && !battle && effects != nullptr && effects->IsInitialized()) {
            // The battle is over: its effects and the stage's have given everything back.
            ++battlesEnded;
            uint32_t used[3] = {};
            effects->GetUsedCounts(used);
            if (used[0] != 0 || used[1] != 0 || used[2] != 0)
                leftAfterBattle.push_back(std::to_string(used[0]) + " instances, " +
                                          std::to_string(used[1]) + " nodes, " +
                                          std::to_string(used[2]) + " particles");
        }
        // The frame the demo leaves in is still the battle's but draws no more of its world:
        // a mismatch is counted once the next battle frame shows it was not that one.
        if (!pendingMismatch.empty() && (battle || !pendingUndrawn))
            triangleMismatches.push_back(pendingMismatch);
        pendingMismatch.clear();
        wasBattle = battle;
        if (!battle) return;
        Battle::System* system = Battle::System::GetInstance();
        auto* vfx = dynamic_cast<Battle::Vfx::Unit*>(system->GetUnit(Battle::kUnitVfx));
        if (vfx == nullptr || vfx->GetParticleContainer() == nullptr) return;
        ++battleFrames;
        if (vfx->GetParticleContainer()->GetActiveCount() > 0) ++particleFrames;
        if (vfx->GetObjectContainer()->GetActiveCount() > 0) ++objectFrames;
        for (int32_t player = 0; player < 2; ++player) {
            Battle::Vfx::ColorFadeOutput out;
            if (vfx->GetColorFadeOutput(&out, player) != 0) {
                ++tintFrames;
                break;
            }
        }
        if (effects != nullptr && effects->IsInitialized()) {
            uint32_t used[3] = {}, peak[3] = {};
            effects->GetCapacities(capacities);
            effects->GetUsedCounts(used);
            effects->GetPeakCounts(peak);
            for (int i = 0; i < 3; ++i) {
                if (used[i] > capacities[i] || peak[i] > capacities[i]) ++overCapacity;
                if (peak[i] > peaks[i]) peaks[i] = peak[i];
            }
        }
        // The recorded frame: the particles' lists against the effects drawn.
        if (Afx::CommandArena* merged = Testing::MergedFrame(platform)) {
            ++recordedFrames;
            const ParticleLists lists = ReadParticleLists(Eva::Testing::DecodeArena(*merged));
            const int64_t live = DrawnLiveParticles(*vfx->GetParticleContainer());
            if (lists.triangles != 2 * live)
                pendingMismatch = "frame " + std::to_string(frame) + ": " +
                                  std::to_string(lists.triangles) + " triangles, " +
                                  std::to_string(live) + " live particles";
            pendingUndrawn = lists.triangles == 0;
            if (live > mostParticles) mostParticles = live;
            keyedDrawFrames += lists.keyedDraws > 0;
            particleDraws += lists.draws;
            unblended += lists.unblended;
            textured += lists.textured;
            unsampled += lists.unsampled;
            badSamplers += lists.badSamplers;
            blends.insert(lists.blends.begin(), lists.blends.end());
        }
        // The device: triangle lists of whole quads, with the effect vertex formats' strides.
        for (const D3D9::CallRecord& r : records) {
            if (r.call != D3D9::Call::DrawPrimitiveUP || r.args[0] != kTriangleList) continue;
            if (r.args[1] % 2 != 0) continue;  // not quads
            ++deviceTriangleLists;
            if (r.args[2] < 16 || r.args[2] > 36) ++badStrides;
        }
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(battleFrames, 300) << "no demo battle";
    EXPECT_GT(particleFrames, 0) << "no hit started a particle";
    EXPECT_GT(objectFrames, 0) << "no hit started an object";
    EXPECT_GT(tintFrames, 0) << "no fighter was tinted";
    EXPECT_GT(keyedDrawFrames, 0) << "no particle draw under the effect groups at order 8";
    EXPECT_GT(deviceTriangleLists, 0) << "the device drew no quads from user memory";
    EXPECT_EQ(badStrides, 0);

    // Two triangles per live particle in every frame, blend words and samplers of the particle
    // set-up on every draw.
    EXPECT_GT(recordedFrames, 300);
    EXPECT_GT(mostParticles, 0);
    EXPECT_TRUE(triangleMismatches.empty()) << triangleMismatches.size() << " frames, first "
                                            << triangleMismatches.front();
    EXPECT_GT(particleDraws, 0);
    EXPECT_EQ(unblended, 0) << "particle draws after no particle blend word";
    EXPECT_GT(blends.size(), 1u) << "the sample effects blend in more than one way";
    EXPECT_GT(textured, 0) << "no textured particle draw";
    EXPECT_EQ(unsampled, 0) << "textured particle draws without their sampler set-up";
    EXPECT_EQ(badSamplers, 0);

    // The pools: within their capacities, and empty once each battle is over.
    EXPECT_EQ(overCapacity, 0);
    for (int i = 0; i < 3; ++i) EXPECT_GT(capacities[i], 0u) << "pool " << i;
    EXPECT_GT(peaks[2], 0u) << "no particle was taken from the particle pool";
    EXPECT_GT(battlesEnded, 0) << "no demo battle ended within the run";
    for (const std::string& left : leftAfterBattle) ADD_FAILURE() << "after a battle: " << left;

    std::printf("demo battle: %d frames, %d with particles, %d with objects, %d tinted, %d with "
                "particle draws, %lld quad lists on the device\n",
                battleFrames, particleFrames, objectFrames, tintFrames, keyedDrawFrames,
                static_cast<long long>(deviceTriangleLists));
    std::printf("particle lists: %lld draws (%lld textured), %zu blend words, at most %lld live "
                "particles; pool peaks %u/%u instances, %u/%u nodes, %u/%u particles; %d "
                "battles ended\n",
                static_cast<long long>(particleDraws), static_cast<long long>(textured),
                blends.size(), static_cast<long long>(mostParticles), peaks[0], capacities[0],
                peaks[1], capacities[1], peaks[2], capacities[2], battlesEnded);
}

}  // namespace
}  // namespace Prelk

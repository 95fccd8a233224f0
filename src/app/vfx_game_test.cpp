// The whole game over the built sample data plays the attract demo's battle with the graphics
// device's call log on: the fighters' hits and guards start sparks and objects in the
// visual-effects unit and tint the fighters (their colour fade reads a running flash); the
// particles record their quads under the effect groups at order 8, and the device draws
// triangle lists of two triangles per live particle from user memory with the effect vertex
// strides.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/world/vfx/vfx_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = 20000;
constexpr uint32_t kTriangleList = 4;
// The groups particles draw in, and their order.
constexpr uint32_t kParticleGroups[] = {7, 24, 26, 27, 32, 16};
constexpr uint32_t kParticleOrder = 8;

struct Key {
    unsigned layer = 0, group = 0, subGroup = 0, order = 0;
};

bool IsParticleKey(const Key& k) {
    if (k.order != kParticleOrder) return false;
    for (uint32_t g : kParticleGroups)
        if (k.group == g) return true;
    return false;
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
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (Testing::CurrentRootScene() != "DemoBattle") return;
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
        // The recorded frame: draws from user memory in the particles' lists.
        if (Afx::CommandArena* merged = Testing::MergedFrame(platform)) {
            Key key;
            bool drew = false;
            for (const std::string& line : Eva::Testing::DecodeArena(*merged)) {
                if (line.rfind("key ", 0) == 0) {
                    std::sscanf(line.c_str(), "key %u %u %u %u", &key.layer, &key.group,
                                &key.subGroup, &key.order);
                    continue;
                }
                if (IsParticleKey(key) && line.rfind("DrawPrimitiveUP", 0) == 0) drew = true;
            }
            keyedDrawFrames += drew;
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
    std::printf("demo battle: %d frames, %d with particles, %d with objects, %d tinted, %d with "
                "particle draws, %lld quad lists on the device\n",
                battleFrames, particleFrames, objectFrames, tintFrames, keyedDrawFrames,
                static_cast<long long>(deviceTriangleLists));
}

}  // namespace
}  // namespace Prelk

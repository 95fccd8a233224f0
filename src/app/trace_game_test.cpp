// The whole game over the built sample data plays the attract demo's battle with the graphics
// device's call log on: the fighters' punches and kicks raise the signals that start their
// trails, the trace container holds them, they record their strips under the effect groups at
// order 4, and the device draws triangle strips from user memory with the ribbons' strides.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/world/vfx/vfx_trace_container.h"
#include "battle/world/vfx/vfx_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kTraceOrder = 4;
constexpr uint32_t kEffectGroups[] = {7, 24, 26, 27, 32, 16};
// The sample ribbons' vertex strides: colour and one uv pair (the punch, the slash), two pairs
// (the kick), with normals (the sweep).
const std::set<uint32_t> kRibbonStrides = {24, 32, 36};
constexpr uint32_t kAlphaPlaneStride = 16;

class TraceGameTest : public Testing::WholeGameTest {};

TEST_F(TraceGameTest, TheDemoBattlesAttacksLeaveTrailsThatDrawAsStrips) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;

    int32_t battleFrames = 0;
    int32_t traceFrames = 0;  // frames with live traces
    int32_t keyedFrames = 0;  // frames whose recorded trace lists hold strips
    int64_t deviceStrips = 0;
    std::set<uint32_t> strides;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        auto* vfx = dynamic_cast<Battle::Vfx::Unit*>(system->GetUnit(Battle::kUnitVfx));
        const auto* traces =
            vfx != nullptr ? dynamic_cast<const Battle::Vfx::TraceContainer*>(
                                 vfx->GetContainer(Battle::Vfx::kElementTrace))
                           : nullptr;
        if (traces == nullptr) return;
        ++battleFrames;
        if (traces->GetActiveCount() > 0) ++traceFrames;
        if (Afx::CommandArena* merged = Testing::MergedFrame(platform)) {
            unsigned layer = 0, group = 0, subGroup = 0, order = 0;
            bool drew = false;
            for (const std::string& line : Eva::Testing::DecodeArena(*merged)) {
                if (line.rfind("key ", 0) == 0) {
                    std::sscanf(line.c_str(), "key %u %u %u %u", &layer, &group, &subGroup, &order);
                    continue;
                }
                bool effectGroup = false;
                for (uint32_t g : kEffectGroups) effectGroup |= g == group;
                if (effectGroup && order == kTraceOrder && line.rfind("DrawPrimitiveUP 5 ", 0) == 0)
                    drew = true;
            }
            keyedFrames += drew;
        }
        for (const D3D9::CallRecord& r : records) {
            if (r.call != D3D9::Call::DrawPrimitiveUP || r.args[0] != kTriangleStrip) continue;
            // The fighters' alpha plane is a strip too: two triangles of coloured vertices.
            if (r.args[1] == 2 && r.args[2] == kAlphaPlaneStride) continue;
            ++deviceStrips;
            strides.insert(r.args[2]);
        }
    };
    RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    ASSERT_GT(battleFrames, 300) << "no demo battle";
    EXPECT_GT(traceFrames, 0) << "no attack started a trail";
    EXPECT_GT(keyedFrames, 0) << "no trail strip under the effect groups at order 4";
    EXPECT_GT(deviceStrips, 0) << "the device drew no strips from user memory";
    for (uint32_t stride : strides) EXPECT_EQ(kRibbonStrides.count(stride), 1u) << stride;
    std::printf("demo battle: %d frames, %d with trails, %d with trail strips recorded, %lld "
                "strips on the device\n",
                battleFrames, traceFrames, keyedFrames, static_cast<long long>(deviceStrips));
}

}  // namespace
}  // namespace Prelk

// The whole game over the built sample data draws the battle cockpit: the attract demo's
// battle hides the whole HUD (no sprite quad reaches the device), and once the flow's show-all
// display message re-shows it, both vitality bars are drawn with the width of the vitality the
// cockpit shows (the full bar is 400 wide, growing left from x 620 for player 1 and right from
// x 660 for player 2) on every frame the bar is shown in its place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/whole_game_test_support.h"
#include "app/sprite_frame_test_support.h"
#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/system/battle_system.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
constexpr float kBarY = 30.0f;
constexpr float kBarEdge[2] = {620.0f, 660.0f};
constexpr float kFullBar = 400.0f;
// The battle frame at which the test re-shows the HUD.
constexpr int32_t kShowAt = 240;

class HudCockpitGameTest : public Testing::WholeGameTest {};

TEST_F(HudCockpitGameTest, TheDemoHidesTheHudAndTheBarsShowTheCockpitsVitality) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;

    int32_t battleFrames = 0;
    int32_t cockpitFrames = 0;
    int64_t hiddenQuads = 0;
    int32_t checked[2] = {};
    float worst[2] = {};
    float shownBefore[2] = {-1.0f, -1.0f};
    bool inPlaceBefore[2] = {};
    // Per player: frames that must draw the bar, and those of them that did not.
    int32_t barFrames[2] = {};
    int32_t missing[2] = {};
    bool shownAgain = false;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        auto* hud = dynamic_cast<Battle::Hud::Unit*>(system->GetUnit(Battle::kUnitHud));
        if (hud == nullptr) return;
        ++battleFrames;
        const Battle::Hud::Cockpit::Unit* cockpit = hud->GetCockpit();
        Battle::Hud::Cockpit::View* view = cockpit != nullptr ? cockpit->GetCockpitView() : nullptr;
        if (view == nullptr || !view->IsStarted()) return;
        ++cockpitFrames;
        const std::vector<Testing::DeviceQuad> quads = Testing::DeviceSpriteQuads(records);
        if (!shownAgain) {
            hiddenQuads += static_cast<int64_t>(quads.size());
            if (cockpitFrames >= kShowAt) {
                system->Broadcast(Battle::Hud::DisplayMessage(-1, 1, 0));
                shownAgain = true;
            }
            return;
        }
        // The quads of this frame were drawn with the value shown before this frame's update:
        // compare only while it holds, and while the bar stays in place (shown by every mask,
        // the frame-out slide not running) over both frames. Each such frame must draw the bar.
        const uint32_t shownLayers = view->GetDisplayMasks().Combined();
        for (int32_t p = 0; p < 2; ++p) {
            float shown = 0.0f;
            if (!Battle::Hud::GetShownVitality(p, &shown)) continue;
            const bool held = shown == shownBefore[p];
            shownBefore[p] = shown;
            const bool inPlace =
                (shownLayers & Battle::Hud::Cockpit::SideLayer(Battle::Hud::Cockpit::kSlotVital,
                                                               p)) != 0 &&
                !view->AreFramesOn();
            const bool wasInPlace = inPlaceBefore[p];
            inPlaceBefore[p] = inPlace;
            if (!held || !inPlace || !wasInPlace) continue;
            // A full bar draws its full look instead; an empty one has no width to measure.
            if (shown >= 1.0f || shown * kFullBar < 0.5f) continue;
            ++barFrames[p];
            // The bar and its recoverable part share the edge: the closer one is the bar.
            float best = -1.0f;
            for (const Testing::DeviceQuad& q : quads) {
                if (std::fabs(q.top - kBarY) > 0.5f) continue;
                const float edge = p == 0 ? q.right : q.left;
                if (std::fabs(edge - kBarEdge[p]) > 0.5f) continue;
                const float error = std::fabs((q.right - q.left) - shown * kFullBar);
                if (best < 0.0f || error < best) best = error;
            }
            if (best < 0.0f) {
                ++missing[p];
                continue;
            }
            worst[p] = std::fmax(worst[p], best);
            ++checked[p];
        }
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(cockpitFrames, kShowAt) << "no cockpit in the demo battle";
    EXPECT_EQ(hiddenQuads, 0) << "the demo's HUD is hidden";
    EXPECT_GT(checked[0], 0) << "player 1's bar";
    EXPECT_GT(checked[1], 0) << "player 2's bar";
    EXPECT_EQ(missing[0], 0) << "frames without player 1's bar, of " << barFrames[0];
    EXPECT_EQ(missing[1], 0) << "frames without player 2's bar, of " << barFrames[1];
    EXPECT_LE(worst[0], 1.0f);
    EXPECT_LE(worst[1], 1.0f);
    std::printf("hud: %d battle frames, %d with a cockpit, bars checked %d / %d of %d / %d\n",
                battleFrames, cockpitFrames, checked[0], checked[1], barFrames[0], barFrames[1]);
}

}  // namespace
}  // namespace Prelk

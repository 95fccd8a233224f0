// The whole game over the built sample data draws the cockpit's super and zoruv combo gauges:
// once the flow's show-all display message re-shows the demo battle's HUD, each player's super
// gauge bar (300 wide when full, at y 690, growing right from x 100 for player 1 and left from
// x 1180 for player 2) and zoruv gauge bar (200 wide, at y 660, from the same edges) are drawn
// in the gauge pass (layer 3, group 33, sub-group 12, order 0) with the width of the value the
// cockpit shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/whole_game_test_support.h"
#include "app/sprite_frame_test_support.h"
#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/system/battle_system.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Cockpit = Game::Battle::Hud::Cockpit;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
constexpr int32_t kShowAt = 240;
constexpr float kEdge[2] = {100.0f, 1180.0f};

struct Gauge {
    const char* name;
    float top;
    float fullWidth;
};
constexpr Gauge kSuper = {"super", 690.0f, 300.0f};
constexpr Gauge kRevenge = {"zoruv", 660.0f, 200.0f};

// The error of the closest quad at the gauge's top and the player's edge against the width the
// value gives; -1 when no quad is there.
float BarError(const std::vector<Testing::DeviceQuad>& quads, const Gauge& gauge, int32_t player, float shown) {
    float best = -1.0f;
    for (const Testing::DeviceQuad& q : quads) {
        if (std::fabs(q.top - gauge.top) > 0.5f) continue;
        const float edge = player == 0 ? q.left : q.right;
        if (std::fabs(edge - kEdge[player]) > 0.5f) continue;
        const float error = std::fabs((q.right - q.left) - shown * gauge.fullWidth);
        if (best < 0.0f || error < best) best = error;
    }
    return best;
}

// The sprite quads the frame draws in its lists at the gauge pass's sort key, by their corners.
std::vector<Testing::DeviceQuad> GaugePassQuads(const Afx::CommandArena& arena) {
    constexpr uint32_t kVertexWords = sizeof(Eva::EmSpriteVertex) / 4;
    std::vector<Testing::DeviceQuad> quads;
    const uint32_t total = arena.GetWordCount();
    Testing::ForEachCommandAtKey(
        arena, Eva::EmPackSortKey({3, 33, 12, 0}), [&](const uint32_t* words, uint32_t i) {
            // A sprite strip of n quads: 6n - 4 primitives, quad q from vertex 6q.
            if (Afx::CommandOpcode(words[i]) != Afx::CommandOp::kDrawPrimitiveUP ||
                words[i + 3] != sizeof(Eva::EmSpriteVertex))
                return;
            const uint32_t first = i + words[i + 4];
            const uint32_t count = words[i + 1] == 5 ? (words[i + 2] + 4) / 6 : 1;
            for (uint32_t q = 0; q < count; ++q) {
                const uint32_t at = first + 6 * q * kVertexWords;
                if (at + 4 * kVertexWords > total) break;
                Eva::EmSpriteVertex v[4];
                std::memcpy(static_cast<void*>(v), words + at, sizeof v);
                if (v[0].y != v[1].y || v[0].x == v[1].x) continue;
                quads.push_back({std::fmin(v[0].x, v[1].x), v[0].y, std::fmax(v[0].x, v[1].x),
                                 v[3].y, v[0].u});
            }
        });
    return quads;
}

class HudGaugesGameTest : public Testing::WholeGameTest {};

TEST_F(HudGaugesGameTest, TheGaugeBarsShowTheCockpitsSuperAndZoruvGauges) {
    int32_t cockpitFrames = 0;
    bool shownAgain = false;
    // Per gauge and player: frames checked with a bar to measure, the worst error.
    int32_t checked[2][2] = {};
    float worst[2][2] = {};
    float before[2][2] = {{-1.0f, -1.0f}, {-1.0f, -1.0f}};
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        auto* hud = dynamic_cast<Battle::Hud::Unit*>(system->GetUnit(Battle::kUnitHud));
        const Battle::Hud::Cockpit::Unit* cockpit = hud != nullptr ? hud->GetCockpit() : nullptr;
        Cockpit::View* view = cockpit != nullptr ? cockpit->GetCockpitView() : nullptr;
        if (view == nullptr || !view->IsStarted()) return;
        ++cockpitFrames;
        if (!shownAgain) {
            if (cockpitFrames >= kShowAt) {
                system->Broadcast(Battle::Hud::DisplayMessage(-1, 1, 0));
                shownAgain = true;
            }
            return;
        }
        // The demo's main side keeps a full super gauge, which shows its full looks rather than
        // the bar, and a computer spends a gauge that reaches a super's cost: both players'
        // gauges are held at a quarter, below any cost, so that both super bars show.
        auto* fighters = dynamic_cast<Battle::Chara::Unit*>(system->GetUnit(Battle::kUnitChara));
        for (int32_t side = 0; side < 2; ++side) {
            Battle::Chara::Actor* fighter =
                fighters != nullptr ? fighters->GetFighter(side) : nullptr;
            if (fighter != nullptr)
                fighter->Fields().superGauge = fighter->Fields().superGaugeMax / 4;
        }
        const Afx::CommandArena* merged = Testing::MergedFrame(platform);
        const std::vector<Testing::DeviceQuad> quads =
            merged != nullptr ? GaugePassQuads(*merged) : std::vector<Testing::DeviceQuad>{};
        const uint32_t shownLayers = view->GetDisplayMasks().Combined();
        for (int32_t p = 0; p < 2; ++p) {
            // A side's gauges hidden by the display masks (the flow's or the view's) draw no bar.
            const uint32_t group =
                p == 0 ? Cockpit::kGaugeGroupPlayer1 : Cockpit::kGaugeGroupPlayer2;
            if ((shownLayers & group) != group) {
                before[0][p] = before[1][p] = -1.0f;
                continue;
            }
            const Cockpit::Sc* sc = view->GetSc(p);
            const Cockpit::Uc* uc = view->GetUc(p);
            // The super bar shows the gauge outside its timed phase; the zoruv bar outside its
            // own. The frame's quads were drawn with the values before this frame's update.
            const float values[2] = {
                sc->GetState() <= Cockpit::Sc::kFullLoop ? sc->GetGauge().current : -1.0f,
                uc->GetState() <= Cockpit::Uc::kFull ? uc->GetGauge().current : -1.0f};
            const Gauge* gauges[2] = {&kSuper, &kRevenge};
            for (int32_t g = 0; g < 2; ++g) {
                const float shown = values[g];
                const bool held = shown == before[g][p];
                before[g][p] = shown;
                // A full super gauge draws its full looks instead of the bar.
                if (!held || shown < 0.0f || (g == 0 && shown >= 1.0f)) continue;
                const float error = BarError(quads, *gauges[g], p, shown);
                if (shown * gauges[g]->fullWidth < 0.5f) continue;  // no width to measure
                EXPECT_GE(error, 0.0f)
                    << gauges[g]->name << " bar of player " << p + 1 << " missing at " << shown;
                if (error < 0.0f) continue;
                worst[g][p] = std::fmax(worst[g][p], error);
                ++checked[g][p];
            }
        }
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(cockpitFrames, kShowAt) << "no cockpit in the demo battle";
    // The fighters trade blows, so each player's zoruv gauge fills; the super gauges are held.
    EXPECT_GT(checked[0][0], 0) << "player 1's super bar";
    EXPECT_GT(checked[0][1], 0) << "player 2's super bar";
    EXPECT_GT(checked[1][0], 0) << "player 1's zoruv bar";
    EXPECT_GT(checked[1][1], 0) << "player 2's zoruv bar";
    for (int32_t g = 0; g < 2; ++g)
        for (int32_t p = 0; p < 2; ++p) EXPECT_LE(worst[g][p], 1.0f) << g << " " << p;
    std::printf("gauges: super checked %d / %d, zoruv checked %d / %d\n", checked[0][0],
                checked[0][1], checked[1][0], checked[1][1]);
}

}  // namespace
}  // namespace Prelk

// The whole game over the built sample data draws a battle result: in the attract demo's battle
// the test shows the HUD again and broadcasts a versus result; the next frames hold the result's
// three sprite passes at its sort order (layer 3, group 33, sub-group 12, order 1), the middle
// one with the panel matrix times the sprite projection in vertex registers 0-3, the hide
// payload takes the result away, and the demo suite still passes to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/result/result_unit.h"
#include "battle/system/battle_system.h"
#include "platform/afx_command_buffer.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
// Battle frames with a started cockpit before the test shows the HUD and sends the result.
constexpr int32_t kResultAt = 120;
constexpr int32_t kShownFrames = 20;

struct Pass {
    float matrix[16] = {};
    int32_t draws = 0;
};

// The sprite passes of the lists at the result's sort key: each begins with its matrix upload.
std::vector<Pass> ResultPasses(const Afx::CommandArena& arena) {
    namespace Op = Afx::CommandOp;
    std::vector<Pass> passes;
    Testing::ForEachCommandAtKey(
        arena, Eva::EmPackSortKey({3, 33, 12, 1}), [&](const uint32_t* words, uint32_t i) {
            const uint32_t* c = words + i;
            const uint32_t op = Afx::CommandOpcode(c[0]);
            if (op == Op::kVertexShaderConstantF && c[1] == 4u) {
                Pass p;
                std::memcpy(p.matrix, c + c[2], sizeof p.matrix);
                passes.push_back(p);
            } else if (op == Op::kDrawPrimitiveUP && !passes.empty()) {
                ++passes.back().draws;
            }
        });
    return passes;
}

bool SameMatrix(const float* a, const Eva::EmMatrix& b) {
    return std::memcmp(a, &b.m[0][0], sizeof b.m) == 0;
}

class HudResultGameTest : public Testing::WholeGameTest {};

TEST_F(HudResultGameTest, AVersusResultDrawsItsThreePassesAndHidesAgain) {
    int32_t battleFrames = 0;
    int32_t shownFrames = 0;
    int32_t goodFrames = 0;
    int32_t afterSend = 0;
    bool sent = false;
    bool hidden = false;
    bool showingBeforeHide = false;
    bool showingAfterHide = true;
    Eva::EmMatrix flat;
    Eva::EmMatrix tilted;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (hidden || Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        auto* hud = system != nullptr
                        ? dynamic_cast<Battle::Hud::Unit*>(system->GetUnit(Battle::kUnitHud))
                        : nullptr;
        Battle::Hud::Result::Unit* result = hud != nullptr ? hud->GetResult() : nullptr;
        Battle::Hud::Result::View* view = result != nullptr ? result->GetResultView() : nullptr;
        if (view == nullptr) return;
        if (!sent) {
            if (++battleFrames < kResultAt) return;
            system->Broadcast(Battle::Hud::DisplayMessage(-1, 1, 0));
            const int32_t words[7] = {0, 1, 4, 2, 0, 1, 0};
            system->Broadcast(Battle::Hud::ResultMessage(1, words, 7));
            const Eva::EmSpriteRenderer* sprites = Eva::EmSpriteRenderer::GetInstance();
            flat = sprites->GetProjection();
            Eva::EmMatrixMultiply(tilted, view->GetPanelMatrix(), sprites->GetProjection());
            sent = true;
            return;
        }
        // The first frame after the broadcast may be one built before it.
        if (++afterSend == 1) return;
        const Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const std::vector<Pass> passes = ResultPasses(*merged);
        ++shownFrames;
        if (passes.size() == 3 && SameMatrix(passes[0].matrix, flat) &&
            SameMatrix(passes[1].matrix, tilted) && SameMatrix(passes[2].matrix, flat) &&
            passes[0].draws > 0 && passes[1].draws > 0 && passes[2].draws > 0)
            ++goodFrames;
        if (shownFrames < kShownFrames) return;
        showingBeforeHide = hud->IsResultShowing();
        system->Broadcast(Battle::Hud::ResultMessage(3, nullptr, 0));
        showingAfterHide = hud->IsResultShowing();
        hidden = true;
    };
    // The demo goes on to its end after the result: the injected result and its hiding leave
    // the suite's own checks passing.
    const int32_t exitCode = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(exitCode, 0) << "the demo suite";
    ASSERT_TRUE(sent) << "no result view in the demo battle";
    ASSERT_TRUE(hidden) << "the result was not shown long enough";
    EXPECT_EQ(goodFrames, shownFrames);
    EXPECT_TRUE(showingBeforeHide);
    EXPECT_FALSE(showingAfterHide);
    std::printf("result: %d frames shown, %d with the three passes\n", shownFrames, goodFrames);
}

}  // namespace
}  // namespace Prelk

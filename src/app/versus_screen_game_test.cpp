// The versus road over the built sample data: once its versus screen has set the two players'
// portraits, the root scene's portraits hold a picture on each side's current layer, and the
// frame draws both under the portraits' key, side 0 as it is and side 1 mirrored, each where the
// screen placed it once they have slid in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "data/menu/menu_portraits.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state.h"

namespace Prelk {
namespace {

// Far more than the road takes to reach its first versus screen; the run ends once it is seen.
constexpr uint64_t kFrameCap = 60000;
constexpr int kStillFrames = 3;

class VersusScreenGameTest : public Testing::WholeGameTest {};

TEST_F(VersusScreenGameTest, TheVersusScreenDrawsBothPortraitsSideOneMirrored) {
    struct Quad {
        float centreX = 0.0f;
        float firstU = -1.0f;
        float lastU = -1.0f;
    };
    std::vector<Quad> quads;
    float placedX[2] = {0.0f, 0.0f};
    int32_t fighters[2] = {-1, -1};
    // The portraits slide in: they are compared once they have stood still for a few frames (a
    // frame shows where they were when it was recorded).
    float lastX[2] = {0.0f, 0.0f};
    int still = 0;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        if (!quads.empty()) return;
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        Game::Menu::Character* portraits = root != nullptr ? root->GetMenuPortraits() : nullptr;
        if (portraits == nullptr) return;
        for (int32_t side = 0; side < 2; ++side) {
            const Game::Menu::PortraitEntry& entry = portraits->GetEntry(side, 1);
            if (!entry.visible || entry.picture == nullptr || (entry.color >> 24) == 0) return;
        }
        const float x[2] = {portraits->GetEntry(0, 1).rect[0], portraits->GetEntry(1, 1).rect[0]};
        still = x[0] == lastX[0] && x[1] == lastX[1] ? still + 1 : 0;
        lastX[0] = x[0];
        lastX[1] = x[1];
        if (still < kStillFrames) return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        std::vector<Quad> seen;
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(*merged)) {
            if (d.sortKey != Eva::EmPackSortKey({0, Game::Menu::Character::kSortGroup, 0, 0}))
                continue;
            Eva::EmColorTexVertex v[4];
            std::memcpy(v, d.vertices, sizeof v);
            Quad q;
            q.centreX = (v[0].x + v[1].x + v[2].x + v[3].x) / 4.0f + 0.5f;
            q.firstU = v[0].u;
            q.lastU = v[1].u;
            seen.push_back(q);
        }
        if (seen.size() < 2) return;  // the screen has not drawn them in this frame yet
        quads = seen;
        for (int32_t side = 0; side < 2; ++side) {
            placedX[side] = portraits->GetEntry(side, 1).rect[0];
            fighters[side] = portraits->GetEntry(side, 1).fighter;
        }
        Win::WindowTest::SetCloseAfterFrames(frame + 1);
    };
    RunGame({"-runsuite", "road"}, kFrameCap, onFrame);

    ASSERT_GE(quads.size(), 2u) << "the versus screen never drew both portraits";
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        EXPECT_GE(fighters[side], 0);
        EXPECT_LE(fighters[side], 45);
        // The quad drawn where the screen placed this side's portrait: side 1's runs its
        // texture from right to left.
        const Quad* found = nullptr;
        for (const Quad& q : quads)
            if (q.centreX > placedX[side] - 1.0f && q.centreX < placedX[side] + 1.0f) found = &q;
        ASSERT_NE(found, nullptr) << "no portrait drawn round x = " << placedX[side];
        EXPECT_EQ(found->firstU, side == 0 ? 0.0f : 1.0f);
        EXPECT_EQ(found->lastU, side == 0 ? 1.0f : 0.0f);
    }
}

}  // namespace
}  // namespace Prelk

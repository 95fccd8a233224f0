// The whole game over the built sample data loads the menus' fighter portraits through the
// battle resource manager (the hook the application installs): once the title is up, the root
// scene's portraits take two fighters, become ready, hold the sample pictures (one a portrait:
// side 1 draws the same picture mirrored, which holds no name to read backwards; the screens
// write the name beside it) and draw both as quads under the HUD group's key, side 1 mirrored.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "data/menu/menu_portraits.h"
#include "data/tables/fighter_table.h"
#include "render/assets/em_texture.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state.h"

namespace Prelk {
namespace {

class MenuPortraitsGameTest : public Testing::WholeGameTest {};

TEST_F(MenuPortraitsGameTest, TheTitleLoadsAndDrawsTwoSamplePortraits) {
    // "ZEB" stands for every fighter: side 1 shows its one picture.
    const int32_t zeb = Game::FindFighterByCode("ZEB");
    const int32_t deq = Game::FindFighterByCode("DEQ");
    ASSERT_GE(zeb, 0);
    ASSERT_GE(deq, 0);
    Game::Menu::Character* portraits = nullptr;
    int framesToReady = -1;
    int asked = 0;
    // Looked at while the game runs: its end releases the textures.
    const Eva::EmTexture* sidePictures[2] = {nullptr, nullptr};
    const Eva::EmTexture* zebFirst = nullptr;
    uint32_t width = 0, height = 0;
    std::vector<Eva::Testing::RecordedDraw> draws;
    std::vector<Eva::EmColorTexVertex> vertices;
    bool rendered = false;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (!draws.empty() || Testing::CurrentRootScene() != "Title") return;
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        if (portraits == nullptr) {
            portraits = root->GetMenuPortraits();
            ASSERT_NE(portraits, nullptr);
            // Side 0 first shows "ZEB", then "DEQ" takes its place; side 1 shows "ZEB".
            portraits->SetFighter(zeb, 0, false);
            portraits->SetFighter(zeb, 1, false);
            for (int32_t side = 0; side < 2; ++side) {
                const float rect[4] = {side == 0 ? 320.0f : 960.0f, 360.0f, 0.0f, 0.0f};
                portraits->SetRect(rect, side, 1);
                portraits->SetColor(0xFFFFFFFFu, side, 1);
                portraits->SetVisible(true, side);
            }
            return;
        }
        if (framesToReady < 0) {
            ++asked;
            if (!portraits->IsReady()) return;
            framesToReady = asked;
            portraits->SetFighter(zeb, 0, false);
            zebFirst = portraits->GetEntry(0, 1).picture;
            portraits->SetFighter(deq, 0, false);
            return;
        }
        if (!portraits->IsReady()) return;
        if (!rendered) {
            portraits->Render();
            rendered = true;
            return;
        }
        for (int32_t side = 0; side < 2; ++side)
            sidePictures[side] = portraits->GetEntry(side, 1).picture;
        if (sidePictures[0] != nullptr) {
            width = sidePictures[0]->GetWidth();
            height = sidePictures[0]->GetHeight();
        }
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(*merged)) {
            if (d.sortKey != Eva::EmPackSortKey({0, Game::Menu::Character::kSortGroup, 0, 0}))
                continue;
            draws.push_back(d);
            Eva::EmColorTexVertex v[4];
            std::memcpy(v, d.vertices, sizeof v);
            vertices.insert(vertices.end(), v, v + 4);
        }
        if (draws.empty()) rendered = false;  // drawn before the frame began: again
    };
    RunGame({}, 3000, onFrame);

    ASSERT_GT(framesToReady, 0) << "the portraits never became ready";
    ASSERT_NE(zebFirst, nullptr);
    ASSERT_NE(sidePictures[0], nullptr);
    ASSERT_NE(sidePictures[1], nullptr);
    EXPECT_EQ(sidePictures[1], zebFirst) << "side 1 draws the portrait's one picture, mirrored";
    EXPECT_NE(sidePictures[0], zebFirst);
    EXPECT_EQ(width, 160u);
    EXPECT_EQ(height, 240u);
    ASSERT_EQ(draws.size(), 3u) << "side 0's two layers and side 1's current portrait";
    ASSERT_EQ(vertices.size(), 12u);
    // Side 0's current portrait round (320, 360), side 1's round (960, 360) mirrored.
    EXPECT_EQ(vertices[4].x, 240.0f - 0.5f);
    EXPECT_EQ(vertices[4].y, 240.0f - 0.5f);
    EXPECT_EQ(vertices[4].u, 0.0f);
    EXPECT_EQ(vertices[8].x, 880.0f - 0.5f);
    EXPECT_EQ(vertices[8].u, 1.0f);
    EXPECT_EQ(vertices[9].u, 0.0f);
    EXPECT_EQ(vertices[8].color, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace Prelk

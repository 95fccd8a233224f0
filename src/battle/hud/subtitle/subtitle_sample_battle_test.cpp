// A versus battle of the two sample fighters with their introductions, through the real battle
// system: each fighter's introduction script shows its subtitle line on its own side (the
// fighter ZEB line 0, VAQ line 1) and takes it away as it ends, so no line is left by the fight.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "battle/hud/hud_sample_battle_test_support.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/subtitle/subtitle_unit.h"
#include "render/assets/em_texture_list.h"

namespace Prelk::Game::Battle::Hud::Subtitle {
namespace {

class SubtitleSampleBattleTest : public Testing::HudSampleBattleTest {};

TEST_F(SubtitleSampleBattleTest, EachIntroductionShowsItsLineOnItsOwnSide) {
    LoadCommonHud();
    request_ = Battle::Testing::MakeSampleVersusRequest(0, 1, 21);
    ASSERT_NE(request_, nullptr);
    for (int32_t side = 0; side < 2; ++side) request_->SetSpecialFlag(side, 1);
    request_->RequestAll();
    StartLoaded();
    Frames(1);
    auto* hud = dynamic_cast<Hud::Unit*>(system_->GetUnit(kUnitHud));
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->GetSubtitle(), nullptr);
    Subtitle::View* view = hud->GetSubtitle()->GetSubtitleView();
    ASSERT_NE(view, nullptr) << "no subtitle pictures for the sample fighters";
    // Each side's three line pictures, of the sizes the sample data makes them.
    const uint32_t sizes[3][2] = {{320, 32}, {480, 32}, {640, 48}};
    for (int32_t side = 0; side < 2; ++side) {
        ASSERT_EQ(view->GetPlayer(side)->GetLineCount(), 3) << side;
        const Eva::EmTextureList* lines = view->GetPlayer(side)->GetDisplay()->GetTextures();
        for (int32_t line = 0; line < 3; ++line) {
            EXPECT_EQ(lines->GetWidth(line), sizes[line][0]) << side << " " << line;
            EXPECT_EQ(lines->GetHeight(line), sizes[line][1]) << side << " " << line;
        }
    }
    // The lines shown frame by frame, each change once: (side 0's index, side 1's index).
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (int32_t i = 0; i < 3000 && !system_->IsFighting(); ++i) {
        const std::pair<int32_t, int32_t> now{view->GetPlayer(0)->GetCurrentIndex(),
                                              view->GetPlayer(1)->GetCurrentIndex()};
        if (shown.empty() || shown.back() != now) shown.push_back(now);
        Frames(1);
    }
    ASSERT_TRUE(system_->IsFighting());
    // Side 0's introduction runs from the first frame, then side 1's.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, -1}, {-1, -1}, {-1, 1}, {-1, -1}};
    EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Subtitle

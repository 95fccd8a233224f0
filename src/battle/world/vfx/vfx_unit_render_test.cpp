// The visual-effects unit's render task: every frame it opens and closes the four effect sort
// groups around the containers' drawing, as recorded into the frame's command lists, and leaves
// the render state as the groups' close sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/world/vfx/vfx_unit.h"
#include "render/core/em_render_state_test_support.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

class VfxUnitRenderTest : public Eva::Testing::PlayedFrameTest {};

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(VfxUnitRenderTest, EveryFrameBracketsTheFourEffectGroups) {
    ASSERT_NE(System()->GetCommandArena(), nullptr) << "the frame's arena could not be made";
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    unit->Init(BattleSetup{});
    for (int32_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        StartFrame();
        // What an effect's materials may leave behind.
        State()->SetAlphaTestEnable(1);
        State()->SetBlendState(0, 0x06250625);
        State()->SetDepthState(0, 0);
        State()->SetCullMode(1);
        unit->Render();
        // The groups close with the state every later drawer starts from.
        EXPECT_EQ(State()->GetBlendState(0), 0x01220122u);
        EXPECT_EQ(State()->GetAlphaTestEnable(), 0u);
        uint32_t depthTest = 0, depthWrite = 0;
        State()->GetDepthState(&depthTest, &depthWrite);
        EXPECT_EQ(depthTest, 1u);
        EXPECT_EQ(depthWrite, 1u);
        EXPECT_EQ(State()->GetCullMode(), 3u);
        EXPECT_EQ(State()->GetColorWriteMask(0), 15u);
        EXPECT_EQ(State()->GetColorWriteMask(1), 15u);
        State()->EndCommandList();
        const std::vector<std::string> decoded =
            Eva::Testing::DecodeArena(*System()->GetCommandArena());
        for (uint32_t group : {7u, 24u, 32u, 16u}) {
            SCOPED_TRACE(group);
            const std::vector<std::string> lists = Eva::Testing::ListsOf(decoded, 0, group);
            const std::string prefix = "key 0 " + std::to_string(group) + " ";
            EXPECT_TRUE(Has(lists, prefix + "0 0"));
            EXPECT_TRUE(Has(lists, prefix + "10 1048575"));
        }
        PlayFrame();
    }
    // The draw mask's bits come and go one at a time.
    unit->SetDrawMask(kDrawTraces, false);
    EXPECT_EQ(unit->GetDrawMask(), kDrawObjects | kDrawParticles);
    unit->SetDrawMask(kDrawTraces, true);
    EXPECT_EQ(unit->GetDrawMask(), kDrawObjects | kDrawParticles | kDrawTraces);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx

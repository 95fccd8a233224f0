// The stage's render task and its effects: the effects draw under sort group 16 when the draw
// switch has their bit, the key comes back after them, and the low stage quality draws none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_render_state_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

int32_t LowQuality() {
    return kStageQualityLow;
}

class StageEffectRenderTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        Eva::Testing::PlayedFrameTest::SetUp();
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({64, 256, 256}, nullptr), 1);
        std::string error;
        ASSERT_TRUE(Eva::EmeCompile(
            "effect\nnode sphere\n  lifetime -1\n  rate 1\n  node billboard\n  end\nend\n",
            &effect_, &error))
            << error;
    }
    void TearDown() override {
        SetStageQualitySource(nullptr);
        Eva::EmEffectManager::GetInstance()->Shutdown();
        Eva::Testing::PlayedFrameTest::TearDown();
    }
    // The sort keys of the lists one render of the stage records.
    std::vector<std::string> RenderKeys(Unit& stage) {
        StartFrame();
        stage.RenderForTesting();
        State()->EndCommandList();
        std::vector<std::string> keys;
        for (const std::string& l : Eva::Testing::DecodeArena(*System()->GetCommandArena()))
            if (l.rfind("key ", 0) == 0) keys.push_back(l);
        PlayFrame();
        return keys;
    }
    static bool HasGroup(const std::vector<std::string>& keys, const std::string& group) {
        for (const std::string& k : keys)
            if (k.rfind("key 0 " + group + " ", 0) == 0) return true;
        return false;
    }

    std::string effect_;
};

TEST_F(StageEffectRenderTest, EffectsDrawUnderTheirGroupWhileTheSwitchShowsThem) {
    Testing::StandaloneStage stage;
    ASSERT_NE(stage->GetEffectManager(), nullptr);
    ASSERT_NE(stage->GetEffectManager()->CreateEffect(effect_.data(), nullptr, 0, nullptr),
              nullptr);
    stage->UpdateForTesting();
    EXPECT_TRUE(HasGroup(RenderKeys(*stage), "16"));
    stage->SetDrawSwitch(15 & ~8);
    EXPECT_FALSE(HasGroup(RenderKeys(*stage), "16"));
    stage->SetDrawSwitch(15);
    SetStageQualitySource(&LowQuality);
    EXPECT_FALSE(HasGroup(RenderKeys(*stage), "16")) << "the reduced stage draws no effects";
    // The update runs at every quality: the effect is still there.
    stage->UpdateForTesting();
    EXPECT_EQ(stage->GetEffectManager()->GetUsedCount(), 1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

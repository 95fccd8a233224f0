// The zoruv combo name on a fighter's name package with pictures 96, 160 and 300 wide: the
// half-width shift per side, the 30-frame sweep across the name, restarts, and indices the
// pictures do not have.
#include "battle/hud/cockpit/cockpit_uc_name.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/hud/base/hud_test_support.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

class UcNameTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        Testing::HudSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const Eva::EmSpriteLayout* layout = Compile(Testing::ReadLayoutText("uc"));
        Eva::EmTextureList* pictures = Textures({{96, 24}, {160, 24}, {300, 24}});
        names_ = std::make_shared<Sprite::Factory>(
            std::make_shared<Testing::MemorySpriteResource>(layout),
            std::make_shared<Testing::MemoryTextureResource>(pictures));
    }
    void TearDown() override {
        list_.RemoveLayer(0, 3);
        names_.reset();
        Testing::HudSpriteTest::TearDown();
    }
    std::unique_ptr<UcName> Make(int32_t player) {
        return std::make_unique<UcName>(packages_.factories[kPackageCockpit], names_, &list_,
                                        player == 0 ? 0x20u : 0x20u << 13, player);
    }
    void Frame(UcName& name) {
        name.Update();
        list_.Update(0xFFFFFFFFu, 0);
    }
    float SweepX(const UcName& name) const { return name.GetFx()->GetNode()->GetTransform()->x; }

    std::shared_ptr<Sprite::Factory> names_;
    DrawList list_;
};

TEST_F(UcNameTest, NameShiftsByHalfItsWidthAndTheSweepCrossesIt) {
    struct Case {
        int32_t player;
        float shift;
        float sweepFrom;
        float sweepTo;
    };
    for (const Case& c : {Case{0, 150.0f, 0.0f, 300.0f}, Case{1, -150.0f, -300.0f, 0.0f}}) {
        SCOPED_TRACE(c.player);
        std::unique_ptr<UcName> name = Make(c.player);
        ASSERT_EQ(name->Start(), 1u);
        EXPECT_EQ(list_.GetCount(), 0u);  // nothing until a zoruv combo starts
        name->Show(2);
        const Eva::EmSpriteNode* uc = name->GetNode().get();
        ASSERT_TRUE(list_.Contains(uc));
        EXPECT_TRUE(list_.Contains(name->GetFx()->GetNode().get()));
        EXPECT_EQ(uc->GetTransform()->x, c.shift);
        EXPECT_NE(uc->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
        // The picture of name 2 is the third texture.
        EXPECT_EQ(uc->GetChild(0)->GetPlayer()->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16,
                  2);
        EXPECT_EQ(name->GetFx()->GetWidth(), 300.0f);
        for (int32_t f = 1; f <= 30; ++f) {
            Frame(*name);
            EXPECT_NEAR(SweepX(*name), c.sweepFrom + 10.0f * static_cast<float>(f), 1e-3f) << f;
        }
        // It rests at the far edge.
        Frame(*name);
        EXPECT_NEAR(SweepX(*name), c.sweepTo, 1e-3f);
        name->Stop();
        EXPECT_EQ(list_.GetCount(), 0u);
    }
}

TEST_F(UcNameTest, ASecondShowRestartsNameAndSweep) {
    std::unique_ptr<UcName> name = Make(0);
    ASSERT_EQ(name->Start(), 1u);
    name->Show(0);
    for (int i = 0; i < 3; ++i) Frame(*name);
    EXPECT_EQ(name->GetFx()->GetFrame(), 3);
    EXPECT_NEAR(SweepX(*name), 3.0f * 96.0f / 30.0f, 1e-3f);
    name->Show(1);
    EXPECT_EQ(name->GetFx()->GetFrame(), 0);
    EXPECT_EQ(name->GetNode()->GetTransform()->x, 80.0f);
    EXPECT_EQ(list_.GetCount(), 2u);  // the name and the sweep, once each
    Frame(*name);
    EXPECT_NEAR(SweepX(*name), 160.0f / 30.0f, 1e-3f);
    // The name holds for its action (120 frames) and then leaves the list by itself.
    for (int i = 0; i < 130; ++i) Frame(*name);
    EXPECT_EQ(list_.GetCount(), 0u);
}

TEST_F(UcNameTest, IndicesThePicturesDoNotHaveShowNothing) {
    std::unique_ptr<UcName> name = Make(1);
    ASSERT_EQ(name->Start(), 1u);
    name->Show(1);
    ASSERT_EQ(list_.GetCount(), 2u);
    for (int32_t index : {3, 300, -1}) {
        SCOPED_TRACE(index);
        name->Show(index);
        EXPECT_EQ(list_.GetCount(), 0u);
        Frame(*name);
    }
    // Not started (no name package): nothing at all.
    UcName missing(packages_.factories[kPackageCockpit], nullptr, &list_, 0x20, 0);
    EXPECT_EQ(missing.Start(), 0u);
    missing.Show(0);
    missing.Update();
    EXPECT_EQ(list_.GetCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cockpit

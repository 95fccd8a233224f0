// The subtitle sub-unit over pictures of known sizes: which side shows, the slots' fades between
// lines, the switches, the messages it takes and the view it lacks without both packages.
#include "battle/hud/subtitle/subtitle_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/battle_setup.h"
#include "battle/hud/base/hud_script_trigger.h"
#include "battle/hud/base/hud_test_support.h"
#include "platform/afx_system.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"

namespace Prelk::Game::Battle::Hud::Subtitle {
namespace {

using Slot = SubtitleDisplay::Slot;
constexpr int32_t kFree = SubtitleDisplay::kFree;
constexpr int32_t kFadingIn = SubtitleDisplay::kFadingIn;
constexpr int32_t kFadingOut = SubtitleDisplay::kFadingOut;
constexpr int32_t kShown = SubtitleDisplay::kShown;

class SubtitleUnitTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        HudSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Three line pictures per side, as the sample data has them.
        for (int32_t side = 0; side < 2; ++side) {
            Eva::EmTextureList* lines = Textures({{320, 32}, {480, 32}, {640, 48}});
            ASSERT_NE(lines, nullptr);
            packages_.textureResources[kPackageSubtitle + side] =
                std::make_shared<Testing::MemoryTextureResource>(lines);
        }
        Afx::System* system = Afx::System::GetInstance();
        system->SetScreenRect(0, 0, 1280, 720);
        system->SetContentSize(1280, 720);
        View()->SetScreenSize(1280, 720);
    }

    std::unique_ptr<Unit> Bind() {
        std::unique_ptr<Unit> unit(Unit::Create());
        BattleSetup setup;
        unit->BindResources(setup);
        if (unit->GetSubtitleView() != nullptr) unit->GetSubtitleView()->StartView();
        return unit;
    }
    static const Slot& SlotOf(const Unit& unit, int32_t side, int32_t slot) {
        return *unit.GetSubtitleView()->GetPlayer(side)->GetDisplay()->GetSlot(slot);
    }
    static void Frames(Unit& unit, int32_t n) {
        for (int32_t i = 0; i < n; ++i) unit.GetSubtitleView()->UpdateView();
    }
    static void Show(Unit& unit, int32_t side, int32_t index) {
        unit.Receive(SubtitleMessage(kSubtitleShow, side, index, 0));
    }
    // The lines the frame draws, each as its rectangle's bottom edge.
    std::vector<float> DrawnBottoms() const {
        std::vector<float> bottoms;
        const uint32_t key = Eva::EmPackSortKey({3, 33, 12, 1});
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(arena_)) {
            if (d.sortKey != key || d.stride != sizeof(Eva::EmColorTexVertex)) continue;
            Eva::EmColorTexVertex v[4];
            std::memcpy(v, d.vertices, sizeof v);
            float bottom = v[0].y;
            for (const auto& p : v) bottom = std::max(bottom, p.y);
            bottoms.push_back(bottom + 0.5f);  // corners go half a pixel up
        }
        return bottoms;
    }
};

TEST_F(SubtitleUnitTest, TheOtherSidesLineClearsAtOnceAndTheNewOneFadesInOverTenFrames) {
    std::unique_ptr<Unit> unit = Bind();
    ASSERT_NE(unit->GetSubtitleView(), nullptr);
    Show(*unit, 0, 1);
    Frames(*unit, 12);
    ASSERT_EQ(SlotOf(*unit, 0, 1).state, kShown);
    Show(*unit, 1, 2);
    // Side 0's line is gone without a fade; side 1's starts its fade-in.
    for (int32_t slot = 0; slot < 2; ++slot) EXPECT_EQ(SlotOf(*unit, 0, slot).state, kFree);
    EXPECT_EQ(unit->GetSubtitleView()->GetPlayer(0)->GetCurrentIndex(), -1);
    EXPECT_EQ(SlotOf(*unit, 1, 1).state, kFadingIn);
    EXPECT_EQ(SlotOf(*unit, 1, 1).line.index, 2);
    EXPECT_EQ(SlotOf(*unit, 1, 1).line.yOffset, -24.0f);  // half the picture's 48 rows
    Frames(*unit, 10);
    EXPECT_EQ(SlotOf(*unit, 1, 1).state, kFadingIn);
    Frames(*unit, 1);
    EXPECT_EQ(SlotOf(*unit, 1, 1).state, kShown);
    // Shown until hidden.
    Frames(*unit, 200);
    EXPECT_EQ(SlotOf(*unit, 1, 1).state, kShown);
}

TEST_F(SubtitleUnitTest, ANewLineTakesTheOtherSlotAndAThirdWithinFiveFramesShowsNothing) {
    std::unique_ptr<Unit> unit = Bind();
    Player* player = unit->GetSubtitleView()->GetPlayer(0);
    Show(*unit, 0, 0);
    Frames(*unit, 11);
    Show(*unit, 0, 1);
    // The old line fades out over 5 frames in its slot, the new one fades in in the other.
    EXPECT_EQ(SlotOf(*unit, 0, 1).state, kFadingOut);
    EXPECT_EQ(SlotOf(*unit, 0, 1).counter, kFadeOutFrames);
    EXPECT_EQ(SlotOf(*unit, 0, 0).state, kFadingIn);
    EXPECT_EQ(SlotOf(*unit, 0, 0).line.index, 1);
    Frames(*unit, 3);
    // The third finds slot 1 still fading out: nothing new shows, slot 0 starts fading.
    Show(*unit, 0, 2);
    EXPECT_EQ(player->GetCurrentIndex(), 2);
    EXPECT_EQ(SlotOf(*unit, 0, 1).state, kFadingOut);
    EXPECT_EQ(SlotOf(*unit, 0, 1).line.index, 0);
    EXPECT_EQ(SlotOf(*unit, 0, 0).state, kFadingOut);
    Frames(*unit, 7);
    EXPECT_EQ(SlotOf(*unit, 0, 0).state, kFree);
    EXPECT_EQ(SlotOf(*unit, 0, 1).state, kFree);
}

TEST_F(SubtitleUnitTest, TheSameIndexDoesNothingNorDoesItAgainAfterAnIndexWithoutPicture) {
    std::unique_ptr<Unit> unit = Bind();
    Player* player = unit->GetSubtitleView()->GetPlayer(1);
    Show(*unit, 1, 1);
    Frames(*unit, 4);
    Show(*unit, 1, 1);
    EXPECT_EQ(SlotOf(*unit, 1, 1).counter, 6);  // its fade went on
    // No picture 3 (nor any negative one): the line fades out and nothing replaces it.
    for (int32_t missing : {3, -4}) {
        Show(*unit, 1, missing);
        EXPECT_EQ(player->GetCurrentIndex(), 1) << missing;
    }
    EXPECT_EQ(SlotOf(*unit, 1, 1).state, kFadingOut);
    EXPECT_EQ(SlotOf(*unit, 1, 0).state, kFree);
    // Index 1 is still the remembered one: asking for it again shows nothing.
    Show(*unit, 1, 1);
    EXPECT_EQ(SlotOf(*unit, 1, 0).state, kFree);
}

TEST_F(SubtitleUnitTest, AnySwitchOffHidesBothSidesAndOnShowsThemAgainAsTheyStand) {
    std::unique_ptr<Unit> unit = Bind();
    Show(*unit, 0, 2);
    Frames(*unit, 11);
    unit->GetSubtitleView()->RenderView();
    std::vector<float> bottoms = DrawnBottoms();
    ASSERT_EQ(bottoms.size(), 1u);
    EXPECT_FLOAT_EQ(bottoms[0], 0.91f * 720.0f);
    for (int32_t n = 0; n < 4; ++n) {
        ClearArena();
        // Display message: the subtitles' bit, off, switch n.
        unit->Receive(DisplayMessage(kDisplaySubtitle, 0, n));
        Frames(*unit, 3);
        unit->GetSubtitleView()->RenderView();
        EXPECT_TRUE(DrawnBottoms().empty()) << n;
        unit->Receive(DisplayMessage(kDisplaySubtitle, 1, n));
        // Messages for other sub-units leave the switches alone.
        unit->Receive(DisplayMessage(kDisplayTraining, 0, n));
        ClearArena();
        unit->GetSubtitleView()->RenderView();
        EXPECT_EQ(DrawnBottoms().size(), 1u) << n;
    }
    EXPECT_EQ(SlotOf(*unit, 0, 1).state, kShown);
}

TEST_F(SubtitleUnitTest, MessagesShowAndHideByCommandAndScriptTriggersNeedAFighter) {
    std::unique_ptr<Unit> unit = Bind();
    Subtitle::View* subtitles = unit->GetSubtitleView();
    Show(*unit, 1, 0);
    unit->Receive(SubtitleMessage(kSubtitleHide, 0, 0, 1));
    EXPECT_EQ(subtitles->GetPlayer(1)->GetCurrentIndex(), -1);
    Show(*unit, 0, 0);
    unit->Receive(SubtitleMessage(kSubtitleHideBoth, 0, 0, 0));
    EXPECT_EQ(subtitles->GetPlayer(0)->GetCurrentIndex(), -1);
    // Unknown commands and sides change nothing.
    unit->Receive(SubtitleMessage(7, 0, 1, 0));
    Show(*unit, 2, 1);
    Show(*unit, -1, 1);
    for (int32_t side = 0; side < 2; ++side)
        EXPECT_EQ(subtitles->GetPlayer(side)->GetCurrentIndex(), -1) << side;
    // A script trigger of the HUD's category from no fighter of the battle names no side.
    Action::ScriptEventRecord record{};
    record.category = kTriggerCategoryHud;
    record.kind = kTriggerShow;
    record.argument[0] = 1;
    unit->Receive(Action::ScriptTriggerMessage(nullptr, record));
    for (int32_t side = 0; side < 2; ++side)
        EXPECT_EQ(subtitles->GetPlayer(side)->GetCurrentIndex(), -1) << side;
}

TEST_F(SubtitleUnitTest, WithoutEitherPackageThereIsNoViewAndNoTask) {
    for (int32_t missing : {kPackageSubtitle, kPackageSubtitle + 1}) {
        packages_.textures[missing] = false;
        std::unique_ptr<Unit> unit = Bind();
        EXPECT_EQ(unit->GetView(), nullptr) << missing;
        Show(*unit, 0, 1);  // ignored
        unit->RegisterTasks();
        EXPECT_FALSE(unit->HasUpdateTask());
        packages_.textures[missing] = true;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Subtitle

// The cockpit's controls on the sample cockpit packages: vitality swaps, flashes and colours;
// the timer's infinite symbol; trial level clamps; plates, points rotation, edition badges,
// high-score digits and win marks.
#include <gtest/gtest.h>

#include <memory>

#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/cockpit/cockpit_gauges.h"
#include "battle/hud/cockpit/cockpit_names.h"
#include "battle/hud/cockpit/cockpit_plates.h"
#include "battle/hud/cockpit/cockpit_view.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// The whole frame a node's action shows (its texture-cell clock).
int32_t Frame(const Eva::EmSpriteNode* node) {
    const Eva::EmSpriteActionPlayer* p = node != nullptr ? node->GetPlayer() : nullptr;
    return p != nullptr ? p->GetTrack(Eva::kEmSpriteTextureCell)->frame >> 16 : -1;
}
bool Hidden(const Eva::EmSpriteNode* node) {
    return (node->GetFlags() & Eva::kEmSpriteHidden) != 0;
}

class CockpitControlsTest : public Testing::HudSpriteTest {
protected:
    std::shared_ptr<Sprite::Factory> Cockpit() { return packages_.factories[kPackageCockpit]; }
    std::shared_ptr<Sprite::Factory> Text() { return packages_.factories[kPackageCockpitText]; }
    // The list's nodes go back to the renderer's pools before the pools go.
    void TearDown() override {
        list_.RemoveLayer(0, 3);
        Testing::HudSpriteTest::TearDown();
    }
    DrawList list_;
};

TEST_F(CockpitControlsTest, VitalSwapsItsFullLookAndFlashes) {
    Vital vital(Cockpit(), &list_, 0x4, 0);
    ASSERT_EQ(vital.Start(), 1u);
    vital.Update();
    EXPECT_EQ(vital.GetState(), 1);  // full at the start: "vital_max" instead of the bar
    EXPECT_TRUE(list_.Contains(vital.GetFullNode().get()));
    EXPECT_FALSE(list_.Contains(vital.GetVitalNode().get()));

    // Falling to 0.99: the shown value is below 1 on the next update.
    vital.SetVitality(0.99f);
    vital.Update();
    EXPECT_LT(vital.GetVitality().current, 1.0f);
    EXPECT_EQ(vital.GetState(), 0);
    EXPECT_TRUE(list_.Contains(vital.GetVitalNode().get()));
    EXPECT_TRUE(list_.Contains(vital.GetRecoverableNode().get()));
    EXPECT_FALSE(list_.Contains(vital.GetFullNode().get()));

    // Rising from 0.95 to 1: the swap waits until the eased value arrives.
    vital.SetVitality(0.95f);
    vital.Snap();
    vital.SetVitality(1.0f);
    int frames = 0;
    while (vital.GetState() == 0 && frames < 20) {
        vital.Update();
        ++frames;
        if (vital.GetState() == 0) {
            EXPECT_LT(vital.GetVitality().current, 1.0f);
        }
    }
    EXPECT_EQ(vital.GetState(), 1);
    EXPECT_LE(frames, 10);

    // Seventeen flashes in a burst: the seventeenth restarts the first.
    for (int i = 0; i < 17; ++i) {
        vital.Hit();
        vital.Update();
    }
    EXPECT_EQ(vital.GetNextFlash(), 1);
    for (int i = 0; i < kHitFlashes; ++i) EXPECT_TRUE(list_.Contains(vital.GetFlash(i).get()));
    vital.Stop();
    EXPECT_EQ(list_.GetCount(), 0u);
}

TEST_F(CockpitControlsTest, RecoverableColourCyclesThroughFivePhases) {
    EXPECT_EQ(Vital::RecoverableColor(0.0f), 0xFFFF1900u);  // (255, 25, 0)
    EXPECT_EQ(Vital::RecoverableColor(0.8f), 0xFFFFD1CCu);  // (255, 209, 204)
    Vital vital(Cockpit(), &list_, 0x4, 1);
    ASSERT_EQ(vital.Start(), 1u);
    vital.SetVitality(0.5f);
    for (int i = 0; i < 5; ++i) vital.Update();
    // After five steps of 0.2 the phase is back near 0 (the float steps drift a little).
    EXPECT_NEAR(vital.GetFlashPhase(), 0.0f, 1e-5f);
    const Eva::EmSpriteTransform* t = vital.GetRecoverableNode()->GetTransform();
    EXPECT_NE(vital.GetRecoverableNode()->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    EXPECT_EQ(t->multiply[0], 1.0f);
    EXPECT_EQ(t->addColor >> 24, 0xFFu);
}

TEST_F(CockpitControlsTest, TimerShowsItsInfiniteSymbolForNegativeTime) {
    Time time(Cockpit(), &list_, kLayerTime);
    ASSERT_EQ(time.Start(), 1u);
    time.SetTime(42);
    time.Update();
    EXPECT_EQ(time.GetMode(), 0);
    EXPECT_EQ(Frame(time.GetTimeNode().get()), 42);
    time.SetTime(-1);
    time.Update();
    EXPECT_EQ(time.GetMode(), 1);
    EXPECT_FALSE(list_.Contains(time.GetTimeNode().get()));
    time.SetTime(0);
    time.Update();
    EXPECT_EQ(time.GetMode(), 0);
    EXPECT_TRUE(list_.Contains(time.GetTimeNode().get()));
}

TEST_F(CockpitControlsTest, TrialLevelClampsAndStartsUnstartedWithoutNodes) {
    TrialLevel level(Text(), &list_, 0x40000000);
    level.SetLevel(0);
    EXPECT_EQ(level.GetLevel().target, 1u);
    level.SetLevel(150);
    EXPECT_EQ(level.GetLevel().target, 99u);
    ASSERT_EQ(level.Start(), 1u);
    EXPECT_EQ(level.GetLevel().current, 99u);
    // A package without the trial nodes leaves the control unstarted; setters still store.
    TrialLevel missing(Cockpit(), &list_, 0x40000000);
    EXPECT_EQ(missing.Start(), 0u);
    missing.SetCleared(true);
    missing.Update();
    EXPECT_TRUE(missing.IsCleared());
}

TEST_F(CockpitControlsTest, HighScoreShowsEightDigits) {
    HighScore score(Text(), &list_, 0x4000000);
    score.SetValue(42);
    ASSERT_EQ(score.Start(), 1u);
    score.Update();
    const Eva::EmSpriteNode* row = score.GetNode().get();
    ASSERT_EQ(row->GetChildCount(), 8);
    const int32_t expected[8] = {2, 4, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Frame(row->GetChild(i)), expected[i]) << i;
        EXPECT_FALSE(Hidden(row->GetChild(i)));
    }
}

TEST_F(CockpitControlsTest, BpCapsGlyphsAndLayout) {
    Bp bp(Text(), &list_, 0x80, 0);
    bp.SetValue(0, 123456789, true);
    EXPECT_EQ(bp.GetValue(0), 99999999u);
    bp.SetValue(2, 12345, true);
    EXPECT_EQ(bp.GetValue(2), 9999u);
    bp.SetValue(7, 5, true);  // no such plate
    ASSERT_EQ(bp.Start(), 1u);

    // Points 1234 and 56: P = (8 - 4) x 13 = 52, player 1 moves every plate left by it.
    bp.SetValue(0, 1234, true);
    bp.SetValue(1, 56, true);
    bp.SetValue(2, 0, true);   // an empty rank: four frame-10 glyphs
    bp.SetValue(3, 7, false);  // switched off: every digit frame 11
    bp.Update();
    EXPECT_EQ(bp.GetPlateShift(), 52.0f);
    for (int32_t k = 0; k < Bp::kPlates; ++k)
        EXPECT_EQ(bp.GetPlate(k)->GetTransform()->x, -52.0f) << k;
    const Eva::EmSpriteNode* pp = bp.GetPlate(0).get();
    EXPECT_EQ(Frame(pp->GetChild(0)), 4);
    EXPECT_EQ(Frame(pp->GetChild(3)), 1);
    EXPECT_FALSE(Hidden(pp->GetChild(3)));
    EXPECT_TRUE(Hidden(pp->GetChild(4)));
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Frame(bp.GetPlate(2)->GetChild(i)), 10) << i;
        EXPECT_EQ(Frame(bp.GetPlate(3)->GetChild(i)), 11) << i;
    }
    // Player 2 moves right by R, here (4 - 4) x 13 = 0 with an empty rank counting four.
    Bp right(Text(), &list_, 0x80 << 13, 1);
    right.SetValue(2, 12, true);
    right.SetValue(3, 0, true);
    ASSERT_EQ(right.Start(), 1u);
    right.Update();
    EXPECT_EQ(right.GetRankShift(), 0.0f);
    right.SetValue(3, 5, true);
    right.Update();
    EXPECT_EQ(right.GetRankShift(), 26.0f);
    EXPECT_EQ(right.GetPlate(0)->GetTransform()->x, 26.0f);
    EXPECT_EQ(right.GetPlate(2)->GetChild(0)->GetTransform()->x, -26.0f);
}

TEST_F(CockpitControlsTest, PointsListAndRotation) {
    Points points(Text(), &list_, 0x400, 0);
    points.Show(0);
    points.Show(0);
    points.Show(5);
    EXPECT_EQ(points.GetShownCount(), 1);
    points.SetValue(0, 1234);
    points.SetValue(1, 0);
    ASSERT_EQ(points.Start(), 1u);
    for (int i = 0; i < 200; ++i) points.Update();
    EXPECT_EQ(points.GetShownEntry(), 0);  // only the score: no rotation
    EXPECT_EQ(points.GetCount(0).current, 1234u);
    // A wins target of 0 hides the wins node even when listed.
    points.Show(1);
    points.Update();
    EXPECT_TRUE(Hidden(points.GetNode(1).get()));
    points.SetValue(1, 3);
    int32_t phase = points.GetBlinkPhase();
    int32_t switches = 0;
    int32_t entry = points.GetShownEntry();
    for (int i = 0; i < 140; ++i) {
        points.Update();
        if (points.GetShownEntry() != entry) {
            ++switches;
            entry = points.GetShownEntry();
        }
    }
    EXPECT_EQ(switches, 2);                    // every 70 frames
    EXPECT_EQ(points.GetBlinkPhase(), phase);  // flipped twice
    EXPECT_FALSE(Hidden(points.GetNode(1).get()));
}

TEST_F(CockpitControlsTest, EditionBadges) {
    EXPECT_EQ(Edition::ChildOf(15), Edition::kNone);
    EXPECT_EQ(Edition::ChildOf(6), 5);
    EXPECT_EQ(Edition::ChildOf(16), 5);
    EXPECT_EQ(Edition::ChildOf(3), 3);
    EXPECT_EQ(Edition::ChildOf(-1), Edition::kNone);
    EXPECT_EQ(Edition::ChildOf(17), Edition::kNone);
    Edition edition(Cockpit(), &list_, 0x1000, 0);
    ASSERT_EQ(edition.Start(), 1u);
    edition.SetVersion(6);
    EXPECT_EQ(edition.GetShown(), 5);
    EXPECT_EQ(list_.GetCount(), 1u);
    edition.SetVersion(15);
    EXPECT_EQ(edition.GetShown(), Edition::kNone);
    EXPECT_EQ(list_.GetCount(), 0u);
}

TEST_F(CockpitControlsTest, WinMarksCountAndBlinkOnce) {
    WinMark marks(Cockpit(), &list_, 0x1, 0);
    marks.SetCount(7);
    EXPECT_EQ(marks.GetCount(), 4u);
    marks.SetCount(3);
    ASSERT_EQ(marks.Start(), 1u);
    marks.SetMark(0, 2, true);
    marks.SetMark(3, 1, true);  // beyond the count: ignored
    marks.SetMark(static_cast<uint32_t>(-1), 1, true);
    marks.Update();
    EXPECT_EQ(marks.GetBlinkCount(), 1);
    EXPECT_EQ(marks.GetKind(0), 2);
    EXPECT_EQ(marks.GetKind(3), 0);
    // The same kind again does not blink.
    marks.SetMark(0, 2, true);
    marks.Update();
    EXPECT_EQ(marks.GetBlinkCount(), 1);
}

// A texture that has not loaded yet, then has.
class LateTexture final : public IUserTexture {
public:
    Eva::EmTextureList* GetTextureList() override { return list; }
    Eva::EmTextureList* GetTextureListForDraw() override { return list; }
    bool IsReady() override { return list != nullptr; }
    bool HasFailed() override { return false; }
    Eva::EmTextureList* list = nullptr;
};

TEST_F(CockpitControlsTest, NamelessUsersAndLateTitles) {
    // A computer player has no user text: started, nothing attached.
    User nameless(Text(), nullptr, &list_, 0x40, 1);
    EXPECT_EQ(nameless.Start(), 1u);
    EXPECT_EQ(list_.GetCount(), 0u);
    nameless.Update();
    // The title stays hidden until its picture has loaded.
    auto texture = std::make_shared<LateTexture>();
    UserTitle title(Text(), texture, &list_, 0x100, 0);
    ASSERT_EQ(title.Start(), 1u);
    title.Update();
    ASSERT_EQ(list_.GetCount(), 1u);
    list_.Update(0xFFFFFFFFu, 0);
    ClearArena();
    list_.Render(View(), 0xFFFFFFFFu, 0, kSortByDepth);
    EXPECT_EQ(list_.GetDrawnCount(), 0u);
    texture->list = textureList_;
    title.Update();
    list_.Update(0xFFFFFFFFu, 0);
    list_.Render(View(), 0xFFFFFFFFu, 0, kSortByDepth);
    EXPECT_EQ(list_.GetDrawnCount(), 1u);
}

TEST_F(CockpitControlsTest, NoAllocationWhileRunning) {
    Vital vital(Cockpit(), &list_, 0x4, 0);
    Points points(Text(), &list_, 0x400, 0);
    points.Show(0);
    points.Show(1);
    points.SetValue(1, 2);
    ASSERT_EQ(vital.Start(), 1u);
    ASSERT_EQ(points.Start(), 1u);
    Eva::Testing::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        vital.SetVitality(i % 2 == 0 ? 0.5f : 1.0f);
        vital.Hit();
        vital.Update();
        points.Update();
        list_.Update(0xFFFFFFFFu, 0);
    }
    EXPECT_EQ(counter.Get(), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cockpit

// The HUD unit: which sub-units each kind of battle gets and in which order, display messages
// by target and mask, the queries without sub-units, snapshots, and the tasks a running battle
// gets for every sub-unit with a view.
#include "battle/hud/hud_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/hud/announce/announce_unit.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_setup_view.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/cockpit/cockpit_unit.h"
#include "battle/hud/continue/continue_unit.h"
#include "battle/hud/cursor/cursor_unit.h"
#include "battle/hud/notice/notice_unit.h"
#include "battle/hud/result/result_unit.h"
#include "battle/hud/subtitle/subtitle_unit.h"
#include "battle/hud/training/training_unit.h"
#include "battle/testing/battle_system_test_base.h"
#include "ui/sprite_factory.h"

namespace Prelk::Game::Battle::Hud {
namespace {

using K = SubUnitKind;

// Every package present, none of them with data: each sub-unit gets a view.
class EmptyPackages final : public IPackageSource {
public:
    // Sub-units look at whether the factory pointer is null, so an object is given even though it
    // is built from nothing.
    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t) override {
        *out = std::make_shared<Sprite::Factory>(nullptr, nullptr);
    }
    // A false answer would deny a view to a sub-unit that lists texture packages.
    bool HasTextures(int32_t) override { return true; }
    std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t) override {
        return std::make_shared<Testing::MemoryTextureResource>(nullptr);
    }
};

// Calls ChooseSubUnits on set-up views filled by hand, so no unit or package is involved.
TEST(HudChoiceTest, SubUnitsPerBattleInOrder) {
    struct Case {
        const char* what;
        int32_t kind;
        // The stage kind alone selects the bonus list; the bonus battle kind merely falls to the
        // default of the training choice.
        int32_t stageKind;
        int32_t playMode;
        // The two versus replays differ in this value only: with 0 the training display is added
        // as the eighth sub-unit, with 1 the list ends at subtitles.
        int32_t session;
        int32_t match;
        std::vector<K> expected;
    } cases[] = {
        {"bonus stage",
         kBattleKindBonus,
         kStageKindBonus,
         0,
         0,
         kMatchNone,
         {K::Cockpit, K::Notice, K::Announce, K::Cursor, K::Result}},
        {"training",
         kBattleKindTraining,
         0,
         0,
         0,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Training}},
        {"arcade",
         kBattleKindArcade,
         0,
         0,
         0,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Result, K::Continue, K::Subtitle}},
        {"arcade replay",
         kBattleKindArcade,
         0,
         kPlayModeReplay,
         0,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Result, K::Continue, K::Subtitle,
          K::Training}},
        {"versus replay (training display)",
         kBattleKindVersus,
         0,
         kPlayModeReplay,
         0,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Result, K::Continue, K::Subtitle,
          K::Training}},
        {"versus replay in a session",
         kBattleKindVersus,
         0,
         kPlayModeReplay,
         1,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Result, K::Continue, K::Subtitle}},
        {"online training",
         kBattleKindVersus,
         0,
         kPlayModeOnline,
         1,
         kMatchOnlineTraining,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Training}},
        {"benchmark",
         kBattleKindBenchmark,
         0,
         kPlayModeReplay,
         0,
         kMatchNone,
         {K::Cockpit, K::Cursor, K::Announce, K::Notice, K::Result, K::Continue, K::Subtitle}},
    };
    for (const Case& c : cases) {
        SetupView v;
        v.battleKind = c.kind;
        v.stageKind = c.stageKind;
        v.playMode = c.playMode;
        v.sessionFlag = c.session;
        v.onlineMatchType = c.match;
        // Eight entries are enough for the longest row, the arcade replay, which fills them all.
        K kinds[8];
        const int32_t n = ChooseSubUnits(v, kinds);
        // Comparing whole vectors catches a wrong count as well as a wrong order, and the row's
        // text names the failing battle.
        EXPECT_EQ(std::vector<K>(kinds, kinds + n), c.expected) << c.what;
    }
}

// Builds a HUD by hand, without a battle system, so only the steps a test calls itself have run.
class HudUnitTest : public ::testing::Test {
protected:
    void SetUp() override { SetPackageSource(&packages_); }
    // The source is a member of the fixture, so its pointer is withdrawn before the fixture is
    // destroyed.
    void TearDown() override { SetPackageSource(nullptr); }
    // Init has to come before BindResources: the first creates the sub-units, the second gives
    // them their views.
    std::unique_ptr<Unit> Make(int32_t kind, int32_t variant = 0) {
        // Create is the only way in, as the constructor is private, and it answers the base type;
        // the cast gives access to the typed getters.
        std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
        BattleSetup setup;
        setup.Block.Rule.BattleKind = kind;
        setup.Block.Rule.Variant = variant;
        unit->Init(setup);
        unit->BindResources(setup);
        return unit;
    }
    // Works only on a bound sub-unit, because the view is used without a null check.
    static uint32_t Mask(const SubUnit* s, int32_t index) {
        return s->GetView()->GetDisplayMasks().masks[index];
    }
    EmptyPackages packages_;
};

TEST_F(HudUnitTest, DisplayMessagesByTargetAndMask) {
    std::unique_ptr<Unit> unit = Make(kBattleKindArcade);
    // Four common sub-units plus results, continue count and subtitles; arcade outside a replay
    // adds no training display.
    ASSERT_EQ(unit->GetSubUnits().size(), 7u);
    // Target 0x02: the announcements alone.
    unit->Receive(DisplayMessage(0x02, 0, 1));
    EXPECT_EQ(Mask(unit->GetAnnounce(), 1), 0u);
    // The cockpit has to keep at least one bit of mask 1, while the notices and results have to
    // keep all 32.
    EXPECT_NE(Mask(unit->GetCockpit(), 1), 0u);
    EXPECT_EQ(Mask(unit->GetNotice(), 1), 0xFFFFFFFFu);
    EXPECT_EQ(Mask(unit->GetResult(), 1), 0xFFFFFFFFu);
    // The flow's hide-all and show-all on mask 0.
    unit->Receive(DisplayMessage(-1, 0, 0));
    // The list holds the base type, so reaching a view needs this cast, which relies on every
    // entry being a SubUnit.
    for (Battle::IUnit* s : unit->GetSubUnits()) EXPECT_EQ(Mask(static_cast<SubUnit*>(s), 0), 0u);
    unit->Receive(DisplayMessage(-1, 1, 0));
    for (Battle::IUnit* s : unit->GetSubUnits())
        EXPECT_EQ(Mask(static_cast<SubUnit*>(s), 0), 0xFFFFFFFFu);
    // SetVisible writes mask 2 of every sub-unit.
    unit->SetVisible(false);
    EXPECT_FALSE(unit->IsDrawn());
    for (Battle::IUnit* s : unit->GetSubUnits()) EXPECT_EQ(Mask(static_cast<SubUnit*>(s), 2), 0u);
    // SetDrawSwitch leads to SetVisible, so it has to undo the hiding above.
    unit->SetDrawSwitch(true);
    for (Battle::IUnit* s : unit->GetSubUnits())
        EXPECT_EQ(Mask(static_cast<SubUnit*>(s), 2), 0xFFFFFFFFu);
    // A mask index outside 0..3 names no mask.
    unit->Receive(DisplayMessage(-1, 0, 4));
    unit->Receive(DisplayMessage(-1, 0, -1));
    // An index of 4 limited to the last mask, or -1 wrapped round to it, would have cleared mask
    // 3.
    EXPECT_EQ(Mask(unit->GetNotice(), 3), 0xFFFFFFFFu);
}

// The first unit never gets an Init, so its list is empty and its typed pointers are null. The
// second is a training battle, which has a training display but no results.
TEST_F(HudUnitTest, QueriesAndSnapshotsWithAndWithoutSubUnits) {
    std::unique_ptr<Unit> empty(static_cast<Unit*>(Unit::Create()));
    EXPECT_TRUE(empty->IsReady());
    EXPECT_TRUE(empty->IsAnnounceFinished());
    EXPECT_TRUE(empty->IsHudReady());
    EXPECT_TRUE(empty->IsResultFinished());
    EXPECT_FALSE(empty->IsResultShowing());
    // Without a cockpit or notices a snapshot still goes through.
    empty->PushMemento(kTrainingMementoKey);
    EXPECT_TRUE(empty->HasMemento(kTrainingMementoKey));
    // The key was pushed just before, so the pop answers 1 although there was nothing to store or
    // restore.
    EXPECT_EQ(empty->PopMemento(kTrainingMementoKey), 1);

    std::unique_ptr<Unit> training = Make(kBattleKindTraining);
    ASSERT_NE(training->GetTraining(), nullptr);
    EXPECT_EQ(training->GetResult(), nullptr);
    training->SaveMemento(kTrainingMementoKey);
    ASSERT_NE(training->GetTraining()->GetIndicator(), nullptr);
    // The indicator's mode tells the two calls apart: 0 after a save, 1 after a restore.
    EXPECT_EQ(training->GetTraining()->GetIndicator()->GetMode(), 0);
    // A restore drops the notices waiting.
    Notice::Player* notices = training->GetNotice()->GetNoticeView()->GetPlayer(0);
    // Put straight into the queue with no Update afterwards, so the record is still waiting when
    // the restore comes. An Update could have moved it to a row, and the count below would prove
    // nothing.
    notices->Push(Notice::Record{Notice::kFirstAttack, 0, 0, 1});
    training->RestoreMemento(kTrainingMementoKey);
    EXPECT_EQ(training->GetTraining()->GetIndicator()->GetMode(), 1);
    EXPECT_EQ(notices->GetWaitingBonuses(), 0u);
    EXPECT_TRUE(training->IsReady());
}

// Missing packages cost the sub-units their views, not their existence: the list is still filled
// and still takes calls.
TEST_F(HudUnitTest, NoViewWithoutPackages) {
    SetPackageSource(nullptr);
    std::unique_ptr<Unit> unit = Make(kBattleKindVersus);
    for (Battle::IUnit* s : unit->GetSubUnits())
        EXPECT_EQ(static_cast<SubUnit*>(s)->GetView(), nullptr);
    unit->Receive(DisplayMessage(-1, 0, 0));  // nothing to hide, nothing breaks
    // The call reaches every sub-unit, but one without a view takes no update task.
    unit->RegisterTasks();
    for (Battle::IUnit* s : unit->GetSubUnits())
        EXPECT_FALSE(static_cast<SubUnit*>(s)->HasUpdateTask());
}

// Runs the HUD inside a battle system; the two hooks put the packages in place before it starts
// and withdraw them before it shuts down.
class HudBattleTest : public Battle::Testing::BattleSystemTestBase {
protected:
    void BeforeSystemStart() override { SetPackageSource(&packages_); }
    void ReleaseBeforeShutdown() override { SetPackageSource(nullptr); }
    EmptyPackages packages_;
};

TEST_F(HudBattleTest, EverySubUnitWithAViewGetsItsTwoTasks) {
    LoadIntoFight(0, 1);
    // A fatal assertion inside a helper leaves only that helper, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    system_->Start();
    system_->Update();  // the first round begins and the units register their tasks
    // The system hands out the base type; the cast yields null if unit 3 is something else.
    auto* hud = dynamic_cast<Unit*>(system_->GetUnit(kUnitHud));
    ASSERT_NE(hud, nullptr);
    std::vector<std::string> names;
    for (Battle::IUnit* s : hud->GetSubUnits()) {
        auto* sub = static_cast<SubUnit*>(s);
        ASSERT_NE(sub->GetView(), nullptr);
        EXPECT_TRUE(sub->HasUpdateTask());
        EXPECT_TRUE(sub->HasRenderTask());
        names.push_back(sub->GetTraits().taskName);
    }
    // The names follow creation order, so this also checks, in a running battle, the list
    // ChooseSubUnits gives without training.
    EXPECT_EQ(names,
              (std::vector<std::string>{"HUD COCKPIT", "HUD CURSOR", "HUD ANNOUNCE", "HUD NOTICE",
                                        "HUD RESULT", "HUD CONTINUE", "HUD SUBTITLE"}));
    // The result view waits for its message; the others started with their tasks.
    Notice::View* notice = hud->GetNotice()->GetNoticeView();
    Result::View* result = hud->GetResult()->GetResultView();
    EXPECT_TRUE(notice->IsStarted());
    EXPECT_FALSE(result->IsStarted());
    // Taking the tasks away also stops the view, as the last check shows.
    hud->UnregisterTasks();
    EXPECT_FALSE(hud->GetNotice()->HasUpdateTask());
    EXPECT_FALSE(notice->IsStarted());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud

// The fighter unit in a loaded battle: one bound fighter per player, each side's files for the
// computer opponent, the frame tasks stepping both fighters in turn, the flow's commands and
// messages, and a clean teardown; a set-up with one player makes one fighter.
#include "battle/fighter/actor/chara_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/action_file.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/battle_setup.h"
#include "battle/base/job_manager.h"
#include "battle/base/memento.h"
#include "battle/base/message.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/actor/chara_unit_test_support.h"
#include "battle/fighter/loading/fighter_files_test_support.h"
#include "battle/fighter/items/item.h"
#include "battle/fighter/body/vibration.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/flow.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Battle::Testing::EndsWith;
using Battle::Testing::LeastFile;
using Battle::Testing::MakeFighterFileFor;

// The stage's ground as the fighter unit asks it: a turn area and a slope.
struct GroundWorld {
    float turnMin = 1.0f;
    float turnMax = 0.0f;  // empty
    float slope = 0.0f;
    int32_t effectResets = 0;
};
GroundWorld gGround;

class GroundStage final : public Battle::IUnit, public IStageGroundSource {
public:
    bool IsInTurnArea(float x) const override {
        return x >= gGround.turnMin && x <= gGround.turnMax;
    }
    float GetGroundSlope() const override { return gGround.slope; }
};

class ResetCountingVfx final : public Battle::IUnit, public IEffectResetTarget {
public:
    void ResetEffects() override { ++gGround.effectResets; }
};

class CharaUnitTest : public Testing::CharaUnitBattleTest {
protected:
    // Loads fighters 0 and 1 without introductions and starts the battle.
    void Begin() {
        Load(0, 1);
        system_->Start();
        system_->Update();  // the start task begins the first round
    }
};

// The stage and visual-effects units replaced by ones that answer the ground and count resets.
class CharaUnitGroundTest : public CharaUnitTest {
protected:
    void SetUp() override {
        gGround = GroundWorld{};
        System::SetUnitCreator(kUnitStage, [] { return static_cast<Battle::IUnit*>(new GroundStage); });
        System::SetUnitCreator(kUnitVfx,
                               [] { return static_cast<Battle::IUnit*>(new ResetCountingVfx); });
        CharaUnitTest::SetUp();
    }
    void TearDown() override {
        CharaUnitTest::TearDown();
        System::SetUnitCreator(kUnitStage, nullptr);
        System::SetUnitCreator(kUnitVfx, nullptr);
        SetOnlineTrainingPauseQuery(nullptr);
    }
    // Both fighters' centres at x0 and x1, then one execution step; the input facings from
    // before the step go to `input`.
    void PlaceAndExecute(float x0, float x1, int32_t input[2]) {
        const float at[2][4] = {{x0, 0.0f, 0.0f, 1.0f}, {x1, 0.0f, 0.0f, 1.0f}};
        for (int32_t side = 0; side < 2; ++side) {
            A(side)->SetPosition(at[side]);
            A(side)->RefreshPartPositions(0xFFFFFFFFu);
            A(side)->SetFacing(side);
            A(side)->SetDesiredFacing(side);
            input[side] = A(side)->GetInputFacing();
        }
        U()->PreCollisionStep();
        U()->ExecuteStep();
    }
};

TEST_F(CharaUnitGroundTest, InTheStagesTurnAreaAFighterKeepsTheFacingItsInputGives) {
    Begin();
    struct Case {
        float turnMin, turnMax;  // the stage's area
        float x0, x1;
        bool held0, held1;  // whether each keeps its input facing
    };
    // The fighters have crossed over: toward the other, each wants the side its input does not
    // give.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f, -1.0f, false, false},   // no area: toward the opponent
        {-2.0f, 2.0f, 1.0f, -1.0f, true, true},    // both inside
        {0.5f, 2.0f, 1.0f, -1.0f, true, false},    // only the right one inside
        {-1.0f, -1.0f, 1.0f, -1.0f, false, true},  // the area's ends count as inside
    };
    for (const Case& c : cases) {
        gGround.turnMin = c.turnMin;
        gGround.turnMax = c.turnMax;
        int32_t input[2] = {};
        PlaceAndExecute(c.x0, c.x1, input);
        const bool held[2] = {c.held0, c.held1};
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t toward = side == 0 ? 1 : 0;  // x order reversed
            ASSERT_NE(input[side], toward) << "the case must tell the two rules apart";
            const int32_t expected = held[side] ? input[side] : toward;
            EXPECT_EQ(A(side)->GetDesiredFacing(), expected)
                << c.turnMin << ".." << c.turnMax << " side " << side;
        }
    }
    End();
}

TEST_F(CharaUnitGroundTest, IntrosRoundResetsAndPosesResetTheVisualEffects) {
    Begin();
    struct Case {
        int32_t command;
        int32_t resets;
    };
    // Intro, round reset and the four pose commands; the forced actions leave the effects.
    const Case cases[] = {{1, 1}, {2, 1}, {7, 1}, {9, 1}, {10, 1}, {11, 1}, {3, 0}, {4, 0},
                          {5, 0}, {6, 0}, {8, 0}, {0, 0}};
    for (const Case& c : cases) {
        const int32_t before = gGround.effectResets;
        U()->Command(c.command, c.command == 0 ? 1 : 0);
        EXPECT_EQ(gGround.effectResets - before, c.resets) << "command " << c.command;
    }
    const int32_t before = gGround.effectResets;
    U()->Receive(FlowMessage(1));  // the flow's round reset
    EXPECT_EQ(gGround.effectResets - before, 1);
    End();
}

TEST_F(CharaUnitGroundTest, FighterThirtyThreeStartsEachRoundWithItsTimedGaugeUnderLaterRules) {
    Begin();
    struct Case {
        int32_t charaId;
        int32_t regulation;
        bool starts;
    };
    const Case cases[] = {{33, 4, true},   {33, 8, true},   {33, 16, true}, {33, 3, false},
                          {33, 7, false},  {33, 9, false},  {33, 15, false}, {33, 0, false},
                          {32, 8, false}};
    for (const Case& c : cases) {
        ActorFields& f = A(0)->Fields();
        f.charaId = c.charaId;
        f.regulation = c.regulation;
        f.actionVariantSet = 0;
        U()->Command(2, 0);
        const std::string at = std::to_string(c.charaId) + "/" + std::to_string(c.regulation);
        if (c.starts) {
            EXPECT_GT(f.timedGaugeC, 0) << at;
            EXPECT_EQ(f.timedGaugeCMax, f.timedGaugeC) << at;
            EXPECT_EQ(f.actionVariantSet, 1) << at << ": the gauge switches its action set";
        } else {
            EXPECT_EQ(f.timedGaugeC, 0) << at;
        }
        EXPECT_EQ(A(1)->Fields().timedGaugeC, 0) << at;
    }
    End();
}

// A vibration ramp from 0.5 to 0 over ten frames, just started; answers its starting strength.
float StartTenFrameRamp(ActorFields& f) {
    VibrationRamp ramp;
    SetVibrationRamp(ramp, 0.5f, 0.0f, 10.0f);
    f.vibrationFrom = ramp.vibrationFrom;
    f.vibrationTo = ramp.vibrationTo;
    f.vibrationTime = 0.0f;
    f.vibrationDuration = ramp.vibrationDuration;
    return ramp.vibrationFrom;
}

bool gTrainingPauseOpen = false;

TEST_F(CharaUnitGroundTest, TheOnlineTrainingPauseMenuStopsThePadsOfItsBattleOnly) {
    struct Case {
        int32_t trainingSource;
        bool menuOpen;
        bool halted;
    };
    const Case cases[] = {{kTrainingSourceOnline, true, true},
                          {kTrainingSourceOnline, false, false},
                          {0, true, false},
                          {-1, true, false}};
    SetOnlineTrainingPauseQuery([] { return gTrainingPauseOpen; });
    for (const Case& c : cases) {
        request_->SetTrainingSource(c.trainingSource);
        Begin();
        gTrainingPauseOpen = c.menuOpen;
        ActorFields& f = A(1)->Fields();
        StartTenFrameRamp(f);
        U()->VibrationStep();
        EXPECT_EQ(f.vibrationDuration, c.halted ? 0.0f : 10.0f)
            << c.trainingSource << " open " << c.menuOpen;
        End();
    }
}

class CharaUnitSlopeTest : public CharaUnitGroundTest {};

TEST_F(CharaUnitSlopeTest, TheKnifeOnTheFloorFollowsTheSlopeOfTheTwoSlopedStages) {
    struct Case {
        int32_t stage;
        bool sloped;
    };
    const Case cases[] = {{6, true}, {18, true}, {3, false}, {7, false}};
    for (const Case& c : cases) {
        gGround.slope = 0.25f;
        Load(28, 1, c.stage);
        system_->Start();
        system_->Update();
        ItemCollection* items = U()->GetItemCollection();
        ASSERT_NE(items, nullptr);
        impl::Item* knife = items->FindByKind(kItemPexKnife);
        ASSERT_NE(knife, nullptr) << c.stage;
        knife->SetPosition(2.0f, 0.0f, 0.0f, 1.0f);
        knife->SetCommand(3);
        system_->Update();
        ASSERT_TRUE(knife->IsOnFloor()) << c.stage;
        const float y = knife->GetState().currentTransform.m[3][1];
        EXPECT_FLOAT_EQ(y, c.sloped ? -std::tan(0.25f) * 2.0f : 0.0f) << "stage " << c.stage;
        End();
    }
}

TEST_F(CharaUnitTest, TheFightersTextureListHoldsTheColourTexturesThenTheNormalMaps) {
    // Two colour textures and three normal maps of fighter 0, told apart by their sizes.
    using Eva::Testing::MakeBundle;
    using Eva::Testing::MakeDds;
    files_.Add("battle\\chara\\ZEB\\ZEB_01_01.col.emb",
               MakeBundle({MakeDds(8, 8), MakeDds(8, 4)}));
    files_.Add("battle\\chara\\ZEB\\ZEB_01.nml.emb",
               MakeBundle({MakeDds(2, 2), MakeDds(4, 2), MakeDds(2, 4)}));
    Load(0, 1);
    const ResourceSet& set = A(0)->GetResourceSet();
    ASSERT_TRUE(set.ColorTextures && set.NormalTextures);
    const Eva::EmTextureList* colours = set.ColorTextures->GetTextureList();
    const Eva::EmTextureList* normals = set.NormalTextures->GetTextureList();
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(normals, nullptr);
    const auto* list = static_cast<const Eva::EmTextureList*>(A(0)->Fields().textureList);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list, colours) << "the fighter's own list, not the colour list";
    ASSERT_EQ(list->GetCount(), 5);
    const uint32_t widths[5] = {8, 8, 2, 4, 2};
    for (int32_t i = 0; i < 5; ++i) {
        const Eva::EmTexture* expected =
            i < 2 ? colours->GetTexture(i) : normals->GetTexture(i - 2);
        EXPECT_EQ(list->GetTexture(i), expected) << i;
        EXPECT_EQ(list->GetWidth(i), widths[i]) << i;
        EXPECT_EQ(expected->GetRefCount(), 2) << "the resource's list and the fighter's";
    }
    EXPECT_EQ(list->GetCapacity(), 8u);  // grown by doubling
    // The other fighter's list is its own, over its own files.
    const auto* other = static_cast<const Eva::EmTextureList*>(A(1)->Fields().textureList);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetCount(), 2);
    End();
}

TEST_F(CharaUnitTest, ALoadedBattleMakesBindsStepsAndReleasesBothFighters) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        Actor* actor = A(side);
        ASSERT_NE(actor, nullptr) << side;
        EXPECT_EQ(system_->GetActor(side), static_cast<IActor*>(actor));
        EXPECT_EQ(actor->GetPlayerIndex(), side);
        EXPECT_EQ(actor->GetCharaId(), side);
        EXPECT_NE(actor->GetEngine(), nullptr) << "bound from the loader's script";
        // The computer opponent reads the same side's files.
        const Com::FighterData data = unit->GetFighterData(side);
        ASSERT_NE(data.actions, nullptr) << side;
        EXPECT_NE(data.commands, nullptr) << side;
        EXPECT_GT(data.actions->GetActionCount(0), 0);
        // Each starts the round at its start position, facing its side.
        EXPECT_FLOAT_EQ(actor->GetPosition()[0], side == 0 ? -1.5f : 1.5f);
        EXPECT_EQ(actor->GetFacing(), side);
    }
    EXPECT_EQ(unit->GetActor(2), nullptr);
    EXPECT_EQ(unit->GetExecutionOrderActor(2), nullptr);
    EXPECT_EQ(unit->GetDrawOrderActor(2), nullptr);
    EXPECT_EQ(unit->GetFighterData(2).actions, nullptr);

    // In the fight the engines play the stand action frame by frame, the fighters take turns
    // at coming first, and each rendered frame draws both.
    system_->ChangeFlowState(kFlowFight);
    const int32_t draws = unit->GetDrawCount();
    std::vector<const Actor*> first;
    for (int i = 0; i < 6; ++i) {
        system_->Update();
        system_->Render();
        first.push_back(unit->GetExecutionOrderActor(0));
    }
    EXPECT_EQ(unit->GetDrawCount(), draws + 6);
    const std::vector<std::string>& log = unit->GetRenderRecord().log;
    for (const char* entry : {"fighter colours 0", "fighter colours 1"})
        EXPECT_EQ(std::count(log.begin(), log.end(), entry), 1) << entry;
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(A(side)->GetCurrentAction(), 0) << side;
        EXPECT_GT(A(side)->GetCurrentFrame(), 0) << side;
    }
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[i - 1]) << i;
    // Left to right in the draw order, by the centres the frame's jobs refreshed on the
    // battle's job workers.
    ASSERT_TRUE(JobManager::GetInstance()->IsStarted());
    EXPECT_EQ(unit->GetDrawOrderActor(0), A(0));
    EXPECT_EQ(unit->GetDrawOrderActor(1), A(1));
    const float right[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float left[4] = {-1.0f, 0.0f, 0.0f, 1.0f};
    // Each turned to face the other where it now stands, so no turn starts.
    A(0)->SetPosition(right);
    A(1)->SetPosition(left);
    for (int32_t side = 0; side < 2; ++side) {
        A(side)->SetFacing(1 - side);
        A(side)->SetDesiredFacing(1 - side);
    }
    system_->Update();
    EXPECT_EQ(unit->GetDrawOrderActor(0), A(1));
    EXPECT_EQ(unit->GetDrawOrderActor(1), A(0));
    EXPECT_FLOAT_EQ(A(0)->Fields().partPositions[kPartCentre][0], 1.0f);

    End();
    EXPECT_EQ(system_->GetUnit(kUnitChara), nullptr);
    EXPECT_EQ(system_->GetActor(0), nullptr);
}

TEST_F(CharaUnitTest, FlowCommandsForceActionsAndReset) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);

    unit->Command(0, 1);
    EXPECT_TRUE(A(0)->IsInputEnabled() && A(1)->IsInputEnabled());
    EXPECT_TRUE(unit->IsAnyFighterInputEnabled());
    unit->Command(0, 0);
    EXPECT_FALSE(unit->IsAnyFighterInputEnabled());

    struct Case {
        int32_t command;
        int32_t low;
        int32_t high;
    };
    const Case cases[] = {{3, 608, 611}, {4, 616, 616}, {5, 624, 624}, {8, 624, 624}};
    for (const Case& c : cases)
        for (int32_t side = 0; side < 2; ++side) {
            A(side)->Fields().forcedActionId = -1;
            unit->Command(c.command, side);
            const int32_t forced = A(side)->Fields().forcedActionId;
            EXPECT_GE(forced, c.low) << c.command;
            EXPECT_LE(forced, c.high) << c.command;
            EXPECT_EQ(A(1 - side)->Fields().forcedActionId, -1) << c.command;
            A(side)->Fields().forcedActionId = -1;
        }
    A(1)->Fields().knockedOut = 1;
    unit->Command(6, 1);
    EXPECT_EQ(A(1)->Fields().forcedActionId, 625);
    EXPECT_EQ(A(1)->Fields().knockedOut, 0);
    unit->Command(1, 5);  // no such side: nothing happens
    unit->Command(12, 0);

    // The state step starts a forced action as a scripted action.
    system_->ChangeFlowState(kFlowFight);
    system_->Update();
    EXPECT_EQ(A(1)->GetStateKind(), 24);
    EXPECT_EQ(A(1)->Fields().forcedActionId, -1);

    // The round reset: both back at their start, standing, shown and facing their side.
    const float away[4] = {0.5f, 0.0f, 0.0f, 1.0f};
    A(0)->SetPosition(away);
    A(0)->SetIsHidden(1);
    A(0)->Fields().timeScale = 0;
    unit->Receive(FlowMessage(1));
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_FLOAT_EQ(A(side)->GetPosition()[0], side == 0 ? -1.5f : 1.5f);
        EXPECT_EQ(A(side)->GetStateKind(), 0);
        EXPECT_FALSE(A(side)->IsHidden());
        EXPECT_EQ(A(side)->Fields().timeScale, kFixedOne);
        EXPECT_EQ(unit->GetExecutionOrderActor(side), A(side));
    }

    // Flow message 15 cuts the timed gauges to 1 where they are above it.
    ActorFields& f = A(0)->Fields();
    f.timedGaugeA = 5 * kFixedOne;
    f.timedGaugeB = 1;
    f.timedGaugeC = 0;
    unit->Receive(FlowMessage(15));
    EXPECT_EQ(f.timedGaugeA, 1);
    EXPECT_EQ(f.timedGaugeB, 1);
    EXPECT_EQ(f.timedGaugeC, 0);
    End();
}

// An introduction without an introduction kind (no special flag) falls back to the plain one:
// the given fighter plays action 600 at its start, the other is hidden and stands still.
TEST_F(CharaUnitTest, AnIntroWithoutItsKindFallsBackToThePlainOne) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        unit->Command(1, side);
        Actor* given = A(side);
        Actor* other = A(1 - side);
        EXPECT_EQ(given->GetStateKind(), 24) << side;
        EXPECT_FALSE(given->IsHidden()) << side;
        EXPECT_EQ(given->Fields().timeScale, kFixedOne) << side;
        EXPECT_FLOAT_EQ(given->GetPosition()[0], side == 0 ? -1.5f : 1.5f) << side;
        EXPECT_TRUE(other->IsHidden()) << side;
        EXPECT_EQ(other->Fields().timeScale, 0) << side;
        EXPECT_EQ(other->GetFacing(), 1 - side) << side;
    }
    End();
}

TEST_F(CharaUnitTest, AStunnedFighterRunsAfterAStandingOne) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    unit->PreCollisionStep();
    Actor* first = unit->GetExecutionOrderActor(0);
    Actor* second = unit->GetExecutionOrderActor(1);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    first->ChangeState(22, 0, -1, nullptr);  // guard stun
    unit->ExecuteStep();
    EXPECT_EQ(unit->GetExecutionOrderActor(0), second);
    EXPECT_EQ(unit->GetExecutionOrderActor(1), first);
    End();
}

// The battle's snapshot goes through the unit to both fighters: frames run after a save are run
// again the same way after the restore.
TEST_F(CharaUnitTest, TheSnapshotKeepsBothFightersUnderItsKey) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    system_->ChangeFlowState(kFlowFight);
    for (int i = 0; i < 3; ++i) system_->Update();
    EXPECT_FALSE(unit->HasMemento(kTrainingMementoKey));
    EXPECT_EQ(unit->PopMemento(kTrainingMementoKey), 0);
    ASSERT_EQ(unit->PushMemento(kTrainingMementoKey), 1);
    EXPECT_TRUE(unit->HasMemento(kTrainingMementoKey));
    EXPECT_FALSE(unit->HasMemento(GameMementoKey{2, 2}));

    const auto frames = [this] {
        std::vector<int32_t> seen;
        for (int i = 0; i < 4; ++i) {
            U()->PreCollisionStep();
            U()->ExecuteStep();
            U()->RoutineStep();
            U()->SyncStep();
            for (int32_t side = 0; side < 2; ++side) {
                seen.push_back(A(side)->GetCurrentAction());
                seen.push_back(A(side)->GetCurrentFrame());
            }
        }
        return seen;
    };
    const std::vector<int32_t> first = frames();
    A(0)->Fields().vitality = 5;
    ASSERT_EQ(unit->PopMemento(kTrainingMementoKey), 1);
    EXPECT_NE(A(0)->Fields().vitality, 5);
    EXPECT_EQ(frames(), first);
    End();
}

// A fighter's vibration ramp runs on frame by frame, and a halted battle drops it.
TEST_F(CharaUnitTest, VibrationRampsRunAndAHaltDropsThem) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    for (const bool halted : {false, true}) {
        ActorFields& f = A(1)->Fields();
        const float from = StartTenFrameRamp(f);
        if (halted) system_->SetStopFlags(kStopPaused);
        unit->VibrationStep();
        system_->ClearStopFlags(kStopPaused);
        EXPECT_EQ(f.vibrationDuration, halted ? 0.0f : 10.0f) << halted;
        EXPECT_EQ(f.vibrationTime, halted ? 0.0f : 1.0f) << halted;
        EXPECT_EQ(f.vibrationFrom, halted ? 0.0f : from) << halted;
    }
    End();
}

TEST_F(CharaUnitTest, APlayerWithoutAFighterGetsNone) {
    BattleSetup setup;
    setup.Players[0].Fighter = 2;
    setup.Players[1].Fighter = -1;
    Unit unit;
    unit.Init(setup);
    ASSERT_NE(unit.GetFighter(0), nullptr);
    EXPECT_EQ(unit.GetFighter(0)->GetCharaId(), 2);
    EXPECT_EQ(unit.GetActor(1), nullptr);
    unit.RegisterTasks();
    EXPECT_EQ(unit.GetExecutionOrderActor(0), unit.GetFighter(0));
    EXPECT_EQ(unit.GetExecutionOrderActor(1), nullptr);
    EXPECT_TRUE(IsCharaPassHookInstalled(12));
    ASSERT_NE(unit.GetItemCollection(), nullptr);
    // Every step works on the one fighter; the pairing steps do nothing.
    unit.PreCollisionStep();
    unit.ExecuteStep();
    unit.RoutineStep();
    unit.DrawStep();
    unit.Command(2, 0);
    unit.Command(7, 0);
    EXPECT_EQ(unit.GetDrawCount(), 1);
    EXPECT_EQ(unit.GetFighterData(1).actions, nullptr);
    // The alpha plane centres on the one fighter's ground point.
    ActorFields& f = unit.GetFighter(0)->Fields();
    f.groundPoint[0] = 0.75f;
    f.groundPoint[2] = -0.25f;
    unit.AlphaPlaneStep();
    float plane[4][3];
    ASSERT_TRUE(unit.GetAlphaPlane(plane));
    EXPECT_FLOAT_EQ(plane[0][0], -5.0f + 0.75f);
    EXPECT_FLOAT_EQ(plane[3][0], 5.0f + 0.75f);
    EXPECT_FLOAT_EQ(plane[0][2], 1.0f - 0.25f);
    EXPECT_FLOAT_EQ(plane[3][1], -0.02f);
    // The flow's placed item lands between the start positions of the fighters present.
    ItemRecord record;
    record.kind = kItemPexKnife;
    *unit.GetPlacedItemIndexAddress() = unit.GetItemCollection()->Add(record);
    unit.Receive(FlowMessage(14));
    float at[3];
    unit.GetItemCollection()->GetItem(0)->GetPosition(at);
    EXPECT_FLOAT_EQ(at[0], -1.5f);
    EXPECT_FLOAT_EQ(at[1], 0.02f);
    EXPECT_FLOAT_EQ(at[2], -0.55f);
    unit.UnregisterTasks();
    EXPECT_FALSE(IsCharaPassHookInstalled(12));
    unit.Terminate();
    EXPECT_EQ(unit.GetActor(0), nullptr);
    EXPECT_EQ(unit.GetItemCollection(), nullptr);
    // Without any fighter no plane is drawn.
    unit.AlphaPlaneStep();
    EXPECT_FALSE(unit.GetAlphaPlane(plane));
}

// Each fighter wants to face the opponent's body centre; with the two centres level its input
// facing stands. Outside a highlighted stretch no fighter stays marked.
TEST_F(CharaUnitTest, FightersWantToFaceEachOtherAndLoseTheirMarks) {
    Begin();
    Unit* unit = U();
    ASSERT_NE(unit, nullptr);
    struct Case {
        float x0, x1;
        int32_t want0, want1;
    };
    const Case cases[] = {{-1.0f, 1.0f, 0, 1}, {1.0f, -1.0f, 1, 0}, {0.5f, 0.5f, -1, -1}};
    for (const Case& c : cases) {
        const float at[2][4] = {{c.x0, 0.0f, 0.0f, 1.0f}, {c.x1, 0.0f, 0.0f, 1.0f}};
        for (int32_t side = 0; side < 2; ++side) {
            A(side)->SetPosition(at[side]);
            A(side)->RefreshPartPositions(0xFFFFFFFFu);
        }
        // Each already faces where it should (so no turn starts) but wants the other way.
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t want = (side == 0 ? c.want0 : c.want1);
            A(side)->SetFacing(want >= 0 ? want : side);
            A(side)->SetDesiredFacing(want >= 0 ? 1 - want : 1 - side);
        }
        A(0)->SetMarkFlag(1);
        system_->SetHighlighted(0);
        unit->PreCollisionStep();
        EXPECT_EQ(A(0)->GetMarkFlag(), 0);
        unit->ExecuteStep();
        const int32_t want[2] = {c.want0 >= 0 ? c.want0 : A(0)->GetInputFacing(),
                                 c.want1 >= 0 ? c.want1 : A(1)->GetInputFacing()};
        for (int32_t side = 0; side < 2; ++side)
            EXPECT_EQ(A(side)->GetDesiredFacing(), want[side]) << c.x0 << " side " << side;
    }
    // A highlighted battle keeps the marks.
    A(1)->SetMarkFlag(1);
    system_->SetHighlighted(1);
    unit->PreCollisionStep();
    EXPECT_EQ(A(1)->GetMarkFlag(), 1);
    End();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

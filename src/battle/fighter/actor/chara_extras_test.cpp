// The fighter's extras on bound fighters: binding makes the secondary motion from the costume's
// ".bsr", loads the ".bef" and creates the items of fighters 9 and 28 in the battle's item
// collection; the running frame settles and steps the secondary motion under the external
// forces; the item operations act on the collection; the cancel test of the collision pass
// absorbs projectiles or leaves them alone.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_events.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/fighter/extras/ex_force_compiler.h"
#include "battle/fighter/items/item.h"
#include "battle/fighter/extras/secondary.h"
#include "battle/fighter/extras/secondary_compiler.h"
#include "battle/fighter/extras/secondary_resource.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "data/tables/fighter_table.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Command::Testing::ReadFile;
using Command::Testing::SourcePath;

Actor* gExtrasActors[2] = {};

class ExtrasCharaUnit final : public IUnit {
public:
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gExtrasActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};
class ExtrasIdleUnit final : public Battle::IUnit {};

const char* const kScript = R"(
action 0 0 STAND
  length 60
  flags loop
  table animation
    0 60 index=0 first=0 end=60 loop
end
action 0 48 INTRO
  length 10
  table animation
    0 10 index=0 first=0 end=10
end
)";

ByteView View(const std::vector<uint8_t>& v) {
    return ByteView{v.data(), v.size()};
}
ByteView View(const std::string& s) {
    return ByteView{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Fighter {
    int32_t id;
    int32_t costume;
    bool forces;  // whether its ".bef" exists
};

class CharaExtrasTest : public Testing::SystemTestBase {
protected:
    void SetUp() override {
        const auto model = SourcePath("data-src/fighters/mini.model.txt");
        const auto claw = SourcePath("data-src/fighters/item_claw.model.txt");
        const auto mask = SourcePath("data-src/fighters/item_mask.model.txt");
        const auto bsr = SourcePath("data-src/fighters/mini.bsr.txt");
        const auto bef = SourcePath("data-src/fighters/mini.bef.txt");
        if (model.empty() || claw.empty() || mask.empty() || bsr.empty() || bef.empty())
            GTEST_SKIP() << "the mini-fighter's sources are not found (PRELK_SOURCE_DIR)";
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        std::string error;
        // The items' files as the sample data has them: the props' skeletal models.
        const std::filesystem::path* sources[2] = {&claw, &mask};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(Eva::CompileModelSource(ReadFile(*sources[i]), &itemFiles_[i], &error))
                << error;
            const std::string& bytes = itemFiles_[i].propModel;
            itemModels_[i].reset(Eva::EmRecordModel::Create(bytes.data(), bytes.size(), 0));
            ASSERT_TRUE(itemModels_[i]);
        }
        ASSERT_TRUE(Game::Chara::CompileSecondary(ReadFile(bsr), &bsr_, &error)) << error;
        ASSERT_TRUE(Game::Chara::CompileExForce(ReadFile(bef), &bef_, &error)) << error;
        ASSERT_TRUE(Action::CompileActionSource(kScript, &script_, &error)) << error;
    }
    void ReleaseBeforeShutdown() override {
        for (Actor*& actor : gExtrasActors) {
            delete actor;
            actor = nullptr;
        }
        secondaries_.clear();
        models_.clear();
    }

    // A costume's secondary-motion resource for `side`, bound to a model resource of the mini
    // model, as the fighter loader makes them; built by the resource thread.
    Game::Chara::SecondaryResource* MakeSecondaryResource(int32_t side, const std::string& bsr) {
        const std::string stem = "costume" + std::to_string(side) + "_" +
                                 std::to_string(secondaries_.size());
        files_system_.Add(stem + ".emo", files_.model);
        files_system_.Add(stem + ".bsr", bsr);
        auto release = [](BaseResource* r) { r->Release(); };
        ObjectResource* model = ObjectResource::Create((stem + ".emo").c_str());
        model->EnableBuild(0);
        ResourceManager::GetInstance()->Add(model);
        models_.emplace_back(model, release);
        auto* secondary = Game::Chara::SecondaryResource::Create((stem + ".bsr").c_str());
        secondary->SetModel(models_.back());
        ResourceManager::GetInstance()->Add(secondary);
        secondaries_.emplace_back(secondary, release);
        ResourceManager::GetInstance()->WaitIdle();
        return secondary;
    }

    // Both fighters bound in the fight, with the mini costume's ".bsr" and, where asked, the
    // ".bef" under the fighter's own path.
    void Start(const Fighter (&fighters)[2]) {
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(
                i, [] { return static_cast<Battle::IUnit*>(new ExtrasIdleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new ExtrasCharaUnit()); });
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetCostume(side, fighters[side].costume);
            if (fighters[side].forces)
                files_system_.Add(Game::Chara::MakeExForcePath(GetFighterCode(fighters[side].id),
                                                               fighters[side].costume),
                                  std::string(bef_.begin(), bef_.end()));
        }
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(fighters[0].id, fighters[1].id));
        BindSide sides[2];
        for (int32_t side = 0; side < 2; ++side) {
            BindSide& s = sides[side];
            s.model = s.shadowModel = s.skeletonModel = model_.get();
            s.extraModels[0] = itemModels_[0].get();
            s.extraModels[1] = itemModels_[1].get();
            s.bodyAnimations = View(files_.animations);
            s.actionScript = View(script_);
            s.secondaryResource =
                MakeSecondaryResource(side, std::string(bsr_.begin(), bsr_.end()));
        }
        for (int32_t side = 0; side < 2; ++side) {
            gExtrasActors[side] = new Actor(side);
            gExtrasActors[side]->SetItemCollection(&items_);
            gExtrasActors[side]->SetPlacedItemIndex(&placedItem_);
            gExtrasActors[side]->AttachPlayerSetup(system_->GetSetup()->Players);
        }
        BindFighters(gExtrasActors, sides);
        ResourceManager::GetInstance()->WaitIdle();
    }

    Actor& A(int32_t side) { return *gExtrasActors[side]; }
    ActorFields& Fx(int32_t side) { return A(side).Fields(); }
    const impl::Item* ItemOf(int32_t side, int32_t i) {
        return items_.GetItem(Fx(side).itemRefs[i]);
    }

    // One frame of the fighter as the unit runs it: its script frame and secondary step, the
    // secondary update of the effect job and the external forces after the jobs.
    void RunSecondary(int32_t side, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            Testing::RunFighterFrame(A(side));
            A(side).SecondaryStep(kFixedOne);
            A(side).ApplyBodyPose();
            A(side).UpdateSecondary();
            A(side).ApplyExternalForces();
        }
    }
    std::vector<Eva::EmVector4> Particles(int32_t side) {
        std::vector<Eva::EmVector4> out;
        auto* secondary = dynamic_cast<Secondary::Old::Secondary*>(A(side).GetSecondary());
        if (secondary != nullptr)
            for (const auto& p : secondary->GetParticles()) out.push_back(p.position);
        return out;
    }

    Battle::Testing::FakeFileSystem files_system_;
    Eva::EmModelSourceFiles itemFiles_[2];  // the claw's, the mask's
    std::unique_ptr<Eva::EmRecordModel> itemModels_[2];
    std::vector<uint8_t> bsr_, bef_, script_;
    std::vector<std::shared_ptr<ObjectResource>> models_;
    std::vector<std::shared_ptr<Game::Chara::SecondaryResource>> secondaries_;
    ItemCollection items_;
    int32_t placedItem_ = -1;
};

// Binding: the secondary motion from the ".bsr", the ".bef" loaded when it exists, and the
// items by fighter and costume (a second fighter 28 shares the first one's knife).
TEST_F(CharaExtrasTest, BindingMakesSecondaryMotionForcesAndItems) {
    Start({{9, 1, true}, {28, 0, false}});
    for (int32_t side = 0; side < 2; ++side) {
        ASSERT_NE(A(side).GetSecondary(), nullptr);
        EXPECT_EQ(Fx(side).secondaryMotion, A(side).GetSecondary());
        EXPECT_FALSE(Particles(side).empty());
    }
    EXPECT_EQ(Fx(0).exForceLoaded, 1);
    EXPECT_EQ(Fx(1).exForceLoaded, 0);

    // Fighter 9, costume 1: the second claw and mask, both held after the round reset.
    ASSERT_EQ(items_.GetCount(), 3);
    ASSERT_NE(ItemOf(0, 0), nullptr);
    EXPECT_EQ(ItemOf(0, 0)->GetKind(), kItemSiv02Claw);
    EXPECT_EQ(ItemOf(0, 1)->GetKind(), kItemSiv02Mask);
    EXPECT_EQ(Fx(0).itemKinds[0], 22);
    EXPECT_EQ(Fx(0).itemKinds[1], 31);
    EXPECT_EQ(Fx(0).itemStock[0], 1);
    EXPECT_EQ(Fx(0).itemStock[1], 1);
    EXPECT_EQ(Fx(0).itemValue[1], 150 * kFixedOne);
    // Fighter 28: the knife, in the unit's placed item, not held at the round's start.
    EXPECT_EQ(placedItem_, 2);
    EXPECT_EQ(Fx(1).itemRefs[0], 2);
    EXPECT_EQ(ItemOf(1, 0)->GetKind(), kItemPexKnife);
    EXPECT_EQ(Fx(1).itemStock[0], 0);
}

TEST_F(CharaExtrasTest, TwoKnifeFightersShareOneKnife) {
    Start({{28, 0, false}, {28, 1, false}});
    EXPECT_EQ(items_.GetCount(), 1);
    EXPECT_EQ(Fx(0).itemRefs[0], 0);
    EXPECT_EQ(Fx(1).itemRefs[0], 0);
}

TEST_F(CharaExtrasTest, FirstCostumeOfTheClawFighterHasTheFirstItems) {
    Start({{9, 0, false}, {0, 0, false}});
    ASSERT_EQ(items_.GetCount(), 2);
    EXPECT_EQ(ItemOf(0, 0)->GetKind(), kItemSiv01Claw);
    EXPECT_EQ(ItemOf(0, 1)->GetKind(), kItemSiv01Mask);
    EXPECT_EQ(Fx(1).itemRefs[0], -1);
}

// The running frame: the first update settles (the reset's pending settle), later ones step;
// the external forces of the playing animation push the chain away from where the same
// costume hangs without them.
TEST_F(CharaExtrasTest, TheRunningFighterStepsItsSecondaryMotionUnderItsForces) {
    Start({{9, 0, true}, {0, 0, false}});
    A(0).SecondaryStep(kFixedOne);
    EXPECT_EQ(Fx(0).members.secondaryReset, 1);
    A(0).UpdateSecondary();
    EXPECT_EQ(Fx(0).members.secondaryReset, 0);
    const std::vector<Eva::EmVector4> settled = Particles(0);

    RunSecondary(0, 40);
    RunSecondary(1, 41);
    const std::vector<Eva::EmVector4> pushed = Particles(0);
    const std::vector<Eva::EmVector4> still = Particles(1);
    ASSERT_EQ(pushed.size(), still.size());
    float moved = 0.0f;
    float apart = 0.0f;
    for (std::size_t i = 0; i < pushed.size(); ++i) {
        moved = std::max(
            moved, std::fabs(pushed[i].z - settled[i].z) + std::fabs(pushed[i].x - settled[i].x));
        apart = std::max(apart,
                         std::fabs(pushed[i].z - still[i].z) + std::fabs(pushed[i].x - still[i].x));
    }
    EXPECT_GT(moved, 1e-4f);
    EXPECT_GT(apart, 1e-4f);
    for (const Eva::EmVector4& p : pushed) EXPECT_TRUE(std::isfinite(p.x + p.y + p.z));
}

// The fighter's memento keeps its secondary motion: a restore brings the chain back toward where
// it hung at the save (the joints applying their constraints once more), whatever it did since.
TEST_F(CharaExtrasTest, TheFightersMementoBringsItsSecondaryMotionBack) {
    Start({{9, 0, true}, {0, 0, false}});
    RunSecondary(0, 20);
    const GameMementoKey key{7, 7};
    A(0).SaveMementoKey(key);
    const std::vector<Eva::EmVector4> saved = Particles(0);
    RunSecondary(0, 25);
    const std::vector<Eva::EmVector4> later = Particles(0);
    A(0).ApplyBodyPose();
    A(0).RestoreMementoKey(key);
    const std::vector<Eva::EmVector4> restored = Particles(0);
    ASSERT_EQ(restored.size(), saved.size());
    float back = 0.0f;
    float away = 0.0f;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        back = std::max(back, std::fabs(restored[i].x - saved[i].x) +
                                  std::fabs(restored[i].y - saved[i].y) +
                                  std::fabs(restored[i].z - saved[i].z));
        away =
            std::max(away, std::fabs(later[i].x - saved[i].x) + std::fabs(later[i].y - saved[i].y) +
                               std::fabs(later[i].z - saved[i].z));
    }
    EXPECT_GT(away, 1e-4f);
    // The chain's bending joints place their particles again in the bones' current frame, so
    // the chain comes back near, not onto, its saved points; its pinned root comes back exactly.
    EXPECT_LT(back, away * 0.5f);
    EXPECT_EQ(restored[0].y, saved[0].y);
}

// Item handling on the bound fighters: wear drops and throws the worn item, a retake holds it
// again, fighter 28 leaves its item actions when it loses its knife.
TEST_F(CharaExtrasTest, ItemsAreWornDroppedAndRetakenThroughTheFighter) {
    Start({{9, 0, false}, {28, 0, false}});
    A(0).WearItems(120 * kFixedOne, 0);  // the claw (100) breaks, the mask (150) holds
    EXPECT_EQ(Fx(0).itemStock[0], 0);
    EXPECT_EQ(Fx(0).itemStock[1], 1);
    EXPECT_EQ(Fx(0).itemValue[1], 30 * kFixedOne);
    EXPECT_EQ(Fx(0).members.itemRegainDelay, 60 * kFixedOne);
    items_.Update(kFixedOne);
    EXPECT_EQ(ItemOf(0, 0)->GetTransition(), 1);  // thrown
    EXPECT_EQ(ItemOf(0, 1)->GetTransition(), 0);  // held
    A(0).ResetItems();
    EXPECT_EQ(Fx(0).itemStock[0], 1);
    EXPECT_EQ(Fx(0).itemValue[0], 100 * kFixedOne);

    A(1).RetakeItem(0, false, false);
    EXPECT_EQ(Fx(1).itemStock[0], 1);
    EXPECT_EQ(Fx(1).actionVariantSet, 1);
    A(1).DropItem(0, true);
    EXPECT_EQ(Fx(1).itemStock[0], 0);
    EXPECT_EQ(Fx(1).actionVariantSet, 0);
    EXPECT_EQ(Fx(1).actionVariantSetDefault, 0);
    items_.Update(kFixedOne);
    EXPECT_EQ(ItemOf(1, 0)->GetTransition(), 1);
    // Sides outside 0..1 are ignored.
    A(1).DropItem(2, true);
    A(1).RetakeItem(-1, true, true);
    EXPECT_EQ(Fx(1).itemStock[1], 0);
}

// The pick-up: an item is taken back only once it lies on the floor, a knife held by the other
// fighter 28 stays with it, and a knife is not picked up while the fight is faded out.
TEST_F(CharaExtrasTest, ItemsArePickedUpFromTheFloorOnly) {
    Start({{28, 0, false}, {28, 1, false}});
    A(0).RetakeItem(0, false, false);
    A(0).DropItem(0, true);
    A(0).PickUpItem(0);  // still flying
    EXPECT_EQ(Fx(0).itemStock[0], 0);
    for (int32_t i = 0; i < 240 && !items_.GetItem(0)->IsOnFloor(); ++i) items_.Update(kFixedOne);
    ASSERT_TRUE(items_.GetItem(0)->IsOnFloor());
    A(1).RetakeItem(0, false, false);  // the other fighter holds the shared knife
    A(0).PickUpItem(0);
    EXPECT_EQ(Fx(0).itemStock[0], 0);
    A(1).DropItem(0, false);
    ASSERT_TRUE(system_->IsFightShown());
    system_->SetFadeA(0.0f);
    A(0).PickUpItem(0);
    EXPECT_EQ(Fx(0).itemStock[0], 0);
    system_->SetFadeA(1.0f);
    A(0).PickUpItem(0);
    EXPECT_EQ(Fx(0).itemStock[0], 1);
    EXPECT_EQ(Fx(0).actionVariantSet, 1);
    A(0).PickUpItem(2);
}

// The routing task's item rules: the reach along x from the body point to an item lying on the
// floor decides the pick-up (fighter 9, on its feet in a movement state) and bit 0 of the
// fighter flags (fighter 9 from regulation 5, fighter 28 with a longer reach from regulation 2).
// A pick-up move's filter asks for the same reach: the knife's of the flag, the claw's of the
// flag under any regulation; never for an item in flight, nor a knife while the fight is faded.
TEST_F(CharaExtrasTest, LyingItemsNearTheBodyArePickedUpOrFlagged) {
    struct Case {
        int32_t fighter;
        float offset;  // along x from the body point; the item also sits 0.55 behind it
        int32_t regulation;
        StateKind state;
        bool pickedUp;
        bool flagged;
        bool near;  // what a pick-up move's command filter sees (any regulation and state)
    };
    const Case cases[] = {
        {9, 0.2f, 0, StateKind::Stand, true, false, true},
        {9, -0.2f, 5, StateKind::WalkForward, true, true, true},
        {9, 0.2f, 5, StateKind::Jump, false, true, true},
        {9, 0.2f, 5, StateKind::HitStun, false, true, true},
        {9, 0.2f, 5, StateKind::ScriptedAction, false, true, true},
        {9, 0.5f, 5, StateKind::Stand, false, true, true},
        {9, 0.5f, 4, StateKind::Stand, false, false, true},
        {9, 0.7f, 9, StateKind::Stand, false, false, false},
        {28, 0.4f, 0, StateKind::Stand, false, true, true},
        {28, -0.6f, 1, StateKind::Stand, false, false, false},
        {28, 0.6f, 2, StateKind::Jump, false, true, true},
        {28, 0.8f, 2, StateKind::Stand, false, false, false},
    };
    Start({{9, 0, false}, {28, 0, false}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fighter << " at " << c.offset << " regulation "
                                        << c.regulation << " state " << ToInt(c.state));
        const int32_t side = c.fighter == kItemFighterClaw ? 0 : 1;
        Fx(side).regulation = c.regulation;
        Fx(side).stateKind = ToInt(c.state);
        A(side).RetakeItem(0, false, false);
        A(side).DropItem(0, true);
        items_.Update(kFixedOne);
        impl::Item* item = items_.GetItem(Fx(side).itemRefs[0]);
        ASSERT_NE(item, nullptr);
        ASSERT_FALSE(item->IsOnFloor());
        // Still flying: neither rule looks at it, and the bit set by an earlier frame goes.
        Fx(side).hit.fighterFlags = 1;
        A(side).UpdateItemProximity();
        EXPECT_EQ(Fx(side).hit.fighterFlags & 1, 0u);
        EXPECT_EQ(Fx(side).itemStock[0], 0);
        const float* body = A(side).GetPartPosition(25);
        item->SetPosition(body[0] + c.offset, 0.02f, body[2] - 0.55f, 1.0f);
        EXPECT_FALSE(A(side).IsItemNear(0)) << "an item in flight";
        for (int32_t i = 0; i < 240 && !item->IsOnFloor(); ++i) items_.Update(kFixedOne);
        ASSERT_TRUE(item->IsOnFloor());
        item->SetPosition(body[0] + c.offset, 0.02f, body[2] - 0.55f, 1.0f);
        EXPECT_EQ(A(side).IsItemNear(0), c.near);
        EXPECT_FALSE(A(side).IsItemNear(1)) << "the other item is held";
        if (c.fighter == kItemFighterKnife) {
            system_->SetFadeA(0.0f);
            EXPECT_FALSE(A(side).IsItemNear(0)) << "a knife while the fight is faded out";
            system_->SetFadeA(1.0f);
        }
        A(side).UpdateItemProximity();
        if (c.pickedUp) {
            EXPECT_FALSE(A(side).IsItemNear(0)) << "a held item";
        }
        EXPECT_EQ(Fx(side).itemStock[0], c.pickedUp ? 1 : 0);
        EXPECT_EQ(Fx(side).hit.fighterFlags & 1, c.flagged ? 1u : 0u);
    }
}

// The script's item events reach the fighter's item handling: kind 19 throws the knife away
// (a1 0), kind 27 takes it back once it lies on the floor.
TEST_F(CharaExtrasTest, ScriptEventsDropAndPickUpTheFightersItem) {
    Start({{28, 0, false}, {9, 0, false}});
    A(0).RetakeItem(0, false, false);
    ASSERT_EQ(Fx(0).itemStock[0], 1);
    const auto event = [](uint16_t kind, int32_t a0, int32_t a1) {
        Action::ScriptEventRecord record{};
        record.kind = kind;
        record.argument[0] = a0;
        record.argument[1] = a1;
        return record;
    };
    A(0).OnScriptEvent(event(kEventDropItem, 0, 0));
    EXPECT_EQ(Fx(0).itemStock[0], 0);
    for (int32_t i = 0; i < 240 && !items_.GetItem(0)->IsOnFloor(); ++i) items_.Update(kFixedOne);
    ASSERT_TRUE(items_.GetItem(0)->IsOnFloor());
    A(0).OnScriptEvent(event(kEventPickUpItem, 0, 0));
    EXPECT_EQ(Fx(0).itemStock[0], 1);
}

// The cancel pass through the fighter: a cancel level below the projectile's leaves both boxes
// live; otherwise the projectile is absorbed, its box spent, and the boost stops at 7.
TEST_F(CharaExtrasTest, CancelBoxesAbsorbProjectilesOfTheirLevelOrBelow) {
    Start({{0, 0, false}, {1, 0, false}});
    BoxData cancelData;
    BoxData shotData;
    cancelData.actor = &A(0);
    shotData.actor = &A(1);
    shotData.record.group = -1;
    shotData.record.hitKind = 3;
    shotData.record.maxHits = 1;
    cancelData.record.group = -1;
    BoxEntry cancel;
    BoxEntry shot;
    cancel.data = &cancelData;
    shot.data = &shotData;

    cancelData.record.raw27 = 1;
    shotData.record.raw27 = 2;
    cancel.state = shot.state = kBoxLive;
    CancelProjectile(&cancel, &shot);
    EXPECT_EQ(shot.state, kBoxLive);
    EXPECT_EQ(Fx(0).events.projectileBoost, 0);

    cancelData.record.raw27 = 2;
    for (int32_t i = 1; i <= 8; ++i) {
        shot.state = kBoxLive;
        CancelProjectile(&cancel, &shot);
        EXPECT_EQ(shot.state, kBoxSpent);
        EXPECT_EQ(Fx(0).events.projectileBoost, std::min(i, 7));
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

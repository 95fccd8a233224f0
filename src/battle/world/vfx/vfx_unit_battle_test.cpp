// The visual-effects unit answering the fighters in a battle: a landed hit's effect and an armor's
// bound effect reach its log, and a fighter takes its player's colour fade from it.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include <optional>
#include <string>

#include "battle/base/message.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/view/render_param.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_effect.h"
#include "battle/world/vfx/vfx_resource.h"
#include "battle/world/vfx/vfx_screen.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "battle/world/vfx/vfx_unit.h"

namespace Prelk::Game::Battle {
namespace {

using Chara::Testing::AddAttackBox;
using Chara::Testing::SetHurtQuad;
using Chara::Testing::StrikeRecord;
using Testing::WorldBattle;

const std::string kScript = Chara::Testing::FighterScriptWith(R"(
hittable 0
  entry 0 damage=50 reaction=0 reaction_action=0 receiver_stop=7 receiver_shake=4 effect1=101 effect2=102 sound1=20 sound2=-1 voice=-1
  entry 3 damage=5 reaction=2 reaction_action=0 effect1=40 effect2=-1 sound1=21 sound2=22 voice=-1
end
)");

class VfxUnitBattleTest : public ::testing::Test {
protected:
    void SetUp() override { battle_.emplace(kScript, kScript); }
    Chara::Actor& F(int32_t side) { return battle_->Fighter(side); }
    Chara::ActorFields& Fx(int32_t side) { return battle_->Fields(side); }
    Vfx::Unit& VfxUnit() { return *battle_->Vfx(); }

    std::optional<WorldBattle> battle_;
};

TEST_F(VfxUnitBattleTest, ALandedHitsEffectsReachTheLogWithTheirRequest) {
    SetHurtQuad(F(0), 3, -0.5f, 1.0f);
    AddAttackBox(F(1).GetBoxPool(Chara::kListStrike), &F(1), StrikeRecord(0), -0.3f, 1.0f);
    Chara::RunCollisionPasses(battle_->Fighters());
    ASSERT_TRUE(F(0).HasPendingHit());
    const uint32_t before = VfxUnit().GetHitEffectCount();
    F(0).ApplyHit();
    ASSERT_EQ(VfxUnit().GetHitEffectCount(), before + 2);
    // Both of the entry's effects, in the entry's order, for the hit's owner and receiver.
    const Vfx::HitEffectRecord* first = VfxUnit().GetHitEffect(1);
    const Vfx::HitEffectRecord* second = VfxUnit().GetHitEffect(0);
    EXPECT_EQ(first->id, 101);
    EXPECT_EQ(second->id, 102);
    for (const Vfx::HitEffectRecord* effect : {first, second}) {
        EXPECT_EQ(effect->attachedTo, nullptr);
        EXPECT_EQ(effect->request.owner, &F(1));
        EXPECT_EQ(effect->request.ownerPlayer, 1);
        EXPECT_EQ(effect->request.receiverPlayer, 0);
        EXPECT_FLOAT_EQ(effect->request.position[0], -0.4f);  // halfway to the box
    }
}

TEST_F(VfxUnitBattleTest, AFighterTakesItsPlayersColourFadeAndNoneWithoutOne) {
    const Vfx::Testing::FadeBlock held = Vfx::Testing::HeldFade(0.25f);
    Vfx::ColorFadeUnit::GetInstance()->Request(held.Get(), 0);
    for (int32_t side = 0; side < 2; ++side) {
        Fx(side).colourFade[3] = 9.0f;  // stale
        F(side).CopyColourFade();
    }
    EXPECT_EQ(Fx(0).members.colourFadeActive, 1);
    EXPECT_FLOAT_EQ(Fx(0).colourFade[3], 3.25f);
    EXPECT_FLOAT_EQ(Fx(0).colourFade[11], 11.25f);
    EXPECT_FLOAT_EQ(Fx(0).colourFade[13], 1.0f);
    EXPECT_EQ(Fx(1).members.colourFadeActive, 0);
    EXPECT_FLOAT_EQ(Fx(1).colourFade[3], 0.0f);
}

// Battle messages become signals: a finish's start (1002 for the winner's fighter with the finish
// kind) and end (1003), the chara messages 0 to 3 (1006 for the player's fighter), and script
// triggers addressed to the visual effects (their signal with the seven words).
TEST_F(VfxUnitBattleTest, BattleMessagesAreRoutedIntoSignals) {
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    ASSERT_NE(signals, nullptr);
    VfxUnit().Receive(SystemMessage(0, 3, 1));
    // 1002 with the finish kind, whose handler plays the finish kind's signal (3: 690).
    ASSERT_NE(signals->Get(1), nullptr);
    EXPECT_EQ(signals->Get(1)->signal, Vfx::kSignalSystemEvent);
    EXPECT_EQ(signals->Get(1)->actor, &F(1));
    EXPECT_TRUE(signals->Get(1)->hasWords);
    EXPECT_EQ(signals->Get(1)->words[0], 3);
    EXPECT_EQ(signals->Get(0)->signal, 690);
    EXPECT_EQ(signals->Get(0)->actor, &F(1));
    EXPECT_TRUE(VfxUnit().IsSystemEventActive());
    VfxUnit().Receive(SystemMessage(1));
    EXPECT_EQ(signals->Get(0)->signal, Vfx::kSignalSystemEventEnd);
    EXPECT_EQ(signals->Get(0)->actor, nullptr);
    EXPECT_FALSE(signals->Get(0)->hasWords);
    EXPECT_FALSE(VfxUnit().IsSystemEventActive());

    struct Case {
        int32_t type;
        int32_t player;
        bool dispatched;
    };
    for (const Case& c : {Case{0, 0, true}, Case{3, 1, true}, Case{4, 0, false}, Case{-1, 0, false},
                          Case{2, 2, false}}) {
        const uint32_t before = signals->GetCount();
        VfxUnit().Receive(CharaMessage(c.type, c.player));
        ASSERT_EQ(signals->GetCount(), before + (c.dispatched ? 1u : 0u)) << c.type;
        if (!c.dispatched) continue;
        EXPECT_EQ(signals->Get(0)->signal, Vfx::kSignalStopPersistent);
        EXPECT_EQ(signals->Get(0)->actor, &F(c.player));
    }

    Action::ScriptEventRecord record{6, 321, {1, 2, 3, 4, 5, 6, 7}};
    VfxUnit().Receive(Action::ScriptTriggerMessage(&F(0), record));
    EXPECT_EQ(signals->Get(0)->signal, 321);
    EXPECT_EQ(signals->Get(0)->actor, &F(0));
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(signals->Get(0)->words[i], i + 1);
    EXPECT_EQ(signals->Get(0)->words[7], 0);
    const uint32_t before = signals->GetCount();
    record.category = 5;  // another unit's trigger
    VfxUnit().Receive(Action::ScriptTriggerMessage(&F(0), record));
    VfxUnit().Receive(TriggerMessage(6, 321));  // no script behind it
    EXPECT_EQ(signals->GetCount(), before);
}

// The fighters' requests reach the signal system as the unit's own operations.
TEST_F(VfxUnitBattleTest, TheFightersRequestsBecomeSignalsStopsAndVariants) {
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    Chara::IEffectSignalTarget* target = &VfxUnit();
    target->RaiseSignal(300, &F(0), 7);
    EXPECT_EQ(signals->Get(0)->signal, 300);
    EXPECT_EQ(signals->Get(0)->words[0], 7);
    target->StopActorEffects(&F(1), 4);
    EXPECT_EQ(signals->Get(0)->signal, Vfx::kSignalStopOwner);
    EXPECT_EQ(signals->Get(0)->actor, &F(1));
    EXPECT_EQ(signals->Get(0)->words[0], 1);
    EXPECT_EQ(signals->Get(0)->words[1], 4);
    // A null actor and the pose refresh (served by the unit) dispatch nothing.
    const uint32_t before = signals->GetCount();
    VfxUnit().SendSignal(300, nullptr, nullptr);
    VfxUnit().StopOwnerEffects(nullptr, -1);
    VfxUnit().SendSignal(Vfx::kSignalPoseRefresh, &F(0), nullptr);
    EXPECT_EQ(signals->GetCount(), before);
    Chara::HitEffectRequest request;
    request.owner = &F(1);
    request.ownerPlayer = 1;
    request.ownerFacing = 1;
    request.receiverPlayer = 0;
    VfxUnit().PlayEffect(101, request, 0u, 0);
    EXPECT_TRUE(signals->Get(0)->variant);
    EXPECT_EQ(signals->Get(0)->signal, 101);
    EXPECT_EQ(signals->Get(0)->actor, &F(1));
    VfxUnit().AttachEffect(&F(0), 35);
    EXPECT_EQ(signals->Get(0)->signal, 35);
    EXPECT_EQ(signals->Get(0)->actor, &F(0));
}

// An effect that follows a fighter runs at its side's step times the fighter's own action
// speed, unless its flags say to ignore it; an effect in the world runs at the world's step.
TEST_F(VfxUnitBattleTest, AnEffectFollowingAFighterRunsAtTheFightersActionSpeed) {
    struct Case {
        const char* name;
        int8_t attach;
        uint32_t flags;
        int32_t speed;
    };
    const Case cases[] = {
        {"on the fighter", Vfx::kAttachOwner, 0, kFixedOne / 2},
        {"on the fighter's attachment", Vfx::kAttachFighter, 0, kFixedOne / 2},
        {"on the fighter, its speed ignored", Vfx::kAttachOwner, Vfx::kEffectIgnoreOwnerSpeed,
         kFixedOne},
        {"in the world", Vfx::kAttachWorld, 0, kFixedOne},
    };
    ASSERT_NE(F(0).GetEngine(), nullptr);
    F(0).GetEngine()->SetSpeed(kFixedOne / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vfx::EffectRecord record{};
        record.AttachKind = c.attach;
        record.Flags = c.flags;
        record.EndKind = 2;
        record.LightAnimation = -1;
        Vfx::SpawnRequest request;
        request.owner = &F(0);
        request.ownerPlayer = 0;
        Vfx::Effect effect;
        effect.Setup(request, &record);
        EXPECT_EQ(effect.UpdateSpeed(), 0) << "the first frame";
        EXPECT_EQ(effect.UpdateSpeed(), 1);
        EXPECT_EQ(effect.GetSpeed(), c.speed);
    }
}

// The signals' questions answered by a real fighter's state: fighter 38's stance signal follows
// its action variant set, and its third stance turns with its timed form (timed gauge A
// running); a fighter held in a throw is occupied; a hidden fighter's gate shuts argument 0.
TEST_F(VfxUnitBattleTest, TheSignalGatesAndStancesFollowTheFightersState) {
    struct Case {
        const char* name;
        int32_t variantSet;
        int32_t timedGaugeA;
        int32_t heldInThrow;
        int32_t hidden;
        int32_t stanceSignal;
        int32_t occupied;
        int32_t gate;
    };
    const Case cases[] = {
        {"the first stance", 0, 0, 0, 0, 630, 0, 1},
        {"the second stance", 1, 0, 0, 0, 631, 0, 1},
        {"the third stance", 2, 0, 0, 0, 632, 0, 1},
        {"the third stance in the timed form", 2, kFixedOne, 0, 0, 635, 0, 1},
        {"no stance past the list", 3, 0, 0, 0, 630, 0, 1},
        {"held in a throw", 0, 0, 1, 0, 630, 1, 1},
        {"hidden", 0, 0, 0, 1, 630, 0, 0},
    };
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    Chara::ActorFields& f = Fx(0);
    f.charaId = 38;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.actionVariantSet = c.variantSet;
        f.timedGaugeA = c.timedGaugeA;
        f.heldInThrow = c.heldInThrow;
        f.hidden = c.hidden;
        EXPECT_EQ(signals->SelectStanceSignal(&F(0)), c.stanceSignal);
        EXPECT_EQ(F(0).GetOccupiedCount(), c.occupied);
        EXPECT_EQ(F(0).QueryEffectGate(0), c.gate);
        EXPECT_EQ(F(0).QueryEffectGate(1), 1) << "only argument 0 is gated";
    }
}

// Signal 195 goes out every 50 frames of a side's time; a fighter in status 16 or 24 holds its
// count at 0.
// A fighter in its alternate form, as the signals ask it.
class FormFighter final : public Chara::Actor {
public:
    explicit FormFighter(int32_t side) : Chara::Actor(side) {}
    bool IsAlternateForm() const override { return alternate; }
    bool alternate = true;
};

// Fighter 38 in its alternate form meeting signal 641 first stops its side's 632 effects, then
// plays 635, then 641; out of that form, or another fighter, only 641.
TEST_F(VfxUnitBattleTest, Fighter38sAlternateFormSwapsItsStanceBeforeSignal641) {
    FormFighter fighter(0);
    fighter.Fields().charaId = 38;
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    uint32_t before = signals->GetCount();
    VfxUnit().SendSignal(641, &fighter, nullptr);
    ASSERT_EQ(signals->GetCount(), before + 3);
    EXPECT_EQ(signals->Get(2)->signal, Vfx::kSignalStopSignal);
    EXPECT_EQ(signals->Get(2)->words[0], 632);
    EXPECT_EQ(signals->Get(1)->signal, 635);
    EXPECT_EQ(signals->Get(0)->signal, 641);
    for (auto [index, alternate] : {std::pair{38, false}, std::pair{37, true}}) {
        fighter.Fields().charaId = index;
        fighter.alternate = alternate;
        before = signals->GetCount();
        VfxUnit().SendSignal(641, &fighter, nullptr);
        ASSERT_EQ(signals->GetCount(), before + 1);
        EXPECT_EQ(signals->Get(0)->signal, 641);
    }
}

TEST_F(VfxUnitBattleTest, ThePeriodicSignalFollowsEachSidesTime) {
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    ISystem* system = ISystem::GetInstance();
    ASSERT_EQ(system->GetSideTimeScale(0), kFixedOne);
    Fx(1).stateKind = 16;
    auto periodic = [&](const Action::Actor* actor) {
        uint32_t n = 0;
        for (uint32_t back = 0; back < Vfx::kDispatchLogSize; ++back)
            if (const Vfx::DispatchRecord* r = signals->Get(back))
                n += r->signal == Vfx::kSignalPeriodic && r->actor == actor ? 1 : 0;
        return n;
    };
    for (int32_t frame = 0; frame < 49; ++frame) VfxUnit().Update();
    EXPECT_EQ(periodic(&F(0)), 0u);
    EXPECT_EQ(VfxUnit().GetSide(0).periodic, 49 * kFixedOne);
    VfxUnit().Update();
    EXPECT_EQ(periodic(&F(0)), 1u);
    EXPECT_EQ(VfxUnit().GetSide(0).periodic, 0);
    EXPECT_EQ(VfxUnit().GetSide(1).periodic, 0);
    EXPECT_EQ(periodic(&F(1)), 0u);
    Fx(1).stateKind = 0;
    for (int32_t frame = 0; frame < 50; ++frame) VfxUnit().Update();
    EXPECT_EQ(periodic(&F(0)), 2u);
    EXPECT_EQ(periodic(&F(1)), 1u);
}

// Effects started by resource id go to the container of the id's kind; other kinds start
// nothing. Without banks or a record nothing starts.
TEST_F(VfxUnitBattleTest, StartEffectGoesToTheContainerOfTheIdsKind) {
    Vfx::SpawnRequest request;
    request.resourcePlayer = 1;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        const uint32_t id = Vfx::MakeResourceId(Vfx::kBankFighter, kind, 0, 1);
        EXPECT_EQ(VfxUnit().StartEffect(id, request), -1);
        ASSERT_NE(VfxUnit().GetContainer(kind), nullptr);
        EXPECT_EQ(VfxUnit().GetContainer(kind)->GetKind(), static_cast<int32_t>(kind));
    }
    EXPECT_EQ(VfxUnit().StartEffect(0x03000000u, request), -1);
    EXPECT_EQ(VfxUnit().GetContainer(3), nullptr);
    EXPECT_EQ(VfxUnit().GetContainer(static_cast<uint32_t>(-1)), nullptr);
}

// The screen parameters are saved when the tasks are registered and restored when they are
// removed; the saved fog follows the stage's until an effect holds the fog.
TEST_F(VfxUnitBattleTest, ScreenParametersAreBorrowedForTheFight) {
    VfxUnit().UnregisterTasks();
    RenderParam::Fog stage{{0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}, 1, 0, 5.0f, 50.0f};
    RenderParam::SetFog(stage);
    RenderPass::MotionBlurParams blur = RenderPass::GetMotionBlurParams();
    const float savedWeight = blur.weights[1];
    VfxUnit().RegisterTasks();

    blur.radialSwitch = 1;
    blur.weights[1] = savedWeight + 3.0f;
    RenderPass::SetMotionBlurParams(blur);
    // The stage changes its fog: the saved copy follows.
    stage.Near = 7.0f;
    RenderParam::SetFog(stage);
    VfxUnit().Update();
    EXPECT_FLOAT_EQ(Vfx::GetScreenState().fog.Near, 7.0f);
    // An effect takes the fog over: the saved copy stays the stage's.
    RenderParam::Fog effect = stage;
    effect.Near = 1.0f;
    effect.Reserved = 1;
    RenderParam::SetFog(effect);
    VfxUnit().Update();
    EXPECT_FLOAT_EQ(Vfx::GetScreenState().fog.Near, 7.0f);

    VfxUnit().UnregisterTasks();
    RenderParam::Fog now{};
    RenderParam::GetFog(&now);
    EXPECT_FLOAT_EQ(now.Near, 7.0f);
    EXPECT_EQ(now.Reserved, 0);
    EXPECT_FLOAT_EQ(RenderPass::GetMotionBlurParams().weights[1], savedWeight);
    EXPECT_EQ(RenderPass::GetMotionBlurParams().radialSwitch, 0);
    VfxUnit().RegisterTasks();
}

// Effect records of one row each, read in place from a written signal-table file.
class EffectRecords {
public:
    explicit EffectRecords(const std::vector<Vfx::BvsRecordSource>& records) {
        Vfx::BvsSource source;
        for (const Vfx::BvsRecordSource& record : records) source.rows.push_back({0, {record}});
        const std::string bytes = Vfx::WriteBvs(source);
        words_.resize((bytes.size() + 3) / 4);
        std::memcpy(words_.data(), bytes.data(), bytes.size());
    }
    const Vfx::EffectRecord* Get(int32_t i) const {
        const auto* header = reinterpret_cast<const BVS_HEADER*>(words_.data());
        return Vfx::GetRecord(Vfx::GetEffectTable(header) + i, 0);
    }

private:
    std::vector<uint32_t> words_;
};

// A screen-edge effect started at x = 1 with the screen centre at 0 sits at 2.5, and at 2.6 once
// tracked; a floor effect on a standing fighter stays at 0 and stops when lifted above 2.0.
TEST_F(VfxUnitBattleTest, EdgeAndFloorEffectsTrackTheirPlace) {
    Vfx::BvsRecordSource edge;
    edge.record.Flags = Vfx::kEffectScreenEdge;
    Vfx::BvsRecordSource floor;
    floor.record.Flags = Vfx::kEffectOnFloor;
    floor.record.AttachKind = Vfx::kAttachOwner;
    const EffectRecords records({edge, floor});
    ISystem::GetInstance()->GetStageFocus()[0] = 0.0f;
    Vfx::SpawnRequest request;
    request.position[0] = 1.0f;
    Vfx::Effect onEdge;
    onEdge.Setup(request, records.Get(0));
    EXPECT_FLOAT_EQ(onEdge.GetPosition()[0], 2.5f);
    EXPECT_EQ(onEdge.TrackOwner(nullptr), 1);
    EXPECT_FLOAT_EQ(onEdge.GetPosition()[0], 2.6f);
    request.position[0] = -1.0f;
    Vfx::Effect left;
    left.Setup(request, records.Get(0));
    EXPECT_FLOAT_EQ(left.GetPosition()[0], -2.5f);

    battle_->Place(0, 0.0f);
    Fx(0).partPositions[0][1] = 1.0f;  // the attachment point, a hand's height
    Vfx::SpawnRequest owned;
    owned.owner = &F(0);
    owned.attachment = 0;
    Vfx::Effect onFloor;
    onFloor.Setup(owned, records.Get(1));
    EXPECT_EQ(onFloor.TrackOwner(nullptr), 1);
    EXPECT_FLOAT_EQ(onFloor.GetPosition()[1], 0.0f);
    Fx(0).partPositions[0][1] = 2.5f;
    EXPECT_EQ(onFloor.TrackOwner(nullptr), 0);
    EXPECT_NE(onFloor.TestFlags(Vfx::kEffectStopping), 0u);
}

// The events of time 0 fire once at the start, through the unit: a signal, a variant and an
// effect start; stop events fire at -1 only.
TEST_F(VfxUnitBattleTest, TimeZeroEventsFireOnceThroughTheUnit) {
    Vfx::BvsRecordSource source;
    source.events = {Vfx::EffectEvent{0.0f, 0x10000 | 301, Vfx::kEventSendSignal, {}},
                   Vfx::EffectEvent{0.0f, 12, Vfx::kEventPlayVariant, {}},
                   Vfx::EffectEvent{0.0f, Vfx::MakeResourceId(0, 1, 0, 1), Vfx::kEventStartEffect, {}},
                   Vfx::EffectEvent{-1.0f, 302, Vfx::kEventSendSignal, {}}};
    const EffectRecords records({source});
    Vfx::SpawnRequest request;
    request.owner = &F(1);
    Vfx::Effect effect;
    effect.Setup(request, records.Get(0));
    Vfx::SignalSystem* signals = VfxUnit().GetSignalSystem();
    const uint32_t before = signals->GetCount();
    effect.FireEvents(0.0f, nullptr);
    ASSERT_EQ(signals->GetCount(), before + 2);
    EXPECT_EQ(signals->Get(1)->signal, 301);  // the low half of the argument
    EXPECT_EQ(signals->Get(1)->actor, &F(1));
    EXPECT_TRUE(signals->Get(0)->variant);
    EXPECT_EQ(signals->Get(0)->signal, 12);
    // The start found no bank to start from.
    EXPECT_EQ(VfxUnit().GetParticleContainer()->GetActiveCount(), 0u);
    // A frame later at speed 0 the window is (0.9, 1]: nothing; the stop event at -1.
    effect.FireEvents(1.0f, nullptr);
    EXPECT_EQ(signals->GetCount(), before + 2);
    effect.FireEvents(-1.0f, nullptr);
    EXPECT_EQ(signals->Get(0)->signal, 302);
}

}  // namespace
}  // namespace Prelk::Game::Battle

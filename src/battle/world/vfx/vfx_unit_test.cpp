// The visual-effects unit's stand-in logs: the fighters' signals newest first within a ring of
// 32, their effect stops and their hit effects; the players' colour fades with the round start
// and the training snapshot; and the box attributes of the effect unit's actors, which the world
// step's highlight asks about.
#include "battle/world/vfx/vfx_unit.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/base/message.h"
#include "battle/system/flow.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/vfx/vfx_test_support.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

TEST(VfxUnitTest, LogsTheNewestSignalsAndTheEffectStops) {
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    Chara::IEffectSignalTarget* target = unit.get();
    EXPECT_EQ(unit->GetSignal(0), nullptr);
    const Action::Actor actor;  // a plain actor of no player
    const Action::Actor* fighter = &actor;
    target->RaiseSignal(1004, fighter, 2);
    target->RaiseSignal(1005, fighter, 0);
    ASSERT_NE(unit->GetSignal(1), nullptr);
    EXPECT_EQ(unit->GetSignal(0)->signal, 1005);
    EXPECT_EQ(unit->GetSignal(1)->signal, 1004);
    EXPECT_EQ(unit->GetSignal(1)->parameter, 2);
    EXPECT_EQ(unit->GetSignal(1)->source, fighter);
    EXPECT_EQ(unit->GetSignal(2), nullptr);
    for (int32_t i = 0; i < 40; ++i) target->RaiseSignal(i, fighter, 0);
    EXPECT_EQ(unit->GetSignalCount(), 42u);
    EXPECT_EQ(unit->GetSignal(0)->signal, 39);
    EXPECT_EQ(unit->GetSignal(kSignalLogSize - 1)->signal, 40 - 32);
    EXPECT_EQ(unit->GetSignal(kSignalLogSize), nullptr);

    target->StopActorEffects(fighter, -1);
    EXPECT_EQ(unit->GetStopCount(), 1u);
    EXPECT_EQ(unit->GetLastStopped(), fighter);
}

TEST(VfxUnitTest, LogsHitEffectsPlayedAndAttachedNewestFirst) {
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    Chara::IHitEffectTarget* target = unit.get();
    const Action::Actor actor;  // a plain actor of no player
    const Action::Actor* fighter = &actor;
    Chara::HitEffectRequest request;
    request.position[0] = 1.5f;
    request.receiverPlayer = 1;
    target->PlayEffect(101, request, 7u, -3);
    target->AttachEffect(fighter, 35);
    ASSERT_NE(unit->GetHitEffect(1), nullptr);
    const HitEffectRecord& played = *unit->GetHitEffect(1);
    EXPECT_EQ(played.id, 101);
    EXPECT_FLOAT_EQ(played.request.position[0], 1.5f);
    EXPECT_EQ(played.request.receiverPlayer, 1);
    EXPECT_EQ(played.parameter, 7u);
    EXPECT_EQ(played.extra, -3);
    EXPECT_EQ(played.attachedTo, nullptr);
    EXPECT_EQ(unit->GetHitEffect(0)->id, 35);
    EXPECT_EQ(unit->GetHitEffect(0)->attachedTo, fighter);
    EXPECT_EQ(unit->GetHitEffect(2), nullptr);
    for (int32_t i = 0; i < 40; ++i) target->PlayEffect(i, request, 0u, 0);
    EXPECT_EQ(unit->GetHitEffectCount(), 42u);
    EXPECT_EQ(unit->GetHitEffect(0)->id, 39);
    EXPECT_EQ(unit->GetHitEffect(kHitEffectLogSize - 1)->id, 40 - 32);
    EXPECT_EQ(unit->GetHitEffect(kHitEffectLogSize), nullptr);
}

TEST(VfxUnitTest, ColourFadesHoldUntilClearedByARoundStartAndFollowTheSnapshot) {
    std::unique_ptr<Unit> unit(static_cast<Unit*>(Unit::Create()));
    unit->Init(BattleSetup{});
    ColorFadeUnit* fades = ColorFadeUnit::GetInstance();
    const Chara::IColourFadeSource* source = unit.get();
    const Testing::FadeBlock held = Testing::HeldFade(0.5f);
    float out[kColourFadeWords] = {};
    EXPECT_FALSE(source->GetColourFade(0, out));
    fades->Request(held.Get(), 1);
    fades->Request(held.Get(), 2);  // no such player
    fades->Request(held.Get(), -1);
    EXPECT_FALSE(source->GetColourFade(0, out));
    EXPECT_FALSE(source->GetColourFade(2, out));
    ASSERT_TRUE(source->GetColourFade(1, out));
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[11], 11.5f);
    EXPECT_FLOAT_EQ(out[12], 1.0f);  // the output flags as the fighters keep them
    EXPECT_FLOAT_EQ(out[13], 1.0f);
    ColorFadeOutput output{};
    EXPECT_EQ(unit->GetColorFadeOutput(&output, 1), 1);
    EXPECT_EQ(unit->GetColorFadeOutput(&output, 2), 0);

    // Saved with the fade on, cleared, restored: the fade is back; another key restores nothing.
    const GameMementoKey key{1, 1};
    EXPECT_EQ(unit->PushMemento(key), 1);
    fades->ClearAll();
    EXPECT_FALSE(source->GetColourFade(1, out));
    EXPECT_EQ(unit->PopMemento(GameMementoKey{2, 1}), 0);
    EXPECT_FALSE(source->GetColourFade(1, out));
    EXPECT_EQ(unit->PopMemento(key), 1);
    EXPECT_TRUE(source->GetColourFade(1, out));

    // Any flow state but a round start keeps it; the round start and the battle start clear it.
    unit->Receive(FlowMessage(kFlowFight));
    EXPECT_TRUE(source->GetColourFade(1, out));
    unit->Receive(FlowMessage(kFlowNextRound));
    EXPECT_FALSE(source->GetColourFade(1, out));
    fades->Request(held.Get(), 0);
    unit->Receive(FlowMessage(kFlowRestart));
    EXPECT_FALSE(source->GetColourFade(0, out));
}

class PlainUnit final : public Battle::IUnit {};

Battle::IUnit* CreatePlain() {
    return new PlainUnit();
}

class VfxUnitEffectsTest : public Battle::Testing::BattleSystemTestBase {
protected:
    // A battle whose visual-effects unit is the game's own and whose effect unit is the game's
    // own or a plain unit.
    void Begin(bool effectUnit) {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreatePlain);
        System::SetUnitCreator(kUnitVfx, &Unit::Create);
        if (effectUnit) System::SetUnitCreator(kUnitEffect, &Battle::Effect::Unit::Create);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
        vfx_ = dynamic_cast<Unit*>(system_->GetUnit(kUnitVfx));
        ASSERT_NE(vfx_, nullptr);
        effects_ = dynamic_cast<Battle::Effect::Unit*>(system_->GetUnit(kUnitEffect));
    }
    Battle::Effect::Actor* Launch(int32_t side, int32_t boxAttribute) {
        Battle::Effect::Actor* actor = effects_->AllocActor(side);
        EXPECT_NE(actor, nullptr);
        if (actor == nullptr) return nullptr;
        Battle::Effect::LaunchInfo info;
        info.player = side;
        actor->Launch(info);
        actor->SetBoxAttribute(boxAttribute);
        return actor;
    }

    Unit* vfx_ = nullptr;
    Battle::Effect::Unit* effects_ = nullptr;
};

TEST_F(VfxUnitEffectsTest, AnEffectActorOfEitherSideCarriesTheAskedBoxAttribute) {
    Begin(true);
    ASSERT_NE(effects_, nullptr);
    const IVfxWorldLink* link = vfx_;
    EXPECT_FALSE(link->HasEffectWithBoxAttribute(0x40));
    Launch(0, 0x10);
    EXPECT_FALSE(link->HasEffectWithBoxAttribute(0x40));
    EXPECT_TRUE(link->HasEffectWithBoxAttribute(0x50));
    Battle::Effect::Actor* highlighted = Launch(1, 0x42);
    EXPECT_TRUE(link->HasEffectWithBoxAttribute(0x40));
    highlighted->SetBoxAttribute(0x2);
    EXPECT_FALSE(link->HasEffectWithBoxAttribute(0x40));
    effects_->ClearActors(Battle::Effect::kBothSides, false);
    EXPECT_FALSE(link->HasEffectWithBoxAttribute(0x52));
}

TEST_F(VfxUnitEffectsTest, WithoutTheEffectUnitNoEffectCarriesAnAttribute) {
    Begin(false);
    EXPECT_EQ(effects_, nullptr);
    EXPECT_FALSE(static_cast<const IVfxWorldLink*>(vfx_)->HasEffectWithBoxAttribute(0xFFFFFFFFu));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx

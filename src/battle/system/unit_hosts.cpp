// The running battle's answers to the host interfaces its command recognisers and computer
// opponent own: thin adapters over the battle system, its units and its fighters.
#include "battle/system/unit_hosts.h"

#include "battle/base/fixed16.h"
#include "battle/base/unit.h"
#include "battle/com/com_host.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_host.h"
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/stage/stage_battle_host.h"

namespace Prelk::Game::Battle {

namespace Command {
namespace {

class BattleHost final : public IHost {
public:
    // The side's checked command file, as the fighter unit holds it from the fighter loader; the
    // fighter unit binds first, so the file is there when the command unit binds its recognisers.
    // Null (the recogniser stays unbound) without a fighter unit or without the file.
    const CommandData* FindCommandData(const BattleSetup&, int32_t side) override {
        const auto* source = dynamic_cast<const Com::IFighterDataSource*>(
            System::GetInstance()->GetUnit(kUnitChara));
        return source != nullptr ? source->GetFighterData(side).commands : nullptr;
    }
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return System::GetInstance()->GetPlayerSetup(side);
    }
    int32_t GetPlayerSetting(int32_t side, int32_t index) const override {
        return System::GetInstance()->GetPlayerSetting(side, index);
    }
    int32_t GetModeSetting(int32_t kind) const override {
        return System::GetInstance()->GetModeSetting(kind);
    }
    int32_t GetFlowTimeScale() const override { return System::GetInstance()->GetFlowTimeScale(); }
    bool IsFighting() const override { return System::GetInstance()->IsFighting(); }
    Eva::EmRandom* GetRandom() override { return System::GetInstance()->GetRandom(); }
    // The side's flying effect actors (an orbiting one does not count); 0 without the unit.
    int32_t GetEffectCount(int32_t side) const override {
        const auto* effects =
            dynamic_cast<const Effect::Unit*>(System::GetInstance()->GetUnit(kUnitEffect));
        return effects != nullptr ? effects->CountFlyingActors(side) : 0;
    }
    // The fighter's command view; null while the side has no fighter.
    IFighterView* GetFighter(int32_t side) const override {
        Chara::IActor* fighter = System::GetInstance()->GetActor(side);
        Chara::Actor* actor = fighter != nullptr ? fighter->AsCharaActor() : nullptr;
        return actor != nullptr ? actor->GetCommandView() : nullptr;
    }
    Com::ISequence* GetComSequence(int32_t side) const override {
        auto* com = dynamic_cast<Com::Unit*>(System::GetInstance()->GetUnit(kUnitCom));
        return com != nullptr ? com->GetSequence(side) : nullptr;
    }
};

}  // namespace
}  // namespace Command

namespace Com {
namespace {

class BattleHost final : public IHost {
public:
    const BattleSetup* GetSetup() const override { return System::GetInstance()->GetSetup(); }
    int32_t GetFlowState() const override { return System::GetInstance()->GetFlowState(); }
    int32_t GetModeSetting(int32_t kind) const override {
        return System::GetInstance()->GetModeSetting(kind);
    }
    float GetFrameStep() const override {
        return FixedToFloat(System::GetInstance()->GetFrameStep());
    }
    // A fighter answers once its actor implements the computer opponent's view.
    const IFighterState* GetFighter(int32_t side) const override {
        return dynamic_cast<const IFighterState*>(System::GetInstance()->GetActor(side));
    }
    int32_t GetEffectActors(int32_t side, EffectActorState* out, int32_t capacity) const override {
        const auto* source =
            dynamic_cast<const IEffectActorSource*>(System::GetInstance()->GetUnit(kUnitEffect));
        return source != nullptr ? source->GetEffectActors(side, out, capacity) : 0;
    }
    // The fighter unit hands each side's checked files over once it has them; until then the
    // sequences bind without them, as the recognisers do.
    FighterData GetFighterData(int32_t side) const override {
        const auto* source =
            dynamic_cast<const IFighterDataSource*>(System::GetInstance()->GetUnit(kUnitChara));
        return source != nullptr ? source->GetFighterData(side) : FighterData{};
    }
    int32_t GetGameManagerWord(int32_t side, int32_t word) const override {
        const GameManager* manager = System::GetInstance()->GetGameManager();
        return manager != nullptr ? manager->GetSideWord(side, word) : 0;
    }
    int32_t GetRoundRecordWord(int32_t side, int32_t word) const override {
        const RoundSideRecord* record = System::GetInstance()->GetSideRoundRecord(side);
        if (record == nullptr || word < 0 || word >= kRoundSideWords) return 0;
        return record->words[word];
    }
    Eva::EmTaskList* GetUpdateList() const override {
        return System::GetInstance()->GetTaskList(0);
    }
};

}  // namespace
}  // namespace Com

Command::IHost* GetCommandUnitHost() {
    static Command::BattleHost host;
    return &host;
}

namespace Stage {
namespace {

// What the stage scripts read of the referee and the fighters. Vitality is in whole points (the
// fighters keep it as 16.16).
class BattleHost final : public IBattleHost {
public:
    int32_t GetPreviousFlowState() const override {
        return System::GetInstance()->GetPreviousFlowState();
    }
    int32_t GetRoundNumber() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetRoundNumber() : 0;
    }
    bool HasGameManager() const override {
        return System::GetInstance()->GetGameManager() != nullptr;
    }
    int32_t GetRoundEndState() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr && gm->IsFinalRound() ? -2 : 0;
    }
    int32_t GetRoundWinner() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        return gm != nullptr ? gm->GetRoundWinner() : -1;
    }
    int32_t GetKnockOutWord() const override {
        const GameManager* gm = System::GetInstance()->GetGameManager();
        if (gm == nullptr) return 0;
        const int32_t kind = gm->GetFinishKind();
        return kind == kFinishKnockOut || kind == kFinishDoubleKnockOut ? 1 : 0;
    }
    // The sound unit has no music player of its own yet: both its faders read -1.0, whose
    // product is 1.
    float GetBgmVolume() const override {
        return System::GetInstance()->GetUnit(kUnitSound) != nullptr ? 1.0f : 0.0f;
    }
    int32_t GetVitality(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return -1;
        int32_t value = 0;
        actor->GetVitality(&value);
        return value >> 16;
    }
    int32_t GetMaxVitality(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        if (actor == nullptr) return -1;
        int32_t value = 0;
        actor->GetVitalityMax(&value);
        return value >> 16;
    }
    int32_t GetVitalityRatio(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetVitalityRatio() : kFixedOne;
    }
    int32_t GetFighterIndex(int32_t side) const override {
        const Chara::Actor* actor = Fighter(side);
        return actor != nullptr ? actor->GetCharaId() : -1;
    }

private:
    static const Chara::Actor* Fighter(int32_t side) {
        const Chara::IActor* fighter = System::GetInstance()->GetActor(side);
        return fighter != nullptr ? fighter->AsCharaActor() : nullptr;
    }
};

}  // namespace
}  // namespace Stage

Stage::IBattleHost* GetStageBattleHost() {
    static Stage::BattleHost host;
    return &host;
}

Com::IHost* GetComUnitHost() {
    static Com::BattleHost host;
    return &host;
}

}  // namespace Prelk::Game::Battle

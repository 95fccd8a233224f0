// The running battle as the computer opponent sees it.
#include "battle/com/com_host.h"

#include "battle/system/battle_system.h"
#include "battle/fighter/chara_unit.h"
#include "battle/base/fixed16.h"
#include "battle/system/game_manager.h"
#include "battle/base/unit.h"

namespace Prelk::Game::Battle::Com {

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

IHost* GetBattleHost() {
    static BattleHost host;
    return &host;
}

}  // namespace Prelk::Game::Battle::Com

// The running battle as the command recognisers see it.
#include "battle/command/command_host.h"

#include "battle/system/battle_system.h"
#include "battle/com/com_unit.h"
#include "battle/fighter/chara_actor.h"
#include "battle/fighter/chara_unit.h"
#include "battle/base/unit.h"

namespace Prelk::Game::Battle::Command {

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
    // The effect unit keeps no effect actors yet.
    int32_t GetEffectCount(int32_t) const override { return 0; }
    // The fighter's command view; null while the side has no fighter.
    IFighterView* GetFighter(int32_t side) const override {
        auto* actor = dynamic_cast<Chara::Actor*>(System::GetInstance()->GetActor(side));
        return actor != nullptr ? actor->GetCommandView() : nullptr;
    }
    Com::ISequence* GetComSequence(int32_t side) const override {
        auto* com = dynamic_cast<Com::Unit*>(System::GetInstance()->GetUnit(kUnitCom));
        return com != nullptr ? com->GetSequence(side) : nullptr;
    }
};

}  // namespace

IHost* GetBattleHost() {
    static BattleHost host;
    return &host;
}

}  // namespace Prelk::Game::Battle::Command

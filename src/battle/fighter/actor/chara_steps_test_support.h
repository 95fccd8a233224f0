// Test support for the fighter's per-frame members and steps: a battle in the fight with two
// bound mini-fighters whose action scripts the test writes, a HUD that keeps the cockpit
// records it receives, a listener for fighter messages, a stage with a floor height, an effect
// unit with one projectile state, and a recogniser that hands out list slots.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/command/command.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_members.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

struct StepsWorld {
    Actor* actors[2] = {};
    std::vector<CockpitRecord> cockpits;
    float floorHeight = 0.0f;
    int32_t activeProjectileKind = -1;  // of player 0
};
inline StepsWorld gStepsWorld;

class StepsCharaUnit final : public Chara::IUnit {
public:
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gStepsWorld.actors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class StepsHud final : public Battle::IUnit {
public:
    void Receive(const Message& message) override {
        if (const auto* cockpit = dynamic_cast<const CockpitRecordMessage*>(&message))
            gStepsWorld.cockpits.push_back(cockpit->GetRecord());
    }
};

class StepsStage final : public Battle::IUnit, public IStageFloorSource {
public:
    float GetFloorHeight(const float*) const override { return gStepsWorld.floorHeight; }
};

class StepsEffects final : public Battle::IUnit, public IProjectileStateSource {
public:
    bool HasActiveProjectile(int32_t player, int32_t kind) const override {
        return player == 0 && kind == gStepsWorld.activeProjectileKind;
    }
};

class StepsIdleUnit final : public Battle::IUnit {};

// Fighter messages (kind, type, player) and sound messages (type, value, side) the battle
// broadcasts.
class MessageLog final : public IMessageReceivable {
public:
    void Receive(const Message& message) override {
        if (const auto* chara = dynamic_cast<const CharaMessage*>(&message))
            chara_.push_back({chara->GetType(), chara->GetPlayer()});
    }
    std::vector<std::pair<int32_t, int32_t>> chara_;
};

// A recogniser that hands out list slots in order and logs what it is asked.
class SlotRecognizer final : public Command::ICommand {
public:
    uint16_t GetHeld() const override { return 0; }
    uint16_t GetPressed() const override { return 0; }
    uint16_t GetReleased() const override { return 0; }
    int32_t GetMoveCommand(uint32_t) override { return -1; }
    int32_t Match(Command::MatchResult*, uint32_t) override { return 0; }
    void ClearMatch(const Command::CommandEntry*) override {}
    void SetBaseList(int32_t listId) override { baseLists.push_back(listId); }
    int32_t RematchBaseList(Command::MatchResult*, int32_t) override { return 0; }
    void ClearExtraLists() override {}
    int32_t AddList(int32_t listId, int32_t parameter) override {
        added.push_back({listId, parameter});
        return static_cast<int32_t>(added.size());
    }
    int32_t RemoveList(int32_t slot) override {
        removed.push_back(slot);
        return 1;
    }
    int32_t IsNotHeld(int32_t move, uint16_t mask) override {
        notHeldAsked.push_back({move, mask});
        return notHeld;
    }
    int32_t IsHeld(uint16_t) override { return 0; }
    int32_t HasRecentButtonInput(const Command::ButtonSpec&) override { return 0; }
    int32_t IsSideHeld(int32_t) override { return 0; }
    int32_t CountNewInputs() override { return 0; }
    int32_t SelectByTripleButton(int32_t current) override { return style < 0 ? current : style; }
    void Reset() override {}
    int32_t SaveMemento(const GameMementoKey&) override { return 0; }
    int32_t RestoreMemento(const GameMementoKey&) override { return 0; }

    std::vector<std::pair<int32_t, int32_t>> added;
    std::vector<int32_t> removed;
    std::vector<int32_t> baseLists;
    std::vector<std::pair<int32_t, uint16_t>> notHeldAsked;
    int32_t notHeld = 0;
    int32_t style = -1;
};

inline constexpr int32_t Fx16(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

// The two actions every fighter script holds; tests append their own.
inline constexpr const char* kBaseActions =
    "action 0 0\n length 30\n flags loop\n table animation\n 0 30 index=0\nend\n"
    "action 0 48\n length 10\n table animation\n 0 10 index=0\nend\n";

class StepsTest : public SystemTestBase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        gStepsWorld = StepsWorld{};
    }
    void ReleaseBeforeShutdown() override {
        for (Actor*& actor : gStepsWorld.actors) {
            delete actor;
            actor = nullptr;
        }
        if (listening_) system_->RemoveReceiver(&log_);
    }

    // A battle of fighters `a` and `b` in the fight; both fighters play `script` (appended to
    // the base actions) and are bound and reset.
    void StartBattle(int32_t a = 0, int32_t b = 1, const std::string& script = "") {
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(i,
                                   [] { return static_cast<Battle::IUnit*>(new StepsIdleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new StepsCharaUnit()); });
        System::SetUnitCreator(kUnitHud,
                               [] { return static_cast<Battle::IUnit*>(new StepsHud()); });
        System::SetUnitCreator(kUnitStage,
                               [] { return static_cast<Battle::IUnit*>(new StepsStage()); });
        System::SetUnitCreator(kUnitEffect,
                               [] { return static_cast<Battle::IUnit*>(new StepsEffects()); });
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(a, b));
        ASSERT_TRUE(system_->IsFighting());
        std::string error;
        ASSERT_TRUE(
            Action::CompileActionSource(std::string(kBaseActions) + script, &script_, &error))
            << error;
        MakeFighters(gStepsWorld.actors);
        BindSide sides[2];
        for (BindSide& s : sides) {
            s.model = model_.get();
            s.shadowModel = model_.get();
            s.bodyAnimations = ByteView{reinterpret_cast<const uint8_t*>(files_.animations.data()),
                                        files_.animations.size()};
            s.actionScript = ByteView{script_.data(), script_.size()};
        }
        BindFighters(gStepsWorld.actors, sides);
        system_->AddReceiver(&log_);
        listening_ = true;
    }
    Actor& A(int32_t side = 0) { return *gStepsWorld.actors[side]; }
    ActorFields& Fx(int32_t side = 0) { return gStepsWorld.actors[side]->Fields(); }
    // One frame of the action engine and the timed step by 1.0.
    void Frame(int32_t side = 0) {
        Action::UpdateAction(&A(side), kFixedOne);
        A(side).TimedStep(kFixedOne);
    }
    int32_t EngineFrame(int32_t side = 0) { return A(side).GetEngine()->GetFrame() >> 16; }

    std::vector<uint8_t> script_;
    MessageLog log_;
    bool listening_ = false;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

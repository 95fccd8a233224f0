// Test support: runs one fighter's frame in the fighter unit's order without the unit, so state,
// movement, hit and per-frame tests drive a single headless fighter. Also a small battle of two
// fighters bound to action scripts compiled from text (no models), and a recogniser whose answers a
// test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/battle_setup.h"
#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

// One frame of one fighter: SavePreviousPose, PrepareCollision; the received hit (ApplyHit,
// ConsumeHit); PostStateStep; UpdateState unless in hit stop; the command step; StartQueuedMove;
// UpdateStateMasks; then, unless in hit stop, the frame's movement, the action engine and the
// timed step by the fighter's time step; last the floor-drop check.
inline void RunFighterFrame(Actor& actor) {
    actor.SavePreviousPose();
    actor.PrepareCollision();
    actor.ApplyHit();
    actor.ConsumeHit();
    actor.PostStateStep();
    if (!actor.IsStopTimerActive()) actor.UpdateState();
    actor.CommandStep();
    actor.StartQueuedMove();
    actor.UpdateStateMasks();
    if (actor.GetEngine() != nullptr) actor.GetEngine()->SetStepLimit(0, 0);
    const int32_t step = Actor::GetTimeStep(&actor, 0);
    if (!actor.IsStopTimerActive()) {
        actor.ApplyFrameMovement(step);
        Action::UpdateAction(&actor, step);
        actor.TimedStep(step);
    }
    actor.CheckFloorDrop();
}

inline void RunFighterFrames(Actor& actor, int32_t count) {
    for (int32_t i = 0; i < count; ++i) RunFighterFrame(actor);
}

// A recogniser whose answers the test sets: GetMoveCommand answers `moveCommand` (the allowed
// mask in, a kind or -1 out; every asked mask is logged), Match hands out `match` while
// `matched` is set, CountNewInputs answers `newInputs`. The base-list changes are logged.
class FakeRecognizer final : public Command::ICommand {
public:
    uint16_t GetHeld() const override { return held; }
    uint16_t GetPressed() const override { return 0; }
    uint16_t GetReleased() const override { return 0; }
    int32_t GetMoveCommand(uint32_t allowed) override {
        askedMasks.push_back(allowed);
        return moveCommand ? moveCommand(allowed) : Command::kMoveNone;
    }
    int32_t Match(Command::MatchResult* result, uint32_t) override {
        if (!matched) return 0;
        *result = match;
        return 1;
    }
    void ClearMatch(const Command::CommandEntry*) override { matched = false; }
    void SetBaseList(int32_t listId) override { baseLists.push_back(listId); }
    int32_t RematchBaseList(Command::MatchResult*, int32_t) override { return 0; }
    void ClearExtraLists() override {}
    int32_t AddList(int32_t, int32_t) override { return -1; }
    int32_t RemoveList(int32_t) override { return 0; }
    int32_t IsNotHeld(int32_t, uint16_t) override { return 1; }
    int32_t IsHeld(uint16_t mask) override { return (held & mask) != 0 ? 1 : 0; }
    int32_t HasRecentButtonInput(const Command::ButtonSpec&) override { return 0; }
    int32_t IsSideHeld(int32_t) override { return 0; }
    int32_t CountNewInputs() override { return newInputs; }
    int32_t SelectByTripleButton(int32_t current) override { return current; }
    void Reset() override {}
    int32_t SaveMemento(const GameMementoKey&) override { return 1; }
    int32_t RestoreMemento(const GameMementoKey&) override { return 1; }

    // A recogniser that answers `kind` whenever the allowed mask lets it.
    void AnswerKind(int32_t kind) {
        moveCommand = [kind](uint32_t allowed) {
            return kind >= 0 && (allowed & (1u << kind)) != 0 ? kind : Command::kMoveNone;
        };
    }

    std::function<int32_t(uint32_t)> moveCommand;
    std::vector<uint32_t> askedMasks;
    std::vector<int32_t> baseLists;
    Command::MatchResult match;
    bool matched = false;
    int32_t newInputs = 0;
    uint16_t held = 0;
};

// The least action script a fighter binds with: actions 0 and 48 each with an animation.
inline constexpr std::string_view kLeastFighterScript =
    "action 0 0 stand\n  length 10\n  flags loop\n  table animation\n  0 10 index=0\nend\n"
    "action 0 48 intro\n  length 10\n  table animation\n  0 10 index=0\nend\n";

inline Actor* gBattleFighters[2] = {};

// The fighter unit of FighterBattle: it only hands out the two fighters.
class FighterBattleUnit final : public IUnit {
public:
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gBattleFighters[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class IdleBattleUnit final : public Battle::IUnit {};

// Compiles the two sides' action scripts into `scripts` and binds one fighter per side on them
// (`gBattleFighters`), reset for the round, each facing and desiring its own side, at x = -startX
// and +startX with input enabled.
inline void BindFightersFromText(System* system, const std::string& script0,
                                 const std::string& script1, float startX,
                                 std::vector<uint8_t> scripts[2]) {
    std::string error;
    EXPECT_TRUE(Action::CompileActionSource(script0, &scripts[0], &error)) << error;
    EXPECT_TRUE(Action::CompileActionSource(script1, &scripts[1], &error)) << error;
    BindSide sides[2];
    for (int side = 0; side < 2; ++side)
        sides[side].actionScript = ByteView{scripts[side].data(), scripts[side].size()};
    for (int side = 0; side < 2; ++side) {
        gBattleFighters[side] = new Actor(side);
        gBattleFighters[side]->AttachPlayerSetup(system->GetSetup()->Players);
    }
    for (int side = 0; side < 2; ++side) {
        Actor& actor = *gBattleFighters[side];
        actor.Bind(sides);
        actor.ResetForRound();
        actor.SetFacing(side);
        actor.SetDesiredFacing(side);
        const float start[4] = {side == 0 ? -startX : startX, 0.0f, 0.0f, 1.0f};
        actor.SetPosition(start);
        actor.SetInputEnabled(1);
    }
}

// A battle in the fight phase with two fighters (ids `fighter0` and `fighter1`, player 1 the
// computer when `computer1`) bound to action scripts compiled from text, both reset for the
// round. Fighter i stands at x = -1.5 / +1.5, facing and desiring side i. One at a time.
class FighterBattle {
public:
    struct Options {
        std::string script0{kLeastFighterScript};
        std::string script1{kLeastFighterScript};
        int32_t fighter0 = 0;
        int32_t fighter1 = 1;
        bool computer1 = false;
        int32_t regulation = -1;  // -1 keeps the set-up's own
    };

    explicit FighterBattle(const Options& options) : workingFolder_(std::in_place, dir_.Path()) {
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({});
        system_ = System::GetInstance();
        EXPECT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(
                i, [] { return static_cast<Battle::IUnit*>(new IdleBattleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new FighterBattleUnit()); });
        request_->SetFighter(0, options.fighter0);
        request_->SetFighter(1, options.fighter1);
        if (options.computer1) request_->SetControlKind(1, kControlComputer);
        if (options.regulation >= 0)
            for (int side = 0; side < 2; ++side) request_->SetRegulation(side, options.regulation);
        request_->SetStage(3);
        EXPECT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        EXPECT_TRUE(loaded);
        system_->ChangeFlowState(kFlowFight);
        BindFightersFromText(system_, options.script0, options.script1, 1.5f, scripts_);
    }
    ~FighterBattle() {
        for (Actor*& actor : gBattleFighters) {
            delete actor;
            actor = nullptr;
        }
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        if (request_ != nullptr) request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
    }
    FighterBattle(const FighterBattle&) = delete;
    FighterBattle& operator=(const FighterBattle&) = delete;

    System* GetSystem() const { return system_; }
    Actor& Fighter(int32_t side) { return *gBattleFighters[side]; }
    ActorFields& Fields(int32_t side) { return gBattleFighters[side]->Fields(); }

private:
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    std::vector<uint8_t> scripts_[2];
};

}  // namespace Prelk::Game::Battle::Chara::Testing

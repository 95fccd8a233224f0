// The running battle's host of the command recognisers: a side's command file comes from the
// fighter unit, the fighter is answered by its actor's command view, and pad directions reach
// the movement query the right way round for a fighter facing left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/testing/battle_system_test_base.h"

namespace Prelk::Game::Battle::Command {
namespace {

constexpr uint32_t kLeftWord = 0x4;
constexpr uint32_t kRightWord = 0x8;
constexpr uint32_t kLpWord = 0x10;
constexpr uint32_t kWalkKinds = 1u << kMoveNeutral | 1u << kMoveWalkForward | 1u << kMoveWalkBack;

Chara::Actor* gHostActors[2] = {};
const CommandData* gHostCommands[2] = {};

// The fighter unit as the host reads it: the two actors and each side's command file.
class HostCharaUnit final : public Chara::IUnit, public Com::IFighterDataSource {
public:
    Chara::IActor* GetActor(int32_t side) const override {
        return side == 0 || side == 1 ? gHostActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
    Com::FighterData GetFighterData(int32_t side) const override {
        return Com::FighterData{nullptr, side == 0 || side == 1 ? gHostCommands[side] : nullptr};
    }
};
class HostIdleUnit final : public Battle::IUnit {};

class BattleCommandHostTest : public Battle::Testing::BattleSystemTestBase {
protected:
    void SetUp() override {
        BattleSystemTestBase::SetUp();
        if (HasFatalFailure()) return;
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(i,
                                   [] { return static_cast<Battle::IUnit*>(new HostIdleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new HostCharaUnit()); });
        LoadIntoFight(0, 0);
        if (HasFatalFailure()) return;
        for (int side = 0; side < 2; ++side) {
            gHostActors[side] = new Chara::Actor(side);
            gHostActors[side]->AttachPlayerSetup(system_->GetSetup()->Players);
            gHostActors[side]->SetFacing(side);
            gHostActors[side]->SetDesiredFacing(side);
        }
        const auto file = Testing::TestDataPath("fighter.bcm.txt");
        if (file.empty()) GTEST_SKIP() << "the test command file is not found (PRELK_SOURCE_DIR)";
        Testing::CompileAndLoad(Testing::ReadFile(file), &compiled_, &data_);
    }
    void ReleaseBeforeShutdown() override {
        for (Chara::Actor*& actor : gHostActors) {
            delete actor;
            actor = nullptr;
        }
        for (const CommandData*& data : gHostCommands) data = nullptr;
    }

    CompiledCommandData compiled_;
    CommandData data_;
};

TEST_F(BattleCommandHostTest, TheFighterUnitsCommandFileBindsTheSidesRecogniser) {
    IHost* host = GetBattleHost();
    const BattleSetup& setup = *system_->GetSetup();
    gHostCommands[0] = &data_;
    EXPECT_EQ(host->FindCommandData(setup, 0), &data_);
    EXPECT_EQ(host->FindCommandData(setup, 1), nullptr);  // the unit has no file for it
    EXPECT_EQ(host->FindCommandData(setup, 2), nullptr);

    // Bound through the host, the recogniser matches in its base list (the file's list 0, whose
    // first entry is a plain LP press) for the side's fighter.
    CommandImpl bound(0, host);
    bound.Bind(setup);
    bound.SetBaseList(0);
    MatchResult result;
    bound.Feed(0);
    bound.Feed(kLpWord);
    ASSERT_EQ(bound.Match(&result, 1u << 0), 1);
    EXPECT_EQ(result.entryIndex, 0);
    EXPECT_EQ(result.slot, 0);
    // Side 1 has no file: its recogniser stays unbound and matches nothing.
    CommandImpl unbound(1, host);
    unbound.Bind(setup);
    unbound.SetBaseList(0);
    unbound.Feed(kLpWord);
    EXPECT_EQ(unbound.Match(&result, 1u << 0), 0);
}

TEST_F(BattleCommandHostTest, TheFighterIsAnsweredByItsActorsCommandView) {
    IHost* host = GetBattleHost();
    Chara::Actor& actor = *gHostActors[1];
    IFighterView* view = host->GetFighter(1);
    ASSERT_EQ(view, actor.GetCommandView());
    EXPECT_EQ(host->GetFighter(0), gHostActors[0]->GetCommandView());

    Chara::ActorFields& f = actor.Fields();
    EXPECT_EQ(view->GetDisplayFacing(), 1);
    f.desiredFacing = 0;
    EXPECT_EQ(view->GetDisplayFacing(), 0);
    f.facingLock = 1;  // a locked fighter shows its facing
    EXPECT_EQ(view->GetDisplayFacing(), 1);

    f.levelGauge = 300;
    f.levelGaugeMax = 400;
    f.superGauge = 700;
    f.commandStateBits = 0x6;
    EXPECT_EQ(view->GetLevelGauge(), 300);
    EXPECT_EQ(view->GetLevelGaugeMax(), 400);
    EXPECT_EQ(view->GetSuperGauge(), 700);
    view->ClearCommandStateBits(0x2);
    EXPECT_EQ(view->GetCommandStateBits(), 0x4u);
    EXPECT_EQ(f.commandStateBits, 0x4u);
    EXPECT_EQ(view->GetCommand(), f.commandRecognizer);

    // The state kinds behind "DOWN" and "DAMAGE".
    using Chara::StateKind;
    const struct {
        StateKind kind;
        bool down;
        bool hit;
    } kinds[] = {{StateKind::Stand, false, false},    {StateKind::HitStun, false, true},
                 {StateKind::AirHit, false, true},    {StateKind::KnockDown, true, true},
                 {StateKind::Down, true, false},      {StateKind::GetUp, true, false},
                 {StateKind::GuardStun, false, false}};
    for (const auto& c : kinds) {
        f.stateKind = Chara::ToInt(c.kind);
        EXPECT_EQ(view->IsKnockedDown(), c.down) << Chara::ToInt(c.kind);
        EXPECT_EQ(view->IsBeingHit(), c.hit) << Chara::ToInt(c.kind);
    }

    // A started command: its entry is active until the move is finished.
    CommandEntry entry{};
    EXPECT_FALSE(view->HasActiveCommandEntry());
    EXPECT_FALSE(view->IsInCommandAction());
    f.currentMoveRecord = &entry;
    f.currentMove = 3;
    EXPECT_TRUE(view->HasActiveCommandEntry());
    EXPECT_TRUE(view->IsInCommandAction());
}

// Pad words hold the screen's left and right; the fighter's facing turns them into forward and
// back once, in the movement query.
TEST_F(BattleCommandHostTest, TheScreensLeftIsForwardForTheFighterFacingLeft) {
    const struct {
        int32_t side;
        uint32_t word;
        int32_t kind;
    } cases[] = {{1, kLeftWord, kMoveWalkForward},
                 {1, kRightWord, kMoveWalkBack},
                 {0, kRightWord, kMoveWalkForward},
                 {0, kLeftWord, kMoveWalkBack}};
    for (const auto& c : cases) {
        CommandImpl command(c.side, GetBattleHost());
        command.Feed(0);
        command.Feed(c.word);
        EXPECT_EQ(command.GetMoveCommand(kWalkKinds), c.kind)
            << "side " << c.side << " word " << c.word;
    }
}

// A throw takes the state machine's control from both fighters, not the flow's input switch:
// once it lets go, both fighters recognise commands again.
TEST_F(BattleCommandHostTest, AThrowLeavesTheFightersInputSwitchAlone) {
    Chara::Actor& held = *gHostActors[0];
    Chara::Actor& thrower = *gHostActors[1];
    for (Chara::Actor* actor : gHostActors) {
        actor->SetInputEnabled(1);
        actor->Fields().state.hasControl = 1;
    }
    held.SetThrowHeld(1);
    EXPECT_TRUE(held.IsHeldInThrow());
    EXPECT_TRUE(thrower.IsHoldingThrow());
    for (Chara::Actor* actor : gHostActors) {
        EXPECT_EQ(actor->Fields().state.hasControl, 0);
        EXPECT_EQ(actor->Fields().inputEnabled, 1);
    }
    held.SetThrowHeld(0);
    EXPECT_FALSE(held.IsInThrowHold());
    EXPECT_FALSE(thrower.IsInThrowHold());
    EXPECT_EQ(held.Fields().inputEnabled, 1);
    EXPECT_EQ(thrower.Fields().inputEnabled, 1);
}

// A recogniser that keeps the base list and the slot mask it is asked with, and answers a
// match from the slot it is told.
class MaskRecognizer final : public ICommand {
public:
    uint16_t GetHeld() const override { return 0; }
    uint16_t GetPressed() const override { return 0; }
    uint16_t GetReleased() const override { return 0; }
    int32_t GetMoveCommand(uint32_t) override { return -1; }
    int32_t Match(MatchResult* result, uint32_t slotMask) override {
        masks.push_back(slotMask);
        if (answerSlot < 0 || (slotMask & 1u << answerSlot) == 0) return 0;
        *result = MatchResult{};
        result->entry = &entry;
        result->entryIndex = 4;
        result->slot = answerSlot;
        return 1;
    }
    void ClearMatch(const CommandEntry*) override {}
    void SetBaseList(int32_t listId) override { baseList = listId; }
    int32_t RematchBaseList(MatchResult*, int32_t) override { return 0; }
    void ClearExtraLists() override {}
    int32_t AddList(int32_t, int32_t) override { return -1; }
    int32_t RemoveList(int32_t) override { return 1; }
    int32_t IsNotHeld(int32_t, uint16_t) override { return 1; }
    int32_t IsHeld(uint16_t) override { return 0; }
    int32_t HasRecentButtonInput(const ButtonSpec&) override { return 0; }
    int32_t IsSideHeld(int32_t) override { return 0; }
    int32_t CountNewInputs() override { return 0; }
    int32_t SelectByTripleButton(int32_t current) override { return current; }
    void Reset() override {}
    int32_t SaveMemento(const GameMementoKey&) override { return 0; }
    int32_t RestoreMemento(const GameMementoKey&) override { return 0; }

    CommandEntry entry{};
    int32_t baseList = -2;
    int32_t answerSlot = -1;
    std::vector<uint32_t> masks;
};

// The command mode is the recogniser's base list (slot 0); script lists hold the slots the
// recogniser gave them, whichever table entry they sit in; the fighter offers exactly those.
TEST_F(BattleCommandHostTest, TheFighterOffersItsListsByTheirRecogniserSlots) {
    Chara::Actor& actor = *gHostActors[0];
    Chara::ActorFields& f = actor.Fields();
    MaskRecognizer recognizer;
    actor.SetCommandMode(3, 0);  // without a recogniser the mode offers nothing
    EXPECT_EQ(f.commandLists[0].slot, -1);

    f.commandRecognizer = &recognizer;
    actor.SetInputEnabled(1);
    actor.SetCommandMode(3, 0);
    EXPECT_EQ(recognizer.baseList, 3);
    EXPECT_EQ(f.commandLists[0].slot, 0);
    f.commandLists[4] = {7, 0x20, 5, 2, 1};  // a script's list in entry 4 holding slot 2
    actor.RecognizeMove();
    ASSERT_EQ(recognizer.masks.size(), 1u);
    EXPECT_EQ(recognizer.masks.back(), 1u << 0 | 1u << 2);
    EXPECT_EQ(f.queuedMove, nullptr);

    // A match from slot 2 takes the parameter of the entry holding that slot.
    recognizer.answerSlot = 2;
    actor.RecognizeMove();
    EXPECT_EQ(f.queuedMove, &recognizer.entry);
    EXPECT_EQ(f.queuedMoveCancelKind, 2);
    EXPECT_EQ(f.queuedMoveCancelId, 4);
    EXPECT_EQ(f.queuedMoveConditions, 0x20);

    // No mode: only the script's list is offered.
    f.queuedMove = nullptr;
    actor.ClearCommandMode();
    EXPECT_EQ(f.commandLists[0].slot, -1);
    recognizer.answerSlot = -1;
    actor.RecognizeMove();
    EXPECT_EQ(recognizer.masks.back(), 1u << 2);
    f.commandRecognizer = nullptr;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Command

// The computer opponent unit: seeding, sequences, "COM MAIN", resets and its snapshot.
#include "battle/com/com_unit.h"

#include <gtest/gtest.h>

#include "battle/base/message.h"
#include "battle/com/com_sequence.h"
#include "battle/com/com_test_support.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Com {
namespace {

using Testing::FixtureHost;
using Testing::PuppetFighter;

// Drives a Unit through a FixtureHost with two puppets 2.0 apart and both sides bound to the same
// compiled files. SetUp fills the host first, then calls Init, BindResources and ResetSequences in
// the order the unit needs. The tests read the outcome from each sequence's state, where the
// distance tells whether a step took place: 0 after a reset, 2.0 after an update.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.fighters[0] = &fighters[0];
        host.fighters[1] = &fighters[1];
        fighters[0].distance = 2.0f;
        fighters[1].distance = 2.0f;
        files = Testing::LoadMiniFighter("ZEB");
        host.data[0] = host.data[1] = {&files->actions, &files->commands};
        host.setup.Block.RandomSeed = 777;
        unit.Init(host.setup);
        unit.BindResources(host.setup);
        unit.ResetSequences();
    }

    FixtureHost host;
    PuppetFighter fighters[2];
    std::unique_ptr<Testing::FighterFiles> files;
    // Declared last and so destroyed first: its destructor unbinds the sequences while the host,
    // the puppets and the files still exist.
    Unit unit{&host};
};

TEST_F(UnitTest, InitSeedsTheGeneratorAndBindsEachSide) {
    EXPECT_EQ(unit.GetRandomSeed(), 777);
    // The seed passes through uint32_t on its way in and out, so a negative value has to come back
    // unchanged.
    unit.SetRandomSeed(-5);
    EXPECT_EQ(unit.GetRandomSeed(), -5);
    EXPECT_EQ(unit.GetSequence(2), nullptr);
    EXPECT_EQ(unit.GetSequence(-1), nullptr);
    for (int32_t side = 0; side < 2; ++side) {
        const Sequence* sequence = unit.GetComSequence(side);
        ASSERT_NE(sequence, nullptr);
        EXPECT_EQ(unit.GetSequence(side), sequence);
        EXPECT_EQ(sequence->GetState().fighter, host.setup.Players[side].Fighter);
        EXPECT_FLOAT_EQ(sequence->GetState().walkForwardSpeed, 0.045f) << "ZEB walks at 0.045";
        EXPECT_GT(sequence->GetCandidateCapacity(), 0);
    }
    // Terminate deletes the sequences, after which a valid side gives null as well.
    unit.Terminate();
    EXPECT_EQ(unit.GetSequence(0), nullptr);
}

TEST_F(UnitTest, ComMainRunsInTheUpdateListAndLeavesWithItsGroup) {
    Eva::EmTaskListConfig config;
    Eva::EmTaskList* list = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    ASSERT_NE(list, nullptr);
    // The list and the frame step are set before RegisterTasks, which reads both: one to add the
    // task, the other to hand 0.5 to the sequences.
    host.updateList = list;
    host.frameStep = 0.5f;
    unit.RegisterTasks();
    EXPECT_EQ(list->GetTaskCount(), 1);
    EXPECT_FLOAT_EQ(unit.GetComSequence(0)->GetState().frameStep, 0.5f);
    // One pass of the list runs the task, which brings the puppet's distance into the state. With
    // upper distances of 1.0, 1.5 and 2.5 for the first three bands, 2.0 falls in band 2.
    list->Update();
    EXPECT_FLOAT_EQ(unit.GetComSequence(0)->GetState().distance, 2.0f);
    EXPECT_EQ(unit.GetComSequence(0)->GetState().band, 2);
    unit.UnregisterTasks();
    list->Update();  // kills take effect on the next update
    EXPECT_EQ(list->GetTaskCount(), 0);
    list->Release();
}

// Every row after the first changes one condition of the plain fight, so a wrong result points at
// that condition. Training state 3 is the one change that still lets the side step.
TEST_F(UnitTest, SequencesStepOnlyWhileTheComputerFights) {
    struct Case {
        const char* name;
        int32_t flow;
        int32_t training;
        int32_t control;
        bool inputEnabled;
        bool steps;
    };
    const Case cases[] = {
        {"fighting", kFlowFight, -1, kControlComputer, true, true},
        {"computer-steered dummy", kFlowFight, 3, kControlComputer, true, true},
        {"other training state", kFlowFight, 1, kControlComputer, true, false},
        {"round not fought", kFlowNextRound, -1, kControlComputer, true, false},
        {"player side", kFlowFight, -1, kControlLocal, true, false},
        {"fighter takes no input", kFlowFight, -1, kControlComputer, false, false},
    };
    for (const Case& c : cases) {
        // Clears the distance an earlier row left behind, so that 2.0 can only come from this
        // row's update.
        unit.ResetSequences();
        host.flowState = c.flow;
        host.training = c.training;
        host.setup.Players[0].ControlKind = c.control;
        fighters[0].inputEnabled = c.inputEnabled;
        unit.Update();
        EXPECT_EQ(unit.GetComSequence(0)->GetState().distance, c.steps ? 2.0f : 0.0f) << c.name;
    }
}

// kFlowFight is the counter-case: Receive ignores it, so the values 5, 30 and 3 written here
// survive, while the two other states bring back -1, 0 and -1.
TEST_F(UnitTest, NextRoundAndRematchResetBothSequences) {
    for (int32_t state : {kFlowNextRound, kFlowRestart, kFlowFight}) {
        for (int32_t side = 0; side < 2; ++side) {
            // Takes a copy, changes three fields and writes it back, which leaves the rest of the
            // state as it was. The values differ from those of a reset, so a reset can be seen.
            SequenceState s = unit.GetComSequence(side)->GetState();
            s.movement = 5;
            s.attackCooldown = 30.0f;
            s.lastCommand = 3;
            unit.GetComSequence(side)->SetState(s);
        }
        unit.Receive(FlowMessage(state));
        const bool resets = state != kFlowFight;
        for (int32_t side = 0; side < 2; ++side) {
            const SequenceState& s = unit.GetComSequence(side)->GetState();
            EXPECT_EQ(s.movement, resets ? -1 : 5) << state;
            EXPECT_EQ(s.attackCooldown, resets ? 0.0f : 30.0f) << state;
            EXPECT_EQ(s.lastCommand, resets ? -1 : 3) << state;
        }
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com

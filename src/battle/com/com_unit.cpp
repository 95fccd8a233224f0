// The computer opponent unit: its generator, its two sequences and "COM MAIN". It keeps no
// snapshot: a training restore lets its sequences and generator run on.
#include "battle/com/com_unit.h"

#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/com/com_host.h"
#include "battle/com/com_sequence.h"
#include "engine/em_task.h"

namespace Prelk::Game::Battle::Com {

// Steps two sequences that draw from one random generator and ask one host. Init seeds the
// generator and creates the sequences, BindResources hands them their fighter's data, and
// RegisterTasks adds the task that calls Update. Init has to come first, because the other methods
// skip a side whose sequence is null. The sequences are given a pointer to the unit's own
// generator, so their order of draws is shared and the unit deletes them before that member goes.
Unit::Unit(IHost* host) : host_(host != nullptr ? host : GetBattleHost()) {}

Unit::~Unit() { Terminate(); }

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state != kFlowNextRound && state != kFlowRestart) return;
    for (Sequence* sequence : sequences_)
        if (sequence != nullptr) sequence->Reset();
}

void Unit::Init(const BattleSetup& setup) {
    random_.SetSeed(static_cast<uint32_t>(setup.Block.RandomSeed));
    // Frees the pair of an earlier Init, which would leak when the pointers are overwritten below.
    Terminate();
    for (int32_t side = 0; side < 2; ++side) sequences_[side] = new Sequence(side, &random_, host_);
}

void Unit::BindResources(const BattleSetup& setup) {
    for (int32_t side = 0; side < 2; ++side) {
        Sequence* sequence = sequences_[side];
        if (sequence == nullptr) continue;
        const FighterData data = host_->GetFighterData(side);
        sequence->Bind(setup.Players[side].Fighter, data.actions, data.commands);
    }
}

void Unit::ResetSequences() {
    const float step = host_->GetFrameStep();
    for (Sequence* sequence : sequences_) {
        if (sequence == nullptr) continue;
        // The step is set before the reset and outlasts it.
        sequence->SetFrameStep(step);
        sequence->Reset();
    }
}

void Unit::RegisterTasks() {
    if (Eva::EmTaskList* list = host_->GetUpdateList()) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, kComTaskPriority, kComTaskGroup, kComTaskFlags);
        if (!handle.IsNull()) {
            handle.SetName("COM MAIN");
            handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, &Unit::Task));
        }
    }
    // Runs with or without a task list, so the sequences get their frame step and a fresh state
    // either way.
    ResetSequences();
}

void Unit::UnregisterTasks() {
    if (Eva::EmTaskList* list = host_->GetUpdateList())
        list->KillTasks(kComTaskGroup, kComTaskKillFlag, Eva::kEmTaskFilterAnyFlag);
}

// Each pointer is cleared after the delete, so a second call, such as the destructor's after an
// explicit Terminate, finds nothing to free.
void Unit::Terminate() {
    for (Sequence*& sequence : sequences_) {
        if (sequence != nullptr) sequence->Unbind();
        delete sequence;
        sequence = nullptr;
    }
}

ISequence* Unit::GetSequence(int32_t side) {
    return GetComSequence(side);
}

Sequence* Unit::GetComSequence(int32_t side) const {
    return side == 0 || side == 1 ? sequences_[side] : nullptr;
}

void Unit::Task(Eva::EmTaskHandle*) {
    Update();
}

void Unit::Update() {
    if (host_->GetFlowState() != kFlowFight) return;
    const BattleSetup* setup = host_->GetSetup();
    if (setup == nullptr) return;
    const int32_t training = host_->GetModeSetting(0);
    // -1 means no training and 3 a dummy steered by the computer; with 1, say, neither side steps.
    if (training != -1 && training != 3) return;
    for (int32_t side = 0; side < 2; ++side) {
        Sequence* sequence = sequences_[side];
        // A side that does not qualify is passed over by itself, so a player on side 0 does not
        // stop the computer on side 1.
        if (sequence == nullptr || setup->Players[side].ControlKind != kControlComputer) continue;
        const IFighterState* fighter = host_->GetFighter(side);
        if (fighter == nullptr || !fighter->IsInputEnabled()) continue;
        sequence->Update();
    }
}

}  // namespace Prelk::Game::Battle::Com

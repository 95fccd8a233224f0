// The command unit: the per-frame input path from the pads to the recognisers.
#include "battle/input/command_unit.h"

#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/base/type_cast_cache.h"
#include "battle/command/command_host.h"
#include "battle/command/command_impl.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/input/network_unit.h"
#include "battle/input/replay_system.h"
#include "engine/em_task.h"
#include "input/pad_list.h"

namespace Prelk::Game::Battle::Command {

namespace {

constexpr uint32_t kTaskGroup = 4;
constexpr uint32_t kTaskFlag = 0x400;
constexpr uint32_t kTaskFlagHalts = 0x1;
constexpr uint32_t kPriorityPre = 0x1000000;
constexpr uint32_t kPriorityPost = 0x1400000;
// Pad reads stop while the battle is paused (stop flags 1 and 2).
constexpr uint32_t kStopPadMask = 0x3;
constexpr uint32_t kLeftBit = 0x4;
constexpr uint32_t kRightBit = 0x8;

uint32_t SwapLeftRight(uint32_t word) {
    const uint32_t left = word & kLeftBit;
    const uint32_t right = word & kRightBit;
    return (word & ~(kLeftBit | kRightBit)) | (left << 1) | (right >> 1);
}

class SystemInputHost final : public IInputHost {
public:
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return ISystem::GetInstance()->GetPlayerSetup(side);
    }
    bool TestStopFlags(uint32_t flags) const override {
        return ISystem::GetInstance()->TestStopFlags(flags);
    }
    // The battle word is the pad's fifth mask, its raw hold, in the battle word's layout.
    bool GetPadWord(int32_t padIndex, uint32_t* word) const override {
        Pad::IPad* pad = ISystem::GetInstance()->GetPad(padIndex);
        if (pad == nullptr) return false;
        *word = pad->GetRawHold();
        return true;
    }
    int32_t GetModeSetting(int32_t kind) const override {
        return ISystem::GetInstance()->GetModeSetting(kind);
    }
    int32_t GetDisplayFacing(int32_t side) const override {
        // The recognisers' own view of the side's fighter.
        const IFighterView* fighter = GetBattleHost()->GetFighter(side);
        return fighter != nullptr ? fighter->GetDisplayFacing() : -1;
    }
    Network::Unit* GetNetwork() const override {
        return CachedCast<Network::Unit>(ISystem::GetInstance()->GetUnit(kUnitNetwork));
    }
    ReplaySystem* GetReplay() const override { return ReplaySystem::GetInstance(); }
    Eva::EmTaskList* GetTaskList(int32_t index) const override {
        return ISystem::GetInstance()->GetTaskList(index);
    }
};

}  // namespace

IInputHost* GetSystemInputHost() {
    static SystemInputHost host;
    return &host;
}

Unit::Unit(IInputHost* host, IHost* recogniserHost)
    : host_(host != nullptr ? host : GetSystemInputHost()), recogniserHost_(recogniserHost) {}

Unit::~Unit() {
    Terminate();
}

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state == kFlowNextRound) ResetRecognisers();
    // The network unit starts its rings again on these, so no live word is held across them.
    if (state == kFlowNextRound || state == kFlowRestart)
        for (uint32_t& word : heldLive_) word = 0;
}

void Unit::ResetRecognisers() {
    for (auto& command : commands_) {
        if (command == nullptr) continue;
        for (int32_t slot = 0; slot < kListSlotCount; ++slot) command->RemoveList(slot);
        command->Reset();
    }
}

void Unit::Init(const BattleSetup& setup) {
    onlineBattle_ = setup.Block.Rule.OnlineBattle;
    replayMode_ = setup.Block.Rule.ReplayMode;
    for (int32_t side = 0; side < kSideCount; ++side)
        commands_[side] = std::make_unique<CommandImpl>(side, recogniserHost_);
}

void Unit::BindResources(const BattleSetup& setup) {
    onlineBattle_ = setup.Block.Rule.OnlineBattle;
    replayMode_ = setup.Block.Rule.ReplayMode;
    for (auto& command : commands_)
        if (command != nullptr) command->Bind(setup);
}

void Unit::RegisterTasks() {
    ResetRecognisers();
    for (uint32_t& word : heldLive_) word = 0;
    Eva::EmTaskList* list = host_->GetTaskList(0);
    if (list == nullptr) return;
    struct TaskEntry {
        uint32_t priority;
        uint32_t flags;
        const char* name;
        void (Unit::*body)(Eva::EmTaskHandle*);
    };
    // In a network battle "CMD PRE" keeps handing over pad words while the battle waits.
    const TaskEntry tasks[] = {
        {kPriorityPre, kTaskFlag | (onlineBattle_ == 0 ? kTaskFlagHalts : 0u), "CMD PRE",
         &Unit::PreTask},
        {kPriorityPost, kTaskFlag | kTaskFlagHalts, "CMD POST", &Unit::PostTask},
    };
    for (const TaskEntry& task : tasks) {
        Eva::EmTaskHandle handle;
        list->AddTask(&handle, task.priority, kTaskGroup, task.flags);
        if (handle.IsNull()) continue;
        handle.SetName(task.name);
        handle.SetFunctor(new Eva::EmTaskFunctor<Unit>(this, task.body));
    }
}

void Unit::UnregisterTasks() {
    for (int32_t index = 0; index < 2; ++index)
        if (Eva::EmTaskList* list = host_->GetTaskList(index))
            list->KillTasks(kTaskGroup, kTaskFlag, Eva::kEmTaskFilterAnyFlag);
}

void Unit::Terminate() {
    for (auto& command : commands_) command.reset();
}

ICommand* Unit::GetCommand(int32_t side) const {
    return GetRecogniser(side);
}

CommandImpl* Unit::GetRecogniser(int32_t side) const {
    return side >= 0 && side < kSideCount ? commands_[side].get() : nullptr;
}

int32_t Unit::PushMemento(const GameMementoKey& key) {
    for (auto& command : commands_)
        if (command != nullptr) command->SaveMemento(key);
    saved_ = true;
    savedKey_ = key;
    return 1;
}

int32_t Unit::PopMemento(const GameMementoKey& key) {
    if (!HasMemento(key)) return 0;
    for (auto& command : commands_)
        if (command != nullptr) command->RestoreMemento(key);
    return 1;
}

bool Unit::HasMemento(const GameMementoKey& key) const {
    return saved_ && savedKey_ == key;
}

void Unit::PreTask(Eva::EmTaskHandle*) {
    RunPre();
}

void Unit::PostTask(Eva::EmTaskHandle*) {
    RunPost();
}

void Unit::RunPre() {
    Network::Unit* network = host_->GetNetwork();
    for (int32_t side = 0; side < kSideCount; ++side) {
        uint32_t word = 0;
        const BattlePlayerSetup* player = host_->GetPlayerSetup(side);
        if (player != nullptr && player->ControlKind == kControlLocal &&
            !host_->TestStopFlags(kStopPadMask)) {
            uint32_t pad = 0;
            if (host_->GetPadWord(player->PadIndex, &pad)) word = pad;
        }
        if (inputBlocked_ != 0) word = 0;
        if (network != nullptr) network->SetLocalInput(side, word);
    }
}

void Unit::RunPost() {
    // The task halts with the battle; a halted frame never reaches the recognisers.
    if (host_->TestStopFlags(kStopHaltMask)) return;
    Network::Unit* network = host_->GetNetwork();
    ReplaySystem* replay = host_->GetReplay();
    uint32_t in[kSideCount] = {};
    for (int32_t side = 0; side < kSideCount; ++side)
        in[side] = network != nullptr ? network->GetInput(side) : 0;
    const int32_t training = host_->GetModeSetting(0);
    auto recorded = [&](int32_t side) { return replay != nullptr && replay->IsRecorded(side); };
    auto playedBack = [&](int32_t side) { return replay != nullptr && replay->IsPlayedBack(side); };
    // While training records, the player's pad drives the other fighter, whose actions are
    // recorded; a side that is not recorded then gets nothing.
    const bool swapSides = training == kTrainingRecording;
    uint32_t w[kSideCount] = {};
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!swapSides)
            w[side] = in[side];
        else if (recorded(side))
            w[side] = in[kSideCount - 1 - side];
    }
    uint32_t o[kSideCount] = {};
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!recorded(side)) continue;
        o[side] = w[side];
        // Recordings are stored as seen by a fighter facing right.
        if (training == kTrainingRecording && host_->GetDisplayFacing(side) > 0)
            o[side] = SwapLeftRight(o[side]);
    }
    if (replay != nullptr) replay->Step(o);
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!playedBack(side)) continue;
        w[side] = o[side];
        if (network != nullptr) network->SetInput(side, o[side]);
        if (training == kTrainingPlayback && host_->GetDisplayFacing(side) > 0)
            w[side] = SwapLeftRight(w[side]);
    }
    // A played-back battle's network unit delivers live words one frame sooner than the
    // recorded battle's did (it pre-fills no frame of delay, so the replayed words land on the
    // frames they replace). The replay holds only the words from each round's call to its
    // finish; in the frames around them the recorded battle fed its pads' words a frame late,
    // so the played-back one does the same, and its recognisers match the recording's there.
    if (replayMode_ == kReplayModePlayback)
        for (int32_t side = 0; side < kSideCount; ++side) {
            if (!playedBack(side)) w[side] = heldLive_[side];
            heldLive_[side] = in[side];
        }
    for (int32_t side = 0; side < kSideCount; ++side) {
        fed_[side] = w[side];
        if (CommandImpl* command = commands_[side].get()) {
            command->Feed(w[side]);
            command->UpdateCharges();
        }
    }
    ++postFrames_;
}

}  // namespace Prelk::Game::Battle::Command

// The command unit (battle unit 8): owns both sides' command recognisers and carries one input
// word per side and frame from the battle pads to them. "CMD PRE" hands the local pad words to
// the network unit; "CMD POST" takes the frame's words back, lets the replay system record or
// replace them, applies training's swap and mirror rules and feeds each recogniser. In a network
// battle "CMD PRE" keeps running while the battle waits for the peer; "CMD POST" never runs in a
// halted frame. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base/battle_setup.h"
#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/command/command_host.h"

namespace Prelk::Eva {
class EmTaskHandle;
class EmTaskList;
}  // namespace Prelk::Eva

namespace Prelk::Game::Battle {
class ReplaySystem;
namespace Network {
class Unit;
}
}  // namespace Prelk::Game::Battle

namespace Prelk::Game::Battle::Command {

class CommandImpl;

// Training setting 0: the dummy's actions are recorded (5) or played back (6).
inline constexpr int32_t kTrainingRecording = 5;
inline constexpr int32_t kTrainingPlayback = 6;

// What the unit asks of the battle; the default answers from the battle system and its units.
class IInputHost {
public:
    virtual ~IInputHost() = default;
    virtual const BattlePlayerSetup* GetPlayerSetup(int32_t side) const = 0;
    virtual bool TestStopFlags(uint32_t flags) const = 0;
    // The current battle word of the battle pad (false when there is no such pad).
    virtual bool GetPadWord(int32_t padIndex, uint32_t* word) const = 0;
    virtual int32_t GetModeSetting(int32_t kind) const = 0;
    // The fighter's display facing, -1 without a fighter.
    virtual int32_t GetDisplayFacing(int32_t side) const = 0;
    virtual Network::Unit* GetNetwork() const = 0;
    virtual ReplaySystem* GetReplay() const = 0;
    virtual Eva::EmTaskList* GetTaskList(int32_t index) const = 0;
};
IInputHost* GetSystemInputHost();

class Unit final : public Battle::IUnit, public ICommandSource, public ISnapshotUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    // Null: the battle system; `recogniserHost` null: the running battle's.
    explicit Unit(IInputHost* host = nullptr, IHost* recogniserHost = nullptr);
    ~Unit() override;

    // IUnit
    void Receive(const Message& message) override;
    void Init(const BattleSetup& setup) override;
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    // ICommandSource
    ICommand* GetCommand(int32_t side) const override;
    CommandImpl* GetRecogniser(int32_t side) const;

    // ISnapshotUnit: both recognisers under the key.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;
    bool HasMemento(const GameMementoKey& key) const override;

    void SetInputBlocked(int32_t flag) { inputBlocked_ = flag; }
    int32_t IsInputBlocked() const { return inputBlocked_; }

    // The task bodies ("CMD PRE", "CMD POST"), once per frame each.
    void RunPre();
    void RunPost();
    // The words the recognisers were fed last frame.
    uint32_t GetFedWord(int32_t side) const { return fed_[side]; }
    uint32_t GetPostFrames() const { return postFrames_; }

    // Every word of the unit's own that later frames read, for the battle's determinism checks
    // (the recognisers are mementoable objects of their own).
    template <class Visit>
    void VisitStateWords(Visit&& visit) const {
        visit(inputBlocked_);
        for (uint32_t word : heldLive_) visit(static_cast<int32_t>(word));
    }

private:
    void ResetRecognisers();
    void PreTask(Eva::EmTaskHandle* handle);
    void PostTask(Eva::EmTaskHandle* handle);

    IInputHost* host_;
    IHost* recogniserHost_;
    std::unique_ptr<CommandImpl> commands_[kSideCount];
    int32_t inputBlocked_ = 0;
    int32_t onlineBattle_ = 0;
    bool saved_ = false;
    GameMementoKey savedKey_;
    int32_t replayMode_ = 0;
    // A played-back battle's live words of last frame (see RunPost).
    uint32_t heldLive_[kSideCount] = {};
    uint32_t fed_[kSideCount] = {};
    uint32_t postFrames_ = 0;
};

}  // namespace Prelk::Game::Battle::Command

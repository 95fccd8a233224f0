// The computer opponent unit (battle unit 10). A side steered by the computer gets no pad
// input; its command recogniser asks the side's sequence instead (ISequence), and the unit's
// "COM MAIN" task keeps each sequence's picture of the fight up to date. The unit owns the one
// generator every decision draws from, seeded from the set-up's RandomSeed and kept in step by
// the replay system each round, so demos, benchmarks, replays and network battles repeat.
#pragma once

#include <cstdint>

#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/command/command_host.h"
#include "engine/em_random.h"

namespace Prelk::Eva {
class EmTaskHandle;
}

namespace Prelk::Game::Battle::Com {

class IHost;
class Sequence;
struct SequenceState;

class IUnit : public Battle::IUnit {
public:
    // Side 0 or 1; null otherwise.
    virtual ISequence* GetSequence(int32_t side) = 0;
    virtual int32_t GetRandomSeed() const = 0;
    virtual void SetRandomSeed(int32_t seed) = 0;
};

// Task identity of "COM MAIN" in the battle update list.
inline constexpr uint32_t kComTaskPriority = 0x1700000;
inline constexpr uint32_t kComTaskGroup = 0x80;
inline constexpr uint32_t kComTaskFlags = 0x8001;
inline constexpr uint32_t kComTaskKillFlag = 0x8000;

class Unit final : public IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    // `host` null: the running battle.
    explicit Unit(IHost* host = nullptr);
    ~Unit() override;

    // Flow states 14 (next round) and 17 (rematch) reset both sequences.
    void Receive(const Message& message) override;
    // Seeds the generator from the set-up's RandomSeed and creates the two sequences.
    void Init(const BattleSetup& setup) override;
    // Each side's fighter index and files.
    void BindResources(const BattleSetup& setup) override;
    void RegisterTasks() override;
    void UnregisterTasks() override;
    void Terminate() override;

    ISequence* GetSequence(int32_t side) override;
    int32_t GetRandomSeed() const override { return static_cast<int32_t>(random_.GetSeed()); }
    void SetRandomSeed(int32_t seed) override { random_.SetSeed(static_cast<uint32_t>(seed)); }

    // "COM MAIN": each sequence steps while the fight runs, its side is computer-steered, the
    // training state lets the computer answer and its fighter takes input.
    void Update();
    // Sets every sequence's frame step from the battle and resets it (what task registration
    // does, for callers without a task list).
    void ResetSequences();
    Sequence* GetComSequence(int32_t side) const;

private:
    void Task(Eva::EmTaskHandle* handle);

    IHost* host_;
    Eva::EmRandom random_;
    Sequence* sequences_[2] = {nullptr, nullptr};
};

}  // namespace Prelk::Game::Battle::Com

// What the computer opponent reads of the battle: each side's fighter (IFighterState, which the
// fighter actor implements), the opponent's effect actors, the set-up, the flow and the game
// manager's adjustments. The battle's answers come from the battle system, which installs them
// (SetBattleHost); tests answer with fixtures.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmTaskList;
}

namespace Prelk::Game {
struct BattleSetup;
}

namespace Prelk::Game::Battle::Action {
class ActionFile;
}

namespace Prelk::Game::Battle::Command {
class CommandData;
struct InputSequence;
}  // namespace Prelk::Game::Battle::Command

namespace Prelk::Game::Battle::Com {

// A fighter as the computer opponent sees it. Frames are 60 Hz frames; distances are world
// units.
class IFighterState {
public:
    virtual ~IFighterState() = default;
    // Signed horizontal distance to the opponent, positive ahead.
    virtual float GetDistanceToOpponent() const = 0;
    // Own height minus the opponent's.
    virtual float GetHeightAboveOpponent() const = 0;
    // World x of the body centre (part 25), where projectiles are aimed.
    virtual float GetBodyX() const = 0;
    virtual float GetVelocityY() const = 0;
    // Frames until the fighter can act again, and the length of its current recovery.
    virtual float GetRecoveryLeft() const = 0;
    virtual int32_t GetRecoveryTime() const = 0;
    // The state kind 0..24 and whether this is its first frame.
    virtual int32_t GetStateKind() const = 0;
    virtual bool IsStateJustEntered() const = 0;
    virtual uint32_t GetStateParam() const = 0;
    // State flags word 0 of the playing action.
    virtual uint32_t GetStateFlags() const = 0;
    // The playing action's script flags.
    virtual uint32_t GetActionFlags() const = 0;
    // The flags byte of the current move (command entry), -1 when there is none.
    virtual int32_t GetCurrentMoveFlags() const = 0;
    // The current move's input sequence, null when it has none.
    virtual const Command::InputSequence* GetCurrentMoveInput() const = 0;
    virtual bool IsInputEnabled() const = 0;
    virtual bool IsDizzy() const = 0;
    virtual bool IsStanding() const = 0;
    virtual bool IsCrouching() const = 0;
    virtual bool IsAirborne() const = 0;
    virtual bool IsLyingDown() const = 0;
    // -1 none, 0 by the crouch test, 1 standing, 2 crouching.
    virtual int32_t GetGuardPosture() const = 0;
    virtual int32_t GetActionVariantSet() const = 0;
    // Juggle hits taken in the air, -1 while not juggled.
    virtual int32_t GetAirHitCounter() const = 0;
    virtual bool HasAbsorbArmorTriggered() const = 0;
};

// An active effect actor: where it is and where it goes per frame.
struct EffectActorState {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
};
inline constexpr int32_t kMaxEffectActors = 32;

// The effect unit's answer (its actors of one side).
class IEffectActorSource {
public:
    virtual ~IEffectActorSource() = default;
    // Fills at most `capacity` records; the count written.
    virtual int32_t GetEffectActors(int32_t side, EffectActorState* out,
                                    int32_t capacity) const = 0;
};

// A side's data files, null until the fighter loader hands them over.
struct FighterData {
    const Action::ActionFile* actions = nullptr;
    const Command::CommandData* commands = nullptr;
};

// The fighter unit's hand-over of each side's checked files (the fighter loader's resource set).
class IFighterDataSource {
public:
    virtual ~IFighterDataSource() = default;
    virtual FighterData GetFighterData(int32_t side) const = 0;
};

class IHost {
public:
    virtual ~IHost() = default;
    // The battle's working set-up, null without one.
    virtual const BattleSetup* GetSetup() const = 0;
    virtual int32_t GetFlowState() const = 0;
    // The training setting of that kind, -1 outside training.
    virtual int32_t GetModeSetting(int32_t kind) const = 0;
    // The battle's frame step (1.0 = one 60 Hz frame).
    virtual float GetFrameStep() const = 0;
    virtual const IFighterState* GetFighter(int32_t side) const = 0;
    virtual int32_t GetEffectActors(int32_t side, EffectActorState* out,
                                    int32_t capacity) const = 0;
    virtual FighterData GetFighterData(int32_t side) const = 0;
    // The game manager's per-side word (18: the arcade level adjustment), 0 without one.
    virtual int32_t GetGameManagerWord(int32_t side, int32_t word) const = 0;
    // A word of the battle system's per-side round record, 0 without one.
    virtual int32_t GetRoundRecordWord(int32_t side, int32_t word) const = 0;
    // The battle update list the unit's task joins, null when there is none.
    virtual Eva::EmTaskList* GetUpdateList() const = 0;
};

// The running battle, as the battle system installs it when its library is part of the
// program; null until then.
IHost* GetBattleHost();
void SetBattleHost(IHost* host);

}  // namespace Prelk::Game::Battle::Com

// What the command recogniser asks of the world around it: its fighter (and the opponent), and
// its battle (set-up, settings, speed, random numbers, effects, the computer opponent's
// decisions). The battle's own answers come from the battle system and its units, which install
// them (SetBattleHost); the fighter actor answers IFighterView and the computer opponent's
// sequences ISequence.
#pragma once

#include <cstdint>

namespace Prelk::Eva {
class EmRandom;
}

namespace Prelk::Game {
struct BattleSetup;
struct BattlePlayerSetup;
}  // namespace Prelk::Game

namespace Prelk::Game::Battle::Command {
struct CandidateList;
struct ChargeRecord;
struct MatchResult;
}  // namespace Prelk::Game::Battle::Command

namespace Prelk::Game::Battle::Com {

// One side's decisions, asked by that side's recogniser only while training setting 0 is -1
// (no training) or 3 (the dummy is computer-steered).
class ISequence {
public:
    virtual ~ISequence() = default;
    // A movement kind out of the allowed set (never 14), or -1.
    virtual int32_t ChooseMoveCommand(uint32_t allowed) = 0;
    // 1 with the chosen entry, its list id, index, slot and parameter in the result, else 0.
    virtual int32_t ChooseCommand(Command::MatchResult* result, const Command::CandidateList* lists,
                                  int32_t count) = 0;
    virtual bool IsChargeHeld(const Command::ChargeRecord& charge) = 0;
    virtual int32_t IsNotHeld() = 0;
    virtual int32_t HasRecentButtonInput() = 0;
    virtual int32_t IsSideHeld() = 0;
    virtual int32_t CountNewInputs() = 0;
    virtual int32_t SelectByTripleButton(int32_t current) = 0;
};

}  // namespace Prelk::Game::Battle::Com

namespace Prelk::Game::Battle::Command {

// The guard a fighter's threat asks for (IFighterView::GetGuardPosture): none, either posture
// (the fighter's crouch test picks), standing, crouching.
inline constexpr int32_t kGuardPostureNone = -1;
inline constexpr int32_t kGuardPostureEither = 0;
inline constexpr int32_t kGuardPostureStanding = 1;
inline constexpr int32_t kGuardPostureCrouching = 2;

class CommandData;
class ICommand;

// The fighter's answers. Gauges are 16.16.
class IFighterView {
public:
    virtual ~IFighterView() = default;
    // 1 when the fighter faces left (its "RIGHT" is back).
    virtual int32_t GetDisplayFacing() const = 0;
    // Signed horizontal distance to the opponent, positive ahead.
    virtual float GetDistanceToOpponent() const = 0;
    virtual float GetCentreHeight() const = 0;
    virtual bool IsAirborne() const = 0;
    virtual bool IsKnockedDown() const = 0;
    virtual bool IsBeingHit() const = 0;
    // The fighter's own crouch test.
    virtual bool IsCrouching() const = 0;
    // Non-zero while touching a wall.
    virtual int32_t GetWallContact() const = 0;
    // Weapon 0 or 1.
    virtual int32_t GetWeaponState(int32_t weapon) const = 0;
    // The fighter's own item 0 or 1 lies on the floor within its reach to be picked up.
    virtual bool IsItemNear(int32_t item) const = 0;
    virtual int32_t GetFightingStyle() const = 0;
    virtual uint32_t GetCommandStateBits() const = 0;
    virtual void ClearCommandStateBits(uint32_t mask) = 0;
    virtual int32_t GetSuperGauge() const = 0;
    virtual int32_t GetLevelGauge() const = 0;
    virtual int32_t GetLevelGaugeMax() const = 0;
    // A command entry is playing, or its action still runs.
    virtual bool HasActiveCommandEntry() const = 0;
    virtual bool IsInCommandAction() const = 0;
    // -1 none, 0 by the crouch test, 1 standing, 2 crouching.
    virtual int32_t GetGuardPosture() const = 0;
    // The fighter's own decision to guard now.
    virtual bool WantsGuard() const = 0;
    // The fighter's recogniser (null before binding).
    virtual const ICommand* GetCommand() const = 0;
};

class IHost {
public:
    virtual ~IHost() = default;
    // The side's checked command file of this set-up, null when it has none.
    virtual const CommandData* FindCommandData(const BattleSetup& setup, int32_t side) = 0;
    // Null for a side outside the battle.
    virtual const BattlePlayerSetup* GetPlayerSetup(int32_t side) const = 0;
    // The side's behaviour setting (with training's values in training battles).
    virtual int32_t GetPlayerSetting(int32_t side, int32_t index) const = 0;
    // The training setting of that kind, -1 outside training.
    virtual int32_t GetModeSetting(int32_t kind) const = 0;
    virtual int32_t GetFlowTimeScale() const = 0;
    virtual bool IsFighting() const = 0;
    // The battle's generator, seeded from the set-up's RandomSeed.
    virtual Eva::EmRandom* GetRandom() = 0;
    // Live effects of the side that count as present.
    virtual int32_t GetEffectCount(int32_t side) const = 0;
    virtual IFighterView* GetFighter(int32_t side) const = 0;
    // The computer opponent's sequence of the side, null without one.
    virtual Com::ISequence* GetComSequence(int32_t side) const = 0;
};

// The running battle: the battle system, its units and its fighters. The battle system installs
// its host when its library is part of the program; null until then.
IHost* GetBattleHost();
void SetBattleHost(IHost* host);

}  // namespace Prelk::Game::Battle::Command

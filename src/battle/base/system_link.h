// The battle system as its units see it. Every unit reaches its siblings, the set-up, the time
// control and the referee through this interface; the battle system (battle/system/), which
// creates the units and so sits above them, implements it and registers itself as the instance
// when its library is linked into a program. Main thread only.
#pragma once

#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"

namespace Prelk::Eva {
class EmRandom;
class EmTaskList;
}  // namespace Prelk::Eva

namespace Prelk::Pad {
class IPad;
}

namespace Prelk::Game::Battle {

class IUnit;
class IGameManager;
class IMessageReceivable;
class Message;
namespace Chara {
class IActor;
}

// Stop flags. The pause sets the first two; the battle core tests them with 1 and never sets
// them itself.
inline constexpr uint32_t kStopPaused = 0x1;
inline constexpr uint32_t kStopPaused2 = 0x2;
inline constexpr uint32_t kStopNetworkWait = 0x4;
inline constexpr uint32_t kStopHalfSpeedSkip = 0x8;
// The flags that halt the world ("stop flag 13").
inline constexpr uint32_t kStopHaltMask = kStopPaused | kStopNetworkWait | kStopHalfSpeedSkip;

// Sides grouped by who steers them: a count, a mask by side and the sides in order.
struct SideGroup {
    int32_t count = 0;
    uint32_t mask = 0;
    int32_t sides[kSideCount] = {-1, -1};
};

class ISystem {
public:
    // The running battle; null only in a program without the battle system.
    static ISystem* GetInstance();
    // The battle system registers how it is found (its own lazily made instance).
    using InstanceSource = ISystem* (*)();
    static void SetInstanceSource(InstanceSource source);

    // ---- Messages ----
    virtual void Broadcast(const Message& message) = 0;
    virtual void AddReceiver(IMessageReceivable* receiver) = 0;
    virtual void RemoveReceiver(IMessageReceivable* receiver) = 0;

    // ---- Results ----
    virtual const BattleResult* GetResult() const = 0;
    virtual IUnit* GetUnit(int32_t index) const = 0;
    virtual RoundRecord* GetRoundRecord() = 0;
    virtual const RoundSideRecord* GetSideRoundRecord(int32_t side) const = 0;

    // ---- Set-up ----
    // The working copy every unit reads.
    virtual const BattleSetup* GetSetup() const = 0;
    // Null without a set-up or for a side outside 0..1.
    virtual const BattlePlayerSetup* GetPlayerSetup(int32_t side) const = 0;
    virtual const BattleRule* GetRule() const = 0;
    virtual int32_t GetBattleKind() const = 0;  // -1 without a set-up

    // ---- Flow ----
    virtual int32_t GetFlowState() const = 0;
    virtual bool IsFighting() const = 0;
    virtual bool CanFightersAct() const = 0;
    virtual bool CanTimerRun() const = 0;
    // Not the benchmark, fighting, and fade level A at least 0.5: the fight is on screen.
    virtual bool IsFightShown() const = 0;
    // Clears CanFightersAct for one frame.
    virtual void RequestFighterHold() = 0;

    // ---- Time control (16.16, and as floats) ----
    virtual void SetFrameStep(int32_t step) = 0;
    virtual int32_t GetFrameStep() const = 0;
    virtual int32_t GetTimeScale() const = 0;
    // Side 0 or 1, or -1 for the world. 0 while time is stopped.
    virtual int32_t GetSideTimeScale(int32_t side) const = 0;
    virtual float GetTimeScaleFloat() const = 0;
    virtual float GetSideTimeScaleFloat(int32_t side) const = 0;
    virtual bool BeginSlowMotion(int32_t side, int32_t numerator, int32_t denominator) = 0;
    virtual bool EndSlowMotion(int32_t side) = 0;
    virtual bool IsSlowMotion() const = 0;
    virtual bool IsSideSlowMotion(int32_t side) const = 0;
    // How far the slow motion has ramped in since its request (16.16, 0 to 1.0).
    virtual int32_t GetSlowMotionElapsed() const = 0;
    virtual bool MarkSlowMotion(int32_t side) = 0;
    virtual bool UnmarkSlowMotion(int32_t side) = 0;
    virtual bool IsSlowMotionMarked(int32_t side) const = 0;
    virtual float GetFadeLevel() const = 0;
    virtual void SetFadeA(float level) = 0;

    // ---- Random source (also the game manager's) ----
    virtual Eva::EmRandom* GetRandom() = 0;

    // ---- Units and lists ----
    virtual Eva::EmTaskList* GetTaskList(int32_t index) const = 0;  // 0 update, 1 render
    // The referee; null outside a battle.
    virtual IGameManager* GetGameManager() const = 0;
    virtual Chara::IActor* GetActor(int32_t side) const = 0;
    virtual int32_t GetPlayerCount() const = 0;
    // (n + turn offset) modulo the player count.
    virtual int32_t GetSideInOrder(int32_t n) const = 0;

    // Focus points (x, y, z, w): stageFocus, its previous-frame copy, cameraAnchor, its copy.
    virtual float* GetStageFocus() = 0;
    virtual float* GetPreviousStageFocus() = 0;
    virtual float* GetCameraAnchor() = 0;
    virtual float* GetPreviousCameraAnchor() = 0;
    // The point actors' relative positions are measured from (x, y, z, w).
    virtual const float* GetOriginVector() const = 0;

    virtual void SetDisplayMask(uint32_t bits) = 0;
    virtual void ClearDisplayMask(uint32_t bits) = 0;
    virtual uint32_t GetDisplayMask() const = 0;

    virtual bool TestStopFlags(uint32_t flags) const = 0;
    virtual void SetStopFlags(uint32_t flags) = 0;
    virtual void ClearStopFlags(uint32_t flags) = 0;

    // ---- Battle pads ----
    // Pads 0 and 1 (null above 1); a side's pad is the pad of its PadIndex.
    virtual Pad::IPad* GetPad(int32_t index) = 0;
    virtual Pad::IPad* GetSidePad(int32_t side) = 0;

    // Bits the focus tracker reads and clears every frame.
    virtual void SetFocusTrackerFlags(uint32_t bits) = 0;
    virtual uint32_t TakeFocusTrackerFlags() = 0;

    // ---- Settings ----
    // The side's behaviour setting, with the training settings in training battles; -1 for a
    // side outside the player count or an index above 42.
    virtual int32_t GetPlayerSetting(int32_t side, int32_t index) const = 0;
    // The training (or trial) setting of that kind; -1 outside training and trials.
    virtual int32_t GetModeSetting(int32_t kind) const = 0;
    // The fighters' set-up values (the gauge modes and percentages of the behaviour settings).
    virtual int32_t GetPlayerSetupValue(int32_t side, int32_t index) const = 0;
    // Battle options the fighters read; 0 outside 0..7.
    virtual int32_t GetOption(int32_t index) const = 0;
    virtual int32_t GetSpecialOption() const = 0;
    virtual bool GetPlayerFlag(int32_t side) const = 0;
    virtual bool IsThrowFlagSet() const = 0;
    virtual bool ForcesCounterHit(int32_t side) const = 0;

    // ---- Side groups (count, side by position or -1, membership for side 0 or 1) ----
    static int32_t GroupSide(const SideGroup& group, int32_t n);
    static bool IsInGroup(const SideGroup& group, int32_t side);
    virtual const SideGroup& GetLocalSides() const = 0;  // kinds 0 and 3
    virtual const SideGroup& GetComputerSides() const = 0;
    virtual int32_t IsHighlighted() const = 0;
    virtual void SetHighlighted(int32_t flag) = 0;

    virtual void StartBattleMusic() = 0;

protected:
    ~ISystem() = default;
};

}  // namespace Prelk::Game::Battle

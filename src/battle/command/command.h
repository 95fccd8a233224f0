// The command recogniser's interface as the fighter and the battle see it: the newest input,
// movement input, command matching against the list slots, and small input queries.
#pragma once

#include <cstdint>

#include "battle/base/memento.h"
#include "battle/command/command_data.h"

namespace Prelk::Game::Battle::Command {

// Movement kinds of GetMoveCommand; bit k of the allowed set allows kind k.
enum MoveKind : int32_t {
    kMoveNone = -1,
    kMoveNeutral = 0,
    kMoveCrouch = 1,
    kMoveJumpUp = 2,
    kMoveJumpForward = 3,
    kMoveJumpBack = 4,
    kMoveWalkForward = 5,
    kMoveWalkBack = 6,
    kMoveDashForward = 7,
    kMoveDashBack = 8,
    kMoveGuardStand = 9,
    kMoveGuardCrouch = 10,
    kMoveAutoGuardStand = 11,
    kMoveAutoGuardCrouch = 12,
    kMoveDownOrTwoButtons = 13,
    kMoveTwoButtons = 14,
    kMoveKindCount = 15,
};
inline constexpr uint32_t kAllMoveKinds = (1u << kMoveKindCount) - 1;

// List slots: 0 the base list, 1..15 added lists, 16 a copy of the slot of the pending match.
inline constexpr int32_t kListSlotCount = 17;
inline constexpr int32_t kBaseSlot = 0;
inline constexpr int32_t kFirstExtraSlot = 1;
inline constexpr int32_t kLastExtraSlot = 15;
inline constexpr int32_t kMatchSlot = 16;
inline constexpr uint32_t kAllSlots = (1u << kListSlotCount) - 1;

// What Match hands the fighter.
struct MatchResult {
    const CommandEntry* entry = nullptr;
    int32_t listId = -1;
    int32_t entryIndex = -1;
    uint16_t heldButtons = 0;  // the entry's final buttons that are held now
    int32_t slot = -1;
    int32_t parameter = 0;  // the list's parameter
};

// One list slot's candidates of a Match, as the computer opponent receives them.
struct CandidateList {
    int32_t slot = -1;
    int32_t listId = -1;
    int32_t parameter = 0;
    const int32_t* entries = nullptr;
    int32_t count = 0;
};

// HasRecentButtonInput's question: buttons and a condition code with its button timing.
struct ButtonSpec {
    uint16_t mask = 0;
    uint16_t condition = 0;
};

class ICommand {
public:
    virtual ~ICommand() = default;

    // The newest history words.
    virtual uint16_t GetHeld() const = 0;
    virtual uint16_t GetPressed() const = 0;
    virtual uint16_t GetReleased() const = 0;
    // A movement kind out of the allowed set, or -1.
    virtual int32_t GetMoveCommand(uint32_t allowed) = 0;
    // 1 when a command entry of the selected slots (bit s selects slot s) was recognised.
    virtual int32_t Match(MatchResult* result, uint32_t slotMask) = 0;
    // Consumes the pending match; a given entry that starts with a charge closes its group.
    virtual void ClearMatch(const CommandEntry* entry) = 0;
    // A list id the command file lacks acts as -1 (no list).
    virtual void SetBaseList(int32_t listId) = 0;
    // Looks the pending match up again in a new base list at the frame it was made.
    virtual int32_t RematchBaseList(MatchResult* result, int32_t listId) = 0;
    virtual void ClearExtraLists() = 0;
    // The slot (1..15) the list went into, -1 when the id is -1 or no slot is free.
    virtual int32_t AddList(int32_t listId, int32_t parameter) = 0;
    virtual int32_t RemoveList(int32_t slot) = 0;
    virtual int32_t IsNotHeld(int32_t argument, uint16_t mask) = 0;
    virtual int32_t IsHeld(uint16_t mask) = 0;
    virtual int32_t HasRecentButtonInput(const ButtonSpec& button) = 0;
    virtual int32_t IsSideHeld(int32_t side) = 0;
    virtual int32_t CountNewInputs() = 0;
    virtual int32_t SelectByTripleButton(int32_t current) = 0;
    virtual void Reset() = 0;
    virtual int32_t SaveMemento(const GameMementoKey& key) = 0;
    virtual int32_t RestoreMemento(const GameMementoKey& key) = 0;
};

// What the command unit offers the rest of the battle: each side's recogniser (null for a side
// without one).
class ICommandSource {
public:
    virtual ~ICommandSource() = default;
    virtual ICommand* GetCommand(int32_t side) const = 0;
};

}  // namespace Prelk::Game::Battle::Command

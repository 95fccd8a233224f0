// The selection record a character-select scene owns and shares with the screen's control and
// its windows: the option flags the scene sets and both players' choices.
#pragma once

#include <cstdint>

#include "data/records/progress_data.h"

namespace Prelk::GameEvents::CharaSelect {

// Flag bits of SelectInfo.
inline constexpr uint32_t kPlayer0Takes = 0x1;
inline constexpr uint32_t kPlayer1Takes = 0x2;
inline constexpr uint32_t kSharedController = 0x4;
inline constexpr uint32_t kPlayer0Remote = 0x8;
inline constexpr uint32_t kPlayer1Remote = 0x10;
inline constexpr uint32_t kCountdown = 0x20;
inline constexpr uint32_t kSecondTimer = 0x40;
inline constexpr uint32_t kPlayer0Preset = 0x80;
inline constexpr uint32_t kPlayer1Preset = 0x100;
inline constexpr uint32_t kPlayer0NotLocal = 0x200;
inline constexpr uint32_t kPlayer1NotLocal = 0x400;
inline constexpr uint32_t kCustomWindow = 0x800;
inline constexpr uint32_t kSuperMoveWindow = 0x1000;
inline constexpr uint32_t kHandicapWindow = 0x2000;
inline constexpr uint32_t kMayBackOut = 0x8000;
// The leave dialog asks with "ID_DLG_2011" instead of "ID_DLG_2000".
inline constexpr uint32_t kLeaveDialogAltText = 0x10000;
inline constexpr uint32_t kPreviousEditionMasked = 0x20000;
inline constexpr uint32_t kLatestEditionMasked = 0x40000;

// Control states.
inline constexpr int32_t kStateLoading = 0;
inline constexpr int32_t kStateSelecting = 1;
inline constexpr int32_t kStateFadingOut = 3;
inline constexpr int32_t kStateFinished = 4;
inline constexpr int32_t kStateLeft = 5;

inline constexpr int kCodeBytes = 4;  // three letters and the terminating zero

// One player's choice as the screen keeps it.
struct PlayerSelection {
    char unread[kCodeBytes] = {};
    uint16_t unreadWord = 0;
    // The decided fighter's code (a random choice already resolved); empty until decided.
    char fighterCode[kCodeBytes] = {};
    // The grid cell under the cursor: a fighter code, or "RND" for the random cell.
    char cursorCode[kCodeBytes] = {};
    uint8_t superMove = 0;
    uint8_t colour = 0;
    uint8_t costume = 0;
    int8_t appeal = 0;
    int8_t comment = 0;
    uint8_t handicap = 0;
    uint8_t regulation = 4;
    Game::CharaCustomData custom[Game::CharaCustomDataList::kFighters];
};

struct SelectInfo {
    uint32_t flags = 0;
    PlayerSelection player[2];
};

// Copies a code of at most three letters (a null code empties it).
void SetCode(char (&out)[kCodeBytes], const char* code);

// The per-side flag bits: the side's bit of the pair (player 0's bit, player 1's bit).
inline bool SideFlag(uint32_t flags, int32_t side, uint32_t player0Bit, uint32_t player1Bit) {
    return (flags & (side == 0 ? player0Bit : player1Bit)) != 0;
}
inline bool TakesPart(uint32_t flags, int32_t side) {
    return SideFlag(flags, side, kPlayer0Takes, kPlayer1Takes);
}
inline bool IsRemote(uint32_t flags, int32_t side) {
    return SideFlag(flags, side, kPlayer0Remote, kPlayer1Remote);
}
inline bool IsPreset(uint32_t flags, int32_t side) {
    return SideFlag(flags, side, kPlayer0Preset, kPlayer1Preset);
}
inline bool IsNotLocal(uint32_t flags, int32_t side) {
    return SideFlag(flags, side, kPlayer0NotLocal, kPlayer1NotLocal);
}

}  // namespace Prelk::GameEvents::CharaSelect

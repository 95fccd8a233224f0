// Callback numbers and payloads the Steam stand-in delivers through SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>

namespace Prelk::Steam {

constexpr int32_t kGameOverlayActivated = 331;
constexpr int32_t kGameLobbyJoinRequested = 333;
constexpr int32_t kLobbyDataUpdate = 505;
constexpr int32_t kGamepadTextInputDismissed = 714;
constexpr int32_t kUserStatsReceived = 1101;
constexpr int32_t kUserStatsStored = 1102;
constexpr int32_t kUserAchievementStored = 1103;

// Result codes of the statistics callbacks.
constexpr int32_t kResultOK = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultInvalidParam = 8;

struct GameOverlayActivated_t {
    uint8_t active;
};

// A friend's invitation to a lobby was accepted in the overlay.
struct GameLobbyJoinRequested_t {
    uint64_t steamIdLobby;
    uint64_t steamIdFriend;
};

// The data of a lobby (or of one member, when the member id differs) arrived.
struct LobbyDataUpdate_t {
    uint64_t steamIdLobby;
    uint64_t steamIdMember;
    uint8_t success;
};

struct GamepadTextInputDismissed_t {
    bool submitted;
    uint32_t submittedTextLength;
};

struct UserStatsReceived_t {
    uint64_t gameId;
    int32_t result;
    uint64_t steamIdUser;
};

struct UserStatsStored_t {
    uint64_t gameId;
    int32_t result;
};

struct UserAchievementStored_t {
    uint64_t gameId;
    bool groupAchievement;
    char achievementName[128];
    uint32_t curProgress;
    uint32_t maxProgress;
};

}  // namespace Prelk::Steam

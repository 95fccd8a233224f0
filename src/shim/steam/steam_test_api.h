// Test control of the Steam stand-in's services: the local user, remote users' lobbies, the
// overlay, statistics results, the remote storage's quota, write failures and interruptions,
// the gamepad text input and the language. Reset (steam_api.h) also resets everything here.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::Steam::SteamTest {

void ResetServices();

// Local user.
void SetLocalUser(uint64_t steamId, const std::string& personaName);
void SetLoggedOn(bool loggedOn);
// Missing interfaces: the accessor answers null even while Steam runs.
void SetUserAvailable(bool available);
void SetFriendsAvailable(bool available);
void SetUserStatsAvailable(bool available);
void SetRemoteStorageAvailable(bool available);

// Overlay: queues GameOverlayActivated_t.
void SetOverlayActive(bool active);
std::vector<std::string> GetOverlayLog();  // "Friends", "steamid:<id>", ...

// Rich presence.
std::map<std::string, std::string> GetRichPresence();
int32_t GetRichPresenceCallCount();

// Lobbies of remote users: data visible only after DeliverLobbyData, which also queues the
// lobby's LobbyDataUpdate_t.
void AddLobby(uint64_t lobbyId, uint64_t ownerId, const std::map<std::string, std::string>& data);
void DeliverLobbyData(uint64_t lobbyId);
int32_t GetLobbyDataRequestCount(uint64_t lobbyId);

// Apps and utilities.
void SetAppId(uint32_t appId);
void SetLanguage(const std::string& language);
void SetGamepadTextInputAvailable(bool available);
// The big-picture client's own gamepad entry (gamepad_text_overlay.h); nullopt goes back to the
// environment variable.
void SetBigPicture(std::optional<bool> on);
struct GamepadTextRequest {
    int32_t inputMode = 0;
    int32_t lineMode = 0;
    std::string description;
    uint32_t maxLength = 0;
};
std::vector<GamepadTextRequest> GetGamepadTextRequests();
// Ends the gamepad text input: queues GamepadTextInputDismissed_t and keeps the text.
void DismissGamepadTextInput(bool submitted, const std::string& text);

// Statistics.
void SetStatsRequestResult(int32_t result);  // of the next UserStatsReceived_t
void SetStoreStatsAnswer(bool answer);
void SetStoredResult(int32_t result);  // of the next UserStatsStored_t
void SetAchievementState(const std::string& name, bool achieved);
bool GetAchievementState(const std::string& name);
int32_t GetRequestStatsCount();
int32_t GetStoreStatsCount();

// Remote storage.
void SetQuota(uint64_t totalBytes);
void SetCloudEnabled(bool forAccount, bool forApp);
// The next `okWrites` writes succeed, every later one fails; -1 makes writes succeed again.
void FailWritesAfter(int32_t okWrites);

// Fault injection at one storage step. Every change the storage makes on disk is a step: a
// write is two (its temporary file, then the replacing rename), a delete one. Steps are counted
// from the call that arms a fault (0 is the next step).
enum class StorageStep { Write, Rename, Delete };
enum class StorageFault {
    Fail,       // the step fails without an effect and the call answers false; later steps run
    CutBefore,  // the process stops at the step: a write leaves half its bytes in the temporary
                // file, a rename or delete does nothing; from then on the storage takes no change
    CutAfter,   // the process stops right after the step took effect; the call answers false
                // and the storage takes no change from then on
    FlushFails,  // a write's bytes never reach the disk (its flush reports the loss and the
                 // file is left empty); a rename or delete takes effect but flushing its folder
                 // fails; either way the call answers false and later steps run
    CloseFails,  // a write's bytes reach the disk but closing its file reports an error; a
                 // rename or delete as for FlushFails
};
void InjectStorageFault(int32_t step, StorageFault fault);
// The disk under the storage: the bytes it can still take (-1, the default, for no limit). A
// write that does not fit loses its bytes at the flush, as a late-allocating disk does, and
// answers false; replaced and removed files give their bytes back.
void SetDiskFreeBytes(int64_t bytes);
// Disarms the fault and ends a cut-off: the storage takes changes again, as after a restart.
void ClearStorageFaults();
// Steps made since the last InjectStorageFault (or reset), the faulted one included.
int32_t GetStorageStepCount();
// The kind of each step made since then, in order.
std::vector<StorageStep> GetStorageSteps();
bool IsStorageCutOff();
// The folder the remote storage keeps its files in.
std::string GetRemoteFolder();

}  // namespace Prelk::Steam::SteamTest

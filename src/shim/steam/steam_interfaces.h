// The Steam stand-in's user, friends, matchmaking, apps, user statistics and remote storage
// interfaces. Accessors answer null while Steam is not initialised. State lives in process;
// the remote storage keeps its files in a folder under $XDG_DATA_HOME (else
// $HOME/.local/share)/xkvviird/remote. SteamTest (steam_test_api.h) scripts all of it.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Steam {

class ISteamUser {
public:
    uint64_t GetSteamID();
    bool BLoggedOn();
    // The user's local data folder (UTF-8); false when it does not fit the buffer.
    bool GetUserDataFolder(char* buffer, int32_t size);
};

class ISteamFriends {
public:
    const char* GetPersonaName();
    // Opens the overlay on a dialog ("Friends", "LobbyInvite", ...).
    void ActivateGameOverlay(const char* dialog);
    void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId);
    bool SetRichPresence(const char* key, const char* value);
};

class ISteamMatchmaking {
public:
    // "" when the key is missing or the lobby's data has not arrived.
    const char* GetLobbyData(uint64_t lobbyId, const char* key);
    // Asks for the lobby's data; it arrives when the test delivers it.
    bool RequestLobbyData(uint64_t lobbyId);
    // The lobby's owner as the platform knows it; 0 while the lobby's data is not there.
    uint64_t GetLobbyOwner(uint64_t lobbyId);
};

class ISteamApps {
public:
    const char* GetCurrentGameLanguage();
};

class ISteamUserStats {
public:
    // Queues UserStatsReceived_t with the scripted result; false when the user is not logged on.
    bool RequestCurrentStats();
    bool GetAchievement(const char* name, bool* achieved);
    bool SetAchievement(const char* name);
    bool ClearAchievement(const char* name);
    // Queues UserStatsStored_t, then UserAchievementStored_t for every achievement set since the
    // last store; answers the scripted result (true by default).
    bool StoreStats();
    // "name" and "desc"; "" for an unknown achievement or key.
    const char* GetAchievementDisplayAttribute(const char* name, const char* key);
};

class ISteamRemoteStorage {
public:
    // Names use '\' or '/' between folders; a name whose last part ends in ".writing" is refused
    // (the storage's own temporary files carry that ending). A write goes to a temporary file
    // first and then replaces the file in one step, so a reader finds the old bytes or the new
    // ones; it fails over the quota or when a test makes it fail. Like the client, the storage
    // keeps its own index of the folder: a file put there behind its back shows from the next
    // start on.
    bool FileWrite(const char* name, const void* data, int32_t size);
    // Bytes read (at most size).
    int32_t FileRead(const char* name, void* data, int32_t size);
    bool FileExists(const char* name);
    int32_t GetFileSize(const char* name);
    bool FileDelete(const char* name);
    int32_t GetFileCount();
    // The name (folders separated by '/') and size of file `index` of GetFileCount, in name
    // order; null outside the count. The text stays valid until the next call.
    const char* GetFileNameAndSize(int32_t index, int32_t* size);
    bool GetQuota(uint64_t* totalBytes, uint64_t* availableBytes);
    bool IsCloudEnabledForAccount();
    bool IsCloudEnabledForApp();
};

ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamMatchmaking* SteamMatchmaking();
ISteamApps* SteamApps();
ISteamUserStats* SteamUserStats();
ISteamRemoteStorage* SteamRemoteStorage();

}  // namespace Prelk::Steam

// The Steam stand-in's services: in-process state for the user, friends, lobbies, statistics,
// utilities and apps; remote storage files in a folder on disk.
#include "shim/steam/steam_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "shim/steam/gamepad_text_overlay.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_internal.h"
#include "shim/steam/steam_test_api.h"
#include "shim/steam/storage_disk.h"

namespace Prelk::Steam {

namespace fs = std::filesystem;

namespace {

struct Lobby {
    uint64_t owner = 0;
    std::map<std::string, std::string> data;
    bool delivered = false;
    int32_t requests = 0;
};

struct StoredFile {
    std::string name;  // below the remote folder, '/' between folders
    uint64_t size = 0;
};

struct Services {
    uint64_t steamId = 0x0110000100000001ull;
    std::string personaName = "Player";
    bool loggedOn = true;
    bool userAvailable = true;
    bool friendsAvailable = true;
    bool statsAvailable = true;
    bool storageAvailable = true;
    std::vector<std::string> overlayLog;
    std::map<std::string, std::string> richPresence;
    int32_t richPresenceCalls = 0;
    std::map<uint64_t, Lobby> lobbies;
    uint32_t appId = 0x3F1A2;
    std::string language = "english";
    bool languageSet = false;
    bool gamepadTextAvailable = false;
    std::vector<SteamTest::GamepadTextRequest> gamepadRequests;
    std::string enteredText;
    int32_t statsRequestResult = kResultOK;
    bool storeAnswer = true;
    int32_t storedResult = kResultOK;
    std::map<std::string, bool> achievements;
    std::set<std::string> unlockedSinceStore;
    int32_t requestStatsCount = 0;
    int32_t storeStatsCount = 0;
    uint64_t quota = 100ull * 1024 * 1024;
    bool cloudAccount = true;
    bool cloudApp = true;
    int32_t okWrites = -1;
    int32_t faultStep = -1;
    SteamTest::StorageFault fault = SteamTest::StorageFault::Fail;
    std::vector<SteamTest::StorageStep> steps;
    bool cutOff = false;
    int64_t diskFree = -1;  // bytes the disk can still take; -1 without a limit
    std::string listedName;
    // The storage's own index of its folder, as the client keeps one: scanned on first use
    // after a start, kept up to date by every write and delete, and used by the quota, the file
    // count and the listing.
    std::vector<StoredFile> listing;
    std::string listingRoot;
    bool listingTaken = false;
};

Services& S() {
    static Services* services = new Services;
    return *services;
}

ISteamUser theUser;
ISteamFriends theFriends;
ISteamMatchmaking theMatchmaking;
ISteamApps theApps;
ISteamUserStats theUserStats;
ISteamRemoteStorage theRemoteStorage;

bool Up() {
    return SteamTest::IsInitialized();
}

uint64_t GameId() {
    return S().appId & 0xFFFFFFu;
}

fs::path DataRoot() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0') return fs::path(xdg) / "xkvviird";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / ".local" / "share" / "xkvviird";
}

fs::path RemoteRoot() {
    return DataRoot() / "remote";
}

// The ending of the storage's own temporary files: a write fills one beside its file, then
// renames it over the file.
constexpr const char kWritingSuffix[] = ".writing";

bool IsTemporaryName(const std::string& name) {
    const size_t n = sizeof kWritingSuffix - 1;
    return name.size() >= n && name.compare(name.size() - n, n, kWritingSuffix) == 0;
}

// A cloud name as a path below the remote folder; empty for names that would leave it and for
// the temporary files' names.
fs::path RemotePath(const char* name) {
    if (name == nullptr || *name == '\0') return {};
    fs::path result = RemoteRoot();
    std::string part;
    std::string last;
    std::string text(name);
    text.push_back('\\');
    for (char ch : text) {
        if (ch == '\\' || ch == '/') {
            if (part.empty() || part == "." || part == "..") {
                if (part.empty()) continue;
                return {};
            }
            result /= part;
            last = part;
            part.clear();
        } else {
            part.push_back(ch);
        }
    }
    if (IsTemporaryName(last)) return {};
    return result == RemoteRoot() ? fs::path{} : result;
}

// The files of the storage in name order; temporary files of writes are not among them (a cut
// write's leftover neither counts against the quota nor shows as a file).
std::vector<StoredFile> StoredFiles() {
    std::vector<StoredFile> files;
    std::error_code ec;
    if (!fs::exists(RemoteRoot(), ec)) return files;
    for (auto it = fs::recursive_directory_iterator(RemoteRoot(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || IsTemporaryName(it->path().filename().string())) continue;
        std::error_code sizeError;
        const uint64_t size = it->file_size(sizeError);
        if (sizeError) continue;
        files.push_back(
            StoredFile{it->path().lexically_relative(RemoteRoot()).generic_string(), size});
    }
    std::sort(files.begin(), files.end(),
              [](const StoredFile& a, const StoredFile& b) { return a.name < b.name; });
    return files;
}

const std::vector<StoredFile>& Listing() {
    Services& s = S();
    const std::string root = RemoteRoot().string();
    if (!s.listingTaken || s.listingRoot != root) {
        s.listing = StoredFiles();
        s.listingRoot = root;
        s.listingTaken = true;
    }
    return s.listing;
}

// Keeps the index in step with a file the storage replaced or removed (size < 0).
void Index(const fs::path& path, int64_t size) {
    Services& s = S();
    if (!s.listingTaken) return;
    const std::string name = path.lexically_relative(RemoteRoot()).generic_string();
    auto it =
        std::lower_bound(s.listing.begin(), s.listing.end(), name,
                         [](const StoredFile& f, const std::string& n) { return f.name < n; });
    const bool found = it != s.listing.end() && it->name == name;
    if (size < 0) {
        if (found) s.listing.erase(it);
    } else if (found) {
        it->size = static_cast<uint64_t>(size);
    } else {
        s.listing.insert(it, StoredFile{name, static_cast<uint64_t>(size)});
    }
}

uint64_t UsedBytes() {
    uint64_t used = 0;
    for (const StoredFile& file : Listing()) used += file.size;
    return used;
}

enum class StepOutcome { Go, Fail, CutBefore, CutAfter, FlushFails, CloseFails };

// Counts one step on disk and answers the fault armed for it; a cut stops every later change.
StepOutcome TakeStep(SteamTest::StorageStep kind) {
    Services& s = S();
    const auto index = static_cast<int32_t>(s.steps.size());
    s.steps.push_back(kind);
    if (index != s.faultStep) return StepOutcome::Go;
    switch (s.fault) {
        case SteamTest::StorageFault::Fail:
            return StepOutcome::Fail;
        case SteamTest::StorageFault::CutBefore:
            s.cutOff = true;
            return StepOutcome::CutBefore;
        case SteamTest::StorageFault::CutAfter:
            s.cutOff = true;
            return StepOutcome::CutAfter;
        case SteamTest::StorageFault::FlushFails:
            return StepOutcome::FlushFails;
        case SteamTest::StorageFault::CloseFails:
            return StepOutcome::CloseFails;
    }
    return StepOutcome::Go;
}

Internal::DiskRefusal RefusalOf(StepOutcome outcome) {
    if (outcome == StepOutcome::FlushFails) return Internal::DiskRefusal::Flush;
    if (outcome == StepOutcome::CloseFails) return Internal::DiskRefusal::Close;
    return Internal::DiskRefusal::None;
}

// A change of a folder's entries (a rename into it, a removal) is durable only once the folder
// itself is flushed; the change has taken effect either way.
bool SyncChangedFolder(const fs::path& path, StepOutcome outcome) {
    return Internal::SyncFolder(path.parent_path(), RefusalOf(outcome));
}

// The disk's free space after a file of `oldSize` bytes is replaced by one of `newSize` (or
// removed, newSize 0).
void AccountDisk(uint64_t oldSize, uint64_t newSize) {
    Services& s = S();
    if (s.diskFree < 0) return;
    s.diskFree += static_cast<int64_t>(oldSize) - static_cast<int64_t>(newSize);
    if (s.diskFree < 0) s.diskFree = 0;
}

}  // namespace

// ---- user ----
uint64_t ISteamUser::GetSteamID() {
    return S().steamId;
}
bool ISteamUser::BLoggedOn() {
    return S().loggedOn;
}
bool ISteamUser::GetUserDataFolder(char* buffer, int32_t size) {
    const std::string folder = (DataRoot() / "local").string();
    if (buffer == nullptr || size <= 0 || folder.size() + 1 > static_cast<size_t>(size)) {
        return false;
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

// ---- friends ----
const char* ISteamFriends::GetPersonaName() {
    return S().personaName.c_str();
}
void ISteamFriends::ActivateGameOverlay(const char* dialog) {
    S().overlayLog.push_back(dialog != nullptr ? dialog : "");
}
void ISteamFriends::ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) {
    S().overlayLog.push_back(std::string(dialog != nullptr ? dialog : "") + ":" +
                             std::to_string(steamId));
}
bool ISteamFriends::SetRichPresence(const char* key, const char* value) {
    if (key == nullptr) return false;
    ++S().richPresenceCalls;
    S().richPresence[key] = value != nullptr ? value : "";
    return true;
}

// ---- matchmaking ----
const char* ISteamMatchmaking::GetLobbyData(uint64_t lobbyId, const char* key) {
    auto it = S().lobbies.find(lobbyId);
    if (it == S().lobbies.end() || !it->second.delivered || key == nullptr) return "";
    auto value = it->second.data.find(key);
    return value == it->second.data.end() ? "" : value->second.c_str();
}
bool ISteamMatchmaking::RequestLobbyData(uint64_t lobbyId) {
    auto it = S().lobbies.find(lobbyId);
    if (it == S().lobbies.end()) return false;
    ++it->second.requests;
    return true;
}
uint64_t ISteamMatchmaking::GetLobbyOwner(uint64_t lobbyId) {
    auto it = S().lobbies.find(lobbyId);
    if (it == S().lobbies.end() || !it->second.delivered) return 0;
    return it->second.owner;
}

// ---- apps ----
const char* ISteamApps::GetCurrentGameLanguage() {
    // Whole-program runs choose the client's language through the environment.
    if (!S().languageSet) {
        const char* value = std::getenv("PRELK_STEAM_LANGUAGE");
        if (value != nullptr && value[0] != '\0') return value;
    }
    return S().language.c_str();
}

// ---- utilities ----
uint32_t ISteamUtils::GetAppID() {
    return S().appId;
}
bool ISteamUtils::ShowGamepadTextInput(int32_t inputMode, int32_t lineMode, const char* description,
                                       uint32_t maxLength, const char* existingText) {
    GamepadTextOverlay& overlay = GamepadTextOverlay::Get();
    const bool bigPicture = overlay.IsBigPicture();
    if (!S().gamepadTextAvailable && !bigPicture) return false;
    S().gamepadRequests.push_back(SteamTest::GamepadTextRequest{
        inputMode, lineMode, description != nullptr ? description : "", maxLength});
    S().enteredText.clear();
    // The big-picture client shows its entry; otherwise a test ends it.
    if (bigPicture)
        return overlay.Show(description != nullptr ? description : "", maxLength,
                            existingText != nullptr ? existingText : "");
    return true;
}
void SetEnteredGamepadText(const std::string& text) {
    S().enteredText = text;
}
uint32_t ISteamUtils::GetEnteredGamepadTextLength() {
    return static_cast<uint32_t>(S().enteredText.size() + 1);
}
bool ISteamUtils::GetEnteredGamepadTextInput(char* text, uint32_t size) {
    if (text == nullptr || size < S().enteredText.size() + 1) return false;
    std::memcpy(text, S().enteredText.c_str(), S().enteredText.size() + 1);
    return true;
}

// ---- user statistics ----
bool ISteamUserStats::RequestCurrentStats() {
    if (!S().loggedOn) return false;
    ++S().requestStatsCount;
    UserStatsReceived_t payload{};
    payload.gameId = GameId();
    payload.result = S().statsRequestResult;
    payload.steamIdUser = S().steamId;
    SteamTest::PostCallback(kUserStatsReceived, &payload, sizeof payload);
    return true;
}
bool ISteamUserStats::GetAchievement(const char* name, bool* achieved) {
    if (name == nullptr || achieved == nullptr) return false;
    auto it = S().achievements.find(name);
    *achieved = it != S().achievements.end() && it->second;
    return true;
}
bool ISteamUserStats::SetAchievement(const char* name) {
    if (name == nullptr) return false;
    bool& state = S().achievements[name];
    if (!state) S().unlockedSinceStore.insert(name);
    state = true;
    return true;
}
bool ISteamUserStats::ClearAchievement(const char* name) {
    if (name == nullptr) return false;
    S().achievements[name] = false;
    S().unlockedSinceStore.erase(name);
    return true;
}
bool ISteamUserStats::StoreStats() {
    ++S().storeStatsCount;
    if (!S().storeAnswer) return false;
    UserStatsStored_t stored{};
    stored.gameId = GameId();
    stored.result = S().storedResult;
    SteamTest::PostCallback(kUserStatsStored, &stored, sizeof stored);
    for (const std::string& name : S().unlockedSinceStore) {
        UserAchievementStored_t a{};
        a.gameId = GameId();
        std::snprintf(a.achievementName, sizeof a.achievementName, "%s", name.c_str());
        SteamTest::PostCallback(kUserAchievementStored, &a, sizeof a);
    }
    S().unlockedSinceStore.clear();
    return true;
}
const char* ISteamUserStats::GetAchievementDisplayAttribute(const char* name, const char* key) {
    static std::string answer;
    answer.clear();
    if (name == nullptr || key == nullptr) return "";
    if (std::strcmp(key, "name") == 0) answer = std::string("Name of ") + name;
    if (std::strcmp(key, "desc") == 0) answer = std::string("Description of ") + name;
    return answer.c_str();
}

// ---- remote storage ----
bool ISteamRemoteStorage::FileWrite(const char* name, const void* data, int32_t size) {
    // A refusal leaves the system's reason in errno, as the file calls under it do.
    auto refuse = [](int error) {
        errno = error;
        return false;
    };
    const fs::path path = RemotePath(name);
    if (path.empty() || size < 0 || (data == nullptr && size > 0)) return refuse(EINVAL);
    Services& s = S();
    if (s.cutOff || s.okWrites == 0) return refuse(EIO);
    if (s.okWrites > 0) --s.okWrites;
    std::error_code ec;
    const uint64_t old = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (UsedBytes() - old + static_cast<uint64_t>(size) > s.quota) return refuse(EDQUOT);
    fs::create_directories(path.parent_path(), ec);
    if (ec) return refuse(ec.value());
    fs::path temp = path;
    temp += kWritingSuffix;
    StepOutcome write = TakeStep(SteamTest::StorageStep::Write);
    if (write == StepOutcome::Fail) return refuse(EIO);
    // A disk without room for the bytes loses them at the flush.
    if (write == StepOutcome::Go && s.diskFree >= 0 && size > s.diskFree) {
        write = StepOutcome::FlushFails;
    }
    // A write cut off in its middle leaves part of the bytes in the temporary file.
    const bool cut = write == StepOutcome::CutBefore || write == StepOutcome::CutAfter;
    const bool written =
        Internal::WriteFileDurably(temp, static_cast<const char*>(data),
                                   write == StepOutcome::CutBefore ? size / 2 : size,
                                   cut ? Internal::DiskRefusal::None : RefusalOf(write));
    if (cut) return refuse(EIO);
    if (!written) {
        const int error = errno;
        fs::remove(temp, ec);
        return refuse(error);
    }
    const StepOutcome rename = TakeStep(SteamTest::StorageStep::Rename);
    if (rename == StepOutcome::Fail) {
        fs::remove(temp, ec);
        return refuse(EIO);
    }
    if (rename == StepOutcome::CutBefore) return refuse(EIO);
    fs::rename(temp, path, ec);
    if (ec) {
        const int error = ec.value();
        fs::remove(temp, ec);
        return refuse(error);
    }
    Index(path, size);
    AccountDisk(old, static_cast<uint64_t>(size));
    if (rename == StepOutcome::CutAfter) return refuse(EIO);
    // The new bytes are in place; the answer says whether they are also sure to stay there.
    return SyncChangedFolder(path, rename) || refuse(errno != 0 ? errno : EIO);
}
int32_t ISteamRemoteStorage::FileRead(const char* name, void* data, int32_t size) {
    const fs::path path = RemotePath(name);
    if (path.empty() || data == nullptr || size <= 0) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    in.read(static_cast<char*>(data), size);
    return static_cast<int32_t>(in.gcount());
}
bool ISteamRemoteStorage::FileExists(const char* name) {
    const fs::path path = RemotePath(name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}
int32_t ISteamRemoteStorage::GetFileSize(const char* name) {
    if (!FileExists(name)) return 0;
    std::error_code ec;
    const uint64_t size = fs::file_size(RemotePath(name), ec);
    return ec || size > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(size);
}
bool ISteamRemoteStorage::FileDelete(const char* name) {
    const fs::path path = RemotePath(name);
    std::error_code ec;
    if (path.empty() || S().cutOff || !fs::is_regular_file(path, ec)) return false;
    uint64_t old = fs::file_size(path, ec);
    if (ec) old = 0;
    const StepOutcome step = TakeStep(SteamTest::StorageStep::Delete);
    if (step == StepOutcome::Fail || step == StepOutcome::CutBefore) return false;
    const bool removed = fs::remove(path, ec);
    if (!removed) return false;
    Index(path, -1);
    AccountDisk(old, 0);
    if (step == StepOutcome::CutAfter) return false;
    return SyncChangedFolder(path, step);
}
int32_t ISteamRemoteStorage::GetFileCount() {
    return static_cast<int32_t>(Listing().size());
}
const char* ISteamRemoteStorage::GetFileNameAndSize(int32_t index, int32_t* size) {
    const std::vector<StoredFile>& files = Listing();
    if (index < 0 || static_cast<size_t>(index) >= files.size()) return nullptr;
    const StoredFile& file = files[static_cast<size_t>(index)];
    if (size != nullptr) *size = file.size > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(file.size);
    S().listedName = file.name;
    return S().listedName.c_str();
}
bool ISteamRemoteStorage::GetQuota(uint64_t* totalBytes, uint64_t* availableBytes) {
    if (totalBytes == nullptr || availableBytes == nullptr) return false;
    const uint64_t used = UsedBytes();
    *totalBytes = S().quota;
    *availableBytes = used >= S().quota ? 0 : S().quota - used;
    return true;
}
bool ISteamRemoteStorage::IsCloudEnabledForAccount() {
    return S().cloudAccount;
}
bool ISteamRemoteStorage::IsCloudEnabledForApp() {
    return S().cloudApp;
}

ISteamUser* SteamUser() {
    return Up() && S().userAvailable ? &theUser : nullptr;
}
ISteamFriends* SteamFriends() {
    return Up() && S().friendsAvailable ? &theFriends : nullptr;
}
ISteamMatchmaking* SteamMatchmaking() {
    return Up() ? &theMatchmaking : nullptr;
}
ISteamApps* SteamApps() {
    return Up() ? &theApps : nullptr;
}
ISteamUserStats* SteamUserStats() {
    return Up() && S().statsAvailable ? &theUserStats : nullptr;
}
ISteamRemoteStorage* SteamRemoteStorage() {
    return Up() && S().storageAvailable ? &theRemoteStorage : nullptr;
}

namespace SteamTest {

void ResetServices() {
    S() = Services{};
    GamepadTextOverlay::Get().Reset();
}
void SetBigPicture(std::optional<bool> on) {
    GamepadTextOverlay::Get().SetBigPictureForTesting(on);
}
void SetLocalUser(uint64_t steamId, const std::string& personaName) {
    S().steamId = steamId;
    S().personaName = personaName;
}
void SetLoggedOn(bool loggedOn) {
    S().loggedOn = loggedOn;
}
void SetUserAvailable(bool available) {
    S().userAvailable = available;
}
void SetFriendsAvailable(bool available) {
    S().friendsAvailable = available;
}
void SetUserStatsAvailable(bool available) {
    S().statsAvailable = available;
}
void SetRemoteStorageAvailable(bool available) {
    S().storageAvailable = available;
}
void SetOverlayActive(bool active) {
    GameOverlayActivated_t payload{static_cast<uint8_t>(active ? 1 : 0)};
    PostCallback(kGameOverlayActivated, &payload, sizeof payload);
}
std::vector<std::string> GetOverlayLog() {
    return S().overlayLog;
}
std::map<std::string, std::string> GetRichPresence() {
    return S().richPresence;
}
int32_t GetRichPresenceCallCount() {
    return S().richPresenceCalls;
}
void AddLobby(uint64_t lobbyId, uint64_t ownerId, const std::map<std::string, std::string>& data) {
    Lobby& lobby = S().lobbies[lobbyId];
    lobby.owner = ownerId;
    lobby.data = data;
}
void DeliverLobbyData(uint64_t lobbyId) {
    auto it = S().lobbies.find(lobbyId);
    if (it == S().lobbies.end()) return;
    it->second.delivered = true;
    LobbyDataUpdate_t update{lobbyId, lobbyId, 1};
    PostCallback(kLobbyDataUpdate, &update, sizeof update);
}
int32_t GetLobbyDataRequestCount(uint64_t lobbyId) {
    auto it = S().lobbies.find(lobbyId);
    return it == S().lobbies.end() ? 0 : it->second.requests;
}
void SetAppId(uint32_t appId) {
    S().appId = appId;
}
void SetLanguage(const std::string& language) {
    S().languageSet = true;
    S().language = language;
}
void SetGamepadTextInputAvailable(bool available) {
    S().gamepadTextAvailable = available;
}
std::vector<GamepadTextRequest> GetGamepadTextRequests() {
    return S().gamepadRequests;
}
void DismissGamepadTextInput(bool submitted, const std::string& text) {
    S().enteredText = submitted ? text : std::string();
    GamepadTextInputDismissed_t payload{};
    payload.submitted = submitted;
    payload.submittedTextLength = static_cast<uint32_t>(S().enteredText.size());
    PostCallback(kGamepadTextInputDismissed, &payload, sizeof payload);
}
void SetStatsRequestResult(int32_t result) {
    S().statsRequestResult = result;
}
void SetStoreStatsAnswer(bool answer) {
    S().storeAnswer = answer;
}
void SetStoredResult(int32_t result) {
    S().storedResult = result;
}
void SetAchievementState(const std::string& name, bool achieved) {
    S().achievements[name] = achieved;
}
bool GetAchievementState(const std::string& name) {
    auto it = S().achievements.find(name);
    return it != S().achievements.end() && it->second;
}
int32_t GetRequestStatsCount() {
    return S().requestStatsCount;
}
int32_t GetStoreStatsCount() {
    return S().storeStatsCount;
}
void SetQuota(uint64_t totalBytes) {
    S().quota = totalBytes;
}
void SetCloudEnabled(bool forAccount, bool forApp) {
    S().cloudAccount = forAccount;
    S().cloudApp = forApp;
}
void FailWritesAfter(int32_t okWrites) {
    S().okWrites = okWrites;
}
void InjectStorageFault(int32_t step, StorageFault fault) {
    S().faultStep = step;
    S().fault = fault;
    S().steps.clear();
}
void SetDiskFreeBytes(int64_t bytes) {
    S().diskFree = bytes < 0 ? -1 : bytes;
}
void ClearStorageFaults() {
    S().faultStep = -1;
    S().cutOff = false;
    S().steps.clear();
}
int32_t GetStorageStepCount() {
    return static_cast<int32_t>(S().steps.size());
}
std::vector<StorageStep> GetStorageSteps() {
    return S().steps;
}
bool IsStorageCutOff() {
    return S().cutOff;
}
std::string GetRemoteFolder() {
    return RemoteRoot().string();
}

}  // namespace SteamTest

namespace Internal {

void StartRemoteStorage() {
    S().listingTaken = false;
    // Temporary files are only ever left by a write that was cut off; none is reused.
    std::error_code ec;
    if (!fs::exists(RemoteRoot(), ec)) return;
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(RemoteRoot(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && IsTemporaryName(it->path().filename().string())) {
            stale.push_back(it->path());
        }
    }
    for (const fs::path& path : stale) fs::remove(path, ec);
}

}  // namespace Internal

}  // namespace Prelk::Steam

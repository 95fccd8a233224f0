// The seven online services the game starts, pumps and stops every frame (state notifier,
// communication system, session system, stream holder, file spreading, statistics, player id
// resolver), the pending lobby join from the command line and the voice output pause. Only the
// operations the application layers use so far; each service counts its calls for inspection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk {

// Calls into the online services in the order they happened, for inspection (main thread).
// Nothing is recorded until someone asks for the log (this accessor, or PRELK_CALL_LOG=1 in the
// environment): a running game keeps no log, so a long run stays flat.
std::vector<std::string>& OnlineServicesCallLog();
// Switches recording on or off; the log itself is kept.
void SetOnlineServicesCallLogEnabled(bool on);
bool IsOnlineServicesCallLogEnabled();
// Appends one call when recording is on.
void RecordOnlineServiceCall(const char* service, const char* what);

// A service with a start, a per-frame update and an end.
class OnlineServiceBase {
public:
    explicit OnlineServiceBase(const char* name) : name_(name) {}
    virtual ~OnlineServiceBase() = default;
    void Initialize() {
        Log("Initialize");
        initialized_ = true;
    }
    void Update() {
        Log("Update");
        ++updates_;
    }
    void Finalize() {
        Log("Finalize");
        initialized_ = false;
    }
    bool IsInitialized() const { return initialized_; }
    uint64_t GetUpdateCount() const { return updates_; }

protected:
    void Log(const char* what) { RecordOnlineServiceCall(name_, what); }

private:
    const char* name_;
    bool initialized_ = false;
    uint64_t updates_ = 0;
};

namespace Comsys {
// Told when the player goes online or offline (main thread).
class IOnlineStateListener {
public:
    virtual void OnOnline() = 0;
    virtual void OnOffline() = 0;
    virtual void OnStateChanged(int32_t state) = 0;
    virtual ~IOnlineStateListener() = default;
};

// Watches whether the player is online, each update, and tells its listeners of a change.
class OnlineStateNotifier : public OnlineServiceBase {
public:
    OnlineStateNotifier() : OnlineServiceBase("OnlineStateNotifier") {}
    // A listener added while online hears OnOnline at once. Adding one twice keeps one entry.
    void AddListener(IOnlineStateListener* listener);
    void RemoveListener(IOnlineStateListener* listener);
    bool IsOnline() const { return online_; }
    // Records the state; a change is told to every listener.
    void SetOnline(bool online);
    // Update, then takes the platform's online state.
    void Poll();
    size_t GetListenerCount() const { return listeners_.size(); }

private:
    std::vector<IOnlineStateListener*> listeners_;
    bool online_ = false;
};
class CommSystem : public OnlineServiceBase {
public:
    CommSystem() : OnlineServiceBase("CommSystem") {}
    int32_t LateUpdate() {
        Log("LateUpdate");
        return 0;
    }
};
class StreamHolder_Win32 : public OnlineServiceBase {
public:
    StreamHolder_Win32() : OnlineServiceBase("StreamHolder") {}
};
OnlineStateNotifier* GetOnlineStateNotifier();
CommSystem* GetCommSystem();
StreamHolder_Win32* GetStreamHolder();
}  // namespace Comsys

namespace Ssnsys {
class SessionSystem : public OnlineServiceBase {
public:
    SessionSystem() : OnlineServiceBase("SessionSystem") {}
    // The service's update, then one frame of the sessions' and the lobby search's work.
    void Update();
    void LateUpdate() { Log("LateUpdate"); }
};
SessionSystem* GetSessionSystem();

class FileSpreadSystem : public OnlineServiceBase {
public:
    FileSpreadSystem() : OnlineServiceBase("FileSpreadSystem") {}
    static FileSpreadSystem* GetInstance();
    // Stores what the peers have sent; nothing is received offline yet, so nothing to store.
    void SaveReceived() {}
};
class Stats_Steam : public OnlineServiceBase {
public:
    Stats_Steam() : OnlineServiceBase("Stats_Steam") {}
    static Stats_Steam* GetInstance();
};

// The pending invitation, shared by the sessions and the start-up code: the accepted lobby with
// its inviter, and the lobby requested from the platform (waiting for its data) with its inviter.
// The lobby to join once the game is up (from "+connect_lobby", whose inviter is 1): the lobby's
// two words and the inviter's two words; (0, 0, 0, 0) clears it.
void SetLobbyToJoin(uint32_t lobbyLow, uint32_t lobbyHigh, int32_t inviterLow, int32_t inviterHigh);
bool HasLobbyToJoin();
uint64_t GetLobbyToJoin();
// The inviter's low word, as given.
int32_t GetLobbyToJoinFlag();
uint64_t GetInviterId();
// Asks for the lobby's data from the platform: the lobby waits unless it is 0 (which clears the
// request).
void SetRequestedLobby(uint64_t lobbyId, uint64_t inviterId);
uint64_t GetRequestedLobby();
bool IsRequestedLobbyWaiting();

// The voice processor of the active session; null while no session with voice exists.
class VoiceChatEngine {
public:
    static VoiceChatEngine* GetActive();
    // Silences voice playback (and sending) while paused.
    void SetOutputPaused(int32_t paused) { outputPaused_ = paused; }
    int32_t IsOutputPaused() const { return outputPaused_; }

private:
    int32_t outputPaused_ = 0;
};
}  // namespace Ssnsys

namespace NetUtil {
// The player's region as the online services know it; -1 while it is not known (the regions
// are not resolved yet, so it stays -1).
int32_t GetLocalRegion();

class PUIDResolver : public OnlineServiceBase {
public:
    PUIDResolver() : OnlineServiceBase("PUIDResolver") {}
    static PUIDResolver* GetInstance();
};
}  // namespace NetUtil

}  // namespace Prelk

// Online service singletons and the pending lobby join.
#include "online/online_services.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "online/session/session_holder.h"
#include "services/cs_sys.h"

namespace Prelk {

namespace {

// One vector for the whole process, built on first use. A reference handed out by
// OnlineServicesCallLog stays valid and sees later entries.
std::vector<std::string>& CallLogStore() {
    static std::vector<std::string> log;
    return log;
}

// The environment is read once, on the first call, and only the exact value "1" switches recording
// on. After that the switch changes through the returned reference alone.
bool& CallLogOn() {
    static bool on = [] {
        const char* value = std::getenv("PRELK_CALL_LOG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return on;
}

}  // namespace

std::vector<std::string>& OnlineServicesCallLog() {
    CallLogOn() = true;
    return CallLogStore();
}

void SetOnlineServicesCallLogEnabled(bool on) {
    CallLogOn() = on;
}

bool IsOnlineServicesCallLogEnabled() {
    return CallLogOn();
}

// The log has no upper bound: while recording is on it grows with each call until its holder
// clears it.
void RecordOnlineServiceCall(const char* service, const char* what) {
    if (!CallLogOn()) return;
    CallLogStore().push_back(std::string(service) + "." + what);
}

namespace Comsys {
// Listeners are held as plain pointers and not owned, so one must be removed before it is
// destroyed. It is stored before it is told, which lets it remove itself from within OnOnline.
void OnlineStateNotifier::AddListener(IOnlineStateListener* listener) {
    if (listener == nullptr ||
        std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.push_back(listener);
    if (online_) listener->OnOnline();
}

void OnlineStateNotifier::RemoveListener(IOnlineStateListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener),
                     listeners_.end());
}

// The state is stored before anyone is told, so a listener added during the round learns the new
// state from AddListener. It is not in the copy and so is not told twice.
void OnlineStateNotifier::SetOnline(bool online) {
    if (online == online_) return;
    online_ = online;
    // A copy: a listener may leave while it is told.
    const std::vector<IOnlineStateListener*> told = listeners_;
    for (IOnlineStateListener* listener : told) {
        // The copy may still name a listener that an earlier one has just removed and perhaps
        // destroyed, so the live list decides before the pointer is used.
        if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) continue;
        if (online)
            listener->OnOnline();
        else
            listener->OnOffline();
    }
}

void OnlineStateNotifier::Poll() {
    Update();
    SetOnline(CsSys::IsOnline() != 0);
}

OnlineStateNotifier* GetOnlineStateNotifier() {
    static OnlineStateNotifier instance;
    return &instance;
}
CommSystem* GetCommSystem() {
    static CommSystem instance;
    return &instance;
}
StreamHolder_Win32* GetStreamHolder() {
    static StreamHolder_Win32 instance;
    return &instance;
}
}  // namespace Comsys

namespace Ssnsys {

// Hides the base's Update, which is not virtual: a call through an OnlineServiceBase pointer would
// log and count but not run the sessions.
void SessionSystem::Update() {
    OnlineServiceBase::Update();
    UpdateSessions();
}

SessionSystem* GetSessionSystem() {
    static SessionSystem instance;
    return &instance;
}
FileSpreadSystem* FileSpreadSystem::GetInstance() {
    static FileSpreadSystem instance;
    return &instance;
}
Stats_Steam* Stats_Steam::GetInstance() {
    static Stats_Steam instance;
    return &instance;
}

namespace {
uint64_t lobbyToJoin = 0;
// Written by both SetLobbyToJoin and SetRequestedLobby, so it holds the inviter from whichever ran
// last.
uint64_t inviter = 0;
uint64_t requestedLobby = 0;
bool requestedLobbyWaiting = false;
}  // namespace

void SetLobbyToJoin(uint32_t lobbyLow, uint32_t lobbyHigh, int32_t inviterLow,
                    int32_t inviterHigh) {
    // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High word 2 and low
    // word 5 give 0x0000000200000005.
    lobbyToJoin = (static_cast<uint64_t>(lobbyHigh) << 32) | lobbyLow;
    // The signed words pass through uint32_t first; otherwise a low word of -1 would sign-extend
    // and overwrite the high half with ones.
    inviter = (static_cast<uint64_t>(static_cast<uint32_t>(inviterHigh)) << 32) |
              static_cast<uint32_t>(inviterLow);
}
bool HasLobbyToJoin() {
    return lobbyToJoin != 0;
}
uint64_t GetLobbyToJoin() {
    return lobbyToJoin;
}
int32_t GetLobbyToJoinFlag() {
    return static_cast<int32_t>(static_cast<uint32_t>(inviter));
}
uint64_t GetInviterId() {
    return inviter;
}
void SetRequestedLobby(uint64_t lobbyId, uint64_t inviterId) {
    requestedLobby = lobbyId;
    inviter = inviterId;
    requestedLobbyWaiting = lobbyId != 0;
}
uint64_t GetRequestedLobby() {
    return requestedLobby;
}
bool IsRequestedLobbyWaiting() {
    return requestedLobbyWaiting;
}

VoiceChatEngine* VoiceChatEngine::GetActive() {
    return nullptr;
}

}  // namespace Ssnsys

namespace NetUtil {
PUIDResolver* PUIDResolver::GetInstance() {
    static PUIDResolver instance;
    return &instance;
}
int32_t GetLocalRegion() {
    return -1;
}
}  // namespace NetUtil

}  // namespace Prelk

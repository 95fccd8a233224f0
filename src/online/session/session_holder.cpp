// The in-process sessions, their holder and the lobby search.
#include "online/session/session_holder.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace Prelk::Ssnsys {
namespace {

// The attributes' mode of a team battle lobby, whose member value is 4.
constexpr int32_t kTeamBattleLobbyMode = 2;

// The state shared by the whole program: the embedded holder and finder, the optional override,
// and the script that both Session and SessionFinder consult while they run. The environment
// variable is read once, when this object is built; later changes to it have no effect.
struct Sessions {
    SessionHolder holder;
    SessionFinder finder;
    ISessionHolder* override = nullptr;
    SessionScript script = SessionScriptFromEnvironment(std::getenv(kSessionLobbiesVariable));
};

// The lobby ids of the matching lobbies: apart from any a test lists, one set per search.
constexpr uint64_t kMatchingLobbyIds = 0x5C00000000000000ull;

// Built on first use, so callers need no start-up order among static objects.
Sessions& sessions() {
    static Sessions instance;
    return instance;
}

// The session a holder without sessions answers with: idle, no members.
Session& IdleSession() {
    // Index -1 sets it apart from the guest (0) and the host (1). All holders without a session
    // share this one object.
    static Session idle(-1);
    return idle;
}

}  // namespace

// ---- ISessionHolder's defaults: a holder that keeps no sessions ----

ISession* ISessionHolder::GetSession() {
    return &IdleSession();
}

ISession* ISessionHolder::CreateSession(const SessionAttributesEx&) {
    return GetSession();
}

ISession* ISessionHolder::JoinSession(const SessionJoinInfo&) {
    return GetSession();
}

ISession* ISessionHolder::LeaveSession() {
    return GetSession();
}

// ---- Session ----

bool Session::IsFull() const {
    const int32_t mode = attributes_.mode;
    // Only the modes for ranked match, team battle and tournament count as match lobbies; in the
    // other modes a lobby never reports itself full.
    return host_ && (mode == 0 || mode == 2 || mode == 4) && members_ >= slots_;
}

// The last error is deliberately not among the fields reset, since a failed join clears the
// session and its error has to remain readable afterwards.
void Session::Clear() {
    state_ = kSessionIdle;
    framesLeft_ = 0;
    host_ = false;
    joinable_ = false;
    migration_ = false;
    listening_ = false;
    met_ = false;
    members_ = 0;
    slots_ = 0;
    attributes_ = SessionAttributes{};
}

void Session::Create(const SessionAttributesEx& attributes) {
    // A failed create is not idle either, so Leave has to be called before the next attempt.
    if (state_ != kSessionIdle || IsBusy()) return;
    Clear();
    // Only the base attributes are copied here; the extra result count is kept separately as the
    // number of slots.
    attributes_ = attributes;
    slots_ = attributes.resultCount;
    state_ = kSessionCreating;
    // At least one frame, because Step ignores a counter of 0 and the session would stay in the
    // creating state for good.
    framesLeft_ = sessions().script.createFrames > 0 ? sessions().script.createFrames : 1;
}

void Session::Join(const SessionJoinInfo& target) {
    if (state_ != kSessionIdle || IsBusy()) return;
    Clear();
    attributes_ = target.room.attributes;
    // The joiner's own values go with it.
    attributes_.points[1] = target.points[1];
    attributes_.points[2] = target.points[2];
    attributes_.extraValue = target.extraValue;
    attributes_.level = target.level;
    attributes_.value60 = target.value60;
    members_ = target.room.members;
    state_ = kSessionJoining;
    // The outcome is fixed when the join starts, so changing the script while it runs affects only
    // later joins. A create, in contrast, looks up its outcome in the final Step.
    joinSucceeds_ = sessions().script.joinSucceeds;
    framesLeft_ = sessions().script.joinFrames > 0 ? sessions().script.joinFrames : 1;
}

void Session::Leave() {
    if (state_ == kSessionIdle) return;
    Clear();
}

void Session::Step() {
    // With 2 frames, the first call lowers the counter to 1 and returns, and the second reaches 0
    // and finishes the work. Without work in progress, nothing happens.
    if (framesLeft_ <= 0 || --framesLeft_ > 0) return;
    if (state_ == kSessionCreating && !sessions().script.createSucceeds) {
        state_ = kSessionCreateFailed;
        lastError_ = 1;
    } else if (state_ == kSessionCreating) {
        state_ = kSessionInLobby;
        host_ = true;
        members_ = 1;
        joinable_ = false;
        listening_ = true;
    } else if (state_ == kSessionJoining) {
        if (joinSucceeds_) {
            state_ = kSessionInLobby;
            // Counts the joiner on top of the room's members: a room held by its host alone goes
            // from 1 to 2, which also sets the meeting flag.
            members_ += 1;
            // The lobby's host calls the match as soon as a challenger is in.
            met_ = members_ >= 2;
        } else {
            Clear();
            lastError_ = 2;
        }
    }
}

void Session::AddRemoteMember() {
    if (state_ == kSessionInLobby) ++members_;
}

void Session::RemoveRemoteMember() {
    // The last member is the local player, who goes only through Leave.
    if (state_ == kSessionInLobby && members_ > 1) --members_;
}

// ---- SessionHolder ----

ISession* SessionHolder::GetSession() {
    if (current_ == 0) return &guest_;
    if (current_ == 1) return &host_;
    return &IdleSession();
}

ISession* SessionHolder::CreateSession(const SessionAttributesEx& attributes) {
    // The host session becomes current even when Create ignores the request because that session
    // is not idle.
    current_ = 1;
    host_.Create(attributes);
    return &host_;
}

ISession* SessionHolder::JoinSession(const SessionJoinInfo& target) {
    current_ = 0;
    guest_.Join(target);
    return &guest_;
}

ISession* SessionHolder::LeaveSession() {
    // The choice of current session does not change here, so the caller can go on watching the
    // session it has just left.
    ISession* session = GetSession();
    if (current_ == 0) guest_.Leave();
    if (current_ == 1) host_.Leave();
    return session;
}

void SessionHolder::LeaveAllSessions() {
    guest_.Leave();
    host_.Leave();
    current_ = -1;
    ++leaveAllCount_;
}

bool SessionHolder::IsAnySessionActive() {
    return guest_.GetState() != kSessionIdle || host_.GetState() != kSessionIdle;
}

void SessionHolder::Update() {
    // The state is taken before the steps so that the moment of entering the lobby can be
    // recognised. Until then the hosted lobby stays open beside the running join, and a failed
    // join leaves it untouched.
    const int32_t joining = guest_.GetState();
    guest_.Step();
    host_.Step();
    // Once the player has joined someone else's lobby, the lobby it hosted is left.
    if (joining == kSessionJoining && guest_.GetState() == kSessionInLobby) host_.Leave();
}

// ---- SessionFinder ----

void SessionFinder::Search(const SessionAttributesEx& attributes) {
    lastSearch_ = attributes;
    results_.clear();
    ++searches_;
    framesLeft_ = sessions().script.searchFrames > 0 ? sessions().script.searchFrames : 1;
}

const Room* SessionFinder::GetResult(int32_t index) {
    if (index < 0 || index >= GetResultCount()) return nullptr;
    // Points into the result list, so it must not be kept across a new search, ClearResults or an
    // Update that adds rooms.
    return &results_[static_cast<size_t>(index)];
}

void SessionFinder::Update() {
    if (framesLeft_ <= 0 || --framesLeft_ > 0) return;
    const std::vector<Room>& found = sessions().script.lobbies;
    // The search's own result count limits the scripted and the generated lobbies together; 0 or a
    // negative number keeps none. Scripted ones come first, so with a limit of 3 and two of them,
    // one generated lobby fits.
    const int32_t keep = lastSearch_.resultCount > 0 ? lastSearch_.resultCount : 0;
    for (const Room& room : found) {
        if (static_cast<int32_t>(results_.size()) >= keep) break;
        results_.push_back(room);
    }
    for (int32_t i = 0; i < sessions().script.matchingLobbies; ++i) {
        if (static_cast<int32_t>(results_.size()) >= keep) break;
        Room room;
        // Each search gets its own block of 8 ids, so a room from an earlier search is not
        // mistaken for a new one. The third lobby of the second search has the offset 2 * 8 + 2 =
        // 18.
        room.lobbyId = kMatchingLobbyIds + static_cast<uint64_t>(searches_) * kMaxMatchingLobbies +
                       static_cast<uint64_t>(i);
        room.attributes = lastSearch_;
        room.members = 1;
        room.memberValue = lastSearch_.mode == kTeamBattleLobbyMode ? 4 : 2;
        results_.push_back(room);
    }
}

// ---- access ----

ISessionHolder* GetSessionHolder() {
    Sessions& s = sessions();
    return s.override != nullptr ? s.override : &s.holder;
}

ISessionFinder* GetSessionFinder() {
    return &sessions().finder;
}

// The holder is not owned and has to stay alive until it is replaced or null is set. The finder
// has no such switch.
void SetSessionHolderOverride(ISessionHolder* holder) {
    sessions().override = holder;
}

void UpdateSessions() {
    // The embedded objects advance even while an override is set.
    sessions().holder.Update();
    sessions().finder.Update();
}

SessionScript& GetSessionScript() {
    return sessions().script;
}

SessionScript SessionScriptFromEnvironment(const char* lobbies) {
    SessionScript script;
    // Asking for a leading digit rules out the empty string as well as the blanks and signs that
    // strtol would accept.
    if (lobbies == nullptr || *lobbies < '0' || *lobbies > '9') return script;
    char* end = nullptr;
    // strtol sets errno only on failure, so an older value would otherwise look like an overflow.
    errno = 0;
    const long count = std::strtol(lobbies, &end, 10);
    // The whole text has to be a number: "8" is taken, while "9" is too large and "3x" has a rest,
    // and both yield the default script.
    if (errno != 0 || *end != '\0' || count > kMaxMatchingLobbies) return script;
    script.matchingLobbies = static_cast<int32_t>(count);
    return script;
}

SessionHolder* GetEmbeddedSessionHolder() {
    return &sessions().holder;
}

SessionFinder* GetEmbeddedSessionFinder() {
    return &sessions().finder;
}

void ResetSessionsForTesting() {
    Sessions& s = sessions();
    s.holder.LeaveAllSessions();
    // A fresh finder: no search, no results, its count back at 0.
    s.finder = SessionFinder{};
    // This is the plain default and not the environment's script, so tests behave the same
    // whatever the variable holds.
    s.script = SessionScript{};
}

}  // namespace Prelk::Ssnsys

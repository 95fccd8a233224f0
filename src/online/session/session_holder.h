// The session holder, its sessions and the session finder: the only way scenes reach the online
// sessions and the lobby search. The sessions and the finder live in process for now: a created
// lobby opens after a few frames, a join ends after a few frames as scripted, a search finds the
// lobbies scripted for it, and remote members come and go when a test says so;
// nothing reaches the platform's lobbies yet. A whole-program run scripts its searches through
// the environment (kSessionLobbiesVariable). A holder override lets another holder stand in
// (the session system's own switch; tests use it to play a busy session).
#pragma once

#include <cstdint>
#include <vector>

namespace Prelk::Ssnsys {

// What a session is and what a search looks for.
struct SessionAttributes {
    int32_t mode = -1;  // 0 ranked match, 1 endless battle, 2 team battle, 3 online training,
                        // 4 tournament, 5 replay channel
    int32_t condition1 = 2;  // round time 0-2, 3 any
    int32_t condition2 = 1;  // round count 0-3, 4 any
    int32_t worldwide = 0;
    int32_t matchStyle = 2;  // 0 close points, 1 higher points, 2 no preference
    int32_t points[3] = {};  // per edition
    int32_t spare = 0;
    float extraValue = 0.0f;
    int32_t condition3 = 0;  // team battle 0-2, 3 any
    int32_t condition4 = 0;  // tournament 0-1, 2 any
    int32_t condition5 = 0;  // replay channel 0-6, 7 any
    int32_t edition = 0;     // 0-2, 3 the highest points
    int32_t level = 0;
    int16_t value60 = 0;  // the selected icon
    int8_t condition6 = 0;
    uint32_t flags = 0;
    int32_t condition7 = 0;
    int8_t condition8 = 2;
};

// The attributes with two words more: for a search the number of rooms kept and whether they
// are ranked by ping; for a created lobby its total and its private slot counts.
struct SessionAttributesEx : SessionAttributes {
    int32_t resultCount = 3;
    int32_t rankByPing = 0;
};

// A lobby a search found.
struct Room {
    uint64_t lobbyId = 0;
    SessionAttributes attributes;
    int32_t members = 1;
    // The lobby's member value: its slot count (2, or 4 for a team battle).
    int32_t memberValue = 2;
};

// What a join hands the session besides the room: the joiner's own values.
struct SessionJoinInfo {
    Room room;
    int32_t invited = 0;
    int32_t points[3] = {};
    float extraValue = 0.0f;
    int16_t value60 = 0;
    int32_t level = 0;
    int32_t edition = 0;
};

// Session states: idle, creating a lobby, in a lobby, leaving, joining.
inline constexpr int32_t kSessionIdle = 0;
inline constexpr int32_t kSessionCreating = 1;
inline constexpr int32_t kSessionInLobby = 2;
inline constexpr int32_t kSessionLeaving = 4;
inline constexpr int32_t kSessionJoining = 8;
// A create that failed: the session holds no lobby.
inline constexpr int32_t kSessionCreateFailed = 7;

class ISession {
public:
    virtual ~ISession() = default;
    virtual int32_t GetState() const = 0;
    virtual int32_t GetLastError() const = 0;
    // True while a create, join or leave runs.
    virtual bool IsBusy() const = 0;
    virtual bool IsHost() const = 0;
    virtual const SessionAttributes* GetAttributes() const = 0;
    virtual int32_t GetMemberCount() const = 0;
    // Host only: whether others may join the lobby.
    virtual void SetJoinable(bool joinable) = 0;
    virtual bool IsJoinable() const = 0;
    // Whether a lost host is replaced by another member.
    virtual void SetMigrationEnabled(bool enabled) = 0;
    virtual bool IsMigrationEnabled() const = 0;
    // Whether the session watches its members' connections.
    virtual void SetPeerListening(bool listening) = 0;
    virtual bool IsPeerListening() const = 0;
    // Host of a match lobby holding as many members as it has slots.
    virtual bool IsFull() const = 0;
    // Host only: tells every member to meet for the match.
    virtual void MeetToLobby() = 0;
    virtual bool HasMetToLobby() const = 0;
};

class ISessionHolder {
public:
    virtual ~ISessionHolder() = default;
    // The current session; an idle session without members while there is none. Never null.
    virtual ISession* GetSession();
    // The host session hosts a new lobby with the attributes; it becomes the current one.
    virtual ISession* CreateSession(const SessionAttributesEx& attributes);
    // The guest session joins the room; it becomes the current one.
    virtual ISession* JoinSession(const SessionJoinInfo& target);
    // The current session leaves its lobby; it stays the current one.
    virtual ISession* LeaveSession();
    // Stops message processing, leaves both sessions; no current session afterwards.
    virtual void LeaveAllSessions() = 0;
    // True while either session is not idle.
    virtual bool IsAnySessionActive() = 0;
};

class ISessionFinder {
public:
    virtual ~ISessionFinder() = default;
    // Starts a search for lobbies matching the attributes.
    virtual void Search(const SessionAttributesEx&) {}
    // Stops a running search.
    virtual void Cancel() = 0;
    // Empties the result list.
    virtual void ClearResults() = 0;
    virtual bool IsBusy() = 0;
    virtual int32_t GetResultCount() { return 0; }
    // Null outside the results.
    virtual const Room* GetResult(int32_t) { return nullptr; }
    // A long probe measures the rooms' owners longer before ranking them.
    virtual void SetLongProbe(bool) {}
};

// One in-process session: a lobby it hosts or joined, its members and flags.
class Session final : public ISession {
public:
    explicit Session(int32_t index) : index_(index) {}

    int32_t GetState() const override { return state_; }
    int32_t GetLastError() const override { return lastError_; }
    bool IsBusy() const override { return framesLeft_ > 0; }
    bool IsHost() const override { return host_; }
    const SessionAttributes* GetAttributes() const override { return &attributes_; }
    int32_t GetMemberCount() const override { return members_; }
    void SetJoinable(bool joinable) override {
        if (host_) joinable_ = joinable;
    }
    bool IsJoinable() const override { return joinable_; }
    void SetMigrationEnabled(bool enabled) override { migration_ = enabled; }
    bool IsMigrationEnabled() const override { return migration_; }
    void SetPeerListening(bool listening) override { listening_ = listening; }
    bool IsPeerListening() const override { return listening_; }
    bool IsFull() const override;
    void MeetToLobby() override {
        if (host_) met_ = true;
    }
    bool HasMetToLobby() const override { return met_; }

    int32_t GetIndex() const { return index_; }
    int32_t GetTotalSlots() const { return slots_; }
    // Only while idle; the lobby opens after the scripted frames.
    void Create(const SessionAttributesEx& attributes);
    // Only while idle; ends after the scripted frames in the lobby or, failed, idle again.
    void Join(const SessionJoinInfo& target);
    void Leave();
    // One frame of a create or join in progress.
    void Step();
    // A remote member enters or leaves the lobby (the test API's doing).
    void AddRemoteMember();
    void RemoveRemoteMember();

private:
    void Clear();

    int32_t index_;
    int32_t state_ = kSessionIdle;
    int32_t lastError_ = 0;
    int32_t framesLeft_ = 0;
    bool joinSucceeds_ = true;
    bool host_ = false;
    bool joinable_ = false;
    bool migration_ = false;
    bool listening_ = false;
    bool met_ = false;
    int32_t members_ = 0;
    int32_t slots_ = 0;
    SessionAttributes attributes_;
};

// The embedded holder: the guest session (0), the host session (1) and the current choice (-1
// none).
class SessionHolder final : public ISessionHolder {
public:
    ISession* GetSession() override;
    ISession* CreateSession(const SessionAttributesEx& attributes) override;
    ISession* JoinSession(const SessionJoinInfo& target) override;
    ISession* LeaveSession() override;
    void LeaveAllSessions() override;
    bool IsAnySessionActive() override;
    int32_t GetCurrentIndex() const { return current_; }
    uint32_t GetLeaveAllCount() const { return leaveAllCount_; }
    Session* GetGuestSession() { return &guest_; }
    Session* GetHostSession() { return &host_; }
    // One frame of both sessions' work; a completed join leaves the hosted lobby behind.
    void Update();

private:
    Session guest_{0};
    Session host_{1};
    int32_t current_ = -1;
    uint32_t leaveAllCount_ = 0;
};

// The embedded lobby search: busy for the scripted frames, then the scripted rooms.
class SessionFinder final : public ISessionFinder {
public:
    void Search(const SessionAttributesEx& attributes) override;
    void Cancel() override { framesLeft_ = 0; }
    void ClearResults() override {
        results_.clear();
        ++clearCount_;
    }
    bool IsBusy() override { return framesLeft_ > 0; }
    int32_t GetResultCount() override { return static_cast<int32_t>(results_.size()); }
    const Room* GetResult(int32_t index) override;
    void SetLongProbe(bool on) override { longProbe_ = on; }
    bool IsLongProbe() const { return longProbe_; }
    uint32_t GetClearCount() const { return clearCount_; }
    uint32_t GetSearchCount() const { return searches_; }
    const SessionAttributesEx& GetLastSearch() const { return lastSearch_; }
    // One frame of a search in progress.
    void Update();

private:
    std::vector<Room> results_;
    SessionAttributesEx lastSearch_;
    int32_t framesLeft_ = 0;
    uint32_t clearCount_ = 0;
    uint32_t searches_ = 0;
    bool longProbe_ = false;
};

// The override when one is set, else the embedded holder; never null.
ISessionHolder* GetSessionHolder();
ISessionFinder* GetSessionFinder();
// Null restores the embedded holder.
void SetSessionHolderOverride(ISessionHolder* holder);
// One frame of the embedded sessions' and finder's work (the session system's update).
void UpdateSessions();

// How the in-process sessions behave, for tests: the frames a create, a join
// and a search take, whether joins succeed, and the lobbies a search finds: the listed ones,
// then as many more as `matchingLobbies` says, each of the kind searched for and held by its
// host alone (joining one meets another player).
struct SessionScript {
    int32_t createFrames = 2;
    int32_t joinFrames = 2;
    bool joinSucceeds = true;
    bool createSucceeds = true;
    int32_t searchFrames = 2;
    std::vector<Room> lobbies;
    int32_t matchingLobbies = 0;
};
SessionScript& GetSessionScript();
// The variable whose whole number (0 to kMaxMatchingLobbies) is the matching lobbies every
// search of the program finds, so that a whole-program run meets another player; unset, or
// anything else, finds none.
inline constexpr const char* kSessionLobbiesVariable = "PRELK_SESSION_LOBBIES";
inline constexpr int32_t kMaxMatchingLobbies = 8;
// The script a program starts with for that variable's value (null: unset).
SessionScript SessionScriptFromEnvironment(const char* lobbies);
// The embedded holder and finder, whatever override is set.
SessionHolder* GetEmbeddedSessionHolder();
SessionFinder* GetEmbeddedSessionFinder();
// Everything back as at start: no sessions, no results, the default script.
void ResetSessionsForTesting();

}  // namespace Prelk::Ssnsys

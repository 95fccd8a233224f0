// The session holder and the session finder: the only way scenes reach the online sessions and
// the lobby search. The holder owns no platform sessions yet: with none active it answers "not
// busy", and leaving all sessions only drops the current choice. A holder override lets another
// holder stand in (the session system's own switch; tests use it to play a busy session).
#pragma once

#include <cstdint>

namespace Prelk::Ssnsys {

class ISessionHolder {
public:
    virtual ~ISessionHolder() = default;
    // Stops message processing, leaves both sessions; no current session afterwards.
    virtual void LeaveAllSessions() = 0;
    // True while either session is not idle.
    virtual bool IsAnySessionActive() = 0;
};

class ISessionFinder {
public:
    virtual ~ISessionFinder() = default;
    // Stops a running search.
    virtual void Cancel() = 0;
    // Empties the result list.
    virtual void ClearResults() = 0;
    virtual bool IsBusy() = 0;
};

// The embedded holder: the guest (0) and host (1) choice, -1 for none.
class SessionHolder final : public ISessionHolder {
public:
    void LeaveAllSessions() override {
        current_ = -1;
        ++leaveAllCount_;
    }
    bool IsAnySessionActive() override { return false; }
    int32_t GetCurrentIndex() const { return current_; }
    uint32_t GetLeaveAllCount() const { return leaveAllCount_; }

private:
    int32_t current_ = -1;
    uint32_t leaveAllCount_ = 0;
};

// The embedded lobby search: idle, with an empty result list.
class SessionFinder final : public ISessionFinder {
public:
    void Cancel() override { state_ = 0; }
    void ClearResults() override {
        resultCount_ = 0;
        ++clearCount_;
    }
    bool IsBusy() override { return state_ != 0; }
    uint32_t GetResultCount() const { return resultCount_; }
    uint32_t GetClearCount() const { return clearCount_; }

private:
    int32_t state_ = 0;
    uint32_t resultCount_ = 0;
    uint32_t clearCount_ = 0;
};

// The override when one is set, else the embedded holder; never null.
ISessionHolder* GetSessionHolder();
ISessionFinder* GetSessionFinder();
// Null restores the embedded holder.
void SetSessionHolderOverride(ISessionHolder* holder);

}  // namespace Prelk::Ssnsys

// The engine's worker thread: a body called again and again until it answers nonzero, optionally
// sleeping on a wake event before every call, stopped cooperatively from outside.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/em_sync.h"
#include "platform/thread.h"

namespace Prelk::Eva {

// Handed to the body on every call. Bodies finish soon after stopRequested becomes 1; the thread
// ends with exitCode.
struct EmThreadRunRecord {
    uintptr_t userValue = 0;
    std::atomic<int32_t> stopRequested{0};
    std::atomic<int32_t> exitCode{0};
};

class IEmThreadFunc {
public:
    // Nonzero ends the thread.
    virtual int32_t Run(EmThreadRunRecord* record) = 0;
    virtual ~IEmThreadFunc() = default;
};

// Binds an object and one of its member functions as a thread body.
template <class T>
class EmThreadFunc : public IEmThreadFunc {
public:
    using Member = int32_t (T::*)(EmThreadRunRecord*);
    EmThreadFunc(T* object, Member member) : object_(object), member_(member) {}
    int32_t Run(EmThreadRunRecord* record) override {
        if (object_ == nullptr || member_ == nullptr) return 1;
        return (object_->*member_)(record);
    }

private:
    T* object_;
    Member member_;
};

constexpr uint32_t kEmThreadFlagWaitForWake = 0x1;

struct EmThreadDesc {
    uint32_t flags = 0;             // kEmThreadFlagWaitForWake
    uint32_t reserved = 0;          // not read
    uint32_t stackSize = 0;         // 0: default
    IEmThreadFunc* body = nullptr;  // owned by the thread object once Start succeeds
    uintptr_t userValue = 0;
    int32_t priority = 0;        // a thread priority value (Afx::kThreadPriority...)
    const char* name = nullptr;  // thread name, or null
};

enum EmThreadState : int32_t {
    kEmThreadNotStarted = 0,
    kEmThreadRunning = 1,
    kEmThreadEnded = 2,
    kEmThreadWaiting = 3,
    kEmThreadStopping = 4,
};

class EmThread {
public:
    // An idle thread object (state 0), or null when out of memory. The source tag and line name
    // the caller for allocation tracking; the third argument is not used.
    static EmThread* Create(const char* sourceTag, int32_t line, int32_t unused = 0);

    virtual void Release();
    // Stops the thread first.
    virtual ~EmThread();
    // Stops a thread that may still run, then starts a new one; 1 started, 0 failed (null desc,
    // no body, or the thread could not be created; then the caller keeps the body).
    virtual int32_t Start(const EmThreadDesc* desc);
    // Requests the stop and wakes the thread until it has ended, then frees the handle, the wake
    // event and the body. Nothing in state 0; the object can be started again afterwards.
    virtual void Stop();
    virtual int32_t IsStopped() const;
    virtual int32_t GetState() const;
    virtual int32_t GetExitCode() const;
    virtual void Wake();
    virtual void RequestStop();

protected:
    EmThread() = default;

private:
    EmThread(const EmThread&) = delete;
    EmThread& operator=(const EmThread&) = delete;

    static uint32_t ThreadProc(void* object);

    Afx::ThreadHandle handle_ = nullptr;
    std::atomic<int32_t> state_{kEmThreadNotStarted};
    uint32_t flags_ = 0;
    EmEvent* wakeEvent_ = nullptr;
    IEmThreadFunc* body_ = nullptr;
    EmThreadRunRecord run_;
};

}  // namespace Prelk::Eva

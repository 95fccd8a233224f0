// Engine worker threads.
#include "engine/em_thread.h"

#include <new>
#include <thread>

namespace Prelk::Eva {

EmThread* EmThread::Create(const char* /*sourceTag*/, int32_t /*line*/, int32_t /*unused*/) {
    return new (std::nothrow) EmThread;
}

void EmThread::Release() {
    delete this;
}

EmThread::~EmThread() {
    Stop();
}

int32_t EmThread::Start(const EmThreadDesc* desc) {
    if (desc == nullptr) return 0;
    Stop();
    if (desc->body == nullptr) return 0;

    run_.userValue = desc->userValue;
    run_.stopRequested.store(0);
    run_.exitCode.store(0);
    // Everything the thread reads is in place before it can run; the state is set to running
    // before the start so that it cannot overwrite a state the new thread already wrote.
    flags_ = desc->flags;
    body_ = desc->body;
    if ((flags_ & kEmThreadFlagWaitForWake) != 0) {
        wakeEvent_ = new EmEvent;
        wakeEvent_->Create();
    }
    state_.store(kEmThreadRunning);

    Afx::ThreadStart start;
    start.name = desc->name;
    start.stackSize = desc->stackSize;
    start.priority = desc->priority;
    if (Afx::StartThread(start, &EmThread::ThreadProc, this, &handle_) != 0) {
        state_.store(kEmThreadNotStarted);
        delete wakeEvent_;
        wakeEvent_ = nullptr;
        body_ = nullptr;
        flags_ = 0;
        return 0;
    }
    return 1;
}

uint32_t EmThread::ThreadProc(void* object) {
    auto* self = static_cast<EmThread*>(object);
    for (;;) {
        if ((self->flags_ & kEmThreadFlagWaitForWake) != 0 && self->wakeEvent_ != nullptr) {
            self->state_.store(kEmThreadWaiting);
            self->wakeEvent_->WaitAndReset();  // one wake lets the body run once
        }
        self->state_.store(self->run_.stopRequested.load() != 0 ? kEmThreadStopping
                                                                : kEmThreadRunning);
        if (self->body_->Run(&self->run_) != 0) break;
    }
    // Read before the state says "ended": from then on the owner may free this object.
    const uint32_t code = static_cast<uint32_t>(self->run_.exitCode.load());
    self->state_.store(kEmThreadEnded);
    return code;
}

void EmThread::Stop() {
    if (state_.load() == kEmThreadNotStarted) return;
    RequestStop();
    // Keep waking: a thread waiting for its wake event must get as many calls as it needs to
    // see the stop request.
    while (state_.load() != kEmThreadEnded) {
        Wake();
        std::this_thread::yield();
    }
    if (handle_ != nullptr) {
        // The thread has ended its work; joining makes sure it has also left its procedure.
        Afx::JoinThread(handle_);
        Afx::CloseHandle(handle_);
        handle_ = nullptr;
    }
    if (wakeEvent_ != nullptr) {
        wakeEvent_->Close();
        delete wakeEvent_;
        wakeEvent_ = nullptr;
    }
    delete body_;
    body_ = nullptr;
}

int32_t EmThread::IsStopped() const {
    const int32_t state = state_.load();
    return state == kEmThreadNotStarted || state == kEmThreadEnded ? 1 : 0;
}

int32_t EmThread::GetState() const {
    return state_.load();
}

int32_t EmThread::GetExitCode() const {
    return run_.exitCode.load();
}

void EmThread::Wake() {
    if (wakeEvent_ != nullptr) wakeEvent_->Set();
}

void EmThread::RequestStop() {
    run_.stopRequested.store(1);
}

}  // namespace Prelk::Eva

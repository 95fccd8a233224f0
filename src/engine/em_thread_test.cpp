/*
 * Runs real engine threads and checks their states, their calls and how they stop. A worker
 * records what each body call saw and then signals an event; the tests wait on that event or poll
 * the thread's state before they read the records. Each worker is declared before the thread that
 * uses it, so the thread is destroyed, and thereby stopped, while its worker still exists.
 */
#include "engine/em_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/runnable.h"
#include "platform/thread.h"

namespace Prelk::Eva {
namespace {

// Spins (yielding) until the condition holds or a generous limit passes; no sleeping.
template <class Condition>
bool EventuallyTrue(Condition condition) {
    // The steady clock ignores changes of the system time; the limit turns a thread that never
    // gets there into a failed test instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::yield();
    }
    return true;
}

// A body that records its calls and signals an event after each one.
class Worker {
public:
    Worker() { ran.Create(); }

    int32_t Step(EmThreadRunRecord* record) {
        char buffer[16] = {};
        // Linux thread names hold 15 characters plus the terminator, which "Em Quick Thread" fills
        // exactly.
        pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
        name = buffer;
        userValue = record->userValue;
        ++calls;
        const bool stopping = record->stopRequested.load() != 0;
        if (stopping) {
            sawStop = true;
            // Set only on a stop request, so a thread that ended by itself keeps exit code 0.
            record->exitCode = 9;
        }
        // Signalled last, so whoever waits on the event finds the records of this call complete.
        ran.Set();
        return stopping || endAtOnce ? 1 : 0;
    }

    EmEvent ran;
    // Atomic because tests read it while the thread may still be running; name and userValue are
    // plain and need the event or the thread's end first.
    std::atomic<int> calls{0};
    std::atomic<bool> sawStop{false};
    bool endAtOnce = false;
    std::string name;
    uintptr_t userValue = 0;
};

EmThreadDesc DescFor(Worker* worker, uint32_t flags, const char* name) {
    EmThreadDesc desc;
    desc.flags = flags;
    // Once Start succeeds the thread object deletes this binding when it stops, so every run needs
    // a new one. The worker itself stays with the test.
    desc.body = new EmThreadFunc<Worker>(worker, &Worker::Step);
    desc.userValue = 0x1234;
    desc.priority = Afx::kThreadPriorityBelowNormal;
    desc.name = name;
    return desc;
}

struct ThreadDeleter {
    // Release deletes the object, and its destructor stops a thread that is still running.
    void operator()(EmThread* thread) const { thread->Release(); }
};
using ThreadPtr = std::unique_ptr<EmThread, ThreadDeleter>;

TEST(EmThread, StartWithoutDescOrBodyFails) {
    ThreadPtr thread(EmThread::Create(nullptr, -1));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetState(), kEmThreadNotStarted);
    EXPECT_EQ(thread->Start(nullptr), 0);
    EmThreadDesc desc;
    desc.name = "no body";
    EXPECT_EQ(thread->Start(&desc), 0);
    EXPECT_EQ(thread->GetState(), kEmThreadNotStarted);
    EXPECT_EQ(thread->IsStopped(), 1);
}

TEST(EmThread, BodyEndingAtOnceEndsTheThread) {
    Worker worker;
    worker.endAtOnce = true;
    ThreadPtr thread(EmThread::Create(nullptr, -1));
    EmThreadDesc desc = DescFor(&worker, 0, "Em Quick Thread");
    ASSERT_EQ(thread->Start(&desc), 1);
    // The ended state is stored after the last body call, so the worker's plain fields can be read
    // from here on.
    ASSERT_TRUE(EventuallyTrue([&] { return thread->GetState() == kEmThreadEnded; }));
    EXPECT_EQ(thread->IsStopped(), 1);
    EXPECT_EQ(thread->GetExitCode(), 0);
    EXPECT_EQ(worker.calls.load(), 1);
    EXPECT_EQ(worker.name, "Em Quick Thread");
    EXPECT_EQ(worker.userValue, 0x1234u);
    // On an ended thread Stop only joins and frees; the body is not called again.
    thread->Stop();
    EXPECT_EQ(worker.calls.load(), 1);
}

TEST(EmThread, WakeFlagRunsTheBodyOncePerWake) {
    Worker worker;
    ThreadPtr thread(EmThread::Create(nullptr, -1));
    EmThreadDesc desc = DescFor(&worker, kEmThreadFlagWaitForWake, "Em File Thread");
    ASSERT_EQ(thread->Start(&desc), 1);
    ASSERT_TRUE(EventuallyTrue([&] { return thread->GetState() == kEmThreadWaiting; }));
    // The thread waits before its first call too, so starting it alone runs nothing.
    EXPECT_EQ(worker.calls.load(), 0);
    EXPECT_EQ(thread->IsStopped(), 0);

    for (int i = 1; i <= 3; ++i) {
        thread->Wake();
        worker.ran.WaitAndReset();
        EXPECT_EQ(worker.calls.load(), i);
        // The state leaves "waiting" before the body is called. Seeing it again means that the
        // call has returned and the next wake begins a new one.
        ASSERT_TRUE(EventuallyTrue([&] { return thread->GetState() == kEmThreadWaiting; }));
    }

    // Stopping wakes the thread once more; that call sees the request and ends the thread.
    thread->Stop();
    // Three wakes plus the stopping call make four. Stop may wake more often, but the loop ends
    // with the first nonzero answer.
    EXPECT_EQ(worker.calls.load(), 4);
    EXPECT_TRUE(worker.sawStop.load());
    EXPECT_EQ(thread->GetState(), kEmThreadEnded);
    EXPECT_EQ(thread->GetExitCode(), 9);
    EXPECT_EQ(worker.name, "Em File Thread");
}

TEST(EmThread, StopIsHarmlessWhenNeverStartedOrRepeated) {
    ThreadPtr idle(EmThread::Create(nullptr, -1));
    idle->Stop();
    EXPECT_EQ(idle->GetState(), kEmThreadNotStarted);

    Worker worker;
    ThreadPtr thread(EmThread::Create(nullptr, -1));
    EmThreadDesc desc = DescFor(&worker, 0, "busy");
    ASSERT_EQ(thread->Start(&desc), 1);
    thread->Stop();
    // The second call finds the ended state and null pointers, so nothing is left to wait for or
    // free.
    thread->Stop();
    EXPECT_EQ(thread->IsStopped(), 1);
    // This body answers nonzero only after seeing the request, so the thread cannot have ended
    // without it.
    EXPECT_TRUE(worker.sawStop.load());
}

TEST(EmThread, CanBeStartedAgainAndStopsItsPreviousRun) {
    Worker first;
    Worker second;
    ThreadPtr thread(EmThread::Create(nullptr, -1));
    EmThreadDesc desc = DescFor(&first, kEmThreadFlagWaitForWake, "first");
    ASSERT_EQ(thread->Start(&desc), 1);
    desc = DescFor(&second, kEmThreadFlagWaitForWake, "second");
    ASSERT_EQ(thread->Start(&desc), 1);  // stops the first run
    // Start returns only after the first run has ended, so no wait is needed here.
    EXPECT_TRUE(first.sawStop.load());
    thread->Wake();
    second.ran.WaitAndReset();
    EXPECT_EQ(second.name, "second");
    // Start resets the stop request; left at 1 from the first run, it would end the second at its
    // first call.
    EXPECT_FALSE(second.sawStop.load());
    // Released while running: the destructor stops it.
}

TEST(EmThreadFunc, MissingObjectOrMemberEndsTheThread) {
    EmThreadRunRecord record;
    EmThreadFunc<Worker> noObject(nullptr, &Worker::Step);
    // An answer of 1 ends the thread's loop; 0 would have it call the empty binding forever.
    EXPECT_EQ(noObject.Run(&record), 1);
    Worker worker;
    EmThreadFunc<Worker> noMember(&worker, nullptr);
    EXPECT_EQ(noMember.Run(&record), 1);
    EXPECT_EQ(worker.calls.load(), 0);
}

class AddOne : public Afx::Runnable {
public:
    uint32_t Run(uintptr_t argument) override { return static_cast<uint32_t>(argument + 1); }
};

TEST(ThreadObjectEntry, RunsTheObjectWithItsArgumentAndEndsWithTheResult) {
    AddOne object;
    object.SetArgument(41);
    Afx::ThreadDesc desc;
    desc.name = "Runnable";
    Afx::ThreadHandle handle = nullptr;
    ASSERT_EQ(Afx::StartThread(desc, ThreadObjectEntry, &object, &handle), 0);
    // The object returns its argument plus one, 41 + 1, and joining hands that result back.
    EXPECT_EQ(Afx::JoinThread(handle), 42u);
    Afx::CloseHandle(handle);
}

}  // namespace
}  // namespace Prelk::Eva

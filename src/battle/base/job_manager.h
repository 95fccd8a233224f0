// The battle's job manager: small jobs of one frame run group by group on the worker threads
// and on the calling thread together. All jobs of a group run in parallel; a group starts only
// when every job of the previous one has finished. Without workers the same calls run every job
// on the caller in the same group order, so results never depend on the worker count as long
// as the jobs of one group do not depend on each other. A batch goes to the workers only when
// its work is worth waking them (JobBatchCosts); a cheaper one runs on the caller alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "battle/base/job_batch_costs.h"
#include "platform/thread.h"
#include "platform/wait_word.h"

namespace Prelk::Game::Battle {

class Job;

class IJobFunctor {
public:
    virtual ~IJobFunctor() = default;
    virtual void Run(Job* job) = 0;
    virtual bool IsValid() const = 0;
};

// An object and one of its member functions.
template <class T>
class JobFunctor final : public IJobFunctor {
public:
    using Method = void (T::*)(Job*);
    JobFunctor(T* object, Method method) : object_(object), method_(method) {}
    void Run(Job* job) override {
        if (IsValid()) (object_->*method_)(job);
    }
    bool IsValid() const override { return object_ != nullptr && method_ != nullptr; }

private:
    T* object_;
    Method method_;
};

inline constexpr int32_t kJobFree = -1;
inline constexpr int32_t kJobQueued = 0;
inline constexpr int32_t kJobRunning = 1;
inline constexpr int32_t kJobDone = 2;
inline constexpr int32_t kJobWorkerCaller = -1;
inline constexpr int32_t kJobWorkerIdle = -2;
// A wake-up and the cold caches of the worker that answers it cost a few tens of microseconds:
// batches cheaper than this stay on the caller.
inline constexpr int64_t kJobHandOffNanoseconds = 40000;

class Job {
public:
    Job() = default;
    // Deletes the functor.
    virtual ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // The caller sets these after PopJob. The job owns its functor (from the engine heap or
    // new) unless the caller clears `ownsFunctor`: a caller that queues the same work every
    // frame keeps its functors, made once, and lends them. Null or an invalid functor marks the
    // job done without running.
    IJobFunctor* functor = nullptr;
    void* work = nullptr;  // the job's work area, null when the pool has none
    int32_t group = 0;     // lower groups run first
    bool ownsFunctor = true;

    int32_t GetState() const { return state.load(std::memory_order_acquire); }
    int32_t GetWorker() const { return worker.load(std::memory_order_relaxed); }
    int32_t GetKeep() const { return keep; }

private:
    friend class JobManager;

    Job* prev = nullptr;
    Job* next = nullptr;
    // Written by the thread that runs the job; `state` last, so that the caller that reads it
    // done also sees everything the job wrote.
    std::atomic<int32_t> worker{kJobWorkerIdle};
    std::atomic<int32_t> state{kJobFree};
    int32_t keep = 0;
};

// The job object and its work area share one slot of the pool.
inline constexpr int32_t kJobObjectBytes = 64;
static_assert(sizeof(Job) <= kJobObjectBytes);

class JobManager {
public:
    // The battle's manager, built on first use.
    static JobManager* GetInstance();

    JobManager();
    virtual ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // 1, or 0 when already started. A negative capacity means 512, a negative work size 0.
    int32_t Start(int32_t workerCount, int32_t capacity, int32_t workBytes);
    // Ends and joins the workers, destroys every job and frees the pool; nothing when not
    // started.
    void Stop();

    // A free job, or null when all are in use.
    Job* PopJob();
    // Queues the job; a kept job (keep not 0) is queued again after every Execute.
    void AddJob(Job* job, int32_t keep);
    // Runs every queued job, group by group in ascending group order, and returns the number of
    // kept jobs. The main thread only.
    int32_t Execute();
    // The same with the groups in the order given; groups the order does not name run after
    // those it names, in ascending order.
    int32_t Execute(const int32_t* groupOrder, int32_t orderCount);

    bool IsStarted() const { return started_ != 0; }
    int32_t GetWorkerCount() const { return workerCount_; }
    int32_t GetCapacity() const { return capacity_; }
    int32_t GetPendingCount() const { return pendingCount_; }
    int32_t GetFreeCount() const { return capacity_ - freeIndex_; }
    int32_t GetCurrentGroup() const { return currentGroup_; }

    // The cost of caller time from which a batch is handed to the workers (see JobBatchCosts):
    // 0 hands every batch of several jobs off, a negative value keeps every batch on the caller.
    // It survives Stop and Start; the measured costs do not.
    void SetHandOffThreshold(int64_t nanoseconds) { costs_.SetThreshold(nanoseconds); }
    int64_t GetHandOffThreshold() const { return costs_.GetThreshold(); }
    const JobBatchCosts& GetBatchCosts() const { return costs_; }

private:
    struct Worker {
        JobManager* owner = nullptr;
        Afx::ThreadHandle thread = nullptr;
        int32_t index = 0;
        std::atomic<int32_t> state{0};  // 0 not started, 1 running, 2 ended
    };

    static uint32_t WorkerEntry(void* argument);
    void WorkerLoop(Worker* worker);
    // Publishes a new batch (or the stop) to the waiting workers, waking at most `helpers` of
    // them: one wake per batch.
    void Pulse(int32_t helpers);
    // Runs the next job of the batch not yet taken; false when there was none to take.
    bool RunOne(int32_t workerIndex);
    // Runs every job of the batch on the calling thread, in order.
    void RunAlone();
    // Cuts the leading run of one group off the pending list into the batch.
    void CutBatch();
    void ReleaseJob(Job* job);
    void SortPending(const int32_t* groupOrder, int32_t orderCount);
    // Unlinks the finished jobs of the batch: one-shot jobs go back to the pool, kept jobs to
    // the end of the kept list.
    void SweepBatch(Job** keptHead, Job** keptTail);
    static void Append(Job** head, Job** tail, Job* job);
    void ClearFields();

    Job* pendingHead_ = nullptr;
    Job* pendingTail_ = nullptr;
    Job* batchHead_ = nullptr;
    Job* batchTail_ = nullptr;
    std::atomic<Job*> nextToRun_{nullptr};
    std::vector<Worker*> workers_;
    void* jobBlock_ = nullptr;
    Job** freeStack_ = nullptr;
    int32_t freeIndex_ = 0;

    // The wake-up: every published batch bumps the counter and wakes the workers blocked on it
    // (one futex wait, no spinning while idle). A worker that was not yet waiting sees the
    // counter moved and does not block.
    Afx::WaitWord wakeGeneration_;
    JobBatchCosts costs_;

    int32_t started_ = 0;
    std::atomic<int32_t> batchActive_{0};
    std::atomic<int32_t> stopping_{0};
    int32_t workerCount_ = 0;
    int32_t pendingCount_ = 0;
    int32_t currentGroup_ = 0;
    int32_t capacity_ = 0;
    int32_t jobStride_ = 0;
    int32_t workBytes_ = 0;
};

}  // namespace Prelk::Game::Battle

// The battle's job manager.
#include "battle/base/job_manager.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "engine/em_heap.h"

namespace Prelk::Game::Battle {

namespace {
constexpr int32_t kDefaultCapacity = 512;

int64_t Nanoseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                since)
        .count();
}
}  // namespace

Job::~Job() {
    if (ownsFunctor) delete functor;
}

JobManager* JobManager::GetInstance() {
    static JobManager instance;
    return &instance;
}

JobManager::JobManager() {
    costs_.SetThreshold(kJobHandOffNanoseconds);
}

JobManager::~JobManager() {
    Stop();
}

void JobManager::ClearFields() {
    pendingHead_ = pendingTail_ = nullptr;
    batchHead_ = batchTail_ = nullptr;
    nextToRun_.store(nullptr);
    jobBlock_ = nullptr;
    freeStack_ = nullptr;
    freeIndex_ = 0;
    batchActive_.store(0);
    stopping_.store(0);
    workerCount_ = 0;
    pendingCount_ = 0;
    currentGroup_ = 0;
    capacity_ = 0;
    jobStride_ = 0;
    workBytes_ = 0;
    costs_.Clear();
}

int32_t JobManager::Start(int32_t workerCount, int32_t capacity, int32_t workBytes) {
    if (started_ != 0) return 0;
    ClearFields();
    workerCount_ = workerCount < 0 ? 0 : workerCount;
    capacity_ = capacity < 0 ? kDefaultCapacity : capacity;
    workBytes_ = workBytes < 0 ? 0 : workBytes;
    // The job object and its work area, 32-byte aligned.
    jobStride_ = (workBytes_ + kJobObjectBytes + 31) & ~31;

    const size_t jobBytes = static_cast<size_t>(jobStride_) * capacity_;
    const size_t blockBytes = (jobBytes + sizeof(Job*) * capacity_ + 63) & ~static_cast<size_t>(63);
    jobBlock_ = Eva::EmHeap::GetInstance()->Alloc(blockBytes, nullptr, -1);
    if (jobBlock_ == nullptr && blockBytes != 0) {
        ClearFields();
        return 0;
    }
    auto* base = static_cast<unsigned char*>(jobBlock_);
    freeStack_ = reinterpret_cast<Job**>(base + jobBytes);
    for (int32_t i = 0; i < capacity_; ++i) {
        unsigned char* slot = base + static_cast<size_t>(i) * jobStride_;
        Job* job = new (slot) Job();
        job->work = workBytes_ > 0 ? slot + kJobObjectBytes : nullptr;
        freeStack_[i] = job;
    }
    freeIndex_ = 0;

    for (int32_t i = 0; i < workerCount_; ++i) {
        auto* worker = new Worker();
        worker->owner = this;
        worker->index = i;
        char name[32];
        std::snprintf(name, sizeof(name), "Job Worker %d", i);
        Afx::ThreadStart start;
        start.name = name;
        if (Afx::StartThread(start, &JobManager::WorkerEntry, worker, &worker->thread) != 0) {
            delete worker;  // fewer workers: the caller runs more jobs itself
            continue;
        }
        workers_.push_back(worker);
    }
    workerCount_ = static_cast<int32_t>(workers_.size());
    started_ = 1;
    return 1;
}

void JobManager::Stop() {
    if (started_ == 0) return;
    stopping_.store(1);
    Pulse(workerCount_);
    for (Worker* worker : workers_) {
        Afx::JoinThread(worker->thread);
        Afx::CloseHandle(worker->thread);
        delete worker;
    }
    workers_.clear();
    auto* base = static_cast<unsigned char*>(jobBlock_);
    for (int32_t i = 0; i < capacity_; ++i)
        reinterpret_cast<Job*>(base + static_cast<size_t>(i) * jobStride_)->~Job();
    Eva::EmHeap::GetInstance()->Free(jobBlock_);
    ClearFields();
    started_ = 0;
}

uint32_t JobManager::WorkerEntry(void* argument) {
    auto* worker = static_cast<Worker*>(argument);
    worker->owner->WorkerLoop(worker);
    return 0;
}

void JobManager::WorkerLoop(Worker* worker) {
    worker->state.store(1);
    uint32_t seen = 0;  // the first pulse, also one sent before this thread waited, wakes it
    for (;;) {
        wakeGeneration_.WaitWhile(seen);
        seen = wakeGeneration_.Load();
        if (stopping_.load() != 0) break;
        // Help with the batch while it has jobs not yet taken, then block again: the caller
        // waits for the jobs taken here and publishes the next batch with the next pulse.
        while (batchActive_.load(std::memory_order_acquire) != 0 && RunOne(worker->index)) {
        }
    }
    worker->state.store(2);
}

void JobManager::Pulse(int32_t helpers) {
    wakeGeneration_.Add(1);
    // A worker woken for a batch whose jobs the others have already taken only costs a context
    // switch, so a small batch wakes as many workers as it has jobs beyond the caller's. A worker
    // not blocked at the moment sees the counter moved and helps anyway.
    wakeGeneration_.Wake(helpers >= workerCount_ ? -1 : helpers);
}

Job* JobManager::PopJob() {
    if (freeIndex_ >= capacity_) return nullptr;
    return freeStack_[freeIndex_++];
}

void JobManager::ReleaseJob(Job* job) {
    if (job->ownsFunctor) delete job->functor;
    job->functor = nullptr;
    job->ownsFunctor = true;
    job->prev = job->next = nullptr;
    job->group = 0;
    job->keep = 0;
    job->worker.store(kJobWorkerIdle, std::memory_order_relaxed);
    job->state.store(kJobFree, std::memory_order_relaxed);
    freeStack_[--freeIndex_] = job;
}

void JobManager::Append(Job** head, Job** tail, Job* job) {
    job->next = nullptr;
    job->prev = *tail;
    if (*tail != nullptr)
        (*tail)->next = job;
    else
        *head = job;
    *tail = job;
}

void JobManager::AddJob(Job* job, int32_t keep) {
    if (job == nullptr) return;
    job->state.store(kJobQueued, std::memory_order_relaxed);
    job->keep = keep;
    Append(&pendingHead_, &pendingTail_, job);
    ++pendingCount_;
}

void JobManager::SortPending(const int32_t* groupOrder, int32_t orderCount) {
    // The rank of a group: its place in the given order, else after all of those by value.
    auto rankLess = [&](const Job* a, const Job* b) {
        auto rank = [&](int32_t group) -> int64_t {
            for (int32_t i = 0; i < orderCount; ++i)
                if (groupOrder[i] == group) return i;
            return static_cast<int64_t>(orderCount) + (static_cast<int64_t>(group) - INT32_MIN);
        };
        return rank(a->group) < rank(b->group);
    };
    // A stable merge sort of the list: runs of width 1, 2, 4, ... are merged in place.
    if (pendingHead_ == nullptr) return;
    Job* list = pendingHead_;
    for (int32_t width = 1;; width *= 2) {
        Job* head = nullptr;
        Job* tail = nullptr;
        int32_t merges = 0;
        Job* p = list;
        while (p != nullptr) {
            ++merges;
            Job* q = p;
            int32_t pSize = 0;
            for (int32_t i = 0; i < width && q != nullptr; ++i, q = q->next) ++pSize;
            int32_t qSize = width;
            while (pSize > 0 || (qSize > 0 && q != nullptr)) {
                Job* take;
                // Equal ranks take from the left run first, which keeps the queueing order.
                if (pSize == 0) {
                    take = q;
                    q = q->next;
                    --qSize;
                } else if (qSize == 0 || q == nullptr || !rankLess(q, p)) {
                    take = p;
                    p = p->next;
                    --pSize;
                } else {
                    take = q;
                    q = q->next;
                    --qSize;
                }
                take->prev = tail;
                if (tail != nullptr)
                    tail->next = take;
                else
                    head = take;
                tail = take;
            }
            p = q;
        }
        tail->next = nullptr;
        list = head;
        if (merges <= 1) {
            pendingHead_ = head;
            pendingTail_ = tail;
            return;
        }
    }
}

void JobManager::SweepBatch(Job** keptHead, Job** keptTail) {
    Job* job = batchHead_;
    while (job != nullptr) {
        Job* following = job->next;
        if (job->state.load(std::memory_order_acquire) == kJobDone) {
            if (job->prev != nullptr)
                job->prev->next = job->next;
            else
                batchHead_ = job->next;
            if (job->next != nullptr)
                job->next->prev = job->prev;
            else
                batchTail_ = job->prev;
            if (job->keep != 0) {
                job->state.store(kJobQueued, std::memory_order_relaxed);
                Append(keptHead, keptTail, job);
            } else {
                ReleaseJob(job);
            }
        }
        job = following;
    }
}

bool JobManager::RunOne(int32_t workerIndex) {
    Job* job = nextToRun_.exchange(nullptr, std::memory_order_acq_rel);
    if (job == nullptr) return false;
    // Threads that come between the two exchanges find null and take nothing, so every job
    // goes to exactly one thread.
    nextToRun_.exchange(job->next, std::memory_order_acq_rel);
    job->worker.store(workerIndex, std::memory_order_relaxed);
    job->state.store(kJobRunning, std::memory_order_relaxed);
    if (job->functor != nullptr && job->functor->IsValid()) job->functor->Run(job);
    job->state.store(kJobDone, std::memory_order_release);
    return true;
}

void JobManager::RunAlone() {
    for (Job* job = batchHead_; job != nullptr; job = job->next) {
        currentGroup_ = job->group;
        job->worker.store(kJobWorkerCaller, std::memory_order_relaxed);
        job->state.store(kJobRunning, std::memory_order_relaxed);
        if (job->functor != nullptr && job->functor->IsValid()) job->functor->Run(job);
        job->state.store(kJobDone, std::memory_order_relaxed);
    }
}

void JobManager::CutBatch() {
    currentGroup_ = pendingHead_->group;
    Job* last = pendingHead_;
    while (last->next != nullptr && last->next->group == currentGroup_) last = last->next;
    batchHead_ = pendingHead_;
    batchTail_ = last;
    pendingHead_ = last->next;
    if (pendingHead_ != nullptr)
        pendingHead_->prev = nullptr;
    else
        pendingTail_ = nullptr;
    last->next = nullptr;
}

int32_t JobManager::Execute() {
    return Execute(nullptr, 0);
}

int32_t JobManager::Execute(const int32_t* groupOrder, int32_t orderCount) {
    if (groupOrder == nullptr) orderCount = 0;
    SortPending(groupOrder, orderCount);
    Job* keptHead = nullptr;
    Job* keptTail = nullptr;

    if (workerCount_ == 0) {
        batchHead_ = pendingHead_;
        batchTail_ = pendingTail_;
        pendingHead_ = pendingTail_ = nullptr;
        RunAlone();
        SweepBatch(&keptHead, &keptTail);
        currentGroup_ = 0;
    } else {
        while (pendingHead_ != nullptr) {
            CutBatch();
            // A batch of one job is the caller's; a batch of several runs as its group's costs
            // say (see JobBatchCosts), timed when the costs ask for it.
            const JobBatchPlan plan = batchHead_ == batchTail_ ? JobBatchPlan::kAlone
                                                               : costs_.Plan(currentGroup_);
            if (plan != JobBatchPlan::kHandOff) {
                if (plan == JobBatchPlan::kAloneTimed) {
                    const auto start = std::chrono::steady_clock::now();
                    RunAlone();
                    costs_.RecordAlone(currentGroup_, Nanoseconds(start));
                } else {
                    RunAlone();
                }
                SweepBatch(&keptHead, &keptTail);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            int32_t jobs = 0;
            for (Job* job = batchHead_; job != nullptr && jobs <= workerCount_; job = job->next)
                ++jobs;
            nextToRun_.exchange(batchHead_, std::memory_order_acq_rel);
            batchActive_.store(1, std::memory_order_release);
            Pulse(jobs - 1);
            // The caller takes jobs like a worker; a null it meets while a worker is between its
            // two exchanges only means it tries again.
            for (Job* job = batchHead_; job != nullptr; job = job->next) {
                for (uint32_t spins = 0; job->state.load(std::memory_order_acquire) != kJobDone;
                     ++spins) {
                    if (RunOne(kJobWorkerCaller)) continue;
                    // A job a worker took and still runs: jobs are short, so spin before
                    // giving the core away.
                    if (spins > 256) std::this_thread::yield();
                }
            }
            batchActive_.store(0, std::memory_order_release);
            costs_.RecordHandOff(currentGroup_, Nanoseconds(start));
            // Every job of the batch is done: one sweep keeps the kept jobs in batch order.
            SweepBatch(&keptHead, &keptTail);
        }
        currentGroup_ = 0;
    }
    pendingHead_ = keptHead;
    pendingTail_ = keptTail;
    pendingCount_ = 0;
    for (Job* job = pendingHead_; job != nullptr; job = job->next) ++pendingCount_;
    return pendingCount_;
}

}  // namespace Prelk::Game::Battle

// The job manager with no workers and with two: group order and batches, kept and one-shot
// jobs, the pool's limit, start and stop rules, invalid functors, and results that do not
// depend on the worker count.
#include "battle/base/job_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace Prelk::Game::Battle {
namespace {

constexpr int32_t kSlots = 64;

// Jobs carry their slot in their work area; each run records when it finished and on which
// thread.
struct Recorder {
    std::atomic<int32_t> sequence{0};
    std::array<int32_t, kSlots> finishedAt{};
    std::array<int32_t, kSlots> runs{};
    std::array<int32_t, kSlots> worker{};

    void Run(Job* job) {
        int32_t slot;
        std::memcpy(&slot, job->work, sizeof(slot));
        ++runs[slot];
        worker[slot] = job->GetWorker();
        finishedAt[slot] = sequence.fetch_add(1);
    }
};

class JobManagerTest : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override {
        // Every batch of several jobs goes to the workers, so the two-worker runs exercise them.
        manager_.SetHandOffThreshold(0);
        ASSERT_EQ(manager_.Start(GetParam(), -1, 32), 1);
    }
    void TearDown() override { manager_.Stop(); }

    Job* Queue(int32_t slot, int32_t group, int32_t keep = 0) {
        Job* job = manager_.PopJob();
        if (job == nullptr) return nullptr;
        job->functor = new JobFunctor<Recorder>(&recorder_, &Recorder::Run);
        job->group = group;
        std::memcpy(job->work, &slot, sizeof(slot));
        manager_.AddJob(job, keep);
        return job;
    }

    JobManager manager_;
    Recorder recorder_;
};

TEST_P(JobManagerTest, GroupsRunAsBatchesInAscendingOrder) {
    // Groups 0, 3, 0 queued in that order: {first, third}, then {second}.
    Queue(0, 0);
    Queue(1, 3);
    Queue(2, 0);
    EXPECT_EQ(manager_.Execute(), 0);
    EXPECT_LT(recorder_.finishedAt[0], 2);
    EXPECT_LT(recorder_.finishedAt[2], 2);
    EXPECT_EQ(recorder_.finishedAt[1], 2);
    if (GetParam() == 0) {
        // On the caller alone the queueing order holds within a group.
        EXPECT_EQ(recorder_.finishedAt[0], 0);
        EXPECT_EQ(recorder_.worker[0], kJobWorkerCaller);
    }
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(recorder_.runs[slot], 1);
        EXPECT_GE(recorder_.worker[slot], kJobWorkerCaller);
        EXPECT_LT(recorder_.worker[slot], GetParam());
    }
    EXPECT_EQ(manager_.GetFreeCount(), 512);
}

TEST_P(JobManagerTest, AGivenGroupOrderComesFirst) {
    // The fighter unit's order: 0, 3, 1; groups it does not name follow in ascending order.
    Queue(0, 1);
    Queue(1, 7);
    Queue(2, 3);
    Queue(3, 5);
    Queue(4, 0);
    const int32_t order[] = {0, 3, 1};
    manager_.Execute(order, 3);
    EXPECT_EQ(recorder_.finishedAt[4], 0);
    EXPECT_EQ(recorder_.finishedAt[2], 1);
    EXPECT_EQ(recorder_.finishedAt[0], 2);
    EXPECT_EQ(recorder_.finishedAt[3], 3);
    EXPECT_EQ(recorder_.finishedAt[1], 4);
}

TEST_P(JobManagerTest, KeptJobsRunEveryFrameOneShotJobsOnce) {
    Queue(0, 0, 1);
    Queue(1, 2, 0);
    Queue(2, 1, 1);
    EXPECT_EQ(manager_.Execute(), 2);
    EXPECT_EQ(manager_.GetPendingCount(), 2);
    EXPECT_EQ(manager_.GetFreeCount(), 512 - 2);
    EXPECT_EQ(manager_.Execute(), 2);
    EXPECT_EQ(manager_.Execute(), 2);
    EXPECT_EQ(recorder_.runs[0], 3);
    EXPECT_EQ(recorder_.runs[1], 1);
    EXPECT_EQ(recorder_.runs[2], 3);
    // The kept jobs keep their group order every frame.
    EXPECT_LT(recorder_.finishedAt[0], recorder_.finishedAt[2]);
}

TEST_P(JobManagerTest, ThePoolRunsOutAtItsCapacityAndRefillsAfterExecute) {
    std::vector<Job*> jobs;
    for (int32_t i = 0; i < 512; ++i) {
        Job* job = manager_.PopJob();
        ASSERT_NE(job, nullptr) << i;
        ASSERT_NE(job->work, nullptr);
        jobs.push_back(job);
    }
    EXPECT_EQ(manager_.PopJob(), nullptr);
    // Without a functor a job is marked done and goes back to the pool.
    for (Job* job : jobs) manager_.AddJob(job, 0);
    EXPECT_EQ(manager_.Execute(), 0);
    EXPECT_EQ(manager_.GetFreeCount(), 512);
    EXPECT_NE(manager_.PopJob(), nullptr);
}

TEST_P(JobManagerTest, InvalidFunctorsAreMarkedDoneWithoutRunning) {
    Job* invalid = manager_.PopJob();
    invalid->functor = new JobFunctor<Recorder>(nullptr, &Recorder::Run);
    manager_.AddJob(invalid, 1);
    Job* empty = manager_.PopJob();
    manager_.AddJob(empty, 1);
    Queue(5, 0, 0);
    EXPECT_EQ(manager_.Execute(), 2);
    EXPECT_EQ(invalid->GetState(), kJobQueued);  // done, then queued again for the next frame
    EXPECT_EQ(recorder_.runs[5], 1);
    EXPECT_EQ(recorder_.sequence.load(), 1);
}

TEST_P(JobManagerTest, StartingTwiceChangesNothingAndStopCanBeRepeated) {
    EXPECT_EQ(manager_.Start(4, 8, 0), 0);
    EXPECT_EQ(manager_.GetCapacity(), 512);
    EXPECT_EQ(manager_.GetWorkerCount(), GetParam());
    Queue(0, 0, 1);  // a kept job still queued when the manager stops is destroyed with it
    manager_.Stop();
    EXPECT_FALSE(manager_.IsStarted());
    EXPECT_EQ(manager_.PopJob(), nullptr);
    manager_.Stop();
    // Negative sizes: 512 jobs without work areas.
    EXPECT_EQ(manager_.Start(GetParam(), -1, -1), 1);
    Job* job = manager_.PopJob();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->work, nullptr);
    EXPECT_EQ(manager_.GetCapacity(), 512);
}

// A functor the caller lends (made once, queued every frame) runs like an owned one but is never
// deleted by the manager: not when its one-shot job goes back to the pool, not when a kept job
// is destroyed at Stop. An owned one is deleted in both cases.
struct CountedFunctor final : IJobFunctor {
    CountedFunctor(int32_t* runs, int32_t* deletions) : runs_(runs), deletions_(deletions) {}
    ~CountedFunctor() override { ++*deletions_; }
    void Run(Job*) override { ++*runs_; }
    bool IsValid() const override { return true; }
    int32_t* runs_;
    int32_t* deletions_;
};

TEST_P(JobManagerTest, LentFunctorsSurviveTheirJobsOwnedOnesDoNot) {
    struct Case {
        bool owned;
        int32_t keep;
    };
    for (const Case& c : {Case{true, 0}, Case{true, 1}, Case{false, 0}, Case{false, 1}}) {
        SCOPED_TRACE(::testing::Message() << "owned " << c.owned << " keep " << c.keep);
        manager_.Stop();
        ASSERT_EQ(manager_.Start(GetParam(), -1, 32), 1);
        int32_t runs = 0;
        int32_t deletions = 0;
        auto* functor = new CountedFunctor(&runs, &deletions);
        for (int frame = 0; frame < 3; ++frame) {
            if (frame == 0 || c.keep == 0) {
                Job* job = manager_.PopJob();
                job->functor = functor;
                job->ownsFunctor = c.owned;
                manager_.AddJob(job, c.keep);
            }
            manager_.Execute();
            EXPECT_EQ(runs, frame + 1);
            if (c.keep == 0 && c.owned) break;  // deleted with its job
        }
        manager_.Stop();
        EXPECT_EQ(deletions, c.owned ? 1 : 0);
        // A job taken from the pool again owns what it is given by default.
        ASSERT_EQ(manager_.Start(GetParam(), -1, 32), 1);
        EXPECT_TRUE(manager_.PopJob()->ownsFunctor);
        if (!c.owned) delete functor;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, JobManagerTest, ::testing::Values(0, 2),
                         [](const auto& info) { return "Workers" + std::to_string(info.param); });

TEST(JobManagerStopTest, StopWithoutStartDoesNothing) {
    JobManager manager;
    manager.Stop();
    EXPECT_FALSE(manager.IsStarted());
    EXPECT_EQ(manager.PopJob(), nullptr);
    EXPECT_EQ(manager.Execute(), 0);
}

// Two jobs of one batch that each wait for the other to have started can only finish when two
// threads run the batch at once: the workers are woken for the batch and take its jobs. The wait
// is bounded so that a manager whose workers never help fails instead of hanging.
struct Rendezvous {
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> met{0};
    void Run(Job*) {
        started.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (started.load() >= 2) met.fetch_add(1);
    }
};

TEST(JobManagerWorkersTest, WorkersTakeJobsOfEveryBatch) {
    JobManager manager;
    manager.SetHandOffThreshold(0);
    ASSERT_EQ(manager.Start(2, 512, 32), 1);
    for (int frame = 0; frame < 3; ++frame) {
        // Two batches per frame: the workers block between them and must wake for each.
        Rendezvous first;
        Rendezvous second;
        for (Rendezvous* r : {&first, &first, &second, &second}) {
            Job* job = manager.PopJob();
            job->functor = new JobFunctor<Rendezvous>(r, &Rendezvous::Run);
            job->group = r == &first ? 0 : 1;
            manager.AddJob(job, 0);
        }
        EXPECT_EQ(manager.Execute(), 0);
        EXPECT_EQ(first.met.load(), 2) << "frame " << frame;
        EXPECT_EQ(second.met.load(), 2) << "frame " << frame;
    }
    manager.Stop();
}

// A three-stage computation over several frames: each stage reads only what earlier groups
// wrote, so the results must be the same for any worker count.
struct Pipeline {
    std::array<uint32_t, kSlots> a{};
    std::array<uint32_t, kSlots> b{};
    uint32_t total = 0;

    void StageA(Job* job) {
        int32_t i;
        std::memcpy(&i, job->work, sizeof(i));
        uint32_t x = a[i] + static_cast<uint32_t>(i) * 2654435761u;
        for (int k = 0; k < 200; ++k) x = x * 1664525u + 1013904223u;
        a[i] = x;
    }
    void StageB(Job* job) {
        int32_t i;
        std::memcpy(&i, job->work, sizeof(i));
        b[i] = a[i] ^ (a[kSlots - 1 - i] >> 3);
    }
    void Sum(Job*) {
        for (uint32_t v : b) total = total * 31u + v;
    }
};

Pipeline RunPipeline(int32_t workers) {
    Pipeline pipeline;
    JobManager manager;
    manager.SetHandOffThreshold(0);
    manager.Start(workers, 512, 32);
    auto add = [&](int32_t i, int32_t group, void (Pipeline::*method)(Job*)) {
        Job* job = manager.PopJob();
        job->functor = new JobFunctor<Pipeline>(&pipeline, method);
        job->group = group;
        std::memcpy(job->work, &i, sizeof(i));
        manager.AddJob(job, 1);
    };
    // Queued out of group order on purpose.
    add(0, 2, &Pipeline::Sum);
    for (int32_t i = 0; i < kSlots; ++i) add(i, 1, &Pipeline::StageB);
    for (int32_t i = 0; i < kSlots; ++i) add(i, 0, &Pipeline::StageA);
    for (int frame = 0; frame < 20; ++frame) EXPECT_EQ(manager.Execute(), 2 * kSlots + 1);
    manager.Stop();
    return pipeline;
}

TEST(JobManagerDeterminismTest, ResultsDoNotDependOnTheWorkerCount) {
    const Pipeline alone = RunPipeline(0);
    const Pipeline together = RunPipeline(2);
    EXPECT_EQ(alone.a, together.a);
    EXPECT_EQ(alone.b, together.b);
    EXPECT_EQ(alone.total, together.total);
    EXPECT_NE(alone.total, 0u);
}

TEST(JobManagerHandOffTest, BatchesCheaperThanTheThresholdStayOnTheCaller) {
    JobManager manager;
    EXPECT_EQ(manager.GetHandOffThreshold(), kJobHandOffNanoseconds);
    manager.SetHandOffThreshold(-1);  // none worth a wake-up
    ASSERT_EQ(manager.Start(2, 512, 32), 1);
    Recorder recorder;
    for (int frame = 0; frame < 3; ++frame) {
        for (int32_t slot = 0; slot < 8; ++slot) {
            Job* job = manager.PopJob();
            job->functor = new JobFunctor<Recorder>(&recorder, &Recorder::Run);
            job->group = slot / 4;
            std::memcpy(job->work, &slot, sizeof(slot));
            manager.AddJob(job, 0);
        }
        EXPECT_EQ(manager.Execute(), 0);
        for (int32_t slot = 0; slot < 8; ++slot) {
            EXPECT_EQ(recorder.worker[slot], kJobWorkerCaller) << "slot " << slot;
            EXPECT_EQ(recorder.runs[slot], frame + 1) << "slot " << slot;
        }
        // Groups in order even on the caller alone.
        for (int32_t slot = 1; slot < 8; ++slot)
            EXPECT_LT(recorder.finishedAt[slot - 1], recorder.finishedAt[slot]);
    }
    manager.Stop();
}

// How often each plan comes up over `batches` batches of one group.
struct PlanCounts {
    int alone = 0;
    int timed = 0;
    int handOff = 0;
};

PlanCounts CountPlans(JobBatchCosts* costs, int32_t group, uint32_t batches) {
    PlanCounts counts;
    for (uint32_t i = 0; i < batches; ++i) {
        switch (costs->Plan(group)) {
            case JobBatchPlan::kAlone: ++counts.alone; break;
            case JobBatchPlan::kAloneTimed: ++counts.timed; break;
            case JobBatchPlan::kHandOff: ++counts.handOff; break;
        }
    }
    return counts;
}

// The hand-off decisions of one group over a run of measured batches.
TEST(JobBatchCostsTest, HandsOffOnlyMeasuredCostlyGroupsAndProbesThemAgain) {
    constexpr uint32_t kRun = 2 * JobBatchCosts::kProbeInterval;
    JobBatchCosts costs;
    costs.SetThreshold(1000);
    // Not measured yet: the caller runs it and learns the cost. The first batches settle it: a
    // cold first batch is pulled halfway down by each faster one.
    EXPECT_EQ(costs.Plan(7), JobBatchPlan::kAloneTimed);
    EXPECT_EQ(costs.GetCost(7), -1);
    costs.RecordAlone(7, 3200);
    for (uint32_t i = 1; i < JobBatchCosts::kSettleSamples; ++i) {
        EXPECT_EQ(costs.Plan(7), JobBatchPlan::kAloneTimed);
        costs.RecordAlone(7, 400);
    }
    EXPECT_EQ(costs.GetCost(7), 750);
    // Cheap: on the caller, timed once in every kSampleInterval batches.
    PlanCounts cheap = CountPlans(&costs, 7, kRun);
    EXPECT_EQ(cheap.handOff, 0);
    EXPECT_EQ(cheap.timed, static_cast<int>(kRun / JobBatchCosts::kSampleInterval));
    // A slow outlier moves the smoothed cost by an eighth of the cost at most.
    costs.RecordAlone(7, 40000);
    EXPECT_EQ(costs.GetCost(7), 843);
    EXPECT_NE(costs.Plan(7), JobBatchPlan::kHandOff);
    for (int i = 0; i < 40; ++i) costs.RecordAlone(7, 5000);
    EXPECT_GE(costs.GetCost(7), 1000);
    // Costly, hand-off not measured: handed off, except one timed probe on the caller in every
    // kProbeInterval.
    PlanCounts costly = CountPlans(&costs, 7, kRun);
    EXPECT_EQ(costly.timed, 2);
    EXPECT_EQ(costly.alone, 0);
    EXPECT_EQ(costly.handOff, static_cast<int>(kRun) - 2);
    // A hand-off that pays keeps the group on the workers.
    costs.RecordHandOff(7, 3000);
    EXPECT_EQ(costs.GetHandOffCost(7), 3000);
    EXPECT_EQ(CountPlans(&costs, 7, kRun).handOff, static_cast<int>(kRun) - 2);
    // A hand-off measured slower than the caller alone (slow wake-ups): back on the caller.
    // Each losing hand-off doubles the wait for the next probe, up to kMaxProbeBackOff times.
    for (int i = 0; i < 40; ++i) costs.RecordHandOff(7, 9000);
    EXPECT_GE(costs.GetHandOffCost(7), costs.GetCost(7));
    constexpr uint32_t kLongest = JobBatchCosts::kProbeInterval << JobBatchCosts::kMaxProbeBackOff;
    PlanCounts slowWake = CountPlans(&costs, 7, 2 * kLongest);
    EXPECT_EQ(slowWake.handOff, 2);
    EXPECT_EQ(slowWake.timed, static_cast<int>(2 * kLongest / JobBatchCosts::kSampleInterval) - 2);
    // Hand-offs that pay again end the back-off: the group goes back to the workers.
    for (int i = 0; i < 40; ++i) costs.RecordHandOff(7, 1000);
    EXPECT_EQ(CountPlans(&costs, 7, kRun).handOff, static_cast<int>(kRun) - 2);
    // Other groups are measured on their own; threshold 0 and negative override the costs.
    EXPECT_EQ(costs.Plan(8), JobBatchPlan::kAloneTimed);
    costs.SetThreshold(0);
    EXPECT_EQ(costs.Plan(8), JobBatchPlan::kHandOff);
    costs.SetThreshold(-1);
    EXPECT_EQ(costs.Plan(7), JobBatchPlan::kAlone);
    // More groups than slots: the extra ones are not measured and hand off.
    costs.SetThreshold(1000);
    costs.Clear();
    for (int32_t g = 0; g < JobBatchCosts::kSlots; ++g)
        EXPECT_EQ(costs.Plan(g), JobBatchPlan::kAloneTimed);
    EXPECT_EQ(costs.Plan(JobBatchCosts::kSlots), JobBatchPlan::kHandOff);
    EXPECT_EQ(costs.GetHandOffCost(JobBatchCosts::kSlots), -1);
    // A first batch measured at nothing still lets the cost rise.
    costs.RecordAlone(0, 0);
    costs.RecordAlone(0, 8000);
    EXPECT_EQ(costs.GetCost(0), 1000);
}

}  // namespace
}  // namespace Prelk::Game::Battle

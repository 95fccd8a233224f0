/*
 * Drives the task list through the shared task manager and checks which tasks run, and in what
 * order, against a log. The fixture opens one list per test; its Add helper ties a new task to a
 * probe, and its Run helper performs one update and returns the names logged in it. Tests
 * therefore set up tasks first and then compare one log per update. Tests outside the fixture that
 * need lists open and release their own, because a list left in the manager would take up capacity
 * that later tests count on.
 */
#include "engine/em_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Prelk::Eva {
namespace {

// A task body that logs its name and then does whatever the test asks of it.
struct Probe {
    std::vector<std::string>* log;
    std::string name;
    std::function<void(EmTaskHandle*)> then;
    void Run(EmTaskHandle* handle) {
        log->push_back(name);
        // Calling an empty std::function throws, and probes that only log have none.
        if (then) then(handle);
    }
    void End(EmTaskHandle*) { log->push_back("end " + name); }
};

class TaskListTest : public ::testing::Test {
protected:
    void SetUp() override {
        EmTaskListConfig config;
        list_ = EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override {
        // A test that releases the list itself must leave list_ null or pointing at a new list, or
        // the old one would be released a second time here.
        if (list_ != nullptr) list_->Release();
    }

    EmTaskHandle Add(uint32_t priority, const std::string& name,
                     std::function<void(EmTaskHandle*)> then = {}, uint32_t group = 1,
                     uint32_t flag = 1) {
        EmTaskHandle handle;
        list_->AddTask(&handle, priority, group, flag);
        // The probe must sit in the deque before the functor is made, since the functor keeps its
        // address.
        probes_.push_back(Probe{&log_, name, std::move(then)});
        handle.SetFunctor(new EmTaskFunctor<Probe>(&probes_.back(), &Probe::Run));
        handle.SetName(name.c_str());
        return handle;
    }
    std::vector<std::string> Run() {
        // Drops what earlier updates and kills logged, so the result covers this update alone.
        log_.clear();
        list_->Update();
        return log_;
    }

    EmTaskList* list_ = nullptr;
    std::vector<std::string> log_;
    // A deque, because push_back leaves its existing elements where they are. Functors point at
    // them, and a running probe may itself call Add; a vector could move that probe in the middle
    // of its call.
    std::deque<Probe> probes_;
};

using Log = std::vector<std::string>;

TEST_F(TaskListTest, RunsByPriorityThenInsertionOrder) {
    Add(5, "first 5");
    Add(1, "one");
    Add(5, "second 5");
    // The highest unsigned priority must come last; compared as a signed number it would be -1 and
    // run before "zero".
    Add(0xFFFFFFFFu, "last");
    Add(0, "zero");
    EXPECT_EQ(Run(), (Log{"zero", "one", "first 5", "second 5", "last"}));
    // The repeat shows that an update neither removes nor reorders tasks.
    EXPECT_EQ(Run(), (Log{"zero", "one", "first 5", "second 5", "last"}));
}

TEST_F(TaskListTest, TaskAddedDuringUpdateRunsWhenItLandsBehindTheRunningTask) {
    bool added = false;
    Add(10, "adder", [&](EmTaskHandle*) {
        // Without this guard every update would add two more tasks.
        if (added) return;
        added = true;
        // The adder runs at 10, so 20 is still ahead of the walk and runs in this update, while 5
        // is already passed and waits for the next one.
        Add(20, "later");
        Add(5, "earlier");
    });
    EXPECT_EQ(Run(), (Log{"adder", "later"}));
    EXPECT_EQ(Run(), (Log{"earlier", "adder", "later"}));
}

TEST_F(TaskListTest, TaskKillingItselfStopsAtOnceAndFreesItsSlotAfterTheWalk) {
    EmTaskHandle given;
    EmTaskHandle self = Add(1, "self", [&](EmTaskHandle* handle) {
        handle->Kill();
        // Copied after the kill, so the null check below shows that Kill cleared the very handle
        // the body was given.
        given = *handle;
        EXPECT_EQ(list_->GetTaskCount(), 2);  // the slot is kept until the walk ends
    });
    probes_.push_back(Probe{&log_, "self", {}});
    // A task has separate run and end functors, so the end one gets a second probe, which logs
    // "end self".
    self.SetEndFunctor(new EmTaskFunctor<Probe>(&probes_.back(), &Probe::End));
    Add(2, "other");
    // The end functor runs before the walk goes on to the next task, hence its place ahead of
    // "other".
    EXPECT_EQ(Run(), (Log{"self", "end self", "other"}));
    EXPECT_TRUE(given.IsNull());
    EXPECT_EQ(list_->GetTaskCount(), 1);
    EXPECT_EQ(Run(), (Log{"other"}));
}

TEST_F(TaskListTest, TaskKilledByAnEarlierTaskDoesNotRun) {
    EmTaskHandle victim;
    // The lambda holds victim by reference, so it sees the handle assigned on the next line by the
    // time the update runs.
    Add(1, "killer", [&](EmTaskHandle*) { victim.Kill(); });
    victim = Add(2, "victim");
    Add(3, "bystander");
    EXPECT_EQ(Run(), (Log{"killer", "bystander"}));
    EXPECT_TRUE(victim.IsNull());
    EXPECT_EQ(list_->GetTaskCount(), 2);
}

TEST_F(TaskListTest, HandleKeptAfterKillNeverReachesTheTaskThatTakesTheSlot) {
    EmTaskHandle old = Add(1, "old");
    EmTaskHandle kept = old;
    old.Kill();
    Run();  // recycles the slot
    EmTaskHandle fresh = Add(1, "fresh");
    // The slot number is read from bits 12 to 21 of the identity; ten bits tell 1024 slots apart.
    ASSERT_EQ((fresh.GetIdentity() >> 12) & 0x3FF,
              (kept.GetIdentity() >> 12) & 0x3FF);       // same slot
    ASSERT_NE(fresh.GetIdentity(), kept.GetIdentity());  // new serial

    EXPECT_EQ(kept.GetList(), nullptr);
    EXPECT_EQ(kept.GetWork(), nullptr);
    EXPECT_EQ(kept.GetName(), nullptr);
    // Each of these calls would hit "fresh" if the handle were matched by slot alone: it would be
    // renamed, stopped by the delay of -1, or killed. The name and the log below show that none
    // got through.
    kept.SetName("hijacked");
    kept.SetDelay(-1, 0);
    list_->KillTask(&kept);
    kept.Kill();
    EXPECT_STREQ(fresh.GetName(), "fresh");
    EXPECT_EQ(Run(), (Log{"fresh"}));

    // A copy taken before the kill is just as dead even before the slot is recycled.
    EmTaskHandle copy = fresh;
    fresh.Kill();
    EXPECT_EQ(copy.GetWork(), nullptr);
    EXPECT_EQ(copy.GetList(), nullptr);
}

TEST_F(TaskListTest, ReleasedListGetsANewIdentifierAndOldHandlesDoNothing) {
    EmTaskHandle handle = Add(1, "task");
    // Identifier and index are read now because the list is gone after Release.
    const uint32_t oldId = list_->GetIdentifier();
    const int32_t index = list_->GetIndex();
    list_->Release();
    EXPECT_EQ(EmTaskManager::GetInstance().FindTaskList(oldId), nullptr);
    EXPECT_EQ(handle.GetList(), nullptr);
    EXPECT_EQ(handle.GetWork(), nullptr);

    EmTaskListConfig config;
    // The new list goes into list_, so TearDown releases this one and not the old pointer. The
    // checks in between are EXPECTs, which do not leave the test early.
    list_ = EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(list_->GetIndex(), index);
    // The index is reused, so only the changed identifier keeps the old handle from resolving to
    // the new list.
    EXPECT_NE(list_->GetIdentifier(), oldId);
    EXPECT_EQ(handle.GetList(), nullptr);
    // Killing through a stale handle reaches no task but still clears the handle.
    handle.Kill();
    EXPECT_TRUE(handle.IsNull());
}

TEST_F(TaskListTest, EndFunctorsRunWhenTheListIsReleased) {
    EmTaskHandle handle = Add(1, "task");
    probes_.push_back(Probe{&log_, "task", {}});
    handle.SetEndFunctor(new EmTaskFunctor<Probe>(&probes_.back(), &Probe::End));
    // Whatever is logged from here on comes from the release, as no update follows.
    log_.clear();
    list_->Release();
    list_ = nullptr;
    EXPECT_EQ(log_, (Log{"end task"}));
}

// The task sets its own delay the first time it runs; the pattern shows which later updates run it.
struct DelayCase {
    int32_t count;
    // With 0 the task runs again in the count-th update after the call: count 3 gives two skips,
    // "..x". With 1 it skips count whole updates first, so count 2 gives the same pattern.
    int32_t fromNext;
    std::string pattern;  // one character per update after the setting one: 'x' ran, '.' skipped
};

class TaskDelayTest : public TaskListTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(TaskDelayTest, SelfSetDelayPattern) {
    const DelayCase& c = GetParam();
    bool set = false;
    Add(1, "t", [&](EmTaskHandle* handle) {
        // Sets the delay once; setting it on every run would start the wait again and change the
        // pattern.
        if (set) return;
        set = true;
        handle->SetDelay(c.count, c.fromNext);
    });
    Run();
    std::string pattern;
    // The list holds one task, so an empty log means that it was skipped in that update.
    for (size_t i = 0; i < c.pattern.size(); ++i) pattern += Run().empty() ? '.' : 'x';
    EXPECT_EQ(pattern, c.pattern);
}

INSTANTIATE_TEST_SUITE_P(Delays, TaskDelayTest,
                         ::testing::Values(DelayCase{0, 0, "xxxx"}, DelayCase{1, 0, "xxxx"},
                                           DelayCase{3, 0, "..xx"}, DelayCase{0, 1, "xxxx"},
                                           DelayCase{2, 1, "..xx"}, DelayCase{-1, 0, "......"}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             const DelayCase& c = info.param;
                             // Test names may not contain a minus sign and must be unique, so a
                             // negative count becomes "Stop": {-1, 0} is named "StopFromNow" and
                             // {2, 1} "Count2FromNext".
                             return (c.count < 0 ? std::string("Stop")
                                                 : "Count" + std::to_string(c.count)) +
                                    (c.fromNext != 0 ? "FromNext" : "FromNow");
                         });

TEST_F(TaskListTest, ClearDelayRestartsAStoppedTaskFromTheNextUpdate) {
    EmTaskHandle handle = Add(1, "t");
    // A negative count has no end of its own; the task stays stopped until the delay is cleared.
    handle.SetDelay(-1, 0);
    EXPECT_EQ(Run(), Log{});
    EXPECT_EQ(Run(), Log{});
    handle.ClearDelay();
    EXPECT_EQ(Run(), (Log{"t"}));
}

TEST_F(TaskListTest, PausesAndDelaysByMask) {
    constexpr uint32_t kOnline = 0x1000;
    Add(1, "online", {}, kOnline, 1);
    EmTaskHandle delayed = Add(2, "online delayed", {}, kOnline, 2);
    Add(3, "local", {}, 1, 1);
    // A count of 2 from now costs one skipped update. The two paused updates do not use it up, so
    // the skip shows only in the first update after the resume.
    delayed.SetDelay(2, 0);
    list_->PauseTasks(kOnline, 0, kEmTaskFilterGroupOnly, 0);
    EXPECT_EQ(Run(), (Log{"local"}));
    EXPECT_EQ(Run(), (Log{"local"}));  // a paused task's delay does not count down
    list_->ResumeTasks(kOnline, 0, kEmTaskFilterGroupOnly, 1);
    EXPECT_EQ(Run(), (Log{"online", "local"}));
    EXPECT_EQ(Run(), (Log{"online", "online delayed", "local"}));

    // The group and flag 2 select only the delayed task; count 1 from the next update skips it
    // exactly once.
    list_->SetDelays(kOnline, 2, kEmTaskFilterAnyFlag, 1, 1);
    EXPECT_EQ(Run(), (Log{"online", "local"}));
    EXPECT_EQ(Run(), (Log{"online", "online delayed", "local"}));
    // Priorities 1 and 2 of the online group are stopped for good; "local" is in another group and
    // keeps running.
    list_->SetDelaysInRange(1, 3, kOnline, -1, 0);
    EXPECT_EQ(Run(), (Log{"local"}));
}

TEST_F(TaskListTest, FilteredUpdateWithoutAdvanceLeavesPendingPausesAlone) {
    Add(1, "pausing");
    Add(2, "resuming", {}, 1, 2);
    // A last argument of 0 pauses at once, while 1 leaves the change pending until an update that
    // advances. So "resuming" is paused now, and the next two calls only queue a swap of the two
    // tasks.
    list_->PauseTasks(1, 2, kEmTaskFilterAnyFlag, 0);
    list_->PauseTasks(1, 1, kEmTaskFilterAnyFlag, 1);
    list_->ResumeTasks(1, 2, kEmTaskFilterAnyFlag, 1);
    log_.clear();
    // The final 0 means no advance: the queued swap is not applied, and "pausing" still runs. The
    // same call with 1 applies it before the tasks are walked.
    list_->UpdateFiltered(1, 0, kEmTaskFilterGroupOnly, 0);
    EXPECT_EQ(log_, (Log{"pausing"}));
    log_.clear();
    list_->UpdateFiltered(1, 0, kEmTaskFilterGroupOnly, 1);
    EXPECT_EQ(log_, (Log{"resuming"}));
    log_.clear();
    list_->UpdateFiltered(0x10, 0, kEmTaskFilterGroupOnly, 1);  // passes no task
    EXPECT_EQ(log_, Log{});
}

TEST_F(TaskListTest, KillsByMaskAndByPriorityRange) {
    Add(1, "a", {}, 1, 1);
    Add(2, "b", {}, 1, 3);
    Add(3, "c", {}, 2, 1);
    Add(4, "d", {}, 3, 1);
    // Only "b" has both a bit of group 1 and a bit of flag 2; "d" matches by its group 3 but not
    // by its flag 1.
    list_->KillTasks(1, 2, kEmTaskFilterAnyFlag);
    EXPECT_EQ(Run(), (Log{"a", "c", "d"}));
    // Of the tasks in group 2, "c" at priority 3 is killed, while "d" at 4 survives through the
    // open upper end alone.
    list_->KillTasksInRange(1, 4, 2);  // 4 is outside: [low, high)
    EXPECT_EQ(Run(), (Log{"a", "d"}));
    EXPECT_EQ(list_->GetTaskCount(), 2);
}

TEST(TaskFilterTest, Modes) {
    EmTaskRecord task{};
    task.groupMask = 0x3;
    task.flagMask = 0x6;
    struct Case {
        uint32_t group, flag;
        int32_t mode;
        bool passes;
    };
    // Each mode needs a shared group bit. On top of that, 0 wants any asked flag present, 1 all of
    // them, 2 none, 3 at least one missing, and 4 ignores flags. With task flags 0x6, asking for
    // 0x7 fails mode 1 and passes mode 3, since bit 0x1 is missing. An unknown mode such as 5
    // passes nothing.
    const Case cases[] = {
        {0x1, 0x2, 0, true},  {0x1, 0x1, 0, false}, {0x4, 0x2, 0, false}, {0x1, 0x6, 1, true},
        {0x1, 0x7, 1, false}, {0x1, 0x1, 2, true},  {0x1, 0x2, 2, false}, {0x1, 0x7, 3, true},
        {0x1, 0x6, 3, false}, {0x2, 0x0, 4, true},  {0x8, 0x0, 4, false}, {0x1, 0x2, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmTaskList::Passes(task, c.group, c.flag, c.mode), c.passes)
            << "group " << c.group << " flag " << c.flag << " mode " << c.mode;
}

TEST(EmAlignUpTest, RoundsToPowersOfTwoAndLeavesOtherAlignmentsAlone) {
    struct Case {
        uint32_t value;
        int32_t alignment;
        uint32_t expected;
    };
    constexpr Case kCases[] = {
        {0, 16, 0},    {1, 16, 16},  {16, 16, 16}, {17, 16, 32}, {96, 128, 128},
        {5, 3, 5},     {5, 0, 5},    {5, -4, 5},   {7, 1, 7},
        // Wraps modulo 2^32 rather than saturating.
        {0xFFFFFFF1u, 16, 0},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(EmAlignUp(c.value, c.alignment), c.expected)
            << c.value << " to " << c.alignment;
    // Also proves that the function works at compile time.
    static_assert(EmAlignUp(96, 64) == 128);
}

TEST(TaskListSetUpTest, CorrectsConfigurationAndAlignsSlots) {
    struct Case {
        EmTaskListConfig config;
        int32_t maxTasks, workBytes, extraBytes, alignment;
    };
    // A task limit of 5000 is cut to 1024, and zero or less becomes 256. Negative sizes become 0.
    // Alignment 24 is no power of two and falls back to 16, while 8, 64 and 128 are kept.
    const Case cases[] = {
        {{5000, 32, 32, 24, 0}, 1024, 32, 32, 16},
        {{0, -4, -1, 128, 0}, 256, 0, 0, 128},
        {{-3, 8, 8, 8, 0}, 256, 8, 8, 8},
        {{3, 100, 40, 64, 1}, 3, 100, 40, 64},
    };
    for (const Case& c : cases) {
        EmTaskList* list = EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &c.config);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetMaxTasks(), c.maxTasks);
        EXPECT_EQ(list->GetWorkSize(), c.workBytes);
        EXPECT_EQ(list->GetExtraSize(), c.extraBytes);
        EXPECT_EQ(list->GetAlignment(), c.alignment);
        EXPECT_EQ(list->GetExtraArea() != nullptr, c.extraBytes > 0);
        if (c.extraBytes > 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(list->GetExtraArea()) % c.alignment, 0u);
        }
        // Fills every slot, because the first may be aligned by luck. With 100 work bytes and
        // alignment 64, slots packed every 100 bytes would already misalign the second.
        std::vector<EmTaskHandle> handles(c.maxTasks);
        for (EmTaskHandle& handle : handles) {
            list->AddTask(&handle, 0, 1, 1);
            ASSERT_FALSE(handle.IsNull());
            EXPECT_EQ(reinterpret_cast<uintptr_t>(handle.GetWork()) % c.alignment, 0u);
            // A null work pointer passes the remainder check above, so its presence is tested
            // separately.
            EXPECT_EQ(handle.GetWork() != nullptr, c.workBytes > 0);
        }
        // One task beyond the limit is refused, which shows as a handle left null.
        EmTaskHandle full;
        list->AddTask(&full, 0, 1, 1);
        EXPECT_TRUE(full.IsNull());
        list->Release();
    }
}

TEST_F(TaskListTest, WorkAreaIsNotClearedWhenASlotIsReused) {
    EmTaskHandle first;
    list_->AddTask(&first, 0, 1, 1);
    // Five bytes include the terminator, which the string comparison below relies on.
    std::memcpy(first.GetWork(), "left", 5);
    first.Kill();
    // The update recycles the killed task's slot, so the second task can take it.
    list_->Update();
    EmTaskHandle second;
    list_->AddTask(&second, 0, 1, 1);
    EXPECT_STREQ(static_cast<const char*>(second.GetWork()), "left");
    EXPECT_EQ(second.GetWorkSize(), 32);
}

TEST(TaskManagerTest, HoldsSixtyFourListsInCreationOrder) {
    EmTaskManager& manager = EmTaskManager::GetInstance();
    // Other lists may already be open in the shared manager, so the expected numbers are counted
    // from here.
    const int32_t before = manager.GetTaskListCount();
    std::vector<EmTaskList*> lists;
    EmTaskListConfig config{4, 0, 0, 16, 0};
    while (EmTaskList* list = manager.CreateTaskList(nullptr, -1, &config)) lists.push_back(list);
    EXPECT_EQ(manager.GetTaskListCount(), kEmTaskListCapacity);
    EXPECT_EQ(static_cast<int32_t>(lists.size()), kEmTaskListCapacity - before);
    EXPECT_EQ(manager.GetTaskListAt(before), lists.front());
    EXPECT_EQ(manager.GetTaskListId(kEmTaskListCapacity - 1), lists.back()->GetIdentifier());
    EXPECT_EQ(manager.GetTaskListAt(kEmTaskListCapacity), nullptr);
    EXPECT_EQ(manager.GetTaskListId(-1), 0u);
    EXPECT_EQ(manager.CreateTaskList(nullptr, -1, nullptr), nullptr);
    for (EmTaskList* list : lists) list->Release();
    EXPECT_EQ(manager.GetTaskListCount(), before);
}

TEST(TaskManagerTest, StatisticsAndTaskInfo) {
    EmTaskManager& manager = EmTaskManager::GetInstance();
    EmTaskListConfig config{8, 16, 0, 16, 1};
    EmTaskList* list = manager.CreateTaskList(nullptr, -1, &config);
    ASSERT_NE(list, nullptr);
    list->SetListName("A LIST NAME LONGER THAN THIRTY-ONE CHARACTERS");
    // 31 characters are kept and the rest is cut off.
    EXPECT_STREQ(list->GetListName(), "A LIST NAME LONGER THAN THIRTY-");
    EmTaskHandle a, b;
    list->AddTask(&a, 7, 0x30, 0x1);
    list->AddTask(&b, 3, 0x10, 0x2);
    b.SetName("B");
    // Group 0x30 of the first task matches both entries, and the earlier one, "twenty", wins.
    // Group 0x10 of the second matches only "ten".
    const EmTaskCategory categories[] = {{0x20, "twenty"}, {0x10, "ten"}};
    manager.SetCategoryNames(categories, 2);
    list->Update();

    EmTaskListStats stats;
    manager.GetTaskListStats(list->GetIdentifier(), &stats);
    EXPECT_EQ(stats.taskCount, 2);
    EXPECT_EQ(stats.maxTasks, 8);
    EXPECT_EQ(stats.workBytes, 16);
    EXPECT_EQ(stats.identifier, list->GetIdentifier());
    EmTaskInfo info;
    // Tasks are indexed in run order, not in order of adding: "B" has priority 3 and comes before
    // the task with 7.
    manager.GetTaskInfo(list->GetIdentifier(), 0, &info);
    EXPECT_STREQ(info.taskName, "B");
    EXPECT_STREQ(info.categoryName, "ten");
    EXPECT_EQ(info.priority, 3u);
    manager.GetTaskInfo(list->GetIdentifier(), 1, &info);
    EXPECT_STREQ(info.categoryName, "twenty");
    manager.GetTaskInfo(list->GetIdentifier(), 2, &info);
    EXPECT_EQ(info.taskName, nullptr);
    // The names belong to the shared manager, so they are taken out again for later tests.
    manager.SetCategoryNames(nullptr, 0);
    list->Release();
    manager.GetTaskListStats(stats.identifier, &stats);
    EXPECT_EQ(stats.listName, nullptr);
}

TEST(TaskFunctorTest, FreeFunctionAndEmptyBindings) {
    static int calls = 0;
    // A lambda without captures converts to a plain function pointer, and it can still reach calls
    // because that is static.
    EmTaskFunctor<void> bound([](EmTaskHandle*) { ++calls; });
    EmTaskFunctor<void> none(nullptr);
    EmTaskFunctor<Probe> unbound(nullptr, &Probe::Run);
    EXPECT_EQ(bound.IsValid(), 1);
    EXPECT_EQ(none.IsValid(), 0);
    EXPECT_EQ(unbound.IsValid(), 0);
    bound.Invoke(nullptr);
    // Invoking an empty binding must do nothing; the final count of 1 comes from the bound call
    // alone.
    none.Invoke(nullptr);
    unbound.Invoke(nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace Prelk::Eva

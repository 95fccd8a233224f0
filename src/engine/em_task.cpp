// Task lists and the task manager: one preallocated block per list, tasks chained by priority.
#include "engine/em_task.h"

#include <chrono>
#include <cstring>

#include "engine/em_heap.h"

namespace Prelk::Eva {
namespace {

uint32_t Ticks() {
    // Keeps the low 32 bits of the clock's own tick count. Unsigned subtraction still gives the
    // right span across a wrap, from 0xFFFFFFF0 to 0x10 is 32 ticks, as long as the span itself
    // fits in 32 bits.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Addresses are 64-bit here; sizes go through EmAlignUp.
uintptr_t AlignAddress(uintptr_t value, uintptr_t alignment) {
    // Rounds up and needs a power of two: 0x1009 with alignment 16 gives 0x1018, and clearing the
    // low four bits gives 0x1010.
    return (value + alignment - 1) & ~(alignment - 1);
}

void CopyName(char* destination, const char* source) {
    // Clearing the whole buffer and copying at most one character less than its length keeps the
    // name terminated. A null source leaves an empty name.
    std::memset(destination, 0, kEmTaskNameLength);
    if (source != nullptr) std::strncpy(destination, source, kEmTaskNameLength - 1);
}

// The list's one engine-heap block, zero-filled.
void* AllocBlock(size_t size) {
    void* block = EmHeap::GetInstance()->Alloc(size, nullptr, -1);
    // SetUp relies on the zeros: names start empty and run times start at 0 without being set one
    // by one.
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}
void FreeBlock(void* block) {
    EmHeap::GetInstance()->Free(block);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// EmTaskHandle

EmTaskList* EmTaskHandle::GetList() const {
    // Every call through a handle starts here. The list is looked up by the identifier inside the
    // identity and must then accept the handle itself, so a handle to a finished task or a
    // released list gives null. The setters then do nothing and the getters return null or 0.
    if (task_ == nullptr) return nullptr;
    EmTaskList* list = EmTaskManager::GetInstance().FindTaskList(EmTaskIdentityListId(identity_));
    if (list == nullptr || list->Resolve(this) == nullptr) return nullptr;
    return list;
}

void EmTaskHandle::SetFunctor(IEmTaskFunctor* functor) {
    // When no list is found the functor is neither stored nor deleted and remains the caller's.
    if (EmTaskList* list = GetList()) list->SetFunctor(this, functor);
}

void EmTaskHandle::SetEndFunctor(IEmTaskFunctor* functor) {
    if (EmTaskList* list = GetList()) list->SetEndFunctor(this, functor);
}

void EmTaskHandle::Kill() {
    if (EmTaskList* list = GetList()) list->KillTask(this);
    // Clears the handle even when it was already stale and nothing was killed.
    Clear();
}

void EmTaskHandle::SetName(const char* name) {
    if (EmTaskList* list = GetList()) list->SetTaskName(this, name);
}

const char* EmTaskHandle::GetName() {
    EmTaskList* list = GetList();
    return list != nullptr ? list->GetTaskName(this) : nullptr;
}

void* EmTaskHandle::GetWork() {
    EmTaskList* list = GetList();
    return list != nullptr ? list->GetWork(this) : nullptr;
}

int32_t EmTaskHandle::GetWorkSize() {
    EmTaskList* list = GetList();
    return list != nullptr ? list->GetWorkSize() : 0;
}

void* EmTaskHandle::GetExtraArea() {
    // The extra area belongs to the list, so all its tasks get the same address, unlike the work
    // area, which is one per task.
    EmTaskList* list = GetList();
    return list != nullptr ? list->GetExtraArea() : nullptr;
}

int32_t EmTaskHandle::GetExtraSize() {
    EmTaskList* list = GetList();
    return list != nullptr ? list->GetExtraSize() : 0;
}

void EmTaskHandle::SetDelay(int32_t count, int32_t fromNextUpdate) {
    if (EmTaskList* list = GetList()) list->SetDelay(this, count, fromNextUpdate);
}

void EmTaskHandle::ClearDelay() {
    // A count of 0 taken from the next update is stored as 1. The next advancing walk counts it
    // down to 0 and the task can run in that same walk, even if it had been stopped with -1.
    SetDelay(0, 1);
}

// ---------------------------------------------------------------------------------------------
// EmTaskList

EmTaskList::~EmTaskList() {
    Clear();
}

// Turns a handle into its record only when list, slot, address, serial and state all agree;
// otherwise returns null. The tests run from cheap to deep, and the record is not read until its
// address is known to lie in this list.
EmTaskRecord* EmTaskList::Resolve(const EmTaskHandle* handle) const {
    if (handle == nullptr || handle->task_ == nullptr || active_ == 0) return nullptr;
    if (EmTaskIdentityListId(handle->identity_) != identifier_) return nullptr;
    // The slot number sits in the ten bits above the low twelve: low bits 0x5003 mean slot 5.
    const uint32_t slot = (handle->identity_ >> 12) & 0x3FFu;
    // The range test must come before the table read. Comparing addresses next means a pointer
    // from a handle is not followed unless this slot really holds it.
    if (slot >= static_cast<uint32_t>(maxTasks_) || slots_[slot] != handle->task_) return nullptr;
    EmTaskRecord* task = handle->task_;
    // A reused slot has the same address but a new serial, so the identity test turns away handles
    // of the earlier task. A killed record that is still linked fails on its state.
    if (task->identity != handle->identity_ || task->state != kEmTaskLive) return nullptr;
    return task;
}

EmTaskRecord* EmTaskList::GetChainAt(int32_t n) const {
    if (n < 0) return nullptr;
    EmTaskRecord* task = first_;
    for (int32_t i = 0; task != nullptr && i < n; ++i) task = task->next;
    return task;
}

bool EmTaskList::Passes(const EmTaskRecord& task, uint32_t groupMask, uint32_t flagMask,
                        int32_t mode) {
    // The masks must share at least one group bit, so a group mask of 0 selects nothing in any
    // mode.
    if ((groupMask & task.groupMask) == 0) return false;
    switch (mode) {
        case kEmTaskFilterAnyFlag:
            // With task flags 0011 and a mask of 0110 the shared bit is 0010: any-flag and
            // missing-flag pass, all-flags and no-flag fail. A flag mask of 0 passes all-flags and
            // no-flag but fails the other two flag modes.
            return (flagMask & task.flagMask) != 0;
        case kEmTaskFilterAllFlags:
            return (flagMask & task.flagMask) == flagMask;
        case kEmTaskFilterNoFlag:
            return (flagMask & task.flagMask) == 0;
        case kEmTaskFilterMissingFlag:
            return (flagMask & task.flagMask) != flagMask;
        case kEmTaskFilterGroupOnly:
            return true;
        default:
            return false;
    }
}

bool EmTaskList::SetUp(const EmTaskListConfig& config) {
    int32_t maxTasks = config.maxTasks;
    // Too large a request is cut to the limit, while zero or a negative one gets the default. The
    // caller may therefore get a different capacity than it asked for.
    if (maxTasks > kEmTaskMaxTasks) maxTasks = kEmTaskMaxTasks;
    if (maxTasks <= 0) maxTasks = kEmTaskDefaultTasks;
    const int32_t workBytes = config.workBytes < 0 ? 0 : config.workBytes;
    const int32_t extraBytes = config.extraBytes < 0 ? 0 : config.extraBytes;
    int32_t alignment = config.alignment;
    // Any alignment other than these five powers of two falls back to 16, which also meets the
    // needs of AlignAddress.
    if (alignment != 8 && alignment != 16 && alignment != 32 && alignment != 64 && alignment != 128)
        alignment = 16;

    const uintptr_t align = static_cast<uintptr_t>(alignment);
    // The record is rounded up to the alignment so that the work area right behind it is aligned
    // as well.
    const uintptr_t headerSize =
        EmAlignUp(static_cast<uint32_t>(sizeof(EmTaskRecord)), alignment);
    const uintptr_t slotSize = AlignAddress(headerSize + static_cast<uintptr_t>(workBytes), align);
    // Two pointer tables stand at the front, the free stack and the slot table. With 8-byte
    // pointers 100 tasks need 1600 bytes.
    const uintptr_t stacks = 2 * sizeof(EmTaskRecord*) * static_cast<uintptr_t>(maxTasks);
    // The single block holds the tables, room to align the first slot, the slots, and the end
    // guard with spare bytes for its own alignment. The extra area adds a front guard, alignment
    // room, its bytes and a back guard. A change to the layout below must be matched here.
    uintptr_t size =
        stacks + align + slotSize * static_cast<uintptr_t>(maxTasks) + 2 * sizeof(uint32_t);
    if (extraBytes > 0)
        size +=
            sizeof(uint32_t) + align + static_cast<uintptr_t>(extraBytes) + 2 * sizeof(uint32_t);

    void* block = AllocBlock(size);
    // Nothing in the list has been changed yet, so a failed allocation leaves only the identifier
    // for the caller to clear.
    if (block == nullptr) return false;

    memory_ = block;
    const uintptr_t base = reinterpret_cast<uintptr_t>(block);
    freeStack_ = static_cast<EmTaskRecord**>(block);
    slots_ = freeStack_ + maxTasks;
    const uintptr_t slotBase = AlignAddress(base + stacks, align);
    for (int32_t i = 0; i < maxTasks; ++i) {
        auto* task =
            reinterpret_cast<EmTaskRecord*>(slotBase + slotSize * static_cast<uintptr_t>(i));
        task->frontGuard = kEmTaskGuard;
        task->backGuard = kEmTaskGuard;
        task->work = workBytes > 0
                         ? reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(task) + headerSize)
                         : nullptr;
        // The record carries its list and slot from the start, with serial 0, which is why
        // identifier_ must be set before SetUp is called.
        task->identity = EmTaskIdentity(identifier_, static_cast<uint32_t>(i), 0);
        // The free stack changes order as tasks come and go; slots_ keeps this order so that
        // Resolve can index it.
        freeStack_[i] = task;
        slots_[i] = task;
    }
    const uintptr_t end = AlignAddress(slotBase + slotSize * static_cast<uintptr_t>(maxTasks), 4);
    endGuard_ = reinterpret_cast<uint32_t*>(end);
    *endGuard_ = kEmTaskGuard;
    if (extraBytes > 0) {
        extraFrontGuard_ = endGuard_ + 1;
        *extraFrontGuard_ = kEmTaskGuard;
        // The front guard lies directly behind the end guard, and alignment may leave a gap
        // between it and the area.
        const uintptr_t extra = AlignAddress(reinterpret_cast<uintptr_t>(extraFrontGuard_ + 1), align);
        extra_ = reinterpret_cast<void*>(extra);
        extraBackGuard_ =
            reinterpret_cast<uint32_t*>(AlignAddress(extra + static_cast<uintptr_t>(extraBytes), 4));
        *extraBackGuard_ = kEmTaskGuard;
    }
    maxTasks_ = maxTasks;
    workBytes_ = workBytes;
    extraBytes_ = extraBytes;
    alignment_ = alignment;
    count_ = 0;
    first_ = last_ = nullptr;
    timed_ = config.timing != 0 ? 1 : 0;
    // Set once the layout is complete, since Resolve, AddTask and Walk take this flag as the sign
    // that the tables can be used.
    active_ = 1;
    return true;
}

void EmTaskList::Clear() {
    if (memory_ != nullptr) {
        // Live tasks are ended first, while the block exists and active_ is still set, so their
        // end functors can use the handle. Records already killed have lost their functors and are
        // skipped.
        for (EmTaskRecord* task = first_; task != nullptr; task = task->next) {
            if (task->state != kEmTaskLive) continue;
            EmTaskHandle handle = HandleOf(task);
            Kill(task, &handle);
        }
        FreeBlock(memory_);
    }
    std::memset(name_, 0, sizeof(name_));
    workBytes_ = extraBytes_ = 0;
    extra_ = nullptr;
    extraFrontGuard_ = extraBackGuard_ = nullptr;
    freeStack_ = slots_ = nullptr;
    count_ = maxTasks_ = 0;
    first_ = last_ = nullptr;
    endGuard_ = nullptr;
    memory_ = nullptr;
    // index_ and generation_ are deliberately not reset here, as the manager builds the next
    // identifier from them.
    identifier_ = 0;
    lastUpdateTime_ = longestUpdateTime_ = 0;
    active_ = timed_ = alignment_ = 0;
    prev_ = next_ = nullptr;
}

void EmTaskList::Release() {
    if (active_ == 0) return;
    EmTaskManager& manager = EmTaskManager::GetInstance();
    // Must precede Clear, which wipes the links that Unlink needs to join the neighbours.
    manager.Unlink(this);
    Clear();
    // Runs from 1 to 15 and back to 1, staying within the 16 values each index has in an
    // identifier. The list at index 2 goes from 33 to 34, so handles to its former tasks no longer
    // match.
    generation_ = generation_ >= 15 ? 1 : generation_ + 1;
}

void EmTaskList::AddTask(EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                         uint32_t flagMask) {
    if (out == nullptr) return;
    // Killed tasks count until a walk removes them, so a full list can stay full after a kill
    // until its next update. The cleared handle tells the caller that no task was made.
    if (active_ == 0 || count_ >= maxTasks_) {
        out->Clear();
        return;
    }
    // Entries of the free stack from count_ upwards are the free records. The work area is not
    // cleared, so a reused slot still shows the bytes of its former task and the new one must
    // initialise them.
    EmTaskRecord* task = freeStack_[count_++];
    task->groupMask = groupMask;
    task->flagMask = flagMask;
    task->priority = priority;
    task->delayCounter = 0;
    task->delayCopy = 0;
    task->functor = nullptr;
    task->endFunctor = nullptr;
    task->state = kEmTaskLive;
    task->pauseState = kEmTaskRunning;

    // Lower priorities come first, and passing equal ones keeps tasks of one priority in the order
    // they were added: a new 20 goes behind existing 10, 20, 20. During a walk, a task placed
    // ahead of the running one waits for the next walk.
    EmTaskRecord* after = first_;
    while (after != nullptr && after->priority <= priority) after = after->next;
    task->next = after;
    // Without a successor the task becomes the tail, and the head too when the chain was empty.
    if (after == nullptr) {
        task->prev = last_;
        if (last_ != nullptr)
            last_->next = task;
        else
            first_ = task;
        last_ = task;
    } else {
        task->prev = after->prev;
        if (after->prev != nullptr)
            after->prev->next = task;
        else
            first_ = task;
        after->prev = task;
    }
    *out = HandleOf(task);
}

// Ends the task but keeps its record linked, so loops and walks standing on it can still read
// next. RemoveKilled unlinks it later.
void EmTaskList::Kill(EmTaskRecord* task, EmTaskHandle* handle) {
    // Detach both functors first: the end functor may kill the task again, and the update
    // functor may be the caller (a task that kills itself).
    IEmTaskFunctor* update = task->functor;
    IEmTaskFunctor* end = task->endFunctor;
    task->functor = nullptr;
    task->endFunctor = nullptr;
    // The task still counts as live here, so the end functor can reach its work area and name
    // through the handle.
    if (end != nullptr) end->Invoke(handle);
    // The list owns both functors. One that kills its own task is deleted before control returns
    // to it and must not touch its members afterwards.
    delete update;
    delete end;
    task->state = kEmTaskKilled;
    std::memset(task->name, 0, sizeof(task->name));
    if (handle != nullptr) handle->Clear();
}

void EmTaskList::KillTask(EmTaskHandle* handle) {
    if (EmTaskRecord* task = Resolve(handle)) Kill(task, handle);
}

void EmTaskList::KillTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode) {
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next) {
        if (task->state != kEmTaskLive || !Passes(*task, groupMask, flagMask, mode)) continue;
        EmTaskHandle handle = HandleOf(task);
        Kill(task, &handle);
    }
}

void EmTaskList::KillTasksInRange(uint32_t low, uint32_t high, uint32_t groupMask) {
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next) {
        // The range includes low and excludes high: from 10 to 20, priority 10 is killed and 20 is
        // kept.
        if (task->state != kEmTaskLive || task->priority < low || task->priority >= high ||
            (task->groupMask & groupMask) == 0)
            continue;
        EmTaskHandle handle = HandleOf(task);
        Kill(task, &handle);
    }
}

void EmTaskList::SetListName(const char* name) {
    CopyName(name_, name);
}

void EmTaskList::SetTaskName(EmTaskHandle* handle, const char* name) {
    if (EmTaskRecord* task = Resolve(handle)) CopyName(task->name, name);
}

void EmTaskList::SetFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) {
    EmTaskRecord* task = Resolve(handle);
    if (task == nullptr) return;
    // The list takes over the new functor and deletes the one it replaces, except when the same
    // pointer is set again. A null functor leaves the task in place but idle.
    IEmTaskFunctor* old = task->functor;
    task->functor = functor;
    if (old != functor) delete old;
}

void EmTaskList::SetEndFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) {
    EmTaskRecord* task = Resolve(handle);
    if (task == nullptr) return;
    IEmTaskFunctor* old = task->endFunctor;
    task->endFunctor = functor;
    if (old != functor) delete old;
}

const char* EmTaskList::GetTaskName(EmTaskHandle* handle) {
    EmTaskRecord* task = Resolve(handle);
    return task != nullptr ? task->name : nullptr;
}

void* EmTaskList::GetWork(EmTaskHandle* handle) {
    EmTaskRecord* task = Resolve(handle);
    // Also null for a valid task when the list was set up without work bytes.
    return task != nullptr ? task->work : nullptr;
}

void EmTaskList::PauseTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode, int32_t deferred) {
    // An immediate pause holds for every later walk. A requested one takes hold when an advancing
    // walk reaches the task; a filtered walk without advance still runs it.
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next)
        if (task->state == kEmTaskLive && Passes(*task, groupMask, flagMask, mode))
            task->pauseState = deferred != 0 ? kEmTaskPauseRequested : kEmTaskPaused;
}

void EmTaskList::ResumeTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                             int32_t deferred) {
    // A task with a requested resume stays idle until an advancing walk makes it running, and can
    // run in that same walk.
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next)
        if (task->state == kEmTaskLive && Passes(*task, groupMask, flagMask, mode))
            task->pauseState = deferred != 0 ? kEmTaskResumeRequested : kEmTaskRunning;
}

void EmTaskList::SetTaskDelay(EmTaskRecord* task, int32_t count, int32_t fromNextUpdate) {
    // Only the low 16 bits of the count are kept.
    int16_t value = static_cast<int16_t>(count);
    // -1 stops the task for good; any other count waits one update longer when it is to be
    // counted from the next update, since that update counts it down once before running.
    if (value != -1 && fromNextUpdate != 0) value = static_cast<int16_t>(value + 1);
    // The walk counts delayCounter down but tests delayCopy. A count of 3 sets both to 3, and the
    // task runs in the third update from now. Taken from the next update, the counter becomes 4
    // and the copy keeps its value until that update, so the task runs in the fourth.
    task->delayCounter = value;
    if (fromNextUpdate == 0) task->delayCopy = value;
}

void EmTaskList::SetDelay(EmTaskHandle* handle, int32_t count, int32_t fromNextUpdate) {
    if (EmTaskRecord* task = Resolve(handle)) SetTaskDelay(task, count, fromNextUpdate);
}

void EmTaskList::SetDelays(uint32_t groupMask, uint32_t flagMask, int32_t mode, int32_t count,
                           int32_t fromNextUpdate) {
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next)
        if (task->state == kEmTaskLive && Passes(*task, groupMask, flagMask, mode))
            SetTaskDelay(task, count, fromNextUpdate);
}

void EmTaskList::SetDelaysInRange(uint32_t low, uint32_t high, uint32_t groupMask, int32_t count,
                                  int32_t fromNextUpdate) {
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next)
        if (task->state == kEmTaskLive && task->priority >= low && task->priority < high &&
            (task->groupMask & groupMask) != 0)
            SetTaskDelay(task, count, fromNextUpdate);
}

// Runs the chain once in priority order. For each selected task it first settles pause requests
// and delays, then decides whether to run, and it removes killed records at the very end.
void EmTaskList::Walk(bool filtered, uint32_t groupMask, uint32_t flagMask, int32_t mode,
                      bool advance) {
    if (active_ == 0) return;
    const uint32_t walkStart = timed_ != 0 ? Ticks() : 0;
    if (timed_ != 0 && first_ == nullptr) {
        lastUpdateTime_ = 0;
        return;
    }
    for (EmTaskRecord* task = first_; task != nullptr; task = task->next) {
        // A task that the filter leaves out is not touched at all; its delay, pause state and last
        // run time stay as they were.
        if (filtered && !Passes(*task, groupMask, flagMask, mode)) continue;
        if (!filtered || advance) {
            if (task->pauseState == kEmTaskPauseRequested)
                task->pauseState = kEmTaskPaused;
            else if (task->pauseState == kEmTaskResumeRequested)
                task->pauseState = kEmTaskRunning;
            // A paused task keeps its remaining delay, and -1 is not counted down. A counter that
            // reaches 0 here lets the task run in this same walk.
            if (task->pauseState != kEmTaskPaused && task->delayCounter > 0) {
                --task->delayCounter;
                task->delayCopy = task->delayCounter;
            }
        }
        const bool runs =
            task->state == kEmTaskLive &&
            (task->pauseState == kEmTaskRunning || task->pauseState == kEmTaskPauseRequested) &&
            task->functor != nullptr && task->functor->IsValid() != 0 && task->delayCopy == 0;
        if (!runs) {
            if (timed_ != 0) task->lastRunTime = 0;
            continue;
        }
        // The functor gets a local handle, so a kill that clears it does not disturb the walk,
        // which goes on from the record.
        EmTaskHandle handle = HandleOf(task);
        if (timed_ != 0) {
            const uint32_t start = Ticks();
            task->functor->Invoke(&handle);
            // Written after the run even if the task killed itself, which works because its record
            // is still linked.
            task->lastRunTime = Ticks() - start;
            if (task->lastRunTime > task->longestRunTime) task->longestRunTime = task->lastRunTime;
        } else {
            task->functor->Invoke(&handle);
        }
        // The next task is read from the record after the run: the run may have added tasks
        // behind this one, and a killed record stays linked until the walk has ended.
    }
    // Must wait until the loop is over, because it clears the links the loop follows and makes the
    // slots free for new tasks.
    RemoveKilled();
    if (timed_ != 0) {
        lastUpdateTime_ = Ticks() - walkStart;
        if (lastUpdateTime_ > longestUpdateTime_) longestUpdateTime_ = lastUpdateTime_;
    }
}

void EmTaskList::RemoveKilled() {
    EmTaskRecord* task = first_;
    while (task != nullptr) {
        // Read before the links are cleared below, or the pass would stop at the first removed
        // record.
        EmTaskRecord* next = task->next;
        if (task->state == kEmTaskKilled) {
            if (task->prev != nullptr)
                task->prev->next = next;
            else
                first_ = next;
            if (next != nullptr)
                next->prev = task->prev;
            else
                last_ = task->prev;
            task->prev = task->next = nullptr;
            // The new serial makes old handles to this slot fail in Resolve. Masking lets it wrap
            // without spilling into the slot and list bits.
            const uint32_t serial = (task->identity + 1) & kEmTaskSerialMask;
            task->identity = (task->identity & ~kEmTaskSerialMask) | serial;
            // Pushes the record back as the next one to be used: with count_ at 3 it goes into
            // entry 2, which the next AddTask takes.
            freeStack_[--count_] = task;
        }
        task = next;
    }
}

void EmTaskList::Update() {
    // An unfiltered walk ignores the masks and always settles pauses and delays.
    Walk(false, 0, 0, 0, true);
}

void EmTaskList::UpdateFiltered(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                                int32_t advance) {
    // With advance 0 the selected tasks run without using up their delays or settling pause
    // requests, so extra passes do not disturb the regular update's timing.
    Walk(true, groupMask, flagMask, mode, advance != 0);
}

void EmTaskList::GetStats(EmTaskListStats* out) {
    if (out == nullptr || active_ == 0) return;
    // Refers to the list's own buffer, which is wiped when the list is released. Nothing is
    // written at all when the list is not active.
    out->listName = name_;
    out->identifier = identifier_;
    out->taskCount = count_;
    out->maxTasks = maxTasks_;
    out->extraBytes = extraBytes_;
    out->workBytes = workBytes_;
    out->lastUpdateTime = lastUpdateTime_;
    out->longestUpdateTime = longestUpdateTime_;
}

// ---------------------------------------------------------------------------------------------
// EmTaskManager

EmTaskManager::EmTaskManager() {
    // The heap must outlive the manager, whose lists give their blocks back at exit.
    EmHeap::GetInstance();
    for (int32_t i = 0; i < kEmTaskListCapacity; ++i) {
        lists_[i].index_ = i;
        // Starting at 1 gives the first list identifier 1, which leaves 0 free to mean "no list"
        // in GetTaskListId.
        lists_[i].generation_ = 1;
        freeStack_[i] = &lists_[i];
    }
}

EmTaskManager& EmTaskManager::GetInstance() {
    static EmTaskManager instance;
    return instance;
}

EmTaskList* EmTaskManager::CreateTaskList(const char*, int, const EmTaskListConfig* config) {
    if (config == nullptr || count_ >= kEmTaskListCapacity) return nullptr;
    // Only looks at the next free list; it counts as taken when count_ rises below, so a failed
    // set-up gives nothing back.
    EmTaskList* list = freeStack_[count_];
    // Index 3 with generation 2 gives 50. SetUp copies this value into every record's identity, so
    // it has to come first.
    list->identifier_ = static_cast<uint32_t>(list->index_ * 16 + list->generation_);
    if (!list->SetUp(*config)) {
        list->Clear();
        return nullptr;
    }
    ++count_;
    list->prev_ = last_;
    list->next_ = nullptr;
    if (last_ != nullptr)
        last_->next_ = list;
    else
        first_ = list;
    last_ = list;
    return list;
}

void EmTaskManager::Unlink(EmTaskList* list) {
    if (list->prev_ != nullptr)
        list->prev_->next_ = list->next_;
    else
        first_ = list->next_;
    if (list->next_ != nullptr)
        list->next_->prev_ = list->prev_;
    else
        last_ = list->prev_;
    list->prev_ = list->next_ = nullptr;
    // Returns the list to the top of the free stack, so the next CreateTaskList reuses it, under a
    // new generation once Release has finished.
    freeStack_[--count_] = list;
}

EmTaskList* EmTaskManager::FindTaskList(uint32_t identifier) {
    // Undoes the sum made in CreateTaskList: 50 / 16 is index 3. Comparing the whole identifier
    // afterwards rejects one from an earlier generation of the same list.
    const uint32_t index = identifier / 16;
    if (index >= static_cast<uint32_t>(kEmTaskListCapacity)) return nullptr;
    EmTaskList& list = lists_[index];
    if (list.active_ == 0 || list.identifier_ != identifier) return nullptr;
    return &list;
}

EmTaskList* EmTaskManager::GetTaskListAt(int32_t n) {
    if (n < 0 || n >= count_) return nullptr;
    // Lists are chained in the order of creation, so n can mean another list after one is
    // released.
    EmTaskList* list = first_;
    for (int32_t i = 0; list != nullptr && i < n; ++i) list = list->next_;
    return list;
}

uint32_t EmTaskManager::GetTaskListId(int32_t n) {
    EmTaskList* list = GetTaskListAt(n);
    return list != nullptr ? list->identifier_ : 0;
}

void EmTaskManager::SetCategoryNames(const EmTaskCategory* table, int32_t count) {
    if (count < 0) return;
    // Keeps the caller's pointer without copying, so the table must stay valid while names are
    // looked up. A negative count leaves the former table in use.
    categories_ = table;
    categoryCount_ = count;
}

const char* EmTaskManager::GetCategoryName(uint32_t mask) const {
    if (categories_ == nullptr) return nullptr;
    // The first entry whose bits are all present in the mask wins. With entries 0x1 and then 0x3,
    // a mask of 0x3 gives the name of 0x1, so the order of the table matters.
    for (int32_t i = 0; i < categoryCount_; ++i)
        if ((categories_[i].mask & mask) == categories_[i].mask) return categories_[i].name;
    return nullptr;
}

void EmTaskManager::GetTaskListStats(uint32_t identifier, EmTaskListStats* out) {
    if (out == nullptr) return;
    // Zeroed before the lookup, so an unknown identifier gives zeros and not leftovers from an
    // earlier call.
    std::memset(out, 0, sizeof(*out));
    if (EmTaskList* list = FindTaskList(identifier)) list->GetStats(out);
}

void EmTaskManager::GetTaskInfo(uint32_t identifier, int32_t n, EmTaskInfo* out) {
    if (out == nullptr) return;
    std::memset(out, 0, sizeof(*out));
    EmTaskList* list = FindTaskList(identifier);
    if (list == nullptr || !list->IsActive() || n < 0 || n >= list->GetTaskCount()) return;
    // The chain can include a killed task that awaits removal; its name is already empty.
    EmTaskRecord* task = list->GetChainAt(n);
    if (task == nullptr) return;
    // Refers to the name inside the record, so it changes when the task is renamed or killed and
    // is gone once the list is released.
    out->taskName = task->name;
    out->groupMask = task->groupMask;
    out->categoryName = GetCategoryName(task->groupMask);
    out->flagMask = task->flagMask;
    out->priority = task->priority;
    out->lastRunTime = task->lastRunTime;
    out->longestRunTime = task->longestRunTime;
    out->identity = task->identity;
}

}  // namespace Prelk::Eva

// Task lists and the process-wide task manager: every per-frame job of the game is a named task
// with a priority in one of these lists; handles name a task from outside its list.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Eva {

class EmTaskHandle;
class EmTaskList;
class EmTaskManager;

// A size rounded up to a power-of-two alignment, modulo 2^32; any other alignment (0 among them)
// leaves the value as it is. Callers keep value + alignment - 1 below 2^32.
inline constexpr uint32_t EmAlignUp(uint32_t value, int32_t alignment) {
    const uint32_t a = static_cast<uint32_t>(alignment);
    if (a == 0 || (a & (0u - a)) != a) return value;
    return (value + a - 1u) & ~(a - 1u);
}

// Argument of list creation. Every caller in the game passes {256, 32, 32, 16, 0}.
struct EmTaskListConfig {
    int32_t maxTasks = 256;   // above 1024 -> 1024; 0 or negative -> 256
    int32_t workBytes = 32;   // per-task work area; negative -> 0
    int32_t extraBytes = 32;  // one shared area of the list; negative -> 0
    int32_t alignment = 16;   // of each task slot and the extra area: 8, 16, 32, 64 or 128, else 16
    int32_t timing = 0;       // nonzero: measure every task's run time
};

inline constexpr uint32_t kEmTaskGuard = 0x80020280u;
inline constexpr int kEmTaskListCapacity = 64;  // lists the manager can hold at once
inline constexpr int kEmTaskMaxTasks = 1024;
inline constexpr int kEmTaskDefaultTasks = 256;
inline constexpr int kEmTaskNameLength = 32;  // 31 characters and a terminating zero

// Task states and pause states.
inline constexpr int32_t kEmTaskLive = 1;
inline constexpr int32_t kEmTaskKilled = 2;
inline constexpr int32_t kEmTaskRunning = 0;
inline constexpr int32_t kEmTaskPauseRequested = 1;
inline constexpr int32_t kEmTaskPaused = 2;
inline constexpr int32_t kEmTaskResumeRequested = 3;

// Filter modes of the mask-driven operations (kill, pause, resume, delays, filtered update).
enum EmTaskFilterMode : int32_t {
    kEmTaskFilterAnyFlag = 0,      // shares a flag bit
    kEmTaskFilterAllFlags = 1,     // has every flag bit
    kEmTaskFilterNoFlag = 2,       // has none of the flag bits
    kEmTaskFilterMissingFlag = 3,  // lacks at least one flag bit
    kEmTaskFilterGroupOnly = 4,    // group mask only
};

// The identity word of a task: serial (advanced each time its slot is recycled), slot index in
// the list and the list's identifier.
inline constexpr uint32_t kEmTaskSerialMask = 0xFFFu;
inline constexpr uint32_t EmTaskIdentity(uint32_t listId, uint32_t slot, uint32_t serial) {
    return (listId << 22) | ((slot & 0x3FFu) << 12) | (serial & kEmTaskSerialMask);
}
inline constexpr uint32_t EmTaskIdentityListId(uint32_t identity) {
    return identity >> 22;
}

class IEmTaskFunctor {
public:
    virtual ~IEmTaskFunctor() = default;
    virtual void Invoke(EmTaskHandle* handle) = 0;
    virtual int IsValid() const = 0;
};

// Binds an object and one of its member functions; the void form binds a free function.
template <class T = void>
class EmTaskFunctor final : public IEmTaskFunctor {
public:
    using Method = void (T::*)(EmTaskHandle*);
    EmTaskFunctor(T* object, Method method) : object_(object), method_(method) {}
    void Invoke(EmTaskHandle* handle) override {
        if (IsValid()) (object_->*method_)(handle);
    }
    int IsValid() const override { return object_ != nullptr && method_ != nullptr; }

private:
    T* object_;
    Method method_;
};

template <>
class EmTaskFunctor<void> final : public IEmTaskFunctor {
public:
    using Function = void (*)(EmTaskHandle*);
    explicit EmTaskFunctor(Function function) : function_(function) {}
    void Invoke(EmTaskHandle* handle) override {
        if (IsValid()) function_(handle);
    }
    int IsValid() const override { return function_ != nullptr; }

private:
    Function function_;
};

// Header of a task slot; the task's work area follows it in the same slot.
struct EmTaskRecord {
    uint32_t frontGuard;
    uint32_t groupMask;
    uint32_t flagMask;
    uint32_t priority;
    int16_t delayCounter;
    int16_t delayCopy;
    IEmTaskFunctor* functor;
    IEmTaskFunctor* endFunctor;
    EmTaskRecord* prev;
    EmTaskRecord* next;
    uint32_t identity;
    int32_t state;
    int32_t pauseState;
    void* work;
    uint32_t lastRunTime;
    uint32_t longestRunTime;
    char name[kEmTaskNameLength];
    uint32_t backGuard;
};

// Names one task. Besides the record it keeps the identity word the task had when the handle was
// made, so a handle kept after its task was killed never reaches the task that later takes the
// slot, and a handle into a released list never touches the freed memory.
class EmTaskHandle {
public:
    EmTaskHandle() = default;

    bool IsNull() const { return task_ == nullptr; }
    void Clear() {
        task_ = nullptr;
        identity_ = 0;
    }
    uint32_t GetIdentity() const { return identity_; }

    EmTaskList* GetList() const;
    void SetFunctor(IEmTaskFunctor* functor);
    void SetEndFunctor(IEmTaskFunctor* functor);
    void Kill();
    void SetName(const char* name);
    const char* GetName();
    void* GetWork();
    int32_t GetWorkSize();
    void* GetExtraArea();
    int32_t GetExtraSize();
    void SetDelay(int32_t count, int32_t fromNextUpdate);
    void ClearDelay();

private:
    friend class EmTaskList;
    EmTaskHandle(EmTaskRecord* task, uint32_t identity) : task_(task), identity_(identity) {}

    EmTaskRecord* task_ = nullptr;
    uint32_t identity_ = 0;
};

struct EmTaskListStats {
    const char* listName;
    uint32_t identifier;
    int32_t taskCount;
    int32_t maxTasks;
    int32_t extraBytes;
    int32_t workBytes;
    uint32_t lastUpdateTime;
    uint32_t longestUpdateTime;
};

struct EmTaskInfo {
    const char* taskName;
    uint32_t groupMask;
    const char* categoryName;
    uint32_t flagMask;
    uint32_t priority;
    uint32_t lastRunTime;
    uint32_t longestRunTime;
    uint32_t identity;
};

struct EmTaskCategory {
    uint32_t mask;
    const char* name;
};

class IEmTaskList {
public:
    virtual ~IEmTaskList() = default;
    virtual void Release() = 0;
    virtual void AddTask(EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                         uint32_t flagMask) = 0;
    virtual void KillTask(EmTaskHandle* handle) = 0;
    virtual void KillTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode) = 0;
    virtual void KillTasksInRange(uint32_t low, uint32_t high, uint32_t groupMask) = 0;
    virtual void SetListName(const char* name) = 0;
    virtual void SetTaskName(EmTaskHandle* handle, const char* name) = 0;
    virtual void SetFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) = 0;
    virtual void SetEndFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) = 0;
    virtual const char* GetTaskName(EmTaskHandle* handle) = 0;
    virtual const char* GetListName() = 0;
    virtual int32_t GetMaxTasks() = 0;
    virtual int32_t GetTaskCount() = 0;
    virtual void* GetWork(EmTaskHandle* handle) = 0;
    virtual void* GetExtraArea() = 0;
    virtual int32_t GetWorkSize() = 0;
    virtual int32_t GetExtraSize() = 0;
    virtual void PauseTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                            int32_t deferred) = 0;
    virtual void ResumeTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                             int32_t deferred) = 0;
    virtual void SetDelay(EmTaskHandle* handle, int32_t count, int32_t fromNextUpdate) = 0;
    virtual void SetDelays(uint32_t groupMask, uint32_t flagMask, int32_t mode, int32_t count,
                           int32_t fromNextUpdate) = 0;
    virtual void SetDelaysInRange(uint32_t low, uint32_t high, uint32_t groupMask, int32_t count,
                                  int32_t fromNextUpdate) = 0;
    virtual void Update() = 0;
    virtual void UpdateFiltered(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                                int32_t advance) = 0;
    virtual void GetStats(EmTaskListStats* out) = 0;
};

class EmTaskList final : public IEmTaskList {
public:
    EmTaskList() = default;
    ~EmTaskList() override;
    EmTaskList(const EmTaskList&) = delete;
    EmTaskList& operator=(const EmTaskList&) = delete;

    void Release() override;
    void AddTask(EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                 uint32_t flagMask) override;
    void KillTask(EmTaskHandle* handle) override;
    void KillTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode) override;
    void KillTasksInRange(uint32_t low, uint32_t high, uint32_t groupMask) override;
    void SetListName(const char* name) override;
    void SetTaskName(EmTaskHandle* handle, const char* name) override;
    void SetFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) override;
    void SetEndFunctor(EmTaskHandle* handle, IEmTaskFunctor* functor) override;
    const char* GetTaskName(EmTaskHandle* handle) override;
    const char* GetListName() override { return name_; }
    int32_t GetMaxTasks() override { return maxTasks_; }
    int32_t GetTaskCount() override { return count_; }
    void* GetWork(EmTaskHandle* handle) override;
    void* GetExtraArea() override { return extra_; }
    int32_t GetWorkSize() override { return workBytes_; }
    int32_t GetExtraSize() override { return extraBytes_; }
    void PauseTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode, int32_t deferred) override;
    void ResumeTasks(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                     int32_t deferred) override;
    void SetDelay(EmTaskHandle* handle, int32_t count, int32_t fromNextUpdate) override;
    void SetDelays(uint32_t groupMask, uint32_t flagMask, int32_t mode, int32_t count,
                   int32_t fromNextUpdate) override;
    void SetDelaysInRange(uint32_t low, uint32_t high, uint32_t groupMask, int32_t count,
                          int32_t fromNextUpdate) override;
    void Update() override;
    void UpdateFiltered(uint32_t groupMask, uint32_t flagMask, int32_t mode,
                        int32_t advance) override;
    void GetStats(EmTaskListStats* out) override;

    uint32_t GetIdentifier() const { return identifier_; }
    bool IsActive() const { return active_ != 0; }
    // Turns the measure of every task's run time on or off for a list made without it (the
    // benchmarks read the shares of a frame's tasks this way).
    void SetTimed(bool on) { timed_ = on ? 1 : 0; }
    int32_t GetIndex() const { return index_; }
    int32_t GetGeneration() const { return generation_; }
    int32_t GetAlignment() const { return alignment_; }
    // The task record a handle designates when it still names a live task of this list.
    EmTaskRecord* Resolve(const EmTaskHandle* handle) const;
    // The n-th record of the active chain (killed tasks not yet removed included).
    EmTaskRecord* GetChainAt(int32_t n) const;

    static bool Passes(const EmTaskRecord& task, uint32_t groupMask, uint32_t flagMask,
                       int32_t mode);

private:
    friend class EmTaskManager;

    bool SetUp(const EmTaskListConfig& config);
    void Clear();
    void Kill(EmTaskRecord* task, EmTaskHandle* handle);
    void SetTaskDelay(EmTaskRecord* task, int32_t count, int32_t fromNextUpdate);
    void Walk(bool filtered, uint32_t groupMask, uint32_t flagMask, int32_t mode, bool advance);
    void RemoveKilled();
    EmTaskHandle HandleOf(EmTaskRecord* task) const { return EmTaskHandle(task, task->identity); }

    char name_[kEmTaskNameLength] = {};
    int32_t workBytes_ = 0;
    int32_t extraBytes_ = 0;
    void* extra_ = nullptr;
    uint32_t* extraFrontGuard_ = nullptr;
    uint32_t* extraBackGuard_ = nullptr;
    EmTaskRecord** freeStack_ = nullptr;
    EmTaskRecord** slots_ = nullptr;
    int32_t count_ = 0;
    int32_t maxTasks_ = 0;
    EmTaskRecord* first_ = nullptr;
    EmTaskRecord* last_ = nullptr;
    uint32_t* endGuard_ = nullptr;
    void* memory_ = nullptr;
    uint32_t identifier_ = 0;
    uint32_t lastUpdateTime_ = 0;
    uint32_t longestUpdateTime_ = 0;
    int32_t active_ = 0;
    int32_t timed_ = 0;
    int32_t alignment_ = 0;
    int32_t index_ = 0;
    int32_t generation_ = 1;
    EmTaskList* prev_ = nullptr;
    EmTaskList* next_ = nullptr;
};

class EmTaskManager {
public:
    static EmTaskManager& GetInstance();

    EmTaskList* CreateTaskList(const char* sourceTag, int line, const EmTaskListConfig* config);
    EmTaskList* FindTaskList(uint32_t identifier);
    int32_t GetTaskListCount() const { return count_; }
    EmTaskList* GetTaskListAt(int32_t n);
    uint32_t GetTaskListId(int32_t n);
    void SetCategoryNames(const EmTaskCategory* table, int32_t count);
    const char* GetCategoryName(uint32_t mask) const;
    void GetTaskListStats(uint32_t identifier, EmTaskListStats* out);
    void GetTaskInfo(uint32_t identifier, int32_t n, EmTaskInfo* out);

    EmTaskManager(const EmTaskManager&) = delete;
    EmTaskManager& operator=(const EmTaskManager&) = delete;

private:
    friend class EmTaskList;
    EmTaskManager();
    ~EmTaskManager() = default;
    void Unlink(EmTaskList* list);

    EmTaskList lists_[kEmTaskListCapacity];
    EmTaskList* freeStack_[kEmTaskListCapacity] = {};
    int32_t count_ = 0;
    EmTaskList* first_ = nullptr;
    EmTaskList* last_ = nullptr;
    const EmTaskCategory* categories_ = nullptr;
    int32_t categoryCount_ = 0;
};

}  // namespace Prelk::Eva

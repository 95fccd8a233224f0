// The event controller: runs scenes ("events") in a ring of 16 slots, each with its own
// life-cycle state machine, plus the three task lists the scenes put their per-frame work in.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/em_task.h"
#include "scene/event_flow.h"
#include "scene/transition_controller.h"

namespace Prelk::Event {

class EventBase;
class IEventController;

inline constexpr int kEventSlotCount = 16;
inline constexpr int kEventIdleSceneCount = 16;
inline constexpr int kEventNameLength = 32;  // 31 characters and a terminating zero

// Slot states.
enum EventSlotState : int32_t {
    kEventFree = 0,
    kEventCreated = 1,  // waits until the controller has no current event
    kEventWaitingInit = 2,
    kEventInitialising = 3,
    kEventInitialised = 4,
    kEventActivating = 5,  // waits for the previous current event to be finalised
    kEventRunning = 6,
    kEventStopping = 7,
    kEventFinalising = 8,
};

// Slot requests.
enum EventRequest : int32_t {
    kEventRequestNone = 0,
    kEventRequestActivate = 1,
    kEventRequestCancel = 2,
};

// Notification codes sent to listeners.
enum EventNotification : int32_t {
    kEventNotifyInitialize = 0,
    kEventNotifyInitialized = 1,
    kEventNotifyStarted = 2,
    kEventNotifyStopped = 3,
    kEventNotifyReleased = 4,
    kEventNotifySignal = 5,
    kEventNotifyStopRequested = 6,
    kEventNotifyActivateRequested = 7,
    kEventNotifyCancelRequested = 8,
    kEventNotifyNotInitialized = 9,
    kEventNotifyNotReadyToInit = 10,
    kEventNotifyNotReadyToStop = 11,
    kEventNotifyNotReadyToFinalize = 12,
};

// Task list indices of a controller.
inline constexpr int kEventUpdateList = 0;
inline constexpr int kEventRenderList = 1;
inline constexpr int kEventPostUpdateList = 2;

struct EventSlot {
    EventBase* event = nullptr;
    int32_t inUse = 0;
    intptr_t userWord1 = 0;
    intptr_t userWord2 = 0;
    int32_t state = kEventFree;
    int32_t request = kEventRequestNone;
    // The fade-in of the flow row that made this event (controllers whose fade-ins follow the
    // row taken); empty when no row made it.
    std::string rowInFadeColour;
    float rowInFadeFrames = 0.0f;
    int32_t madeByRow = 0;
};

// Built by the controller for a creator; constructors copy controller, name and user words.
struct EventCreateParam {
    IEventController* controller = nullptr;
    intptr_t unset = 0;  // left unset by the controller; creators must not read it
    intptr_t userWord1 = 0;
    intptr_t userWord2 = 0;
    const char* name = nullptr;
};

using EventCreator = EventBase* (*)(const char* sourceTag, int line, EventCreateParam* param);

class IEventListener {
public:
    virtual ~IEventListener() = default;
    virtual int OnNotify(int32_t code, const char* eventName, const char* controllerName,
                         intptr_t word1, intptr_t word2) = 0;
};

// A scene shown while no event is current (typically a loading screen); not owned.
class IEventIdleScene {
public:
    virtual ~IEventIdleScene() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Render(int32_t arg) = 0;
    virtual void Update() = 0;
};

class IEventController {
public:
    virtual void Release() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual Eva::IEmTaskList* GetTaskList(int32_t index) = 0;
    virtual Eva::IEmTaskList* GetUpdateTaskList() = 0;
    virtual Eva::IEmTaskList* GetRenderTaskList() = 0;
    virtual Eva::IEmTaskList* GetPostUpdateTaskList() = 0;
    virtual void AddUpdateTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                               uint32_t flagMask, const char* name) = 0;
    virtual void AddRenderTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                               uint32_t flagMask, const char* name) = 0;
    virtual void AddPostUpdateTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                                   uint32_t flagMask, const char* name) = 0;
    virtual int32_t GetCurrentState() = 0;
    virtual EventSlot* GetSlot(int32_t index) = 0;
    virtual int32_t GetSlotCount() = 0;
    virtual const char* GetName() = 0;
    virtual int32_t GetLastCreatedIndex() = 0;
    virtual int32_t GetCurrentIndex() = 0;
    virtual void RegisterCreator(const char* name, EventCreator creator) = 0;
    virtual int32_t GetCreatorCount() = 0;
    virtual void ClearCreators() = 0;
    virtual void ListCreatorNames(std::vector<std::string>& names) = 0;
    virtual int ChangeEvent(const char* name, intptr_t word1, intptr_t word2, int32_t wait) = 0;
    virtual void ActivateNext() = 0;
    virtual void StopCurrent() = 0;
    virtual void StopAll() = 0;
    virtual void CancelNext() = 0;
    virtual int32_t AddListener(IEventListener* listener) = 0;
    virtual void RemoveListener(int32_t index) = 0;
    virtual void Notify(int32_t code, EventBase* event, intptr_t word1, intptr_t word2) = 0;
    virtual EventBase* GetOwner() = 0;
    virtual int RegisterTransition(const char* name, ITransition* transition) = 0;
    virtual void StartFadeOut(const char* name, float step, int32_t switchAfter) = 0;
    virtual void StartFadeIn(const char* name, float step) = 0;
    virtual void HoldTransition() = 0;
    virtual int SetIdleScene(int32_t index, IEventIdleScene* scene) = 0;
    virtual int SelectIdleScene(int32_t index) = 0;
    virtual int32_t GetIdleSceneIndex() = 0;
    virtual void ClearIdleScenes() = 0;
    virtual IEventFlow* GetEventFlow() = 0;
    virtual int ExitCurrent(int32_t exitCode, intptr_t word1, intptr_t word2, int32_t keepNext,
                            int32_t wait) = 0;
    virtual int ChangeEventByFlow(const char* from, int32_t exitCode, intptr_t word1,
                                  intptr_t word2) = 0;
    virtual void Signal(intptr_t word1, intptr_t word2) = 0;
    virtual EventBase* GetCurrentEvent() = 0;
    virtual void SetThreadedRendering(int32_t flag) = 0;
    virtual int32_t IsThreadedRendering() = 0;
    virtual void ReleaseRenderWait() = 0;
    virtual int32_t IsEmpty() = 0;
    // A controller's arriving scene fades in as its own exit-0 row says; with this set (a child
    // controller whose table gives each way its own fade-in), as the row that led to it says, and
    // not at all when that row has no fade-in.
    virtual void SetFadeInByRowTaken(int32_t on) = 0;
    virtual ~IEventController() = default;
};

// Parameter of EventController::Create: the owning event (null for the root) and the name.
struct EventControllerParam {
    EventBase* owner = nullptr;
    const char* name = nullptr;
};

class EventController final : public IEventController {
public:
    static EventController* Create(const char* sourceTag, int line,
                                   const EventControllerParam* param);

    void Release() override;
    void Update() override;
    void Render() override;
    Eva::IEmTaskList* GetTaskList(int32_t index) override;
    Eva::IEmTaskList* GetUpdateTaskList() override { return GetTaskList(kEventUpdateList); }
    Eva::IEmTaskList* GetRenderTaskList() override { return GetTaskList(kEventRenderList); }
    Eva::IEmTaskList* GetPostUpdateTaskList() override { return GetTaskList(kEventPostUpdateList); }
    void AddUpdateTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                       uint32_t flagMask, const char* name) override;
    void AddRenderTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                       uint32_t flagMask, const char* name) override;
    void AddPostUpdateTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                           uint32_t flagMask, const char* name) override;
    int32_t GetCurrentState() override;
    EventSlot* GetSlot(int32_t index) override;
    int32_t GetSlotCount() override { return kEventSlotCount; }
    const char* GetName() override { return name_; }
    int32_t GetLastCreatedIndex() override { return lastCreated_; }
    int32_t GetCurrentIndex() override { return current_; }
    void RegisterCreator(const char* name, EventCreator creator) override;
    int32_t GetCreatorCount() override { return static_cast<int32_t>(creators_.size()); }
    void ClearCreators() override { creators_.clear(); }
    void ListCreatorNames(std::vector<std::string>& names) override;
    int ChangeEvent(const char* name, intptr_t word1, intptr_t word2, int32_t wait) override;
    void ActivateNext() override;
    void StopCurrent() override;
    void StopAll() override;
    void CancelNext() override;
    int32_t AddListener(IEventListener* listener) override;
    void RemoveListener(int32_t index) override;
    void Notify(int32_t code, EventBase* event, intptr_t word1, intptr_t word2) override;
    EventBase* GetOwner() override { return owner_; }
    int RegisterTransition(const char* name, ITransition* transition) override;
    void StartFadeOut(const char* name, float step, int32_t switchAfter) override;
    void StartFadeIn(const char* name, float step) override;
    void HoldTransition() override;
    int SetIdleScene(int32_t index, IEventIdleScene* scene) override;
    int SelectIdleScene(int32_t index) override;
    int32_t GetIdleSceneIndex() override { return idleIndex_; }
    void ClearIdleScenes() override;
    IEventFlow* GetEventFlow() override { return flow_; }
    int ExitCurrent(int32_t exitCode, intptr_t word1, intptr_t word2, int32_t keepNext,
                    int32_t wait) override;
    int ChangeEventByFlow(const char* from, int32_t exitCode, intptr_t word1,
                          intptr_t word2) override;
    void Signal(intptr_t word1, intptr_t word2) override;
    EventBase* GetCurrentEvent() override;
    void SetThreadedRendering(int32_t flag) override;
    int32_t IsThreadedRendering() override;
    void ReleaseRenderWait() override { ReleaseRenderWaitNow(); }
    int32_t IsEmpty() override;
    void SetFadeInByRowTaken(int32_t on) override { fadeInByRowTaken_ = on; }
    ~EventController() override;

    // Root controller only, with threaded rendering on: lets the render thread's next frame go.
    void ReleaseRenderWaitNow();

    ITransitionController* GetTransitionController() { return transitions_; }
    int32_t IsSwitchPending() const { return switchPending_; }
    Eva::EmTaskHandle GetWaitTask() const { return waitTask_; }

    // The process-wide flags shared by every controller and the render thread.
    static int32_t ThreadedRendering();
    static int32_t RenderWaitFlag();

private:
    explicit EventController(const EventControllerParam* param);
    EventController(const EventController&) = delete;
    EventController& operator=(const EventController&) = delete;

    void AddTaskTo(int32_t list, Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                   uint32_t flagMask, const char* name);
    void StopSlot(int32_t index);
    void StepSlot(int32_t index);
    void Activate(int32_t index);
    void UpdateIdleScene();
    bool IdleSceneShown();
    void Report(int32_t code, int32_t index);
    static void WaitForRender(Eva::EmTaskHandle* handle);

    struct CreatorEntry {
        EventCreator creator;
        std::string name;
    };

    std::map<std::string, CreatorEntry> creators_;
    EventBase* owner_ = nullptr;
    Eva::EmTaskList* lists_[3] = {};
    EventSlot slots_[kEventSlotCount];
    int32_t lastCreated_ = 0;
    int32_t fadeInByRowTaken_ = 0;
    int32_t current_ = 0;
    std::vector<IEventListener*> listeners_;
    char name_[kEventNameLength] = {};
    ITransitionController* transitions_ = nullptr;
    int32_t switchPending_ = 0;
    IEventIdleScene* idleScenes_[kEventIdleSceneCount] = {};
    int32_t idleIndex_ = 0;
    int32_t idleShown_ = 0;
    IEventFlow* flow_ = nullptr;
    Eva::EmTaskHandle waitTask_;
};

}  // namespace Prelk::Event

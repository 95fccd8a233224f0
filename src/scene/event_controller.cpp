// The event controller: slot ring, life cycles, activation, flow-driven exits, idle scenes and
// the render-wait hand-over with the render thread.
#include "scene/event_controller.h"

#include <cstring>

#include "platform/wait_word.h"
#include "scene/event_base.h"

namespace Prelk::Event {
namespace {

// Shared by every controller: whether the application renders on its own thread, and the flag
// the root controller hands between the main and the render thread ("SYS_WAIT").
std::atomic<int32_t> g_threadedRendering{0};
// The root's Render sets it to 1 and ReleaseRenderWaitNow sets it back to 0 and wakes the
// sleepers. A wait that finds 0 returns at once.
Afx::WaitWord g_renderWait;

// The constructor gives name i to list i, so the order here has to follow the constants that index
// lists_.
constexpr const char* kListNames[3] = {"EVENT UPDATE", "EVENT RENDER", "EVENT POSTUPDATE"};

// The mask is a modulo only while kEventSlotCount is a power of two. With eight slots, for
// example, index 9 becomes 9 & 7 = 1.
int32_t Wrap(int32_t index) {
    return index & (kEventSlotCount - 1);
}

// Blocks (one futex wait, not a spin) until the render side clears the flag.
void WaitWhileRenderWait() {
    // The flag is loaded again after each wake, so a wake alone does not end the wait. Passing the
    // value just seen lets the wait return if the flag changed between the load and the sleep.
    for (uint32_t flag; (flag = g_renderWait.Load()) != 0;) g_renderWait.WaitWhile(flag);
}

}  // namespace

int32_t EventController::ThreadedRendering() {
    return g_threadedRendering.load();
}
int32_t EventController::RenderWaitFlag() {
    return static_cast<int32_t>(g_renderWait.Load());
}

// The first two arguments are ignored. The object is given back through Release, which deletes it.
EventController* EventController::Create(const char*, int, const EventControllerParam* param) {
    return new EventController(param);
}

EventController::EventController(const EventControllerParam* param) {
    if (param != nullptr) {
        owner_ = param->owner;
        if (param->name != nullptr) std::strncpy(name_, param->name, kEventNameLength - 1);
    }
    const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    for (int i = 0; i < 3; ++i) {
        lists_[i] = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
        if (lists_[i] != nullptr) lists_[i]->SetListName(kListNames[i]);
    }
    // The setting is read once here, so "SYS_WAIT" exists only in controllers built after threaded
    // rendering was switched on. Child controllers get the task too, not just the root.
    if (g_threadedRendering.load() != 0 && lists_[kEventPostUpdateList] != nullptr) {
        lists_[kEventPostUpdateList]->AddTask(&waitTask_, 0, 0, 0);
        waitTask_.SetFunctor(new Eva::EmTaskFunctor<void>(&EventController::WaitForRender));
        waitTask_.SetName("SYS_WAIT");
    }
    transitions_ = TransitionController::Create(nullptr, -1);
    flow_ = EventFlow::Create(nullptr, -1, nullptr);
}

// Events go first, while the task lists, flow table and listeners still exist: an event's Finalize
// may kill tasks that sit in these lists, and the release report needs the listeners. There is no
// Stop call and no readiness poll on this path, so Finalize has to cope with an event in whatever
// state its slot was.
EventController::~EventController() {
    for (int32_t i = 0; i < kEventSlotCount; ++i) {
        EventSlot& slot = slots_[i];
        if (slot.event == nullptr) continue;
        slot.event->Finalize();
        // The report reads the event's name, so it has to come before Release and before the slot
        // is reset.
        Report(kEventNotifyReleased, i);
        slot.event->Release();
        slot = EventSlot{};
    }
    waitTask_.Kill();
    for (Eva::EmTaskList*& list : lists_) {
        if (list != nullptr) list->Release();
        list = nullptr;
    }
    if (transitions_ != nullptr) transitions_->Release();
    transitions_ = nullptr;
    // This only drops the pointers; idle scenes are not owned by the controller and are not
    // released here.
    ClearIdleScenes();
    creators_.clear();
    if (flow_ != nullptr) flow_->Release();
    flow_ = nullptr;
    listeners_.clear();
}

void EventController::Release() {
    delete this;
}

void EventController::WaitForRender(Eva::EmTaskHandle*) {
    WaitWhileRenderWait();
}

Eva::IEmTaskList* EventController::GetTaskList(int32_t index) {
    if (index < 0 || index > 2) return nullptr;
    return lists_[index];
}

void EventController::AddTaskTo(int32_t list, Eva::EmTaskHandle* out, uint32_t priority,
                                uint32_t groupMask, uint32_t flagMask, const char* name) {
    if (out == nullptr) return;
    if (lists_[list] == nullptr) {
        // Clearing the handle lets a caller that tests IsNull, as EventBaseWithEC::Start does, see
        // that no task was added.
        out->Clear();
        return;
    }
    lists_[list]->AddTask(out, priority, groupMask, flagMask);
    if (name != nullptr) out->SetName(name);
}

void EventController::AddUpdateTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                                    uint32_t flagMask, const char* name) {
    AddTaskTo(kEventUpdateList, out, priority, groupMask, flagMask, name);
}

void EventController::AddRenderTask(Eva::EmTaskHandle* out, uint32_t priority, uint32_t groupMask,
                                    uint32_t flagMask, const char* name) {
    AddTaskTo(kEventRenderList, out, priority, groupMask, flagMask, name);
}

void EventController::AddPostUpdateTask(Eva::EmTaskHandle* out, uint32_t priority,
                                        uint32_t groupMask, uint32_t flagMask, const char* name) {
    AddTaskTo(kEventPostUpdateList, out, priority, groupMask, flagMask, name);
}

int32_t EventController::GetCurrentState() {
    const EventSlot& slot = slots_[current_];
    return slot.inUse != 0 ? slot.state : kEventFree;
}

EventSlot* EventController::GetSlot(int32_t index) {
    if (index < 0 || index >= kEventSlotCount) return nullptr;
    return &slots_[index];
}

EventBase* EventController::GetCurrentEvent() {
    return slots_[current_].event;
}

void EventController::RegisterCreator(const char* name, EventCreator creator) {
    if (name == nullptr) return;
    creators_.emplace(name, CreatorEntry{creator, name});  // a repeated name keeps its first entry
}

void EventController::ListCreatorNames(std::vector<std::string>& names) {
    for (const auto& entry : creators_) names.push_back(entry.first);
}

// Builds a registered event in a free slot and returns 1, or returns 0 for an unknown name, a full
// ring or a creator that gives null. The event is neither started nor does it displace the running
// one; that takes ActivateNext and later updates.
int EventController::ChangeEvent(const char* name, intptr_t word1, intptr_t word2, int32_t wait) {
    if (name == nullptr) return 0;
    auto it = creators_.find(name);
    if (it == creators_.end() || it->second.creator == nullptr) return 0;
    // The slot at last created is not considered: the newest event keeps its slot.
    int32_t index = -1;
    for (int32_t i = 1; i < kEventSlotCount; ++i) {
        const int32_t candidate = Wrap(lastCreated_ + i);
        if (slots_[candidate].state == kEventFree) {
            index = candidate;
            break;
        }
    }
    if (index < 0) return 0;

    const int32_t previousLastCreated = lastCreated_;
    // Moved before the creator runs: the new slot's state is still kEventFree, and a creator that
    // itself calls ChangeEvent starts its search just past lastCreated_, so it cannot be handed
    // this same slot.
    lastCreated_ = index;
    EventSlot& slot = slots_[index];
    slot.inUse = 1;
    slot.madeByRow = 0;
    slot.rowInFadeColour.clear();
    slot.userWord1 = word1;
    slot.userWord2 = word2;
    slot.request = kEventRequestNone;
    EventCreateParam param;
    param.controller = this;
    param.userWord1 = word1;
    param.userWord2 = word2;
    param.name = it->second.name.c_str();
    slot.event = it->second.creator(nullptr, -1, &param);
    if (slot.event == nullptr) {
        // A creator that could not build its event fails the change and gives the slot back.
        slot = EventSlot{};
        lastCreated_ = previousLastCreated;
        return 0;
    }
    // With wait set, the slot stays in kEventCreated until the current slot is free. Otherwise the
    // new event initialises beside the running one from the next time its slot is stepped.
    slot.state = wait != 0 ? kEventCreated : kEventWaitingInit;
    return 1;
}

// Marks one event and starts nothing; Update acts on the mark. The search begins after the current
// slot and passes over slots that already carry a request, so with current 1 and events waiting in
// 2 and 3, a first call marks 2 and a second marks 3.
void EventController::ActivateNext() {
    for (int32_t i = 1; i < kEventSlotCount; ++i) {
        const int32_t index = Wrap(current_ + i);
        EventSlot& slot = slots_[index];
        if (slot.inUse != 0 && slot.state < kEventStopping && slot.request == kEventRequestNone) {
            slot.request = kEventRequestActivate;
            Report(kEventNotifyActivateRequested, index);
            return;
        }
    }
}

// Unlike ActivateNext, this also takes a slot already marked for activation and overwrites that
// request. The event is stopped by the next Update, not here.
void EventController::CancelNext() {
    for (int32_t i = 1; i < kEventSlotCount; ++i) {
        const int32_t index = Wrap(current_ + i);
        EventSlot& slot = slots_[index];
        if (slot.inUse != 0 &&
            (slot.request == kEventRequestNone || slot.request == kEventRequestActivate)) {
            slot.request = kEventRequestCancel;
            Report(kEventNotifyCancelRequested, index);
            return;
        }
    }
}

// Only moves the slot to stopping; the event's own Stop is called by StepSlot once IsReadyToStop
// agrees. Clearing the request keeps a pending activation from being served for an event on its
// way out.
void EventController::StopSlot(int32_t index) {
    EventSlot& slot = slots_[index];
    slot.state = kEventStopping;
    slot.request = kEventRequestNone;
    Report(kEventNotifyStopRequested, index);
}

void EventController::StopCurrent() {
    const int32_t state = slots_[current_].state;
    // A finalising event has already had its Stop call, and sending it back to stopping would call
    // Stop a second time.
    if (state != kEventFree && state != kEventFinalising) StopSlot(current_);
}

void EventController::StopAll() {
    for (int32_t i = 0; i < kEventSlotCount; ++i) {
        const int32_t index = Wrap(current_ + i);
        const int32_t state = slots_[index].state;
        if (state != kEventFree && state != kEventFinalising) StopSlot(index);
    }
    HoldTransition();
    // The next ChangeEvent then searches from just after the current slot, and the next Update
    // steps the current slot last. With current 1 and newest 2, the walk afterwards begins at slot
    // 2.
    lastCreated_ = current_;
}

// A position emptied by RemoveListener is filled again before the list grows. The returned index
// is what RemoveListener takes.
int32_t EventController::AddListener(IEventListener* listener) {
    if (listener == nullptr) return 0;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i] == nullptr) {
            listeners_[i] = listener;
            return static_cast<int32_t>(i);
        }
    }
    listeners_.push_back(listener);
    return static_cast<int32_t>(listeners_.size() - 1);
}

void EventController::RemoveListener(int32_t index) {
    // The entry is nulled, not erased, so the indices held by other listeners stay valid and a
    // Notify walk in progress keeps its place.
    if (index >= 0 && static_cast<size_t>(index) < listeners_.size()) listeners_[index] = nullptr;
}

void EventController::Notify(int32_t code, EventBase* event, intptr_t word1, intptr_t word2) {
    if (listeners_.empty()) return;
    const char* eventName = nullptr;
    const char* controllerName = nullptr;
    if (event != nullptr) {
        eventName = event->GetName();
        if (IEventController* controller = event->GetParentController())
            controllerName = controller->GetName();
    }
    // Indexed walk: a listener may add another while being told.
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i] != nullptr)
            listeners_[i]->OnNotify(code, eventName, controllerName, word1, word2);
}

// Must run while the slot still holds its event and user words, since the event name and both
// words in the notification come from there.
void EventController::Report(int32_t code, int32_t index) {
    const EventSlot& slot = slots_[index];
    Notify(code, slot.event, slot.userWord1, slot.userWord2);
}

int EventController::RegisterTransition(const char* name, ITransition* transition) {
    return transitions_ != nullptr ? transitions_->Register(name, transition) : 0;
}

// A nonzero switchAfter makes Update stop the current event and activate the next one when the
// transition is found idle.
void EventController::StartFadeOut(const char* name, float step, int32_t switchAfter) {
    switchPending_ = switchAfter;
    if (transitions_ != nullptr) transitions_->FadeOut(name, step);
}

void EventController::StartFadeIn(const char* name, float step) {
    if (transitions_ != nullptr) transitions_->FadeIn(name, step);
}

void EventController::HoldTransition() {
    if (transitions_ != nullptr) transitions_->Hold();
    // Dropping the pending switch matters to StopAll: otherwise an idle transition would still
    // trigger StopCurrent and ActivateNext later.
    switchPending_ = 0;
}

int EventController::SetIdleScene(int32_t index, IEventIdleScene* scene) {
    // An occupied index is refused rather than replaced; ClearIdleScenes is what empties it.
    if (index < 0 || index >= kEventIdleSceneCount || idleScenes_[index] != nullptr) return 0;
    idleScenes_[index] = scene;
    return 1;
}

int EventController::SelectIdleScene(int32_t index) {
    if (index < 0 || index >= kEventIdleSceneCount) return 0;
    idleIndex_ = index;
    return 1;
}

void EventController::ClearIdleScenes() {
    for (IEventIdleScene*& scene : idleScenes_) scene = nullptr;
    idleIndex_ = 0;
}

// Finds the flow row for the current event's name and the exit code, then leaves for the row's
// target. With keepNext set no event is made, and the one already waiting is used with this row's
// fade-out. A failure returns 0 before the current event has been touched, so it goes on running.
int EventController::ExitCurrent(int32_t exitCode, intptr_t word1, intptr_t word2, int32_t keepNext,
                                 int32_t wait) {
    EventBase* current = GetCurrentEvent();
    if (flow_ == nullptr || current == nullptr) return 0;
    const EventFlowRow* row = flow_->Find(current->GetName(), exitCode);
    if (row == nullptr || row->to.empty()) return 0;
    // The row is copied: a creator may load more rows into the table.
    const EventFlowRow target = *row;
    if (keepNext == 0 && ChangeEvent(target.to.c_str(), word1, word2, wait) == 0) return 0;
    if (keepNext == 0) {
        // ChangeEvent has just succeeded, so lastCreated_ is the new event's slot. The row's
        // fade-in is stored there because the event starts in a later update, when Activate reads
        // it.
        EventSlot& made = slots_[lastCreated_];
        made.madeByRow = 1;
        made.rowInFadeColour = target.inFadeColour;
        made.rowInFadeFrames = target.inFadeFrames;
    }
    if (!target.outFadeColour.empty() && target.outFadeFrames != 0.0f) {
        // The step is the fraction covered per frame, so 20 frames give 0.05. The stop and
        // activation wait for the fade, whereas the other branch requests both now.
        StartFadeOut(target.outFadeColour.c_str(), 1.0f / target.outFadeFrames, 1);
    } else {
        StopCurrent();
        ActivateNext();
    }
    return 1;
}

// Only creates the target event: the row's fades are not used, and nothing is stopped or
// activated, so the caller still has to call ActivateNext.
int EventController::ChangeEventByFlow(const char* from, int32_t exitCode, intptr_t word1,
                                       intptr_t word2) {
    if (from == nullptr || flow_ == nullptr) return 0;
    const EventFlowRow* row = flow_->Find(from, exitCode);
    if (row == nullptr || row->to.empty()) return 0;
    // Copied because a creator may load more rows into the table while ChangeEvent runs.
    const std::string to = row->to;
    return ChangeEvent(to.c_str(), word1, word2, 0);
}

void EventController::Signal(intptr_t word1, intptr_t word2) {
    Notify(kEventNotifySignal, GetCurrentEvent(), word1, word2);
}

void EventController::SetThreadedRendering(int32_t flag) {
    g_threadedRendering.store(flag);
}

int32_t EventController::IsThreadedRendering() {
    return g_threadedRendering.load();
}

void EventController::ReleaseRenderWaitNow() {
    if (g_threadedRendering.load() != 0 && owner_ == nullptr) {
        // The flag is cleared before the wake, because a woken waiter loads it again and would go
        // back to sleep on a nonzero value.
        g_renderWait.Exchange(0);
        g_renderWait.WakeAll();
    }
}

int32_t EventController::IsEmpty() {
    for (const EventSlot& slot : slots_)
        if (slot.state != kEventFree) return 0;
    return 1;
}

// One life-cycle step of a slot.
void EventController::StepSlot(int32_t index) {
    EventSlot& slot = slots_[index];
    EventBase* event = slot.event;
    switch (slot.state) {
        case kEventCreated:
            if (GetCurrentState() != kEventFree) return;
            slot.state = kEventWaitingInit;
            [[fallthrough]];
        case kEventWaitingInit:
            if (event->IsReadyToInit() == 0) {
                Report(kEventNotifyNotReadyToInit, index);
                return;
            }
            event->Initialize();
            Report(kEventNotifyInitialize, index);
            slot.state = kEventInitialising;
            return;
        case kEventInitialising:
            if (event->IsInitialized() == 0) {
                Report(kEventNotifyNotInitialized, index);
                return;
            }
            Report(kEventNotifyInitialized, index);
            slot.state = kEventInitialised;
            return;
        case kEventStopping:
            if (event->IsReadyToStop() == 0) {
                Report(kEventNotifyNotReadyToStop, index);
                return;
            }
            event->Stop();
            Report(kEventNotifyStopped, index);
            slot.state = kEventFinalising;
            return;
        case kEventFinalising:
            if (event->IsReadyToFinalize() == 0) {
                Report(kEventNotifyNotReadyToFinalize, index);
                return;
            }
            event->Finalize();
            Report(kEventNotifyReleased, index);
            // The order matters: the report above needs the event and its words, and the slot lets
            // go of the pointer before Release deletes the object. The state becomes free only
            // after Release returns, so a ChangeEvent made from the event's destructor cannot take
            // this slot.
            slot.userWord1 = 0;
            slot.userWord2 = 0;
            slot.event = nullptr;
            event->Release();
            slot.state = kEventFree;
            slot.inUse = 0;
            return;
        default:
            return;
    }
}

// Called each update while the activation request stands; an event that is not initialised yet
// just keeps its request. When the running event answers every check at once, the first call stops
// it, the next update calls its Stop, and the one after finalises it and starts the new event,
// because activation follows the life-cycle walk.
void EventController::Activate(int32_t index) {
    EventSlot& slot = slots_[index];
    if (slot.state == kEventInitialised) {
        // The running event makes way; one that is already stopping is told again. A slot that
        // sits at the current index itself (its previous event gone) has nothing to displace.
        const int32_t currentState = slots_[current_].state;
        if (current_ != index && slots_[current_].event != nullptr && currentState != kEventFree &&
            currentState != kEventFinalising)
            StopSlot(current_);
        slot.state = kEventActivating;
    }
    if (slot.state != kEventActivating) return;
    if (current_ != index && slots_[current_].state != kEventFree) return;
    slot.event->Start();
    Report(kEventNotifyStarted, index);
    slot.state = kEventRunning;
    slot.request = kEventRequestNone;
    // A slot made by ExitCurrent uses the fade-in copied from its row, and an empty colour there
    // means no fade at all. Otherwise the fade-in comes from the started event's own row for exit
    // code 0.
    if (fadeInByRowTaken_ != 0 && slot.madeByRow != 0) {
        if (!slot.rowInFadeColour.empty() && slot.rowInFadeFrames != 0.0f)
            StartFadeIn(slot.rowInFadeColour.c_str(), 1.0f / slot.rowInFadeFrames);
    } else if (flow_ != nullptr) {
        const EventFlowRow* row = flow_->Find(slot.event->GetName(), 0);
        if (row != nullptr && !row->inFadeColour.empty() && row->inFadeFrames != 0.0f)
            StartFadeIn(row->inFadeColour.c_str(), 1.0f / row->inFadeFrames);
    }
    // Set last, so while Start runs and its notification goes out, GetCurrentEvent still looks at
    // the previous slot.
    current_ = index;
}

// True in the gap between two events: the current slot has been freed while a newer event exists
// that has not started yet.
bool EventController::IdleSceneShown() {
    return current_ >= 0 && lastCreated_ != current_ && slots_[current_].state == kEventFree &&
           idleScenes_[idleIndex_] != nullptr;
}

void EventController::UpdateIdleScene() {
    if (current_ < 0 || lastCreated_ == current_) return;
    IEventIdleScene* scene = idleScenes_[idleIndex_];
    const int32_t state = slots_[current_].state;
    if (state == kEventFree) {
        if (scene != nullptr) {
            // Blocks until the flag set by the root's last Render is cleared, so
            // ReleaseRenderWaitNow has to be called from another thread while this one sleeps.
            if (g_threadedRendering.load() != 0) WaitWhileRenderWait();
            // Zero means the scene has already been started for this gap. The value is set to 0
            // below, so the updates that follow call Update alone.
            if (idleShown_ != 0) scene->Start();
            scene->Update();
        }
        idleShown_ = 0;
    } else {
        if (idleShown_ == 0 && scene != nullptr) scene->Stop();
        idleShown_ = state;
    }
}

void EventController::Update() {
    // Life cycles, oldest slot first: the walk starts just after the newest one. Both walks keep
    // the index they started from, even when a step creates an event or changes the current one.
    const int32_t newest = lastCreated_;
    for (int32_t i = 0; i < kEventSlotCount; ++i) {
        const int32_t index = Wrap(newest + 1 + i);
        EventSlot& slot = slots_[index];
        if (slot.inUse == 0) continue;
        // A cancel is turned into a stop just before the slot is stepped, so the first
        // IsReadyToStop poll falls in the same update.
        if (slot.request == kEventRequestCancel && slot.state >= kEventCreated &&
            slot.state <= kEventActivating)
            StopSlot(index);
        StepSlot(index);
    }
    const int32_t previousCurrent = current_;
    // Running up to and including kEventSlotCount brings the walk back to the current slot itself,
    // whose request is then served last.
    for (int32_t i = 1; i <= kEventSlotCount; ++i) {
        const int32_t index = Wrap(previousCurrent + i);
        const EventSlot& slot = slots_[index];
        if (slot.inUse != 0 && slot.request == kEventRequestActivate) Activate(index);
    }
    // Child controllers advance here through "UPDATE EC", after the life-cycle walk, so a mode
    // waiting for its child to empty notices it one update later.
    if (lists_[kEventUpdateList] != nullptr) lists_[kEventUpdateList]->Update();
    // With threaded rendering this list is run by Render instead, so that its wait task blocks
    // there.
    if (g_threadedRendering.load() == 0 && lists_[kEventPostUpdateList] != nullptr)
        lists_[kEventPostUpdateList]->Update();
    if (transitions_ != nullptr) {
        const int state = transitions_->Update();
        // Both requests are made after the walks above, so the stop and the activation are first
        // acted on in the next update.
        if (switchPending_ != 0 && state == kTransitionIdle) {
            StopCurrent();
            ActivateNext();
            switchPending_ = 0;
        }
    }
    UpdateIdleScene();
}

// Child controllers draw from inside the render list, so this controller's transition is rendered
// after them and its idle scene after that.
void EventController::Render() {
    if (lists_[kEventRenderList] != nullptr) lists_[kEventRenderList]->Update();
    if (transitions_ != nullptr) transitions_->Render();
    if (IdleSceneShown()) idleScenes_[idleIndex_]->Render(0);
    if (g_threadedRendering.load() != 0) {
        if (lists_[kEventPostUpdateList] != nullptr) lists_[kEventPostUpdateList]->Update();
        // Only the root raises the flag, and only after the post-update list has run; raised
        // earlier, it would block the wait task in that very list.
        if (owner_ == nullptr) g_renderWait.Exchange(1);
    }
}

}  // namespace Prelk::Event

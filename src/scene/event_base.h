// Base classes of every scene ("event") an event controller runs; EventBaseWithEC owns a child
// controller for sub-scenes, drives it from two tasks of its parent and stops it cleanly.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_controller.h"

namespace Prelk::Event {

class EventBase {
public:
    explicit EventBase(const EventCreateParam* param);
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;

    // Deletes the event.
    virtual void Release();
    // Readiness checks are polled once per controller update until they return nonzero; each
    // life-cycle call happens exactly once, in the order of the controller's slot states.
    virtual int IsReadyToInit() { return 1; }
    virtual void Initialize() {}
    virtual int IsInitialized() { return 1; }
    virtual void Start() = 0;
    virtual void Stop() {}
    virtual int IsReadyToStop() { return 1; }
    virtual int IsReadyToFinalize() { return 1; }
    virtual void Finalize() {}
    virtual IEventController* GetChildController() { return nullptr; }
    virtual IEventController* GetController() { return nullptr; }
    virtual ~EventBase() = default;

    // The controller that created the event (the one whose ring holds it).
    IEventController* GetParentController() const { return controller_; }
    const char* GetName() const { return name_; }
    intptr_t GetUserWord1() const { return userWord1_; }
    intptr_t GetUserWord2() const { return userWord2_; }

private:
    IEventController* controller_ = nullptr;
    char name_[kEventNameLength] = {};
    intptr_t userWord1_ = 0;
    intptr_t userWord2_ = 0;
};

// Priority of the tasks that drive a child controller: after the parent scenes' own work.
inline constexpr uint32_t kChildControllerPriority = 0x10000000u;

class EventBaseWithEC : public EventBase, public IEventListener {
public:
    explicit EventBaseWithEC(const EventCreateParam* param);

    void Initialize() override;
    void Start() override;
    int IsReadyToStop() override;
    void Finalize() override;
    IEventController* GetChildController() override { return child_; }
    IEventController* GetController() override { return child_; }
    int OnNotify(int32_t, const char*, const char*, intptr_t, intptr_t) override { return 0; }

    int32_t IsStopping() const { return stopping_; }
    const Eva::EmTaskHandle& GetUpdateTask() const { return updateTask_; }
    const Eva::EmTaskHandle& GetRenderTask() const { return renderTask_; }

private:
    void UpdateChild(Eva::EmTaskHandle* handle);
    void RenderChild(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    EventController* child_ = nullptr;
    int32_t stopping_ = 0;
};

}  // namespace Prelk::Event

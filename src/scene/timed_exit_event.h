// A scene in its least form: ready at once, it announces itself on standard output when it
// starts and, after a number of frames, leaves through its flow-table exit 0. With a negative
// frame count it stays until its controller changes the scene.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::Event {

class TimedExitEvent : public EventBase {
public:
    TimedExitEvent(const EventCreateParam* param, int32_t frames);

    void Start() override;
    void Stop() override;

    int32_t GetFramesLeft() const { return framesLeft_; }

private:
    void Update(Eva::EmTaskHandle* handle);

    Eva::EmTaskHandle updateTask_;
    int32_t framesLeft_;
};

// The creator of any scene class built from its creation parameter.
template <class Scene>
EventBase* CreateScene(const char*, int, EventCreateParam* param) {
    return new Scene(param);
}

}  // namespace Prelk::Event

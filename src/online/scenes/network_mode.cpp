// Resetting a tree of nested scenes before an interruption takes over.
#include "online/scenes/network_mode.h"

#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace Prelk::GameEvents::Network {

namespace {
// Nesting is a handful of levels; the bound only guards against a cycle.
constexpr int kMaximumDepth = 16;
}  // namespace

void ResetEventTree(Event::EventBase* event, int32_t) {
    for (int depth = 0; event != nullptr && depth < kMaximumDepth; ++depth) {
        Event::IEventController* child = event->GetChildController();
        if (child == nullptr) return;
        child->CancelNext();
        event = child->GetCurrentEvent();
    }
}

}  // namespace Prelk::GameEvents::Network

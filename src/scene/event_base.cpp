// Event base classes and the nested-controller stop protocol.
#include "scene/event_base.h"

#include <cstring>

namespace Prelk::Event {

EventBase::EventBase(const EventCreateParam* param) {
    if (param == nullptr) return;
    controller_ = param->controller;
    if (param->name != nullptr) std::strncpy(name_, param->name, kEventNameLength - 1);
    userWord1_ = param->userWord1;
    userWord2_ = param->userWord2;
}

void EventBase::Release() {
    delete this;
}

EventBaseWithEC::EventBaseWithEC(const EventCreateParam* param) : EventBase(param) {}

void EventBaseWithEC::Initialize() {
    EventControllerParam param{this, GetName()};
    child_ = EventController::Create(nullptr, -1, &param);
    if (child_ != nullptr) child_->AddListener(this);
}

void EventBaseWithEC::Start() {
    IEventController* parent = GetParentController();
    if (parent == nullptr) return;
    // A full list gives a null handle, which would not take the functor over.
    parent->AddUpdateTask(&updateTask_, kChildControllerPriority, 0, 0, "UPDATE EC");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(
            new Eva::EmTaskFunctor<EventBaseWithEC>(this, &EventBaseWithEC::UpdateChild));
    parent->AddRenderTask(&renderTask_, kChildControllerPriority, 0, 0, "RENDER EC");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(
            new Eva::EmTaskFunctor<EventBaseWithEC>(this, &EventBaseWithEC::RenderChild));
}

int EventBaseWithEC::IsReadyToStop() {
    if (child_ == nullptr) return 1;
    if (stopping_ == 0) {
        child_->CancelNext();
        child_->StopAll();
        stopping_ = 1;
    }
    // A mode stopped before it started (or whose update task is gone) has nothing else that
    // drives its child, so each poll of the stop advances the child once itself.
    if (child_->IsEmpty() == 0 && updateTask_.GetList() == nullptr) child_->Update();
    // Until the child ring is empty the parent asks again next update, while "UPDATE EC" keeps
    // driving the child events through their stop.
    if (child_->IsEmpty() == 0) return 0;
    stopping_ = 0;
    return 1;
}

void EventBaseWithEC::Finalize() {
    updateTask_.Kill();
    renderTask_.Kill();
    if (child_ != nullptr) child_->Release();
    child_ = nullptr;
}

void EventBaseWithEC::UpdateChild(Eva::EmTaskHandle*) {
    if (child_ != nullptr) child_->Update();
}

void EventBaseWithEC::RenderChild(Eva::EmTaskHandle*) {
    if (child_ != nullptr) child_->Render();
}

}  // namespace Prelk::Event

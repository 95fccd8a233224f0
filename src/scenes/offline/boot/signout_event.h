// The sign-out notice: the root scene comes here when the platform user signed out; a dialog
// says so, and any answer leads back to the title.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::GameEvents {

class SignoutEvent final : public Event::EventBase {
public:
    static constexpr const char* kNoticeTextId = "ID_DLG_0014";

    explicit SignoutEvent(const Event::EventCreateParam* param) : EventBase(param) {}
    void Start() override;
    void Finalize() override;

    // Whether a save is running; null asks the game's save-data controller (tests script it).
    using SaveBusyQuery = bool (*)();
    static void SetSaveBusyQuery(SaveBusyQuery query);

    // The dialog's id in the root scene's queue, 0 before it was queued.
    int32_t GetDialogId() const { return dialogId_; }

private:
    // The steps of "UPDATE", then the work of "POSTUPDATE" and "RENDER".
    void WaitForSave(Eva::EmTaskHandle* handle);
    void WaitForAnswer(Eva::EmTaskHandle* handle);
    void Nothing(Eva::EmTaskHandle*) {}

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    int32_t dialogId_ = 0;
};

}  // namespace Prelk::GameEvents

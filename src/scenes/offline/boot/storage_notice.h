// The storage notice ("StorageNotice"): once no save is running it drops the menus' textures,
// says "ID_TU_DLG_0002" on the overlay dialogs and, at any answer, leaves by exit 0 for the title.
// Nothing in the game asks for it yet; the root scene holds its name and its flow row.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/event_base.h"

namespace Prelk::GameEvents {

class StorageNoticeEvent final : public Event::EventBase {
public:
    static constexpr const char* kNoticeTextId = "ID_TU_DLG_0002";
    // The platform status flag of a storage problem, cleared when the notice stops.
    static constexpr uint32_t kStorageStatus = 0x1000;

    explicit StorageNoticeEvent(const Event::EventCreateParam* param) : EventBase(param) {}
    void Start() override;
    void Stop() override;

    // Whether a save is running; null asks the game's save-data controller (tests script it).
    using SaveBusyQuery = bool (*)();
    static void SetSaveBusyQuery(SaveBusyQuery query);

    // The dialog's handle, 0 before it was opened.
    int32_t GetDialog() const { return dialog_; }

private:
    void WaitForSave(Eva::EmTaskHandle* handle);
    void WaitForAnswer(Eva::EmTaskHandle* handle);
    void Leave(Eva::EmTaskHandle* handle);
    void Nothing(Eva::EmTaskHandle*) {}

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Eva::EmTaskHandle renderTask_;
    int32_t dialog_ = 0;
};

}  // namespace Prelk::GameEvents

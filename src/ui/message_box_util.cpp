// The least dialog service.
#include "ui/message_box_util.h"

#include <algorithm>

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

int32_t MessageBoxUtil::Open(const std::string& textId, int32_t kind, int32_t cursor) {
    open_ = true;
    fresh_ = true;
    textId_ = textId;
    kind_ = kind;
    cursor_ = std::clamp(cursor, 0, std::max(ButtonCount() - 1, 0));
    answer_ = -1;
    if (++lastHandle_ <= 0) lastHandle_ = 1;
    return lastHandle_;
}

int32_t MessageBoxUtil::ButtonCount() const {
    if ((kind_ & kDialogYesNo) != 0) return 2;
    if ((kind_ & kDialogOk) != 0) return 1;
    return 0;
}

int32_t MessageBoxUtil::GetResult(int32_t handle) const {
    return handle != 0 && handle == lastHandle_ ? answer_ : -1;
}

const std::string& MessageBoxUtil::GetTextId() const {
    static const std::string none;
    return open_ ? textId_ : none;
}

void MessageBoxUtil::Reset() {
    open_ = false;
    fresh_ = false;
    textId_.clear();
    answer_ = -1;
}

void MessageBoxUtil::Update() {
    if (!open_ || answer_ >= 0) return;
    if (fresh_) {
        fresh_ = false;
        return;
    }
    const int32_t buttons = ButtonCount();
    Game::PadQuerySource& source = Game::GetPadQuerySource();
    if (buttons == 0 || source.IsOverlayActive()) return;
    Pad::ISystem* pads = source.GetPadSystem();
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : Pad::A;
    const uint32_t cancel = pads != nullptr ? pads->GetCancelMask() : Pad::B;
    const uint32_t trigger = Game::GetPadTrigger(0, static_cast<uint32_t>(inputLayer_));
    if ((trigger & Pad::Up) != 0) cursor_ = std::max(cursor_ - 1, 0);
    if ((trigger & Pad::Down) != 0) cursor_ = std::min(cursor_ + 1, buttons - 1);
    if ((trigger & decide) != 0) {
        answer_ = cursor_;
    } else if ((trigger & cancel) != 0) {
        answer_ = buttons - 1;
    }
    if (answer_ >= 0) open_ = false;
}

}  // namespace Prelk::GameEvents

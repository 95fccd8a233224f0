// The controller options page, least form.
#include "data/menu/option_ui_controller.h"

#include "input/pad_types.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

void OptionUIController::Open() {
    if (loaded_) state_ = kStateOpen;
}

void OptionUIController::ProcessInput() {
    if (state_ != kStateOpen) return;
    const uint32_t trigger = Game::GetPadTrigger(player_, Pad::kInputLayerFree);
    if ((trigger & Pad::B) != 0)
        state_ = kStateBack;
    else if ((trigger & Pad::Start) != 0)
        state_ = kStateLeave;
    closing_ = false;
}

void OptionUIController::Step() {
    if (state_ != kStateBack && state_ != kStateLeave) return;
    // The host reads the way out after the step of the frame it was chosen in; nothing is
    // animated, so the page has closed by the step after.
    if (closing_) state_ = kStateClosed;
    closing_ = true;
}

}  // namespace Prelk::GameEvents

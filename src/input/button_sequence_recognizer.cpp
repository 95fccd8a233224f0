// The button-sequence recognizer.
#include "input/button_sequence_recognizer.h"

#include "input/pad_system.h"
#include "input/pad_types.h"

namespace Prelk::Game {

uint32_t ButtonSequenceRecognizer::Combined(const Step& step) {
    uint32_t mask = 0;
    for (uint32_t element : step) mask |= element;
    return mask;
}

bool ButtonSequenceRecognizer::Matches(const Step& step, const ButtonSequenceInput& input) {
    // One fresh press is enough, but each element must be held. For {0x40, 0x4} the combined mask
    // is 0x44: pressing 0x40 while 0x4 is already down passes, pressing 0x40 alone fails in the
    // loop.
    if ((input.pressed & Combined(step)) == 0) return false;
    for (uint32_t element : step)
        if ((input.held & element) == 0) return false;
    return true;
}

bool ButtonSequenceRecognizer::HasForeignPress(const Step& step,
                                               const ButtonSequenceInput& input) {
    return (input.pressed & ~Combined(step)) != 0;
}

void ButtonSequenceRecognizer::Reset() {
    remaining_ = sequence_;
    matched_.clear();
    window_ = kStepWindow;
}

bool ButtonSequenceRecognizer::Update() {
    ButtonSequenceInput input;
    if (Pad::System* pads = Pad::System::GetInstance()) {
        input.pressed = pads->GetAnyTrigger(Pad::kInputLayerFree);
        input.held = pads->GetAnyHold(Pad::kInputLayerFree);
    }
    // Without a pad system both words stay 0, so the frame counts as quiet and still uses up the
    // window.
    return Update(input);
}

bool ButtonSequenceRecognizer::Update(const ButtonSequenceInput& input) {
    if (remaining_.empty() && window_ != 0) return true;
    // After this restart the same frame is tested against the first step. The initial window_ of 0
    // also makes the first Update load sequence_ into remaining_.
    if (window_ == 0) Reset();
    if (remaining_.empty()) return true;
    const Step& expected = remaining_.front();
    // Comes before Matches, which would accept the right button pressed together with another one.
    if (HasForeignPress(expected, input)) {
        Resynchronise(input);
        return false;
    }
    if (Matches(expected, input)) {
        // expected refers into remaining_, so it must be copied before pop_front destroys it.
        matched_.push_back(expected);
        remaining_.pop_front();
        window_ = kStepWindow;
        return remaining_.empty();
    }
    if (window_ > 0) --window_;
    return false;
}

void ButtonSequenceRecognizer::Resynchronise(const ButtonSequenceInput& input) {
    while (!matched_.empty()) {
        matched_.pop_front();
        const size_t kept = matched_.size();
        if (kept >= sequence_.size()) break;  // the owner shortened the sequence meanwhile
        remaining_.assign(sequence_.begin() + static_cast<std::ptrdiff_t>(kept), sequence_.end());
        const Step& front = remaining_.front();
        if (!HasForeignPress(front, input) && Matches(front, input)) {
            matched_.push_back(front);
            remaining_.pop_front();
            window_ = kStepWindow;
            return;
        }
    }
    // Nothing fitted: this frame's press is spent, and the next frame faces the first step with a
    // full window.
    Reset();
}

}  // namespace Prelk::Game

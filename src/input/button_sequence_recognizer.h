// Recognises a timed sequence of button presses from the pads, frame by frame: each step is a
// set of buttons pressed together, a step must follow the previous one within the step window,
// and a wrong press is tried against earlier positions of the sequence before the attempt
// starts over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace Prelk::Game {

// What the recognizer reads each frame: the buttons newly pressed on any device and the word
// of buttons held (every input layer).
struct ButtonSequenceInput {
    uint32_t pressed = 0;
    uint32_t held = 0;
};

class ButtonSequenceRecognizer {
public:
    // A step: distinct button masks, every one of them held, one of them newly pressed.
    using Step = std::vector<uint32_t>;
    static constexpr uint8_t kStepWindow = 20;

    // Filled by the owner before the first Update.
    std::deque<Step>& GetSequence() { return sequence_; }
    void SetStepWindow(uint8_t frames) { window_ = frames; }

    // Once a frame: true once the whole sequence has been matched (until Reset).
    bool Update(const ButtonSequenceInput& input);
    // The same over the pad system's words.
    bool Update();
    void Reset();

    uint8_t GetStepWindow() const { return window_; }
    size_t GetMatchedCount() const { return matched_.size(); }

private:
    static uint32_t Combined(const Step& step);
    static bool Matches(const Step& step, const ButtonSequenceInput& input);
    static bool HasForeignPress(const Step& step, const ButtonSequenceInput& input);
    void Resynchronise(const ButtonSequenceInput& input);

    std::deque<Step> sequence_;
    std::deque<Step> remaining_;
    std::deque<Step> matched_;
    uint8_t window_ = 0;
};

}  // namespace Prelk::Game

// Transition controller: fade progress stepping and the held state.
#include "scene/transition_controller.h"

#include <cmath>

namespace Prelk::Event {

TransitionController* TransitionController::Create(const char*, int) {
    return new TransitionController();
}

TransitionController::~TransitionController() {
    Clear();
}

void TransitionController::Release() {
    delete this;
}

int TransitionController::Register(const char* name, ITransition* transition) {
    if (name == nullptr || transition == nullptr) return 0;
    // A repeated name is appended too; lookups find the first entry only.
    entries_.push_back(Entry{name, transition});
    return 1;
}

void TransitionController::Select(const char* name) {
    // Cleared first, so a null or unknown name ends with no selection; the fade then still runs
    // its value and state, but nothing is drawn.
    selected_ = -1;
    if (name == nullptr) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) {
            selected_ = static_cast<int>(i);
            return;
        }
    }
}

void TransitionController::FadeOut(const char* name, float step) {
    Select(name);
    value_ = 0.0f;
    state_ = kTransitionFadingOut;
    // Update reads the direction from the sign of the step, so a fade-out forces it positive and a
    // fade-in negative, whatever the caller passed.
    step_ = std::fabs(step);
    if (selected_ >= 0) entries_[selected_].transition->Begin();
}

void TransitionController::FadeIn(const char* name, float step) {
    Select(name);
    value_ = 1.0f;
    state_ = kTransitionFadingIn;
    step_ = -std::fabs(step);
    if (selected_ >= 0) entries_[selected_].transition->Begin();
}

void TransitionController::Hold() {
    // An idle controller stays idle. Once held, Update returns early, so only a new fade or Clear
    // gets it moving again.
    if (state_ != kTransitionIdle) state_ = kTransitionHeld;
}

int TransitionController::Update() {
    if (state_ == kTransitionIdle || state_ == kTransitionHeld) return state_;
    value_ += step_;
    // Clamped before it is handed on, so an uneven step still ends exactly: 0.3 gives about 0.3,
    // 0.6, 0.9 and then 1.
    if (value_ < 0.0f) value_ = 0.0f;
    if (value_ > 1.0f) value_ = 1.0f;
    if (selected_ >= 0) entries_[selected_].transition->SetProgress(value_);
    if (step_ > 0.0f && value_ >= 1.0f) {
        // The covered screen stays drawn until the next fade-in selects again.
        state_ = kTransitionIdle;
        value_ = 1.0f;
        step_ = 0.0f;
    } else if (step_ < 0.0f && value_ <= 0.0f) {
        value_ = 0.0f;
        // Unlike a finished fade-out, a finished fade-in drops its selection, which is what stops
        // Render from drawing.
        selected_ = -1;
        state_ = kTransitionIdle;
        step_ = 0.0f;
    }
    return state_;
}

void TransitionController::Render() {
    if (selected_ >= 0) entries_[selected_].transition->Draw(value_);
}

void TransitionController::Clear() {
    // Drops only the borrowed pointers; the transitions belong to whoever registered them.
    entries_.clear();
    selected_ = -1;
    state_ = kTransitionIdle;
    value_ = 1.0f;
    step_ = 1.0f / 60.0f;
}

}  // namespace Prelk::Event

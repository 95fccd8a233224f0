// Named full-screen transitions ("fades") between scenes: the controller keeps the progress
// between 0 (scene visible) and 1 (scene covered) and hands it to the selected transition.
#pragma once

#include <string>
#include <vector>

namespace Prelk::Event {

// A drawable fade; owned by whoever registers it.
class ITransition {
public:
    // The controller keeps the bare pointer, so a registered transition must outlive its entry,
    // that is, until Clear or Release.
    virtual ~ITransition() = default;
    // Called once by each FadeOut or FadeIn that finds the name, before the first SetProgress of
    // that fade.
    virtual void Begin() = 0;
    virtual void SetProgress(float value) = 0;
    virtual void Draw(float value) = 0;
};

// Transition controller states.
inline constexpr int kTransitionIdle = 0;
inline constexpr int kTransitionFadingIn = 1;
inline constexpr int kTransitionFadingOut = 2;
// Entered by Hold during a fade; value and selection stay, so Render goes on drawing the frozen
// picture.
inline constexpr int kTransitionHeld = 3;

class ITransitionController {
public:
    // Deletes the controller; the pointer must not be used afterwards.
    virtual void Release() = 0;
    virtual int Register(const char* name, ITransition* transition) = 0;
    virtual void FadeOut(const char* name, float step) = 0;
    // The step is the change per Update and only its size counts: 0.25 goes from 1 to 0 in four
    // updates.
    virtual void FadeIn(const char* name, float step) = 0;
    virtual void Hold() = 0;
    // Returns the state after the step, so the very update that completes a fade already answers
    // kTransitionIdle.
    virtual int Update() = 0;
    virtual void Render() = 0;
    virtual void Clear() = 0;
    virtual ~ITransitionController() = default;
};

class TransitionController final : public ITransitionController {
public:
    static TransitionController* Create(const char* sourceTag, int line);

    void Release() override;
    int Register(const char* name, ITransition* transition) override;
    void FadeOut(const char* name, float step) override;
    void FadeIn(const char* name, float step) override;
    void Hold() override;
    int Update() override;
    void Render() override;
    void Clear() override;
    ~TransitionController() override;

    int GetSelected() const { return selected_; }
    int GetState() const { return state_; }
    float GetValue() const { return value_; }
    float GetStep() const { return step_; }

private:
    // Private, so objects come from Create and live on the heap, as the delete in Release
    // requires.
    TransitionController() = default;
    void Select(const char* name);

    struct Entry {
        std::string name;
        ITransition* transition;
    };
    std::vector<Entry> entries_;
    // Index into entries_, or -1 for none. Entries are only appended until Clear, which resets it
    // too, so it stays valid.
    int selected_ = -1;
    int state_ = kTransitionIdle;
    float value_ = 1.0f;
    // Change per Update: positive covers the screen, negative uncovers it, 0 after a completed
    // fade.
    float step_ = 1.0f / 60.0f;
};

}  // namespace Prelk::Event

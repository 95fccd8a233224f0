// The root scene's fade transitions: "NOP" draws nothing, "BLACK" and "WHITE" cover the screen
// with a colour that grows opaque with the fade value.
#pragma once

#include <cstdint>

#include "scene/transition_controller.h"

namespace Prelk::GameEvents {

class RootTransition : public Event::ITransition {
public:
    void Begin() override { OnBegin(); }
    void SetProgress(float value) override { OnProgress(value); }
    void Draw(float value) override { DrawFade(value); }
    virtual void OnBegin() {}
    virtual void DrawFade(float value) = 0;
    virtual void OnProgress(float) {}
};

class Transition_Nop final : public RootTransition {
public:
    void DrawFade(float) override {}
};

class Transition_Black final : public RootTransition {
public:
    void DrawFade(float value) override;
};

class Transition_White final : public RootTransition {
public:
    void DrawFade(float value) override;
};

}  // namespace Prelk::GameEvents

// The root scene's fade transitions: "NOP" draws nothing, "BLACK" and "WHITE" cover the screen
// with a colour that grows opaque with the fade value.
#pragma once

#include <cstdint>

#include "scene/transition_controller.h"

namespace Prelk::Eva {
class EmRenderView;
}

namespace Prelk::GameEvents {

class RootTransition : public Event::ITransition {
public:
    void Begin() override { OnBegin(); }
    void SetProgress(float value) override { OnProgress(value); }
    // Draws over everything (layer 3, sub-group 12, order 512 of the view's main group), then
    // puts the sort key back for whoever draws next.
    void Draw(float value) override;
    virtual void OnBegin() {}
    virtual void DrawFade(Eva::EmRenderView* view, float value) = 0;
    virtual void OnProgress(float) {}
};

class Transition_Nop final : public RootTransition {
public:
    void DrawFade(Eva::EmRenderView*, float) override {}
};

class Transition_Black final : public RootTransition {
public:
    void DrawFade(Eva::EmRenderView* view, float value) override;
};

class Transition_White final : public RootTransition {
public:
    void DrawFade(Eva::EmRenderView* view, float value) override;
};

}  // namespace Prelk::GameEvents

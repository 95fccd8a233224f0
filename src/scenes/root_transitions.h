// The root scene's fade transitions: "NOP" draws nothing, "BLACK" and "WHITE" cover the screen
// with a colour that grows opaque with the fade value.
#pragma once

#include <cstdint>

#include "scene/transition_controller.h"

namespace Prelk::GameEvents {

// A packed 8-bit colour (0xAARRGGBB) moved toward a target: for t = 0 nothing changes, otherwise
// each channel becomes p (1 - t) + q t of the byte / 255 values, clamped to 0..255.
uint32_t LerpColour(uint32_t colour, uint32_t target, float t);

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

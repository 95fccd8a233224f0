// The middle application layer: the engine systems (renderer, shader tables, sound, movies,
// sprites, effects), started and stopped in a fixed order around the game layer.
#pragma once

#include "app/app_input_host.h"
#include "platform/afx_chained_event.h"

namespace Prelk {

// The render system's command buffer and list table.
constexpr uint32_t kRenderCommandWords = 0x50000;
constexpr uint32_t kRenderCommandLists = 3072;
// The smallest viewport the renderer is given.
constexpr int32_t kMinimumViewportWidth = 640;
constexpr int32_t kMinimumViewportHeight = 360;

class EvaApp : public Afx::ChainedEvent {
public:
    explicit EvaApp(Afx::IEvent* next) : ChainedEvent(next) {}

    void OnUpdate(int32_t mode) override;
    void OnFrameEnd() override;
    int32_t OnInitialize(Afx::AppSettings& settings) override;
    void OnTerminate() override;
    void OnDeviceLost() override;
    int32_t OnDeviceReset() override;

    AppInputHost* GetInputHost() { return &inputHost_; }

private:
    AppInputHost inputHost_;
};

// The viewport size the renderer gets: the platform's, raised to the smallest size.
void StoreRenderViewportSize(int32_t width, int32_t height);

}  // namespace Prelk

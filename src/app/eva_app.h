// The middle application layer: the engine systems (renderer, shader tables, sound, movies,
// sprites, effects), started and stopped in a fixed order around the game layer.
#pragma once

#include "app/app_input_host.h"
#include "platform/afx_ievent.h"

namespace Prelk {

// The render system's command buffer and list table.
constexpr uint32_t kRenderCommandWords = 0x50000;
constexpr uint32_t kRenderCommandLists = 3072;
// The smallest viewport the renderer is given.
constexpr int32_t kMinimumViewportWidth = 640;
constexpr int32_t kMinimumViewportHeight = 360;

class EvaApp : public Afx::IEvent {
public:
    explicit EvaApp(Afx::IEvent* next) : next_(next) {}
    ~EvaApp() override { delete next_; }
    EvaApp(const EvaApp&) = delete;
    EvaApp& operator=(const EvaApp&) = delete;

    void OnStart(int32_t mode, int32_t parameter) override {
        if (next_ != nullptr) next_->OnStart(mode, parameter);
    }
    void OnUpdate(int32_t mode) override;
    void OnEnd(int32_t mode) override {
        if (next_ != nullptr) next_->OnEnd(mode);
    }
    void OnFrameEnd() override;
    void OnMessagesDone() override {
        if (next_ != nullptr) next_->OnMessagesDone();
    }
    void OnNotify() override {
        if (next_ != nullptr) next_->OnNotify();
    }
    int32_t OnCommandLine(int32_t argc, char** argv) override {
        return next_ != nullptr ? next_->OnCommandLine(argc, argv) : 0;
    }
    int32_t OnConfigure(Afx::AppSettings& settings) override {
        return next_ != nullptr ? next_->OnConfigure(settings) : 0;
    }
    int32_t OnInitialize(Afx::AppSettings& settings) override;
    void OnTerminate() override;
    void OnPostTerminate() override {
        if (next_ != nullptr) next_->OnPostTerminate();
    }
    void OnDeviceLost() override;
    int32_t OnDeviceReset() override;
    int32_t OnRegisterConfig(Afx::ConfigStore* store) override {
        return next_ != nullptr ? next_->OnRegisterConfig(store) : 0;
    }
    int32_t OnSaveConfig(Afx::ConfigStore* store) override {
        return next_ != nullptr ? next_->OnSaveConfig(store) : 0;
    }
    int32_t OnPreTranslateMessage(Win::Msg* message) override {
        return next_ != nullptr ? next_->OnPreTranslateMessage(message) : 0;
    }
    int32_t OnWindowMessage(Afx::WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override {
        return next_ != nullptr ? next_->OnWindowMessage(window, message, wParam, lParam) : 0;
    }

    Afx::IEvent* GetNext() const { return next_; }

    AppInputHost* GetInputHost() { return &inputHost_; }

private:
    Afx::IEvent* next_;
    AppInputHost inputHost_;
};

// The viewport size the renderer gets: the platform's, raised to the smallest size.
void StoreRenderViewportSize(int32_t width, int32_t height);

}  // namespace Prelk

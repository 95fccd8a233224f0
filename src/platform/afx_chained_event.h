// An application layer that owns the next layer of the chain and hands it every operation it
// does not handle itself, unchanged. A layer overrides what it handles and calls the base
// operation where its own work is done, so the forwarding exists once.
#pragma once

#include "platform/afx_ievent.h"

namespace Prelk::Afx {

class ChainedEvent : public IEvent {
public:
    // Owns next (may be null when its allocation failed: every operation then stops here).
    explicit ChainedEvent(IEvent* next) : next_(next) {}
    ~ChainedEvent() override { delete next_; }
    ChainedEvent(const ChainedEvent&) = delete;
    ChainedEvent& operator=(const ChainedEvent&) = delete;

    void OnStart(int32_t mode, int32_t parameter) override {
        if (next_ != nullptr) next_->OnStart(mode, parameter);
    }
    void OnUpdate(int32_t mode) override {
        if (next_ != nullptr) next_->OnUpdate(mode);
    }
    void OnEnd(int32_t mode) override {
        if (next_ != nullptr) next_->OnEnd(mode);
    }
    void OnFrameEnd() override {
        if (next_ != nullptr) next_->OnFrameEnd();
    }
    void OnMessagesDone() override {
        if (next_ != nullptr) next_->OnMessagesDone();
    }
    void OnNotify() override {
        if (next_ != nullptr) next_->OnNotify();
    }
    int32_t OnCommandLine(int32_t argc, char** argv) override {
        return next_ != nullptr ? next_->OnCommandLine(argc, argv) : 0;
    }
    int32_t OnConfigure(AppSettings& settings) override {
        return next_ != nullptr ? next_->OnConfigure(settings) : 0;
    }
    int32_t OnInitialize(AppSettings& settings) override {
        return next_ != nullptr ? next_->OnInitialize(settings) : 0;
    }
    void OnTerminate() override {
        if (next_ != nullptr) next_->OnTerminate();
    }
    void OnPostTerminate() override {
        if (next_ != nullptr) next_->OnPostTerminate();
    }
    void OnDeviceLost() override {
        if (next_ != nullptr) next_->OnDeviceLost();
    }
    int32_t OnDeviceReset() override { return next_ != nullptr ? next_->OnDeviceReset() : 0; }
    int32_t OnRegisterConfig(ConfigStore* store) override {
        return next_ != nullptr ? next_->OnRegisterConfig(store) : 0;
    }
    int32_t OnSaveConfig(ConfigStore* store) override {
        return next_ != nullptr ? next_->OnSaveConfig(store) : 0;
    }
    int32_t OnPreTranslateMessage(Win::Msg* message) override {
        return next_ != nullptr ? next_->OnPreTranslateMessage(message) : 0;
    }
    int32_t OnWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override {
        return next_ != nullptr ? next_->OnWindowMessage(window, message, wParam, lParam) : 0;
    }

private:
    IEvent* next_;
};

}  // namespace Prelk::Afx

// The outermost application layer: platform glue around the engine layer. Every operation it
// does not handle itself goes to the next layer unchanged.
#pragma once

#include "platform/afx_ievent.h"

namespace Prelk {

class AplApp : public Afx::IEvent {
public:
    // Owns next (may be null when its allocation failed).
    explicit AplApp(Afx::IEvent* next) : next_(next) {}
    ~AplApp() override { delete next_; }
    AplApp(const AplApp&) = delete;
    AplApp& operator=(const AplApp&) = delete;

    void OnStart(int32_t mode, int32_t parameter) override {
        if (next_ != nullptr) next_->OnStart(mode, parameter);
    }
    void OnUpdate(int32_t mode) override {
        if (next_ != nullptr) next_->OnUpdate(mode);
    }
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
    int32_t OnConfigure(Afx::AppSettings& settings) override;
    int32_t OnInitialize(Afx::AppSettings& settings) override;
    void OnTerminate() override;
    void OnPostTerminate() override;
    void OnDeviceLost() override {
        if (next_ != nullptr) next_->OnDeviceLost();
    }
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
                            intptr_t lParam) override;

    Afx::IEvent* GetNext() const { return next_; }

private:
    Afx::IEvent* next_;
};

}  // namespace Prelk

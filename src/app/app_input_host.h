// What the input devices read of the platform through the game: whether the game window has the
// input, the window's raw keyboard records and the configuration values. Installed while the
// engine runs.
#pragma once

#include <string>
#include <string_view>

#include "input/em_input_host.h"
#include "platform/afx_system.h"

namespace Prelk {

class AppInputHost : public Eva::IEmInputHost, public Afx::IRawKeyboardSink {
public:
    bool HasInputFocus() override;
    Afx::RawKeyboardInput& GetRawKeyboardInput() override { return input_; }
    bool GetConfigValue(std::string_view key, std::string* value) override;

    void OnRawKeyEvent(const Afx::RawKeyboardMessage& event) override;
    void OnInputDeviceChange() override { input_.OnInputDeviceChange(); }

    // Connects the host to the platform's window and to the device managers; Remove undoes it.
    void Install();
    void Remove();

private:
    Afx::RawKeyboardInput input_;
};

}  // namespace Prelk

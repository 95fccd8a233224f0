// Test fixture of the input layer: every input stand-in reset before and after a test, and an
// input host whose focus, raw keyboard events and configuration the test controls.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "input/em_input_device_manager.h"
#include "input/em_input_host.h"
#include "shim/input/audio_devices.h"
#include "shim/input/device_identity.h"
#include "shim/input/dinput.h"
#include "shim/input/raw_input.h"
#include "shim/input/xinput.h"

namespace Prelk::Testing {

class FakeInputHost : public Eva::IEmInputHost {
public:
    bool HasInputFocus() override { return focus; }
    Afx::RawKeyboardInput& GetRawKeyboardInput() override { return raw; }
    bool GetConfigValue(std::string_view key, std::string* value) override {
        const auto it = config.find(std::string(key));
        if (it == config.end()) return false;
        *value = it->second;
        return true;
    }

    bool focus = true;
    Afx::RawKeyboardInput raw;
    std::map<std::string, std::string> config;
};

class InputWorldTest : public ::testing::Test {
protected:
    InputWorldTest() { ResetAll(); }
    ~InputWorldTest() override {
        Eva::EmFinalizeInput();
        ResetAll();
    }

    static void ResetAll() {
        Eva::EmDirectInput::GetInstance()->Release();
        Eva::EmSetInputHost(nullptr);
        WinInput::XInputReset();
        WinInput::DiReset();
        WinInput::DiSetCreateFails(false);
        WinInput::WmiReset();
        WinInput::RawReset();
        WinInput::AudioRemoveOutputEngine();
    }

    // A window handle for cooperative levels; never dereferenced.
    void* Window() { return &windowTag_; }

private:
    int windowTag_ = 0;
};

inline WinInput::Guid TestGuid(uint32_t n) {
    return WinInput::Guid{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
}

}  // namespace Prelk::Testing

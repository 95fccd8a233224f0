// What the device managers read of the platform application: whether its window has the input,
// its raw keyboard events, and configuration values. The application installs a host at engine
// start; without one the managers behave as without a platform application.
#pragma once

#include <string>
#include <string_view>

#include "input/raw_key_event.h"

namespace Prelk::Eva {

class IEmInputHost {
public:
    virtual ~IEmInputHost() = default;
    // The foreground window is the game window and that window holds the keyboard focus.
    virtual bool HasInputFocus() = 0;
    // The platform's raw keyboard events and input-devices-changed flag.
    virtual Afx::RawKeyboardInput& GetRawKeyboardInput() = 0;
    // The value of a configuration key ("SECTION/Key"); false when the key is missing.
    virtual bool GetConfigValue(std::string_view key, std::string* value) = 0;
};

// Installs the host (null removes it); the managers look it up on every use.
void EmSetInputHost(IEmInputHost* host);
IEmInputHost* EmGetInputHost();

}  // namespace Prelk::Eva

// The application-layer interface through which the platform application drives the game. The
// order of the virtual operations is fixed; layers chain by forwarding to the next layer.
#pragma once

#include <cstdint>

#include "platform/app_settings.h"

namespace Prelk::Win {
struct Msg;
}

namespace Prelk::Afx {

class ConfigStore;
using WindowHandle = void*;

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void OnStart(int32_t mode, int32_t parameter) { (void)mode, (void)parameter; }
    virtual void OnUpdate(int32_t mode) = 0;
    virtual void OnEnd(int32_t mode) { (void)mode; }
    virtual void OnFrameEnd() {}
    virtual void OnMessagesDone() {}
    // After the frame's command lists were executed; on the rendering thread when it is on.
    virtual void OnNotify() {}
    virtual void Reserved7(int32_t) {}
    virtual void Reserved8(int32_t) {}
    virtual void Reserved9(int32_t, int32_t, int32_t) {}
    virtual void Reserved10(int32_t, int32_t, int32_t) {}
    virtual void Reserved11(int32_t, int32_t, int32_t) {}
    virtual void Reserved12(int32_t, int32_t, int32_t, int32_t) {}
    virtual int32_t OnCommandLine(int32_t argc, char** argv) { return (void)argc, (void)argv, 0; }
    virtual int32_t OnConfigure(AppSettings& settings) { return (void)settings, 0; }
    // Nonzero fails the platform's initialisation.
    virtual int32_t OnInitialize(AppSettings& settings) { return (void)settings, 0; }
    virtual void OnTerminate() {}
    virtual void OnPostTerminate() {}
    virtual void OnDeviceLost() {}
    // 0 ends the reset successfully.
    virtual int32_t OnDeviceReset() { return 0; }
    virtual int32_t OnRegisterConfig(ConfigStore* store) { return (void)store, 0; }
    virtual int32_t OnSaveConfig(ConfigStore* store) { return (void)store, 0; }
    // Nonzero swallows the queued message before translation.
    virtual int32_t OnPreTranslateMessage(Win::Msg* message) { return (void)message, 0; }
    virtual int32_t OnWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
        return (void)window, (void)message, (void)wParam, (void)lParam, 0;
    }
};

}  // namespace Prelk::Afx

// A real window system behind the virtual windows. A display backend installs one: it is told
// when a window is made, shown or hidden, resized, retitled or destroyed, and the message queue
// lets it turn its own events into window messages before each look at the queue. Without one
// the windows stay virtual (tests, headless runs). Main thread only, like the windows.
#pragma once

#include <cstdint>
#include <string>

#include "shim/win/message_queue.h"

namespace Prelk::Win {

class NativeWindows {
public:
    virtual ~NativeWindows() = default;
    virtual void Created(WindowHandle window, const std::u16string& title, int32_t clientWidth,
                         int32_t clientHeight) = 0;
    virtual void Shown(WindowHandle window, bool visible, bool minimised) = 0;
    virtual void Resized(WindowHandle window, int32_t clientWidth, int32_t clientHeight) = 0;
    virtual void Destroyed(WindowHandle window) = 0;
    // Turns the events that arrived since the last call into messages.
    virtual void PumpEvents() = 0;
};

// Null goes back to virtual windows alone. The caller keeps the object alive while installed.
void SetNativeWindows(NativeWindows* native);
NativeWindows* GetNativeWindows();

// What the real window system did on its own (the user dragged a border, the window manager
// minimised it): the virtual window takes the new state without telling the native side again.
namespace NativeEvents {
void ClientResized(WindowHandle window, int32_t clientWidth, int32_t clientHeight);
// WM_SIZE with SIZE_MINIMIZED, or SIZE_RESTORED and the client size, when the state changes.
void Minimised(WindowHandle window, bool minimised);
// WM_ACTIVATE and the focus messages, when the state changes.
void Activated(WindowHandle window, bool active);
int32_t GetClientWidth(WindowHandle window);
int32_t GetClientHeight(WindowHandle window);
}  // namespace NativeEvents

}  // namespace Prelk::Win

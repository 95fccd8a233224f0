// Virtual windows of the OS-services stand-in: window classes, windows with their procedure,
// show/minimise/foreground/focus state, timers, mouse capture, cursor and a frame counter that
// can close the window after a number of presented frames (headless runs). No display exists;
// everything is state that tests can read and drive. Main-thread use, like the system's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shim/win/message_queue.h"

namespace Prelk::Win {

using WindowProcedure = LRESULT (*)(WindowHandle window, uint32_t message, WPARAM wParam,
                                    LPARAM lParam);
using ModuleHandle = void*;
using CursorHandle = void*;
using IconHandle = void*;

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct WindowClassEx {
    uint32_t size = 0;  // must be sizeof(WindowClassEx)
    uint32_t style = 0;
    WindowProcedure procedure = nullptr;
    int32_t classExtra = 0;
    int32_t windowExtra = 0;
    ModuleHandle instance = nullptr;
    IconHandle icon = nullptr;
    CursorHandle cursor = nullptr;
    uintptr_t background = 0;
    const char16_t* menuName = nullptr;
    const char16_t* className = nullptr;
    IconHandle smallIcon = nullptr;
};

// Window styles.
constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_CAPTION_SYSMENU_MINIMIZE = 0x00CA0000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;

// ShowWindow commands.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_SHOWMINNOACTIVE = 7;
constexpr int32_t SW_RESTORE = 9;

// The frame a captioned window adds around its client area (the stand-in's fixed metrics).
constexpr int32_t kCaptionHeight = 23;
constexpr int32_t kBorderWidth = 3;
// The virtual desktop.
constexpr int32_t kVirtualScreenWidth = 1920;
constexpr int32_t kVirtualScreenHeight = 1080;

uint16_t RegisterClassExW(const WindowClassEx* windowClass);
int32_t UnregisterClassW(const char16_t* className, ModuleHandle instance);
ModuleHandle GetModuleHandleW(const char16_t* name);
IconHandle LoadIconW(ModuleHandle instance, int32_t resourceId);
// The shared system cursor of an IDC_ identifier (32512 arrow, 32646 size-all, ...).
CursorHandle LoadCursorW(ModuleHandle instance, uintptr_t cursorId);
constexpr uintptr_t IDC_ARROW = 32512;
constexpr uintptr_t IDC_SIZENWSE = 32642;
constexpr uintptr_t IDC_SIZENESW = 32643;
constexpr uintptr_t IDC_SIZEWE = 32644;
constexpr uintptr_t IDC_SIZENS = 32645;
constexpr uintptr_t IDC_SIZEALL = 32646;

// Null when the class is not registered. The window is created hidden (unless the style has
// WS_VISIBLE); width and height are those of the whole window.
WindowHandle CreateWindowExW(uint32_t exStyle, const char16_t* className, const char16_t* title,
                             uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                             WindowHandle parent, void* menu, ModuleHandle instance, void* param);
// Sends WM_DESTROY, then the handle is no longer a window.
int32_t DestroyWindow(WindowHandle window);
int32_t IsWindow(WindowHandle window);
// Showing a hidden window activates it (WM_ACTIVATE, WM_SETFOCUS, foreground).
int32_t ShowWindow(WindowHandle window, int32_t command);
int32_t IsWindowVisible(WindowHandle window);
int32_t IsIconic(WindowHandle window);
WindowHandle GetForegroundWindow();
int32_t SetForegroundWindow(WindowHandle window);
WindowHandle GetFocus();
WindowHandle FindWindowW(const char16_t* className, const char16_t* title);
int32_t GetClientRect(WindowHandle window, Rect* rect);
int32_t AdjustWindowRect(Rect* rect, uint32_t style, int32_t menu);
// Placement in z order: `after` may be HWND_TOPMOST or HWND_NOTOPMOST, which set or clear
// WS_EX_TOPMOST (other handles leave it alone). x, y place the window's outer top-left corner.
constexpr uint32_t SWP_NOSIZE = 0x1;
constexpr uint32_t SWP_NOMOVE = 0x2;
constexpr uint32_t SWP_NOREDRAW = 0x8;
constexpr uint32_t WS_EX_TOPMOST = 0x8;
inline const WindowHandle HWND_TOPMOST = reinterpret_cast<WindowHandle>(static_cast<intptr_t>(-1));
inline const WindowHandle HWND_NOTOPMOST =
    reinterpret_cast<WindowHandle>(static_cast<intptr_t>(-2));
int32_t SetWindowPos(WindowHandle window, WindowHandle after, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint32_t flags);
// The outer rectangle of the window on the virtual desktop.
int32_t GetWindowRect(WindowHandle window, Rect* rect);

// The restored (normal) position of a window with its show state.
struct WindowPlacement {
    uint32_t length = sizeof(WindowPlacement);
    uint32_t flags = 0;
    uint32_t showCmd = SW_SHOW;
    Point minPosition;
    Point maxPosition;
    Rect normalPosition;  // outer rectangle
};
int32_t GetWindowPlacement(WindowHandle window, WindowPlacement* placement);
// Moves and sizes the window to the normal position and applies the show command.
int32_t SetWindowPlacement(WindowHandle window, const WindowPlacement* placement);
// Gives the keyboard focus to the window (WM_KILLFOCUS to the old one, WM_SETFOCUS to it);
// returns the window that had it.
WindowHandle SetFocus(WindowHandle window);

// Whether the system may sleep or turn the display off: nothing sleeps on this platform, the
// flags are only kept for inspection. Returns the previous flags.
constexpr uint32_t ES_DISPLAY_REQUIRED = 0x2;
constexpr uint32_t ES_CONTINUOUS = 0x80000000;
uint32_t SetThreadExecutionState(uint32_t flags);
int32_t GetWindowLongW(WindowHandle window, int32_t index);
int32_t SetWindowLongW(WindowHandle window, int32_t index, int32_t value);
std::u16string GetWindowTitle(WindowHandle window);

// Runs the default handling: WM_CLOSE destroys the window, WM_SYSCOMMAND SC_CLOSE sends
// WM_CLOSE, WM_NCHITTEST answers HTCLIENT; everything else answers 0.
LRESULT DefWindowProcW(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once; 0 for no window.
LRESULT SendMessageW(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
// The window procedure of a window (null when not a window).
WindowProcedure GetWindowProcedure(WindowHandle window);

// Timers post WM_TIMER (wParam = id) when the queue is otherwise empty and the interval has
// passed on the performance counter.
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, void* function);
int32_t KillTimer(WindowHandle window, uintptr_t id);

WindowHandle SetCapture(WindowHandle window);
int32_t ReleaseCapture();
WindowHandle GetCapture();

CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();
int32_t GetCursorPos(Point* point);

// Headless control of the stand-in.
namespace WindowTest {

// Closes every window: after `frames` calls of FramePresented on a window, WM_CLOSE is posted
// to it (as if the user had clicked its close button). 0 switches this off.
void SetCloseAfterFrames(uint64_t frames);
// Called by the graphics layer once per presented frame of the window.
void FramePresented(WindowHandle window);
// Runs after each presented frame (on the thread that presents), with the window's frame count;
// a whole-game test scripts what happens at a given frame through it. Null removes it.
void SetFrameHook(std::function<void(WindowHandle window, uint64_t frame)> hook);
uint64_t GetPresentedFrames(WindowHandle window);
// The last flags given to SetThreadExecutionState.
uint32_t GetExecutionState();
// The application loses (false) or regains (true) the foreground: WM_ACTIVATE, focus messages.
void SetAppActive(WindowHandle window, bool active);
// Minimises (WM_SIZE SIZE_MINIMIZED) or restores the window.
void SetMinimised(WindowHandle window, bool minimised);
void SetCursorPos(int32_t x, int32_t y);
// Forgets every window, class, timer and queued message.
void Reset();
int32_t GetTimerCount(WindowHandle window);
int32_t GetWindowCount();

}  // namespace WindowTest

}  // namespace Prelk::Win

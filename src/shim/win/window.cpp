// The stand-in's virtual windows: state only, no display.
#include "shim/win/window.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "shim/win/imm.h"
#include "shim/win/native_windows.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Win {

// Keeps windows as plain records that the Win32-style calls read and change; a handle is the
// address of its record. Classes registered by name supply the procedure that a new window copies,
// and messages reach it by direct call through SendMessageW. Creation, showing, sizing and
// destruction are also reported to an optional NativeWindows object, whose own events come back
// through NativeEvents. Focus, foreground, capture, cursor and timers live in one shared World,
// where timers are polled by TakeDueTimer rather than fired. A class must be registered before a
// window of it can be created.
struct Timer {
    uintptr_t id = 0;
    int64_t intervalTicks = 0;
    int64_t dueTick = 0;
};

struct WindowRecord {
    std::u16string className;
    std::u16string title;
    WindowProcedure procedure = nullptr;
    // The WS_VISIBLE bit mirrors `visible`; ShowWindow and SetWindowLongW change the two together.
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t x = 0;  // outer top-left corner
    int32_t y = 0;
    // Only the client size is stored. The outer size is worked out from the style when needed, so
    // changing the style to a captioned one turns an 800x600 outer rectangle into 806x629 without
    // touching these fields.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool visible = false;
    bool minimised = false;
    // Once false it is not set back to true; the checks through Alive then treat the handle as no
    // window.
    bool alive = true;
    uint64_t presentedFrames = 0;
    std::vector<Timer> timers;
};

namespace {

struct ClassRecord {
    std::u16string name;
    WindowProcedure procedure = nullptr;
};

struct World {
    // Recursive, so a thread that already holds it can enter another function here that locks it
    // again.
    std::recursive_mutex lock;
    std::vector<ClassRecord> classes;
    // Records are kept (dead) until Reset so that stale handles never point at freed memory.
    std::list<std::unique_ptr<WindowRecord>> windows;
    WindowHandle foreground = nullptr;
    WindowHandle focus = nullptr;
    WindowHandle capture = nullptr;
    CursorHandle cursor = nullptr;
    Point cursorPos;
    uint64_t closeAfterFrames = 0;
    uint32_t executionState = 0;
};

World& TheWorld() {
    static World* world = new World;  // outlives static destructors that still call in
    return *world;
}

// Null means no native side is attached, so the callers test the pointer before using it.
std::atomic<NativeWindows*> nativeWindows{nullptr};

// The acquire load pairs with the release store in SetNativeWindows: a thread that sees the
// pointer also sees the writes made before it was set.
NativeWindows* Native() {
    return nativeWindows.load(std::memory_order_acquire);
}

int64_t Now() {
    int64_t counter = 0;
    QueryPerformanceCounter(&counter);
    return counter;
}

// Widens to 64 bits and multiplies before dividing, so that a frequency that is not a multiple of
// 1000 loses no precision early. At 10,000,000 ticks per second, 16 ms gives 160,000,000 / 1000 =
// 160,000 ticks.
int64_t MillisecondsToTicks(uint32_t ms) {
    int64_t frequency = 1;
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(ms) * frequency / 1000;
}

// Callers hold the lock. The handle is only compared with the known records, not dereferenced, so
// an unknown pointer or a marker such as HWND_TOPMOST simply yields false. The cost grows with
// every window ever created, as dead records stay in the list.
bool Alive(WindowHandle window) {
    if (window == nullptr) return false;
    World& w = TheWorld();
    for (auto& r : w.windows) {
        if (r.get() == window) return r->alive;
    }
    return false;
}

// WS_CAPTION consists of two bits and both must be set, hence the comparison with the whole mask.
// WS_OVERLAPPEDWINDOW passes; a plain WS_POPUP window has no frame, and its outer and client sizes
// are equal.
int32_t FrameWidth(uint32_t style) {
    return (style & WS_CAPTION) == WS_CAPTION ? kBorderWidth : 0;
}
int32_t CaptionHeight(uint32_t style) {
    return (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

// Moves foreground and focus together and tells the window's procedure synchronously. The state
// changes are interleaved with the messages, so the order decides what a handler sees when it asks
// GetForegroundWindow or GetFocus.
void Activate(WindowHandle window, bool active) {
    World& w = TheWorld();
    if (active) {
        // Both must match before the call is skipped: a foreground window that lost only the focus
        // goes through the whole activation again.
        if (w.foreground == window && w.focus == window) return;
        w.foreground = window;
        SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
        w.focus = window;
        SendMessageW(window, WM_SETFOCUS, 0, 0);
    } else {
        // Lets ShowWindow deactivate a window unconditionally; one that is not in the foreground
        // gets no messages.
        if (w.foreground != window) return;
        SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
        w.foreground = nullptr;
        // The focus may have been moved elsewhere by SetFocus, in which case this window gets no
        // WM_KILLFOCUS. It is cleared before the message, so a handler calling GetFocus sees null.
        if (w.focus == window) {
            w.focus = nullptr;
            SendMessageW(window, WM_KILLFOCUS, 0, 0);
        }
        SendMessageW(window, WM_ACTIVATEAPP, 0, 0);
    }
}

}  // namespace

namespace detail {

bool WindowExists(WindowHandle window) {
    std::lock_guard<std::recursive_mutex> guard(TheWorld().lock);
    return Alive(window);
}

// Returns the first due timer in window creation order, then in the order the timers were added,
// not the one longest overdue. With `remove` false the timer stays due, and the next call can
// report it again.
bool TakeDueTimer(Msg* msg, bool remove) {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const int64_t now = Now();
    for (auto& r : w.windows) {
        if (!r->alive) continue;
        for (Timer& t : r->timers) {
            if (now < t.dueTick) continue;
            *msg = Msg{r.get(), WM_TIMER, t.id, 0, 0};
            // Counted from now, not from the old due time, so missed periods merge into one
            // message. With an interval of 10 ticks, a timer due at 100 but taken at 135 is next
            // due at 145.
            if (remove) t.dueTick = now + t.intervalTicks;
            return true;
        }
    }
    return false;
}

}  // namespace detail

// Returns 0 for a wrong structure size, a missing name or procedure, or a name already in use. The
// first class registered gives 0xC001.
uint16_t RegisterClassExW(const WindowClassEx* windowClass) {
    if (windowClass == nullptr || windowClass->size != sizeof(WindowClassEx) ||
        windowClass->className == nullptr || windowClass->procedure == nullptr) {
        return 0;
    }
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    for (const ClassRecord& c : w.classes) {
        if (c.name == windowClass->className) return 0;  // already registered
    }
    w.classes.push_back(ClassRecord{windowClass->className, windowClass->procedure});
    return static_cast<uint16_t>(0xC000 + w.classes.size());
}

// Windows already created keep working, because each holds its own copy of the procedure.
int32_t UnregisterClassW(const char16_t* className, ModuleHandle) {
    if (className == nullptr) return 0;
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    auto it = std::find_if(w.classes.begin(), w.classes.end(),
                           [&](const ClassRecord& c) { return c.name == className; });
    if (it == w.classes.end()) return 0;
    w.classes.erase(it);
    return 1;
}

// The address of a static serves as a handle that is non-null and the same on every call.
ModuleHandle GetModuleHandleW(const char16_t*) {
    static int module = 0;
    return &module;
}

// Loads nothing: the handle is just a number made from the id, for example 0x10001 for resource 1,
// and must not be dereferenced.
IconHandle LoadIconW(ModuleHandle, int32_t resourceId) {
    return reinterpret_cast<IconHandle>(static_cast<uintptr_t>(0x10000 + resourceId));
}

// The handle is the identifier itself, so the result of GetCursor can be compared with an IDC_
// value.
CursorHandle LoadCursorW(ModuleHandle, uintptr_t cursorId) {
    return reinterpret_cast<CursorHandle>(cursorId);
}

// Takes the outer size and stores the client size, with negative results raised to 0: a captioned
// 806x629 window gets 806 - 6 = 800 by 629 - 23 - 6 = 600. Returns null for a null or unregistered
// class name. The lock covers only the lookup and insertion, so neither the native call nor the
// window procedure runs under it.
WindowHandle CreateWindowExW(uint32_t exStyle, const char16_t* className, const char16_t* title,
                             uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                             WindowHandle, void*, ModuleHandle, void*) {
    if (className == nullptr) return nullptr;
    World& w = TheWorld();
    WindowHandle window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(w.lock);
        auto it = std::find_if(w.classes.begin(), w.classes.end(),
                               [&](const ClassRecord& c) { return c.name == className; });
        if (it == w.classes.end()) return nullptr;
        auto record = std::make_unique<WindowRecord>();
        record->className = className;
        record->title = title != nullptr ? title : u"";
        record->procedure = it->procedure;
        record->style = style;
        record->exStyle = exStyle;
        record->x = x == CW_USEDEFAULT ? 0 : x;
        record->y = y == CW_USEDEFAULT ? 0 : y;
        record->clientWidth = std::max(0, width - 2 * FrameWidth(style));
        record->clientHeight = std::max(0, height - CaptionHeight(style) - 2 * FrameWidth(style));
        window = record.get();
        w.windows.push_back(std::move(record));
    }
    if (NativeWindows* native = Native())
        native->Created(window, window->title, window->clientWidth, window->clientHeight);
    if ((style & WS_VISIBLE) != 0) {
        // The bit is taken out so that the style agrees with `visible`, still false here, until
        // ShowWindow sets both. Created has been reported by then, so the native side hears of the
        // window before Shown.
        window->style &= ~WS_VISIBLE;
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

// Deactivates the window, sends WM_DESTROY, tells the native side and only then marks the record
// dead. Returns 0 if the handle is not a live window.
int32_t DestroyWindow(WindowHandle window) {
    World& w = TheWorld();
    {
        std::lock_guard<std::recursive_mutex> guard(w.lock);
        if (!Alive(window)) return 0;
    }
    if (w.foreground == window) Activate(window, false);
    // Must come before `alive` is cleared: SendMessageW finds the procedure through WindowExists
    // and would drop the message for a dead window.
    SendMessageW(window, WM_DESTROY, 0, 0);
    if (NativeWindows* native = Native()) native->Destroyed(window);
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    // The record itself stays in the list, so its address cannot be given to a later window.
    window->alive = false;
    window->timers.clear();
    if (w.capture == window) w.capture = nullptr;
    return 1;
}

int32_t IsWindow(WindowHandle window) {
    return detail::WindowExists(window) ? 1 : 0;
}

// Returns whether the window was visible before, not whether the call succeeded; 0 also stands for
// an invalid handle. A minimised window still counts as visible.
int32_t ShowWindow(WindowHandle window, int32_t command) {
    if (!detail::WindowExists(window)) return 0;
    const int32_t wasVisible = window->visible ? 1 : 0;
    switch (command) {
        case SW_HIDE:
            window->visible = false;
            window->style &= ~WS_VISIBLE;
            Activate(window, false);
            break;
        case SW_SHOW:
            window->visible = true;
            window->style |= WS_VISIBLE;
            Activate(window, true);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            window->visible = true;
            window->style |= WS_VISIBLE;
            WindowTest::SetMinimised(window, true);
            // SW_SHOWMINNOACTIVE takes the same path but leaves foreground and focus as they are.
            if (command == SW_MINIMIZE) Activate(window, false);
            break;
        case SW_RESTORE:
            window->visible = true;
            window->style |= WS_VISIBLE;
            WindowTest::SetMinimised(window, false);
            break;
        default:
            window->visible = true;
            window->style |= WS_VISIBLE;
            break;
    }
    // Reported last, after any messages have run, so it passes on the state that their handlers
    // left behind.
    if (NativeWindows* native = Native()) native->Shown(window, window->visible, window->minimised);
    return wasVisible;
}

int32_t IsWindowVisible(WindowHandle window) {
    return detail::WindowExists(window) && window->visible ? 1 : 0;
}

int32_t IsIconic(WindowHandle window) {
    return detail::WindowExists(window) && window->minimised ? 1 : 0;
}

WindowHandle GetForegroundWindow() {
    return TheWorld().foreground;
}

int32_t SetForegroundWindow(WindowHandle window) {
    if (!detail::WindowExists(window)) return 0;
    Activate(window, true);
    return 1;
}

WindowHandle GetFocus() {
    return TheWorld().focus;
}

// A null argument matches anything. Among several matches the oldest live window wins, so two
// nulls give the first live window.
WindowHandle FindWindowW(const char16_t* className, const char16_t* title) {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    for (auto& r : w.windows) {
        if (!r->alive) continue;
        if (className != nullptr && r->className != className) continue;
        if (title != nullptr && r->title != title) continue;
        return r.get();
    }
    return nullptr;
}

// A minimised window reports an empty rectangle, while the record keeps its client size for the
// restore.
int32_t GetClientRect(WindowHandle window, Rect* rect) {
    if (rect == nullptr || !detail::WindowExists(window)) return 0;
    *rect = Rect{0, 0, window->minimised ? 0 : window->clientWidth,
                 window->minimised ? 0 : window->clientHeight};
    return 1;
}

// The inverse of the size calculation in CreateWindowExW: a captioned {0, 0, 800, 600} becomes
// {-3, -26, 803, 603}, which is 806x629.
int32_t AdjustWindowRect(Rect* rect, uint32_t style, int32_t) {
    if (rect == nullptr) return 0;
    rect->left -= FrameWidth(style);
    rect->right += FrameWidth(style);
    rect->top -= CaptionHeight(style) + FrameWidth(style);
    rect->bottom += FrameWidth(style);
    return 1;
}

int32_t SetWindowPos(WindowHandle window, WindowHandle after, int32_t x, int32_t y, int32_t width,
                     int32_t height, uint32_t flags) {
    if (!detail::WindowExists(window)) return 0;
    // `after` is compared only with the two markers and is not used as a window, so other values,
    // null included, leave the topmost bit alone.
    if (after == HWND_TOPMOST) window->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) window->exStyle &= ~WS_EX_TOPMOST;
    if ((flags & SWP_NOMOVE) == 0) {
        window->x = x;
        window->y = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // `width` and `height` are outer sizes. A frame larger than the requested size gives a
        // client size of 0, not a negative one.
        window->clientWidth = std::max(0, width - 2 * FrameWidth(window->style));
        window->clientHeight =
            std::max(0, height - CaptionHeight(window->style) - 2 * FrameWidth(window->style));
        if (NativeWindows* native = Native())
            native->Resized(window, window->clientWidth, window->clientHeight);
    }
    if ((window->style & WS_VISIBLE) != 0 && !window->visible) ShowWindow(window, SW_SHOW);
    return 1;
}

// Ignores `minimised` and still gives the full outer rectangle, which GetWindowPlacement relies on
// for the normal position.
int32_t GetWindowRect(WindowHandle window, Rect* rect) {
    if (rect == nullptr || !detail::WindowExists(window)) return 0;
    const int32_t frame = FrameWidth(window->style);
    *rect = Rect{window->x, window->y, window->x + window->clientWidth + 2 * frame,
                 window->y + window->clientHeight + CaptionHeight(window->style) + 2 * frame};
    return 1;
}

int32_t GetWindowPlacement(WindowHandle window, WindowPlacement* placement) {
    if (placement == nullptr || !detail::WindowExists(window)) return 0;
    *placement = WindowPlacement{};
    GetWindowRect(window, &placement->normalPosition);
    // Hidden takes precedence: a window that is both hidden and minimised reports SW_HIDE.
    placement->showCmd = !window->visible ? SW_HIDE : window->minimised ? SW_MINIMIZE : SW_SHOW;
    return 1;
}

// Uses only the normal position and the show command. The rectangle is turned into an outer size,
// so {100, 50, 906, 679} gives 806x629 and, with a caption, an 800x600 client area. Passing null
// as `after` keeps the topmost state.
int32_t SetWindowPlacement(WindowHandle window, const WindowPlacement* placement) {
    if (placement == nullptr || !detail::WindowExists(window)) return 0;
    const Rect& r = placement->normalPosition;
    SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, 0);
    ShowWindow(window, static_cast<int32_t>(placement->showCmd));
    return 1;
}

// Null takes the focus away from whoever has it. A null result means either that no window had the
// focus or that the handle was invalid. The foreground window is not changed.
WindowHandle SetFocus(WindowHandle window) {
    World& w = TheWorld();
    WindowHandle previous = w.focus;
    if (window != nullptr && !detail::WindowExists(window)) return nullptr;
    if (previous == window) return previous;
    // Stored before either message is sent, so both handlers already see the new holder through
    // GetFocus.
    w.focus = window;
    if (previous != nullptr) SendMessageW(previous, WM_KILLFOCUS, 0, 0);
    if (window != nullptr) SendMessageW(window, WM_SETFOCUS, 0, 0);
    return previous;
}

uint32_t SetThreadExecutionState(uint32_t flags) {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    const uint32_t previous = w.executionState;
    w.executionState = flags;
    return previous;
}

int32_t GetWindowLongW(WindowHandle window, int32_t index) {
    if (!detail::WindowExists(window)) return 0;
    if (index == GWL_STYLE) return static_cast<int32_t>(window->style);
    if (index == GWL_EXSTYLE) return static_cast<int32_t>(window->exStyle);
    return 0;
}

// Returns the old value; an index other than the two handled ones changes nothing and gives 0.
int32_t SetWindowLongW(WindowHandle window, int32_t index, int32_t value) {
    if (!detail::WindowExists(window)) return 0;
    const int32_t previous = GetWindowLongW(window, index);
    if (index == GWL_STYLE) {
        window->style = static_cast<uint32_t>(value);
        // Keeps the flag in step with the new style bit. Unlike ShowWindow, this neither activates
        // the window nor sends a message.
        window->visible = (window->style & WS_VISIBLE) != 0;
    }
    if (index == GWL_EXSTYLE) window->exStyle = static_cast<uint32_t>(value);
    return previous;
}

std::u16string GetWindowTitle(WindowHandle window) {
    return detail::WindowExists(window) ? window->title : std::u16string();
}

LRESULT DefWindowProcW(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of a WM_SYSCOMMAND wParam internally, so they are
            // masked off: 0xF063 still counts as SC_CLOSE, 0xF060. WM_CLOSE goes through the
            // window's own procedure, which may handle it instead of letting the window be
            // destroyed.
            if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        default:
            return 0;
    }
}

// Bypasses the message queue: the procedure runs on the calling thread and has finished when this
// returns. The lock taken for the lookup is already released by then.
LRESULT SendMessageW(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    WindowProcedure procedure = GetWindowProcedure(window);
    if (procedure == nullptr) return 0;
    return procedure(window, message, wParam, lParam);
}

WindowProcedure GetWindowProcedure(WindowHandle window) {
    return detail::WindowExists(window) ? window->procedure : nullptr;
}

// An id already in use on this window is re-armed with the new interval, not added twice, and its
// countdown starts again from now. Returns 0 if the window is not alive.
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t milliseconds, void*) {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    if (!Alive(window)) return 0;
    const int64_t interval = MillisecondsToTicks(milliseconds);
    for (Timer& t : window->timers) {
        if (t.id == id) {
            t.intervalTicks = interval;
            t.dueTick = Now() + interval;
            return id;
        }
    }
    window->timers.push_back(Timer{id, interval, Now() + interval});
    return id;
}

int32_t KillTimer(WindowHandle window, uintptr_t id) {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    if (!Alive(window)) return 0;
    auto& timers = window->timers;
    auto it =
        std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.id == id; });
    if (it == timers.end()) return 0;
    timers.erase(it);
    return 1;
}

WindowHandle SetCapture(WindowHandle window) {
    WindowHandle previous = TheWorld().capture;
    TheWorld().capture = window;
    return previous;
}

int32_t ReleaseCapture() {
    World& w = TheWorld();
    WindowHandle previous = w.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no capture
    // and does not recurse.
    w.capture = nullptr;
    if (previous != nullptr) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

WindowHandle GetCapture() {
    return TheWorld().capture;
}

CursorHandle SetCursor(CursorHandle cursor) {
    CursorHandle previous = TheWorld().cursor;
    TheWorld().cursor = cursor;
    return previous;
}

CursorHandle GetCursor() {
    return TheWorld().cursor;
}

int32_t GetCursorPos(Point* point) {
    if (point == nullptr) return 0;
    *point = TheWorld().cursorPos;
    return 1;
}

void SetNativeWindows(NativeWindows* native) {
    nativeWindows.store(native, std::memory_order_release);
}

NativeWindows* GetNativeWindows() {
    return Native();
}

namespace NativeEvents {

// Takes the client size directly, without frame arithmetic, and does not call Resized, so a size
// that came from the native side is not sent back to it.
void ClientResized(WindowHandle window, int32_t clientWidth, int32_t clientHeight) {
    if (!detail::WindowExists(window)) return;
    window->clientWidth = std::max(0, clientWidth);
    window->clientHeight = std::max(0, clientHeight);
}

void Minimised(WindowHandle window, bool minimised) {
    WindowTest::SetMinimised(window, minimised);
}

void Activated(WindowHandle window, bool active) {
    WindowTest::SetAppActive(window, active);
}

int32_t GetClientWidth(WindowHandle window) {
    return detail::WindowExists(window) ? window->clientWidth : 0;
}

int32_t GetClientHeight(WindowHandle window) {
    return detail::WindowExists(window) ? window->clientHeight : 0;
}

}  // namespace NativeEvents

namespace WindowTest {

void SetCloseAfterFrames(uint64_t frames) {
    TheWorld().closeAfterFrames = frames;
}

namespace {
std::function<void(WindowHandle, uint64_t)> frameHook;
}  // namespace

void SetFrameHook(std::function<void(WindowHandle window, uint64_t frame)> hook) {
    frameHook = std::move(hook);
}

void FramePresented(WindowHandle window) {
    if (!detail::WindowExists(window)) return;
    ++window->presentedFrames;
    const uint64_t limit = TheWorld().closeAfterFrames;
    // The equality test posts WM_CLOSE once: with a limit of 3, the third frame posts it and the
    // fourth does not, even if the window ignored it. It is posted, not sent, so the window is not
    // closed in the middle of presenting.
    if (limit != 0 && window->presentedFrames == limit) PostMessageW(window, WM_CLOSE, 0, 0);
    if (frameHook) frameHook(window, window->presentedFrames);
}

uint32_t GetExecutionState() {
    return TheWorld().executionState;
}

uint64_t GetPresentedFrames(WindowHandle window) {
    return detail::WindowExists(window) ? window->presentedFrames : 0;
}

void SetAppActive(WindowHandle window, bool active) {
    if (!detail::WindowExists(window)) return;
    Activate(window, active);
}

// Does nothing when the state is unchanged, so repeated calls send no second WM_SIZE. The flag is
// stored first, so a handler that calls GetClientRect gets the matching size.
void SetMinimised(WindowHandle window, bool minimised) {
    if (!detail::WindowExists(window) || window->minimised == minimised) return;
    window->minimised = minimised;
    // Width goes in the low 16 bits and height above them, as WM_SIZE expects: 800x600 gives
    // 0x02580320. Minimising sends 0.
    const LPARAM size =
        minimised
            ? 0
            : static_cast<LPARAM>((window->clientHeight << 16) | (window->clientWidth & 0xFFFF));
    SendMessageW(window, WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, size);
}

void SetCursorPos(int32_t x, int32_t y) {
    TheWorld().cursorPos = Point{x, y};
}

void Reset() {
    QueueTest::Clear();
    ImmTest::Reset();
    frameHook = nullptr;
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    // Marked dead without WM_DESTROY or a native call. The records stay allocated, so handles kept
    // from before the reset fail the Alive check instead of pointing at freed memory.
    for (auto& r : w.windows) r->alive = false;
    w.classes.clear();
    w.foreground = nullptr;
    w.focus = nullptr;
    w.capture = nullptr;
    w.cursor = nullptr;
    w.cursorPos = Point{};
    w.closeAfterFrames = 0;
    w.executionState = 0;
}

int32_t GetTimerCount(WindowHandle window) {
    return detail::WindowExists(window) ? static_cast<int32_t>(window->timers.size()) : 0;
}

// Counts only live windows, since the list also holds the dead records.
int32_t GetWindowCount() {
    World& w = TheWorld();
    std::lock_guard<std::recursive_mutex> guard(w.lock);
    return static_cast<int32_t>(
        std::count_if(w.windows.begin(), w.windows.end(), [](auto& r) { return r->alive; }));
}

}  // namespace WindowTest

}  // namespace Prelk::Win

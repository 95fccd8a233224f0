// SDL's video behind the virtual windows: window creation, showing and sizing follow the game's
// calls, and SDL's window and key events become the messages the window procedure handles.
#include "shim/gl/gl_display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_keys.h"
#include "shim/win/imm.h"
#include "shim/win/native_windows.h"
#include "shim/win/window.h"

namespace Prelk::Gl {

namespace {

// Encodes UTF-16 as UTF-8, one code point per pass, because SDL takes window titles in UTF-8. The
// size of the code point picks the one, two, three or four byte form.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            // The pair's second unit is consumed here by ++i, so the loop does not encode it
            // again. For 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The shift binds tighter than the OR, so the top bits go into the lead byte. U+00E9
            // gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes 0xE2 0x82 0xAC: four bits in the lead byte, then six in each byte
            // after it.
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes 0xF0 0x9F 0x98 0x80.
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Keeps the map from game window handles to SDL windows and turns SDL's events into window
// messages. lock_ guards the containers and is let go before a sink or a Win call runs: those may
// come back into this class, and a std::mutex cannot be locked twice by one thread.
class SdlWindows final : public Win::NativeWindows {
public:
    // The SDL window starts hidden and appears when Shown says so. If SDL cannot make it, the
    // handle is not recorded, and later calls for that handle find nothing and return.
    void Created(Win::WindowHandle window, const std::u16string& title, int32_t clientWidth,
                 int32_t clientHeight) override {
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if ((static_cast<uint32_t>(Win::GetWindowLongW(window, Win::GWL_STYLE)) &
             Win::WS_THICKFRAME) != 0)
            flags |= SDL_WINDOW_RESIZABLE;
        // SDL needs a real area for the window, so a width or height of zero or below is raised to
        // 1.
        SDL_Window* sdl = SDL_CreateWindow(ToUtf8(title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                           SDL_WINDOWPOS_UNDEFINED, std::max(1, clientWidth),
                                           std::max(1, clientHeight), flags);
        if (sdl == nullptr) {
            SDL_Log("window \"%s\" cannot be made: %s", ToUtf8(title).c_str(), SDL_GetError());
            return;
        }
        // Recorded once the SDL window exists, so Find returns either null or a complete window.
        std::lock_guard<std::mutex> hold(lock_);
        windows_[window] = sdl;
    }

    void Shown(Win::WindowHandle window, bool visible, bool minimised) override {
        SDL_Window* sdl = Find(window);
        if (sdl == nullptr) return;
        if (!visible) {
            SDL_HideWindow(sdl);
        } else if (minimised) {
            SDL_ShowWindow(sdl);
            SDL_MinimizeWindow(sdl);
        } else {
            SDL_ShowWindow(sdl);
            // Restored only when minimised: SDL_RestoreWindow would also take a maximised window
            // back to its normal size.
            if ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(sdl);
        }
    }

    void Resized(Win::WindowHandle window, int32_t clientWidth, int32_t clientHeight) override {
        SDL_Window* sdl = Find(window);
        if (sdl == nullptr || clientWidth <= 0 || clientHeight <= 0) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        // Sets the size only when it differs. When a border drag has already made the window
        // 1024x768 and the game then asks for 1024x768, the call ends here and causes no further
        // size event.
        if (w != clientWidth || h != clientHeight) SDL_SetWindowSize(sdl, clientWidth, clientHeight);
    }

    // Takes the window out of the map first, so from here on Find returns null for the handle and
    // late SDL events for the window match no game window.
    void Destroyed(Win::WindowHandle window) override {
        SDL_Window* sdl = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock_);
            auto it = windows_.find(window);
            if (it == windows_.end()) return;
            sdl = it->second;
            windows_.erase(it);
            // The device that drew into it may outlive the game window (it is released after
            // the window in the shut-down): the real window is hidden now and goes with the
            // display.
            retired_.push_back(sdl);
        }
        SDL_HideWindow(sdl);
    }

    // Drains SDL's queue. Sinks get each event before it is translated, so they see it before the
    // game is told of it.
    void PumpEvents() override {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            ForwardToSinks(event);
            Translate(event);
        }
    }

    // The pointer stays usable after the lock is released, even if the game window is destroyed
    // meanwhile: Destroyed only hides the SDL window, and DestroyAll is what frees it.
    SDL_Window* Find(Win::WindowHandle window) {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = windows_.find(window);
        return it == windows_.end() ? nullptr : it->second;
    }

    // The reverse lookup, by a walk over the live windows. A retired window is no longer in the
    // map, so its id gives null.
    Win::WindowHandle FindGameWindow(uint32_t sdlWindowId) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [game, sdl] : windows_)
            if (SDL_GetWindowID(sdl) == sdlWindowId) return game;
        return nullptr;
    }

    // For input that must reach some window even if its id matches none, such as the text events
    // of PushTextInput, whose window id is zero. The fallback is the first handle in map order,
    // not the oldest window. FindGameWindow has released the lock before it is taken again here.
    Win::WindowHandle FindGameWindowOrFirst(uint32_t sdlWindowId) {
        if (Win::WindowHandle window = FindGameWindow(sdlWindowId)) return window;
        std::lock_guard<std::mutex> hold(lock_);
        return windows_.empty() ? nullptr : windows_.begin()->first;
    }

    // Frees both the live and the retired windows. Each container is swapped out under the lock
    // and its windows destroyed outside it, so a second call finds both empty and does nothing.
    void DestroyAll() {
        std::map<Win::WindowHandle, SDL_Window*> windows;
        {
            std::lock_guard<std::mutex> hold(lock_);
            windows.swap(windows_);
        }
        for (auto& [game, sdl] : windows) SDL_DestroyWindow(sdl);
        std::vector<SDL_Window*> retired;
        {
            std::lock_guard<std::mutex> hold(lock_);
            retired.swap(retired_);
        }
        for (SDL_Window* sdl : retired) SDL_DestroyWindow(sdl);
    }

    int32_t AddSink(EventSink sink) {
        std::lock_guard<std::mutex> hold(lock_);
        // The counter rises before use, so the first id is 1 and 0 is left for AddEventSink to
        // mean that there is no display. Ids start again with each new SdlWindows, so an id
        // belongs to the installation that gave it.
        sinks_[++lastSink_] = std::move(sink);
        return lastSink_;
    }

    void RemoveSink(int32_t id) {
        std::lock_guard<std::mutex> hold(lock_);
        sinks_.erase(id);
    }

private:
    void ForwardToSinks(const SDL_Event& event) {
        std::map<int32_t, EventSink> sinks;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // The sinks run from a copy, so a sink may add or remove sinks, itself included,
            // without breaking the loop. Such a change counts from the next event: a sink removed
            // during this round may still get this one.
            sinks = sinks_;
        }
        for (auto& [id, sink] : sinks) sink(event);
    }

    void Translate(const SDL_Event& event) {
        switch (event.type) {
            case SDL_WINDOWEVENT:
                TranslateWindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                TranslateKey(event.key);
                break;
            case SDL_TEXTINPUT:
                // Characters of any script and layout; the keys make only the control ones.
                Win::TypeText(FindGameWindowOrFirst(event.text.windowID),
                              BoundedText(event.text.text, sizeof event.text.text));
                break;
            case SDL_TEXTEDITING:
                Win::EditText(FindGameWindowOrFirst(event.edit.windowID),
                              BoundedText(event.edit.text, sizeof event.edit.text));
                break;
            case SDL_QUIT: {
                // SIGINT (Ctrl+C), SIGTERM or the desktop's quit: the game ends as when its
                // window is closed, saving its configuration on the way out.
                std::map<Win::WindowHandle, SDL_Window*> windows;
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    windows = windows_;
                }
                // Posted, not sent: the procedure runs when the game next takes its messages, not
                // inside the event pump.
                for (auto& [game, sdl] : windows) Win::PostMessageW(game, Win::WM_CLOSE, 0, 0);
                break;
            }
            case SDL_DISPLAYEVENT: {
                // Every game window hears of a display change, as top-level windows do.
                std::map<Win::WindowHandle, SDL_Window*> windows;
                {
                    std::lock_guard<std::mutex> hold(lock_);
                    windows = windows_;
                }
                for (auto& [game, sdl] : windows)
                    Win::PostMessageW(game, kWmDisplayChange, 32, 0);
                break;
            }
            default:
                break;
        }
    }

    void TranslateWindowEvent(const SDL_WindowEvent& e) {
        // Wants an exact match, without the fallback that keys and text use. Otherwise a close or
        // focus event of a retired window would act on another game window.
        Win::WindowHandle window = FindGameWindow(e.windowID);
        if (window == nullptr) return;
        switch (e.event) {
            case SDL_WINDOWEVENT_CLOSE:
                // The close button: the procedure decides (it may ignore closing).
                Win::PostMessageW(window, Win::WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Win::NativeEvents::Activated(window, true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Win::NativeEvents::Activated(window, false);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                Win::NativeEvents::Minimised(window, true);
                break;
            // A maximised window is not minimised either, so both events clear the same state.
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                Win::NativeEvents::Minimised(window, false);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                const int32_t w = e.data1, h = e.data2;
                if (w == Win::NativeEvents::GetClientWidth(window) &&
                    h == Win::NativeEvents::GetClientHeight(window))
                    break;  // the game's own resize coming back
                // A border drag ends here: the procedure sees it as one whole size-move loop and
                // asks the display for the new size at its end.
                Win::SendMessageW(window, Win::WM_ENTERSIZEMOVE, 0, 0);
                // The new client size is recorded before WM_SIZE goes out, so a procedure that
                // asks for the size while handling the message gets the new one.
                Win::NativeEvents::ClientResized(window, w, h);
                // Width in the low word, height in the high word: 1280x720 gives 0x02D00500. The
                // messages are sent, so each is handled before the next and the three keep their
                // order.
                Win::SendMessageW(window, Win::WM_SIZE, Win::SIZE_RESTORED,
                                  static_cast<Win::LPARAM>((h & 0xFFFF) << 16 | (w & 0xFFFF)));
                Win::SendMessageW(window, Win::WM_EXITSIZEMOVE, 0, 0);
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                Win::PostMessageW(window, Win::WM_PAINT, 0, 0);
                break;
            default:
                break;
        }
    }

    void TranslateKey(const SDL_KeyboardEvent& e) {
        Win::WindowHandle window = FindGameWindowOrFirst(e.windowID);
        if (window == nullptr) return;
        const KeyMessage m = KeyMessageOf(e.keysym.sym, e.keysym.scancode, e.keysym.mod,
                                          e.type == SDL_KEYDOWN, e.repeat != 0);
        // A message of 0 means that the key event makes no message, and nothing is posted.
        if (m.message != 0) Win::PostMessageW(window, m.message, m.wParam, m.lParam);
    }

    // An event's text up to its terminator, never past its array.
    static std::string BoundedText(const char* text, size_t size) {
        size_t n = 0;
        while (n < size && text[n] != '\0') ++n;
        return std::string(text, n);
    }

    static constexpr uint32_t kWmDisplayChange = 0x007E;

    std::mutex lock_;
    std::map<Win::WindowHandle, SDL_Window*> windows_;
    std::vector<SDL_Window*> retired_;
    std::map<int32_t, EventSink> sinks_;
    int32_t lastSink_ = 0;
};

// The state behind this file's free functions. Where its lock and the lock_ of SdlWindows are both
// held, this one is taken first; keep that order, or two threads can block each other.
struct DisplayState {
    std::mutex lock;
    std::unique_ptr<SdlWindows> windows;
    std::vector<Screenshot> screenshots;
    // The screenshots' frames count from the present that follows StartScreenshotClock, or, for
    // those naming a scene, from the present that follows that scene's first start.
    std::map<std::string, uint64_t> sceneBases;
    // Kept apart from clockBase because 0 is a valid base: the clock may start before the first
    // present.
    bool clockStarted = false;
    uint64_t clockBase = 0;
    // Set by TakeScreenshotsDue at each present; StartScreenshotClock and NoteSceneStarted copy it
    // as their base.
    uint64_t lastPresented = 0;
    bool installed = false;
};

DisplayState& State() {
    static DisplayState* state = new DisplayState;  // outlives statics that still present
    return *state;
}

// The display's real modes as the adapter lists them.
void ReadDisplayModes() {
    // Changes the shared machine in place; UninstallDisplay puts it back with ResetTestMachine.
    D3D9::Machine& machine = D3D9::TestMachine();
    SDL_DisplayMode desktop;
    // If the desktop mode cannot be read, the machine keeps the desktop it had. SDL gives a
    // refresh rate of 0 when it is unknown, and 60 is used then.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        machine.desktop = {static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                           static_cast<uint32_t>(desktop.refresh_rate > 0 ? desktop.refresh_rate
                                                                          : 60),
                           D3D9::kFmtX8R8G8B8};
    }
    std::vector<D3D9::DisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
        modes.push_back({static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h),
                         static_cast<uint32_t>(m.refresh_rate > 0 ? m.refresh_rate : 60),
                         D3D9::kFmtX8R8G8B8});
    }
    // The adapter lists modes from the smallest up.
    std::reverse(modes.begin(), modes.end());
    // SDL lists larger sizes and higher rates first. The reversal puts lower rates first, and the
    // stable sort keeps that order within a size: 1920x1080 at 144, 1920x1080 at 60, 1280x720 at
    // 60 becomes 1280x720 at 60, 1920x1080 at 60, 1920x1080 at 144.
    std::stable_sort(modes.begin(), modes.end(), [](const auto& a, const auto& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    // A driver that lists no modes (the offscreen one) keeps the adapter's usual list, with the
    // desktop's own size among them: the desktop always is a mode of its display.
    if (modes.empty()) {
        modes = machine.modes;
        const auto same = [&](const D3D9::DisplayMode& m) {
            return m.width == machine.desktop.width && m.height == machine.desktop.height;
        };
        // Only width and height are compared, so a listed mode of the desktop's size but another
        // refresh rate counts as present.
        if (std::none_of(modes.begin(), modes.end(), same)) {
            modes.push_back(machine.desktop);
            std::stable_sort(modes.begin(), modes.end(), [](const auto& a, const auto& b) {
                return a.width != b.width ? a.width < b.width : a.height < b.height;
            });
        }
    }
    machine.modes = modes;
    // Multisampling of 2, 4, 8 and 16 samples, each as far as the driver gives it to colour and
    // depth targets; one quality level (no coverage sampling).
    machine.multiSample.clear();
    for (uint32_t samples : {2u, 4u, 8u, 16u}) {
        // The counts rise, so the first one above the limit ends the loop. With a limit of 8, the
        // counts 2, 4 and 8 are allowed and 16 is not.
        if (int32_t(samples) > ProbedMaxSamples()) break;
        for (uint32_t format : {D3D9::kFmtX8R8G8B8, D3D9::kFmtA8R8G8B8, D3D9::kFmtD24S8,
                                D3D9::kFmtD16})
            machine.AllowMultiSample(format, samples, 1);
    }
}

}  // namespace

// Starts SDL video, probes a context, then connects the windows and the device backend. When
// already installed it returns true and ignores the new options. On failure installed stays false,
// so a later call can try again; error may be null.
bool InstallDisplay(const DisplayOptions& options, std::string* error) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.installed) return true;
    const bool haveDisplay = std::getenv("DISPLAY") != nullptr ||
                             std::getenv("WAYLAND_DISPLAY") != nullptr;
    // The hint must come before SDL_InitSubSystem, which picks the driver. With neither variable
    // set there is no desktop to open a window on, so offscreen is used even when not asked for.
    if (options.offscreen || !haveDisplay) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The game keeps its own pace and its own screen saver rules.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = std::string("SDL video cannot start: ") + SDL_GetError();
        return false;
    }
    std::string why;
    if (!ProbeContext(&why)) {
        // Undoes the start above, so that a failed probe does not leave the video subsystem
        // running.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = why;
        return false;
    }
    ReadDisplayModes();
    state.windows = std::make_unique<SdlWindows>();
    state.screenshots = options.screenshots;
    state.sceneBases.clear();
    state.clockStarted = false;
    state.clockBase = state.lastPresented = 0;
    // The Win side gets a plain pointer while state.windows keeps ownership, so UninstallDisplay
    // must clear this pointer before it resets the owner.
    Win::SetNativeWindows(state.windows.get());
    // Typed characters arrive as text events (SDL_TEXTINPUT, SDL_TEXTEDITING).
    SDL_StartTextInput();
    D3D9::SetBackendFactory(
        [](const D3D9::PresentParameters& params) { return MakeDeviceBackend(params); });
    state.installed = true;
    return true;
}

// The order matters: the factory and the window hook go first so that no new calls arrive through
// them, then the SDL windows are destroyed while video still runs, and only then is the subsystem
// shut down.
void UninstallDisplay() {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.installed) return;
    D3D9::SetBackendFactory(nullptr);
    Win::SetNativeWindows(nullptr);
    state.windows->DestroyAll();
    state.windows.reset();
    state.screenshots.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    D3D9::ResetTestMachine();
    state.installed = false;
}

bool IsDisplayInstalled() {
    std::lock_guard<std::mutex> hold(State().lock);
    return State().installed;
}

// Null when no display is installed or the handle has no SDL window.
SDL_Window* FindSdlWindow(uintptr_t gameWindow) {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!State().windows) return nullptr;
    return State().windows->Find(reinterpret_cast<Win::WindowHandle>(gameWindow));
}

// An unknown id gives the first game window, as for keys and text; 0 comes back only when there is
// no display or no game window.
uintptr_t FindGameWindow(uint32_t sdlWindowId) {
    std::lock_guard<std::mutex> hold(State().lock);
    if (!State().windows) return 0;
    return reinterpret_cast<uintptr_t>(State().windows->FindGameWindowOrFirst(sdlWindowId));
}

// Returns the id for RemoveEventSink, or 0 when no display is installed and the sink was not kept.
int32_t AddEventSink(EventSink sink) {
    std::lock_guard<std::mutex> hold(State().lock);
    return State().windows ? State().windows->AddSink(std::move(sink)) : 0;
}

void RemoveEventSink(int32_t id) {
    std::lock_guard<std::mutex> hold(State().lock);
    if (State().windows) State().windows->RemoveSink(id);
}

// Only the first call since the display was installed sets the base. If frame 120 was the last
// presented, a screenshot for frame 1 is due at frame 121.
void StartScreenshotClock() {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.clockStarted) return;
    state.clockStarted = true;
    state.clockBase = state.lastPresented;
}

void NoteSceneStarted(const std::string& name) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    // emplace leaves an existing entry alone, so a scene that starts again keeps the base of its
    // first start.
    state.sceneBases.emplace(name, state.lastPresented);
}

// Queues the text as SDL_TEXTINPUT events, so it takes the same path as typed text. A false result
// may come after earlier pieces were queued; an empty string queues nothing and returns true.
bool PushTextInput(const std::string& utf8) {
    {
        DisplayState& state = State();
        std::lock_guard<std::mutex> hold(state.lock);
        if (!state.installed) return false;
    }
    // One byte is left for the terminator. In SDL 2 the array holds 32 bytes, so a piece has at
    // most 31.
    constexpr size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
    size_t at = 0;
    while (at < utf8.size()) {
        size_t end = std::min(utf8.size(), at + kPiece);
        // Back to a character's first byte, unless the piece would be empty (bytes that are not
        // UTF-8 go as they are, and the receiver replaces them).
        size_t cut = end;
        // Bytes of the form 10xxxxxx continue a character. For 20 two-byte characters, 40 bytes,
        // end is 31 and falls inside a character, so cut steps back to 30 and the pieces are 30
        // and 10 bytes. At the end of the text nothing is cut.
        while (cut > at && cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        if (cut > at) end = cut;
        SDL_Event e;
        // Zeroing supplies the text's terminator and a window id of 0. SDL's ids start at 1, so
        // Translate falls back to the first game window.
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        std::memcpy(e.text.text, utf8.data() + at, end - at);
        if (SDL_PushEvent(&e) != 1) return false;
        at = end;
    }
    return true;
}

// Only queues the request; the next TakeScreenshotsDue hands it out, whatever the clock or scenes
// say.
bool RequestNextFrameScreenshot(const std::string& path, std::string* why) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.installed) {
        if (why != nullptr) *why = "no display: a headless run draws no frame (start with --window)";
        return false;
    }
    Screenshot shot;
    shot.path = path;
    shot.nextFrame = true;
    state.screenshots.push_back(std::move(shot));
    return true;
}

// Moves the screenshots due at this frame from the pending list to the caller's, so each is handed
// out once. Whatever due already holds is kept.
void TakeScreenshotsDue(uint64_t presentedFrame, std::vector<Screenshot>* due) {
    DisplayState& state = State();
    std::lock_guard<std::mutex> hold(state.lock);
    state.lastPresented = presentedFrame;
    auto& list = state.screenshots;
    for (auto it = list.begin(); it != list.end();) {
        if (it->nextFrame) {
            due->push_back(*it);
            // The request had no frame number of its own, so it gets the one it was met by.
            due->back().frame = presentedFrame;
            it = list.erase(it);
            continue;
        }
        bool counting = state.clockStarted;
        uint64_t base = state.clockBase;
        if (!it->scene.empty()) {
            // A scene's entry counts from that scene alone, even if the general clock never
            // started. Until the scene starts, the entry stays pending.
            const auto started = state.sceneBases.find(it->scene);
            counting = started != state.sceneBases.end();
            base = counting ? started->second : 0;
        }
        // Checking presentedFrame > base first keeps the unsigned subtraction from wrapping. With
        // a base of 300, frame 10 is due at exactly 310; an entry for frame 0 never comes due.
        if (counting && presentedFrame > base && it->frame == presentedFrame - base) {
            due->push_back(*it);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Prelk::Gl

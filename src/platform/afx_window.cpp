// The window-system part of the platform application: initialisation and finalisation, the
// message pump, the game window and its procedure, cursor, fatal error box.
#include <cstring>
#include <string>

#include "platform/afx_device_graphics.h"
#include "platform/afx_immediate_draw.h"
#include "platform/afx_system.h"
#include "platform/debug_print.h"
#include "platform/device_caps_source.h"
#include "platform/error_codes.h"
#include "shim/input/raw_input.h"
#include "shim/win/message_queue.h"
#include "shim/win/named_mutex.h"
#include "shim/win/window.h"

namespace Prelk::Afx {

// Window state that WindowProc, the cursor calls and DisplayWindow share. Initialize creates it
// before the window itself exists, so `window` stays null until CreateGameWindow succeeds, and
// EndFrame sets it back to null after destroying the window. `style`, `exStyle` and `placement`
// belong together: SaveWindowPlacement fills all three in one go.
struct WindowState {
    Win::ModuleHandle instance = nullptr;
    Win::WindowHandle window = nullptr;
    int32_t style = 0;
    int32_t exStyle = 0;
    // Mouse buttons held down, as the MK_ bits 0x1 (left), 0x2 (right) and 0x10 (middle). Zero
    // means this window has not taken the mouse capture for a button.
    int32_t captureMask = 0;
    int32_t active = 0;
    int32_t focus = 0;
    int32_t minimised = 0;
    int32_t resizable = 0;
    int32_t ignoreClose = 0;
    int32_t inSizeMove = 0;
    // Client area at the start of a size or move drag. It has meaning only while inSizeMove is
    // set, and the end of the drag is compared with it.
    Win::Rect sizeMoveRect;
    Win::WindowPlacement placement;  // saved with the styles, put back when leaving full screen
    int32_t cursorVisible = 1;
    int32_t cursorShape = kCursorArrow;
};

namespace {

// The platform object whose window the registered procedure serves.
System* windowOwner = nullptr;

// Reads the record a WM_INPUT message refers to from the raw input stand-in.
bool ReadRawInput(intptr_t lParam, RawKeyboardMessage* out, uint32_t* type) {
    auto handle = reinterpret_cast<WinInput::RawInputHandle>(lParam);
    uint32_t size = 0;
    // The first call has no buffer: it returns 0 and only reports the size needed. A record of any
    // other size than RawInput is refused, so the second call fills the local record exactly.
    if (WinInput::GetRawInputData(handle, WinInput::kRidInput, nullptr, &size,
                                  sizeof(WinInput::RawInputHeader)) != 0 ||
        size != sizeof(WinInput::RawInput)) {
        return false;
    }
    WinInput::RawInput record;
    // With a buffer the call returns the number of bytes copied, so anything but the full size
    // counts as failure. `out` and `type` are not written on either failure path.
    if (WinInput::GetRawInputData(handle, WinInput::kRidInput, &record, &size,
                                  sizeof(WinInput::RawInputHeader)) != size) {
        return false;
    }
    *type = record.header.type;
    // The keyboard fields are copied whatever the device type is. The caller has to look at `type`
    // before it uses them.
    out->makeCode = record.keyboard.makeCode;
    out->flags = record.keyboard.flags;
    out->reserved = record.keyboard.reserved;
    out->virtualKey = record.keyboard.vKey;
    out->message = record.keyboard.message;
    out->extraInformation = record.keyboard.extraInformation;
    out->device = record.header.device;
    return true;
}

// Reader used by HandleRawInput. SetRawInputReader can swap it, and passing null there brings this
// default back, so it does not become null.
RawInputReader rawInputReader = &ReadRawInput;

constexpr uint32_t kModalTimerId = 1;
// 16 ms asks for roughly 60 ticks a second, which keeps frames coming while a modal window loop
// holds up the normal one.
constexpr uint32_t kModalTimerMilliseconds = 16;
constexpr uint32_t kWindowedStyleResizable = Win::WS_OVERLAPPEDWINDOW;
// Unlike the resizable style, this one has no sizing border, so the user cannot drag the window to
// another size.
constexpr uint32_t kWindowedStyleFixed = Win::WS_CAPTION_SYSMENU_MINIMIZE;
constexpr uint32_t kFullScreenStyle = Win::WS_POPUP | Win::WS_SYSMENU;
constexpr uint32_t kRimTypeKeyboard = 1;
// Flag for a key sent with the E0 prefix. It tells right Alt and right Ctrl from the left ones,
// and keypad Enter from the main Enter key.
constexpr uint16_t kRiKeyE0 = 0x2;
// Right Shift carries no E0 prefix, so its scan code is what sets it apart from left Shift.
constexpr uint16_t kMakeCodeRightShift = 0x36;
// Windows gives keypad Enter the same virtual key as the main Enter key. This value replaces it in
// the events passed to the keyboard sink, so that the two can be told apart.
constexpr uint16_t kKeypadEnter = 0x0E;

intptr_t RegisteredWindowProc(Win::WindowHandle window, uint32_t message, Win::WPARAM wParam,
                              Win::LPARAM lParam) {
    // With no owner, which is the case before CreateGameWindow sets one and after the owning
    // System is destroyed, messages still get the default handling instead of reaching a dead
    // object.
    if (windowOwner == nullptr) return Win::DefWindowProcW(window, message, wParam, lParam);
    return windowOwner->WindowProc(window, message, wParam, lParam);
}

uintptr_t CursorIdForShape(int32_t shape) {
    switch (shape) {
        case kCursorSizeAll:
            return Win::IDC_SIZEALL;
        case kCursorSizeWE:
            return Win::IDC_SIZEWE;
        case kCursorSizeNS:
            return Win::IDC_SIZENS;
        case kCursorSizeNWSE:
            return Win::IDC_SIZENWSE;
        case kCursorSizeNESW:
            return Win::IDC_SIZENESW;
        default:
            return Win::IDC_ARROW;
    }
}

struct AccessibilityKeys {
    bool saved = false;
};
AccessibilityKeys accessibility;

}  // namespace

void SetRawInputReader(RawInputReader reader) {
    rawInputReader = reader != nullptr ? reader : &ReadRawInput;
}

void SaveAccessibilityKeys() {
    if (accessibility.saved) return;
    accessibility.saved = true;
}
// The flag has to be cleared first, because SaveAccessibilityKeys returns at once while it is set.
void ResaveAccessibilityKeys() {
    accessibility.saved = false;
    SaveAccessibilityKeys();
}
void RestoreAccessibilityKeys() {
    if (!accessibility.saved) return;
    accessibility.saved = false;
}
void ApplyAccessibilityKeys(int32_t) {}
bool AreAccessibilityKeysSaved() {
    return accessibility.saved;
}

void SetHeadlessFrameLimit(uint64_t frames) {
    Win::WindowTest::SetCloseAfterFrames(frames);
}

namespace {
// When set, GetInstance returns this object in place of the built-in one. It is a plain pointer:
// nothing here deletes it.
System* instanceOverride = nullptr;
}

// The full-screen switch on the game window.
class System::DisplayWindow final : public IDisplayWindow {
public:
    // Holds a reference to the System and uses its window_ without a null check, so it may only be
    // used once the window state exists. Initialize therefore builds it after CreateGameWindow has
    // succeeded.
    explicit DisplayWindow(System& system) : system_(system) {}

    // Turns a client size into an outer frame size and stores it in the saved placement; the
    // window does not move until RestorePlacement applies it. If the borders took 8 pixels on each
    // side, a width of 640 would give a frame from -8 to 648, so `right` becomes `left` + 656. The
    // saved top left corner is kept.
    void PrepareWindowedFrame(int32_t width, int32_t height, bool restoreStyle) override {
        WindowState& ws = *system_.window_;
        Win::Rect frame{0, 0, width, height};
        // The saved windowed style is used here, not the current one, because the window may still
        // carry the full-screen style, whose borders differ.
        Win::AdjustWindowRect(&frame, static_cast<uint32_t>(ws.style), 0);
        Win::Rect& normal = ws.placement.normalPosition;
        normal.right = normal.left + (frame.right - frame.left);
        normal.bottom = normal.top + (frame.bottom - frame.top);
        if (restoreStyle) Win::SetWindowLongW(ws.window, Win::GWL_STYLE, ws.style);
    }
    void EnterFullScreenStyle() override {
        // This must come before the style is changed, since it records the windowed style and
        // position that are put back later. For the same reason the method expects a windowed
        // window: run on one already in full-screen style, it would save the popup style as the
        // windowed one.
        system_.SaveWindowPlacement();
        Win::WindowHandle window = system_.window_->window;
        Win::ShowWindow(window, Win::SW_HIDE);
        Win::SetWindowLongW(window, Win::GWL_STYLE, static_cast<int32_t>(kFullScreenStyle));
    }
    void ResizeClient(int32_t width, int32_t height) override {
        system_.ResizeWindowClient(width, height);
        // Saved again so that a later switch to full screen and back returns to this new size and
        // not the earlier one.
        system_.SaveWindowPlacement();
    }
    void RestorePlacement() override {
        const WindowState& ws = *system_.window_;
        Win::SetWindowPlacement(ws.window, &ws.placement);
        // SetWindowPlacement does not restore the topmost state, so it is taken from the saved
        // extended style and applied separately. The flags limit this call to the stacking order,
        // leaving position and size alone.
        const bool topmost = (static_cast<uint32_t>(ws.exStyle) & Win::WS_EX_TOPMOST) != 0;
        Win::SetWindowPos(ws.window, topmost ? Win::HWND_TOPMOST : Win::HWND_NOTOPMOST, 0, 0, 0, 0,
                          Win::SWP_NOMOVE | Win::SWP_NOSIZE | Win::SWP_NOREDRAW);
    }
    bool IsVisible() const override { return Win::IsWindowVisible(system_.window_->window) != 0; }
    void Show() override { Win::ShowWindow(system_.window_->window, Win::SW_SHOW); }
    void Focus() override { Win::SetFocus(system_.window_->window); }
    void KeepDisplayAwake(bool on) override {
        // ES_CONTINUOUS makes the request last until the next such call. Sent alone, it drops the
        // earlier display request, and the screen may turn off again.
        Win::SetThreadExecutionState(on ? Win::ES_CONTINUOUS | Win::ES_DISPLAY_REQUIRED
                                        : Win::ES_CONTINUOUS);
    }
    void GetDesktopSize(int32_t* width, int32_t* height) const override {
        *width = system_.GetDesktopWidth();
        *height = system_.GetDesktopHeight();
    }

private:
    System& system_;
};

System* System::GetInstance() {
    // Checked before the static below, so if an override is set before the first call, the
    // built-in System, whose constructor reaches for the Device instance, is not constructed here.
    if (instanceOverride != nullptr) return instanceOverride;
    static System object;
    return &object;
}

void System::SetInstanceOverride(System* system) {
    instanceOverride = system;
}

bool System::IsWindowForeground() const {
    if (window_ == nullptr || window_->window == nullptr) return false;
    // A minimised window does not count as foreground, even if the system still names it as the
    // foreground window.
    return Win::GetForegroundWindow() == window_->window && Win::IsIconic(window_->window) == 0;
}

System::System() {
    SetFrameGraphics(std::make_unique<DeviceFrameGraphics>(Device::GetInstance()));
}

System::~System() {
    // Cleared only if it is still this object, as another System may have created its window since
    // and become the owner.
    if (windowOwner == this) windowOwner = nullptr;
    if (singleInstanceMutex_ != nullptr) {
        Win::CloseMutex(static_cast<Win::MutexHandle>(singleInstanceMutex_));
        singleInstanceMutex_ = nullptr;
    }
}

// Uses the window class name both as the mutex name and to find the other copy's window. Returns
// kOk when this is the first copy. Otherwise it brings the running window forward, restoring it if
// it is minimised, and returns kErrAlreadyRunning, which makes Initialize stop.
int32_t System::CheckSingleInstance(const AppSettings& settings) {
    Win::MutexHandle mutex = Win::CreateMutexW(nullptr, 0, settings.windowClass);
    if (mutex == nullptr) {
        // Without the lock nothing tells whether another copy runs: say why and stop, rather
        // than end quietly as if one did.
        const std::string text = "The game's single-instance lock could not be created: " +
                                 Win::MutexLockPath(settings.windowClass);
        std::u16string wide;
        // Widens byte by byte, which is right only for ASCII. Other bytes become question marks,
        // so a two-byte UTF-8 letter in the path shows as two of them.
        for (const char c : text) wide.push_back(static_cast<unsigned char>(c) < 0x80 ? c : u'?');
        SetFatalError(wide.c_str(), nullptr);
        return kErrGeneral;
    }
    // Stored before the test below, so the destructor closes the handle even when another copy is
    // already running.
    singleInstanceMutex_ = mutex;
    // Creating a mutex that exists still succeeds and gives a handle; only the last error tells
    // the two cases apart. Nothing that could change the last error may be put between the
    // creation and this test.
    if (Win::GetLastError() != Win::ERROR_ALREADY_EXISTS) return kOk;
    Win::WindowHandle running = Win::FindWindowW(settings.windowClass, nullptr);
    if (running != nullptr) {
        if (Win::IsIconic(running)) Win::ShowWindow(running, Win::SW_RESTORE);
        Win::SetForegroundWindow(running);
    }
    return kErrAlreadyRunning;
}

// Runs the start-up steps in a fixed order: instance check, configuration, command line,
// OnConfigure, device settings, window, device, overlay and last OnInitialize. The first step that
// fails ends the run with its code, and nothing already set up is undone here. `settings` is
// changed along the way, so later steps see the configured values.
int32_t System::Initialize(AppSettings& settings, int32_t argc, char** argv) {
    inModalLoop_ = 0;
    if (settings.application == nullptr) return kErrInvalidCall;
    application_ = settings.application;
    if (settings.debugPrintChannels != 0) {
        for (int32_t slot = 0; slot < 5; ++slot) {
            // Lives as long as the process: debug prints may come from any thread until exit.
            SetLogBuffer(slot, new LogBuffer(static_cast<size_t>(settings.channelSize)));
        }
    }
    window_ = std::make_unique<WindowState>();

    // No COM on this platform: nothing can conflict.
    if (settings.singleInstance != 0 && settings.windowClass != nullptr) {
        const int32_t result = CheckSingleInstance(settings);
        if (result != kOk) return result;
    }

    // The working folder stays the one the game was started in: the data set lies there, apart
    // from the executable.

    // The configuration file: the game registers its keys, the file is read, and the platform's
    // values go into the settings record.
    if (settings.configPath != nullptr) {
        // The settings serve as defaults: they are copied into `values`, Open and FitResolution
        // may change them, and the result is copied back. A new option needs a line in both copies
        // and in CurrentConfigValues, or it will not survive the round trip.
        PlatformConfigValues values;
        values.renderingThread = settings.renderingThread;
        values.width = static_cast<int32_t>(settings.display.width);
        values.height = static_cast<int32_t>(settings.display.height);
        values.refreshRate = settings.display.refreshRate;
        values.fullScreen = static_cast<int32_t>(settings.display.fullScreen);
        values.presentInterval = static_cast<int32_t>(settings.display.presentInterval);
        values.frameRateMode = settings.frameRateMode;
        values.aspect = settings.aspect;
        values.multisampleCount = settings.display.multiSampleCount;
        values.coverageSamples = static_cast<int32_t>(settings.display.coverageSamples);
        const int32_t opened = config_.Open(
            settings.configPath,
            [this](ConfigStore& store) { return application_->OnRegisterConfig(&store); }, values);
        if (opened != 0) return opened;
        config_.FitResolution(values, GetDeviceCapsSource());
        settings.renderingThread = values.renderingThread;
        settings.display.width = static_cast<uint32_t>(values.width);
        settings.display.height = static_cast<uint32_t>(values.height);
        settings.display.refreshRate = values.refreshRate;
        settings.display.fullScreen = static_cast<uint32_t>(values.fullScreen);
        settings.display.presentInterval = static_cast<uint32_t>(values.presentInterval);
        settings.frameRateMode = values.frameRateMode;
        settings.aspect = values.aspect;
        settings.display.multiSampleCount = values.multisampleCount;
        settings.display.coverageSamples = static_cast<uint32_t>(values.coverageSamples);
    }

    int32_t result = application_->OnCommandLine(argc, argv);
    if (result != 0) return result;

    frameRateMode_ = settings.frameRateMode;
    SetAspectMode(settings.aspect);
    SetViewportMode(settings.viewportFit);
    // Reduced to 0 or 1 here, and this is the form CurrentConfigValues later hands over for
    // saving.
    renderThreadOn_ = settings.renderingThread != 0 ? 1 : 0;
    // Called after the configuration and command line are handled and before the device is set up,
    // so changes the application makes to the display settings still reach InitDevice. The frame
    // rate, aspect, viewport and render thread values have already been taken over by then.
    result = application_->OnConfigure(settings);
    if (result != 0) return result;

    window_->resizable = settings.resizableWindow;
    window_->ignoreClose = settings.ignoreClose;

    result = graphics_->InitDevice(settings);
    if (result != 0) return result;
    DisplaySettings requested = settings.display;
    // The dropped frame limit is passed on only in the fixed frame rate mode; in the other modes
    // it is set to 0 in this copy, and `settings` keeps its value.
    if (frameRateMode_ != kFrameRateFixed) requested.droppedFrameLimit = 0;
    // What the device accepted is what is asked for from now on (no change pending).
    *display_.GetDisplaySettings() = graphics_->ApplyDisplaySettings(requested);

    SaveAccessibilityKeys();
    result = CreateGameWindow(settings);
    if (result != 0) return result;
    // The graphics side receives the window handle here, ahead of CreateDevice below.
    graphics_->SetWindow(window_->window);
    displayWindow_ = std::make_unique<DisplayWindow>(*this);
    if (GetConfig() != nullptr) config_.RegisterValues(GetDeviceCapsSource());

    // The extras come on top of a base amount: 1000 extra words give 1256, and 4 extra lists give
    // 20.
    result = graphics_->InitOwnCommands(256 + static_cast<uint32_t>(settings.extraCommandWords),
                                        16 + static_cast<uint32_t>(settings.extraCommandLists));
    if (result != 0) return result;
    ownCommandsReady_ = graphics_->GetOwnArena() != nullptr;
    result = graphics_->CreateDevice();
    if (result != 0) return result;
    result = CreateOverlayResources();
    if (result != 0) return result;
    SetScreenRect(0, 0, GetBackBufferWidth(), GetBackBufferHeight());
    return application_->OnInitialize(settings);
}

// Collects the values to write to the configuration file. The display values are the requested
// settings, the same record that WindowProc reads and changes through SetDisplaySettings.
PlatformConfigValues System::CurrentConfigValues() const {
    PlatformConfigValues values;
    values.renderingThread = renderThreadOn_;
    values.width = static_cast<int32_t>(Requested().width);
    values.height = static_cast<int32_t>(Requested().height);
    values.refreshRate = Requested().refreshRate;
    values.fullScreen = static_cast<int32_t>(Requested().fullScreen);
    values.presentInterval = static_cast<int32_t>(Requested().presentInterval);
    values.frameRateMode = frameRateMode_;
    values.aspect = GetAspectMode();
    values.multisampleCount = Requested().multiSampleCount;
    values.coverageSamples = static_cast<int32_t>(Requested().coverageSamples);
    return values;
}

void System::Finalize() {
    // The file is written at the end only if the run reached the ended state and a store is open.
    // Saving comes before TerminateFramework because it still calls the application and reads the
    // current settings.
    if (state_.load() == kStateEnded && GetConfig() != nullptr) {
        config_.SaveAtEnd(CurrentConfigValues(), mode_ == 0, [this](ConfigStore& store) {
            return application_->OnSaveConfig(&store);
        });
    }
    TerminateFramework();
    RestoreAccessibilityKeys();
}

void System::SaveConfiguration() {
    // The application is checked as well because the callback below uses it to save the game's own
    // keys.
    if (GetConfig() == nullptr || application_ == nullptr) return;
    config_.SaveNow(CurrentConfigValues(),
                    [this](ConfigStore& store) { return application_->OnSaveConfig(&store); });
}

ConfigStore* System::GetConfig() {
    // Gives null until the store is open, so callers use it to test for a configuration file. With
    // a null configPath, Initialize does not open one.
    return config_.GetStore().IsOpen() ? &config_.GetStore() : nullptr;
}

// Empties the message queue, applies display changes and then runs one frame update. It is also
// called from the WM_TIMER case of WindowProc, so it can run nested inside its own
// DispatchMessageW call.
void System::PumpMessages() {
    Win::Msg msg;
    // Peeking without removing means GetMessageW is called only when a message is waiting, so it
    // does not block. GetMessageW then returns 0 for WM_QUIT and -1 for an error; both lead to
    // RequestExit.
    while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_NOREMOVE) != 0) {
        if (Win::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            RequestExit(0);
            break;
        }
        // A nonzero answer means the application has used up the message, which then reaches
        // neither TranslateMessage nor WindowProc.
        if (application_->OnPreTranslateMessage(&msg) != 0) continue;
        const bool modal = msg.message == Win::WM_NCLBUTTONDOWN ||
                           msg.message == Win::WM_NCRBUTTONDOWN ||
                           (msg.message == Win::WM_SYSCOMMAND && msg.wParam == Win::SC_MOVE);
        if (modal && window_ != nullptr) {
            // Dispatching one of these messages can start a move, size or menu loop inside the
            // system, and DispatchMessageW does not return until it ends. The flag and the timer
            // let WindowProc produce frames meanwhile, so both must be set before the dispatch and
            // cleared after it.
            inModalLoop_ = 1;
            Win::SetTimer(window_->window, kModalTimerId, kModalTimerMilliseconds, nullptr);
        }
        Win::TranslateMessage(&msg);
        Win::DispatchMessageW(&msg);
        if (modal && window_ != nullptr) {
            inModalLoop_ = 0;
            Win::KillTimer(window_->window, kModalTimerId);
        }
    }
    const int32_t displayResult = ApplyDisplayChanges();
    // A lost device does not end the run; any other failure requests an exit with its code.
    if (displayResult != 0 && displayResult != kErrDeviceLost) RequestExit(displayResult);
    // With a render thread, drawing starts here and runs alongside UpdateFrame. The wait below
    // keeps OnMessagesDone from running before that drawing has finished.
    if (renderThreadOn_ != 0) goEvent_.Set();
    UpdateFrame();
    if (renderThreadOn_ != 0) doneEvent_.Wait();
    application_->OnMessagesDone();
}

// Draws one frame. With a render thread it waits for PumpMessages to set goEvent_, draws, reports
// through doneEvent_, then waits for endOfFrameEvent_ so that it cannot start another frame early.
// Without one it just draws.
void System::RenderFrame() {
    if (renderThreadOn_ != 0) {
        goEvent_.Wait();
        // Woken to end (the process exits mid-run): nothing more is drawn.
        if (state_.load() == kStateEnded) return;
    }
    DrawFrame();
    if (renderThreadOn_ != 0) {
        doneEvent_.Set();
        endOfFrameEvent_.Wait();
    }
}

void System::EndFrame() {
    SystemBase::EndFrame();
    if (window_ != nullptr && window_->window != nullptr) {
        Win::WindowTest::FramePresented(window_->window);
        if (state_.load() == kStateEnded) {
            // Destroying the window sends WM_DESTROY to WindowProc before this call returns, and
            // that posts the quit message. The handle is set to null afterwards so the next
            // EndFrame does not touch the window again.
            Win::DestroyWindow(window_->window);
            window_->window = nullptr;
        }
    }
}

int32_t System::ApplyDisplayChanges() {
    return ApplyDisplayChangesTo(displayWindow_.get());
}

int32_t System::CreateOverlayResources() {
    // The pass needs GPU resources, which live on the platform's one device.
    if (graphics_ == nullptr || !graphics_->HasResourceDevice()) return kOk;
    const int32_t result = overlay_.Create();
    overlayReady_ = result == kOk;
    return result;
}

void System::RecordOverlayPass() {
    // Without the layers' shader library there is no gamma shader, and the copy would be drawn
    // through the fixed pipeline with its black vertex colour.
    if (!overlayReady_ || GetShaderLibrary() == nullptr) return;
    overlay_.Record([this](CommandArena* arena, int32_t order) { SubmitCommands(arena, order); });
}

void System::ReleaseOverlayResources() {
    overlay_.Release();
    // Cleared so that RecordOverlayPass does not record with released resources.
    overlayReady_ = false;
}

void System::ReportError(int32_t code) {
    fatal_.ReportError(code);
}

void System::ShowFatalError() {
    // The window may be missing, as an error can come up before it is created; the error box then
    // gets no parent window.
    fatal_.ShowFatalError(window_ != nullptr ? window_->window : nullptr);
}

int32_t System::CreateGameWindow(const AppSettings& settings) {
    if (window_ == nullptr) return kErrInvalidCall;
    window_->instance = Win::GetModuleHandleW(nullptr);
    Win::WindowClassEx windowClass;
    windowClass.size = sizeof(Win::WindowClassEx);
    windowClass.procedure = &RegisteredWindowProc;
    windowClass.instance = window_->instance;
    windowClass.icon =
        settings.icon >= 0 ? Win::LoadIconW(window_->instance, settings.icon) : nullptr;
    windowClass.cursor = Win::LoadCursorW(nullptr, Win::IDC_ARROW);
    windowClass.className = settings.windowClass != nullptr ? settings.windowClass : u"";
    if (Win::RegisterClassExW(&windowClass) == 0) return kErrInvalidCall;
    const uint32_t style = window_->resizable != 0 ? kWindowedStyleResizable : kWindowedStyleFixed;
    Win::Rect rect{0, 0, GetBackBufferWidth(), GetBackBufferHeight()};
    // The back buffer size is the client area wanted, so the rectangle is grown by the caption and
    // borders. Without this the client area would come out smaller than the picture.
    Win::AdjustWindowRect(&rect, style, 0);
    // Set before the window is created because CreateWindowExW already sends messages to the
    // procedure. During those, window_->window is still null, so WindowProc has to rely on the
    // handle it is given.
    windowOwner = this;
    window_->window =
        Win::CreateWindowExW(0, windowClass.className, settings.windowTitle, style,
                             Win::CW_USEDEFAULT, Win::CW_USEDEFAULT, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, window_->instance, nullptr);
    if (window_->window == nullptr) return kErrInvalidCall;
    // Saved while the window still has its windowed style, before the full-screen branch replaces
    // it. Leaving full screen depends on these values.
    SaveWindowPlacement();
    if (settings.display.fullScreen != 0) {
        Win::ShowWindow(window_->window, Win::SW_HIDE);
        Win::SetWindowLongW(window_->window, Win::GWL_STYLE,
                            static_cast<int32_t>(kFullScreenStyle));
    } else {
        Win::ShowWindow(window_->window, Win::SW_SHOW);
    }
    return kOk;
}

void System::SaveWindowPlacement() {
    window_->style = Win::GetWindowLongW(window_->window, Win::GWL_STYLE);
    window_->exStyle = Win::GetWindowLongW(window_->window, Win::GWL_EXSTYLE);
    Win::GetWindowPlacement(window_->window, &window_->placement);
}

void System::ResizeWindowClient(int32_t width, int32_t height) {
    const uint32_t style =
        static_cast<uint32_t>(Win::GetWindowLongW(window_->window, Win::GWL_STYLE));
    Win::Rect rect{0, 0, width, height};
    Win::AdjustWindowRect(&rect, style, 0);
    // The visible bit is added to the style by hand, as IsWindowVisible goes by it. ResizeClient
    // saves the placement right after this, so the saved style holds the bit too.
    Win::SetWindowLongW(window_->window, Win::GWL_STYLE,
                        static_cast<int32_t>(style | Win::WS_VISIBLE));
    // Only the size changes; SWP_NOMOVE makes the system ignore the two zeros given as position.
    Win::SetWindowPos(window_->window, nullptr, 0, 0, rect.right - rect.left,
                      rect.bottom - rect.top, Win::SWP_NOMOVE);
}

void System::SetCursorShape(int32_t shape) {
    // Only stored here. The new shape appears when HandleSetCursor next runs over the client area.
    if (window_ != nullptr) window_->cursorShape = shape;
}
int32_t System::GetCursorShape() const {
    return window_ != nullptr ? window_->cursorShape : 0;
}
int32_t System::IsCursorVisible() const {
    // Before Initialize creates the window state this gives 0, although a new state starts with
    // the cursor visible. The getters around it likewise fall back to 0 or null.
    return window_ != nullptr ? window_->cursorVisible : 0;
}
void* System::GetInstanceHandle() const {
    return window_ != nullptr ? window_->instance : nullptr;
}
WindowHandle System::GetWindowHandle() const {
    return window_ != nullptr ? static_cast<WindowHandle>(window_->window) : nullptr;
}
int32_t System::IsActive() const {
    return window_ != nullptr ? window_->active : 0;
}
int32_t System::HasFocus() const {
    return window_ != nullptr ? window_->focus : 0;
}
int32_t System::IsResizable() const {
    return window_ != nullptr ? window_->resizable : 0;
}
int32_t System::IsCloseIgnored() const {
    return window_ != nullptr ? window_->ignoreClose : 0;
}

void System::SetCursorVisible(int32_t on) {
    if (window_ == nullptr || window_->cursorVisible == on) return;
    window_->cursorVisible = on;
    const intptr_t hit = Win::DefWindowProcW(window_->window, Win::WM_NCHITTEST, 0, 0);
    // Builds the lParam of a WM_SETCURSOR message: hit code in the low word, mouse message in the
    // high word. For HTCLIENT (1) and WM_MOUSEMOVE (0x200) that is 0x02000001. Handling it at once
    // updates the cursor without waiting for the mouse to move.
    const intptr_t lParam = (hit & 0xFFFF) | (static_cast<intptr_t>(Win::WM_MOUSEMOVE) << 16);
    const uintptr_t wParam = reinterpret_cast<uintptr_t>(window_->window);
    if (!HandleSetCursor(wParam, lParam)) {
        Win::DefWindowProcW(window_->window, Win::WM_SETCURSOR, wParam, lParam);
    }
}

bool System::HandleSetCursor(uintptr_t, intptr_t lParam) {
    // Outside the client area the answer is false, so the default procedure can show its own
    // cursors, such as the sizing arrows on the border.
    if ((lParam & 0xFFFF) != Win::HTCLIENT) return false;
    if (window_->cursorVisible != 0) {
        Win::SetCursor(Win::LoadCursorW(nullptr, CursorIdForShape(window_->cursorShape)));
    } else {
        Win::SetCursor(nullptr);
    }
    return true;
}

void System::NotifyInputDevicesChanged() {
    inputDevicesChanged = 1;
    if (rawKeyboardSink_ != nullptr) rawKeyboardSink_->OnInputDeviceChange();
}

// Reads one raw input record and passes keyboard events to the sink, with the general Alt, Ctrl,
// Shift and Enter codes replaced by exact ones. `result` becomes 1 only when the read fails, and
// WindowProc then returns it. In the other cases it stays 0 and the message goes on to
// DefWindowProcW, which Windows needs for its clean-up.
void System::HandleRawInput(intptr_t lParam, intptr_t* result) {
    RawKeyboardMessage event;
    uint32_t type = 0;
    if (rawInputReader == nullptr || !rawInputReader(lParam, &event, &type)) {
        *result = 1;
        return;
    }
    if (type != kRimTypeKeyboard) return;
    switch (event.virtualKey) {
        case Win::VK_MENU:
            // The flags also hold the key-up bit 0x1, hence the mask: releasing right Alt gives
            // 0x3, and 0x3 & 0x2 is nonzero, so it is still taken as the right key.
            event.virtualKey = (event.flags & kRiKeyE0) != 0 ? Win::VK_RMENU : Win::VK_LMENU;
            break;
        case Win::VK_CONTROL:
            event.virtualKey = (event.flags & kRiKeyE0) != 0 ? Win::VK_RCONTROL : Win::VK_LCONTROL;
            break;
        case Win::VK_SHIFT:
            event.virtualKey =
                event.makeCode == kMakeCodeRightShift ? Win::VK_RSHIFT : Win::VK_LSHIFT;
            break;
        case Win::VK_RETURN:
            event.virtualKey = (event.flags & kRiKeyE0) != 0 ? kKeypadEnter : Win::VK_RETURN;
            break;
        default:
            break;
    }
    if (rawKeyboardSink_ != nullptr) rawKeyboardSink_->OnRawKeyEvent(event);
}

// Handles the messages of the game window. A case that ends in `break` goes on to DefWindowProcW
// at the bottom; one that returns keeps the message from it.
intptr_t System::WindowProc(WindowHandle handle, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
    auto window = static_cast<Win::WindowHandle>(handle);
    // The application sees each message first, including those swallowed below, but its answer
    // does not affect the handling.
    if (application_ != nullptr) application_->OnWindowMessage(handle, message, wParam, lParam);
    WindowState* ws = window_.get();
    if (ws == nullptr) return Win::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case Win::WM_DESTROY:
            // The quit message makes GetMessageW return 0 in PumpMessages, which then calls
            // RequestExit(0).
            Win::PostQuitMessage(0);
            break;
        case Win::WM_SIZE:
            if (wParam == Win::SIZE_MINIMIZED) {
                ws->minimised = 1;
            } else if (wParam == Win::SIZE_RESTORED || wParam == Win::SIZE_MAXIMIZED) {
                ws->minimised = 0;
                // During a drag sizes arrive in a steady stream, so they are passed over here and
                // the final one is handled in WM_EXITSIZEMOVE.
                if (ws->inSizeMove == 0) {
                    Win::Rect client;
                    Win::GetClientRect(window, &client);
                    // A client rectangle starts at 0, 0, so `right` and `bottom` are its width and
                    // height.
                    const bool differs = client.right != static_cast<int32_t>(Requested().width) ||
                                         client.bottom != static_cast<int32_t>(Requested().height);
                    if (differs && Requested().fullScreen == 0) {
                        SetDisplaySettings(Requested());
                        Pause(0);
                    }
                }
            }
            break;
        case Win::WM_ACTIVATE:
            // The high word of wParam holds the minimised state, so only the low word may be
            // compared.
            if ((wParam & 0xFFFF) == Win::WA_INACTIVE) {
                ws->active = 0;
                ApplyAccessibilityKeys(0);
            } else {
                ws->active = 1;
                ApplyAccessibilityKeys(1);
            }
            break;
        case Win::WM_SETFOCUS:
            ws->focus = 1;
            break;
        case Win::WM_KILLFOCUS:
            ws->focus = 0;
            break;
        case Win::WM_CLOSE:
            // Returning here keeps the window open. Otherwise DefWindowProcW destroys it, which
            // leads through WM_DESTROY to the end of the run.
            if (ws->ignoreClose != 0) return 0;
            break;
        case Win::WM_WININICHANGE:
            ResaveAccessibilityKeys();
            break;
        case Win::WM_ACTIVATEAPP:
            if (wParam == 0 && Requested().fullScreen != 0 && Win::IsWindowVisible(window)) {
                // A full-screen window would go on covering the desktop after the user switches to
                // another program, so it is minimised without taking the activation back.
                Win::ShowWindow(window, Win::SW_SHOWMINNOACTIVE);
            }
            break;
        case Win::WM_SETCURSOR:
            if (HandleSetCursor(wParam, lParam)) return 1;
            break;
        case Win::WM_INPUT_DEVICE_CHANGE:
            NotifyInputDevicesChanged();
            break;
        case Win::WM_INPUT: {
            intptr_t result = 0;
            HandleRawInput(lParam, &result);
            if (result != 0) return result;
            break;
        }
        case Win::WM_SYSKEYDOWN:
            if (wParam == Win::VK_RETURN) {
                // Bit 29 is set while Alt is held, and bit 30 if the key was already down. The
                // first Alt+Enter press arrives as 0x201C0001 and toggles full screen; a repeat
                // from holding it arrives as 0x601C0001 and does not, so the mode cannot flicker
                // back and forth.
                const bool altHeld = (lParam & (1 << 29)) != 0;
                const bool wasUp = (lParam & (1 << 30)) == 0;
                if (altHeld && wasUp) {
                    DisplaySettings toggled = Requested();
                    toggled.fullScreen = toggled.fullScreen != 0 ? 0 : 1;
                    SetDisplaySettings(toggled);
                }
                return 0;
            }
            // By default Alt or F10 alone activates the window menu, which would interrupt the
            // game. Both are therefore kept from DefWindowProcW.
            if (wParam == Win::VK_MENU || wParam == Win::VK_F10) return 0;
            break;
        case Win::WM_SYSCHAR:
            // Alt+Space would open the system menu.
            if (wParam == Win::VK_SPACE) return 0;
            break;
        case Win::WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off: 0xF141
            // & 0xFFF0 is 0xF140, which is SC_SCREENSAVE.
            if ((wParam & 0xFFF0) == Win::SC_SCREENSAVE ||
                (wParam & 0xFFF0) == Win::SC_MONITORPOWER) {
                return 0;
            }
            break;
        case Win::WM_TIMER:
            // Runs a whole frame from inside a modal loop, in a fixed order: messages and update,
            // merge, draw, end of frame. With a render thread, PumpMessages has already started
            // the drawing and waited for it, so RenderFrame is called here only without one.
            if (inModalLoop_ != 0) {
                PumpMessages();
                if (graphics_ != nullptr) collector_.Merge(*graphics_);
                NoteMerged();
                if (renderThreadOn_ == 0) RenderFrame();
                EndFrame();
            }
            break;
        case Win::WM_LBUTTONDOWN:
        case Win::WM_RBUTTONDOWN:
        case Win::WM_MBUTTONDOWN:
            // Capture is taken with the first button only; further buttons just add their bits.
            // Left held gives 0x1, and pressing the middle button as well makes it 0x11. Capture
            // lets the window receive the release even when the pointer has left it.
            if (ws->captureMask == 0) Win::SetCapture(window);
            ws->captureMask |= static_cast<int32_t>(wParam & 0x13);
            break;
        case Win::WM_LBUTTONUP:
        case Win::WM_RBUTTONUP:
        case Win::WM_MBUTTONUP: {
            const uintptr_t released = message == Win::WM_LBUTTONUP   ? 0x1
                                       : message == Win::WM_RBUTTONUP ? 0x2
                                                                      : 0x10;
            ws->captureMask &= ~static_cast<int32_t>((wParam | released) & 0x13);
            if (ws->captureMask == 0) Win::ReleaseCapture();
            break;
        }
        case Win::WM_CAPTURECHANGED:
            // Losing the capture can cut a drag short, so its end is posted here. If the system
            // sends its own WM_EXITSIZEMOVE as well, the second one finds inSizeMove at 0 and
            // changes nothing.
            if (ws->inSizeMove != 0) Win::PostMessageW(window, Win::WM_EXITSIZEMOVE, 0, 0);
            break;
        case Win::WM_ENTERSIZEMOVE:
            if (ws->inSizeMove == 0) {
                ws->inSizeMove = 1;
                Win::GetClientRect(window, &ws->sizeMoveRect);
            }
            break;
        case Win::WM_EXITSIZEMOVE:
            if (ws->inSizeMove != 0) {
                ws->inSizeMove = 0;
                if (ws->minimised == 0) {
                    Win::Rect client;
                    Win::GetClientRect(window, &client);
                    // Compares sizes only, so dragging the window to another place requests
                    // nothing. Going from 1280 x 720 to 1600 x 900 requests the new size once, at
                    // the end of the drag.
                    const bool moved = client.right != ws->sizeMoveRect.right ||
                                       client.bottom != ws->sizeMoveRect.bottom;
                    if (moved && Requested().fullScreen == 0) {
                        DisplaySettings resized = Requested();
                        resized.width = static_cast<uint32_t>(client.right);
                        resized.height = static_cast<uint32_t>(client.bottom);
                        SetDisplaySettings(resized);
                    }
                }
            }
            break;
        case Win::WM_IME_SETCONTEXT:
            // An lParam of 0 clears the flags that ask for the system's own input method windows,
            // so these are not shown over the game.
            return Win::DefWindowProcW(window, message, wParam, 0);
        default:
            break;
    }
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace Prelk::Afx

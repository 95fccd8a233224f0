// The framework part of the platform application: states, frame loop, rendering thread,
// timers, pause, command collection.
#include "platform/afx_system.h"

#include <cstdlib>

#include "platform/error_codes.h"
#include "platform/runnable.h"
#include "platform/thread.h"

namespace Prelk::Afx {

// Drives the application frame by frame: Run updates, merges the submitted command lists, draws,
// presents and then moves the state machine on. Drawing happens inside that loop or, when the
// render thread is enabled, in this thread's own loop; both loops end once the shared atomic state
// is kStateEnded. Requests for an exit, a mode change, a pause or a step are noted when made and
// carried out at fixed points of a later or the current frame. Teardown joins the thread before it
// frees what drawing uses.
uint32_t RenderThread::Run(uintptr_t) {
    running_.store(std::this_thread::get_id());
    while (owner_->GetState() != kStateEnded) owner_->RenderFrame();
    return 0;
}

namespace {

constexpr uint32_t kRenderThreadStackBytes = 8u << 20;

// The platform whose render thread runs, for the process's exit handler.
std::atomic<SystemBase*> renderingSystem{nullptr};

// The exchange takes the pointer out in one step, so a registered system is stopped from here at
// most once, and one that has already withdrawn is not touched.
void StopRenderThreadAtExit() {
    if (SystemBase* system = renderingSystem.exchange(nullptr)) system->StopRenderThread();
}

// Without frame pacing (headless runs) a timer advances one 60 Hz frame per frame, so timed
// scenes, the battle's frame step and harness waits repeat exactly from run to run.
void AdvanceTimer(Timer& timer) {
    if (!IsFramePacingEnabled()) {
        // The fixed step bypasses Update, so a frozen or paused timer is held here. Otherwise 60
        // frames add about one second, however long they really took.
        if (timer.IsFrozen() || timer.IsPaused()) return;
        constexpr float kFrameSeconds = 1.0f / 60.0f;
        timer.SetTimes(timer.GetElapsedSeconds() + kFrameSeconds, kFrameSeconds);
        return;
    }
    timer.Update();
}

}  // namespace

SystemBase::SystemBase() : renderThread_(this) {
    endOfFrameEvent_.Create();
    goEvent_.Create();
    doneEvent_.Create();
    // The requested display settings start as the device's defaults: full screen, no size.
}

SystemBase::~SystemBase() {
    // The thread draws through graphics_ and application_, so it has to end before either is
    // released.
    StopRenderThread();
    SystemBase* self = this;
    // Withdraws this system only if it is the one registered. A failed exchange overwrites its
    // expected value, which is why a local copy of the pointer is passed.
    renderingSystem.compare_exchange_strong(self, nullptr);
    // The platform owns the layer chain once Initialize has taken it.
    delete application_;
    application_ = nullptr;
    if (graphics_ != nullptr) {
        graphics_->FreeMergedArena();
        graphics_->FreeOwnCommands();
    }
    collector_.Clear();
}

// Takes ownership and destroys any earlier graphics, without calling TermDevice on it. Null is
// allowed: the loop then runs without drawing, and the size getters give 0.
void SystemBase::SetFrameGraphics(std::unique_ptr<IFrameGraphics> graphics) {
    graphics_ = std::move(graphics);
}

int32_t SystemBase::GetDesktopWidth() const {
    return graphics_ != nullptr ? graphics_->GetDesktopWidth() : 0;
}
int32_t SystemBase::GetDesktopHeight() const {
    return graphics_ != nullptr ? graphics_->GetDesktopHeight() : 0;
}
int32_t SystemBase::GetBackBufferWidth() const {
    return graphics_ != nullptr ? static_cast<int32_t>(graphics_->GetDisplaySettings().width) : 0;
}
int32_t SystemBase::GetBackBufferHeight() const {
    return graphics_ != nullptr ? static_cast<int32_t>(graphics_->GetDisplaySettings().height) : 0;
}

CommandBuffer* SystemBase::GetCommandBuffer() {
    return graphics_ != nullptr ? graphics_->GetOwnBuffer() : nullptr;
}
CommandArena* SystemBase::GetCommandArena() {
    return graphics_ != nullptr ? graphics_->GetOwnArena() : nullptr;
}

namespace {

// The loop's graphics seen as the device of the display step.
class FrameGraphicsDisplayDevice final : public IDisplayDevice {
public:
    explicit FrameGraphicsDisplayDevice(IFrameGraphics& graphics) : graphics_(graphics) {}
    bool SetDisplaySettings(const DisplaySettings& settings) override {
        graphics_.ApplyDisplaySettings(settings);
        return graphics_.NeedsReset();
    }
    DisplaySettings GetDisplaySettings() const override { return graphics_.GetDisplaySettings(); }
    bool NeedsReset() const override { return graphics_.NeedsReset(); }
    bool IsDeviceLost() const override { return graphics_.IsDeviceLost(); }
    void Lock() override { graphics_.LockDevice(); }
    void Unlock() override { graphics_.UnlockDevice(); }
    int Reset() override { return graphics_.ResetDevice(); }

private:
    IFrameGraphics& graphics_;
};

// The layer chain's device hooks.
class ApplicationDisplayLayers final : public IDisplayLayers {
public:
    explicit ApplicationDisplayLayers(IEvent* application) : application_(application) {}
    void OnDeviceLost() override {
        if (application_ != nullptr) application_->OnDeviceLost();
    }
    // Without an application there is nothing to restore, which counts as success.
    int OnDeviceReset() override {
        return application_ != nullptr ? application_->OnDeviceReset() : 0;
    }

private:
    IEvent* application_;
};

}  // namespace

int32_t SystemBase::ApplyDisplayChanges() {
    return ApplyDisplayChangesTo(nullptr);
}

int32_t SystemBase::ApplyDisplayChangesTo(IDisplayWindow* window) {
    if (graphics_ == nullptr) return 0;
    // Both adapters are built for this call and live on the stack, so they see the current
    // graphics and application, and nothing may keep a pointer to them afterwards.
    FrameGraphicsDisplayDevice device(*graphics_);
    ApplicationDisplayLayers layers(application_);
    if (window == nullptr) return display_.ApplyToDevice(device, layers, nullptr);
    return display_.ApplyDisplayChanges(device, layers, window);
}

void SystemBase::SetFatalError(const char16_t* text, const char16_t* caption) {
    fatal_.SetFatalError(text, caption);
}

void SystemBase::RequestExit(int32_t code) {
    // The first request wins; later ones change neither the exit code nor the message. The
    // comparison relies on kStateExitRequested and the states after it having the highest values.
    // As the state is stored before any message is shown, a request made meanwhile returns here.
    if (state_.load() >= kStateExitRequested) return;
    state_.store(kStateExitRequested);
    exitCode_ = code;
    if (!fatal_.IsSet() && !IsSilentExitCode(code)) ReportError(code);
    // Tested again after ReportError, so a text set during that call is shown as well.
    if (fatal_.IsSet()) ShowFatalError();
}

void SystemBase::RequestModeChange(int32_t mode, int32_t parameter) {
    if (mode > 3 || mode < 0) return;
    // A pending mode cannot be replaced by another: with nextMode_ at 2, a request for 3 is
    // dropped, while 0 still gets through.
    if (mode != 0 && nextMode_ != 0) return;
    const int32_t state = state_.load();
    // Before Run, the request simply picks the mode that the first OnStart receives. While running
    // it is only noted, and EndFrame makes the change; in the remaining states it is dropped.
    if (state == kStateConstructed) {
        nextMode_ = mode;
        mode_ = mode;
        parameter_ = parameter;
    } else if (state == kStateRunning || state == kStateModeChangeRequested) {
        nextMode_ = mode;
        nextParameter_ = parameter;
        state_.store(kStateModeChangeRequested);
    }
}

// Requests are counted, so two pauses need two releases. Surplus releases stop at 0 and cannot
// cancel a later pause.
void SystemBase::Pause(int32_t on) {
    pauseRequests_ += on != 0 ? 1 : -1;
    if (pauseRequests_ < 0) pauseRequests_ = 0;
}

void SystemBase::StepFrame() {
    if (paused_ != 0) ++stepRequests_;
}

void SystemBase::StartRenderThread(int32_t* result) {
    ThreadDesc desc;
    desc.name = "Afx Rendering";
    // A GL driver compiles programs and draw variants on the thread that draws, with far deeper
    // stacks than the device's own 64 KiB thread needed: the drawing thread gets the size of a
    // main thread.
    desc.stackSize = kRenderThreadStackBytes;
    desc.flags = kThreadFlagIdealProcessor;
    desc.priorityIndex = 3;
    desc.idealProcessor = 1;
    ThreadHandle handle = nullptr;
    *result =
        StartThread(desc, &ThreadObjectEntry, static_cast<Runnable*>(&renderThread_), &handle);
    // Stored even when the start failed, because a null handle is what tells the stop and
    // terminate paths that there is nothing to join.
    renderThread_.SetThreadHandle(handle);
    if (*result != 0 || handle == nullptr) return;
    // An exit from anywhere while the game runs ends the thread before statics go.
    static const bool registered = std::atexit(&StopRenderThreadAtExit) == 0;
    (void)registered;
    // Published after the handle is stored, so the exit handler finds a thread it can join.
    renderingSystem.store(this);
}

void SystemBase::StopRenderThread() {
    ThreadHandle handle = renderThread_.GetThreadHandle();
    // A thread cannot join itself, so a call from the render thread returns without changing the
    // state.
    if (handle == nullptr || renderThread_.IsCurrentThread()) return;
    // The state changes before the events are set, so a thread woken by them already sees that it
    // must end.
    state_.store(kStateEnded);
    goEvent_.Set();
    endOfFrameEvent_.Set();
    JoinThread(handle);
    CloseHandle(handle);
    renderThread_.SetThreadHandle(nullptr);
}

int32_t SystemBase::Run() {
    const int32_t entered = state_.load();
    // An exit requested before the loop began is honoured without starting the application.
    if (entered == kStateExitRequested || entered == kStateEnded) return entered;
    state_.store(kStateRunning);
    appTimer_.Resume();
    gameTimer_.Resume();
    // The application must be set by now. OnStart comes before the render thread starts, so no
    // frame is drawn for an application that has not started.
    application_->OnStart(mode_, parameter_);
    if (renderThreadOn_ != 0) {
        int32_t result = 0;
        StartRenderThread(&result);
        if (result != 0) return result;
    }
    while (state_.load() != kStateEnded) {
        PumpMessages();
        if (graphics_ != nullptr) {
            // Merging follows the update so that it takes in the lists submitted during it.
            // Without graphics they are dropped, or they would pile up from frame to frame.
            collector_.Merge(*graphics_);
        } else {
            collector_.Clear();
        }
        NoteMerged();
        if (renderThreadOn_ == 0) RenderFrame();
        EndFrame();
    }
    return state_.load();
}

void SystemBase::PumpMessages() {
    UpdateFrame();
}

void SystemBase::UpdateFrame() {
    updateStart_ = GetPerformanceCounter();
    updates_.fetch_add(1);
    if (graphics_ != nullptr && ownCommandsReady_) {
        // The own arena is submitted before the clear is recorded into it; Run merges only after
        // this method returns, so the clear is still included.
        SubmitCommands(graphics_->GetOwnArena(), 0);
        FrameClear clear;
        clear.backBufferWidth = GetBackBufferWidth();
        clear.backBufferHeight = GetBackBufferHeight();
        clear.viewportX = GetViewportX();
        clear.viewportY = GetViewportY();
        clear.viewportWidth = GetViewportWidth();
        clear.viewportHeight = GetViewportHeight();
        clear.clearColor = clearColor_;
        graphics_->RecordFrameClear(clear);
    }
    AdvanceTimer(appTimer_);
    AdvanceTimer(gameTimer_);
    // Updates stop while a mode change or an exit is under way, but the timers, the overlay and
    // the pause handling go on.
    if (state_.load() == kStateRunning) application_->OnUpdate(mode_);
    RecordOverlayPass();
    paused_ = pauseRequests_ > 0 ? 1 : 0;
    // Each step request lets the game timer run for one frame. The timer resumes here, the next
    // frame's AdvanceTimer moves it once, and then, with no request left, it is paused again.
    stepping_ = stepRequests_ > 0 ? 1 : 0;
    if (stepRequests_ > 0) --stepRequests_;
    if (!gameTimer_.IsFrozen()) {
        if (paused_ == 0 || stepping_ != 0) {
            gameTimer_.Resume();
        } else {
            gameTimer_.Pause();
        }
    }
    updateTicks_ = GetPerformanceCounter() - updateStart_;
}

void SystemBase::RenderFrame() {
    DrawFrame();
}

void SystemBase::DrawFrame() {
    renderStart_ = GetPerformanceCounter();
    // Remembers which update this drawing shows; EndFrame passes the number on once the frame is
    // presented.
    drawnUpdate_.store(mergedUpdate_.load());
    // While the device is lost, and for the one frame after a reset, the lists are only released.
    if (graphics_ != nullptr) graphics_->ExecuteFrame(display_.ShouldDraw());
    // Called after ExecuteFrame, because ShouldDraw has to answer for the frame being drawn before
    // the display step counts it as done.
    display_.FrameDrawn();
    renderTicks_ = GetPerformanceCounter() - renderStart_;
    // Runs on whichever thread draws, so with the render thread enabled this hook can overlap
    // OnUpdate.
    application_->OnNotify();
}

void SystemBase::EndFrame() {
    if (graphics_ != nullptr) {
        graphics_->Present(TicksToSeconds(updateTicks_));
        shownUpdate_.store(drawnUpdate_.load());
        presents_.fetch_add(1);
    }
    application_->OnFrameEnd();
    switch (state_.load()) {
        // A mode change takes two frames: the old mode ends in the first, the next passes without
        // OnUpdate, and the new mode starts at its end.
        case kStateModeChangeRequested:
            application_->OnEnd(mode_);
            // OnEnd may itself request an exit, and that state must not be overwritten by the
            // switch.
            if (state_.load() < kStateExitRequested) {
                state_.store(kStateSwitchingMode);
                collector_.Clear();
            }
            break;
        case kStateSwitchingMode:
            parameter_ = nextParameter_;
            // Set before OnStart, so that an exit requested inside it is not overwritten
            // afterwards.
            state_.store(kStateRunning);
            mode_ = nextMode_;
            gameTimer_.Reset();
            application_->OnStart(mode_, parameter_);
            gameTimer_.Resume();
            break;
        case kStateExitRequested:
            application_->OnEnd(mode_);
            state_.store(kStateEnded);
            break;
        default:
            break;
    }
    // Signalled last, after the state has moved, so that a waiting thread wakes to the new state.
    if (renderThreadOn_ != 0) endOfFrameEvent_.Set();
}

void SystemBase::TerminateFramework() {
    if (application_ != nullptr) application_->OnTerminate();
    SystemBase* self = this;
    renderingSystem.compare_exchange_strong(self, nullptr);
    if (renderThreadOn_ != 0 && renderThread_.GetThreadHandle() != nullptr) {
        // Unlike StopRenderThread, this does not set the state: the join returns only if
        // kStateEnded has already been reached.
        JoinThread(renderThread_.GetThreadHandle());
        CloseHandle(renderThread_.GetThreadHandle());
        renderThread_.SetThreadHandle(nullptr);
    }
    if (graphics_ != nullptr) {
        // Freed after the join, as the thread could still be executing these lists.
        graphics_->FreeOwnCommands();
        graphics_->FreeMergedArena();
    }
    ownCommandsReady_ = false;
    collector_.Clear();
    ReleaseOverlayResources();
    // The device goes after the lists and overlay resources that depend on it; OnPostTerminate
    // then runs with no device left.
    if (graphics_ != nullptr) graphics_->TermDevice();
    if (application_ != nullptr) application_->OnPostTerminate();
}

// Leaves the graphics and application objects to the destructor, which frees the arenas once more,
// so those calls must tolerate being repeated.
void SystemBase::Finalize() {
    TerminateFramework();
}

}  // namespace Prelk::Afx

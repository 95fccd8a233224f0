// The framework part of the platform application: states, frame loop, rendering thread,
// timers, pause, command collection.
#include "platform/afx_system.h"

#include "engine/em_thread.h"
#include "platform/error_codes.h"
#include "platform/thread.h"

namespace Prelk::Afx {

uint32_t RenderThread::Run(uintptr_t) {
    while (owner_->GetState() != kStateEnded) owner_->RenderFrame();
    return 0;
}

SystemBase::SystemBase() : renderThread_(this) {
    endOfFrameEvent_.Create();
    goEvent_.Create();
    doneEvent_.Create();
    // The requested display settings start as the device's defaults: full screen, no size.
}

SystemBase::~SystemBase() {
    // The platform owns the layer chain once Initialize has taken it.
    delete application_;
    application_ = nullptr;
    if (graphics_ != nullptr) {
        graphics_->FreeMergedArena();
        graphics_->FreeOwnCommands();
    }
    collector_.Clear();
}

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

void SystemBase::SetScreenRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    screen_[0] = x;
    screen_[1] = y;
    screen_[2] = width;
    screen_[3] = height;
    // Filling the client area: the viewport is the screen rectangle.
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    aspectRatio_ = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
}

void SystemBase::SetDisplaySettings(const DisplaySettings& settings) {
    requested_ = settings;
    displaySettingsChanged_ = 1;
}

int32_t SystemBase::ApplyDisplayChanges() {
    if (displaySettingsChanged_ == 0 || graphics_ == nullptr) return 0;
    displaySettingsChanged_ = 0;
    requested_ = graphics_->ApplyDisplaySettings(requested_);
    SetScreenRect(0, 0, static_cast<int32_t>(requested_.width),
                  static_cast<int32_t>(requested_.height));
    return 0;
}

void SystemBase::SetFatalError(const char16_t* text, const char16_t* caption) {
    fatal_.SetFatalError(text, caption);
}

void SystemBase::RequestExit(int32_t code) {
    if (state_.load() >= kStateExitRequested) return;
    state_.store(kStateExitRequested);
    exitCode_ = code;
    if (!fatal_.IsSet() && !IsSilentExitCode(code)) ReportError(code);
    if (fatal_.IsSet()) ShowFatalError();
}

void SystemBase::RequestModeChange(int32_t mode, int32_t parameter) {
    if (mode > 3 || mode < 0) return;
    if (mode != 0 && nextMode_ != 0) return;
    const int32_t state = state_.load();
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
    desc.stackSize = 0x10000;
    desc.flags = kThreadFlagIdealProcessor;
    desc.priorityIndex = 3;
    desc.idealProcessor = 1;
    ThreadHandle handle = nullptr;
    *result =
        StartThread(desc, &ThreadObjectEntry, static_cast<Runnable*>(&renderThread_), &handle);
    renderThread_.SetThreadHandle(handle);
}

int32_t SystemBase::Run() {
    const int32_t entered = state_.load();
    if (entered == kStateExitRequested || entered == kStateEnded) return entered;
    state_.store(kStateRunning);
    appTimer_.Resume();
    gameTimer_.Resume();
    application_->OnStart(mode_, parameter_);
    if (renderThreadOn_ != 0) {
        int32_t result = 0;
        StartRenderThread(&result);
        if (result != 0) return result;
    }
    while (state_.load() != kStateEnded) {
        PumpMessages();
        if (graphics_ != nullptr) {
            collector_.Merge(*graphics_);
        } else {
            collector_.Clear();
        }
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
    if (graphics_ != nullptr && ownCommandsReady_) {
        SubmitCommands(graphics_->GetOwnArena(), 0);
        FrameClear clear;
        clear.backBufferWidth = GetBackBufferWidth();
        clear.backBufferHeight = GetBackBufferHeight();
        clear.viewportX = viewport_[0];
        clear.viewportY = viewport_[1];
        clear.viewportWidth = viewport_[2];
        clear.viewportHeight = viewport_[3];
        clear.clearColor = clearColor_;
        graphics_->RecordFrameClear(clear);
    }
    appTimer_.Update();
    gameTimer_.Update();
    if (state_.load() == kStateRunning) application_->OnUpdate(mode_);
    RecordOverlayPass();
    paused_ = pauseRequests_ > 0 ? 1 : 0;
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
    if (graphics_ != nullptr) graphics_->ExecuteFrame(deviceLost_ == 0 && deviceJustReset_ == 0);
    deviceJustReset_ = 0;
    renderTicks_ = GetPerformanceCounter() - renderStart_;
    application_->OnNotify();
}

void SystemBase::EndFrame() {
    if (graphics_ != nullptr) graphics_->Present(TicksToSeconds(updateTicks_));
    application_->OnFrameEnd();
    switch (state_.load()) {
        case kStateModeChangeRequested:
            application_->OnEnd(mode_);
            if (state_.load() < kStateExitRequested) {
                state_.store(kStateSwitchingMode);
                collector_.Clear();
            }
            break;
        case kStateSwitchingMode:
            parameter_ = nextParameter_;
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
    if (renderThreadOn_ != 0) endOfFrameEvent_.Set();
}

void SystemBase::TerminateFramework() {
    if (application_ != nullptr) application_->OnTerminate();
    if (renderThreadOn_ != 0 && renderThread_.GetThreadHandle() != nullptr) {
        JoinThread(renderThread_.GetThreadHandle());
        CloseHandle(renderThread_.GetThreadHandle());
        renderThread_.SetThreadHandle(nullptr);
    }
    if (graphics_ != nullptr) {
        graphics_->FreeOwnCommands();
        graphics_->FreeMergedArena();
    }
    ownCommandsReady_ = false;
    collector_.Clear();
    ReleaseOverlayResources();
    if (graphics_ != nullptr) graphics_->TermDevice();
    if (application_ != nullptr) application_->OnPostTerminate();
}

void SystemBase::Finalize() {
    TerminateFramework();
}

}  // namespace Prelk::Afx

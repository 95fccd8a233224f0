// The graphics device behind the main loop.
#include "platform/afx_device_graphics.h"

#include <atomic>

#include "platform/error_codes.h"

namespace Prelk::Afx {

namespace {
std::atomic<bool> framePacing{true};
constexpr uint32_t kClearAll = 7;  // target, depth and stencil
constexpr uint32_t kBlack = 0xFF000000;
}  // namespace

void SetFramePacingEnabled(bool enabled) {
    framePacing.store(enabled);
}
bool IsFramePacingEnabled() {
    return framePacing.load();
}

DeviceFrameGraphics::~DeviceFrameGraphics() {
    FreeMergedArena();
    FreeOwnCommands();
}

int32_t DeviceFrameGraphics::InitDevice(const AppSettings& settings) {
    DeviceDesc desc;
    desc.adapter = static_cast<uint32_t>(settings.adapter);
    desc.kind = settings.deviceKind;
    desc.flags = static_cast<uint32_t>(settings.deviceFlags);
    desc.shaderMajor = static_cast<uint32_t>(settings.requiredShaderMajor);
    desc.shaderMinor = static_cast<uint32_t>(settings.requiredShaderMinor);
    return device_.Init(desc);
}

DisplaySettings DeviceFrameGraphics::ApplyDisplaySettings(const DisplaySettings& requested) {
    requestedFrameRate_ = requested.targetFrameRate;
    DisplaySettings given = requested;
    if (!IsFramePacingEnabled()) given.targetFrameRate = 0.0f;
    device_.SetDisplaySettings(given);
    return GetDisplaySettings();
}

DisplaySettings DeviceFrameGraphics::GetDisplaySettings() const {
    DisplaySettings current;
    device_.CopyDisplaySettings(&current);
    current.targetFrameRate = requestedFrameRate_;
    return current;
}

void DeviceFrameGraphics::SetWindow(void* window) {
    device_.SetWindow(reinterpret_cast<uintptr_t>(window));
}

int32_t DeviceFrameGraphics::GetDesktopWidth() const {
    return static_cast<int32_t>(device_.GetDesktopMode()->width);
}

int32_t DeviceFrameGraphics::GetDesktopHeight() const {
    return static_cast<int32_t>(device_.GetDesktopMode()->height);
}

int32_t DeviceFrameGraphics::InitOwnCommands(uint32_t words, uint32_t lists) {
    FreeOwnCommands();
    if (ownArena_.Init(words, lists) != 0) return kErrOutOfMemory;
    if (ownBuffer_.Init() != 0) {
        ownArena_.Free();
        return kErrOutOfMemory;
    }
    ownBuffer_.SetArena(&ownArena_);
    ownReady_ = true;
    return kOk;
}

void DeviceFrameGraphics::FreeOwnCommands() {
    if (!ownReady_) return;
    ownBuffer_.DetachArena();
    ownBuffer_.Term();
    device_.ReleaseLists(&ownArena_);
    ownArena_.Free();
    ownReady_ = false;
}

void DeviceFrameGraphics::RecordFrameClear(const FrameClear& clear) {
    if (!ownReady_ || ownBuffer_.Begin(0) != 0) return;
    ownBuffer_.RestoreBackBuffer();
    const auto bbWidth = static_cast<uint32_t>(clear.backBufferWidth);
    const auto bbHeight = static_cast<uint32_t>(clear.backBufferHeight);
    if (clear.viewportWidth != clear.backBufferWidth ||
        clear.viewportHeight != clear.backBufferHeight) {
        // Outside a smaller viewport the back buffer is black.
        ownBuffer_.SetViewport(0, 0, bbWidth, bbHeight, 0.0f, 1.0f);
        ownBuffer_.ClearARGB(kClearAll, kBlack, 1.0f, 0);
    }
    ownBuffer_.SetViewport(static_cast<uint32_t>(clear.viewportX),
                           static_cast<uint32_t>(clear.viewportY),
                           static_cast<uint32_t>(clear.viewportWidth),
                           static_cast<uint32_t>(clear.viewportHeight), 0.0f, 1.0f);
    ownBuffer_.ClearARGB(kClearAll, clear.clearColor, 1.0f, 0);
    ownBuffer_.End();
}

bool DeviceFrameGraphics::MergeArenas(const std::vector<CommandArena*>& arenas) {
    // The last frame's lists let their references go; the block stays for this frame, so a
    // steady frame neither allocates nor faults in fresh pages.
    if (merged_) device_.ReleaseLists(&mergedArena_);
    mergedArena_.Reset();
    merged_ = false;
    uint64_t words = 0;
    uint64_t lists = 0;
    for (const CommandArena* a : arenas) {
        words += a->GetWordCount();
        lists += a->GetListCount();
    }
    // A block at least as large as the one Init would make has as much room for objects too:
    // both hold half their (rounded) word capacity.
    const bool fits = words <= mergedArena_.GetWordCapacity() &&
                      lists <= mergedArena_.GetListCapacity();
    merged_ = words != 0 && lists != 0 && words <= UINT32_MAX && lists <= UINT32_MAX &&
              (fits || mergedArena_.Init(static_cast<uint32_t>(words),
                                         static_cast<uint32_t>(lists)) == 0);
    for (CommandArena* a : arenas) {
        // Appended lists hold their references in the merged arena; lists that could not be
        // merged (no merged arena, or an arena the merge refuses) let theirs go here instead of
        // keeping them for ever.
        if (!merged_ || !mergedArena_.Append(*a)) device_.ReleaseLists(a);
        a->Reset();
    }
    return merged_;
}

void DeviceFrameGraphics::FreeMergedArena() {
    if (merged_) device_.ReleaseLists(&mergedArena_);
    mergedArena_.Free();
    merged_ = false;
}

void DeviceFrameGraphics::ExecuteFrame(bool draw) {
    if (!merged_) return;
    mergedArena_.Sort();
    device_.ExecuteFrame(&mergedArena_, draw);
}

}  // namespace Prelk::Afx

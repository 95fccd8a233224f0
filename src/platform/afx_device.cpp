// The graphics device: creation, display settings, presentation, frame pacing and reset.
#include "platform/afx_device.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/afx_command_exec.h"
#include "platform/afx_device_resource.h"
#include "platform/debug_print.h"
#include "platform/error_codes.h"
#include "platform/timer.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Afx {

namespace {

// Starting distance for the mode search. Requested sizes are clamped to the same 65536, so a
// listed mode of ordinary size lies below it and replaces it on the first comparison.
constexpr int kModeDistanceLimit = 65536;

// The frame-pacing wait sleeps until this long before the frame's deadline and yields only for
// the rest: a yield loop alone would burn a whole core, and a sleep may wake a little late.
constexpr double kPacingYieldSeconds = 0.0015;

// Drops one reference and nulls the caller's pointer, so releasing the same member twice, as Term
// after DestroyDevice does, is harmless.
template <typename T>
void ReleaseObject(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

// The instance is built on the first call and destroyed at program exit, where the destructor runs
// Term.
Device& Device::GetInstance() {
    static Device device;
    return device;
}

// params_ is allocated here and kept for the object's lifetime, so GetPresentParameters can
// dereference it before a device exists.
Device::Device() : params_(std::make_unique<D3D9::PresentParameters>()) {
    // No stereo driver on this platform: the stereo handle stays null and stereo inactive.
    nvapiAvailable_ = false;
}

Device::~Device() {
    Term();
}

// Prepares everything that needs no window: the adapter interface, the capabilities, the desktop
// mode and the list of full-screen modes. The Direct3D device itself is made later by
// CreateDevice, which fails while d3d_ is null.
int Device::Init(const DeviceDesc& desc) {
    if (!stateCache_) stateCache_ = std::make_unique<CommandStateCache>();
    if (!tracker_) {
        tracker_ = std::make_unique<ResourceTracker>();
        const int r = tracker_->Init();
        if (r != kOk) return r;
    }
    InvalidateStateCache();

    adapter_ = desc.adapter;
    deviceType_ = desc.kind == 1 ? D3D9::kDevTypeRef : D3D9::kDevTypeHal;
    behaviorFlags_ = D3D9::kCreateHardwareVertexProcessing;

    d3d_ = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
    if (!d3d_) return kErrGeneral;

    ProbeCaps();
    // A request of 0.0 asks for no minimum. Otherwise an adapter below either shader version
    // switches to the reference device, and the capabilities are probed again because they belong
    // to a device type. A failed probe leaves both raw versions at 0, which also leads here.
    if (desc.shaderMajor != 0 || desc.shaderMinor != 0) {
        if (rawVertexShaderVersion_ < D3D9::VsVersion(desc.shaderMajor, desc.shaderMinor) ||
            rawPixelShaderVersion_ < D3D9::PsVersion(desc.shaderMajor, desc.shaderMinor)) {
            deviceType_ = D3D9::kDevTypeRef;
            ProbeCaps();
        }
    }
    // Must follow the second probe, since it may have changed the answer for the device type
    // finally chosen.
    if (caps_.hardwareVertexProcessing == 0) behaviorFlags_ = D3D9::kCreateSoftwareVertexProcessing;
    if (desc.flags & 1) behaviorFlags_ |= D3D9::kCreateMultithreaded;

    D3D9::DisplayMode desktop;
    d3d_->GetAdapterDisplayMode(adapter_, &desktop);
    desktopMode_ = {desktop.width, desktop.height, static_cast<float>(desktop.refreshRate), 0};
    settings_.width = desktop.width;
    settings_.height = desktop.height;
    settings_.refreshRate = desktopMode_.refreshRate;
    settings_.carried = 0;

    // Full-screen modes: at least 640 wide or 480 high, and at least 5:4 wide; sorted by
    // width, then height, modes of one size in the adapter's order.
    modes_.clear();
    // Modes are listed for the same format that SetupPresentParameters gives a full-screen back
    // buffer.
    const uint32_t count = d3d_->GetAdapterModeCount(adapter_, D3D9::kFmtX8R8G8B8);
    for (uint32_t i = 0; i < count; ++i) {
        D3D9::DisplayMode m;
        if (d3d_->EnumAdapterModes(adapter_, D3D9::kFmtX8R8G8B8, i, &m) != D3D9::kOk) continue;
        if (!(m.width >= 640 || m.height >= 480)) continue;
        // Integer form of width / height < 5 / 4, widened to 64 bits so the products cannot
        // overflow. 1280x1024 gives 5120 against 5120 and stays; 1024x1280 gives 4096 against 6400
        // and is dropped.
        if (uint64_t(m.width) * 4 < uint64_t(m.height) * 5) continue;
        DisplayMode mode{m.width, m.height, static_cast<float>(m.refreshRate), 0};
        auto it = modes_.end();
        while (it != modes_.begin()) {
            auto prev = it - 1;
            if (prev->width < mode.width ||
                (prev->width == mode.width && prev->height <= mode.height))
                break;
            it = prev;
        }
        modes_.insert(it, mode);
    }
    return kOk;
}

// Fills caps_ for the current adapter and device type. If the adapter query fails, both raw
// versions and the hardware vertex processing flag stay 0, which makes Init choose software vertex
// processing.
void Device::ProbeCaps() {
    caps_ = DeviceCaps{};
    caps_.hardwareVertexProcessing = 0;
    rawVertexShaderVersion_ = rawPixelShaderVersion_ = 0;
    D3D9::Caps raw;
    if (d3d_->GetDeviceCaps(adapter_, deviceType_, &raw) != D3D9::kOk) return;
    rawVertexShaderVersion_ = raw.vertexShaderVersion;
    rawPixelShaderVersion_ = raw.pixelShaderVersion;
    caps_.notHardware = deviceType_ != D3D9::kDevTypeHal ? 1 : 0;
    caps_.vertexShaderMajor = (raw.vertexShaderVersion >> 8) & 0xFF;
    caps_.vertexShaderMinor = raw.vertexShaderVersion & 0xFF;
    caps_.pixelShaderMajor = (raw.pixelShaderVersion >> 8) & 0xFF;
    caps_.pixelShaderMinor = raw.pixelShaderVersion & 0xFF;
    caps_.depthTextures =
        d3d_->CheckDeviceFormat(adapter_, deviceType_, D3D9::kFmtX8R8G8B8, D3D9::kUsageDepthStencil,
                                D3D9::kRTypeTexture, D3D9::kFmtD24S8) == D3D9::kOk;
    caps_.alphaToCoverage =
        d3d_->CheckDeviceFormat(adapter_, deviceType_, D3D9::kFmtX8R8G8B8, 0, D3D9::kRTypeSurface,
                                D3D9::kFmtAlphaToCoverage) == D3D9::kOk;
    // A mode counts as available only if both the colour and the depth format support it in full
    // screen. The adapter reports a number of quality levels and valid indices run below it, so a
    // quality of 2 needs at least 3 levels.
    for (uint32_t i = 0; i < kMultiSampleModeCount; ++i) {
        if (i == kMultiSampleModeNeverAvailable) continue;
        const MultiSampleMode& m = kMultiSampleModes[i];
        bool ok = true;
        for (uint32_t format : {uint32_t(D3D9::kFmtX8R8G8B8), uint32_t(D3D9::kFmtD24S8)}) {
            uint32_t levels = 0;
            if (d3d_->CheckDeviceMultiSampleType(adapter_, deviceType_, format, false, m.samples,
                                                 &levels) != D3D9::kOk ||
                levels <= m.quality)
                ok = false;
        }
        caps_.multiSample[i] = ok ? 1 : 0;
    }
    caps_.hardwareVertexProcessing = (raw.devCaps & D3D9::kDevCapsHwTransformAndLight) != 0 &&
                                     raw.vertexShaderVersion >= D3D9::VsVersion(1, 0);
}

// Cleans up the request, stores it if anything changed, and returns whether the device now waits
// for a Reset. It never resets the device itself; the caller acts on the result.
bool Device::SetDisplaySettings(const DisplaySettings& in) {
    DisplaySettings s = in;
    s.multiSampleCount = s.multiSampleCount < 1    ? 1
                         : s.multiSampleCount > 16 ? 16
                                                   : s.multiSampleCount;
    // Only multiples of 8 are kept: a request of 12 becomes 0, not 8.
    if (s.coverageSamples % 8 != 0) s.coverageSamples = 0;
    s.level = s.level < 0 ? 0 : s.level > 100 ? 100 : s.level;
    s.adjustment = s.adjustment < 0.8f ? 0.8f : s.adjustment > 1.2f ? 1.2f : s.adjustment;
    if (s.width == 0) s.width = 1;
    if (s.height == 0) s.height = 1;

    // The request is resolved to a real mode before it is compared with the current settings, so a
    // full-screen size that lands on the mode already in use causes no reset.
    if (s.fullScreen) {
        DisplayMode chosen;
        ChooseDisplayMode(&chosen, s.width, s.height, s.refreshRate);
        s.width = chosen.width;
        s.height = chosen.height;
        s.refreshRate = chosen.refreshRate;
    } else {
        s.refreshRate = desktopMode_.refreshRate;
    }

    // Waiting for the display is turned off when it would hold the frame rate more than 1 below
    // the target. At 60 Hz with interval 2 only 30 frames are achievable, so a target of 60 sets
    // the interval to 0; a target of 60 on a 59 Hz display differs by just 1 and keeps its
    // interval.
    if (s.targetFrameRate > 0.0f) {
        float achievable = s.refreshRate;
        if (s.presentInterval > 1) achievable /= static_cast<float>(s.presentInterval);
        if (s.targetFrameRate - achievable > 1.0f) s.presentInterval = 0;
    }

    const DisplaySettings& c = settings_;
    const bool resetChange = s.presentInterval != c.presentInterval || s.width != c.width ||
                             s.height != c.height || s.refreshRate != c.refreshRate ||
                             s.multiSampleCount != c.multiSampleCount ||
                             s.coverageSamples != c.coverageSamples || s.level != c.level ||
                             s.fullScreen != c.fullScreen;
    const bool pacingChange = s.targetFrameRate != c.targetFrameRate ||
                              s.droppedFrameLimit != c.droppedFrameLimit || resetChange;
    // These two values are stored without a reset and without disturbing the pacing state.
    const bool adjustmentChange = s.adjustment != c.adjustment || s.option != c.option;
    // With nothing new to store, the answer still reports a reset left pending by an earlier call.
    if (!pacingChange && !adjustmentChange) return deviceState_ == kDeviceStateResetNeeded;

    settings_ = s;
    // Only a ready device is marked. In other states the settings are just stored, and
    // CreateDevice or Reset picks them up through SetupPresentParameters.
    if (resetChange && deviceState_ == kDeviceStateReady) {
        deviceState_ = kDeviceStateResetNeeded;
        bindState_ = kBindStateAfterReset;
    }
    if (pacingChange) {
        // Seconds per frame, so 30 frames per second gives about 0.0333; 0 turns pacing off.
        // Lateness gathered against the old target means nothing for the new one and is cleared
        // with it.
        targetFrameTime_ = s.targetFrameRate > 0.0f ? 1.0f / s.targetFrameRate : 0.0f;
        lateness_ = 0.0f;
        latenessBudget_ = targetFrameTime_;
        droppedInRow_ = 0;
    }
    return deviceState_ == kDeviceStateResetNeeded;
}

// Asked for 1300x800 with 1280x720, 1280x1024 and 1366x768 listed, the width distances are 20, 20
// and 66, so 1366 drops out; the heights then differ by 80 and 224, and 1280x720 is chosen. With
// an empty list the desktop mode is returned.
void Device::ChooseDisplayMode(DisplayMode* out, uint32_t width, uint32_t height,
                               float refresh) const {
    if (!out) return;
    const int64_t w = width > 65536 ? 65536 : width;
    const int64_t h = height > 65536 ? 65536 : height;
    if (refresh <= 0.0f) refresh = 60.0f;
    *out = desktopMode_;
    int64_t bestW = kModeDistanceLimit, bestH = kModeDistanceLimit, bestR = kModeDistanceLimit;
    // The closest width wins, then among those the closest height, then the closest refresh
    // rate (difference truncated to whole hertz); the first listed mode wins a tie.
    for (const DisplayMode& m : modes_) {
        const int64_t dw = std::llabs(w - int64_t(m.width));
        const int64_t dh = std::llabs(h - int64_t(m.height));
        const int64_t dr = static_cast<int64_t>(std::fabs(refresh - m.refreshRate));
        if (dw > bestW) continue;
        if (dw < bestW) {
            bestW = dw;
            // A closer width makes the height and refresh distances found so far irrelevant, as
            // they belong to modes of another width. Without this restart a better width could be
            // rejected for its height.
            bestH = bestR = kModeDistanceLimit;
        }
        if (dh > bestH) continue;
        if (dh < bestH) {
            bestH = dh;
            bestR = kModeDistanceLimit;
        }
        if (dr < bestR) {
            bestR = dr;
            *out = m;
        }
    }
}

// Rebuilds params_ from settings_ for both CreateDevice and Reset. It can also write back to
// settings_, when multisampling has to be turned off.
void Device::SetupPresentParameters() {
    if (!d3d_) return;
    D3D9::PresentParameters& p = *params_;
    p = D3D9::PresentParameters{};
    p.deviceWindow = window_;
    p.swapEffect = D3D9::kSwapEffectDiscard;
    p.backBufferCount = 1;
    p.enableAutoDepthStencil = true;
    // D16 is the fallback; it is replaced below when the adapter supports D24S8 as a depth
    // surface.
    p.autoDepthStencilFormat = D3D9::kFmtD16;
    switch (settings_.presentInterval) {
        case 0:
            p.presentationInterval = D3D9::kPresentIntervalImmediate;
            break;
        case 2:
            p.presentationInterval = D3D9::kPresentIntervalTwo;
            break;
        case 3:
            p.presentationInterval = D3D9::kPresentIntervalThree;
            break;
        case 4:
            p.presentationInterval = D3D9::kPresentIntervalFour;
            break;
        // Covers 1 as well as values outside 0 to 4.
        default:
            p.presentationInterval = D3D9::kPresentIntervalOne;
            break;
    }
    p.backBufferWidth = settings_.width;
    p.backBufferHeight = settings_.height;
    if (settings_.fullScreen) {
        p.windowed = false;
        p.backBufferFormat = D3D9::kFmtX8R8G8B8;
        p.fullScreenRefreshRateInHz = static_cast<uint32_t>(settings_.refreshRate);
    } else {
        p.windowed = true;
        // In windowed mode Direct3D 9 takes an unknown format to mean the current display format,
        // and requires the refresh rate to stay 0, so it is not set here.
        p.backBufferFormat = D3D9::kFmtUnknown;
    }
    const int32_t samples = settings_.multiSampleCount;
    const uint32_t coverage = settings_.coverageSamples;
    p.multiSampleType = samples > 1 ? static_cast<uint32_t>(samples) : 0;
    p.multiSampleQuality = 0;
    // Coverage sampling is requested through the quality index. Pairs other than these three keep
    // quality 0, so 8 coverage samples with 8 colour samples is plain 8x multisampling.
    if (coverage == 8 && samples == 4) p.multiSampleQuality = 2;
    if (coverage == 16 && samples == 4) p.multiSampleQuality = 4;
    if (coverage == 16 && samples == 8) p.multiSampleQuality = 2;
    if (d3d_->CheckDeviceFormat(adapter_, deviceType_, D3D9::kFmtX8R8G8B8, D3D9::kUsageDepthStencil,
                                D3D9::kRTypeSurface, D3D9::kFmtD24S8) == D3D9::kOk)
        p.autoDepthStencilFormat = D3D9::kFmtD24S8;

    // Multisampling the adapter cannot do is switched off rather than failing the creation.
    bool ok = true;
    // All four combinations of full screen or windowed and colour or depth format must pass, so
    // the outcome does not depend on which display state is current. 4 samples with 16 coverage
    // samples use quality 4 and so need at least 5 levels each time.
    for (bool windowed : {false, true}) {
        for (uint32_t format : {uint32_t(D3D9::kFmtX8R8G8B8), p.autoDepthStencilFormat}) {
            uint32_t levels = 0;
            if (d3d_->CheckDeviceMultiSampleType(adapter_, deviceType_, format, windowed,
                                                 p.multiSampleType, &levels) != D3D9::kOk ||
                levels <= p.multiSampleQuality)
                ok = false;
        }
    }
    if (!ok) {
        p.multiSampleType = 0;
        p.multiSampleQuality = 0;
        // settings_ is brought into line with what the device will really have.
        settings_.multiSampleCount = 1;
        settings_.coverageSamples = 0;
    }
}

void Device::GetPresentParameters(D3D9::PresentParameters* out) const {
    if (out) *out = *params_;
}

// Both getters add a reference, which ReleaseSurfaces must give back before a device reset:
// Direct3D 9 refuses to reset while the back buffer or the automatic depth surface is still held.
void Device::ReadSurfaces() {
    device_->GetRenderTarget(0, &backBuffer_);
    device_->GetDepthStencilSurface(&depthStencil_);
}

void Device::ReleaseSurfaces() {
    ReleaseObject(backBuffer_);
    ReleaseObject(depthStencil_);
}

// Needs a successful Init first. device_ is assigned only after creation succeeds, so a failure
// leaves the member as it was.
int Device::CreateDevice() {
    if (!d3d_) return kErrCreateDevice;
    SetupPresentParameters();
    D3D9::Device* device = nullptr;
    if (d3d_->CreateDevice(adapter_, deviceType_, window_, behaviorFlags_, params_.get(),
                           &device) != D3D9::kOk ||
        !device)
        return kErrCreateDevice;
    device_ = device;
    D3D9::Caps raw;
    device_->GetDeviceCaps(&raw);
    numSimultaneousRTs_ = raw.numSimultaneousRTs;
    maxSimultaneousTextures_ = raw.maxSimultaneousTextures;
    maxStreams_ = raw.maxStreams;
    UpdateStereo();
    ReadSurfaces();
    device_->Clear(0, nullptr, D3D9::kClearTarget, 0xFF000000u, 1.0f, 0);
    if (!stateCache_) stateCache_ = std::make_unique<CommandStateCache>();
    // A new device starts with default states, so cached values from before would make needed
    // state changes look redundant.
    InvalidateStateCache();
    deviceState_ = kDeviceStateReady;
    bindState_ = kBindStateNormal;
    return kOk;
}

// Shows the frame unless it is to be dropped, then paces. It returns 1, skipping the pacing, when
// the device was lost and can now be reset. A device that is still lost yields kOk, so callers
// learn of it through IsDeviceLost.
int Device::Present(float) {
    if (tracker_) tracker_->Collect();
    if (!IsFrameDropped() && device_) {
        if (device_->Present(nullptr, nullptr, window_, nullptr) != D3D9::kOk &&
            device_->TestCooperativeLevel() == D3D9::kErrDeviceNotReset)
            return 1;
    }
    UpdateFramePacing();
    // The after-reset binding state lasts until the first Present that finds the device ready,
    // then goes back to normal.
    if (deviceState_ == kDeviceStateReady) bindState_ = kBindStateNormal;
    return kOk;
}

// Holds shown frames back until the target time has passed and keeps a running sum of lateness in
// seconds. With a target of 16.7 ms and 10 ms elapsed, it sleeps about 5.2 ms and yields through
// the last 1.5 ms.
void Device::UpdateFramePacing() {
    const int64_t frequency = GetPerformanceFrequency();
    const double secondsPerTick = frequency > 0 ? 1.0 / static_cast<double>(frequency) : 0.0;
    const int64_t start = lastFrameStamp_;
    int64_t now = GetPerformanceCounter();
    lastFrameStamp_ = now;
    // The first frame has no previous one to be measured against.
    if (start == 0) return;
    float elapsed = static_cast<float>(static_cast<double>(now - start) * secondsPerTick);
    const float T = targetFrameTime_;
    if (T <= 0.0f) return;
    if (!IsFrameDropped()) {
        while (T > elapsed) {
            const double remaining = static_cast<double>(T) - static_cast<double>(elapsed);
            if (remaining > kPacingYieldSeconds) {
                std::this_thread::sleep_for(
                    std::chrono::duration<double>(remaining - kPacingYieldSeconds));
            } else {
                std::this_thread::yield();
            }
            now = GetPerformanceCounter();
            // The stamp moves along with the wait, so the next frame is measured from the end of
            // this one's wait and not from its start.
            lastFrameStamp_ = now;
            elapsed = static_cast<float>(static_cast<double>(now - start) * secondsPerTick);
        }
        // Overruns of up to 1% are ignored as noise. A 20 ms frame against a 16.7 ms target adds
        // about 3.3 ms. With a dropped-frame limit of 0 no lateness is gathered.
        if (settings_.droppedFrameLimit > 0 && (elapsed - T) / T > 0.01f) lateness_ += elapsed - T;
        droppedInRow_ = 0;
    } else {
        ++droppedInRow_;
        // A dropped frame pays back the time it saved: one taking 5 ms of 16.7 ms lowers the
        // lateness by 11.7 ms. One that overran the target raises it instead.
        lateness_ -= T - elapsed;
        // After the permitted run of drops the remaining lateness is written off, so pacing starts
        // afresh instead of chasing a debt it cannot repay.
        if (droppedInRow_ >= settings_.droppedFrameLimit) {
            droppedInRow_ = 0;
            lateness_ = 0.0f;
        }
    }
}

// Also true when no device exists and when a lost device is ready to be reset, so it does not by
// itself mean that Reset can succeed.
bool Device::IsDeviceLost() const {
    return !device_ || device_->TestCooperativeLevel() != D3D9::kOk;
}

bool Device::NeedsReset() const {
    // Relies on the order of the state constants: those above kDeviceStateReady count as needing a
    // reset, so new states must be placed with this test in mind.
    return device_ && (device_->TestCooperativeLevel() == D3D9::kErrDeviceNotReset ||
                       deviceState_ > kDeviceStateReady);
}

// Returns before releasing anything while the device is still lost, so it can be called repeatedly
// until the device is recoverable. Past that point the surfaces are gone, and after a failed reset
// they stay null until a later one succeeds.
int Device::Reset() {
    if (!device_) return kErrDevice;
    if (device_->TestCooperativeLevel() == D3D9::kErrDeviceLost) return kErrDeviceLost;
    ReleaseWarmupObjects();
    ReleaseSurfaces();
    // The tracker must act before the reset, because Direct3D 9 fails it while resources in the
    // default pool are alive. Its counterpart, OnDeviceReset, runs only once the device works
    // again.
    if (tracker_) tracker_->OnDeviceLost();
    SetupPresentParameters();
    const D3D9::Result r = device_->Reset(params_.get());
    if (r == D3D9::kOk) {
        device_->Clear(0, nullptr, D3D9::kClearTarget, 0xFF000000u, 1.0f, 0);
        ReadSurfaces();
        // A resource that cannot be restored is reported; the reset itself has succeeded.
        const int restored = tracker_ ? tracker_->OnDeviceReset() : 0;
        if (restored != 0)
            DebugPrint(0, "Afx::Device::Reset: restoring resources failed (%d)\n", restored);
        // A reset puts device states back to their defaults, so the cache no longer matches the
        // device.
        InvalidateStateCache();
        deviceState_ = kDeviceStateReady;
        bindState_ = kBindStateAfterReset;
        return kOk;
    }
    // These results leave the device marked for another attempt; other failures are recorded as a
    // failed reset.
    if (r == D3D9::kErrInvalidArg || r == D3D9::kErrDeviceLost) {
        deviceState_ = kDeviceStateResetNeeded;
        return kErrDeviceLost;
    }
    deviceState_ = kDeviceStateResetFailed;
    return r == D3D9::kErrDriverInternal ? kErrResetDevice : kErrDevice;
}

void Device::UpdateStereo() {
    if (!stereoHandle_) return;
}

// Gives up objects obtained from the device before the device itself. The adapter interface, mode
// list and tracker survive, so CreateDevice can follow without a new Init.
void Device::DestroyDevice() {
    ReleaseWarmupObjects();
    ReleaseSurfaces();
    ReleaseObject(device_);
    stereoHandle_ = nullptr;
    stereoActive_ = false;
    deviceState_ = kDeviceStateNone;
}

// Undoes Init as well as CreateDevice, working from the device outwards to the interface that
// created it. It copes with a device that was never created, since null pointers are skipped.
void Device::Term() {
    DestroyDevice();
    modes_.clear();
    ReleaseObject(d3d_);
    if (tracker_) {
        tracker_->Term();
        tracker_.reset();
    }
    stateCache_.reset();
    ClearShaderWarmupList();
}

// A null resource or one of the wrong kind leaves its half of the pair null, so the result may be
// partly or wholly empty. No reference is added here to either shader.
ShaderWarmupPair MakeShaderWarmupPair(Resource* vertexShader, Resource* pixelShader) {
    ShaderWarmupPair pair{nullptr, nullptr};
    // A shader resource holds its device shader as a device object.
    if (vertexShader != nullptr && vertexShader->GetKind() == Resource::kVertexShader)
        pair.vertexShader = static_cast<D3D9::VertexShader*>(
            static_cast<D3D9::Object*>(vertexShader->GetD3DObject()));
    if (pixelShader != nullptr && pixelShader->GetKind() == Resource::kPixelShader)
        pair.pixelShader = static_cast<D3D9::PixelShader*>(
            static_cast<D3D9::Object*>(pixelShader->GetD3DObject()));
    return pair;
}

// Does nothing without a tracker, that is before Init or after Term; such a resource is not
// registered later either.
void Device::AddResource(Resource* resource) {
    if (tracker_) tracker_->Add(resource);
}

}  // namespace Prelk::Afx

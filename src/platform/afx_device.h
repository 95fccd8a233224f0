// The graphics device: creation with its capabilities and display modes, the display settings
// turned into presentation parameters, presenting with frame pacing that can drop frames, reset
// after a loss, the device lock, and (in afx_command_exec.cpp) the playing of recorded command
// lists. Stereo output has no driver here and is always reported inactive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/critical_section.h"

namespace Prelk::D3D9 {
class Direct3D;
class Device;
class Surface;
class VertexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;
struct PresentParameters;
}  // namespace Prelk::D3D9

namespace Prelk::Afx {

class CommandArena;
class Resource;
class ResourceTracker;
struct CommandStateCache;

struct DeviceDesc {
    uint32_t adapter = 0;
    int32_t kind = 0;          // 0 hardware, 1 reference, other values hardware
    uint32_t flags = 0;        // bit 0: create the device multithreaded
    uint32_t shaderMajor = 0;  // required shader version; both 0: no requirement
    uint32_t shaderMinor = 0;
};

// The multisampling modes the options offer (NONE, 2x, 4x, 8x, 16x, C8x, C8xQ, C16x, C16xQ).
constexpr uint32_t kMultiSampleModeCount = 9;
struct MultiSampleMode {
    uint32_t samples;
    uint32_t quality;  // the adapter must report more quality levels than this
};
constexpr MultiSampleMode kMultiSampleModes[kMultiSampleModeCount] = {
    {0, 0}, {2, 0}, {4, 0}, {8, 0}, {16, 0}, {4, 2}, {8, 0}, {4, 4}, {8, 2}};
// Mode 6 (C8xQ) is never offered.
constexpr uint32_t kMultiSampleModeNeverAvailable = 6;

// What the graphics options depend on, probed at Init.
struct DeviceCaps {
    uint32_t notHardware = 0;  // the device type is not the hardware device
    uint32_t vertexShaderMajor = 0;
    uint32_t vertexShaderMinor = 0;
    uint32_t pixelShaderMajor = 0;
    uint32_t pixelShaderMinor = 0;
    uint32_t depthTextures = 0;  // D24S8 depth-stencil textures
    uint32_t alphaToCoverage = 0;
    uint32_t multiSample[kMultiSampleModeCount] = {};  // mode i available
    uint32_t hardwareVertexProcessing = 1;
};

struct DisplaySettings {
    float targetFrameRate = 60.0f;   // 0 or less: no pacing
    uint32_t droppedFrameLimit = 0;  // frames in a row that may be dropped; 0: never drop
    uint32_t presentInterval = 1;    // 0 immediate, 1..4 every n-th vertical blank, more as 1
    uint32_t width = 0;              // back buffer; 0 becomes 1
    uint32_t height = 0;
    float refreshRate = 0.0f;
    uint32_t carried = 0;
    int32_t multiSampleCount = 1;  // 1..16
    uint32_t coverageSamples = 0;  // 0, 8 or 16; not a multiple of 8: 0
    float adjustment = 1.0f;       // 0.8..1.2
    int32_t level = 0;             // 0..100
    uint32_t option = 1;
    uint32_t fullScreen = 1;
};
// Thirteen 32-bit words: the display block of the settings record and of the configuration.
static_assert(sizeof(DisplaySettings) == 13 * 4);

struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    float refreshRate = 0.0f;
    uint32_t reserved = 0;
};

// One pair of shaders drawn once during the shader warm-up (raw device objects, not owned: the
// owner clears the list before it lets the shaders go).
struct ShaderWarmupPair {
    D3D9::VertexShader* vertexShader;
    D3D9::PixelShader* pixelShader;
};

// The pair of the device shaders behind two shader resources; a null resource, or one of the
// wrong kind, gives a null half (the warm-up passes over such a pair).
ShaderWarmupPair MakeShaderWarmupPair(Resource* vertexShader, Resource* pixelShader);

// Called for an opcode-3 command with its header word; the payload starts at word 2.
using CommandCallback = int (*)(const uint32_t* command);

constexpr uint32_t kDeviceStateNone = 0;
constexpr uint32_t kDeviceStateReady = 1;
constexpr uint32_t kDeviceStateResetNeeded = 2;
constexpr uint32_t kDeviceStateResetFailed = 5;
constexpr uint32_t kBindStateNormal = 1;
constexpr uint32_t kBindStateAfterReset = 2;  // from a successful reset to the next present

constexpr uint32_t kShaderWarmupPairsPerFrame = 20;

class Device {
public:
    static Device& GetInstance();

    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    int Init(const DeviceDesc& desc);
    void SetWindow(uintptr_t window) { window_ = window; }
    // True when the device needs a reset afterwards.
    bool SetDisplaySettings(const DisplaySettings& settings);
    const DisplaySettings* GetDisplaySettings() const { return &settings_; }
    void CopyDisplaySettings(DisplaySettings* out) const {
        if (out) *out = settings_;
    }
    int CreateDevice();
    // 1 when presenting failed and the device waits for a reset.
    int Present(float frameTime);
    bool IsDeviceLost() const;
    bool NeedsReset() const;
    int Reset();
    void DestroyDevice();
    void Term();

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }
    // Holds the device lock for a scope: device objects are made and released under it, since
    // the render thread may be executing recorded commands that use them.
    class ScopedLock {
    public:
        ScopedLock() { Device::GetInstance().Lock(); }
        ~ScopedLock() { Device::GetInstance().Unlock(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;
    };

    const DeviceCaps* GetCaps() const { return &caps_; }
    const DisplayMode* GetDesktopMode() const { return &desktopMode_; }
    uint32_t GetDisplayModeCount() const { return static_cast<uint32_t>(modes_.size()); }
    const DisplayMode* GetDisplayMode(uint32_t i) const {
        return i < modes_.size() ? &modes_[i] : nullptr;
    }
    void ChooseDisplayMode(DisplayMode* out, uint32_t width, uint32_t height, float refresh) const;

    D3D9::Direct3D* GetD3D() const { return d3d_; }
    D3D9::Device* GetD3DDevice() const { return device_; }
    D3D9::Surface* GetBackBuffer() const { return backBuffer_; }
    D3D9::Surface* GetDepthStencilSurface() const { return depthStencil_; }
    void GetPresentParameters(D3D9::PresentParameters* out) const;
    uint32_t GetDeviceState() const { return deviceState_; }
    uint32_t GetBindState() const { return bindState_; }
    uint32_t GetDeviceType() const { return deviceType_; }
    uint32_t GetBehaviorFlags() const { return behaviorFlags_; }

    bool IsStereoActive() const { return stereoActive_; }
    // Tests: the stereo state a driver would report (none exists here).
    void SetStereoActiveForTesting(bool on) { stereoActive_ = on; }
    bool GetStereoConvergence(float* out) const {
        if (out) *out = currentConvergence_;
        return stereoActive_;
    }
    bool SetStereoConvergence(float value) {
        requestedConvergence_ = value;
        return stereoActive_;
    }
    bool ResetStereoConvergence() { return SetStereoConvergence(1.5f); }
    // Tests: the convergence last asked for.
    float GetRequestedConvergence() const { return requestedConvergence_; }
    // The stereo value the projection-map shaders read: the current convergence while stereo
    // output is active, else 0.
    float GetStereoValue() const { return stereoActive_ ? currentConvergence_ : 0.0f; }
    // Tests: the convergence a driver would report.
    void SetStereoConvergenceForTesting(float value) { currentConvergence_ = value; }

    // Frame pacing: the frame about to be drawn is dropped while the gathered lateness exceeds
    // one frame time.
    bool IsFrameDropped() const { return lateness_ > latenessBudget_; }
    float GetLateness() const { return lateness_; }
    float GetTargetFrameTime() const { return targetFrameTime_; }
    uint32_t GetDroppedFramesInRow() const { return droppedInRow_; }

    // ---- command execution (afx_command_exec.cpp) ----
    void SetCommandCallback(uint32_t index, CommandCallback callback);
    void ExecuteFrame(CommandArena* arena, bool draw);
    void ExecuteLists(CommandArena* arena);
    void ReleaseLists(CommandArena* arena);
    void UnbindAll();
    // The warm-up list is handed over under the device lock: the boot sets, starts, polls and
    // clears it on the main thread while the render thread draws from it.
    void SetShaderWarmupList(std::vector<ShaderWarmupPair> pairs);
    int32_t StartShaderWarmup();
    bool IsShaderWarmupPending() const;
    void ClearShaderWarmupList();
    uint32_t GetShaderWarmupPosition() const;

    // ---- GPU resources ----
    void AddResource(Resource* resource);
    ResourceTracker* GetResourceTracker() const { return tracker_.get(); }

private:
    friend struct CommandExecutor;

    void ProbeCaps();
    void SetupPresentParameters();
    void UpdateFramePacing();
    void UpdateStereo();
    void ReadSurfaces();
    void ReleaseSurfaces();
    void ReleaseWarmupObjects();
    // Called with the device lock held, inside the frame's scene.
    void RunShaderWarmup();
    void ClearShaderWarmupListLocked();
    void InvalidateStateCache();

    uintptr_t window_ = 0;
    uint32_t adapter_ = 0;
    uint32_t deviceType_ = 1;
    uint32_t behaviorFlags_ = 0;
    D3D9::Direct3D* d3d_ = nullptr;
    D3D9::Device* device_ = nullptr;
    std::unique_ptr<D3D9::PresentParameters> params_;
    uint32_t rawVertexShaderVersion_ = 0;
    uint32_t rawPixelShaderVersion_ = 0;
    uint32_t numSimultaneousRTs_ = 0;
    uint32_t maxSimultaneousTextures_ = 0;
    uint32_t maxStreams_ = 0;
    D3D9::Surface* backBuffer_ = nullptr;
    D3D9::Surface* depthStencil_ = nullptr;

    bool nvapiAvailable_ = false;
    void* stereoHandle_ = nullptr;
    bool stereoActive_ = false;
    float currentConvergence_ = 0.0f;
    float defaultConvergenceApplied_ = 0.0f;
    float requestedConvergence_ = 0.0f;

    D3D9::VertexBuffer* warmupBuffers_[4] = {};
    D3D9::Surface* warmupTargets_[4] = {};
    D3D9::Surface* warmupDepth_ = nullptr;
    D3D9::VertexDeclaration* warmupDeclaration_ = nullptr;
    std::vector<ShaderWarmupPair> warmupList_;
    uint32_t warmupPosition_ = 0;
    bool warmupRunning_ = false;

    uint32_t deviceState_ = kDeviceStateNone;
    uint32_t bindState_ = 0;
    int64_t lastFrameStamp_ = 0;
    float targetFrameTime_ = 1.0f / 60.0f;
    float lateness_ = 0.0f;
    float latenessBudget_ = 1.0f / 60.0f;
    uint32_t droppedInRow_ = 0;

    DeviceCaps caps_;
    DisplaySettings settings_;
    DisplayMode desktopMode_;
    std::vector<DisplayMode> modes_;
    std::unique_ptr<CommandStateCache> stateCache_;
    std::unique_ptr<ResourceTracker> tracker_;
    mutable CriticalSection lock_;

    CommandCallback callbacks_[16] = {};
    const CommandArena* executing_ = nullptr;  // the arena whose object table operands index
};

}  // namespace Prelk::Afx

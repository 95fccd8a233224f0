// The graphics-device stand-in: the adapter object (scripted capabilities, display modes,
// format and multisample answers, device creation outcomes) and the device (real bound state,
// scripted loss and reset outcomes, and a call log of everything it is asked to do).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

#include "shim/d3d9/d3d9_backend.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {

struct FormatAnswer {
    uint32_t usage = 0;
    uint32_t resourceType = kRTypeSurface;
    uint32_t format = kFmtUnknown;
};

struct MultiSampleAnswer {
    uint32_t format = kFmtX8R8G8B8;
    uint32_t samples = 0;
    bool windowed = false;
    uint32_t qualityLevels = 0;
};

// What the machine answers. Tests edit `TestMachine()` before the adapter object is created;
// each adapter object takes a copy when it is created.
struct Machine {
    bool createFails = false;  // Direct3DCreate9 answers null
    Caps halCaps;
    Caps refCaps;
    bool capsFail = false;
    DisplayMode desktop;
    std::vector<DisplayMode> modes;  // the adapter's X8R8G8B8 modes in enumeration order
    std::vector<FormatAnswer> formats;
    std::vector<MultiSampleAnswer> multiSample;
    std::deque<Result> createDeviceResults;  // one taken per CreateDevice; empty: success
    // Devices keep a call log (tests that read it switch it on); the program's machine keeps
    // one only when CallLogRequested().
    bool callLog = CallLogRequested();

    void AllowMultiSample(uint32_t format, uint32_t samples, uint32_t qualityLevels);
};

Machine& TestMachine();
// Back to the default machine: hardware device with shader model 3, hardware vertex
// processing, a 1920 x 1080 60 Hz desktop, a few modes, depth textures, alpha to coverage,
// D24S8 depth buffers and 2, 4 and 8 samples; no call log unless the environment asks for one.
void ResetTestMachine();

// What the adapter tells of itself. The description names what carries the device's calls out.
struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    char deviceName[32] = {};
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
};

// The adapter's description when no backend describes it: the recorder alone.
inline constexpr const char* kRecordingAdapterDescription = "Recording device";

class Direct3D final : public Object {
public:
    explicit Direct3D(const Machine& machine);

    // One adapter, always.
    uint32_t GetAdapterCount() const { return 1; }
    // Adapter 0: the description of the live device's backend (the display's vendor and
    // renderer), else "Recording device".
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out) const;
    // The devices made by this object say when they come and go, so the adapter can describe
    // what draws.
    void DeviceMade(Device* device);
    void DeviceGone(Device* device);

    Machine& GetMachine() { return machine_; }
    Result GetDeviceCaps(uint32_t adapter, uint32_t type, Caps* out) const;
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const;
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) const;
    Result EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index,
                            DisplayMode* out) const;
    Result CheckDeviceFormat(uint32_t adapter, uint32_t type, uint32_t adapterFormat,
                             uint32_t usage, uint32_t resourceType, uint32_t format) const;
    Result CheckDeviceMultiSampleType(uint32_t adapter, uint32_t type, uint32_t format,
                                      bool windowed, uint32_t samples,
                                      uint32_t* qualityLevels) const;
    Result CreateDevice(uint32_t adapter, uint32_t type, uintptr_t window, uint32_t flags,
                        PresentParameters* params, Device** out);

private:
    Machine machine_;
    mutable std::mutex devicesLock_;
    std::vector<Device*> devices_;
};

Direct3D* Direct3DCreate9(uint32_t sdkVersion);

class Device final : public Object {
public:
    Device(Direct3D* d3d, uint32_t type, uint32_t flags, const PresentParameters& params,
           const Caps& caps);
    ~Device() override;

    // ---- scripting and inspection (tests) ----
    CallLog& Log() { return log_; }
    // What TestCooperativeLevel answers: kOk, kErrDeviceLost or kErrDeviceNotReset.
    void SetCooperativeLevel(Result r) { cooperative_ = r; }
    std::deque<Result>& ResetResults() { return resetResults_; }
    std::deque<Result>& PresentResults() { return presentResults_; }
    // What the next creations of vertex declarations, vertex shaders and pixel shaders answer,
    // one taken per call; empty: success. A refused creation makes no object.
    std::deque<Result>& DeclarationResults() { return declarationResults_; }
    std::deque<Result>& VertexShaderResults() { return vertexShaderResults_; }
    std::deque<Result>& PixelShaderResults() { return pixelShaderResults_; }
    // What the next vertex- and index-buffer creations answer, and the next buffer locks, one
    // taken per call; empty: success. A refused creation makes no object, a refused lock hands
    // out no memory.
    std::deque<Result>& BufferResults() { return bufferResults_; }
    std::deque<Result>& BufferLockResults() { return bufferLockResults_; }
    // One scripted buffer-lock answer (kOk when none is queued).
    Result TakeBufferLockResult();
    const PresentParameters& GetCurrentParameters() const { return params_; }
    uint32_t GetBehaviorFlags() const { return flags_; }
    uint32_t GetDeviceType() const { return type_; }
    uint32_t GetRenderStateValue(uint32_t state) const { return renderStates_[state]; }
    uint32_t GetSamplerStateValue(uint32_t sampler, uint32_t state) const {
        return samplerStates_[sampler][state];
    }
    Object* GetBoundTexture(uint32_t stage) const { return textures_[stage]; }
    Surface* GetBoundRenderTarget(uint32_t index) const { return renderTargets_[index]; }
    Surface* GetBoundDepthStencil() const { return depthStencil_; }
    VertexBuffer* GetBoundStream(uint32_t stream) const { return streams_[stream]; }
    Object* GetBoundVertexShader() const { return vertexShader_; }
    Object* GetBoundPixelShader() const { return pixelShader_; }
    const float* GetVertexConstantF(uint32_t reg) const { return vsConstF_[reg].data(); }
    const float* GetPixelConstantF(uint32_t reg) const { return psConstF_[reg].data(); }
    const int32_t* GetVertexConstantB() const { return vsConstB_.data(); }
    const int32_t* GetPixelConstantB() const { return psConstB_.data(); }
    VertexDeclaration* GetBoundDeclaration() const { return declaration_; }
    IndexBuffer* GetBoundIndices() const { return indices_; }
    uint32_t GetStreamOffset(uint32_t stream) const { return streamOffsets_[stream]; }
    uint32_t GetStreamStride(uint32_t stream) const { return streamStrides_[stream]; }
    const Viewport& GetBoundViewport() const { return viewport_; }
    // Bumped by every change of a float or boolean shader constant, so a backend uploads the
    // registers only when they changed.
    uint64_t GetConstantsGeneration() const { return constantsGeneration_; }
    // The backend that carries the calls out, or null (the recorder alone).
    Backend* GetBackend() const { return backend_.get(); }
    // Installs the device's backend and attaches it; on failure the backend is dropped.
    Result AttachBackend(std::unique_ptr<Backend> backend);
    uint32_t GetPresentCount() const { return presentCount_; }
    bool InScene() const { return inScene_; }
    uint32_t NextSerial(ObjectKind kind);
    void ChildCreated(DeviceChild* child);
    void ChildDestroyed(DeviceChild* child);

    // ---- the device's own operations ----
    Result TestCooperativeLevel() const { return cooperative_; }
    // Bytes of texture memory the driver reports free; 0 when it tells nothing (the recorder).
    uint64_t GetAvailableTextureMem() const;
    Result GetDeviceCaps(Caps* out) const;
    Result Reset(PresentParameters* params);
    Result Present(const Rect* src, const Rect* dst, uintptr_t window, const void* dirty);
    Result BeginScene();
    Result EndScene();
    Result Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil);
    Result SetViewport(const Viewport& vp);
    Result GetViewport(Viewport* out) const;
    Result SetRenderState(uint32_t state, uint32_t value);
    Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    // Accepts a Texture, a cube Texture or null.
    Result SetTexture(uint32_t stage, Texture* texture);
    Result SetVertexShader(VertexShader* shader);
    Result SetPixelShader(PixelShader* shader);
    Result SetVertexDeclaration(VertexDeclaration* decl);
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result SetIndices(IndexBuffer* buffer);
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    Result SetClipPlane(uint32_t index, const float* plane);
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count);
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                uint32_t numVertices, uint32_t startIndex, uint32_t count);
    Result DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices, uint32_t stride);
    Result DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                  uint32_t count, const void* indices, uint32_t indexFormat,
                                  const void* vertices, uint32_t stride);
    Result StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                       uint32_t filter);
    Result SetRenderTarget(uint32_t index, Surface* surface);
    Result SetDepthStencilSurface(Surface* surface);
    // Both hand out a new reference.
    Result GetRenderTarget(uint32_t index, Surface** out);
    Result GetDepthStencilSurface(Surface** out);

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         uint32_t format, uint32_t pool, Texture** out);
    Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                             uint32_t pool, Texture** out);
    Result CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** out);
    Result CreateIndexBuffer(uint32_t size, uint32_t usage, uint32_t format, uint32_t pool,
                             IndexBuffer** out);
    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                              uint32_t quality, bool lockable, Surface** out);
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                     uint32_t samples, uint32_t quality, bool discard,
                                     Surface** out);
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out);
    Result CreateVertexShader(const void* bytecode, uint32_t size, VertexShader** out);
    Result CreatePixelShader(const void* bytecode, uint32_t size, PixelShader** out);

private:
    void CreateImplicitSurfaces();
    void DropImplicitSurfaces();
    void UnbindAll();
    void SetDefaultStates();
    template <typename T>
    static void Rebind(T*& slot, T* value);
    static void RebindObject(Object*& slot, Object* value);
    // The scripted answer of the next creation of that kind (taken under the objects lock).
    Result TakeScripted(std::deque<Result>& results);
    void Record(Call call, Result result, std::initializer_list<uint32_t> args, ObjectRef a = {},
                ObjectRef b = {}, std::vector<uint32_t> data = {});

    Direct3D* d3d_;
    uint32_t type_;
    uint32_t flags_;
    PresentParameters params_;
    Caps caps_;
    CallLog log_;
    // Objects are made and released on any thread; the drawing state belongs to the one thread
    // that draws at a time.
    std::mutex objectsLock_;
    Result cooperative_ = kOk;
    std::deque<Result> resetResults_;
    std::deque<Result> presentResults_;
    std::deque<Result> declarationResults_;
    std::deque<Result> vertexShaderResults_;
    std::deque<Result> pixelShaderResults_;
    std::deque<Result> bufferResults_;
    std::deque<Result> bufferLockResults_;
    std::array<uint32_t, 16> serials_{};
    std::set<DeviceChild*> children_;

    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    std::array<uint32_t, kRenderStateCount> renderStates_{};
    std::array<std::array<uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates_{};
    std::array<Object*, kMaxTextureStages> textures_{};
    std::array<VertexBuffer*, kMaxStreams> streams_{};
    std::array<uint32_t, kMaxStreams> streamOffsets_{};
    std::array<uint32_t, kMaxStreams> streamStrides_{};
    IndexBuffer* indices_ = nullptr;
    Object* vertexShader_ = nullptr;
    Object* pixelShader_ = nullptr;
    VertexDeclaration* declaration_ = nullptr;
    std::array<Surface*, kMaxRenderTargets> renderTargets_{};
    Surface* depthStencil_ = nullptr;
    Viewport viewport_;
    std::array<std::array<float, 4>, kMaxVertexConstantsF> vsConstF_{};
    std::array<std::array<float, 4>, kMaxPixelConstantsF> psConstF_{};
    std::array<int32_t, kMaxConstantsB> vsConstB_{};
    std::array<int32_t, kMaxConstantsB> psConstB_{};
    std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes_{};
    bool inScene_ = false;
    uint32_t presentCount_ = 0;
    uint64_t constantsGeneration_ = 0;
    std::unique_ptr<Backend> backend_;
};

}  // namespace Prelk::D3D9

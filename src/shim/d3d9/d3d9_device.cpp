// The adapter object and the device of the graphics-device stand-in.
#include "shim/d3d9/d3d9_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prelk::D3D9 {

namespace {

// The log's argument words are 32-bit integers, so a float goes in as its exact bit pattern rather
// than a rounded number: 1.0f becomes 0x3F800000. The memcpy is the well-defined way to read those
// bits.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The machine a test or a run starts from when nothing has changed it. The reference device gets
// the same caps as the hardware one apart from its device type, and the desktop mode is also one
// of the listed modes, so a lookup of the desktop size finds a match.
Machine DefaultMachine() {
    Machine m;
    Caps hal;
    hal.deviceType = kDevTypeHal;
    hal.devCaps = kDevCapsHwTransformAndLight;
    hal.vertexShaderVersion = VsVersion(3, 0);
    hal.pixelShaderVersion = PsVersion(3, 0);
    hal.numSimultaneousRTs = 4;
    hal.maxSimultaneousTextures = 16;
    hal.maxStreams = 16;
    m.halCaps = hal;
    m.refCaps = hal;
    m.refCaps.deviceType = kDevTypeRef;
    m.desktop = {1920, 1080, 60, kFmtX8R8G8B8};
    m.modes = {{640, 480, 60, kFmtX8R8G8B8},   {800, 600, 60, kFmtX8R8G8B8},
               {1280, 720, 60, kFmtX8R8G8B8},  {1280, 1024, 60, kFmtX8R8G8B8},
               {1920, 1080, 50, kFmtX8R8G8B8}, {1920, 1080, 60, kFmtX8R8G8B8}};
    // CheckDeviceFormat looks for an exact usage, resource type and format triple, so these three
    // entries are the whole set it accepts on a default machine.
    m.formats = {{kUsageDepthStencil, kRTypeTexture, kFmtD24S8},
                 {kUsageDepthStencil, kRTypeSurface, kFmtD24S8},
                 {0, kRTypeSurface, kFmtAlphaToCoverage}};
    // Three sample counts for three formats, each entered once windowed and once full screen by
    // AllowMultiSample, give 18 entries with one quality level apiece.
    for (uint32_t s : {2u, 4u, 8u}) {
        m.AllowMultiSample(kFmtX8R8G8B8, s, 1);
        m.AllowMultiSample(kFmtD24S8, s, 1);
        m.AllowMultiSample(kFmtD16, s, 1);
    }
    return m;
}

// The factory is set by one call and read by CreateDevice, possibly on another thread, so it is
// stored together with the lock that guards it.
struct FactorySlot {
    std::mutex lock;
    BackendFactory factory;
};

FactorySlot& Factory() {
    static FactorySlot* slot = new FactorySlot;  // outlives static destructors that still call in
    return *slot;
}

// The one process-wide machine, built on first use. Direct3DCreate9 copies it into the adapter
// object.
Machine& MachineSlot() {
    static Machine machine = DefaultMachine();
    return machine;
}

// Turns a primitive count into the number of vertices the draw consumes: 2 triangles take 6
// vertices as a list but 4 as a strip or fan. An unknown type gives 0, which the draw calls treat
// as invalid.
uint32_t VertexCount(uint32_t type, uint32_t count) {
    switch (type) {
        case kPrimPointList:
            return count;
        case kPrimLineList:
            return count * 2;
        case kPrimLineStrip:
            return count + 1;
        case kPrimTriangleList:
            return count * 3;
        case kPrimTriangleStrip:
        case kPrimTriangleFan:
            return count + 2;
        default:
            return 0;
    }
}

// Rounds the size up to whole words and zero-fills the tail, so 6 bytes give 2 words with the last
// two bytes zero. A null pointer gives zeroed words of the same count instead of a read.
std::vector<uint32_t> BytesToWords(const void* data, size_t bytes) {
    std::vector<uint32_t> words((bytes + 3) / 4);
    if (data && bytes) std::memcpy(words.data(), data, bytes);
    return words;
}

}  // namespace

// CheckDeviceMultiSampleType compares the windowed flag too, so one allowed combination needs an
// entry for each of its two values.
void Machine::AllowMultiSample(uint32_t format, uint32_t samples, uint32_t qualityLevels) {
    for (bool windowed : {false, true})
        multiSample.push_back({format, samples, windowed, qualityLevels});
}

// Affects devices created from now on; a device that exists keeps the backend it was given. An
// empty factory means new devices run without a backend and just keep state and records.
void SetBackendFactory(BackendFactory factory) {
    std::lock_guard<std::mutex> hold(Factory().lock);
    Factory().factory = std::move(factory);
}

bool HasBackendFactory() {
    std::lock_guard<std::mutex> hold(Factory().lock);
    return static_cast<bool>(Factory().factory);
}

// Changes made through this reference reach adapter objects created afterwards. An existing
// Direct3D holds its own copy, so set the machine up before calling Direct3DCreate9.
Machine& TestMachine() {
    return MachineSlot();
}
void ResetTestMachine() {
    MachineSlot() = DefaultMachine();
}

// A wrong SDK version and a machine told to fail look the same to the caller: both give null.
Direct3D* Direct3DCreate9(uint32_t sdkVersion) {
    if (sdkVersion != kSdkVersion || MachineSlot().createFails) return nullptr;
    return new Direct3D(MachineSlot());
}

// ---- Direct3D ----

Direct3D::Direct3D(const Machine& machine) : Object(ObjectKind::Direct3D, 1), machine_(machine) {}

// Any type other than the reference device is answered with the hardware caps, so an unknown type
// is not an error here.
Result Direct3D::GetDeviceCaps(uint32_t adapter, uint32_t type, Caps* out) const {
    if (!out || adapter != 0) return kErrInvalidCall;
    if (machine_.capsFail) return kErrNotAvailable;
    *out = type == kDevTypeRef ? machine_.refCaps : machine_.halCaps;
    return kOk;
}

Result Direct3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) const {
    if (!out || adapter != 0) return kErrInvalidCall;
    *out = machine_.desktop;
    return kOk;
}

// Counts with the same format test that EnumAdapterModes applies, so every index from 0 up to this
// count minus one finds a mode there.
uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, uint32_t format) const {
    if (adapter != 0) return 0;
    return static_cast<uint32_t>(
        std::count_if(machine_.modes.begin(), machine_.modes.end(),
                      [&](const DisplayMode& m) { return m.format == format; }));
}

Result Direct3D::EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index,
                                  DisplayMode* out) const {
    if (!out || adapter != 0) return kErrInvalidCall;
    for (const DisplayMode& m : machine_.modes) {
        if (m.format != format) continue;
        // The index counts down over matching modes alone. On the default machine, index 2 for
        // kFmtX8R8G8B8 passes 640x480 and 800x600 and returns 1280x720; index 6 runs out of modes
        // and ends in kErrInvalidCall.
        if (index-- == 0) {
            *out = m;
            return kOk;
        }
    }
    return kErrInvalidCall;
}

// The device type and adapter format are ignored; the answer rests on the machine's format list
// alone.
Result Direct3D::CheckDeviceFormat(uint32_t adapter, uint32_t, uint32_t, uint32_t usage,
                                   uint32_t resourceType, uint32_t format) const {
    if (adapter != 0) return kErrInvalidCall;
    for (const FormatAnswer& f : machine_.formats)
        if (f.usage == usage && f.resourceType == resourceType && f.format == format) return kOk;
    return kErrNotAvailable;
}

Result Direct3D::CheckDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t format,
                                            bool windowed, uint32_t samples,
                                            uint32_t* qualityLevels) const {
    if (adapter != 0) return kErrInvalidCall;
    // Zero samples means no multisampling, which is accepted for every format with one quality
    // level and needs no entry in the machine's list.
    if (samples == 0) {
        if (qualityLevels) *qualityLevels = 1;
        return kOk;
    }
    for (const MultiSampleAnswer& a : machine_.multiSample) {
        if (a.format == format && a.samples == samples && a.windowed == windowed) {
            if (qualityLevels) *qualityLevels = a.qualityLevels;
            return kOk;
        }
    }
    // The quality count is written on refusal as well, so a caller that reads it without checking
    // the result sees 0 and not a stale value.
    if (qualityLevels) *qualityLevels = 0;
    return kErrNotAvailable;
}

// Creation runs in a fixed order: a scripted result, then the backend factory, then the device,
// then attaching the backend. Once the arguments pass the first check, a failure at any step
// leaves the caller's pointer null.
Result Direct3D::CreateDevice(uint32_t adapter, uint32_t type, uintptr_t window, uint32_t flags,
                              PresentParameters* params, Device** out) {
    if (!out || !params || adapter != 0) return kErrInvalidCall;
    *out = nullptr;
    // Each call uses up one scripted result. A scripted kOk does not end the call: it lets that
    // creation go on normally, so the queue {kOk, error} makes the second creation fail.
    if (!machine_.createDeviceResults.empty()) {
        Result r = machine_.createDeviceResults.front();
        machine_.createDeviceResults.pop_front();
        if (r != kOk) return r;
    }
    // The window is written back into the caller's parameters, so the factory and the device both
    // see the filled-in value.
    if (params->deviceWindow == 0) params->deviceWindow = window;
    Caps caps;
    GetDeviceCaps(adapter, type, &caps);
    BackendFactory factory;
    {
        // The factory is copied out and run without the lock, so a slow factory does not hold up
        // SetBackendFactory, and one that calls it does not deadlock.
        std::lock_guard<std::mutex> hold(Factory().lock);
        factory = Factory().factory;
    }
    std::unique_ptr<Backend> backend;
    if (factory) {
        backend = factory(*params);
        // An installed factory that returns null fails the creation; the device does not fall back
        // to running without a backend.
        if (!backend) return kErrNotAvailable;
    }
    Device* device = new Device(this, type, flags, *params, caps);
    if (backend) {
        const Result r = device->AttachBackend(std::move(backend));
        if (r != kOk) {
            // AttachBackend has already dropped the backend that failed, so the device's
            // destructor finds none and does not call Detach on something that was never attached.
            device->Release();
            return r;
        }
    }
    *out = device;
    return kOk;
}

// The description comes from the first live device whose backend gives a non-empty one. With no
// such device the fixed recording description is used. Longer text is cut to the size of the field
// by snprintf.
Result Direct3D::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* out) const {
    if (out == nullptr || adapter >= GetAdapterCount()) return kErrInvalidCall;
    *out = AdapterIdentifier{};
    std::string description;
    {
        std::lock_guard<std::mutex> hold(devicesLock_);
        for (Device* device : devices_) {
            if (device->GetBackend() == nullptr) continue;
            description = device->GetBackend()->DescribeAdapter();
            if (!description.empty()) break;
        }
    }
    if (description.empty()) description = kRecordingAdapterDescription;
    std::snprintf(out->description, sizeof out->description, "%s", description.c_str());
    std::snprintf(out->driver, sizeof out->driver, "%s", "prelk");
    std::snprintf(out->deviceName, sizeof out->deviceName, "%s", "\\\\.\\DISPLAY1");
    return kOk;
}

// The list holds plain pointers and takes no reference. The device already holds one on this
// object, so a reference back would keep both alive for good; DeviceGone has to remove the entry
// instead.
void Direct3D::DeviceMade(Device* device) {
    std::lock_guard<std::mutex> hold(devicesLock_);
    devices_.push_back(device);
}

void Direct3D::DeviceGone(Device* device) {
    std::lock_guard<std::mutex> hold(devicesLock_);
    std::erase(devices_, device);
}

// ---- Device ----

uint64_t Device::GetAvailableTextureMem() const {
    return backend_ ? backend_->AvailableTextureMemory() : 0;
}

Device::Device(Direct3D* d3d, uint32_t type, uint32_t flags, const PresentParameters& params,
               const Caps& caps)
    : Object(ObjectKind::Device, 1),
      d3d_(d3d),
      type_(type),
      flags_(flags),
      params_(params),
      caps_(caps) {
    // This reference keeps the adapter object alive as long as the device, even if the caller
    // releases its own first. The destructor gives it back as its last step.
    d3d_->AddRef();
    d3d_->DeviceMade(this);
    log_.SetEnabled(d3d_->GetMachine().callLog);
    // The surfaces and states are in place before CreateDevice attaches a backend, so Attach meets
    // a fully set-up device.
    CreateImplicitSurfaces();
    SetDefaultStates();
}

// The order matters. Bindings and implicit surfaces go while the backend is still there to hear of
// destroyed objects, then it is detached, then the remaining children are orphaned, and last the
// adapter object, which DeviceGone still needs, is released.
Device::~Device() {
    UnbindAll();
    DropImplicitSurfaces();
    if (backend_) backend_->Detach(*this);
    {
        std::lock_guard<std::mutex> hold(objectsLock_);
        // Children still listed here are held by someone else and outlast the device. The lock is
        // held during the loop, so Orphan must not call back into ChildDestroyed, which takes the
        // same non-recursive lock and would also change the set being walked.
        for (DeviceChild* child : children_) child->Orphan();
    }
    backend_.reset();
    d3d_->DeviceGone(this);
    d3d_->Release();
}

// Takes ownership. The backend is stored before Attach runs, so it can be reached through the
// device during the call; if Attach fails it is destroyed and the device has none.
Result Device::AttachBackend(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
    const Result r = backend_ ? backend_->Attach(*this) : kOk;
    if (r != kOk) backend_.reset();
    return r;
}

// Each kind counts by itself from 1, so the first texture and the first surface both get serial 1
// and the kind tells them apart. Reset does not restart the counters, so a serial is not given out
// twice by one device.
uint32_t Device::NextSerial(ObjectKind kind) {
    std::lock_guard<std::mutex> hold(objectsLock_);
    return ++serials_[static_cast<size_t>(kind)];
}
void Device::ChildCreated(DeviceChild* child) {
    std::lock_guard<std::mutex> hold(objectsLock_);
    children_.insert(child);
}
void Device::ChildDestroyed(DeviceChild* child) {
    // The backend is told before the lock is taken, so it may call device methods that need
    // objectsLock_ without deadlocking.
    if (backend_) backend_->ObjectDestroyed(*child);
    std::lock_guard<std::mutex> hold(objectsLock_);
    children_.erase(child);
}

// Builds the back buffer, the optional depth surface and a viewport that covers them, all from
// params_, which must therefore be up to date. Each surface carries the device's own reference
// plus one from being bound.
void Device::CreateImplicitSurfaces() {
    SurfaceDesc desc;
    // A size of zero in the parameters becomes 1, so no empty surface is made.
    desc.width = std::max(1u, params_.backBufferWidth);
    desc.height = std::max(1u, params_.backBufferHeight);
    desc.format = params_.backBufferFormat == kFmtUnknown ? kFmtX8R8G8B8 : params_.backBufferFormat;
    desc.usage = kUsageRenderTarget;
    desc.multiSampleType = params_.multiSampleType;
    desc.multiSampleQuality = params_.multiSampleQuality;
    backBuffer_ = new Surface(this, desc, false);
    Rebind(renderTargets_[0], backBuffer_);
    // The same description is reused with just format and usage changed, so the depth surface
    // matches the back buffer in size and sample count.
    if (params_.enableAutoDepthStencil) {
        desc.format = params_.autoDepthStencilFormat;
        desc.usage = kUsageDepthStencil;
        autoDepth_ = new Surface(this, desc, false);
        Rebind(depthStencil_, autoDepth_);
    }
    viewport_ = {0, 0, desc.width, desc.height, 0.0f, 1.0f};
}

// Gives up the device's own references only. The bindings hold others, which is why the destructor
// and Reset call UnbindAll first.
void Device::DropImplicitSurfaces() {
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    backBuffer_ = autoDepth_ = nullptr;
}

template <typename T>
void Device::Rebind(T*& slot, T* value) {
    // The new object gains its reference before the old one loses its own. Rebinding the object
    // already in the slot would otherwise drop its last reference and destroy it before it is
    // stored again.
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

void Device::RebindObject(Object*& slot, Object* value) {
    Rebind(slot, value);
}

// Releases every reference held through a binding. Stream offsets and strides, render states and
// constants keep their values.
void Device::UnbindAll() {
    for (auto& t : textures_) RebindObject(t, nullptr);
    for (auto& s : streams_) Rebind(s, static_cast<VertexBuffer*>(nullptr));
    for (auto& r : renderTargets_) Rebind(r, static_cast<Surface*>(nullptr));
    Rebind(depthStencil_, static_cast<Surface*>(nullptr));
    Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
    Rebind(declaration_, static_cast<VertexDeclaration*>(nullptr));
    RebindObject(vertexShader_, nullptr);
    RebindObject(pixelShader_, nullptr);
}

// Used by the constructor and by Reset, so a reset device starts with the same states as a new
// one. States not named here are zero. Depth testing starts on only when the device made its own
// depth surface, so params_ must be set first.
void Device::SetDefaultStates() {
    renderStates_.fill(0);
    renderStates_[kRsZEnable] = params_.enableAutoDepthStencil ? 1 : 0;
    renderStates_[kRsFillMode] = 3;
    renderStates_[kRsZWriteEnable] = 1;
    renderStates_[kRsSrcBlend] = 2;
    renderStates_[kRsDestBlend] = 1;
    renderStates_[kRsCullMode] = 3;
    renderStates_[kRsZFunc] = 4;
    renderStates_[kRsAlphaFunc] = 8;
    renderStates_[kRsStencilFail] = renderStates_[kRsStencilZFail] = renderStates_[kRsStencilPass] =
        1;
    renderStates_[kRsStencilFunc] = 8;
    renderStates_[kRsStencilMask] = renderStates_[kRsStencilWriteMask] = 0xFFFFFFFFu;
    renderStates_[kRsColorWriteEnable] = renderStates_[kRsColorWriteEnable1] = 0xF;
    renderStates_[kRsColorWriteEnable2] = renderStates_[kRsColorWriteEnable3] = 0xF;
    renderStates_[kRsBlendOp] = renderStates_[kRsBlendOpAlpha] = 1;
    renderStates_[kRsSrcBlendAlpha] = 2;
    renderStates_[kRsDestBlendAlpha] = 1;
    for (auto& s : samplerStates_) {
        s.fill(0);
        s[kSampAddressU] = s[kSampAddressV] = s[kSampAddressW] = 1;
        s[kSampMagFilter] = s[kSampMinFilter] = kTexfPoint;
        s[kSampMaxAnisotropy] = 1;
    }
}

// Arguments are stored by position and unused words stay 0; a ninth or later argument is dropped.
// Callers pass the final result, so refused calls appear in the log as well.
void Device::Record(Call call, Result result, std::initializer_list<uint32_t> args, ObjectRef a,
                    ObjectRef b, std::vector<uint32_t> data) {
    // CallLog::Add checks this again, but stopping here saves building a record that would be
    // thrown away.
    if (!log_.IsEnabled()) return;
    CallRecord rec;
    rec.call = call;
    rec.result = result;
    size_t i = 0;
    for (uint32_t v : args)
        if (i < 8) rec.args[i++] = v;
    rec.objects[0] = a;
    rec.objects[1] = b;
    rec.data = std::move(data);
    log_.Add(std::move(rec));
}

static ObjectRef RefOf(const Object* o) {
    return o ? o->Ref() : ObjectRef{};
}

Result Device::GetDeviceCaps(Caps* out) const {
    if (!out) return kErrInvalidCall;
    *out = caps_;
    return kOk;
}

// Decides the result first and rebuilds the device only on success. The result can come from a
// script, from the lost state, or from objects the caller still holds.
Result Device::Reset(PresentParameters* params) {
    Result r = kOk;
    if (!params) r = kErrInvalidCall;
    if (r == kOk && !resetResults_.empty()) {
        r = resetResults_.front();
        resetResults_.pop_front();
    }
    // A lost device stays lost even when the script said kOk, because this check comes after the
    // scripted result is taken.
    if (r == kOk && cooperative_ == kErrDeviceLost) r = kErrDeviceLost;
    if (r == kOk) {
        // Resetting drops every binding; what the caller still holds of the default pool (or of the
        // implicit surfaces) makes the reset fail, as on the platform.
        UnbindAll();
        // Taken after UnbindAll and released before DropImplicitSurfaces. Both can destroy
        // children, and ChildDestroyed needs this lock.
        std::lock_guard<std::mutex> hold(objectsLock_);
        for (DeviceChild* child : children_) {
            // With the bindings gone, an implicit surface should have just the device's own
            // reference. A caller still holding the back buffer from GetRenderTarget raises the
            // count to 2 and the reset fails. Other children fail it merely by existing in the
            // default pool.
            const bool implicit = child == backBuffer_ || child == autoDepth_;
            if (implicit ? child->GetRefCount() > 1 : child->GetPool() == kPoolDefault)
                r = kErrInvalidCall;
        }
    }
    if (r == kOk) {
        DropImplicitSurfaces();
        params_ = *params;
        if (params_.deviceWindow == 0) params_.deviceWindow = params->deviceWindow;
        CreateImplicitSurfaces();
        SetDefaultStates();
        cooperative_ = kOk;
        inScene_ = false;
        // The backend is told last, so it sees the new parameters, surfaces and states. If it
        // fails, its result is returned with those already in place.
        if (backend_) r = backend_->Reset(*this, params_);
    } else if (r == kErrDeviceLost) {
        // Remembers the loss, so later Present calls report it until a reset succeeds.
        cooperative_ = kErrDeviceLost;
    }
    if (params)
        Record(Call::Reset, r,
               {params->backBufferWidth, params->backBufferHeight, params->windowed ? 1u : 0u,
                params->multiSampleType, params->multiSampleQuality, params->presentationInterval});
    else
        Record(Call::Reset, r, {});
    return r;
}

Result Device::Present(const Rect*, const Rect*, uintptr_t, const void*) {
    // A scripted result replaces the one from the lost state, in either direction. The backend
    // presents only if the outcome is kOk, and its own result then decides whether the present is
    // counted.
    Result r = cooperative_ == kOk ? kOk : kErrDeviceLost;
    if (!presentResults_.empty()) {
        r = presentResults_.front();
        presentResults_.pop_front();
    }
    if (r == kOk && backend_) r = backend_->Present(*this);
    if (r == kOk) ++presentCount_;
    Record(Call::Present, r, {});
    return r;
}

Result Device::BeginScene() {
    // Scenes do not nest: a second BeginScene is refused and the first scene stays open.
    Result r = inScene_ ? kErrInvalidCall : kOk;
    if (r == kOk) inScene_ = true;
    if (r == kOk && backend_) backend_->BeginScene(*this);
    Record(Call::BeginScene, r, {});
    return r;
}

Result Device::EndScene() {
    Result r = inScene_ ? kOk : kErrInvalidCall;
    inScene_ = false;
    if (r == kOk && backend_) backend_->EndScene(*this);
    Record(Call::EndScene, r, {});
    return r;
}

Result Device::Clear(uint32_t rectCount, const Rect* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil) {
    // A rectangle count needs a rectangle array, and at least one flag must be set. The log keeps
    // the number of rectangles, not their coordinates, and stores the depth as float bits.
    Result r = (rectCount && !rects) || flags == 0 ? kErrInvalidCall : kOk;
    if (r == kOk && backend_) backend_->Clear(*this, rectCount, rects, flags, color, z, stencil);
    Record(Call::Clear, r, {rectCount, flags, color, FloatBits(z), stencil});
    return r;
}

Result Device::SetViewport(const Viewport& vp) {
    viewport_ = vp;
    Record(Call::SetViewport, kOk,
           {vp.x, vp.y, vp.width, vp.height, FloatBits(vp.minZ), FloatBits(vp.maxZ)});
    return kOk;
}

Result Device::GetViewport(Viewport* out) const {
    if (!out) return kErrInvalidCall;
    *out = viewport_;
    return kOk;
}

Result Device::SetRenderState(uint32_t state, uint32_t value) {
    // The bound protects the state array. An out-of-range state is recorded with its error and
    // changes nothing.
    Result r = state < kRenderStateCount ? kOk : kErrInvalidCall;
    if (r == kOk) renderStates_[state] = value;
    Record(Call::SetRenderState, r, {state, value});
    return r;
}

Result Device::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    Result r = sampler < kMaxSamplers && state < kSamplerStateCount ? kOk : kErrInvalidCall;
    if (r == kOk) samplerStates_[sampler][state] = value;
    Record(Call::SetSamplerState, r, {sampler, state, value});
    return r;
}

Result Device::SetTexture(uint32_t stage, Texture* texture) {
    // Passing null for the texture is valid and clears the stage. A refused stage still logs the
    // texture that was passed.
    Result r = stage < kMaxTextureStages ? kOk : kErrInvalidCall;
    if (r == kOk) RebindObject(textures_[stage], texture);
    Record(Call::SetTexture, r, {stage}, RefOf(texture));
    return r;
}

Result Device::SetVertexShader(VertexShader* shader) {
    RebindObject(vertexShader_, shader);
    Record(Call::SetVertexShader, kOk, {}, RefOf(shader));
    return kOk;
}

Result Device::SetPixelShader(PixelShader* shader) {
    RebindObject(pixelShader_, shader);
    Record(Call::SetPixelShader, kOk, {}, RefOf(shader));
    return kOk;
}

Result Device::SetVertexDeclaration(VertexDeclaration* decl) {
    Rebind(declaration_, decl);
    Record(Call::SetVertexDeclaration, kOk, {}, RefOf(decl));
    return kOk;
}

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                               uint32_t stride) {
    // Buffer, offset and stride change together or not at all, so a refused stream keeps its old
    // set complete.
    Result r = stream < kMaxStreams ? kOk : kErrInvalidCall;
    if (r == kOk) {
        Rebind(streams_[stream], buffer);
        streamOffsets_[stream] = offset;
        streamStrides_[stream] = stride;
    }
    Record(Call::SetStreamSource, r, {stream, offset, stride}, RefOf(buffer));
    return r;
}

Result Device::SetIndices(IndexBuffer* buffer) {
    Rebind(indices_, buffer);
    Record(Call::SetIndices, kOk, {}, RefOf(buffer));
    return kOk;
}

Result Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    // Comparing count with the space left after start avoids a wrapping sum: start 4 with count
    // 0xFFFFFFFE would add up to 2 and look valid.
    Result r = data && start <= kMaxVertexConstantsF && count <= kMaxVertexConstantsF - start
                   ? kOk
                   : kErrInvalidCall;
    if (r == kOk) {
        // A register is four floats, 16 bytes, so start 4 with count 2 copies 32 bytes into
        // registers 4 and 5.
        std::memcpy(vsConstF_[start].data(), data, size_t(count) * 16);
        // All four constant setters share this counter and raise it on each accepted upload, even
        // one that repeats the same values. A changed number therefore means constants were
        // written, not that they differ.
        ++constantsGeneration_;
    }
    Record(Call::SetVertexShaderConstantF, r, {start, count}, {}, {},
           log_.IsEnabled() && data ? BytesToWords(data, size_t(count) * 16)
                                    : std::vector<uint32_t>{});
    return r;
}

Result Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    Result r = data && start <= kMaxPixelConstantsF && count <= kMaxPixelConstantsF - start
                   ? kOk
                   : kErrInvalidCall;
    if (r == kOk) {
        std::memcpy(psConstF_[start].data(), data, size_t(count) * 16);
        ++constantsGeneration_;
    }
    Record(Call::SetPixelShaderConstantF, r, {start, count}, {}, {},
           log_.IsEnabled() && data ? BytesToWords(data, size_t(count) * 16)
                                    : std::vector<uint32_t>{});
    return r;
}

Result Device::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    Result r =
        data && start <= kMaxConstantsB && count <= kMaxConstantsB - start ? kOk : kErrInvalidCall;
    if (r == kOk) {
        // Each boolean takes a full 32-bit word and is copied as given, so a value of 5 stays 5
        // and is not turned into 1.
        std::memcpy(&vsConstB_[start], data, size_t(count) * 4);
        ++constantsGeneration_;
    }
    Record(
        Call::SetVertexShaderConstantB, r, {start, count}, {}, {},
        log_.IsEnabled() && data ? BytesToWords(data, size_t(count) * 4) : std::vector<uint32_t>{});
    return r;
}

Result Device::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
    Result r =
        data && start <= kMaxConstantsB && count <= kMaxConstantsB - start ? kOk : kErrInvalidCall;
    if (r == kOk) {
        std::memcpy(&psConstB_[start], data, size_t(count) * 4);
        ++constantsGeneration_;
    }
    Record(
        Call::SetPixelShaderConstantB, r, {start, count}, {}, {},
        log_.IsEnabled() && data ? BytesToWords(data, size_t(count) * 4) : std::vector<uint32_t>{});
    return r;
}

Result Device::SetClipPlane(uint32_t index, const float* plane) {
    Result r = plane && index < kMaxClipPlanes ? kOk : kErrInvalidCall;
    // A plane is four floats, 16 bytes.
    if (r == kOk) std::memcpy(clipPlanes_[index].data(), plane, 16);
    Record(Call::SetClipPlane, r, {index}, {}, {},
           log_.IsEnabled() && plane ? BytesToWords(plane, 16) : std::vector<uint32_t>{});
    return r;
}

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
    // A draw needs an open scene and a primitive type that yields vertices. A refused draw is
    // recorded but does not reach the backend.
    Result r = inScene_ && VertexCount(type, count) ? kOk : kErrInvalidCall;
    if (r == kOk && backend_) {
        DrawCall draw;
        draw.primitive = type;
        draw.primitiveCount = count;
        draw.vertexCount = VertexCount(type, count);
        draw.startVertex = startVertex;
        backend_->Draw(*this, draw);
    }
    Record(Call::DrawPrimitive, r, {type, startVertex, count});
    return r;
}

// Besides the checks of DrawPrimitive, an index buffer must be bound, since its format is read for
// the backend.
Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                    uint32_t numVertices, uint32_t startIndex, uint32_t count) {
    Result r = inScene_ && VertexCount(type, count) && indices_ ? kOk : kErrInvalidCall;
    if (r == kOk && backend_) {
        DrawCall draw;
        draw.primitive = type;
        draw.primitiveCount = count;
        draw.vertexCount = VertexCount(type, count);
        draw.indexed = true;
        draw.baseVertex = baseVertex;
        draw.minIndex = minIndex;
        draw.numVertices = numVertices;
        draw.startIndex = startIndex;
        draw.indexFormat = indices_->GetFormat();
        backend_->Draw(*this, draw);
    }
    // The base vertex is signed but stored as a raw word, so -1 appears in the record as
    // 0xFFFFFFFF.
    Record(Call::DrawIndexedPrimitive, r,
           {type, static_cast<uint32_t>(baseVertex), minIndex, numVertices, startIndex, count});
    return r;
}

Result Device::DrawPrimitiveUP(uint32_t type, uint32_t count, const void* vertices,
                               uint32_t stride) {
    const uint32_t n = VertexCount(type, count);
    Result r = inScene_ && n && vertices ? kOk : kErrInvalidCall;
    if (r == kOk && backend_) {
        DrawCall draw;
        draw.primitive = type;
        draw.primitiveCount = count;
        draw.vertexCount = n;
        draw.vertices = vertices;
        draw.vertexStride = stride;
        backend_->Draw(*this, draw);
    }
    // The vertices are copied into the record because the caller may reuse its memory after the
    // call. Two triangles as a list with a stride of 20 give 6 * 20 = 120 bytes, or 30 words.
    Record(Call::DrawPrimitiveUP, r, {type, count, stride}, {}, {},
           log_.IsEnabled() && r == kOk ? BytesToWords(vertices, size_t(n) * stride)
                                        : std::vector<uint32_t>{});
    // Drawing from user memory leaves stream 0 unbound, as on the platform.
    if (r == kOk) Rebind(streams_[0], static_cast<VertexBuffer*>(nullptr));
    return r;
}

Result Device::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t count, const void* indices, uint32_t indexFormat,
                                      const void* vertices, uint32_t stride) {
    const uint32_t n = VertexCount(type, count);
    Result r = inScene_ && n && indices && vertices ? kOk : kErrInvalidCall;
    if (r == kOk && backend_) {
        DrawCall draw;
        draw.primitive = type;
        draw.primitiveCount = count;
        draw.vertexCount = n;
        draw.indexed = true;
        draw.minIndex = minIndex;
        draw.numVertices = numVertices;
        draw.vertices = vertices;
        draw.vertexStride = stride;
        draw.indices = indices;
        draw.indexFormat = indexFormat;
        backend_->Draw(*this, draw);
    }
    std::vector<uint32_t> data;
    if (log_.IsEnabled() && r == kOk) {
        // Indices are widened to one word each whatever their size, and any format other than
        // kFmtIndex32 is read as 16-bit. The memcpy copes with caller memory that is not aligned.
        for (uint32_t i = 0; i < n; ++i) {
            if (indexFormat == kFmtIndex32) {
                uint32_t v;
                std::memcpy(&v, static_cast<const uint8_t*>(indices) + 4 * i, 4);
                data.push_back(v);
            } else {
                uint16_t v;
                std::memcpy(&v, static_cast<const uint8_t*>(indices) + 2 * i, 2);
                data.push_back(v);
            }
        }
        // Vertex words follow the index words. With 6 indices, 4 vertices and a stride of 20, the
        // data is 6 + 20 = 26 words; the last argument, n, tells a reader where the indices end.
        std::vector<uint32_t> verts = BytesToWords(vertices, size_t(numVertices) * stride);
        data.insert(data.end(), verts.begin(), verts.end());
    }
    Record(Call::DrawIndexedPrimitiveUP, r,
           {type, minIndex, numVertices, count, indexFormat, stride, n}, {}, {}, std::move(data));
    // Drawing from user memory with indices also clears the index buffer, so the next
    // DrawIndexedPrimitive needs SetIndices first.
    if (r == kOk) {
        Rebind(streams_[0], static_cast<VertexBuffer*>(nullptr));
        Rebind(indices_, static_cast<IndexBuffer*>(nullptr));
    }
    return r;
}

Result Device::StretchRect(Surface* src, const Rect* srcRect, Surface* dst, const Rect* dstRect,
                           uint32_t filter) {
    // A surface cannot be copied onto itself, even between separate rectangles.
    Result r = src && dst && src != dst ? kOk : kErrInvalidCall;
    if (r == kOk && backend_) backend_->StretchRect(*this, src, srcRect, dst, dstRect, filter);
    std::vector<uint32_t> data;
    if (log_.IsEnabled()) {
        // The source rectangle comes first and a null one adds nothing, so the data has 0, 4 or 8
        // words. The two flags in the arguments say which are present: flags 0 and 1 with 4 words
        // mean a destination rectangle only.
        for (const Rect* rc : {srcRect, dstRect}) {
            if (!rc) continue;
            data.push_back(static_cast<uint32_t>(rc->left));
            data.push_back(static_cast<uint32_t>(rc->top));
            data.push_back(static_cast<uint32_t>(rc->right));
            data.push_back(static_cast<uint32_t>(rc->bottom));
        }
    }
    Record(Call::StretchRect, r, {filter, srcRect ? 1u : 0u, dstRect ? 1u : 0u}, RefOf(src),
           RefOf(dst), std::move(data));
    return r;
}

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
    // The index must be within both the reported caps and the array. Target 0 cannot be cleared
    // with null, while the others can.
    Result r =
        index < caps_.numSimultaneousRTs && index < kMaxRenderTargets && (surface || index != 0)
            ? kOk
            : kErrInvalidCall;
    if (r == kOk) Rebind(renderTargets_[index], surface);
    Record(Call::SetRenderTarget, r, {index}, RefOf(surface));
    return r;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
    Rebind(depthStencil_, surface);
    Record(Call::SetDepthStencilSurface, kOk, {}, RefOf(surface));
    return kOk;
}

// The caller receives its own reference and must release it; one kept too long on the back buffer
// makes Reset fail. An empty slot gives null and kErrNotAvailable.
Result Device::GetRenderTarget(uint32_t index, Surface** out) {
    if (!out || index >= kMaxRenderTargets) return kErrInvalidCall;
    *out = renderTargets_[index];
    if (!*out) return kErrNotAvailable;
    (*out)->AddRef();
    return kOk;
}

Result Device::GetDepthStencilSurface(Surface** out) {
    if (!out) return kErrInvalidCall;
    *out = depthStencil_;
    if (!*out) return kErrNotAvailable;
    (*out)->AddRef();
    return kOk;
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, Texture** out) {
    // In the creation methods, bad arguments return at once with no record and leave the output
    // pointer untouched. A refusal by the backend or a script is recorded and sets it to null.
    if (!out || width == 0 || height == 0) return kErrInvalidCall;
    if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != kPoolDefault)
        return kErrInvalidCall;
    // Zero asks for the full mip chain, down to 1x1. For 256x64 the larger side halves eight
    // times, giving 9 levels; the log shows this number and not the 0 passed in.
    if (levels == 0) {
        levels = 1;
        for (uint32_t s = std::max(width, height); s > 1; s >>= 1) ++levels;
    }
    // The backend is asked before the object exists, so a refusal leaves nothing to undo.
    if (backend_) {
        if (const Result refused = backend_->CheckTexture(width, height, format, usage);
            refused != kOk) {
            *out = nullptr;
            Record(Call::CreateTexture, refused, {width, height, levels, usage, format, pool});
            return refused;
        }
    }
    *out = new Texture(this, width, height, levels, usage, format, pool, false);
    Record(Call::CreateTexture, kOk, {width, height, levels, usage, format, pool}, RefOf(*out));
    return kOk;
}

Result Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                 uint32_t pool, Texture** out) {
    if (!out || edge == 0) return kErrInvalidCall;
    // The faces are square, so the edge alone sets the chain: an edge of 128 gives 8 levels.
    if (levels == 0) {
        levels = 1;
        for (uint32_t s = edge; s > 1; s >>= 1) ++levels;
    }
    if (backend_) {
        if (const Result refused = backend_->CheckTexture(edge, edge, format, usage);
            refused != kOk) {
            *out = nullptr;
            Record(Call::CreateCubeTexture, refused, {edge, levels, usage, format, pool});
            return refused;
        }
    }
    *out = new Texture(this, edge, edge, levels, usage, format, pool, true);
    Record(Call::CreateCubeTexture, kOk, {edge, levels, usage, format, pool}, RefOf(*out));
    return kOk;
}

// Lock results have a queue of their own, apart from the one that buffer creation uses.
Result Device::TakeBufferLockResult() {
    return TakeScripted(bufferLockResults_);
}

Result Device::CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                                  VertexBuffer** out) {
    if (!out || size == 0) return kErrInvalidCall;
    // Vertex and index buffers draw from the same queue, in the order they are created. To fail an
    // index buffer made after one vertex buffer, the script needs kOk first and the error second.
    if (const Result scripted = TakeScripted(bufferResults_); scripted != kOk) {
        *out = nullptr;
        Record(Call::CreateVertexBuffer, scripted, {size, usage, fvf, pool});
        return scripted;
    }
    *out = new VertexBuffer(this, size, usage, fvf, pool);
    Record(Call::CreateVertexBuffer, kOk, {size, usage, fvf, pool}, RefOf(*out));
    return kOk;
}

Result Device::CreateIndexBuffer(uint32_t size, uint32_t usage, uint32_t format, uint32_t pool,
                                 IndexBuffer** out) {
    if (!out || size == 0 || (format != kFmtIndex16 && format != kFmtIndex32))
        return kErrInvalidCall;
    if (const Result scripted = TakeScripted(bufferResults_); scripted != kOk) {
        *out = nullptr;
        Record(Call::CreateIndexBuffer, scripted, {size, usage, format, pool});
        return scripted;
    }
    *out = new IndexBuffer(this, size, usage, format, pool);
    Record(Call::CreateIndexBuffer, kOk, {size, usage, format, pool}, RefOf(*out));
    return kOk;
}

Result Device::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                  uint32_t samples, uint32_t quality, bool lockable,
                                  Surface** out) {
    if (!out || width == 0 || height == 0) return kErrInvalidCall;
    if (backend_) {
        if (const Result refused = backend_->CheckTexture(width, height, format,
                                                          kUsageRenderTarget);
            refused != kOk) {
            *out = nullptr;
            Record(Call::CreateRenderTarget, refused, {width, height, format, samples, quality});
            return refused;
        }
    }
    SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = kUsageRenderTarget;
    desc.multiSampleType = samples;
    desc.multiSampleQuality = quality;
    *out = new Surface(this, desc, lockable);
    Record(Call::CreateRenderTarget, kOk, {width, height, format, samples, quality}, RefOf(*out));
    return kOk;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                         uint32_t samples, uint32_t quality, bool, Surface** out) {
    if (!out || width == 0 || height == 0) return kErrInvalidCall;
    // No backend check here, unlike CreateRenderTarget; the unnamed bool has no effect and the
    // surface is made non-lockable.
    SurfaceDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.usage = kUsageDepthStencil;
    desc.multiSampleType = samples;
    desc.multiSampleQuality = quality;
    *out = new Surface(this, desc, false);
    Record(Call::CreateDepthStencilSurface, kOk, {width, height, format, samples, quality},
           RefOf(*out));
    return kOk;
}

// Takes the next scripted result, or kOk once the queue is empty, so an unscripted device
// succeeds. The lock matters because resources may be created on several threads at once; callers
// must not already hold it.
Result Device::TakeScripted(std::deque<Result>& results) {
    std::lock_guard<std::mutex> hold(objectsLock_);
    if (results.empty()) return kOk;
    const Result r = results.front();
    results.pop_front();
    return r;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
    if (!out || !elements) return kErrInvalidCall;
    std::vector<VertexElement> list;
    // The list ends at an element whose stream is 0xFF, which is not stored. Up to 64 elements are
    // accepted; a 65th before the end mark fails the call, which also bounds the read when the
    // mark is absent.
    for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
        if (list.size() >= 64) return kErrInvalidCall;
        list.push_back(*e);
    }
    const uint32_t n = static_cast<uint32_t>(list.size());
    // Each element travels in the log as one word: offset | usage << 16 | type << 24, with the
    // usage index in bits 12-15 of the offset's half (offsets stay below 4096).
    std::vector<uint32_t> words;
    // For example, offset 12, usage index 1, usage 5 and type 1 pack to 0x0105100C. The stream
    // number is not part of the word.
    for (const VertexElement& e : list)
        words.push_back((e.offset & 0xFFFu) | (e.usageIndex & 0xFu) << 12 |
                        uint32_t(e.usage) << 16 | uint32_t(e.type) << 24);
    // The words are built before this point so that a scripted failure also logs the layout that
    // was asked for.
    if (const Result scripted = TakeScripted(declarationResults_); scripted != kOk) {
        *out = nullptr;
        Record(Call::CreateVertexDeclaration, scripted, {n}, {}, {}, std::move(words));
        return scripted;
    }
    *out = new VertexDeclaration(this, std::move(list));
    Record(Call::CreateVertexDeclaration, kOk, {n}, RefOf(*out), {}, std::move(words));
    return kOk;
}

Result Device::CreateVertexShader(const void* bytecode, uint32_t size, VertexShader** out) {
    if (!out || !bytecode) return kErrInvalidCall;
    if (const Result scripted = TakeScripted(vertexShaderResults_); scripted != kOk) {
        *out = nullptr;
        Record(Call::CreateVertexShader, scripted, {size});
        return scripted;
    }
    // The size is in bytes. The shader gets its own copy of the bytecode, so the caller may free
    // its buffer after the call.
    const auto* b = static_cast<const uint8_t*>(bytecode);
    *out = new VertexShader(this, std::vector<uint8_t>(b, b + size));
    Record(Call::CreateVertexShader, kOk, {size}, RefOf(*out));
    return kOk;
}

Result Device::CreatePixelShader(const void* bytecode, uint32_t size, PixelShader** out) {
    if (!out || !bytecode) return kErrInvalidCall;
    // Pixel shaders have a separate queue from vertex shaders, so a test can fail one kind without
    // counting creations of the other.
    if (const Result scripted = TakeScripted(pixelShaderResults_); scripted != kOk) {
        *out = nullptr;
        Record(Call::CreatePixelShader, scripted, {size});
        return scripted;
    }
    const auto* b = static_cast<const uint8_t*>(bytecode);
    *out = new PixelShader(this, std::vector<uint8_t>(b, b + size));
    Record(Call::CreatePixelShader, kOk, {size}, RefOf(*out));
    return kOk;
}

}  // namespace Prelk::D3D9

// The call log of the graphics-device stand-in: one record per device call that changes what
// would be drawn (states, samplers, textures, shaders, constants, draws, clears, viewports,
// copies, binds, scene and present calls, resets, creations), and a decoder that turns the
// records into short text lines for golden-log tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "shim/d3d9/d3d9_types.h"

namespace Prelk::D3D9 {

enum class Call : uint8_t {
    SetRenderState,
    SetSamplerState,
    SetTexture,
    SetVertexShader,
    SetPixelShader,
    SetVertexDeclaration,
    SetStreamSource,
    SetIndices,
    SetVertexShaderConstantF,
    SetVertexShaderConstantB,
    SetPixelShaderConstantF,
    SetPixelShaderConstantB,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    DrawIndexedPrimitiveUP,
    Clear,
    SetViewport,
    StretchRect,
    SetRenderTarget,
    SetDepthStencilSurface,
    SetClipPlane,
    BeginScene,
    EndScene,
    Present,
    Reset,
    CreateTexture,
    CreateCubeTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateRenderTarget,
    CreateDepthStencilSurface,
    CreateVertexDeclaration,
    CreateVertexShader,
    CreatePixelShader,
};

// Kinds of device objects; the decoder names an object by kind prefix and serial ("tex2").
enum class ObjectKind : uint8_t {
    None,
    Surface,
    Texture,
    CubeTexture,
    VertexBuffer,
    IndexBuffer,
    VertexDeclaration,
    VertexShader,
    PixelShader,
    Direct3D,
    Device,
};

struct ObjectRef {
    ObjectKind kind = ObjectKind::None;
    uint32_t serial = 0;
};

std::string ObjectName(ObjectRef ref);

struct CallRecord {
    Call call{};
    Result result = kOk;
    uint32_t args[8] = {};
    ObjectRef objects[2] = {};
    std::vector<uint32_t> data;  // constants, vertices, indices or rectangles, as raw words
};

// Calls come from every thread that uses the device (the render thread draws while the main
// and file threads create resources), so records are added under a lock. A program keeps no log
// unless asked for (CallLogRequested); tests that read it switch it on through the test machine.
class CallLog {
public:
    void Add(CallRecord record) {
        if (!IsEnabled()) return;
        std::lock_guard<std::mutex> hold(lock_);
        records_.push_back(std::move(record));
    }
    // For reading while no other thread uses the device.
    const std::vector<CallRecord>& Records() const { return records_; }
    // The records so far, leaving the log empty: for reading while other threads use the device.
    std::vector<CallRecord> Take() {
        std::lock_guard<std::mutex> hold(lock_);
        std::vector<CallRecord> taken;
        taken.swap(records_);
        return taken;
    }
    void Clear() {
        std::lock_guard<std::mutex> hold(lock_);
        records_.clear();
        records_.shrink_to_fit();
    }
    void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool IsEnabled() const { return enabled_.load(std::memory_order_relaxed); }

private:
    std::mutex lock_;
    std::vector<CallRecord> records_;
    std::atomic<bool> enabled_{false};
};

// True when the environment asks for the stand-ins' call logs (PRELK_CALL_LOG=1): a run that
// wants its device calls inspected. Everything else keeps no log, so a long run stays flat.
bool CallLogRequested();

// One text line per record, for example "SetRenderState ZENABLE 1", "SetSamplerState 0
// MINFILTER 3", "SetTexture 2 tex1", "DrawPrimitive TRIANGLELIST 0 2",
// "SetVertexShaderConstantF 4 1 (1,2,3,4)", "Clear 0 1 ff000000 1 0".
std::string DecodeCall(const CallRecord& record);
std::vector<std::string> DecodeCallLog(const CallLog& log);

const char* RenderStateName(uint32_t state);
const char* SamplerStateName(uint32_t state);
const char* PrimitiveTypeName(uint32_t type);

}  // namespace Prelk::D3D9

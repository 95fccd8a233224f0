// Playing recorded command lists on the graphics device, the redundant-state filter, the
// release of dropped frames and the shader warm-up.
#include "platform/afx_command_exec.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/afx_device.h"
#include "platform/afx_device_resource.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Afx {

namespace {

float Float(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// float × 255 truncated toward zero, low 8 bits.
uint32_t Channel(uint32_t bits) {
    // Values above 1 wrap and are not clamped: 2.0 gives 510, whose low byte is 254, and 0.5 gives
    // 127.
    const float v = Float(bits) * 255.0f;
    // Converting a float outside the int32_t range is undefined in C++, so infinities, NaN and
    // values that large give 0 before the cast.
    if (!std::isfinite(v) || v >= 2147483647.0f || v <= -2147483648.0f) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFF;
}

// Number of vertices that a count of primitives reads: 2 triangles take 6 as a list and 4 as a
// strip. The arithmetic is 64 bits wide so that a large count from the stream does not wrap before
// Data compares it with the arena.
uint64_t VertexCount(uint32_t type, uint32_t count) {
    switch (type) {
        case D3D9::kPrimPointList:
            return count;
        case D3D9::kPrimLineList:
            return uint64_t(count) * 2;
        case D3D9::kPrimLineStrip:
            return uint64_t(count) + 1;
        case D3D9::kPrimTriangleList:
            return uint64_t(count) * 3;
        case D3D9::kPrimTriangleStrip:
        case D3D9::kPrimTriangleFan:
            return uint64_t(count) + 2;
        default:
            return 0;
    }
}

// A table is needed because Direct3D 9 does not number the first of these states next to the other
// three.
constexpr uint32_t kColorWriteStates[4] = {D3D9::kRsColorWriteEnable, D3D9::kRsColorWriteEnable1,
                                           D3D9::kRsColorWriteEnable2, D3D9::kRsColorWriteEnable3};

}  // namespace

// The handlers for each opcode and the walk that feeds them. All members are static: state lives
// in the Device, and a handler finds the arena being played through executing_. A handler receives
// a pointer to the command's header, so cmd[1] is its first operand.
struct CommandExecutor {
    using C = const uint32_t*;
    using Cache = CommandStateCache;

    static D3D9::Device& Dev(Device& d) { return *d.device_; }
    static uintptr_t* Words(Device& d) { return d.stateCache_->words; }

    // Looks the index up in the table of the arena being walked. Outside Walk there is none, and
    // the result is null.
    static const void* Object(Device& d, uint32_t index) {
        return d.executing_ ? d.executing_->GetObject(index) : nullptr;
    }
    // Valid only for commands recorded with a Resource. Commands recorded with a bare Direct3D
    // object must use Raw, because this cast checks nothing.
    static Resource* Res(Device& d, uint32_t index) {
        return static_cast<Resource*>(const_cast<void*>(Object(d, index)));
    }
    // Data a command refers to, or null when it does not lie inside the arena's words.
    static const void* Data(Device& d, C cmd, uint32_t operand, uint64_t bytes) {
        const CommandArena* a = d.executing_;
        if (!a) return nullptr;
        const uint32_t* base = a->GetWords();
        const uint32_t* end = a->GetWritePointer();
        // The operand is a signed word offset from the command's header: a draw at word 10 with
        // offset -9 refers to word 1. Widening to 64 bits keeps the sum from wrapping.
        const int64_t offset = static_cast<int32_t>(cmd[operand]);
        const int64_t at = (cmd - base) + offset;
        if (at < 0 || at > end - base) return nullptr;
        // The remaining space is counted up to the write pointer, not up to the capacity, so words
        // that were never written are not read as data.
        if (bytes > uint64_t(end - base - at) * 4) return nullptr;
        return base + at;
    }

    // ---- executors ----
    static int Nothing(Device&, C) { return 0; }

    static int Callback(Device& d, C cmd) {
        // The callback gets the whole command, header included, and finds its payload from cmd[2]
        // on.
        if (cmd[1] < kCommandCallbackCount && d.callbacks_[cmd[1]]) d.callbacks_[cmd[1]](cmd);
        // The callback may change any state behind the filter's back.
        d.InvalidateStateCache();
        return 0;
    }

    static int SetRenderTarget(Device& d, C cmd) {
        Resource* r = Res(d, cmd[2]);
        // Index 0 means unbind this target. A nonzero index that finds no object is a different
        // case, and the command is skipped.
        if (cmd[2] != 0 && !r) return 0;
        // The reference is dropped before the target index is checked, so a command that is not
        // applied still gives it back.
        if (r) r->Release();
        if (cmd[1] >= kCommandTargetCount) return 0;
        Dev(d).SetRenderTarget(cmd[1],
                               r ? static_cast<D3D9::Surface*>(r->GetD3DObject()) : nullptr);
        return 0;
    }

    static int SetDepthStencil(Device& d, C cmd) {
        Resource* r = Res(d, cmd[1]);
        if (cmd[1] != 0 && !r) return 0;
        if (r) r->Release();
        Dev(d).SetDepthStencilSurface(r ? static_cast<D3D9::Surface*>(r->GetD3DObject()) : nullptr);
        return 0;
    }

    static int RestoreBackBuffer(Device& d, C) {
        // Only target 0 is restored; higher targets stay as the lists left them.
        Dev(d).SetRenderTarget(0, d.backBuffer_);
        Dev(d).SetDepthStencilSurface(d.depthStencil_);
        return 0;
    }

    static int Clear(Device& d, C cmd) {
        // The stream holds red, green, blue and alpha in cmd[2] to cmd[5], while Direct3D wants
        // alpha in the top byte: 1, 0, 0, 1 becomes 0xFFFF0000.
        const uint32_t color =
            Channel(cmd[5]) << 24 | Channel(cmd[2]) << 16 | Channel(cmd[3]) << 8 | Channel(cmd[4]);
        // A count of 0 with no rectangles clears the whole viewport.
        Dev(d).Clear(0, nullptr, cmd[1], color, Float(cmd[6]), cmd[7]);
        return 0;
    }

    static int SetViewport(Device& d, C cmd) {
        // The upper half of each packed word comes first: 0x000A0014 gives x 10 and y 20, and
        // 0x02800168 gives 640 by 360.
        D3D9::Viewport vp{cmd[1] >> 16,    cmd[1] & 0xFFFF, cmd[2] >> 16,
                          cmd[2] & 0xFFFF, Float(cmd[3]),   Float(cmd[4])};
        Dev(d).SetViewport(vp);
        return 0;
    }

    static int ColorWrite(Device& d, C cmd) {
        if (cmd[1] < 4) Dev(d).SetRenderState(kColorWriteStates[cmd[1]], cmd[2]);
        return 0;
    }

    // The render state is a template argument, so each simple opcode gets its own plain function
    // pointer in the tables without a handler written by hand.
    template <uint32_t State>
    static int RenderState1(Device& d, C cmd) {
        Dev(d).SetRenderState(State, cmd[1]);
        return 0;
    }

    template <uint32_t S1, uint32_t S2>
    static int RenderState2(Device& d, C cmd) {
        Dev(d).SetRenderState(S1, cmd[1]);
        Dev(d).SetRenderState(S2, cmd[2]);
        return 0;
    }

    template <uint32_t S1, uint32_t S2, uint32_t S3>
    static int RenderState3(Device& d, C cmd) {
        Dev(d).SetRenderState(S1, cmd[1]);
        Dev(d).SetRenderState(S2, cmd[2]);
        Dev(d).SetRenderState(S3, cmd[3]);
        return 0;
    }

    static int Blend(Device& d, C cmd) {
        const uint32_t w = cmd[2];
        D3D9::Device& dev = Dev(d);
        // Switching blending off leaves the factors and operations on the device as they are.
        if (w == kBlendOff) {
            dev.SetRenderState(D3D9::kRsAlphaBlendEnable, 0);
            return 0;
        }
        // The low 16 bits describe colour and the high 16 alpha, each as a 5-bit source factor, a
        // 3-bit operation and an 8-bit destination factor. 0x07260726 unpacks to source 6,
        // operation 1 and destination 7 in both halves, so the factors match and separate alpha
        // blending is turned off.
        const uint32_t src = w & 0x1F, op = (w >> 5) & 0x7, dst = (w >> 8) & 0xFF;
        const uint32_t srcA = (w >> 16) & 0x1F, opA = (w >> 21) & 0x7, dstA = w >> 24;
        dev.SetRenderState(D3D9::kRsAlphaBlendEnable, 1);
        dev.SetRenderState(D3D9::kRsBlendOp, op);
        dev.SetRenderState(D3D9::kRsBlendOpAlpha, opA);
        dev.SetRenderState(D3D9::kRsSrcBlend, src);
        dev.SetRenderState(D3D9::kRsDestBlend, dst);
        if (dstA == dst && srcA == src) {
            dev.SetRenderState(D3D9::kRsSeparateAlphaBlendEnable, 0);
        } else {
            dev.SetRenderState(D3D9::kRsSeparateAlphaBlendEnable, 1);
            dev.SetRenderState(D3D9::kRsSrcBlendAlpha, srcA);
            dev.SetRenderState(D3D9::kRsDestBlendAlpha, dstA);
        }
        return 0;
    }

    static int SamplerParam(Device& d, C cmd) {
        const uint32_t sampler = cmd[1] & 0xFF, which = (cmd[1] >> 8) & 0xFF;
        if (sampler >= kCommandSamplerCount) return 0;
        // The 0 in the third place marks a parameter without a state; it can serve as the mark
        // because Direct3D sampler states are numbered from 1. The word 0x103 means sampler 3 and
        // parameter 1, the mip level bias.
        static constexpr uint32_t kStates[4] = {D3D9::kSampBorderColor, D3D9::kSampMipMapLodBias, 0,
                                                D3D9::kSampMaxMipLevel};
        if (which < 4 && kStates[which]) Dev(d).SetSamplerState(sampler, kStates[which], cmd[2]);
        return 0;
    }

    static int SamplerAddress(Device& d, C cmd) {
        if (cmd[1] >= kCommandSamplerCount) return 0;
        // One word carries the three address modes, U in the lowest byte, then V and W.
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampAddressU, cmd[2] & 0xFF);
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampAddressV, (cmd[2] >> 8) & 0xFF);
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampAddressW, (cmd[2] >> 16) & 0xFF);
        return 0;
    }

    static int SamplerFilter(Device& d, C cmd) {
        if (cmd[1] >= kCommandSamplerCount) return 0;
        uint32_t minF = D3D9::kTexfAnisotropic, magF = D3D9::kTexfLinear, mipF = D3D9::kTexfLinear;
        // Below 0x1000000 the word holds three filters, one per byte: 0x00020102 is min 2, mag 1
        // and mip 2. Anything in the top byte selects anisotropic minification with linear mag and
        // mip, and the lower bytes are ignored.
        if (cmd[2] < 0x1000000u) {
            minF = cmd[2] & 0xFF;
            magF = (cmd[2] >> 8) & 0xFF;
            mipF = (cmd[2] >> 16) & 0xFF;
        }
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampMinFilter, minF);
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampMagFilter, magF);
        Dev(d).SetSamplerState(cmd[1], D3D9::kSampMipFilter, mipF);
        return 0;
    }

    static int SamplerAnisotropy(Device& d, C cmd) {
        if (cmd[1] < kCommandSamplerCount)
            Dev(d).SetSamplerState(cmd[1], D3D9::kSampMaxAnisotropy, cmd[2]);
        return 0;
    }

    static int AlphaToCoverage(Device& d, C cmd) {
        // Direct3D 9 has no state of its own for alpha to coverage. Drivers that offer it watch
        // this tessellation state for a special format code, and 0 turns it off. Without the
        // capability the request is treated as off.
        Dev(d).SetRenderState(D3D9::kRsAdaptiveTessY, cmd[1] && d.caps_.alphaToCoverage
                                                          ? uint32_t(D3D9::kFmtAlphaToCoverage)
                                                          : 0u);
        return 0;
    }

    static int DrawPrimitive(Device& d, C cmd) {
        // The stream stores the count before the start vertex, while Direct3D takes the start
        // first, hence cmd[3] ahead of cmd[2].
        Dev(d).DrawPrimitive(cmd[1], cmd[3], cmd[2]);
        return 0;
    }

    static int DrawIndexedPrimitive(Device& d, C cmd) {
        // The base vertex may be negative, so the word is read as signed. The words 4, 2, 1, 6, 3
        // become type 4, base 1, minimum index 0, 6 vertices, start index 3 and 2 primitives.
        Dev(d).DrawIndexedPrimitive(cmd[1], static_cast<int32_t>(cmd[3]), 0, cmd[4], cmd[5],
                                    cmd[2]);
        return 0;
    }

    static int DrawPrimitiveUP(Device& d, C cmd) {
        // The byte count is vertices times stride: one listed triangle with stride 12 needs 36
        // bytes. If they do not all lie in the arena, the draw is skipped.
        const void* v = Data(d, cmd, 4, VertexCount(cmd[1], cmd[2]) * cmd[3]);
        if (v) Dev(d).DrawPrimitiveUP(cmd[1], cmd[2], v, cmd[3]);
        return 0;
    }

    static int DrawIndexedPrimitiveUP(Device& d, C cmd) {
        // Indices are 16 bits wide, so two listed triangles take 6 indices or 12 bytes. The vertex
        // block is sized by the vertex count in cmd[4] and not by the primitives.
        const void* i = Data(d, cmd, 5, VertexCount(cmd[1], cmd[2]) * 2);
        const void* v = Data(d, cmd, 6, uint64_t(cmd[4]) * cmd[3]);
        if (i && v)
            Dev(d).DrawIndexedPrimitiveUP(cmd[1], 0, cmd[4], cmd[2], i, D3D9::kFmtIndex16, v,
                                          cmd[3]);
        return 0;
    }

    static int SetStreamSource(Device& d, C cmd) {
        Resource* r = Res(d, cmd[3]);
        // Index 0 finds no object either, so this command, like the index buffer, declaration and
        // shader commands after it, cannot unbind anything. SetTexture and SetRenderTarget differ
        // in that.
        if (!r) return 0;
        r->Release();
        Dev(d).SetStreamSource(0, static_cast<D3D9::VertexBuffer*>(r->GetD3DObject()), cmd[1],
                               cmd[2]);
        return 0;
    }

    static int SetIndices(Device& d, C cmd) {
        Resource* r = Res(d, cmd[1]);
        if (!r) return 0;
        r->Release();
        Dev(d).SetIndices(static_cast<D3D9::IndexBuffer*>(r->GetD3DObject()));
        return 0;
    }

    static int SetVertexDeclaration(Device& d, C cmd) {
        Resource* r = Res(d, cmd[1]);
        if (!r) return 0;
        r->Release();
        Dev(d).SetVertexDeclaration(static_cast<D3D9::VertexDeclaration*>(r->GetD3DObject()));
        return 0;
    }

    static int SetVertexShader(Device& d, C cmd) {
        Resource* r = Res(d, cmd[1]);
        if (!r) return 0;
        r->Release();
        Dev(d).SetVertexShader(static_cast<D3D9::VertexShader*>(r->GetD3DObject()));
        return 0;
    }

    static int SetPixelShader(Device& d, C cmd) {
        Resource* r = Res(d, cmd[1]);
        if (!r) return 0;
        r->Release();
        Dev(d).SetPixelShader(static_cast<D3D9::PixelShader*>(r->GetD3DObject()));
        return 0;
    }

    // One body serves all four constant opcodes; Op is fixed for each instance, so the branches
    // below are decided at compile time.
    template <uint32_t Op>
    static int Constants(Device& d, C cmd) {
        // The first register is in the upper half and the count in the lower: 0x00040002 writes 2
        // entries from register 4. A float entry is a vector of 16 bytes and a boolean one a
        // 4-byte integer, so the data must span 32 or 8 bytes.
        const uint32_t start = cmd[1] >> 16, count = cmd[1] & 0xFFFF;
        const bool isFloat =
            Op == CommandOp::kVertexShaderConstantF || Op == CommandOp::kPixelShaderConstantF;
        const void* data = Data(d, cmd, 2, uint64_t(count) * (isFloat ? 16 : 4));
        if (!data) return 0;
        D3D9::Device& dev = Dev(d);
        if (Op == CommandOp::kVertexShaderConstantF)
            dev.SetVertexShaderConstantF(start, static_cast<const float*>(data), count);
        else if (Op == CommandOp::kVertexShaderConstantB)
            dev.SetVertexShaderConstantB(start, static_cast<const int32_t*>(data), count);
        else if (Op == CommandOp::kPixelShaderConstantF)
            dev.SetPixelShaderConstantF(start, static_cast<const float*>(data), count);
        else
            dev.SetPixelShaderConstantB(start, static_cast<const int32_t*>(data), count);
        return 0;
    }

    static int SetTexture(Device& d, C cmd) {
        Resource* r = Res(d, cmd[2]);
        // As with render targets, index 0 unbinds the sampler, and an index that finds nothing
        // skips the command. The reference is dropped even if the sampler number is out of range.
        if (cmd[2] != 0 && !r) return 0;
        if (r) r->Release();
        if (cmd[1] >= kCommandSamplerCount) return 0;
        Dev(d).SetTexture(cmd[1], r ? static_cast<D3D9::Texture*>(r->GetD3DObject()) : nullptr);
        return 0;
    }

    static int ClipPlane(Device& d, C cmd) {
        float plane[4];
        // The four coefficients lie in the command itself, right after the plane index, so no
        // offset is looked up.
        std::memcpy(plane, cmd + 2, 16);
        Dev(d).SetClipPlane(cmd[1], plane);
        return 0;
    }

    static int StretchRect(Device& d, C cmd) {
        // This is skipped only in the state after a reset, whereas the surface, buffer and texture
        // bindings below run only in the normal state.
        if (d.bindState_ == kBindStateAfterReset) return 0;
        const void* srcRect = cmd[2] ? Data(d, cmd, 2, 16) : nullptr;
        const void* dstRect = cmd[4] ? Data(d, cmd, 4, 16) : nullptr;
        // For Direct3D a null rectangle means the whole surface. A rectangle that was given but
        // cannot be found must therefore cancel the copy instead of being passed on as null.
        if ((cmd[2] && !srcRect) || (cmd[4] && !dstRect)) return 0;
        D3D9::Rect src, dst;
        if (srcRect) std::memcpy(&src, srcRect, 16);
        if (dstRect) std::memcpy(&dst, dstRect, 16);
        Dev(d).StretchRect(static_cast<D3D9::Surface*>(const_cast<void*>(Object(d, cmd[1]))),
                           srcRect ? &src : nullptr,
                           static_cast<D3D9::Surface*>(const_cast<void*>(Object(d, cmd[3]))),
                           dstRect ? &dst : nullptr, cmd[5]);
        return 0;
    }

    // For objects recorded as bare Direct3D pointers. Their commands own no reference, so the
    // handlers that use this release nothing and have no entry in the release table.
    template <typename T>
    static T* Raw(Device& d, uint32_t index) {
        return static_cast<T*>(const_cast<void*>(Object(d, index)));
    }

    static int SetRenderTargetSurface(Device& d, C cmd) {
        if (d.bindState_ == kBindStateNormal && cmd[1] < kCommandTargetCount)
            Dev(d).SetRenderTarget(cmd[1], Raw<D3D9::Surface>(d, cmd[2]));
        return 0;
    }

    static int SetDepthStencilSurface(Device& d, C cmd) {
        if (d.bindState_ == kBindStateNormal)
            Dev(d).SetDepthStencilSurface(Raw<D3D9::Surface>(d, cmd[1]));
        return 0;
    }

    static int SetStreamSourceBuffer(Device& d, C cmd) {
        if (d.bindState_ == kBindStateNormal)
            Dev(d).SetStreamSource(0, Raw<D3D9::VertexBuffer>(d, cmd[3]), cmd[1], cmd[2]);
        return 0;
    }

    static int SetIndexBuffer(Device& d, C cmd) {
        if (d.bindState_ == kBindStateNormal) Dev(d).SetIndices(Raw<D3D9::IndexBuffer>(d, cmd[1]));
        return 0;
    }

    static int SetVertexDeclarationObject(Device& d, C cmd) {
        // Declarations and shaders are set in any bind state. In Direct3D 9 they survive a device
        // reset, unlike render targets.
        Dev(d).SetVertexDeclaration(Raw<D3D9::VertexDeclaration>(d, cmd[1]));
        return 0;
    }

    static int SetVertexShaderObject(Device& d, C cmd) {
        Dev(d).SetVertexShader(Raw<D3D9::VertexShader>(d, cmd[1]));
        return 0;
    }

    static int SetPixelShaderObject(Device& d, C cmd) {
        Dev(d).SetPixelShader(Raw<D3D9::PixelShader>(d, cmd[1]));
        return 0;
    }

    static int SetTextureObject(Device& d, C cmd) {
        if (d.bindState_ == kBindStateNormal && cmd[1] < kCommandSamplerCount)
            Dev(d).SetTexture(cmd[1], Raw<D3D9::Texture>(d, cmd[2]));
        return 0;
    }

    // ---- release handlers: drop the reference a command owns ----
    template <uint32_t Operand>
    static int DropReference(Device& d, C cmd) {
        if (Resource* r = Res(d, cmd[Operand])) r->Release();
        return 0;
    }

    // ---- filters: 0 when the device already has the values, else store them and return 1 ----
    static bool Same(Device& d, uint32_t word, uintptr_t value) {
        // The slot is overwritten during the comparison, before the executor has run. A filter
        // should therefore call this only for a command it is about to let through or drop as a
        // repeat.
        uintptr_t& slot = Words(d)[word];
        if (slot == value) return true;
        slot = value;
        return false;
    }

    template <uint32_t Word, uint32_t N>
    static int FilterValues(Device& d, C cmd) {
        bool changed = false;
        // Every word is compared and stored even after a difference is found. Stopping at the
        // first one would leave old values in the later slots and make a later command look like a
        // repeat. A single changed value sends the whole command to the device.
        for (uint32_t i = 0; i < N; ++i) changed |= !Same(d, Word + i, cmd[1 + i]);
        return changed ? 1 : 0;
    }

    template <uint32_t Word, uint32_t Limit>
    static int FilterIndexed(Device& d, C cmd) {
        // An index past the limit drops the command here, before it could address a slot belonging
        // to another state.
        if (cmd[1] >= Limit) return 0;
        return Same(d, Word + cmd[1], cmd[2]) ? 0 : 1;
    }

    template <uint32_t Word>
    static int FilterObject(Device& d, C cmd) {
        // The object's address is compared and not its table index, because indices belong to one
        // arena and the same number can mean another object in the next.
        return Same(d, Word, reinterpret_cast<uintptr_t>(Object(d, cmd[1]))) ? 0 : 1;
    }

    // This needs its own filter because the sampler number comes first: it picks the slot, and the
    // object index is in cmd[2].
    static int FilterTextureObject(Device& d, C cmd) {
        if (cmd[1] >= kCommandSamplerCount) return 0;
        return Same(d, Cache::kTexture + cmd[1], reinterpret_cast<uintptr_t>(Object(d, cmd[2])))
                   ? 0
                   : 1;
    }

    // Three tables indexed by opcode. After Build no entry is null, so callers that have checked
    // the opcode may call through them directly.
    struct Tables {
        CommandHandler executor[CommandOp::kCount];
        CommandHandler release[CommandOp::kCount];
        CommandHandler filter[CommandOp::kCount];
    };

    static Tables Build() {
        Tables t{};
        // Opcodes not named below keep the empty handler. Inline data blocks are one such case:
        // the walk steps over them, and the draws that follow read their contents through Data.
        for (uint32_t op = 0; op < CommandOp::kCount; ++op) {
            t.executor[op] = &Nothing;
            t.release[op] = &Nothing;
        }
        CommandHandler* e = t.executor;
        e[CommandOp::kCallback] = &Callback;
        e[CommandOp::kSetRenderTarget] = &SetRenderTarget;
        e[CommandOp::kSetDepthStencil] = &SetDepthStencil;
        e[CommandOp::kRestoreBackBuffer] = &RestoreBackBuffer;
        e[CommandOp::kClear] = &Clear;
        e[CommandOp::kSetViewport] = &SetViewport;
        e[CommandOp::kColorWriteEnable] = &ColorWrite;
        e[CommandOp::kZEnable] = &RenderState1<D3D9::kRsZEnable>;
        e[CommandOp::kZWriteEnable] = &RenderState1<D3D9::kRsZWriteEnable>;
        e[CommandOp::kZFunc] = &RenderState1<D3D9::kRsZFunc>;
        e[CommandOp::kAlphaTestEnable] = &RenderState1<D3D9::kRsAlphaTestEnable>;
        e[CommandOp::kAlphaFunc] = &RenderState2<D3D9::kRsAlphaFunc, D3D9::kRsAlphaRef>;
        e[CommandOp::kStencilEnable] = &RenderState1<D3D9::kRsStencilEnable>;
        e[CommandOp::kStencilFunc] =
            &RenderState3<D3D9::kRsStencilFunc, D3D9::kRsStencilRef, D3D9::kRsStencilMask>;
        e[CommandOp::kStencilWriteMask] = &RenderState1<D3D9::kRsStencilWriteMask>;
        e[CommandOp::kStencilOp] =
            &RenderState3<D3D9::kRsStencilFail, D3D9::kRsStencilZFail, D3D9::kRsStencilPass>;
        e[CommandOp::kFillMode] = &RenderState1<D3D9::kRsFillMode>;
        e[CommandOp::kCullMode] = &RenderState1<D3D9::kRsCullMode>;
        e[CommandOp::kDepthBias] = &RenderState2<D3D9::kRsDepthBias, D3D9::kRsSlopeScaleDepthBias>;
        e[CommandOp::kBlendState] = &Blend;
        e[CommandOp::kSamplerParam] = &SamplerParam;
        e[CommandOp::kSamplerAddress] = &SamplerAddress;
        e[CommandOp::kSamplerFilter] = &SamplerFilter;
        e[CommandOp::kSamplerMaxAnisotropy] = &SamplerAnisotropy;
        e[CommandOp::kAlphaToCoverage] = &AlphaToCoverage;
        e[CommandOp::kDrawPrimitive] = &DrawPrimitive;
        e[CommandOp::kDrawIndexedPrimitive] = &DrawIndexedPrimitive;
        e[CommandOp::kDrawPrimitiveUP] = &DrawPrimitiveUP;
        e[CommandOp::kDrawIndexedPrimitiveUP] = &DrawIndexedPrimitiveUP;
        e[CommandOp::kSetStreamSource] = &SetStreamSource;
        e[CommandOp::kSetIndices] = &SetIndices;
        e[CommandOp::kSetVertexDeclaration] = &SetVertexDeclaration;
        e[CommandOp::kSetVertexShader] = &SetVertexShader;
        e[CommandOp::kSetPixelShader] = &SetPixelShader;
        e[CommandOp::kVertexShaderConstantF] = &Constants<CommandOp::kVertexShaderConstantF>;
        e[CommandOp::kVertexShaderConstantB] = &Constants<CommandOp::kVertexShaderConstantB>;
        e[CommandOp::kPixelShaderConstantF] = &Constants<CommandOp::kPixelShaderConstantF>;
        e[CommandOp::kPixelShaderConstantB] = &Constants<CommandOp::kPixelShaderConstantB>;
        e[CommandOp::kSetTexture] = &SetTexture;
        e[CommandOp::kClipPlaneEnable] = &RenderState1<D3D9::kRsClipPlaneEnable>;
        e[CommandOp::kClipPlane] = &ClipPlane;
        e[CommandOp::kStretchRect] = &StretchRect;
        e[CommandOp::kSetRenderTargetSurface] = &SetRenderTargetSurface;
        e[CommandOp::kSetDepthStencilSurface] = &SetDepthStencilSurface;
        e[CommandOp::kSetStreamSourceBuffer] = &SetStreamSourceBuffer;
        e[CommandOp::kSetIndexBuffer] = &SetIndexBuffer;
        e[CommandOp::kSetVertexDeclarationObject] = &SetVertexDeclarationObject;
        e[CommandOp::kSetVertexShaderObject] = &SetVertexShaderObject;
        e[CommandOp::kSetPixelShaderObject] = &SetPixelShaderObject;
        e[CommandOp::kSetTextureObject] = &SetTextureObject;

        // Render targets and depth-stencil surfaces own a reference too: a discarded frame
        // drops it like the other resource commands.
        CommandHandler* r = t.release;
        // The number is the word that holds the object index and must match the executor: in
        // 0x002A0003, 3, 1 the texture is at word 2. A new command that owns a reference needs an
        // entry here, or discarded frames would leak it.
        r[CommandOp::kSetRenderTarget] = &DropReference<2>;
        r[CommandOp::kSetDepthStencil] = &DropReference<1>;
        r[CommandOp::kSetStreamSource] = &DropReference<3>;
        r[CommandOp::kSetIndices] = &DropReference<1>;
        r[CommandOp::kSetVertexDeclaration] = &DropReference<1>;
        r[CommandOp::kSetVertexShader] = &DropReference<1>;
        r[CommandOp::kSetPixelShader] = &DropReference<1>;
        r[CommandOp::kSetTexture] = &DropReference<2>;

        // An opcode without a filter of its own uses its executor as the filter: it does its work
        // there and returns 0, so ExecuteLists does not run it twice. The copy must come after the
        // executor table is complete and before the overrides below.
        for (uint32_t op = 0; op < CommandOp::kCount; ++op) t.filter[op] = t.executor[op];
        CommandHandler* f = t.filter;
        // Commands that own a Resource reference must not be filtered, since a skipped repeat
        // would never give its reference back. Stream and index bindings also stay unfiltered; in
        // Direct3D 9 a draw from user memory clears stream 0, and its indexed form clears the
        // index buffer too.
        f[CommandOp::kColorWriteEnable] = &FilterIndexed<Cache::kColorWrite, 4>;
        f[CommandOp::kZEnable] = &FilterValues<Cache::kZEnable, 1>;
        f[CommandOp::kZWriteEnable] = &FilterValues<Cache::kZWriteEnable, 1>;
        f[CommandOp::kZFunc] = &FilterValues<Cache::kZFunc, 1>;
        f[CommandOp::kAlphaTestEnable] = &FilterValues<Cache::kAlphaTestEnable, 1>;
        f[CommandOp::kAlphaFunc] = &FilterValues<Cache::kAlphaFunc, 2>;
        f[CommandOp::kStencilEnable] = &FilterValues<Cache::kStencilEnable, 1>;
        f[CommandOp::kStencilFunc] = &FilterValues<Cache::kStencilFunc, 3>;
        f[CommandOp::kStencilWriteMask] = &FilterValues<Cache::kStencilWriteMask, 1>;
        f[CommandOp::kStencilOp] = &FilterValues<Cache::kStencilOp, 3>;
        f[CommandOp::kCullMode] = &FilterValues<Cache::kCullMode, 1>;
        f[CommandOp::kBlendState] = &FilterIndexed<Cache::kBlend, 4>;
        f[CommandOp::kSamplerAddress] =
            &FilterIndexed<Cache::kSamplerAddress, kCommandSamplerCount>;
        f[CommandOp::kSamplerFilter] = &FilterIndexed<Cache::kSamplerFilter, kCommandSamplerCount>;
        f[CommandOp::kSamplerMaxAnisotropy] =
            &FilterIndexed<Cache::kSamplerAnisotropy, kCommandSamplerCount>;
        f[CommandOp::kSetVertexDeclarationObject] = &FilterObject<Cache::kVertexDeclaration>;
        f[CommandOp::kSetVertexShaderObject] = &FilterObject<Cache::kVertexShader>;
        f[CommandOp::kSetPixelShaderObject] = &FilterObject<Cache::kPixelShader>;
        f[CommandOp::kSetTextureObject] = &FilterTextureObject;
        return t;
    }

    static const Tables& Get() {
        // Built on first use; the language guarantees that the initialisation of a local static
        // happens once, even with several threads.
        static const Tables tables = Build();
        return tables;
    }

    // Walks every list in the arena's (sorted) order. A list ends at its end word; a header
    // that cannot be a command (unknown opcode, size 0, running past the written words) ends
    // it too, so a damaged stream is cut short instead of read past its end.
    template <typename Visit>
    static void Walk(Device& d, const CommandArena* arena, Visit visit) {
        // Object and Data depend on this pointer, and it is cleared at the end of the walk. A walk
        // started from inside a visit would therefore leave the rest of the outer one without its
        // arena.
        d.executing_ = arena;
        const uint32_t* base = arena->GetWords();
        const uint32_t* end = arena->GetWritePointer();
        for (const CommandListEntry* e = arena->GetListBegin(); e != arena->GetListEnd(); ++e) {
            // An entry that points past the written words is skipped, and the entries after it are
            // still played.
            if (e->wordOffset >= static_cast<uint32_t>(end - base)) continue;
            for (const uint32_t* p = base + e->wordOffset; p < end;) {
                const uint32_t h = *p;
                // This test comes before the size check because the end word has size 0 and would
                // otherwise count as damaged.
                if (h == kCommandEndWord) break;
                const uint32_t op = CommandOpcode(h), size = CommandSize(h);
                // A size of 0 would keep the loop on the same word forever, and a size beyond the
                // written words would let a handler read operands that were not recorded.
                if (op >= CommandOp::kCount || size == 0 || size > static_cast<uint32_t>(end - p))
                    break;
                visit(op, p);
                p += size;
            }
        }
        d.executing_ = nullptr;
    }
};

CommandHandler GetCommandExecutor(uint32_t opcode) {
    // Null means an unknown opcode. A known opcode that has nothing to do still returns a callable
    // handler.
    return opcode < CommandOp::kCount ? CommandExecutor::Get().executor[opcode] : nullptr;
}
CommandHandler GetCommandRelease(uint32_t opcode) {
    return opcode < CommandOp::kCount ? CommandExecutor::Get().release[opcode] : nullptr;
}
CommandHandler GetCommandFilter(uint32_t opcode) {
    return opcode < CommandOp::kCount ? CommandExecutor::Get().filter[opcode] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Device operations of command execution

void Device::InvalidateStateCache() {
    if (stateCache_) stateCache_->Invalidate();
}

void Device::SetCommandCallback(uint32_t index, CommandCallback callback) {
    // An index out of range is ignored. The callback is looked up when a list plays, so a change
    // also affects commands that are already recorded.
    if (index < kCommandCallbackCount) callbacks_[index] = callback;
}

void Device::ExecuteLists(CommandArena* arena) {
    if (!arena || !device_ || !stateCache_) return;
    const CommandExecutor::Tables& t = CommandExecutor::Get();
    CommandExecutor::Walk(*this, arena, [&](uint32_t op, const uint32_t* cmd) {
        // The filter runs first, and the executor follows only if it returns nonzero. Playing
        // hands back the references the commands own, so an arena is to be either played or
        // released, and only once; a second pass would release them again.
        if (t.filter[op](*this, cmd)) t.executor[op](*this, cmd);
    });
}

void Device::ReleaseLists(CommandArena* arena) {
    // Only the object table is used here, so this also works without a device.
    if (!arena) return;
    const CommandExecutor::Tables& t = CommandExecutor::Get();
    CommandExecutor::Walk(*this, arena,
                          [&](uint32_t op, const uint32_t* cmd) { t.release[op](*this, cmd); });
}

void Device::ExecuteFrame(CommandArena* arena, bool draw) {
    // An arena without words or lists ends the call at once: no scene is opened, and the shader
    // warm-up makes no progress in such a frame.
    if (!arena || arena->GetWordCount() == 0 || arena->GetListCount() == 0) return;
    if (!device_) {
        // Without a device nothing can be played, but the references the lists hold must not
        // outlive the frame.
        ReleaseLists(arena);
        arena->Reset();
        return;
    }
    if (IsFrameDropped()) {
        ReleaseLists(arena);
    } else if (draw) {
        UpdateStereo();
        // The warm-up list is shared with the main thread, whose device reset holds this lock
        // while the driver takes its context: the lock comes first here too, before the scene
        // holds the context, and is let go once the warm-up has drawn.
        lock_.Enter();
        device_->BeginScene();
        RunShaderWarmup();
        lock_.Leave();
        ExecuteLists(arena);
        device_->EndScene();
    } else {
        // Not drawn (device lost or just reset): the frame is discarded with its references.
        ReleaseLists(arena);
    }
    // By now the references have been given back on either path, so the words can be reused for
    // the next frame.
    arena->Reset();
    // The next frame starts with no remembered state. That covers the bindings removed by
    // UnbindAll as well as the states the warm-up sets directly on the device, since neither goes
    // through the filter.
    InvalidateStateCache();
    if (draw) UnbindAll();
}

void Device::UnbindAll() {
    if (!device_) return;
    // The loop starts at 1 because Direct3D 9 does not accept a null render target 0. Unbinding
    // the rest makes the device let go of the objects it was still holding.
    for (uint32_t i = 1; i < numSimultaneousRTs_; ++i) device_->SetRenderTarget(i, nullptr);
    for (uint32_t i = 0; i < maxSimultaneousTextures_; ++i) device_->SetTexture(i, nullptr);
    for (uint32_t i = 0; i < maxStreams_; ++i) device_->SetStreamSource(i, nullptr, 0, 0);
    device_->SetIndices(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetVertexShader(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Shader warm-up: every listed shader pair is drawn once into tiny targets, 20 pairs per drawn
// frame, so that the driver has compiled them before the game needs them. The list is shared
// with the main thread (the boot sets, polls and clears it), so every use holds the device lock.
// A drawn frame takes it before its scene holds the driver's context, the order of a device reset
// on the main thread, and lets it go before the frame's lists play.

namespace {
// Holds the critical section for the length of a scope, so every return path leaves it. Copying is
// forbidden because each copy would leave it once more.
struct HoldLock {
    explicit HoldLock(CriticalSection& cs) : cs(cs) { cs.Enter(); }
    ~HoldLock() { cs.Leave(); }
    HoldLock(const HoldLock&) = delete;
    HoldLock& operator=(const HoldLock&) = delete;
    CriticalSection& cs;
};
}  // namespace

void Device::SetShaderWarmupList(std::vector<ShaderWarmupPair> pairs) {
    HoldLock hold(lock_);
    warmupList_ = std::move(pairs);
    // A new list starts from the beginning and stays idle until StartShaderWarmup is called.
    warmupPosition_ = 0;
    warmupRunning_ = false;
}

int32_t Device::StartShaderWarmup() {
    HoldLock hold(lock_);
    // Returns the index of the last pair: 2 for three pairs and -1 for an empty list. The signed
    // type keeps the empty case from wrapping to a huge number. Warm-up starts only if the
    // position is below that index.
    const int64_t last = static_cast<int64_t>(warmupList_.size()) - 1;
    if (static_cast<int64_t>(warmupPosition_) < last) warmupRunning_ = true;
    return static_cast<int32_t>(last);
}

bool Device::IsShaderWarmupPending() const {
    HoldLock hold(lock_);
    // Uses the same bound as StartShaderWarmup, so three pairs are pending until the position
    // reaches 2.
    return warmupRunning_ &&
           static_cast<int64_t>(warmupPosition_) < static_cast<int64_t>(warmupList_.size()) - 1;
}

uint32_t Device::GetShaderWarmupPosition() const {
    HoldLock hold(lock_);
    // Clearing the list sets this back to 0, so the position alone does not tell a finished
    // warm-up from one that has not begun.
    return warmupPosition_;
}

void Device::ClearShaderWarmupList() {
    HoldLock hold(lock_);
    ClearShaderWarmupListLocked();
}

// For callers that already hold lock_, such as RunShaderWarmup. The targets and buffers are kept;
// ReleaseWarmupObjects frees those.
void Device::ClearShaderWarmupListLocked() {
    warmupList_.clear();
    // clear alone keeps the capacity, so this asks for the memory back as well.
    warmupList_.shrink_to_fit();
    warmupPosition_ = 0;
    warmupRunning_ = false;
}

void Device::ReleaseWarmupObjects() {
    for (auto*& b : warmupBuffers_) {
        if (b) b->Release();
        // Each pointer is set to null so that a second call does nothing and the next warm-up
        // creates the object again. The render targets live in Direct3D's default pool, which must
        // be empty before a device reset.
        b = nullptr;
    }
    for (auto*& s : warmupTargets_) {
        if (s) s->Release();
        s = nullptr;
    }
    if (warmupDepth_) warmupDepth_->Release();
    warmupDepth_ = nullptr;
    if (warmupDeclaration_) warmupDeclaration_->Release();
    warmupDeclaration_ = nullptr;
}

void Device::RunShaderWarmup() {
    // The caller holds lock_ and has begun the scene, as ExecuteFrame does. Nothing happens until
    // StartShaderWarmup has set the flag.
    if (!warmupRunning_ || warmupList_.empty() || !device_) return;
    D3D9::Device& dev = *device_;
    for (auto*& b : warmupBuffers_) {
        if (b) continue;
        // Objects are created on first use and kept. A failed creation leaves the pointer null and
        // is tried again in the next frame.
        if (dev.CreateVertexBuffer(1024, 0, 0, D3D9::kPoolManaged, &b) != D3D9::kOk) continue;
        void* p = nullptr;
        if (b->Lock(0, 0, &p, 0) == D3D9::kOk) {
            // With the stride of 64 used below, 1024 bytes hold 16 vertices, more than the three a
            // warm-up draw reads. Each of them has a position of zero.
            std::memset(p, 0, 1024);
            b->Unlock();
        }
    }
    for (auto*& s : warmupTargets_)
        if (!s) dev.CreateRenderTarget(4, 4, D3D9::kFmtX8R8G8B8, 0, 0, false, &s);
    if (!warmupDepth_)
        dev.CreateDepthStencilSurface(4, 4, D3D9::kFmtD24S8, 0, 0, false, &warmupDepth_);
    if (!warmupDeclaration_) {
        const D3D9::VertexElement elements[2] = {
            {0, 0, D3D9::kDeclFloat3, D3D9::kDeclMethodDefault, D3D9::kDeclUsagePosition, 0},
            D3D9::kDeclEnd};
        dev.CreateVertexDeclaration(elements, &warmupDeclaration_);
    }

    // The four targets are bound side by side (as many as the device draws to at once).
    dev.SetDepthStencilSurface(warmupDepth_);
    for (uint32_t i = 0; i < 4 && i < numSimultaneousRTs_; ++i)
        dev.SetRenderTarget(i, warmupTargets_[i]);
    for (uint32_t i = 0; i < 4; ++i) dev.SetStreamSource(i, warmupBuffers_[i], 0, 64);
    for (uint32_t i = 0; i < 16; ++i) dev.SetTexture(i, nullptr);

    static const auto kOnes = [] {
        std::array<float, 255 * 4> ones{};
        ones.fill(1.0f);
        return ones;
    }();
    // Both calls read from the same array of ones, which is sized for the larger count of 255
    // vectors.
    dev.SetPixelShaderConstantF(0, kOnes.data(), 223);
    dev.SetVertexShaderConstantF(0, kOnes.data(), 255);

    const uint32_t count = static_cast<uint32_t>(warmupList_.size());
    // The end is capped at the list size: a frame that starts at 40 in a list of 45 stops at 45
    // and not at 60.
    const uint32_t stop = std::min(warmupPosition_ + kShaderWarmupPairsPerFrame, count);
    for (uint32_t i = warmupPosition_; i < stop; ++i) {
        const ShaderWarmupPair& pair = warmupList_[i];
        if (!pair.vertexShader || !pair.pixelShader) {
            // A pair with a missing shader counts as done, so it cannot hold the position back.
            ++warmupPosition_;
            continue;
        }
        // Positions 136 and 140 are passed over without drawing and without advancing.
        if (i == 136 || i == 140) continue;
        dev.SetVertexDeclaration(warmupDeclaration_);
        dev.SetVertexShader(pair.vertexShader);
        dev.SetPixelShader(pair.pixelShader);
        dev.DrawPrimitive(D3D9::kPrimTriangleList, 0, 1);
        ++warmupPosition_;
    }

    // Drawing goes back to the frame's own targets.
    dev.SetRenderTarget(0, backBuffer_);
    // The same bound as in the binding loop, so each extra target bound above is unbound again.
    // Streams, shaders and constants are not put back; the frame's lists have to set their own.
    for (uint32_t i = 1; i < 4 && i < numSimultaneousRTs_; ++i) dev.SetRenderTarget(i, nullptr);
    dev.SetDepthStencilSurface(depthStencil_);

    // The same bound as in IsShaderWarmupPending, so a poll sees the end as soon as the list is
    // freed. The lock is already held, hence the variant that does not take it.
    if (warmupPosition_ + 1 >= count) ClearShaderWarmupListLocked();
}

}  // namespace Prelk::Afx

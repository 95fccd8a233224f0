// Test support: a decoder of a recorded command arena (each list's key as its four parts, then
// its commands by name with their operands), the render system's frame arena on a
// graphics-device stand-in whose call log is on, and the recorded frame played by the platform
// and read back as decoded device calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva::Testing {

inline const char* CommandName(uint32_t opcode) {
    namespace Op = Afx::CommandOp;
    switch (opcode) {
        case Op::kCallback: return "Callback";
        case Op::kSetRenderTarget: return "RenderTarget";
        case Op::kSetDepthStencil: return "DepthStencil";
        case Op::kMarker: return "Marker";
        case Op::kRestoreBackBuffer: return "RestoreDefaultTargets";
        case Op::kClear: return "Clear";
        case Op::kSetViewport: return "Viewport";
        case Op::kColorWriteEnable: return "ColorWrite";
        case Op::kZEnable: return "ZEnable";
        case Op::kZWriteEnable: return "ZWrite";
        case Op::kZFunc: return "ZFunc";
        case Op::kAlphaTestEnable: return "AlphaTest";
        case Op::kAlphaFunc: return "AlphaFunc";
        case Op::kStencilEnable: return "StencilEnable";
        case Op::kStencilFunc: return "StencilFunc";
        case Op::kStencilWriteMask: return "StencilWriteMask";
        case Op::kStencilOp: return "StencilOp";
        case Op::kFillMode: return "FillMode";
        case Op::kCullMode: return "Cull";
        case Op::kDepthBias: return "DepthBias";
        case Op::kBlendState: return "Blend";
        case Op::kSamplerParam: return "SamplerParam";
        case Op::kSamplerAddress: return "SamplerAddress";
        case Op::kSamplerFilter: return "SamplerFilter";
        case Op::kSamplerMaxAnisotropy: return "SamplerAnisotropy";
        case Op::kAlphaToCoverage: return "AlphaToCoverage";
        case Op::kDrawPrimitive: return "DrawPrimitive";
        case Op::kDrawIndexedPrimitive: return "DrawIndexedPrimitive";
        case Op::kDrawPrimitiveUP: return "DrawPrimitiveUP";
        case Op::kDrawIndexedPrimitiveUP: return "DrawIndexedPrimitiveUP";
        case Op::kSetStreamSource: return "StreamSourceResource";
        case Op::kSetIndices: return "IndicesResource";
        case Op::kSetVertexDeclaration: return "VertexDeclarationResource";
        case Op::kSetVertexShader: return "VertexShaderResource";
        case Op::kSetPixelShader: return "PixelShaderResource";
        case Op::kVertexShaderConstantF: return "VsFloat";
        case Op::kVertexShaderConstantB: return "VsBool";
        case Op::kPixelShaderConstantF: return "PsFloat";
        case Op::kPixelShaderConstantB: return "PsBool";
        case Op::kSetTexture: return "TextureResource";
        case Op::kClipPlaneEnable: return "ClipPlaneEnable";
        case Op::kClipPlane: return "ClipPlane";
        case Op::kStretchRect: return "StretchRect";
        case Op::kSetRenderTargetSurface: return "RenderTargetSurface";
        case Op::kSetDepthStencilSurface: return "DepthStencilSurface";
        case Op::kSetStreamSourceBuffer: return "StreamSource";
        case Op::kSetIndexBuffer: return "Indices";
        case Op::kSetVertexDeclarationObject: return "VertexDeclaration";
        case Op::kSetVertexShaderObject: return "VertexShader";
        case Op::kSetPixelShaderObject: return "PixelShader";
        case Op::kSetTextureObject: return "Texture";
        default: return nullptr;
    }
}

// An operand word: small values in decimal, packed words in hex.
inline std::string OperandText(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, word < 0x10000u ? "%u" : "0x%08X", word);
    return text;
}

inline std::string FloatText(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return text;
}

// One line per list, "key layer group subGroup order", then one line per command: its name and
// operands. Float constants show "start count:" and their vectors' floats, bool constants their
// values; the viewport its x y width height minZ maxZ; inline data and no-ops are skipped.
inline std::vector<std::string> DecodeArena(const Afx::CommandArena& arena) {
    namespace Op = Afx::CommandOp;
    std::vector<std::string> out;
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        const EmSortKeyParts k = EmSplitSortKey(e->sortKey);
        out.push_back("key " + std::to_string(k.layer) + " " + std::to_string(k.group) + " " +
                      std::to_string(k.subGroup) + " " + std::to_string(k.order));
        for (uint32_t i = e->wordOffset; i < total;) {
            const uint32_t header = words[i];
            if (header == Afx::kCommandEndWord) break;
            const uint32_t op = Afx::CommandOpcode(header);
            const uint32_t size = Afx::CommandSize(header);
            if (size == 0 || i + size > total) {
                out.push_back("bad command");
                break;
            }
            const uint32_t* c = words + i;
            i += size;
            if (op == Op::kNop || op == Op::kInline) continue;
            const char* name = CommandName(op);
            std::string line = name != nullptr ? name : "Op" + std::to_string(op);
            if (op == Op::kVertexShaderConstantF || op == Op::kPixelShaderConstantF ||
                op == Op::kVertexShaderConstantB || op == Op::kPixelShaderConstantB) {
                const bool isFloat =
                    op == Op::kVertexShaderConstantF || op == Op::kPixelShaderConstantF;
                const uint32_t count = c[1] & 0xFFFFu;
                line += " " + std::to_string(c[1] >> 16) + " " + std::to_string(count) + ":";
                const uint32_t values = isFloat ? count * 4 : count;
                for (uint32_t v = 0; v < values && c[2] + v < size; ++v)
                    line += " " + (isFloat ? FloatText(c[c[2] + v]) : OperandText(c[c[2] + v]));
            } else if (op == Op::kSetViewport) {
                line += " " + std::to_string(c[1] >> 16) + " " + std::to_string(c[1] & 0xFFFF) +
                        " " + std::to_string(c[2] >> 16) + " " + std::to_string(c[2] & 0xFFFF) +
                        " " + FloatText(c[3]) + " " + FloatText(c[4]);
            } else if (op == Op::kClear || op == Op::kClipPlane || op == Op::kDepthBias) {
                for (uint32_t w = 1; w < size; ++w) {
                    const bool isFloat = op == Op::kDepthBias || (op == Op::kClipPlane && w > 1) ||
                                         (op == Op::kClear && w >= 2 && w <= 6);
                    line += " " + (isFloat ? FloatText(c[w]) : OperandText(c[w]));
                }
            } else {
                for (uint32_t w = 1; w < size; ++w) line += " " + OperandText(c[w]);
            }
            out.push_back(line);
        }
    }
    return out;
}

// The decoded lists whose key has that layer and group, with their key lines.
inline std::vector<std::string> ListsOf(const std::vector<std::string>& decoded, uint32_t layer,
                                        uint32_t group) {
    const std::string prefix = "key " + std::to_string(layer) + " " + std::to_string(group) + " ";
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : decoded) {
        if (line.rfind("key ", 0) == 0) inside = line.rfind(prefix, 0) == 0;
        if (inside) out.push_back(line);
    }
    return out;
}

class PlayedFrameTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWords = 0x50000;
    static constexpr uint32_t kLists = 3072;

    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Device(), /*callLog=*/true), 0);
        // The render state outlives the render system, and the cull mode it tracks is what
        // materials save and put back: start every test from the device's default, whatever
        // the test before left (nothing records before the system is up).
        State()->SetCullMode(kEmCullCounterClockwise);
        System()->Initialize(kWords, kLists, 0);
    }
    void TearDown() override {
        graphics_.FreeMergedArena();  // its lists' references go while the device is there
        System()->Finalize();
        State()->SetSortKeyParts(0, 0, 0, 0);
        Device().Term();
        D3D9::ResetTestMachine();
    }
    static Afx::Device& Device() { return Afx::Device::GetInstance(); }
    static EmRenderSystem* System() { return EmRenderSystem::GetInstance(); }
    static EmRenderView* View() { return System()->GetRenderView(); }
    static EmRenderState* State() { return View()->GetRenderState(); }

    // The frame's start as the application records it (without passes): blend sub-groups, then
    // under (0, 0, 0, 0) the shader globals' reset, depth, blending, culling and the viewport,
    // and the main scene's group for what follows.
    static void StartFrame(uint32_t width = 1280, uint32_t height = 720) {
        State()->BeginFrame();
        State()->SetSortKeyParts(0, 0, 0, 0);
        View()->GetShaderGlobals()->ResetAndUpload();
        State()->SetDepthState(1, 1);
        State()->SetBlendState(0, kEmBlendOff);
        State()->SetCullMode(kEmCullCounterClockwise);
        View()->viewFlags |= kEmViewUseOverrides;
        View()->GetShaderGlobals()->SetVertexSwitch(1, nullptr, 0);
        State()->SetViewport(0, 0, width, height, 0.0f, 1.0f);
        State()->SetSortGroup(State()->GetPassGroup(0));
    }

    // Hands the closed frame to the platform, which merges, sorts and plays it; the device
    // calls between the scene's begin and end. The arena is empty afterwards.
    std::vector<std::string> PlayFrame() {
        std::vector<std::string> played;
        EXPECT_TRUE(graphics_.MergeArenas({System()->GetCommandArena()}));
        D3D9::Device* raw = Device().GetD3DDevice();
        raw->Log().Clear();
        graphics_.ExecuteFrame(true);
        for (const std::string& line : D3D9::DecodeCallLog(raw->Log())) {
            if (line == "BeginScene") continue;
            if (line == "EndScene") break;
            played.push_back(line);
        }
        return played;
    }

    // The same frame ended and played, as the device's records between the scene's begin and
    // end (for tests that read the calls' values rather than their text).
    std::vector<D3D9::CallRecord> PlayFrameRecords() {
        State()->EndCommandList();
        EXPECT_TRUE(graphics_.MergeArenas({System()->GetCommandArena()}));
        D3D9::Device* raw = Device().GetD3DDevice();
        raw->Log().Clear();
        graphics_.ExecuteFrame(true);
        std::vector<D3D9::CallRecord> played;
        bool inScene = false;
        for (const D3D9::CallRecord& r : raw->Log().Records()) {
            if (r.call == D3D9::Call::BeginScene) inScene = true;
            if (r.call == D3D9::Call::EndScene) break;
            if (inScene && r.call != D3D9::Call::BeginScene) played.push_back(r);
        }
        return played;
    }

    Afx::DeviceFrameGraphics graphics_{Device()};
};

// A played frame with the shader tables up, for drawers that take their programs and vertex
// layouts from them.
class ShadedFrameTest : public PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        ASSERT_EQ(EmVertexFormatTable::GetInstance()->Initialize(), 0);
        EmVertexShaderTable::GetInstance()->Initialize();
        EmPixelShaderTable::GetInstance()->Initialize();
        EmShaderTable::GetInstance()->Initialize();
    }
    void TearDown() override {
        graphics_.FreeMergedArena();
        EmShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        EmVertexShaderTable::GetInstance()->Release();
        EmVertexFormatTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }
};

}  // namespace Prelk::Eva::Testing

// Tests of command execution: recorded frames played on the device stand-in and compared with
// golden call logs, the redundant-state filter, blend and sampler words, bind-state rules,
// discarded frames and the shader warm-up.
#include "platform/afx_command_exec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_resource.h"
#include "platform/afx_device_test_support.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_backend.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

using Lines = std::vector<std::string>;

// A tracked resource around one stand-in object; it gives its reference back when deleted.
template <typename T>
struct Wrapped : Resource {
    // Takes over the caller's reference without adding one, so the raw pointer from a Create call
    // must not be released again after it has been wrapped.
    Wrapped(int32_t kind, T* object) : Resource(kind), object(object) {}
    ~Wrapped() override {
        if (object) object->Release();
    }
    void* GetD3DObject() override { return object; }
    T* object;
};

// One arena with a writer already pointed at it, the starting point of the recordings below. The
// arena is declared first, so it is destroyed after the writer that holds its address.
struct Recording {
    CommandArena arena;
    CommandBuffer writer;
    explicit Recording(uint32_t words = 4096) {
        // EXPECT instead of ASSERT, because a gtest ASSERT returns from the enclosing function and
        // cannot be used in a constructor.
        EXPECT_EQ(arena.Init(words, 64), 0);
        EXPECT_EQ(writer.Init(), 0);
        writer.SetArena(&arena);
    }
};

// Filled by RecordCallback, which is a plain function pointer and can carry no context of its own;
// SetUp empties it so that one test does not see the payloads of another.
std::vector<std::vector<uint32_t>> g_callbackPayloads;
int RecordCallback(const uint32_t* command) {
    // The low half of the header is the command's size in words, header included, and word 1 is
    // the callback index. An 8-byte payload makes a command of 4 words, so words 2 and 3 are
    // copied; a size of 2 gives an empty payload.
    g_callbackPayloads.emplace_back(command + 2, command + (command[0] & 0xFFFF));
    return 0;
}

class CommandExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_callbackPayloads.clear();
        // Played frames are compared by their device calls.
        ASSERT_EQ(Testing::StartStandInDevice(device, /*callLog=*/true, 1280, 720), kOk);
        D3D9::Device& d = Dev();
        const uint8_t code[4] = {1, 2, 3, 4};
        D3D9::VertexShader* vs;
        D3D9::PixelShader* ps;
        D3D9::VertexDeclaration* decl;
        D3D9::Texture* tex;
        D3D9::VertexBuffer* vb;
        D3D9::IndexBuffer* ib;
        ASSERT_EQ(d.CreateVertexShader(code, 4, &vs), D3D9::kOk);
        ASSERT_EQ(d.CreatePixelShader(code, 4, &ps), D3D9::kOk);
        // One default element and then the end marker, which the declaration needs because no
        // element count is passed.
        const D3D9::VertexElement elements[2] = {{}, D3D9::kDeclEnd};
        ASSERT_EQ(d.CreateVertexDeclaration(elements, &decl), D3D9::kOk);
        ASSERT_EQ(d.CreateTexture(16, 16, 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged, &tex),
                  D3D9::kOk);
        ASSERT_EQ(d.CreateVertexBuffer(256, 0, 0, D3D9::kPoolManaged, &vb), D3D9::kOk);
        ASSERT_EQ(d.CreateIndexBuffer(64, 0, D3D9::kFmtIndex16, D3D9::kPoolManaged, &ib),
                  D3D9::kOk);
        // Once tracked, a resource has a reference count of 1. The tests rely on that base: a
        // count above 1 means that a recorded command still holds the resource.
        vsRes = Track(new Wrapped<D3D9::VertexShader>(Resource::kVertexShader, vs));
        psRes = Track(new Wrapped<D3D9::PixelShader>(Resource::kPixelShader, ps));
        declRes = Track(new Wrapped<D3D9::VertexDeclaration>(Resource::kVertexDeclaration, decl));
        texRes = Track(new Wrapped<D3D9::Texture>(Resource::kTexture, tex));
        vbRes = Track(new Wrapped<D3D9::VertexBuffer>(Resource::kVertexBuffer, vb));
        ibRes = Track(new Wrapped<D3D9::IndexBuffer>(Resource::kIndexBuffer, ib));
        Dev().Log().Clear();
    }
    void TearDown() override {
        // The device is terminated before the test machine underneath it is reset. The fake clock
        // is cleared as well, since a test that installs one would otherwise leave it to the tests
        // that follow.
        device.Term();
        D3D9::ResetTestMachine();
        Win::ClearFakePerformanceClock();
    }

    template <typename R>
    R* Track(R* r) {
        device.AddResource(r);
        return r;
    }
    D3D9::Device& Dev() { return *device.GetD3DDevice(); }

    // Plays the arena as a drawn frame and returns the calls between BeginScene and EndScene.
    Lines Play(CommandArena& arena) {
        // Without this clear, the searches below would find the BeginScene and EndScene of an
        // earlier frame.
        Dev().Log().Clear();
        // Playing uses up the recording: the arena is empty afterwards, so a second Play needs
        // newly recorded commands.
        device.ExecuteFrame(&arena, true);
        Lines all = D3D9::DecodeCallLog(Dev().Log());
        auto begin = std::find(all.begin(), all.end(), "BeginScene");
        auto end = std::find(all.begin(), all.end(), "EndScene");
        // An empty result can mean two things: the frame opened no scene, or its scene made no
        // calls.
        if (begin == all.end() || end == all.end()) return {};
        // Both markers are left out, and so are the unbinding calls that follow EndScene; a test
        // that wants those has to read the log itself.
        return Lines(begin + 1, end);
    }

    Device device;
    Wrapped<D3D9::VertexShader>* vsRes;
    Wrapped<D3D9::PixelShader>* psRes;
    Wrapped<D3D9::VertexDeclaration>* declRes;
    Wrapped<D3D9::Texture>* texRes;
    Wrapped<D3D9::VertexBuffer>* vbRes;
    Wrapped<D3D9::IndexBuffer>* ibRes;
};

// Four lists from three arenas are merged and played in key order: 0x08, 0x10, then the two lists
// with 0x20. The expected log therefore starts with the list that was recorded third.
TEST_F(CommandExecTest, RecordedFrameMergedSortedAndPlayed) {
    device.SetCommandCallback(1, &RecordCallback);
    Recording platform, render, overlay;

    platform.writer.Begin(0x10);
    platform.writer.RestoreBackBuffer();
    // The float colour becomes an ARGB word by scaling to 255 and dropping the fraction: 0.5 gives
    // 127 (7f), 0.25 gives 63 (3f), 0 gives 00 and alpha 1 gives ff, hence ff7f3f00 in the log.
    const float grey[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    platform.writer.Clear(D3D9::kClearTarget | D3D9::kClearZBuffer, grey, 1.0f, 0);
    platform.writer.SetViewport(0, 0, 1280, 720, 0.0f, 1.0f);
    platform.writer.End();

    const float v[4] = {1, 2, 3, 4};
    const int32_t flags[2] = {1, 0};
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    render.writer.Begin(0x20);
    render.writer.SetVertexShader(vsRes);
    render.writer.SetPixelShader(psRes);
    render.writer.SetVertexDeclaration(declRes);
    render.writer.SetVertexShaderConstantF(4, v, 1);
    render.writer.SetPixelShaderConstantB(0, flags, 2);
    render.writer.SetTexture(0, texRes);
    render.writer.SetSamplerFilter(0, 0x01000000u);
    render.writer.SetBlendState(0, kBlendOff);
    // One triangle of three vertices with a stride of 12 bytes is 36 bytes, exactly the nine
    // floats of tri.
    render.writer.DrawPrimitiveUPInline(D3D9::kPrimTriangleList, 1, tri, 12);
    render.writer.End();
    render.writer.Begin(0x08);
    render.writer.SetZEnable(1);
    // Repeats the value just sent, so the filter drops it and the log shows ZENABLE once.
    render.writer.SetZEnable(1);
    render.writer.SetCullMode(2);
    render.writer.SetStreamSource(vbRes, 0, 32);
    render.writer.SetIndices(ibRes);
    // The primitive count comes second here but last in the logged device call, which reads base
    // vertex 0, minimum index 0, 4 vertices, start index 0, 2 primitives.
    render.writer.DrawIndexedPrimitive(D3D9::kPrimTriangleList, 2, 0, 4, 0);
    render.writer.End();

    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    const float quad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    overlay.writer.Begin(0x20);  // same key as the render list: stays behind it
    // The second argument is the payload size in bytes, so 8 leaves room for two words. The caller
    // fills them in through the returned pointer after the command has been added.
    auto* payload = static_cast<uint32_t*>(overlay.writer.AddCallback(1, 8));
    payload[0] = 0xABCD;
    payload[1] = 7;
    // The first list played has already set cull mode 2, and the cache lasts across lists. Only
    // the callback just before this command makes the value go out again.
    overlay.writer.SetCullMode(2);
    // Two triangles use 2 x 3 = 6 indices, and 4 vertices of 12 bytes are the 12 floats of quad.
    overlay.writer.DrawIndexedPrimitiveUPInline(D3D9::kPrimTriangleList, 0, 4, 2, idx,
                                                D3D9::kFmtIndex16, quad, 12);
    overlay.writer.End();

    CommandArena merged;
    const uint32_t words =
        platform.arena.GetWordCount() + render.arena.GetWordCount() + overlay.arena.GetWordCount();
    const uint32_t lists =
        platform.arena.GetListCount() + render.arena.GetListCount() + overlay.arena.GetListCount();
    // Sized to the exact sums, with no spare word or list, so the merge also shows that Append
    // needs no room beyond what the sources report.
    ASSERT_EQ(merged.Init(words, lists), 0);
    merged.Append(platform.arena);
    // The order of the Append calls decides between equal keys: render goes in before overlay, and
    // Sort has to keep their two 0x20 lists in that order.
    merged.Append(render.arena);
    merged.Append(overlay.arena);
    merged.Sort();

    const Lines expected = {
        "SetRenderState ZENABLE 1",
        "SetRenderState CULLMODE 2",
        "SetStreamSource 0 vb1 0 32",
        "SetIndices ib1",
        "DrawIndexedPrimitive TRIANGLELIST 0 0 4 0 2",
        "SetRenderTarget 0 surf1",
        "SetDepthStencilSurface surf2",
        "Clear 0 3 ff7f3f00 1 0",
        "SetViewport 0 0 1280 720 0 1",
        "SetVertexShader vs1",
        "SetPixelShader ps1",
        "SetVertexDeclaration decl1",
        "SetVertexShaderConstantF 4 1 (1,2,3,4)",
        "SetPixelShaderConstantB 0 2 1 0",
        "SetTexture 0 tex1",
        "SetSamplerState 0 MINFILTER 3",
        "SetSamplerState 0 MAGFILTER 2",
        "SetSamplerState 0 MIPFILTER 2",
        "SetRenderState ALPHABLENDENABLE 0",
        "DrawPrimitiveUP TRIANGLELIST 1 12 [0 0 0 1 0 0 0 1 0]",
        "SetRenderState CULLMODE 2",  // the callback may have changed it: sent again
        "DrawIndexedPrimitiveUP TRIANGLELIST 0 4 2 INDEX16 12 {0 1 2 2 1 3} [0 0 0 1 0 0 0 1 0 1 1 "
        "0]",
    };
    // Only the merged arena is played, yet the counts checked below return to 1, so merging leaves
    // no extra reference behind on a resource.
    EXPECT_EQ(Play(merged), expected);
    // Exactly one payload: the callback runs once, when its command is executed, and not again
    // while commands are filtered or released.
    ASSERT_EQ(g_callbackPayloads.size(), 1u);
    EXPECT_EQ(g_callbackPayloads[0], (std::vector<uint32_t>{0xABCD, 7}));
    // Played commands gave their references back; the arena is empty again.
    for (Resource* r :
         std::initializer_list<Resource*>{vsRes, psRes, declRes, texRes, vbRes, ibRes})
        EXPECT_EQ(r->GetRefCount(), 1);
    EXPECT_EQ(merged.GetWordCount(), 0u);
    EXPECT_EQ(merged.GetListCount(), 0u);
}

// Both passes record the same commands and expect the same calls. If cached values survived into
// the second frame, its first state commands would be missing from the log.
TEST_F(CommandExecTest, RedundantStatesAreFilteredWithinAFrameOnly) {
    device.SetCommandCallback(3, &RecordCallback);
    for (int frame = 0; frame < 2; ++frame) {
        Recording r;
        r.writer.Begin(0);
        r.writer.SetZEnable(1);
        r.writer.SetZEnable(1);
        r.writer.SetStencilFunc(3, 1, 0xFF);
        // Function, reference and mask are compared as one group. Only the mask differs (254
        // instead of 255), yet all three render states are sent again.
        r.writer.SetStencilFunc(3, 1, 0xFE);
        // One byte per axis from the low end: 0x030201 gives U = 1, V = 2 and W = 3.
        r.writer.SetSamplerAddress(2, 0x030201);
        r.writer.SetSamplerAddress(2, 0x030201);
        r.writer.SetTextureObject(5, texRes->object);
        // Raw object pointers go through the filter too; the repeated pointer leaves a single
        // SetTexture in the log.
        r.writer.SetTextureObject(5, texRes->object);
        r.writer.SetCullMode(1);
        // A callback without payload still invalidates the cache, so the same cull mode before and
        // after it is logged twice.
        r.writer.AddCallback(3, 0);
        r.writer.SetCullMode(1);
        r.writer.SetFillMode(2);  // not filtered
        r.writer.SetFillMode(2);
        r.writer.End();
        const Lines expected = {
            "SetRenderState ZENABLE 1",
            "SetRenderState STENCILFUNC 3",
            "SetRenderState STENCILREF 1",
            "SetRenderState STENCILMASK 255",
            "SetRenderState STENCILFUNC 3",
            "SetRenderState STENCILREF 1",
            "SetRenderState STENCILMASK 254",
            "SetSamplerState 2 ADDRESSU 1",
            "SetSamplerState 2 ADDRESSV 2",
            "SetSamplerState 2 ADDRESSW 3",
            "SetTexture 5 tex1",
            "SetRenderState CULLMODE 1",
            "SetRenderState CULLMODE 1",
            "SetRenderState FILLMODE 2",
            "SetRenderState FILLMODE 2",
        };
        EXPECT_EQ(Play(r.arena), expected) << "frame " << frame;
    }
}

// The low half of a blend word holds the colour blend and the high half the alpha blend. In each
// half, the source factor starts at bit 0, the operation at bit 5 and the destination factor at
// bit 8.
TEST_F(CommandExecTest, BlendWordsAreDecoded) {
    // The second case is 0x06250625: both halves are equal, so separate alpha blending is off. The
    // third is 0x01250245: the halves differ, so it is turned on and two alpha factors follow. The
    // slot does not show up in the expected calls.
    struct Case {
        uint32_t slot, word;
        Lines expected;
    };
    // Blend values: 1 ZERO, 2 ONE, 5 SRCALPHA, 6 INVSRCALPHA; operation 1 ADD, 2 SUBTRACT.
    const Case cases[] = {
        {0, kBlendOff, {"SetRenderState ALPHABLENDENABLE 0"}},
        {1,
         5 | 1 << 5 | 6 << 8 | 5 << 16 | 1 << 21 | 6u << 24,
         {"SetRenderState ALPHABLENDENABLE 1", "SetRenderState BLENDOP 1",
          "SetRenderState BLENDOPALPHA 1", "SetRenderState SRCBLEND 5",
          "SetRenderState DESTBLEND 6", "SetRenderState SEPARATEALPHABLENDENABLE 0"}},
        {2,
         5 | 2 << 5 | 2 << 8 | 5 << 16 | 1 << 21 | 1u << 24,
         {"SetRenderState ALPHABLENDENABLE 1", "SetRenderState BLENDOP 2",
          "SetRenderState BLENDOPALPHA 1", "SetRenderState SRCBLEND 5",
          "SetRenderState DESTBLEND 2", "SetRenderState SEPARATEALPHABLENDENABLE 1",
          "SetRenderState SRCBLENDALPHA 5", "SetRenderState DESTBLENDALPHA 1"}},
    };
    for (const Case& c : cases) {
        // A fresh frame per case starts with an invalid cache, so the first SetBlendState is sent
        // whatever the case before it left behind.
        Recording r;
        r.writer.Begin(0);
        r.writer.SetBlendState(c.slot, c.word);
        r.writer.SetBlendState(c.slot, c.word);  // filtered
        r.writer.End();
        EXPECT_EQ(Play(r.arena), c.expected) << std::hex << c.word;
    }
}

// Covers the states whose recorded word is unpacked, renamed or passed on as raw bits before it
// reaches the device.
TEST_F(CommandExecTest, SamplerAndSmallStateWords) {
    Recording r;
    r.writer.Begin(0);
    // This word is not unpacked by bytes: its three low bytes are zero, yet the filters come out
    // as 3, 2, 2, which is anisotropic minification with linear magnification and mip filtering.
    r.writer.SetSamplerFilter(2, 0x01000000u);
    // Here the bytes are the filters themselves: the two low bytes give 1 (point) for MINFILTER
    // and MAGFILTER, and the third gives 2 (linear) for MIPFILTER.
    r.writer.SetSamplerFilter(3, 0x00020101u);
    r.writer.SetSamplerParam(4, 1, 7);
    // Parameter 2 leaves no line in the log, while 1 and 3 map to MIPMAPLODBIAS and MAXMIPLEVEL.
    r.writer.SetSamplerParam(4, 2, 7);  // no such parameter
    r.writer.SetSamplerParam(4, 3, 2);
    r.writer.SetSamplerMaxAnisotropy(5, 8);
    // Alpha to coverage has no render state of its own in Direct3D 9; it is switched by writing a
    // four-character code to ADAPTIVETESS_Y, and writing 0 turns it off.
    r.writer.SetAlphaToCoverage(1);
    r.writer.SetAlphaToCoverage(0);
    // The mask comes first and the target second, so this is mask 7 for target 3, which has its
    // own render state, COLORWRITEENABLE3.
    r.writer.SetColorWriteEnable(0x7, 3);
    // Render states take 32-bit words, so floats travel as their bit patterns: 0.5f is 0x3F000000
    // = 1056964608 and 2.0f is 0x40000000 = 1073741824.
    r.writer.SetDepthBias(0.5f, 2.0f);
    const float plane[4] = {1, 0, 0, 0.5f};
    r.writer.SetClipPlane(1, plane);
    // A bit mask and not an index: 2 is bit 1, which enables the plane 1 set just above.
    r.writer.SetClipPlaneEnable(2);
    r.writer.End();
    const Lines expected = {
        "SetSamplerState 2 MINFILTER 3",
        "SetSamplerState 2 MAGFILTER 2",
        "SetSamplerState 2 MIPFILTER 2",
        "SetSamplerState 3 MINFILTER 1",
        "SetSamplerState 3 MAGFILTER 1",
        "SetSamplerState 3 MIPFILTER 2",
        "SetSamplerState 4 MIPMAPLODBIAS 7",
        "SetSamplerState 4 MAXMIPLEVEL 2",
        "SetSamplerState 5 MAXANISOTROPY 8",
        "SetRenderState ADAPTIVETESS_Y 1129272385",  // 'ATOC'
        "SetRenderState ADAPTIVETESS_Y 0",
        "SetRenderState COLORWRITEENABLE3 7",
        "SetRenderState DEPTHBIAS 1056964608",
        "SetRenderState SLOPESCALEDEPTHBIAS 1073741824",
        "SetClipPlane 1 (1,0,0,0.5)",
        "SetRenderState CLIPPLANEENABLE 2",
    };
    EXPECT_EQ(Play(r.arena), expected);
}

// Until the first Present after a reset, commands that carry raw surfaces, buffers or textures are
// skipped while the frame itself is still played. The same list is recorded twice to show both
// states.
TEST_F(CommandExecTest, RawBindsWaitForThePresentAfterAReset) {
    Dev().SetCooperativeLevel(D3D9::kErrDeviceNotReset);
    ASSERT_EQ(device.Reset(), kOk);
    ASSERT_EQ(device.GetBindState(), kBindStateAfterReset);
    D3D9::Surface *rt = nullptr, *rt2 = nullptr;
    // Created after the reset on purpose: Direct3D 9 refuses a reset while render targets made by
    // the application still exist.
    ASSERT_EQ(Dev().CreateRenderTarget(8, 8, D3D9::kFmtX8R8G8B8, 0, 0, false, &rt), D3D9::kOk);
    ASSERT_EQ(Dev().CreateRenderTarget(8, 8, D3D9::kFmtX8R8G8B8, 0, 0, false, &rt2), D3D9::kOk);
    auto record = [&](Recording& r) {
        r.writer.Begin(0);
        r.writer.SetRenderTargetSurface(1, rt);
        r.writer.SetDepthStencilSurface(nullptr);
        r.writer.SetStreamSourceBuffer(vbRes->object, 8, 16);
        r.writer.SetIndexBuffer(ibRes->object);
        r.writer.SetTextureObject(2, texRes->object);
        const CommandRect from{0, 0, 4, 4};
        // A null rectangle stands for the whole surface and is logged as null.
        r.writer.StretchRect(rt, &from, rt2, nullptr, 2);
        r.writer.SetVertexShaderObject(vsRes->object, 0);
        r.writer.End();
    };
    Recording first;
    record(first);
    // Only the shader gets through; the StretchRect between raw surfaces is held back along with
    // the binds.
    EXPECT_EQ(Play(first.arena), (Lines{"SetVertexShader vs1"}));
    // This Present, and not the frame played before it, puts the bind state back to normal.
    device.Present(0.0f);
    EXPECT_EQ(device.GetBindState(), kBindStateNormal);
    Recording second;
    record(second);
    const Lines expected = {
        "SetRenderTarget 1 surf5",  // surf3 and surf4 are the surfaces made by the reset
        "SetDepthStencilSurface null",
        "SetStreamSource 0 vb1 8 16",
        "SetIndices ib1",
        "SetTexture 2 tex1",
        "StretchRect surf5 (0,0,4,4) surf6 null 2",
        "SetVertexShader vs1",
    };
    EXPECT_EQ(Play(second.arena), expected);
    // These surfaces were never wrapped, so the test gives its own references back, while the
    // device is still running.
    rt->Release();
    rt2->Release();
}

TEST_F(CommandExecTest, DrawnFrameEndsWithEverythingUnbound) {
    Recording r;
    r.writer.Begin(0);
    r.writer.SetTexture(3, texRes);
    r.writer.End();
    Dev().Log().Clear();
    // Calls ExecuteFrame directly because Play cuts the log off at EndScene, and the calls after
    // it are the ones under test.
    device.ExecuteFrame(&r.arena, true);
    const Lines all = D3D9::DecodeCallLog(Dev().Log());
    auto end = std::find(all.begin(), all.end(), "EndScene");
    // Has to be an ASSERT: with no EndScene in the log, end + 1 below would step past the end of
    // the vector.
    ASSERT_NE(end, all.end());
    const Lines after(end + 1, all.end());
    // The 38 calls are render targets 1 to 3 (entries 0-2), 16 textures (3-18), 16 streams
    // (19-34), then the indices, the pixel shader and the vertex shader (35-37). The indices
    // checked below follow from these counts.
    ASSERT_EQ(after.size(), 3u + 16 + 16 + 3);
    EXPECT_EQ(after[0], "SetRenderTarget 1 null");
    EXPECT_EQ(after[3], "SetTexture 0 null");
    EXPECT_EQ(after[19], "SetStreamSource 0 null 0 0");
    EXPECT_EQ(after[35], "SetIndices null");
    EXPECT_EQ(after[36], "SetPixelShader null");
    EXPECT_EQ(after[37], "SetVertexShader null");
    EXPECT_EQ(Dev().GetBoundTexture(3), nullptr);
}

// Records one command of each kind that holds a reference.
void RecordReferences(CommandBuffer& w, Resource* target, Resource* depth, Resource* tex,
                      Resource* vb, Resource* ib, Resource* vs, Resource* ps, Resource* decl) {
    w.Begin(0);
    w.SetRenderTarget(1, target);
    w.SetDepthStencil(depth);
    w.SetTexture(0, tex);
    w.SetStreamSource(vb, 0, 16);
    w.SetIndices(ib);
    w.SetVertexShader(vs);
    w.SetPixelShader(ps);
    w.SetVertexDeclaration(decl);
    w.End();
}

TEST_F(CommandExecTest, DiscardedFramesGiveTheirReferencesBack) {
    D3D9::Surface* rtSurface = nullptr;
    D3D9::Surface* dsSurface = nullptr;
    ASSERT_EQ(Dev().CreateRenderTarget(8, 8, D3D9::kFmtX8R8G8B8, 0, 0, false, &rtSurface),
              D3D9::kOk);
    ASSERT_EQ(Dev().CreateDepthStencilSurface(8, 8, D3D9::kFmtD24S8, 0, 0, false, &dsSurface),
              D3D9::kOk);
    // The wrappers take over the two surface references, so unlike in the raw-bind test there is
    // no Release at the end.
    auto* rt = Track(new Wrapped<D3D9::Surface>(Resource::kSurface, rtSurface));
    auto* ds = Track(new Wrapped<D3D9::Surface>(Resource::kSurface, dsSurface));
    const std::vector<Resource*> all = {rt, ds, texRes, vbRes, ibRes, vsRes, psRes, declRes};

    // Not drawn (device lost or just reset): nothing played, every reference dropped.
    {
        Recording r;
        RecordReferences(r.writer, rt, ds, texRes, vbRes, ibRes, vsRes, psRes, declRes);
        // One reference belongs to the tracked resource and one to the recorded command.
        for (Resource* res : all) EXPECT_EQ(res->GetRefCount(), 2);
        Dev().Log().Clear();
        device.ExecuteFrame(&r.arena, false);
        // The log has no records at all, so an undrawn frame does not even open a scene.
        EXPECT_TRUE(Dev().Log().Records().empty());
        for (Resource* res : all) EXPECT_EQ(res->GetRefCount(), 1);
        EXPECT_EQ(r.arena.GetWordCount(), 0u);
    }

    // Dropped by the frame pacing: nothing played either.
    DisplaySettings s = *device.GetDisplaySettings();
    s.targetFrameRate = 60.0f;
    s.droppedFrameLimit = 4;
    device.SetDisplaySettings(s);
    // At 6000 ticks a second, a frame at 60 Hz lasts 100 ticks. The second Present comes 500 ticks
    // after the first, five frame times later, and the pacing then marks the next frame as
    // dropped.
    Win::SetFakePerformanceClock(1000, 6000);
    device.Present(0.0f);
    Win::SetFakePerformanceCounter(1000 + 500);
    device.Present(0.0f);
    // A precondition of the block below: if the pacing had not dropped the frame, Play would
    // return its calls and the comparison would fail for the wrong reason.
    ASSERT_TRUE(device.IsFrameDropped());
    {
        Recording r;
        RecordReferences(r.writer, rt, ds, texRes, vbRes, ibRes, vsRes, psRes, declRes);
        EXPECT_EQ(Play(r.arena), Lines{});
        for (Resource* res : all) EXPECT_EQ(res->GetRefCount(), 1);
    }
}

// Playback must not trust the words it reads: a command with an index out of range is skipped and
// the following one is still played, until a header with size 0 ends the list.
TEST_F(CommandExecTest, IndicesAndOffsetsAreCheckedWhenPlayed) {
    Recording r;
    r.writer.Begin(0);
    // Commands written by hand, as a writer that skipped the checks could have written them.
    r.writer.SetTexture(0, texRes);  // object 1, with a reference
    // Taken after SetTexture, so the hand-written words go right behind that command in the same
    // open list.
    uint32_t* p = r.arena.GetWritePointer();
    // A header is the opcode in the high half and the size in words, header included, in the low
    // half: 0x002A0003 is opcode 0x2A with two operands. Valid ranges are 0-15 for stages and
    // samplers, 0-3 for blend slots and colour-write targets.
    const uint32_t bad[] = {
        0x002A0003u, 20, 1,                     // texture stage 20: reference dropped, nothing set
        0x00030002u, 99,                        // callback index 99
        0x001A0003u, 40, 0,                     // sampler 40
        0x000A0003u, 7,  0xF,                   // colour-write target 7
        0x00440003u, 30, 1,                     // raw texture stage 30
        0x00170003u, 9,  0,                     // blend slot 9
        0x002A0003u, 1,  55,                    // object 55 is not in the table
        0x001F0005u, 4,  1,   12, 0x7FFFFFF0u,  // vertex data far outside the stream
        0x000B0002u, 1,                         // played
        0x00000000u,                            // size 0: the list ends here
        0x000B0002u, 0,
    };
    std::memcpy(p, bad, sizeof bad);
    // memcpy alone does not move the write position; Advance, counted in words, makes the copied
    // commands part of the list before End closes it.
    r.arena.Advance(sizeof bad / 4);
    r.writer.End();
    texRes->AddRef();  // the hand-written stage-20 command owns one too
    // ZENABLE 1 stands after the bad commands and is played, ZENABLE 0 stands behind the size-0
    // header and is not.
    EXPECT_EQ(Play(r.arena), (Lines{"SetTexture 0 tex1", "SetRenderState ZENABLE 1"}));
    // The count went from 1 to 3 through SetTexture and the manual AddRef. Getting back to 1 shows
    // that the rejected stage-20 command released its reference too.
    EXPECT_EQ(texRes->GetRefCount(), 1);
}

// Adds shader pairs for the warm-up, which draws with them in small batches inside ordinary drawn
// frames. The fixture owns the shader references and keeps them until TearDown.
class WarmupTest : public CommandExecTest {
protected:
    std::vector<ShaderWarmupPair> MakePairs(uint32_t count) {
        std::vector<ShaderWarmupPair> pairs;
        const uint8_t code[4] = {};
        for (uint32_t i = 0; i < count; ++i) {
            D3D9::VertexShader* vs;
            D3D9::PixelShader* ps;
            Dev().CreateVertexShader(code, 4, &vs);
            Dev().CreatePixelShader(code, 4, &ps);
            shaders.push_back(vs);
            shaders.push_back(ps);
            // The pair holds plain pointers; the references from the Create calls stay in shaders,
            // which is why a test may null an entry of a pair without leaking the shader.
            pairs.push_back({vs, ps});
        }
        return pairs;
    }
    void TearDown() override {
        // The shaders are released before the base class terminates the device that created them.
        for (D3D9::Object* o : shaders) o->Release();
        CommandExecTest::TearDown();
    }
    // Plays an empty frame; returns the vertex shaders drawn by the warm-up.
    Lines Frame() {
        Recording r;
        r.writer.Begin(0);
        // The marker makes no device call, so what Play returns for this frame comes from the
        // warm-up alone.
        r.writer.AddMarker();
        r.writer.End();
        Lines played = Play(r.arena);
        Lines drawn;
        // A warm-up draw is the third call of its group and the vertex shader is set two calls
        // before it. Writing the bound as i + 2 < size avoids the unsigned wrap that size - 2
        // would have on an empty log.
        for (size_t i = 0; i + 2 < played.size(); ++i)
            if (played[i + 2].rfind("DrawPrimitive TRIANGLELIST 0 1", 0) == 0)
                drawn.push_back(played[i].substr(std::string("SetVertexShader ").size()));
        return drawn;
    }
    std::vector<D3D9::Object*> shaders;
};

TEST_F(WarmupTest, TwentyPairsPerDrawnFrame) {
    device.SetShaderWarmupList(MakePairs(45));
    // Setting a list does not start it; it becomes pending with StartShaderWarmup.
    EXPECT_FALSE(device.IsShaderWarmupPending());
    // The return value is the last index of the list, 45 - 1, and not the number of pairs.
    EXPECT_EQ(device.StartShaderWarmup(), 44);
    EXPECT_TRUE(device.IsShaderWarmupPending());
    // The first frame creates the warm-up targets and buffers and binds them.
    Recording r;
    r.writer.Begin(0);
    r.writer.AddMarker();
    r.writer.End();
    const Lines first = Play(r.arena);
    const Lines head(first.begin(), first.begin() + 12);
    const Lines expectedHead = {
        "CreateVertexBuffer vb2 1024 usage 0 format 0 pool 1",
        "CreateVertexBuffer vb3 1024 usage 0 format 0 pool 1",
        "CreateVertexBuffer vb4 1024 usage 0 format 0 pool 1",
        "CreateVertexBuffer vb5 1024 usage 0 format 0 pool 1",
        "CreateRenderTarget surf3 4x4 format 22 ms 0 q 0",
        "CreateRenderTarget surf4 4x4 format 22 ms 0 q 0",
        "CreateRenderTarget surf5 4x4 format 22 ms 0 q 0",
        "CreateRenderTarget surf6 4x4 format 22 ms 0 q 0",
        "CreateDepthStencilSurface surf7 4x4 format 75 ms 0 q 0",
        "CreateVertexDeclaration decl2 1 POSITION:FLOAT3@0",
        "SetDepthStencilSurface surf7",
        "SetRenderTarget 0 surf3",
    };
    EXPECT_EQ(head, expectedHead);
    // The four vertex buffers vb2 to vb5 go to streams 0 to 3, so the last one shows that the
    // whole set was bound.
    EXPECT_NE(std::find(first.begin(), first.end(), "SetStreamSource 3 vb5 0 64"), first.end());
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [](const std::string& l) {
                                return l.rfind("DrawPrimitive TRIANGLELIST 0 1", 0) == 0;
                            }),
              20);
    EXPECT_EQ(device.GetShaderWarmupPosition(), 20u);
    // Constants: 223 pixel vectors and 255 vertex vectors of ones.
    EXPECT_EQ(Dev().GetPixelConstantF(222)[3], 1.0f);
    // Register 254 is the last of the 255 vertex vectors, as 222 is the last of the 223 pixel
    // vectors, so checking the ends covers the length of the upload.
    EXPECT_EQ(Dev().GetVertexConstantF(254)[0], 1.0f);
    // Drawing goes back to the back buffer afterwards.
    EXPECT_EQ(Dev().GetBoundRenderTarget(0), device.GetBackBuffer());

    // 45 pairs take three frames: positions 0-19, 20-39 and 40-44.
    EXPECT_EQ(Frame().size(), 20u);
    EXPECT_TRUE(device.IsShaderWarmupPending());
    EXPECT_EQ(Frame().size(), 5u);  // positions 40-44
    EXPECT_FALSE(device.IsShaderWarmupPending());
    EXPECT_EQ(Frame().size(), 0u);
    // The warm-up targets are released before a reset, which the device requires.
    Dev().SetCooperativeLevel(D3D9::kErrDeviceNotReset);
    EXPECT_EQ(device.Reset(), kOk);
}

TEST_F(WarmupTest, ListOfTwentyOneEndsAfterOneFrame) {
    device.SetShaderWarmupList(MakePairs(21));
    device.StartShaderWarmup();
    // Twenty draws leave the position at 20, which is already the last index of a 21-pair list.
    // The warm-up ends there, so the last pair stays undrawn; with 45 pairs the position after two
    // frames is 40, still short of 44.
    const Lines drawn = Frame();
    EXPECT_EQ(drawn.size(), 20u);
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "vs22"),
              drawn.end());  // pair 20 (vs1 is the fixture's)
    EXPECT_FALSE(device.IsShaderWarmupPending());
}

// A pair with a null shader is passed over without stopping the list, and positions 136 and 140
// are skipped although both of their shaders exist.
TEST_F(WarmupTest, NullPairsAdvanceAndTwoPositionsAreNeverDrawn) {
    std::vector<ShaderWarmupPair> pairs = MakePairs(150);
    pairs[3].pixelShader = nullptr;
    device.SetShaderWarmupList(pairs);
    device.StartShaderWarmup();
    Lines drawn;
    // 150 pairs need eight frames of twenty positions; the limit of ten turns a warm-up that never
    // finishes into a failed check instead of an endless loop.
    for (int frame = 0; frame < 10 && device.IsShaderWarmupPending(); ++frame) {
        const Lines f = Frame();
        drawn.insert(drawn.end(), f.begin(), f.end());
    }
    EXPECT_FALSE(device.IsShaderWarmupPending());
    // Pair i has vertex shader vs(2 + i): the fixture made vs1.
    auto has = [&](int pair) {
        // Compares whole names, so a search for vs5 does not match vs50.
        return std::find(drawn.begin(), drawn.end(), "vs" + std::to_string(2 + pair)) !=
               drawn.end();
    };
    EXPECT_FALSE(has(3));
    EXPECT_FALSE(has(136));
    EXPECT_FALSE(has(140));
    // A neighbour of the skipped positions and the very last pair are both drawn, so the skip
    // covers single positions and does not cut the list short.
    EXPECT_TRUE(has(137));
    EXPECT_TRUE(has(149));
}

// The boot sets, starts, polls and clears the list on the main thread while the render thread
// draws from it: every hand-over is whole (a frame sees either no list or a complete one, and a
// cleared list is never drawn from again).
TEST_F(WarmupTest, TheListIsHandedOverWhileTheRenderThreadDraws) {
    // The same shaders are used in each round and live until TearDown, so a frame that is still
    // drawing while the list is cleared never holds a destroyed shader.
    const std::vector<ShaderWarmupPair> pairs = MakePairs(60);
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> largestDraw{0};
    std::thread renderThread([&] {
        while (!stop.load()) {
            // While this thread runs, it is the only one that uses Frame and with it the call log;
            // the main thread touches just the warm-up functions.
            const uint32_t drawn = static_cast<uint32_t>(Frame().size());
            // A separate load and store is enough for this maximum because no other thread writes
            // it.
            if (drawn > largestDraw.load()) largestDraw.store(drawn);
        }
    });
    // Even rounds wait until the list has been drawn to its end, odd rounds clear it at once, so
    // the clear meets the render thread both idle and in the middle of a list.
    for (int round = 0; round < 200; ++round) {
        device.SetShaderWarmupList(pairs);
        device.StartShaderWarmup();
        while (device.IsShaderWarmupPending() && round % 2 == 0) std::this_thread::yield();
        device.ClearShaderWarmupList();
        EXPECT_FALSE(device.IsShaderWarmupPending());
    }
    stop.store(true);
    // The join has to come before the checks, since the last one plays a frame on this thread and
    // would otherwise share the call log with the render thread.
    renderThread.join();
    EXPECT_LE(largestDraw.load(), kShaderWarmupPairsPerFrame);
    // Clearing also rewinds the position, so a list set later starts from its first pair.
    EXPECT_EQ(device.GetShaderWarmupPosition(), 0u);
    EXPECT_TRUE(Frame().empty());
}

// A driver whose context is one lock: a scene holds it from its start to its end, and a reset
// takes it, as the GL backend's context lease does.
class ContextLockBackend final : public D3D9::Backend {
public:
    explicit ContextLockBackend(std::function<void()> onSceneStart)
        : onSceneStart_(std::move(onSceneStart)) {}
    D3D9::Result Attach(D3D9::Device&) override { return D3D9::kOk; }
    void Detach(D3D9::Device&) override {}
    D3D9::Result Reset(D3D9::Device&, const D3D9::PresentParameters&) override {
        std::lock_guard<std::mutex> hold(context_);
        return D3D9::kOk;
    }
    D3D9::Result Present(D3D9::Device&) override { return D3D9::kOk; }
    void BeginScene(D3D9::Device&) override {
        // Locked here and unlocked in EndScene, so the two must be paired on one thread.
        // std::mutex is not recursive: a reset from inside a scene on the same thread would lock
        // it twice.
        context_.lock();
        // Runs with the context already held, which is the moment at which the test looks at the
        // device lock.
        if (onSceneStart_) onSceneStart_();
    }
    void EndScene(D3D9::Device&) override { context_.unlock(); }
    void Clear(D3D9::Device&, uint32_t, const D3D9::Rect*, uint32_t, uint32_t, float,
               uint32_t) override {}
    void Draw(D3D9::Device&, const D3D9::DrawCall&) override {}
    void StretchRect(D3D9::Device&, D3D9::Surface*, const D3D9::Rect*, D3D9::Surface*,
                     const D3D9::Rect*, uint32_t) override {}
    D3D9::Result CheckTexture(uint32_t, uint32_t, uint32_t, uint32_t) override {
        return D3D9::kOk;
    }
    void TextureWritten(D3D9::Texture&, uint32_t, uint32_t) override {}
    void BufferWritten(D3D9::Buffer&, uint32_t, uint32_t) override {}
    void ObjectDestroyed(D3D9::DeviceChild&) override {}

private:
    std::mutex context_;
    std::function<void()> onSceneStart_;
};

// A reset on the main thread holds the device lock while the driver takes its context; a drawn
// frame must take the two in that same order, or the two threads can wait for each other for
// ever. When the render thread's scene starts, the device lock is already its own (another
// thread cannot have it), and a reset after the frame goes through.
TEST(DeviceLockOrderTest, ADrawnFrameTakesTheDeviceLockBeforeTheDriversContext) {
    Device device;
    std::atomic<bool> lockFreeAtSceneStart{false};
    std::atomic<bool> sceneStarted{false};
    std::atomic<bool> probeGotTheLock{false};
    // Lives outside the scene hook because it cannot be joined there: the probe may be waiting for
    // a lock that the rendering thread gives up only after the scene.
    std::thread probe;
    // Installed before the device is started, so that the device gets this backend.
    D3D9::SetBackendFactory([&](const D3D9::PresentParameters&) {
        return std::make_unique<ContextLockBackend>([&] {
            // Only the first scene is probed; a second run would assign to a std::thread that is
            // still joinable, which terminates the program.
            if (sceneStarted.exchange(true)) return;
            // Another thread asks for the device lock while this scene starts; it may still be
            // waiting for it when the scene goes on, and is joined after the frame.
            probe = std::thread([&] {
                device.Lock();
                probeGotTheLock.store(true);
                device.Unlock();
            });
            // When the lock order is right the probe cannot succeed, so a passing run waits the
            // full 500 ms here. A free lock ends the wait early.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (!probeGotTheLock.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lockFreeAtSceneStart.store(probeGotTheLock.load());
        });
    });
    ASSERT_EQ(Testing::StartStandInDevice(device, /*callLog=*/false, 64, 64), kOk);
    const uint8_t code[4] = {};
    D3D9::VertexShader* vs = nullptr;
    D3D9::PixelShader* ps = nullptr;
    ASSERT_EQ(device.GetD3DDevice()->CreateVertexShader(code, 4, &vs), D3D9::kOk);
    ASSERT_EQ(device.GetD3DDevice()->CreatePixelShader(code, 4, &ps), D3D9::kOk);
    // Thirty copies of one pair are more than a single frame draws, so the list is still in use
    // after the frame and the position can be checked exactly.
    device.SetShaderWarmupList(std::vector<ShaderWarmupPair>(30, ShaderWarmupPair{vs, ps}));
    device.StartShaderWarmup();

    std::thread renderThread([&] {
        Recording r;
        r.writer.Begin(0);
        r.writer.AddMarker();
        r.writer.End();
        device.ExecuteFrame(&r.arena, true);
    });
    renderThread.join();
    // The render thread is joined first because its scene hook assigns probe. If no scene started,
    // there is no thread to join.
    if (probe.joinable()) probe.join();
    // Needed next to the check below, which would also hold if the hook had never run, because its
    // flag starts as false.
    EXPECT_TRUE(sceneStarted.load());
    EXPECT_FALSE(lockFreeAtSceneStart.load())
        << "the scene started while the device lock was free: the warm-up takes it inside the "
           "scene, the reverse of a reset's order";
    // Shows that the warm-up really drew in this frame; without it the lock order would have been
    // tested on an idle path.
    EXPECT_EQ(device.GetShaderWarmupPosition(), kShaderWarmupPairsPerFrame);

    // The main thread's reset, in its order: the device lock, then the driver's context.
    device.Lock();
    // Called with the device lock held. The backend's Reset then takes the context mutex, so this
    // would hang if the frame had left its scene open.
    EXPECT_EQ(device.Reset(), kOk);
    device.Unlock();

    // The list goes first, as it still names the two shaders released next.
    device.ClearShaderWarmupList();
    vs->Release();
    ps->Release();
    device.Term();
    // The factory captures this test's local variables by reference, so it must not stay installed
    // once they are gone.
    D3D9::SetBackendFactory(nullptr);
    D3D9::ResetTestMachine();
}

// The tables are indexed by opcode and called through, so a missing entry would be a call through
// a null pointer. The opcode is printed to show which entry is empty.
TEST(CommandHandlerTableTest, EveryOpcodeHasHandlers) {
    for (uint32_t op = 0; op < CommandOp::kCount; ++op) {
        EXPECT_NE(GetCommandExecutor(op), nullptr) << op;
        EXPECT_NE(GetCommandRelease(op), nullptr) << op;
        EXPECT_NE(GetCommandFilter(op), nullptr) << op;
    }
    // kCount is one past the last opcode; the lookup answers null there instead of reading beyond
    // the table.
    EXPECT_EQ(GetCommandExecutor(CommandOp::kCount), nullptr);
}

}  // namespace
}  // namespace Prelk::Afx

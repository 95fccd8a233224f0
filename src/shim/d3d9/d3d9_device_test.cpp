// Tests of the graphics-device stand-in: scripted answers, honest objects and the call log.
#include "shim/d3d9/d3d9_device.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Prelk::D3D9 {
namespace {

// Each test talks to a fresh scripted machine through the same public calls a game would make, and
// then checks result codes, reference counts, bytes in memory or the decoded call log. Set-up
// resets the machine, creates the interface and builds a windowed 320x200 device with its own
// depth buffer. Tear-down releases both and compares the number of live objects with the count
// taken before, so a test must release whatever it created or was handed. Scripted results are set
// inside a test, after the device of the set-up already exists.
class D3D9ShimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTestMachine();
        TestMachine().callLog = true;
        // Counted before anything is created, so the objects made by the set-up itself are part of
        // the balance too.
        liveBefore = Object::LiveCount();
        d3d = Direct3DCreate9(kSdkVersion);
        ASSERT_NE(d3d, nullptr);
        PresentParameters p;
        p.backBufferWidth = 320;
        p.backBufferHeight = 200;
        p.windowed = true;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = kFmtD24S8;
        ASSERT_EQ(d3d->CreateDevice(0, kDevTypeHal, 7, 0, &p, &device), kOk);
    }
    void TearDown() override {
        // Both releases must come before the count is compared, since the device's own objects go
        // with it.
        device->Release();
        d3d->Release();
        EXPECT_EQ(Object::LiveCount(), liveBefore);  // nothing leaked
        // Scripted answers live in the shared test machine, so they are wiped here to keep them
        // out of the next test.
        ResetTestMachine();
    }
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    int64_t liveBefore = 0;
};

TEST_F(D3D9ShimTest, AdapterAnswersWhatTheMachineScripts) {
    // One below kSdkVersion (32): a version mismatch yields a null interface.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    Machine& m = d3d->GetMachine();
    // Starts at a value no answer gives, so the 1 below must have been written by the call.
    uint32_t levels = 99;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtX8R8G8B8, false, 4, &levels),
              kOk);
    EXPECT_EQ(levels, 1u);
    // The refused sample count still writes the output: levels drops from 1 to 0.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, kDevTypeHal, kFmtX8R8G8B8, true, 16, &levels),
              kErrNotAvailable);
    EXPECT_EQ(levels, 0u);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, kUsageDepthStencil,
                                     kRTypeSurface, kFmtD24S8),
              kOk);
    // Same format as the accepted query above but without the depth-stencil usage, which alone
    // turns the answer into a refusal.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRTypeSurface, kFmtD24S8),
              kErrNotAvailable);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, kFmtX8R8G8B8), m.modes.size());
    DisplayMode mode;
    // Mode numbers start at 0, so 1 is the second entry of the machine's list; 99 lies past its
    // end.
    EXPECT_EQ(d3d->EnumAdapterModes(0, kFmtX8R8G8B8, 1, &mode), kOk);
    EXPECT_EQ(mode.width, m.modes[1].width);
    EXPECT_EQ(d3d->EnumAdapterModes(0, kFmtX8R8G8B8, 99, &mode), kErrInvalidCall);
    m.createDeviceResults = {kErrOutOfVideoMemory};
    PresentParameters p;
    // A non-null marker that is never dereferenced; it shows that a failed creation overwrites the
    // pointer with null.
    Device* second = reinterpret_cast<Device*>(1);
    EXPECT_EQ(d3d->CreateDevice(0, kDevTypeHal, 0, 0, &p, &second), kErrOutOfVideoMemory);
    EXPECT_EQ(second, nullptr);
}

// Without a backend nothing but the recorder draws: the adapter says so and no driver reports
// free memory; there is only adapter 0.
TEST_F(D3D9ShimTest, TheRecorderDescribesItselfAsTheOneAdapter) {
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    AdapterIdentifier id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), kOk);
    EXPECT_STREQ(id.description, "Recording device");
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), kErrInvalidCall);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, nullptr), kErrInvalidCall);
    EXPECT_EQ(device->GetAvailableTextureMem(), 0u);
}

TEST_F(D3D9ShimTest, ObjectsKeepRealMemory) {
    Texture* tex = nullptr;
    // Asking for 0 levels means the full chain down to 1x1.
    ASSERT_EQ(device->CreateTexture(8, 4, 0, 0, kFmtA8R8G8B8, kPoolManaged, &tex), kOk);
    EXPECT_EQ(tex->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    SurfaceDesc desc;
    ASSERT_EQ(tex->GetLevelDesc(1, &desc), kOk);
    EXPECT_EQ(desc.width, 4u);
    EXPECT_EQ(desc.height, 2u);
    LockedRect locked;
    ASSERT_EQ(tex->LockRect(0, 1, &locked), kOk);
    // Level 1 is 4 pixels wide at 4 bytes each, which gives 16 bytes per row.
    EXPECT_EQ(locked.pitch, 16);
    EXPECT_EQ(tex->LockRect(0, 1, &locked), kErrInvalidCall);  // already locked
    std::memset(locked.bits, 0xAB, 16 * 2);
    EXPECT_EQ(tex->UnlockRect(0, 1), kOk);
    Surface* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(1, &level), kOk);
    EXPECT_EQ(tex->GetRefCount(), 2u);  // the surface holds its texture
    // The surface locks through its texture, so this works only because the level was unlocked
    // above.
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), kOk);
    // Two rows of 16 bytes make 32, so index 31 is the last byte filled through the texture.
    EXPECT_EQ(static_cast<uint8_t*>(locked.bits)[31], 0xAB);
    level->UnlockRect();
    // The surface goes first and gives back its reference; the texture's own release then takes
    // the count from 1 to 0.
    level->Release();
    tex->Release();

    IndexBuffer* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, kFmtIndex16, kPoolManaged, &ib), kOk);
    void* p = nullptr;
    // Offset 8 leaves 4 of the 12 bytes, fewer than the 8 asked for. The refused lock leaves the
    // buffer unlocked, so the next one succeeds.
    EXPECT_EQ(ib->Lock(8, 8, &p, 0), kErrInvalidCall);  // past the end
    ASSERT_EQ(ib->Lock(4, 8, &p, 0), kOk);
    std::memset(p, 1, 8);
    ib->Unlock();
    // The lock began at offset 4, so byte 4 is the first one written and byte 3 keeps its initial
    // zero.
    EXPECT_EQ(ib->Memory()[4], 1u);
    EXPECT_EQ(ib->Memory()[3], 0u);
    EXPECT_EQ(ib->GetSize(), 12u);
    ib->Release();

    Texture* target = nullptr;
    ASSERT_EQ(
        device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, &target),
        kOk);
    EXPECT_EQ(target->LockRect(0, 0, &locked), kErrInvalidCall);  // render targets cannot be locked
    EXPECT_EQ(device->CreateTexture(8, 8, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolManaged, &tex),
              kErrInvalidCall);
    target->Release();
}

TEST_F(D3D9ShimTest, BindingsHoldReferencesAndResetNeedsTheDefaultPoolReleased) {
    Surface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, kFmtX8R8G8B8, 0, 0, false, &target), kOk);
    ASSERT_EQ(device->SetRenderTarget(1, target), kOk);
    // One reference belongs to the caller and one to the binding in slot 1.
    EXPECT_EQ(target->GetRefCount(), 2u);
    // Slot 0 may not be emptied.
    EXPECT_EQ(device->SetRenderTarget(0, nullptr), kErrInvalidCall);
    Surface* backBuffer = nullptr;
    // The getter hands out a reference of its own, which the caller has to release before a reset
    // can pass.
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), kOk);
    PresentParameters p = device->GetCurrentParameters();
    EXPECT_EQ(device->Reset(&p), kErrInvalidCall);  // the caller still holds a render target
    // This drops only the caller's reference. Slot 1 is never unbound here, yet a later reset
    // succeeds, so bindings held by the device itself do not block it.
    target->Release();
    EXPECT_EQ(device->Reset(&p), kErrInvalidCall);  // ... or the old back buffer
    backBuffer->Release();
    device->SetCooperativeLevel(kErrDeviceLost);
    EXPECT_EQ(device->Reset(&p), kErrDeviceLost);
    device->SetCooperativeLevel(kErrDeviceNotReset);
    // A single scripted failure: the first reset below uses it up and the second one succeeds.
    device->ResetResults() = {kErrDriverInternal};
    EXPECT_EQ(device->Reset(&p), kErrDriverInternal);
    EXPECT_EQ(device->Reset(&p), kOk);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
}

TEST_F(D3D9ShimTest, CallLogDecodesToTextLines) {
    VertexShader* vs = nullptr;
    const uint8_t code[8] = {};
    ASSERT_EQ(device->CreateVertexShader(code, 8, &vs), kOk);
    const float c[8] = {1, 2, 3, 4, 0.5f, 0, -1, 8};
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t idx[3] = {2, 1, 0};
    const Rect rect{0, 0, 4, 4};
    Surface* a = nullptr;
    Surface* b = nullptr;
    device->CreateRenderTarget(4, 4, kFmtX8R8G8B8, 0, 0, false, &a);
    device->CreateRenderTarget(4, 4, kFmtX8R8G8B8, 0, 0, false, &b);
    // Drops the creation calls from the log, but the objects keep their serials: the shader prints
    // as vs1, and the two targets as surf3 and surf4.
    device->Log().Clear();
    device->SetRenderState(kRsZEnable, 1);
    // 300 lies past kRenderStateCount (256), so the call is refused; it is still logged, with the
    // bare number in place of a name.
    device->SetRenderState(300, 1);
    device->SetSamplerState(3, kSampMinFilter, kTexfAnisotropic);
    device->SetVertexShader(vs);
    // Two registers of four floats starting at register 2, so c[4] to c[7] land in register 3.
    // That is why its first value is read back as 0.5 below.
    device->SetVertexShaderConstantF(2, c, 2);
    device->DrawPrimitive(kPrimTriangleList, 0, 1);  // outside a scene
    device->BeginScene();
    // Nine floats at a stride of 12 bytes are three vertices, just enough for one triangle.
    device->DrawPrimitiveUP(kPrimTriangleList, 1, tri, 12);
    device->DrawIndexedPrimitiveUP(kPrimTriangleList, 0, 3, 1, idx, kFmtIndex16, tri, 12);
    device->EndScene();
    device->StretchRect(a, &rect, b, nullptr, kTexfLinear);
    device->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000u, 1.0f, 0);
    device->SetViewport({10, 20, 640, 360, 0.0f, 1.0f});
    device->Present(nullptr, nullptr, 0, nullptr);
    // Successful calls print no result, while a refused one ends in its code: 8876086c is
    // kErrInvalidCall. Flags print as one number, so target and depth (1 | 2) show as 3.
    const std::vector<std::string> expected = {
        "SetRenderState ZENABLE 1",
        "SetRenderState #300 1 -> 8876086c",
        "SetSamplerState 3 MINFILTER 3",
        "SetVertexShader vs1",
        "SetVertexShaderConstantF 2 2 (1,2,3,4) (0.5,0,-1,8)",
        "DrawPrimitive TRIANGLELIST 0 1 -> 8876086c",
        "BeginScene",
        "DrawPrimitiveUP TRIANGLELIST 1 12 [0 0 0 1 0 0 0 1 0]",
        "DrawIndexedPrimitiveUP TRIANGLELIST 0 3 1 INDEX16 12 {2 1 0} [0 0 0 1 0 0 0 1 0]",
        "EndScene",
        "StretchRect surf3 (0,0,4,4) surf4 null 2",
        "Clear 0 3 ff000000 1 0",
        "SetViewport 10 20 640 360 0 1",
        "Present",
    };
    EXPECT_EQ(DecodeCallLog(device->Log()), expected);
    EXPECT_EQ(device->GetVertexConstantF(3)[0], 0.5f);
    EXPECT_EQ(device->GetBoundVertexShader(), vs);
    device->SetVertexShader(nullptr);
    vs->Release();
    a->Release();
    b->Release();
}

}  // namespace
}  // namespace Prelk::D3D9

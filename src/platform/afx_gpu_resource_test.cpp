// Tests of the platform's GPU resources: factories on the device stand-in, life cycles with
// reference counts from two threads, deferred destruction at present, release and restore
// around a reset, DDS reading and the format and result tables.
#include "platform/afx_gpu_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/error_codes.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3dx_texture.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Afx {
namespace {

// Exercises the resource factories on a simulated device, with the fixture giving each of its
// tests a fresh 1280 x 720 windowed one. The device is a singleton, so SetUp resets the simulated
// machine before Init, and TearDown ends the device before resetting machine and clock, to keep
// state from reaching the next test. Results are read from the device objects behind the wrappers,
// the tracker's count and the number of live objects. Destruction waits for a present, so tests
// that check for it call Present after Release.
class GpuResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        D3D9::ResetTestMachine();
        ASSERT_EQ(Dev().Init(DeviceDesc{}), kOk);
        Apply(1280, 720);
        ASSERT_EQ(Dev().CreateDevice(), kOk);
    }
    void TearDown() override {
        Dev().Term();
        D3D9::ResetTestMachine();
        Win::ClearFakePerformanceClock();
    }
    static Device& Dev() { return Device::GetInstance(); }
    static D3D9::Device& D3D() { return *Dev().GetD3DDevice(); }
    static bool Apply(uint32_t w, uint32_t h) {
        return Dev().SetDisplaySettings(Testing::WindowedSettings(w, h));
    }
    // Includes resources whose count has fallen to 0 but which no present has destroyed yet.
    static size_t Tracked() { return Dev().GetResourceTracker()->GetCount(); }
    // Asks the device object rather than the wrapper's desc, so it shows what was really created.
    // The object must be a texture and not null.
    static D3D9::SurfaceDesc Level0(Texture* t) {
        D3D9::SurfaceDesc d;
        static_cast<D3D9::Texture*>(t->GetD3DObject())->GetLevelDesc(0, &d);
        return d;
    }
};

TEST_F(GpuResourceTest, ScaledRenderTargetFollowsTheBackBufferAcrossAReset) {
    TextureDesc desc;
    desc.format = 0;
    desc.flags = kTextureRenderTarget;
    // Width and height stay 0 in the desc; the scale alone gives 640 x 360 from 1280 x 720.
    desc.scale = 0.5f;
    Texture* tex = nullptr;
    ASSERT_EQ(CreateTexture(desc, &tex), 0);
    EXPECT_EQ(Level0(tex).width, 640u);
    EXPECT_EQ(Level0(tex).height, 360u);
    EXPECT_EQ(Level0(tex).pool, D3D9::kPoolDefault);
    // Format 0 has 32 bits, so a row takes 640 * 4 bytes.
    EXPECT_EQ(tex->GetSizeInBytes(), 640u * 4 * 360);
    Surface* surf = nullptr;
    // Made after its texture and therefore tracked after it, which the restore order depends on.
    ASSERT_EQ(CreateSurfaceFromTexture(tex, 0, 0, &surf), 0);

    // A managed texture survives the reset untouched.
    TextureDesc managed;
    managed.width = 8;
    managed.height = 8;
    // Index 2 is the 8-bit L8 format; with no target flag the texture goes into the managed pool.
    managed.format = 2;
    Texture* keep = nullptr;
    ASSERT_EQ(CreateTexture(managed, &keep), 0);
    void* const kept = keep->GetD3DObject();

    ASSERT_TRUE(Apply(1920, 1080));
    // The stand-in refuses a reset while default-pool objects are held, so success shows the
    // target and its surface were released; a restored surface shows the texture came first.
    ASSERT_EQ(Dev().Reset(), kOk);
    // Half of 1920 x 1080: the scale was applied again to the new settings instead of keeping the
    // first size.
    EXPECT_EQ(Level0(tex).width, 960u);
    EXPECT_EQ(Level0(tex).height, 540u);
    auto* s = static_cast<D3D9::Surface*>(surf->GetD3DObject());
    ASSERT_NE(s, nullptr);
    // The container is the texture's new object, so the surface was taken again after the texture
    // was rebuilt.
    EXPECT_EQ(s->GetContainer(), tex->GetD3DObject());
    // The same pointer as before the reset, so the managed texture was not created again.
    EXPECT_EQ(keep->GetD3DObject(), kept);
    surf->Release();
    tex->Release();
    keep->Release();
}

// A resource that logs its reset calls and can fail to restore.
struct Probe : Resource {
    Probe(std::vector<std::string>* log, std::string name, int result)
        : Resource(kTexture), log(log), name(std::move(name)), result(result) {}
    void OnDeviceLost() override { log->push_back("lost " + name); }
    int OnDeviceReset() override {
        log->push_back("reset " + name);
        // The value goes back to the tracker, which is how a probe plays a resource that can't be
        // restored.
        return result;
    }
    std::vector<std::string>* log;
    std::string name;
    int result;
};

TEST_F(GpuResourceTest, FailedRestoreDoesNotStopTheOthersAndTheFirstErrorIsReported) {
    std::vector<std::string> log;
    Dev().AddResource(new Probe(&log, "a", 0));
    // Two probes fail with different codes, so the test can tell the first error from the last.
    Dev().AddResource(new Probe(&log, "b", kErrOutOfVideoMemory));
    Dev().AddResource(new Probe(&log, "c", kErrGeneral));
    Dev().AddResource(new Probe(&log, "d", 0));
    ASSERT_TRUE(Apply(1600, 900));
    // The reset itself succeeded; the restore failure is reported, not fatal to the others.
    EXPECT_EQ(Dev().Reset(), kOk);
    // Each loss call comes before the first restore call, and both passes run in the order of
    // adding.
    const std::vector<std::string> expected = {"lost a",  "lost b",  "lost c",  "lost d",
                                               "reset a", "reset b", "reset c", "reset d"};
    EXPECT_EQ(log, expected);
    log.clear();
    // Reset returns kOk whatever the restores did, so the tracker is called directly to see its
    // result: the code of b, not the later one of c.
    EXPECT_EQ(Dev().GetResourceTracker()->OnDeviceReset(), kErrOutOfVideoMemory);
    EXPECT_EQ(log, (std::vector<std::string>{"reset a", "reset b", "reset c", "reset d"}));
}

TEST_F(GpuResourceTest, ReleasedResourceIsFreedAtTheNextPresentOnly) {
    BufferDesc desc;
    desc.size = 256;
    const size_t before = Tracked();
    Buffer* vb = nullptr;
    ASSERT_EQ(CreateVertexBuffer(desc, &vb), 0);
    // A present while the reference is still held must not free the buffer.
    ASSERT_EQ(Dev().Present(0.0f), 0);
    EXPECT_EQ(Tracked(), before + 1);
    const int64_t live = D3D9::Object::LiveCount();
    // Release returns the count that remains, here 0.
    EXPECT_EQ(vb->Release(), 0);
    EXPECT_EQ(Tracked(), before + 1);  // still there until the present
    EXPECT_EQ(D3D9::Object::LiveCount(), live);
    Dev().Present(0.0f);
    EXPECT_EQ(Tracked(), before);
    // The wrapper's destructor released its device buffer in the same present, which accounts for
    // exactly one live object.
    EXPECT_EQ(D3D9::Object::LiveCount(), live - 1);
}

TEST_F(GpuResourceTest, ReferenceCountsFromTwoThreads) {
    Shader* ps = nullptr;
    const uint8_t code[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(CreatePixelShader(code, sizeof code, &ps), 0);
    // The size is read back from the device shader and equals the length of the bytecode passed
    // in.
    EXPECT_EQ(ps->GetSizeInBytes(), 8u);
    const size_t before = Tracked();
    constexpr int kRounds = 20000;
    // The first loop changes the count by nothing overall and only makes the threads collide; the
    // second leaves 20000 references per thread, so a lost update would show in the total.
    auto worker = [ps] {
        for (int i = 0; i < kRounds; ++i) {
            ps->AddRef();
            ps->Release();
        }
        for (int i = 0; i < kRounds; ++i) ps->AddRef();
    };
    std::thread a(worker), b(worker);
    // Presents run meanwhile: the count never falls to 0, so nothing is freed.
    for (int i = 0; i < 200; ++i) Dev().Present(0.0f);
    a.join();
    b.join();
    // The creator's reference plus 20000 from each of two threads: 40001.
    EXPECT_EQ(ps->GetRefCount(), 1 + 2 * kRounds);
    std::thread c([ps] {
        for (int i = 0; i < kRounds; ++i) ps->Release();
    });
    // Together with thread c this gives back 40000 references, leaving the creator's one.
    for (int i = 0; i < kRounds; ++i) ps->Release();
    c.join();
    EXPECT_EQ(ps->GetRefCount(), 1);
    EXPECT_EQ(Tracked(), before);
    // The last reference goes here, so the next present may destroy the shader.
    ps->Release();
    Dev().Present(0.0f);
    EXPECT_EQ(Tracked(), before - 1);
}

TEST_F(GpuResourceTest, BuffersAndDeclarations) {
    // Size 64, no flags, format index 10 for 16-bit indices.
    BufferDesc ibDesc{64, 0, 10};
    Buffer* ib = nullptr;
    ASSERT_EQ(CreateIndexBuffer(ibDesc, &ib), 0);
    auto* raw = static_cast<D3D9::IndexBuffer*>(ib->GetD3DObject());
    EXPECT_EQ(raw->GetFormat(), D3D9::kFmtIndex16);
    EXPECT_EQ(ib->GetSizeInBytes(), 64u);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(&p), 0);
    std::memset(p, 0xAB, 64);
    ib->Unlock();
    // The last of the 64 bytes arrived, so the lock covered the whole buffer.
    EXPECT_EQ(raw->Memory()[63], 0xAB);

    // Format 0 would be refused for an index buffer, but a vertex buffer ignores it.
    BufferDesc dyn{128, kBufferDynamic, 0};
    Buffer* vb = nullptr;
    ASSERT_EQ(CreateVertexBuffer(dyn, &vb), 0);
    auto* rawVb = static_cast<D3D9::VertexBuffer*>(vb->GetD3DObject());
    EXPECT_EQ(rawVb->GetUsage(), D3D9::kUsageDynamic | D3D9::kUsageWriteOnly);
    EXPECT_EQ(rawVb->GetPool(), D3D9::kPoolDefault);
    ASSERT_TRUE(Apply(1600, 900));
    ASSERT_EQ(Dev().Reset(), kOk);
    // The dynamic buffer was released and made again, so rawVb no longer points to a live object
    // and only the wrapper's pointer may be used.
    EXPECT_NE(vb->GetD3DObject(), nullptr);
    EXPECT_EQ(ib->GetD3DObject(), raw);  // managed: not re-created

    // The fields are usage, usage index, stream, type and offset. The second element has bits
    // above the width of the device's fields, so the checks below show the narrowing: 0x101
    // becomes 1, 0x10000 becomes 0 and 0x10010 becomes 0x10.
    const VertexElement elements[2] = {{0, 0, 0, 2, 0}, {8, 0x101, 0x10000, 1, 0x10010}};
    VertexDeclaration* decl = nullptr;
    ASSERT_EQ(CreateVertexDeclaration(elements, 2, &decl), 0);
    const auto& el = static_cast<D3D9::VertexDeclaration*>(decl->GetD3DObject())->Elements();
    ASSERT_EQ(el.size(), 2u);  // the end marker is not kept
    EXPECT_EQ(el[0].usage, 0);  // position
    EXPECT_EQ(el[1].usage, 5);  // the platform's texture-coordinate code 8 is the device's 5
    EXPECT_EQ(el[1].usageIndex, 1);  // low byte
    EXPECT_EQ(el[1].stream, 0);      // low 16 bits
    EXPECT_EQ(el[1].offset, 0x10);
    ib->Release();
    vb->Release();
    decl->Release();
}

TEST_F(GpuResourceTest, SurfaceWithoutFlagsHoldsNothing) {
    SurfaceDesc desc;
    desc.width = 64;
    desc.height = 64;
    desc.format = 0;
    Surface* s = nullptr;
    ASSERT_EQ(CreateSurface(desc, &s), 0);
    ASSERT_NE(s, nullptr);
    // Success with a null object is the expected result when neither target flag is set.
    EXPECT_EQ(s->GetD3DObject(), nullptr);
    desc.flags = kTextureDepthStencil;
    // Index 8 is D24S8, a format that fits the depth-stencil flag.
    desc.format = 8;
    Surface* depth = nullptr;
    ASSERT_EQ(CreateSurface(desc, &depth), 0);
    EXPECT_NE(depth->GetD3DObject(), nullptr);
    s->Release();
    depth->Release();
}

TEST_F(GpuResourceTest, FailedCreationLeavesNothingBehind) {
    const size_t before = Tracked();
    TextureDesc desc;  // width 0: the device refuses it
    desc.format = 0;
    // Starts from a pointer that isn't null, to prove that the factory clears it even when it
    // fails. It must never be followed.
    Texture* tex = reinterpret_cast<Texture*>(1);
    // The wrapper did exist for a moment; Finish deleted it before it reached the tracker, which
    // the count at the end confirms.
    EXPECT_EQ(CreateTexture(desc, &tex), kErrInvalidCall);
    EXPECT_EQ(tex, nullptr);
    Surface* s = reinterpret_cast<Surface*>(1);
    EXPECT_EQ(CreateSurfaceFromTexture(nullptr, 0, 0, &s), kErrInvalidCall);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(Tracked(), before);
}

// Has no fixture, so no device is created. CreateTexture and CreateSurface allocate their wrapper
// first and are refused inside Create; the buffer, shader, declaration and image factories ask for
// the device before they allocate.
TEST(GpuResourceNoDeviceTest, EveryFactoryRefusesWithoutADevice) {
    Texture* t;
    Buffer* b;
    Shader* sh;
    Surface* s;
    VertexDeclaration* d;
    const uint8_t code[4] = {};
    EXPECT_EQ(CreateTexture(TextureDesc{}, &t), kErrInvalidCall);
    EXPECT_EQ(CreateTextureFromMemory(code, 4, &t), kErrInvalidCall);
    EXPECT_EQ(CreateVertexBuffer(BufferDesc{}, &b), kErrInvalidCall);
    EXPECT_EQ(CreateIndexBuffer(BufferDesc{}, &b), kErrInvalidCall);
    EXPECT_EQ(CreateVertexShader(code, 4, &sh), kErrInvalidCall);
    EXPECT_EQ(CreatePixelShader(code, 4, &sh), kErrInvalidCall);
    EXPECT_EQ(CreateSurface(SurfaceDesc{}, &s), kErrInvalidCall);
    EXPECT_EQ(CreateVertexDeclaration(nullptr, 0, &d), kErrInvalidCall);
    EXPECT_EQ(WrapTexture(nullptr, &t), kErrInvalidCall);
}

// A DDS image: header plus the pixel data of every level (and face).
std::vector<uint8_t> MakeDds(uint32_t w, uint32_t h, uint32_t mips, bool mipFlag, bool cube,
                             size_t dataBytes) {
    // The amount of pixel data is independent of the size in the header, so tests can build images
    // that promise more than they hold.
    std::vector<uint8_t> out(D3D9::kDdsHeaderBytes + dataBytes, 0);
    const uint32_t magic = D3D9::kDdsMagic;
    std::memcpy(out.data(), &magic, 4);
    D3D9::DdsHeader hd{};
    hd.size = 124;
    // 0x1007 combines the DDS flags for caps, height, width and pixel format.
    hd.flags = 0x1007 | (mipFlag ? D3D9::kDdsFlagMipCount : 0);
    hd.width = w;
    hd.height = h;
    // Written even when the flag is off, so a test can see that the count is then ignored.
    hd.mipMapCount = mips;
    hd.pfSize = 32;
    hd.pfFlags = D3D9::kDdsPixelRgb;
    hd.pfRgbBitCount = 32;
    // 0xFC00 marks all six faces as present.
    hd.caps2 = cube ? D3D9::kDdsCaps2CubeMap | 0xFC00 : 0;
    std::memcpy(out.data() + 4, &hd, sizeof hd);
    return out;
}

TEST_F(GpuResourceTest, DdsImagesLoadWithTheirMipsAndFaces) {
    // The expected size of a 2D texture is level 0 alone, 1024 bytes, even with three levels
    // loaded; the cube counts all levels and faces, 336 * 4 * 6 = 8064.
    struct Case {
        const char* what;
        bool mipFlag;
        bool cube;
        int32_t type;
        int32_t mips;
        uint32_t size;
    } cases[] = {
        {"mip count flag", true, false, kTextureType2D, 3, 16 * 16 * 4},
        {"no mip count flag", false, false, kTextureType2D, 1, 16 * 16 * 4},
        {"cube map", true, true, kTextureTypeCube, 3, (256 + 64 + 16) * 4 * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Levels of 16, 8 and 4 pixels a side have 256, 64 and 16 pixels of 4 bytes each, once for
        // each face.
        auto dds = MakeDds(16, 16, 3, c.mipFlag, c.cube, (256 + 64 + 16) * 4 * (c.cube ? 6 : 1));
        // Marks the first byte after the header, which must turn up as the first byte of level 0
        // of face 0.
        dds[D3D9::kDdsHeaderBytes] = 0x5A;
        Texture* t = nullptr;
        ASSERT_EQ(CreateTextureFromMemory(dds.data(), dds.size(), &t), 0);
        EXPECT_EQ(t->GetDesc()->type, c.type);
        EXPECT_EQ(t->GetDesc()->mipLevels, c.mips);
        EXPECT_EQ(t->GetDesc()->width, 16);
        EXPECT_EQ(t->GetDesc()->format, 0);
        EXPECT_EQ(t->GetSizeInBytes(), c.size);
        void* bits = nullptr;
        int32_t pitch = 0;
        ASSERT_EQ(t->LockRect(0, 0, &bits, &pitch), 0);
        EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 0x5A);
        // One row of 16 pixels at 4 bytes.
        EXPECT_EQ(pitch, 64);
        t->UnlockRect(0, 0);
        t->Release();
    }
}

TEST_F(GpuResourceTest, DdsHeadersAreCheckedAgainstTheDataLength) {
    const size_t before = Tracked();
    auto whole = MakeDds(16, 16, 1, false, false, 16 * 16 * 4);
    // Each entry breaks one promise of the header. The cube has data for one face instead of six,
    // and the 16384 x 16384 image would need 1 GiB but brings 64 bytes.
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"magic only", std::vector<uint8_t>(whole.begin(), whole.begin() + 4)},
        {"header cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 100)},
        {"pixels cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"huge mip count", MakeDds(16, 16, 0xFFFFFFFFu, true, false, 16 * 16 * 4 - 4)},
        {"cube without faces", MakeDds(16, 16, 1, false, true, 16 * 16 * 4)},
        {"not an image", std::vector<uint8_t>(200, 7)},
        {"huge size, little data", MakeDds(16384, 16384, 1, false, false, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture* t = reinterpret_cast<Texture*>(1);
        // This is the code MapResult gives for invalid data, so the refusal came from the image
        // loader and not from an argument check in the factory.
        EXPECT_EQ(CreateTextureFromMemory(c.data.data(), c.data.size(), &t), -4);
        EXPECT_EQ(t, nullptr);
    }
    EXPECT_EQ(Tracked(), before);
}

TEST_F(GpuResourceTest, WrappedTextureIsNotReleasedByItsWrapper) {
    D3D9::Texture* raw = nullptr;
    // Made directly on the device, so the test holds the only reference.
    ASSERT_EQ(D3D().CreateTexture(32, 16, 1, 0, D3D9::kFmtL8, D3D9::kPoolManaged, &raw), 0);
    Texture* t = nullptr;
    ASSERT_EQ(WrapTexture(raw, &t), 0);
    EXPECT_EQ(t->GetDesc()->flags, kTextureNotOwned);
    // The desc was filled from the texture itself: L8 is index 2.
    EXPECT_EQ(t->GetDesc()->format, 2);
    EXPECT_EQ(t->GetDesc()->height, 16);
    t->Release();
    Dev().Present(0.0f);
    // Still the test's own reference: the wrapper neither added one nor released one when the
    // present destroyed it.
    EXPECT_EQ(raw->GetRefCount(), 1u);
    raw->Release();
}

TEST(GpuFormatTableTest, TablesAndResultMapping) {
    EXPECT_EQ(FormatFromIndex(3), D3D9::kFmtDxt1);
    EXPECT_EQ(BitsPerPixel(3), 4u);
    EXPECT_EQ(BitsPerPixel(11), 32u);
    // One past the last index, the first value that must give 0.
    EXPECT_EQ(BitsPerPixel(12), 0u);
    EXPECT_EQ(BitsPerPixel(-1), 0u);
    EXPECT_EQ(FormatIndex(D3D9::kFmtIndex16), 10);
    EXPECT_EQ(FormatIndex(D3D9::kFmtX8R8G8B8), -1);
    EXPECT_EQ(MapResult(0), 0);
    EXPECT_EQ(MapResult(D3D9::kErrOutOfMemory), kErrOutOfMemory);
    EXPECT_EQ(MapResult(D3D9::kErrOutOfVideoMemory), kErrOutOfVideoMemory);
    EXPECT_EQ(MapResult(D3D9::kErrInvalidCall), kErrInvalidCall);
    EXPECT_EQ(MapResult(D3D9::kErrInvalidData), -4);
    // A lost device has no case of its own and falls to the default.
    EXPECT_EQ(MapResult(D3D9::kErrDeviceLost), kErrGeneral);
}

}  // namespace
}  // namespace Prelk::Afx

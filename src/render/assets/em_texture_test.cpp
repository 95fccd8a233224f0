// Texture objects: creation from DDS bytes (2D, cube, mip levels), the error codes of failed
// creations, the pool and device objects given back, release at once or through the render
// thread's queue, deferred creation, and binding.
#include "render/assets/em_texture.h"

#include <gtest/gtest.h>

#include <string>

#include "render/assets/em_texture_loader.h"
#include "render/assets/em_texture_test_support.h"
#include "shim/d3d9/d3d9_objects.h"

namespace Prelk::Eva {
namespace {

// TearDown compares the pool's use count and the number of live device objects with the values
// SetUp took, so each test has to give back what it creates, or it fails at the end even when its
// own checks pass.
class EmTextureTest : public Testing::TextureDeviceTest {
protected:
    static D3D9::Texture* Device(const EmTexture* t) { return t->GetDeviceTexture(); }
};

TEST_F(EmTextureTest, CreatesFromDdsBytesInPlaceWithSizesAndFormatClass) {
    const std::string dds = Testing::MakeDds(8, 4);
    // Starts at a value that no check expects, so the 0 below shows that a successful creation
    // writes the error too.
    int32_t error = 99;
    EmTexture* t =
        EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, &error);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(t->IsValid());
    EXPECT_EQ(t->GetWidth(), 8u);
    EXPECT_EQ(t->GetHeight(), 4u);
    EXPECT_EQ(t->GetSourceWidth(), 8u);
    EXPECT_EQ(t->GetSourceHeight(), 4u);
    EXPECT_EQ(t->GetFormatClass(), kEmTextureFormatA8R8G8B8);
    // The counted size takes in the 128-byte header: 128 + 8 * 4 * 4 = 256 bytes.
    EXPECT_EQ(t->GetCountedSize(), dds.size());
    EXPECT_EQ(t->GetSourceData(), dds.data());  // not copied
    EXPECT_EQ(t->GetRefCount(), 0);
    EXPECT_EQ(EmTexturePool::GetInstance()->Get(t->GetHandle()), t);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
    ASSERT_NE(Device(t), nullptr);
    EXPECT_FALSE(Device(t)->IsCube());
    t->Destroy();
}

// Without the flag the header decides: an 8x8 image counting three levels gets 8x8, 4x4 and 2x2.
// With it, counts of 3 and 2 both become 1.
TEST_F(EmTextureTest, CubeMapsBecomeCubeTexturesAndTheSingleMipFlagOverridesTheHeader) {
    struct Case {
        const char* what;
        bool cube;
        uint32_t headerMips;
        uint32_t flags;
        uint32_t levels;
    };
    const Case cases[] = {
        {"2D with three levels", false, 3, 0, 3},
        {"2D, single level asked", false, 3, kEmTextureSingleMip, 1},
        {"cube with two levels", true, 2, 0, 2},
        {"cube, single level asked", true, 2, kEmTextureSingleMip, 1},
    };
    for (const Case& c : cases) {
        const std::string dds = Testing::MakeDds(8, 8, c.headerMips, c.cube);
        int32_t error = 0;
        EmTexture* t = EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()),
                                                   c.flags, &error);
        ASSERT_NE(t, nullptr) << c.what << " error " << error;
        EXPECT_EQ(t->IsCube(), c.cube) << c.what;
        EXPECT_EQ(Device(t)->IsCube(), c.cube) << c.what;
        EXPECT_EQ(Device(t)->GetLevelCount(), c.levels) << c.what;
        t->Destroy();
    }
}

TEST_F(EmTextureTest, FailedCreationsGiveTheirErrorAndReturnEverything) {
    std::string cutPixels = Testing::MakeDds(16, 16);
    // A 16x16 image has 128 + 1024 = 1152 bytes; one byte less leaves the header whole and the
    // last pixel incomplete.
    cutPixels.resize(cutPixels.size() - 1);
    const std::string dds = Testing::MakeDds(4, 4);
    struct Case {
        const char* what;
        const void* data;
        uint32_t size;
        int32_t error;
    };
    const std::string garbage(200, 'x');
    // The size argument decides, not the string behind it: the 192-byte image given as 100 bytes
    // ends inside its 128-byte header and is invalid data, while the same image given as 0 bytes
    // is an invalid call.
    const Case cases[] = {
        {"no data", nullptr, 0, kEmTextureErrorInvalidCall},
        {"no bytes", dds.data(), 0, kEmTextureErrorInvalidCall},
        {"not an image", garbage.data(), 200, kEmTextureErrorInvalidData},
        {"DDS header cut short", dds.data(), 100, kEmTextureErrorInvalidData},
        {"pixels cut short", cutPixels.data(), static_cast<uint32_t>(cutPixels.size()),
         kEmTextureErrorInvalidData},
    };
    for (const Case& c : cases) {
        int32_t error = 0;
        EXPECT_EQ(EmTexture::CreateFromMemory(c.data, c.size, 0, &error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(PoolUsed(), poolBaseline_) << c.what;
        EXPECT_EQ(DeviceObjectsMade(), 0) << c.what;
    }
}

TEST_F(EmTextureTest, AHeaderCountingMoreLevelsThanASizeCanHaveKeepsFifteenAndStopsTheWalk) {
    // 8x8 with four levels of pixels and 1x1 ones after them up to the 32nd of every face.
    struct Case {
        const char* what;
        bool cube;
        uint32_t headerMips;
    };
    const Case cases[] = {
        {"2D counting 2^32 - 1 levels", false, 0xFFFFFFFFu},
        {"cube counting 33 levels", true, 33},
    };
    for (const Case& c : cases) {
        std::string dds = Testing::MakeDds(8, 8, 4, c.cube);
        // The count is patched in afterwards because MakeDds writes pixels for each level it is
        // told of, far too many for 2^32 - 1, and its shift by the level number needs levels below
        // 32.
        Testing::PutWord(dds, 28, c.headerMips);
        // 28 more levels of one 4-byte pixel for six faces make 672 bytes. With the 340 bytes of
        // the first four levels, that gives each cube face 452 bytes, enough for 32 levels.
        dds.append((32 - 4) * 4 * 6, '\x11');
        int32_t error = 0;
        EmTexture* t =
            EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, &error);
        ASSERT_NE(t, nullptr) << c.what << " error " << error;
        EXPECT_EQ(Device(t)->IsCube(), c.cube) << c.what;
        EXPECT_EQ(Device(t)->GetLevelCount(), 15u) << c.what;
        t->Destroy();
    }
}

TEST_F(EmTextureTest, WithoutAGraphicsDeviceCreationIsAnInvalidCall) {
    Afx::Device::GetInstance().Term();
    // Taken again because TearDown compares the live count with it, and the value from SetUp still
    // includes the device's own objects.
    liveBaseline_ = D3D9::Object::LiveCount();  // the device and its surfaces are gone
    const std::string dds = Testing::MakeDds(4, 4);
    int32_t error = 0;
    EXPECT_EQ(EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, &error),
              nullptr);
    EXPECT_EQ(error, kEmTextureErrorInvalidCall);
}

// The reference count goes 0, 1, 2, 1, 0 here. The device texture survives the first Release and
// goes with the second, in the same call, as no ScopedRenderThread is in force.
TEST_F(EmTextureTest, TheLastReleaseFreesTheDeviceTextureAtOnceWithoutTheRenderThread) {
    const std::string dds = Testing::MakeDds(4, 4);
    EmTexture* t =
        EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, nullptr);
    ASSERT_NE(t, nullptr);
    t->AddRef();
    t->AddRef();
    t->Release();
    EXPECT_TRUE(t->IsValid());
    t->Release();
    EXPECT_FALSE(t->IsValid());
    EXPECT_EQ(t->GetDeviceTexture(), nullptr);
    EXPECT_EQ(t->GetCountedSize(), 0u);
    EXPECT_EQ(DeviceObjectsMade(), 0);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);  // the object stays until it is destroyed
    t->Destroy();
}

TEST_F(EmTextureTest, WithTheRenderThreadTheDeviceTextureLivesUntilTheQueueIsDrained) {
    Testing::ScopedRenderThread renderThread;
    const std::string dds = Testing::MakeDds(4, 4);
    EmTexture* t =
        EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, nullptr);
    ASSERT_NE(t, nullptr);
    t->Destroy();
    EXPECT_EQ(DeviceObjectsMade(), 1);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);  // not reusable while queued
    // One drain has to give back both the device texture and the pool slot.
    EmRenderSystem::GetInstance()->FlushDeferredReleases();
    EXPECT_EQ(DeviceObjectsMade(), 0);
    EXPECT_EQ(PoolUsed(), poolBaseline_);
}

// A deferred creation doesn't judge the bytes yet, so the garbage also yields an object, and its
// failure shows only when the loader reaches it.
TEST_F(EmTextureTest, DeferredCreationWaitsForTheLoaderWhichDestroysWhatFails) {
    const std::string dds = Testing::MakeDds(4, 4);
    const std::string garbage(64, 'x');
    EmTexture* good = EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()),
                                                  kEmTextureDeferred, nullptr);
    EmTexture* bad = EmTexture::CreateFromMemory(garbage.data(), 64, kEmTextureDeferred, nullptr);
    ASSERT_NE(good, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(good->IsValid());
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 2);
    EmTextureLoader* loader = EmTextureLoader::GetInstance();
    // Even a budget of 1 lets one creation through, and good, which was queued first, is the one
    // that gets it.
    EXPECT_EQ(loader->Pump(1), 1u);  // the budget is spent by the first creation
    EXPECT_TRUE(good->IsValid());
    // Now the garbage has its turn. The failed creation isn't counted, so Pump returns 0, and the
    // loader destroys the object, which takes the pool from two used slots back to one. The
    // pointer bad must not be used from here on.
    EXPECT_EQ(loader->Pump(1 << 20), 0u);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
    EXPECT_EQ(loader->GetQueuedCount(), 0u);
    good->Destroy();

    // A texture destroyed before its turn leaves nothing queued behind.
    EmTexture* dropped = EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()),
                                                     kEmTextureDeferred, nullptr);
    dropped->Destroy();
    EXPECT_EQ(loader->GetQueuedCount(), 0u);
}

TEST_F(EmTextureTest, BindSetsTheDeviceTextureOnlyWhenValid) {
    const std::string dds = Testing::MakeDds(4, 4);
    EmTexture* t =
        EmTexture::CreateFromMemory(dds.data(), static_cast<uint32_t>(dds.size()), 0, nullptr);
    ASSERT_NE(t, nullptr);
    t->Bind(View(), 3);
    // Creation holds no reference, so this pair takes the count from 0 to 1 and back to 0. That
    // drops the device texture but keeps the pool object, on which the next Bind is called and
    // must record nothing.
    t->AddRef();
    t->Release();  // device texture gone
    t->Bind(View(), 3);
    const auto recorded = Recorded();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kSetTextureObject);
    EXPECT_EQ(recorded[0].operands[0], 3u);
    // The second operand is an index into the arena's object table, not a pointer, so it has to be
    // looked up there.
    EXPECT_NE(RecordedObject(recorded[0].operands[1]), nullptr);
    t->Destroy();
}

}  // namespace
}  // namespace Prelk::Eva

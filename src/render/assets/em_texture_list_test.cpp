// Texture lists: loading "#EMB" bundles (bad magic, null data, malformed tables, the first
// error stopping the load), reloading the same or another bundle, references and release (at
// once or through the render thread's queue), and the one-call creations.
#include "render/assets/em_texture_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/assets/em_texture.h"
#include "render/assets/em_texture_loader.h"
#include "render/assets/em_texture_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::MakeBundle;
using Testing::MakeDds;

// Lists made by NewList are recorded in lists_ and destroyed in TearDown, so a test may leave them
// filled, even when an ASSERT ends it early. Lists from CreateFromEmb or CreateFromEmbKeep are not
// recorded; a test that makes one destroys it itself.
class EmTextureListTest : public Testing::TextureDeviceTest {
protected:
    void TearDown() override {
        // The lists go before the base class tears down, while the setup their textures were made
        // under is still there.
        for (EmTextureList* list : lists_) list->Destroy();
        Testing::TextureDeviceTest::TearDown();
    }
    EmTextureList* NewList() {
        EmTextureList* list = EmTextureList::Create(__FILE__, __LINE__);
        lists_.push_back(list);
        return list;
    }
    // Works on the string's own bytes, so loading the same string twice hands over the same
    // address; GetBundle is compared with that address.
    static int32_t Load(EmTextureList* list, const std::string& bundle, uint32_t flags = 0) {
        return list->Load(bundle.data(), bundle.size(), flags);
    }
    std::vector<EmTextureList*> lists_;
};

TEST_F(EmTextureListTest, LoadsEveryEntryInOrderWithSizesAndByteTotal) {
    const std::string a = MakeDds(8, 4);
    const std::string b = MakeDds(2, 16);
    const std::string bundle = MakeBundle({a, b});
    EmTextureList* list = NewList();
    ASSERT_EQ(Load(list, bundle), 0);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetWidth(0), 8u);
    EXPECT_EQ(list->GetHeight(0), 4u);
    EXPECT_EQ(list->GetWidth(1), 2u);
    EXPECT_EQ(list->GetHeight(1), 16u);
    // Index 2 is one past the end and -1 one before the start: the accessors answer 0 or null for
    // them.
    EXPECT_EQ(list->GetWidth(2), 0u);
    EXPECT_EQ(list->GetTexture(-1), nullptr);
    // The total counts the image bytes alone, so the bundle's header and entry table are left out
    // of it.
    EXPECT_EQ(list->GetTotalBytes(), a.size() + b.size());
    EXPECT_EQ(list->GetTexture(0)->GetRefCount(), 1);
    EXPECT_EQ(list->GetBundle(), bundle.data());
    EXPECT_EQ(list->GetCapacity(), 2u);
}

TEST_F(EmTextureListTest, LoadResultsForNullForeignMalformedAndFailingBundles) {
    const std::string good = MakeDds(4, 4);
    std::string foreign = MakeBundle({good});
    // One changed byte leaves the tables as they were, so the magic alone must cause the -1.
    foreign[0] = 'X';
    std::string tableOutside = MakeBundle({good});
    Testing::PutWord(tableOutside, 24, 0x7FFFFFF0u);
    std::string dataOutside = MakeBundle({good});
    Testing::PutWord(dataOutside, 36, 0x10000u);  // entry 0's size runs past the end
    std::string countTooLarge = MakeBundle({good});
    // Claims 1000 entries where the bundle holds one; the load must refuse the whole bundle, not
    // first take the good entry.
    Testing::PutWord(countTooLarge, 12, 1000);
    struct Case {
        const char* what;
        const void* data;
        size_t size;
        int32_t result;
        int32_t count;
    };
    const std::string empty = MakeBundle({});
    // The good third entry tells stopping from skipping: a load that skipped the bad one would end
    // with two textures, not one.
    const std::string firstFails = MakeBundle({good, std::string(64, 'x'), good});
    const std::string emptyEntry = MakeBundle({good, ""});
    // The failures differ in what they leave behind. A bundle refused as a whole gives -1 and no
    // textures, while an error in one entry returns that entry's code and keeps the textures
    // loaded before it. Null data gives 0, even with a size of 100.
    const Case cases[] = {
        {"null data", nullptr, 100, 0, 0},
        {"another magic", foreign.data(), foreign.size(), -1, 0},
        {"shorter than the magic", "#EM", 3, -1, 0},
        {"shorter than the header", empty.data(), 20, -1, 0},
        {"entry table outside", tableOutside.data(), tableOutside.size(), -1, 0},
        {"more entries than the bundle holds", countTooLarge.data(), countTooLarge.size(), -1, 0},
        {"entry data outside", dataOutside.data(), dataOutside.size(), -1, 0},
        {"no entries", empty.data(), empty.size(), 0, 0},
        {"second entry is no image", firstFails.data(), firstFails.size(),
         kEmTextureErrorInvalidData, 1},
        {"second entry is empty", emptyEntry.data(), emptyEntry.size(), kEmTextureErrorInvalidCall,
         1},
    };
    for (const Case& c : cases) {
        // A new list for each row, since a list that already has a bundle releases its textures
        // when another is loaded, which would mix the rows.
        EmTextureList* list = NewList();
        EXPECT_EQ(list->Load(c.data, c.size, 0), c.result) << c.what;
        EXPECT_EQ(list->GetCount(), c.count) << c.what;
    }
}

TEST_F(EmTextureListTest, TheSameBundleAppendsAgainWhileAnotherReleasesTheOldTexturesFirst) {
    const std::string first = MakeBundle({MakeDds(4, 4), MakeDds(8, 8)});
    const std::string second = MakeBundle({MakeDds(2, 2)});
    EmTextureList* list = NewList();
    ASSERT_EQ(Load(list, first), 0);
    EmTexture* old = list->GetTexture(0);
    ASSERT_EQ(Load(list, first), 0);
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetTexture(0), old);
    // Four more objects than at the start: the second load made new textures for the same entries
    // instead of sharing the first two.
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 4);

    ASSERT_EQ(Load(list, second), 0);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetWidth(0), 2u);
    // From four down to one: all the textures of both earlier loads went back, and only the 2 by 2
    // one is held.
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
    EXPECT_EQ(DeviceObjectsMade(), 1);

    // A foreign bundle still counts as another one: the list ends empty.
    const std::string notBundle(64, 'x');
    // The failure does not protect the old contents: the 2 by 2 texture is released even though
    // nothing replaces it.
    EXPECT_EQ(list->Load(notBundle.data(), notBundle.size(), 0), -1);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(PoolUsed(), poolBaseline_);
}

TEST_F(EmTextureListTest, ReleaseDropsOneReferenceSoSharedTexturesSurvive) {
    const std::string bundle = MakeBundle({MakeDds(4, 4), MakeDds(4, 4)});
    EmTextureList* list = NewList();
    ASSERT_EQ(Load(list, bundle), 0);
    EmTexture* shared = list->GetTexture(1);
    // Takes the count to 2, so the list's release leaves this texture at 1, while texture 0, held
    // by the list alone, reaches 0 and goes.
    shared->AddRef();  // held elsewhere too
    list->Release();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetBundle(), bundle.data());  // the bundle pointer stays
    EXPECT_TRUE(shared->IsValid());
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
    EXPECT_EQ(DeviceObjectsMade(), 1);
    // The test holds the last reference: Release takes the count from 1 to 0, and the explicit
    // Destroy then gives the texture back, as no list will do it.
    shared->Release();
    shared->Destroy();
}

TEST_F(EmTextureListTest, SharedTexturesJoinInOrderWithAReferenceEachAndTheRoomDoubles) {
    const std::string colours = MakeBundle({MakeDds(4, 4), MakeDds(8, 8), MakeDds(2, 2)});
    const std::string normals = MakeBundle({MakeDds(16, 16), MakeDds(4, 2)});
    EmTextureList* a = NewList();
    EmTextureList* b = NewList();
    ASSERT_EQ(Load(a, colours), 0);
    ASSERT_EQ(Load(b, normals), 0);
    EmTextureList* joined = NewList();
    // The room after each add: the third texture finds both places taken and doubles 2 to 4, the
    // fourth fits, and the fifth doubles 4 to 8.
    const size_t capacities[5] = {1, 2, 4, 4, 8};
    for (int32_t i = 0; i < 5; ++i) {
        joined->AddShared(i < 3 ? a->GetTexture(i) : b->GetTexture(i - 3));
        EXPECT_EQ(joined->GetCapacity(), capacities[i]) << i;
    }
    // Null is ignored and takes no place, so the count stays 5.
    joined->AddShared(nullptr);
    ASSERT_EQ(joined->GetCount(), 5);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(joined->GetTexture(i), a->GetTexture(i));
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(joined->GetTexture(3 + i), b->GetTexture(i));
    // One reference from its own list and one from the joined list.
    EXPECT_EQ(a->GetTexture(0)->GetRefCount(), 2);
    // The joined list's release leaves the textures to their own lists.
    joined->Release();
    EXPECT_EQ(a->GetTexture(0)->GetRefCount(), 1);
    EXPECT_TRUE(b->GetTexture(1)->IsValid());
}

TEST_F(EmTextureListTest, DestroyingAListWhileTheRenderThreadRunsKeepsItsTexturesUntilTheDrain) {
    // While this object lives the render system counts as threaded, so releases are queued instead
    // of done at once.
    Testing::ScopedRenderThread renderThread;
    const std::string bundle = MakeBundle({MakeDds(4, 4), MakeDds(4, 4)});
    EmTextureList* list = EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, nullptr);
    ASSERT_NE(list, nullptr);
    list->Destroy();
    // The list is gone, but both textures still hold their device objects and pool places; the
    // flush below is what frees them.
    EXPECT_EQ(DeviceObjectsMade(), 2);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 2);
    EmRenderSystem::GetInstance()->FlushDeferredReleases();
    EXPECT_EQ(DeviceObjectsMade(), 0);
    EXPECT_EQ(PoolUsed(), poolBaseline_);
}

TEST_F(EmTextureListTest, AQueuedCreationThatFailsLeavesTheListAnInvalidTextureItStillOwns) {
    const std::string bundle = MakeBundle({MakeDds(4, 4), std::string(64, 'x')});
    int32_t error = 99;
    EmTextureList* list =
        EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), kEmTextureDeferred, &error);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(error, 0);  // nothing is created before the loader runs
    // The budget of 1 MiB is far above both entries, so one call works through both requests. It
    // returns 1 because only successful creations are counted.
    EXPECT_EQ(EmTextureLoader::GetInstance()->Pump(1 << 20), 1u);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_TRUE(list->GetTexture(0)->IsValid());
    EmTexture* failed = list->GetTexture(1);
    EXPECT_FALSE(failed->IsValid());
    // Still the list's: its pool object was not handed to the next texture made.
    EXPECT_EQ(EmTexturePool::GetInstance()->Get(failed->GetHandle()), failed);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 2);
    const std::string other = MakeBundle({MakeDds(4, 4)});
    // Made without the deferred flag, so its texture takes a pool object right here. Had Pump
    // given the failed texture's object back, this one could have received it, and two lists would
    // then release the same texture.
    EmTextureList* next = EmTextureList::CreateFromEmb(other.data(), other.size(), 0, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetTexture(0), failed);
    next->Destroy();
    list->Destroy();
    EXPECT_EQ(PoolUsed(), poolBaseline_);
    EXPECT_EQ(DeviceObjectsMade(), 0);
}

TEST_F(EmTextureListTest, OneCallCreationsReturnTheListOrNullWithTheError) {
    const std::string good = MakeBundle({MakeDds(4, 4)});
    const std::string bad = MakeBundle({MakeDds(4, 4), std::string(64, 'x')});
    using Creator = EmTextureList* (*)(const void*, size_t, uint32_t, int32_t*);
    // Both functions share one signature, so the same checks run on each through a plain function
    // pointer.
    for (Creator create : {&EmTextureList::CreateFromEmb, &EmTextureList::CreateFromEmbKeep}) {
        // Starts at 99 so that the 0 expected below must have been written by the call.
        int32_t error = 99;
        EmTextureList* list = create(good.data(), good.size(), 1, &error);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(list->GetCount(), 1);
        list->Destroy();
        EXPECT_EQ(create(bad.data(), bad.size(), 1, &error), nullptr);
        EXPECT_EQ(error, kEmTextureErrorInvalidData);
        // The error pointer is optional, also when the creation fails.
        EXPECT_EQ(create(bad.data(), bad.size(), 1, nullptr), nullptr);
        EXPECT_EQ(PoolUsed(), poolBaseline_);  // the texture made before the error went back
    }
}

TEST_F(EmTextureListTest, AddingSingleImagesAndAppendingBundles) {
    const std::string dds = MakeDds(4, 2);
    const std::string bundle = MakeBundle({MakeDds(2, 2), MakeDds(1, 1)});
    EmTextureList* list = NewList();
    EXPECT_EQ(list->AddDds(nullptr, 0, 0), 0);
    EXPECT_EQ(list->AddDds("XDS ", 4, 0), -1);
    ASSERT_EQ(list->AddDds(dds.data(), static_cast<uint32_t>(dds.size()), 0), 0);
    EXPECT_EQ(list->GetBundle(), dds.data());
    // Append keeps what the list has, although the data is not the image added before; Load would
    // have released that texture first. The count is therefore 1 + 2.
    ASSERT_EQ(list->Append(bundle.data(), bundle.size(), 0), 0);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetWidth(0), 4u);
    EXPECT_EQ(list->GetWidth(2), 1u);
    // The calls above passed flags of 0, so the list itself added this flag. Comparing with the
    // full mask demands all its bits, not just one.
    EXPECT_EQ(list->GetTexture(2)->GetFlags() & kEmTextureListReserved, kEmTextureListReserved);
}

}  // namespace
}  // namespace Prelk::Eva

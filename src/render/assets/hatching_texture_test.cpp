// The hatching texture holder: creation and replacement, loading its bundle file (result
// stored, -6 for a missing file, -1 for a file that is no bundle), binding to sampler 4 only
// when loaded, and destruction.
#include "render/assets/hatching_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "engine/em_archive.h"
#include "engine/em_archive_writer.h"
#include "engine/em_emz_writer.h"
#include "engine/em_file.h"
#include "engine/em_file_system.h"
#include "engine/em_file_test_support.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

using Eva::Testing::RecordedCommand;

// The hatching file is reached through an archive mounted at the root, which answers for
// "\battle\chara_ex\hatching\tam.emz".
class HatchingTextureTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        workingFolder_.emplace(dir_.Path());
        archives_ = std::make_unique<Eva::EmArchiveList>(8);
        Eva::EmSetArchiveList(archives_.get());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
    }
    void TearDown() override {
        HatchingTexture::Destroy();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetArchiveList(nullptr);
        archives_.reset();
        workingFolder_.reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }

    // Packs the bytes as #EMZ into the root archive under the hatching path.
    void Provide(const std::string& bytes) {
        const std::vector<uint8_t> packed = Eva::EmPackEmz(bytes.data(), bytes.size());
        std::string image;
        std::string error;
        ASSERT_TRUE(Eva::EmArchiveBuild(
            {{"battle\\chara_ex\\hatching\\tam.emz", std::string(packed.begin(), packed.end())}},
            image, &error))
            << error;
        dir_.Write("root.eaf", image);
        archives_->Mount("root.eaf", "\\");
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    std::unique_ptr<Eva::EmArchiveList> archives_;
};

TEST_F(HatchingTextureTest, CreateReplacesTheHolderAndDestroyClearsTheGlobal) {
    EXPECT_EQ(HatchingTexture::GetInstance(), nullptr);
    HatchingTexture* first = HatchingTexture::Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(HatchingTexture::GetInstance(), first);
    EXPECT_EQ(first->GetResult(), -1);
    EXPECT_EQ(first->GetTextureList(), nullptr);

    Provide(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16)}));
    ASSERT_EQ(first->Load(), 0);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
    HatchingTexture* second = HatchingTexture::Create();  // the old holder's texture goes too
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HatchingTexture::GetInstance(), second);
    EXPECT_EQ(second->GetResult(), -1);
    EXPECT_EQ(PoolUsed(), poolBaseline_);

    ASSERT_EQ(second->Load(), 0);
    HatchingTexture::Destroy();
    EXPECT_EQ(HatchingTexture::GetInstance(), nullptr);
    EXPECT_EQ(PoolUsed(), poolBaseline_);
    EXPECT_EQ(DeviceObjectsMade(), 0);
    HatchingTexture::Destroy();  // nothing left: harmless
}

TEST_F(HatchingTextureTest, LoadResultsAreReturnedAndStored) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        int32_t result;
        int32_t textures;
    };
    const Case cases[] = {
        {"missing file", std::nullopt, HatchingTexture::kErrorNoFile, -1},
        {"bundle of one texture", Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16)}), 0, 1},
        {"file that is no bundle", std::string("plain text, not a bundle"), -1, 0},
        {"bundle whose image is broken", Eva::Testing::MakeBundle({std::string(64, 'x')}),
         Eva::kEmTextureErrorInvalidData, 0},
        // The texture made before the failure goes with the refused bytes it was made from.
        {"bundle whose second image is broken",
         Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16), std::string(64, 'x')}),
         Eva::kEmTextureErrorInvalidData, 0},
    };
    for (const Case& c : cases) {
        archives_->Unmount("root.eaf");
        if (c.file) Provide(*c.file);
        HatchingTexture* hatching = HatchingTexture::Create();
        ASSERT_NE(hatching, nullptr);
        EXPECT_EQ(hatching->Load(), c.result) << c.what;
        EXPECT_EQ(hatching->GetResult(), c.result) << c.what;
        Eva::EmTextureList* list = hatching->GetTextureList();
        EXPECT_EQ(list != nullptr ? list->GetCount() : -1, c.textures) << c.what;
        EXPECT_EQ(PoolUsed(), poolBaseline_ + std::max(c.textures, 0)) << c.what;
        // Only a loaded list keeps its file, and then reads the file's own bytes.
        EXPECT_EQ(hatching->GetFile() != nullptr, c.result == 0) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(list->GetBundle(), hatching->GetFile()->GetData()) << c.what;
        }
    }
}

// A large bundle costs its size once: the holder borrows the file's block instead of copying
// it, and a refused one is freed before Load returns.
TEST_F(HatchingTextureTest, ALargeRefusedBundleCostsItsSizeOnceAndIsFreedAtOnce) {
    constexpr std::size_t kSize = 12u << 20;  // under the cap of the hatching texture's kind
    Provide(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(4, 4)}));
    ASSERT_EQ(HatchingTexture::Create()->Load(), 0);  // the inflate scratch exists from here on
    archives_->Unmount("root.eaf");
    Provide(Eva::Testing::MakeBundle({std::string(kSize, 'x')}));  // one broken image
    HatchingTexture* hatching =
        HatchingTexture::Create();  // the small bundle goes with the old one
    const std::size_t heapBefore = Eva::Testing::HeapBytesInUse();
    [[maybe_unused]] const bool peakKnown = Eva::Testing::ResetPeakResident();
    [[maybe_unused]] const std::size_t peakBefore = Eva::Testing::PeakResidentBytes();

    EXPECT_EQ(hatching->Load(), Eva::kEmTextureErrorInvalidData);
    // The thread sanitizer's shadow memory grows with every byte touched: resident sizes under
    // it say nothing about copies.
#if !defined(__SANITIZE_THREAD__)
    if (peakKnown && peakBefore > 0) {
        EXPECT_LT(Eva::Testing::PeakResidentBytes(), peakBefore + kSize + kSize / 2);
    }
#endif
    EXPECT_EQ(hatching->GetFile(), nullptr);
    EXPECT_LT(Eva::Testing::HeapBytesInUse(), heapBefore + kSize / 16);
}

TEST_F(HatchingTextureTest, ReloadingReleasesTheTexturesLoadedBefore) {
    Provide(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16)}));
    HatchingTexture* hatching = HatchingTexture::Create();
    ASSERT_EQ(hatching->Load(), 0);
    ASSERT_EQ(hatching->Load(), 0);
    EXPECT_EQ(hatching->GetTextureList()->GetCount(), 1);
    EXPECT_EQ(PoolUsed(), poolBaseline_ + 1);
}

TEST_F(HatchingTextureTest, BindSetsSampler4ToLinearFilteringAndTheFirstTexture) {
    Provide(Eva::Testing::MakeBundle({Eva::Testing::MakeDds(16, 16), Eva::Testing::MakeDds(4, 4)}));
    HatchingTexture* hatching = HatchingTexture::Create();
    ASSERT_EQ(hatching->Load(), 0);
    hatching->Bind(View());
    const std::vector<RecordedCommand> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].opcode, Afx::CommandOp::kSamplerFilter);
    EXPECT_EQ(recorded[0].operands, (std::vector<uint32_t>{4, 0x00000202u}));  // linear, no mip
    EXPECT_EQ(recorded[1].opcode, Afx::CommandOp::kSamplerMaxAnisotropy);
    EXPECT_EQ(recorded[1].operands, (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(recorded[2].opcode, Afx::CommandOp::kSetTextureObject);
    EXPECT_EQ(recorded[2].operands[0], 4u);
    EXPECT_EQ(RecordedObject(recorded[2].operands[1]),
              hatching->GetTextureList()->GetTexture(0)->GetDeviceTexture());
}

TEST_F(HatchingTextureTest, BindDoesNothingWhenTheFileCouldNotBeLoaded) {
    HatchingTexture* hatching = HatchingTexture::Create();
    ASSERT_EQ(hatching->Load(), HatchingTexture::kErrorNoFile);
    hatching->Bind(View());
    HatchingTexture::Create()->Bind(View());  // never loaded
    EXPECT_TRUE(Recorded().empty());
}

}  // namespace
}  // namespace Prelk

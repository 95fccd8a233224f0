// Tests of the glyph cache: a steady frame renders no glyph, a new window size renders anew, a
// full page is emptied whole and texts laid out before still draw, and pages reach the device.
#include "shim/gfx/glyph_cache.h"

#include <gtest/gtest.h>

#include "shim/d3d9/d3d9_objects.h"
#include "shim/gfx/font_face.h"
#include "shim/gfx/text_layout_test_support.h"

namespace Prelk::GFxKit {
namespace {

using Testing::FontFixture;

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override { GlyphCache::Get().Clear(); }
    void TearDown() override {
        GlyphCache::Get().SetPageLimit(kDefaultGlyphPages);
        GlyphCache::Get().Clear();
    }
    std::vector<DisplayQuad> Frame(const std::u16string& text, float size, float pixelScale) {
        TextStyle style;
        style.size = size;
        style.wordWrap = true;
        std::vector<DisplayQuad> quads;
        LayoutText(fonts.Chain("$NormalFont"), text, style, TextBox{0, 0, 600, 0}, pixelScale,
                   &fonts.log, 4096, &quads);
        return quads;
    }
    // The coverage a quad's page holds under the quad.
    static uint32_t Ink(const DisplayQuad& q) {
        uint32_t ink = 0;
        for (uint32_t y = static_cast<uint32_t>(q.v0 * kGlyphPageSize);
             y < static_cast<uint32_t>(q.v1 * kGlyphPageSize); ++y)
            for (uint32_t x = static_cast<uint32_t>(q.u0 * kGlyphPageSize);
                 x < static_cast<uint32_t>(q.u1 * kGlyphPageSize); ++x)
                ink += q.glyphs->CoverageAt(x, y);
        return ink;
    }
    FontFixture fonts;
};

TEST_F(GlyphCacheTest, ASteadyFrameRendersNoGlyph) {
    GlyphCache& cache = GlyphCache::Get();
    const std::u16string menu = u"Arcade  Versus  Training  Options  \u30aa\u30d7\u30b7\u30e7\u30f3";
    const uint64_t before = cache.GetRasterizeCount();
    const std::vector<DisplayQuad> first = Frame(menu, 24, 1);
    const uint64_t cold = cache.GetRasterizeCount() - before;
    EXPECT_GT(cold, 10u);
    EXPECT_LT(cold, first.size());  // letters met twice are rendered once
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<DisplayQuad> again = Frame(menu, 24, 1);
        EXPECT_EQ(cache.GetRasterizeCount() - before, cold);
        ASSERT_EQ(again.size(), first.size());
        EXPECT_EQ(again[3].glyphs, first[3].glyphs);
        EXPECT_FLOAT_EQ(again[3].u0, first[3].u0);
    }
}

TEST_F(GlyphCacheTest, ANewWindowSizeRendersTheGlyphsAtItsSize) {
    GlyphCache& cache = GlyphCache::Get();
    // 1280 x 720, then the same stage in a 1920 x 1080 window.
    const std::vector<DisplayQuad> small = Frame(u"Title", 30, 1);
    const uint64_t afterSmall = cache.GetRasterizeCount();
    const std::vector<DisplayQuad> large = Frame(u"Title", 30, 1.5f);
    EXPECT_EQ(cache.GetRasterizeCount() - afterSmall, 5u);
    ASSERT_EQ(small.size(), large.size());
    // The glyphs cover more page pixels, the quads the same stage area.
    const float smallTexels = (small[0].v1 - small[0].v0) * kGlyphPageSize;
    const float largeTexels = (large[0].v1 - large[0].v0) * kGlyphPageSize;
    EXPECT_NEAR(largeTexels / smallTexels, 1.5, 0.15);
    EXPECT_NEAR(large[0].y1 - large[0].y0, small[0].y1 - small[0].y0, 1.5);
    Frame(u"Title", 30, 1.5f);
    EXPECT_EQ(cache.GetRasterizeCount() - afterSmall, 5u);
}

TEST_F(GlyphCacheTest, AFullPageIsEmptiedWholeAndTheTextStillDraws) {
    GlyphCache& cache = GlyphCache::Get();
    cache.SetPageLimit(1);
    // 80 ideographs at 150 pixels fill a 1024 x 1024 page several times over.
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 80; ++c) text += c;
    const uint64_t evictedBefore = cache.GetEvictionCount();
    const std::vector<DisplayQuad> quads = Frame(text, 150, 1);
    EXPECT_GT(cache.GetEvictionCount(), evictedBefore);
    EXPECT_EQ(cache.GetPageCount(), 1u);
    ASSERT_EQ(quads.size(), 80u);
    // Each quad keeps the page it was rendered into, whose pixels under it are its glyph.
    for (const DisplayQuad& q : quads) {
        ASSERT_TRUE(q.glyphs);
        EXPECT_GT(Ink(q), 1000u);
    }
    EXPECT_NE(quads.front().glyphs, quads.back().glyphs);
    // The page the cache evicted last still reaches the device with its glyphs.
    Testing::TestDevice device;
    D3D9::Texture* t = quads.front().glyphs->AcquireTexture(device.device);
    ASSERT_NE(t, nullptr);
    D3D9::LockedRect r;
    ASSERT_EQ(t->LockRect(0, 0, &r), D3D9::kOk);
    const DisplayQuad& q = quads.front();
    uint32_t alpha = 0;
    for (uint32_t y = static_cast<uint32_t>(q.v0 * kGlyphPageSize);
         y < static_cast<uint32_t>(q.v1 * kGlyphPageSize); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(r.bits) +
                                                            static_cast<size_t>(y) * r.pitch);
        for (uint32_t x = static_cast<uint32_t>(q.u0 * kGlyphPageSize);
             x < static_cast<uint32_t>(q.u1 * kGlyphPageSize); ++x)
            alpha += row[x] >> 24;
    }
    t->UnlockRect(0, 0);
    EXPECT_EQ(alpha, Ink(q));
}

TEST_F(GlyphCacheTest, AGlyphWithoutPixelsIsFoundAgainWithoutAPage) {
    // A space has no pixels: found twice it keeps no page and costs one rendering, and a page
    // emptied later does not take it along.
    GlyphCache& cache = GlyphCache::Get();
    uint32_t synth = 0;
    std::shared_ptr<FontFace> face = fonts.Chain("$NormalFont").front()->GetFace(0, &synth);
    ASSERT_TRUE(face);
    const uint32_t space = face->GlyphIndex(U' ');
    const uint64_t before = cache.GetRasterizeCount();
    for (int i = 0; i < 2; ++i) {
        CachedGlyph g;
        ASSERT_TRUE(cache.Find(face, space, 20, kGlyphPlain, &g));
        EXPECT_FALSE(g.page);
    }
    EXPECT_EQ(cache.GetRasterizeCount() - before, 1u);
    EXPECT_EQ(cache.GetPageCount(), 0u);
    cache.SetPageLimit(1);
    std::u16string text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 80; ++c) text += c;
    const uint64_t evicted = cache.GetEvictionCount();
    Frame(text, 150, 1);
    ASSERT_GT(cache.GetEvictionCount(), evicted);
    const uint64_t afterFrame = cache.GetRasterizeCount();
    CachedGlyph g;
    ASSERT_TRUE(cache.Find(face, space, 20, kGlyphPlain, &g));
    EXPECT_EQ(cache.GetRasterizeCount(), afterFrame);
}

}  // namespace
}  // namespace Prelk::GFxKit

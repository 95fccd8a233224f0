// The kit's glyph cache: glyphs rendered on demand by font, pixel size and style into pages of
// 1024 x 1024 coverage, each page drawn as one A8R8G8B8 texture. When no page has room and the
// page limit is reached, the page used least recently is emptied whole; texts already laid out
// keep the page they point at (a page is replaced, not rewritten), so they still draw.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Prelk::D3D9 {
class Device;
class Texture;
}  // namespace Prelk::D3D9

namespace Prelk::GFxKit {

class FontFace;

inline constexpr uint32_t kGlyphPageSize = 1024;
inline constexpr uint32_t kDefaultGlyphPages = 4;

class GlyphPage {
public:
    GlyphPage();
    ~GlyphPage();
    GlyphPage(const GlyphPage&) = delete;
    GlyphPage& operator=(const GlyphPage&) = delete;
    // The page's texture, brought up to date with the glyphs added since the last call.
    D3D9::Texture* AcquireTexture(D3D9::Device* device);
    // Places a bitmap; false when the page has no room for it.
    bool Place(uint32_t width, uint32_t height, const uint8_t* coverage, uint32_t* x, uint32_t* y);
    uint8_t CoverageAt(uint32_t x, uint32_t y) const;

private:
    mutable std::mutex lock_;  // glyphs are added on the main thread, uploaded on the render one
    std::vector<uint8_t> coverage_;
    uint32_t shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint32_t version_ = 0, uploaded_ = ~0u;
    D3D9::Texture* texture_ = nullptr;
    D3D9::Device* device_ = nullptr;
};

// Where a glyph is drawn from, in pixels of the size it was rendered at.
struct CachedGlyph {
    std::shared_ptr<GlyphPage> page;  // null: nothing to draw (a space)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    uint32_t width = 0, height = 0;
    int32_t left = 0, top = 0;
};

enum GlyphStyle : uint8_t { kGlyphPlain = 0, kGlyphEmbolden = 1, kGlyphSlant = 2 };

class GlyphCache {
public:
    static GlyphCache& Get();
    // The glyph, rendered now when the cache does not hold it; false when it cannot be rendered.
    bool Find(const std::shared_ptr<FontFace>& face, uint32_t glyph, uint32_t pixels,
              uint8_t style, CachedGlyph* out);
    // Counters the tests read.
    uint64_t GetRasterizeCount() const { return rasterized_.load(); }
    uint64_t GetEvictionCount() const { return evicted_.load(); }
    size_t GetPageCount() const;
    // Pages the cache keeps at most (at least 1); the pages beyond it go at once.
    void SetPageLimit(uint32_t pages);
    // Forgets every glyph (the pages still drawn by earlier texts stay with them).
    void Clear();

private:
    struct Key {
        const FontFace* face;
        uint32_t glyph;
        uint32_t pixels;
        uint8_t style;
        bool operator==(const Key& o) const {
            return face == o.face && glyph == o.glyph && pixels == o.pixels && style == o.style;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.face) ^ (size_t{k.glyph} * 0x9E3779B1u) ^
                   (size_t{k.pixels} << 40) ^ (size_t{k.style} << 56);
        }
    };
    struct Entry {
        std::weak_ptr<FontFace> face;  // a face gone leaves entries that no longer match
        size_t page;
        CachedGlyph glyph;
    };
    struct Page {
        std::shared_ptr<GlyphPage> page;
        uint64_t lastUse = 0;
    };
    void EvictPage(size_t index);

    mutable std::mutex lock_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::vector<Page> pages_;
    uint32_t pageLimit_ = kDefaultGlyphPages;
    uint64_t clock_ = 0;
    std::atomic<uint64_t> rasterized_{0};
    std::atomic<uint64_t> evicted_{0};
};

}  // namespace Prelk::GFxKit

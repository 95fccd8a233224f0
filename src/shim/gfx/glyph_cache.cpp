// Glyph-cache pages (shelf packing, texture upload) and the cache of rendered glyphs.
#include "shim/gfx/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/gfx/font_face.h"

namespace Prelk::GFxKit {

namespace {
// Empty pixels around each glyph, so that filtering never reads a neighbour.
constexpr uint32_t kGlyphPadding = 1;
}  // namespace

// Coverage starts at zero, so pixels no glyph was copied to, the padding among them, stay
// transparent.
GlyphPage::GlyphPage() : coverage_(size_t{kGlyphPageSize} * kGlyphPageSize, 0) {}

GlyphPage::~GlyphPage() {
    if (texture_ != nullptr) texture_->Release();
}

// Fills shelves left to right and top to bottom. Each glyph takes its size plus the padding: a 10
// by 12 glyph at x 0 takes 11 by 13 pixels, so the next one starts at x 11. False means that it
// does not fit, and *x and *y are then left alone.
bool GlyphPage::Place(uint32_t width, uint32_t height, const uint8_t* coverage, uint32_t* x,
                      uint32_t* y) {
    std::lock_guard<std::mutex> hold(lock_);
    const uint32_t w = width + kGlyphPadding, h = height + kGlyphPadding;
    if (w > kGlyphPageSize || h > kGlyphPageSize) return false;
    // The row is full: the next shelf starts below the tallest glyph of this one.
    if (shelfX_ + w > kGlyphPageSize) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h > kGlyphPageSize) return false;
    *x = shelfX_;
    *y = shelfY_;
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(&coverage_[size_t{shelfY_ + row} * kGlyphPageSize + shelfX_],
                    coverage + size_t{row} * width, width);
    shelfX_ += w;
    // The open shelf can still grow, because nothing has been placed below it yet.
    shelfHeight_ = std::max(shelfHeight_, h);
    // Tells AcquireTexture that the uploaded copy is out of date.
    ++version_;
    return true;
}

uint8_t GlyphPage::CoverageAt(uint32_t x, uint32_t y) const {
    std::lock_guard<std::mutex> hold(lock_);
    return x < kGlyphPageSize && y < kGlyphPageSize ? coverage_[size_t{y} * kGlyphPageSize + x] : 0;
}

// Creates the texture on first use and uploads the whole page only when a glyph was placed since
// the last upload. The page keeps its own reference and adds none for the caller. With a null
// device it returns the present texture, which may be null, without uploading.
D3D9::Texture* GlyphPage::AcquireTexture(D3D9::Device* device) {
    std::lock_guard<std::mutex> hold(lock_);
    if (device == nullptr) return texture_;
    // A texture belongs to the device that made it, so another device needs a new one.
    if (texture_ != nullptr && device_ != device) {
        texture_->Release();
        texture_ = nullptr;
    }
    if (texture_ == nullptr) {
        if (device->CreateTexture(kGlyphPageSize, kGlyphPageSize, 1, 0, D3D9::kFmtA8R8G8B8,
                                  D3D9::kPoolManaged, &texture_) != D3D9::kOk)
            texture_ = nullptr;
        device_ = device;
        // No upload has reached the new texture; this value makes the version test below fail, so
        // the page is copied in.
        uploaded_ = ~0u;
        if (texture_ == nullptr) return nullptr;
    }
    if (uploaded_ != version_) {
        D3D9::LockedRect r;
        if (texture_->LockRect(0, 0, &r) == D3D9::kOk && r.bits != nullptr) {
            // White everywhere, the coverage as alpha: the quad's colour tints it.
            for (uint32_t y = 0; y < kGlyphPageSize; ++y) {
                // Rows are stepped by the pitch, which may be wider than the page's pixels.
                // Coverage 0x80 becomes 0x80FFFFFF.
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.bits) +
                                                        static_cast<size_t>(y) * r.pitch);
                const uint8_t* src = &coverage_[size_t{y} * kGlyphPageSize];
                for (uint32_t x = 0; x < kGlyphPageSize; ++x)
                    row[x] = uint32_t{src[x]} << 24 | 0xFFFFFFu;
            }
            texture_->UnlockRect(0, 0);
        }
        uploaded_ = version_;
    }
    return texture_;
}

GlyphCache& GlyphCache::Get() {
    static GlyphCache cache;
    return cache;
}

size_t GlyphCache::GetPageCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pages_.size();
}

void GlyphCache::SetPageLimit(uint32_t pages) {
    std::lock_guard<std::mutex> hold(lock_);
    pageLimit_ = std::max(1u, pages);
    // Pages go from the end, so the page indexes kept in the remaining entries stay right.
    while (pages_.size() > pageLimit_) {
        EvictPage(pages_.size() - 1);
        pages_.pop_back();
    }
}

void GlyphCache::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
    pages_.clear();
}

// The caller holds the lock. The page is replaced, not wiped: glyphs handed out earlier share
// ownership of the old one, and their coordinates still match its pixels.
void GlyphCache::EvictPage(size_t index) {
    // Glyphs without pixels carry page index 0 but no page, so they survive the eviction of page
    // 0.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.glyph.page && it->second.page == index ? entries_.erase(it) : std::next(it);
    pages_[index].page = std::make_shared<GlyphPage>();
    pages_[index].lastUse = 0;
    evicted_.fetch_add(1);
}

bool GlyphCache::Find(const std::shared_ptr<FontFace>& face, uint32_t glyph, uint32_t pixels,
                      uint8_t style, CachedGlyph* out) {
    if (!face || out == nullptr) return false;
    // Clamped before the key is built, so sizes 0 and 1 share one entry.
    pixels = std::clamp<uint32_t>(pixels, 1, kMaxGlyphPixels);
    const Key key{face.get(), glyph, pixels, style};
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++clock_;
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            // The key holds only the face's address, which a new face may reuse; the entry's own
            // reference tells whether it is still the same face.
            if (it->second.face.lock() == face) {
                // A glyph with no pixels (a space) has no page to keep in use.
                if (it->second.glyph.page && it->second.page < pages_.size())
                    pages_[it->second.page].lastUse = clock_;
                *out = it->second.glyph;
                return true;
            }
            entries_.erase(it);  // a face made where a dropped one was
        }
    }
    // Rendering runs outside the cache's lock: the face has its own.
    GlyphBitmap bitmap;
    if (!face->Render(glyph, pixels, (style & kGlyphEmbolden) != 0, (style & kGlyphSlant) != 0,
                      &bitmap))
        return false;
    rasterized_.fetch_add(1);
    // Pages and entries may have changed while the lock was free, so nothing found before is
    // reused.
    std::lock_guard<std::mutex> hold(lock_);
    CachedGlyph g;
    g.width = bitmap.width;
    g.height = bitmap.height;
    g.left = bitmap.left;
    g.top = bitmap.top;
    size_t pageIndex = 0;
    if (bitmap.width > 0 && bitmap.height > 0) {
        uint32_t x = 0, y = 0;
        bool placed = false;
        for (size_t i = 0; i < pages_.size() && !placed; ++i)
            if (pages_[i].page->Place(bitmap.width, bitmap.height, bitmap.coverage.data(), &x, &y)) {
                placed = true;
                pageIndex = i;
            }
        if (!placed) {
            if (pages_.size() < pageLimit_) {
                pages_.push_back(Page{std::make_shared<GlyphPage>(), 0});
                pageIndex = pages_.size() - 1;
            } else {
                pageIndex = 0;
                // The least recently used page goes; on a tie the lowest index wins, so last uses
                // of 7, 3, 3 pick page 1.
                for (size_t i = 1; i < pages_.size(); ++i)
                    if (pages_[i].lastUse < pages_[pageIndex].lastUse) pageIndex = i;
                EvictPage(pageIndex);
            }
            if (!pages_[pageIndex].page->Place(bitmap.width, bitmap.height,
                                               bitmap.coverage.data(), &x, &y))
                return false;
        }
        constexpr float kPage = static_cast<float>(kGlyphPageSize);
        g.page = pages_[pageIndex].page;
        // The coordinates span the glyph's own pixels and leave the padding out.
        g.u0 = static_cast<float>(x) / kPage;
        g.v0 = static_cast<float>(y) / kPage;
        g.u1 = static_cast<float>(x + bitmap.width) / kPage;
        g.v1 = static_cast<float>(y + bitmap.height) / kPage;
        pages_[pageIndex].lastUse = clock_;
    }
    entries_[key] = Entry{face, pageIndex, g};
    *out = g;
    return true;
}

}  // namespace Prelk::GFxKit

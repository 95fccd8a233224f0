// The kit's draw-text manager: texts, their defaults and their layout as glyph quads.
#include "shim/gfx/gfx_draw_text.h"

#include <cmath>

namespace Prelk::GFxKit {

namespace {

// Glyph cells as movie text fields use them: a cell of size x 0.5 size, advancing 0.6 size.
constexpr float kGlyphWidth = 0.5f;
constexpr float kGlyphAdvance = 0.6f;

using Line = std::u16string;

// The text's lines: split at line breaks when multiline (else breaks are spaces), and at the
// last space that keeps a line inside the width when word-wrapped.
std::vector<Line> SplitLines(const std::u16string& text, const DrawTextParams& p, float width,
                             float advance) {
    std::vector<Line> lines(1);
    for (char16_t c : text) {
        if (c == u'\r') continue;
        if (c == u'\n') {
            if (p.multiline)
                lines.emplace_back();
            else
                lines.back() += u' ';
            continue;
        }
        lines.back() += c;
    }
    if (!p.wordWrap || !(width > 0) || !(advance > 0)) return lines;
    const size_t fit = static_cast<size_t>(std::fmax(1.0f, std::floor(width / advance)));
    std::vector<Line> wrapped;
    for (Line& line : lines) {
        while (line.size() > fit) {
            size_t cut = line.rfind(u' ', fit);
            if (cut == Line::npos || cut == 0) cut = fit;
            wrapped.push_back(line.substr(0, cut));
            const size_t next = cut < line.size() && line[cut] == u' ' ? cut + 1 : cut;
            line.erase(0, next);
        }
        wrapped.push_back(std::move(line));
    }
    return wrapped;
}

}  // namespace

std::shared_ptr<DrawText> DrawTextManager::CreateText(const std::string& utf8,
                                                      const TextRect& rect) const {
    return std::make_shared<DrawText>(Utf8ToUtf16(utf8), rect, defaults_);
}

std::shared_ptr<FontSheet> DrawTextManager::FindSheet(const std::string& name) const {
    if (!fontMovie_) return nullptr;
    if (std::shared_ptr<FontSheet> own = fontMovie_->GetFontSheet(name)) return own;
    const LoaderStates& states = fontMovie_->GetStates();
    if (states.fontMap) {
        if (const FontMapEntry* e = states.fontMap->Find(name)) {
            if (std::shared_ptr<FontSheet> mapped = fontMovie_->GetFontSheet(e->mapped))
                return mapped;
            if (states.fontLib) {
                if (std::shared_ptr<FontSheet> lib = states.fontLib->Find(e->mapped)) return lib;
            }
        }
    }
    if (states.fontLib) {
        if (std::shared_ptr<FontSheet> lib = states.fontLib->Find(name)) return lib;
    }
    const std::vector<FontDesc>& fonts = fontMovie_->GetFonts();
    return fonts.empty() ? nullptr : fontMovie_->GetFontSheet(fonts.front().name);
}

void DrawTextManager::Layout(const DrawText& text, std::vector<DisplayQuad>* out) const {
    const DrawTextParams& p = text.GetParams();
    const float size = p.fontSize;
    if (out == nullptr || text.GetText().empty() || !std::isfinite(size) || size <= 0 ||
        size > 4096)
        return;
    std::shared_ptr<FontSheet> font = FindSheet(p.fontName);
    if (!font) return;
    const FontDesc& d = font->Desc();
    if (d.columns == 0 || d.count == 0) return;
    const TextRect& r = text.GetRect();
    const float advance = size * kGlyphAdvance;
    const std::vector<Line> lines = SplitLines(text.GetText(), p, r.right - r.left, advance);
    const float total = size * static_cast<float>(lines.size());
    float y = r.top;
    if (p.valign == kVAlignCenter)
        y = r.top + (r.bottom - r.top - total) * 0.5f;
    else if (p.valign == kVAlignBottom)
        y = r.bottom - total;
    const uint32_t rows = (d.count + d.columns - 1) / d.columns;
    uint32_t drawn = 0;
    for (const Line& line : lines) {
        const float width = advance * static_cast<float>(line.size());
        float x = r.left;
        if (p.align == kAlignRight)
            x = r.right - width;
        else if (p.align == kAlignCenter)
            x = r.left + (r.right - r.left - width) * 0.5f;
        for (size_t i = 0; i < line.size() && drawn < kMaxDrawTextGlyphs; ++i) {
            const uint32_t c = line[i];
            if (c == u' ' || c < d.first || c >= d.first + d.count) continue;
            const uint32_t g = c - d.first;
            DisplayQuad q;
            q.font = font;
            q.x0 = x + advance * static_cast<float>(i);
            q.y0 = y;
            q.x1 = q.x0 + size * kGlyphWidth;
            q.y1 = y + size;
            q.u0 = static_cast<float>(g % d.columns) / static_cast<float>(d.columns);
            q.v0 = static_cast<float>(g / d.columns) / static_cast<float>(rows);
            q.u1 = q.u0 + 1.0f / static_cast<float>(d.columns);
            q.v1 = q.v0 + 1.0f / static_cast<float>(rows);
            q.color = p.color;
            out->push_back(std::move(q));
            ++drawn;
        }
        y += size;
    }
}

}  // namespace Prelk::GFxKit

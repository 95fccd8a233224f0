// Text layout by the fonts' metrics: characters to fonts and glyphs, lines, placement, quads.
#include "shim/gfx/text_layout.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

#include "shim/gfx/font_face.h"
#include "shim/gfx/glyph_cache.h"

namespace Prelk::GFxKit {

namespace {

// Box-sheet fonts: a cell of size x 0.5 size, advancing 0.6 size, a line as high as the size.
constexpr float kSheetGlyphWidth = 0.5f;
constexpr float kSheetAdvance = 0.6f;
// Widths within this of the box still fit (sums of floats).
constexpr float kFitSlack = 1e-3f;
// Bounds the process-wide set in ReportMissing, so text full of unknown characters can grow
// neither the set nor the log without end.
constexpr size_t kMaxReportedCharacters = 4096;

// One character after font lookup. Width and kern are in ems while the list is built and are
// multiplied by the text size once it is complete. A line feed keeps the defaults: no font, no
// face, no width.
struct Placed {
    char32_t c = 0;
    int32_t font = -1;  // index in the chain; -1 draws nothing
    std::shared_ptr<FontFace> face;
    uint32_t glyph = 0;
    uint8_t synth = 0;
    float width = 0;    // advance plus the kerning with the character before, layout units
    float kern = 0;     // that kerning alone
};

// Half-open range of indexes into the placed characters; begin equals end for an empty line.
struct LineRange {
    size_t begin, end;
};

// Line breaks are allowed on either side of these characters without a space.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// The sum is taken in 32 bits, so a range reaching the end of the 16-bit characters does not wrap.
// With first 32 and count 96 the sheet holds 32 to 127.
bool InSheet(const FontDesc& d, char32_t c) {
    return c >= d.first && c < static_cast<char32_t>(d.first) + d.count;
}

// Says once per character (for the process) that no font has it.
void ReportMissing(Log* log, const std::string& font, char32_t c) {
    static std::mutex lock;
    static std::set<char32_t> said;
    // Returns before the character is recorded, so a later call that has a log can still report
    // it.
    if (log == nullptr) return;
    {
        // The lock covers the set alone and is released before the log is called. The set is keyed
        // by character, not by font, so a character reported for one font stays silent for the
        // others.
        std::lock_guard<std::mutex> hold(lock);
        if (said.size() >= kMaxReportedCharacters || !said.insert(c).second) return;
    }
    log->LogMessage("Missing \"%s\" font glyph U+%04X: no font of the map has it", font.c_str(),
                    static_cast<unsigned>(c));
}

}  // namespace

// The limit counts decoded characters, not UTF-16 units: a surrogate pair uses one of maxChars.
std::u32string DecodeUtf16(const std::u16string& text, size_t maxChars) {
    std::u32string out;
    out.reserve(std::min(text.size(), maxChars));
    for (size_t i = 0; i < text.size() && out.size() < maxChars; ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner, also one at the very end of the text, becomes one
            // replacement character, and decoding goes on with the next unit.
            out.push_back(0xFFFD);
        } else {
            out.push_back(u);
        }
    }
    return out;
}

// The order of the chain is the order of preference: LayoutText takes each character from the
// first font that has it. A null movie gives an empty chain, for which LayoutText lays out
// nothing.
std::vector<std::shared_ptr<FontSheet>> ResolveFontChain(MovieDef* def, const std::string& name) {
    std::vector<std::shared_ptr<FontSheet>> chain;
    if (def == nullptr) return chain;
    const LoaderStates& states = def->GetStates();
    // The movie's own sheet wins over one of the same name in the font library.
    auto find = [&](const std::string& n) -> std::shared_ptr<FontSheet> {
        if (std::shared_ptr<FontSheet> own = def->GetFontSheet(n)) return own;
        return states.fontLib ? states.fontLib->Find(n) : nullptr;
    };
    auto add = [&](std::shared_ptr<FontSheet> f) {
        // Names that resolve to nothing are dropped, and a sheet reached through two map entries
        // stays at its first place.
        if (f && std::find(chain.begin(), chain.end(), f) == chain.end()) chain.push_back(f);
    };
    if (states.fontMap) {
        if (const std::vector<FontMapEntry>* all = states.fontMap->FindAll(name))
            for (const FontMapEntry& e : *all) add(find(e.mapped));
    }
    // The name itself is tried when the map has no entry for it, and also when none of its entries
    // resolves.
    if (chain.empty()) add(find(name));
    return chain;
}

// Works in stages: characters to fonts and widths, widths to lines, then quads line by line. Quads
// are appended to out, which is not cleared. Positions are in layout units; pixelScale affects the
// rendered glyph size and the snapping, not where lines break.
TextLayoutResult LayoutText(const std::vector<std::shared_ptr<FontSheet>>& fonts,
                            const std::u16string& text, const TextStyle& style, const TextBox& box,
                            float pixelScale, Log* log, size_t maxGlyphs,
                            std::vector<DisplayQuad>* out) {
    TextLayoutResult result;
    float size = style.size;
    if (out == nullptr || fonts.empty() || text.empty() || !std::isfinite(size) ||
        size < kMinTextSize || size > kMaxTextSize)
        return result;
    // An unusable scale falls back to 1 instead of dropping the text.
    if (!std::isfinite(pixelScale) || pixelScale <= 0 || pixelScale > 64) pixelScale = 1;
    const uint32_t styleIndex = (style.bold ? uint32_t{kFontBold} : 0u) | (style.italic ? uint32_t{kFontItalic} : 0u);

    // The chain's faces for the style, and the first font with files (its missing-glyph shape
    // draws what no font has).
    std::vector<std::shared_ptr<FontFace>> faces(fonts.size());
    std::vector<uint8_t> synth(fonts.size(), 0);
    int32_t missingFont = -1;
    for (size_t i = 0; i < fonts.size(); ++i) {
        // The face stays null for a font without files, which sends its characters to the sheet
        // branch below.
        if (!fonts[i]->HasFiles()) continue;
        uint32_t s = 0;
        faces[i] = fonts[i]->GetFace(styleIndex, &s);
        // The style bits GetFace hands back become the cache's glyph style, which is part of its
        // key, so slanted or emboldened glyphs are held apart from plain ones of the same face.
        synth[i] = static_cast<uint8_t>(((s & kFontBold) ? kGlyphEmbolden : 0) |
                                        ((s & kFontItalic) ? kGlyphSlant : 0));
        if (faces[i] && missingFont < 0) missingFont = static_cast<int32_t>(i);
    }
    // The lead font sets line height and ascender for all lines, including glyphs taken from other
    // fonts, so the baselines stay evenly spaced. With no face at all a line is one text size
    // high.
    const int32_t lead = missingFont >= 0 ? missingFont : 0;
    const bool leadIsFace = faces[static_cast<size_t>(lead)] != nullptr;
    const float lineHeight = leadIsFace ? faces[static_cast<size_t>(lead)]->LineHeight() : 1.0f;
    const float ascender = leadIsFace ? faces[static_cast<size_t>(lead)]->Ascender() : 0.0f;

    // Characters to fonts and widths (in ems, scaled below).
    const std::u32string chars = DecodeUtf16(text, maxGlyphs);
    std::vector<Placed> placed;
    placed.reserve(chars.size());
    for (char32_t c : chars) {
        if (c == U'\r') continue;
        if (c == U'\t' || (c == U'\n' && !style.multiline)) c = U' ';
        Placed p;
        p.c = c;
        if (c == U'\n') {
            placed.push_back(p);
            continue;
        }
        for (size_t i = 0; i < fonts.size() && p.font < 0; ++i) {
            if (faces[i]) {
                const uint32_t g = faces[i]->GlyphIndex(c);
                // Index 0 is the missing glyph, so the search moves on to the next font.
                if (g == 0) continue;
                p.font = static_cast<int32_t>(i);
                p.face = faces[i];
                p.glyph = g;
                p.synth = synth[i];
                p.width = faces[i]->Advance(g);
            } else if (!fonts[i]->HasFiles() && InSheet(fonts[i]->Desc(), c)) {
                p.font = static_cast<int32_t>(i);
                p.width = kSheetAdvance;
            }
        }
        if (p.font < 0) {
            ReportMissing(log, fonts.front()->Desc().name, c);
            if (missingFont >= 0) {
                p.font = missingFont;
                p.face = faces[static_cast<size_t>(missingFont)];
                p.synth = synth[static_cast<size_t>(missingFont)];
                p.glyph = 0;
                p.width = p.face->Advance(0);
            } else {
                // The font stays -1: the pen advances but no quad is made.
                p.width = kSheetAdvance;  // a sheet leaves the character's cell empty
            }
        }
        // Kerning needs two glyphs of the same face. A line feed has no face, so it ends the pair.
        if (!placed.empty() && p.face && placed.back().face == p.face)
            p.kern = p.face->Kerning(placed.back().glyph, p.glyph);
        // With the kerning folded in, a plain sum of widths measures a run; drawing takes it out
        // again for a line's first glyph.
        p.width += p.kern;
        placed.push_back(std::move(p));
    }
    for (Placed& p : placed) {
        p.width *= size;
        p.kern *= size;
    }

    // Lines.
    const float boxWidth = box.width > 0 && std::isfinite(box.width) ? box.width : 0;
    const bool wrap = style.wordWrap && boxWidth > 0;
    std::vector<LineRange> lines;
    size_t start = 0;
    float width = 0;
    size_t breakAt = 0;
    bool haveBreak = false, breakIsSpace = false;
    auto widthOf = [&](size_t from, size_t to) {
        float w = 0;
        for (size_t i = from; i < to; ++i) w += placed[i].width;
        return w;
    };
    // Greedy wrapping with the latest break remembered. Sheet text "abc def" at size 10 advances 6
    // a character; in a box of 30, "e" would reach 36, so the line ends at the space (index 3),
    // the next starts at "d", and width restarts at 6 before "e" is added.
    for (size_t i = 0; i < placed.size(); ++i) {
        const char32_t c = placed[i].c;
        if (c == U'\n') {
            lines.push_back({start, i});
            start = i + 1;
            width = 0;
            haveBreak = false;
            continue;
        }
        const bool before = i > start && c != U' ' &&
                            (IsCjk(c) || (IsCjk(placed[i - 1].c) && placed[i - 1].c != U' '));
        // Requiring i > start leaves at least one character on a line however narrow the box is. A
        // space does not cause a wrap and may hang past the edge.
        if (wrap && i > start && c != U' ' && width + placed[i].width > boxWidth + kFitSlack) {
            if (before) {
                lines.push_back({start, i});
                start = i;
            } else if (haveBreak) {
                lines.push_back({start, breakAt});
                // The space broken at belongs to neither line.
                start = breakIsSpace ? breakAt + 1 : breakAt;
            } else {
                // A word wider than the box, with no break before it, is split here.
                lines.push_back({start, i});
                start = i;
            }
            // Characters between the break and i have moved to the new line, so their width is
            // counted again.
            width = widthOf(start, i);
            // The old break now lies at or before the new start; using it again could give a range
            // that ends before it begins.
            haveBreak = false;
        } else if (before) {
            haveBreak = true;
            breakIsSpace = false;
            breakAt = i;
        }
        width += placed[i].width;
        if (c == U' ') {
            haveBreak = true;
            breakIsSpace = true;
            breakAt = i;
        }
    }
    // Closes the last line; text ending in a line feed therefore gets an empty one.
    lines.push_back({start, placed.size()});

    std::vector<float> lineWidths;
    float widest = 0;
    for (const LineRange& l : lines) {
        lineWidths.push_back(widthOf(l.begin, l.end));
        widest = std::max(widest, lineWidths.back());
    }
    float scale = 1;
    // Shrinking scales the finished lines without wrapping again: a widest line of 800 in a box of
    // 600 gives 0.75.
    if (style.shrinkToFit && boxWidth > 0 && widest > boxWidth) scale = boxWidth / widest;
    size *= scale;
    const float lineStep = size * lineHeight;
    result.lines = static_cast<uint32_t>(lines.size());
    result.width = widest * scale;
    result.height = lineStep * static_cast<float>(lines.size());
    result.scale = scale;
    // These ranges index the placed characters: a surrogate pair counts once and a carriage return
    // not at all.
    for (const LineRange& l : lines)
        result.lineChars.emplace_back(static_cast<uint32_t>(l.begin), static_cast<uint32_t>(l.end));

    float y = box.top;
    const float boxHeight = box.height > 0 && std::isfinite(box.height) ? box.height : 0;
    if (boxHeight > 0 && style.valign == kTextMiddle)
        y = box.top + (boxHeight - result.height) * 0.5f;
    else if (boxHeight > 0 && style.valign == kTextBottom)
        y = box.top + boxHeight - result.height;

    // Glyphs are rendered at the size they cover on screen; a size past the largest rendered
    // one draws the largest scaled up.
    const float wanted = size * pixelScale;
    const uint32_t pixels = static_cast<uint32_t>(
        std::clamp(std::lround(wanted), 1L, static_cast<long>(kMaxGlyphPixels)));
    // Makes up for rounding to whole pixels: 20.4 wanted at scale 1 renders at 20, and each pixel
    // then covers 1.02 units. The clamp to at least 1 keeps the divisor from being zero.
    const float unit = size / static_cast<float>(pixels);  // layout units per rendered pixel
    const bool snap = wanted <= static_cast<float>(kMaxGlyphPixels);
    // Rounds to whole screen pixels, so glyphs rendered at their screen size stay sharp: at scale
    // 1.5, 10.2 becomes 15.3, then 15, then 10. Enlarged glyphs are not snapped.
    auto snapped = [&](float v) { return snap ? std::round(v * pixelScale) / pixelScale : v; };
    GlyphCache& cache = GlyphCache::Get();
    size_t drawn = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const LineRange& l = lines[li];
        const float lineWidth = lineWidths[li] * scale;
        // Without a box width, right alignment ends the line at box.left and centring centres it
        // there.
        float x = box.left;
        if (style.align == kTextRight)
            x = box.left + boxWidth - lineWidth;
        else if (style.align == kTextCenter)
            x = box.left + (boxWidth - lineWidth) * 0.5f;
        const float baseline = snapped(y + size * ascender);
        for (size_t i = l.begin; i < l.end; ++i) {
            const Placed& p = placed[i];
            // The kerning with the character before moves this glyph's pen.
            const float glyphPen = i > l.begin ? x + p.kern * scale : x;
            // The pen moves before any of the skips below, so a character that draws nothing still
            // takes its space.
            x += (i > l.begin ? p.width : p.width - p.kern) * scale;
            if (p.font < 0 || p.c == U' ' || drawn >= maxGlyphs) continue;
            // The cap counts quads already in out before this call.
            if (out->size() >= kSnapshotQuads) {
                result.lines = static_cast<uint32_t>(li + 1);
                return result;
            }
            DisplayQuad q;
            q.color = style.color;
            if (p.face) {
                CachedGlyph g;
                if (!cache.Find(p.face, p.glyph, pixels, p.synth, &g) || !g.page) continue;
                const float px = snapped(glyphPen);
                // Sharing the page keeps it alive for this quad after the cache evicts it.
                q.glyphs = g.page;
                q.x0 = px + static_cast<float>(g.left) * unit;
                q.y0 = baseline - static_cast<float>(g.top) * unit;
                q.x1 = q.x0 + static_cast<float>(g.width) * unit;
                q.y1 = q.y0 + static_cast<float>(g.height) * unit;
                q.u0 = g.u0;
                q.v0 = g.v0;
                q.u1 = g.u1;
                q.v1 = g.v1;
            } else {
                const std::shared_ptr<FontSheet>& font = fonts[static_cast<size_t>(p.font)];
                const FontDesc& d = font->Desc();
                // Either zero would lead to a division by zero below.
                if (d.columns == 0 || d.count == 0) continue;
                // Rounds up, so a partly filled last row counts.
                const uint32_t rows = (d.count + d.columns - 1) / d.columns;
                const uint32_t gi = static_cast<uint32_t>(p.c) - d.first;
                q.font = font;
                q.x0 = glyphPen;
                q.y0 = y;
                q.x1 = q.x0 + size * kSheetGlyphWidth;
                q.y1 = y + size;
                // With first 32, count 96 and 16 columns, "A" (65) is cell 33: column 1, row 2 of
                // 6, so u0 is 1/16 and v0 is 2/6.
                q.u0 = static_cast<float>(gi % d.columns) / static_cast<float>(d.columns);
                q.v0 = static_cast<float>(gi / d.columns) / static_cast<float>(rows);
                q.u1 = q.u0 + 1.0f / static_cast<float>(d.columns);
                q.v1 = q.v0 + 1.0f / static_cast<float>(rows);
            }
            out->push_back(std::move(q));
            ++drawn;
        }
        y += lineStep;
    }
    return result;
}

}  // namespace Prelk::GFxKit

// The kit's text layout, shared by movie text fields and the draw-text manager: a text in a
// chain of fonts (each character drawn by the first font that has it) laid out by the fonts'
// own advances and kerning, broken into lines at line breaks (multiline) and at spaces or
// between CJK characters (word wrap), shrunk to its box when asked, placed by alignment and
// drawn as glyph quads from the glyph cache, rendered at the size the text is drawn at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFxKit {

enum TextAlign : int32_t { kTextLeft = 0, kTextRight = 1, kTextCenter = 2, kTextJustify = 3 };
enum TextVAlign : int32_t { kTextTop = 0, kTextMiddle = 1, kTextBottom = 2 };

struct TextStyle {
    float size = 12.0f;  // the em, in layout units
    uint32_t color = 0xFFFFFFFF;
    TextAlign align = kTextLeft;
    TextVAlign valign = kTextTop;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool multiline = false;
    bool wordWrap = false;
    bool shrinkToFit = false;  // one line wider than the box is scaled down to fit it
};

// The box a text is laid out in, in layout units; a width of 0 or less sets no edge (lines run
// from the left, and right or centred alignment is about `left`), a height of 0 or less no
// vertical placement (lines go down from `top`).
struct TextBox {
    float left = 0, top = 0, width = 0, height = 0;
};

struct TextLayoutResult {
    uint32_t lines = 0;
    float width = 0, height = 0;  // of the laid-out text, in layout units
    float scale = 1;              // of the style's size, below 1 when shrunk
    // Each line's characters, as indices into the decoded text (DecodeUtf16 of the text with
    // carriage returns removed): from start to end, the space a line broke at in neither.
    std::vector<std::pair<uint32_t, uint32_t>> lineChars;
};

// Sizes the kit draws text at: a size outside them (or NaN) draws nothing.
inline constexpr float kMinTextSize = 0.01f;
inline constexpr float kMaxTextSize = 4096.0f;

// Lays the text out and appends its glyph quads (at most `maxGlyphs`, and the snapshot's limit
// of quads) to *out. `pixelScale` is the number of pixels a layout unit covers where the text
// is drawn; glyphs are rendered at size x pixelScale. A character no font has draws the first
// file font's missing-glyph shape and is said once in `log` (fonts without files skip it).
TextLayoutResult LayoutText(const std::vector<std::shared_ptr<FontSheet>>& fonts,
                            const std::u16string& text, const TextStyle& style, const TextBox& box,
                            float pixelScale, Log* log, size_t maxGlyphs,
                            std::vector<DisplayQuad>* out);

// The fonts that draw a game font name, in fallback order: every mapping of the name in the
// map (each found in the definition's own fonts, then in the library), else the name itself.
std::vector<std::shared_ptr<FontSheet>> ResolveFontChain(MovieDef* def, const std::string& name);

// The characters of UTF-16 text: pairs joined, a lone surrogate replaced by U+FFFD.
std::u32string DecodeUtf16(const std::u16string& text, size_t maxChars);

}  // namespace Prelk::GFxKit

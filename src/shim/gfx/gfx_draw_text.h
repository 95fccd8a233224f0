// The kit's draw-text manager: plain texts in rectangles, drawn with the fonts of one font movie
// and without a movie of their own. Texts are laid out by the fonts' metrics (text_layout.h):
// split at line breaks when multiline and at spaces (or between CJK characters) when
// word-wrapped, placed in their rectangle by the horizontal and vertical alignment, bold and
// italic from the font's own faces or synthesized. Underlines are kept with a text but not
// drawn, and justified lines are set flush left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shim/gfx/gfx_kit.h"

namespace Prelk::GFxKit {

enum DrawTextAlign : int32_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignJustify = 3 };
enum DrawTextVAlign : int32_t { kVAlignTop = 0, kVAlignCenter = 1, kVAlignBottom = 2 };
enum DrawTextStyle : int32_t { kStyleNormal = 0, kStyleBold = 1, kStyleItalic = 2, kStyleBoldItalic = 3 };

struct DrawTextParams {
    uint32_t color = 0xFFFFFFFF;  // ARGB
    DrawTextAlign align = kAlignLeft;
    DrawTextVAlign valign = kVAlignTop;
    DrawTextStyle style = kStyleNormal;
    float fontSize = 12.0f;
    std::string fontName = "$NormalFont";
    bool underline = false;
    bool multiline = false;
    bool wordWrap = false;
};

struct TextRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// One text; its parameters apply to the whole text.
class DrawText {
public:
    DrawText(std::u16string text, const TextRect& rect, const DrawTextParams& params)
        : text_(std::move(text)), rect_(rect), params_(params) {}
    void SetColor(uint32_t color) { params_.color = color; }
    void SetAlignment(DrawTextAlign align) { params_.align = align; }
    void SetVAlignment(DrawTextVAlign valign) { params_.valign = valign; }
    void SetFontStyle(DrawTextStyle style) { params_.style = style; }
    void SetFontSize(float size) { params_.fontSize = size; }
    void SetFont(const std::string& name) { params_.fontName = name; }
    void SetUnderline(bool on) { params_.underline = on; }
    void SetMultiline(bool on) { params_.multiline = on; }
    void SetWordWrap(bool on) { params_.wordWrap = on; }
    void SetText(std::u16string text) { text_ = std::move(text); }
    const std::u16string& GetText() const { return text_; }
    const TextRect& GetRect() const { return rect_; }
    const DrawTextParams& GetParams() const { return params_; }

private:
    std::u16string text_;
    TextRect rect_;
    DrawTextParams params_;
};

class DrawTextManager {
public:
    // The font movie may be null: the manager then has no fonts and its texts draw nothing.
    explicit DrawTextManager(std::shared_ptr<MovieDef> fontMovie)
        : fontMovie_(std::move(fontMovie)) {}
    const DrawTextParams& GetDefaultTextParams() const { return defaults_; }
    void SetDefaultTextParams(const DrawTextParams& params) { defaults_ = params; }
    // A text with the current defaults.
    std::shared_ptr<DrawText> CreateText(const std::string& utf8, const TextRect& rect) const;
    const std::shared_ptr<MovieDef>& GetFontMovie() const { return fontMovie_; }
    // The sheet that draws a font name: the movie's own, by its font map, or from its library;
    // else the movie's first sheet.
    std::shared_ptr<FontSheet> FindSheet(const std::string& name) const;
    // Appends the glyph quads of the text, in pixels of the display.
    void Layout(const DrawText& text, std::vector<DisplayQuad>* out) const;

private:
    std::shared_ptr<MovieDef> fontMovie_;
    DrawTextParams defaults_;
};

// Most glyphs one text lays out.
inline constexpr uint32_t kMaxDrawTextGlyphs = 4096;

}  // namespace Prelk::GFxKit

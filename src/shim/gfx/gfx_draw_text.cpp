// The kit's draw-text manager: texts, their defaults and their layout as glyph quads.
#include "shim/gfx/gfx_draw_text.h"

#include <cmath>

#include "shim/gfx/text_layout.h"

namespace Prelk::GFxKit {


std::shared_ptr<DrawText> DrawTextManager::CreateText(const std::string& utf8,
                                                      const TextRect& rect) const {
    // The defaults are copied into the text, so changing them later affects only texts made
    // afterwards.
    return std::make_shared<DrawText>(Utf8ToUtf16(utf8), rect, defaults_);
}

std::shared_ptr<FontSheet> DrawTextManager::FindSheet(const std::string& name) const {
    if (!fontMovie_) return nullptr;
    // The movie's own sheet wins over the font map. If "$NormalFont" is mapped to "Main" and has
    // no sheet itself, "Main" is sought in the movie, then in the library.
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
    // The unmapped name is tried in the library only after the mapping led nowhere.
    if (states.fontLib) {
        if (std::shared_ptr<FontSheet> lib = states.fontLib->Find(name)) return lib;
    }
    const std::vector<FontDesc>& fonts = fontMovie_->GetFonts();
    // An unknown name still draws with the first declared font; null is left for a movie that
    // declares none.
    return fonts.empty() ? nullptr : fontMovie_->GetFontSheet(fonts.front().name);
}

void DrawTextManager::Layout(const DrawText& text, std::vector<DisplayQuad>* out) const {
    if (out == nullptr || !fontMovie_) return;
    const DrawTextParams& p = text.GetParams();
    std::vector<std::shared_ptr<FontSheet>> chain = ResolveFontChain(fontMovie_.get(), p.fontName);
    if (chain.empty()) {
        // With no chain for the name, the single sheet found here serves as a chain of one.
        std::shared_ptr<FontSheet> sheet = FindSheet(p.fontName);
        if (!sheet) return;
        chain.push_back(std::move(sheet));
    }
    TextStyle style;
    style.size = p.fontSize;
    style.color = p.color;
    // Alignments are carried over by number, so both pairs of enums must keep matching values.
    style.align = static_cast<TextAlign>(p.align);
    style.valign = static_cast<TextVAlign>(p.valign);
    // The style is read as bits: kStyleBoldItalic is 3 and sets both flags.
    style.bold = (p.style & kStyleBold) != 0;
    style.italic = (p.style & kStyleItalic) != 0;
    style.underline = p.underline;
    style.multiline = p.multiline;
    style.wordWrap = p.wordWrap;
    const TextRect& r = text.GetRect();
    // The box takes a size, not a far corner: left 100 and right 300 give a width of 200.
    const TextBox box{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // Texts are laid out in pixels of the display.
    LayoutText(chain, text.GetText(), style, box, 1.0f, fontMovie_->GetStates().log.get(),
               kMaxDrawTextGlyphs, out);
}

}  // namespace Prelk::GFxKit

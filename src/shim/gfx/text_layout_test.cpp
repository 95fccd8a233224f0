// Tests of the kit's text layout with the sample data's fonts: widths from the fonts, word wrap
// at spaces and between CJK characters, fallback along the font map, missing glyphs, refused
// font files and texts or sizes no layout should take.
#include "shim/gfx/text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "shim/gfx/font_face.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "shim/gfx/text_layout_test_support.h"

namespace Prelk::GFxKit {
namespace {

using Testing::FontFixture;

float WidthOf(FontFixture& f, const std::u16string& text, float size = 20) {
    TextStyle style;
    style.size = size;
    std::vector<DisplayQuad> quads;
    return LayoutText(f.Chain("$NormalFont"), text, style, TextBox{}, 1, &f.log, 1024, &quads)
        .width;
}

TEST(TextLayoutTest, WidthsComeFromTheFont) {
    FontFixture f;
    // A wide glyph is wider than a narrow one, and widths grow with the size.
    EXPECT_GT(WidthOf(f, u"W"), 2 * WidthOf(f, u"i"));
    EXPECT_NEAR(WidthOf(f, u"Wi", 40), 2 * WidthOf(f, u"Wi", 20), 0.01);
    // An ideograph (from the fallback font) is about an em wide.
    EXPECT_NEAR(WidthOf(f, u"\u65E5"), 20, 2);
    // Kerning: "AV" sets closer than its two letters apart.
    EXPECT_LT(WidthOf(f, u"AV"), WidthOf(f, u"A") + WidthOf(f, u"V"));
}

TEST(TextLayoutTest, TextsWrapInsideTheirBoxInEveryScript) {
    FontFixture f;
    struct Case {
        const char* language;
        std::u16string text;
        bool breaksAtSpaces;  // CJK breaks between characters as well
    } const cases[] = {
        {"English", u"The quick brown fox jumps over the lazy dog near the river bank", true},
        {"French", u"O\u00f9 est pass\u00e9e la bo\u00eete \u00e0 caf\u00e9 de l'\u00e9l\u00e8ve "
                   u"fran\u00e7ais ?",
         true},
        {"Russian", u"\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 "
                    u"\u044d\u0442\u0438\u0445 \u043c\u044f\u0433\u043a\u0438\u0445 "
                    u"\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
                    u"\u0431\u0443\u043b\u043e\u043a",
         true},
        {"Japanese", u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u306f\u7a7a\u767d\u304c\u306a"
                     u"\u304f\u3066\u3082\u6298\u308a\u8fd4\u3055\u308c\u307e\u3059",
         false},
        {"Korean", u"\ud55c\uad6d\uc5b4 \ubb38\uc7a5\ub3c4 \uc0c1\uc790 \uc548\uc5d0\uc11c "
                   u"\uc904\uc744 \ubc14\uafc9\ub2c8\ub2e4",
         false},
    };
    const TextBox box{100, 50, 150, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TextStyle style;
        style.size = 20;
        style.wordWrap = true;
        style.multiline = true;
        std::vector<DisplayQuad> quads;
        const TextLayoutResult r =
            LayoutText(f.Chain("$NormalFont"), c.text, style, box, 1, &f.log, 1024, &quads);
        const std::u32string chars = DecodeUtf16(c.text, 1024);
        EXPECT_GE(r.lines, 3u);
        ASSERT_EQ(r.lineChars.size(), r.lines);
        // Every character but the spaces is drawn, none past the box's edge.
        size_t spaces = 0;
        for (char32_t ch : chars) spaces += ch == U' ' ? 1 : 0;
        EXPECT_EQ(quads.size(), chars.size() - spaces);
        for (const DisplayQuad& q : quads) {
            EXPECT_TRUE(q.glyphs != nullptr);
            EXPECT_GE(q.x0, box.left - 2);
            EXPECT_LE(q.x1, box.left + box.width + 1);
        }
        EXPECT_LE(r.width, box.width + 0.01f);
        for (size_t i = 1; i < r.lineChars.size(); ++i) {
            const uint32_t start = r.lineChars[i].first;
            const uint32_t endBefore = r.lineChars[i - 1].second;
            if (c.breaksAtSpaces) {
                // Latin and Cyrillic lines end at a space, which no line keeps.
                EXPECT_EQ(chars[endBefore], U' ') << i;
                EXPECT_EQ(start, endBefore + 1) << i;
            } else {
                EXPECT_TRUE(chars[endBefore] == U' ' || start == endBefore) << i;
            }
            // Greedy: the next line's first character would not have fit on this one.
            std::u16string more;
            for (uint32_t k = r.lineChars[i - 1].first; k <= start; ++k)
                more += static_cast<char16_t>(chars[k]);
            if (c.breaksAtSpaces) {
                uint32_t k = start + 1;
                while (k < chars.size() && chars[k] != U' ') more += static_cast<char16_t>(chars[k++]);
            }
            EXPECT_GT(WidthOf(f, more), box.width) << i;
        }
    }
    // Japanese breaks inside a run of ideographs; English with no space cannot.
    EXPECT_TRUE(f.log.lines.empty()) << f.log.lines.front();
}

TEST(TextLayoutTest, AlignmentPlacesLinesByTheirFontWidths) {
    FontFixture f;
    const TextBox box{0, 0, 300, 100};
    TextStyle style;
    style.size = 20;
    float lefts[3];
    const TextAlign aligns[3] = {kTextLeft, kTextCenter, kTextRight};
    for (int i = 0; i < 3; ++i) {
        style.align = aligns[i];
        std::vector<DisplayQuad> quads;
        LayoutText(f.Chain("$NormalFont"), u"Wim", style, box, 1, &f.log, 64, &quads);
        ASSERT_EQ(quads.size(), 3u);
        lefts[i] = quads[0].x0;
    }
    const float w = WidthOf(f, u"Wim");
    EXPECT_NEAR(lefts[1] - lefts[0], (300 - w) / 2, 1.5);
    EXPECT_NEAR(lefts[2] - lefts[0], 300 - w, 1.5);
    // A one-line text that asks to fit is shrunk to its box.
    style.align = kTextLeft;
    style.shrinkToFit = true;
    std::vector<DisplayQuad> quads;
    const TextLayoutResult r =
        LayoutText(f.Chain("$NormalFont"), u"A rather long title that does not fit", style,
                   TextBox{0, 0, 120, 0}, 1, &f.log, 64, &quads);
    EXPECT_LT(r.scale, 1);
    EXPECT_LE(r.width, 120.01f);
    for (const DisplayQuad& q : quads) EXPECT_LE(q.x1, 121);
}

TEST(TextLayoutTest, AMissingCharacterDrawsTheMissingShapeAndIsSaidOnce) {
    FontFixture f;
    TextStyle style;
    std::vector<DisplayQuad> quads;
    // U+10FFFD (private use) is in no font of the map.
    const std::u16string text = u"a\U0010FFFDb\U0010FFFD";
    LayoutText(f.Chain("$NormalFont"), text, style, TextBox{}, 1, &f.log, 64, &quads);
    LayoutText(f.Chain("$NormalFont"), text, style, TextBox{}, 1, &f.log, 64, &quads);
    EXPECT_EQ(quads.size(), 8u);
    ASSERT_EQ(f.log.lines.size(), 1u);
    EXPECT_NE(f.log.lines[0].find("U+10FFFD"), std::string::npos) << f.log.lines[0];
    EXPECT_EQ(f.log.lines[0].rfind("Missing \"", 0), 0u);
}

TEST(TextLayoutTest, BoldAndItalicComeFromTheFontsFacesOrAreSynthesized) {
    FontFixture f;
    uint32_t synth = 99;
    std::shared_ptr<FontSheet> sans = f.Chain("$NormalFont").front();
    std::shared_ptr<FontFace> regular = sans->GetFace(0, &synth);
    EXPECT_EQ(synth, 0u);
    std::shared_ptr<FontFace> bold = sans->GetFace(kFontBold, &synth);
    EXPECT_NE(bold, regular);
    EXPECT_TRUE(bold->IsBold());
    EXPECT_EQ(synth, 0u);
    // The font has no italic file: the regular face is slanted when drawn.
    EXPECT_EQ(sans->GetFace(kFontItalic, &synth), regular);
    EXPECT_EQ(synth, uint32_t{kFontItalic});
    EXPECT_EQ(sans->GetFace(kFontBoldItalic, &synth), bold);
    EXPECT_EQ(synth, uint32_t{kFontItalic});
    // The bold face sets wider.
    TextStyle style;
    style.size = 20;
    std::vector<DisplayQuad> quads;
    const float plain =
        LayoutText(f.Chain("$NormalFont"), u"Bold", style, TextBox{}, 1, &f.log, 64, &quads).width;
    style.bold = true;
    EXPECT_GT(LayoutText(f.Chain("$NormalFont"), u"Bold", style, TextBox{}, 1, &f.log, 64, &quads)
                  .width,
              plain);
}

TEST(TextLayoutTest, AFontFileThatIsRefusedIsSaidOnceAndTheNextFontDraws) {
    // The first font of the map names bytes FreeType refuses, the second a file that is not
    // there; the third draws.
    FontFixture f("font{name='Broken', file='ui\\\\fonts\\\\broken.ttf'}\n"
                  "font{name='Gone', file='ui\\\\fonts\\\\gone.ttf'}\n",
                  {{"ui\\fonts\\broken.ttf", std::string(4096, 'x')}},
                  {"Broken", "Gone", "DejaVu Sans"});
    f.log.lines.clear();
    for (int i = 0; i < 3; ++i) {
        TextStyle style;
        std::vector<DisplayQuad> quads;
        LayoutText(f.Chain("$NormalFont"), u"ok", style, TextBox{}, 1, &f.log, 64, &quads);
        EXPECT_EQ(quads.size(), 2u);
    }
    ASSERT_EQ(f.log.lines.size(), 2u);
    EXPECT_NE(f.log.lines[0].find("broken.ttf is not used: FreeType error"), std::string::npos)
        << f.log.lines[0];
    EXPECT_NE(f.log.lines[1].find("gone.ttf is not used: file not found"), std::string::npos)
        << f.log.lines[1];
}

TEST(TextLayoutTest, TextsAndSizesNoLayoutShouldTakeAreClampedOrDrawNothing) {
    FontFixture f;
    TextStyle style;
    std::vector<DisplayQuad> quads;
    // 100,000 characters: at most the glyphs asked for.
    const std::u16string huge(100000, u'x');
    LayoutText(f.Chain("$NormalFont"), huge, style, TextBox{0, 0, 200, 0}, 1, &f.log, 1024, &quads);
    EXPECT_EQ(quads.size(), 1024u);
    // Sizes no text has draw nothing.
    for (float size : {0.0f, -4.0f, NAN, INFINITY, 1e9f}) {
        quads.clear();
        style.size = size;
        LayoutText(f.Chain("$NormalFont"), u"abc", style, TextBox{}, 1, &f.log, 64, &quads);
        EXPECT_TRUE(quads.empty()) << size;
    }
    // A large size draws from the largest rendered glyphs, scaled.
    quads.clear();
    style.size = 2000;
    LayoutText(f.Chain("$NormalFont"), u"H", style, TextBox{}, 1, &f.log, 64, &quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_GT(quads[0].y1 - quads[0].y0, 1000);
    // Lone surrogates become U+FFFD; a pair is one character.
    EXPECT_EQ(DecodeUtf16(u"a\xD800" u"b\xDC00\U0001F600", 16), U"a\uFFFDb\uFFFD\U0001F600");
    quads.clear();
    style.size = 20;
    LayoutText(f.Chain("$NormalFont"), std::u16string(u"\xDC00\xD800\xD800"), style, TextBox{}, 1,
               &f.log, 64, &quads);
    EXPECT_EQ(quads.size(), 3u);
    // Pixel scales that are no scale are taken as 1.
    for (float scale : {0.0f, -1.0f, NAN, 1e9f}) {
        quads.clear();
        LayoutText(f.Chain("$NormalFont"), u"a", style, TextBox{}, scale, &f.log, 64, &quads);
        EXPECT_EQ(quads.size(), 1u);
    }
}

TEST(TextLayoutTest, AMovieTextFieldStaysInsideItsWidth) {
    // A dialog's field: the text wraps inside w, or shrinks to it when the field asks to fit;
    // before fields had widths it ran past the frame.
    FontFixture f;
    auto lib = std::make_shared<FontLib>();
    lib->AddFontsFrom(f.movie);
    LoaderStates states = f.movie->GetStates();
    states.fontLib = lib;
    const std::string message =
        "'Saving failed. Check that the storage has room and try again before you quit.'";
    auto def = MovieDef::Create(
        "dialog.gfx",
        "text('wrapped', {text=" + message + ", x=200, y=100, w=300, size=24, wrap=true, "
        "align='center', color=0x102030})\n"
        "text('fitted', {text=" + message + ", x=200, y=400, w=300, size=24, fit=true})\n",
        states);
    ASSERT_NE(def, nullptr);
    auto view = MovieView::Create(def, MemoryParams{});
    ASSERT_NE(view, nullptr);
    auto snap = view->TakeSnapshot();
    ASSERT_GT(snap->quads.size(), 100u);
    float wrappedBottom = 0;
    for (const DisplayQuad& q : snap->quads) {
        EXPECT_TRUE(q.glyphs);
        EXPECT_GE(q.x0, 198);
        EXPECT_LE(q.x1, 501);
        if (q.y0 < 400) {
            wrappedBottom = std::max(wrappedBottom, q.y1);
            EXPECT_EQ(q.color, 0xFF102030u);
        }
    }
    EXPECT_GT(wrappedBottom, 100 + 3 * 24);  // several lines
}

}  // namespace
}  // namespace Prelk::GFxKit

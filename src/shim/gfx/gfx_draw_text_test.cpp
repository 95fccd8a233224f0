// Tests of the kit's draw-text manager: defaults, font lookup and the layout of texts in their
// rectangles as glyph quads.
#include "shim/gfx/gfx_draw_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "shim/gfx/gfx_kit_test_support.h"

namespace Prelk::GFxKit {
namespace {

// A font movie with the sheet "Main" (printable ASCII) and a map of "$NormalFont" to it.
std::shared_ptr<MovieDef> FontMovie() {
    LoaderStates states;
    states.fontMap = std::make_shared<FontMap>();
    states.fontMap->MapFont("$NormalFont", "Main", 0, 1.0f);
    return MovieDef::Create("fonts.gfx", "font{name='Main', first=32, count=96, columns=16}",
                            states);
}

struct Placed {
    float x0, y0;
};

std::vector<Placed> Layout(const DrawTextManager& m, const std::string& text, TextRect rect,
                           DrawTextParams p) {
    DrawText t(Utf8ToUtf16(text), rect, p);
    std::vector<DisplayQuad> quads;
    m.Layout(t, &quads);
    std::vector<Placed> out;
    for (const DisplayQuad& q : quads) out.push_back({q.x0, q.y0});
    return out;
}

TEST(DrawTextManagerTest, TextsArePlacedInTheirRectangleByAlignment) {
    DrawTextManager m(FontMovie());
    const TextRect rect{100, 50, 300, 150};
    // Size 10: cells of 6, glyphs of 5 by 10.
    struct Case {
        DrawTextAlign align;
        DrawTextVAlign valign;
        bool multiline, wrap;
        const char* text;
        std::vector<Placed> quads;
    } const cases[] = {
        {kAlignLeft, kVAlignTop, false, false, "AB", {{100, 50}, {106, 50}}},
        {kAlignRight, kVAlignTop, false, false, "AB", {{288, 50}, {294, 50}}},
        {kAlignCenter, kVAlignCenter, false, false, "AB", {{194, 95}, {200, 95}}},
        {kAlignJustify, kVAlignBottom, false, false, "AB", {{100, 140}, {106, 140}}},
        // A line break is a space unless the text is multiline.
        {kAlignLeft, kVAlignTop, false, false, "A\nB", {{100, 50}, {112, 50}}},
        {kAlignLeft, kVAlignBottom, true, false, "A\r\nB", {{100, 130}, {100, 140}}},
    };
    for (const Case& c : cases) {
        DrawTextParams p;
        p.fontSize = 10;
        p.align = c.align;
        p.valign = c.valign;
        p.multiline = c.multiline;
        p.wordWrap = c.wrap;
        const std::vector<Placed> got = Layout(m, c.text, rect, p);
        ASSERT_EQ(got.size(), c.quads.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x0, c.quads[i].x0) << c.text << " " << i;
            EXPECT_FLOAT_EQ(got[i].y0, c.quads[i].y0) << c.text << " " << i;
        }
    }
}

TEST(DrawTextManagerTest, WordWrapBreaksAtSpacesAndLongWordsAtTheEdge) {
    DrawTextManager m(FontMovie());
    DrawTextParams p;
    p.fontSize = 10;
    p.wordWrap = true;
    const TextRect rect{0, 0, 60, 100};  // ten cells a line
    // "aaaa bbbbbb" fits as two lines; the space starting line two is dropped.
    std::vector<Placed> got = Layout(m, "aaaa bbbbbb", rect, p);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_FLOAT_EQ(got[4].x0, 0);
    EXPECT_FLOAT_EQ(got[4].y0, 10);
    // A word longer than the line is cut at the edge.
    got = Layout(m, std::string(25, 'z'), rect, p);
    ASSERT_EQ(got.size(), 25u);
    EXPECT_FLOAT_EQ(got[10].y0, 10);
    EXPECT_FLOAT_EQ(got[20].y0, 20);
    EXPECT_FLOAT_EQ(got[24].x0, 24);
}

TEST(DrawTextManagerTest, DefaultsFontsAndSizesDecideWhatIsDrawn) {
    DrawTextManager m(FontMovie());
    DrawTextParams d = m.GetDefaultTextParams();
    d.color = 0x80FF0000;
    d.fontSize = 16;
    m.SetDefaultTextParams(d);
    std::shared_ptr<DrawText> t = m.CreateText("h\xc3\xa9!", TextRect{0, 0, 100, 100});
    EXPECT_EQ(t->GetParams().color, 0x80FF0000u);
    EXPECT_EQ(t->GetText(), u"h\u00e9!");
    std::vector<DisplayQuad> quads;
    m.Layout(*t, &quads);
    ASSERT_EQ(quads.size(), 2u);  // the accented letter is outside the sheet
    EXPECT_EQ(quads[0].color, 0x80FF0000u);
    EXPECT_FLOAT_EQ(quads[1].x0, 2 * 16 * 0.6f);
    // Fonts: by name, through the map, else the movie's first sheet.
    for (const char* name : {"Main", "$NormalFont", "Unknown"}) EXPECT_NE(m.FindSheet(name), nullptr);
    // Sizes that cannot be drawn draw nothing; so does a manager without a font movie.
    for (float size : {0.0f, -3.0f, NAN, INFINITY, 1e9f}) {
        t->SetFontSize(size);
        quads.clear();
        m.Layout(*t, &quads);
        EXPECT_TRUE(quads.empty()) << size;
    }
    DrawTextManager none(nullptr);
    std::shared_ptr<DrawText> lost = none.CreateText("abc", TextRect{0, 0, 100, 100});
    quads.clear();
    none.Layout(*lost, &quads);
    EXPECT_TRUE(quads.empty());
    EXPECT_EQ(none.FindSheet("Main"), nullptr);
}

}  // namespace
}  // namespace Prelk::GFxKit

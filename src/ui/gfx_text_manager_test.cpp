/*
 * Runs the text manager from parameter to pixel against a recording D3D9 device. Texts and
 * defaults are set on a manager, Draw writes a callback command into a small arena, and the
 * fixture's Execute walks that arena and runs the callback, after which the device's call log
 * shows what was drawn. Nothing reaches the log from Draw's command until Execute runs it. The
 * fixture's writer, arena and device are shared by all managers of a test, so commands and log
 * records add up over its steps.
 */
#include "ui/gfx_text_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/afx_command_buffer.h"
#include "platform/afx_system.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GFx {
namespace {

// Left, top, right, bottom: the draw test expects its line to end against x = 300 and y = 150.
constexpr float kRect[4] = {100, 50, 300, 150};

class TextManagerTest : public Testing::UiTest {
protected:
    void SetUp() override {
        // The platform override and its screen rectangle are in place before the base class
        // initialises the UI manager; TearDown takes the override away only after the UI manager
        // has shut down.
        Afx::System::SetInstanceOverride(&platform_);
        platform_.SetScreenRect(0, 0, 1280, 720);
        UiTest::SetUp();
        ASSERT_EQ(arena.Init(4096, 64), 0);
        writer.Init();
        writer.SetArena(&arena);
        // Draw is given nothing but a sort key, so the command buffer it writes to has to be
        // reachable through the UI system.
        ui->GetUiSystem()->writer = &writer;
        ui->GetUiSystem()->renderer->SetDependentVideoMode(device.device, {}, kVideoModeFlags);
        device.device->BeginScene();
    }
    void TearDown() override {
        device.device->EndScene();
        writer.DetachArena();
        UiTest::TearDown();
        Afx::System::SetInstanceOverride(nullptr);
    }
    // A manager over a font table whose entry 0 is a font movie with the sheet "Main".
    TextManager Make(uint32_t index = 0) {
        // The handles made here are local, but the font script's bytes are kept by the fixture, so
        // the returned manager can go on using them for the rest of the test.
        FontConfigHandle config;
        FontConfig::Create(&config);
        config->SetFileTable(
            Table("fonts", {{"fontfile0", "font{name='Main', first=32, count=96, columns=16}"}}));
        TextManager m;
        ui->CreateTextManager(&m, config, index, nullptr);
        return m;
    }
    // Runs every callback-1 command of the arena; the number run.
    int Execute() {
        // Starts at the beginning of the arena on each call, so commands that an earlier call ran
        // are run and counted again.
        int n = 0;
        for (const uint32_t* p = arena.GetWords(); p < arena.GetWritePointer();) {
            // An end word stands alone and carries no size to skip by, so it is stepped over as
            // one word.
            if (*p == Afx::kCommandEndWord) {
                ++p;
                continue;
            }
            const uint32_t size = Afx::CommandSize(*p);
            // A size of zero would leave the pointer where it is and the loop would never end.
            if (size == 0) break;
            if (Afx::CommandOpcode(*p) == Afx::CommandOp::kCallback && p[1] == 1) {
                // The executor gets the address of the command inside the arena, not a copy,
                // because the data it needs follows the callback as a separate inline block.
                Manager::ExecuteTextDisplay(p);
                ++n;
            }
            p += size;
        }
        return n;
    }
    // Gives pointers to the log's own records in call order, so they are to be read before the log
    // changes.
    std::vector<const D3D9::CallRecord*> Calls(D3D9::Call call) {
        std::vector<const D3D9::CallRecord*> out;
        for (const auto& r : device.device->Log().Records())
            if (r.call == call) out.push_back(&r);
        return out;
    }
    // Recorded vertex data is held as 32-bit words; copying the bits gives the float back without
    // a numeric conversion. An index past the data throws instead of reading beyond it.
    static float Word(const D3D9::CallRecord* r, size_t i) {
        float f;
        std::memcpy(&f, &r->data.at(i), 4);
        return f;
    }

    Afx::System platform_;
    GFxKit::Testing::TestDevice device;
    Afx::CommandArena arena;
    Afx::CommandBuffer writer;
};

// A parameter block with a bound text must write each setting twice, into itself and into that
// text, so both sides are compared after each setter.
TEST_F(TextManagerTest, ParameterSettersClampAndApplyToTheBoundText) {
    TextManager m = Make();
    TextHandle text;
    m.CreateText(&text, "A", kRect);
    ASSERT_TRUE(text);
    struct Case {
        const char* what;
        // The two kinds of setter treat bad input differently: a style outside the range becomes
        // 3, for 7 and for -1 alike, while an alignment outside it falls back to 0, as valign 3
        // and align 4 do.
        int32_t value, stored;
    } const cases[] = {
        {"style", 7, 3},  {"style", -1, 3}, {"style", 2, 2},  {"valign", 3, 0},
        {"valign", 2, 2}, {"valign", -1, 0}, {"align", 4, 0}, {"align", 3, 3},
    };
    for (const Case& c : cases) {
        TextParams p;
        p.boundText = text.get();
        const std::string what = c.what;
        // Taken before the setter runs, so the checks below hold only if the setter changes the
        // text's parameters in place.
        const GFxKit::DrawTextParams& applied = text->text->GetParams();
        if (what == "style") {
            EXPECT_EQ(p.SetFontStyle(c.value).fontStyle, c.stored);
            EXPECT_EQ(applied.style, c.stored);
        } else if (what == "valign") {
            EXPECT_EQ(p.SetVAlignment(c.value).valign, c.stored);
            EXPECT_EQ(applied.valign, c.stored);
        } else {
            EXPECT_EQ(p.SetAlignment(c.value).align, c.stored);
            EXPECT_EQ(applied.align, c.stored);
        }
    }
    TextParams p;
    p.boundText = text.get();
    p.SetColor(0x80112233).SetFontSize(40).SetFont("$TitleFont");
    EXPECT_EQ(text->text->GetParams().color, 0x80112233u);
    EXPECT_EQ(text->text->GetParams().fontSize, 40.0f);
    EXPECT_EQ(text->text->GetParams().fontName, "$TitleFont");
    // Clear touches the colour only.
    p.Clear();
    EXPECT_EQ(p.color, 0u);
    EXPECT_EQ(p.fontSize, 40.0f);
}

// Defaults are copied into a text when it is created: changing them later affects new texts and
// leaves older ones alone. The second half checks who keeps a text alive.
TEST_F(TextManagerTest, TextsTakeTheDefaultsOfTheirCreation) {
    TextManager m = Make();
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(ui->GetLiveTextManagerCount(), 1u);
    TextHandle before, after;
    m.CreateText(&before, "old", kRect);
    TextParams p;
    p.Clear();
    m.GetDefaultTextParams(&p);
    const uint32_t oldColor = p.color;
    const float oldSize = p.fontSize;
    // The numbers are the parameter block's own; the checks below tie style 1 to bold, alignment 1
    // to right and vertical alignment 2 to bottom.
    p.SetColor(0xFFEB6ADC).SetFontSize(24).SetFontStyle(1).SetAlignment(1).SetVAlignment(2);
    m.SetDefaultTextParams(p);
    m.CreateText(&after, "new", kRect);
    EXPECT_EQ(before->text->GetParams().color, oldColor);
    EXPECT_EQ(before->text->GetParams().fontSize, oldSize);
    EXPECT_EQ(after->text->GetParams().color, 0xFFEB6ADCu);
    EXPECT_EQ(after->text->GetParams().fontSize, 24.0f);
    EXPECT_EQ(after->text->GetParams().style, GFxKit::kStyleBold);
    EXPECT_EQ(after->text->GetParams().align, GFxKit::kAlignRight);
    EXPECT_EQ(after->text->GetParams().valign, GFxKit::kVAlignBottom);
    // The defaults read back as set; the manager keeps its texts while it lives.
    TextParams back;
    m.GetDefaultTextParams(&back);
    EXPECT_EQ(back.color, 0xFFEB6ADCu);
    EXPECT_EQ(back.fontStyle, 1);
    EXPECT_EQ(m.GetRecord()->texts.size(), 2u);
    // A weak pointer watches the text without holding it. After the test's handle is dropped the
    // manager's list is the only owner left, so the text expires exactly when the manager goes.
    std::weak_ptr<TextBox> kept = before;
    before.reset();
    EXPECT_FALSE(kept.expired());
    m.Reset();
    EXPECT_TRUE(kept.expired());
    // The live count is checked after the purge; the test makes no claim about its value between
    // Reset and this call.
    ui->PurgeMovies();
    EXPECT_EQ(ui->GetLiveTextManagerCount(), 0u);
}

// Covers both halves of a draw: first the command layout in the arena, then the vertices that the
// executor hands to the device.
TEST_F(TextManagerTest, DrawWritesCallbackOneAndTheExecutorDrawsTheGlyphs) {
    TextManager empty = Make();
    writer.Begin(0);
    empty.Draw(0xE1C00001);
    EXPECT_EQ(writer.GetSortKey(), 0xE1C00001u);
    // Callback 1 without payload, then a 112-byte inline block whose first word names the display.
    const uint32_t* c = arena.GetWords();
    // Other commands may come before the callback, so it is searched for by opcode, with the same
    // stepping over end words as in Execute.
    while (c < arena.GetWritePointer() && Afx::CommandOpcode(*c) != Afx::CommandOp::kCallback)
        c += *c == Afx::kCommandEndWord ? 1 : Afx::CommandSize(*c);
    ASSERT_LT(c, arena.GetWritePointer());
    EXPECT_EQ(c[1], 1u);
    const uint32_t* block = c + Afx::CommandSize(c[0]);
    EXPECT_EQ(Afx::CommandOpcode(block[0]), Afx::CommandOp::kInline);
    // One header word and 112 / 4 = 28 payload words make 29.
    EXPECT_EQ(Afx::CommandSize(block[0]), 1u + 112u / 4u);
    EXPECT_NE(block[1], 0u);
    // An empty manager draws nothing, not even its render states.
    EXPECT_EQ(Execute(), 1);
    EXPECT_TRUE(Calls(D3D9::Call::DrawPrimitiveUP).empty());
    EXPECT_TRUE(Calls(D3D9::Call::SetRenderState).empty());

    TextManager m = Make();
    TextParams p;
    m.GetDefaultTextParams(&p);
    p.SetFontSize(20).SetAlignment(1).SetVAlignment(2).SetColor(0xFF00FF00);
    m.SetDefaultTextParams(p);
    TextHandle text;
    m.CreateText(&text, "A B", kRect);  // the space takes a cell but no quad
    m.Draw(0xE1C00002);
    // Two callbacks run, since the walk starts with the empty manager's command again; that one
    // still adds no draw call, which leaves the single one expected below.
    EXPECT_EQ(Execute(), 2);
    const auto draws = Calls(D3D9::Call::DrawPrimitiveUP);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->args[1], 4u);  // two glyphs, two triangles each
    // Right-aligned and at the bottom: the last glyph ends 0.1 size before the right edge
    // (cell 0.6, glyph 0.5) and the line ends on the bottom edge.
    const size_t lastQuad = 6 * 7;   // seven words a vertex, six vertices a quad
    // Word 42 starts the second quad, so word 49 is the x of its second vertex. At size 20 the gap
    // of 0.1 size is 2, which gives 298.
    EXPECT_FLOAT_EQ(Word(draws[0], lastQuad + 7), 300.0f - 2.0f);   // top right x
    EXPECT_FLOAT_EQ(Word(draws[0], 1), 150.0f - 20.0f);             // top y
    EXPECT_EQ(draws[0]->data.at(4), 0xFF00FF00u);                    // the text's colour
    EXPECT_FALSE(Calls(D3D9::Call::SetRenderState).empty());
}

// A missing font is not an error at creation: the font table holds entry 0 only, so index 5 finds
// no movie, yet the manager is valid, accepts texts and writes its command. Only the drawing is
// left out.
TEST_F(TextManagerTest, AManagerWithoutItsFontMovieDrawsNothing) {
    TextManager m = Make(5);  // no such font movie
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m.GetRecord()->fontMovie, nullptr);
    TextHandle text;
    m.CreateText(&text, "lost", kRect);
    EXPECT_TRUE(text);
    writer.Begin(0);
    m.Draw(1);
    EXPECT_EQ(Execute(), 1);
    EXPECT_TRUE(Calls(D3D9::Call::DrawPrimitiveUP).empty());
    // Without a UI system there is no manager at all.
    ui->Shutdown();
    // With the UI system shut down the handle stays empty, and the calls below must then do
    // nothing: no text is created and Draw returns without a command buffer to write to.
    TextManager none = Make();
    EXPECT_FALSE(none.IsValid());
    TextHandle nothing;
    none.CreateText(&nothing, "x", kRect);
    EXPECT_FALSE(nothing);
    none.Draw(1);
}

}  // namespace
}  // namespace Prelk::GFx

// The sample data's message box movies (one window script packed as every kind of window) keep
// every dialog text of the sample tables inside the window's frame, laid out with the fonts the
// game draws them with: the body wraps at its width and stays above the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shim/gfx/gfx_kit.h"
#include "shim/gfx/text_layout.h"
#include "shim/gfx/text_layout_test_support.h"
#include "testsupport/sample_data.h"

namespace Prelk::GFxKit {
namespace {

// The window's frame and the row its buttons stand on, as the window script places them.
constexpr float kFrameLeft = 240, kFrameTop = 230, kFrameRight = 1040, kFrameBottom = 490;
constexpr float kButtonRow = 420;

// The dialog texts of a sample table (id, text): tab-separated lines, '#' lines left out.
std::vector<std::pair<std::string, std::string>> ReadTable(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}

class TableTranslator : public Translator {
public:
    bool Translate(const std::u16string& key, std::u16string* out, bool* html) override {
        const auto it = texts.find(key);
        if (it == texts.end()) return false;
        *out = it->second;
        *html = false;
        return true;
    }
    std::map<std::u16string, std::u16string> texts;
};

size_t GlyphCount(const DisplaySnapshot& snap) {
    return static_cast<size_t>(std::count_if(snap.quads.begin(), snap.quads.end(),
                                             [](const DisplayQuad& q) { return q.glyphs; }));
}

class MessageBoxMovieTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MessageBoxMovieTest, EveryDialogTextStaysInsideTheWindowFrame) {
    const std::string script = Prelk::Testing::ReadBuiltDataSource(std::string("msg_box/") + GetParam());
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (script.empty() || source == nullptr) GTEST_SKIP() << "the sample data is not built";
    // Every language code's tables are built from these two (the English sample).
    const std::string localize = std::string(source) + "/data-src/ui/msg_box/localize/";
    std::vector<std::pair<std::string, std::string>> rows = ReadTable(localize + "msg_box.txt");
    for (auto& row : ReadTable(localize + "msg_box_patch.txt")) rows.push_back(std::move(row));
    ASSERT_GT(rows.size(), 40u);

    GFxKit::Testing::FontFixture fonts;
    auto lib = std::make_shared<FontLib>();
    lib->AddFontsFrom(fonts.movie);
    LoaderStates states = fonts.movie->GetStates();
    states.fontLib = lib;
    TableTranslator translator;
    for (const auto& [id, text] : rows) translator.texts[Utf8ToUtf16(id)] = Utf8ToUtf16(text);
    const bool hasButtons = script.find("local buttons = 0") == std::string::npos;

    size_t longest = 0;
    for (const auto& [id, text] : rows) {
        SCOPED_TRACE(id);
        longest = std::max(longest, text.size());
        auto def = MovieDef::Create(GetParam(), script, states);
        ASSERT_NE(def, nullptr);
        auto view = MovieView::Create(def, MemoryParams{});
        ASSERT_NE(view, nullptr);
        view->SetTranslator(&translator);
        view->Advance(1.0f / 60, 1);  // the first frame shows the window
        // The buttons' labels alone, then with the body: the body's glyphs come first.
        const size_t labelGlyphs = GlyphCount(*view->TakeSnapshot());
        KitValue key;
        key.type = KitValue::kString;
        key.text = id;
        ASSERT_TRUE(view->Invoke("SetText", nullptr, &key, 1));
        const std::shared_ptr<DisplaySnapshot> snap = view->TakeSnapshot();
        const size_t bodyGlyphs = GlyphCount(*snap) - labelGlyphs;
        ASSERT_GT(bodyGlyphs, text.size() / 2) << "the body is drawn";
        // The body's extent: the first bodyGlyphs glyph quads.
        size_t seen = 0;
        float left = kFrameRight, top = kFrameBottom, right = 0, bottom = 0;
        for (const DisplayQuad& q : snap->quads) {
            if (!q.glyphs || seen++ >= bodyGlyphs) continue;
            left = std::min(left, q.x0);
            top = std::min(top, q.y0);
            right = std::max(right, q.x1);
            bottom = std::max(bottom, q.y1);
        }
        EXPECT_GE(left, kFrameLeft);
        EXPECT_LE(right, kFrameRight);
        EXPECT_GE(top, kFrameTop);
        EXPECT_LE(bottom, hasButtons ? kButtonRow : kFrameBottom);
        if (text.size() > 100) {
            EXPECT_GT(right, kFrameLeft + 500) << "wrapped lines fill the width";
            EXPECT_GT(bottom, top + 2 * 26) << "on several lines";
        }
    }
    EXPECT_GT(longest, 120u) << "the longest sample text needs several lines";
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, MessageBoxMovieTest,
                         ::testing::Values("msg_box_yesno.gfx", "msg_box_ok.gfx",
                                           "msg_box_ok_info.gfx", "msg_box_nomenu_cancel.gfx",
                                           "msg_box_nomenu.gfx", "msg_box_nomenu_error.gfx",
                                           "msg_box_noicon.gfx"));

}  // namespace
}  // namespace Prelk::GFxKit

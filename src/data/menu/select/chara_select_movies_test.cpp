// The character select's sample movies play their openings and closings as the windows expect:
// the grid reports itself ready and ended and places both portraits, the per-player windows take
// input after their opening and end after their closing, a remote side's super-move window waits
// unseen until it is shown; the screen's texts hold every super-move variant's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/menu/select/chara_select_window_test_support.h"
#include "data/menu/select/movie_custom_window.h"
#include "data/menu/select/movie_handicap_window.h"
#include "data/menu/select/movie_selector_window.h"
#include "data/menu/select/movie_uc_window.h"
#include "data/tables/fighter_table.h"
#include "shim/gfx/gfx_kit.h"
#include "platform/afx_system.h"
#include "testsupport/sample_data.h"
#include "ui/display_queries.h"
#include "ui/gfx_text_tables.h"

namespace Prelk::GameEvents::CharaSelect {
namespace {

constexpr int32_t kAspectWide = 2;  // the display's 16:9 mode

// A movie script as the data build wrote it ("" when the sample data is not built).
std::string BuiltMovie(const std::string& movie) {
    const std::filesystem::path data = Prelk::Testing::FindSampleData();
    if (data.empty()) return std::string();
    std::ifstream in(data.parent_path() / "data-src" / "chara_select" / movie, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CharaSelectMovieTest : public Testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* movie : Testing::kWindowMovies) {
            std::string script = BuiltMovie(movie);
            if (script.empty()) GTEST_SKIP() << "the sample data is not built";
            files_.emplace_back(movie, std::move(script));
        }
        Flags(kPlayer0Takes | kPlayer1Takes | kCustomWindow | kMayBackOut);
        SetCode(info_.player[0].fighterCode, "ZEB");
        SetCode(info_.player[1].fighterCode, "VAQ");
    }
    // Runs the movie a second of frames.
    static void Play(const GFx::MovieHandle& movie) {
        for (int frame = 0; frame < 60; ++frame) movie.Advance(1.0f / 60);
    }

    std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(CharaSelectMovieTest, TheGridOpensPlacesThePortraitsAndCloses) {
    Testing::RecordingPortraits portraits;
    DLC4::MovieSelectorWindow grid(Table("ui\\chara_select", files_), nullptr, &portraits);
    int sounds = 0;
    grid.BindSoundRequest([&](const GFx::ValueArray& args) {
        sounds +=
            manager_->AnswerSoundRequest(args).GetString() == "request sound external interface.";
        return GFx::Value("");
    });
    ASSERT_TRUE(grid.Open(&context_));
    grid.Start();
    grid.ProcessInput();
    EXPECT_EQ(grid.GetState(), kWindowFading);
    Play(grid.GetMovie());
    EXPECT_EQ(grid.GetState(), DLC4::kSelectorRunning);
    EXPECT_EQ(portraits.fighter[0], 0);
    EXPECT_EQ(portraits.fighter[1], 1);
    EXPECT_TRUE(portraits.shown[1]);
    grid.Close();
    grid.ProcessInput();
    Play(grid.GetMovie());
    EXPECT_EQ(grid.GetState(), kWindowDone);
    EXPECT_FALSE(portraits.shown[0]);
    EXPECT_EQ(sounds, 1);
}

TEST_F(CharaSelectMovieTest, BothCostumeWindowsTakeInputAfterTheirOpeningAndEndAfterTheirClosing) {
    for (int32_t side = 0; side < 2; ++side) {
        DLC4::MovieCustomWindow window(Table("ui\\chara_select", files_), nullptr, side, side,
                                       true);
        ASSERT_TRUE(window.Open(&context_)) << side;
        window.Start();
        window.ProcessInput();
        Play(window.GetMovie());
        EXPECT_EQ(window.GetState(), kWindowInput) << side;
        window.Close();
        window.ProcessInput();
        Play(window.GetMovie());
        EXPECT_EQ(window.GetState(), kWindowDone) << side;
    }
}

TEST_F(CharaSelectMovieTest, TheSuperMoveWindowsTakeInputAfterTheirOpeningOrWaitUnseen) {
    for (const bool remote : {false, true}) {
        for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::to_string(side) + (remote ? " remote" : " local"));
            Flags(kPlayer0Takes | kPlayer1Takes | kSuperMoveWindow | kMayBackOut |
                  (remote ? (side == 0 ? kPlayer0Remote : kPlayer1Remote) : 0));
            DLC4::MovieUCWindow window(Table("ui\\chara_select", files_), nullptr, side,
                                       remote ? -1 : side);
            ASSERT_TRUE(window.Open(&context_));
            window.Start();
            window.ProcessInput();
            Play(window.GetMovie());
            if (remote) {
                EXPECT_EQ(window.GetState(), kWindowWaiting);
                window.SendCommand(kCommandShowSuperMove, GFx::ValueArray{GFx::Value::Number(0)});
                Play(window.GetMovie());
            }
            EXPECT_EQ(window.GetState(), kWindowInput);
            window.Close();
            window.ProcessInput();
            Play(window.GetMovie());
            EXPECT_EQ(window.GetState(), kWindowDone);
        }
    }
}

TEST_F(CharaSelectMovieTest, TheHandicapWindowsMoveTheirBarWithinItsRangeAndEnd) {
    for (int32_t side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        info_.player[side].handicap = 2;  // level 3
        DLC4::MovieHandicapWindow window(Table("ui\\chara_select", files_), nullptr, side, side);
        ASSERT_TRUE(window.Open(&context_));
        window.Start();
        window.ProcessInput();
        Play(window.GetMovie());
        EXPECT_EQ(window.GetState(), kWindowInput);
        for (const bool inside : {true, false}) {
            GFx::Value moved;
            ASSERT_TRUE(window.GetMovie().Invoke("this.wnd.InputLeft", GFx::ValueArray{}, &moved));
            EXPECT_EQ(moved.GetBool(), inside) << "from level " << (inside ? 3 : 4);
        }
        window.Close();
        window.ProcessInput();
        Play(window.GetMovie());
        EXPECT_EQ(window.GetState(), kWindowDone);
    }
}

// The bounds, in stage units, of what an open window's movie draws (its glyphs and pictures);
// empty (left above right) when it draws nothing.
struct Bounds {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
Bounds DrawnBounds(const GFx::MovieHandle& movie) {
    Bounds b;
    const std::shared_ptr<GFxKit::DisplaySnapshot> shot = movie.GetRecord()->view->TakeSnapshot();
    for (const GFxKit::DisplayQuad& q : shot->quads) {
        b.left = std::min({b.left, q.x0, q.x1});
        b.right = std::max({b.right, q.x0, q.x1});
        b.top = std::min({b.top, q.y0, q.y1});
        b.bottom = std::max({b.bottom, q.y0, q.y1});
    }
    return b;
}

// Each side's costume, super-move and handicap windows draw inside that side's panel of the
// background movie (left 60-480, right 800-1220, both from 100 to 400 down): a window of the
// right side drawn left of its panel stands over the screen's middle.
TEST_F(CharaSelectMovieTest, EachSidesWindowsDrawInsideThatSidesPanel) {
    constexpr float kPanelLeft[2] = {60.0f, 800.0f};
    constexpr float kPanelWidth = 420.0f, kPanelTop = 100.0f, kPanelBottom = 400.0f;
    Flags(kPlayer0Takes | kPlayer1Takes | kCustomWindow | kSuperMoveWindow | kMayBackOut);
    // Each movie carries a font of its own here, so that its texts draw their glyphs.
    std::vector<std::pair<std::string, std::string>> lettered = files_;
    for (auto& [name, script] : lettered)
        script = "font{name = '$NormalFont', first = 32, count = 96, columns = 16, cell = 16}\n" +
                 script;
    for (int32_t side = 0; side < 2; ++side) {
        DLC4::MovieCustomWindow custom(Table("ui\\chara_select", lettered), nullptr, side, side,
                                       true);
        DLC4::MovieUCWindow super(Table("ui\\chara_select", lettered), nullptr, side, side);
        DLC4::MovieHandicapWindow handicap(Table("ui\\chara_select", lettered), nullptr, side,
                                           side);
        PlayerMovieWindow* windows[] = {&custom, &super, &handicap};
        for (PlayerMovieWindow* window : windows) {
            SCOPED_TRACE("side " + std::to_string(side) + ", window " +
                         std::to_string(window == &custom ? 0 : window == &super ? 1 : 2));
            ASSERT_TRUE(window->Open(&context_));
            window->Start();
            window->ProcessInput();
            Play(window->GetMovie());
            ASSERT_EQ(window->GetState(), kWindowInput);
            const Bounds b = DrawnBounds(window->GetMovie());
            ASSERT_LT(b.left, b.right) << "the open window draws nothing";
            EXPECT_GE(b.left, kPanelLeft[side]);
            EXPECT_LE(b.right, kPanelLeft[side] + kPanelWidth);
            EXPECT_GE(b.top, kPanelTop);
            EXPECT_LE(b.bottom, kPanelBottom);
        }
    }
}

// The grid places both portraits whole on the wide screen in the gap between the panels, clear
// of the windows there, and writes each side's fighter name below its own portrait: the cursor
// fighter's code, "RANDOM" on the random cell. The name is never in the picture, which side 1
// draws mirrored, so it reads the right way on both sides. With a font of one glyph a letter,
// the name's glyphs are counted below each portrait.
TEST_F(CharaSelectMovieTest, EachPortraitStandsWholeOnTheScreenWithItsFightersNameBelowIt) {
    // The game's window is wide: the grid's placement of a portrait is raised there.
    Afx::System* system = Afx::System::GetInstance();
    const int32_t aspect = system != nullptr ? system->GetAspectMode() : 0;
    if (system != nullptr) system->SetAspectMode(kAspectWide);
    struct RestoreAspect {
        Afx::System* system;
        int32_t mode;
        ~RestoreAspect() {
            if (system != nullptr) system->SetAspectMode(mode);
        }
    } restore{system, aspect};
    ASSERT_TRUE(Game::IsWideScreen());
    constexpr float kHalfWidth = 80.0f, kHalfHeight = 120.0f;  // the sample portraits, 160 x 240
    constexpr float kPanelLeft[2] = {60.0f, 800.0f};
    constexpr float kPanelWidth = 420.0f, kPanelTop = 100.0f, kPanelBottom = 400.0f;
    constexpr float kNameRoom = 48.0f;  // how far below its portrait a name may reach
    std::vector<std::pair<std::string, std::string>> lettered = files_;
    for (auto& [name, script] : lettered)
        script = "font{name = '$NormalFont', first = 32, count = 96, columns = 16, cell = 16}\n" +
                 script;
    Testing::RecordingPortraits portraits;
    DLC4::MovieSelectorWindow grid(Table("ui\\chara_select", lettered), nullptr, &portraits);
    ASSERT_TRUE(grid.Open(&context_));
    grid.Start();
    grid.ProcessInput();
    Play(grid.GetMovie());
    ASSERT_EQ(grid.GetState(), DLC4::kSelectorRunning);
    struct Step {
        const char* cursor1;  // player 2's cursor cell
        const char* names[2];
    };
    const Step steps[] = {{"VAQ", {"ZEB", "VAQ"}}, {"RND", {"ZEB", "RANDOM"}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.cursor1);
        grid.SendCommand(kCommandRemoteCursor,
                         GFx::ValueArray{GFx::Value::Number(1), GFx::Value(step.cursor1)});
        grid.ProcessInput();
        Play(grid.GetMovie());
        const std::shared_ptr<GFxKit::DisplaySnapshot> shot =
            grid.GetMovie().GetRecord()->view->TakeSnapshot();
        for (int32_t side = 0; side < 2; ++side) {
            SCOPED_TRACE("side " + std::to_string(side));
            const float left = portraits.centre[side][0] - kHalfWidth;
            const float right = portraits.centre[side][0] + kHalfWidth;
            const float top = portraits.centre[side][1] - kHalfHeight;
            const float bottom = portraits.centre[side][1] + kHalfHeight;
            EXPECT_GE(left, 0.0f);
            EXPECT_LE(right, 1280.0f);
            EXPECT_GE(top, 0.0f);
            EXPECT_LE(bottom, 720.0f);
            for (int32_t panel = 0; panel < 2; ++panel)
                EXPECT_TRUE(right <= kPanelLeft[panel] || left >= kPanelLeft[panel] + kPanelWidth ||
                            bottom <= kPanelTop || top >= kPanelBottom)
                    << "the portrait covers panel " << panel;
            int32_t nameGlyphs = 0;
            for (const GFxKit::DisplayQuad& q : shot->quads) {
                if (q.font == nullptr && q.glyphs == nullptr) continue;
                const float x = (q.x0 + q.x1) / 2, y = (q.y0 + q.y1) / 2;
                EXPECT_FALSE(x > left && x < right && y > top && y < bottom)
                    << "a letter over the portrait at " << x << ", " << y;
                if (x > left && x < right && y > bottom && y < bottom + kNameRoom) ++nameGlyphs;
            }
            EXPECT_EQ(nameGlyphs, static_cast<int32_t>(std::strlen(step.names[side])))
                << "not the name " << step.names[side] << " below the portrait";
        }
    }
}

TEST(CharaSelectTexts, EveryLanguageHoldsTheTextOfEverySuperMoveVariant) {
    const std::filesystem::path data = Prelk::Testing::FindSampleData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    const std::filesystem::path folder = data / "resource" / "ui" / "chara_select" / "localize";
    int languages = 0;
    for (const auto& language : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(language.path().filename().string());
        std::ifstream in(language.path() / "chara_select.m4s", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<Game::M4sText> texts;
        ASSERT_TRUE(Game::ReadM4sTable(bytes.data(), bytes.size(), &texts));
        std::set<std::string> ids;
        for (const Game::M4sText& text : texts) ids.insert(text.id);
        for (int32_t fighter = 0; fighter < Game::kFighterCount; ++fighter)
            for (int32_t variant = 0; variant < DLC4::kMaxSuperMoves; ++variant)
                EXPECT_EQ(ids.count(DLC4::GetSuperMoveTextId(fighter, variant)), 1u)
                    << DLC4::GetSuperMoveTextId(fighter, variant);
        ++languages;
    }
    EXPECT_EQ(languages, 13);
}

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect

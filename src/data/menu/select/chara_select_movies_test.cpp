// The character select's sample movies play their openings and closings as the windows expect:
// the grid reports itself ready and ended and places both portraits, the costume windows take
// input after their opening and end after their closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/menu/select/chara_select_window_test_support.h"
#include "data/menu/select/movie_custom_window.h"
#include "data/menu/select/movie_selector_window.h"
#include "testsupport/sample_data.h"

namespace Prelk::GameEvents::CharaSelect {
namespace {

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
        for (const char* movie : {"Selector.gfx", "CustomL.gfx", "CustomR.gfx"}) {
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

}  // namespace
}  // namespace Prelk::GameEvents::CharaSelect

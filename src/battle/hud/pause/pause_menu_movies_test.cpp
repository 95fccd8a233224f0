// The sample pause-menu movies (one script packed into each mode's archive with its items)
// answer the menus' calls as the menus expect: the cursor walks the items that are on and shown,
// DECIDE names the item, CANCEL and START cancel, and "FADE_OUT" ends in "backout" after its
// fixed frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/sample_data.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::Game::Pause {
namespace {

constexpr int kFadeFrames = 12;

// A movie script as the data build wrote it ("" when the sample data is not built).
std::string BuiltMovie(const std::string& archive) {
    const std::filesystem::path data = Prelk::Testing::FindSampleData();
    if (data.empty()) return std::string();
    std::ifstream in(data.parent_path() / "data-src" / "pause_menu" / archive / "pause_menu.gfx",
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MovieCase {
    const char* archive;
    std::vector<std::string> items;
};

void PrintTo(const MovieCase& c, std::ostream* out) {
    *out << c.archive;
}

class PauseMenuMovieTest : public GFx::Testing::UiTest,
                           public ::testing::WithParamInterface<MovieCase> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string script = BuiltMovie(GetParam().archive);
        if (script.empty()) GTEST_SKIP() << "the sample data is not built";
        GFx::FontConfigHandle fonts;
        GFx::FontConfig::Create(&fonts);
        fonts->AddFontMap("$NormalFont", "Main", 0, 1.0f);
        fonts->SetFileTable(Table("fonts", {{"fontfile0", "font{name='Main'}"}}));
        ui->SetupFonts(&fonts, 0, 0);
        movie_ = Movie(script, 1);
        ASSERT_TRUE(movie_.IsValid());
        auto record = [this](const char* name) {
            movie_.AddCallback(name, [this, name](const GFx::ValueArray& args) {
                std::string line = name;
                for (const GFx::Value& a : args)
                    line += " " + (a.GetType() == GFx::Value::kString
                                       ? a.GetString()
                                       : std::to_string(static_cast<int>(a.GetNumber())));
                heard_.push_back(line);
                return GFx::Value("ok");
            });
        };
        for (const char* name : {"onEnter", "onCancel", "onEndAction", "onLoadComplete"})
            record(name);
    }
    void Call(const char* name, const GFx::ValueArray& args = {}) {
        movie_.Invoke(name, args, nullptr);
    }
    void Signal(const char* signal) { Call("SetSignal", {GFx::Value(signal)}); }
    void Input(const char* name) { Call("Input", {GFx::Value(name)}); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) movie_.Advance(1.0f / 60);
    }
    // The menu opened as the game opens it: reset, started with its items on, faded in.
    void OpenMenu() {
        Signal("RESET");
        Call("Start", {GFx::Value::Number(0), GFx::Value::Boolean(true), GFx::Value::Boolean(true)});
        Signal("FADE_IN");
    }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(heard_);
        return out;
    }

    GFx::MovieHandle movie_;
    std::vector<std::string> heard_;
};

TEST_P(PauseMenuMovieTest, TheCursorNamesTheItemsThatAreOnAndShown) {
    const std::vector<std::string>& items = GetParam().items;
    movie_.Advance(0.0f);
    Frames(1);
    EXPECT_EQ(Take(), std::vector<std::string>{"onLoadComplete"}) << "reported once";
    Frames(3);
    Input("DECIDE");
    EXPECT_TRUE(Take().empty()) << "hidden until FADE_IN";
    OpenMenu();
    // Every item in turn, from the first.
    for (size_t i = 0; i < items.size(); ++i) {
        Input("DECIDE");
        Input("DOWN");
    }
    Input("DOWN");  // stays on the last
    Input("DECIDE");
    std::vector<std::string> expected;
    for (const std::string& item : items) expected.push_back("onEnter " + item);
    expected.push_back("onEnter " + items.back());
    EXPECT_EQ(Take(), expected);

    // The second item switched off and the third hidden: down from the first skips both.
    OpenMenu();
    Call("EnableItem", {GFx::Value::Number(1), GFx::Value::Boolean(false)});
    Call("HideItem", {GFx::Value::Number(2), GFx::Value::Boolean(true)});
    Input("DOWN");
    Input("DECIDE");
    const std::string fourth = items.size() > 3 ? items[3] : items[0];
    EXPECT_EQ(Take(), std::vector<std::string>{"onEnter " + fourth});
    // Out-of-range and non-number indices change nothing.
    Call("EnableItem", {GFx::Value::Number(99), GFx::Value::Boolean(false)});
    Call("HideItem", {GFx::Value("x"), GFx::Value::Boolean(true)});
    Input("UP");
    Input("DECIDE");
    EXPECT_EQ(Take(), std::vector<std::string>{"onEnter " + items[0]});
}

TEST_P(PauseMenuMovieTest, CancelAndStartCancelAndTheFadeOutEndsInBackout) {
    movie_.Advance(0.0f);
    Frames(1);
    Take();
    OpenMenu();
    Input("CANCEL");
    Input("START");
    EXPECT_EQ(Take(), (std::vector<std::string>{"onCancel", "onCancel"}));
    Signal("FADE_OUT");
    Input("DECIDE");
    EXPECT_TRUE(Take().empty()) << "no input while fading";
    Frames(kFadeFrames - 1);
    EXPECT_TRUE(Take().empty());
    Frames(1);
    EXPECT_EQ(Take(), std::vector<std::string>{"onEndAction backout"});
    Frames(30);
    Input("DECIDE");
    EXPECT_TRUE(Take().empty()) << "gone until shown again";
    Signal("FADE_IN");
    Input("DECIDE");
    EXPECT_EQ(Take().size(), 1u);
}

// Start's further booleans switch the items that depend on the battle.
TEST_P(PauseMenuMovieTest, StartSwitchesTheItemsThatDependOnTheBattle) {
    const std::vector<std::string> dependent = {"off_fight_req", "next_level", "next_round",
                                                "prev_round"};
    movie_.Advance(0.0f);
    Frames(1);
    Take();
    Signal("RESET");
    Call("Start", {GFx::Value::Number(0), GFx::Value::Boolean(false), GFx::Value::Boolean(false)});
    Signal("FADE_IN");
    for (size_t i = 0; i < GetParam().items.size(); ++i) {
        Input("DECIDE");
        Input("DOWN");
    }
    const std::vector<std::string> heard = Take();
    for (const std::string& line : heard) {
        for (const std::string& item : dependent) {
            if (line != "onEnter " + item) continue;
            // Only the items Start does not switch stay on: the trial's and replay's Start
            // switches theirs, the training menus' fight-request item follows SetFightReq.
            EXPECT_TRUE(std::string(GetParam().archive) == "training" ||
                        std::string(GetParam().archive) == "online_training")
                << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, PauseMenuMovieTest,
    ::testing::Values(
        MovieCase{"arcade",
                  {"continue", "button_config", "command_list", "restart", "off_fight_req", "exit"}},
        MovieCase{"bonus_stage",
                  {"continue", "restart", "button_config", "command_list", "character_change",
                   "exit"}},
        MovieCase{"my_list", {"continue", "restart", "next_round", "prev_round", "exit"}},
        MovieCase{"replay_off_line",
                  {"continue", "restart", "next_round", "prev_round", "replay_save_exit", "exit"}},
        MovieCase{"training",
                  {"continue", "restart", "training_options", "button_config", "command_list",
                   "character_change", "store_memento", "restore_memento", "off_fight_req",
                   "exit"}},
        MovieCase{"online_training",
                  {"continue", "restart", "training_options", "button_config", "command_list",
                   "character_change", "store_memento", "restore_memento", "off_fight_req",
                   "exit"}},
        MovieCase{"trial",
                  {"continue", "restart", "next_level", "button_config", "command_list", "exit"}},
        MovieCase{"versus",
                  {"continue", "button_config", "command_list", "character_change", "exit"}}));

}  // namespace
}  // namespace Prelk::Game::Pause

// The one-player result menus' sample movies (built from one script for the trial, the bonus
// stage and the replay channel's two) answer the calls the menus make as the menus expect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/sample_data.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents::Result {
namespace {

// A movie script as the data build wrote it ("" when the sample data is not built).
std::string BuiltMovie(const std::string& movie) {
    return Testing::ReadBuiltDataSource("result_menus/" + movie + ".gfx");
}

struct MovieCase {
    const char* movie;
    // What onEnter gives for each item, as text ("0" for the number 0).
    const char* answers[3];
};

void PrintTo(const MovieCase& c, std::ostream* out) {
    *out << c.movie;
}

class ResultMenuMovieTest : public GFx::Testing::UiTest,
                            public ::testing::WithParamInterface<MovieCase> {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const std::string script = BuiltMovie(GetParam().movie);
        if (script.empty()) GTEST_SKIP() << "the sample data is not built";
        UseNormalFont();
        movie_ = Movie(script);
        ASSERT_TRUE(movie_.IsValid());
        movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
            std::string answer = "(none)";
            if (!args.empty() && args[0].GetType() == GFx::Value::kString)
                answer = args[0].GetString();
            else if (!args.empty() && args[0].GetType() == GFx::Value::kNumber)
                answer = std::to_string(static_cast<int>(args[0].GetNumber()));
            entered_.push_back(answer);
            return GFx::Value::Number(1.0);
        });
        movie_.AddCallback("onLoadComplete", [this](const GFx::ValueArray&) {
            ++loads_;
            return GFx::Value::Number(1.0);
        });
    }
    void Signal(const char* signal) {
        movie_.Invoke("SetSignal", GFx::ValueArray{GFx::Value(signal)}, nullptr);
    }
    void Enable(int item, bool on) {
        movie_.Invoke("SetItemEnable",
                      GFx::ValueArray{GFx::Value::Number(item), GFx::Value::Boolean(on)}, nullptr);
    }
    void Input(const char* name) {
        movie_.Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr);
    }

    GFx::MovieHandle movie_;
    std::vector<std::string> entered_;
    int loads_ = 0;
};

TEST_P(ResultMenuMovieTest, ShownItAnswersTheChosenItemAndSkipsSwitchedOffOnes) {
    const MovieCase& c = GetParam();
    movie_.Advance(0.0f);
    movie_.Advance(1.0f / 60);
    EXPECT_EQ(loads_, 1) << "the load is reported once";
    // Hidden until BACK_IN: input does nothing.
    Input("DECIDE");
    EXPECT_TRUE(entered_.empty());
    Signal("RESET");
    Signal("BACK_IN");
    Input("DOWN");
    Input("DECIDE");
    // The first item switched off (the last trial's "next_level"): the cursor starts on the
    // second, and up cannot reach the first.
    Signal("RESET");
    Enable(0, false);
    Input("UP");
    Input("DECIDE");
    // RESET switches every item on again and the cursor back to the first; the second off,
    // down goes past it.
    Signal("RESET");
    Enable(1, false);
    Input("DECIDE");
    Input("DOWN");
    Input("DECIDE");
    EXPECT_EQ(entered_, (std::vector<std::string>{c.answers[1], c.answers[1], c.answers[0],
                                                  c.answers[2]}));
    // Hidden again: no answer.
    Signal("BACK_OUT");
    Input("DECIDE");
    EXPECT_EQ(entered_.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Movies, ResultMenuMovieTest,
    ::testing::Values(MovieCase{"trial_result_menu", {"next_level", "retry", "exit"}},
                      MovieCase{"bonus_stage_result_menu", {"0", "1", "2"}},
                      MovieCase{"result_my_list_menu", {"continue", "save_exit", "exit"}},
                      MovieCase{"result_replay_menu", {"continue", "save_exit", "exit"}}));

}  // namespace
}  // namespace Prelk::GameEvents::Result

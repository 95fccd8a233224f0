// The video-upload page: the video size it stores or refuses, the account reset that keeps the
// size and forgets the tokens (only on yes), its guide bars, and the sample page movie driven
// by the pad from the size to the reset and out.
#include "scenes/menu/option_youtube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "platform/afx_system.h"
#include "scenes/menu/option_pages_test_support.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {
namespace {

// The checks compare these two by content. They differ, so an authorization stored in the refresh
// token's place would show.
constexpr const char* kAuthorization = "Bearer planted-access-7Q2";
constexpr const char* kRefresh = "planted-refresh-9Z4";

// Wires a message box, a scripted pad, an uploader and option data together without the option
// scene. The globals set in SetUp point into this object, so TearDown must clear them before the
// members are destroyed.
class OptionYoutubePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxUtil::ResetHandleCounter();
        progress_.Reset();
        // The lambda captures nothing and reaches the record through the static Progress(). That
        // is why progress_ is static, and why it is reset for each test.
        Game::SetRootProgressDataSource([] { return &Progress(); });
        SetRootServices(&root_);
        Game::SetPadQuerySource(&source_);
        Game::YoutubeUploadController::SetInstance(&uploader_);
        // The settings must exist before Plant, which writes through GetYoutubeSetting without a
        // null check.
        options_.CreateSettings();
        Plant();
    }
    // The linked account at the larger size, in the option data and in the uploader.
    void Plant() {
        Game::OptionYoutubeSetting* account = options_.GetYoutubeSetting();
        account->SetState(2);
        account->SetAuthorization(kAuthorization);
        account->SetRefreshToken(kRefresh);
        uploader_.SetTokens(kAuthorization, kRefresh, 3600);
    }
    void TearDown() override {
        Game::YoutubeUploadController::SetInstance(nullptr);
        Game::SetPadQuerySource(nullptr);
        SetRootServices(nullptr);
        Game::SetRootProgressDataSource(nullptr);
    }
    static Game::ProgressData& Progress() { return progress_; }
    // One frame with the buttons newly pressed (directions come as repeats too).
    void Step(OptionUIYoutube& page, uint32_t pressed = 0) {
        // The press lasts one frame: both fields are cleared again below, so a later Step without
        // buttons sees none. The box is updated before the page, so the page reads a box already
        // advanced for this frame.
        source_.pads.trigger[0] = source_.pads.repeat[0] = pressed;
        box_.Update();
        Testing::FinishOpening(box_);
        page.PostUpdate();
        source_.pads.trigger[0] = source_.pads.repeat[0] = 0;
    }
    // Waits up to five frames for the window, answers 0 as OK and anything else as cancel, then
    // runs three frames for the page to take the answer up. A failed ASSERT_NE leaves this helper
    // but not the calling test.
    void Answer(OptionUIYoutube& page, int32_t answer) {
        for (int i = 0; i < 5 && box_.GetWindow() == nullptr; ++i) Step(page);
        MessageBoxWindow* window = box_.GetWindow();
        ASSERT_NE(window, nullptr);
        if (answer == 0)
            window->OnOk();
        else
            window->OnCancel();
        window->OnEndAction();
        for (int i = 0; i < 3; ++i) Step(page);
    }
    const Game::OptionYoutubeSetting& Account() const { return *options_.GetYoutubeSetting(); }
    static GFx::Value N(double v) { return GFx::Value::Number(v); }

    static inline Game::ProgressData progress_;
    Testing::DialogMovies movies_;
    // Declaration order matters from here: the box takes its resource from movies_, and root_
    // takes the address of the box.
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
    Testing::DialogOnlyRoot root_{&box_};
    Game::Testing::ScriptedSource source_;
    Game::OptionData options_;
    Game::YoutubeUploadController uploader_;
};

// The movie's index is one less than the stored state: index 0 stores 1 and index 1 stores 2.
// Accepted rows start from the other size, so the change is visible. Refused 2 and -1 run from
// both sizes, so neither can pass by matching what was already there.
TEST_F(OptionYoutubePageTest, OnlyTheTwoMovieSizesAreStored) {
    const struct {
        const char* what;
        int before;
        GFx::ValueArray args;
        int after;
    } cases[] = {
        {"0 is 640 x 360", 2, {N(0)}, 1},
        {"1 is 1280 x 720", 1, {N(1)}, 2},
        {"2 is refused", 1, {N(2)}, 1},
        {"2 is refused from the larger size too", 2, {N(2)}, 2},
        {"-1 is refused", 2, {N(-1)}, 2},
        {"-1 is refused from the smaller size too", 1, {N(-1)}, 1},
        {"not a number", 1, {N(std::nan(""))}, 1},
        {"the largest integer", 1, {N(2147483647.0)}, 1},
        {"a text", 1, {GFx::Value("x")}, 1},
        {"no argument", 2, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options_.GetYoutubeSetting()->SetState(c.before);
        // The page is neither started nor given a movie here; the callback needs just the option
        // data.
        OptionUIYoutube page{&options_};
        const GFx::Value answer = page.Dispatch("YOUTUBE_SETTING", c.args);
        ASSERT_EQ(answer.GetType(), GFx::Value::kString);
        // A stored and a refused size get the same answer, so the account's state is what tells
        // them apart.
        EXPECT_EQ(answer.GetString(), "");
        EXPECT_EQ(Account().GetState(), c.after);
        EXPECT_STREQ(Account().GetAuthorization(), kAuthorization) << "the size alone changes";
        EXPECT_STREQ(Account().GetRefreshToken(), kRefresh);
    }
}

TEST_F(OptionYoutubePageTest, AResetForgetsBothTokensAndKeepsTheSizeOnlyOnYes) {
    const struct {
        const char* what;
        int answer;
        bool forgotten;
    } cases[] = {{"yes", 0, true}, {"no", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The yes case wipes the tokens, so they are planted again before the no case.
        Plant();
        OptionUIYoutube page{&options_};
        page.Start();
        // The first frame takes the page from its new state to idle, where the reset is then asked
        // for.
        Step(page);
        ASSERT_EQ(page.GetState(), OptionUIYoutube::kStateIdle);
        EXPECT_EQ(page.Dispatch("RESET_TOKEN", {}).GetString(), "");
        EXPECT_EQ(page.GetState(), OptionUIYoutube::kStateReset);
        // The callback itself just changes the state; the question appears when the next frame
        // runs the reset step.
        Step(page);
        EXPECT_EQ(box_.GetShownTextId(), "ID_DLG_YT_RESET_TOKEN");
        EXPECT_STREQ(Account().GetAuthorization(), kAuthorization) << "nothing before the answer";
        Answer(page, c.answer);
        EXPECT_EQ(page.GetState(), OptionUIYoutube::kStateIdle);
        EXPECT_EQ(Account().GetState(), 2) << "the video size stays";
        EXPECT_STREQ(Account().GetAuthorization(), c.forgotten ? "" : kAuthorization);
        EXPECT_STREQ(Account().GetRefreshToken(), c.forgotten ? "" : kRefresh);
        // The tokens live in two places, the option data and the uploader, and a yes has to clear
        // both. The lifetime falls from 3600 to 0 with them.
        EXPECT_EQ(uploader_.HasTokens(), !c.forgotten) << "the uploader's copies";
        EXPECT_EQ(uploader_.GetTokenLifetime(), c.forgotten ? 0 : 3600);
        page.UnloadResources();
    }
}

TEST_F(OptionYoutubePageTest, TheGuideBarIsOneOfTwo) {
    OptionUIYoutube page{&options_};
    page.Start();
    // The rows run in order on one page and build on each other. After bar 1 is shown, the refused
    // 2, -1 and missing argument must leave it at 1, until 0 brings the first bar back.
    const struct {
        GFx::ValueArray args;
        const char* answer;
        int shown;
    } steps[] = {{{N(1)}, "OK.", 1},  {{N(1)}, "OK.", 1},  {{N(2)}, "ERROR", 1},
                 {{N(-1)}, "ERROR", 1}, {{}, "ERROR", 1}, {{N(0)}, "OK.", 0}};
    for (const auto& s : steps) {
        EXPECT_EQ(page.Dispatch("OPENAVI_ID", s.args).GetString(), s.answer);
        EXPECT_EQ(page.GetShownBar(), s.shown);
    }
    // An unknown name yields no value at all, which differs from the "ERROR" text of a refused
    // bar.
    EXPECT_EQ(page.Dispatch("OTHER", {}).GetType(), GFx::Value::kNone);
    page.UnloadResources();
}

// The sample page movie over the page: the pad picks the larger size, moves to the reset, asks
// it (no leaves the tokens) and leaves.
class OptionYoutubeSampleMovieTest : public OptionYoutubePageTest {
protected:
    void SetUp() override {
        ui_->Shutdown();
        ui_->Initialize(nullptr);
        // A step of 1/60 second per frame gives the movie time to advance; TearDown sets it back
        // to zero.
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
        OptionYoutubePageTest::SetUp();
    }
    void TearDown() override {
        OptionYoutubePageTest::TearDown();
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 0.0f);
        ui_->Shutdown();
    }
    GFx::Manager* ui_ = GFx::Manager::GetInstance();
};

TEST_F(OptionYoutubeSampleMovieTest, ThePadSetsTheSizeAsksTheResetAndLeaves) {
    const std::string script = GFx::Testing::SampleScript("option/option_youtube.gfx");
    // Without the sample script the test is skipped, not failed; TearDown still runs and shuts the
    // manager down.
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    GFx::FileTableHandle files;
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\option_tu03.emz");
    files->AddFile("option_youtube.gfx", script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieHandle movie;
    ui_->CreateMovie(&movie, "option_youtube.gfx", files, nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    // Starts from the smaller size, because Plant stored the larger one and RIGHT would then have
    // nothing to change.
    options_.GetYoutubeSetting()->SetState(1);
    OptionUIYoutube page{&options_};
    page.AdoptMovies(movie, GFx::MovieHandle());
    page.Start();
    Step(page);
    GFx::Value shown;
    ASSERT_TRUE(movie.GetVariable("size", &shown));
    EXPECT_EQ(shown.GetNumber(), 0) << "the movie counts the sizes from 0";

    // The pad's RIGHT on the first row: 1280 x 720.
    Step(page, 8);
    EXPECT_EQ(Account().GetState(), 2);
    // DOWN to the reset row shows the decide bar; DECIDE asks.
    Step(page, 2);
    // The bar changes because the movie itself calls back with "OPENAVI_ID"; the test does not
    // dispatch it here.
    EXPECT_EQ(page.GetShownBar(), 1);
    Step(page, 64);
    EXPECT_EQ(page.GetState(), OptionUIYoutube::kStateReset);
    // Answer 1 is the cancel button, so the tokens and the size chosen before must both survive.
    Answer(page, 1);
    EXPECT_STREQ(Account().GetAuthorization(), kAuthorization);
    EXPECT_EQ(Account().GetState(), 2);

    // CANCEL: the page closes, and once the movie has faded out it is finished.
    Step(page, 128);
    EXPECT_EQ(page.GetResult(), kOptionClosing);
    // Allows at most 40 frames for the fade. The loop ends early once the result arrives, and the
    // check below fails if it does not.
    for (int i = 0; i < 40 && page.GetResult() != kOptionBackToMenu; ++i) Step(page);
    EXPECT_EQ(page.GetResult(), kOptionBackToMenu);
    page.UnloadResources();
}

}  // namespace
}  // namespace Prelk::GameEvents

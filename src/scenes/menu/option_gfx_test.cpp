// The graphics page's lists and checks: one resolution entry per size with the first mode's
// rate, the anti-aliasing list from the capability record, the refusal of values the page
// cannot show, and the question's countdown at two frame steps.
#include "scenes/menu/option_gfx.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/app_settings.h"
#include "platform/graphics_profile.h"
#include "scenes/menu/option_pages_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/message_box_test_support.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// The builder compares a mode with its neighbour, so a size makes one entry as long as its modes
// stand together. Here the runs start at modes 0, 1, 3 and 5; mode 2 (1024x768 at 75) and mode 4
// (1280x720 at 50) add nothing.
TEST(OptionGfxListTest, EqualSizesWithTwoRatesGiveOneEntryWithTheFirstMode) {
    const Afx::DisplayMode modes[] = {{800, 600, 60.0f, 0},   {1024, 768, 60.0f, 0},
                                      {1024, 768, 75.0f, 0},  {1280, 720, 60.0f, 0},
                                      {1280, 720, 50.0f, 0},  {1920, 1080, 60.0f, 0}};
    const GfxResolutionList list = BuildGfxResolutionList(modes, 6, 1280, 720);
    EXPECT_EQ(list.text, "800x600,1024x768,1280x720,1920x1080;");
    EXPECT_EQ(list.firstMode, (std::vector<uint32_t>{0, 1, 3, 5}));
    // Counts list entries, not modes: 1280x720 is entry 2 although its first mode is number 3.
    EXPECT_EQ(list.index, 2);
    EXPECT_FLOAT_EQ(modes[list.firstMode[1]].refreshRate, 60.0f) << "the first rate applies";
    EXPECT_EQ(BuildGfxResolutionList(modes, 6, 640, 480).index, -1) << "a size not listed";
    // With no modes the closing ";" still comes out, and the null pointer must not be read because
    // the count is 0.
    EXPECT_EQ(BuildGfxResolutionList(nullptr, 0, 640, 480).text, ";");
}

// A case names the kinds the device has. An entry's place in the text is not its kind: with {0, 2,
// 3, ...} entry 1 is kind 2, and with {2} alone entry 0 is "4x" and no "ID_OPT_NONE" is put in
// front.
TEST(OptionGfxListTest, TheAntiAliasingListFollowsTheCapabilities) {
    const struct {
        std::vector<int> available;
        const char* text;
    } cases[] = {{{0}, "ID_OPT_NONE"},
                 {{0, 1, 2}, "ID_OPT_NONE,2x,4x"},
                 {{0, 2, 3, 4, 5, 7, 8}, "ID_OPT_NONE,4x,8x,16x,C8x,C16x,C16xQ"},
                 {{2}, "4x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh record per case, so that kinds set by the case before do not leak into this
        // list. The expected texts also need a new record to report no kind as available.
        Afx::DeviceCaps caps;
        for (int k : c.available) caps.multiSample[k] = 1;
        const GfxAntiAliasList list = BuildGfxAntiAliasList(caps);
        EXPECT_EQ(list.text, c.text);
        // The page needs this table to turn the entry the movie reports back into a kind, so it
        // must run parallel to the text.
        EXPECT_EQ(list.kinds, std::vector<int32_t>(c.available.begin(), c.available.end()));
    }
    EXPECT_EQ(kGfxAntiAliasTable[2].samples, 4);
    EXPECT_STREQ(kGfxAntiAliasTable[2].stored, "4x");
    EXPECT_EQ(kGfxAntiAliasTable[8].quality, 16);
}

// The check works item by item: a bad value falls back to `current` for that item alone and does
// not spoil the rest of the report. With "past the resolution list", item 0 sends 4, gets 2 back
// from `current`, and items 1 to 11 come through as sent.
TEST(OptionGfxCheckTest, ValuesOutsideTheirRangeOrListChangeNothing) {
    const std::array<int32_t, kGfxItemCount> current = {2, 1, 1, 1, 0, 2, 1, 1, 1, 1, 1, 0};
    auto N = [](double v) { return GFx::Value::Number(v); };
    const struct {
        const char* what;
        int item;
        double value;
        int expect;
    } cases[] = {
        {"a listed resolution", 0, 3, 3},       {"past the resolution list", 0, 4, 2},
        {"a negative resolution", 0, -1, 2},    {"vertical sync off", 1, 0, 0},
        {"vertical sync 2", 1, 2, 1},           {"frame rate smooth", 2, 2, 2},
        {"frame rate 3", 2, 3, 1},              {"past the anti-aliasing list", 3, 2, 1},
        {"the last anti-aliasing entry", 3, 1, 1}, {"texture filter 16x", 4, 5, 5},
        {"texture filter 6", 4, 6, 0},          {"stage quality 2", 6, 2, 1},
        {"soft shadow extreme", 7, 4, 4},       {"particles 4", 10, 4, 1},
        {"extra touch posterization", 11, 3, 3}, {"extra touch 4", 11, 4, 0},
        {"not finite", 5, std::numeric_limits<double>::infinity(), 2},
        {"0.9 truncated", 1, 0.9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GFx::ValueArray args;
        // All twelve items start as their current values and one is replaced, so a difference in
        // another item can come only from the check itself.
        for (int i = 0; i < kGfxItemCount; ++i) args.push_back(N(current[i]));
        args[c.item] = N(c.value);
        // The lists have 4 and 2 entries, so the highest valid indices are 3 for the resolution
        // and 1 for anti-aliasing; a value equal to the count is already refused.
        const auto out = CheckGfxDisplaySetting(args, current, 4, 2);
        for (int i = 0; i < kGfxItemCount; ++i)
            EXPECT_EQ(out[i], i == c.item ? c.expect : current[i]) << i;
    }
    // Too few arguments, or text where numbers belong: the missing items keep their values.
    const auto out = CheckGfxDisplaySetting({N(1), GFx::Value("x")}, current, 4, 2);
    // Item 0 is a good number and is taken (2 becomes 1). Item 1 is text and items 2 to 11 were
    // not sent, so these keep `current` instead of falling to 0.
    EXPECT_EQ(out[0], 1);
    for (int i = 1; i < kGfxItemCount; ++i) EXPECT_EQ(out[i], current[i]);
}

// 15 seconds are 900 frames of 1/60 second. A step of 1 << 16 is one frame per update, giving 900
// updates; 2 << 16 is two frames, giving 450. A step of 0 must not be divided by and counts as one
// frame.
TEST(OptionGfxCheckTest, TheQuestionWaitsFifteenSecondsAtEitherFrameStep) {
    EXPECT_EQ(GfxConfirmCountdown(1 << 16), 900);
    EXPECT_EQ(GfxConfirmCountdown(2 << 16), 450);
    EXPECT_EQ(GfxConfirmCountdown(0), 900);
}

// ---- the page over a platform the test holds ----

class FakeGfx final : public IGfxPlatform {
public:
    std::vector<Afx::DisplayMode> GetModes() override { return modes; }
    Afx::DeviceCaps GetCaps() override { return caps; }
    Afx::DisplaySettings GetCurrent() override { return current; }
    // Writes the settings through to `current`, as a device would, so a later GetCurrent() sees
    // them. The log in `applied` lets a test tell "applied nothing" from "applied the same
    // settings again".
    void Apply(const Afx::DisplaySettings& s) override {
        current = s;
        applied.push_back(s);
    }
    int32_t GetFrameRateMode() override { return frameRate; }
    void SetFrameRateMode(int32_t mode) override { frameRate = mode; }
    void SetWaitOnResetFailure(int32_t flag) override { waitFlag = flag; }
    bool IsDeviceLost() override { return lost; }
    int32_t GetDesktopWidth() override { return 1920; }
    int32_t GetDesktopHeight() override { return 1080; }
    // The speeds are kept as lists, not as a last value, so a test can check that no call came at
    // all.
    void SetGameSpeed(float speed) override { gameSpeeds.push_back(speed); }
    void SetSystemSpeed(float speed) override { systemSpeeds.push_back(speed); }
    int32_t GetFrameStep16() override { return frameStep16; }
    void SaveConfiguration() override { ++saves; }

    // These four modes give three entries: entry 0 is 1024x768 (first mode 0), entry 1 is 1280x720
    // (mode 2) and entry 2 is 1920x1080 (mode 3). The resolution numbers in the tests below are
    // these entries.
    std::vector<Afx::DisplayMode> modes = {{1024, 768, 60.0f, 0}, {1024, 768, 75.0f, 0},
                                           {1280, 720, 60.0f, 0}, {1920, 1080, 60.0f, 0}};
    Afx::DeviceCaps caps;
    Afx::DisplaySettings current;
    std::vector<Afx::DisplaySettings> applied;
    int32_t frameRate = Afx::kFrameRateFixed;
    int32_t waitFlag = 0;
    bool lost = false;
    std::vector<float> gameSpeeds;
    std::vector<float> systemSpeeds;
    // One frame per update, for which the question lasts 900 updates.
    int32_t frameStep16 = 1 << 16;
    int saves = 0;
};

// Holds a page without a movie over FakeGfx, with a real message box behind the root services.
// Tests play the movie's part through Report(), press buttons through Step() and answer the
// question through Answer().
class OptionGfxPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle counter, the device-lost flag and the graphics profile belong to the process,
        // not to the fixture, so they are reset before the page reads them; otherwise the result
        // would depend on which test ran before.
        MessageBoxUtil::ResetHandleCounter();
        OptionUIGfx::ResetDeviceLost();
        GraphicsProfile::GetInstance().Reset();
        SetRootServices(&root_);
        Game::SetPadQuerySource(&source_);
        // Kinds 0, 1 and 2 make the anti-aliasing entries none, 2x and 4x. With no gap, entry and
        // kind numbers are equal here.
        for (int k : {0, 1, 2}) gfx_.caps.multiSample[k] = 1;
        // Matches entry 1 of the resolution list. The current settings must be in place before
        // Start(), because the page takes its current values from them.
        gfx_.current.width = 1280;
        gfx_.current.height = 720;
        gfx_.current.presentInterval = 1;
        page_.Start();
        // The page becomes idle in its first PostUpdate(), not in Start(), so one step without a
        // button is needed before a test may send input.
        Step();
        ASSERT_EQ(page_.GetState(), OptionUIGfx::kStateIdle);
    }
    // The pad source and the root services are global pointers to members of this fixture; they
    // are cleared before those members are destroyed.
    void TearDown() override {
        Game::SetPadQuerySource(nullptr);
        SetRootServices(nullptr);
        GraphicsProfile::GetInstance().Reset();
    }
    // Runs one update: the message box first, then the page, so that the page sees the box's state
    // of the same update. The trigger is set back to 0 at the end, which makes a press last for
    // one step.
    void Step(uint32_t trigger = 0) {
        source_.pads.trigger[0] = trigger;
        box_.Update();
        Testing::FinishOpening(box_);
        page_.PostUpdate();
        source_.pads.trigger[0] = 0;
    }
    static GFx::Value N(double v) { return GFx::Value::Number(v); }
    // The movie's report: resolution, vertical sync, frame rate, anti-aliasing, then the eight
    // quality items as the page last sent them (the profile's reset values).
    void Report(int resolution, int vsync, int frameRate, int antiAlias, int texture = -1) {
        GFx::ValueArray args{N(resolution), N(vsync), N(frameRate), N(antiAlias)};
        const GraphicsProfile& p = GraphicsProfile::GetInstance();
        // The movie's texture filter item is shifted by one: 0 means that no filter is set, and a
        // set level n is reported as n + 1, so level 3 goes out as 4.
        const int t = p.GetTextureFilterSet() != 0 ? p.GetTextureFilterLevel() + 1 : 0;
        // Unless `texture` is given, the eight values equal the profile's own, so a report changes
        // just the first four items and leaves the quality alone.
        for (int q : {texture >= 0 ? texture : t, p.GetModelQuality(), p.GetStageQuality(),
                      p.GetSoftShadowQuality(), p.GetSelfShadowQuality(),
                      p.GetMotionBlurQuality(), p.GetParticleQuality(), p.GetExtraTouch().kind})
            args.push_back(N(q));
        EXPECT_EQ(page_.Dispatch("DISPLAY_SETTING", args).GetString(), std::string());
    }
    void Answer(int32_t answer) {
        // The window may take a few updates to appear after the question is asked, so up to five
        // steps are allowed before the test fails.
        for (int i = 0; i < 5 && box_.GetWindow() == nullptr; ++i) Step();
        MessageBoxWindow* window = box_.GetWindow();
        // A fatal failure leaves this helper only; the calling test goes on with its next line.
        ASSERT_NE(window, nullptr);
        if (answer == 0)
            window->OnOk();
        else
            window->OnCancel();
        // The choice is followed by the end of the window's action, then by three steps in which
        // the page can read the answer and act on it.
        window->OnEndAction();
        for (int i = 0; i < 3; ++i) Step();
    }

    // The order of these members matters: the box uses the movies, the root points to the box and
    // the page points to gfx_. They are destroyed in reverse, so the page goes while its platform
    // still exists.
    Testing::DialogMovies movies_;
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
    Testing::DialogOnlyRoot root_{&box_};
    Game::Testing::ScriptedSource source_;
    FakeGfx gfx_;
    OptionUIGfx page_{&gfx_};
};

TEST_F(OptionGfxPageTest, ConfirmWithNothingPendingAppliesNothing) {
    EXPECT_EQ(page_.GetResolution(false), 1) << "1280 x 720 is the second entry";
    // The same press opens the question when something is pending; here nothing differs from the
    // current settings, so the page stays idle.
    Step(64);
    EXPECT_EQ(page_.GetState(), OptionUIGfx::kStateIdle);
    EXPECT_TRUE(gfx_.applied.empty());
    EXPECT_EQ(page_.GetShownBar(), 0);
}

TEST_F(OptionGfxPageTest, AConfirmedChangeIsKeptWithYesAndRevertedWithNoOrTheTimeOut) {
    const struct {
        const char* what;
        int answer;  // -1: none, the question runs out
        int frameStep;
        bool kept;
    } cases[] = {{"yes", 0, 1, true}, {"no", 1, 1, false}, {"time-out at 30 updates", -1, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gfx_.frameStep16 = c.frameStep << 16;
        gfx_.applied.clear();
        // Entry 0 is 1024x768, vertical sync is off and anti-aliasing entry 2 is 4x. All three
        // differ from the current settings, and the report alone must only mark them as pending.
        Report(0, 0, Afx::kFrameRateFixed, 2);
        EXPECT_TRUE(page_.IsPending());
        EXPECT_EQ(page_.GetShownBar(), 1) << "the decide bar while something is pending";
        EXPECT_TRUE(gfx_.applied.empty()) << "nothing before confirm";
        Step(64);
        ASSERT_EQ(page_.GetState(), OptionUIGfx::kStateQuestion);
        EXPECT_EQ(page_.GetCountdown(), 900 / c.frameStep);
        // The flag is raised for as long as the question is open and must be back at 0 once it is
        // settled.
        EXPECT_EQ(gfx_.waitFlag, 1);
        // One confirm makes one Apply() that carries all pending items together: entry 0 leads to
        // mode 0 and its 60 Hz, sync 0 to a present interval of 0, and entry 2 to 4 samples.
        ASSERT_EQ(gfx_.applied.size(), 1u);
        EXPECT_EQ(gfx_.applied[0].width, 1024u);
        EXPECT_EQ(gfx_.applied[0].height, 768u);
        EXPECT_FLOAT_EQ(gfx_.applied[0].refreshRate, 60.0f) << "the first mode of the size";
        EXPECT_EQ(gfx_.applied[0].presentInterval, 0u);
        EXPECT_EQ(gfx_.applied[0].multiSampleCount, 4);
        if (c.answer >= 0) {
            Answer(c.answer);
        } else {
            for (int i = 0; i < 900 && page_.GetState() == OptionUIGfx::kStateQuestion; ++i) Step();
        }
        EXPECT_EQ(gfx_.waitFlag, 0);
        EXPECT_EQ(gfx_.current.width, c.kept ? 1024u : 1280u);
        EXPECT_EQ(gfx_.current.multiSampleCount, c.kept ? 4 : 1);
        if (c.kept) {
            // Leaving (this page has no movie to fade out: it is finished at once).
            EXPECT_EQ(page_.GetState(), OptionUIGfx::kStateLeaving);
            EXPECT_EQ(page_.GetResult(), kOptionBackToMenu);
            return;
        }
        EXPECT_FALSE(page_.IsPending());
        EXPECT_EQ(page_.GetState(), OptionUIGfx::kStateIdle);
        EXPECT_EQ(page_.GetShownBar(), 0);
        for (int i = 0; i < 5; ++i) Step();
    }
}

TEST_F(OptionGfxPageTest, DefaultsChangeTheQualityAtOnceButOnlyProposeTheRest) {
    // Resolution, sync and anti-aliasing equal the current settings, so nothing becomes pending
    // from them; the frame rate mode and texture filter 4 take effect without a confirm.
    Report(1, 1, Afx::kFrameRateVariable, 0, 4);
    // Must hold first, or the return to the fixed rate below would prove nothing.
    ASSERT_EQ(gfx_.frameRate, Afx::kFrameRateVariable);
    gfx_.applied.clear();
    Step(16);
    EXPECT_EQ(gfx_.frameRate, Afx::kFrameRateFixed);
    EXPECT_EQ(GraphicsProfile::GetInstance().GetTextureFilterSet(), 0) << "texture filter DEFAULT";
    EXPECT_EQ(GraphicsProfile::GetInstance().GetModelQuality(), 2);
    EXPECT_TRUE(page_.IsPending());
    EXPECT_EQ(page_.GetResolution(true), 2) << "the desktop's 1920 x 1080";
    // The current entry stays 1 next to the proposed 2, which is what lets the player still back
    // out.
    EXPECT_EQ(page_.GetResolution(false), 1);
    EXPECT_TRUE(gfx_.applied.empty()) << "the screen waits for confirm";
}

// Unloading with the question open counts as no answer: the page must put back the settings from
// before the confirm and clear the wait flag, or the game would go on in a mode nobody accepted.
TEST_F(OptionGfxPageTest, ClosingDuringTheQuestionRestoresTheOldMode) {
    Report(0, 1, Afx::kFrameRateFixed, 0);
    Step(64);
    ASSERT_EQ(page_.GetState(), OptionUIGfx::kStateQuestion);
    ASSERT_EQ(gfx_.current.width, 1024u);
    page_.UnloadResources();
    EXPECT_EQ(gfx_.current.width, 1280u);
    EXPECT_EQ(gfx_.waitFlag, 0);
    EXPECT_EQ(gfx_.saves, 1) << "the .ini is written on close";
}

// The page compares the quality values on close with those it sent at the start. The first report
// changes the frame rate alone, so the system speed is left untouched.
TEST_F(OptionGfxPageTest, AQualityChangeResetsTheSystemSpeedOnCloseAndTheFrameRateAloneNot) {
    Report(1, 1, Afx::kFrameRateSmooth, 0);
    // The change of frame rate mode sets the game speed at once, with exactly one call.
    EXPECT_EQ(gfx_.gameSpeeds, std::vector<float>{0.0f});
    page_.UnloadResources();
    EXPECT_TRUE(gfx_.systemSpeeds.empty());
    // A second page starts its own comparison from the present profile. Its report carries texture
    // filter 3 as the fifth value, which counts as a quality change and brings the one system
    // speed call on close.
    OptionUIGfx other{&gfx_};
    other.Start();
    other.Dispatch("DISPLAY_SETTING",
                   {N(1), N(1), N(Afx::kFrameRateSmooth), N(0), N(3), N(2), N(1), N(1), N(1),
                    N(1), N(1), N(0)});
    other.UnloadResources();
    EXPECT_EQ(gfx_.systemSpeeds, std::vector<float>{-1.0f});
}

// The sample page movie over the page: the lists the page sends are shown, and a step of the
// resolution item comes back as a pending smaller size.
class OptionGfxSampleMovieTest : public OptionGfxPageTest {
protected:
    // The movie manager is shared by the process, so it is shut down and set up anew before the
    // base fixture starts its page.
    void SetUp() override {
        ui_->Shutdown();
        ui_->Initialize(nullptr);
        OptionGfxPageTest::SetUp();
    }
    void TearDown() override {
        // Reverse order of SetUp(): the base fixture is taken down while the manager still runs.
        OptionGfxPageTest::TearDown();
        ui_->Shutdown();
    }
    GFx::Manager* ui_ = GFx::Manager::GetInstance();
};

TEST_F(OptionGfxSampleMovieTest, TheMovieShowsTheSentListsAndReportsAStepOfTheResolution) {
    const std::string script = GFx::Testing::SampleScript("option/option_gfx.gfx");
    // An empty script means the sample source cannot be found; the test is skipped and not failed.
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    GFx::FileTableHandle files;
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\option_tu03.emz");
    files->AddFile("option_gfx.gfx", script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieHandle movie;
    ui_->CreateMovie(&movie, "option_gfx.gfx", files, nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    // A page of its own, since page_ was already started without a movie in SetUp(). Both work on
    // the same gfx_.
    OptionUIGfx page{&gfx_};
    // The movie is handed over before Start(), so that the page can send its lists to it. The
    // title movie is left empty.
    page.AdoptMovies(movie, GFx::MovieHandle());
    page.Start();
    page.PostUpdate();
    ASSERT_EQ(page.GetResolution(false), 1) << "1280 x 720 is the second entry";
    // The report arrives during Invoke() itself: the pending entry is checked straight afterwards,
    // with no update between.
    ASSERT_TRUE(movie.Invoke("Input", GFx::ValueArray{GFx::Value("LEFT")}, nullptr));
    EXPECT_TRUE(page.IsPending());
    EXPECT_EQ(page.GetResolution(true), 0) << "one size smaller: 1024 x 768";
    EXPECT_EQ(page.GetVerticalSync(true), 1) << "the other items stay as sent";
    page.UnloadResources();
}

// The glyphs the movie draws in the value column of one item's row (the rows are 40 apart from
// y 130; the values stand right of x 700).
size_t ValueGlyphs(GFx::MovieHandle* movie, int item) {
    // Row 3 has its top at 250 and covers y from 240 up to but not including 280, where row 4
    // begins, so a glyph is never counted for two rows. Quads without a font are not text and are
    // left out.
    const float top = 130.0f + 40.0f * static_cast<float>(item);
    const std::shared_ptr<GFxKit::DisplaySnapshot> snapshot =
        movie->GetRecord()->view->TakeSnapshot();
    size_t glyphs = 0;
    for (const GFxKit::DisplayQuad& q : snapshot->quads)
        if (q.font != nullptr && q.x0 >= 700.0f && q.y0 >= top - 10.0f && q.y0 < top + 30.0f)
            ++glyphs;
    return glyphs;
}

TEST_F(OptionGfxSampleMovieTest, TheAntiAliasingRowShowsTheKindPickedAfterNone) {
    const std::string script = GFx::Testing::SampleScript("option/option_gfx.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    static const std::string kFont = "font{name='Main'}";
    GFx::FileTableHandle fontFiles;
    GFx::FileTable::Create(&fontFiles);
    fontFiles->SetName("fonts");
    fontFiles->AddFile("fontfile0", kFont.data(), static_cast<uint32_t>(kFont.size()));
    GFx::FontConfigHandle fonts;
    GFx::FontConfig::Create(&fonts);
    fonts->AddFontMap("$NormalFont", "Main", 0, 1.0f);
    fonts->SetFileTable(fontFiles);
    // The fonts are set up before the movie is created; the count relies on quads that carry a
    // font.
    ui_->SetupFonts(&fonts, 0, 0);
    GFx::FileTableHandle files;
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\option_tu03.emz");
    files->AddFile("option_gfx.gfx", script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieHandle movie;
    ui_->CreateMovie(&movie, "option_gfx.gfx", files, nullptr, 0);
    ASSERT_TRUE(movie.IsValid());
    OptionUIGfx page{&gfx_};
    page.AdoptMovies(movie, GFx::MovieHandle());
    page.Start();
    // Twenty frames let the movie settle. The page's PostUpdate() is not called in this test, so
    // what the row shows was sent by the time Start() returned.
    for (int i = 0; i < 20; ++i) movie.Advance(1.0f / 60);
    // Without a text table the "none" entry shows its id.
    EXPECT_EQ(ValueGlyphs(&movie, kGfxAntiAlias), std::string("ID_OPT_NONE").size());
    // Three steps down lead from item 0 to item 3, anti-aliasing; two steps right lead from none
    // over 2x to 4x.
    for (const char* name : {"DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT"})
        ASSERT_TRUE(movie.Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr));
    ASSERT_EQ(page.GetAntiAlias(true), 2) << "4x is picked";
    // The movie needs a frame before the snapshot shows the new text.
    movie.Advance(1.0f / 60);
    // "2x" has two glyphs as well, so this count proves only that the long id (11 glyphs) is gone;
    // the entry itself is checked by GetAntiAlias() above.
    EXPECT_EQ(ValueGlyphs(&movie, kGfxAntiAlias), 2u) << "the row reads 4x";
    ASSERT_TRUE(movie.Invoke("Input", GFx::ValueArray{GFx::Value("LEFT")}, nullptr));
    ASSERT_TRUE(movie.Invoke("Input", GFx::ValueArray{GFx::Value("LEFT")}, nullptr));
    movie.Advance(1.0f / 60);
    EXPECT_EQ(ValueGlyphs(&movie, kGfxAntiAlias), std::string("ID_OPT_NONE").size())
        << "back to none";
    page.UnloadResources();
}

}  // namespace
}  // namespace Prelk::GameEvents

// The HUD position page: the page's clamps (stored back), whole reports refused and re-sent,
// the presets, the aspect text and the guide bars by the movie's state.
#include "scenes/menu/option_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/menu/option_ui.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "platform/afx_display.h"
#include "scenes/menu/option_pages_test_support.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Tests one HUD position page against a test movie and scripted pads. Input reaches the page as
// stored records, as messages passed to Dispatch, as pad triggers read in Update or as states set
// in the movie with "Go"; results are read back from the option record, the movie's call log, the
// page result and the guide bars. Reading the log empties it, so several tests read it once right
// after StartPage to drop the calls made by Start. The aspect text is tested on its own, without
// the fixture.
GFx::Value N(double v) {
    return GFx::Value::Number(v);
}

class OptionHUDTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        options_.CreateSettings();
        source_.pads = &pads_;
        Game::SetPadQuerySource(&source_);
    }
    void TearDown() override {
        // The source is a member of this fixture, so the global pointer to it is cleared before
        // the fixture is destroyed.
        Game::SetPadQuerySource(nullptr);
        UiTest::TearDown();
    }
    void StartPage() {
        page_.AdoptMovie(Movie(Testing::kOptionPageMovie));
        page_.Start();
    }
    std::string Calls() {
        GFx::Value out;
        page_.GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    void Store(int x, int y, int z) {
        Game::OptionHUDPositionSetting r;
        r.SetX(x);
        r.SetY(y);
        r.SetZ(z);
        options_.StoreHUDPositionSetting(r);
    }
    std::string Stored() const {
        const auto* r = options_.GetHUDPositionSetting();
        return std::to_string(r->GetX()) + "," + std::to_string(r->GetY()) + "," +
               std::to_string(r->GetZ());
    }

    Game::OptionData options_;
    // Keeps the address of options_, so it is declared after it and destroyed before it.
    OptionUIHUD page_{&options_};
    Game::Testing::ScriptedPads pads_;
    struct Source final : Game::PadQuerySource {
        Pad::ISystem* GetPadSystem() override { return pads; }
        int32_t GetActivePad() override { return 0; }
        bool IsOverlayActive() override { return false; }
        Pad::ISystem* pads = nullptr;
    } source_;
};

TEST_F(OptionHUDTest, StoredValuesOutsideThePageRangesAreClampedShownAndStored) {
    const struct {
        int x, y, z;
        // stored is x,y,z. sent is the reset argument, then x, y, z and z with its sign turned: a
        // z of -600 is clamped to -599 and goes out as -599,599.
        const char* stored;
        const char* sent;
    } rows[] = {{-250, -1000, -600, "-249,-999,-599", "0,-249,-999,-599,599"},
                {1000, 250, 1200, "999,249,1199", "0,999,249,1199,-1199"},
                {-249, 249, 1199, "-249,249,1199", "0,-249,249,1199,-1199"},
                {-2000, 2000, 2000, "-249,249,1199", "0,-249,249,1199,-1199"},
                {0, 0, 0, "0,0,0", "0,0,0,0,0"}};
    for (const auto& r : rows) {
        Store(r.x, r.y, r.z);
        // A new movie for each row starts with an empty log, and as Start is not called the one
        // logged call comes from SendParameters.
        page_.AdoptMovie(Movie(Testing::kOptionPageMovie));
        page_.SendParameters(0);
        EXPECT_EQ(Stored(), r.stored) << r.x;
        EXPECT_EQ(Calls(), std::string("SetParameters ") + r.sent + ";");
    }
}

TEST_F(OptionHUDTest, AReportIsStoredWholeOrRefusedWholeAndTheStoredValuesSentBack) {
    StartPage();
    Calls();
    // These are the upper limits of the three ranges, so the limits themselves are accepted. An
    // accepted report makes no call into the movie.
    EXPECT_EQ(page_.Dispatch("HUD_SETTING", {N(999), N(249), N(1199)}).GetString(), "");
    EXPECT_EQ(Stored(), "999,249,1199");
    EXPECT_EQ(Calls(), "");
    // The first four reports are one step past a limit in a single value; then come a missing
    // value, text in place of a number, and NaN.
    const GFx::ValueArray refused[] = {{N(1000), N(0), N(0)},
                                       {N(0), N(-1000), N(0)},
                                       {N(0), N(0), N(1200)},
                                       {N(-250), N(0), N(0)},
                                       {N(0), N(0)},
                                       {N(0), GFx::Value("0"), N(0)},
                                       {N(std::nan("")), N(0), N(0)}};
    for (const GFx::ValueArray& args : refused) {
        page_.Dispatch("HUD_SETTING", args);
        EXPECT_EQ(Stored(), "999,249,1199");
        EXPECT_EQ(Calls(), "SetParameters 0,999,249,1199,-1199;");
    }
}

TEST_F(OptionHUDTest, PresetsOnXAndYAloneAndTheWayBack) {
    StartPage();
    Calls();
    pads_.trigger[0] = kOptionButtonY;
    page_.Update();
    EXPECT_EQ(Stored(), "-20,40,-60");
    // A preset is sent with 1 as its first argument, while the start and a refused report send 0
    // there.
    EXPECT_EQ(Calls(), "SetParameters 1,-20,40,-60,60;");
    // The trigger has to equal one button exactly. With both bits set neither preset is taken, and
    // the values stored by "Y" stay.
    pads_.trigger[0] = kOptionButtonX | kOptionButtonY;
    page_.Update();
    EXPECT_EQ(Stored(), "-20,40,-60") << "two buttons are no preset";
    pads_.trigger[0] = kOptionButtonX;
    page_.Update();
    EXPECT_EQ(Stored(), "0,0,0");
    // With no trigger left, the last Update can only react to the movie's state.
    pads_.trigger[0] = 0;
    EXPECT_EQ(page_.GetResult(), 0);
    page_.GetMovie()->Invoke("Go", {GFx::Value("SLEEPING"), GFx::Value("BACKTO_DISPLAY")},
                             nullptr);
    page_.Update();
    EXPECT_EQ(page_.GetResult(), 1);
}

TEST(OptionHUDAspectTest, TheAspectTextFollowsTheSettingAndTheScreen) {
    const struct {
        // A set aspect wins over the screen: 960x720 gives 4_3 in automatic mode but 16_9 when the
        // setting is 16:9 or 16:10. In automatic mode 1400 / 900 = 1.56 counts as wide and 960 /
        // 720 = 1.33 does not; a height of 0 gives 4_3.
        int32_t mode, width, height;
        const char* text;
    } rows[] = {{Afx::kAspectAuto, 1280, 800, "16_9"},  {Afx::kAspectAuto, 1280, 1024, "4_3"},
                {Afx::kAspectAuto, 960, 720, "4_3"},    {Afx::kAspectAuto, 1400, 900, "16_9"},
                {Afx::kAspect4x3, 1920, 1080, "4_3"},   {Afx::kAspect16x9, 960, 720, "16_9"},
                {Afx::kAspect16x10, 960, 720, "16_9"},  {Afx::kAspectAuto, 1280, 0, "4_3"}};
    for (const auto& r : rows)
        EXPECT_STREQ(OptionHUDAspect(r.mode, r.width, r.height), r.text) << r.width << "x" << r.height;
}

TEST_F(OptionHUDTest, StartAndTheBarsByTheMovieState) {
    StartPage();
    // rfind from position 0 can match only at the start of the log, so this fixes the first two
    // calls and their order and ignores what follows.
    EXPECT_EQ(Calls().rfind("Input START;SetParameters 0,0,0,0,0;", 0), 0u);
    EXPECT_EQ(page_.GetBar(0)->IsHidden(), 0);
    const struct {
        const char* state;
        // -1 marks a bar that is not checked in that row. The rows share one page, so each report
        // acts on the bars as the row before left them.
        int hidden0, hidden1, hidden2;
    } rows[] = {{"STATE_HUD_ADJUST_UPPER", 1, 0, -1},      {"STATE_HUD_SELECT_FROM_UPPER", 0, 1, -1},
                {"STATE_HUD_ADJUST_LOWER", 1, -1, 0},      {"STATE_HUD_SELECT_FROM_INIT", 1, -1, 0},
                {"STATE_HUD_SELECT_FROM_LOWER", 0, -1, 1}};
    for (const auto& r : rows) {
        page_.Dispatch("MSG_STATE_CHANGE", {GFx::Value(r.state)});
        EXPECT_EQ(page_.GetBar(0)->IsHidden(), r.hidden0) << r.state;
        if (r.hidden1 >= 0) {
            EXPECT_EQ(page_.GetBar(1)->IsHidden(), r.hidden1) << r.state;
        }
        if (r.hidden2 >= 0) {
            EXPECT_EQ(page_.GetBar(2)->IsHidden(), r.hidden2) << r.state;
        }
    }
    // A state that is not text gets an empty answer.
    EXPECT_EQ(page_.Dispatch("MSG_STATE_CHANGE", {N(3)}).GetString(), "");
}

}  // namespace
}  // namespace Prelk::GameEvents

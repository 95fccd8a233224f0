// The stage select over a script movie that notes what the control calls on it and fires the
// callbacks the real movie fires: the grid's wraps, the random cells, the locked cells, a control
// that only shows, the countdown, signals dropped after the decision, a failed archive.
#include "data/menu/select/stage_select_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "data/menu/menu_resources.h"
#include "data/tables/stage_table.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "platform/timer.h"
#include "testsupport/sample_data.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents::StageSelect {
namespace {

constexpr const char* kNotingMovie = R"(
stage(1280, 720, 60)
calls = ''
local function note(s) calls = calls .. s .. ';' end
function onLanguage(i) end
function SendInitData(f, c) note('init ' .. f .. ' ' .. c) end
function InitMsgBox(id) note('msg ' .. id) end
function SetIconState(c, s) note('icon ' .. c .. ' ' .. s) end
function SendSignal(n, v) note(n .. ' ' .. tostring(v)) end
function Fire(name, a) return external(name, a) end
function Calls() local c = calls calls = '' return c end
)";

class Listener final : public IControlListener {
public:
    void OnCursorMove(const char* code) override { heard.push_back(std::string("move ") + code); }
    void OnDecide(const char* code) override { heard.push_back(std::string("decide ") + code); }
    std::vector<std::string> heard;
};

class StageSelectTest : public GFx::Testing::UiTest {
protected:
    void TearDown() override {
        if (control_ != nullptr) control_->Destroy();
        control_ = nullptr;
        UiTest::TearDown();
    }
    // A control on the cell with the flags, ready, started and (unless told) selecting.
    void Make(const char* cell, uint32_t flags = 0, bool selecting = true) {
        if (control_ != nullptr) control_->Destroy();
        info_ = SelectInfo{};
        info_.flags = flags;
        std::snprintf(info_.cellCode, sizeof info_.cellCode, "%s", cell);
        control_ = new ControlDlc4(&info_, &sound_, 1);
        control_->AdoptMovie(Movie(kNotingMovie));
        control_->Initialize();
        ASSERT_TRUE(control_->AddListener(&listener_));
        ASSERT_TRUE(control_->IsReady());
        control_->Start();
        if (selecting) Fire("SEL_START");
    }
    std::string Fire(const char* name, GFx::Value arg = GFx::Value()) {
        GFx::Value out;
        control_->GetMovie()->Invoke("Fire", GFx::ValueArray{GFx::Value(name), arg}, &out);
        return out.GetString();
    }
    std::string Calls() {
        GFx::Value out;
        control_->GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }

    SelectInfo info_;
    Game::Menu::SoundPlayer sound_;
    Listener listener_;
    ControlDlc4* control_ = nullptr;
};

TEST(StageSelectGrid, DirectionsWrapWithinTheirRowOrColumn) {
    struct Case {
        int32_t from;
        uint32_t direction;
        int32_t to;
    } const cases[] = {
        {0, Pad::Left, 4},   {4, Pad::Right, 0},  {2, Pad::Up, 27},    {27, Pad::Down, 2},
        {12, Pad::Left, 11}, {12, Pad::Right, 13}, {12, Pad::Up, 7},   {12, Pad::Down, 17},
        {29, Pad::Right, 25}, {25, Pad::Left, 29},
        // Up is taken before the others.
        {0, Pad::Up | Pad::Left, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlDlc4::StepCursor(c.from, c.direction), c.to)
            << c.from << " by " << c.direction;
    // From every cell each direction lands on a cell of the table, and the opposite direction
    // comes back: the last row's down goes round to the first row, the first row's up to the
    // last.
    const struct {
        uint32_t direction, back;
    } pairs[] = {{Pad::Up, Pad::Down}, {Pad::Down, Pad::Up}, {Pad::Left, Pad::Right},
                 {Pad::Right, Pad::Left}};
    for (int32_t cell = 0; cell < kCells; ++cell) {
        for (const auto& p : pairs) {
            const int32_t to = ControlDlc4::StepCursor(cell, p.direction);
            ASSERT_GE(to, 0) << cell << " by " << p.direction;
            ASSERT_LT(to, kCells) << cell << " by " << p.direction;
            EXPECT_EQ(ControlDlc4::StepCursor(to, p.back), cell) << cell << " by " << p.direction;
        }
    }
    for (int32_t column = 0; column < kColumns; ++column)
        EXPECT_EQ(ControlDlc4::StepCursor(kCells - kColumns + column, Pad::Down), column);
}

TEST_F(StageSelectTest, StartShowsTheScenesCellAndMovesReachTheMovieAndListeners) {
    Make("KOR");
    EXPECT_EQ(control_->GetCursor(), 3);
    EXPECT_EQ(Calls(), "init 0 KOR;msg ID_TU4_STG_NA;");
    control_->Input(Pad::Right);
    control_->Input(Pad::Right);
    EXPECT_EQ(control_->GetCursor(), 0);
    // Queued until the update, then sent in order.
    EXPECT_EQ(Calls(), "");
    control_->Update();
    EXPECT_EQ(Calls(), "MOVE_CURSOR ELV;MOVE_CURSOR RND;");
    EXPECT_EQ(listener_.heard, (std::vector<std::string>{"move KOR", "move ELV", "move RND"}));
    control_->Input(Pad::A);
    control_->Update();
    EXPECT_EQ(info_.cellCode, std::string("RND"));
    EXPECT_NE(Calls().find("DECIDE_STAGE "), std::string::npos);
    EXPECT_EQ(control_->GetState(), kStateSelecting) << "the movie ends the screen";
    Fire("SEL_END");
    Fire("PLAY_END");
    EXPECT_EQ(control_->GetState(), kStateDecided);
}

TEST_F(StageSelectTest, ARandomCellIsDecidedAsAStageOfTheWholeTable) {
    for (int run = 0; run < 40; ++run) {
        Make("RN2");
        listener_.heard.clear();
        control_->Input(Pad::A);
        EXPECT_STREQ(info_.cellCode, "RND");
        const int32_t stage = Game::FindStageByCode(info_.decidedCode);
        EXPECT_TRUE(stage >= 0 && stage < 30 && stage != 22 && stage != 23) << info_.decidedCode;
        EXPECT_EQ(listener_.heard, (std::vector<std::string>{
                                       "move RN2", std::string("decide ") + info_.decidedCode}));
    }
}

TEST_F(StageSelectTest, LockedCellsAreMarkedAndVisitedButNotDecided) {
    Make("ELV", kLatestLocked);
    // The icons are set in cell order when the movie is made.
    EXPECT_EQ(Calls(),
              "icon ELV 1;icon HFP 1;icon MAD 1;icon BFU 1;icon JUR 1;icon DET 1;"
              "init 8 ELV;msg ID_TU4_STG_NA;");
    control_->Input(Pad::A);
    EXPECT_STREQ(info_.decidedCode, "TRN");
    EXPECT_EQ(control_->GetQueuedSignals(), 0u);
    control_->Input(Pad::Down);  // ELV to HFP, locked too
    EXPECT_EQ(control_->GetCursor(), 9);
    control_->Input(Pad::A);
    EXPECT_STREQ(info_.decidedCode, "TRN");
    control_->Input(Pad::Left);  // CHN
    control_->Input(Pad::A);
    EXPECT_STREQ(info_.decidedCode, "CHN");
}

TEST_F(StageSelectTest, WithoutInputOnlyTheScenesMovesAndDecisionsShow) {
    Make("KOR", kNoInput);
    EXPECT_EQ(control_->GetCursor(), 0);
    EXPECT_TRUE(listener_.heard.empty());
    control_->Input(Pad::Right);
    control_->Input(Pad::A);
    EXPECT_EQ(control_->GetCursor(), 0);
    EXPECT_STREQ(info_.decidedCode, "TRN");
    Calls();
    control_->MoveCursor("USA");
    control_->Decide("USA");
    control_->Update();
    EXPECT_EQ(Calls(), "MOVE_CURSOR USA;DECIDE_STAGE USA;");
    EXPECT_STREQ(info_.decidedCode, "USA");
}

TEST_F(StageSelectTest, TheCountdownSendsWholeSecondsAndDecidesOnce) {
    // Frames of a sixtieth of a second.
    Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    Make("USA", kCountdown);
    Calls();
    control_->Update();
    EXPECT_EQ(Calls(), "TIME_LEFT 9;");
    for (int frame = 0; frame < 700; ++frame) control_->Update();
    const std::string calls = Calls();
    EXPECT_EQ(calls.find("DECIDE_STAGE USA;"), calls.rfind("DECIDE_STAGE")) << calls;
    EXPECT_EQ(calls.find("TIME_LEFT 8;"), 0u) << calls;
    EXPECT_NE(calls.find("TIME_LEFT 1;TIME_LEFT 0;DECIDE_STAGE USA;"), std::string::npos) << calls;
    EXPECT_EQ(listener_.heard, (std::vector<std::string>{"move USA", "move USA", "decide USA"}));
    // Held, or ending on a locked cell: nothing is decided.
    Make("USA", kCountdown | kCountdownHeld);
    for (int frame = 0; frame < 700; ++frame) control_->Update();
    EXPECT_STREQ(info_.decidedCode, "TRN");
    Make("DET", kCountdown | kLatestLocked);
    for (int frame = 0; frame < 700; ++frame) control_->Update();
    EXPECT_STREQ(info_.decidedCode, "TRN");
    EXPECT_LE(control_->GetCountdown(), 0.0f);
}

TEST_F(StageSelectTest, SignalsQueuedAfterTheDecisionIsPlayedAreDropped) {
    Make("USA");
    control_->Input(Pad::A);
    Fire("SEL_END");
    control_->MoveCursor("CHN");
    Calls();
    control_->Update();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(control_->GetQueuedSignals(), 0u);
    // Input is over too.
    control_->Input(Pad::Right);
    EXPECT_EQ(control_->GetCursor(), 7);
}

TEST_F(StageSelectTest, ListenersAreKeptOnceAndSoundRequestsOutsideTheTableAreRefused) {
    Make("USA");
    EXPECT_FALSE(control_->AddListener(&listener_));
    EXPECT_FALSE(control_->AddListener(nullptr));
    control_->RemoveListener(&listener_);
    control_->RemoveListener(nullptr);
    control_->Input(Pad::Up);
    EXPECT_EQ(listener_.heard, std::vector<std::string>{"move USA"});
    struct Case {
        GFx::Value arg;
        const char* answer;
    } const cases[] = {
        {GFx::Value::Number(4.9), "request sound external interface."},
        {GFx::Value::Number(0), "request sound external interface."},
        {GFx::Value::Number(5), "error request sound."},
        {GFx::Value::Number(-1), "error request sound."},
        {GFx::Value::Number(std::nan("")), "error request sound."},
        {GFx::Value::Number(1e300), "error request sound."},
        {GFx::Value("2"), "error request sound."},
    };
    for (const Case& c : cases) EXPECT_EQ(Fire("REQUEST_SE", c.arg), c.answer);
    EXPECT_EQ(sound_.GetUses(), 1);
    control_->Unload();
    EXPECT_EQ(sound_.GetUses(), 0);
}

TEST_F(StageSelectTest, AFailedArchiveEndsTheScreenAndKeepsTheScenesStage) {
    // No file loader runs in the test: the archive's request fails.
    control_ = new ControlDlc4(&info_, nullptr, 1);
    control_->Initialize();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(control_->IsReady());
    EXPECT_TRUE(control_->IsReady());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("did not load"), log.rfind("did not load")) << "logged once";
    EXPECT_NE(log.find("did not load"), std::string::npos);
    control_->Start();
    control_->Update();
    control_->Render();
    EXPECT_EQ(control_->GetState(), kStateDecided);
    EXPECT_STREQ(info_.decidedCode, "TRN");
}

}  // namespace
}  // namespace Prelk::GameEvents::StageSelect

namespace Prelk::GameEvents::StageSelect {
namespace {

// The sample stage select shows the preview of the stage under its cursor, one picture of the
// archive per cell, and no two cells' pictures are the same: moving over the grid, each cell's
// code names the picture shown, and the data build wrote that picture.
class StageSelectSampleTest : public GFx::Testing::UiTest {};

TEST_F(StageSelectSampleTest, EveryCellShowsItsOwnStagesPreview) {
    const std::string script = Testing::ReadBuiltDataSource("stage_select/StageSelect.gfx");
    if (script.empty()) GTEST_SKIP() << "the sample data is not built";
    GFx::MovieHandle movie = Movie(script);
    ASSERT_TRUE(movie.IsValid());
    for (int frame = 0; frame < 60; ++frame) movie.Advance(1.0f / 60);
    std::set<std::string> pictures;
    for (int cell = 0; cell < kCells; ++cell) {
        const std::string code = kCellCodes[cell];
        ASSERT_TRUE(movie.Invoke("SendSignal",
                                 GFx::ValueArray{GFx::Value("MOVE_CURSOR"), GFx::Value(code.c_str())},
                                 nullptr));
        GFx::Value shown;
        ASSERT_TRUE(movie.GetVariable("preview", &shown)) << code;
        EXPECT_EQ(std::string(shown.GetString()), "stg_" + code);
        const std::string picture = Testing::ReadBuiltDataSource("stage_select/stg_" + code + ".txt");
        EXPECT_FALSE(picture.empty()) << "no preview of " << code;
        // Without its first line, the note naming the stage.
        pictures.insert(picture.substr(picture.find('\n') + 1));
    }
    EXPECT_EQ(pictures.size(), size_t(kCells)) << "two stages share a preview";
}

}  // namespace
}  // namespace Prelk::GameEvents::StageSelect

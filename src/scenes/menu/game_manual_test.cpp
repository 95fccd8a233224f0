// Tests of the game manual: the folder table, the pan and zoom rules, the page viewer and the
// chapter menu on their sample movies, and the scene leaving when its files are missing.
#include "scenes/menu/game_manual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "input/pad_types.h"
#include "scene/event_controller.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents {
namespace {

TEST(ManualTableTest, LanguagesWithoutTheirOwnManualReadTheEnglishOne) {
    struct Case {
        int32_t language;
        const char* folder;
    };
    const Case cases[] = {{0, "JPN"}, {1, "ENG"},  {4, "GER"},  {9, "DUT"},  {10, "ENG"},
                          {12, "ENG"}, {13, "ENG"}, {14, "CHI"}, {15, "CZE"}, {16, "ENG"},
                          {17, "BRA"}, {18, "ENG"}, {-1, "ENG"}};
    for (const Case& c : cases) EXPECT_STREQ(ManualFolder(c.language), c.folder) << c.language;
    EXPECT_EQ(ManualArchive(14), "ui\\manual\\CHI\\game_manual.emz");
}

TEST(ManualTableTest, APanGoesAgainstTheDirectionWithLeftAndDownWinning) {
    struct Case {
        uint32_t held;
        float x, y;
        bool moves;
    };
    const float step = 400.0f / 60.0f;
    const Case cases[] = {
        {0, 0, 0, false},
        {Pad::Right, -step, 0, true},
        {Pad::Left, step, 0, true},
        {Pad::Left | Pad::Right, step, 0, true},
        {Pad::Up, 0, step, true},
        {Pad::Down, 0, -step, true},
        {Pad::Up | Pad::Down, 0, -step, true},
        {Pad::Left | Pad::Up, step, step, true},
        {Pad::A, 0, 0, false},
    };
    for (const Case& c : cases) {
        const ManualPan pan = ManualPanFor(c.held, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(pan.x, c.x) << c.held;
        EXPECT_FLOAT_EQ(pan.y, c.y) << c.held;
        EXPECT_EQ(pan.moves, c.moves) << c.held;
    }
    EXPECT_FLOAT_EQ(ManualZoomFactor(true), 2.0f);
    EXPECT_FLOAT_EQ(ManualZoomFactor(false), 2.5f);
}

class FakeHost final : public IManualHost {
public:
    GFx::MovieHandle MakeMovie(const GFx::FileTableHandle& files, const GFx::TranslationHandle&,
                               const char* name) override {
        GFx::MovieHandle movie;
        GFx::Manager::GetInstance()->CreateMovie(&movie, name, files, nullptr, 0);
        return movie;
    }
    void AdvanceMovie(GFx::MovieHandle* movie) override { movie->Advance(1.0f / 60.0f); }
    void SendInput(GFx::MovieHandle* movie) override {
        if (!input.empty()) movie->Invoke("Input", GFx::ValueArray{GFx::Value(input)}, nullptr);
    }
    uint32_t HeldButtons() override { return held; }
    float FrameSeconds() override { return 1.0f / 60.0f; }
    bool IsWideScreen() override { return wide; }
    uint32_t GetDecideMask() override { return decide; }
    int32_t GetLanguageIndex() override { return 1; }

    std::string input;
    uint32_t held = 0;
    bool wide = true;
    uint32_t decide = 0x40;
};

class ManualMovieTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::string pages = GFx::Testing::SampleScript("manual/game_manual.gfx.in");
        const std::string menu = GFx::Testing::SampleScript("manual/manual_menu.gfx");
        if (pages.empty() || menu.empty()) GTEST_SKIP() << "no source folder";
        // The build fills in the number of page pictures; the sample draws six.
        pages.replace(pages.find("@PAGE_COUNT@"), 12, "6");
        UseNormalFont();
        GameManual::SetHost(&host_);
        files_ = Table("ui\\manual", {{kManualMenuMovie, menu}, {kManualPageMovie, pages}});
        manual_ = std::make_unique<GameManual>(&param_);
        manual_->Initialize();
    }
    void TearDown() override {
        manual_.reset();
        GameManual::SetHost(nullptr);
        UiTest::TearDown();
    }
    void StartMovies() {
        manual_->GetMenu()->Start(files_, texts_);
        manual_->GetPages()->Start(files_, texts_);
        ASSERT_TRUE(manual_->GetMenu()->GetMovie()->IsValid());
        ASSERT_TRUE(manual_->GetPages()->GetMovie()->IsValid());
    }
    // One frame of the manual's post update with `input` sent to both movies.
    void Frame(const char* input = "") {
        host_.input = input;
        manual_->GetPages()->Update();
        manual_->GetMenu()->Update();
        host_.input.clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // How often the movie's log holds a call (invoke or external) of that name.
    int Calls(GFx::MovieHandle* movie, const char* name) {
        const auto* log = movie->GetCallLog();
        int n = 0;
        if (log != nullptr)
            for (const auto& entry : *log) n += entry.name == name ? 1 : 0;
        return n;
    }
    double Number(GFx::MovieHandle* movie, const char* path) {
        GFx::Value v;
        movie->GetVariable(path, &v);
        return v.GetType() == GFx::Value::kNumber ? v.GetNumber() : std::nan("");
    }
    GameManualUI* Pages() { return manual_->GetPages(); }
    GameManualMenu* Menu() { return manual_->GetMenu(); }

    Event::EventCreateParam param_{nullptr, 0, 0, 0, "Manual"};
    FakeHost host_;
    GFx::FileTableHandle files_;
    GFx::TranslationHandle texts_;
    std::unique_ptr<GameManual> manual_;
};

TEST_F(ManualMovieTest, InitializeGivesTheZoomOfTheScreenAndWhetherDecideIsTheLoneB) {
    struct Case {
        bool wide;
        uint32_t decide;
        double zoom;
        bool swapped;
    };
    for (const Case& c : {Case{true, 0x40, 2.0, false}, Case{false, 0x40, 2.5, false},
                          Case{true, 0x80, 2.0, true}, Case{true, 0xC0, 2.0, false}}) {
        host_.wide = c.wide;
        host_.decide = c.decide;
        Pages()->Finalize();
        manual_ = std::make_unique<GameManual>(&param_);
        manual_->Initialize();
        StartMovies();
        GFx::MovieHandle* movie = Pages()->GetMovie();
        EXPECT_DOUBLE_EQ(Number(movie, "zoom"), c.zoom);
        GFx::Value swapped;
        movie->GetVariable("swapped", &swapped);
        EXPECT_EQ(swapped.GetBool(), c.swapped) << c.decide;
    }
}

// A state outside page and zoomed view is recorded but changes neither the title nor the
// guides; the page view afterwards switches back (title variant 3, page guide in).
TEST_F(ManualMovieTest, AnUnknownViewStateIsKeptWithoutTouchingTitleOrGuides) {
    StartMovies();
    Game::MainMenuTitle* title = manual_->GetTitle();
    ASSERT_NE(title, nullptr);
    Navigation* page = Pages()->GetPageGuide();
    Navigation* zoom = Pages()->GetZoomGuide();
    const int32_t pageHidden = page->IsHidden();
    const int32_t zoomHidden = zoom->IsHidden();
    Pages()->OnStateChanged(GFx::ValueArray{GFx::Value::Number(2)});
    EXPECT_EQ(Pages()->GetViewState(), 2);
    EXPECT_EQ(title->GetPendingAction(), -1);
    EXPECT_EQ(page->IsHidden(), pageHidden);
    EXPECT_EQ(zoom->IsHidden(), zoomHidden);
    Pages()->OnStateChanged(GFx::ValueArray{GFx::Value::Number(0)});
    EXPECT_EQ(Pages()->GetViewState(), 0);
    EXPECT_EQ(title->GetPendingAction(), kManualTitlePageView);
    EXPECT_EQ(title->GetTitleId(), kManualTitleId);
    EXPECT_EQ(page->IsHidden(), 0);
    EXPECT_EQ(zoom->IsHidden(), 1);
    Pages()->OnStateChanged(GFx::ValueArray{GFx::Value::Number(1)});
    EXPECT_EQ(title->GetPendingAction(), kManualTitleZoomed);
    EXPECT_EQ(page->IsHidden(), 1);
    EXPECT_EQ(zoom->IsHidden(), 0);
    // What is not a finite number changes nothing.
    for (const GFx::Value& odd : {GFx::Value::Number(std::nan("")), GFx::Value("0"),
                                  GFx::Value::Number(INFINITY), GFx::Value::Boolean(false)}) {
        Pages()->OnStateChanged(GFx::ValueArray{odd});
        EXPECT_EQ(Pages()->GetViewState(), 1);
    }
    Menu()->OnDecide(GFx::ValueArray{GFx::Value::Number(std::nan(""))});
    EXPECT_EQ(Calls(Pages()->GetMovie(), "FadeIn"), 0);
}

// A chapter opens from the menu, R1 turns its page, decide zooms, a held direction pans, decide
// zooms out, cancel closes the pages and brings the menu back, and the menu's cancel asks the
// manual to leave.
TEST_F(ManualMovieTest, AChapterIsReadTurnedZoomedPannedAndClosed) {
    StartMovies();
    GFx::MovieHandle* pages = Pages()->GetMovie();
    Frames(12);  // the menu fades in
    Frame("DOWN");
    Frame("DECIDE");
    EXPECT_EQ(Calls(pages, "FadeIn"), 1);
    EXPECT_EQ(Pages()->GetPage(), 3);  // chapter 1's first page
    EXPECT_EQ(Pages()->GetPageGuide()->IsHidden(), 0);
    Frames(12);
    Frame("R1");
    EXPECT_EQ(Pages()->GetPage(), 4);
    Frame("L1");
    Frame("L1");
    EXPECT_EQ(Pages()->GetPage(), 2);
    Frame("DECIDE");
    EXPECT_EQ(Pages()->GetViewState(), 1);
    EXPECT_EQ(manual_->GetTitle()->GetPendingAction(), kManualTitleZoomed);
    host_.held = Pad::Right | Pad::Left;
    Frames(3);
    EXPECT_EQ(Calls(pages, "Move"), 3);
    host_.held = 0;
    Frames(3);
    EXPECT_EQ(Calls(pages, "Move"), 3);  // nothing held: no pan
    Frame("DECIDE");
    EXPECT_EQ(Pages()->GetViewState(), 0);
    EXPECT_EQ(manual_->GetExitRequest(), 0);
    Frame("CANCEL");  // closes the pages; the menu, fading in, does not take the same press
    EXPECT_EQ(Calls(Menu()->GetMovie(), "FadeIn"), 1);
    EXPECT_EQ(Pages()->GetPageGuide()->IsHidden(), 1);
    EXPECT_EQ(manual_->GetExitRequest(), 0);
    Frames(12);
    Frame("CANCEL");
    EXPECT_EQ(manual_->GetExitRequest(), 1);
}

// A manual whose files cannot be had leaves with exit 0 at once.
TEST(ManualSceneTest, AManualWithoutItsFilesLeavesAtOnce) {
    Testing::Arrivals().clear();
    Event::EventControllerParam param{nullptr, "Game"};
    Event::EventController* controller = Event::EventController::Create(nullptr, -1, &param);
    controller->GetEventFlow()->Load("Manual, 0, MainMenu\n");
    controller->RegisterCreator("Manual", &Event::CreateScene<GameManual>);
    controller->RegisterCreator("MainMenu", &Event::CreateScene<Testing::MarkerScene>);
    ASSERT_EQ(controller->ChangeEvent("Manual", 0, 0, 0), 1);
    controller->ActivateNext();
    int frames = 0;
    for (; frames < 20 && Testing::Arrivals().empty(); ++frames) controller->Update();
    EXPECT_LE(frames, 5);
    EXPECT_EQ(Testing::Arrivals().size(), 1u);
    if (!Testing::Arrivals().empty()) {
        EXPECT_EQ(Testing::Arrivals()[0].name, "MainMenu");
    }
    controller->StopAll();
    for (int i = 0; i < 100 && controller->IsEmpty() == 0; ++i) controller->Update();
    controller->Release();
}

}  // namespace
}  // namespace Prelk::GameEvents

// Tests of the benchmark: the frame statistics, rank, score and speed, the result texts, the
// request, and the scene's run with a scripted battle, host and result movie.
#include "scenes/offline/game_benchmark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/system/request.h"
#include "engine/em_random.h"
#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;

// The float goes through the variadic call as a double. A text of 64 characters or more would be
// cut to 63, far above the "%.3f" averages compared here.
std::string Format(const char* format, float value) {
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(value));
    return text;
}

// An edge belongs to the bucket above it: 9.99 gives 0 but 10.0 gives 1, and 59.99 gives 5 but
// 60.0 gives 6. Bucket 6 has no upper end, so 300 lands there too.
TEST(BenchmarkStatsTest, RatesFallIntoTheirBucketsAtTheEdges) {
    struct Case {
        float rate;
        int32_t bucket;
    };
    const Case cases[] = {{0.5f, 0},  {9.99f, 0},  {10.0f, 1}, {19.99f, 1}, {20.0f, 2},
                          {30.0f, 3}, {40.0f, 4},  {50.0f, 5}, {59.99f, 5}, {60.0f, 6},
                          {300.0f, 6}};
    for (const Case& c : cases) EXPECT_EQ(BenchmarkBucket(c.rate), c.bucket) << c.rate;
}

TEST(BenchmarkStatsTest, NineHundredNinetyFramesAtSixtyScoreFiveThousandNineHundredForty) {
    BenchmarkStats stats;
    // 1/64 s: a rate of 64 exactly, at 60 or above (1/60 in single precision is a hair under).
    for (int i = 0; i < 999; ++i) stats.CountFrame(1.0f / 64.0f, false);
    // The skipped frames still advance this counter, since it decides when measuring begins: 999
    // counted less 9 leaves 990 measured.
    EXPECT_EQ(stats.counted, 999);
    EXPECT_EQ(stats.measured, 990);  // the first nine counted frames are not measured
    EXPECT_EQ(stats.buckets[6], 990);
    char text[32];
    // The score is 10 x 990 x 0.6 = 5940. It is compared as text with three decimals, the form the
    // result screen uses, because 0.6 has no exact binary value.
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(stats.Score()));
    EXPECT_STREQ(text, "5940.000");
    EXPECT_FLOAT_EQ(stats.Average(), 64.0f);
    EXPECT_EQ(BenchmarkRank(stats.Average()), 'A');
    // Above 60 frames a second the system speed drops below 1, here 60 / 64 = 0.9375.
    EXPECT_FLOAT_EQ(BenchmarkSystemSpeed(stats.Average()), 60.0f / 64.0f);
}

TEST(BenchmarkStatsTest, AMinimisedWindowCountsEveryFrameAsRateOne) {
    BenchmarkStats stats;
    // The frame time alone would give a rate near 60, so a result of 1 proves that the minimised
    // flag overrides it.
    for (int i = 0; i < 20; ++i) stats.CountFrame(1.0f / 60.0f, true);
    EXPECT_EQ(stats.measured, 11);
    EXPECT_EQ(stats.buckets[0], 11);
    EXPECT_FLOAT_EQ(stats.Average(), 1.0f);
    // 20 frames less 9 leave 11, all in bucket 0 with weight 0.1: 10 x 11 x 0.1 = 11.
    EXPECT_FLOAT_EQ(stats.Score(), 11.0f);
}

// The average divides by the measured frames (not one more), and a frame of no time is left
// out instead of making the average infinite.
TEST(BenchmarkStatsTest, TheAverageIsOverTheMeasuredFramesAndZeroTimeFramesAreLeftOut) {
    BenchmarkStats stats;
    // Uses up the unmeasured frames with a rate of 2. If one of them leaked into the sum, the
    // average would fall to (2 + 30 + 30) / 3, about 20.7.
    for (int i = 0; i < 9; ++i) stats.CountFrame(0.5f, false);
    stats.CountFrame(1.0f / 30.0f, false);
    // Placed between two measured frames, so it must raise neither the sum nor the divisor.
    // Counted in the divisor alone, it would pull the average down to 60 / 3 = 20.
    stats.CountFrame(0.0f, false);
    stats.CountFrame(1.0f / 30.0f, false);
    EXPECT_EQ(stats.measured, 2);
    EXPECT_NEAR(stats.Average(), 30.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(stats.sum));
    // With nothing measured the average must be 0, not the NaN of 0 / 0.
    EXPECT_EQ(BenchmarkStats{}.Average(), 0.0f);
}

TEST(BenchmarkStatsTest, TheRankAndTheSystemSpeedFollowTheAverage) {
    struct Case {
        float average;
        char rank;
        float speed;
    };
    // 59 already earns the better rank, while 45, 30 and 20 fall to the worse one: 45.01 is B and
    // 45.0 is C. The rows at 1 and 0 take the fixed speed of 60, which also keeps a zero average
    // out of the division.
    const Case cases[] = {
        {120.0f, 'A', 0.5f}, {59.0f, 'A', 60.0f / 59.0f}, {58.99f, 'B', 60.0f / 58.99f},
        {45.01f, 'B', 60.0f / 45.01f}, {45.0f, 'C', 60.0f / 45.0f}, {30.0f, 'D', 2.0f},
        {20.01f, 'D', 60.0f / 20.01f}, {20.0f, 'E', 3.0f}, {1.0f, 'E', 60.0f},
        {0.0f, 'E', 60.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BenchmarkRank(c.average), c.rank) << c.average;
        EXPECT_FLOAT_EQ(BenchmarkSystemSpeed(c.average), c.speed) << c.average;
    }
}

TEST(BenchmarkTextsTest, TheNineFieldsHoldTheResults) {
    BenchmarkResults r;
    r.rank = 'C';
    // 44.5 and 5000.125 are exact in binary, so their three-decimal texts involve no rounding. The
    // rank is set by hand here and not derived from the average.
    r.average = 44.5f;
    r.score = 5000.125f;
    r.os = "Linux 6.1.0, 64-bit";
    r.cpu = "Brand 3.50 GHz";
    r.adapter = "Renderer\n";
    r.memoryMiB = 16000;
    r.width = 1280;
    r.height = 720;
    // This is a level, not a sample count: level 2 gives ", 4x MSAA".
    r.antiAlias = 2;
    const std::string f = kBenchmarkFramePath;
    // Rows without a third value keep call at false. The first row alone is an invocation, with
    // the rank letter as its argument; the rest set a text.
    const std::vector<BenchmarkField> want = {
        {f + "rank_class.gotoAndStop", "C", true},
        {f + "description_txt.text", "ID_BCH_RESULT_C"},
        {f + "os_txt.text", "Linux 6.1.0, 64-bit"},
        {f + "cpu_txt.text", "Brand 3.50 GHz"},
        {f + "gfx_txt.text", "Renderer\n"},
        {f + "avg_txt.text", "44.500"},
        {f + "score_txt.text", "5000.125"},
        {f + "memory_txt.text", "16000MB"},
        {f + "setting_txt.text", "1280 x 720, 4x MSAA"},
    };
    const std::vector<BenchmarkField> got = BenchmarkResultFields(r);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // the expected one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].path, want[i].path);
        EXPECT_EQ(got[i].value, want[i].value) << want[i].path;
        EXPECT_EQ(got[i].call, want[i].call) << want[i].path;
    }
    // Without the processor and adapter objects their fields are not set.
    r.haveCpu = false;
    // The processor and adapter texts stay filled in, so the two flags by themselves must drop the
    // fields.
    r.haveGpu = false;
    for (const BenchmarkField& field : BenchmarkResultFields(r)) {
        EXPECT_EQ(field.path.find("cpu_txt"), std::string::npos);
        EXPECT_EQ(field.path.find("gfx_txt"), std::string::npos);
    }
}

TEST(BenchmarkTextsTest, AntiAliasSuffixes) {
    // The array index is the level. Level 0 and the values outside the named range, 9 and -1 here,
    // give an empty text and not a null pointer.
    const char* want[] = {"",           ", 2x MSAA",  ", 4x MSAA",    ", 8x MSAA",   ", 16x MSAA",
                          ", C8x MSAA", ", C8xQ MSAA", ", C16x MSAA", ", C16xQ MSAA", ""};
    for (int32_t level = 0; level < 10; ++level)
        EXPECT_STREQ(BenchmarkAntiAliasSuffix(level), want[level]) << level;
    EXPECT_STREQ(BenchmarkAntiAliasSuffix(-1), "");
}

TEST(BenchmarkRequestTest, BothPairingsFightComputerAgainstComputer) {
    Game::Request* request = Game::Request::Create(nullptr, -1);
    ASSERT_NE(request, nullptr);
    struct Case {
        int32_t pairing, fighter0, fighter1, stage;
    };
    // Both pairings go into the same request, so the second fill has to replace what the first
    // left, such as fighter 41 by 40.
    for (const Case& c : {Case{0, 41, 39, 24}, Case{1, 40, 42, 25}}) {
        FillBenchmarkRequest(request, c.pairing);
        EXPECT_EQ(request->GetFighter(0), c.fighter0);
        EXPECT_EQ(request->GetFighter(1), c.fighter1);
        EXPECT_EQ(request->GetStage(), c.stage);
        // The music is expected to carry the same number as the stage.
        EXPECT_EQ(request->GetBgmId(), c.stage);
        EXPECT_EQ(request->GetComDifficulty(), 7);
        EXPECT_EQ(request->GetTimeLimit(), Game::kNoTimeLimit);
        EXPECT_EQ(request->GetBattleKind(), Game::kBattleKindBenchmark);
        EXPECT_EQ(request->GetRoundCount(), 3);
        EXPECT_EQ(request->GetCostume(1), 0);
    }
    request->Destroy();
}

// ---- the scene ----

class FakeBattle final : public IDemoBattle {
public:
    // Setup and loading succeed at once, so a scene test reaches the run without any battle data.
    bool Setup(Game::Request*) override { return true; }
    bool Load() override { return true; }
    bool IsLoadFailed() override { return false; }
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void Render() override { ++renders; }
    void Stop() override { ++stops; }
    void Teardown() override {}
    bool IsLoadSettled() override { return true; }
    void SetResultBackdrop(int32_t on) override { backdrop = on; }

    int starts = 0, updates = 0, renders = 0, stops = 0, backdrop = 0;
};

// Stands in for the running game with plain members. A test changes them to steer the scene and
// reads them back to see what the scene set, so a restored value shows up in the same place as the
// one it replaced.
class FakeHost final : public IBenchmarkHost {
public:
    float FrameSeconds() override { return seconds; }
    bool IsMinimised() override { return minimised; }
    Afx::DisplaySettings GetDisplaySettings() override { return display; }
    void SetDisplaySettings(const Afx::DisplaySettings& s) override { display = s; }
    float GetGameSpeed() override { return gameSpeed; }
    void SetGameSpeed(float speed) override { gameSpeed = speed; }
    void SetSystemSpeed(float speed) override { systemSpeed = speed; }
    int32_t GetAntiAlias() override { return 2; }
    uint32_t GetDecideMask() override { return 0x40; }
    // Keeps the mask for the test to inspect. A press lasts until the test clears `pressed`; it is
    // not limited to one new press.
    bool AssignDecide(uint32_t mask) override {
        askedMask = mask;
        return (pressed & mask) != 0;
    }
    void ReleasePads() override { ++released; }
    // Both handles start empty and `rate` is never filled in these tests, so the corner display
    // runs without a movie. `result` is empty too unless UseSampleMovies() was called.
    GFx::MovieHandle MakeMovie(const Game::FlashResource&, const char* name) override {
        if (std::strcmp(name, kBenchmarkResultMovie) == 0) return result;
        if (std::strcmp(name, kBenchmarkRateMovie) == 0) return rate;
        return {};
    }
    // Movies step by the same time that is measured, so 60 updates play one second of animation.
    void AdvanceMovie(GFx::MovieHandle* movie) override { movie->Advance(seconds); }

    float seconds = 1.0f / 60.0f;
    bool minimised = false;
    Afx::DisplaySettings display;
    // Differs from the 1.0 the run sets, so a missing restore would be noticed.
    float gameSpeed = -1.0f;
    float systemSpeed = 0.0f;
    uint32_t pressed = 0;
    uint32_t askedMask = 0;
    int released = 0;
    GFx::MovieHandle result;
    GFx::MovieHandle rate;
};

// What the two hooks received. The ranks are kept apart because each hook gets its own, and zeros
// mean that a hook was not called.
struct Stored {
    char rank = 0;
    float speed = 0.0f;
    char settingsRank = 0;
};
// Global because the hooks are plain function pointers, and a lambda converted to one cannot
// capture the fixture. SetUp() clears it for each test.
Stored g_stored;

// The machine as the scene tests see it: no second spent measuring the clock.
class QuickMachine final : public ISystemInfoSource {
public:
    bool ReadText(const char*, std::string*) override { return false; }
    // These parts become "Linux 6.1.0-test, 64-bit" on the result screen, where x86_64 shows as
    // 64-bit.
    bool Uname(std::string* s, std::string* r, std::string* m) override {
        *s = "Linux";
        *r = "6.1.0-test";
        *m = "x86_64";
        return true;
    }
    bool CpuBrand(std::string* brand) override {
        *brand = "Test CPU";
        return true;
    }
    // Megahertz: 2000 is shown as "2.00 GHz" after the processor's brand.
    float MeasureClockMHz() override { return 2000.0f; }
    uint32_t AdapterCount() override { return 1; }
    std::string AdapterDescription() override { return "Test adapter"; }
    uint64_t AvailableTextureMemory() override { return 0; }
};
QuickMachine g_machine;

class GameBenchmarkTest : public GFx::Testing::UiTest {
protected:
    // The machine, battle, host and hooks are all in place before Start() creates a scene, so
    // nothing falls back to the real ones.
    void SetUp() override {
        UiTest::SetUp();
        SetSystemInfoSource(&g_machine);
        Arrivals().clear();
        g_stored = {};
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // The flow line sends exit code 0 of the benchmark to the main menu. Both names need a
        // registered creator below; the menu is a marker scene that records its arrival.
        controller_->GetEventFlow()->Load("Benchmark, 0, MainMenu\n");
        controller_->RegisterCreator("Benchmark", &Event::CreateScene<GameBenchmark>);
        controller_->RegisterCreator("MainMenu", &Event::CreateScene<Testing::MarkerScene>);
        GameBenchmark::SetBattle(&battle_);
        GameBenchmark::SetHost(&host_);
        BenchmarkHooks hooks;
        hooks.setSystemRank = [](char rank) { g_stored.settingsRank = rank; };
        hooks.storeResults = [](char rank, float speed) {
            g_stored.rank = rank;
            g_stored.speed = speed;
        };
        SetBenchmarkHooks(hooks);
        // These display values differ from what the run sets (300, 0 and 0), so the tests can tell
        // the saved settings from the temporary ones.
        host_.display.width = 1280;
        host_.display.height = 720;
        host_.display.targetFrameRate = 60.0f;
        host_.display.presentInterval = 1;
        host_.display.droppedFrameLimit = 2;
    }
    void TearDown() override {
        // The order matters: drop a pending scene, stop the running ones, then update until the
        // controller is empty. The scene still needs the battle and host while it stops, so they
        // are uninstalled after that, before the fixture's members are destroyed. The limit of 100
        // keeps a stuck scene from hanging the test.
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 100 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        GameBenchmark::SetBattle(nullptr);
        GameBenchmark::SetHost(nullptr);
        SetBenchmarkHooks({});
        SetSystemInfoSource(nullptr);
        UiTest::TearDown();
    }

    // Call it before Start(), so that the scene finds the movie when it asks the host for it.
    void UseSampleMovies() {
        const std::string script = GFx::Testing::SampleScript("benchmark/benchmark.gfx");
        if (script.empty()) GTEST_SKIP() << "no source folder";
        UseNormalFont();
        host_.result = Movie(script);
        ASSERT_TRUE(host_.result.IsValid());
    }
    GameBenchmark* Scene() { return GameBenchmark::GetRunning(); }
    // The change is only queued at first; a few updates may pass before the scene exists, and the
    // tests may use Scene() after this.
    void Start() {
        ASSERT_EQ(controller_->ChangeEvent("Benchmark", 0, 0, 0), 1);
        controller_->ActivateNext();
        for (int i = 0; i < 10 && Scene() == nullptr; ++i) controller_->Update();
        ASSERT_NE(Scene(), nullptr);
    }
    // Runs updates until the scene's step is `step`, at most `limit`; false when it is not.
    bool RunUntilStep(int32_t step, int limit) {
        // The step is checked before updating, so a step already reached costs no frame; the check
        // after the loop catches one reached by the last update. Rendering belongs to the loop
        // because the statistics count rendered frames.
        for (int i = 0; i < limit; ++i) {
            if (Scene() != nullptr && Scene()->GetStep() == step) return true;
            controller_->Update();
            controller_->Render();
        }
        return Scene() != nullptr && Scene()->GetStep() == step;
    }
    // Reads through the host's handle what the scene wrote through its own, so it shows the text
    // that really reached the movie.
    std::string Text(const char* field) {
        GFx::Value v;
        const std::string path = std::string(kBenchmarkFramePath) + field + ".text";
        host_.result.GetVariable(path.c_str(), &v);
        return v.GetString();
    }

    Event::EventController* controller_ = nullptr;
    FakeBattle battle_;
    FakeHost host_;
};

TEST_F(GameBenchmarkTest, TheRunMeasuresUnderTheDisplayCopyAndStopRestoresWhatWasThere) {
    UseSampleMovies();
    Start();
    EXPECT_EQ(battle_.starts, 1);
    EXPECT_EQ(host_.released, 1);  // no pad steers a fighter
    EXPECT_FLOAT_EQ(host_.display.targetFrameRate, kBenchmarkTargetFrameRate);
    EXPECT_EQ(host_.display.presentInterval, 0u);
    EXPECT_EQ(host_.display.droppedFrameLimit, 0u);
    EXPECT_FLOAT_EQ(host_.gameSpeed, 1.0f);
    // 1000 frames plus a margin of 100 for the steps around them.
    ASSERT_TRUE(RunUntilStep(GameBenchmark::kStepShowing, 1100));
    EXPECT_EQ(battle_.backdrop, 1);
    // Stops the scene while the result screen is up, without a decide press, so the restoring must
    // not depend on the normal way out. The updates that follow let the stop finish.
    controller_->StopAll();
    for (int i = 0; i < 20 && controller_->IsEmpty() == 0; ++i) controller_->Update();
    EXPECT_EQ(battle_.stops, 1);
    EXPECT_FLOAT_EQ(host_.display.targetFrameRate, 60.0f);
    EXPECT_EQ(host_.display.presentInterval, 1u);
    EXPECT_EQ(host_.display.droppedFrameLimit, 2u);
    EXPECT_FLOAT_EQ(host_.gameSpeed, -1.0f);
}

// The whole way: the run, the result screen filled in and brought in ("back_in" ends: 4), the
// decide press taking it out ("back_out" ends: 3), then exit 0 to the main menu.
TEST_F(GameBenchmarkTest, TheResultScreenComesInWaitsForDecideAndLeavesToTheMainMenu) {
    UseSampleMovies();
    Start();
    ASSERT_TRUE(RunUntilStep(GameBenchmark::kStepShowing, 1100));
    // This and the statistics below are references into the scene, so they are read before the
    // decide press lets it go.
    const BenchmarkResults& r = Scene()->GetResults();
    EXPECT_EQ(r.rank, 'A');
    EXPECT_NEAR(r.average, 60.0f, 0.01f);
    const BenchmarkStats& stats = Scene()->GetStats();
    // Checks the relation and not a fixed total: the difference is 10 - 1 = 9 frames.
    EXPECT_EQ(stats.measured, stats.counted - (kBenchmarkFirstMeasuredFrame - 1));
    EXPECT_GT(stats.measured, 980);
    EXPECT_EQ(g_stored.rank, 'A');
    EXPECT_EQ(g_stored.settingsRank, 'A');
    EXPECT_NEAR(g_stored.speed, 1.0f, 1e-3f);
    EXPECT_NEAR(host_.systemSpeed, 1.0f, 1e-3f);
    EXPECT_EQ(Text("setting_txt"), "1280 x 720, 4x MSAA");
    // The expected text is built from the result itself, since an average of summed floats may not
    // print as exactly "60.000".
    EXPECT_EQ(Text("avg_txt"), Format("%.3f", r.average));
    EXPECT_EQ(Text("os_txt"), "Linux 6.1.0-test, 64-bit");
    EXPECT_EQ(Text("cpu_txt"), "Test CPU 2.00 GHz");
    EXPECT_EQ(Text("gfx_txt"), "Test adapter\n");
    ASSERT_TRUE(RunUntilStep(GameBenchmark::kStepInput, 60));
    // Nothing pressed: it waits.
    for (int i = 0; i < 30; ++i) controller_->Update();
    EXPECT_EQ(Scene()->GetStep(), GameBenchmark::kStepInput);
    // The scene adds 0xC0 to the host's 0x40, which makes 0xC0 in all.
    EXPECT_EQ(host_.askedMask, 0x40u | 0xC0u);
    // 0x80 is outside the host's own mask, so this press counts only through the bits the scene
    // adds.
    host_.pressed = 0x80;
    ASSERT_TRUE(RunUntilStep(GameBenchmark::kStepLeaving, 5));
    host_.pressed = 0;
    for (int i = 0; i < 60 && Arrivals().empty(); ++i) controller_->Update();
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"MainMenu", 1, 0}}));
}

TEST_F(GameBenchmarkTest, WithoutTheResultMovieTheResultsAreStoredAndTheSceneLeaves) {
    // UseSampleMovies() is not called, so the host hands out an empty result movie. No button is
    // pressed either: the scene must leave by itself, after storing the rank and speed.
    Start();
    for (int i = 0; i < 1100 && Arrivals().empty(); ++i) {
        controller_->Update();
        controller_->Render();
    }
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"MainMenu", 1, 0}}));
    EXPECT_EQ(g_stored.rank, 'A');
    EXPECT_NEAR(g_stored.speed, 1.0f, 1e-3f);
}

TEST_F(GameBenchmarkTest, EndActionsTakeOnlyTheirNamesAsStrings) {
    Start();
    GameBenchmark* scene = Scene();
    struct Case {
        GFx::ValueArray args;
        int32_t code;
    };
    // The cases run in order on one scene and the code carries over: "back_out" sets 3, and the
    // three after it must leave it there. The number 4.0 equals the code of "back_in" but must not
    // be taken for it.
    const Case cases[] = {
        {{GFx::Value("back_in")}, 4},
        {{GFx::Value("back_out")}, 3},
        {{GFx::Value::Number(4.0)}, 3},  // not a string: the code stays
        {{GFx::Value("elsewhere")}, 3},
        {{}, 3},
    };
    for (const Case& c : cases) {
        const GFx::Value answer = scene->OnEndAction(c.args);
        // The answer is the same for ignored arguments, even for an empty list.
        EXPECT_EQ(answer.GetString(), "end_action");
        EXPECT_EQ(scene->GetEndAction(), c.code);
    }
}

}  // namespace
}  // namespace Prelk::GameEvents

#include "battle/hud/pause/training_options_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "battle/hud/pause/pause_panels_test_support.h"
#include "data/records/fight_request.h"

namespace Prelk::Game::Pause {
namespace {

using Testing::SampleScript;
using Testing::ScriptedMovie;

GFx::Value N(double v) {
    return GFx::Value::Number(v);
}

class TrainingOptionsTest : public Testing::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        FightRequestPause = 0;
        menu_.AdoptMovie(PanelMovie(ScriptedMovie({"SetTrainingOptionsA", "SetTrainingOptionsB", "SetSignal",
                                              "Input", "EnableItem", "HideItem"}),
                                   "ui\\pause_menu\\test_options.emz"));
    }
    void TearDown() override {
        FightRequestPause = 0;
        // Its requests go before the file loader does.
        menu_.Unload();
        PanelTest::TearDown();
    }
    // The calls of that name the movie received since the last look.
    std::vector<std::string> Calls(const std::string& name) {
        std::vector<std::string> out;
        const std::vector<std::string> told = Told(*menu_.GetMovie());
        for (size_t i = seen_; i < told.size(); ++i)
            if (told[i].rfind(name + "(", 0) == 0) out.push_back(told[i]);
        return out;
    }
    void Look() { seen_ = Told(*menu_.GetMovie()).size(); }
    ProgressData::BattleSettings Words() const { return progress.GetBattleSettings(); }

    TrainingOptionsMenu menu_;
    size_t seen_ = 0;
};

TEST_F(TrainingOptionsTest, ThePagesShowTheSettingsThroughTheirMaps) {
    struct Case {
        bool latest;
        int32_t s2, s6, s7, s8, s9, s12;
        const char* a;
        const char* b;
    } const cases[] = {
        // The latest edition off: a stored 3 shows as 2; 5 shows as 1, 4 as 0; no sixth B value.
        {false, 3, 5, 4, 2, 1, 2, "SetTrainingOptionsA(1,2,2,1,2,undefined)",
         "SetTrainingOptionsB(1,0,1,1,6,undefined)"},
        {true, 3, 7, 8, 0, 0, 2, "SetTrainingOptionsA(1,2,3,1,2,undefined)",
         "SetTrainingOptionsB(2,3,0,0,6,2)"},
        {false, 1, 0, 6, 0, 5, 0, "SetTrainingOptionsA(1,2,1,1,2,undefined)",
         "SetTrainingOptionsB(0,0,0,1,6,undefined)"},
    };
    for (const Case& c : cases) {
        SetEditions(c.latest, true);
        const int32_t settings[13] = {1, 2, c.s2, 1, 2, 8, c.s6, c.s7, c.s8, c.s9, 6, 1, c.s12};
        std::copy(std::begin(settings), std::end(settings), battle.settings);
        Look();
        EXPECT_EQ(Fire(*menu_.GetMovie(), {GFx::Value("onLoadComplete")}).GetString(), "load_complete");
        EXPECT_EQ(Calls("SetTrainingOptionsA"), (std::vector<std::string>{c.a}));
        EXPECT_EQ(Calls("SetTrainingOptionsB"), (std::vector<std::string>{c.b}));
        EXPECT_EQ(Calls("SetSignal"), (std::vector<std::string>{"SetSignal(\"FADE_IN\")"}));
        EXPECT_TRUE(menu_.IsReady());
    }
}

TEST_F(TrainingOptionsTest, EveryChangeIsStoredAndSetAtOnce) {
    struct Case {
        bool latest;
        GFx::ValueArray a, b;
        // Settings 0-4 and 6-10, 12; words w0-w10.
        std::vector<int32_t> settings, words;
    } const cases[] = {
        // Off: the recovery entry's 2 stores 3; vitality entries store 0, 5, 7, 8; B5 is not
        // read; the gauge entry is truncated from the number itself, page A's through a float
        // (0.99999999 is 1.0f).
        {false,
         {N(0), N(1), N(2), N(0.99999999), N(2)},
         {N(1), N(3), N(1), N(4), N(2.9999999), N(2)},
         {0, 1, 3, 1, 2, 5, 8, 2, 1, 2, 0},
         {1, 3, 1, 2, 5, 8, 2, 1, 2, 0, 0}},
        // On: the recovery entry goes to w10 as it is, B5 to w9 and setting 12.
        {true,
         {N(4), N(2), N(2), N(0), N(1)},
         {N(2), N(0), N(0), N(0), N(5), N(1)},
         {4, 2, 2, 0, 1, 7, 0, 0, 0, 5, 1},
         {2, 0, 0, 1, 7, 0, 0, 0, 5, 1, 2}},
        // Numbers no setting holds come in bounded; a vitality entry off its four values is 0.
        {true,
         {N(std::nan("")), N(1e300), N(-HUGE_VAL), N(1.9), N(7)},
         {N(9), N(-1), N(std::nan("")), N(HUGE_VAL), N(1e300), N(-1e300)},
         {0, INT32_MAX, INT32_MIN, 1, 7, 0, 0, 0, 1, INT32_MAX, INT32_MIN},
         {INT32_MAX, 0, 1, 7, 0, 0, 0, 1, INT32_MAX, INT32_MIN, INT32_MIN}},
    };
    for (const Case& c : cases) {
        SetEditions(c.latest, true);
        progress.SetBattleSettings(ProgressData::BattleSettings{});
        EXPECT_EQ(Fire(*menu_.GetMovie(), [&] {
                      GFx::ValueArray args{GFx::Value("onNotifyOptionsA")};
                      args.insert(args.end(), c.a.begin(), c.a.end());
                      return args;
                  }())
                      .GetString(),
                  "notify_options");
        GFx::ValueArray b{GFx::Value("onNotifyOptionsB")};
        b.insert(b.end(), c.b.begin(), c.b.end());
        EXPECT_EQ(Fire(*menu_.GetMovie(), b).GetString(), "notify_options");
        const std::vector<int32_t> settings = {battle.settings[0], battle.settings[1], battle.settings[2],
                                               battle.settings[3], battle.settings[4], battle.settings[6],
                                               battle.settings[7], battle.settings[8], battle.settings[9],
                                               battle.settings[10], battle.settings[12]};
        EXPECT_EQ(settings, c.settings) << c.latest;
        const ProgressData::BattleSettings w = Words();
        EXPECT_EQ(std::vector<int32_t>(w.begin(), w.end()), c.words) << c.latest;
        EXPECT_EQ(menu_.GetDummyMode(), settings[0]);
        battle = Testing::ScriptedBattle{};
    }
}

// The dummy's record and play-back modes ask the battle for a recording or its play-back;
// another mode withdraws a request the battle has not taken, and leaves what it has done.
TEST_F(TrainingOptionsTest, TheDummysRecordAndPlayBackModesAskTheBattle) {
    const struct {
        int32_t before, dummy, after;
    } cases[] = {
        {0, 5, 1}, {4, 5, 1}, {7, 5, 1},  // recording, also again over a recording
        {4, 6, 5}, {0, 6, 5}, {1, 6, 5},  // its play-back
        {1, 0, 0}, {5, 3, 0},             // a request not taken yet is withdrawn
        {4, 0, 4}, {7, 2, 7}, {2, 1, 2},  // what the battle has moved stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.dummy));
        battle.recordState = c.before;
        Fire(*menu_.GetMovie(), {GFx::Value("onNotifyOptionsA"), N(c.dummy), N(0), N(0), N(0), N(0)});
        EXPECT_EQ(battle.settings[0], c.dummy);
        EXPECT_EQ(battle.recordState, c.after);
    }
}

// What the sample texts call each entry names the setting the entry changes.
TEST_F(TrainingOptionsTest, TheSampleTextsNameTheSettingOfEachEntry) {
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (source == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    std::ifstream in(std::string(source) + "/data-src/ui/pause_menu/localize/training_options.txt");
    ASSERT_TRUE(in.good());
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        texts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    const struct {
        const char* key;
        int32_t setting;
        const char* text;
    } entries[] = {
        {"ID_TRAINING_A0", 0, "Dummy"},          {"ID_TRAINING_A1", 1, "Guard"},
        {"ID_TRAINING_A2", 2, "Recovery"},       {"ID_TRAINING_A3", 3, "Dummy acts"},
        {"ID_TRAINING_A4", 4, "Stun"},           {"ID_TRAINING_B0", 6, "Super gauge"},
        {"ID_TRAINING_B1", 7, "Revenge gauge"},  {"ID_TRAINING_B2", 8, "Attack data"},
        {"ID_TRAINING_B3", 9, "Input display"},  {"ID_TRAINING_B4", 10, "Computer level"},
        {"ID_TRAINING_B5", 12, "Input delay"},
    };
    for (const auto& e : entries) EXPECT_EQ(texts[e.key], e.text) << e.key << ", setting " << e.setting;
}

TEST_F(TrainingOptionsTest, OnlineTheSessionsRulesStandAndOnlySomeChangesAreKept) {
    battle.source = kOnlineTrainingSource;
    SetEditions(false, true);
    ProgressData::BattleSettings stored;
    stored.fill(7);
    progress.SetBattleSettings(stored);
    for (int32_t i = 0; i < 13; ++i) battle.settings[i] = 7;
    Fire(*menu_.GetMovie(), {GFx::Value("onNotifyOptionsA"), N(3), N(1), N(2), N(1), N(2)});
    Fire(*menu_.GetMovie(), {GFx::Value("onNotifyOptionsB"), N(1), N(1), N(1), N(1), N(1), N(1)});
    // A1-A3 change nothing, A4 and page B are saved only, A0 sets the dummy.
    EXPECT_EQ(std::vector<int32_t>(std::begin(battle.settings), std::end(battle.settings)),
              (std::vector<int32_t>{3, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
    const ProgressData::BattleSettings w = Words();
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.end()),
              (std::vector<int32_t>{7, 7, 7, 2, 5, 5, 2, 1, 1, 7, 7}));
}

TEST_F(TrainingOptionsTest, DefaultsChangeOnlyTheDisplay) {
    const ProgressData::BattleSettings stored = Words();
    for (const bool latest : {false, true}) {
        SetEditions(latest, true);
        battle.settings[10] = 6;
        Look();
        EXPECT_EQ(Fire(*menu_.GetMovie(), {GFx::Value("onDefault")}).GetString(), "default");
        EXPECT_EQ(Calls("SetTrainingOptionsA"), (std::vector<std::string>{"SetTrainingOptionsA(0,0,0,0,0)"}));
        EXPECT_EQ(Calls("SetTrainingOptionsB"),
                  (std::vector<std::string>{latest ? "SetTrainingOptionsB(0,0,0,0,3,0)"
                                                   : "SetTrainingOptionsB(0,0,0,0,3)"}));
        EXPECT_EQ(battle.settings[10], 6);
        EXPECT_EQ(Words(), stored);
    }
}

TEST_F(TrainingOptionsTest, LeavingWithTheDummyOnPlayerTwoWaitsForTheirController) {
    options_.GetControllerSetting()->SetVibration(1, 1);
    battle.settings[0] = kDummySecondPlayer;
    pads.AssignDevice(1, -1);
    menu_.Open(0, &observer);
    Look();
    // START without a second controller: the dialog, and the menu stays.
    EXPECT_EQ(Fire(*menu_.GetMovie(), {GFx::Value("onCancel"), GFx::Value("START")}).GetString(), "cancel");
    ASSERT_NE(menu_.GetDeviceDialog(), 0);
    const GameEvents::MessageBoxWindow* window = ShowDialog();
    EXPECT_EQ(dialogs_->GetShownTextId(), kDeviceDialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetFlags(), kDeviceDialogFlags) << "no buttons, no backdrop";
    EXPECT_EQ(window->GetCursor(), 1);
    EXPECT_TRUE(Calls("SetSignal").empty());
    menu_.Update(true);
    EXPECT_NE(menu_.GetDeviceDialog(), 0) << "nobody pressed anything";
    // START on a free pad: it becomes player 2's, the menu fades out and will end the pause.
    pads.assignOnStart = true;
    menu_.Update(true);
    EXPECT_EQ(menu_.GetDeviceDialog(), 0);
    EXPECT_EQ(pads.device[1], 3);
    EXPECT_EQ(Calls("SetSignal"), (std::vector<std::string>{"SetSignal(\"FADE_OUT\")"}));
    EXPECT_EQ(FightRequestPause, 2);
    EXPECT_EQ(pads.vibration[1], 1);
    Fire(*menu_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("backout")});
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyContinue, kNotifyTrainingOptionsClosed}));

    // Cancelled by the first player: the options stay, and leaving later goes back to the menu.
    FightRequestPause = 0;
    pads.AssignDevice(1, -1);
    menu_.Open(0, &observer);
    Look();
    Fire(*menu_.GetMovie(), {GFx::Value("onCancel"), GFx::Value("START")});
    ASSERT_NE(menu_.GetDeviceDialog(), 0);
    pads.trigger[0] = 0x80;
    menu_.Update(false);
    pads.trigger[0] = 0;
    EXPECT_EQ(menu_.GetDeviceDialog(), 0);
    EXPECT_EQ(menu_.GetSelection(), -1);
    EXPECT_TRUE(Calls("SetSignal").empty());
    EXPECT_EQ(FightRequestPause, 0);
    Fire(*menu_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("backout")});
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyTrainingOptionsClosed}));
}

TEST_F(TrainingOptionsTest, CancelGoesBackToTheMenuAndPlayerTwosVibrationFollowsTheDummy) {
    struct Case {
        int32_t dummy;
        const char* button;
        int32_t selection, fightRequestPause;
        int vibration;
    } const cases[] = {
        {kDummySecondPlayer, "CANCEL", kNotifyBackToMenu, 0, 1},
        {0, "START", kNotifyContinue, 2, 0},
        {0, "STARTX", kNotifyBackToMenu, 0, 0},
    };
    options_.GetControllerSetting()->SetVibration(1, 1);
    pads.AssignDevice(1, 2);
    for (const Case& c : cases) {
        FightRequestPause = 0;
        pads.vibration[1] = -1;
        battle.settings[0] = c.dummy;
        menu_.Open(0, &observer);
        Look();
        Fire(*menu_.GetMovie(), {GFx::Value("onCancel"), GFx::Value(c.button)});
        EXPECT_EQ(menu_.GetDeviceDialog(), 0);
        EXPECT_EQ(menu_.GetSelection(), c.selection);
        EXPECT_EQ(FightRequestPause, c.fightRequestPause);
        EXPECT_EQ(pads.vibration[1], c.vibration);
        EXPECT_EQ(Calls("SetSignal"), (std::vector<std::string>{"SetSignal(\"FADE_OUT\")"}));
        // Only the fade-out's end reports.
        EXPECT_TRUE(Notices().empty());
        Fire(*menu_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("other")});
        Fire(*menu_.GetMovie(), {GFx::Value("onEndAction"), GFx::Value("backout")});
        EXPECT_EQ(Notices(), (std::vector<int32_t>{c.selection, kNotifyTrainingOptionsClosed}));
    }
}

TEST_F(TrainingOptionsTest, ClosingWithTheDummyOnPlayerTwoFreesEveryController) {
    pads.AssignDevice(1, 2);
    pads.SetJoined(0, 1);
    pads.SetJoined(1, 1);
    Fire(*menu_.GetMovie(), {GFx::Value("onNotifyOptionsA"), N(0), N(0), N(0), N(0), N(0)});
    menu_.Close();
    EXPECT_EQ(pads.suspended, 0) << "another dummy: nothing";
    EXPECT_EQ(pads.device[1], 2);
    Fire(*menu_.GetMovie(), {GFx::Value("onNotifyOptionsA"), N(kDummySecondPlayer), N(0), N(0), N(0), N(0)});
    menu_.Close();
    EXPECT_EQ(pads.suspended, 1);
    EXPECT_EQ(pads.device[0], -1);
    EXPECT_EQ(pads.device[1], -1);
    EXPECT_EQ(pads.GetJoined(0), -1);
    EXPECT_EQ(pads.GetJoined(1), -1);
    EXPECT_EQ(pads.GetJoinRequest(), 1);
    EXPECT_EQ(menu_.GetDummyMode(), 0);
}

TEST_F(TrainingOptionsTest, TheOpeningPlayersPadReachesTheMovieOnlyWithTheInput) {
    menu_.Open(1, &observer);
    struct Case {
        uint32_t pressed, repeat;
        bool hasInput;
        std::vector<std::string> inputs;
    } const cases[] = {
        {0x1000, 0, true, {"Input(\"START\")"}},
        {0x80, 0, true, {"Input(\"CANCEL\")"}},
        {0, 0x8, true, {"Input(\"RIGHT\")"}},
        // Buttons the options take no part in.
        {0x2000 | 0x10 | 0x20, 0x100, true, {}},
        {0x1000, 0, false, {}},
    };
    for (const Case& c : cases) {
        // The other player's pad says nothing to the options.
        pads.trigger[0] = 0x1000;
        pads.trigger[1] = c.pressed;
        pads.repeat[1] = c.repeat;
        Look();
        menu_.Update(c.hasInput);
        EXPECT_EQ(Calls("Input"), c.inputs) << c.pressed << " " << c.repeat;
    }
    pads.trigger[0] = pads.trigger[1] = pads.repeat[1] = 0;
}

TEST_F(TrainingOptionsTest, TheManagersItemSwitchesReachTheMovie) {
    menu_.EnableItem(4, false);
    menu_.HideItem(9, true);
    EXPECT_EQ(Calls("EnableItem"), (std::vector<std::string>{"EnableItem(4,false)"}));
    EXPECT_EQ(Calls("HideItem"), (std::vector<std::string>{"HideItem(9,true)"}));
}

TEST_F(TrainingOptionsTest, TheSampleMovieShowsBothPagesAndReportsEveryChange) {
    const std::string script = SampleScript("pause_menu/training_options.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    SetEditions(true, true);
    battle.settings[1] = 2;
    TrainingOptionsMenu& menu = menu_;
    menu.AdoptMovie(PanelMovie(script, "ui\\pause_menu\\training_options.emz"));
    GFx::MovieHandle* movie = menu.GetMovie();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) movie->Advance(1.0f / 60.0f);
    };
    frames(1);
    ASSERT_TRUE(menu.IsReady()) << "the load is reported in the first frame";
    menu.Open(0, &observer);
    frames(10);
    auto input = [&](const char* name) {
        movie->Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr);
    };
    // A0 one step right: the dummy's mode 1, with the rest of page A as shown.
    input("RIGHT");
    EXPECT_EQ(battle.settings[0], 1);
    EXPECT_EQ(battle.settings[1], 2);
    // Down to B0 (past A1-A4), one step right: vitality 1 stores 5.
    for (int i = 0; i < 5; ++i) input("DOWN");
    input("RIGHT");
    EXPECT_EQ(battle.settings[6], 5);
    // Hidden items are passed over: with A1-A4 hidden, one step down from A0 is B0.
    for (int32_t i = 1; i <= 4; ++i) menu.HideItem(i, true);
    input("UP");
    input("DOWN");
    input("RIGHT");
    EXPECT_EQ(battle.settings[6], 7);
    // The defaults row (last): the pages show the defaults and tell them back, so the battle's
    // settings take them too. Then cancel: the fade-out's end reports back to the menu.
    input("UP");
    input("UP");
    battle.settings[10] = 5;
    Look();
    input("DECIDE");
    EXPECT_EQ(Calls("SetTrainingOptionsA").size(), 1u);
    const int32_t defaults[13] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
    for (int32_t i = 0; i < 13; ++i) EXPECT_EQ(battle.settings[i], defaults[i]) << i;
    input("CANCEL");
    EXPECT_EQ(menu.GetSelection(), kNotifyBackToMenu);
    frames(10);
    EXPECT_EQ(Notices(), (std::vector<int32_t>{kNotifyBackToMenu, kNotifyTrainingOptionsClosed}));
}

// The sample movie's dummy entry reaches the record and play-back modes: each asks the battle.
TEST_F(TrainingOptionsTest, TheSampleMoviesDummyRecordsAndPlaysBack) {
    const std::string script = SampleScript("pause_menu/training_options.gfx");
    if (script.empty()) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    SetEditions(true, true);
    menu_.AdoptMovie(PanelMovie(script, "ui\\pause_menu\\training_options.emz"));
    GFx::MovieHandle* movie = menu_.GetMovie();
    for (int i = 0; i < 11; ++i) movie->Advance(1.0f / 60.0f);
    ASSERT_TRUE(menu_.IsReady());
    menu_.Open(0, &observer);
    const int32_t modes[] = {1, 2, 3, 4, 5, 6, 0};
    const int32_t states[] = {0, 0, 0, 0, 1, 5, 0};
    for (int32_t step = 0; step < 7; ++step) {
        movie->Invoke("Input", GFx::ValueArray{GFx::Value("RIGHT")}, nullptr);
        EXPECT_EQ(battle.settings[0], modes[step]) << step;
        EXPECT_EQ(battle.recordState, states[step]) << step;
    }
    // Left from stand wraps round to the play-back.
    movie->Invoke("Input", GFx::ValueArray{GFx::Value("LEFT")}, nullptr);
    EXPECT_EQ(battle.settings[0], 6);
    EXPECT_EQ(battle.recordState, 5);
}

}  // namespace
}  // namespace Prelk::Game::Pause

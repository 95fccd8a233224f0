// The game-state queries of the test harness, over a fake game: results, fallbacks and their log
// lines, the named values and the argument checks.
#include "autotest/kv71_test_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "autotest/harness_test_support.h"
#include "autotest/kv71_game_state.h"
#include "battle/action/action_file.h"
#include "battle/action/bac_compiler.h"
#include "battle/base/battle_setup.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"

namespace Prelk::Yorn::Test {
namespace {

using ::testing::ElementsAreArray;

// The helper separates "returned no value" from "returned nil": select('#', ...) counts the
// results, so a call that returns nothing logs "nothing". The extra parentheses around ... cut the
// results to the first one, because tostring is meant to see a single value.
const std::string kShow =
    "local function show(...) log(select('#', ...) == 0 and 'nothing' or tostring((...))) end\n";

// A scene that does nothing but carry its creation parameters and hand out a settable child
// controller. That child is the link the depth walk of getEvent follows from one controller to the
// next; null ends the chain.
class FakeScene final : public Event::EventBase {
public:
    explicit FakeScene(const Event::EventCreateParam* param) : EventBase(param) {}
    void Start() override {}
    Event::IEventController* GetChildController() override { return child; }
    Event::IEventController* child = nullptr;
};

// A game whose battle state the test sets.
class FakeGame final : public IGameStateSource {
public:
    Event::IEventController* GetRootController() override { return root; }
    bool HasFighterUnit() override { return fighterUnit; }
    // The side is 0 or 1, one less than the player number in the Lua calls, and it indexes the
    // arrays unchecked. Callers have to refuse other players first. On false the output is left
    // untouched.
    bool GetFighter(int32_t side, FighterView* out) override {
        // Without the fighter unit both fighters are missing whatever present says, so a test
        // clears fighterUnit for "no battle" and one present entry for "one fighter gone". The
        // distance query logs a different line for each case.
        if (!fighterUnit || !present[side]) return false;
        *out = fighters[side];
        return true;
    }
    int32_t GetFlowState() override { return flow; }
    // True when at least one bit of the mask is set, not only when all are: stop flags 0x4 against
    // mask 13 give true.
    bool TestStatusFlags(uint32_t mask) override { return (stopFlags & mask) != 0; }
    bool GetStage(int32_t* stageIndex, float* roundFrame) override {
        if (!stage) return false;
        *stageIndex = stageIndexValue;
        *roundFrame = roundFrameValue;
        return true;
    }
    bool IsMessageBoxShown() override { return messageBox; }
    std::string GetShownDialog() override { return dialog; }
    int32_t GetSaveState() override { return saveState; }
    bool IsSaveEnabled() override { return saveEnabled; }
    int32_t GetUsedReplaySlots() override { return replaysUsed; }
    int64_t GetPlayTime() override { return playTime; }
    float GetAppliedGamma() override { return gamma; }
    std::vector<uint8_t> GetBattleSetupImage() override { return setupImage; }
    // Answers for a single record, that of customList and customFighter, and refuses everything
    // else. The byte range 0 to 8 matches the nine entries of customBytes. The entries are signed,
    // so a stored -1 arrives as -1 and not as 255.
    bool GetCharaCustomByte(int32_t list, int32_t fighter, int32_t byte, int32_t* out) override {
        if (list != customList || fighter != customFighter || byte < 0 || byte > 8) return false;
        *out = customBytes[byte];
        return true;
    }
    // The result depends on the fighter index, so a test can tell that the code in the name was
    // turned into the right index: index 1 gives 10.
    bool GetFighterUse(int32_t fighter, int32_t* out) override {
        *out = fighter * 10;
        return true;
    }
    // Every item is known here, and only 289 is unlocked. A 0 therefore means "locked", while a
    // refused name has to come from the parsing of the value name.
    bool GetItemUnlocked(int32_t item, int32_t* out) override {
        *out = item == 289 ? 1 : 0;
        return true;
    }
    SessionView GetSession() override { return session; }
    ArcadeView GetArcade() override { return arcade; }
    // The mask keeps the index inside the two entries, so kind 2 would read entry 0. A test that
    // sees 'bonus.best.2' refused thus proves that the range check is made before this call.
    int32_t GetBonusBest(int32_t kind) override { return bonusBest[kind & 1]; }
    int32_t IsBonusResultShown() override { return bonusResult; }
    MarksView GetMarks() override { return marks; }

    Event::IEventController* root = nullptr;
    std::vector<uint8_t> setupImage;
    // The one remembered record the game holds.
    int32_t customList = 1;
    int32_t customFighter = 1;
    int8_t customBytes[9] = {-1, 3, 7, 0, 0, -1, 0, 0, 14};
    bool fighterUnit = true;
    bool present[2] = {true, true};
    FighterView fighters[2];
    // The defaults describe a running round: flow 2 reads as "FIGHT", and stage index 2 below
    // reads as "USA". Tests change only the fields they are about.
    int32_t flow = 2;
    uint32_t stopFlags = 0;
    bool stage = true;
    int32_t stageIndexValue = 2;
    float roundFrameValue = 120.0f;
    bool messageBox = false;
    std::string dialog;
    int32_t saveState = 0;
    bool saveEnabled = false;
    int32_t replaysUsed = 0;
    int64_t playTime = 0;
    float gamma = 1.0f;
    SessionView session;
    ArcadeView arcade;
    int32_t bonusBest[2] = {-1, -1};
    int32_t bonusResult = 0;
    MarksView marks;
};

// Puts the fake game behind the harness's queries and runs Lua snippets through the real
// command-line path. A test first sets fields of game, then calls RunBody, and may repeat both,
// since the fake is read again on each query.
class Kv71GameApiTest : public HarnessTest {
protected:
    void SetUp() override {
        SetGameStateSource(&game);
        // The two sides get different values wherever a mix-up of players should show: facing, x,
        // fighter and state. The x values -1.5 and 2.0 are 3.5 apart, which is what getDistance
        // has to return.
        for (int side = 0; side < 2; ++side) {
            FighterView& f = game.fighters[side];
            f.facingRight = side == 0;
            f.x = side == 0 ? -1.5f : 2.0f;
            f.y = 0.25f;
            // Damage, combo damage, frame, vitality and revenge are 16.16 fixed point: 0x28000 is
            // 163840, and 163840 / 65536 = 2.5. In the same way 0x50000 is 5 and 0x30000 is 3.
            f.damage = 0x28000;  // 2.5
            f.comboDamage = 0x50000;
            f.frame = 0x30000;
            // 0 and 43 are the first and last fighters of the roster, so both ends of the name
            // table are read; 44 is already unknown.
            f.charaId = side == 0 ? 0 : 43;
            // This is 1000.5 in fixed point. The half is there to show that getCharacterHealth
            // drops the fraction and returns 1000.
            f.vitality = (1000 << 16) | 0x8000;
            // The revenge query returns the filled share of the gauge, here 200 / 400 = 0.5, and
            // not the amount.
            f.revenge = 200 << 16;
            f.revengeMax = 400 << 16;
            f.stateKind = side == 0 ? 6 : 21;
        }
    }
    // The harness holds a plain pointer to the game member, so it is cleared before the fixture
    // and the fake are destroyed.
    void TearDown() override { SetGameStateSource(nullptr); }

    // Runs `body` as a command-line test; the lines it logged between its start and end lines.
    std::vector<std::string> RunBody(const std::string& body) {
        // Start comes first because the test is then added to the system it sets up. The script is
        // the show helper followed by the body, so each body can call show without defining it.
        Start();
        system->AddTest("t", kShow + body);
        // Exits recorded by an earlier RunBody of the same test are dropped, so that they cannot
        // be taken for the end of this run.
        exits.clear();
        CommandLine({"-runtest", "t"});
        RunToExit();
        std::vector<std::string> inner;
        bool inside = false;
        for (const std::string& line : Messages("default_20130312_0905.log")) {
            // The start line must match in full, whereas the end line below is matched by its
            // beginning only, because more text may follow the test's name there.
            if (line == "Test started: \"t\"") {
                inside = true;
                inner.clear();  // the log keeps the earlier runs of the test
            } else if (line.rfind("Test ended: \"t\"", 0) == 0) {
                inside = false;
            } else if (inside) {
                // Lines logged by a failing query are collected together with those of show. A
                // failure therefore appears as two entries in order: first its message, then the
                // fallback that show prints.
                inner.push_back(line);
            }
        }
        return inner;
    }

    FakeGame game;
};

// Each listed name must be a global function once the system has started. The first and last
// entries are also compared by text, which pins both ends of the list.
TEST_F(Kv71GameApiTest, TwentyFunctionsAreRegisteredInOrder) {
    Start();
    lua_State* L = system->GetLuaState();
    for (const char* name : KV71TestSystem::kGameApiNames) {
        // Pushes the global, or nil when it is missing, and the pop below removes it again so that
        // the Lua stack does not grow over the 20 names.
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    EXPECT_STREQ(KV71TestSystem::kGameApiNames[0], "getEvent");
    EXPECT_STREQ(KV71TestSystem::kGameApiNames[19], "getStageName");
}

TEST_F(Kv71GameApiTest, FighterQueriesReadBothPlayers) {
    // One entry is expected per call, so the list also proves that none of these queries logged a
    // failure line. insertCoin gives "nothing" because it returns no value at all, not nil.
    EXPECT_THAT(RunBody("show(getSide(1)) show(getSide(2)) show(getDistance())"
                        " show(getStatus(1)) show(getStatus(2)) show(getDamage(1))"
                        " show(getComboDamage(2)) show(getCharacterX(1)) show(getCharacterY(2))"
                        " show(getCharacterFrame(1)) show(getCharacterName(1))"
                        " show(getCharacterName(2)) show(getCharacterHealth(1))"
                        " show(getCharacterRevenge(2)) show(isFight()) show(getBattleFlow())"
                        " show(getRoundFrame()) show(getStageName()) show(insertCoin())"),
                ElementsAreArray(std::vector<std::string>{
                    "RIGHT", "LEFT", "3.5", "JUMP  ->STAND", "DAMAGE", "2.5", "5", "-1.5", "0.25",
                    "3", "ZEB", "HOV", "1000", "0.5", "true", "FIGHT", "120", "USA", "nothing"}));
}

TEST_F(Kv71GameApiTest, EdgeValuesOfTheGaugesAndTables) {
    // A full gauge is 400 / 400 = 1. A maximum of 0 must not be divided by and gives -1 instead,
    // without a log line.
    game.fighters[0].revenge = game.fighters[0].revengeMax;  // a full gauge
    game.fighters[1].revengeMax = 0;                         // no maximum: no ratio
    // 44 is one past the last fighter. An unknown fighter, stage or flow state is a valid answer
    // with its own text, so nothing is logged, unlike a missing fighter.
    game.fighters[1].charaId = 44;
    // Negative vitality is passed on as -5; it is not clamped to 0.
    game.fighters[1].vitality = -(5 << 16);
    game.stageIndexValue = 30;
    game.flow = 18;
    EXPECT_THAT(RunBody("show(getCharacterRevenge(1)) show(getCharacterRevenge(2))"
                        " show(getCharacterName(2)) show(getCharacterHealth(2))"
                        " show(getStageName()) show(getBattleFlow()) show(isFight())"),
                ElementsAreArray(std::vector<std::string>{"1", "-1", "UNKNOWN", "-5", "Unknown",
                                                          "Unknown", "false"}));
}

// A fighter's colour fade reads as its tint while one runs, "" without one; a missing fighter
// logs its line.
TEST_F(Kv71GameApiTest, TheColourFadeNamesItsTintWhileOneRuns) {
    // Only player 1 has a running fade, yet both get the same tint. Player 2 must still read "",
    // which shows that the flag decides and not the colour values.
    game.fighters[0].fadeActive = true;
    const float tint[4] = {0.2f, 0.4f, 1.0f, 1.0f};
    std::copy(std::begin(tint), std::end(tint), game.fighters[0].fadeTint);
    std::copy(std::begin(tint), std::end(tint), game.fighters[1].fadeTint);  // no fade runs
    EXPECT_THAT(RunBody("show(getValueString('1p.fade')) show(getValueString('2p.fade'))"),
                ElementsAreArray(std::vector<std::string>{"0.20 0.40 1.00 1.00", ""}));
    // The result is still a string, so show prints an empty line after the message. "nothing"
    // would mean that the name itself was not known.
    game.present[1] = false;
    EXPECT_THAT(RunBody("show(getValueString('2p.fade'))"),
                ElementsAreArray(std::vector<std::string>{
                    "Cannot get colour fade - No actor for player 2", ""}));
}

TEST_F(Kv71GameApiTest, FailuresLogTheirLineAndReturnTheirFallback) {
    // Player 1 stays, so getDistance fails on the second fighter and not on the missing battle.
    // Numbers fall back to -1, texts to "", and the side to "RIGHT". The status and action queries
    // share the message of the side query, and the distance message has its own wording; the texts
    // are compared exactly.
    game.present[1] = false;
    EXPECT_THAT(
        RunBody("show(getSide(2)) show(getStatus(2)) show(getDamage(2)) show(getAction(2))"
                " show(getCharacterX(2)) show(getCharacterFrame(2)) show(getCharacterName(2))"
                " show(getCharacterHealth(2)) show(getCharacterRevenge(2)) show(getDistance())"),
        ElementsAreArray(std::vector<std::string>{
            "Cannot get actor side - No actor for player 2",           "RIGHT",
            "Cannot get actor side - No actor for player 2",           "",
            "Cannot get damage value - No actor for player 2",         "-1",
            "Cannot get actor side - No actor for player 2",           "",
            "Cannot get position value - No actor for player 2",       "-1",
            "Cannot get frame value - No actor for player 2",          "-1",
            "Cannot get name value - No actor for player 2",           "",
            "Cannot get health value - No actor for player 2",         "-1",
            "Cannot get revenge value - No actor for player 2",        "-1",
            "Cannot get value distance value - No actor for player 2", "-1"}));
}

TEST_F(Kv71GameApiTest, WithoutBattleOrStageTheQueriesFallBack) {
    // With no fighter unit getDistance reports the missing battle, while getDamage still reports a
    // missing actor. Round frame and stage name return their fallbacks silently, so they add one
    // line each.
    game.fighterUnit = false;
    game.stage = false;
    EXPECT_THAT(RunBody("show(getDistance()) show(getDamage(1)) show(getRoundFrame())"
                        " show(getStageName())"),
                ElementsAreArray(std::vector<std::string>{
                    "Cannot get distance value - No battle data available", "-1",
                    "Cannot get damage value - No actor for player 1", "-1", "-1", "Unknown"}));
}

// Arguments are checked before they index anything: players other than 1 or 2, texts and
// missing arguments take the "No actor" fallback; a depth that is not a number is the default.
TEST_F(Kv71GameApiTest, BadArgumentsTakeTheFallbacks) {
    // A whole number outside the range keeps its value in the message, as player 3 does. A text, a
    // missing argument and 1e300, which fits no int, all become player 0; converting such a double
    // to int directly would be undefined behaviour.
    EXPECT_THAT(RunBody("show(getDamage(3)) show(getDamage(0)) show(getSide('x'))"
                        " show(getCharacterHealth()) show(getDamage(1e300))"),
                ElementsAreArray(std::vector<std::string>{
                    "Cannot get damage value - No actor for player 3", "-1",
                    "Cannot get damage value - No actor for player 0", "-1",
                    "Cannot get actor side - No actor for player 0", "RIGHT",
                    "Cannot get health value - No actor for player 0", "-1",
                    "Cannot get damage value - No actor for player 0", "-1"}));
}

TEST_F(Kv71GameApiTest, PausedMeansStopFlagsZeroTwoOrThree) {
    // Tries no flag and then each of the bits 0 to 4 alone: 0x1, 0x4 and 0x8 pause, 0x2 and 0x10
    // do not.
    for (uint32_t flags : {0x0u, 0x1u, 0x2u, 0x4u, 0x8u, 0x10u}) {
        game.stopFlags = flags;
        // 13 is 1 + 4 + 8. It is written out here instead of using kPausedMask, so a change of the
        // constant makes the test fail.
        const bool paused = (flags & 13u) != 0;
        EXPECT_THAT(RunBody("show(isBattlePaused())"),
                    ElementsAreArray(std::vector<std::string>{paused ? "true" : "false"}))
            << flags;
    }
}

TEST_F(Kv71GameApiTest, NamedValuesMatchExactlyExceptTheDamages) {
    // The damage names are accepted in any case, as '1P.DAMAGE' shows, but '1P.SIDE' and 'ISFIGHT'
    // are refused. An unknown name logs a line and returns no value, hence the "nothing" after
    // each message.
    EXPECT_THAT(RunBody("show(getValue('1P.DAMAGE')) show(getValue('2p.ComboDamage'))"
                        " show(getValue('1p.side')) show(getValue('1P.SIDE'))"
                        " show(getValue('2p.status')) show(getValueBool('isfight'))"
                        " show(getValue('ISFIGHT')) show(getValueFloat('distance'))"),
                ElementsAreArray(std::vector<std::string>{
                    "2.5", "5", "RIGHT", "Value '1P.SIDE' not known", "nothing", "DAMAGE", "true",
                    "Value 'ISFIGHT' not known", "nothing", "3.5"}));
}

TEST_F(Kv71GameApiTest, PlayTimeIsWholeSecondsAndGammaTheLastAppliedLevel) {
    // 1.08 has no exact float form and would print with a tail of digits once widened to Lua's
    // double, so the script rounds it to two places.
    game.gamma = 1.08f;
    const struct {
        int64_t seconds;
        const char* shown;
    } cases[] = {{0, "0"}, {3725, "3725"}};
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, so any conversion to hours or minutes would
    // show; the value must come back as 3725.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        game.playTime = c.seconds;
        EXPECT_THAT(RunBody("show(getValueInt('progress.playtime'))"
                            " show(string.format('%.2f', getValueFloat('option.gamma')))"),
                    ElementsAreArray(std::vector<std::string>{c.shown, "1.08"}));
    }
}

TEST_F(Kv71GameApiTest, SaveDataValuesAreIntegersAndTheDialogIsItsTextId) {
    // Four different values, so that a name wired to the wrong query is noticed. The last call
    // checks that these names are matched with their case.
    game.saveState = 2;
    game.saveEnabled = true;
    game.replaysUsed = 7;
    game.dialog = "ID_DLG_0002";
    EXPECT_THAT(RunBody("show(getValueInt('save.state')) show(getValueInt('save.enabled'))"
                        " show(getValueInt('replay.used')) show(getValueString('dialog'))"
                        " show(getValueInt('SAVE.STATE'))"),
                ElementsAreArray(std::vector<std::string>{
                    "2", "1", "7", "ID_DLG_0002",
                    "Value 'SAVE.STATE' not known or not an integer value", "nothing"}));
    // Off and closed are ordinary answers: saving reads 0 and the dialog reads "", with no message
    // logged.
    game.saveEnabled = false;
    game.dialog.clear();
    EXPECT_THAT(RunBody("show(getValueInt('save.enabled')) show(getValueString('dialog'))"),
                ElementsAreArray(std::vector<std::string>{"0", ""}));
}

TEST_F(Kv71GameApiTest, BonusValuesReadTheKindsBestAndTheResultMenu) {
    // The best of kind 1 is a real 0, which must be returned like any other number. Kind 2 and the
    // trailing letter in '0x' are refused as unknown names, so the number has to be in range and
    // end the name.
    game.bonusBest[0] = 4500;
    game.bonusBest[1] = 0;
    game.bonusResult = 1;
    EXPECT_THAT(RunBody("show(getValueInt('bonus.best.0')) show(getValueInt('bonus.best.1'))"
                        " show(getValueInt('bonus.result.shown')) show(getValueInt('bonus.best.2'))"
                        " show(getValueInt('bonus.best.0x'))"),
                ElementsAreArray(std::vector<std::string>{
                    "4500", "0", "1", "Value 'bonus.best.2' not known or not an integer value",
                    "nothing", "Value 'bonus.best.0x' not known or not an integer value",
                    "nothing"}));
}

TEST_F(Kv71GameApiTest, SetUpWordsAreReadFromTheBattlesImage) {
    Game::BattleSetup setup;
    // Each value sits in a different part of the image: the stage in the common block, word 173 in
    // player 1's block and word 7 in player 2's.
    setup.Block.Stage = 17;
    setup.Players[0].Regulation = 13;
    setup.Players[1].ControlKind = 3;
    // WriteBattleSetup gets only a pointer and cannot grow the vector, so the image needs its full
    // size beforehand.
    game.setupImage.resize(Game::kBattleSetupBytes);
    Game::WriteBattleSetup(setup, game.setupImage.data());
    // Word 173 is the last of a player's block and 174 is the first one past it. Without that
    // check, word 174 would lead out of the block. A third player and a negative word are refused
    // too.
    EXPECT_THAT(RunBody("show(getValueInt('setup.stage')) show(getValueInt('1p.setup.173'))"
                        " show(getValueInt('2p.setup.7')) show(getValueInt('2p.setup.174'))"
                        " show(getValueInt('3p.setup.1')) show(getValueInt('1p.setup.-1'))"),
                ElementsAreArray(std::vector<std::string>{
                    "17", "13", "3",
                    "Value '2p.setup.174' not known or not an integer value", "nothing",
                    "Value '3p.setup.1' not known or not an integer value", "nothing",
                    "Value '1p.setup.-1' not known or not an integer value", "nothing"}));
}

TEST_F(Kv71GameApiTest, RememberedChoicesAreReadByPlayerCodeAndByte) {
    // Fighter 1 is "VAQ"; the record is player 2's.
    EXPECT_THAT(RunBody("show(getValueInt('2p.custom.VAQ.1')) show(getValueInt('2p.custom.VAQ.8'))"
                        " show(getValueInt('2p.custom.VAQ.0')) show(getValueInt('1p.custom.VAQ.1'))"
                        " show(getValueInt('2p.custom.XXX.1')) show(getValueInt('2p.custom.VAQ.9'))"
                        " show(getValueInt('2p.custom.VAQ.1x'))"),
                ElementsAreArray(std::vector<std::string>{
                    "3", "14", "-1",
                    "Value '1p.custom.VAQ.1' not known or not an integer value", "nothing",
                    "Value '2p.custom.XXX.1' not known or not an integer value", "nothing",
                    "Value '2p.custom.VAQ.9' not known or not an integer value", "nothing",
                    "Value '2p.custom.VAQ.1x' not known or not an integer value", "nothing"}));
}

TEST_F(Kv71GameApiTest, FighterUsesByCodeAndUnlocksByItem) {
    // Fighter 1 is "VAQ", fighter 43 the roster's last.
    EXPECT_THAT(RunBody("show(getValueInt('progress.use.VAQ')) show(getValueInt('unlock.289'))"
                        " show(getValueInt('unlock.288')) show(getValueInt('progress.use.XXX'))"
                        " show(getValueInt('unlock.')) show(getValueInt('unlock.289x'))"),
                ElementsAreArray(std::vector<std::string>{
                    "10", "1", "0",
                    "Value 'progress.use.XXX' not known or not an integer value", "nothing",
                    "Value 'unlock.' not known or not an integer value", "nothing",
                    "Value 'unlock.289x' not known or not an integer value", "nothing"}));
}

// Each name must pick the right side and field of the arcade view, first from an untouched view
// and then from one with a countdown running.
TEST_F(Kv71GameApiTest, TheArcadeValuesReadEachSidesStatusTheNoticeAndTheRun) {
    const std::string body =
        "show(getValueInt('1p.arcade.state')) show(getValueInt('2p.arcade.state'))"
        " show(getValueInt('1p.arcade.countdown')) show(getValueInt('arcade.notice'))"
        " show(getValueInt('1p.arcade.stage'))";
    ArcadeView counting;
    counting.state[0] = 2;
    counting.state[1] = 1;
    counting.countdown[0] = 540;
    // Player 2's countdown 7 and stage 9 are never expected in the results. They are there so that
    // reading the wrong side gives a wrong number instead of a matching 0.
    counting.countdown[1] = 7;
    // 0 differs from the default -1, so a notice numbered 0 is told apart from none.
    counting.notice = 0;
    counting.stage[0] = 3;
    counting.stage[1] = 9;
    const struct {
        ArcadeView view;
        std::vector<std::string> shown;
    } cases[] = {
        {ArcadeView{}, {"0", "0", "0", "-1", "0"}},
        {counting, {"2", "1", "540", "0", "3"}},
    };
    for (const auto& c : cases) {
        game.arcade = c.view;
        EXPECT_THAT(RunBody(body), ElementsAreArray(c.shown));
    }
    // Only player 1 has a stage value, so the same name for player 2 is unknown although the view
    // holds a number for it.
    EXPECT_THAT(RunBody("show(getValueInt('2p.arcade.stage'))"),
                ElementsAreArray(std::vector<std::string>{
                    "Value '2p.arcade.stage' not known or not an integer value", "nothing"}));
}

TEST_F(Kv71GameApiTest, TheSessionValuesReadTheCurrentSessionTheSearchesAndTheIcon) {
    const std::string body =
        "show(getValueInt('session.state')) show(getValueInt('session.host'))"
        " show(getValueInt('session.members')) show(getValueInt('session.searches'))"
        " show(getValueInt('neticon.shown'))";
    // The view's fields come in the order of the names in the body: state, host, members,
    // searches, icon. Members stay 1 while the host flag changes, so {8, false, 1, 3, false} must
    // read 8, 0, 1, 3, 0.
    const struct {
        SessionView view;
        std::vector<std::string> shown;
    } cases[] = {
        {SessionView{}, {"0", "0", "0", "0", "0"}},
        {SessionView{2, true, 1, 0, true}, {"2", "1", "1", "0", "1"}},
        {SessionView{8, false, 1, 3, false}, {"8", "0", "1", "3", "0"}},
    };
    for (const auto& c : cases) {
        game.session = c.view;
        EXPECT_THAT(RunBody(body), ElementsAreArray(c.shown));
    }
    // One letter short or another case is enough to make a name unknown.
    EXPECT_THAT(RunBody("show(getValueInt('session.member')) show(getValueInt('Session.State'))"),
                ElementsAreArray(std::vector<std::string>{
                    "Value 'session.member' not known or not an integer value", "nothing",
                    "Value 'Session.State' not known or not an integer value", "nothing"}));
}

TEST_F(Kv71GameApiTest, TheBootAndTheMarksAreReadAsTheyStand) {
    const std::string body =
        "show(getValueInt('boot.step')) show(getValueInt('boot.fonts'))"
        " show(getValueString('edition.call')) show(getValueInt('edition.type'))"
        " show(getValueInt('neticon.state')) show(getValueInt('neticon.y'))";
    // The default view has boot step -1, which keeps it apart from step 0 in the last case. The
    // values must be passed on unchanged, 852 included.
    const struct {
        MarksView view;
        std::vector<std::string> shown;
    } cases[] = {
        {MarksView{}, {"-1", "0", "", "0", "0", "0"}},
        {MarksView{5, 0, "", 0, 0, 0}, {"5", "0", "", "0", "0", "0"}},
        {MarksView{0, 1, "SetVRIM", 1, 4, 852}, {"0", "1", "SetVRIM", "1", "4", "852"}},
    };
    for (const auto& c : cases) {
        game.marks = c.view;
        EXPECT_THAT(RunBody(body), ElementsAreArray(c.shown));
    }
    // 'edition.call' exists, but as a string, so the integer variant refuses it with the same
    // message as a misspelt name.
    EXPECT_THAT(RunBody("show(getValueInt('edition.call')) show(getValueInt('boot.Step'))"),
                ElementsAreArray(std::vector<std::string>{
                    "Value 'edition.call' not known or not an integer value", "nothing",
                    "Value 'boot.Step' not known or not an integer value", "nothing"}));
}

// Builds a chain of two levels: the root controller runs "Game", whose child controller runs
// "Title". The names returned are those of the scenes, so the controllers' own names "root" and so
// on play no part.
TEST_F(Kv71GameApiTest, EventNamesByDepth) {
    Event::EventControllerParam rootParam{nullptr, "root"};
    Event::EventController* root = Event::EventController::Create(nullptr, -1, &rootParam);
    Event::EventControllerParam childParam{nullptr, "Game"};
    Event::EventController* child = Event::EventController::Create(nullptr, -1, &childParam);
    Event::EventCreateParam gameParam{root, 0, 0, 0, "Game"};
    FakeScene game(&gameParam);
    game.child = child;
    Event::EventCreateParam titleParam{child, 0, 0, 0, "Title"};
    FakeScene title(&titleParam);
    // Controllers whose current events are the fake scenes.
    struct Fixed final {
        // Fills slot 0 by hand so that GetCurrentEvent returns the scene without the controller
        // creating or starting one. The slot then points to an object on the test's stack, which
        // is why it has to be emptied before the controller goes.
        static void Put(Event::EventController* controller, Event::EventBase* event) {
            Event::EventSlot* slot = controller->GetSlot(0);
            slot->event = event;
            slot->inUse = 1;
            slot->state = Event::kEventRunning;
        }
    };
    Fixed::Put(root, &game);
    Fixed::Put(child, &title);
    // The local scene is also called game and hides the fixture's fake, hence this->.
    this->game.root = root;
    // The result is kept instead of asserted at once: a failing ASSERT returns from the test and
    // would skip the clean-up of the controllers below.
    const bool current = root->GetCurrentEvent() == &game && child->GetCurrentEvent() == &title;
    if (current) {
        // Depth 0 gives "Game" and depth 1 "Title". A depth past the end, such as 7, stops at the
        // deepest scene, and so do -1, a missing argument and a text.
        EXPECT_THAT(RunBody("show(getEvent(0)) show(getEvent()) show(getEvent(1))"
                            " show(getEvent(7)) show(getEvent(-1)) show(getEvent('deep'))"
                            " show(getValue('topevent')) show(getValue('event'))"),
                    ElementsAreArray(std::vector<std::string>{"Game", "Title", "Title", "Title",
                                                              "Title", "Title", "Title", "Title"}));
    }
    // Without a root there is no scene to name, so the query logs its line and returns "".
    this->game.root = nullptr;
    EXPECT_THAT(RunBody("show(getEvent())"),
                ElementsAreArray(
                    std::vector<std::string>{"Cannot get event name - invalid current event", ""}));
    for (Event::EventController* c : {root, child}) {
        // The slot is emptied before Release so that the controller no longer refers to a scene it
        // did not create.
        Event::EventSlot* slot = c->GetSlot(0);
        *slot = Event::EventSlot{};
        c->Release();
    }
    ASSERT_TRUE(current) << "the controllers did not take the fake scenes as current";
}

// An action-script file with the name table the compiler writes at header byte 28.
std::vector<uint8_t> ActionFileWithNames() {
    // The layout leaves no overlap: three 4-byte action offsets at 32 to 43, three name offsets at
    // 44 to 55, then the actions and the texts. All offsets count from the start of the file, and
    // 0 means "none".
    std::vector<uint8_t> bytes(96, 0);
    auto put16 = [&](size_t at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); };
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
    put16(12, 3);   // three actions
    put32(20, 32);  // action table
    put32(28, 44);  // name table
    put32(32, 60);  // action 0
    // Action 1 is missing although it has the name "WALK" below, so the lookup must check the
    // action before its name.
    put32(36, 0);   // action 1 missing
    put32(40, 64);  // action 2
    put32(44, 70);  // name of action 0
    put32(48, 76);  // name of action 1
    put32(52, 0);   // action 2 has no name
    // The lengths include the ending zero: "STAND" takes bytes 70 to 75 and "WALK" follows at 76.
    std::memcpy(bytes.data() + 70, "STAND", 6);
    std::memcpy(bytes.data() + 76, "WALK", 5);
    return bytes;
}

TEST(ActionNameTest, NamesComeFromTheNameTableOrAreUnknown) {
    const std::vector<uint8_t> file = ActionFileWithNames();
    struct Case {
        int32_t index;
        const char* name;
    };
    // Index 1 has a name but no action, and index 2 an action but no name. 3 equals the count, so
    // it is the first index past the table, and -1 lies before it.
    const Case cases[] = {
        {0, "STAND"}, {1, "Unknown"}, {2, "Unknown"}, {3, "Unknown"}, {-1, "Unknown"}};
    for (const Case& c : cases)
        EXPECT_EQ(ActionNameFromFile(file.data(), file.size(), c.index), c.name) << c.index;
    EXPECT_EQ(ActionNameFromFile(nullptr, 0, 0), "Unknown");
    // A name table outside the file, or a name without its end inside it.
    std::vector<uint8_t> outside = file;
    // 4000 is far beyond the 96 bytes, so the offset has to be compared with the file size before
    // it is followed.
    const uint32_t far = 4000;
    std::memcpy(outside.data() + 28, &far, 4);
    EXPECT_EQ(ActionNameFromFile(outside.data(), outside.size(), 0), "Unknown");
    std::vector<uint8_t> unended = file;
    // Bytes 70 to 72 remain, "STA" without an ending zero. The search for the end must stop at the
    // file size, and a partial name is not returned.
    unended.resize(73);  // cuts "STAND" short
    EXPECT_EQ(ActionNameFromFile(unended.data(), unended.size(), 0), "Unknown");
}

// The action compiler writes the names given in the source, so the harness can name actions of
// compiled fighters.
TEST(ActionNameTest, CompiledActionsCarryTheirNames) {
    // The second number is the action's index within the group given by the first. Index 1 is left
    // out and index 2 has no name, which gives both kinds of gap. SHOT has index 0 in another
    // group and must not replace STAND.
    const char* source =
        "action 0 0 STAND\n  length 10\nend\n"
        "action 0 2\n  length 10\nend\n"
        "action 0 3 FRONTDASH\n  length 10\nend\n"
        "action 1 0 SHOT\n  length 10\nend\n";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(Game::Battle::Action::CompileActionSource(source, &bytes, &error)) << error;
    Game::Battle::Action::ActionFile file;
    // The regular reader must accept the file as well, so the name table does not upset the rest
    // of the format.
    ASSERT_TRUE(Game::Battle::Action::ActionFile::Open(bytes.data(), bytes.size(), &file, &error))
        << error;
    EXPECT_EQ(ActionNameFromFile(bytes.data(), bytes.size(), 0), "STAND");
    EXPECT_EQ(ActionNameFromFile(bytes.data(), bytes.size(), 1), "Unknown");  // no action
    EXPECT_EQ(ActionNameFromFile(bytes.data(), bytes.size(), 2), "Unknown");  // no name
    EXPECT_EQ(ActionNameFromFile(bytes.data(), bytes.size(), 3), "FRONTDASH");
    EXPECT_EQ(ActionNameFromFile(bytes.data(), bytes.size(), 4), "Unknown");  // past the count

    // Without any name the table's offset stays 0.
    ASSERT_TRUE(
        Game::Battle::Action::CompileActionSource("action 0 0\n  length 1\nend\n", &bytes, &error));
    // Starts at 1 so that the expected 0 can only come from the file's header.
    uint32_t offset = 1;
    std::memcpy(&offset, bytes.data() + 28, 4);
    EXPECT_EQ(offset, 0u);
}

TEST(FixedToFloatTest, LowHalfIsTheFractionAndHighHalfIsSigned) {
    // 0x18000 is 98304, and 98304 / 65536 = 1.5.
    EXPECT_FLOAT_EQ(FixedToFloat(0x00018000), 1.5f);
    // As a signed number this is -32768, which gives -0.5. Seen in halves, the high one is -1 and
    // the low one adds 0.5, so the fraction counts upwards for negative values too.
    EXPECT_FLOAT_EQ(FixedToFloat(static_cast<int32_t>(0xFFFF8000u)), -0.5f);
    EXPECT_FLOAT_EQ(FixedToFloat(0), 0.0f);
}

}  // namespace
}  // namespace Prelk::Yorn::Test

// The `Util` library: the scripted random numbers (with hostile bounds), the final battle and its
// warning, the event flags, the round counters and the questions about the battle (the music's
// volume without music, fighter codes in a sample battle).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/world/stage/stage_battle_host.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_util_rules.h"
#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

TEST(UtilLibraryTest, ScriptRandomNumbersKeepTheirBoundsWhateverTheArguments) {
    // The raw word's 24 bits: 0x123456 = 1193046, even.
    const uint32_t raw = 0x12345678u;
    // The upper 24 bits, that is the word shifted right by 8. It is held in 64 bits so that the
    // expected sums below can't overflow.
    const int64_t r = 0x123456;
    struct Case {
        const char* name;
        int32_t count;
        int32_t a;
        int32_t b;
        int64_t result;
    };
    // With a maximum the answer is r % (max + 1): 1193046 % 11 = 8. With two bounds it is min + r
    // % (max - min + 1), so 5 and 2 divide by -2, and 1 and 0 would divide by 0, where the rule
    // must return the minimum. The last two rows have spans of 2^31 and 2^32, which don't fit in
    // 32 signed bits.
    const Case cases[] = {
        {"max 0", 1, 0, 0, 0},
        {"negative max", 1, -5, 0, 0},
        {"max 10", 1, 10, 0, r % 11},
        {"min 3 max 3", 2, 3, 3, 3},
        {"min 5 max 2: 5 plus the remainder over -2", 2, 5, 2, 5 + r % -2},
        {"span 0", 2, 1, 0, 1},
        {"three arguments: the raw 24 bits", 3, 1, 2, r},
        {"none", 0, 0, 0, r},
        {"largest max", 1, INT32_MAX, 0, r},
        {"widest span", 2, INT32_MIN, INT32_MAX, int64_t{INT32_MIN} + r},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptRandom(raw, c.count, c.a, c.b), c.result) << c.name;
    // Here the 24 bits are 1, which is odd, so the answer is 5 + 1 % -2 = 6; the even word above
    // gives 5.
    EXPECT_EQ(ScriptRandom(0x00000100u, 2, 5, 2), 6);
    // The 24 bits must be taken as unsigned. 0xFFFFFFFF gives 0xFFFFFF, which is odd, so 6; taken
    // as a signed -1 the remainder would be -1 and the answer 4.
    for (uint32_t word : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        const int64_t v = ScriptRandom(word, 2, 5, 2);
        EXPECT_TRUE(v == 5 || v == 6);
    }
}

TEST(UtilLibraryTest, HugeAndNaNBoundsReachTheRuleSaturated) {
    LuaRunner lua;
    // Whatever the generator gives, each answer lies in its range.
    struct Case {
        const char* call;
        double low;
        double high;
    };
    // NaN arrives as 0 and huge values as the nearest int32_t limit, so -1e30 is a negative
    // maximum and gives 0. The widest range allows one step beyond 24 bits because floats of that
    // size lie 128 apart: -2147483648 + 16777215 rounds to -2130706432.
    const Case cases[] = {
        {"Util.GetRandom(0/0)", 0, 0},
        {"Util.GetRandom(-1e30)", 0, 0},
        {"Util.GetRandom(1e30)", 0, 16777215},
        {"Util.GetRandom(-1e30, 1e30)", -2147483648.0, -2147483648.0 + 16777216},
        {"Util.GetRandom(0/0, 2)", 0, 2},
        {"Util.GetRandom(1, 2, 3)", 0, 16777215},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) {
            // Eval prints six significant digits, so large answers come back rounded: 16777215
            // reads as 16777200.
            const std::string text = lua.Eval(c.call);
            // An answer of nil or an error text makes std::stod throw, which fails the test.
            const double v = std::stod(text);
            EXPECT_GE(v, c.low) << c.call;
            EXPECT_LE(v, c.high) << c.call;
            EXPECT_EQ(v, std::floor(v)) << c.call;
        }
    }
    const double f = std::stod(lua.Eval("Util.GetFltRandom()"));
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
}

// A host whose fighters and vitality a test sets.
class FakeHost final : public IBattleHost {
public:
    int32_t GetVitality(int32_t side) const override { return vitality[side]; }
    // With a fixed maximum of 1000, a fifth is 200 and half is 500, the limits the cases below
    // probe from both sides.
    int32_t GetMaxVitality(int32_t) const override { return 1000; }
    // A 16.16 ratio, rounded down: 200 gives 13107 and 500 gives 32768.
    int32_t GetVitalityRatio(int32_t side) const override { return vitality[side] * 65536 / 1000; }
    int32_t GetFighterIndex(int32_t side) const override { return fighter[side]; }
    int32_t vitality[2] = {1000, 1000};
    int32_t fighter[2] = {0, 0};
};

TEST(UtilLibraryTest, TheWarningWantsTheFinalBossNearDefeatAndAHealthyPlayer) {
    struct Case {
        const char* name;
        int32_t variant;
        int32_t computerKind;
        int32_t flow;
        int32_t bossFighter;
        int32_t bossVitality;
        int32_t playerVitality;
        bool warning;
    };
    // Both limits are inclusive: 200 for the boss and 500 for the player still warn, 201 and 499
    // do not. Each later row breaks just one condition, so a failure points at the test that went
    // wrong.
    const Case cases[] = {
        {"boss at a fifth", 2, kControlComputer, 2, 16, 200, 500, true},
        {"boss above a fifth", 2, kControlComputer, 2, 16, 201, 500, false},
        {"player below half", 2, kControlComputer, 2, 16, 100, 499, false},
        {"another fighter", 2, kControlComputer, 2, 15, 100, 1000, false},
        {"not against the computer", 1, kControlComputer, 2, 16, 100, 1000, false},
        {"no computer player", 2, kControlLocal, 2, 16, 100, 1000, false},
        {"during the introduction", 2, kControlComputer, 0, 16, 100, 1000, false},
        {"during the first round call", 2, kControlComputer, 10, 16, 100, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BattleSetup setup = MakeDefaultBattleSetup();
        setup.Block.Rule.Variant = c.variant;
        // Player 0 stays local, so the computer can only be found on side 1, where the boss is
        // placed.
        setup.Players[0].ControlKind = kControlLocal;
        setup.Players[1].ControlKind = c.computerKind;
        setup.Players[1].Fighter = c.bossFighter;
        FakeHost host;
        // The fighter is set in both the set-up and the host, so the case holds whichever of them
        // the rule reads.
        host.fighter[1] = c.bossFighter;
        host.vitality[1] = c.bossVitality;
        host.vitality[0] = c.playerVitality;
        EXPECT_EQ(IsFinalBossWarning(setup, c.flow, 2, true, host), c.warning);
        // The final battle is the same battle without the flow and vitality tests.
        const bool finalBattle =
            c.variant == 2 && c.computerKind == kControlComputer && c.bossFighter == 16;
        EXPECT_EQ(IsFinalBattle(setup), finalBattle);
    }
}

TEST(UtilLibraryTest, EventFlagsCountersAndRoundsReadTheStageUnit) {
    LuaRunner lua;
    // These two checks must run before the stage is made, as they cover the answers without a
    // stage unit: nil for the counters, but false and 0 for the flags and the combo.
    EXPECT_EQ(lua.Eval("Util.GetFrame(), Util.GetRoundFrame(), Util.GetRoundCount()"),
              "nil nil nil");
    EXPECT_EQ(lua.Eval("Util.CheckUserEvent(0), Util.CheckCombo()"), "false 0");
    StandaloneStage stage;
    EXPECT_EQ(lua.Eval("Util.GetRoundCount()"), "-1") << "before the first round starts";
    // 31 is the highest flag that holds, while 32 and -1 must be ignored without an error. The
    // last call passes the number 1 to show that it counts as true.
    ASSERT_EQ(lua.Run("Util.SetUserEvent(31, true) Util.SetUserEvent(32, true)"
                      "Util.SetUserEvent(-1, true) Util.SetUserEvent(5, 1)"),
              "");
    EXPECT_EQ(lua.Eval("Util.CheckUserEvent(31), Util.CheckUserEvent(32),"
                       "Util.CheckUserEvent(-1), Util.CheckUserEvent(5)"),
              "true false false true");
    ASSERT_EQ(lua.Run("Util.SetUserEvent(5, false)"), "");
    EXPECT_EQ(lua.Eval("Util.CheckUserEvent(5)"), "false");
    stage->SetComboCount(4);
    EXPECT_EQ(lua.Eval("Util.CheckCombo()"), "4");
    stage->UpdateForTesting();
    stage->UpdateForTesting();
    // The message restarts the round's count but not the battle's: two updates before it and one
    // after give battle frame 3 and round frame 1.
    stage->Receive(FlowMessage(14));
    stage->UpdateForTesting();
    EXPECT_EQ(lua.Eval("Util.GetFrame(), Util.GetRoundFrame()"), "3 1");
    // The round-final answer is a number: 0 is a true value to a script.
    EXPECT_EQ(lua.Eval("Util.CheckRoundFinal(), Util.CheckRoundFinal() and true"), "0 true");
    EXPECT_EQ(lua.Eval("Util.GetCollaboType()"), "0");
}

// A sample battle without music: its sound unit has no music player, whose two faders read
// -1 each, so the volume is their product 1. Fighter codes compare with the players' fighters;
// a code that names no fighter is never either player's.
class UtilLibraryBattleTest : public Battle::Testing::SampleBattleTest {};

TEST_F(UtilLibraryBattleTest, TheMusicVolumeAndFighterCodesReadTheBattle) {
    // The two players get different fighters, so a code that fits one side must fail on the other.
    request_ = Battle::Testing::MakeSampleVersusRequest(0, 1, 5);
    ASSERT_NE(request_, nullptr);
    request_->SetBgmId(-1);
    request_->RequestAll();
    StartLoaded();
    LuaRunner lua;
    EXPECT_EQ(lua.Eval("Util.GetBgmVolume()"), "1");
    // The codes come from the table, so the test doesn't depend on how they are spelled.
    const std::string first = GetFighterCode(0);
    const std::string second = GetFighterCode(1);
    // Each text is pasted into the call as Lua source, which is why the codes carry their own
    // quotes and `nil, 1` passes two arguments.
    const struct {
        std::string arguments;
        const char* answer;
    } cases[] = {
        {"'" + first + "'", "true"},
        {"'" + first + "', 0", "true"},
        {"'" + first + "', 1", "false"},
        {"'" + second + "', 1", "true"},
        {"'" + second + "', 5", "true"},  // any other side: either player
        {"'ZZZ'", "false"},
        {"'ZZZ', 0", "false"},
        {"''", "false"},
        {"nil, 1", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(lua.Eval("Util.CheckCharacter(" + c.arguments + ")"), c.answer);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

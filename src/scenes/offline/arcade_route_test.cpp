/*
 * Exercises the arcade run: CreateRoute builds a list of stages, FillStage turns the current one
 * into a StageRecord, and RunState walks along the list. Advance files a result in RunProgress and
 * fills the next stage until the run is finished, and that progress in turn bars won opponents and
 * stages and decides the sub-boss. Tests of one rule fill a TestRoute of hand-made stages, while
 * tests of a run play a route from CreateRoute. Random draws come from one shared generator, so a
 * test that compares draws seeds it first, and edition switches come from option data the fixture
 * installs and removes.
 */
#include "scenes/offline/arcade_route.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// The first fighter the tables give that property; the tests pick their fighters this way so
// that they say what they need of the fighter instead of a number.
int32_t FirstFighter(const std::function<bool(int32_t)>& wanted) {
    // Searches upward from 0, so the lowest matching index wins and the result is the same on each
    // run.
    for (int32_t f = 0; f < Game::kFighterCount; ++f)
        if (wanted(f)) return f;
    // -1 means that no fighter matches. Tests check for it with ASSERT_GE before they use the
    // value as a fighter index.
    return -1;
}
int32_t FighterWithTwoRivals() {
    return FirstFighter([](int32_t f) { return Game::HasRival(f) && Game::HasSecondRival(f); });
}
int32_t FighterWithOneRival() {
    return FirstFighter([](int32_t f) { return Game::HasRival(f) && !Game::HasSecondRival(f); });
}
// Every fighter of the table has a rival; an index past the table has none.
int32_t FighterWithoutRival() {
    const int32_t found = FirstFighter([](int32_t f) { return !Game::HasRival(f); });
    return found >= 0 ? found : Game::kFighterCount;
}

// The lambda given to SetRootOptionDataSource captures nothing, so it finds the options of the
// running test through this static pointer. It returns a reference so that the fixture can both
// set and clear it.
Game::OptionData*& InstalledOptions() {
    static Game::OptionData* options = nullptr;
    return options;
}

// Seeds the shared generator (and puts its old seed back) and can install root options with
// chosen edition switches; without them every edition counts as on.
class ArcadeRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        keptSeed_ = Eva::EmRandom::GetInstance().GetSeed();
        Seed(12345);
    }
    // options_ dies with the fixture object, so the global source has to go first. Left in place,
    // it would hand a dangling pointer to whatever asks for the options in the next test.
    void TearDown() override {
        Game::SetRootOptionDataSource(nullptr);
        InstalledOptions() = nullptr;
        Eva::EmRandom::GetInstance().SetSeed(keptSeed_);
    }
    static void Seed(uint32_t seed) { Eva::EmRandom::GetInstance().SetSeed(seed); }

    // The ASSERT macros leave only this helper, not the test that called it. Tests with several
    // cases call it again on the same options_, so CreateSettings has to return 1 on repeated
    // calls too.
    void InstallEditions(bool previous, bool latest) {
        ASSERT_EQ(options_.CreateSettings(), 1);
        Game::OptionDLC2Setting flags;
        // The bits mean "off", so a zero byte leaves both editions on and each false argument sets
        // one bit.
        uint8_t byte = 0;
        if (!previous) byte |= Game::OptionDLC2Setting::kPreviousEditionOff;
        if (!latest) byte |= Game::OptionDLC2Setting::kLatestEditionOff;
        flags.SetFlagByte(byte);
        ASSERT_EQ(options_.SetEditionFlags(flags), 1);
        InstalledOptions() = &options_;
        Game::SetRootOptionDataSource([] { return InstalledOptions(); });
    }

    Game::OptionData options_;
    uint32_t keptSeed_ = 0;
};

// A route of hand-made stages, to try one rule at a time.
class TestRoute : public Route {
public:
    // The base constructor takes only the fighter, so the stage list is put straight into the
    // inherited stages_. Nothing of the default layout or its masks comes along.
    TestRoute(int32_t fighter, std::vector<RouteStage> stages) : Route(fighter) {
        stages_ = std::move(stages);
    }
};

// The presets keep the defaults of RouteStage. A zero mask leaves nothing to draw from, which is
// fine as long as the flags ask for no random opponent or stage.
RouteStage Stage(int32_t kind, uint32_t flags, uint64_t opponents = 0, uint32_t stages = 0) {
    RouteStage stage;
    stage.kind = kind;
    stage.flags = flags;
    stage.opponentMask = opponents;
    stage.stageMask = stages;
    return stage;
}

// With counter 57 at 0 the sub-boss level is 0, so a run won with these figures ends at the final
// boss.
const RunStatistics kNoStatistics = {};

// The downcast from IRoute is unchecked. It holds because the routes passed in come from
// CreateRoute(0, ...), whose objects are Routes; another IRoute implementation here would be
// undefined behaviour.
std::vector<int32_t> Kinds(const IRoute& route) {
    std::vector<int32_t> kinds;
    for (const RouteStage& stage : static_cast<const Route&>(route).GetStages())
        kinds.push_back(stage.kind);
    return kinds;
}

TEST_F(ArcadeRouteTest, FreshRecordsAndAFreshRun) {
    // A lone StageRecord starts with non-zero defaults such as -1 wins and second colour 1, while
    // the record inside RunProgress starts zeroed. Code that tells "no stage yet" by these values
    // has to know which of the two it holds.
    const StageRecord fresh;
    EXPECT_EQ(fresh.winsSoFar, -1);
    EXPECT_EQ(fresh.reserved, 3);
    EXPECT_EQ(fresh.altColor, 1);
    EXPECT_EQ(fresh.slot, -1);
    EXPECT_EQ(fresh.kind, 0);
    EXPECT_EQ(fresh.opponent, 0);
    EXPECT_EQ(fresh.humanPairing, 0);
    // The run's last stage starts all zero; nothing is remembered.
    const RunProgress progress;
    EXPECT_EQ(progress.last.record.winsSoFar, 0);
    EXPECT_EQ(progress.last.record.reserved, 0);
    EXPECT_EQ(progress.last.record.altColor, 0);
    EXPECT_EQ(progress.last.record.slot, 0);
    EXPECT_EQ(progress.last.resultKind, kResultNone);
    EXPECT_EQ(progress.rememberedSubBoss, -1);
    EXPECT_EQ(progress.wins, 0);
    EXPECT_EQ(progress.losses, 0);

    const RunState run(CreateRoute(0, 3, 1));
    // The constructor has already filled the first stage, so winsSoFar is 0 here and no longer the
    // record's default of -1.
    EXPECT_EQ(run.fresh, 1);
    EXPECT_EQ(run.replaced, 0);
    EXPECT_EQ(run.finished, 0);
    EXPECT_EQ(run.rivalChoice, 0);
    EXPECT_EQ(run.current.kind, kStageNormal);
    EXPECT_EQ(run.current.nextKind, kStageNormal);
    EXPECT_EQ(run.current.winsSoFar, 0);
    EXPECT_EQ(run.current.reserved, -1);  // from the presets
}

TEST_F(ArcadeRouteTest, TheRouteTextsParseToTheirMasks) {
    const RouteMasks& masks = GetRouteMasks();
    EXPECT_EQ(masks.normalFlags, 0x7fdc2u);
    // The bonus words are the normal word with one bit added: 0x2000000 (bit 25) for the first
    // bonus stage and 0x4000000 (bit 26) for the second.
    EXPECT_EQ(masks.firstBonusFlags, 0x207fdc2u);
    EXPECT_EQ(masks.secondBonusFlags, 0x407fdc2u);
    const uint64_t all = Game::kAllFightersMask;
    const uint64_t bosses =
        (uint64_t{0x7} << 16) | (uint64_t{1} << 37) | (uint64_t{1} << 38);  // 16-18, 37, 38
    EXPECT_EQ(masks.laterOpponents, all & ~bosses);
    EXPECT_EQ(masks.firstOpponents, all & ~bosses & ~(uint64_t{0xF} << 8));  // and 8-11
    // Removes stage 0 and, with 3u << 22, stages 22 and 23. Those two are the bonus stages, so a
    // normal battle can't land on them.
    EXPECT_EQ(masks.stages, Game::kAllStagesMask & ~1u & ~(3u << 22));
}

// Reading the kinds: 0 is a normal battle, 1 the rival, 2 the final boss, 3 the sub-boss and 4 a
// bonus stage. Dropping the two bonus stages shortens the list from eleven to nine, but both forms
// keep seven battles ahead of the final boss.
TEST_F(ArcadeRouteTest, TheDefaultRouteHasElevenStagesOrNineWithoutBonusStages) {
    const int32_t rival = FighterWithOneRival();
    const int32_t lonely = FighterWithoutRival();
    ASSERT_GE(rival, 0);
    ASSERT_GE(lonely, 0);
    const struct {
        int32_t fighter;
        int32_t withBonus;
        std::vector<int32_t> kinds;
    } cases[] = {
        {rival, 1, {0, 0, 0, 4, 0, 0, 4, 0, 1, 2, 3}},
        {rival, 0, {0, 0, 0, 0, 0, 0, 1, 2, 3}},
        // Any non-zero bonus word counts as on.
        {rival, -7, {0, 0, 0, 4, 0, 0, 4, 0, 1, 2, 3}},
        // Without a rival the ninth stage is one more normal battle.
        {lonely, 1, {0, 0, 0, 4, 0, 0, 4, 0, 0, 2, 3}},
        {lonely, 0, {0, 0, 0, 0, 0, 0, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<IRoute> route = CreateRoute(0, c.fighter, c.withBonus);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(Kinds(*route), c.kinds) << c.fighter << " bonus " << c.withBonus;
    }
    // Route number 1 gives null instead of falling back to the default route. A RunState built on
    // a null route counts as finished from the start.
    EXPECT_EQ(CreateRoute(1, rival, 1), nullptr);
    // Each call gives a route of its own: preparing one run never changes another's stages.
    EXPECT_NE(CreateRoute(0, rival, 1), CreateRoute(0, rival, 1));
}

TEST_F(ArcadeRouteTest, TheBonusStagesCarryTheirFlags) {
    const std::shared_ptr<IRoute> route = CreateRoute(0, 0, 1);
    const std::vector<RouteStage>& stages = static_cast<const Route&>(*route).GetStages();
    ASSERT_EQ(stages.size(), 11u);
    EXPECT_EQ(stages[3].flags, 0x207fdc2u);
    EXPECT_EQ(stages[6].flags, 0x407fdc2u);
    // The rival and boss entries carry the same flag word as the normal battles, so it is the
    // kind, not the flags, that keeps their opponent from being drawn.
    for (int i : {0, 1, 2, 4, 5, 7, 8, 9, 10}) EXPECT_EQ(stages[i].flags, 0x7fdc2u) << i;
    EXPECT_EQ(stages[0].opponentMask, GetRouteMasks().firstOpponents);
    EXPECT_EQ(stages[4].opponentMask, GetRouteMasks().laterOpponents);
    EXPECT_EQ(stages[9].opponentMask, 0u);  // the bosses draw nothing
}

// Every normal stage of a whole won run stays inside its pool: the route's masks less the
// player's fighter, its rivals and their stages, the bosses and their stages, the bonus stages
// and everything won before in this run.
TEST_F(ArcadeRouteTest, NormalStagesDrawFromWhatTheRunHasLeft) {
    const RouteMasks& masks = GetRouteMasks();
    const int32_t fighters[] = {
        FighterWithTwoRivals(), FighterWithOneRival(), FighterWithoutRival(), 16, 17, 37, 43};
    for (const int32_t fighter : fighters) {
        ASSERT_GE(fighter, 0);
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            Seed(seed * 7919);
            RunState run(CreateRoute(0, fighter, 1));
            std::set<int32_t> wonOpponents, wonStages, slots;
            // Counts every stage passed, bonus stages included, so it equals the index in the
            // route. Stages 0 to 2 draw from the first pool; the fourth entry is a bonus stage,
            // and later normal battles use the wider pool.
            int32_t number = 0;
            while (!run.finished) {
                // This is a reference into the run, so after Advance it shows the next stage.
                // Everything about the current stage has to be checked and noted before that call.
                const StageRecord& record = run.current;
                EXPECT_NE(record.altColor, record.color);
                if (record.kind == kStageNormal) {
                    const uint64_t pool = number < 3 ? masks.firstOpponents : masks.laterOpponents;
                    const int32_t opponent = record.opponent;
                    // Has to be an ASSERT: the value becomes a shift count below, and shifting by
                    // a negative count is undefined.
                    ASSERT_GE(opponent, 0);
                    EXPECT_TRUE((pool >> opponent) & 1) << fighter << ":" << opponent;
                    EXPECT_NE(opponent, fighter);
                    EXPECT_NE(opponent, Game::GetRivalFighter(fighter, 0));
                    EXPECT_NE(opponent, Game::GetRivalFighter(fighter, 1));
                    EXPECT_TRUE(opponent != 16 && opponent != 17 && opponent != 18);
                    EXPECT_EQ(wonOpponents.count(opponent), 0u) << opponent;
                    const int32_t stage = record.stage;
                    ASSERT_GE(stage, 0);
                    EXPECT_TRUE((masks.stages >> stage) & 1) << stage;
                    EXPECT_NE(stage, Game::GetRivalStage(fighter, 0));
                    EXPECT_NE(stage, Game::GetRivalStage(fighter, 1));
                    // masks.stages takes out only 0, 22 and 23, so the rest of this list has to be
                    // kept out when the stage is drawn. Stage 21 belongs to the final boss and 19
                    // to the sub-boss.
                    for (int32_t banned : {12, 19, 21, 22, 23}) EXPECT_NE(stage, banned);
                    EXPECT_EQ(wonStages.count(stage), 0u) << stage;
                    EXPECT_EQ(record.music, Game::StageToBgmId(stage));
                    // The pairings of a default normal battle follow from the two fighters alone,
                    // so they can be looked up again here without replaying any draw.
                    EXPECT_EQ(record.humanPairing, Game::GetPairingId(fighter, opponent, 0, 0));
                    EXPECT_EQ(record.cpuPairing, Game::GetOwnPairingId(fighter, opponent, 0));
                    EXPECT_GE(record.version, 0);
                    EXPECT_LT(record.version, 3);
                    wonOpponents.insert(opponent);
                    wonStages.insert(stage);
                }
                run.Advance({kResultWon, 0}, kNoStatistics);
                ++number;
            }
            // No statistics, no sub-boss: the run ended with the final boss.
            EXPECT_EQ(number, 10) << fighter;
        }
    }
}

TEST_F(ArcadeRouteTest, TheLastStageSaysSoAndTheNextOneIsNotFilled) {
    // The two entries have no random flags and no masks, so only the position in the route decides
    // what is checked here.
    TestRoute route(3, {Stage(kStageBonus, 0), Stage(kStageFinalBoss, 0)});
    RunProgress progress;
    StageRecord record;
    ASSERT_TRUE(route.FillStage(progress, &record));
    EXPECT_EQ(record.kind, kStageBonus);
    EXPECT_EQ(record.nextKind, kStageFinalBoss);
    EXPECT_EQ(record.isLast, 0);
    // FillStage picks the stage by the progress, not by a counter of its own. Without this Record
    // of a win, the next call would fill the bonus stage again.
    progress.Record(record, {kResultWon, 0}, kNoStatistics);
    ASSERT_TRUE(route.FillStage(progress, &record));
    EXPECT_EQ(record.kind, kStageFinalBoss);
    EXPECT_EQ(record.nextKind, kStageNone);
    EXPECT_EQ(record.isLast, 1);
    progress.Record(record, {kResultWon, 0}, kNoStatistics);
    StageRecord untouched = record;
    // 99 is a marker: if FillStage wrote anything before finding out that no stage is left, the
    // marker or the kind would change. On false the caller's record has to stay whole.
    untouched.costume = 99;
    EXPECT_FALSE(route.FillStage(progress, &untouched));
    EXPECT_EQ(untouched.costume, 99);
    EXPECT_EQ(untouched.kind, kStageFinalBoss);
}

TEST_F(ArcadeRouteTest, BeyondTheLastStageTheRunIsFinished) {
    RunState run(std::make_shared<TestRoute>(3, std::vector<RouteStage>{Stage(kStageBonus, 0)}));
    EXPECT_EQ(run.finished, 0);
    // The win on the only stage leaves nothing to fill, so the run is marked finished and current
    // keeps the last stage. A further Advance has to be harmless as well.
    run.Advance({kResultWon, 0}, kNoStatistics);
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.current.kind, kStageBonus);  // left as it was
    run.Advance({kResultWon, 0}, kNoStatistics);
    EXPECT_EQ(run.finished, 1);
    RunState none(nullptr);
    EXPECT_EQ(none.finished, 1);
}

// When both colours are equal the second one gives way: it becomes 0, or 1 if the first is 0. So
// 5/5 gives 5/0 and 0/0 gives 0/1, while 4/7 is left alone.
TEST_F(ArcadeRouteTest, PresetsFillTheByteFieldsAndTheSecondColourDiffers) {
    const struct {
        int8_t color, altColor;
        int8_t expectedAlt;
    } cases[] = {{0, 0, 1}, {5, 5, 0}, {1, 1, 0}, {4, 7, 7}};
    for (const auto& c : cases) {
        RouteStage stage = Stage(kStageNormal, 0);
        // The presets go by position: reserved, stage, music, opponent, costume, colour, second
        // colour, value10, version, CPU pairing, human pairing, slot. The CPU pairing (44) comes
        // before the human one (45), the reverse of the order in which random pairings are drawn.
        stage.presets = {9, 2, 40, 5, 3, c.color, c.altColor, 7, 1, 44, 45, 4};
        TestRoute route(0, {stage});
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_EQ(record.reserved, 9);
        EXPECT_EQ(record.stage, 2);
        EXPECT_EQ(record.music, 40);
        EXPECT_EQ(record.opponent, 5);
        EXPECT_EQ(record.costume, 3);
        EXPECT_EQ(record.color, c.color);
        EXPECT_EQ(record.altColor, c.expectedAlt);
        EXPECT_EQ(record.value10, 7);
        EXPECT_EQ(record.version, 1);
        EXPECT_EQ(record.cpuPairing, 44);
        EXPECT_EQ(record.humanPairing, 45);
        EXPECT_EQ(record.slot, 4);
    }
    // Only the low byte of a preset counts.
    RouteStage wide = Stage(kStageNormal, 0);
    // 0x105 is 261; cut to its low byte it leaves 5, which is the stage expected below.
    wide.presets[1] = 0x105;
    TestRoute route(0, {wide});
    StageRecord record;
    ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
    EXPECT_EQ(record.stage, 5);
}

// The two colours are separate draws and can come out equal. The rule that moves the second colour
// has to run after the draws as well as for presets, and many seeds make such a clash likely to
// turn up.
TEST_F(ArcadeRouteTest, RandomColoursNeverLeaveBothColoursEqual) {
    TestRoute route(0, {Stage(kStageNormal, kFlagRandomColors)});
    for (uint32_t seed = 0; seed < 300; ++seed) {
        Seed(seed);
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_NE(record.altColor, record.color) << seed;
    }
}

// The random fields of a normal stage are drawn in a fixed order: a second generator with the
// same seed, drawing in that order, gives the same record.
TEST_F(ArcadeRouteTest, NormalStagesDrawInTheirOrder) {
    const uint32_t every = kFlagRandomStage | kFlagRandomMusic | kFlagRandomOpponent |
                           kFlagRandomCostume | kFlagRandomColors | kFlagRandomValue10 |
                           kFlagRandomPairing | kFlagRandomVersion | kFlagUnusedSlot;
    const uint64_t opponents = Game::kAllFightersMask;
    const uint32_t stages = Game::kAllStagesMask;
    const struct {
        // In the second case the music follows from the stage, so no number is drawn for it and
        // every later draw moves up by one. Drawing it anyway and throwing it away would change
        // all the fields that follow.
        uint32_t flags;
        bool stageMusic;
    } cases[] = {{every, false}, {every | kFlagStageMusic, true}};
    for (const auto& c : cases) {
        for (uint32_t seed : {1u, 77u, 4242u}) {
            TestRoute route(2, {Stage(kStageNormal, c.flags, opponents, stages)});
            Seed(seed);
            StageRecord record;
            ASSERT_TRUE(route.FillStage(RunProgress{}, &record));

            // Winds the generator back to where FillStage started. The calls below have to stay in
            // this order, since swapping two of them hands each the other's number.
            Seed(seed);
            Eva::EmRandom& random = Eva::EmRandom::GetInstance();
            // GetRandomStage takes the mask through a pointer to non-const, so it needs a variable
            // of its own instead of the constant.
            uint32_t stageMask = stages;
            const int32_t stage = Game::GetRandomStage(&stageMask);
            const int32_t music = c.stageMusic ? Game::StageToBgmId(stage) : random.NextBelow(125);
            const int32_t opponent = Game::GetRandomFighter(opponents, 1, 1);
            const int32_t costume = Game::GetRandomCostume(opponent);
            const int32_t color = Game::GetRandomColor(opponent);
            int32_t altColor = Game::GetRandomColor(opponent);
            const int32_t value10 = random.NextBelow(10);
            // The human pairing is drawn before the CPU one. The two calls look the same, so only
            // their order tells which number belongs to which side.
            const int32_t human = Game::SelectPairingId(-1);
            const int32_t cpu = Game::SelectPairingId(-1);
            const int32_t version = random.NextBelow(3);
            const int32_t slot = random.NextBelow(6);
            // The correction of equal colours draws nothing. Drawing again instead would shift
            // value10 and everything after it.
            if (altColor == color) altColor = color == 0 ? 1 : 0;

            EXPECT_EQ(record.stage, stage) << seed;
            EXPECT_EQ(record.music, music) << seed;
            EXPECT_EQ(record.opponent, opponent) << seed;
            EXPECT_EQ(record.costume, costume) << seed;
            EXPECT_EQ(record.color, color) << seed;
            EXPECT_EQ(record.altColor, altColor) << seed;
            EXPECT_EQ(record.value10, value10) << seed;
            EXPECT_EQ(record.humanPairing, human) << seed;
            EXPECT_EQ(record.cpuPairing, cpu) << seed;
            EXPECT_EQ(record.version, version) << seed;
            EXPECT_EQ(record.slot, slot) << seed;
        }
    }
}

// Both pairing flags are set at once. The table has to win, and the random branch must not run
// even for its side effect, because an extra draw would shift the later random fields.
TEST_F(ArcadeRouteTest, TablePairingsWinOverRandomOnes) {
    RouteStage stage = Stage(kStageNormal, kFlagTablePairing | kFlagRandomPairing);
    stage.presets[3] = 7;  // the opponent
    TestRoute route(2, {stage});
    StageRecord record;
    const uint32_t seed = Eva::EmRandom::GetInstance().GetSeed();
    ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
    EXPECT_EQ(Eva::EmRandom::GetInstance().GetSeed(), seed);  // nothing was drawn
    EXPECT_EQ(record.humanPairing, Game::GetPairingId(2, 7, 0, 0));
    EXPECT_EQ(record.cpuPairing, Game::GetOwnPairingId(2, 7, 0));
}

TEST_F(ArcadeRouteTest, TheVersionFollowsTheLatestEdition) {
    const struct {
        // Only the latest edition moves the limit: with it on, versions 0 to 2 occur, with it off
        // 0 and 1. The last two rows differ only in the previous edition and share the limit 2.
        bool previous, latest;
        int32_t limit;
    } cases[] = {{true, true, 3}, {true, false, 2}, {false, false, 2}};
    for (const auto& c : cases) {
        InstallEditions(c.previous, c.latest);
        TestRoute route(2, {Stage(kStageNormal, kFlagRandomVersion), Stage(kStageFinalBoss, 0)});
        std::set<int32_t> seen;
        for (uint32_t seed = 0; seed < 200; ++seed) {
            Seed(seed);
            RunProgress progress;
            StageRecord record;
            ASSERT_TRUE(route.FillStage(progress, &record));
            seen.insert(record.version);
            // An empty history entry is enough to move on, since the stage is found by the length
            // of the history. The next FillStage therefore fills the final boss, whose version has
            // to stay under the same limit.
            progress.history.push_back({});
            ASSERT_TRUE(route.FillStage(progress, &record));
            seen.insert(record.version);
        }
        // Size and largest value together pin the set down: for limit 3, three different versions
        // with 2 at the top. A version that never came up would fail here just like one that is
        // too high.
        EXPECT_EQ(static_cast<int32_t>(seen.size()), c.limit) << c.latest;
        EXPECT_EQ(*seen.rbegin(), c.limit - 1) << c.latest;
    }
}

TEST_F(ArcadeRouteTest, AnOpponentPoolUsedUpGivesFighterZero) {
    TestRoute route(
        9, {Stage(kStageNormal, kFlagRandomOpponent | kFlagNoWonOpponents, uint64_t{1} << 5)});
    RunProgress progress;
    StageHistoryEntry won;
    won.record.opponent = 5;
    won.resultKind = kResultWon;
    progress.history.push_back(won);
    EXPECT_EQ(route.ChooseOpponent(progress, route.GetStages()[0]), 0);
    progress.history.clear();
    EXPECT_EQ(route.ChooseOpponent(progress, route.GetStages()[0]), 5);
}

// Variant 1 needs both the second-rival flag and a second rival in the table; otherwise variant 0
// is used. The human pairing goes with the variant: 58 for the second rival, 55 for the first.
TEST_F(ArcadeRouteTest, RivalStagesMeetTheChosenRival) {
    const int32_t two = FighterWithTwoRivals();
    const int32_t one = FighterWithOneRival();
    ASSERT_GE(two, 0);
    ASSERT_GE(one, 0);
    const struct {
        int32_t fighter;
        uint32_t flags;
        int32_t variant;
        int32_t humanPairing;
    } cases[] = {
        {two, kFlagSecondRival, 1, 58},
        {two, kFlagFirstRival, 0, 55},
        {two, 0, 0, 55},
        // Without a second rival the first one comes.
        {one, kFlagSecondRival, 0, 55},
    };
    for (const auto& c : cases) {
        TestRoute route(c.fighter, {Stage(kStageRival, c.flags)});
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_EQ(record.category, kCategoryRival);
        EXPECT_EQ(record.rivalVariant, c.variant);
        EXPECT_EQ(record.opponent, Game::GetRivalFighter(c.fighter, c.variant));
        EXPECT_EQ(record.stage, Game::GetRivalStage(c.fighter, c.variant));
        // The music and the CPU pairing depend on the player's fighter, not on the rival, so they
        // are the same for both variants.
        EXPECT_EQ(record.music, Game::GetFighterSecondBgmId(c.fighter));
        EXPECT_EQ(record.cpuPairing, c.fighter);
        EXPECT_EQ(record.humanPairing, c.humanPairing);
    }
    // A fighter the table gives no rival meets fighter 0 on stage 11.
    TestRoute lonely(FighterWithoutRival(), {Stage(kStageRival, 0)});
    StageRecord record;
    ASSERT_TRUE(lonely.FillStage(RunProgress{}, &record));
    EXPECT_EQ(record.opponent, 0);
    EXPECT_EQ(record.stage, 11);
}

TEST_F(ArcadeRouteTest, TheFinalBossIsFighterSixteenOnStageTwentyOne) {
    const struct {
        int32_t fighter;
        int32_t cpuPairing;
    } cases[] = {{3, 3}, {16, 57}, {38, 38}};
    for (const auto& c : cases) {
        // The stage gets the flag word of normal battles on purpose: its requests for random
        // fields must not reach the boss's fixed stage, music, opponent and pairings.
        TestRoute route(c.fighter, {Stage(kStageFinalBoss, GetRouteMasks().normalFlags)});
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_EQ(record.category, kCategoryBoss);
        EXPECT_EQ(record.stage, 21);
        EXPECT_EQ(record.music, 118);
        EXPECT_EQ(record.opponent, 16);
        // The CPU pairing is the player's own index, so 3 gives 3 and 38 gives 38. Only the boss
        // against itself, player 16, switches to 57.
        EXPECT_EQ(record.cpuPairing, c.cpuPairing);
        EXPECT_EQ(record.humanPairing, 56);
    }
}

// With several flags set, 38 goes before 17 and 37 before 18. With none set the opponent is still
// 17, but in colours 0/1 instead of the 6/3 that the flag for 17 brings, so "no flag" and "flag
// 17" are different cases.
TEST_F(ArcadeRouteTest, SubBossFlagsPickTheSubBoss) {
    const struct {
        uint32_t flags;
        int32_t opponent, music, color, altColor;
    } cases[] = {
        {kFlagSubBoss38, 38, 122, 0, 1},
        {kFlagSubBoss37, 37, 121, 0, 1},
        {kFlagSubBoss18, 18, 120, 6, 1},
        {kFlagSubBoss17, 17, 119, 6, 3},
        {0, 17, 119, 0, 1},
        // The first match wins.
        {kFlagSubBoss38 | kFlagSubBoss17, 38, 122, 0, 1},
        {kFlagSubBoss37 | kFlagSubBoss18, 37, 121, 0, 1},
    };
    for (const auto& c : cases) {
        TestRoute route(4, {Stage(kStageSubBoss, c.flags)});
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_EQ(record.opponent, c.opponent) << c.flags;
        EXPECT_EQ(record.music, c.music) << c.flags;
        EXPECT_EQ(record.color, c.color) << c.flags;
        EXPECT_EQ(record.altColor, c.altColor) << c.flags;
        EXPECT_EQ(record.category, kCategoryBoss);
        EXPECT_EQ(record.stage, 19);
        EXPECT_EQ(record.cpuPairing, 4);
        // The two sides mirror each other: the CPU pairing is the player's index and the human
        // pairing is the sub-boss's index.
        EXPECT_EQ(record.humanPairing, c.opponent);
    }
}

// The bit for stage 23 decides: set, it gives stage 23 and variant 1 even when the bit for 22 is
// set too. Without it the answer is stage 22, so a word with neither bit still yields a valid
// stage.
TEST_F(ArcadeRouteTest, BonusStagesAreTwentyTwoOrTwentyThree) {
    const struct {
        uint32_t flags;
        int32_t stage, variant;
    } cases[] = {
        {GetRouteMasks().firstBonusFlags, 22, 0},
        {GetRouteMasks().secondBonusFlags, 23, 1},
        {0, 22, 0},
        {kFlagBonusStage22 | kFlagBonusStage23, 23, 1},
    };
    for (const auto& c : cases) {
        TestRoute route(4, {Stage(kStageBonus, c.flags)});
        StageRecord record;
        ASSERT_TRUE(route.FillStage(RunProgress{}, &record));
        EXPECT_EQ(record.stage, c.stage);
        EXPECT_EQ(record.bonusVariant, c.variant);
        EXPECT_EQ(record.category, kCategoryBonus);
        EXPECT_EQ(record.music, Game::StageToBgmId(c.stage));
        // A bonus stage has no opponent, so this field can be -1 and has to be checked before it
        // is used as an index or a shift count.
        EXPECT_EQ(record.opponent, -1);
    }
}

// Sets the win count without adding history entries. That is enough for ChooseSubBoss, which
// divides by wins and not by the length of the history.
RunProgress ProgressWith(int32_t wins,
                         std::initializer_list<std::pair<int32_t, int32_t>> counters) {
    RunProgress progress;
    progress.wins = wins;
    for (const auto& [index, value] : counters) progress.statistics[index] = value;
    return progress;
}

// The level is counter 57 divided by the wins, rounded toward zero: 13 / 7 is 1, 34 / 7 is 4. Only
// levels 1 to 4 can bring a sub-boss. Counter 48 has to reach the level, or there is none at all;
// falling short in 30 + 31 or in 35 only lowers the answer from 18 to 17. At level 1 those
// minimums are 3 and 5, so 2 + 1 passes and 2 alone does not. Counters 50 to 56 have to add up to
// 0.
TEST_F(ArcadeRouteTest, TheSubBossFollowsTheRunStatistics) {
    const struct {
        const char* what;
        RunProgress progress;
        int32_t subBoss;
    } cases[] = {
        {"level 1 at the minimums", ProgressWith(7, {{57, 7}, {48, 1}, {30, 2}, {31, 1}, {35, 5}}),
         18},
        {"level 1, 35 short", ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 4}}), 17},
        {"level 1, 30+31 short", ProgressWith(7, {{57, 13}, {48, 1}, {30, 2}, {35, 5}}), 17},
        {"level 1, 48 short", ProgressWith(7, {{57, 7}, {30, 3}, {35, 5}}), -1},
        {"level 2", ProgressWith(7, {{57, 14}, {48, 2}, {31, 5}, {35, 10}}), 18},
        {"level 2, 48 short", ProgressWith(7, {{57, 14}, {48, 1}, {31, 5}, {35, 10}}), -1},
        {"level 3", ProgressWith(7, {{57, 21}, {48, 3}, {30, 7}, {35, 15}}), 18},
        {"level 3, 35 short", ProgressWith(7, {{57, 27}, {48, 3}, {30, 7}, {35, 14}}), 17},
        {"level 4", ProgressWith(7, {{57, 34}, {48, 4}, {30, 4}, {31, 5}, {35, 20}}), 18},
        {"level 4, 30+31 short", ProgressWith(7, {{57, 28}, {48, 9}, {30, 8}, {35, 99}}), 17},
        {"level 0", ProgressWith(7, {{57, 6}, {48, 9}, {30, 9}, {35, 99}}), -1},
        {"level 5", ProgressWith(7, {{57, 35}, {48, 9}, {30, 9}, {35, 99}}), -1},
        {"negative level", ProgressWith(7, {{57, -7}, {48, 9}, {30, 9}, {35, 99}}), -1},
        {"counter 50 set", ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 5}, {50, 1}}), -1},
        {"counter 56 set", ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 5}, {56, 2}}), -1},
        // Only the sum counts: counters that cancel out do not rule the sub-boss out.
        {"50 to 56 cancel",
         ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 5}, {51, 4}, {52, -4}}), 18},
        {"counter 49 does not count",
         ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 5}, {49, 1}}), 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultRoute::ChooseSubBoss(c.progress), c.subBoss) << c.what;
}

// A run without wins has no level: no sub-boss instead of a division by zero.
TEST_F(ArcadeRouteTest, NoSubBossWithoutWins) {
    for (int32_t wins : {0, -1}) {
        const RunProgress progress = ProgressWith(wins, {{57, 7}, {48, 4}, {30, 9}, {35, 20}});
        EXPECT_EQ(DefaultRoute::ChooseSubBoss(progress), -1) << wins;
    }
}

// The sums are taken in 64 bits: counters that would wrap a 32-bit sum to 0 (or below the
// minimum) count as what they are.
TEST_F(ArcadeRouteTest, LargeCountersDoNotWrapTheirSums) {
    const RunProgress ruledOut =
        ProgressWith(7, {{57, 7}, {48, 1}, {30, 3}, {35, 5}, {50, INT_MIN}, {51, INT_MIN}});
    EXPECT_EQ(DefaultRoute::ChooseSubBoss(ruledOut), -1);
    const RunProgress strong =
        ProgressWith(7, {{57, 7}, {48, 1}, {30, INT_MAX}, {31, INT_MAX}, {35, 5}});
    EXPECT_EQ(DefaultRoute::ChooseSubBoss(strong), 18);
}

// A remembered sub-boss replaces the flags and is not raised again. Otherwise a special finish
// (result value 1) raises 17 to 37 and 18 to 38, but only with option data installed and the
// previous edition on. If nothing was raised, players 37 and 38 get 17 in place of 18.
TEST_F(ArcadeRouteTest, ResolveSubBossSettlesTheFlags) {
    enum Options { kNone, kPreviousOn, kPreviousOff };
    const struct {
        const char* what;
        uint32_t flags;
        int32_t remembered;
        int32_t resultValue;
        Options options;
        int32_t fighter;
        uint32_t expected;
    } cases[] = {
        {"17 stays", kFlagSubBoss17, -1, 0, kPreviousOn, 3, kFlagSubBoss17},
        {"18 stays", kFlagSubBoss18, -1, 0, kPreviousOn, 3, kFlagSubBoss18},
        {"special finish: 17 to 37", kFlagSubBoss17, -1, 1, kPreviousOn, 3, kFlagSubBoss37},
        {"special finish: 18 to 38", kFlagSubBoss18, -1, 1, kPreviousOn, 3, kFlagSubBoss38},
        {"previous edition off", kFlagSubBoss18, -1, 1, kPreviousOff, 3, kFlagSubBoss18},
        {"no option data", kFlagSubBoss17, -1, 1, kNone, 3, kFlagSubBoss17},
        {"fighter 37 meets 17", kFlagSubBoss18, -1, 0, kPreviousOn, 37, kFlagSubBoss17},
        {"fighter 38 meets 17", kFlagSubBoss18, -1, 0, kNone, 38, kFlagSubBoss17},
        {"fighter 38 after a special finish", kFlagSubBoss18, -1, 1, kPreviousOn, 38,
         kFlagSubBoss38},
        {"remembered 37", 0, 37, 1, kPreviousOn, 3, kFlagSubBoss37},
        {"remembered 17 is not raised", 0, 17, 1, kPreviousOn, 3, kFlagSubBoss17},
        {"remembered 18 for fighter 37", 0, 18, 0, kPreviousOn, 37, kFlagSubBoss17},
        {"nothing remembered", kFlagSubBoss38, -1, 0, kPreviousOn, 3, kFlagSubBoss38},
        {"nothing at all", 0, -1, 0, kPreviousOn, 3, 0},
    };
    for (const auto& c : cases) {
        // Clears what the previous case installed. Without it the kNone cases would still see that
        // case's editions.
        Game::SetRootOptionDataSource(nullptr);
        if (c.options != kNone) InstallEditions(c.options == kPreviousOn, false);
        DefaultRoute route(c.fighter, true);
        RunProgress progress;
        progress.rememberedSubBoss = c.remembered;
        progress.last.resultValue = c.resultValue;
        // Bit 0x2 stands for the unrelated flags of the stage. ResolveSubBoss may exchange only
        // the sub-boss bits, so this one has to come out unchanged.
        RouteStage stage = Stage(kStageSubBoss, c.flags | 0x2);
        route.ResolveSubBoss(progress, &stage);
        EXPECT_EQ(stage.flags, c.expected | 0x2) << c.what;
    }
}

// Wins every stage with the given statistics and result values; the run's records in order.
std::vector<StageRecord> WinRun(RunState* run, const RunStatistics& statistics,
                                int32_t finalResultValue = 0) {
    std::vector<StageRecord> records;
    while (!run->finished) {
        // Copies the record before Advance overwrites run->current. The result value below also
        // has to be read from the stage just played, so that only the final boss gets
        // finalResultValue.
        records.push_back(run->current);
        const int32_t value = run->current.kind == kStageFinalBoss ? finalResultValue : 0;
        run->Advance({kResultWon, value}, statistics);
    }
    return records;
}

TEST_F(ArcadeRouteTest, AGoodRunMeetsTheSubBossAfterTheFinalBoss) {
    // The seven wins before the final boss turn 57 = 7 into level 1, and 48 = 1 reaches it. With
    // 30 = 3 and 35 = 5 both minimums are met as well, so these figures give 18.
    RunStatistics strong = {};
    strong[57] = 7;
    strong[48] = 1;
    strong[30] = 3;
    strong[35] = 5;
    // Passes the level and counter 48 but has nothing in 30, 31 or 35, so it gives 17.
    RunStatistics fair = {};
    fair[57] = 7;
    fair[48] = 1;
    // Same level as the others, but counter 53 makes the sum of 50 to 56 non-zero. That rules the
    // sub-boss out, and the special finish in its case can't bring it back.
    RunStatistics barred = {};
    barred[57] = 7;
    barred[48] = 1;
    barred[53] = 1;
    const struct {
        const RunStatistics* statistics;
        bool previousEdition;
        int32_t finalValue;
        int32_t subBoss;  // -1 none
    } cases[] = {
        {&strong, true, 0, 18}, {&fair, true, 0, 17},    {&strong, true, 1, 38},
        {&fair, true, 1, 37},   {&strong, false, 1, 18}, {&barred, true, 1, -1},
    };
    for (const auto& c : cases) {
        InstallEditions(c.previousEdition, false);
        RunState run(CreateRoute(0, 3, 1));
        const std::vector<StageRecord> records = WinRun(&run, *c.statistics, c.finalValue);
        ASSERT_GE(records.size(), 10u);
        EXPECT_EQ(records[9].kind, kStageFinalBoss);
        if (c.subBoss < 0) {
            EXPECT_EQ(records.size(), 10u);
            EXPECT_EQ(records[9].isLast, 1);  // filled before the sub-boss was ruled out
        } else {
            ASSERT_EQ(records.size(), 11u);
            EXPECT_EQ(records[10].kind, kStageSubBoss);
            EXPECT_EQ(records[10].opponent, c.subBoss);
            EXPECT_EQ(records[10].isLast, 1);
        }
    }
}

TEST_F(ArcadeRouteTest, ALostFinalBossLeavesTheSubBossDecidedAgain) {
    RunStatistics none = {};
    RunStatistics fair = {};
    fair[57] = 7;
    fair[48] = 1;
    RunState run(CreateRoute(0, 3, 0));
    while (run.current.kind != kStageFinalBoss) run.Advance({kResultWon, 0}, fair);
    // Lost with statistics that rule the sub-boss out: its stage is gone for good.
    none[55] = 1;
    run.Advance({kResultLost, 0}, none);
    // Without bonus stages the route has nine entries, and the sub-boss is taken out of the route
    // itself. That is why the win with fair figures, which would give 17 by themselves, ends the
    // run.
    EXPECT_EQ(Kinds(*run.route).size(), 8u);
    run.Advance({kResultWon, 0}, fair);
    EXPECT_EQ(run.finished, 1);
}

TEST_F(ArcadeRouteTest, AWinJoinsTheHistoryAndALossComesBackTheSame) {
    RunStatistics first = {};
    first[0] = 11;
    first[71] = -3;
    RunStatistics second = {};
    second[5] = 99;
    RunState run(CreateRoute(0, 3, 1));
    // Has to be a copy, because Advance replaces run.current with the next stage.
    const StageRecord opening = run.current;
    run.Advance({kResultWon, 1}, first);
    EXPECT_EQ(run.progress.wins, 1);
    ASSERT_EQ(run.progress.history.size(), 1u);
    EXPECT_EQ(run.progress.history[0].record.opponent, opening.opponent);
    EXPECT_EQ(run.progress.history[0].resultKind, kResultWon);
    EXPECT_EQ(run.progress.history[0].resultValue, 1);
    EXPECT_EQ(run.progress.last.record.stage, opening.stage);
    EXPECT_EQ(run.progress.statistics[0], 11);
    EXPECT_EQ(run.progress.statistics[71], -3);
    EXPECT_EQ(run.current.winsSoFar, 1);

    const StageRecord lostOnce = run.current;
    for (int i = 0; i < 3; ++i) {
        // Changes the seed before each loss. The same opponent, stage and music therefore show
        // that the lost stage is kept and not drawn again with luck.
        Seed(900 + i);
        run.Advance({kResultLost, 0}, second);
        EXPECT_EQ(run.progress.losses, i + 1);
        EXPECT_EQ(run.progress.wins, 1);
        EXPECT_EQ(run.progress.history.size(), 1u);
        EXPECT_EQ(run.progress.last.resultKind, kResultLost);
        // The statistics of a result replace the old ones and are not added to them: counter 0 was
        // 11 after the win and is 0 now, because the second set leaves it at 0.
        EXPECT_EQ(run.progress.statistics[0], 0);
        EXPECT_EQ(run.progress.statistics[5], 99);
        EXPECT_EQ(run.current.opponent, lostOnce.opponent);
        EXPECT_EQ(run.current.stage, lostOnce.stage);
        EXPECT_EQ(run.current.music, lostOnce.music);
    }

    // A result of kind 0 changes nothing.
    run.progress.Record(run.current, {kResultNone, 1}, first);
    EXPECT_EQ(run.progress.losses, 3);
    EXPECT_EQ(run.progress.statistics[5], 99);
    EXPECT_EQ(run.progress.last.resultKind, kResultLost);
}

TEST_F(ArcadeRouteTest, BonusStagesJoinTheHistoryButAreNoWins) {
    RunState run(CreateRoute(0, 3, 1));
    for (int i = 0; i < 3; ++i) run.Advance({kResultWon, 0}, kNoStatistics);
    ASSERT_EQ(run.current.kind, kStageBonus);
    EXPECT_EQ(run.current.winsSoFar, 3);
    // The failed bonus stage stays current and is played again. Only the win that follows adds it
    // to the history, which brings the entries from 3 to 4 while the wins stay at 3.
    run.Advance({kResultLost, 0}, kNoStatistics);  // a failed bonus stage is no lost battle
    EXPECT_EQ(run.progress.losses, 0);
    run.Advance({kResultWon, 0}, kNoStatistics);
    EXPECT_EQ(run.progress.wins, 3);
    EXPECT_EQ(run.progress.history.size(), 4u);
    EXPECT_EQ(run.progress.history[3].record.kind, kStageBonus);
    EXPECT_EQ(run.current.winsSoFar, 3);
}

// wins counts battles and GetStageNumber counts places in the route: 7 wins plus 2 bonus stages is
// place 9, without them it is 7. The sub-boss level divides by wins, so playing with bonus stages
// doesn't move its limits.
TEST_F(ArcadeRouteTest, TheFinalBossComesAfterSevenWinsWithOrWithoutBonusStages) {
    for (int32_t bonus : {0, 1}) {
        for (int32_t fighter : {FighterWithOneRival(), FighterWithoutRival()}) {
            RunState run(CreateRoute(0, fighter, bonus));
            while (run.current.kind != kStageFinalBoss) run.Advance({kResultWon, 0}, kNoStatistics);
            EXPECT_EQ(run.current.winsSoFar, 7) << bonus;
            EXPECT_EQ(run.progress.wins, 7);
            EXPECT_EQ(run.progress.GetStageNumber(), bonus ? 9 : 7);
        }
    }
}

// There are six slots, 0 to 5, and -1 is the answer once all are taken. History entries outside
// that range have to be skipped, because a slot of -1 or 9 would not be a valid bit or index.
TEST_F(ArcadeRouteTest, SlotsAreNeverUsedTwice) {
    const struct {
        std::vector<int32_t> usedSlots;
        std::set<int32_t> allowed;
    } cases[] = {
        {{}, {0, 1, 2, 3, 4, 5}},
        {{2, 4}, {0, 1, 3, 5}},
        {{0, 1, 2, 3, 4}, {5}},
        {{0, 1, 2, 3, 4, 5}, {-1}},
        {{5, 4, 3, 2, 1, 0, -1, 7}, {-1}},
        {{-1, 9}, {0, 1, 2, 3, 4, 5}},  // values outside 0..5 take nothing
    };
    for (const auto& c : cases) {
        RunProgress progress;
        for (int32_t slot : c.usedSlots) {
            StageHistoryEntry entry;
            entry.record.slot = static_cast<int8_t>(slot);
            entry.resultKind = kResultWon;
            progress.history.push_back(entry);
        }
        std::set<int32_t> seen;
        for (uint32_t seed = 0; seed < 200; ++seed) {
            Seed(seed);
            seen.insert(Route::ChooseUnusedSlot(progress));
        }
        // Compares whole sets, so it fails on a slot that was already used and also on a free slot
        // that 200 seeds never reach.
        EXPECT_EQ(seen, c.allowed) << c.usedSlots.size();
    }
    // A whole won run: every slot value a normal stage took stays its own.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        Seed(seed);
        RunState run(CreateRoute(0, 3, 0));
        std::set<int32_t> taken;
        for (const StageRecord& record : WinRun(&run, kNoStatistics)) {
            if (record.kind != kStageNormal || record.slot < 0) continue;
            // insert reports false for a value already in the set, which is how a repeated slot
            // shows up. The slot is a one-byte integer, so int{} makes the message print a number
            // and not a character.
            EXPECT_TRUE(taken.insert(record.slot).second) << seed << " slot " << int{record.slot};
        }
    }
}

TEST_F(ArcadeRouteTest, ANewRouteKeepsTheRunsProgress) {
    RunState run(CreateRoute(0, 3, 1));
    EXPECT_EQ(run.fresh, 1);
    EXPECT_EQ(run.replaced, 0);
    run.Advance({kResultWon, 0}, kNoStatistics);
    EXPECT_EQ(run.fresh, 0);
    run.Advance({kResultWon, 0}, kNoStatistics);
    // Leaves a loss with value 1 as the last result, so the checks below can tell that SetRoute
    // clears it while wins, losses and history stay.
    run.Advance({kResultLost, 1}, kNoStatistics);
    const std::shared_ptr<IRoute> second = CreateRoute(0, 5, 1);
    run.SetRoute(second);
    EXPECT_EQ(run.route, second);
    EXPECT_EQ(run.progress.wins, 2);
    EXPECT_EQ(run.progress.losses, 1);
    EXPECT_EQ(run.progress.history.size(), 2u);
    EXPECT_EQ(run.progress.last.resultKind, kResultNone);
    EXPECT_EQ(run.progress.last.resultValue, 0);
    EXPECT_EQ(run.progress.rememberedSubBoss, -1);
    EXPECT_EQ(run.fresh, 1);
    EXPECT_EQ(run.replaced, 1);
    EXPECT_EQ(run.finished, 0);
    // With two entries in the history the new route is entered at its third stage, not at its
    // start, so winsSoFar is 2 at once.
    EXPECT_EQ(run.current.kind, kStageNormal);
    EXPECT_EQ(run.current.winsSoFar, 2);
    EXPECT_NE(run.current.opponent, 5);  // the new fighter's route rules
    // Advance ends fresh but not replaced: the first says that the current route has not been
    // advanced yet, the second that the run has changed its route at some time.
    run.Advance({kResultWon, 0}, kNoStatistics);
    EXPECT_EQ(run.fresh, 0);
    EXPECT_EQ(run.replaced, 1);
}

TEST_F(ArcadeRouteTest, ANewRouteAtTheSubBossKeepsTheSubBoss) {
    InstallEditions(true, false);
    RunStatistics strong = {};
    strong[57] = 7;
    strong[48] = 1;
    strong[30] = 3;
    strong[35] = 5;
    RunState run(CreateRoute(0, 3, 0));
    while (run.current.kind != kStageFinalBoss) run.Advance({kResultWon, 0}, strong);
    // Value 1 is the special finish, which raises the 18 earned by the strong figures to 38
    // because the previous edition is on.
    run.Advance({kResultWon, 1}, strong);
    ASSERT_EQ(run.current.kind, kStageSubBoss);
    ASSERT_EQ(run.current.opponent, 38);
    // SetRoute wipes the last result, and with it the value 1 that led to 38, so the new route
    // could not work the sub-boss out again. It is carried over in rememberedSubBoss, while the
    // CPU pairing follows the new fighter 4.
    run.SetRoute(CreateRoute(0, 4, 0));
    EXPECT_EQ(run.progress.rememberedSubBoss, 38);
    EXPECT_EQ(run.current.kind, kStageSubBoss);
    EXPECT_EQ(run.current.opponent, 38);
    EXPECT_EQ(run.current.cpuPairing, 4);
    // A lost sub-boss battle keeps it.
    run.Advance({kResultLost, 0}, strong);
    EXPECT_EQ(run.current.opponent, 38);
    run.Advance({kResultWon, 0}, strong);
    EXPECT_EQ(run.finished, 1);
}

// Only a choice of exactly 1 asks for the second rival; 7 and -1 count as the first. A fighter
// with one rival may still ask: the flag is set on the route, but filling the stage falls back to
// variant 0.
TEST_F(ArcadeRouteTest, TheRivalChoiceBringsTheSecondRival) {
    const int32_t two = FighterWithTwoRivals();
    const int32_t one = FighterWithOneRival();
    const struct {
        int32_t fighter;
        int32_t choice;
        int32_t variant;
    } cases[] = {{two, 1, 1}, {two, 0, 0}, {two, 7, 0}, {two, -1, 0}, {one, 1, 0}};
    for (const auto& c : cases) {
        RunState run(CreateRoute(0, c.fighter, 0));
        while (run.current.nextKind != kStageRival) run.Advance({kResultWon, 0}, kNoStatistics);
        // Has to come while the stage before the rival is current. The next Advance fills the
        // rival stage from the flags that this call leaves in the route.
        run.SetRivalChoice(c.choice);
        run.Advance({kResultWon, 0}, kNoStatistics);
        ASSERT_EQ(run.current.kind, kStageRival);
        EXPECT_EQ(run.current.rivalVariant, c.variant) << c.choice;
        EXPECT_EQ(run.current.opponent, Game::GetRivalFighter(c.fighter, c.variant));
        EXPECT_EQ(run.current.humanPairing, c.variant == 1 ? 58 : 55);
        // Index 6 is the rival in the route without bonus stages, after six normal battles. With
        // bonus stages it would be index 8.
        const uint32_t flags = static_cast<const Route&>(*run.route).GetStages()[6].flags;
        EXPECT_EQ((flags & kFlagSecondRival) != 0, c.choice == 1);
        EXPECT_EQ((flags & kFlagFirstRival) != 0, c.choice != 1);
    }
}

TEST_F(ArcadeRouteTest, EveryFilledStageIsWrittenToTheConsole) {
    ::testing::internal::CaptureStdout();
    // The constructor fills the first stage and so writes the first line, which is why the capture
    // has to be running already.
    RunState run(CreateRoute(0, 3, 1));
    run.Advance({kResultLost, 0}, kNoStatistics);
    for (int i = 0; i < 3; ++i) run.Advance({kResultWon, 0}, kNoStatistics);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(run.current.kind, kStageBonus);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text that ends in a newline becomes a line, so an unfinished last line would be missing
    // from the count.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    // One line for the constructor, one for the lost stage filled again and three for the wins
    // make five. The loss doesn't move on, so the first two lines both say stage 0 and the last
    // one says stage 3.
    ASSERT_EQ(lines.size(), 5u) << out;
    // rfind with position 0 can match only at the very start, so this tests a prefix. The rest of
    // the line depends on the draw and is left open.
    EXPECT_EQ(lines[0].rfind("arcade: stage 0 kind 0 opponent ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("arcade: stage 0 kind 0 opponent ", 0), 0u) << lines[1];
    // The first bonus stage has no random part in what is printed, so the whole line can be
    // compared. Its opponent of -1 is written as "none".
    EXPECT_EQ(lines[4], "arcade: stage 3 kind 4 opponent none stage GAS music 22");
}

}  // namespace
}  // namespace Prelk::GameEvents::Arcade

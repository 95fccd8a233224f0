// Arcade runs without their scenes: the route a run draws its stages from, the record of the
// stage to be played next, and the results a run keeps. The arcade mode, select, versus and
// battle scenes read and advance a run state; everything here runs on the main thread, as the
// draws come from the shared generator.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"

namespace Prelk::GameEvents::Arcade {

// Route stage kinds. kStageNone also stands for "no following stage" in a stage record.
inline constexpr int32_t kStageNormal = 0;
inline constexpr int32_t kStageRival = 1;
inline constexpr int32_t kStageFinalBoss = 2;
inline constexpr int32_t kStageSubBoss = 3;
inline constexpr int32_t kStageBonus = 4;
inline constexpr int32_t kStageNone = 5;

// Stage flags. A normal stage applies its random choices in the order FillStage gives, not in
// the order of the bits.
inline constexpr uint32_t kFlagRandomOpponent = 0x2;
inline constexpr uint32_t kFlagRandomCostume = 0x4;
inline constexpr uint32_t kFlagRandomColors = 0x8;    // color, then altColor
inline constexpr uint32_t kFlagRandomValue10 = 0x10;  // below 10
inline constexpr uint32_t kFlagRandomPairing = 0x20;  // two general pairing ids
inline constexpr uint32_t kFlagRandomVersion = 0x40;  // below 3 with the latest edition, else 2
inline constexpr uint32_t kFlagUnusedSlot = 0x80;
inline constexpr uint32_t kFlagRandomStage = 0x100;
inline constexpr uint32_t kFlagRandomMusic = 0x200;   // below 125
inline constexpr uint32_t kFlagTablePairing = 0x400;  // wins over kFlagRandomPairing
inline constexpr uint32_t kFlagStageMusic = 0x800;    // wins over kFlagRandomMusic
inline constexpr uint32_t kFlagNoOwnFighter = 0x1000;
inline constexpr uint32_t kFlagNoRivals = 0x2000;     // both rivals and both rival stages
inline constexpr uint32_t kFlagNoFinalBoss = 0x4000;  // fighter 16, stages 12 and 21
inline constexpr uint32_t kFlagNoSubBosses = 0x8000;  // fighters 17 and 18, stage 19
inline constexpr uint32_t kFlagNoBonusStages = 0x10000;
inline constexpr uint32_t kFlagNoWonOpponents = 0x20000;
inline constexpr uint32_t kFlagNoWonStages = 0x40000;
inline constexpr uint32_t kFlagFirstRival = 0x80000;
inline constexpr uint32_t kFlagSecondRival = 0x100000;
inline constexpr uint32_t kFlagSubBoss17 = 0x200000;
inline constexpr uint32_t kFlagSubBoss18 = 0x400000;
inline constexpr uint32_t kFlagSubBoss37 = 0x800000;
inline constexpr uint32_t kFlagSubBoss38 = 0x1000000;
inline constexpr uint32_t kFlagBonusStage22 = 0x2000000;  // marks the first bonus stage
inline constexpr uint32_t kFlagBonusStage23 = 0x4000000;
inline constexpr uint32_t kSubBossFlags =
    kFlagSubBoss17 | kFlagSubBoss18 | kFlagSubBoss37 | kFlagSubBoss38;

// The fighters and stages the route rules name.
inline constexpr int32_t kFinalBossFighter = 16;  // KAZ
inline constexpr int32_t kSubBossSul = 17;
inline constexpr int32_t kSubBossVep = 18;
inline constexpr int32_t kSubBossZek = 37;
inline constexpr int32_t kSubBossNoz = 38;
inline constexpr int32_t kNoSubBoss = -1;
inline constexpr int32_t kFinalBossSideStage = 12;  // left out together with the boss stage
inline constexpr int32_t kSubBossStage = 19;
inline constexpr int32_t kFinalBossStage = 21;
inline constexpr int32_t kFirstBonusStage = 22;
inline constexpr int32_t kSecondBonusStage = 23;
// What a rival battle falls back to when the table has no rival for the fighter.
inline constexpr int32_t kRivalFallbackFighter = 0;
inline constexpr int32_t kRivalFallbackStage = 11;

// Music of the boss battles.
inline constexpr int32_t kFinalBossMusic = 118;
inline constexpr int32_t kSubBossMusic17 = 119;
inline constexpr int32_t kSubBossMusic18 = 120;
inline constexpr int32_t kSubBossMusic37 = 121;
inline constexpr int32_t kSubBossMusic38 = 122;

// Pairing ids of the special battles: the human side of the first and second rival battle and
// of the boss battles, and the computer side of the final boss when the player is the boss.
inline constexpr int32_t kFirstRivalPairing = 55;
inline constexpr int32_t kSecondRivalPairing = 58;
inline constexpr int32_t kBossHumanPairing = 56;
inline constexpr int32_t kBossMirrorPairing = 57;

inline constexpr int32_t kSlotCount = 6;  // slot values 0..5
inline constexpr int32_t kPresetCount = 12;
// Reserved, stage, music and opponent -1, altColor 1, the rest 0: what every route presets.
inline constexpr std::array<int32_t, kPresetCount> kStandardPresets = {-1, -1, -1, -1, 0, 0,
                                                                       1,  0,  0,  0,  0, 0};

// The route masks as the routes write them: 44 fighters, 30 stages and 27 flag bits, each read
// from its last character (index 0).
inline constexpr const char* kFirstOpponentsText = "11111001111111111111111110001111000011111111";
inline constexpr const char* kLaterOpponentsText = "11111001111111111111111110001111111111111111";
inline constexpr const char* kRouteStagesText = "111111001111111111111111111110";
inline constexpr const char* kNormalFlagsText = "000000001111111110111000010";
inline constexpr const char* kFirstBonusFlagsText = "010000001111111110111000010";
inline constexpr const char* kSecondBonusFlagsText = "100000001111111110111000010";

// The parsed route masks, built on first use and kept for the program run.
struct RouteMasks {
    uint64_t firstOpponents;  // the first three battles
    uint64_t laterOpponents;  // the later normal battles
    uint32_t stages;          // every normal battle
    uint32_t normalFlags;     // every stage but the bonus stages
    uint32_t firstBonusFlags;
    uint32_t secondBonusFlags;
};
const RouteMasks& GetRouteMasks();

// One stage of a route.
struct RouteStage {
    int32_t kind = kStageNormal;
    uint64_t opponentMask = 0;  // bit i allows fighter i
    uint32_t stageMask = 0;     // bit i allows stage i
    uint32_t flags = 0;
    // Copied (low byte only) into the record's twelve byte fields from reserved to slot before
    // the kind's own rules run.
    std::array<int32_t, kPresetCount> presets = kStandardPresets;
};

// Stage record categories.
inline constexpr int8_t kCategoryNormal = 0;
inline constexpr int8_t kCategoryRival = 1;
inline constexpr int8_t kCategoryBoss = 2;
inline constexpr int8_t kCategoryBonus = 3;

// The stage to be played next, as the versus screen shows it and the battle scene turns it into
// its request. A fresh record holds 0 everywhere but the four fields initialised otherwise.
struct StageRecord {
    int32_t kind = 0;
    int32_t nextKind = 0;
    int32_t isLast = 0;
    int8_t winsSoFar = -1;
    int8_t category = 0;
    int8_t rivalVariant = 0;  // 0 first rival, 1 second
    int8_t bonusVariant = 0;  // 0 stage 22, 1 stage 23
    int8_t reserved = 3;
    int8_t stage = 0;
    int8_t music = 0;
    int8_t opponent = 0;  // -1 none
    int8_t costume = 0;
    int8_t color = 0;
    int8_t altColor = 1;  // never equal to color once filled
    int8_t value10 = 0;
    int8_t version = 0;
    int8_t cpuPairing = 0;
    int8_t humanPairing = 0;
    int8_t slot = -1;  // 0..5, -1 none

    // Every field 0, as the run's "last stage" starts.
    static StageRecord Zero();
};
static_assert(sizeof(StageRecord) == 28);

// Result kinds of a played stage.
inline constexpr int32_t kResultNone = 0;
inline constexpr int32_t kResultWon = 1;
inline constexpr int32_t kResultLost = 2;

struct StageResult {
    int32_t resultKind = kResultNone;
    int32_t resultValue = 0;  // 1 for a battle won with the special finish
};

struct StageHistoryEntry {
    StageRecord record = StageRecord::Zero();
    int32_t resultKind = kResultNone;
    int32_t resultValue = 0;
};

// The run statistics: the 72 words the battle keeps for the player across a run.
using RunStatistics = int32_t[Game::kExtraWordCount];

// What a run has played so far.
struct RunProgress {
    StageHistoryEntry last;                  // the stage last played and its result
    std::vector<StageHistoryEntry> history;  // the won stages in order
    RunStatistics statistics = {};
    int32_t wins = 0;    // battles (kinds 0 to 3) won
    int32_t losses = 0;  // battles (kinds 0 to 3) lost
    int32_t rememberedSubBoss = kNoSubBoss;

    // The route stage to be played: one per won stage.
    int32_t GetStageNumber() const { return static_cast<int32_t>(history.size()); }
    // A won stage joins the history, a lost one only counts; either becomes the last stage and
    // brings the battle's statistics. A result of kind 0 (or any other kind) changes nothing.
    void Record(const StageRecord& current, const StageResult& result,
                const RunStatistics& statistics);
};

class IRoute {
public:
    virtual ~IRoute() = default;
    // Adjusts the route's own stages for the stage to be played (rival, sub-boss).
    virtual void Prepare(const RunProgress& progress, int32_t rivalChoice) = 0;
    // Fills the record for the progress's stage number; false, with the record untouched, when
    // the route has no such stage.
    virtual bool FillStage(const RunProgress& progress, StageRecord* record) const = 0;
};

// A route of the player's fighter: its stages and the rules that turn one into a stage record.
class Route : public IRoute {
public:
    explicit Route(int32_t fighter) : fighter_(fighter) {}

    void Prepare(const RunProgress&, int32_t) override {}
    bool FillStage(const RunProgress& progress, StageRecord* record) const override;

    // The opponent of a normal stage: the last one again after a lost battle, else a random
    // fighter of the stage's mask less what its flags leave out (fighter 0 when none is left).
    int32_t ChooseOpponent(const RunProgress& progress, const RouteStage& stage) const;
    // The stage of a normal stage, in the same way (stage 1 when none is left).
    int32_t ChooseStage(const RunProgress& progress, const RouteStage& stage) const;
    // A random slot value 0..5 that no won stage holds; -1 when all are taken.
    static int32_t ChooseUnusedSlot(const RunProgress& progress);

    int32_t GetFighter() const { return fighter_; }
    const std::vector<RouteStage>& GetStages() const { return stages_; }

protected:
    int32_t fighter_;
    std::vector<RouteStage> stages_;

private:
    void FillNormal(const RunProgress& progress, const RouteStage& stage,
                    StageRecord* record) const;
    void FillRival(const RouteStage& stage, StageRecord* record) const;
    void FillFinalBoss(StageRecord* record) const;
    void FillSubBoss(const RouteStage& stage, StageRecord* record) const;
    void FillBonus(const RouteStage& stage, StageRecord* record) const;
};

// The standard route: three normal battles, the first bonus stage, two normal battles, the
// second bonus stage, a normal battle, the rival (a normal battle for a fighter without one),
// the final boss and the sub-boss. Without bonus stages it has nine stages.
class DefaultRoute final : public Route {
public:
    DefaultRoute(int32_t fighter, bool withBonus);

    // On the rival stage: which rival. On the final boss: whether and which sub-boss follows
    // (no sub-boss removes its stage). On the sub-boss stage: who it finally is.
    void Prepare(const RunProgress& progress, int32_t rivalChoice) override;

    // 17 or 18 for a good enough run, -1 for none, from the run's statistics.
    static int32_t ChooseSubBoss(const RunProgress& progress);
    // Settles the sub-boss flags of the stage: the one chosen at the final boss (turned into its
    // stronger form after a special finish with the previous edition on), or the remembered one.
    void ResolveSubBoss(const RunProgress& progress, RouteStage* stage) const;
};

// The route of route kind 0 (the only kind): a new default route, so runs never share one.
// Null for any other kind. Any non-zero bonus word means with bonus stages.
std::shared_ptr<IRoute> CreateRoute(int32_t kind, int32_t fighter, int32_t withBonus);

// One player's arcade run. Its fields are read directly by the arcade scenes.
class RunState {
public:
    // Empty progress, then the first stage prepared and filled. A null route has no stage.
    explicit RunState(std::shared_ptr<IRoute> route);

    // The player decided another fighter: the run keeps its progress on the new route.
    void SetRoute(std::shared_ptr<IRoute> route);
    // Records the result of the current stage and fills the next one.
    void Advance(const StageResult& result, const RunStatistics& statistics);
    // 1 asks for the second rival; any other value for the first one.
    void SetRivalChoice(int32_t choice);

    std::shared_ptr<IRoute> route;
    RunProgress progress;
    StageRecord current;
    int32_t rivalChoice = 0;
    int32_t fresh = 1;     // 1 after creation and after SetRoute, 0 after Advance
    int32_t replaced = 0;  // 1 after SetRoute
    int32_t finished = 0;  // 1 once the route has no further stage

private:
    void PrepareAndFill();
};

}  // namespace Prelk::GameEvents::Arcade

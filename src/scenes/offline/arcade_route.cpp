// The arcade route rules and the run state that advances through them.
#include "scenes/offline/arcade_route.h"

#include <cstdio>
#include <cstring>

#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "data/tables/stage_table.h"
#include "engine/em_random.h"

namespace Prelk::GameEvents::Arcade {
namespace {

// An exclusive upper bound, like the two version limits below: the draw gives 0 to 9.
constexpr int32_t kValue10Limit = 10;
constexpr int32_t kVersionLimitLatest = 3;
constexpr int32_t kVersionLimit = 2;
constexpr int32_t kNoPairingSelection = -1;
// Lies outside the fighter range, so DropFighter passes over bonus stages in the history without
// touching the mask.
constexpr int32_t kNoOpponent = -1;

// The sub-boss rule reads these run statistics: any count in the first block rules the sub-boss
// out; the level counter divided by the wins picks a row of minimums for the other three.
constexpr int32_t kNoSubBossCounterFirst = 50;
constexpr int32_t kNoSubBossCounterLast = 56;
// Divided by the wins, so it has to grow with the length of the run to keep the same level.
constexpr int32_t kLevelCounter = 57;
constexpr int32_t kGateCounter = 48;
constexpr int32_t kPairCounterA = 30;
constexpr int32_t kPairCounterB = 31;
constexpr int32_t kStrongCounter = 35;

// One row of the sub-boss rule. Missing the gate means no sub-boss at all, while missing the pair
// or strong minimum only turns sub-boss 18 into 17.
struct SubBossMinimums {
    int32_t gate;    // counter 48; below it no sub-boss
    int32_t pair;    // counters 30 + 31
    int32_t strong;  // counter 35
};
// By level 1..4.
constexpr SubBossMinimums kSubBossMinimums[] = {{1, 3, 5}, {2, 5, 10}, {3, 7, 15}, {4, 9, 20}};

// The byte fields the presets fill, in order.
constexpr int8_t StageRecord::*kPresetFields[kPresetCount] = {
    &StageRecord::reserved,   &StageRecord::stage,        &StageRecord::music,
    &StageRecord::opponent,   &StageRecord::costume,      &StageRecord::color,
    &StageRecord::altColor,   &StageRecord::value10,      &StageRecord::version,
    &StageRecord::cpuPairing, &StageRecord::humanPairing, &StageRecord::slot,
};

// The edition switches of the root options; without options every edition counts as on.
struct Editions {
    // Kept apart from the switches because they read as on without options, while ResolveSubBoss
    // allows the stronger sub-bosses only when options really exist.
    bool haveOptions;
    int previous;
    int latest;
};

// Reads the options again on each call, so a switch changed during a run counts from the next draw
// on.
Editions CurrentEditions() {
    const Game::OptionData* options = Game::GetRootOptionData();
    if (options == nullptr) return {false, 1, 1};
    return {true, options->IsPreviousEditionEnabled() != 0 ? 1 : 0,
            options->IsLatestEditionEnabled() != 0 ? 1 : 0};
}

// Draws 0 to 2 with the latest edition on and 0 or 1 without it. Each call takes one number from
// the shared generator, so adding or moving a call shifts the later draws of a seeded run.
int8_t RandomVersion() {
    const int32_t limit = CurrentEditions().latest != 0 ? kVersionLimitLatest : kVersionLimit;
    return static_cast<int8_t>(Eva::EmRandom::GetInstance().NextBelow(limit));
}

// The range check lets callers pass -1 or another index outside the table, which would otherwise
// be an undefined shift. The 64-bit one is needed because fighter numbers such as 37 go past bit
// 31.
void DropFighter(uint64_t* mask, int32_t fighter) {
    if (fighter >= 0 && fighter < Game::kFighterCount) *mask &= ~(uint64_t{1} << fighter);
}

// The same guard for stages, whose indices all fit a 32-bit mask.
void DropStage(uint32_t* mask, int32_t stage) {
    if (stage >= 0 && stage < Game::kStageCount) *mask &= ~(uint32_t{1} << stage);
}

// Leaves the presets at kStandardPresets, so a stage built here starts its record with stage,
// music and opponent at -1 and altColor at 1.
RouteStage MakeStage(int32_t kind, uint64_t opponents, uint32_t stages, uint32_t flags) {
    RouteStage stage;
    stage.kind = kind;
    stage.opponentMask = opponents;
    stage.stageMask = stages;
    stage.flags = flags;
    return stage;
}

// "arcade: stage 3 kind 0 opponent RYU stage USA music 2": one line per filled record.
void LogStage(int32_t number, const StageRecord& record) {
    // A bonus stage has opponent -1. The codes are tested for null before printing, since a null
    // pointer for %s is undefined behaviour.
    const char* opponent = Game::GetFighterCode(record.opponent);
    const char* stage = Game::GetStageCode(record.stage);
    std::printf("arcade: stage %d kind %d opponent %s stage %s music %d\n", number, record.kind,
                opponent != nullptr ? opponent : "none", stage != nullptr ? stage : "none",
                record.music);
}

}  // namespace

// The texts are parsed once, when the local static is first reached, and later calls return the
// same object, so references to it stay valid until the program ends.
const RouteMasks& GetRouteMasks() {
    static const RouteMasks masks = {
        Game::MaskFromBitText(kFirstOpponentsText),
        Game::MaskFromBitText(kLaterOpponentsText),
        static_cast<uint32_t>(Game::MaskFromBitText(kRouteStagesText)),
        static_cast<uint32_t>(Game::MaskFromBitText(kNormalFlagsText)),
        static_cast<uint32_t>(Game::MaskFromBitText(kFirstBonusFlagsText)),
        static_cast<uint32_t>(Game::MaskFromBitText(kSecondBonusFlagsText)),
    };
    return masks;
}

// Clears just the four fields whose default initialisers are not 0. A field added to the record
// with another default has to be cleared here as well.
StageRecord StageRecord::Zero() {
    StageRecord record;
    record.winsSoFar = 0;
    record.reserved = 0;
    record.altColor = 0;
    record.slot = 0;
    return record;
}

// Has to run before the next stage is filled, because the size of the history is the route's stage
// number. A win therefore moves the run one stage on, and a loss leaves it on the same stage.
void RunProgress::Record(const StageRecord& current, const StageResult& result,
                         const RunStatistics& battleStatistics) {
    // Relies on the battle kinds being the consecutive values 0 to 3. A bonus stage, kind 4, can
    // join the history but never changes wins or losses.
    const bool battle = current.kind >= kStageNormal && current.kind <= kStageSubBoss;
    if (result.resultKind == kResultWon) {
        history.push_back({current, result.resultKind, result.resultValue});
        if (battle) ++wins;
    } else if (result.resultKind == kResultLost) {
        if (battle) ++losses;
    } else {
        // Leaves before last is written, so an earlier loss still counts as the latest result.
        return;
    }
    last = {current, result.resultKind, result.resultValue};
    // The new statistics replace the old ones rather than being added, so the caller has to pass
    // totals for the whole run.
    std::memcpy(statistics, battleStatistics, sizeof(statistics));
}

// Expects Prepare to have run for the same progress, as that sets the rival and sub-boss flags and
// may remove the sub-boss stage. The number is checked before the first write, which keeps the
// record intact when the route is over.
bool Route::FillStage(const RunProgress& progress, StageRecord* record) const {
    const size_t number = progress.history.size();
    if (record == nullptr || number >= stages_.size()) return false;
    const RouteStage& stage = stages_[number];
    record->kind = stage.kind;
    // Reads the route as Prepare left it: on the final boss with the sub-boss stage removed there
    // is no following entry, so nextKind becomes kStageNone and isLast 1.
    record->nextKind = number + 1 < stages_.size() ? stages_[number + 1].kind : kStageNone;
    record->isLast = record->nextKind == kStageNone ? 1 : 0;
    record->winsSoFar = static_cast<int8_t>(progress.wins);
    record->category = kCategoryNormal;
    record->rivalVariant = 0;
    record->bonusVariant = 0;
    // Has to come before the switch, since the rules of each kind overwrite only the fields they
    // decide. A rival battle, for example, keeps costume, color and slot from the presets.
    for (int32_t i = 0; i < kPresetCount; ++i)
        record->*kPresetFields[i] = static_cast<int8_t>(stage.presets[i]);

    switch (stage.kind) {
        case kStageNormal:
            FillNormal(progress, stage, record);
            break;
        case kStageRival:
            FillRival(stage, record);
            break;
        case kStageFinalBoss:
            FillFinalBoss(record);
            break;
        case kStageSubBoss:
            FillSubBoss(stage, record);
            break;
        case kStageBonus:
            FillBonus(stage, record);
            break;
        default:
            break;
    }
    // Runs after the kind's rules, as two drawn colors can match. Color 4 with altColor 4 becomes
    // 4 and 0; color 0 with altColor 0 becomes 0 and 1.
    if (record->altColor == record->color) record->altColor = record->color == 0 ? 1 : 0;
    return true;
}

// Applies each choice whose flag is set and leaves the preset value otherwise. Later steps read
// earlier ones: the music needs the stage, while costume, colors and table pairing need the
// opponent.
void Route::FillNormal(const RunProgress& progress, const RouteStage& stage,
                       StageRecord* record) const {
    Eva::EmRandom& random = Eva::EmRandom::GetInstance();
    const uint32_t flags = stage.flags;
    // The order of the draws is part of the rule: a seeded run gives the same stages.
    if (flags & kFlagRandomStage) record->stage = static_cast<int8_t>(ChooseStage(progress, stage));
    if (flags & kFlagStageMusic)
        record->music = static_cast<int8_t>(Game::StageToBgmId(record->stage));
    else if (flags & kFlagRandomMusic)
        record->music = static_cast<int8_t>(random.NextBelow(Game::kBgmIdCount));
    if (flags & kFlagRandomOpponent)
        record->opponent = static_cast<int8_t>(ChooseOpponent(progress, stage));
    if (flags & kFlagRandomCostume)
        record->costume = static_cast<int8_t>(Game::GetRandomCostume(record->opponent));
    // The two draws are independent and may give the same color; FillStage separates them at the
    // end.
    if (flags & kFlagRandomColors) {
        record->color = static_cast<int8_t>(Game::GetRandomColor(record->opponent));
        record->altColor = static_cast<int8_t>(Game::GetRandomColor(record->opponent));
    }
    if (flags & kFlagRandomValue10)
        record->value10 = static_cast<int8_t>(random.NextBelow(kValue10Limit));
    if (flags & kFlagTablePairing) {
        record->humanPairing =
            static_cast<int8_t>(Game::GetPairingId(fighter_, record->opponent, 0, 0));
        record->cpuPairing =
            static_cast<int8_t>(Game::GetOwnPairingId(fighter_, record->opponent, 0));
    } else if (flags & kFlagRandomPairing) {
        record->humanPairing = static_cast<int8_t>(Game::SelectPairingId(kNoPairingSelection));
        record->cpuPairing = static_cast<int8_t>(Game::SelectPairingId(kNoPairingSelection));
    }
    if (flags & kFlagRandomVersion) record->version = RandomVersion();
    if (flags & kFlagUnusedSlot) record->slot = static_cast<int8_t>(ChooseUnusedSlot(progress));
}

// The second rival needs both the flag set by Prepare and a table entry, so asking for it with a
// fighter who has only one rival gives the first. Opponent and stage fall back separately, and the
// music is looked up by the player's fighter, not the rival's.
void Route::FillRival(const RouteStage& stage, StageRecord* record) const {
    const int32_t variant =
        (stage.flags & kFlagSecondRival) != 0 && Game::HasSecondRival(fighter_) ? 1 : 0;
    const int32_t opponent = Game::GetRivalFighter(fighter_, variant);
    const int32_t place = Game::GetRivalStage(fighter_, variant);
    record->opponent =
        static_cast<int8_t>(opponent != Game::kNoIndex ? opponent : kRivalFallbackFighter);
    record->stage = static_cast<int8_t>(place != Game::kNoIndex ? place : kRivalFallbackStage);
    record->category = kCategoryRival;
    record->rivalVariant = static_cast<int8_t>(variant);
    record->music = static_cast<int8_t>(Game::GetFighterSecondBgmId(fighter_));
    record->version = RandomVersion();
    record->cpuPairing = static_cast<int8_t>(fighter_);
    record->humanPairing =
        static_cast<int8_t>(variant == 0 ? kFirstRivalPairing : kSecondRivalPairing);
}

void Route::FillFinalBoss(StageRecord* record) const {
    record->category = kCategoryBoss;
    record->stage = kFinalBossStage;
    record->music = kFinalBossMusic;
    record->opponent = kFinalBossFighter;
    record->version = RandomVersion();
    // The computer side normally takes the player's fighter number as its pairing id, so fighter 5
    // gives 5. When the player is fighter 16 too, it takes 57 instead.
    record->cpuPairing =
        static_cast<int8_t>(fighter_ == kFinalBossFighter ? kBossMirrorPairing : fighter_);
    record->humanPairing = kBossHumanPairing;
}

// Turns the flag settled by ResolveSubBoss into opponent, music and colors. With no sub-boss flag
// set it still yields fighter 17, but with color 0 instead of 6, so the last branch also serves as
// the default.
void Route::FillSubBoss(const RouteStage& stage, StageRecord* record) const {
    if (stage.flags & kFlagSubBoss38) {
        record->opponent = kSubBossNoz;
        record->music = kSubBossMusic38;
        record->color = 0;
        record->altColor = 1;
    } else if (stage.flags & kFlagSubBoss37) {
        record->opponent = kSubBossZek;
        record->music = kSubBossMusic37;
        record->color = 0;
        record->altColor = 1;
    } else if (stage.flags & kFlagSubBoss18) {
        record->opponent = kSubBossVep;
        record->music = kSubBossMusic18;
        record->color = 6;
        record->altColor = 1;
    } else {
        record->opponent = kSubBossSul;
        record->music = kSubBossMusic17;
        const bool chosen = (stage.flags & kFlagSubBoss17) != 0;
        record->color = static_cast<int8_t>(chosen ? 6 : 0);
        record->altColor = static_cast<int8_t>(chosen ? 3 : 0);  // 0 becomes 1 below
    }
    record->category = kCategoryBoss;
    record->stage = kSubBossStage;
    record->version = RandomVersion();
    record->cpuPairing = static_cast<int8_t>(fighter_);
    // Must follow the branches above, as the pairing id is the number of the sub-boss they picked.
    record->humanPairing = record->opponent;
}

void Route::FillBonus(const RouteStage& stage, StageRecord* record) const {
    const int32_t place =
        (stage.flags & kFlagBonusStage23) != 0 ? kSecondBonusStage : kFirstBonusStage;
    record->stage = static_cast<int8_t>(place);
    record->category = kCategoryBonus;
    // Works because the two bonus stages are neighbours: 22 gives 0 and 23 gives 1.
    record->bonusVariant = static_cast<int8_t>(place - kFirstBonusStage);
    record->music = static_cast<int8_t>(Game::StageToBgmId(place));
    record->opponent = kNoOpponent;
}

// Works on a copy of the stage's mask, so the route keeps its full mask for a later call. The
// early return takes no number from the generator, which makes a rematch use fewer draws than a
// new battle.
int32_t Route::ChooseOpponent(const RunProgress& progress, const RouteStage& stage) const {
    if (progress.last.resultKind == kResultLost) return progress.last.record.opponent;
    uint64_t mask = stage.opponentMask;
    const uint32_t flags = stage.flags;
    if (flags & kFlagNoOwnFighter) DropFighter(&mask, fighter_);
    if (flags & kFlagNoRivals) {
        DropFighter(&mask, Game::GetRivalFighter(fighter_, 0));
        DropFighter(&mask, Game::GetRivalFighter(fighter_, 1));
    }
    if (flags & kFlagNoFinalBoss) DropFighter(&mask, kFinalBossFighter);
    if (flags & kFlagNoSubBosses) {
        DropFighter(&mask, kSubBossSul);
        DropFighter(&mask, kSubBossVep);
    }
    // Goes through the whole history, so rivals and bosses already beaten are dropped too, not
    // just opponents of normal stages.
    if (flags & kFlagNoWonOpponents)
        for (const StageHistoryEntry& won : progress.history)
            DropFighter(&mask, won.record.opponent);
    const Editions editions = CurrentEditions();
    return Game::GetRandomFighter(mask, editions.previous, editions.latest);
}

// The same steps as ChooseOpponent on the stage mask. FillNormal calls it first, so its draw comes
// before the opponent's.
int32_t Route::ChooseStage(const RunProgress& progress, const RouteStage& stage) const {
    if (progress.last.resultKind == kResultLost) return progress.last.record.stage;
    uint32_t mask = stage.stageMask;
    const uint32_t flags = stage.flags;
    if (flags & kFlagNoRivals) {
        DropStage(&mask, Game::GetRivalStage(fighter_, 0));
        DropStage(&mask, Game::GetRivalStage(fighter_, 1));
    }
    if (flags & kFlagNoFinalBoss) {
        DropStage(&mask, kFinalBossSideStage);
        DropStage(&mask, kFinalBossStage);
    }
    if (flags & kFlagNoSubBosses) DropStage(&mask, kSubBossStage);
    if (flags & kFlagNoBonusStages) {
        DropStage(&mask, kFirstBonusStage);
        DropStage(&mask, kSecondBonusStage);
    }
    if (flags & kFlagNoWonStages)
        for (const StageHistoryEntry& won : progress.history) DropStage(&mask, won.record.stage);
    return Game::GetRandomStage(&mask);
}

// Collects the free values first and draws once among them, so one call takes at most one number
// from the generator. With 0, 2 and 5 used, free holds 1, 3, 4 and a draw of 2 gives 4.
int32_t Route::ChooseUnusedSlot(const RunProgress& progress) {
    bool used[kSlotCount] = {};
    // Every won record counts, also those of other kinds, which hold the preset slot 0 and so take
    // that value. The range check skips records with slot -1.
    for (const StageHistoryEntry& won : progress.history)
        if (won.record.slot >= 0 && won.record.slot < kSlotCount) used[won.record.slot] = true;
    int32_t free[kSlotCount];
    int32_t count = 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (!used[slot]) free[count++] = slot;
    if (count == 0) return -1;
    return free[Eva::EmRandom::GetInstance().NextBelow(count)];
}

// Builds the whole route up front, eleven stages with the bonus stages and nine without. The order
// is what matters, because a stage is found by the number of stages won.
DefaultRoute::DefaultRoute(int32_t fighter, bool withBonus) : Route(fighter) {
    const RouteMasks& masks = GetRouteMasks();
    const RouteStage first =
        MakeStage(kStageNormal, masks.firstOpponents, masks.stages, masks.normalFlags);
    const RouteStage later =
        MakeStage(kStageNormal, masks.laterOpponents, masks.stages, masks.normalFlags);
    stages_ = {first, first, first};
    if (withBonus) stages_.push_back(MakeStage(kStageBonus, 0, 0, masks.firstBonusFlags));
    stages_.push_back(later);
    stages_.push_back(later);
    if (withBonus) stages_.push_back(MakeStage(kStageBonus, 0, 0, masks.secondBonusFlags));
    stages_.push_back(later);
    // A fighter without a rival meets one more drawn opponent instead.
    RouteStage rival = later;
    // Only the kind changes. The copied masks and flags stay, so that a stage left as kStageNormal
    // can draw its opponent like the others.
    if (Game::HasRival(fighter)) rival.kind = kStageRival;
    stages_.push_back(rival);
    stages_.push_back(MakeStage(kStageFinalBoss, 0, 0, masks.normalFlags));
    stages_.push_back(MakeStage(kStageSubBoss, 0, 0, masks.normalFlags));
}

// Changes the stored stages, so it must come before FillStage. It runs again after a loss, as the
// stage number is then unchanged.
void DefaultRoute::Prepare(const RunProgress& progress, int32_t rivalChoice) {
    const size_t number = progress.history.size();
    if (number >= stages_.size()) return;
    RouteStage& stage = stages_[number];
    switch (stage.kind) {
        case kStageRival:
            if (rivalChoice == 1)
                stage.flags = (stage.flags | kFlagSecondRival) & ~kFlagFirstRival;
            else
                stage.flags = (stage.flags | kFlagFirstRival) & ~kFlagSecondRival;
            break;
        case kStageFinalBoss:
            // The later stages may shrink, so the stage reference is not used past this point.
            for (size_t i = number + 1; i < stages_.size();) {
                if (stages_[i].kind != kStageSubBoss) {
                    ++i;
                    continue;
                }
                // Decided on reaching the final boss, from the statistics of the stages before it.
                // After a loss to the boss it is decided again with the newer statistics, but a
                // stage already removed does not come back.
                const int32_t subBoss = ChooseSubBoss(progress);
                if (subBoss == kNoSubBoss) {
                    // The next stage moves into position i, so i is not advanced. Only positions
                    // after the current stage are erased, which keeps the run's stage number
                    // valid.
                    stages_.erase(stages_.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                const uint32_t bit = subBoss == kSubBossVep ? kFlagSubBoss18 : kFlagSubBoss17;
                stages_[i].flags = (stages_[i].flags & ~kSubBossFlags) | bit;
                ++i;
            }
            break;
        case kStageSubBoss:
            ResolveSubBoss(progress, &stage);
            break;
        default:
            break;
    }
}

// Returns none unless every condition holds. With 7 wins and a level counter of 15 the level is 2,
// so the row is {2, 5, 10}: a gate count of 2, a pair sum of 5 and a strong count of 10 give 18,
// while a pair sum of 4 gives 17.
int32_t DefaultRoute::ChooseSubBoss(const RunProgress& progress) {
    const int32_t* counters = progress.statistics;
    // Summed in 64 bits: large counters must not wrap around to a sum of 0.
    int64_t ruledOut = 0;
    for (int32_t i = kNoSubBossCounterFirst; i <= kNoSubBossCounterLast; ++i)
        ruledOut += counters[i];
    if (ruledOut != 0) return kNoSubBoss;
    // A run without a won battle (a replaced route, damaged statistics) has no level.
    if (progress.wins <= 0) return kNoSubBoss;
    // Integer division drops the remainder: with 7 wins, counters 7 to 34 give levels 1 to 4, 6
    // gives 0 and 35 gives 5, both without a sub-boss.
    const int32_t level = counters[kLevelCounter] / progress.wins;
    if (level < 1 || level > 4) return kNoSubBoss;
    const SubBossMinimums& minimums = kSubBossMinimums[level - 1];
    if (counters[kGateCounter] < minimums.gate) return kNoSubBoss;
    const int64_t pair = int64_t{counters[kPairCounterA]} + counters[kPairCounterB];
    if (pair >= minimums.pair && counters[kStrongCounter] >= minimums.strong) return kSubBossVep;
    return kSubBossSul;
}

// Looks for the choice made at the final boss in the flags and otherwise takes the sub-boss
// remembered by SetRoute. Either way the result is written back as a single flag for FillSubBoss.
void DefaultRoute::ResolveSubBoss(const RunProgress& progress, RouteStage* stage) const {
    int32_t subBoss;
    bool chosenHere = true;
    if (stage->flags & kFlagSubBoss17) {
        subBoss = kSubBossSul;
    } else if (stage->flags & kFlagSubBoss18) {
        subBoss = kSubBossVep;
    } else {
        subBoss = progress.rememberedSubBoss;
        chosenHere = false;
    }
    if (chosenHere) {
        const Editions editions = CurrentEditions();
        // When the final boss has just been won, the last result is that battle, so its special
        // finish turns 17 into 37 and 18 into 38. A remembered sub-boss skips this step and is
        // kept as it was fought.
        if (editions.haveOptions && editions.previous != 0 && progress.last.resultValue == 1) {
            if (subBoss == kSubBossSul)
                subBoss = kSubBossZek;
            else if (subBoss == kSubBossVep)
                subBoss = kSubBossNoz;
        }
    }
    // Comes after the step above, so it also covers a remembered 18. A player using fighter 37 or
    // 38 meets 17 instead of 18.
    if (subBoss == kSubBossVep && (fighter_ == kSubBossZek || fighter_ == kSubBossNoz))
        subBoss = kSubBossSul;
    uint32_t bit = 0;
    switch (subBoss) {
        case kSubBossSul:
            bit = kFlagSubBoss17;
            break;
        case kSubBossVep:
            bit = kFlagSubBoss18;
            break;
        case kSubBossZek:
            bit = kFlagSubBoss37;
            break;
        case kSubBossNoz:
            bit = kFlagSubBoss38;
            break;
        default:
            // Leaves the flags alone when nothing is remembered. On a rematch against 37 or 38
            // this keeps the flag set the first time, since only the flags for 17 and 18 are
            // tested above.
            return;
    }
    stage->flags = (stage->flags & ~kSubBossFlags) | bit;
}

std::shared_ptr<IRoute> CreateRoute(int32_t kind, int32_t fighter, int32_t withBonus) {
    if (kind != 0) return nullptr;
    return std::make_shared<DefaultRoute>(fighter, withBonus != 0);
}

// The members already hold their defaults when the body runs, so the history is empty and stage 0
// is filled. With a null route the run starts out finished.
RunState::RunState(std::shared_ptr<IRoute> newRoute) : route(std::move(newRoute)) {
    PrepareAndFill();
    fresh = 1;
}

// Keeps history and wins, so the new route continues at the same stage number. Clearing the last
// result makes ChooseOpponent and ChooseStage draw anew instead of repeating a lost battle, and
// stops an old special finish from strengthening the sub-boss.
void RunState::SetRoute(std::shared_ptr<IRoute> newRoute) {
    progress.last.resultKind = kResultNone;
    progress.last.resultValue = 0;
    // Has to be read before PrepareAndFill overwrites current. The new route carries no sub-boss
    // flag yet, so a change of fighter against 37 would otherwise lose track of that opponent.
    progress.rememberedSubBoss = current.kind == kStageSubBoss ? current.opponent : kNoSubBoss;
    route = std::move(newRoute);
    PrepareAndFill();
    fresh = 1;
    replaced = 1;
}

// Record copies current into the progress before PrepareAndFill replaces it, so the two calls
// cannot be swapped. A result that Record ignores still fills the same stage again, with new
// draws.
void RunState::Advance(const StageResult& result, const RunStatistics& statistics) {
    progress.Record(current, result, statistics);
    PrepareAndFill();
    fresh = 0;
}

// Only stores the choice; the record is not filled again. It therefore has to be set before the
// Advance or SetRoute call that reaches the rival stage.
void RunState::SetRivalChoice(int32_t choice) {
    rivalChoice = choice == 1 ? 1 : 0;
}

// The one place where the current record is filled. When there is no route or no further stage,
// current keeps its former contents, so readers have to check finished first.
void RunState::PrepareAndFill() {
    if (route == nullptr) {
        finished = 1;
        return;
    }
    route->Prepare(progress, rivalChoice);
    const bool filled = route->FillStage(progress, &current);
    finished = filled ? 0 : 1;
    if (filled) LogStage(progress.GetStageNumber(), current);
}

}  // namespace Prelk::GameEvents::Arcade

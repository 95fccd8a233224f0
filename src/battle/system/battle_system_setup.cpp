// Battle set-up: the request's copy, the adjustments of each battle kind, gauge limits, the
// working copy's start values, side groups and the training and trial settings.
#include <new>

#include "battle/base/battle_hooks.h"
#include "battle/input/replay_system.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "data/tables/fighter_table.h"
#include "engine/em_heap.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"
#include "platform/debug_print.h"

namespace Prelk::Game::Battle {

namespace {

// Setup cuts a request's round count to this range, so 40 becomes 7 and no later loop over rounds
// can run past those tables.
constexpr int32_t kMaxRoundCount = 7;  // round tables of the game manager and replays
// Variant 1 accepts main fighters 0 to 34 only; from 35 upwards ApplyVariant leaves the side flags
// untouched.
constexpr int32_t kOriginalRosterSize = 35;
constexpr int32_t kSpeedFactors[3] = {0xD000, 0xF000, kFixedOne};  // 0.8125, 0.9375, 1.0

// Expects low <= high. It guards array indexes as well as values: a player count of 5 clamped to
// 1..kSideCount can drive a loop over Players without leaving it.
int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

bool IsTrainingKind(int32_t kind) {
    return kind == kBattleKindTraining || kind == kBattleKindTraining2;
}

// Being in this list is not enough to count as a boss: ApplyVariant also asks that the computer
// controls the side, and ClampGauges takes boss values for computer sides only.
bool IsExtraBossFighter(int32_t fighter) {
    return fighter == 16 || fighter == 17 || fighter == 18 || fighter == 37 || fighter == 38;
}

// A start value from a behaviour setting: 1 or 6 empty, 2..4 a quarter, half, three quarters,
// 5 or 7 full; anything else leaves the value.
Fixed16 StartValue(int32_t setting, Fixed16 value, Fixed16 maximum) {
    // The shares are taken from the maximum, not from the current value, so the maximum must be
    // final before this is called. With a maximum of 1000, setting 2 gives 250 and setting 4 gives
    // 750. The -1 that GetPlayerSetting returns for a bad index reaches the default case and
    // changes nothing.
    switch (setting) {
        case 1:
        case 6:
            return Fixed16{0};
        case 2:
            return Fixed16::FromFloat(maximum.ToFloat() * 0.25f);
        case 3:
            return Fixed16::FromFloat(maximum.ToFloat() * 0.5f);
        case 4:
            return Fixed16::FromFloat(maximum.ToFloat() * 0.75f);
        case 5:
        case 7:
            return maximum;
        case kGaugeStartEighth:
            return Fixed16::FromFloat(maximum.ToFloat() * 0.125f);
        default:
            return value;
    }
}

// Comparing the raw words is the same as comparing the values, because both operands use one
// fixed-point scale.
Fixed16 ClampFixed(Fixed16 value, Fixed16 low, Fixed16 high) {
    return Fixed16{Clamp(value.raw, low.raw, high.raw)};
}

}  // namespace

// Returns the mode rule made for this battle, or null when there is no request, when RequestAll
// refuses, or when the heap has no room. The steps build on each other: the request is copied to
// requested_, adjusted and limited there, and only then turned into working_, which the getters
// read.
ModeRuleWrapper* System::Setup(Request* request) {
    if (request == nullptr) return nullptr;
    // The speed is read before the smooth frame-rate branch below overwrites it; the other way
    // round the kept value would be the -1 set here.
    keptGameSpeed_ = HookHasGameSpeed() ? HookGetGameSpeed() : kNoKeptGameSpeed;
    const Afx::System* platform = Afx::System::GetInstance();
    if (platform != nullptr && platform->GetFrameRateMode() == Afx::kFrameRateSmooth &&
        request->GetReplayMode() == 2)
        HookSetGameSpeed(-1.0f);

    state_ = kSystemSetUp;
    request_ = request;
    loadError_ = LoadError{};
    request->ResolveSameLook();
    // Taken by value after ResolveSameLook but before Normalize, so the replay system is given the
    // set-up as it stood before normalising, while the battle itself runs on the normalised one.
    const BattleSetup copy = *request->GetSetup();
    request->Normalize();
    if (!request->RequestAll()) return nullptr;

    requested_ = *request->GetSetup();
    ReplaySystem::GetInstance()->Setup(copy);

    // Loops over sides and the round tables stay inside their arrays.
    BattleBlock& block = requested_.Block;
    block.PlayerCount = Clamp(block.PlayerCount, 1, kSideCount);
    if (block.Rule.RoundCount != Clamp(block.Rule.RoundCount, 0, kMaxRoundCount)) {
        Afx::DebugPrint(0, "battle set-up: round count %d kept to 0..%d\n", block.Rule.RoundCount,
                        kMaxRoundCount);
        block.Rule.RoundCount = Clamp(block.Rule.RoundCount, 0, kMaxRoundCount);
    }
    playerCount_ = block.PlayerCount;
    // ShouldDummyAct draws from this generator, so the same seed and the same sequence of draws
    // give the same decisions.
    random_.SetSeed(static_cast<uint32_t>(block.RandomSeed));

    // The order matters. AdjustSetup may change who controls a side, ApplyVariant judges the sides
    // by that and may drop variant 2, and ClampGauges uses the boss table only while variant 2
    // still stands.
    AdjustSetup();
    ApplyVariant();
    ClampGauges();
    // Cleared before the refresh, because a round number left from an earlier battle would make
    // RefreshWorkingSetup carry that battle's super gauge into this one. The set-up pointer is
    // part of the record, so it is assigned after the clearing.
    roundRecord_ = RoundRecord{};
    RefreshWorkingSetup();
    speedFactor_ = kSpeedFactors[Clamp(block.Rule.SpeedLevel, 0, 2)];

    roundRecord_.setup = &working_;
    if (gameManager_ != nullptr) gameManager_->Release();
    // The manager is handed the address of working_. Later refreshes assign into the same object,
    // so that address stays valid for as long as the system lives.
    gameManager_ = GameManager::Create(&working_);
    if (gameManager_ != nullptr) gameManager_->SetHost(&managerHost_);
    boundedWaits_ = 0;
    void* block_ = Eva::EmHeap::GetInstance()->Alloc(sizeof(ModeRuleWrapper), nullptr, -1);
    if (block_ == nullptr) return nullptr;
    // Placement new builds the rule in memory from the engine heap, so its destruction and the
    // return of that memory must match this heap rather than the ordinary one.
    modeRule_ = new (block_) ModeRuleWrapper(block.ModeRule);
    return modeRule_;
}

// Works on requested_ only; nothing reaches the getters until RefreshWorkingSetup copies it. Kinds
// that are not listed keep the request's values.
void System::AdjustSetup() {
    BattleBlock& block = requested_.Block;
    BattleRule& rule = block.Rule;
    switch (rule.BattleKind) {
        case kBattleKindArcade:
        case kBattleKindVersus:
        case kBattleKindVersusLike:
            if (rule.Variant == 3) ApplyBonusAdjustment();
            break;
        case kBattleKindBenchmark:
            rule.TimeLimit = kNoTimeLimit;
            // Both sides are overwritten whatever the request asked for: a super gauge of 10 or a
            // maximum of 300 still ends as 1000 of 1000.
            for (int32_t side = 0; side < kSideCount; ++side) {
                BattlePlayerSetup& p = requested_.Players[side];
                p.ControlKind = kControlComputer;
                p.PadIndex = side;
                p.SuperGauge = p.MaxSuperGauge = Fixed16::FromInt(1000);
                p.RevengeGauge = Fixed16{0};
                p.MaxRevengeGauge = Fixed16::FromInt(400);
            }
            break;
        case kBattleKindTraining:
        case kBattleKindTraining2:
            rule.TimeLimit = kNoTimeLimit;
            if (rule.OnlineBattle == 1) Training::Manager::GetInstance()->ResetSettings(14);
            if (rule.Variant == 3) {
                ApplyBonusAdjustment();
            } else {
                // The main side is the one a person plays: side 0, unless the computer controls
                // it, then side 1. ApplyTrainingSettings needs both side numbers, so they are set
                // first.
                mainSide_ = requested_.Players[0].ControlKind == kControlComputer ? 1 : 0;
                otherSide_ = 1 - mainSide_;
                // No refresh here, since the gauges have not been limited yet; Setup builds the
                // working copy itself once they are.
                ApplyTrainingSettings(false);
            }
            break;
        case kBattleKindTrial:
            rule.RoundCount = 0;
            for (BattlePlayerSetup& p : requested_.Players) {
                p.BehaviourSettings[25] = 0;
                p.BehaviourSettings[kSettingVitalityStart] = 8;
                p.BehaviourSettings[kSettingVitality2Start] = 8;
            }
            mainSide_ = requested_.Players[0].ControlKind == kControlComputer ? 1 : 0;
            otherSide_ = 1 - mainSide_;
            break;
        case kBattleKindBonus:
            ApplyBonusAdjustment();
            break;
        default:
            break;
    }
}

void System::ApplyBonusAdjustment() {
    BattleRule& rule = requested_.Block.Rule;
    rule.RoundCount = 0;
    mainSide_ = 0;
    // The first side with a fighter becomes the main side, and side 0 stands in when neither has
    // one. Fighters -1 and 4 give main side 1 and other side 0; fighters 0 and 1 give main side 0,
    // and the fighter of side 1 is then removed below.
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (requested_.Players[side].Fighter >= 0) {
            mainSide_ = side;
            break;
        }
    }
    otherSide_ = 1 - mainSide_;
    BattlePlayerSetup& main = requested_.Players[mainSide_];
    // StartValue reads 5 as a full super gauge and 6 as an empty revenge gauge, so these settings
    // win over any gauge amounts in the request.
    main.BehaviourSettings[kSettingSuperStart] = 5;
    main.BehaviourSettings[kSettingRevengeStart] = 6;
    BattlePlayerSetup& other = requested_.Players[otherSide_];
    other.ControlKind = kControlComputer;
    other.Fighter = -1;
    rule.TimeLimit = Fixed16::FromInt(60);
    rule.TimerSpeed = 1;
}

void System::ApplyVariant() {
    BattleRule& rule = requested_.Block.Rule;
    if (rule.Variant == 1) {
        // The mask keeps the index at 0 or 1 whatever number the request holds.
        const int32_t mainFighter = requested_.Players[requested_.Block.MainPlayer & 1].Fighter;
        if (mainFighter < 0 || mainFighter >= kOriginalRosterSize) return;
        if (requested_.IsVersusBattle()) {
            requested_.Players[0].SpecialFlag = 1;
            requested_.Players[1].SpecialFlag = 0;
            return;
        }
        bool computer = false;
        for (BattlePlayerSetup& p : requested_.Players) {
            const bool isComputer = p.ControlKind == kControlComputer;
            computer = computer || isComputer;
            p.SpecialFlag = isComputer ? 0 : 1;
        }
        // Outside versus battles variant 1 needs a computer opponent; without one the battle falls
        // back to variant 0.
        if (!computer) rule.Variant = 0;
    } else if (rule.Variant == 2) {
        bool boss = false;
        for (BattlePlayerSetup& p : requested_.Players) {
            const bool isBoss = p.ControlKind == kControlComputer && IsExtraBossFighter(p.Fighter);
            boss = boss || isBoss;
            p.SpecialFlag = isBoss ? 1 : 0;
        }
        // Variant 2 lasts only if some side is a computer-controlled boss fighter. Resetting it
        // here also keeps ClampGauges off the boss table and leaves group 4 empty.
        if (!boss) rule.Variant = 0;
    }
}

// A negative vitality, maximum vitality or maximum stun means "not given" and is filled in from
// the table. Each maximum is settled before its current value, which is measured against it.
void System::ClampGauges() {
    const bool extraBoss = requested_.Block.Rule.Variant == 2;
    for (int32_t side = 0; side < playerCount_; ++side) {
        BattlePlayerSetup& p = requested_.Players[side];
        // Fighters without a table entry get 1000 and 1000.
        int32_t vitality = 1000;
        int32_t stun = 1000;
        if (const FighterTableEntry* entry = GetFighterTableEntry(p.Fighter, p.Regulation)) {
            vitality = entry->vitality;
            stun = entry->stun;
        }
        // Boss values replace the table's as a pair; a computer fighter without boss parameters
        // keeps the ordinary ones.
        if (extraBoss && p.ControlKind == kControlComputer) {
            if (const FighterBossParams* boss = GetFighterBossParams(p.Fighter)) {
                vitality = boss->vitality;
                stun = boss->stun;
            }
        }
        const Fixed16 tableVitality = Fixed16::FromInt(vitality);
        if (p.MaxVitality.raw < 0) p.MaxVitality = tableVitality;
        // With a table value of 950, a maximum of -1 and a vitality of -1 both become 950, and a
        // given vitality of 1200 is cut to 950. A maximum given in the request is kept, even above
        // the table's.
        if (p.Vitality.raw < 0) p.Vitality = p.MaxVitality;
        if (p.Vitality.raw > p.MaxVitality.raw) p.Vitality = p.MaxVitality;
        if (p.MaxVitality2.raw < 0) p.MaxVitality2 = tableVitality;
        if (p.Vitality2.raw < 0) p.Vitality2 = p.MaxVitality2;
        if (p.Vitality2.raw > p.MaxVitality2.raw) p.Vitality2 = p.MaxVitality2;
        p.MaxSuperGauge = ClampFixed(p.MaxSuperGauge, Fixed16{0}, Fixed16::FromInt(1000));
        p.SuperGauge = ClampFixed(p.SuperGauge, Fixed16{0}, p.MaxSuperGauge);
        p.MaxRevengeGauge = ClampFixed(p.MaxRevengeGauge, Fixed16{0}, Fixed16::FromInt(400));
        p.RevengeGauge = ClampFixed(p.RevengeGauge, Fixed16{0}, p.MaxRevengeGauge);
        if (p.MaxStun.raw < 0) p.MaxStun = Fixed16::FromInt(stun);
        // Unlike vitality, a negative stun means none: it becomes 0, not the maximum.
        p.Stun = ClampFixed(p.Stun, Fixed16{0}, p.MaxStun);
    }
}

// Replaces the whole working copy, so a change that must last has to be made in requested_. It can
// run again at any time, because the start values are always worked out from requested_ and never
// from an earlier result.
void System::RefreshWorkingSetup() {
    // Must come first: GetPlayerSetting and RebuildSideGroups read working_, not requested_.
    working_ = requested_;
    const int32_t count = Clamp(playerCount_, 0, kSideCount);
    for (int32_t side = 0; side < count; ++side) {
        BattlePlayerSetup& p = working_.Players[side];
        p.Vitality =
            StartValue(GetPlayerSetting(side, kSettingVitalityStart), p.Vitality, p.MaxVitality);
        p.Vitality2 =
            StartValue(GetPlayerSetting(side, kSettingVitality2Start), p.Vitality2, p.MaxVitality2);
        const int32_t superSetting = GetPlayerSetting(side, kSettingSuperStart);
        p.SuperGauge = StartValue(superSetting, p.SuperGauge, p.MaxSuperGauge);
        p.RevengeGauge = StartValue(GetPlayerSetting(side, kSettingRevengeStart), p.RevengeGauge,
                                    p.MaxRevengeGauge);
        p.Stun = StartValue(GetPlayerSetting(side, kSettingStunStart), p.Stun, p.MaxStun);
        // Later rounds carry the super gauge over, unless the setting empties or fills it anew.
        if (roundRecord_.round > 0 && superSetting != 6 && superSetting != 7)
            p.SuperGauge = Fixed16{roundRecord_.sides[side].words[kRoundSuperGauge]};
    }
    RebuildSideGroups();
}

// Group 0 gathers every side that is not the computer's, 1 the local and dummy sides, 2 the remote
// ones, 3 the computers and 4 the computers of variant 2. A local side 0 against a computer side 1
// gives group 0 the mask 1 and group 3 the mask 2.
void System::RebuildSideGroups() {
    // The groups are emptied first because add appends; without this a second refresh would list
    // the sides twice and write past the arrays.
    for (SideGroup& group : groups_) group = SideGroup{};
    auto add = [](SideGroup& group, int32_t side) {
        group.sides[group.count++] = side;
        group.mask |= 1u << side;
    };
    const bool extraBoss = working_.Block.Rule.Variant == 2;
    const int32_t count = Clamp(playerCount_, 0, kSideCount);
    for (int32_t side = 0; side < count; ++side) {
        switch (working_.Players[side].ControlKind) {
            case kControlLocal:
            case kControlDummy:
                add(groups_[0], side);
                add(groups_[1], side);
                break;
            case kControlRemote:
                add(groups_[0], side);
                add(groups_[2], side);
                break;
            case kControlComputer:
                add(groups_[3], side);
                if (extraBoss) add(groups_[4], side);
                break;
            default:
                break;
        }
    }
}

bool System::IsLocalSide(int32_t side) const {
    // In replay mode 2 the control kinds are not consulted; side 0 alone counts as local.
    if (working_.Block.Rule.ReplayMode == 2) return side == 0;
    return IsInGroup(groups_[1], side);
}

// The pointer leads into working_, so its contents change with the next refresh. Null while idle
// or for a side other than 0 and 1.
const BattlePlayerSetup* System::GetPlayerSetup(int32_t side) const {
    if (state_ == kSystemIdle || (side != 0 && side != 1)) return nullptr;
    return &working_.Players[side];
}

const BattleRule* System::GetRule() const {
    return state_ == kSystemIdle ? nullptr : &working_.Block.Rule;
}

int32_t System::GetBattleKind() const {
    return state_ == kSystemIdle ? -1 : working_.Block.Rule.BattleKind;
}

int32_t System::GetMainPlayer() const {
    return state_ == kSystemIdle ? 0 : working_.Block.MainPlayer;
}

int32_t System::GetActiveMainPlayer() const {
    return GetRuleParam15() != 0 ? GetMainPlayer() : 0;
}

int32_t System::GetRuleParam15() const {
    return state_ == kSystemIdle ? 0 : working_.Block.Rule.RuleParam15;
}

// Writes the training menu's choices into requested_. Pass true to make them visible at once
// through a refresh; with false the caller must refresh later. Outside training it does nothing,
// except for an offline battle whose training source is 5.
void System::ApplyTrainingSettings(bool refresh) {
    const BattleRule& rule = requested_.Block.Rule;
    const bool fromTraining =
        IsTrainingKind(rule.BattleKind) || (rule.TrainingSource == 5 && rule.OnlineBattle == 0);
    if (!fromTraining) return;
    Training::Manager* training = Training::Manager::GetInstance();
    if (mainSide_ == 0 || mainSide_ == 1) {
        requested_.Players[mainSide_].ControlKind = kControlLocal;
        int32_t kind = kControlComputer;
        // Dummy action 4 hands the other side to a local player, 5 and 6 make it a dummy, and all
        // else leaves it to the computer.
        switch (training->GetSetting(Training::kSettingDummyAction)) {
            case 4:
                kind = kControlLocal;
                break;
            case 5:
            case 6:
                kind = kControlDummy;
                training->SetDummySide(otherSide_);
                break;
            default:
                break;
        }
        requested_.Players[otherSide_].ControlKind = kind;
    }
    BattleRule& writable = requested_.Block.Rule;
    writable.ComDifficulty = training->GetSetting(Training::kSettingComDifficulty);
    writable.DamageLevel = training->GetSetting(Training::kSettingDamageLevel);
    writable.InputDelay = training->GetSetting(Training::kSettingInputDelay);
    if (refresh) RefreshWorkingSetup();
}

// Gives the setting that is in force, which may come from the training manager instead of the
// side's own table. Returns -1 for a side or index out of range.
int32_t System::GetPlayerSetting(int32_t side, int32_t index) const {
    if (side < 0 || side >= Clamp(playerCount_, 0, kSideCount)) return -1;
    // The unsigned cast turns a negative index into a huge one, so a single comparison covers both
    // ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBehaviourSettingCount)) return -1;
    const int32_t own = working_.Players[side].BehaviourSettings[index];
    const BattleRule& rule = working_.Block.Rule;
    const Training::Manager* training = Training::Manager::GetInstance();
    if (rule.OnlineBattle != 0) {
        if (rule.TrainingSource != 5) return own;
        if (index == kSettingSuperStart) return training->GetSetting(Training::kSettingSuperStart);
        if (index == kSettingRevengeStart)
            return training->GetSetting(Training::kSettingRevengeStart);
        // Stun option 2 is translated to 6, which StartValue reads as empty.
        if (index == kSettingStunStart && training->GetSetting(Training::kSettingStunOption) == 2)
            return 6;
        return own;
    }
    if (!IsTrainingKind(rule.BattleKind)) return own;
    if (index == kSettingVitalityStart || index == kSettingVitality2Start)
        return GetModeSetting(Training::kSettingVitalityStart);
    if (index == kSettingSuperStart) return GetModeSetting(Training::kSettingSuperStart);
    if (index == kSettingRevengeStart) return GetModeSetting(Training::kSettingRevengeStart);
    if (index == kSettingStunStart && GetModeSetting(Training::kSettingStunOption) == 2) return 6;
    return own;
}

// Trial battles answer kinds 0, 1 and 3 from the current trial through the game manager; -1 means
// that no mode supplies the setting.
int32_t System::GetModeSetting(int32_t kind) const {
    const BattleRule& rule = working_.Block.Rule;
    if (rule.TrainingSource == 5 || IsTrainingKind(rule.BattleKind))
        return Training::Manager::GetInstance()->GetSetting(kind);
    if (rule.BattleKind == kBattleKindTrial && gameManager_ != nullptr) {
        if (kind == 0) return gameManager_->GetTrialDummyMode();
        if (kind == 1) return gameManager_->GetTrialStepFlag0();
        if (kind == 3) return gameManager_->GetTrialStepFlag1();
    }
    return -1;
}

bool System::ShouldDummyAct(int32_t side) {
    if (side < 0 || side != otherSide_) return false;
    if (working_.Players[side].ControlKind != kControlComputer) return false;
    const int32_t mode = GetModeSetting(Training::kSettingDummyActs);
    if (mode == 1) return true;
    // A number is drawn in mode 2 only, so the other modes leave the random sequence where it was.
    // One bit decides, which is set in about half of evenly spread draws.
    return mode == 2 && (random_.Next() & 0x10) != 0;
}

bool System::IsSetDecided() const {
    if (IsSetDecidedAtOnce()) return true;
    const int32_t target = working_.Block.Rule.WinTarget;
    if (!IsVersus() || target <= 0) return false;
    for (int32_t side = 0; side < kSideCount; ++side)
        if (IsLocalSide(side) && result_.sides[side].words[kResultWins] >= target) return true;
    return false;
}

bool System::IsFightShown() const {
    return working_.Block.Rule.BattleKind != kBattleKindBenchmark && IsFighting() && fadeA_ >= 0.5f;
}

}  // namespace Prelk::Game::Battle

// The battle request a scene fills: it wraps one set-up record and, while the scene fills it,
// asks the battle loaders for whatever is already decided. A setter first withdraws the load
// requests its value belongs to (so the withdrawal carries the old value) and then stores.
#pragma once

#include <cstdint>

#include "battle/base/battle_setup.h"

namespace Prelk::Game {

// Request flags: which load requests are out.
inline constexpr uint32_t kRequestedAll = 1u << 0;
// Set while the loaders hold the common-data request. Rule setters take it back through
// OnRuleChanged, while a plain side setter such as SetSideParam21 leaves it standing.
inline constexpr uint32_t kRequestedCommon = 1u << 1;
// Set while the stage is requested. SetStage takes it back, and so does SetLanguage; SetBgmId and
// the other SetBlock setters leave it alone.
inline constexpr uint32_t kRequestedStage = 1u << 2;
// The side bits follow the three fixed ones: side 0 gives 1 << 3 = 8 and side 1 gives 1 << 4 = 16.
// The shift is not checked, so the caller passes 0 or 1, and a new fixed flag would have to move
// the 3 up.
inline constexpr uint32_t RequestedFighterBit(int32_t side) {
    return 1u << (3 + side);
}

// A side outside 0..1 is ignored by every setter, and every getter answers for it what a
// default record holds (a null address for the address getters).
class Request {
public:
    // A request on the engine heap with a default set-up, after Reset; null when the heap has
    // no room. Scenes pass no source tag (null, -1).
    static Request* Create(const char* sourceTag, int line);
    // Deletes the request (Reset first withdraws every load request).
    void Destroy();

    Request();
    virtual ~Request();
    // Copying is barred because flags_ records load requests that are really out. Two objects with
    // the same bits would each withdraw them, giving two releases for one acquire.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // Withdraws everything, restores the default record, then gives each side ControlKind 0,
    // its own pad and the options' regulation id.
    void Reset();
    // Gives the live record, not a snapshot: later setters change what the address shows, and it
    // is valid only as long as the request lives. It is also the way to side values without a
    // getter, such as SideParam27.
    const BattleSetup* GetSetup() const { return &setup_; }
    // The raw kRequested bits. With two players and everything requested they are 1 + 2 + 4 + 8 +
    // 16 = 31; with one player side 1 is left out and they are 15.
    uint32_t GetRequestFlags() const { return flags_; }

    // ---- Rule getters ----
    int32_t GetComDifficulty() const { return rule().ComDifficulty; }
    Fixed16 GetTimeLimit() const { return rule().TimeLimit; }
    int32_t GetTimerSpeed() const { return rule().TimerSpeed; }
    int32_t GetDamageLevel() const { return rule().DamageLevel; }
    int32_t GetBattleKind() const { return rule().BattleKind; }
    int32_t GetVariant() const { return rule().Variant; }
    int32_t GetRivalNumber() const { return rule().RivalNumber; }
    int32_t GetSpeedLevel() const { return rule().SpeedLevel; }
    int32_t GetRoundCount() const { return rule().RoundCount; }
    // The rule's own regulation, a different field from the per-side Regulation. Setting it
    // withdraws the common data, whereas setting a side's withdraws that side's fighter.
    int32_t GetRuleRegulation() const { return rule().RuleRegulation; }
    int32_t GetRuleParam20() const { return rule().RuleParam20; }
    // Read from the block and not from the rule, although it stands with the rule getters. It
    // decides how many sides RequestFighters asks for and IsAllRequested checks.
    int32_t GetPlayerCount() const { return setup_.Block.PlayerCount; }

    // ---- Side getters ----
    int32_t GetFighter(int32_t side) const { return player(side).Fighter; }
    // Reset fills this from the options for both sides, so it is a usable id before a scene sets
    // anything.
    int32_t GetRegulation(int32_t side) const { return player(side).Regulation; }
    int32_t GetCostume(int32_t side) const { return player(side).Costume; }
    int32_t GetColor(int32_t side) const { return player(side).Color; }
    int32_t GetControlKind(int32_t side) const { return player(side).ControlKind; }
    int32_t GetPadIndex(int32_t side) const { return player(side).PadIndex; }
    Fixed16 GetVitality(int32_t side) const { return player(side).Vitality; }
    Fixed16 GetMaxVitality(int32_t side) const { return player(side).MaxVitality; }
    Fixed16 GetVitality2(int32_t side) const { return player(side).Vitality2; }
    Fixed16 GetMaxVitality2(int32_t side) const { return player(side).MaxVitality2; }
    Fixed16 GetSuperGauge(int32_t side) const { return player(side).SuperGauge; }
    Fixed16 GetMaxSuperGauge(int32_t side) const { return player(side).MaxSuperGauge; }
    Fixed16 GetRevengeGauge(int32_t side) const { return player(side).RevengeGauge; }
    Fixed16 GetMaxRevengeGauge(int32_t side) const { return player(side).MaxRevengeGauge; }
    Fixed16 GetStun(int32_t side) const { return player(side).Stun; }
    Fixed16 GetMaxStun(int32_t side) const { return player(side).MaxStun; }
    int32_t GetFinishSelect(int32_t side) const { return player(side).FinishSelect; }
    int32_t GetControlFlags(int32_t side) const { return player(side).ControlFlags; }
    int32_t GetSideParam21(int32_t side) const { return player(side).SideParam21; }
    int32_t GetSideParam22(int32_t side) const { return player(side).SideParam22; }
    int32_t GetSideParam23(int32_t side) const { return player(side).SideParam23; }
    int32_t GetSideParam24(int32_t side) const { return player(side).SideParam24; }
    int32_t GetComLevel(int32_t side) const { return player(side).ComLevel; }
    int32_t GetSpecialFlag(int32_t side) const { return player(side).SpecialFlag; }
    int32_t GetSideParam28(int32_t side) const { return player(side).SideParam28; }
    int32_t GetSideParam29(int32_t side) const { return player(side).SideParam29; }
    int32_t GetSideParam30(int32_t side) const { return player(side).SideParam30; }
    // The bare address says nothing of how many values follow it, and it is null for a side
    // outside 0..1, so check it before reading.
    const int16_t* GetSideParam31(int32_t side) const;
    int32_t GetSideParam32(int32_t side) const { return player(side).SideParam32; }
    int32_t GetSideParam33(int32_t side) const { return player(side).SideParam33; }
    int32_t GetSideParam34(int32_t side) const { return player(side).SideParam34; }
    int32_t GetSideParam35(int32_t side) const { return player(side).SideParam35; }
    int32_t GetSideParam36(int32_t side) const { return player(side).SideParam36; }
    int32_t GetSideParam37(int32_t side) const { return player(side).SideParam37; }
    // The name, or null when it is empty.
    const char16_t* GetPlayerName(int32_t side) const;
    // One 64-bit value, though SetUserId takes it as two 32-bit halves.
    uint64_t GetUserId(int32_t side) const { return player(side).UserId; }
    int32_t GetSelection3(int32_t side) const { return player(side).Selection3; }
    int32_t GetSelection4(int32_t side) const { return player(side).Selection4; }
    int32_t GetSelection6(int32_t side) const { return player(side).Selection6; }
    // Null for a side outside 0..1, unlike GetBehaviourSetting, which then answers from the
    // default record: for side 2, entry 0 it gives 1.
    const int32_t* GetBehaviourSettings(int32_t side) const;
    // -1 for an index outside 0..42.
    int32_t GetBehaviourSetting(int32_t side, int32_t index) const;
    // The whole table of 72 words. It is null for a side outside 0..1, so a caller that can't
    // vouch for the side is better served by GetExtraWord, which answers a number in every case.
    const int32_t* GetExtraWords(int32_t side) const;
    // 0 for an index outside 0..71.
    int32_t GetExtraWord(int32_t side, int32_t index) const;
    int32_t GetVoiceFlag(int32_t side) const { return player(side).VoiceFlag; }
    int32_t GetSideParam38(int32_t side) const { return player(side).SideParam38; }

    // ---- Battle block getters ----
    int32_t GetStage() const { return setup_.Block.Stage; }
    int32_t GetBgmId() const { return setup_.Block.BgmId; }
    int32_t GetArcadeStageNumber() const { return setup_.Block.ArcadeStageNumber; }
    int32_t GetBattleFlags() const { return setup_.Block.BattleFlags; }
    // From here to GetTrainingSource the values come from the rule inside the block, so their
    // setters also withdraw the common data, which the setters of plain block values do not.
    int32_t GetRuleParam9() const { return rule().RuleParam9; }
    int32_t GetOnlineBattle() const { return rule().OnlineBattle; }
    int32_t GetReplayMode() const { return rule().ReplayMode; }
    int32_t GetContinueAllowed() const { return rule().ContinueAllowed; }
    int32_t GetWinTarget() const { return rule().WinTarget; }
    // Kept in the rule, yet its setter reaches further than the other rule setters: with
    // everything requested, a change of language withdraws the whole set-up, the common data, both
    // fighters and the stage.
    int32_t GetLanguage() const { return rule().Language; }
    int32_t GetRuleParam15() const { return rule().RuleParam15; }
    int32_t GetMaxInputDelay() const { return rule().MaxInputDelay; }
    float GetRuleParam17() const { return rule().RuleParam17; }
    int32_t GetTrainingSource() const { return rule().TrainingSource; }
    int32_t GetRandomSeed() const { return setup_.Block.RandomSeed; }
    int32_t GetBattleParam36() const { return setup_.Block.BattleParam36; }
    int32_t GetMainPlayer() const { return setup_.Block.MainPlayer; }
    int32_t GetNetworkStart() const { return setup_.Block.NetworkStart; }
    // The interface getters hand back the address the scene stored. The setters copy only that
    // address, so the object behind it must stay alive as long as someone may read it from the
    // record.
    Battle::IModeRule* GetModeRule() const { return setup_.Block.ModeRule; }
    TrialStatus* GetContext2() const { return setup_.Block.Context2; }
    // Answers only the first of the two values SetPair takes. The second is reached through
    // GetBattleBlock.
    int32_t GetPair() const { return setup_.Block.Pair[0]; }
    Battle::IUiLayer* GetUiLayer() const { return setup_.Block.UiLayer; }
    Battle::ISceneContext* GetContext3() const { return setup_.Block.Context3; }
    Battle::IRoundListener* GetListener() const { return setup_.Block.Listener; }
    Pause::IPauseMenuManager* GetPauseMenuManager() const { return setup_.Block.PauseMenu; }
    Battle::IResultListener* GetResultListener() const { return setup_.Block.ResultListener; }
    // The live block for code that needs many values at once, and the way to read those without a
    // getter here, such as DisplayOptions and BattleParam49.
    const BattleBlock* GetBattleBlock() const { return &setup_.Block; }
    int32_t GetLimitComDifficulty() const { return setup_.Block.LimitComDifficulty; }
    int32_t GetBattleOptions() const { return setup_.Block.BattleOptions; }

    // ---- Setters ----
    void SetLanguage(int32_t value);
    void CopySetup(const BattleSetup& setup);

    // The one-line rule setters all go through SetRule. It does not compare old and new, so
    // storing an equal value still withdraws the whole set-up and the common data; the fighters
    // and the stage stay requested.
    void SetComDifficulty(int32_t value) { SetRule(&BattleRule::ComDifficulty, value); }
    void SetTimeLimit(Fixed16 value) { SetRule(&BattleRule::TimeLimit, value); }
    void SetTimerSpeed(int32_t value) { SetRule(&BattleRule::TimerSpeed, value); }
    void SetDamageLevel(int32_t value) { SetRule(&BattleRule::DamageLevel, value); }
    void SetBattleKind(int32_t value) { SetRule(&BattleRule::BattleKind, value); }
    void SetVariant(int32_t value) { SetRule(&BattleRule::Variant, value); }
    void SetRivalNumber(int32_t value) { SetRule(&BattleRule::RivalNumber, value); }
    void SetSpeedLevel(int32_t value) { SetRule(&BattleRule::SpeedLevel, value); }
    void SetRoundCount(int32_t value) { SetRule(&BattleRule::RoundCount, value); }
    void SetRuleRegulation(int32_t value) { SetRule(&BattleRule::RuleRegulation, value); }
    void SetRuleParam20(int32_t value) { SetRule(&BattleRule::RuleParam20, value); }
    void SetPlayerCount(int32_t value);

    // Withdraws this side's fighter and the whole set-up but leaves the other side's request out.
    // P is declared only in the private part below, which works because inline bodies are compiled
    // as if the class were already complete.
    void SetFighter(int32_t side, int32_t value) { SetFighterField(side, &P::Fighter, value); }
    void SetCostume(int32_t side, int32_t value) { SetFighterField(side, &P::Costume, value); }
    void SetColor(int32_t side, int32_t value) { SetFighterField(side, &P::Color, value); }
    // Belongs to the whole set-up alone: a fighter that is already requested stays requested when
    // its side goes from one kind of control to another.
    void SetControlKind(int32_t side, int32_t value) { SetWhole(side, &P::ControlKind, value); }
    void SetPadIndex(int32_t side, int32_t value) { SetWhole(side, &P::PadIndex, value); }
    // The gauge values and their maxima are stored one by one, and nothing here clamps one to the
    // other. A caller that lowers a maximum has to set the current value as well.
    void SetVitality(int32_t side, Fixed16 value) { SetWhole(side, &P::Vitality, value); }
    void SetMaxVitality(int32_t side, Fixed16 value) { SetWhole(side, &P::MaxVitality, value); }
    void SetVitality2(int32_t side, Fixed16 value) { SetWhole(side, &P::Vitality2, value); }
    void SetMaxVitality2(int32_t side, Fixed16 value) { SetWhole(side, &P::MaxVitality2, value); }
    void SetSuperGauge(int32_t side, Fixed16 value) { SetWhole(side, &P::SuperGauge, value); }
    void SetMaxSuperGauge(int32_t side, Fixed16 value) { SetWhole(side, &P::MaxSuperGauge, value); }
    void SetRevengeGauge(int32_t side, Fixed16 value) { SetWhole(side, &P::RevengeGauge, value); }
    void SetMaxRevengeGauge(int32_t side, Fixed16 value) {
        SetWhole(side, &P::MaxRevengeGauge, value);
    }
    void SetStun(int32_t side, Fixed16 value) { SetWhole(side, &P::Stun, value); }
    void SetMaxStun(int32_t side, Fixed16 value) { SetWhole(side, &P::MaxStun, value); }
    // Belongs to the fighter group, unlike the gauges above and the side parameters below, so a
    // change costs that side its fighter request too.
    void SetFinishSelect(int32_t side, int32_t value) {
        SetFighterField(side, &P::FinishSelect, value);
    }
    // Changes no load request.
    void SetControlFlags(int32_t side, int32_t value);
    void SetSideParam21(int32_t side, int32_t value) { SetWhole(side, &P::SideParam21, value); }
    void SetSideParam22(int32_t side, int32_t value) { SetWhole(side, &P::SideParam22, value); }
    void SetSideParam23(int32_t side, int32_t value) { SetWhole(side, &P::SideParam23, value); }
    void SetSideParam24(int32_t side, int32_t value) { SetWhole(side, &P::SideParam24, value); }
    void SetComLevel(int32_t side, int32_t value) { SetWhole(side, &P::ComLevel, value); }
    void SetSpecialFlag(int32_t side, int32_t value) { SetWhole(side, &P::SpecialFlag, value); }
    // There is no getter for this value; a reader finds it in the side's entry of the record that
    // GetSetup returns.
    void SetSideParam27(int32_t side, int32_t value) { SetWhole(side, &P::SideParam27, value); }
    void SetSideParam28(int32_t side, int32_t value) { SetWhole(side, &P::SideParam28, value); }
    void SetSideParam29(int32_t side, int32_t value) { SetWhole(side, &P::SideParam29, value); }
    void SetSideParam30(int32_t side, int32_t value) { SetWhole(side, &P::SideParam30, value); }
    // From an address; null is ignored.
    void SetSideParam31(int32_t side, const int16_t* value);
    void SetSideParam32(int32_t side, int32_t value) { SetWhole(side, &P::SideParam32, value); }
    void SetSideParam33(int32_t side, int32_t value) { SetWhole(side, &P::SideParam33, value); }
    void SetSideParam34(int32_t side, int32_t value) { SetWhole(side, &P::SideParam34, value); }
    // Values 35 and 36 are set together but read through two separate getters.
    void SetSideParams35And36(int32_t side, int32_t value35, int32_t value36);
    void SetSideParam37(int32_t side, int32_t value) { SetWhole(side, &P::SideParam37, value); }
    // At most 32 characters and always a terminating zero; null empties the name.
    void SetPlayerName(int32_t side, const char16_t* text);
    // The low half comes first: low 0x89ABCDEF and high 0x01234567 read back as
    // 0x0123456789ABCDEF. Swapping the arguments compiles without a word, since both have the same
    // type.
    void SetUserId(int32_t side, uint32_t low, uint32_t high);
    void SetSelection3(int32_t side, int32_t value) { SetWhole(side, &P::Selection3, value); }
    void SetSelection4(int32_t side, int32_t value) { SetWhole(side, &P::Selection4, value); }
    void SetSelection6(int32_t side, int32_t value) { SetWhole(side, &P::Selection6, value); }
    // 43 entries, or the defaults for null.
    void SetBehaviourSettings(int32_t side, const int32_t* table);
    // An index outside 0..42 or a value outside the entry's range is ignored; -2 stores the
    // entry's default.
    void SetBehaviourSetting(int32_t side, int32_t index, int32_t value);
    // 72 words, or zeros for null.
    void SetExtraWords(int32_t side, const int32_t* words);
    // An index outside 0..71 is ignored.
    void SetExtraWord(int32_t side, int32_t index, int32_t value);
    // Part of the fighter group like the look of the side: setting it for side 1 withdraws the
    // whole set-up and fighter 1, and leaves fighter 0 requested.
    void SetVoiceFlag(int32_t side, int32_t value) { SetFighterField(side, &P::VoiceFlag, value); }
    void SetSideParam38(int32_t side, int32_t value) {
        SetFighterField(side, &P::SideParam38, value);
    }
    // Only a different stage withdraws the stage request and is stored.
    void SetStage(int32_t value);
    // The block setters withdraw only the whole set-up, so another BgmId leaves an outstanding
    // stage request as it is. Like SetRule, they withdraw even when the value is unchanged.
    void SetBgmId(int32_t value) { SetBlock(&BattleBlock::BgmId, value); }
    void SetArcadeStageNumber(int32_t value) { SetBlock(&BattleBlock::ArcadeStageNumber, value); }
    void SetBattleFlags(int32_t value) { SetBlock(&BattleBlock::BattleFlags, value); }
    // Stored in the rule, so this one and those down to SetTrainingSource, apart from none of the
    // block values, withdraw the common data as well.
    void SetRuleParam9(int32_t value) { SetRule(&BattleRule::RuleParam9, value); }
    void SetOnlineBattle(int32_t value) { SetRule(&BattleRule::OnlineBattle, value); }
    void SetReplayMode(int32_t value) { SetRule(&BattleRule::ReplayMode, value); }
    void SetContinueAllowed(int32_t value) { SetRule(&BattleRule::ContinueAllowed, value); }
    void SetWinTarget(int32_t value) { SetRule(&BattleRule::WinTarget, value); }
    void SetRuleParam15(int32_t value) { SetRule(&BattleRule::RuleParam15, value); }
    void SetMaxInputDelay(int32_t value) { SetRule(&BattleRule::MaxInputDelay, value); }
    void SetRuleParam17(float value) { SetRule(&BattleRule::RuleParam17, value); }
    void SetTrainingSource(int32_t value) { SetRule(&BattleRule::TrainingSource, value); }
    void SetRandomSeed(int32_t value) { SetBlock(&BattleBlock::RandomSeed, value); }
    void SetBattleParam36(int32_t value) { SetBlock(&BattleBlock::BattleParam36, value); }
    void SetMainPlayer(int32_t value) { SetBlock(&BattleBlock::MainPlayer, value); }
    // Changes no load request.
    void SetNetworkStart(int32_t value) { setup_.Block.NetworkStart = value; }
    // Stores the address as it is, null included. Changing the object behind it later goes
    // unnoticed here and withdraws nothing; only a call of the setter does.
    void SetModeRule(Battle::IModeRule* value) { SetBlock(&BattleBlock::ModeRule, value); }
    void SetContext2(TrialStatus* value) { SetBlock(&BattleBlock::Context2, value); }
    void SetPair(int32_t first, int32_t second);
    void SetUiLayer(Battle::IUiLayer* value) { SetBlock(&BattleBlock::UiLayer, value); }
    void SetContext3(Battle::ISceneContext* value) { SetBlock(&BattleBlock::Context3, value); }
    void SetListener(Battle::IRoundListener* value) { SetBlock(&BattleBlock::Listener, value); }
    void SetPauseMenuManager(Pause::IPauseMenuManager* value) {
        SetBlock(&BattleBlock::PauseMenu, value);
    }
    void SetResultListener(Battle::IResultListener* value) {
        SetBlock(&BattleBlock::ResultListener, value);
    }
    // Taken by reference but copied whole into the block, so the caller's record may go away after
    // the call.
    void SetDisplayOptions(const BattleDisplayOptions& value) {
        SetBlock(&BattleBlock::DisplayOptions, value);
    }
    void SetLimitComDifficulty(int32_t value) { SetBlock(&BattleBlock::LimitComDifficulty, value); }
    void SetBattleOptions(int32_t value) { SetBlock(&BattleBlock::BattleOptions, value); }
    // Although it sits among the block setters, this is a side value of the fighter group;
    // SetRuleRegulation is the one for the rule.
    void SetRegulation(int32_t side, int32_t value) {
        SetFighterField(side, &P::Regulation, value);
    }
    // Changes no load request.
    void SetBattleParam49(int32_t value) { setup_.Block.BattleParam49 = value; }

    // ---- Load requests (each part is requested at most once until withdrawn); all true ----
    bool RequestCommon();
    // The request carries the side's fighter and colour and also the other side's fighter, so set
    // both sides before requesting either. With fighters 9 and 7, side 0 goes out as fighter 9
    // against 7.
    bool RequestFighter(int32_t side);
    // Asks only for sides below PlayerCount. With one player, side 1 is not requested, yet its
    // fighter is still named as the opponent in side 0's request.
    bool RequestFighters();
    // The request carries the stage number held at this moment, so SetStage has to come first; a
    // later different stage withdraws it again.
    bool RequestStage();
    // Stage, fighters, the whole set-up, then common data.
    bool RequestAll();

    // ---- Withdrawals ----
    void OnRuleChanged();
    // Withdraws the whole set-up first and then this side's fighter. The release is built from the
    // record as it stands, so call this before changing the side: going from fighter 3 to 9 must
    // release 3, the one that was acquired.
    void OnPlayerChanged(int32_t side);
    void OnPlayersChanged();
    // Takes back the whole set-up and then the stage, with the stage number still in the record,
    // so it too has to run before the new number is stored.
    void OnStageChanged();
    // For a change that touches every group. WithdrawAll sounds alike but covers the whole set-up
    // request only.
    void OnAllChanged();

    bool IsCommonRequested() const { return (flags_ & kRequestedCommon) != 0; }
    // With PlayerCount 1 this stays false for side 1 even after RequestAll, so don't wait on both
    // sides without looking at the player count.
    bool IsFighterRequested(int32_t side) const;
    bool AreFightersRequested() const;
    bool IsStageRequested() const { return (flags_ & kRequestedStage) != 0; }
    // The whole set-up, common data, the stage and every side below PlayerCount.
    bool IsAllRequested() const;

    // Two sides with the same fighter, costume and colour: one of them takes another colour.
    void ResolveSameLook();
    // Does nothing beyond the same-look rule. Since a changed colour goes through the setter, run
    // it before RequestAll; run afterwards, it leaves the whole set-up and the changed side's
    // fighter withdrawn until they are requested again.
    void Normalize() { ResolveSameLook(); }

private:
    using P = BattlePlayerSetup;

    const BattleRule& rule() const { return setup_.Block.Rule; }
    // Every side getter reads through here. For a side outside 0..1 it refers to a default record
    // instead of indexing Players, which is why those getters need no check of their own: side 5
    // answers Fighter -1.
    const BattlePlayerSetup& player(int32_t side) const;
    // Guards the index into the two Players entries and turns away negative sides too. The setter
    // templates call it before anything else.
    static bool IsSide(int32_t side) { return side == 0 || side == 1; }
    int32_t SideLimit() const;

    // Withdraws just the request for the whole set-up, the one behind kRequestedAll, and not every
    // request. Any stored value makes that request out of date, while the narrower ones may still
    // hold.
    void WithdrawAll();

    // T is deduced from the field and from the value, and both must agree. A setter whose
    // parameter type differs from its field therefore fails to compile instead of converting
    // quietly.
    template <class T>
    void SetRule(T BattleRule::*field, T value) {
        // Comes before the store so that the releases describe what was acquired. With the two
        // lines swapped, the loaders would be told to release values they never got.
        OnRuleChanged();
        setup_.Block.Rule.*field = value;
    }
    // For block values outside the rule. Sending a rule value through here is prevented by the
    // member pointer's class; a block value that one of the narrower requests depends on needs its
    // own setter, as SetStage has.
    template <class T>
    void SetBlock(T BattleBlock::*field, T value) {
        // Leaves common data, fighters and stage requested, because none of them is rebuilt for a
        // plain block value.
        WithdrawAll();
        setup_.Block.*field = value;
    }
    template <class T>
    void SetFighterField(int32_t side, T P::*field, T value) {
        // Checked before the withdrawal, so a wrong side neither writes outside Players nor costs
        // the scene a load request: SetFighter(2, 1) releases nothing.
        if (!IsSide(side)) return;
        // Covers the whole set-up as well as the side's fighter, so WithdrawAll need not be called
        // here.
        OnPlayerChanged(side);
        setup_.Players[side].*field = value;
    }
    // For side values that only the whole set-up depends on. Choosing between this and
    // SetFighterField decides whether the side's fighter must be requested again after a change.
    template <class T>
    void SetWhole(int32_t side, T P::*field, T value) {
        if (!IsSide(side)) return;
        // Keeps the fighter requests: SetSideParam21(1, 4) with everything requested releases the
        // whole set-up and nothing else.
        WithdrawAll();
        setup_.Players[side].*field = value;
    }

    // The only copy of all values: Players holds the two sides and Block the battle values, with
    // the rule nested inside it. Writing to it outside the setters skips the withdrawals.
    BattleSetup setup_;
    // A bit is set exactly while that part is requested. It must start at 0, or the first Reset
    // would withdraw requests that were never made.
    uint32_t flags_ = 0;
};

// The interface scenes hold: the request itself (there is no second implementation).
using IRequest = Request;

}  // namespace Prelk::Game

// The cockpit sub-unit: binding, the layout mask and the message routing.
#include "battle/hud/cockpit/cockpit_unit.h"

#include <new>

#include "battle/base/battle_records.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/base/hud_script_trigger.h"
#include "ui/user_resource.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

// Titles 0 and 3060 both mean no title.
constexpr int32_t kNoTitle = 3060;
// The bonus stage without a timer.
constexpr int32_t kTimerlessBonusStage = 23;
// What a bonus stage can keep: the timer, the high score and both players' points plates.
constexpr uint32_t kBonusStageLayers = 0x94800400;
// Every bit except bit 30, the trial level, which only a trial battle keeps.
constexpr uint32_t kTrialHidden = 0xBFFFFFFF;
// Seven round results per player, 0 for none; five mark positions.
constexpr int32_t kRoundResults = 7;
// The fighter's script event that starts a zoruv combo: its value is the combo's name index.
constexpr int32_t kTriggerUcStart = 10;

}  // namespace

// Starts from everything and only takes bits away. The bonus stage mask has no bit 30, so a trial
// battle on a bonus stage loses its trial level too. The high score needs both a bonus battle and
// a bonus stage; an arcade battle on a bonus stage hides it.
uint32_t ComputeLayoutMask(const SetupView& s) {
    uint32_t mask = s.battleKind == kBattleKindTrial ? 0xFFFFFFFFu : kTrialHidden;
    if (s.stageKind == kStageKindBonus) {
        mask &= kBonusStageLayers;
        if (s.stageIndex == kTimerlessBonusStage) mask &= ~kLayerTime;
    }
    if (!(s.battleKind == kBattleKindBonus && s.stageKind == kStageKindBonus))
        mask &= ~kLayerHighScore;
    return mask;
}

// Only clears bits, and only those of the given player, so MakeView can pass one mask through it
// for each player in turn. With a name, no title and the points flag off, player 0 keeps the user
// name (0x40) and the pilot label (0x2) and loses the fighter's name (0x800) and the points plate
// (0x80).
uint32_t HidePlayerLayers(uint32_t mask, int32_t player, bool hasName, bool hasTitle,
                          bool pointsFlag) {
    mask &= ~SideLayer(hasName ? kSlotCharaName : kSlotUser, player);
    if (hasTitle) mask &= ~SideLayer(kSlotPilot, player);
    if (!hasName || !pointsFlag) mask &= ~SideLayer(kSlotBp, player);
    return mask;
}

// Gives null instead of throwing when there is no memory for the unit.
Unit* Unit::Create() {
    return new (std::nothrow) Unit();
}

// Gathers the packages and user resources, builds the view from them, then fills in the starting
// values and the layout mask. The result is null if a package is missing.
std::unique_ptr<IHudView> Unit::MakeView(const BattleSetup& setup) {
    Resources r;
    r.cockpit = GetFactory(kPackageCockpit);
    r.text = GetFactory(kPackageCockpitText);
    // Each player's package number is the first player's plus p, so the two numbers of a pair must
    // stay consecutive.
    for (int32_t p = 0; p < 2; ++p) {
        r.chara[p] = GetFactory(kPackageChara + p);
        r.uc[p] = GetFactory(kPackageUc + p);
    }
    if (r.cockpit == nullptr || r.text == nullptr || r.chara[0] == nullptr ||
        r.chara[1] == nullptr || r.uc[0] == nullptr || r.uc[1] == nullptr)
        return nullptr;
    // Kept in the unit because the round set-up, the win count message and OnTasksRegistered read
    // it again after binding.
    setup_ = MakeSetupView(setup);
    const SetupView& s = setup_;
    if (UserResource* users = s.userResource) {
        for (int32_t p = 0; p < 2; ++p) {
            const SetupView::Player& player = s.players[p];
            if (player.name != nullptr)
                users->FormatWideUserText(&names_[p], false, p == 0 ? "left" : "right",
                                          player.name);
            // A title needs a real id and the set-up's title flag. Otherwise the handle stays as
            // it was, and an empty one leaves the pilot label visible.
            if (player.titleId != 0 && player.titleId != kNoTitle && s.titleFlag != 0)
                users->GetTitleTexture(&titles_[p], player.titleId, false);
            if (player.area1 > 0) users->GetAreaTexture(&r.areas[p], 0);
            if (player.area2 > 0 && player.areaId > 0)
                users->GetAreaTexture(&r.secondAreas[p], player.areaId);
            // The view gets the names and titles, and the unit keeps its own handles so that
            // IsReady can poll them. The area pictures go to the view alone and are not waited
            // for.
            r.names[p] = names_[p];
            r.titles[p] = titles_[p];
        }
    }
    r.edition = s.editionFlag != 0;
    auto view = std::make_unique<View>(r);

    uint32_t mask = ComputeLayoutMask(s);
    view->SetHighScore(s.players[0].highScore);
    const int32_t rounds = s.roundSetting;
    // Half the rounds, rounded up: 5 rounds need 3 wins, 4 need 2 and 1 needs 1.
    view->SetRequiredWins(static_cast<uint32_t>(rounds / 2 + rounds % 2));
    view->SetTrialLevel(static_cast<uint32_t>(s.trialNumber + 1));
    view->SetTrialCleared(s.trialCleared != 0);
    // Collected over both players and applied after the loop, because one player's win count is
    // enough to show the wins on both sides.
    bool showWins = false;
    for (int32_t p = 0; p < 2; ++p) {
        const SetupView::Player& player = s.players[p];
        view->SetPoints(p, 0, player.score);
        view->SetPoints(p, 1, player.winCount);
        view->SetUcChoice(p, static_cast<uint32_t>(player.ucChoice));
        view->SetBp(p, 0, player.playerPoints, true);
        view->SetBp(p, 1, player.battlePoints, true);
        view->SetBp(p, 2, player.playerPointRank, true);
        view->SetBp(p, 3, player.battlePointRank,
                    s.battleKind == kBattleKindVersus && s.onlineMatchType == kMatchRanked);
        // The values above are set in every battle; this chooses which counts appear. In arcade a
        // human player with wins shows both score and wins, while the computer shows only the
        // wins. A bonus battle on a bonus stage shows just the first player's score.
        if (s.battleKind == kBattleKindArcade && player.playerKind != kPlayerKindComputer) {
            if (!s.isVersusBattle) view->ShowPoints(p, 0);
            if (player.winCount > 0) showWins = true;
        } else if (s.battleKind == kBattleKindVersus) {
            if (s.onlineMatchType == kMatchNone || s.onlineMatchType == 1) showWins = true;
        } else if (s.battleKind == kBattleKindBonus && s.stageKind == kStageKindBonus && p == 0) {
            view->ShowPoints(p, 0);
        }
        mask = HidePlayerLayers(mask, p, names_[p] != nullptr, titles_[p] != nullptr,
                                s.pointsFlag != 0);
    }
    if (showWins) view->ShowPoints(-1, 1);
    // With the HUD switch off the whole layout mask is 0, whatever the steps above kept.
    view->GetDisplayMasks().masks[kMaskLayout] = s.hudSwitch != 0 ? mask : 0u;
    view->SetOffsets(static_cast<float>(s.offsets[0]), static_cast<float>(s.offsets[1]),
                     static_cast<float>(s.offsets[2]), static_cast<float>(s.offsets[3]));
    return view;
}

// A text or picture that has failed is not waited for: the battle goes on without it (the
// title then stays hidden).
bool Unit::IsReady() {
    // An empty handle counts as ready, so players without names or titles do not hold up the
    // battle.
    for (int32_t p = 0; p < 2; ++p) {
        if (names_[p] != nullptr && !names_[p]->IsReady() && !names_[p]->HasFailed()) return false;
        if (titles_[p] != nullptr && !titles_[p]->IsReady() && !titles_[p]->HasFailed())
            return false;
    }
    return true;
}

void Unit::SaveMemento(const GameMementoKey& key) {
    if (View* view = GetCockpitView()) view->SaveMemento(key);
}

void Unit::RestoreMemento(const GameMementoKey& key) {
    if (View* view = GetCockpitView()) view->RestoreMemento(key);
}

// The live icon is decided here and not in MakeView, since it depends on the network unit being
// present. Without that unit the mask keeps the value it got at binding.
void Unit::OnTasksRegistered() {
    View* view = GetCockpitView();
    ISystem* system = ISystem::GetInstance();
    if (view == nullptr || system == nullptr || system->GetUnit(kUnitNetwork) == nullptr) return;
    view->SetDisplayMask(kMaskLayout, setup_.IsOnline() && !setup_.IsTrainingDisplay(),
                         kLayerLiveIcon);
}

void Unit::OnMessage(const Message& message) {
    View* view = GetCockpitView();
    switch (message.GetKind()) {
        case kMessageFlow:
            OnFlow(static_cast<const FlowMessage&>(message).GetState());
            break;
        case kMessageTrigger: {
            ScriptTrigger trigger;
            if (!DecodeScriptTrigger(message, &trigger)) break;
            const TriggerFields& t = trigger.fields;
            // Only this category and kind start a name. The value goes on unchecked, as
            // UcName::Show tests it against the number of pictures.
            if (t.category == kTriggerCategoryHud && t.kind == kTriggerUcStart)
                view->ShowUcName(trigger.side, t.value);
            break;
        }
        case kMessageSystem: {
            const int32_t event = static_cast<const SystemMessage&>(message).GetEvent();
            // Pause and resume write the flow mask alone, so the layout chosen at binding is still
            // there after the resume.
            if (event == kSystemPause)
                view->SetDisplayMask(kMaskFlow, false, 0xFFFFFFFFu);
            else if (event == kSystemResume)
                view->SetDisplayMask(kMaskFlow, true, 0xFFFFFFFFu);
            break;
        }
        case kMessageHud: {
            const auto& hud = static_cast<const HudMessage&>(message);
            // The HUD kind must be checked before the cast, because other HUD messages arrive
            // under the same message kind.
            if (hud.GetHudKind() == kHudCockpit)
                OnCockpit(DecodeCockpit(static_cast<const CockpitMessage&>(hud)));
            break;
        }
        default:
            break;
    }
}

void Unit::OnFlow(int32_t state) {
    View* view = GetCockpitView();
    if (state == kFlowRoundSetup) {
        ApplyRoundSetup();
    } else if (state == kFlowRestart) {
        // Ends a running frame-out first, so that the restarted cockpit does not carry on with it.
        view->StopFrames();
        view->Stop();
        view->Start();
    }
}

// Refills the marks from the round record and puts the set-up's counts, choices and trial state
// back, undoing what messages changed during the last round.
void Unit::ApplyRoundSetup() {
    View* view = GetCockpitView();
    ISystem* system = ISystem::GetInstance();
    for (int32_t p = 0; p < 2; ++p) {
        // Without a system or a record the fill loop does not run, and the loop after it empties
        // all the positions.
        const RoundSideRecord* record = system != nullptr ? system->GetSideRoundRecord(p) : nullptr;
        uint32_t mark = 0;
        // Rounds without a result are skipped and the rest move up: results 0, 2, 0, 1 give marks
        // 2, 1, 0, 0, 0. The false keeps refilled marks from counting as fresh, so they do not
        // blink.
        for (int32_t i = 0; i < kRoundResults && record != nullptr && mark < WinMark::kPositions;
             ++i)
            if (record->words[i] != 0) view->SetWinMark(p, mark++, record->words[i], false);
        for (; mark < WinMark::kPositions; ++mark) view->SetWinMark(p, mark, 0, false);
        view->SetPoints(p, 1, setup_.players[p].winCount);
        view->SetUcChoice(p, static_cast<uint32_t>(setup_.players[p].ucChoice));
    }
    view->SetHighScore(setup_.players[0].highScore);
    view->SetTrialLevel(static_cast<uint32_t>(setup_.trialNumber + 1));
    view->SetTrialCleared(setup_.trialCleared != 0);
    // Makes the gauges jump to their targets on the next update instead of gliding there from the
    // last round's values.
    view->RequestSnap();
}

void Unit::OnCockpit(const CockpitFields& f) {
    View* view = GetCockpitView();
    switch (f.type) {
        case kCockpitTime:
            // The timer is 16.16 fixed point and only its whole part is shown. The shift is done
            // unsigned and the result read as signed 16 bits: 45.5 gives 45, and 0xFFFF0000 gives
            // -1.
            view->SetTime(static_cast<int16_t>(static_cast<uint32_t>(f.timer) >> 16));
            break;
        case kCockpitGauges:
            view->SetVitality(f.player, f.vitality, f.recoverable);
            view->SetSuperGauge(f.player, f.superGauge, f.superTime);
            view->SetRevengeGauge(f.player, f.revengeGauge, f.ucTime);
            view->SetPoints(f.player, 0, f.score);
            view->SetEdition(f.player, f.edition);
            view->SetPilotState(f.player, f.pilotState == 2 ? 1 : 0);
            break;
        case kCockpitWinMark:
            view->SetWinMark(f.markPlayer, static_cast<uint32_t>(f.markPosition), f.markKind, true);
            // Set with every win mark, whatever the battle kind; the next round set-up writes the
            // set-up's own value again.
            view->SetTrialCleared(true);
            break;
        case kCockpitWinCount:
            view->SetPoints(f.winsPlayer, 1, f.winCount);
            // The count is stored in any case, but the plates appear only for the match types that
            // also show wins when a versus battle is bound.
            if (setup_.onlineMatchType == kMatchNone || setup_.onlineMatchType == 1)
                view->ShowPoints(-1, 1);
            break;
        case kCockpitHit:
            view->HitFlash(f.hitPlayer);
            break;
        case kCockpitFramesOut:
            view->StartFrames();
            break;
        default:
            break;
    }
}

}  // namespace Prelk::Game::Battle::Hud::Cockpit

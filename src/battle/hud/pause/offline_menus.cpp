// The arcade, bonus-stage and offline replay pause menus.
#include "battle/hud/pause/offline_menus.h"

#include <cmath>
#include <limits>

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "services/cs_sys.h"
#include "ui/pad_queries.h"

namespace Prelk::Game::Pause {

namespace {

// Handles the items of three pause menus by comparing names in Enter, which either fades the menu
// out, reports a panel or round change at once, or opens a dialog. Before the answer arrives,
// selection_ records what was asked, and the arcade and replay menus read the answer in their own
// Answer while the bonus-stage menu leaves it to MenuMovie. The replay menu also passes two
// display options between its movie, the battle host and the progress data.
constexpr int32_t kPresenceKind = 1;
constexpr int32_t kPresenceFightRequestsOff = 3;
// The replay's display options: training settings 8 and 9.
constexpr int32_t kReplayOptionSettings[2] = {8, 9};

// Fight requests are on: the progress data's record takes them.
bool FightRequestsOn() {
    const ProgressData* progress = GetMenuProgressData();
    return progress != nullptr && progress->GetFightRequest().Reserved != 0;
}

void SetGuidePlayer(int32_t player) {
    if (Pad::ISystem* pads = GetPadQuerySource().GetPadSystem()) pads->SetGuidePlayer(player);
}

}  // namespace

int32_t ClampMovieNumber(double value) {
    // NaN has to be caught first: both comparisons below are false for it, so it would reach the
    // cast.
    if (std::isnan(value)) return 0;
    // Both int32_t bounds are exact as doubles, so the comparisons do not round. For example,
    // 3000000000.0 gives 2147483647 and -2.7 gives -2.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// ---- Arcade ----

void ArcadeMenu::CallStart() {
    // The second argument is the starting state of the fight-request item; Answer updates it later
    // through "SetFightReq".
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_), GFx::Value::Boolean(FightRequestsOn())});
}

void ArcadeMenu::AfterOpen() {
    // The pause leaves the fight-request search.
    if (GetMenuProgressData() == nullptr) return;
    // Reached only with progress data; without it both the icon and the session are left alone.
    SetNetworkIcon(0, true);
    LeaveSession();
}

void ArcadeMenu::Enter(const std::string& item) {
    if (item == "continue") {
        selection_ = kNotifyContinue;
        FadeOut();
    } else if (item == "exit") {
        OpenDialog("ID_DLG_2011", kConfirmFlags, kCursorSecond);
        // Answer tells its two questions apart by selection_: kNotifyExit here, -1 for
        // "off_fight_req".
        selection_ = kNotifyExit;
    } else if (item == "restart") {
        // The arcade restart starts the fade at once, with no dialog, unlike the restart of the
        // other two menus.
        selection_ = kNotifyRestart;
        FadeOut();
    } else if (item == "button_config") {
        // The panel is reported directly instead of through selection_, which is cleared before
        // the fade.
        Report(kNotifyOpenButtonConfig);
        selection_ = -1;
        FadeOut();
    } else if (item == "command_list") {
        selection_ = kNotifyOpenFighterSelect;
        FadeOut();
    } else if (item == "off_fight_req") {
        OpenDialog("ID_DLG_1702", kQuestionFlags, kCursorSecond);
        selection_ = -1;
    }
}

void ArcadeMenu::Answer(int32_t answer) {
    if (selection_ == kNotifyExit) {
        if (answer == 0)
            FadeOut();
        else
            selection_ = -1;
    } else if (selection_ == -1 && answer == 0) {
        // Fight requests off: stored, shown, and the session the requests came through left.
        if (ProgressData* progress = GetMenuProgressData()) {
            // Read, change and write back, so the record's other fields survive.
            FightRequest request = progress->GetFightRequest();
            request.Reserved = 0;
            request.Setting0 = 0;
            progress->SetFightRequest(request, true);
        }
        // This and the steps after it run even when there was no progress data to store the
        // setting in.
        Call("SetFightReq", GFx::ValueArray{GFx::Value::Boolean(false)});
        CsSys::SetPresenceState(kPresenceKind, kPresenceFightRequestsOff);
        LeaveSession();
    }
    // Every answer closes the question. After switching fight requests off nothing fades, so the
    // menu stays open.
    dialog_ = 0;
}

void ArcadeMenu::Draw() {
    if (!movie_.IsValid()) return;
    SetGuidePlayer(player_);
    MenuMovie::Draw();
}

// ---- Bonus stage ----

void BonusStageMenu::CallStart() {
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_)});
}

void BonusStageMenu::Enter(const std::string& item) {
    if (item == "continue") {
        selection_ = kNotifyContinue;
        FadeOut();
    } else if (item == "restart") {
        OpenDialog("ID_DLG_2007", kConfirmFlags, kCursorFirst);
        // Kept while the dialog is open, so that a yes can be matched to the item that asked.
        selection_ = kNotifyRestart;
    } else if (item == "button_config") {
        Report(kNotifyOpenButtonConfig);
        selection_ = -1;
        FadeOut();
    } else if (item == "command_list") {
        selection_ = kNotifyOpenFighterSelect;
        FadeOut();
    } else if (item == "character_change") {
        OpenDialog("ID_DLG_2002", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyCharacterChange;
    } else if (item == "exit") {
        OpenDialog("ID_DLG_2000", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyExit;
    }
}

// ---- Replay ----

void ReplayOffLineMenu::LoadResources(int32_t variant) {
    // Must be 0 or 1 because GetArchive uses it as an index into a two-entry array, and it is set
    // before the base load so that the right archive is named.
    variant_ = variant == 1 ? 1 : 0;
    MenuMovie::LoadResources();
}

bool ReplayOffLineMenu::HasNextRound() const {
    const IBattleHost* host = GetBattleHost();
    // Rounds count from 0: of 3 rounds, round 1 has a next one and round 2 does not. A count of 0
    // gives false as well.
    return host->GetCurrentRound() < host->GetRoundCount() - 1;
}

bool ReplayOffLineMenu::HasPreviousRound() const {
    return GetBattleHost()->GetCurrentRound() > 0;
}

void ReplayOffLineMenu::CallStart() {
    // These flags are fixed when the menu starts; Enter asks the host again before it acts on a
    // round item.
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_), GFx::Value::Boolean(HasNextRound()),
                                  GFx::Value::Boolean(HasPreviousRound())});
}

void ReplayOffLineMenu::Enter(const std::string& item) {
    if (item == "continue") {
        selection_ = kNotifyContinue;
        FadeOut();
    } else if (item == "restart") {
        OpenDialog("ID_DLG_2007", kConfirmFlags, kCursorFirst);
        selection_ = kNotifyRestart;
    } else if (item == "next_round") {
        // An item for a round that does not exist is ignored and the menu stays open.
        if (!HasNextRound()) return;
        Report(kNotifyNextRound);
        FadeOut();
    } else if (item == "prev_round") {
        if (!HasPreviousRound()) return;
        Report(kNotifyPreviousRound);
        FadeOut();
    } else if (item == "replay_save_exit") {
        // The player's own list ignores this item, even if its movie sends it.
        if (variant_ != 1) return;
        OpenDialog("ID_DLG_1531", kQuestionFlags, kCursorSecond);
        selection_ = kNotifySaveAndExit;
    } else if (item == "exit") {
        OpenDialog("ID_DLG_1520", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyExit;
    }
}

void ReplayOffLineMenu::Answer(int32_t answer) {
    // Yes keeps selection_ for the fade-out and 1 forgets it. Any other value changes nothing, so
    // dialog_ stays set.
    if (answer == 0) {
        FadeOut();
        dialog_ = 0;
    } else if (answer == 1) {
        selection_ = -1;
        dialog_ = 0;
    }
}

void ReplayOffLineMenu::RegisterCallbacks() {
    MenuMovie::RegisterCallbacks();
    // The callback captures this menu by pointer, so it must not be called after the menu is gone.
    movie_.AddCallback("onSetOptions", [this](const GFx::ValueArray& args) {
        // A missing argument counts as 0, so a short call from the movie still sets both options.
        const double first = args.size() > 0 ? args[0].GetNumber() : 0.0;
        const double second = args.size() > 1 ? args[1].GetNumber() : 0.0;
        return GFx::Value(OnSetOptions(first, second));
    });
}

void ReplayOffLineMenu::OnLoaded() {
    const IBattleHost* host = GetBattleHost();
    // Shows the host's current settings in the movie; OnSetOptions carries changes the other way.
    Call("SetOptions",
         GFx::ValueArray{
             GFx::Value::Number(static_cast<float>(host->GetTrainingSetting(kReplayOptionSettings[0]))),
             GFx::Value::Number(static_cast<float>(host->GetTrainingSetting(kReplayOptionSettings[1])))});
}

const char* ReplayOffLineMenu::OnSetOptions(double first, double second) {
    // Clamped once here, so the progress data and the battle host receive the same whole numbers.
    const int32_t options[2] = {ClampMovieNumber(first), ClampMovieNumber(second)};
    if (ProgressData* progress = GetMenuProgressData())
        progress->SetReplayDisplayOptions(options[0], options[1]);
    IBattleHost* host = GetBattleHost();
    // The running battle gets the options even when there is no progress data to keep them.
    for (int32_t i = 0; i < 2; ++i) host->SetTrainingSetting(kReplayOptionSettings[i], options[i]);
    return "set_options";
}

}  // namespace Prelk::Game::Pause

// The training, trial and versus pause menus.
#include "battle/hud/pause/mode_menus.h"

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "services/cs_sys.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::Game::Pause {

namespace {

constexpr int32_t kPresenceKind = 1;
constexpr int32_t kPresenceFightRequestsOn = 0;
constexpr int32_t kPresenceFightRequestsOff = 3;

bool FightRequestsOn(const ProgressData* progress) {
    return progress != nullptr && progress->GetFightRequest().Reserved != 0;
}

Pad::ISystem* Pads() {
    return GetPadQuerySource().GetPadSystem();
}

// The record's on/off word and first setting cleared, stored (the save marked when it changed).
void StoreFightRequestsOff(ProgressData* progress) {
    FightRequest request = progress->GetFightRequest();
    request.Reserved = 0;
    request.Setting0 = 0;
    progress->SetFightRequest(request, true);
}

}  // namespace

void SuspendFightRequests() {
    if (FightRequestPause != kFightRequestWaiting) return;
    if (GetMenuProgressData() == nullptr) return;
    const int32_t members = GetSessionMembers();
    if (members < 0 || IsSessionEnding() || members > 1) return;
    DisableIntrusionDetector();
    SetMatchingStatus(0, 1);
    StopSessionSearch();
    FightRequestPause = kFightRequestSuspended;
}

// ---- Training ----

void TrainingMenu::CallStart() {
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_)});
}

void TrainingMenu::Enter(const std::string& item) {
    if (item == "continue") {
        FadeOut();
        selection_ = kNotifyContinue;
    } else if (item == "restart") {
        OpenDialog("ID_DLG_2007", kConfirmFlags, kCursorFirst);
        selection_ = kNotifyRestart;
    } else if (item == "training_options") {
        Report(kNotifyOpenTrainingOptions);
        FadeOut();
        selection_ = -1;
    } else if (item == "button_config") {
        Report(kNotifyOpenButtonConfig);
        FadeOut();
        selection_ = -1;
    } else if (item == "command_list") {
        FadeOut();
        selection_ = kNotifyOpenFighterSelect;
    } else if (item == "character_change") {
        OpenDialog("ID_DLG_2002", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyCharacterChange;
    } else if (item == "store_memento") {
        GetBattleHost()->SaveState();
        FadeOut();
        selection_ = kNotifyContinue;
    } else if (item == "restore_memento") {
        // The snapshot comes back once the menu has gone.
        restorePending_ = true;
        FadeOut();
        selection_ = kNotifyContinue;
    } else if (item == "exit") {
        OpenDialog(online_ ? "ID_DLG_2010" : "ID_DLG_2000", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyExit;
    } else if (item == "off_fight_req") {
        OpenDialog("ID_DLG_1702", kQuestionFlags, kCursorSecond);
        selection_ = kNotifyContinue;
    }
    returnsToPlay_ = selection_ == kNotifyContinue || selection_ == kNotifyRestart;
}

void TrainingMenu::BeforeReport() {
    if (restorePending_) {
        GetBattleHost()->RestoreState();
        restorePending_ = false;
    }
    if (!fightRequestsOff_ && returnsToPlay_) FightRequestPause = kFightRequestResume;
}

void TrainingMenu::Update(bool takeInput) {
    if (!online_) SuspendFightRequests();
    UpdateMovie(takeInput);
    const int32_t answer = PollDialog();
    if (answer == -1) return;
    if (TakeAnswer(answer)) dialog_ = 0;
}

bool TrainingMenu::TakeAnswer(int32_t answer) {
    // A restart, and leaving or changing the fighter online, only need the player's yes.
    const bool confirmOnly = selection_ == kNotifyRestart ||
                             (online_ && (selection_ == kNotifyExit ||
                                          selection_ == kNotifyCharacterChange));
    if (confirmOnly) {
        if (answer != 0) {
            selection_ = -1;
            return true;
        }
        if (selection_ == kNotifyRestart) {
            const int32_t members = GetSessionMembers();
            if (members >= 0 && members < 2 && FightRequestsOn(GetMenuProgressData())) {
                Call("SetFightReq", GFx::ValueArray{GFx::Value::Boolean(true)});
                fightRequestsOff_ = false;
                CsSys::SetPresenceState(kPresenceKind, kPresenceFightRequestsOn);
                LeaveSession();
            }
        }
        FadeOut();
        return true;
    }
    // Offline exit, character change and switching fight requests off.
    if (answer != 0) return true;
    ProgressData* progress = GetMenuProgressData();
    if (progress == nullptr) return false;
    const int32_t members = GetSessionMembers();
    // An opponent is connected through the session: asked again next frame.
    if (members > 1) return false;
    if (members >= 0) {
        if (selection_ == kNotifyCharacterChange) {
            fightRequestsOff_ = false;
        } else {
            StoreFightRequestsOff(progress);
            Call("SetFightReq", GFx::ValueArray{GFx::Value::Boolean(false)});
            fightRequestsOff_ = true;
        }
        CsSys::SetPresenceState(kPresenceKind, kPresenceFightRequestsOff);
        LeaveSession();
    } else if (selection_ == kNotifyContinue) {
        // The player asked to switch fight requests off: that is kept without a session too.
        StoreFightRequestsOff(progress);
        Call("SetFightReq", GFx::ValueArray{GFx::Value::Boolean(false)});
        fightRequestsOff_ = true;
    }
    FadeOut();
    if (selection_ != kNotifyExit && selection_ != kNotifyCharacterChange)
        selection_ = kNotifyContinue;
    FightRequestPause = kFightRequestSuspended;
    return true;
}

void TrainingMenu::Draw() {
    if (!movie_.IsValid()) return;
    Pad::ISystem* pads = Pads();
    if (pads != nullptr) pads->SetGuidePlayer(player_);
    Game::DrawMovie(&movie_, kMenuLayer);
    if (pads == nullptr || pads->IsInputDisabled() == 0) guide_.Render(kGuideLayer);
    // Buttons pressed in the menu must not store or restore the snapshot afterwards.
    GetBattleHost()->SetTrainingShortcutLatch(0);
}

void TrainingMenu::EnableItem(int32_t index, bool enabled) {
    Call("EnableItem", GFx::ValueArray{GFx::Value::Number(index), GFx::Value::Boolean(enabled)});
}

void TrainingMenu::HideItem(int32_t index, bool hidden) {
    Call("HideItem", GFx::ValueArray{GFx::Value::Number(index), GFx::Value::Boolean(hidden)});
}

// ---- Trial ----

void TrialMenu::CallStart() {
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_),
                                  GFx::Value::Boolean(GetBattleHost()->GetTrialNumber() <
                                                      kLastTrialNumber)});
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void TrialMenu::Enter(const std::string& item) {
    if (item == "continue") {
        selection_ = kNotifyContinue;
        FadeOut();
    } else if (item == "restart") {
        OpenDialog("ID_DLG_2007", kConfirmFlags, kCursorFirst);
        selection_ = kNotifyRestart;
    } else if (item == "next_level") {
        OpenDialog("ID_DLG_2008", kConfirmFlags, kCursorFirst);
        selection_ = kNotifyNextTrial;
    } else if (item == "button_config") {
        Report(kNotifyOpenButtonConfig);
        selection_ = -1;
        FadeOut();
    } else if (item == "command_list") {
        selection_ = kNotifyOpenFighterSelect;
        FadeOut();
    } else if (item == "exit") {
        OpenDialog("ID_DLG_2004", kConfirmFlags, kCursorSecond);
        selection_ = kNotifyExit;
    }
}

// ---- Versus ----

void VersusMenu::CallStart() {
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_)});
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void VersusMenu::Enter(const std::string& item) {
    if (item == "continue") {
        selection_ = kNotifyContinue;
        FadeOut();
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

void VersusMenu::Draw() {
    if (!movie_.IsValid()) return;
    if (Pad::ISystem* pads = Pads()) pads->SetGuidePlayer(player_);
    MenuMovie::Draw();
}

}  // namespace Prelk::Game::Pause

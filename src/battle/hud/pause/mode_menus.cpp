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

// Turns the item names sent by the menu movies into a selection, a confirming dialog or a
// fade-out. Enter looks the item up in a static table through Choose, and selection_ remembers the
// choice while its dialog is open. The training menu polls that dialog itself in Update and hands
// the answer to TakeAnswer, while BeforeReport carries out what had to wait. Its fight-request
// handling shares the FightRequestPause word, which moves from waiting to suspended and on to
// resume.
constexpr int32_t kPresenceKind = 1;
constexpr int32_t kPresenceFightRequestsOn = 0;
constexpr int32_t kPresenceFightRequestsOff = 3;

bool FightRequestsOn(const ProgressData* progress) {
    // No progress data counts as fight requests off.
    return progress != nullptr && progress->GetFightRequest().Reserved != 0;
}

Pad::ISystem* Pads() {
    return GetPadQuerySource().GetPadSystem();
}

// The record's on/off word and first setting cleared, stored (the save marked when it changed).
void StoreFightRequestsOff(ProgressData* progress) {
    // The whole record is read first so that its other fields are written back unchanged.
    FightRequest request = progress->GetFightRequest();
    request.Reserved = 0;
    request.Setting0 = 0;
    progress->SetFightRequest(request, true);
}

}  // namespace

void SuspendFightRequests() {
    // This makes the per-frame call work only once: after the word becomes suspended at the end,
    // later frames stop here.
    if (FightRequestPause != kFightRequestWaiting) return;
    if (GetMenuProgressData() == nullptr) return;
    const int32_t members = GetSessionMembers();
    // Only 0 or 1 members go on. With -1 there is no session and with 2 an opponent is already in
    // it; the word then stays at waiting, so the next frame tries again.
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
    static const MenuItem kItems[] = {
        {"continue", kNotifyContinue},
        {"restart", kNotifyRestart, "ID_DLG_2007", kCursorFirst},
        {"training_options", -1, nullptr, 0, 0, kNotifyOpenTrainingOptions},
        {"button_config", -1, nullptr, 0, 0, kNotifyOpenButtonConfig},
        {"command_list", kNotifyOpenFighterSelect},
        {"character_change", kNotifyCharacterChange, "ID_DLG_2002", kCursorSecond},
        {"exit", kNotifyExit, "ID_DLG_2000", kCursorSecond},
        {"off_fight_req", kNotifyContinue, "ID_DLG_1702", kCursorSecond, kQuestionFlags},
    };
    // Online, leaving asks a different question than the "exit" row above, so this row is tried
    // first and the shared table serves all other items.
    static const MenuItem kOnlineExit = {"exit", kNotifyExit, "ID_DLG_2010", kCursorSecond};
    if (item == "store_memento") {
        // The snapshot is taken at once, while the restore below is only marked here and done in
        // BeforeReport.
        GetBattleHost()->SaveState();
        FadeOut();
        selection_ = kNotifyContinue;
    } else if (item == "restore_memento") {
        // The snapshot comes back once the menu has gone.
        restorePending_ = true;
        FadeOut();
        selection_ = kNotifyContinue;
    } else if (!(online_ && Choose(item, &kOnlineExit, 1))) {
        Choose(item, kItems);
    }
    // Worked out anew for each item, so an "exit" chosen after an earlier "continue" clears the
    // flag again.
    returnsToPlay_ = selection_ == kNotifyContinue || selection_ == kNotifyRestart;
}

void TrainingMenu::BeforeReport() {
    if (restorePending_) {
        GetBattleHost()->RestoreState();
        // Cleared after use so that one request restores the snapshot only once.
        restorePending_ = false;
    }
    // Once fight requests have been switched off, the word keeps the suspended value that
    // TakeAnswer wrote.
    if (!fightRequestsOff_ && returnsToPlay_) FightRequestPause = kFightRequestResume;
}

void TrainingMenu::Update(bool takeInput) {
    if (!online_) SuspendFightRequests();
    UpdateMovie(takeInput);
    const int32_t answer = PollDialog();
    // -1 means there is no answer to handle in this frame.
    if (answer == -1) return;
    // When TakeAnswer returns false, dialog_ keeps its value, so the same question is polled
    // again.
    if (TakeAnswer(answer)) dialog_ = 0;
}

bool TrainingMenu::TakeAnswer(int32_t answer) {
    // A restart, and leaving or changing the fighter online, only need the player's yes.
    const bool confirmOnly = selection_ == kNotifyRestart ||
                             (online_ && (selection_ == kNotifyExit ||
                                          selection_ == kNotifyCharacterChange));
    if (confirmOnly) {
        // Answer 0 is the yes. Anything else forgets the choice and leaves the menu open.
        if (answer != 0) {
            selection_ = -1;
            return true;
        }
        if (selection_ == kNotifyRestart) {
            const int32_t members = GetSessionMembers();
            // A restart with nobody else in the session (0 or 1 members) shows fight requests as
            // on again and leaves that session. Clearing fightRequestsOff_ lets BeforeReport write
            // the resume value. With -1 or 2 members only the fade-out follows.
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
    // Without progress data the question stays pending, since there is no record to store the
    // answer in.
    if (progress == nullptr) return false;
    const int32_t members = GetSessionMembers();
    // An opponent is connected through the session: asked again next frame.
    if (members > 1) return false;
    if (members >= 0) {
        // Changing the fighter leaves the session but keeps the stored setting; exit and
        // "off_fight_req" also store it as off.
        if (selection_ == kNotifyCharacterChange) {
            fightRequestsOff_ = false;
        } else {
            StoreFightRequestsOff(progress);
            Call("SetFightReq", GFx::ValueArray{GFx::Value::Boolean(false)});
            fightRequestsOff_ = true;
        }
        CsSys::SetPresenceState(kPresenceKind, kPresenceFightRequestsOff);
        LeaveSession();
    }
    // Without a session there is nothing to switch off: the record stays as it is and the
    // pause ends.
    FadeOut();
    // Switching fight requests off thus ends like "continue", while exit and character change keep
    // their own selection.
    if (selection_ != kNotifyExit && selection_ != kNotifyCharacterChange)
        selection_ = kNotifyContinue;
    // Written on the path without a session too; BeforeReport may still replace it with the resume
    // value.
    FightRequestPause = kFightRequestSuspended;
    return true;
}

void TrainingMenu::Draw() {
    if (!movie_.IsValid()) return;
    Pad::ISystem* pads = Pads();
    if (pads != nullptr) pads->SetGuidePlayer(player_);
    Game::DrawMovie(&movie_, kMenuLayer);
    // Without a pad system the guide is drawn; with one, it is hidden while input is disabled.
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
    // The second argument tells the movie whether a next trial exists: trial 22 gives true, trial
    // 23 gives false.
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_),
                                  GFx::Value::Boolean(GetBattleHost()->GetTrialNumber() <
                                                      kLastTrialNumber)});
    // Advancing by zero seconds updates the movie after Start without letting playback time pass.
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void TrialMenu::Enter(const std::string& item) {
    static const MenuItem kItems[] = {
        {"continue", kNotifyContinue},
        {"restart", kNotifyRestart, "ID_DLG_2007", kCursorFirst},
        {"next_level", kNotifyNextTrial, "ID_DLG_2008", kCursorFirst},
        {"button_config", -1, nullptr, 0, 0, kNotifyOpenButtonConfig},
        {"command_list", kNotifyOpenFighterSelect},
        {"exit", kNotifyExit, "ID_DLG_2004", kCursorSecond},
    };
    // This class does not handle answers itself, so the confirmed rows rely on MenuMovie for that.
    Choose(item, kItems);
}

// ---- Versus ----

void VersusMenu::CallStart() {
    Call("Start", GFx::ValueArray{GFx::Value::Number(player_)});
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void VersusMenu::Enter(const std::string& item) {
    static const MenuItem kItems[] = {
        {"continue", kNotifyContinue},
        {"button_config", -1, nullptr, 0, 0, kNotifyOpenButtonConfig},
        {"command_list", kNotifyOpenFighterSelect},
        {"character_change", kNotifyCharacterChange, "ID_DLG_2002", kCursorSecond},
        {"exit", kNotifyExit, "ID_DLG_2000", kCursorSecond},
    };
    Choose(item, kItems);
}

void VersusMenu::Draw() {
    // Tested before the pads are touched, so a menu without a movie does not change the guide
    // player.
    if (!movie_.IsValid()) return;
    if (Pad::ISystem* pads = Pads()) pads->SetGuidePlayer(player_);
    MenuMovie::Draw();
}

}  // namespace Prelk::Game::Pause

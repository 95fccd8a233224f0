// The training options panel.
#include "battle/hud/pause/training_options_menu.h"

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::Game::Pause {

namespace {

// Runs the training options movie: it shows the battle's settings, takes the player's changes back
// through callbacks, and leaves the panel. Load starts the archive, and repeated IsReady calls
// build the movie and advance it until onLoadComplete fills both pages. From then on a page report
// rewrites the battle's settings and the saved words together. Leaving takes two steps: onCancel
// records selection_ and starts the fade, and onEndAction tells the observer. With the dummy on
// player 2 and no controller there, a dialog handled in Update comes between the two.
constexpr const char* kTextFolder = "ui\\pause_menu\\localize";
constexpr uint32_t kMenuLayer = 4;
constexpr uint32_t kGuideLayer = 5;
constexpr int32_t kCancelSound = 3;
constexpr int32_t kDeviceDialogCursor = 1;
constexpr int32_t kStartButton = 0x1000;
// Indexed by the movie's position, holding the setting's value: position 2 stands for setting 7.
constexpr int32_t kVitality[] = {0, 5, 7, 8};
// Page B's first five defaults as the movie shows them, not as settings; OnDefault appends a sixth
// for the latest edition.
constexpr int32_t kDefaultB[] = {0, 0, 0, 0, 3};

bool LatestEdition() {
    const OptionData* options = GetRootOptionData();
    return options != nullptr && options->IsLatestEditionEnabled() != 0;
}

bool OnlineTraining() {
    return GetBattleHost()->GetTrainingSource() == kOnlineTrainingSource;
}

int32_t Setting(int32_t index) {
    return GetBattleHost()->GetTrainingSetting(index);
}

void SetSetting(int32_t index, int32_t value) {
    GetBattleHost()->SetTrainingSetting(index, value);
}

// Values go to the movie as the int's float.
GFx::Value Shown(int32_t value) {
    return GFx::Value::Number(static_cast<float>(value));
}

// A page entry the movie reports: through a float and truncated, except the gauge entries B4
// and B5, truncated from the number itself; a number no setting holds is brought into range.
int32_t Entry(const GFx::ValueArray& args, size_t index) {
    return MovieArgToClampedInt(args, index, true);
}
int32_t DirectEntry(const GFx::ValueArray& args, size_t index) {
    return MovieArgToClampedInt(args, index, false);
}

// Without progress data the words are all zero and StoreWords drops them, so a change then reaches
// the battle but is not kept.
ProgressData::BattleSettings StoredWords() {
    const ProgressData* progress = GetMenuProgressData();
    return progress != nullptr ? progress->GetBattleSettings() : ProgressData::BattleSettings{};
}

void StoreWords(const ProgressData::BattleSettings& words) {
    if (ProgressData* progress = GetMenuProgressData()) progress->SetBattleSettings(words);
}

// The dummy's record and play-back modes ask the battle to record the dummy's actions or to
// play them back: it starts either once the pause is over (each report of the page asks again,
// so a new recording replaces the last). Another mode withdraws a request not yet taken.
void AskForDummyRecording(int32_t dummyMode) {
    IBattleHost* host = GetBattleHost();
    if (dummyMode == kDummyRecord) {
        host->SetTrainingRecordState(kRecordAsked);
    } else if (dummyMode == kDummyPlayBack) {
        host->SetTrainingRecordState(kPlayBackAsked);
    } else {
        // Just the two asked states are reset. A state the battle has moved on to, such as 4 or 7,
        // stays, so a report with another dummy mode does not disturb it.
        const int32_t state = host->GetTrainingRecordState();
        if (state == kRecordAsked || state == kPlayBackAsked)
            host->SetTrainingRecordState(kRecordIdle);
    }
}

// A missing or non-string argument reads as empty, which OnCancel takes as going back to the menu
// and OnEndAction ignores.
std::string ArgString(const GFx::ValueArray& args) {
    return !args.empty() && args[0].GetType() == GFx::Value::kString ? args[0].GetString()
                                                                      : std::string();
}

}  // namespace

int32_t ShowRecoverySetting(int32_t setting, bool latest) {
    return !latest && setting > 2 ? 2 : setting;
}

// Undoes ShowRecoverySetting with the latest edition off: setting 3 is shown as 2 and comes back
// as 3, so reporting an untouched page keeps it.
int32_t StoreRecoverySetting(int32_t shown, bool latest) {
    return !latest && shown == 2 ? 3 : shown;
}

int32_t ShowVitalitySetting(int32_t setting) {
    for (int32_t i = 0; i < 4; ++i)
        if (kVitality[i] == setting) return i;
    return 0;
}

// The range check guards the table, since a movie number may arrive as any int: 3 gives 8, while 9
// or -1 gives 0.
int32_t StoreVitalitySetting(int32_t shown) {
    return shown >= 0 && shown < 4 ? kVitality[shown] : 0;
}

TrainingOptionsMenu::~TrainingOptionsMenu() {
    // The callbacks hold this object: they go with it.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

void TrainingOptionsMenu::Load() {
    Unload();
    resource_.Load(LatestEdition() ? kLatestTrainingOptionsArchive : kTrainingOptionsArchive,
                   kTextFolder, kTrainingOptionsTexts, nullptr);
    guide_.Load(GetMenuGuides());
    deviceGuide_.Load(GetMenuGuides());
}

// Meant to be polled, one step a call. The movie is tested before the archive, so an adopted movie
// loads without one. The call whose advance brings onLoadComplete still returns false; the next
// returns true.
bool TrainingOptionsMenu::IsReady() {
    if (loaded_ != 0) return true;
    if (movie_.IsValid()) {
        AdvanceMovie(&movie_);
        return false;
    }
    if (!resource_.IsLoaded()) return false;
    const GFx::MovieHandle made =
        MakeResourceMovie(resource_, kTrainingOptionsMovie, kTrainingOptionsLoaderSlot);
    if (made.IsValid()) AdoptMovie(made);
    return false;
}

void TrainingOptionsMenu::AdoptMovie(const GFx::MovieHandle& movie) {
    // The old movie's callbacks must go while movie_ still refers to it; they would otherwise keep
    // calling into this object.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_ = movie;
    loaded_ = 0;
    if (movie_.IsValid()) RegisterCallbacks();
}

// The lambdas capture this without owning it, so the destructor, Unload and AdoptMovie have to
// remove them before the movie is let go.
void TrainingOptionsMenu::RegisterCallbacks() {
    movie_.AddCallback("onCancel", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnCancel(ArgString(args)));
    });
    movie_.AddCallback("onDefault", [this](const GFx::ValueArray&) { return GFx::Value(OnDefault()); });
    movie_.AddCallback("onNotifyOptionsA", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnNotifyOptionsA(args));
    });
    movie_.AddCallback("onNotifyOptionsB", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnNotifyOptionsB(args));
    });
    movie_.AddCallback("onEndAction", [this](const GFx::ValueArray& args) {
        return GFx::Value(OnEndAction(ArgString(args)));
    });
    movie_.AddCallback("onLoadComplete",
                       [this](const GFx::ValueArray&) { return GFx::Value(OnLoadComplete()); });
}

void TrainingOptionsMenu::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

void TrainingOptionsMenu::Open(int32_t player, PauseMenuObserver* observer) {
    if (!movie_.IsValid()) return;
    observer_ = observer;
    player_ = player;
    // -1 means no way out has been chosen yet; OnEndAction then reports just that the options
    // closed.
    selection_ = -1;
    deviceDialog_ = 0;
    guide_.Clear();
    guide_.AddIcon(GameEvents::Navigation::kDecide);
    guide_.AddText("ID_NAV_0000");
    guide_.AddIcon(GameEvents::Navigation::kCancel);
    guide_.AddText("ID_NAV_0001");
    guide_.Apply();
    guide_.Fade(0);
    // Built here but not faded in; OnCancel brings it up in place of the main guide when it opens
    // the controller dialog.
    deviceGuide_.Clear();
    deviceGuide_.AddIcon(GameEvents::Navigation::kCancel);
    deviceGuide_.AddText("ID_NAV_0001");
    deviceGuide_.Apply();
    // Close acts on a mode reported during this opening, not on one the battle already had.
    dummyMode_ = 0;
}

void TrainingOptionsMenu::FadeOut() {
    SendUiSignal(&movie_, "FADE_OUT");
    guide_.Fade(1);
}

void TrainingOptionsMenu::SetSecondPlayerVibration() {
    Pad::ISystem* pads = GetPadQuerySource().GetPadSystem();
    if (pads == nullptr) return;
    int on = 0;
    // Reads the battle's setting rather than dummyMode_, which is 0 until page A reports. Missing
    // options or controller settings count as vibration off.
    if (Setting(0) == kDummySecondPlayer) {
        const OptionData* options = GetRootOptionData();
        const OptionControllerSetting* controller =
            options != nullptr ? options->GetControllerSetting() : nullptr;
        on = controller != nullptr ? controller->GetVibration(1) : 0;
    }
    pads->SetVibrationEnabled(1, on);
}

void TrainingOptionsMenu::Update(bool hasInput) {
    if (!movie_.IsValid()) return;
    Pad::ISystem* pads = GetPadQuerySource().GetPadSystem();
    if (deviceDialog_ != 0 && pads != nullptr) {
        // A free controller that presses START becomes player 2's; the first player's cancel
        // gives up.
        const bool assigned = pads->AssignByButton(1, kStartButton, pads->GetInputLayer()) != 0;
        if (assigned || (pads->GetTrigger(0) & pads->GetCancelMask()) != 0) {
            if (GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs()) dialogs->Close(deviceDialog_);
            deviceDialog_ = 0;
            deviceGuide_.Fade(1);
            // The device, not the button, decides the outcome. With none assigned the player stays
            // in the options and the choice to leave is forgotten; with one assigned, the exit
            // begun in OnCancel goes on.
            if (pads->GetDevice(1) == -1) {
                guide_.Fade(0);
                selection_ = -1;
            } else {
                // 0 is "continue", which also asks the fight to resume; going back to the menu
                // leaves the request alone.
                if (selection_ == 0) FightRequestPause = kFightRequestResume;
                // FadeOut is not needed here: OnCancel already faded the main guide when the
                // dialog opened.
                SendUiSignal(&movie_, "FADE_OUT");
                SetSecondPlayerVibration();
            }
            Sound::PlayGameSe(kCancelSound, 0);
        }
    }
    // The movie can call back from inside this call and the advance below, so settings, selection_
    // and the observer's state may change before Update returns.
    if (hasInput) SendUiInput(&movie_, kTrainingOptionsInputs, player_, Pad::kInputLayerFree);
    AdvanceMovie(&movie_);
    guide_.Update();
    deviceGuide_.Update();
}

void TrainingOptionsMenu::Draw() {
    DrawMovie(&movie_, kMenuLayer);
    guide_.Render(kGuideLayer);
    deviceGuide_.Render(kGuideLayer);
}

void TrainingOptionsMenu::Close() {
    if (dummyMode_ == kDummySecondPlayer) {
        if (Pad::ISystem* pads = GetPadQuerySource().GetPadSystem()) {
            // Input waits until the pads settle; every controller is assigned anew, and the
            // training battle asks both players to join again.
            pads->SetInputSuspended(1);
            pads->AssignDevice(0, -1);
            pads->AssignDevice(1, -1);
            // ReleaseDeviceClaims is reached through the concrete pad system; another
            // implementation of the interface skips this step.
            if (auto* system = dynamic_cast<Pad::System*>(pads)) system->ReleaseDeviceClaims();
            pads->SetJoined(0, 0);
            pads->SetJoined(1, 0);
            pads->SetJoinRequest(1);
        }
    }
    // Makes a second Close do nothing to the pads.
    dummyMode_ = 0;
}

void TrainingOptionsMenu::Unload() {
    // Callbacks are removed before the handle is reset, and the movie is dropped before the
    // archive it was made from.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    guide_.Unload();
    deviceGuide_.Unload();
    loaded_ = 0;
}

// Items count through both pages: 4 is A4, 5 is B0, 9 is B4.
void TrainingOptionsMenu::EnableItem(int32_t index, bool enabled) {
    Call("EnableItem", GFx::ValueArray{GFx::Value::Number(index), GFx::Value::Boolean(enabled)});
}

// The flag runs opposite to EnableItem's: true takes the item away.
void TrainingOptionsMenu::HideItem(int32_t index, bool hidden) {
    Call("HideItem", GFx::ValueArray{GFx::Value::Number(index), GFx::Value::Boolean(hidden)});
}

const char* TrainingOptionsMenu::OnLoadComplete() {
    const bool latest = LatestEdition();
    // The sixth number of page A, and of page B with the latest edition off, stays undefined.
    Call("SetTrainingOptionsA",
         GFx::ValueArray{Shown(Setting(0)), Shown(Setting(1)),
                         Shown(ShowRecoverySetting(Setting(2), latest)), Shown(Setting(3)),
                         Shown(Setting(4)), GFx::Value()});
    // Settings 8 and 9 are reduced to off or on, so a stored 2 shows as 1. Settings 5 and 11
    // appear on neither page.
    Call("SetTrainingOptionsB",
         GFx::ValueArray{Shown(ShowVitalitySetting(Setting(6))), Shown(ShowVitalitySetting(Setting(7))),
                         Shown(Setting(8) != 0 ? 1 : 0), Shown(Setting(9) != 0 ? 1 : 0),
                         Shown(Setting(10)), latest ? Shown(Setting(12)) : GFx::Value()});
    // Sent after both pages are filled, so the movie fades in with the battle's values already in
    // place.
    SendUiSignal(&movie_, "FADE_IN");
    loaded_ = 1;
    return "load_complete";
}

// Every report carries the whole page. With the latest edition off, entries 0, 1, 2, 1, 2 store 1,
// 3, 1, 2 in w[0] to w[3] and set settings 0 to 4 to 0, 1, 3, 1, 2.
const char* TrainingOptionsMenu::OnNotifyOptionsA(const GFx::ValueArray& args) {
    const bool latest = LatestEdition();
    const bool online = OnlineTraining();
    // Starting from the stored words keeps those this page does not write, page B's among them.
    ProgressData::BattleSettings w = StoredWords();
    // Online, the session's rules stand: only the stun entry and the dummy change.
    if (!online) {
        w[0] = Entry(args, 1);
        // The two editions keep their recovery choice in separate words, w[10] and w[1], so
        // changing it in one leaves the other's as it was.
        if (latest)
            w[10] = Entry(args, 2);
        else
            w[1] = StoreRecoverySetting(Entry(args, 2), false);
        w[2] = Entry(args, 3);
    }
    w[3] = Entry(args, 4);
    StoreWords(w);
    // The dummy's mode goes to the battle and to dummyMode_ for Close, but not into the saved
    // words.
    dummyMode_ = Entry(args, 0);
    SetSetting(0, dummyMode_);
    AskForDummyRecording(dummyMode_);
    // Online, w[0] to w[2] were not taken from the page, so settings 1 to 3 receive the stored
    // words here.
    SetSetting(1, w[0]);
    SetSetting(2, latest ? w[10] : w[1]);
    SetSetting(3, w[2]);
    // Online the stun entry is saved for later but does not touch the running session.
    if (!online) SetSetting(4, w[3]);
    return "notify_options";
}

const char* TrainingOptionsMenu::OnNotifyOptionsB(const GFx::ValueArray& args) {
    const bool latest = LatestEdition();
    ProgressData::BattleSettings w = StoredWords();
    w[4] = StoreVitalitySetting(Entry(args, 0));
    w[5] = StoreVitalitySetting(Entry(args, 1));
    // On is stored as 2 here and as 1 in w[7]; OnLoadComplete shows any non-zero value as 1.
    w[6] = Entry(args, 2) != 0 ? 2 : 0;
    w[7] = Entry(args, 3) != 0 ? 1 : 0;
    w[8] = DirectEntry(args, 4);
    if (latest) w[9] = DirectEntry(args, 5);
    StoreWords(w);
    // Online, page B is saved without changing the session.
    if (!OnlineTraining()) {
        // Words 4 to 8 line up with settings 6 to 10. w[9] does not follow on: it belongs to
        // setting 12, as setting 11 is not part of the page.
        for (int32_t i = 0; i < 5; ++i) SetSetting(6 + i, w[4 + i]);
        if (latest) SetSetting(12, w[9]);
    }
    return "notify_options";
}

const char* TrainingOptionsMenu::OnDefault() {
    // Only the display: the movie tells the new values through its notifications.
    Call("SetTrainingOptionsA", GFx::ValueArray{Shown(0), Shown(0), Shown(0), Shown(0), Shown(0)});
    GFx::ValueArray b;
    for (const int32_t v : kDefaultB) b.push_back(Shown(v));
    if (LatestEdition()) b.push_back(Shown(0));
    Call("SetTrainingOptionsB", b);
    return "default";
}

const char* TrainingOptionsMenu::OnCancel(const std::string& button) {
    // The match is exact: "STARTX" goes back to the menu.
    selection_ = button == "START" ? kNotifyContinue : kNotifyBackToMenu;
    Pad::ISystem* pads = GetPadQuerySource().GetPadSystem();
    GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs();
    // Without a pad system or a dialog box to ask through, the menu leaves at once instead of
    // waiting.
    if (Setting(0) == kDummySecondPlayer && pads != nullptr && pads->GetDevice(1) == -1 &&
        dialogs != nullptr) {
        // The menu stays until player 2 has a controller or the dialog is cancelled.
        deviceDialog_ = dialogs->Open(kDeviceDialogFlags, kDeviceDialog, kDeviceDialogCursor, player_, 1);
        guide_.Fade(1);
        deviceGuide_.Fade(0);
        return "cancel";
    }
    SetSecondPlayerVibration();
    // The resume request is made as the fade starts, while the observer hears of the choice when
    // the fade ends.
    if (selection_ == kNotifyContinue) FightRequestPause = kFightRequestResume;
    FadeOut();
    Sound::PlayGameSe(kCancelSound, 0);
    return "cancel";
}

const char* TrainingOptionsMenu::OnEndAction(const std::string& action) {
    if (action != "backout") return "end_action";
    if (observer_ != nullptr) {
        // The choice is reported before the closing notice, so the observer knows where to go when
        // the options close.
        if (selection_ != -1) observer_->Notify(selection_, 0);
        observer_->Notify(kNotifyTrainingOptionsClosed, 0);
    }
    return "end_action";
}

}  // namespace Prelk::Game::Pause

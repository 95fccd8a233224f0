// The online and spectator pause menus.
#include "battle/hud/pause/online_menus.h"

#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/progress_data.h"
#include "input/pad_types.h"
#include "sound/sound_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"

namespace Prelk::Game::Pause {

namespace {

// The slot passed to MakeResourceMovie for each menu movie built here.
constexpr int32_t kMovieSlot = 0;
// The training settings the replay's display options are kept in.
constexpr int32_t kFirstDisplaySetting = 8;
constexpr int32_t kSecondDisplaySetting = 9;
constexpr const char* kLeaveDialog = "ID_DLG_1218";
constexpr uint32_t kConfirmFlags = 0x9001;

GFx::Value Answer(const char* text) {
    return GFx::Value(text);
}

// The id a callback names: its first argument's decimal text; anything else names nobody (0).
uint64_t IdArgument(const GFx::ValueArray& args) {
    return args.empty() ? 0 : GetUiIdValue(args[0]);
}

// A missing or non-string argument becomes an empty string, which matches no item, so an onEnter
// handler then only answers the movie.
std::string ItemArgument(const GFx::ValueArray& args) {
    return !args.empty() && args[0].GetType() == GFx::Value::kString ? args[0].GetString()
                                                                      : std::string();
}

// The online and spectator menus hold back pad input while this is true, so a press meant for a
// message box doesn't also move the list. Without a dialog service it is false and input flows.
bool DialogShown() {
    GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs();
    return dialogs != nullptr && dialogs->IsActive(0);
}

}  // namespace

// An invalid movie or a null signal is dropped silently, so FadeIn and FadeOutNow change shown_
// whether or not anything was sent.
void SendMenuSignal(GFx::MovieHandle* movie, const char* signal) {
    if (movie == nullptr || !movie->IsValid() || signal == nullptr) return;
    movie->Invoke("Signal", GFx::ValueArray{GFx::Value(signal)}, nullptr);
}

OnlineMenuArchive OnlineReplayMenuArchive(int32_t host) {
    if (host != 0)
        return {"ui\\pause_menu\\replay_on_line_host_dlc4.emz", "ui\\pause_menu\\replay_on_line_host.emz"};
    return {"ui\\pause_menu\\replay_on_line_dlc4.emz", "ui\\pause_menu\\replay_on_line.emz"};
}

OnlineMenuArchive SpectatorMenuArchive(int32_t role) {
    switch (role) {
        case 0:
            return {"ui\\pause_menu\\spectator_host_dlc4.emz", "ui\\pause_menu\\spectator_host.emz"};
        case 1:
            return {"ui\\pause_menu\\spectator_guest_dlc4.emz", "ui\\pause_menu\\spectator_guest.emz"};
        case 3:
            // Competitors read their own archive under the spectator host's name: role 3 requests
            // competitor_dlc4.emz, yet its movie's address starts with
            // ui\pause_menu\spectator_host.emz.
            return {"ui\\pause_menu\\competitor_dlc4.emz", "ui\\pause_menu\\spectator_host.emz"};
        default:
            // Role 2, for instance, ends here; LoadArchive then drops the old menu and requests
            // nothing.
            return {nullptr, nullptr};
    }
}

// ---- shared ----

OnlineMenuMovie::~OnlineMenuMovie() {
    // Cleared first, so that Tell reaches nobody during the rest of the teardown.
    listener_ = nullptr;
    // The callbacks hold this object: they go with it.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

void OnlineMenuMovie::LoadArchive(const OnlineMenuArchive& archive) {
    // The old movie has to go first: while it is valid, IsReady answers for it and never builds
    // the new one.
    Unload();
    loadedUnder_ = archive.loadedUnder;
    if (archive.archive != nullptr)
        resource_.Load(archive.archive, kOnlineMenuTextFolder, kOnlineMenuTextFile, nullptr);
}

// Meant to be polled. Calls return false while the archive loads, one call builds and adopts the
// movie, and later ones advance it until onLoadComplete sets loaded_. The building call returns
// false even if the movie reported its load at once; the next call then returns true.
bool OnlineMenuMovie::IsReady() {
    if (loaded_ != 0) return true;
    if (movie_.IsValid()) {
        AdvanceMovie(&movie_);
        return false;
    }
    if (!resource_.IsLoaded()) return false;
    GFx::FileTableHandle table;
    resource_.GetFileTable(&table);
    // The table is kept under the base archive's name: the movie's address is made from it.
    if (loadedUnder_ != nullptr) GFx::FileTable::SetName(table, loadedUnder_);
    // If no movie could be made, movie_ stays invalid and the next call tries again from the same
    // resource.
    const GFx::MovieHandle made = MakeResourceMovie(resource_, MovieName(), kMovieSlot);
    if (made.IsValid()) AdoptMovie(made);
    return false;
}

void OnlineMenuMovie::AdoptMovie(const GFx::MovieHandle& movie) {
    // The callbacks capture this menu, so a movie being replaced must lose them or it could still
    // change this menu's state.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_ = movie;
    // Reset before the first Advance below, because the movie may report its load inside it and a
    // later reset would wipe that out.
    loaded_ = 0;
    if (!movie_.IsValid()) return;
    movie_.AddCallback("onCancel", [this](const GFx::ValueArray&) {
        // The listener hears of the closing while IsShown is still true; FadeOutNow clears it
        // afterwards.
        Tell(kOnlineClosed, 0);
        FadeOutNow();
        return Answer("cancel");
    });
    movie_.AddCallback("onMute", [this](const GFx::ValueArray& args) {
        Tell(kOnlineToggleMute, IdArgument(args));
        return Answer("mute");
    });
    movie_.AddCallback("onPlayerInfo", [this](const GFx::ValueArray& args) {
        Tell(kOnlinePlayerInfo, IdArgument(args));
        return Answer("player_info");
    });
    movie_.AddCallback("onLoadComplete", [this](const GFx::ValueArray&) {
        // Runs before loaded_ is set, so whoever sees IsReady return true finds a menu that
        // already has its starting values.
        OnLoadComplete();
        loaded_ = 1;
        return Answer("load_comp");
    });
    // The menu's own handlers join the shared ones before the first Advance, so a movie calling
    // out in its first frame finds them in place.
    AddCallbacks();
    movie_.Advance(0.0f);
}

// shown_ outlives an unload. Prepare, or the tournament menu's SetListener, must clear it before
// the next FadeIn, which would otherwise take the new movie for shown and send nothing.
void OnlineMenuMovie::Unload() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    loaded_ = 0;
}

void OnlineMenuMovie::SetListener(IOnlineMenuListener* listener) {
    if (listener != nullptr) listener_ = listener;
}

void OnlineMenuMovie::Draw() {
    DrawMovie(&movie_, 3);
}

void OnlineMenuMovie::FadeIn() {
    if (shown_ != 0) return;
    shown_ = 1;
    SendMenuSignal(&movie_, "FADE_IN");
}

void OnlineMenuMovie::FadeOutWhenShown() {
    if (shown_ != 0) FadeOutNow();
}

void OnlineMenuMovie::Tell(int32_t kind, uint64_t id) {
    if (listener_ != nullptr) listener_->Notify(kind, id);
}

// Signals whatever shown_ says; callers that must not signal a hidden menu go through
// FadeOutWhenShown.
void OnlineMenuMovie::FadeOutNow() {
    SendMenuSignal(&movie_, "FADE_OUT");
    shown_ = 0;
}

void OnlineMenuMovie::AddPlayer(uint64_t id, int32_t icon, const char* name, bool flag1,
                                bool flag2, bool flag3) {
    if (!movie_.IsValid()) return;
    // The id travels as decimal text because a movie number is a double, exact for every integer
    // only up to 2^53. 18446744073709551615 would be rounded to another value.
    GFx::Value idText;
    SetUiIdValue(&idText, id);
    movie_.Invoke("AddPlayer",
                  GFx::ValueArray{idText, GFx::Value::Number(icon), GFx::Value(name != nullptr ? name : ""),
                                  GFx::Value::Boolean(flag1), GFx::Value::Boolean(flag2),
                                  GFx::Value::Boolean(flag3)},
                  nullptr);
    // Players added while the menu is hidden, as when the list is first filled, make no sound.
    if (shown_ != 0) Sound::PlayGameSe(kOnlinePlayerAddedSe, 0);
}

void OnlineMenuMovie::RemovePlayer(uint64_t id) {
    if (!movie_.IsValid()) return;
    GFx::Value idText;
    SetUiIdValue(&idText, id);
    movie_.Invoke("RemovePlayer", GFx::ValueArray{idText}, nullptr);
    if (shown_ != 0) Sound::PlayGameSe(kOnlinePlayerRemovedSe, 0);
}

void OnlineMenuMovie::SetSpeakerIcon(uint64_t id, int32_t value) {
    if (!movie_.IsValid()) return;
    GFx::Value idText;
    SetUiIdValue(&idText, id);
    movie_.Invoke("SetSpeakerIcon", GFx::ValueArray{idText, GFx::Value::Number(value)}, nullptr);
}

void OnlineMenuMovie::SetPlayerNum(int32_t count) {
    if (movie_.IsValid())
        movie_.Invoke("SetPlayerNum", GFx::ValueArray{GFx::Value::Number(count)}, nullptr);
}

// ---- the online replay's menu ----

void OnlineMenu::Load(int32_t host) {
    host_ = host;
    LoadArchive(OnlineReplayMenuArchive(host));
}

// Drops an exit request left from an earlier showing, which Update would otherwise answer with 1,
// and clears shown_ without a signal so that the next FadeIn is sent.
void OnlineMenu::Prepare(int32_t player) {
    player_ = player;
    exitRequested_ = 0;
    shown_ = 0;
}

void OnlineMenu::Close() {
    FadeOutWhenShown();
}

int32_t OnlineMenu::Update() {
    // Input and advance come before the request is read, so an exit chosen during either is
    // answered by this same call.
    if (!DialogShown()) SendUiInput(&movie_, kOnlineMenuInputs, 0, Pad::kInputLayerFree);
    AdvanceMovie(&movie_);
    if (exitRequested_ != 1) return 0;
    exitRequested_ = 0;
    return 1;
}

// Copies settings 8 and 9 into the movie as it loads. With 2 and 1 stored, the movie is told
// SetOptions(2,1).
void OnlineMenu::OnLoadComplete() {
    const IBattleHost* battle = GetBattleHost();
    movie_.Invoke("SetOptions",
                  GFx::ValueArray{GFx::Value::Number(battle->GetTrainingSetting(kFirstDisplaySetting)),
                                  GFx::Value::Number(battle->GetTrainingSetting(kSecondDisplaySetting))},
                  nullptr);
}

void OnlineMenu::AddCallbacks() {
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        const std::string item = ItemArgument(args);
        if (item == "exit") {
            // Exit doesn't fade the menu: the mode gets the notice at once and the 1 from Update.
            // Only continue hides it here.
            exitRequested_ = 1;
            Tell(kOnlineLeave, 0);
        } else if (item == "continue") {
            Tell(kOnlineClosed, 0);
            FadeOutNow();
        }
        return Answer("enter");
    });
    movie_.AddCallback("onSetOptions", +[](const GFx::ValueArray& args) {
        // Numbers no setting can hold are brought into range rather than converted blindly.
        const int32_t a = MovieArgToClampedInt(args, 0, true);
        const int32_t b = MovieArgToClampedInt(args, 1, true);
        if (ProgressData* progress = GetMenuProgressData()) progress->SetReplayDisplayOptions(a, b);
        IBattleHost* battle = GetBattleHost();
        battle->SetTrainingSetting(kFirstDisplaySetting, a);
        battle->SetTrainingSetting(kSecondDisplaySetting, b);
        return Answer("set_options");
    });
}

// ---- the spectators' menu ----

void SpectatorMenu::Load(int32_t role) {
    LoadArchive(SpectatorMenuArchive(role));
}

// Only forgets the dialog's handle; closing an open box is Close's work.
void SpectatorMenu::Prepare(int32_t player) {
    dialog_ = 0;
    player_ = player;
    shown_ = 0;
}

void SpectatorMenu::Close() {
    // A question still open goes with the menu, and its handle is forgotten so that a later Update
    // can't act on its answer.
    if (dialog_ != 0) {
        if (GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs()) dialogs->Close(dialog_);
        dialog_ = 0;
    }
    FadeOutWhenShown();
}

int32_t SpectatorMenu::Update() {
    if (!DialogShown()) SendUiInput(&movie_, kOnlineMenuInputs, 0, Pad::kInputLayerFree);
    AdvanceMovie(&movie_);
    if (dialog_ == 0) return 0;
    GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs();
    // -1 means the box still waits, 0 is yes, and other values keep the player in the match.
    // Without a dialog service, 1 stands in for no, so the handle is dropped rather than polled
    // forever.
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(dialog_) : 1;
    if (answer == -1) return 0;
    dialog_ = 0;
    if (answer != 0) return 0;
    Tell(kOnlineLeave, 0);
    FadeOutNow();
    return 1;
}

void SpectatorMenu::AddCallbacks() {
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        const std::string item = ItemArgument(args);
        if (item == "exit") {
            // Nothing is told yet: Update polls the handle and reports leaving only on a yes.
            // Without a dialog service the item has no effect.
            if (GameEvents::MessageBoxUtil* dialogs = GetMenuDialogs())
                dialog_ = dialogs->Open(kConfirmFlags, kLeaveDialog, 1, player_, 1);
        } else if (item == "continue") {
            Tell(kOnlineClosed, 0);
            FadeOutNow();
        }
        return Answer("enter");
    });
}

// ---- the tournament's spectator menu ----

void TournamentSpectatorMenu::Load(int32_t role) {
    LoadArchive(SpectatorMenuArchive(role));
}

// Hides the base method without overriding it, so a call through OnlineMenuMovie leaves shown_
// alone. Here even a null listener, which keeps the old one, clears it.
void TournamentSpectatorMenu::SetListener(IOnlineMenuListener* listener) {
    OnlineMenuMovie::SetListener(listener);
    shown_ = 0;
}

void TournamentSpectatorMenu::FadeOut() {
    FadeOutWhenShown();
}

void TournamentSpectatorMenu::Update() {
    // Switching input off stops only the pad; the movie still advances, so a running fade can
    // finish.
    if (inputEnabled_ != 0) SendUiInput(&movie_, kOnlineMenuInputs, 0, Pad::kInputLayerFree);
    AdvanceMovie(&movie_);
}

void TournamentSpectatorMenu::AddCallbacks() {
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        const std::string item = ItemArgument(args);
        if (item == "exit") {
            Tell(kOnlineLeave, 0);
        } else if (item == "continue") {
            Tell(kOnlineClosed, 0);
            // Continue chosen twice tells the mode twice but sends one FADE_OUT, as the second
            // finds shown_ at 0.
            FadeOutWhenShown();
        }
        return Answer("enter");
    });
}

}  // namespace Prelk::Game::Pause

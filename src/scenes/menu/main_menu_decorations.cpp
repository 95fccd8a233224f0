// The menu pages' background, effect, title and player status panel.
#include "scenes/menu/main_menu_decorations.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/menu/menu_resources.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "input/pad_types.h"
#include "online/online_services.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "scene/event_controller.h"
#include "scenes/menu/main_menu_item.h"
#include "scenes/menu/menu_root_queries.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"
#include "ui/ui_language.h"
#include "ui/user_resource.h"

namespace Prelk::Game {

namespace {

constexpr const char* kBGMovie = "bg.gfx";
constexpr const char* kTitleMovie = "title.gfx";
constexpr const char* kStatusMovie = "player_status.gfx";
constexpr const char* kTitleGraphic = "title_graphic";
// The order matches pictures_ as the status panel's Load fills it (flag, title, icon), because
// BindPictures pairs the two by index.
constexpr const char* kStatusPictures[3] = {"player_flag", "player_title", "player_icon"};
constexpr int32_t kArcadeInSe = 4;

struct VfxKind {
    const char* archive;
    const char* movie;
};
// The index is the kind, and kMainMenuVfxKinds is both the size here and the bound the lookups
// check. A row added or moved changes what a kind shows; PostUpdate also counts on kind 1 being
// the arcade effect when it plays its sound.
constexpr VfxKind kVfxKinds[kMainMenuVfxKinds] = {
    {"ui\\main_menu\\vfx\\main_menu.emz", "main_menu.gfx"},
    {"ui\\main_menu\\vfx\\arcade.emz", "arcade.gfx"},
    {"ui\\main_menu\\vfx\\vs.emz", "vs.gfx"},
    {"ui\\main_menu\\vfx\\player_data.emz", "player_data.gfx"},
    {"ui\\main_menu\\vfx\\network.emz", "network.gfx"},
    {"ui\\main_menu\\vfx\\challenge.emz", "challenge.gfx"},
    {"ui\\main_menu\\vfx\\training.emz", "training.gfx"},
};
constexpr const char* kTitleNames[kMainMenuTitleIds] = {
    "MAIN_MENU", "ARCADE",   "VS",          "OPTION",     "NETWORK",
    "CHALLENGE", "TRAINING", "PLAYER_DATA", "GAME_MANUAL"};
// Indexed by the action number. The array takes its size from this list, but
// MainMenuTitleActionName checks against a literal 5, so the two must change together.
constexpr const char* kTitleActions[] = {"wait", "FADE_IN", "FADE_OUT", "BACK_IN", "BACK_OUT"};

// A sound cue from the movie: only a number in the int range is a cue.
void PlayMovieSe(const GFx::ValueArray& args) {
    if (args.empty() || args[0].GetType() != GFx::Value::kNumber) return;
    const double cue = args[0].GetNumber();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too;
    // casting such a value to int32_t would be undefined. A fraction is cut off: 4.7 plays cue 4.
    if (!(cue >= 0.0 && cue < 2147483647.0)) return;
    PlayMenuSe(static_cast<int32_t>(cue));
}

}  // namespace

// A kind outside the table gives null, which LoadFile takes as a holder without a movie rather
// than an error.
const char* MainMenuVfxArchive(int32_t kind) {
    return kind >= 0 && kind < kMainMenuVfxKinds ? kVfxKinds[kind].archive : nullptr;
}
const char* MainMenuVfxMovie(int32_t kind) {
    return kind >= 0 && kind < kMainMenuVfxKinds ? kVfxKinds[kind].movie : nullptr;
}
const char* MainMenuTitleName(int32_t id) {
    return id >= 0 && id < kMainMenuTitleIds ? kTitleNames[id] : nullptr;
}
const char* MainMenuTitleActionName(int32_t action) {
    return action >= 0 && action < 5 ? kTitleActions[action] : nullptr;
}
std::string MainMenuPointsText(int64_t points) {
    // Clamped at both ends, so -5 becomes "0" and a value above kMainMenuPointsMax shows that
    // maximum.
    if (points < 0) points = 0;
    if (points > kMainMenuPointsMax) points = kMainMenuPointsMax;
    return std::to_string(points);
}

std::string MainMenuTitleImagePath(const char* languageCode) {
    std::string code = languageCode != nullptr ? languageCode : "";
    // The cast to unsigned char matters: tolower is undefined for a negative char. A code "EN"
    // ends in "\title_en.emz"; a null code ends in "\title_.emz".
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::string(kMainMenuTitleImageFolder) + "\\title_" + code + ".emz";
}

// ---- shared ----

MenuDecoration::~MenuDecoration() {
    // Tasks go before the movie and files they use. By now the derived part of the object is gone,
    // so these calls reach only this class's own versions.
    RemoveTasks();
    Unload();
}

void MenuDecoration::LoadFile(const char* archive, const char* movie, int32_t layer,
                              const char* textTable, const char* imageArchive) {
    layer_ = layer;
    // Only the pointer is kept, and IsReady uses it later, so the name must outlive the load; the
    // callers here pass constants from the tables above.
    movieName_ = movie;
    hasTexts_ = textTable != nullptr;
    movie_.Reset();
    files_.reset();
    if (archive == nullptr) return;  // an unknown kind: movieless
    files_ = std::make_unique<FileUtil4GFx>(archive, textTable, imageArchive);
    files_->Load();
}

// Polled until it returns true, and the call that finds everything loaded also creates the movie.
// True means settled, not that a movie exists: a failed archive also ends the wait, so later code
// must still check movie_.
bool MenuDecoration::IsReady() {
    if (movie_.IsValid()) return true;
    if (IsMovieless()) return true;
    if (!files_->IsLoaded()) return files_->HasFailed();
    // Comes before the movie is created because OnMovieCreated may hand over what these parts
    // loaded, as the title does with its texture.
    if (!OtherPartsSettled()) return false;
    // Asked a second time because OtherPartsSettled can mark the holder as failed, as the title
    // does when its pictures are unusable; no movie is created then.
    if (IsMovieless()) return true;
    GFx::FileTableHandle table;
    files_->GetFileTable(&table);
    GFx::Manager::GetInstance()->CreateMovie(&movie_, movieName_, table, nullptr, 0);
    if (!movie_.IsValid()) {
        // An archive without the movie: as a failed file, the holder goes on without it.
        std::printf("main menu: %s has no %s\n", files_->GetRequestPath().c_str(), movieName_);
        files_.reset();
        return true;
    }
    if (hasTexts_) {
        GFx::TranslationHandle texts;
        files_->GetTranslation(&texts);
        SetMovieTranslation(&movie_, &texts);
    }
    OnMovieCreated();
    return true;
}

// Takes a movie that is already made in place of an archive. OnMovieCreated runs as it does after
// a normal load, so pictures are bound the same way; an invalid handle just leaves the holder
// without a movie.
void MenuDecoration::AdoptMovie(const GFx::MovieHandle& movie) {
    files_.reset();
    movie_ = movie;
    if (movie_.IsValid()) OnMovieCreated();
}

void MenuDecoration::StartTasks(Event::IEventController* controller, uint32_t priority,
                                const char* update, const char* render, const char* postUpdate,
                                bool updateInPostList) {
    if (controller == nullptr) return;
    // With updateInPostList the update joins the post-update list instead of the update list; the
    // status panel asks for this so that it sees the current frame's input.
    if (updateInPostList)
        controller->AddPostUpdateTask(&updateTask_, priority, 0, 0, update);
    else
        controller->AddUpdateTask(&updateTask_, priority, 0, 0, update);
    // The functor holds a plain pointer to this object, so RemoveTasks has to run before the
    // object goes away.
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(
            new Eva::EmTaskFunctor<MenuDecoration>(this, &MenuDecoration::RunUpdate));
    controller->AddRenderTask(&renderTask_, priority, 0, 0, render);
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(
            new Eva::EmTaskFunctor<MenuDecoration>(this, &MenuDecoration::RunRender));
    controller->AddPostUpdateTask(&postUpdateTask_, priority, 0, 0, postUpdate);
    if (!postUpdateTask_.IsNull())
        postUpdateTask_.SetFunctor(
            new Eva::EmTaskFunctor<MenuDecoration>(this, &MenuDecoration::RunPostUpdate));
}

void MenuDecoration::RunRender(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) DrawMovie(&movie_, static_cast<uint32_t>(layer_));
}

void MenuDecoration::RegisterCallbacks(std::initializer_list<const char*> names) {
    if (!movie_.IsValid()) return;
    // The callback captures the name's pointer, not its text, so only names with static lifetime,
    // such as literals, may be passed. One Dispatch serves them all and tells them apart by name.
    for (const char* name : names)
        movie_.AddCallback(name, [this, name](const GFx::ValueArray& args) {
            return Dispatch(name, args);
        });
}

void MenuDecoration::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

void MenuDecoration::RemoveTasks() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    // The callbacks capture this object, so they are taken off along with the tasks. This must
    // happen before Unload: once movie_ is reset, the check fails and the removal is skipped.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
}

void MenuDecoration::Unload() {
    movie_.Reset();
    files_.reset();
}

// The end of the line for the derived Dispatch methods, which handle their own names first and
// pass on the rest. An unknown name is ignored and still answered with 1.
GFx::Value MenuDecoration::Dispatch(const char* name, const GFx::ValueArray& args) {
    if (std::strcmp(name, "MainMenuSoundPlay") == 0) PlayMovieSe(args);
    return GFx::Value::Number(1.0);
}

// ---- page background ----

void MainMenuBG::Load(int32_t page, int32_t layer) {
    LoadFile(kMainMenuBGArchive, kBGMovie, layer);
    // Only noted as the starting point of the first move; nothing is sent to the movie until
    // RequestMove names another page.
    currentPage_ = page;
}

void MainMenuBG::Start(Event::IEventController* controller) {
    // The movie keeps what it loaded.
    if (files_ != nullptr && movie_.IsValid()) files_->Unload();
    StartTasks(controller, kMainMenuBGPriority, "BG_UPDATE", "BG_RENDER", "BG_POSTUPDATE",
               false);
    RegisterCallbacks({"EIEndMove"});
}

void MainMenuBG::RequestMove(int32_t page, MainMenuBGObserver* observer) {
    // The observer is called here before RequestMove returns, so a caller must have its own state
    // ready first. A move that was requested but not yet sent is dropped: at page 0, asking for 2
    // and then 0 in one frame sends nothing.
    if (page == currentPage_ || (!movie_.IsValid() && IsMovieless())) {
        // Already there, or nothing to show the move: it has arrived.
        currentPage_ = page;
        movePending_ = false;
        if (observer != nullptr) observer->OnMoveEnd();
        return;
    }
    // Stored until PostUpdate, so a later request in the same frame replaces the target and the
    // observer: from page 0, asking for 2 and then 3 sends Action(0, 3).
    targetPage_ = page;
    movePending_ = true;
    observer_ = observer;
}

void MainMenuBG::PostUpdate() {
    if (movePending_ && movie_.IsValid()) {
        Call("Action", {GFx::Value::Number(currentPage_), GFx::Value::Number(targetPage_)});
        // The target becomes the current page as soon as the movie is told, so the next Action
        // starts from it. The arrival is reported separately, through EIEndMove.
        currentPage_ = targetPage_;
        targetPage_ = -1;
        movePending_ = false;
    }
    AdvanceMovie(&movie_);
}

GFx::Value MainMenuBG::Dispatch(const char* name, const GFx::ValueArray& args) {
    if (std::strcmp(name, "EIEndMove") != 0) return MenuDecoration::Dispatch(name, args);
    MainMenuBGObserver* observer = observer_;
    // Cleared before the call, because OnMoveEnd may request another move and set a new observer;
    // clearing afterwards would lose it. A repeated EIEndMove finds no observer and does nothing.
    observer_ = nullptr;
    if (observer != nullptr) observer->OnMoveEnd();
    return GFx::Value::Number(1.0);
}

// ---- page effect ----

void MainMenuVfx::Load(int32_t kind, int32_t layer) {
    kind_ = kind;
    LoadFile(MainMenuVfxArchive(kind), MainMenuVfxMovie(kind), layer);
}

void MainMenuVfx::Start(Event::IEventController* controller) {
    StartTasks(controller, kMainMenuVfxPriority, "VFX_UPDATE", "VFX_RENDER", "VFX_POSTUPDATE",
               false);
    RegisterCallbacks({"EIEndAction", "MainMenuSoundPlay"});
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void MainMenuVfx::RequestAction(int32_t action, MainMenuVfxObserver* observer) {
    actionPending_ = true;
    action_ = action;
    observer_ = observer;
    // Without a movie (and none coming) the action has nothing to play: it ended.
    if (!switching_ && !movie_.IsValid() && IsMovieless()) {
        // Cleared before Answer, since the observer may request the next action from inside its
        // callback and that request must survive.
        actionPending_ = false;
        Answer();
    }
}

// Only marks the switch; Update carries it out over several frames, dropping the old movie in its
// first step. Asking for the current kind does nothing and reports nothing.
void MainMenuVfx::SwitchKind(int32_t kind) {
    if (kind == kind_) return;
    kind_ = kind;
    switching_ = true;
    switchStep_ = 0;
    startWhenReady_ = false;
}

void MainMenuVfx::Update() {
    if (!switching_) return;
    switch (switchStep_) {
        case 0:
            // The old movie's callbacks must go first, as LoadFile resets the handle and they
            // could no longer be reached through it.
            if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
            LoadFile(MainMenuVfxArchive(kind_), MainMenuVfxMovie(kind_), layer_);
            switchStep_ = 1;
            return;
        case 1:
            if (IsMovieless() || files_->IsLoaded()) switchStep_ = 2;
            return;
        default:
            // The new archive may be loaded long before it is wanted; the switch rests here until
            // startWhenReady_ is set.
            if (!startWhenReady_) return;
            // Called for its effect, which is to create the movie from the loaded archive. The new
            // movie has no callbacks yet, so they are registered again below; without a movie that
            // registration does nothing.
            IsReady();
            switching_ = false;
            switchStep_ = 0;
            RegisterCallbacks({"EIEndAction", "MainMenuSoundPlay"});
            return;
    }
}

void MainMenuVfx::PostUpdate() {
    // Holds back both playing and answering during a switch. After SwitchKind(1) and
    // RequestAction(kMainMenuVfxIn), the action waits through all the steps, then the first
    // PostUpdate after the switch sends SetAction and plays cue 4.
    if (switching_) return;
    // Reached when a switch ended without a movie. The action is still answered, or an observer
    // waiting for the effect's end would wait forever.
    if (actionPending_ && !movie_.IsValid() && IsMovieless()) {
        actionPending_ = false;
        Answer();
        return;
    }
    if (!movie_.IsValid()) return;
    if (actionPending_) {
        Call("SetAction", {GFx::Value::Number(action_)});
        actionPending_ = false;
        if (kind_ == 1 && action_ == kMainMenuVfxIn) PlayMenuSe(kArcadeInSe);
    }
    AdvanceMovie(&movie_);
}

void MainMenuVfx::Answer() {
    // Taken and cleared first so the callback can set a new observer. The latest action_ decides
    // which method is called; an action that is neither in nor out drops the observer without a
    // call.
    MainMenuVfxObserver* observer = observer_;
    observer_ = nullptr;
    if (observer == nullptr) return;
    if (action_ == kMainMenuVfxIn)
        observer->OnActionInEnd();
    else if (action_ == kMainMenuVfxOut)
        observer->OnActionOutEnd();
}

GFx::Value MainMenuVfx::Dispatch(const char* name, const GFx::ValueArray& args) {
    if (std::strcmp(name, "EIEndAction") != 0) return MenuDecoration::Dispatch(name, args);
    Answer();
    return GFx::Value::Number(1.0);
}

// ---- page title ----

MainMenuTitle::~MainMenuTitle() {
    // Repeated from the base destructor because textures_ and images_ must be released while this
    // class still exists; the base destructor can no longer reach MainMenuTitle::Unload.
    RemoveTasks();
    Unload();
}

void MainMenuTitle::Load(int32_t titleId, int32_t layer) {
    titleId_ = titleId;
    LoadFile(kMainMenuTitleArchive, kTitleMovie, layer);
    images_.Request(MainMenuTitleImagePath(GetUiLanguageCode()));
}

// Polled from IsReady, so the textures are built just once, guarded by textures_ being null. Every
// failure ends in MarkFailed and true, so a missing picture never keeps the menu waiting.
bool MainMenuTitle::OtherPartsSettled() {
    if (!images_.Poll()) return false;
    if (images_.HasFailed()) {
        // Refused or missing: the title goes without its movie (the request said why).
        MarkFailed();
        return true;
    }
    if (textures_ == nullptr) {
        const std::shared_ptr<const std::vector<uint8_t>> bytes = images_.GetBytes();
        textures_ = MakeMenuImageTextures(bytes->data(), bytes->size());
        if (textures_ == nullptr) {
            std::printf("main menu: the title pictures %s hold no texture\n",
                        images_.GetPath().c_str());
            std::fflush(stdout);
            MarkFailed();
        }
    }
    return true;
}

void MainMenuTitle::OnMovieCreated() {
    Eva::EmTexture* first = textures_ != nullptr ? textures_->GetTexture(0) : nullptr;
    if (first != nullptr) movie_.ReplaceImageTexture(kTitleGraphic, first->GetDeviceTexture());
}

bool MainMenuTitle::TakeImageArchive(const uint8_t* data, size_t size) {
    // Needed before new bytes are accepted: OtherPartsSettled builds textures only when textures_
    // is null and would otherwise keep the old pictures. True is returned only if the new archive
    // gave textures.
    DropTextures();
    images_.Release();
    if (!images_.Accept(data, size) || !OtherPartsSettled()) return false;
    return !images_.HasFailed() && textures_ != nullptr;
}

void MainMenuTitle::DropTextures() {
    if (textures_ != nullptr) textures_->Destroy();
    textures_ = nullptr;
}

void MainMenuTitle::Unload() {
    // The movie goes first: it shows the textures.
    MenuDecoration::Unload();
    DropTextures();
    images_.Release();
}

void MainMenuTitle::Start(Event::IEventController* controller) {
    if (files_ != nullptr && movie_.IsValid()) files_->Unload();
    firstUpdate_ = true;
    StartTasks(controller, kMainMenuTitlePriority, "TITLE_UPDATE", "TITLE_RENDER",
               "TITLE_POSTUPDATE", false);
    RegisterCallbacks({"MainMenuSoundPlay"});
    if (movie_.IsValid()) movie_.Advance(0.0f);
}

void MainMenuTitle::RequestTitle(int32_t titleId, int32_t action) {
    titlePending_ = true;
    titleId_ = titleId;
    action_ = action;
}

void MainMenuTitle::Update() {
    // Sends the title noted by Load once, without an action. While there is no movie firstUpdate_
    // stays set, so the title is still sent when one appears.
    if (!firstUpdate_ || !movie_.IsValid()) return;
    firstUpdate_ = false;
    if (const char* name = MainMenuTitleName(titleId_)) Call("SetTitle", {GFx::Value(name)});
    movie_.Advance(0.0f);
}

void MainMenuTitle::PostUpdate() {
    if (!movie_.IsValid()) return;
    if (titlePending_) {
        // Names outside the tables are not sent: the movie keeps what it shows.
        if (const char* name = MainMenuTitleName(titleId_)) Call("SetTitle", {GFx::Value(name)});
        // Sent after the title so the action plays on the new text: RequestTitle(1, 1) gives
        // SetTitle("ARCADE") and then SetAction("FADE_IN").
        if (const char* action = MainMenuTitleActionName(action_))
            Call("SetAction", {GFx::Value(action)});
        titlePending_ = false;
        action_ = -1;
    }
    AdvanceMovie(&movie_);
}

// ---- player status panel ----

void MainMenuPlayerStatus::Load(int32_t layer) {
    const std::string texts = std::string(kMainMenuLocalizeFolder) + "\\" + GetUiLanguageCode() +
                              "\\" + kMainMenuStatusTexts;
    LoadFile(kMainMenuStatusArchive, kStatusMovie, layer, texts.c_str(), kMainMenuStatusImages);
    GameEvents::IRootServices* root = GameEvents::GetRootServices();
    UserResource* users = root != nullptr ? root->GetUserResource() : nullptr;
    // Dropped before the early return below, so a reload without the user resource shows no
    // pictures left from the previous load.
    for (UserTextureHandle& picture : pictures_) picture.reset();
    picturesLogged_ = false;
    if (users == nullptr) return;
    int32_t region = NetUtil::GetLocalRegion();
    if (region < 0) region = kMainMenuDefaultRegion;
    const ProgressData* progress = GetRootProgressData();
    // Without progress data both ids are 0, which asks for the default title and icon.
    const int32_t title = progress != nullptr ? progress->GetSelectedTitle() : 0;
    const int32_t icon = progress != nullptr ? progress->GetSelectedIcon() : 0;
    users->GetFlagTexture(&pictures_[0], region);
    // 0 selects the default.
    users->GetTitleTexture(&pictures_[1], title, title == 0);
    users->GetIconTexture(&pictures_[2], icon, icon == 0);
}

bool MainMenuPlayerStatus::OtherPartsSettled() {
    bool failed = false;
    for (const UserTextureHandle& picture : pictures_) {
        if (picture == nullptr) continue;
        if (picture->HasFailed()) {
            failed = true;
            continue;
        }
        // A picture still loading returns before the message below, so a failure is logged only
        // after the others have settled, and picturesLogged_ keeps the repeated polling from
        // printing it again.
        if (!picture->IsReady()) return false;
    }
    // A picture that is missing leaves its place as the movie drew it.
    if (failed && !picturesLogged_) {
        std::printf("main menu: a picture of the player status panel is missing\n");
        std::fflush(stdout);
        picturesLogged_ = true;
    }
    return true;
}

void MainMenuPlayerStatus::BindPictures() {
    if (!movie_.IsValid()) return;
    for (int i = 0; i < 3; ++i) {
        if (pictures_[i] == nullptr || pictures_[i]->HasFailed() || !pictures_[i]->IsReady())
            continue;
        Eva::EmTextureList* list = pictures_[i]->GetTextureList();
        Eva::EmTexture* texture = list != nullptr ? list->GetTexture(0) : nullptr;
        if (texture != nullptr)
            movie_.ReplaceImageTexture(kStatusPictures[i], texture->GetDeviceTexture());
    }
}

void MainMenuPlayerStatus::Unload() {
    // The movie goes before the pictures because it may still show their textures.
    MenuDecoration::Unload();
    for (UserTextureHandle& picture : pictures_) picture.reset();
}

void MainMenuPlayerStatus::Start(Event::IEventController* controller) {
    if (files_ != nullptr && movie_.IsValid()) files_->Unload();
    // The panel counts as hidden after each Start, whatever the stored flag says, until
    // RequestVisibility(0) is called.
    shown_ = false;
    firstUpdate_ = true;
    // Both the button watch and the movie's requests run after the frame's input is read.
    StartTasks(controller, kMainMenuStatusPriority, "PLAYER_STATUS_UPDATE",
               "PLAYER_STATUS_RENDER", "PLAYER_STATUS_POSTUPDATE", true);
}

// 0 shows, 1 hides, and other values only ask; the result is the state before the call, 1 for
// shown. After Start, RequestVisibility(0) returns 0 and queues the show; a second call returns 1
// and queues nothing.
int32_t MainMenuPlayerStatus::RequestVisibility(int32_t hide) {
    const int32_t before = shown_ ? 1 : 0;
    if (hide == 0 && !shown_) {
        actionPending_ = true;
        playAction_ = 0;
        shown_ = true;
    } else if (hide == 1 && shown_) {
        actionPending_ = true;
        playAction_ = 1;
        shown_ = false;
    }
    return before;
}

void MainMenuPlayerStatus::Update() {
    if (firstUpdate_) {
        firstUpdate_ = false;
        SendPlayerData();
        if (movie_.IsValid()) movie_.Advance(0.0f);
    }
    // Holds for one update only, so whoever reacts to the change must read it before the next one.
    // A press made while the checks below refuse it is dropped, not kept for later.
    lastChange_ = kNoChange;
    if (AnyRootDialogActive() || SaveDataController::GetInstance().IsBusy() || !buttonEnabled_)
        return;
    if ((GetPadTrigger(0, Pad::kInputLayerFree) & kMainMenuStatusButton) == 0) return;
    ProgressData* progress = GetRootProgressData();
    if (progress == nullptr) return;
    // The stored flag decides, not what shows: a panel its owner hid stays hidden.
    if (progress->GetStatusPanelFlag() != 0) {
        // Does nothing to a panel that is already hidden, but the flag still flips: with the flag
        // at 1 and the panel hidden, a press reports kJustHidden and stores 0, and the next press
        // shows it.
        RequestVisibility(1);
        lastChange_ = kJustHidden;
        progress->SetStatusPanelFlag(0);
    } else {
        RequestVisibility(0);
        lastChange_ = kJustShown;
        progress->SetStatusPanelFlag(1);
    }
}

void MainMenuPlayerStatus::PostUpdate() {
    // Just the latest action is kept: a show and a hide in the same frame send only PlayAction(1).
    // Without a movie the request stays pending.
    if (actionPending_ && movie_.IsValid()) {
        Call("PlayAction", {GFx::Value::Number(playAction_)});
        actionPending_ = false;
    }
    AdvanceMovie(&movie_);
}

void MainMenuPlayerStatus::SendPlayerData() {
    if (!movie_.IsValid()) return;
    const OptionData* option = GetRootOptionData();
    // Picks whose points are shown. The latest edition wins when both are enabled (2), then the
    // previous one (1); with neither, or without option data, it is 0.
    const int kind = option == nullptr                    ? 0
                     : option->IsLatestEditionEnabled()   ? 2
                     : option->IsPreviousEditionEnabled() ? 1
                                                          : 0;
    const ProgressData* progress = GetRootProgressData();
    const int64_t points = progress != nullptr ? progress->GetPoints(kind) : 0;
    Call("SetPlayerData",
         {GFx::Value(CsSys::GetPersonaName()), GFx::Value(MainMenuPointsText(points))});
}

}  // namespace Prelk::Game

// The game manual scene, its chapter menu and its page viewer.
#include "scenes/menu/game_manual.h"

#include <cmath>
#include <cstdio>

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "scene/event_controller.h"
#include "scene/scene_announce.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/display_queries.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents {

namespace {

constexpr uint32_t kTaskPriority = 0x1000000;
constexpr uint32_t kAllButtons = 4095;
constexpr uint32_t kLoneDecideButton = 0x80;
// Indexed by the UI language index, so the order matters and the repeated ENG entries hold their
// places: without those at 10 to 13, CHI would no longer sit at 14.
constexpr const char* kFolders[] = {"JPN", "ENG", "FRA", "ITA", "GER", "SPA",
                                    "KOR", "RUS", "POL", "DUT", "ENG", "ENG",
                                    "ENG", "ENG", "CHI", "CZE", "ENG", "BRA"};
constexpr int32_t kFolderCount = static_cast<int32_t>(sizeof kFolders / sizeof kFolders[0]);

// The host used unless SetHost names another. It forwards to the running game's services and
// answers with an invalid movie, 0 or 0.0f where it finds the UI manager, pad system or timer
// owner missing.
class GameHost final : public IManualHost {
public:
    GFx::MovieHandle MakeMovie(const GFx::FileTableHandle& files,
                               const GFx::TranslationHandle& texts, const char* name) override {
        GFx::MovieHandle movie;
        GFx::Manager* ui = GFx::Manager::GetInstance();
        // The empty handle is the failure answer; callers test IsValid before using the movie.
        if (ui == nullptr) return movie;
        ui->CreateMovie(&movie, name, files, nullptr, 0);
        if (movie.IsValid()) Game::SetMovieTranslation(&movie, &texts);
        return movie;
    }
    void AdvanceMovie(GFx::MovieHandle* movie) override { Game::AdvanceMovie(movie); }
    void SendInput(GFx::MovieHandle* movie) override {
        Game::SendUiInput(movie, kAllButtons, 0, Pad::kInputLayerFree);
    }
    uint32_t HeldButtons() override {
        Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
        return pads != nullptr ? pads->GetHold(0) : 0;
    }
    float FrameSeconds() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr ? system->GetGameTimer()->GetDeltaSeconds() : 0.0f;
    }
    bool IsWideScreen() override { return Game::IsWideScreen(); }
    uint32_t GetDecideMask() override {
        Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
        return pads != nullptr ? pads->GetDecideMask() : 0;
    }
    int32_t GetLanguageIndex() override { return Game::GetUiLanguageIndex(); }
};

GameHost g_gameHost;
// Borrowed, never deleted here; null makes Host() fall back to g_gameHost.
IManualHost* g_host = nullptr;
// Set by Start and cleared by Stop or the destructor, each time only if it still names that same
// scene.
GameManual* g_running = nullptr;

// A callback's first argument as a whole number; false for anything that is not a finite number
// (or lies far outside any state or chapter).
bool ArgInt(const GFx::ValueArray& args, int32_t* out) {
    if (args.empty() || args[0].GetType() != GFx::Value::kNumber) return false;
    const double value = args[0].GetNumber();
    // Must come before the cast, because converting a double that does not fit the integer type is
    // undefined. The cast then truncates: 2.7 becomes 2.
    if (!std::isfinite(value) || value < -1e6 || value > 1e6) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Loads a guide and fills it with its items (icon kind, text id) and applies it.
void BuildGuide(Navigation* guide, std::initializer_list<std::pair<int32_t, const char*>> items) {
    IRootServices* root = GetRootServices();
    guide->Load(root != nullptr ? root->GetNavigationResource() : nullptr);
    guide->Clear();
    for (const auto& [kind, text] : items) {
        guide->AddIcon(kind);
        guide->AddText(text);
    }
    guide->Apply();
}

// Every movie callback of this scene returns this, even when it ignores its arguments.
GFx::Value One() {
    return GFx::Value::Number(1.0);
}

}  // namespace

const char* ManualFolder(int32_t languageIndex) {
    // A negative or too large index falls back to ENG instead of reading outside the table.
    return languageIndex >= 0 && languageIndex < kFolderCount ? kFolders[languageIndex] : "ENG";
}

std::string ManualArchive(int32_t languageIndex) {
    // Index 2 gives ui\manual\FRA\game_manual.emz, and -1 gives the same path with ENG.
    return std::string("ui\\manual\\") + ManualFolder(languageIndex) + "\\game_manual.emz";
}

float ManualZoomFactor(bool wideScreen) {
    return wideScreen ? 2.0f : 2.5f;
}

// Turns held buttons into the offset for one frame. Left wins over Right and Down over Up when
// both are held, and the signs run against the button: Left gives a positive x, Down a negative y.
// Scaling by the frame time keeps the speed independent of the frame rate, so Right held for 30
// frames of 1/60 s adds up to half of -kManualPanSpeed.
ManualPan ManualPanFor(uint32_t held, float frameSeconds) {
    float h = 0.0f;
    if (held & Pad::Left)
        h = 1.0f;
    else if (held & Pad::Right)
        h = -1.0f;
    float v = 0.0f;
    if (held & Pad::Down)
        v = -1.0f;
    else if (held & Pad::Up)
        v = 1.0f;
    ManualPan pan;
    // Taken from the buttons, not from the offsets, so it is true even when the frame time is 0
    // and both offsets are zero.
    pan.moves = h != 0.0f || v != 0.0f;
    pan.x = h * frameSeconds * kManualPanSpeed;
    pan.y = v * frameSeconds * kManualPanSpeed;
    return pan;
}

// ---- chapter menu ----

GameManualMenu::GameManualMenu(GameManual* owner)
    : guide_(std::make_unique<Navigation>()), owner_(owner) {}

GameManualMenu::~GameManualMenu() {
    // Finalize may already have run through the scene; the second run finds an invalid movie and
    // no guide and changes nothing.
    Finalize();
}

void GameManualMenu::Start(const GFx::FileTableHandle& files, const GFx::TranslationHandle& texts) {
    movie_ = GameManual::Host()->MakeMovie(files, texts, kManualMenuMovie);
    if (movie_.IsValid()) {
        // The callbacks capture this, so they must be removed before the menu is destroyed;
        // Finalize does that.
        movie_.AddCallback("EIDecide", [this](const GFx::ValueArray& a) { return OnDecide(a); });
        movie_.AddCallback("EIExit", [this](const GFx::ValueArray& a) { return OnExit(a); });
        movie_.AddCallback("EIFadeOut", [this](const GFx::ValueArray& a) { return OnFadeOut(a); });
    }
    // Finalize drops the guide made by the constructor, so a start after it needs a new one.
    if (guide_ == nullptr) guide_ = std::make_unique<Navigation>();
    BuildGuide(guide_.get(), {{Navigation::kDecide, "ID_NAV_0000"}, {Navigation::kCancel, "ID_NAV_0001"}});
    // In this scene Fade(0) brings a guide in and Fade(1) takes it out.
    guide_->Fade(0);
}

// Hands over from the menu to the page viewer: the chapter number goes to the page movie's FadeIn
// and the page guide comes in. The menu's own guide is taken out separately, when its movie
// reports EIFadeOut.
GFx::Value GameManualMenu::OnDecide(const GFx::ValueArray& args) {
    int32_t chapter = 0;
    if (!ArgInt(args, &chapter)) return One();
    if (GameManualUI* pages = owner_->GetPages()) {
        if (pages->GetMovie()->IsValid())
            pages->GetMovie()->Invoke("FadeIn", GFx::ValueArray{GFx::Value::Number(chapter)},
                                      nullptr);
        if (pages->GetPageGuide() != nullptr) pages->GetPageGuide()->Fade(0);
    }
    return One();
}

GFx::Value GameManualMenu::OnExit(const GFx::ValueArray&) {
    // Only leaves a request, which PostUpdate picks up, so the scene is not left from inside the
    // movie's own callback.
    owner_->RequestExit();
    return One();
}

GFx::Value GameManualMenu::OnFadeOut(const GFx::ValueArray&) {
    if (guide_ != nullptr) guide_->Fade(1);
    return One();
}

void GameManualMenu::Update() {
    IManualHost* host = GameManual::Host();
    if (movie_.IsValid()) {
        // Input goes in before the advance, so the movie can react to it within the same frame.
        host->SendInput(&movie_);
        host->AdvanceMovie(&movie_);
    }
    if (guide_ != nullptr) guide_->Update();
}

void GameManualMenu::Render(uint32_t layer) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, layer);
    if (guide_ != nullptr) guide_->Render(layer);
}

// Called by the page viewer's OnExit when it closes; it reverses the handover made by OnDecide.
void GameManualMenu::Return() {
    if (!movie_.IsValid()) return;
    movie_.InvokeNoArgs("FadeIn", nullptr);
    if (guide_ != nullptr) guide_->Fade(0);
}

void GameManualMenu::Finalize() {
    // The callbacks hold a pointer to this menu, so they go before the movie handle does.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    if (guide_ != nullptr) guide_->Unload();
    guide_.reset();
}

// ---- page viewer ----

GameManualUI::GameManualUI(GameManual* owner)
    : zoomGuide_(std::make_unique<Navigation>()),
      pageGuide_(std::make_unique<Navigation>()),
      owner_(owner) {}

GameManualUI::~GameManualUI() {
    Finalize();
}

// Prepares the viewer without showing a guide: both are built here, but the page guide only comes
// in when the menu decides on a chapter.
void GameManualUI::Start(const GFx::FileTableHandle& files, const GFx::TranslationHandle& texts) {
    IManualHost* host = GameManual::Host();
    movie_ = host->MakeMovie(files, texts, kManualPageMovie);
    if (movie_.IsValid()) {
        movie_.AddCallback("EIStateChanged",
                           [this](const GFx::ValueArray& a) { return OnStateChanged(a); });
        movie_.AddCallback("EIExit", [this](const GFx::ValueArray& a) { return OnExit(a); });
    }
    if (zoomGuide_ == nullptr) zoomGuide_ = std::make_unique<Navigation>();
    if (pageGuide_ == nullptr) pageGuide_ = std::make_unique<Navigation>();
    BuildGuide(pageGuide_.get(), {{Navigation::kDecide, "ID_NAV_ZOOM_IN"},
                                  {kManualPrevPageIcon, "ID_NAV_PREV_PAGE"},
                                  {kManualNextPageIcon, "ID_NAV_NEXT_PAGE"},
                                  {Navigation::kCancel, "ID_NAV_0001"}});
    BuildGuide(zoomGuide_.get(), {{Navigation::kDecide, "ID_NAV_ZOOM_OUT"}});
    // 0 is the page view and 1 the zoomed view. A first report of state 0 therefore counts as no
    // change, and the opening title has to come from GameManual::FirstUpdate.
    viewState_ = 0;
    // The movie learns its zoom factor and whether the decide mask is exactly kLoneDecideButton; a
    // mask with further bits set gives false.
    if (movie_.IsValid())
        movie_.Invoke("Initialize",
                      GFx::ValueArray{
                          GFx::Value::Number(ManualZoomFactor(host->IsWideScreen())),
                          GFx::Value::Boolean(host->GetDecideMask() == kLoneDecideButton)},
                      nullptr);
}

GFx::Value GameManualUI::OnStateChanged(const GFx::ValueArray& args) {
    int32_t state = 0;
    // A repeated state is ignored, so the title is not requested and the guides are not faded a
    // second time.
    if (!ArgInt(args, &state) || state == viewState_) return One();
    viewState_ = state;
    int32_t variant = -1;
    if (state == 0) variant = kManualTitlePageView;
    if (state == 1) variant = kManualTitleZoomed;
    // Any other state is remembered but leaves title and guides alone. It also ends panning, which
    // needs state 1, and makes a later return to 0 count as a change.
    if (variant < 0) return One();
    if (MainMenuTitle* title = owner_->GetTitle()) title->RequestTitle(kManualTitleId, variant);
    const bool pageView = variant == kManualTitlePageView;
    // The two guides always swap: going to state 1 takes the page guide out and brings the zoom
    // guide in, and state 0 does the reverse.
    if (pageGuide_ != nullptr) pageGuide_->Fade(pageView ? 0 : 1);
    if (zoomGuide_ != nullptr) zoomGuide_->Fade(pageView ? 1 : 0);
    return One();
}

GFx::Value GameManualUI::OnExit(const GFx::ValueArray&) {
    // The view state tells which guide is up; in any state but 0 and 1 neither is faded.
    Navigation* shown = viewState_ == 1 ? zoomGuide_.get() : viewState_ == 0 ? pageGuide_.get()
                                                                             : nullptr;
    if (shown != nullptr) shown->Fade(1);
    if (GameManualMenu* menu = owner_->GetMenu()) menu->Return();
    return One();
}

// The page lives in the movie's own variable and is read afresh on each call. Without a movie, or
// if the variable is absent or not a finite number, the answer is -1.
int32_t GameManualUI::GetPage() const {
    GFx::Value page;
    if (!movie_.IsValid() || !movie_.GetVariable("page", &page) ||
        page.GetType() != GFx::Value::kNumber || !std::isfinite(page.GetNumber()))
        return -1;
    return static_cast<int32_t>(page.GetNumber());
}

void GameManualUI::Update() {
    IManualHost* host = GameManual::Host();
    const uint32_t held = host->HeldButtons();
    if (movie_.IsValid()) {
        host->SendInput(&movie_);
        // Panning applies to the zoomed view only. Move is sent before the advance, so the offset
        // takes part in this frame.
        if (viewState_ == 1) {
            const ManualPan pan = ManualPanFor(held, host->FrameSeconds());
            if (pan.moves)
                movie_.Invoke("Move",
                              GFx::ValueArray{GFx::Value::Number(pan.x), GFx::Value::Number(pan.y)},
                              nullptr);
        }
        host->AdvanceMovie(&movie_);
    }
    if (zoomGuide_ != nullptr) zoomGuide_->Update();
    if (pageGuide_ != nullptr) pageGuide_->Update();
}

void GameManualUI::Render(uint32_t layer) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, layer);
    if (zoomGuide_ != nullptr) zoomGuide_->Render(layer + kManualGuideRaise);
    if (pageGuide_ != nullptr) pageGuide_->Render(layer + kManualGuideRaise);
}

void GameManualUI::Finalize() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    if (zoomGuide_ != nullptr) zoomGuide_->Unload();
    if (pageGuide_ != nullptr) pageGuide_->Unload();
    zoomGuide_.reset();
    pageGuide_.reset();
}

// ---- the scene ----

void GameManual::SetHost(IManualHost* host) {
    g_host = host;
}

IManualHost* GameManual::Host() {
    // Resolved on every call, so a null passed to SetHost brings the game's own host back at once.
    return g_host != nullptr ? g_host : &g_gameHost;
}

GameManual* GameManual::GetRunning() {
    return g_running;
}

GameManual::GameManual(const Event::EventCreateParam* param) : EventBase(param) {}

GameManual::~GameManual() {
    Finalize();
    // Covers a scene destroyed without Stop; the comparison keeps another manual that has started
    // since.
    if (g_running == this) g_running = nullptr;
}

// Records the first failure and prints only that one. The scene is not torn down here:
// IsInitialized then answers 1, Start skips the contents and PostUpdate leaves on its first run.
void GameManual::Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    std::printf("scene: Manual: %s: leaving\n", what.c_str());
    std::fflush(stdout);
}

void GameManual::Initialize() {
    // Kept in a member because IsInitialized names the archive again if the load fails later.
    archive_ = ManualArchive(Host()->GetLanguageIndex());
    // This only requests the files; IsInitialized polls for their arrival. A refused request does
    // not return early, so the remaining objects are still created.
    if (!resource_.Load(archive_.c_str(), kManualTextFolder, kManualTextFile, nullptr))
        Fail("its pages " + archive_ + " cannot be requested");
    if (pages_ == nullptr) pages_ = std::make_unique<GameManualUI>(this);
    if (menu_ == nullptr) menu_ = std::make_unique<GameManualMenu>(this);
    backgroundFile_ = std::make_unique<Game::FileUtil4GFx>(kManualBackground, nullptr, nullptr);
    if (!backgroundFile_->Load())
        Fail(std::string("its background ") + kManualBackground + " cannot be requested");
    if (title_ == nullptr) {
        title_ = std::make_unique<MainMenuTitle>();
        title_->Load(kManualTitleId, kManualTitleSide);
    }
}

// Polled until it answers 1. Failures answer 1 too, because the scene must be started before its
// PostUpdate can leave.
int GameManual::IsInitialized() {
    if (failed_) return 1;
    // Failures are tested before the wait below, since a file that failed might never count as
    // loaded and the poll would then go on answering 0.
    if (resource_.HasFailed()) {
        Fail("its pages " + archive_ + " did not load");
        return 1;
    }
    if (backgroundFile_->HasFailed()) {
        Fail(std::string("its background ") + kManualBackground + " did not load");
        return 1;
    }
    if (!resource_.IsLoaded() || !title_->IsReady() || !backgroundFile_->IsLoaded()) return 0;
    // Being ready is not enough for the title: one that ended up without a movie is treated as a
    // failed load.
    if (title_->IsMovieless() && !title_->HasMovie()) {
        Fail(std::string("its page title ") + Game::kMainMenuTitleArchive + " did not load");
        return 1;
    }
    // Reached only once the background file is loaded, as its file table and texts are needed to
    // make the movie. The test keeps a further poll from making it twice.
    if (!background_.IsValid()) {
        GFx::FileTableHandle files;
        GFx::TranslationHandle texts;
        backgroundFile_->GetFileTable(&files);
        backgroundFile_->GetTranslation(&texts);
        background_ = Host()->MakeMovie(files, texts, kManualBackgroundMovie);
    }
    if (!background_.IsValid()) {
        Fail(std::string("no movie ") + kManualBackgroundMovie + " in " + kManualBackground);
        return 1;
    }
    return 1;
}

void GameManual::Start() {
    Event::AnnounceSceneStart(GetName());
    g_running = this;
    postFrames_ = 0;
    titleRequested_ = false;
    // The tasks are added for a failed manual as well, because PostUpdate is what takes it out
    // again.
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
        if (!updateTask_.IsNull())
            updateTask_.SetFunctor(new Eva::EmTaskFunctor<GameManual>(this, &GameManual::FirstUpdate));
        owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
        if (!renderTask_.IsNull())
            renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameManual>(this, &GameManual::RenderTask));
        owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POST UPDATA");
        if (!postUpdateTask_.IsNull())
            postUpdateTask_.SetFunctor(
                new Eva::EmTaskFunctor<GameManual>(this, &GameManual::PostUpdate));
    }
    // After a failure the resource may have no tables to hand out, so menu, pages and title are
    // not started.
    if (failed_) return;
    GFx::FileTableHandle files;
    GFx::TranslationHandle texts;
    resource_.GetFileTable(&files);
    resource_.GetTranslation(&texts);
    menu_->Start(files, texts);
    pages_->Start(files, texts);
    title_->Start(GetParentController());
}

// Runs for one update only: it asks for the page view title, after Start has started the title
// object, and then puts Idle in its own place.
void GameManual::FirstUpdate(Eva::EmTaskHandle* handle) {
    if (!failed_ && title_ != nullptr) title_->RequestTitle(kManualTitleId, kManualTitlePageView);
    titleRequested_ = true;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameManual>(this, &GameManual::Idle));
}

void GameManual::PostUpdate(Eva::EmTaskHandle* handle) {
    // Counted before the test below, so the first run sees 1 and an exit requested during it waits
    // for the second.
    ++postFrames_;
    if (!failed_) {
        // Pages go before the menu: a chapter decided in the menu's update reaches the pages'
        // update in the next frame, while a menu brought back by the pages is updated in the same
        // one.
        if (pages_ != nullptr) pages_->Update();
        if (menu_ != nullptr) menu_->Update();
    }
    // A manual that could not load leaves at once; otherwise the menu's exit request is taken
    // from the second frame on.
    if (failed_ || (postFrames_ >= 2 && exitRequest_ == 1)) {
        // Dropped before the request so that the exit is asked for only once.
        handle->SetFunctor(nullptr);
        if (Event::IEventController* owner = GetParentController())
            owner->ExitCurrent(0, 0, 0, 0, 0);
    }
}

void GameManual::RenderTask(Eva::EmTaskHandle*) {
    if (failed_) return;
    if (background_.IsValid()) Game::DrawMovie(&background_, kManualBackgroundLayer);
    if (pages_ != nullptr) pages_->Render(kManualPageLayer);
    if (menu_ != nullptr) menu_->Render(kManualMenuLayer);
}

// Ends everything that runs per frame, so no task calls into the scene once Finalize frees its
// parts. Movies and files stay until then.
void GameManual::Stop() {
    if (title_ != nullptr) title_->RemoveTasks();
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    if (g_running == this) g_running = nullptr;
}

void GameManual::Finalize() {
    // Users go before what they use: the menu and page movies before resource_, the background
    // movie before its file. The null checks let the destructor call this again after an earlier
    // Finalize.
    if (menu_ != nullptr) menu_->Finalize();
    menu_.reset();
    if (pages_ != nullptr) pages_->Finalize();
    pages_.reset();
    background_.Reset();
    if (title_ != nullptr) title_->Unload();
    title_.reset();
    if (backgroundFile_ != nullptr) backgroundFile_->Unload();
    backgroundFile_.reset();
    resource_.Unload();
}

}  // namespace Prelk::GameEvents

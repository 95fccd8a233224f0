// The option menu sub-scene and its page.
#include "scenes/menu/option_menu.h"

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "scenes/menu/game_option.h"
#include "scenes/menu/main_menu_decorations.h"
#include "scenes/menu/menu_root_queries.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "sound/sound_manager.h"
#include "ui/font_file_util.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

// Runs the option menu as two cooperating state machines. The page polls its movie in PostUpdate,
// turns the movie's state and exit code into a page state and a result, and asks about the edition
// switch in a dialog. The scene event drives the page from three tasks and replaces a task's step
// function as the scene moves from its first frame to running and closing. It reads the page state
// after each page PostUpdate to start the closing steps, and the page result in the update task to
// leave the scene.
constexpr uint32_t kTaskPriority = 0x1000000;
constexpr uint32_t kBarDepth = 255;
constexpr int32_t kTitleIn = 3;
constexpr int32_t kTitleOut = 4;
// UI layer 17.
constexpr uint32_t kVersionTextKey = 0xE1C00011u;

// Null when there are no root services, so callers test the result before use.
EditionMark* Edition() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetEditionMark() : nullptr;
}

MessageBoxUtil* Dialogs() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMessageBox() : nullptr;
}

// Sets the function a task runs from now on; a null step leaves the task without one. A null
// handle is skipped, which covers a scene started without a parent controller. T can't be deduced
// from a plain nullptr, so calls that clear a step name it explicitly.
template <class T>
void Install(Eva::EmTaskHandle* handle, T* owner, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull())
        handle->SetFunctor(step != nullptr ? new Eva::EmTaskFunctor<T>(owner, step) : nullptr);
}

// Gives 0, the first item, when the movie is not valid or the call fails.
int32_t ItemIndex(const GFx::MovieHandle& movie) {
    GFx::Value out;
    int32_t index = 0;
    if (movie.IsValid() && movie.InvokeNoArgs("GetDynWndItemIndex", &out))
        Game::MovieArgToInt(GFx::ValueArray{out}, 0, &index);
    return index;
}

}  // namespace

// Scales a layout 1280 wide and 720 or 960 high to the screen. Only 16:9 and automatic use the 720
// layout; 16:10 is placed like 4:3. For 16:10 at 1280x800, v is 800 / 960 = 0.833, so the front's
// bottom edge is 650 * 0.833 = 541.7, cut to 541.
OptionVersionLayout LayOutOptionVersion(int32_t aspectMode, int32_t width, int32_t height) {
    const float h = float(width) / 1280.0f;
    const bool wide = aspectMode == Afx::kAspect16x9 || aspectMode == Afx::kAspectAuto;
    const float v = float(height) / (wide ? 720.0f : 960.0f);
    const float shadowBottom = wide ? 534.0f : 654.0f;
    const float frontBottom = wide ? 530.0f : 650.0f;
    // The empty braces zero the left and top edges, which are not set below.
    OptionVersionLayout out{};
    out.fontSize = 24.0f * h;
    // Edges are cut to whole pixels: at a width of 1920 the front's right edge is 1185 * 1.5 =
    // 1777.5 and becomes 1777.
    out.shadow[2] = float(int32_t(1189.0f * h));
    out.shadow[3] = float(int32_t(shadowBottom * v));
    out.front[2] = float(int32_t(1185.0f * h));
    out.front[3] = float(int32_t(frontBottom * v));
    return out;
}

const char* OptionVersionText(bool latestEdition) {
    return latestEdition ? "ZENTH (1.05)" : "Ver. 2014 (1.12)";
}

// Without progress data the panel counts as hidden.
bool OptionUIMenu::PanelShown() {
    const Game::ProgressData* progress = Game::GetRootProgressData();
    return progress != nullptr && progress->GetStatusPanelFlag() == 1;
}

OptionUIMenu::OptionUIMenu(Game::OptionData* options) : options_(options) {}

OptionUIMenu::~OptionUIMenu() = default;

bool OptionUIMenu::CreateMovies(const GFx::FileTableHandle& files,
                                const GFx::TranslationHandle& texts) {
    GFx::Manager::GetInstance()->CreateMovie(&movie_, "option_menu.gfx", files, nullptr, 0);
    Game::SetMovieTranslation(&movie_, &texts);
    return movie_.IsValid();
}

// Puts the movie's cursor on the remembered item and builds the version text. The texts are laid
// out once here, from the screen size at this moment.
void OptionUIMenu::Start() {
    result_ = kOptionRunning;
    // Writing the same value back is not idle: storing the option cursor also sets other menu
    // cursors to 0.
    StoreOptionMenuCursor(GetOptionMenuCursor());
    if (movie_.IsValid())
        movie_.Invoke("SetInitialIndex",
                      GFx::ValueArray{GFx::Value::Number(GetOptionMenuCursor())}, nullptr);
    if (EditionMark* edition = Edition()) edition->Show(0);
    // Used when there is no Afx system; both scales are then 1, giving font size 24 and a front
    // text ending at 1185, 530.
    int32_t mode = Afx::kAspectAuto;
    int32_t width = 1280;
    int32_t height = 720;
    if (Afx::System* system = Afx::System::GetInstance()) {
        mode = system->GetAspectMode();
        width = system->GetScreenWidth();
        height = system->GetScreenHeight();
    }
    const OptionVersionLayout layout = LayOutOptionVersion(mode, width, height);
    GFx::FontConfigHandle fonts;
    Game::FontFileUtil4GFx::GetInstance()->GetTranslation(&fonts);
    GFx::Manager::GetInstance()->CreateTextManager(&versionTexts_, fonts, 0, nullptr);
    // Without a text manager the page still works; Draw tests for it and leaves out the version
    // text.
    if (!versionTexts_.IsValid()) return;
    // The edition comes from the game's own options, not from the working copy this page edits.
    const Game::OptionData* game = Game::GetRootOptionData();
    const char* text = OptionVersionText(game != nullptr && game->IsLatestEditionEnabled() != 0);
    GFx::TextParams params;
    params.Clear();
    versionTexts_.GetDefaultTextParams(&params);
    params.SetFont("$Font_00").SetFontSize(layout.fontSize).SetFontStyle(1).SetAlignment(1)
        .SetVAlignment(2).SetColor(0x80000000u);
    // CreateText takes no parameters of its own, so the defaults are set before each of the two
    // calls. The shadow and the front differ only in colour and place.
    versionTexts_.SetDefaultTextParams(params);
    versionTexts_.CreateText(&versionShadow_, text, layout.shadow);
    params.SetColor(0xFFFFFFFFu);
    versionTexts_.SetDefaultTextParams(params);
    versionTexts_.CreateText(&versionFront_, text, layout.front);
}

void OptionUIMenu::Draw(int32_t layer) {
    Game::DrawMovie(&movie_, static_cast<uint32_t>(layer));
    if (versionTexts_.IsValid()) versionTexts_.Draw(kVersionTextKey);
}

// Advances the page state by at most one step, then the movie. The movie comes last, so a state it
// reaches while advancing is seen in the next frame. kNew lets one frame pass without input or
// queries.
void OptionUIMenu::PostUpdate() {
    switch (state_) {
        case kNew:
            state_ = kRunning;
            break;
        // DialogStep sets kRefresh at the end of a frame, so the scene event sees it once before
        // this turns it back into kRunning.
        case kRefresh:
            state_ = kRunning;
            RunningStep();
            break;
        case kRunning:
            RunningStep();
            break;
        case kDialog:
            DialogStep();
            break;
        case kClosingToScreen:
        case kClosingToLeave:
            ClosingStep();
            break;
        default:
            break;
    }
    Game::AdvanceMovie(&movie_);
}

// Sends the pad input first, then asks the movie what state it is in. Either exit state only
// starts the closing; the real result waits for ClosingStep.
void OptionUIMenu::RunningStep() {
    if (!movie_.IsValid()) return;
    Game::SendUiInput(&movie_, kOptionMenuInputs, 0, Pad::kInputLayerFree);
    const std::string state = OptionAnswerString(movie_, "GetState");
    if (state == "EXITINGNOW") {
        state_ = kClosingToScreen;
        result_ = kOptionClosing;
    } else if (state == "EXITINGOPTION") {
        state_ = kClosingToLeave;
        result_ = kOptionClosing;
    } else if (state == "WAITING") {
        // Each WAITING state enters kDialog, even with another exit code or no dialog service.
        // dialog_ is then still kNoDialog, and DialogStep goes back to kRunning in the next frame.
        state_ = kDialog;
        if (OptionAnswerString(movie_, "GetExitCode") == "ARCADE_MODE") {
            if (MessageBoxUtil* dialogs = Dialogs())
                dialog_ = dialogs->Open(MessageBoxFlags::YesNo, "ID_TU3_DLG_0600", 0, 0);
        }
    }
}

void OptionUIMenu::DialogStep() {
    MessageBoxUtil* dialogs = Dialogs();
    // Without an edition dialog there is nothing to wait for: IsActive would match any dialog.
    // The dialog counts as open from its request on: its window comes at the service's next
    // update.
    if (dialog_ != kNoDialog && dialogs != nullptr &&
        (dialogs->IsActive(dialog_) ||
         (dialogs->GetRequestHandle() == dialog_ && dialogs->GetCurrentHandle() != dialog_)))
        return;
    state_ = kRunning;
    // Result 0 is the yes answer; with any other the edition stays as it was.
    if (dialog_ != kNoDialog && dialogs != nullptr && dialogs->GetResult(dialog_) == 0) {
        ToggleEdition();
        if (EditionMark* edition = Edition()) edition->Show(0);
        if (PanelShown()) state_ = kRefresh;
    }
    // Forgets the answered dialog, so that a later WAITING with another code does not read its
    // result again.
    dialog_ = kNoDialog;
    // Sent after yes, after no and when there was no dialog. A movie that went on answering
    // WAITING would send RunningStep straight back into kDialog.
    if (movie_.IsValid()) movie_.InvokeNoArgs("wndRunning", nullptr);
}

// Changes the edition flag in the working copy and in the game's options, so the switch counts at
// once. wasOn is read before either is stored, and both copies get the same new value instead of
// each being turned round on its own.
void OptionUIMenu::ToggleEdition() {
    if (options_ == nullptr || options_->GetEditionFlags() == nullptr) return;
    Game::OptionDLC2Setting flags = *options_->GetEditionFlags();
    const bool wasOn = options_->IsPreviousEditionEnabled() != 0;
    // On (or forced on by the latest edition) switches it off, off switches it on.
    flags.SetPreviousEdition(wasOn ? 0 : 1);
    options_->SetEditionFlags(flags);
    if (Game::OptionData* game = Game::GetRootOptionData()) {
        // The whole flag record is copied, changed in one flag and stored, so the game's other
        // flags keep their own values.
        if (const Game::OptionDLC2Setting* stored = game->GetEditionFlags()) {
            Game::OptionDLC2Setting gameFlags = *stored;
            gameFlags.SetPreviousEdition(wasOn ? 0 : 1);
            game->SetEditionFlags(gameFlags);
        }
    }
}

// Waits until the movie sleeps, then turns its exit code into the page result. With a code that is
// not known the result stays kOptionClosing and the scene does not leave.
void OptionUIMenu::ClosingStep() {
    if (OptionAnswerString(movie_, "GetState") != "SLEEPING") return;
    const int32_t item = ItemIndex(movie_);
    const std::string code = OptionAnswerString(movie_, "GetExitCode");
    static const struct {
        const char* code;
        int32_t result;
    } kCodes[] = {{"GOTO_CONTROLLER", kOptionToController}, {"GOTO_SOUND", kOptionToSound},
                  {"GOTO_DISPLAY", kOptionToDisplay},       {"GOTO_YOUTUBE", kOptionToYoutube},
                  {"GOTO_GFX", kOptionToGfx},               {"SELECTED_DATA", kOptionToData}};
    for (const auto& c : kCodes) {
        if (code != c.code) continue;
        // Going on to an option screen keeps the cursor, so that coming back lands on the same
        // item.
        StoreOptionMenuCursor(item);
        result_ = c.result;
        return;
    }
    if (code == "EXIT_OPTION") {
        // Leaving forgets the cursor: the next visit starts at the first item.
        StoreOptionMenuCursor(0);
        result_ = kOptionLeave;
    }
}

// The two texts are released before the text manager that created them.
void OptionUIMenu::UnloadResources() {
    if (EditionMark* edition = Edition()) edition->FadeOut();
    movie_.Reset();
    versionShadow_.reset();
    versionFront_.reset();
    versionTexts_.Reset();
    IOptionUI::UnloadResources();
}

// ---- the sub-scene ----

OptionMenuEvent::OptionMenuEvent(const Event::EventCreateParam* param) : EventBase(param) {}

// Finalize may already have run by now; its null tests allow the second call.
OptionMenuEvent::~OptionMenuEvent() {
    Finalize();
}

// Creates only what does not exist yet, so a repeated call does not load anything twice.
void OptionMenuEvent::Initialize() {
    if (title_ == nullptr) {
        title_ = std::make_unique<Game::MainMenuTitle>();
        title_->Load(kOptionMenuTitle, kOptionMenuLayerValue);
    }
    if (status_ == nullptr) {
        status_ = std::make_unique<Game::MainMenuPlayerStatus>();
        status_->Load(kOptionMenuLayerValue);
    }
    if (page_ == nullptr) {
        page_ = std::make_unique<OptionUIMenu>(OptionWorkingCopy(this));
        page_->LoadResources();
    }
}

// Needs Initialize first, as the three pointers are not tested. Each part is asked before the
// results are combined: a chain of && would skip CreateMovie until the title and the status panel
// were ready.
int OptionMenuEvent::IsInitialized() {
    const bool title = title_->IsReady();
    const bool status = status_->IsReady();
    const int page = page_->CreateMovie();
    return title && status && page == 1 ? 1 : 0;
}

// Adds the three tasks with steps for the first frame, then starts the parts and builds the guide
// bars. The first update and post-update steps replace themselves after one run.
void OptionMenuEvent::Start() {
    Event::IEventController* owner = GetParentController();
    if (owner != nullptr) {
        owner->AddUpdateTask(&updateTask_, kTaskPriority, 0, 0, "UPDATE");
        owner->AddRenderTask(&renderTask_, kTaskPriority, 0, 0, "RENDER");
        owner->AddPostUpdateTask(&postUpdateTask_, kTaskPriority, 0, 0, "POST UPDATA");
        Install(&updateTask_, this, &OptionMenuEvent::FirstUpdate);
        Install(&renderTask_, this, &OptionMenuEvent::Render);
        Install(&postUpdateTask_, this, &OptionMenuEvent::FirstPostUpdate);
    }
    title_->Start(owner);
    page_->Start();
    status_->Start(owner);
    // Stays off until FirstUpdate, so no button press is taken before the scene runs.
    status_->SetButtonEnabled(false);
    IRootServices* root = GetRootServices();
    NavigationResource* guides = root != nullptr ? root->GetNavigationResource() : nullptr;
    // Stop leaves the bars in place, so a second Start uses the loaded ones again.
    if (barA_ == nullptr) {
        barA_ = std::make_unique<Navigation>();
        barA_->Load(guides);
    }
    if (barB_ == nullptr) {
        barB_ = std::make_unique<Navigation>();
        barB_->Load(guides);
    }
    static constexpr OptionGuideItem kBarA[] = {{13, "ID_NAV_0000"}, {14, "ID_NAV_0001"},
                                                {6, "ID_NAV_0003"},  {-1, nullptr},
                                                {2, "ID_NAV_0004"},  {3, "ID_NAV_0005"}};
    static constexpr OptionGuideItem kBarB[] = {
        {13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}, {6, "ID_NAV_0002"}};
    // The counts are written by hand and must match the tables; the {-1, nullptr} entry counts as
    // one of the six. barA_ belongs to the shown status panel, barB_ to the hidden one.
    BuildOptionGuide(barA_.get(), kBarA, 6);
    BuildOptionGuide(barB_.get(), kBarB, 3);
    (OptionUIMenu::PanelShown() ? barA_ : barB_)->Fade(0);
}

void OptionMenuEvent::FirstUpdate(Eva::EmTaskHandle*) {
    title_->RequestTitle(kOptionMenuTitle, kTitleIn);
    if (OptionUIMenu::PanelShown()) status_->RequestVisibility(0);
    status_->SetButtonEnabled(true);
    Install(&updateTask_, this, &OptionMenuEvent::PageUpdate);
}

void OptionMenuEvent::PageUpdate(Eva::EmTaskHandle*) {
    page_->Update();
}

// Runs once the page is closing. While the result is still kOptionClosing neither branch is taken
// and the step runs again next frame. After the exit or the signal it clears itself, so that the
// parent is told only once.
void OptionMenuEvent::ExitStep(Eva::EmTaskHandle*) {
    page_->Update();
    Event::IEventController* owner = GetParentController();
    // Indexed directly by the page result, so it needs an entry for each value up to
    // kOptionToData, in the order of those constants.
    static constexpr int32_t kExits[] = {-1, 0, 1, 2, 4, 5, 3};
    const int32_t result = page_->GetResult();
    if (result >= kOptionToController && result <= kOptionToData) {
        if (owner != nullptr) owner->ExitCurrent(kExits[result], 0, 0, 0, 1);
        Install<OptionMenuEvent>(&updateTask_, this, nullptr);
    } else if (result == kOptionLeave) {
        if (owner != nullptr) owner->Signal(0, 0);
        Install<OptionMenuEvent>(&updateTask_, this, nullptr);
    }
}

void OptionMenuEvent::Render(Eva::EmTaskHandle*) {
    page_->Draw(kOptionLayer);
    // Both bars are drawn; their fades decide which one is seen.
    barA_->Render(kBarDepth);
    barB_->Render(kBarDepth);
}

void OptionMenuEvent::UpdateBars() {
    barA_->Update();
    barB_->Update();
}

// Takes the page out of kNew without reacting to its state; that begins with the next frame.
void OptionMenuEvent::FirstPostUpdate(Eva::EmTaskHandle*) {
    page_->PostUpdate();
    UpdateBars();
    Install(&postUpdateTask_, this, &OptionMenuEvent::RunningStep);
}

// Moves the page on, then acts on the state it reached: it swaps the guide bars with the status
// panel, takes the "X" and "Y" presses, or starts the closing.
void OptionMenuEvent::RunningStep(Eva::EmTaskHandle*) {
    page_->PostUpdate();
    UpdateBars();
    const int32_t s = page_->GetPageState();
    if (s == OptionUIMenu::kRefresh || s == OptionUIMenu::kRunning ||
        s == OptionUIMenu::kDialog) {
        const int32_t change = status_->GetLastChange();
        if (change == Game::MainMenuPlayerStatus::kJustShown) {
            barA_->Fade(0);
            barB_->Fade(1);
        } else if (change == Game::MainMenuPlayerStatus::kJustHidden) {
            barA_->Fade(1);
            barB_->Fade(0);
        }
        // Presses count only while the panel is shown and the page is in kRunning, so not with the
        // edition dialog open.
        if (!status_->IsButtonEnabled() || !OptionUIMenu::PanelShown() ||
            s != OptionUIMenu::kRunning)
            return;
        const uint32_t pressed = Game::GetPadTrigger(0, Pad::kInputLayerFree);
        // Compares the whole trigger, so "X" and "Y" pressed together give 0 and do nothing.
        const intptr_t d = pressed == kOptionButtonY ? 1 : pressed == kOptionButtonX ? 2 : 0;
        if (d == 0) return;
        // Kept before the scene hands over, so that the menu comes back to the same item.
        StoreOptionMenuCursor(ItemIndex(*page_->GetMovie()));
        if (Event::IEventController* owner = GetParentController()) owner->Signal(d, 0);
        // With its step gone this task no longer advances the page or reads the pad, so one press
        // gives one signal.
        Install<OptionMenuEvent>(&postUpdateTask_, this, nullptr);
        Game::Sound::PlayGameSe(kOptionSettingSe, 0);
        status_->SetButtonEnabled(false);
        return;
    }
    // Going to an option screen also sends the title, the status panel and the visible bar away.
    if (s == OptionUIMenu::kClosingToScreen) {
        title_->RequestTitle(kOptionMenuTitle, kTitleOut);
        status_->RequestVisibility(1);
        status_->SetButtonEnabled(false);
        (OptionUIMenu::PanelShown() ? barA_ : barB_)->Fade(1);
        Install(&updateTask_, this, &OptionMenuEvent::ExitStep);
        // Replacing this step makes the closing requests go out once; ClosingStep only keeps the
        // page and the bars moving while ExitStep waits for the result.
        Install(&postUpdateTask_, this, &OptionMenuEvent::ClosingStep);
    } else if (s == OptionUIMenu::kClosingToLeave) {
        // Leaving the options starts the same steps but leaves the title, panel and bars as they
        // are.
        Install(&updateTask_, this, &OptionMenuEvent::ExitStep);
        Install(&postUpdateTask_, this, &OptionMenuEvent::ClosingStep);
        status_->SetButtonEnabled(false);
    }
}

void OptionMenuEvent::ClosingStep(Eva::EmTaskHandle*) {
    page_->PostUpdate();
    UpdateBars();
}

// Ends the tasks but keeps the title, panel, page and bars, which live on until Finalize.
void OptionMenuEvent::Stop() {
    if (title_ != nullptr) title_->RemoveTasks();
    if (status_ != nullptr) status_->RemoveTasks();
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

// Holds the cleanup back while a root dialog is active.
int OptionMenuEvent::IsReadyToFinalize() {
    return Game::AnyRootDialogActive() ? 0 : 1;
}

// Each part is unloaded before it is destroyed. The null tests cover parts that were not created
// and a second call from the destructor.
void OptionMenuEvent::Finalize() {
    for (auto* bar : {&barA_, &barB_}) {
        if (*bar != nullptr) (*bar)->Unload();
        bar->reset();
    }
    if (title_ != nullptr) title_->Unload();
    title_.reset();
    if (status_ != nullptr) status_->Unload();
    status_.reset();
    if (page_ != nullptr) page_->UnloadResources();
    page_.reset();
}

}  // namespace Prelk::GameEvents

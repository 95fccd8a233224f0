// The option scene's sub-scenes.
#include "scenes/menu/option_events.h"

#include "data/menu/option_ui_controller.h"
#include "data/save/save_data_controller.h"
#include "scenes/menu/game_option.h"
#include "scenes/menu/option_display.h"
#include "scenes/menu/option_gfx.h"
#include "scenes/menu/option_hud.h"
#include "scenes/menu/option_sound.h"
#include "scenes/menu/option_youtube.h"
#include "scenes/offline/boot/root_services.h"
#include "services/cs_sys.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_queue.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

namespace {

constexpr uint32_t kTaskPriority = 0x1000000;
// A platform invitation waits to be taken.
constexpr uint32_t kInvitationPending = 32;
// A window without buttons.
constexpr uint32_t kNoticeFlags = 4;

// A null step installs a null functor, which leaves the task alive with nothing to run. A null
// handle is skipped, so a scene whose tasks were not registered can still call this. Callers that
// pass nullptr have to name T, since it cannot be deduced from a null step.
template <class T>
void Install(Eva::EmTaskHandle* handle, T* owner, void (T::*step)(Eva::EmTaskHandle*)) {
    if (!handle->IsNull())
        handle->SetFunctor(step != nullptr ? new Eva::EmTaskFunctor<T>(owner, step) : nullptr);
}

template <class T>
void AddTasks(Event::IEventController* owner, Eva::EmTaskHandle* update, Eva::EmTaskHandle* render,
              Eva::EmTaskHandle* post) {
    // Without a parent controller the handles stay as they were, and the Install calls that follow
    // depend on their IsNull test.
    if (owner == nullptr) return;
    owner->AddUpdateTask(update, kTaskPriority, 0, 0, "UPDATE");
    owner->AddRenderTask(render, kTaskPriority, 0, 0, "RENDER");
    owner->AddPostUpdateTask(post, kTaskPriority, 0, 0, "POST UPDATA");
}

NavigationResource* Guides() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetNavigationResource() : nullptr;
}

}  // namespace

// ---- the page-driven sub-scenes ----

OptionPageEvent::~OptionPageEvent() {
    // Finalize clears page_, so running it here after the scene has already finalized does
    // nothing.
    Finalize();
}

void OptionPageEvent::Initialize() {
    // The page is made once; a repeated Initialize keeps it and only loads its resources again.
    if (page_ == nullptr) {
        page_ = MakePage(OptionWorkingCopy(this));
        // The guide resource is set through the concrete page types, so a new kind of page needs
        // its own branch here. It has to be set before Start: OptionUIGfx, for one, loads its
        // guide bars from it there.
        if (auto* value = dynamic_cast<OptionValuePage*>(page_.get()))
            value->SetGuideResource(Guides());
        else if (auto* controller = dynamic_cast<OptionUIController*>(page_.get()))
            controller->SetGuideResource(Guides());
        else if (auto* gfx = dynamic_cast<OptionUIGfx*>(page_.get()))
            gfx->SetGuideResource(Guides());
        else if (auto* video = dynamic_cast<OptionUIYoutube*>(page_.get()))
            video->SetGuideResource(Guides());
    }
    page_->LoadResources();
}

// Polling this is what makes the page's movies, so it is more than a query, and it needs the page
// that Initialize made.
int OptionPageEvent::IsInitialized() {
    return page_->CreateMovie();
}

void OptionPageEvent::Start() {
    AddTasks<OptionPageEvent>(GetParentController(), &updateTask_, &renderTask_,
                              &postUpdateTask_);
    // The steps go in after AddTasks has filled the handles, and the page starts last.
    Install(&updateTask_, this, &OptionPageEvent::FirstUpdate);
    Install(&renderTask_, this, &OptionPageEvent::Render);
    Install(&postUpdateTask_, this, &OptionPageEvent::PostUpdate);
    page_->Start();
}

// Spends one run of the update task without touching the page; the first page Update and the first
// look at its result come a run later.
void OptionPageEvent::FirstUpdate(Eva::EmTaskHandle*) {
    Install(&updateTask_, this, &OptionPageEvent::PageUpdate);
}

void OptionPageEvent::PageUpdate(Eva::EmTaskHandle*) {
    page_->Update();
    // The result is read right after Update, so a page that ends leaves in the same run. On the
    // sound page kOptionBackToMenu becomes code 1 and kOptionToVoice code 0, while a running page
    // gives -1 and stays.
    const int32_t code = ExitCodeOf(page_->GetResult());
    if (code < 0) return;
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(code, 0, 0, 0, 1);
    // Dropping the step keeps ExitCurrent from being asked twice. The render and post update tasks
    // keep their steps until Stop, so the page is still drawn and advanced meanwhile.
    Install<OptionPageEvent>(&updateTask_, this, nullptr);
}

void OptionPageEvent::Render(Eva::EmTaskHandle*) {
    page_->Draw(kOptionLayer);
}

void OptionPageEvent::PostUpdate(Eva::EmTaskHandle*) {
    page_->PostUpdate();
}

// The page outlives its tasks and is released in Finalize. Stop has to come first, because
// Finalize leaves the tasks alone and their steps use page_ without a test.
void OptionPageEvent::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void OptionPageEvent::Finalize() {
    if (page_ == nullptr) return;
    page_->UnloadResources();
    page_.reset();
}

// Codes belong to each sub-scene: here 1 is the menu and 0 the voice page, while the voice page
// uses 0 for its way back to sound.
int32_t OptionSoundEvent::ExitCodeOf(int32_t result) const {
    return result == kOptionBackToMenu ? 1 : result == kOptionToVoice ? 0 : -1;
}

std::unique_ptr<IOptionUI> OptionSoundEvent::MakePage(Game::OptionData* options) {
    return std::make_unique<OptionUISound>(options);
}

int32_t OptionDisplayEvent::ExitCodeOf(int32_t result) const {
    return result == kOptionBackToMenu ? 1 : result == kOptionToHUD ? 0 : -1;
}

std::unique_ptr<IOptionUI> OptionDisplayEvent::MakePage(Game::OptionData* options) {
    return std::make_unique<OptionUIDisplay>(options);
}

int32_t OptionVoiceEvent::ExitCodeOf(int32_t result) const {
    return result == kOptionBackToSound ? 0 : -1;
}

std::unique_ptr<IOptionUI> OptionVoiceEvent::MakePage(Game::OptionData* options) {
    return std::make_unique<OptionUIVoice>(options);
}

int32_t OptionControllerEvent::ExitCodeOf(int32_t result) const {
    return result == OptionUIController::kResultClosed ? 0 : -1;
}

std::unique_ptr<IOptionUI> OptionControllerEvent::MakePage(Game::OptionData* options) {
    return std::make_unique<OptionUIController>(options, 0);
}

// Back to the menu is 0 here, not 1 as on the sound and display pages, because this page has a
// single way out.
int32_t OptionGfxEvent::ExitCodeOf(int32_t result) const {
    return result == kOptionBackToMenu ? 0 : -1;
}

// The working copy is not used: this page reads and writes the graphics profile and the display
// settings directly.
std::unique_ptr<IOptionUI> OptionGfxEvent::MakePage(Game::OptionData*) {
    return std::make_unique<OptionUIGfx>();
}

// ---- the HUD sub-scene ----

OptionHUDEvent::OptionHUDEvent(const Event::EventCreateParam* param) : EventBase(param) {}

OptionHUDEvent::~OptionHUDEvent() {
    Finalize();
}

void OptionHUDEvent::Initialize() {
    if (page_ == nullptr) {
        page_ = std::make_unique<OptionUIHUD>(OptionWorkingCopy(this));
        page_->SetGuideResource(Guides());
    }
    page_->Load();
}

int OptionHUDEvent::IsInitialized() {
    return page_->IsReady() ? 1 : 0;
}

void OptionHUDEvent::Start() {
    AddTasks<OptionHUDEvent>(GetParentController(), &updateTask_, &renderTask_, &postUpdateTask_);
    Install(&updateTask_, this, &OptionHUDEvent::FirstUpdate);
    Install(&renderTask_, this, &OptionHUDEvent::Render);
    Install(&postUpdateTask_, this, &OptionHUDEvent::PostUpdate);
    page_->Start();
}

void OptionHUDEvent::FirstUpdate(Eva::EmTaskHandle*) {
    Install(&updateTask_, this, &OptionHUDEvent::PageUpdate);
}

// The page is run in PostUpdate, so this step only looks at the result left there. Any value but 1
// keeps the scene running.
void OptionHUDEvent::PageUpdate(Eva::EmTaskHandle*) {
    if (page_->GetResult() != 1) return;
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 1);
    Install<OptionHUDEvent>(&updateTask_, this, nullptr);
    // The page's Update hangs on this task, so clearing it too stops the page once the exit is
    // asked for. Rendering goes on until Stop.
    Install<OptionHUDEvent>(&postUpdateTask_, this, nullptr);
}

void OptionHUDEvent::Render(Eva::EmTaskHandle*) {
    page_->Draw();
}

void OptionHUDEvent::PostUpdate(Eva::EmTaskHandle*) {
    page_->Update();
}

void OptionHUDEvent::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
}

void OptionHUDEvent::Finalize() {
    if (page_ == nullptr) return;
    page_->Unload();
    page_.reset();
}

// ---- the data sub-scene ----

OptionDataEvent::OptionDataEvent(const Event::EventCreateParam* param)
    : EventBase(param), util_(kOptionImageArchive, nullptr, nullptr) {}

OptionDataEvent::~OptionDataEvent() {
    Finalize();
}

void OptionDataEvent::Initialize() {
    util_.Load();
}

int OptionDataEvent::IsInitialized() {
    // A file that will not arrive does not hold the menu: Start then returns at once.
    return util_.IsLoaded() || util_.HasFailed() ? 1 : 0;
}

void OptionDataEvent::Start() {
    // A movie handed in through AdoptMovie is kept. After a failed load movie_ stays invalid,
    // which StartTasks takes as the sign to leave.
    if (!movie_.IsValid() && util_.IsLoaded()) {
        GFx::FileTableHandle files;
        util_.GetFileTable(&files);
        GFx::Manager::GetInstance()->CreateMovie(&movie_, "option_transparent_bg.gfx", files,
                                                 nullptr, 0);
    }
    StartTasks();
}

void OptionDataEvent::StartTasks() {
    Event::IEventController* owner = GetParentController();
    if (!movie_.IsValid()) {
        // With no movie there is nothing to fade, so the scene exits with code 0 and registers no
        // tasks.
        if (owner != nullptr) owner->ExitCurrent(0, 0, 0, 0, 1);
        return;
    }
    AddTasks<OptionDataEvent>(owner, &updateTask_, &renderTask_, &postUpdateTask_);
    Install(&updateTask_, this, &OptionDataEvent::FirstUpdate);
    Install(&renderTask_, this, &OptionDataEvent::Render);
    // The post update task carries the sequence FadeIn, Advance, FadeOut, WaitFadeOut; the update
    // task only decides when the fade out begins.
    Install(&postUpdateTask_, this, &OptionDataEvent::FadeIn);
}

void OptionDataEvent::FirstUpdate(Eva::EmTaskHandle*) {
    Install(&updateTask_, this, &OptionDataEvent::SecondUpdate);
}

void OptionDataEvent::SecondUpdate(Eva::EmTaskHandle*) {
    // This replaces whatever step the post update task holds, so the fade in plays only if that
    // task has run since StartTasks.
    Install(&postUpdateTask_, this, &OptionDataEvent::FadeOut);
    Install<OptionDataEvent>(&updateTask_, this, nullptr);
}

void OptionDataEvent::Render(Eva::EmTaskHandle*) {
    Game::DrawMovie(&movie_, kOptionLayer);
}

// Sends the action once and hands over to Advance; staying on this step would restart the fade
// with each run.
void OptionDataEvent::FadeIn(Eva::EmTaskHandle*) {
    movie_.Invoke("SetAction", GFx::ValueArray{GFx::Value("FADEIN")}, nullptr);
    Game::AdvanceMovie(&movie_);
    Install(&postUpdateTask_, this, &OptionDataEvent::Advance);
}

void OptionDataEvent::Advance(Eva::EmTaskHandle*) {
    Game::AdvanceMovie(&movie_);
}

void OptionDataEvent::FadeOut(Eva::EmTaskHandle*) {
    movie_.Invoke("SetAction", GFx::ValueArray{GFx::Value("FADEOUT")}, nullptr);
    Game::AdvanceMovie(&movie_);
    Install(&postUpdateTask_, this, &OptionDataEvent::WaitFadeOut);
}

void OptionDataEvent::WaitFadeOut(Eva::EmTaskHandle*) {
    GFx::Value end;
    // A failed call or an answer that is not a boolean counts as not finished, and the movie is
    // advanced further. The type is tested before GetBool reads the value.
    if (movie_.InvokeNoArgs("IsEnd", &end) && end.GetType() == GFx::Value::kBoolean &&
        end.GetBool()) {
        if (Event::IEventController* owner = GetParentController())
            owner->ExitCurrent(0, 0, 0, 0, 1);
        Install<OptionDataEvent>(&postUpdateTask_, this, nullptr);
        return;
    }
    Game::AdvanceMovie(&movie_);
}

// Unlike in the other sub-scenes the tasks are not killed here but in Finalize, so the movie stays
// on screen during the wait.
void OptionDataEvent::Stop() {
    // A save still running is waited for with a notice: discarding it here would drop the
    // loaded progress for the rest of the run.
    if (!Game::SaveDataController::GetInstance().IsBusy()) return;
    IRootServices* root = GetRootServices();
    MessageBoxQueueWrapper* queue = root != nullptr ? root->GetMessageBoxQueueWrapper() : nullptr;
    // A nonzero notice_ means one is up already, so a second Stop does not queue another.
    if (queue != nullptr && notice_ == 0) notice_ = queue->Show(kNoticeFlags, "ID_DLG_1516");
}

// Refuses only while a save runs and an invitation is pending. A save alone does not hold the stop
// back; it is waited for in IsReadyToFinalize.
int OptionDataEvent::IsReadyToStop() {
    const bool busy = Game::SaveDataController::GetInstance().IsBusy();
    return busy && CsSys::TestSystemStatus(kInvitationPending) != 0 ? 0 : 1;
}

int OptionDataEvent::IsReadyToFinalize() {
    if (Game::SaveDataController::GetInstance().IsBusy()) return 0;
    // The save is over, so the notice is given up. notice_ is cleared even when the queue is gone.
    if (notice_ != 0) {
        IRootServices* root = GetRootServices();
        if (MessageBoxQueueWrapper* queue =
                root != nullptr ? root->GetMessageBoxQueueWrapper() : nullptr)
            queue->Forget(notice_);
        notice_ = 0;
    }
    return 1;
}

// The tasks go before the movie their steps use, and the movie before the archive it was made
// from. The destructor calls this again, so each step has to bear a second run.
void OptionDataEvent::Finalize() {
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    movie_.Reset();
    util_.Unload();
}

}  // namespace Prelk::GameEvents

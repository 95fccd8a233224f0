// The closing picture and the game-over screen.
#include "scenes/offline/closing_screens.h"

#include <cstdio>

#include "scene/event_controller.h"
#include "scenes/offline/mode_helpers.h"
#include "sound/sound_manager.h"
#include "sound/sound_resource.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

namespace {

// Runs two timed screens that end a play session, each a movie from its own archive that leaves by
// exit 0. The game-over screen counts frames in its update task, while the closing picture is
// paced by a separate task that plays two cues in turn and waits for each to end. In both, loading
// begins in Initialize, IsInitialized is polled until it settles, tasks run from Start to Stop,
// and Finalize drops the movie before its archive. Cues go through replaceable hooks shared by the
// whole file.
ClosingSoundHooks g_hooks;

constexpr uint32_t kClosingTaskPriority = 0x1000000;
constexpr uint32_t kPlaySePriority = 0x1000002;
constexpr uint32_t kClosingLayer = 16;
constexpr uint32_t kCueSheetFlags = 0x4000;
constexpr int32_t kStopFade = 1;

// Gives back an invalid handle when there is no movie manager, so the steps test IsValid before
// they advance or draw.
GFx::MovieHandle MakeMovie(const Game::FileUtil4GFx& file, const char* name) {
    GFx::MovieHandle movie;
    GFx::Manager* ui = GFx::Manager::GetInstance();
    if (ui == nullptr) return movie;
    GFx::FileTableHandle files;
    file.GetFileTable(&files);
    ui->CreateMovie(&movie, name, files, nullptr, 0);
    return movie;
}

// The step is cleared before the exit is asked for, so it is not run again while the scene waits
// to be stopped.
void Leave(Event::EventBase* scene, Eva::EmTaskHandle* handle) {
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = scene->GetParentController())
        owner->ExitCurrent(0, 0, 0, 0, 0);
}

}  // namespace

void SetClosingSoundHooks(const ClosingSoundHooks& hooks) {
    // Replaces all the hooks at once. One left null falls back to the game's own sound call, so
    // default hooks restore normal playback.
    g_hooks = hooks;
}

// ---- Game over ----

GameoverEvent::GameoverEvent(const Event::EventCreateParam* param)
    : EventBase(param),
      file_(std::make_unique<Game::FileUtil4GFx>(kGameoverArchive, nullptr, nullptr)) {}

GameoverEvent::~GameoverEvent() = default;

void GameoverEvent::Initialize() {
    file_->Load();
}

int GameoverEvent::IsInitialized() {
    // An archive that was refused or is missing settles too: the screen then keeps its time
    // without a picture rather than holding the run for ever.
    return file_->IsLoaded() || file_->HasFailed() ? 1 : 0;
}

void GameoverEvent::Start() {
    AnnounceScene(GetName());
    Event::IEventController* owner = GetParentController();
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, kClosingTaskPriority, 0, 0, "UPDATE");
    InstallStep(&updateTask_, this, &GameoverEvent::UpdateStep);
    owner->AddPostUpdateTask(&postUpdateTask_, kClosingTaskPriority, 0, 0, "POSTUPDATE");
    InstallStep(&postUpdateTask_, this, &GameoverEvent::PostUpdateStep);
    owner->AddRenderTask(&renderTask_, kClosingTaskPriority, 0, 0, "RENDER");
    InstallStep(&renderTask_, this, &GameoverEvent::RenderStep);
}

void GameoverEvent::UpdateStep(Eva::EmTaskHandle* handle) {
    // The first update sets the count; the exit comes on the update after the one that finds it
    // spent: the 123rd after Start.
    if (first_) {
        first_ = false;
        work_ = kGameoverFrames;
        return;
    }
    // The exit comes kGameoverFrames + 3 updates after Start. With a count of 120, update 1 sets
    // it, updates 2 to 121 bring it to 0, update 122 changes the step and update 123 leaves.
    if (work_ <= 0) {
        InstallStep(handle, this, &GameoverEvent::ExitStep);
        return;
    }
    --work_;
}

void GameoverEvent::ExitStep(Eva::EmTaskHandle* handle) {
    Leave(this, handle);
}

void GameoverEvent::PostUpdateStep(Eva::EmTaskHandle*) {
    if (!movieMade_) {
        // Set before the attempt, so a movie that could not be made is not tried again each frame.
        // The return leaves a new movie unadvanced until the next post-update.
        movieMade_ = true;
        movie_ = MakeMovie(*file_, kGameoverMovie);
        return;
    }
    if (movie_.IsValid()) Game::AdvanceMovie(&movie_);
}

void GameoverEvent::RenderStep(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kClosingLayer);
}

void GameoverEvent::Stop() {
    updateTask_.Kill();
    postUpdateTask_.Kill();
    renderTask_.Kill();
}

void GameoverEvent::Finalize() {
    // The movie was made from the archive's file table, so it is let go before the archive is
    // unloaded.
    movie_.Reset();
    file_->Unload();
}

// ---- The closing picture ----

TFP::TFP(const Event::EventCreateParam* param)
    : EventBase(param), file_(std::make_unique<Game::FileUtil4GFx>(kTfpArchive, nullptr, nullptr)) {}

TFP::~TFP() {
    // The sheet outlives Finalize and is deleted only here, with its binding finished first.
    if (sheet_ != nullptr) sheet_->FinishBinding();
    delete sheet_;
}

void TFP::Initialize() {
    file_->Load();
    // Create may give null; the screen then counts the sheet as settled and its cues are asked for
    // with sheet handle -1.
    sheet_ = Game::Sound::SoundResource::Create(kTfpCueSheet, kCueSheetFlags);
    if (sheet_ != nullptr) sheet_->Start();
}

int TFP::IsInitialized() {
    // A sheet or an archive still loading keeps the screen from starting; one that was refused
    // or is missing settles, so that the run goes on (without a picture, and with cues that
    // cannot play, whose handle -1 moves the sequence on at once).
    const bool sheetSettled =
        sheet_ == nullptr || sheet_->IsReady() || sheet_->Update() || sheet_->IsFailed();
    // Worked out separately from the sheet, so a slow archive does not keep the sheet from being
    // updated on each poll.
    const bool archiveSettled = file_->IsLoaded() || file_->HasFailed();
    return sheetSettled && archiveSettled ? 1 : 0;
}

void TFP::Start() {
    AnnounceScene(GetName());
    Event::IEventController* owner = GetParentController();
    if (owner != nullptr) {
        owner->AddUpdateTask(&updateTask_, kClosingTaskPriority, 0, 0, "UPDATE");
        InstallStep(&updateTask_, this, &TFP::UpdateStep);
        owner->AddRenderTask(&renderTask_, kClosingTaskPriority, 0, 0, "RENDER");
        InstallStep(&renderTask_, this, &TFP::RenderStep);
        owner->AddPostUpdateTask(&postUpdateTask_, kClosingTaskPriority, 0, 0, "POSTUPDATE");
        InstallStep(&postUpdateTask_, this, &TFP::PostUpdateStep);
        owner->AddUpdateTask(&playSeTask_, kPlaySePriority, 0, 0, "PLAY SE");
        InstallStep(&playSeTask_, this, &TFP::PlaySeStep);
    }
    step_ = 0;
    work_ = kTfpLeadFrames;
    // Made here rather than in the first post-update, so the movie exists even without a parent
    // controller to run the tasks. The archive has settled by then if the controller waited for
    // IsInitialized.
    movie_ = MakeMovie(*file_, kTfpMovie);
}

void TFP::UpdateStep(Eva::EmTaskHandle* handle) {
    // Nothing after its first frame.
    handle->SetFunctor(nullptr);
}

void TFP::PostUpdateStep(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) Game::AdvanceMovie(&movie_);
}

void TFP::RenderStep(Eva::EmTaskHandle*) {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kClosingLayer);
}

// The returned handle is what later steps poll and Stop uses, so a failed cue has to come back
// negative.
int32_t TFP::PlayCue(int32_t cue) {
    const int32_t sheet = sheet_ != nullptr ? sheet_->GetCueSheetHandle() : -1;
    const int32_t handle = g_hooks.play != nullptr
                               ? g_hooks.play(sheet, cue, kClosingSoundCategory)
                               : Game::Sound::PlayOneShot(sheet, cue, kClosingSoundCategory);
    std::printf("scene: %s: cue %d plays (handle %d)\n", GetName(), cue, handle);
    std::fflush(stdout);
    return handle;
}

bool TFP::Playing(int32_t handle) const {
    // A cue that could not be played (handle -1) is not playing.
    if (handle < 0) return false;
    return g_hooks.isPlaying != nullptr ? g_hooks.isPlaying(handle)
                                        : Game::Sound::IsPlaying(handle);
}

// One step runs per update: lead time, first cue, second cue, tail, exit. work_ serves as the lead
// count first and as the tail count later, so it is set again on the way.
void TFP::PlaySeStep(Eva::EmTaskHandle* handle) {
    switch (step_) {
        case 0:
            // Decremented before the test, so a lead of 3 gives 2, then 1, then 0, and the cue
            // plays on the third update. A lead of 1 or less plays it on the first.
            if (--work_ > 0) return;
            sounds_[0] = PlayCue(1);
            work_ = 0;
            step_ = 1;
            return;
        case 1:
            // The second cue starts on the first update that finds the first one silent. If cue 1
            // gave handle -1, that is the very next update.
            if (Playing(sounds_[0])) return;
            sounds_[1] = PlayCue(2);
            work_ = kTfpTailFrames;
            step_ = 2;
            return;
        default:
            // The tail does not run down while the second cue is heard: this return comes before
            // the decrement, so the silence after the cue has its full length.
            if (Playing(sounds_[1])) return;
            if (--work_ > 0) return;
            Leave(this, handle);
            return;
    }
}

void TFP::Stop() {
    for (int32_t& sound : sounds_) {
        // Negative handles belong to cues that could not be played, so there is nothing to stop
        // for them. Stopping matters when the scene is ended from outside in the middle of a cue.
        if (sound >= 0) {
            if (g_hooks.stop != nullptr)
                g_hooks.stop(sound, kStopFade);
            else
                Game::Sound::StopPlayer(sound, kStopFade);
        }
    }
    updateTask_.Kill();
    renderTask_.Kill();
    postUpdateTask_.Kill();
    playSeTask_.Kill();
}

void TFP::Finalize() {
    // Same order as on the game-over screen, movie before archive; the cue sheet stays until the
    // destructor.
    movie_.Reset();
    file_->Unload();
}

}  // namespace Prelk::GameEvents

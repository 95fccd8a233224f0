// The opening, prologue and ending movie scenes.
#include "scenes/offline/movie_scenes.h"

#include <cstdio>
#include <new>

#include "data/records/option_data.h"
#include "input/pad_system.h"
#include "platform/system_info.h"
#include "render/core/em_render_system.h"
#include "scene/event_controller.h"
#include "scenes/offline/boot/game_logos.h"
#include "scenes/offline/mode_helpers.h"
#include "services/cs_sys.h"
#include "video/movie_control_win32.h"
#include "video/movie_player.h"

namespace Prelk::GameEvents {

namespace {

// Each entry that is null falls back to the real pads or processor on its own, so a caller may
// replace just one of them.
MovieSceneInputs g_inputs;
MovieSceneStatus g_status;

// The audio numbers passed to the movie's Open, not the option's own values: option 0 becomes 2,
// while 1 and 2 both become 1.
constexpr int32_t kAudioEnglish = 1;
constexpr int32_t kAudioJapanese = 2;

// The voice language of the options: 0 the Japanese voices (and their subtitles), else English.
int32_t VoiceAudioLanguage() {
    Game::OptionData* options = Game::GetRootOptionData();
    Game::OptionVoiceSetting* voice = options != nullptr ? options->GetVoiceSetting() : nullptr;
    // Missing option data or a missing voice setting gives English too.
    return voice != nullptr && voice->GetParam1() == 0 ? kAudioJapanese : kAudioEnglish;
}

int32_t SubtitlesShown() {
    Game::OptionData* options = Game::GetRootOptionData();
    Game::OptionDisplaySetting* display = options != nullptr ? options->GetDisplaySetting() : nullptr;
    // Only the value 1 shows subtitles; without options they stay off.
    return display != nullptr && display->GetParam3() == 1 ? 1 : 0;
}

void LeaveScene(Event::EventBase* scene, Eva::EmTaskHandle* handle) {
    // The step is taken off the task first, so it cannot run again and ask for a second exit while
    // the scene is on its way out.
    handle->SetFunctor(nullptr);
    if (Event::IEventController* owner = scene->GetParentController())
        owner->ExitCurrent(0, 0, 0, 0, 0);
}

}  // namespace

void SetMovieSceneInputs(const MovieSceneInputs& inputs) {
    g_inputs = inputs;
}

uint32_t MovieHeldButtons(int player) {
    if (g_inputs.heldButtons != nullptr) return g_inputs.heldButtons(player);
    Pad::System* pads = Pad::System::GetInstance();
    return pads != nullptr ? pads->GetHold(player) : 0;
}

int MovieArcadePlayer() {
    if (g_inputs.hasDevice != nullptr) return g_inputs.hasDevice(1) ? 1 : 0;
    Pad::System* pads = Pad::System::GetInstance();
    return pads != nullptr && pads->GetDevice(1) != Pad::kNoDevice ? 1 : 0;
}

int32_t MovieCoreCount() {
    if (g_inputs.coreCount != nullptr) return g_inputs.coreCount();
    CCPUInfo info;
    // The core count is read from what this probe finds, so the probe comes first.
    info.ProbeCores();
    return info.GetCoreCount();
}

float MovieBgmVolumeRate() {
    Game::OptionData* options = Game::GetRootOptionData();
    Game::OptionSoundSetting* sound = options != nullptr ? options->GetSoundSetting() : nullptr;
    return sound != nullptr ? sound->GetBgmVolumeRate() : 1.0f;
}

const MovieSceneStatus& GetMovieSceneStatus() {
    return g_status;
}

void SetMovieSceneStatus(const MovieSceneStatus& status) {
    g_status = status;
}

const char* ChooseOpeningMovie(int32_t cores, bool latestEdition, bool usEnglish) {
    // Index 0 is the US English file, index 1 the one for everybody else.
    const char* pair[2] = {"movie\\opening\\opening_r.wmv", "movie\\opening\\opening_tm.wmv"};
    if (cores == 1) {
        pair[0] = "movie\\opening\\opening_r_low.wmv";
        pair[1] = "movie\\opening\\opening_tm_low.wmv";
    }
    // This comes after the one-core choice and overrides it: one core with the latest edition on
    // still gives opening.wmv. A core count of 0 keeps the full-detail pair.
    if (latestEdition) pair[0] = pair[1] = kOpeningLatest;
    return usEnglish ? pair[0] : pair[1];
}

// ---- Opening ----

Opening::Opening(const Event::EventCreateParam* param) : EventBase(param) {}

Opening::~Opening() {
    CloseControl();
}

void Opening::Initialize() {
    control_ = Movie::MovieControlWin32::Create();
    if (control_ == nullptr) return;
    Game::OptionData* options = Game::GetRootOptionData();
    // Without option data the latest edition counts as on, the same default CurrentEditionOptions
    // gives.
    const bool latest = options == nullptr || options->IsLatestEditionEnabled() != 0;
    path_ = ChooseOpeningMovie(MovieCoreCount(), latest, AttractUsEnglishLocale());
    // Audio track 1: the movie's "_E.wma" beside it.
    const int32_t result =
        control_->Open(path_.c_str(), kAudioEnglish, MovieBgmVolumeRate(), 0, 0, 1280, 720);
    // Any result but 0 is a failure. The control is closed and left null, which makes Step leave
    // the scene on its first update.
    if (result != 0) {
        std::printf("scene: %s: %s is not played (code %d)\n", GetName(), path_.c_str(), result);
        std::fflush(stdout);
        CloseControl();
    }
}

void Opening::Start() {
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kMovieTaskPriority, 0, 0, "UPDATE");
        InstallStep(&updateTask_, this, &Opening::Step);
        owner->AddRenderTask(&renderTask_, kMovieTaskPriority, 0, 0, "RENDER");
        InstallStep(&renderTask_, this, &Opening::RenderStep);
    }
    if (control_ != nullptr) control_->Play();
    SetMovieSceneStatus({path_, -1, control_ != nullptr ? control_->GetVolume() : 0.0f});
}

void Opening::Stop() {
    // This only halts the playing; the control stays open until Finalize or the destructor closes
    // it.
    if (control_ != nullptr) control_->Stop();
    updateTask_.Kill();
    renderTask_.Kill();
}

void Opening::Finalize() {
    CloseControl();
    SetMovieSceneStatus({});
}

void Opening::CloseControl() {
    // Finalize, the destructor and a failed Initialize all come here, so a second call must find
    // null and do nothing.
    if (control_ == nullptr) return;
    control_->Destroy();
    control_ = nullptr;
}

void Opening::Step(Eva::EmTaskHandle* handle) {
    // The null test stands first because the later ones use the control. An invitation ends the
    // movie even at position 0.
    bool over = control_ == nullptr || AttractInvitationPending() || control_->IsEnd();
    // Presses count only once the movie has moved off position 0. Without a pad system the mask is
    // 0x80 | 0x1000 | 0x40 = 0x10C0.
    if (!over && control_->GetPosition() != 0.0) {
        Pad::System* pads = Pad::System::GetInstance();
        const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0x40;
        over = AttractAnyTriggered(kMovieSkipButton | kMovieStartButton | decide) != 0;
    }
    if (over) LeaveScene(this, handle);
}

void Opening::RenderStep(Eva::EmTaskHandle*) {
    if (control_ != nullptr) control_->Render();
}

// ---- Prologue and Ending ----

FighterMovieScene::FighterMovieScene(const Event::EventCreateParam* param, int32_t kind)
    : EventBase(param), fighter_(static_cast<int32_t>(GetUserWord1())), kind_(kind) {}

FighterMovieScene::~FighterMovieScene() {
    ClosePlayer();
}

void FighterMovieScene::Start() {
    AnnounceScene(GetName());
    if (Event::IEventController* owner = GetParentController()) {
        owner->AddUpdateTask(&updateTask_, kMovieTaskPriority, 0, 0, "UPDATE");
        InstallStep(&updateTask_, this, &FighterMovieScene::Step);
        owner->AddRenderTask(&renderTask_, kMovieTaskPriority, 0, 0, "RENDER");
        InstallStep(&renderTask_, this, &FighterMovieScene::RenderStep);
    }
    // A failed allocation gives null instead of throwing, and Step then leaves as it does for a
    // missing movie.
    player_ = new (std::nothrow) Movie::MoviePlayer();
    if (player_ == nullptr) return;
    // A fighter outside the roster, below 0 as above 43, has no movie: the scene leaves at once.
    const bool known = fighter_ >= 0 && fighter_ <= 43;
    // The roster test is evaluated first, so an id outside 0 to 43 never reaches Open.
    if (!known || !player_->Open(fighter_, kind_, VoiceAudioLanguage(), SubtitlesShown(),
                                 MovieBgmVolumeRate(), 0)) {
        std::printf("scene: %s: fighter %d has no movie to play\n", GetName(), fighter_);
        std::fflush(stdout);
        ClosePlayer();
        return;
    }
    player_->Play();
    // Reached only when an ending has opened and been told to play; a failed one returns above
    // without the notice.
    if (kind_ == Movie::MoviePlayer::kEnding) CsSys::NotifyEndingState(1);
    Report();
}

void FighterMovieScene::Stop() {
    if (player_ != nullptr) player_->Stop(0);
    updateTask_.Kill();
    renderTask_.Kill();
}

void FighterMovieScene::Finalize() {
    ClosePlayer();
    SetMovieSceneStatus({});
}

void FighterMovieScene::ClosePlayer() {
    if (player_ == nullptr) return;
    // The player is closed before it is deleted, and the pointer is cleared so that the destructor
    // can call this again after Finalize.
    player_->Close();
    delete player_;
    player_ = nullptr;
}

void FighterMovieScene::Report() const {
    MovieSceneStatus status;
    if (player_ != nullptr) {
        status.path = player_->GetMoviePath();
        if (const Movie::MovieControlWin32* control = player_->GetControl())
            status.volume = control->GetVolume();
        // If several lines are shown at once, the last one's index is reported; with none shown it
        // stays -1.
        for (int32_t i = 0; i < player_->GetLineCount(); ++i) {
            const Movie::MoviePlayer::Line* line = player_->GetLine(i);
            if (line->state == Movie::MoviePlayer::kLineShown) status.subtitle = line->record.index;
        }
    }
    SetMovieSceneStatus(status);
}

void FighterMovieScene::Step(Eva::EmTaskHandle* handle) {
    // The player is tested before it is used, and a skip or the end leaves without another Update
    // or Report.
    const bool over = player_ == nullptr || SkipRequested(player_->GetPosition()) ||
                      player_->IsFinished();
    if (over) {
        LeaveScene(this, handle);
        return;
    }
    // The report follows the update so that it names the subtitle line of this frame.
    player_->Update();
    Report();
}

void FighterMovieScene::RenderStep(Eva::EmTaskHandle*) {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    if (player_ != nullptr && system != nullptr) player_->Draw(system->GetRenderView());
}

Prologue::Prologue(const Event::EventCreateParam* param)
    : FighterMovieScene(param, Movie::MoviePlayer::kPrologue) {}

bool Prologue::SkipRequested(float position) const {
    if (position == 0.0f) return false;
    const uint32_t held = MovieHeldButtons(0);
    // The two buttons must be held alone: 0x1000 skips, but 0x1000 | 0x40 = 0x1040 does not. The
    // bit 0x10000 counts with any others beside it.
    return (held & kMovieHeldSkipBit) != 0 || held == kMovieStartButton || held == kMovieSkipButton;
}

Ending::Ending(const Event::EventCreateParam* param)
    : FighterMovieScene(param, Movie::MoviePlayer::kEnding) {}

int Ending::IsInitialized() {
    // The wait is counted in calls: the first 30 answer 0 and the next one answers 1. Initialize
    // sets the count back to 0.
    if (frames_ < kEndingStartFrames) {
        ++frames_;
        return 0;
    }
    return 1;
}

bool Ending::SkipRequested(float position) const {
    // Unlike the prologue, the ending reads the second pad when it has a device.
    const uint32_t held = MovieHeldButtons(MovieArcadePlayer());
    // Tested before the position, so this bit ends the movie even at position 0.
    if ((held & kMovieHeldSkipBit) != 0) return true;
    // A mask test, not an equality: 0x1000 | 0x40 | 0x2 still skips, while 0x80 alone does not.
    return position != 0.0f && (held & kMovieStartButton) != 0;
}

}  // namespace Prelk::GameEvents

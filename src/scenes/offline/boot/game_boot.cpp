// The boot scene: a chain of steps, each the functor of a task; a finished step installs the next
// one, which runs a frame later.
#include "scenes/offline/boot/game_boot.h"

#include <cinttypes>
#include <cstdio>

#include "battle/resource/loader_traverser.h"
#include "data/records/option_data.h"
#include "data/tables/game_helpers.h"
#include "online/online_services.h"
#include "scene/scene_announce.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/boot/screen_marks.h"
#include "services/achievement.h"
#include "services/cs_sys.h"
#include "sound/sound_manager.h"
#include "ui/font_file_util.h"
#include "ui/user_archives.h"
#include "video/video_controllers.h"

namespace Prelk::GameEvents {
namespace {

// Drives the boot along two task chains. The update chain goes through the statistics, the set-up
// and a last wait; a post-update chain, added during the set-up, refreshes the fonts and reloads
// them on a worker thread. They meet in fontsReady_, which the font chain sets to 1 and step 5
// polls, while a pending invitation goes through step 4 and leaves without that wait. Game
// services are reached through a BootSystems object, which a test can replace. Stop and the
// destructor both join the worker, because it writes into the scene.
BootSystems gameSystems;
BootSystems* installedSystems = nullptr;

// Kept outside the scene, so that both values can still be read once it is destroyed; Record
// copies them here.
int32_t lastStep = -1;
int32_t lastFontsReady = 0;

// Looked up at each call, so SetSystems takes effect from the next call on; the font thread uses
// the pointer saved in threadSystems_ instead.
BootSystems& Systems() {
    return installedSystems != nullptr ? *installedSystems : gameSystems;
}

void Say(const char* text) {
    std::printf("boot: %s\n", text);
    std::fflush(stdout);
}

}  // namespace

// ---- the game's own systems ----

int32_t BootSystems::GetStatsState() {
    return CsSys::AchievementInfo::GetInstance().GetState();
}
void BootSystems::RequestStats() {
    CsSys::AchievementInfo::GetInstance().RequestStats();
}
void BootSystems::ApplyOptions() {
    if (Game::OptionData* options = Game::GetRootOptionData()) options->ApplySettings();
}
void BootSystems::MountContentFolders() {
    Game::MountContentFolders();
}
void BootSystems::ReleaseUserTitleArchives() {
    Game::ReleaseUserTitleArchives();
}
void BootSystems::AcquireUserTitleArchives() {
    Game::AcquireUserTitleArchives();
}
void BootSystems::ReleaseUserIconArchives() {
    Game::ReleaseUserIconArchives();
}
void BootSystems::AcquireUserIconArchives() {
    Game::AcquireUserIconArchives();
}
void BootSystems::ReleaseUpdateInfoArchive() {
    Game::ReleaseUpdateInfoArchive();
}
void BootSystems::AcquireUpdateInfoArchive() {
    Game::AcquireUpdateInfoArchive();
}
void BootSystems::ReleaseUserFlagArchive() {
    Game::ReleaseUserFlagArchive();
}
void BootSystems::AcquireUserFlagArchive() {
    Game::AcquireUserFlagArchive();
}
void BootSystems::LoadGameSe() {
    Game::Sound::LoadGameSe();
}
void BootSystems::UnloadResident() {
    Game::Battle::LoaderTraverser::GetInstance()->UnloadResident();
}
void BootSystems::LoadResident() {
    Game::Battle::LoaderTraverser::GetInstance()->LoadResident();
}
void BootSystems::ReloadMessageBox() {
    if (IRootServices* root = GetRootServices()) root->ReloadMessageBox();
}
void BootSystems::ReloadOpenAvi() {
    if (IRootServices* root = GetRootServices()) root->ReloadOpenAvi();
}
void BootSystems::ReloadUploadTexts() {
    if (Game::YoutubeUploadController* uploader = Game::YoutubeUploadController::GetInstance())
        uploader->ReloadTexts();
}
bool BootSystems::HasLobbyToJoin() {
    return Ssnsys::HasLobbyToJoin();
}
uint64_t BootSystems::GetLobbyToJoin() {
    return Ssnsys::GetLobbyToJoin();
}
uint64_t BootSystems::GetInviterId() {
    return Ssnsys::GetInviterId();
}
void BootSystems::SetRequestedLobby(uint64_t lobby, uint64_t inviter) {
    Ssnsys::SetRequestedLobby(lobby, inviter);
}
bool BootSystems::ReceiveLobbyInvitation(uint64_t lobby, uint64_t inviter) {
    return CsSys::ReceiveLobbyInvitation(lobby, inviter);
}
bool BootSystems::IsInvitationPending() {
    return CsSys::TestSystemStatus(CsSys::kStatusInvitation) != 0;
}
// Null without root services; WaitForEditionMark then has nothing to wait for and moves on.
EditionMark* BootSystems::GetEditionMark() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetEditionMark() : nullptr;
}
void BootSystems::RefreshFontLibrary() {
    Game::RefreshFontLibrary();
}
bool BootSystems::IsFontLibraryReady() {
    return Game::IsFontLibraryReady();
}
void BootSystems::ReloadFontLibrary() {
    Game::ReloadFontLibrary();
}
bool BootSystems::StartThread(const char* name, Afx::ThreadFunction function, void* argument,
                              Afx::ThreadHandle* out) {
    Afx::ThreadDesc desc;
    desc.name = name;
    // Success needs a zero result and a non-null handle, because JoinFontThread and HasFontThread
    // read a null handle as "no thread".
    return Afx::StartThread(desc, function, argument, out) == 0 && *out != nullptr;
}

// ---- the scene ----

void GameBoot::SetSystems(BootSystems* systems) {
    installedSystems = systems;
}

int32_t GameBoot::GetLastStep() {
    return lastStep;
}

int32_t GameBoot::GetLastFontsReady() {
    return lastFontsReady;
}

// Must follow each change of step_ or fontsReady_, or the static getters report an old state;
// fontStep_ is not kept.
void GameBoot::Record() const {
    lastStep = step_;
    lastFontsReady = fontsReady_;
}

GameBoot::~GameBoot() {
    // A scene released without its Stop still never leaves its thread behind.
    JoinFontThread();
}

void GameBoot::Start() {
    Event::AnnounceSceneStart(GetName());
    Record();
    Event::IEventController* owner = GetParentController();
    // Without a parent controller no task is added, so the scene stays at step 1.
    if (owner == nullptr) return;
    owner->AddUpdateTask(&updateTask_, 0, 0, 0, "UPDATE");
    if (!updateTask_.IsNull())
        updateTask_.SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, &GameBoot::RunUpdate));
    owner->AddRenderTask(&renderTask_, 0, 0, 0, "RENDER");
    if (!renderTask_.IsNull())
        renderTask_.SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, &GameBoot::Nothing));
}

// The tasks are killed before the join, so that no font step is left to start a thread after it.
void GameBoot::Stop() {
    updateTask_.Kill();
    renderTask_.Kill();
    fontTask_.Kill();
    // On the invitation path the scene may leave while the font thread still registers fonts:
    // it is joined here, so it never outlives the scene whose flag it sets.
    JoinFontThread();
}

// Blocks until the thread function returns. The handle is nulled afterwards, so the destructor's
// call after Stop does nothing.
void GameBoot::JoinFontThread() {
    if (fontThread_ == nullptr) return;
    Afx::JoinThread(fontThread_);
    Afx::CloseHandle(fontThread_);
    fontThread_ = nullptr;
}

uint32_t GameBoot::FontThreadMain(void* scene) {
    auto* boot = static_cast<GameBoot*>(scene);
    boot->threadSystems_->ReloadFontLibrary();
    // Stored last: the release pairs with the acquire load in WaitForFontThread, so a main thread
    // that reads 1 also sees what the reload wrote.
    boot->fontThreadFinished_.store(1, std::memory_order_release);
    return 0;
}

void GameBoot::Go(Eva::EmTaskHandle* handle, int32_t step,
                  void (GameBoot::*work)(Eva::EmTaskHandle*)) {
    step_ = step;
    // Clearing both wait fields gives each step its own 600 frames and its own message.
    stepWait_ = 0;
    stepWaitTold_ = false;
    Record();
    if (!handle->IsNull()) handle->SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, work));
}

void GameBoot::Waiting(int32_t* frames, bool* told, const char* what) {
    // Waiting frames 1 to 600 return silently and frame 601 prints; from then on told ends the
    // test first, so the counter stays at 601.
    if (*told || ++*frames <= kLongWaitFrames) return;
    *told = true;
    std::printf("boot: still waiting for %s after %d frames\n", what, kLongWaitFrames);
    std::fflush(stdout);
}

// States 3 and 4 skip step 2. Any state besides those, 0 and -1 counts as a running request: no
// second one is sent and step 1 keeps polling.
void GameBoot::Update() {
    const int32_t state = Systems().GetStatsState();
    if (state == 0 || state == -1) {
        Systems().RequestStats();
        Say("statistics requested");
        Go(&updateTask_, 2, &GameBoot::WaitForStats);
    } else if (state == 3 || state == 4) {
        Go(&updateTask_, 3, &GameBoot::SetUp);
    } else {
        Waiting(&stepWait_, &stepWaitTold_, "the statistics");
    }
}

void GameBoot::WaitForStats(Eva::EmTaskHandle* handle) {
    const int32_t state = Systems().GetStatsState();
    // State 0 ends the wait here, although Update answers it with a request: a request that falls
    // back to 0 is not repeated. State -1 keeps waiting.
    if (state == 0 || state == 3 || state == 4) {
        Go(handle, 3, &GameBoot::SetUp);
        return;
    }
    Waiting(&stepWait_, &stepWaitTold_, "the statistics");
}

void GameBoot::SetUp(Eva::EmTaskHandle* handle) {
    BootSystems& s = Systems();
    s.ApplyOptions();
    s.MountContentFolders();
    if (Event::IEventController* owner = GetParentController()) {
        // Added to the post-update phase, so the first font step can run in this same frame, after
        // the rest of the set-up.
        owner->AddPostUpdateTask(&fontTask_, kFontTaskPriority, 0, 0, "POSTUPDATE FONT LOAD");
        if (!fontTask_.IsNull()) {
            fontTask_.SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, &GameBoot::RefreshFonts));
            // Cleared only once the font task exists, since that task alone sets it back to 1.
            // Without the task it stays 1 and step 5 passes at once instead of waiting for ever.
            fontsReady_ = 0;
            fontStep_ = 1;
            Record();
        }
    }
    s.ReleaseUserTitleArchives();
    s.AcquireUserTitleArchives();
    s.ReleaseUserIconArchives();
    s.AcquireUserIconArchives();
    s.ReleaseUpdateInfoArchive();
    s.AcquireUpdateInfoArchive();
    s.ReleaseUserFlagArchive();
    s.AcquireUserFlagArchive();
    s.LoadGameSe();
    s.UnloadResident();
    s.LoadResident();
    s.ReloadMessageBox();
    s.ReloadOpenAvi();
    s.ReloadUploadTexts();
    Say("options applied, content folders, user archives, sounds and texts reloaded");
    if (s.HasLobbyToJoin()) {
        const uint64_t lobby = s.GetLobbyToJoin();
        const uint64_t inviter = s.GetInviterId();
        // The request is stored before the platform is asked. An accepted lobby is cleared again
        // with 0, 0; one not accepted at once stays stored.
        s.SetRequestedLobby(lobby, inviter);
        std::printf("boot: lobby %" PRIu64 " (inviter %" PRIu64 ") handed to the platform\n",
                    lobby, inviter);
        std::fflush(stdout);
        if (s.ReceiveLobbyInvitation(lobby, inviter)) {
            s.SetRequestedLobby(0, 0);
            Say("the platform accepted the lobby at once");
        }
    }
    // Tested after the hand-over, so that an invitation pending because of it is seen too.
    if (s.IsInvitationPending()) {
        if (EditionMark* mark = s.GetEditionMark()) mark->Load();
        Say("an invitation is pending: loading the edition mark");
        Go(handle, 4, &GameBoot::WaitForEditionMark);
    } else {
        Go(handle, 5, &GameBoot::WaitForFonts);
    }
}

void GameBoot::WaitForEditionMark(Eva::EmTaskHandle* handle) {
    EditionMark* mark = Systems().GetEditionMark();
    // The fonts are not checked on this path, so the scene can leave with the font thread running.
    if (mark == nullptr || mark->IsReady()) {
        Go(handle, 6, &GameBoot::Leave);
        return;
    }
    Waiting(&stepWait_, &stepWaitTold_, "the edition mark");
}

void GameBoot::WaitForFonts(Eva::EmTaskHandle* handle) {
    // A plain integer is enough: the font task writes it on the main thread, not the worker.
    if (fontsReady_ == 1) {
        Go(handle, 6, &GameBoot::Leave);
        return;
    }
    Waiting(&stepWait_, &stepWaitTold_, "the fonts");
}

void GameBoot::Leave(Eva::EmTaskHandle* handle) {
    step_ = 0;
    Record();
    Say("ready");
    if (Event::IEventController* owner = GetParentController()) owner->ExitCurrent(0, 0, 0, 0, 0);
    // Without a functor the task cannot ask for the exit a second time before the scene is
    // stopped.
    handle->SetFunctor(nullptr);
}

void GameBoot::RefreshFonts(Eva::EmTaskHandle* handle) {
    Systems().RefreshFontLibrary();
    fontStep_ = 2;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, &GameBoot::WaitForFontFiles));
}

void GameBoot::WaitForFontFiles(Eva::EmTaskHandle* handle) {
    if (!Systems().IsFontLibraryReady()) {
        Waiting(&fontWait_, &fontWaitTold_, "the font files");
        return;
    }
    // Flag and systems pointer are set before the thread starts, because it uses both. Clearing
    // the flag later could wipe out a finished thread's 1 and leave the wait without an end.
    fontThreadFinished_.store(0);
    threadSystems_ = &Systems();
    fontsOnMainThread_ =
        !Systems().StartThread("LoadFont", &GameBoot::FontThreadMain, this, &fontThread_);
    // A null handle after a failed start keeps JoinFontThread from waiting on it.
    if (fontsOnMainThread_) fontThread_ = nullptr;
    fontStep_ = 3;
    // Reset by hand, since Go clears the update chain's counters, not these.
    fontWait_ = 0;
    fontWaitTold_ = false;
    handle->SetFunctor(new Eva::EmTaskFunctor<GameBoot>(this, &GameBoot::WaitForFontThread));
}

void GameBoot::WaitForFontThread(Eva::EmTaskHandle* handle) {
    if (fontsOnMainThread_) {
        // Without a thread the fonts are registered here: the boot must not wait for ever.
        fontsOnMainThread_ = false;
        Say("no font thread could be started: the fonts load on the main thread");
        Systems().ReloadFontLibrary();
        // Setting the worker's flag lets the code below finish in this same frame; the join then
        // finds a null handle and returns.
        fontThreadFinished_.store(1, std::memory_order_release);
    }
    if (fontThreadFinished_.load(std::memory_order_acquire) == 0) {
        Waiting(&fontWait_, &fontWaitTold_, "the font thread");
        return;
    }
    // The flag is the thread's last work, so this join is short. It comes before fontsReady_ turns
    // 1, so step 5 cannot leave with the handle still open.
    JoinFontThread();
    handle->SetFunctor(nullptr);
    fontStep_ = 0;
    fontsReady_ = 1;
    Record();
    Say("fonts ready");
}

}  // namespace Prelk::GameEvents

// The first scene of the root scene ("Boot"): it shows nothing and readies the game over a few
// frames (statistics, options, content folders, fonts on a worker thread, user archives, shared
// texts, a command-line lobby), then leaves by exit 0 for the first logo.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/em_task.h"
#include "platform/thread.h"
#include "scene/event_base.h"

namespace Prelk::GameEvents {

class EditionMark;

// What the boot asks of the game, one call per step of its chain: the game's own by default; a
// test installs its own to watch the order and answer for the platform.
class BootSystems {
public:
    virtual ~BootSystems() = default;
    // The statistics request's state: -1 or 0 not requested, 3 or 4 done, others running.
    virtual int32_t GetStatsState();
    virtual void RequestStats();
    // The set-up, in the order the boot calls them.
    virtual void ApplyOptions();
    virtual void MountContentFolders();
    virtual void ReleaseUserTitleArchives();
    virtual void AcquireUserTitleArchives();
    virtual void ReleaseUserIconArchives();
    virtual void AcquireUserIconArchives();
    virtual void ReleaseUpdateInfoArchive();
    virtual void AcquireUpdateInfoArchive();
    virtual void ReleaseUserFlagArchive();
    virtual void AcquireUserFlagArchive();
    virtual void LoadGameSe();
    virtual void UnloadResident();
    virtual void LoadResident();
    virtual void ReloadMessageBox();
    virtual void ReloadOpenAvi();
    virtual void ReloadUploadTexts();
    virtual bool HasLobbyToJoin();
    virtual uint64_t GetLobbyToJoin();
    virtual uint64_t GetInviterId();
    virtual void SetRequestedLobby(uint64_t lobby, uint64_t inviter);
    virtual bool ReceiveLobbyInvitation(uint64_t lobby, uint64_t inviter);
    virtual bool IsInvitationPending();
    virtual EditionMark* GetEditionMark();
    // The font library: refresh (main thread), ready test (main thread), reload (font thread).
    virtual void RefreshFontLibrary();
    virtual bool IsFontLibraryReady();
    virtual void ReloadFontLibrary();
    // Starts the named thread running function(argument) into *out; false when no thread could
    // be made.
    virtual bool StartThread(const char* name, Afx::ThreadFunction function, void* argument,
                             Afx::ThreadHandle* out);
};

class GameBoot final : public Event::EventBase {
public:
    // Frames a step may wait before the console says what it waits for (once; the wait goes on).
    static constexpr int32_t kLongWaitFrames = 600;
    static constexpr uint32_t kFontTaskPriority = 0x10000000;

    explicit GameBoot(const Event::EventCreateParam* param) : EventBase(param) {}
    ~GameBoot() override;
    void Start() override;
    void Stop() override;

    // The first step, which the "UPDATE" task runs each frame until it moves on.
    void Update();

    // Null: the game's own.
    static void SetSystems(BootSystems* systems);
    // Where the last boot stood (step, fonts ready), kept after it left: -1 and 0 before any.
    static int32_t GetLastStep();
    static int32_t GetLastFontsReady();

    // The step the "UPDATE" task runs: 1-6, 0 once it left.
    int32_t GetStep() const { return step_; }
    // 1 while no font reload runs (and once it is over), 0 during it.
    int32_t GetFontsReady() const { return fontsReady_; }
    // The font step (1-3), 0 before it began and once it is over.
    int32_t GetFontStep() const { return fontStep_; }
    // The font thread said its reload is over (the scene has not necessarily seen it yet).
    bool IsFontThreadFinished() const { return fontThreadFinished_.load() != 0; }
    // A font thread was started and not joined yet.
    bool HasFontThread() const { return fontThread_ != nullptr; }

private:
    void RunUpdate(Eva::EmTaskHandle*) { Update(); }
    void WaitForStats(Eva::EmTaskHandle* handle);
    void SetUp(Eva::EmTaskHandle* handle);
    void WaitForEditionMark(Eva::EmTaskHandle* handle);
    void WaitForFonts(Eva::EmTaskHandle* handle);
    void Leave(Eva::EmTaskHandle* handle);
    void RefreshFonts(Eva::EmTaskHandle* handle);
    void WaitForFontFiles(Eva::EmTaskHandle* handle);
    void WaitForFontThread(Eva::EmTaskHandle* handle);
    void Nothing(Eva::EmTaskHandle*) {}
    // Moves the "UPDATE" chain to the step (run from the next frame on).
    void Go(Eva::EmTaskHandle* handle, int32_t step, void (GameBoot::*work)(Eva::EmTaskHandle*));
    // Counts a waiting frame; past the limit the console names what the step waits for, once.
    void Waiting(int32_t* frames, bool* told, const char* what);
    void JoinFontThread();
    void Record() const;
    static uint32_t FontThreadMain(void* scene);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Afx::ThreadHandle fontThread_ = nullptr;
    // The systems the font thread calls, fixed before it starts.
    BootSystems* threadSystems_ = nullptr;
    // No thread could be started: the last font step registers the fonts itself.
    bool fontsOnMainThread_ = false;
    // Set by the font thread when its reload is over; the scene polls it once a frame.
    std::atomic<int32_t> fontThreadFinished_{0};
    Eva::EmTaskHandle fontTask_;
    int32_t fontsReady_ = 1;
    int32_t step_ = 1;
    int32_t fontStep_ = 0;
    int32_t stepWait_ = 0;
    bool stepWaitTold_ = false;
    int32_t fontWait_ = 0;
    bool fontWaitTold_ = false;
};

}  // namespace Prelk::GameEvents

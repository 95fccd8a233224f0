// The command list: the move list of one fighter inside the pause menu of every offline mode
// that has one. A list movie whose texts come from the fighter's text table and whose notations
// are the command icons, and beside it a description view of the notation in a pad's or a
// keyboard's form, which follows the device in the player's hand. The panel tells its manager
// when the player leaves: back to the fighter-select window, or out of the pause.
#pragma once

#include <cstdint>
#include <string>

#include "battle/hud/pause/command_list_files.h"
#include "battle/hud/pause/pause_menu.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/image_archive.h"
#include "ui/navigation.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kCommandListMovie = "command_list.gfx";
inline constexpr const char* kCommandViewMovie = "view_description.gfx";
inline constexpr const char* kCommandKeyViewMovie = "view_description_key.gfx";
inline constexpr int32_t kCommandListLoaderSlot = 0;
// The button that shows the description view.
inline constexpr uint32_t kCommandViewButton = 0x2000;
inline constexpr uint32_t kCommandStartButton = 0x1000;

// The panel's steps: the list, the list fading out towards the view, the view, the view fading
// out towards the list, leaving.
enum CommandListStep : int32_t {
    kCommandStepList = 0,
    kCommandStepView = 1,
    kCommandStepViewToList = 2,
    kCommandStepListToView = 3,
    kCommandStepLeaving = 4,
};

class CommandList {
public:
    CommandList() = default;
    ~CommandList();
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;

    // The text file of the fighter's list in the edition the options, the battle kind and the
    // trial set choose now; "" for a fighter outside the roster.
    static std::string CommandListFileName(int32_t fighter);
    // What the choice depends on, read from the running game.
    static CommandListEdition CurrentEdition();

    // The list of the fighter (roster index).
    void Load(int32_t fighter);
    // The movies exist (made once the archive and the icons are in); also true for a list that
    // cannot load, which then leaves as the player would (see Update).
    bool IsReady();
    void Open(int32_t player, PauseMenuObserver* observer);
    void Update(bool hasInput);
    void Draw();
    // Cancels the edition logo's scheduled step; the managers call it when the panel closes.
    void CancelLogo();
    void Unload();
    // The description view's form: the keyboard's or the pad's.
    void SetView(bool keyboard);

    // Movies made elsewhere (tests) become the panel's, their callbacks registered as IsReady
    // registers them.
    void AdoptMovies(const GFx::MovieHandle& list, const GFx::MovieHandle& view,
                     const GFx::MovieHandle& keyView);

    // The movies' callbacks; each returns the string the movie gets back.
    const char* OnCancel();
    const char* OnStart();
    const char* OnListEndAction(const std::string& action);
    const char* OnViewEndAction(const std::string& action);

    int32_t GetFighter() const { return fighter_; }
    int32_t GetPlayer() const { return player_; }
    int32_t GetStep() const { return step_; }
    int32_t GetSelection() const { return selection_; }
    bool IsKeyView() const { return keyView_ != 0; }
    bool HasFailed() const { return failed_; }
    GFx::MovieHandle* GetListMovie() { return &listMovie_; }
    GFx::MovieHandle* GetViewMovie() { return &viewMovie_; }
    GFx::MovieHandle* GetKeyViewMovie() { return &keyViewMovie_; }
    // The view shown now (one of the two), null when none.
    const GFx::MovieHandle* GetCurrentView() const { return currentView_; }
    const FlashResource& GetResource() const { return resource_; }
    const GameEvents::ImageArchive& GetIcons() const { return icons_; }
    const GameEvents::Navigation& GetGuide() const { return guide_; }
    const GameEvents::Navigation& GetViewGuide() const { return viewGuide_; }

private:
    void RegisterCallbacks();
    void SendPadSignal(const char* signal);
    void Report();
    // The list's leaving: its "BACK_OUT" (the step set first), the guide out, the sound.
    void LeaveList();
    void ResetMovies();

    GFx::MovieHandle listMovie_;
    GFx::MovieHandle viewMovie_;
    GFx::MovieHandle keyViewMovie_;
    GFx::MovieHandle* currentView_ = nullptr;
    FlashResource resource_;
    int32_t fighter_ = -1;
    int32_t player_ = -1;
    PauseMenuObserver* observer_ = nullptr;
    int32_t selection_ = -1;
    GameEvents::ImageArchive icons_;
    GameEvents::Navigation guide_;
    GameEvents::Navigation viewGuide_;
    int32_t step_ = kCommandStepList;
    int32_t keyView_ = 1;
    bool made_ = false;
    // The list cannot load (a fighter off the roster, an archive that failed); it then reports
    // as a cancelled list does once opened, so the pause never waits for it.
    bool failed_ = false;
    bool failureReported_ = false;
    bool opened_ = false;
};

}  // namespace Prelk::Game::Pause

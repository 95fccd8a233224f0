// The shape every pause-menu movie object shares: the mode's "pause_menu.gfx" with its list of
// items, the button guide under it and the confirmation dialogs some items ask for. A menu never
// decides the pause itself: it reports the player's choice to its manager, and only once its
// fade-out has ended (the movie's end action "backout").
#pragma once

#include <cstdint>
#include <string>

#include "battle/hud/pause/pause_menu.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kPauseMenuTextFolder = "ui\\pause_menu\\localize";
inline constexpr const char* kPauseMenuTextFile = "pause_menu.m4s";
inline constexpr const char* kPauseMenuMovie = "pause_menu.gfx";
inline constexpr int32_t kPauseMenuLoaderSlot = 1;
// The pads' accepted inputs: up, down, decide, cancel and start; the replay menu adds left and
// right.
inline constexpr uint32_t kMenuInputs = 0x10C3;
inline constexpr uint32_t kReplayMenuInputs = 0x10CF;
inline constexpr uint32_t kMenuLayer = 3;
inline constexpr uint32_t kGuideLayer = 5;
// Dialog flags: yes/no without the opening sound; with 0x8000 for the confirmations.
inline constexpr uint32_t kConfirmFlags = 0x9001;
inline constexpr uint32_t kQuestionFlags = 0x1001;
inline constexpr int32_t kCursorFirst = 0;
inline constexpr int32_t kCursorSecond = 1;
inline constexpr int32_t kOpenSound = 20;
inline constexpr int32_t kCancelSound = 3;

class MenuMovie {
public:
    MenuMovie() = default;
    virtual ~MenuMovie();
    MenuMovie(const MenuMovie&) = delete;
    MenuMovie& operator=(const MenuMovie&) = delete;

    // Drops what is held, then starts loading the menu's archive and its guide.
    void LoadResources();
    // Polled each frame until true: makes the movie once the archive is in, then waits for the
    // movie's "onLoadComplete".
    bool IsReady();
    // Nothing without a movie.
    void Open(int32_t player, PauseMenuObserver* observer);
    // Each frame while shown; pad input only with takeInput.
    virtual void Update(bool takeInput);
    virtual void Draw();
    // The main menu comes back after a panel.
    void Reshow();
    // Asks the root scene's dialog service to close the dialog this menu opened.
    void DropDialog();
    void UnloadResources();

    // A movie made elsewhere (tests, the fuzz target) becomes the menu's, its callbacks
    // registered as IsReady registers them.
    void AdoptMovie(const GFx::MovieHandle& movie);

    // The movie's callbacks; each returns the string the movie gets back.
    const char* OnEnter(const std::string& item);
    const char* OnCancel();
    const char* OnEndAction(const std::string& action);
    const char* OnLoadComplete();

    GFx::MovieHandle* GetMovie() { return &movie_; }
    const GameEvents::Navigation& GetGuide() const { return guide_; }
    int32_t GetPlayer() const { return player_; }
    int32_t GetSelection() const { return selection_; }
    int32_t GetDialog() const { return dialog_; }
    bool IsLoaded() const { return loaded_; }
    const char* GetArchivePath() const { return GetArchive(); }

protected:
    virtual const char* GetArchive() const = 0;
    // The movie's "Start" with the menu's arguments.
    virtual void CallStart() = 0;
    // What a menu does after the common opening steps.
    virtual void AfterOpen() {}
    // The item table: what choosing the item does.
    virtual void Enter(const std::string& item) = 0;
    // What the menu does once its fade-out has ended, before it reports.
    virtual void BeforeReport() {}
    virtual void OnCancelled() {}
    virtual void OnLoaded() {}
    // The answer (0 or 1) of the dialog the menu opened: 0 fades out, 1 forgets the choice.
    // The dialog is forgotten after.
    virtual void Answer(int32_t answer);
    virtual void RegisterCallbacks();
    // Whether opening and showing again forget a dialog still remembered.
    virtual bool ForgetsDialogOnOpen() const { return true; }
    // The pads the menu reads and the inputs it passes on.
    virtual int32_t GetInputPlayer() const { return player_; }
    virtual uint32_t GetInputs() const { return kMenuInputs; }

    // "FADE_OUT" and the guide faded out: the menu reports when the fade has ended.
    void FadeOut();
    // A dialog on the root scene's main dialog service for the menu's player; 0 when none.
    void OpenDialog(const char* textId, uint32_t flags, int32_t cursor);
    void Call(const char* name, const GFx::ValueArray& args);
    void Report(int32_t kind);
    // Pad input, the movie's frame and the guide: the update every menu starts with.
    void UpdateMovie(bool takeInput);
    // -1 while the dialog waits (or none is open), else its answer.
    int32_t PollDialog() const;

    GFx::MovieHandle movie_;
    FlashResource resource_;
    GameEvents::Navigation guide_;
    int32_t player_ = 0;
    PauseMenuObserver* observer_ = nullptr;
    int32_t selection_ = -1;
    int32_t dialog_ = 0;
    bool loaded_ = false;
    bool reportedFailure_ = false;
};

}  // namespace Prelk::Game::Pause

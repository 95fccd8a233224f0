// The menu pages' decorations: the page background, the page effect, the page title and the
// player status panel. Each holds one movie; the owner's requests are kept pending and carried
// out by the holder's post-update task once the movie exists. A decoration whose file fails is
// ready without a movie and answers its observer at once, so a menu never waits on it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/em_task.h"
#include "scenes/menu/menu_image_archive.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/user_texture.h"

namespace Prelk::Event {
class IEventController;
}

namespace Prelk::Game {

class MainMenuBGObserver {
public:
    virtual ~MainMenuBGObserver() = default;
    virtual void OnMoveEnd() = 0;
};

class MainMenuVfxObserver {
public:
    virtual ~MainMenuVfxObserver() = default;
    virtual void OnActionInEnd() = 0;
    virtual void OnActionOutEnd() = 0;
};

inline constexpr const char* kMainMenuBGArchive = "ui\\main_menu\\bg.emz";
inline constexpr const char* kMainMenuTitleArchive = "ui\\main_menu\\title.emz";
// The title pictures of one language: "title_" + the lower-case language code + ".emz".
inline constexpr const char* kMainMenuTitleImageFolder = "ui\\main_menu\\page_title";
// The status panel's movie, its pictures and its texts.
inline constexpr const char* kMainMenuStatusArchive = "ui\\main_menu\\player_status_dlc4.emz";
inline constexpr const char* kMainMenuStatusImages = "ui\\main_menu\\player_status.emz";
inline constexpr const char* kMainMenuStatusTexts = "player_status.m4s";
// Shown when the player's region is not known.
inline constexpr int32_t kMainMenuDefaultRegion = 56;
inline constexpr uint32_t kMainMenuBGPriority = 0x600000;
inline constexpr uint32_t kMainMenuVfxPriority = 0x700000;
inline constexpr uint32_t kMainMenuTitlePriority = 0x800000;
inline constexpr uint32_t kMainMenuStatusPriority = 0x900000;
inline constexpr int32_t kMainMenuVfxKinds = 7;
inline constexpr int32_t kMainMenuVfxIn = 1;
inline constexpr int32_t kMainMenuVfxOut = 2;
inline constexpr int32_t kMainMenuTitleIds = 9;
// Player 1's button that shows or hides the status panel.
inline constexpr uint32_t kMainMenuStatusButton = 0x400;  // R1
inline constexpr uint32_t kMainMenuPointsMax = 99999999;

// The effect kind's archive and movie names; null outside 0..6.
const char* MainMenuVfxArchive(int32_t kind);
const char* MainMenuVfxMovie(int32_t kind);
// "MAIN_MENU" ... "GAME_MANUAL"; null outside 0..8.
const char* MainMenuTitleName(int32_t id);
// "wait", "FADE_IN", "FADE_OUT", "BACK_IN", "BACK_OUT"; null outside 0..4.
const char* MainMenuTitleActionName(int32_t action);
// The points text of the status panel: clamped to 0..99,999,999.
std::string MainMenuPointsText(int64_t points);
// The title picture archive of a language code ("ENG": "...\\title_eng.emz").
std::string MainMenuTitleImagePath(const char* languageCode);

// What the four holders share: one movie from one archive, three tasks, a render layer.
class MenuDecoration {
public:
    MenuDecoration() = default;
    virtual ~MenuDecoration();
    MenuDecoration(const MenuDecoration&) = delete;
    MenuDecoration& operator=(const MenuDecoration&) = delete;

    // Ready once the movie exists, or at once when its file failed (then movieless).
    bool IsReady();
    void RemoveTasks();
    virtual void Unload();
    bool HasMovie() const { return movie_.IsValid(); }
    // The file failed: the holder runs without a movie.
    bool IsMovieless() const { return files_ == nullptr || files_->HasFailed(); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    // Takes a movie made elsewhere in place of the file's (before Start): the tests and the
    // fuzz target build theirs from a script.
    void AdoptMovie(const GFx::MovieHandle& movie);

    // The callbacks' work, reachable for tests and the fuzz target.
    virtual GFx::Value Dispatch(const char* name, const GFx::ValueArray& args);

protected:
    // The movie's archive, with its localized texts (a full path) and an archive of its
    // pictures beside it when given.
    void LoadFile(const char* archive, const char* movie, int32_t layer,
                  const char* textTable = nullptr, const char* imageArchive = nullptr);
    void StartTasks(Event::IEventController* controller, uint32_t priority, const char* update,
                    const char* render, const char* postUpdate, bool updateInPostList);
    void RegisterCallbacks(std::initializer_list<const char*> names);
    void Call(const char* name, const GFx::ValueArray& args);
    virtual void Update() {}
    virtual void PostUpdate() = 0;
    virtual void OnMovieCreated() {}
    // What else the movie waits for once its archive is in: true when settled. A part that
    // failed leaves the holder movieless (MarkFailed).
    virtual bool OtherPartsSettled() { return true; }
    void MarkFailed() { files_.reset(); }

    std::unique_ptr<FileUtil4GFx> files_;
    GFx::MovieHandle movie_;
    const char* movieName_ = nullptr;
    bool hasTexts_ = false;
    int32_t layer_ = 0;

private:
    void RunUpdate(Eva::EmTaskHandle*) { Update(); }
    void RunRender(Eva::EmTaskHandle*);
    void RunPostUpdate(Eva::EmTaskHandle*) { PostUpdate(); }

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
};

// The page background: moves between pages and says when it arrived.
class MainMenuBG final : public MenuDecoration {
public:
    void Load(int32_t page, int32_t layer);
    void Start(Event::IEventController* controller);
    void RequestMove(int32_t page, MainMenuBGObserver* observer);
    int32_t GetCurrentPage() const { return currentPage_; }
    GFx::Value Dispatch(const char* name, const GFx::ValueArray& args) override;

private:
    void PostUpdate() override;

    bool movePending_ = false;
    int32_t currentPage_ = -1;
    int32_t targetPage_ = -1;
    MainMenuBGObserver* observer_ = nullptr;
};

// The page effect: one movie per effect kind; plays the in and out actions and says when they
// ended. A kind change loads the new movie while the old one is gone.
class MainMenuVfx final : public MenuDecoration {
public:
    void Load(int32_t kind, int32_t layer);
    void Start(Event::IEventController* controller);
    void RequestAction(int32_t action, MainMenuVfxObserver* observer);
    void SwitchKind(int32_t kind);
    void SetStartWhenReady() { startWhenReady_ = true; }
    int32_t GetKind() const { return kind_; }
    bool IsSwitching() const { return switching_; }
    GFx::Value Dispatch(const char* name, const GFx::ValueArray& args) override;

private:
    void Update() override;
    void PostUpdate() override;
    void Answer();

    bool actionPending_ = false;
    int32_t action_ = -1;
    int32_t kind_ = -1;
    bool switching_ = false;
    int32_t switchStep_ = 0;
    bool startWhenReady_ = false;
    MainMenuVfxObserver* observer_ = nullptr;
};

// The page title: the page's name with its fade and back actions, over the language's title
// picture (the first picture of its archive shows as the movie's "title_graphic").
class MainMenuTitle final : public MenuDecoration {
public:
    ~MainMenuTitle() override;
    void Load(int32_t titleId, int32_t layer);
    void Start(Event::IEventController* controller);
    void RequestTitle(int32_t titleId, int32_t action);
    int32_t GetTitleId() const { return titleId_; }
    // The action the movie is sent with the next title (-1 when none waits).
    int32_t GetPendingAction() const { return titlePending_ ? action_ : -1; }
    void Unload() override;
    // The picture archive as if it had arrived (tests and the fuzz target); false when refused,
    // which leaves the title without its movie.
    bool TakeImageArchive(const uint8_t* data, size_t size);
    MenuImageArchive* GetImageArchive() { return &images_; }
    Eva::EmTextureList* GetTextures() const { return textures_; }

private:
    void Update() override;
    void PostUpdate() override;
    bool OtherPartsSettled() override;
    void OnMovieCreated() override;
    void DropTextures();

    MenuImageArchive images_;
    Eva::EmTextureList* textures_ = nullptr;

    bool titlePending_ = false;
    bool firstUpdate_ = true;
    int32_t titleId_ = -1;
    int32_t action_ = -1;
};

// The player status panel: the player's name and points; R1 shows or hides it and the choice is
// kept in the progress data.
class MainMenuPlayerStatus final : public MenuDecoration {
public:
    enum Change : int32_t { kNoChange = 0, kJustShown = 1, kJustHidden = 2 };

    void Load(int32_t layer);
    void Start(Event::IEventController* controller);
    // 0 shows, 1 hides; the shown state before the call.
    int32_t RequestVisibility(int32_t hide);
    void SetButtonEnabled(bool enabled) { buttonEnabled_ = enabled; }
    bool IsButtonEnabled() const { return buttonEnabled_; }
    bool IsShown() const { return shown_; }
    int32_t GetLastChange() const { return lastChange_; }
    int32_t GetPlayAction() const { return playAction_; }
    bool IsActionPending() const { return actionPending_; }
    void Unload() override;
    // The flag, title and icon pictures the panel shows; empty when nobody supplies them.
    const UserTextureHandle& GetPicture(int index) const { return pictures_[index % 3]; }
    // Shows the pictures that arrived in the movie's "player_flag", "player_title" and
    // "player_icon"; a picture that failed stays as the movie drew it. Done as the movie is
    // made: the movie finds its exported images through its files, which Start lets go.
    void BindPictures();

    void Update() override;

private:
    void PostUpdate() override;
    void SendPlayerData();
    bool OtherPartsSettled() override;
    void OnMovieCreated() override { BindPictures(); }

    UserTextureHandle pictures_[3];
    bool picturesLogged_ = false;

    int32_t playAction_ = -1;
    bool actionPending_ = false;
    bool firstUpdate_ = true;
    int32_t lastChange_ = kNoChange;
    bool buttonEnabled_ = true;
    bool shown_ = false;
};

}  // namespace Prelk::Game

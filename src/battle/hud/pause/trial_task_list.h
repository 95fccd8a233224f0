// The trial task list: the tasks of the current trial, panel 1 of the trial pause menu, which the
// trial scene also shows alone when a trial starts. A movie lists each task's four texts, the
// notations drawn with the command icons; one button closes it, and its closing ends the pause
// with "continue" so the trial runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/hud/pause/pause_menu.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/image_archive.h"
#include "ui/navigation.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kTrialTaskMovie = "trial_pause_tasks.gfx";
inline constexpr const char* kTrialTaskArchive = "ui\\trial_mode\\trial_pause_tasks.emz";
inline constexpr const char* kLatestTrialTaskArchive =
    "ui\\zenth_trial_mode\\zenth_trial_pause_tasks.emz";
inline constexpr const char* kCommandListCommonTexts = "command_list_common.m4s";
// The button that closes the list.
inline constexpr uint32_t kTrialTaskCloseButton = 0x2000;

// The trial the list shows, as the trial scene holds it: its fighter, its number, and per trial
// number the tasks with four text fields of up to 48 bytes each (not always terminated): a
// field holds a text id as the trial file stores it (31 characters at most) or resolved, which
// may make it longer.
class ITrialRecord {
public:
    static constexpr size_t kTaskFieldBytes = 48;
    static constexpr int32_t kTaskFields = 4;

    virtual ~ITrialRecord() = default;
    virtual int32_t GetFighter() const = 0;
    virtual int32_t GetTrialNumber() const = 0;
    // How many trials the record holds.
    virtual int32_t GetTrialCount() const = 0;
    virtual int32_t GetTaskCount(int32_t trial) const = 0;
    // The field's 32 bytes; null when the record has no such field.
    virtual const char* GetTaskField(int32_t trial, int32_t task, int32_t field) const = 0;
};

// A field's text: up to its NUL, and never past its 32 bytes.
std::string TrialTaskText(const char* field);

class TrialTaskList {
public:
    TrialTaskList() = default;
    ~TrialTaskList();
    TrialTaskList(const TrialTaskList&) = delete;
    TrialTaskList& operator=(const TrialTaskList&) = delete;

    // The tasks of the trial scene's current trial (not owned; may be null).
    void Load(const ITrialRecord* trial);
    bool IsReady();
    void Open(int32_t player, PauseMenuObserver* observer);
    // Shown again for the player and observer of the last opening.
    void Reshow();
    void Update(bool hasInput);
    void Draw();
    void Unload();

    // A movie made elsewhere (tests) becomes the list's, set up as IsReady sets it up.
    void AdoptMovie(const GFx::MovieHandle& movie);
    // The movie's callback; returns the string the movie gets back.
    const char* OnEndAction(const std::string& action);

    const ITrialRecord* GetTrial() const { return trial_; }
    int32_t GetFighter() const { return fighter_; }
    int32_t GetPlayer() const { return player_; }
    bool IsBusy() const { return busy_ != 0; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    const FlashResource& GetResource() const { return resource_; }
    const GameEvents::Navigation& GetGuide() const { return guide_; }

private:
    void SetUp();
    // Fades the movie in with the trial's tasks.
    void Fill(bool applyGuide);

    GFx::MovieHandle movie_;
    FlashResource resource_;
    GameEvents::ImageArchive icons_;
    const ITrialRecord* trial_ = nullptr;
    GameEvents::Navigation guide_;
    PauseMenuObserver* observer_ = nullptr;
    int32_t fighter_ = -1;
    int32_t player_ = -1;
    int32_t busy_ = 0;
};

}  // namespace Prelk::Game::Pause

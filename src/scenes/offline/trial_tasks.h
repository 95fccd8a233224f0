// The trial battle's step list: a movie over the battle listing the trial's steps, with a cursor
// on the step to perform next. The battle reports each step through OnStep; the cursor moves at
// the next Update, so of two reports in one frame the second shows. A reload (the pause's
// button configuration changed the icons) drops the movie; the next Update makes it again and
// raises the rebuilt flag, and the scene lists the steps anew.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "battle/base/trial_status.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/image_archive.h"

namespace Prelk::Game {

class TrialFile;

inline constexpr const char* kTrialTasksArchive = "ui\\trial_mode\\trial_tasks.emz";
inline constexpr const char* kTrialTasksMovie = "trial_tasks.gfx";
// Where the scene places the list.
inline constexpr float kTrialTasksX = 150.0f;
inline constexpr float kTrialTasksY = 310.0f;

class TrialTasks final : public TrialStatus {
public:
    // Makes the movie in place of the resource (tests).
    using MovieMaker = std::function<GFx::MovieHandle()>;

    TrialTasks() = default;
    ~TrialTasks() override;
    TrialTasks(const TrialTasks&) = delete;
    TrialTasks& operator=(const TrialTasks&) = delete;

    // Drops what it held, then requests the list's archive with the fighter's move-list texts
    // (and the latest set's common texts) and the command icons.
    void Load(int32_t fighter, bool latestSet);
    // False until the archive and the icons are in; then the movie exists.
    bool CreateIfLoaded();
    void SetTask(int32_t index, const std::string& text0, const std::string& text1,
                 const std::string& text2, const std::string& text3);
    void ClearAll();
    void SetPosition(float x, float y);
    void OnStep(int32_t index) override;
    void ResetCursor();
    // The movie made again, placed where the scene shows it.
    void Rebuild();
    void RequestReload() { reloadRequested_ = true; }
    void Update(float seconds);
    void Draw();
    void Advance();
    void Unload();

    // A new movie since the scene last listed the steps; the scene clears it once it has.
    bool IsRebuilt() const { return rebuilt_; }
    void ClearRebuilt() { rebuilt_ = false; }
    bool HasMovie() const { return movie_.IsValid(); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    int32_t GetFighter() const { return fighter_; }
    void SetMovieMakerForTesting(MovieMaker maker) { maker_ = std::move(maker); }

private:
    bool IsResourceReady();
    bool MakeMovie();

    GFx::MovieHandle movie_;
    FlashResource resource_;
    GameEvents::ImageArchive icons_;
    MovieMaker maker_;
    int32_t fighter_ = -1;
    int32_t pendingIndex_ = 0;
    bool cursorPending_ = false;
    bool reloadRequested_ = false;
    bool canCreate_ = false;
    bool createPending_ = false;
    bool rebuilt_ = false;
};

// The level's steps listed again: every step's three resolved text ids and an empty fourth.
void ListTrialSteps(TrialTasks* tasks, const TrialFile& file, int32_t level);

}  // namespace Prelk::Game

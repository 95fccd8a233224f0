// The trial mode: one player picks a fighter, then one of its 24 trials, watches the versus
// screen and fights the dummy (the battle is trial_battle.h). The mode's controller runs
// "TrialCharaSel" (the fighter select), "TrialMenu" (the trial list with each trial's steps),
// "Versus" and "Battle"; every way out of the battle returns to the list at the level last
// played, and the fighter select's cancel leaves the mode. The latest edition's trial set (the
// progress data's trial-set flag) uses its own screens and files and all 44 fighters; the base
// set counts fighters 0..34.
#pragma once

#include <cstdint>
#include <string>

#include "engine/em_task.h"
#include "scene/event_base.h"
#include "scenes/offline/mode_scene.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/trial_battle.h"
#include "scenes/offline/versus_scene.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/image_archive.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class ProgressData;
}
namespace Prelk::Eva {
class EmTextureList;
class IEmFile;
}

namespace Prelk::GameEvents {

extern const char kTrialModeFlowTable[];

inline constexpr int32_t kTrialPresence = 10;
inline constexpr int32_t kTrialLevels = 24;
// The fighters whose trials the percentage counts: 35 for the base set, 44 for the latest.
inline constexpr int32_t kBaseTrialFighters = 35;
inline constexpr int32_t kLatestTrialFighters = 44;
// The input the select and the list take: up, down, left, right, decide, cancel.
inline constexpr uint32_t kTrialInputMask = 0xCF;
inline constexpr const char* kTrialNoticeDialog = "ID_TU3_DLG_0300";
inline constexpr uint32_t kTrialNoticeFlags = 0x40;
// The notice that the chosen fighter has no trials to read.
inline constexpr const char* kTrialFileMissingDialog = "ID_DLG_TRIAL_FILE_MISSING";

// The share of cleared trials the fighter select showed last ("" before; the harness reads it).
const std::string& ShownTrialPercentage();

// A number a movie called back with, as a level or sort key: -1 (none) for NaN, for anything
// outside -1..1000 and for what is no number; else truncated toward minus infinity.
int32_t TrialMovieNumber(const GFx::ValueArray& args, size_t index);

// The archives of a set.
const char* TrialSelectArchive(bool latestSet);
const char* TrialListArchive(bool latestSet);
// The fighter's portrait the trial list shows, "" for a fighter without a code.
std::string TrialPortraitPath(int32_t fighter, bool latestSet);
// The menu music the list plays: one sub-menu track, faded out as the battle comes and back to
// the top menu's track when the mode ends.
inline constexpr int32_t kTrialMusicTrack = 1;
inline constexpr int32_t kTrialMusicLeaveTrack = 0;
inline constexpr float kTrialMusicFadeFrames = 30.0f;
// The list's pad assignment mode: the devices are claimed afresh, as on the main menu.
inline constexpr int kTrialListAssignMode = 1;

// The share of cleared trials, "37.50 %": `cleared` of `total`, clamped to 0..100 %.
std::string TrialPercentageText(int32_t cleared, int32_t total);
// Cleared trials of the set in play over its fighters, and how many there are.
int32_t CountClearedTrials(const Game::ProgressData* progress, bool latestSet);
inline int32_t TrialTotal(bool latestSet) {
    return (latestSet ? kLatestTrialFighters : kBaseTrialFighters) * kTrialLevels;
}
// Whether the fighter select shows the previous edition's notice: with that edition on, the
// base set and the notice not yet shown in this run.
bool ShowsTrialNotice(bool previousEditionOn, bool latestSet, int32_t noticeShown);
// The slots once a trial of the file is decided: player 1 the chosen fighter with the trial's
// player setting, player 2 the dummy.
void DecideTrialSlots(TrialModeData* data, int32_t level);
// A fighter chosen in the select: the file of another fighter goes first, the chosen one's is
// asked for, the level is 0 and slot 1 names the fighter (outside 0..43: nobody, no file).
void ChooseTrialFighter(TrialModeData* data, int32_t fighter);

class TrialMode final : public ModeScene, public ITrialModeOwner {
public:
    explicit TrialMode(const Event::EventCreateParam* param);
    ~TrialMode() override;

    void Initialize() override;
    void Finalize() override;
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    TrialModeData& GetTrialData() override { return data_; }
    // The mode that runs, null when none (the harness reads it).
    static TrialMode* GetActive();

private:
    void AfterStart() override;

    TrialModeData data_;
};

class TrialCharaSel final : public Event::EventBase {
public:
    explicit TrialCharaSel(const Event::EventCreateParam* param);
    ~TrialCharaSel() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    GFx::MovieHandle* GetMovie() { return &movie_; }
    static TrialCharaSel* GetActive();

private:
    void UpdateTask(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);
    void SetUpMovie();
    const char* OnSelect(int32_t sortKey);
    const char* OnCancel();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    Navigation guide_;
    TrialModeData* data_ = nullptr;
    bool latest_ = false;
    bool decided_ = false;
    bool loaded_ = false;
};

class TrialMenu final : public Event::EventBase {
public:
    explicit TrialMenu(const Event::EventCreateParam* param);
    ~TrialMenu() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    GFx::MovieHandle* GetMovie() { return &movie_; }
    // The portrait's textures, null before they are made or without a portrait.
    const Eva::EmTextureList* GetPortrait() const { return portrait_; }
    static TrialMenu* GetActive();

private:
    bool IsPortraitSettled() const;
    void MakePortrait();
    void ReleasePortrait();
    void UpdateTask(Eva::EmTaskHandle* handle);
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void RenderTask(Eva::EmTaskHandle* handle);
    void PostUpdateTask(Eva::EmTaskHandle* handle);
    void NoticeTask(Eva::EmTaskHandle* handle);
    void ListLevel(int32_t level);
    void Leave(int32_t code);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Game::FlashResource resource_;
    GameEvents::ImageArchive icons_;
    GFx::MovieHandle movie_;
    Navigation guide_;
    Eva::IEmFile* portraitFile_ = nullptr;
    Eva::EmTextureList* portrait_ = nullptr;
    TrialModeData* data_ = nullptr;
    int32_t notice_ = 0;
    bool fileMissing_ = false;
    bool decided_ = false;
    bool loaded_ = false;
};

class TrialVersus final : public VersusScene {
public:
    explicit TrialVersus(const Event::EventCreateParam* param);

private:
    bool MakeMatchInfo(int previousEdition, int latestEdition, Versus::MatchInfo* out) override;
    // The battle is prepared behind the screen.
    void AfterStart() override;
};

}  // namespace Prelk::GameEvents

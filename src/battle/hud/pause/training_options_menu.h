// The training options: panel 1 of the training pause menu, a movie of two pages (A and B)
// through which the player sets the training rules of the running battle. It shows the battle's
// training settings once its movie has loaded, writes every change at once into the settings and
// into the progress data's battle settings (so later training battles start with the same
// choice), lets the movie show its defaults, and, when the dummy is to be the second player's,
// makes sure a controller is assigned to player 2 before it closes.
#pragma once

#include <cstdint>
#include <string>

#include "battle/hud/pause/pause_menu.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_value.h"
#include "ui/navigation.h"

namespace Prelk::Game::Pause {

inline constexpr const char* kTrainingOptionsMovie = "training_options.gfx";
inline constexpr const char* kTrainingOptionsArchive = "ui\\pause_menu\\training_options.emz";
inline constexpr const char* kLatestTrainingOptionsArchive = "ui\\pause_menu\\training_options_tu1.emz";
inline constexpr const char* kTrainingOptionsTexts = "training_options.m4s";
inline constexpr int32_t kTrainingOptionsLoaderSlot = 2;
inline constexpr uint32_t kTrainingOptionsInputs = 0x10CF;
// The dummy's mode in which the second player's controller drives it, and the modes that
// record the dummy's actions and play them back.
inline constexpr int32_t kDummySecondPlayer = 4;
inline constexpr int32_t kDummyRecord = 5;
inline constexpr int32_t kDummyPlayBack = 6;
// The dummy recording's states the options ask for: a recording, its play-back, and none
// (a request the battle has not taken yet is withdrawn this way).
inline constexpr int32_t kRecordIdle = 0;
inline constexpr int32_t kRecordAsked = 1;
inline constexpr int32_t kPlayBackAsked = 5;
// The dialog that asks player 2 for a controller, and how it opens: no buttons, no backdrop.
inline constexpr const char* kDeviceDialog = "ID_DLG_2500";
inline constexpr uint32_t kDeviceDialogFlags = 0x4004;
// The battle's training source of an online training session.
inline constexpr int32_t kOnlineTrainingSource = 5;

// The settings as the movie shows them, and a movie value as the setting or the word stored.
// Setting 2 with the latest edition off shows values above 2 as 2 and stores 2 as 3.
int32_t ShowRecoverySetting(int32_t setting, bool latest);
int32_t StoreRecoverySetting(int32_t shown, bool latest);
// Settings 6 and 7 hold 0, 5, 7 or 8, shown as 0 to 3 (anything else shows as 0).
int32_t ShowVitalitySetting(int32_t setting);
int32_t StoreVitalitySetting(int32_t shown);

class TrainingOptionsMenu {
public:
    TrainingOptionsMenu() = default;
    ~TrainingOptionsMenu();
    TrainingOptionsMenu(const TrainingOptionsMenu&) = delete;
    TrainingOptionsMenu& operator=(const TrainingOptionsMenu&) = delete;

    void Load();
    // True once the movie reported its load; until then it makes the movie when the archive is
    // in and advances it.
    bool IsReady();
    void Open(int32_t player, PauseMenuObserver* observer);
    void Update(bool hasInput);
    void Draw();
    // The pause closes while the options are shown: a dummy left to the second player's
    // controller frees every controller, so they are assigned anew.
    void Close();
    void Unload();
    // The movie's items (0 to 10: A0-A4, B0-B5).
    void EnableItem(int32_t index, bool enabled);
    void HideItem(int32_t index, bool hidden);

    // A movie made elsewhere (tests, the fuzz target) becomes the menu's, its callbacks
    // registered as IsReady registers them.
    void AdoptMovie(const GFx::MovieHandle& movie);

    // The movie's callbacks; each returns the string the movie gets back.
    const char* OnLoadComplete();
    const char* OnNotifyOptionsA(const GFx::ValueArray& args);
    const char* OnNotifyOptionsB(const GFx::ValueArray& args);
    const char* OnDefault();
    const char* OnCancel(const std::string& button);
    const char* OnEndAction(const std::string& action);

    GFx::MovieHandle* GetMovie() { return &movie_; }
    const FlashResource& GetResource() const { return resource_; }
    const GameEvents::Navigation& GetGuide() const { return guide_; }
    const GameEvents::Navigation& GetDeviceGuide() const { return deviceGuide_; }
    int32_t GetPlayer() const { return player_; }
    int32_t GetSelection() const { return selection_; }
    int32_t GetDeviceDialog() const { return deviceDialog_; }
    int32_t GetDummyMode() const { return dummyMode_; }
    bool IsLoaded() const { return loaded_ != 0; }

private:
    void RegisterCallbacks();
    void Call(const char* name, const GFx::ValueArray& args);
    // Player 2's vibration as the options keep it when the dummy is theirs, else off.
    void SetSecondPlayerVibration();
    void FadeOut();

    GFx::MovieHandle movie_;
    FlashResource resource_;
    int32_t player_ = -1;
    PauseMenuObserver* observer_ = nullptr;
    // What the end of the fade-out reports: 8 back to the main menu, 0 out of the pause.
    int32_t selection_ = -1;
    GameEvents::Navigation guide_;
    GameEvents::Navigation deviceGuide_;
    int32_t deviceDialog_ = 0;
    int32_t loaded_ = 0;
    // The dummy's mode the movie last set while this opening lasts.
    int32_t dummyMode_ = 0;
};

}  // namespace Prelk::Game::Pause

// The main menu's item movie: the mode lists and the settings pages (arcade, versus and its
// three pages, challenge, training, fight requests). The player moves inside the movie; the
// movie reports each choice through its callbacks, which turn it into settings records of the
// progress data and calls on the observer (the main menu). It remembers the cursors of the top
// list and of the versus menu.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scenes/menu/menu_image_archive.h"
#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"

namespace Prelk::Event {
class IEventController;
}

namespace Prelk::Game {

class ProgressData;

// What the item movie tells the main menu.
class MainMenuItemObserver {
public:
    virtual ~MainMenuItemObserver() = default;
    virtual void OnModeSelected(int32_t kind) = 0;
    virtual void OnFightRequestDecided() = 0;
    virtual void StartTraining() = 0;
    virtual void StartVersus() = 0;
    virtual void OnChallengeSelected(int32_t kind) = 0;
    // 2 while the menu takes a choice; the movie hears the pads only then.
    virtual int32_t GetMenuState() = 0;
};

inline constexpr const char* kMainMenuItemArchive = "ui\\main_menu\\item_zn.emz";
inline constexpr const char* kMainMenuLocalizeFolder = "ui\\main_menu\\localize";
inline constexpr uint32_t kMainMenuItemPriority = 0x900000;
// The registration mark the movie shows as "img://ICON_R": the first picture of this archive.
inline constexpr const char* kRegistrationMarkArchive =
    "ui\\common\\registration_symbol\\registration_symbol_m.emz";
inline constexpr const char* kRegistrationMarkName = "img://ICON_R";
inline constexpr int32_t kMainMenuItemLoaderSlot = 5;
// Player 1's directions and the two face buttons reach the movie.
inline constexpr uint32_t kMainMenuItemInputs = 0xCF;

// Lists of the item movie.
enum MainMenuList : int32_t {
    kListTop = 0,
    kListArcade = 1,
    kListVersus = 2,
    kListVersusPvP = 3,
    kListVersusPvC = 4,
    kListVersusCvC = 5,
    kListChallenge = 6,
    kListTraining = 7,
};

// The value tables between the movie's indices and the stored settings. A movie number counts
// by truncation, saturated to the int range; NaN is out of range. Out-of-range rows store the
// middle value; stored values outside the table show as its middle (time: 99 s) row.
int32_t MenuNumberToInt(double number);
int32_t DifficultyFromIndex(int32_t index);
int32_t DifficultyToIndex(int32_t value);
int32_t RoundsFromIndex(int32_t index);
int32_t RoundsToIndex(int32_t value);
// Time in 16.16 seconds: 30, 60, 99 and -2 (no limit).
int32_t TimeFromIndex(int32_t index);
int32_t TimeToIndex(int32_t value);

// What the movie is told of the bonus stages at load: "BONUS_A", "BONUS_B" or "BONUS_NONE" by
// which of the two stages are unlocked, then "BONUS_STAGE_NONE" while the bonus stage switch is
// locked. Null ends the list (at most two).
struct BonusUnlockItems {
    const char* names[2] = {nullptr, nullptr};
};
BonusUnlockItems GetBonusUnlockItems(bool stage1Unlocked, bool stage2Unlocked,
                                     bool switchUnlocked);

// The callbacks the item movie calls, in the order they are registered.
inline constexpr const char* kMainMenuItemCallbacks[] = {
    "EIMainMenuMode",         "EIArcadeSettings",         "EIFightRequestSettings",
    "EIVSMenu",               "EIVSPvPSettings",          "EIVSPvCSettings",
    "EIVSCvCSettings",        "EIChallenge",              "EICancelMainMenuMode",
    "EICancelArcadeSettings", "EICancelTrainingSettings", "EICancelChallenge",
    "EICancelVSMenu",         "EICancelVSPvPSettings",    "EICancelVSPvCSettings",
    "EICancelVSCvCSettings",  "EILoadComplete",           "onEndAction",
    "MainMenuSoundPlay"};

class MainMenuItem {
public:
    MainMenuItem() = default;
    ~MainMenuItem();
    MainMenuItem(const MainMenuItem&) = delete;
    MainMenuItem& operator=(const MainMenuItem&) = delete;

    void Load(MainMenuItemObserver* observer, int32_t layer);
    // Creates the movie once its files are in; ready once the movie reported its load complete.
    bool IsReady();
    void Start(Event::IEventController* controller);
    void RemoveTasks();
    void Unload();
    void OpenList(int32_t list, bool withSound);
    void CloseList(bool withSound);
    void StoreCursor(int32_t list);

    int32_t GetCurrentList() const { return currentList_; }
    bool IsWaiting() const { return waiting_ != 0; }
    bool IsTakingInput() const { return forwarding_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    // Whether a file failed: the menu then never gets its movie.
    bool HasFailed() const { return resource_.HasFailed(); }
    // The registration mark's archive (tests and the fuzz target hand it bytes).
    MenuImageArchive* GetRegistrationMark() { return &mark_; }
    // The pictures the movie was made with: "img://ICON_R", or nothing when the mark failed.
    const GFx::FileTableHandle& GetMarkTable() const { return markTable_; }

    // The callbacks' work, reachable for tests and the fuzz target.
    GFx::Value Dispatch(const char* name, const GFx::ValueArray& args);

private:
    void Update(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);
    void RegisterCallbacks();
    bool CreateMovie();
    void SendSettings();
    void SetNewMarks();
    void WriteArcade(const GFx::ValueArray& args);
    void WriteVersus(int32_t kind, const GFx::ValueArray& args);
    void WriteFightRequest(const GFx::ValueArray& args);
    void Call(const char* name, const GFx::ValueArray& args, GFx::Value* result = nullptr);

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    bool openPending_ = false;
    bool closePending_ = false;
    bool cursorPending_ = false;
    int32_t currentList_ = -1;
    int32_t listToClose_ = -1;
    int32_t cursorList_ = -1;
    GFx::MovieHandle movie_;
    FlashResource resource_;
    MenuImageArchive mark_;
    GFx::FileTableHandle markTable_;
    GFx::LoadOptionsHandle loadOptions_;
    std::shared_ptr<const std::vector<uint8_t>> markBytes_;  // what markTable_ points into
    MainMenuItemObserver* observer_ = nullptr;
    int32_t layer_ = 0;
    int32_t loadComplete_ = 0;
    int32_t waiting_ = 0;
    bool forwarding_ = true;
    bool firstUpdate_ = true;
    bool failureLogged_ = false;
};

}  // namespace Prelk::Game

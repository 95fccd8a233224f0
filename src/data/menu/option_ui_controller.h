// The controller options page: the player picks any listed keyboard or pad and gives each game
// function a key or button, restores a device's defaults, and may leave only with a complete
// layout. It edits the pad system's working list of binding records and hands it over to the
// live list (and the key configuration files) when the page object goes away.
//
// Four hosts make it: the option scene's "CONTROLLER" sub-scene with its working option data and
// player 0, and the pause menus and the character select with no option data and the player who
// opened it (pause mode). Page results: 13 when the page leaves back to its host, 14 when it
// leaves in pause mode with START (the pause menu closes too), 8 when the movie has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/menu/option_ui.h"

namespace Prelk::Game {
class OptionData;
}
namespace Prelk::Pad {
class System;
struct DeviceBindings;
}

namespace Prelk::GameEvents {

// One row of the function list: its text id, the mask keyboards and the battle side of pad
// tables store, the mask of the menu side of pad tables, and whether leaving needs it.
struct ControllerFunction {
    const char* textId;
    uint32_t mask;
    uint32_t menuMask;
    bool required;
};

inline constexpr int32_t kControllerFunctionCount = 17;
inline constexpr int32_t kControllerFunctionCountLatest = 20;
inline constexpr int32_t kControllerRows = 11;
extern const ControllerFunction kControllerFunctions[kControllerFunctionCountLatest];

// Whether a function mask must have a key or button before the page may be left.
bool IsRequiredControllerMask(uint32_t mask);
// The key name id a text id of the key text table shows as: "KEY_" dropped from a longer text.
std::string ControllerKeyName(const char* textId);

class OptionUIController : public IOptionUI {
public:
    enum State : int32_t {
        kStateNew = 0,
        kStateIdle = 1,
        kStateLeaving = 2,
        kStateWaitKey = 3,
        kStateReplace = 4,
        kStateRestore = 5,
        kStateIncomplete = 6,
        kStateWaitDialogs = 7,
    };
    // Page results the hosts read.
    static constexpr int32_t kResultBack = 13;
    static constexpr int32_t kResultLeave = 14;
    static constexpr int32_t kResultClosed = 8;
    // List input rests for this many updates after each cursor move.
    static constexpr int32_t kCursorBlockUpdates = 4;
    static constexpr float kAssignSeconds = 15.0f;

    // With null options the page works on its own copy of the root scene's option data (pause
    // mode).
    OptionUIController(Game::OptionData* options, int32_t player);
    // Hands the working list over to the live list and saves it, when the layout is complete.
    ~OptionUIController() override;

    bool CreateMovies(const GFx::FileTableHandle& files,
                      const GFx::TranslationHandle& texts) override;
    // 1 once the movie file is there, or when it failed to come: a page without its movie can
    // still be left with the cancel and start buttons, so it never traps the player in a host.
    int CreateMovie() override;
    void Start() override;
    void Update() override;
    void Draw(int32_t layer) override;
    void PostUpdate() override;
    void UnloadResources() override;

    // The guide bar's movie and icons (the root scene's); without it the bar stays empty.
    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    // A movie made elsewhere (tests and the fuzz target).
    void AdoptMovie(GFx::MovieHandle movie) { movie_ = std::move(movie); }
    // What a callback of the movie answers ("CONTROLLER_SETTING").
    GFx::Value Dispatch(const std::string& name, const GFx::ValueArray& args);

    // Set by the training pause menu while an online training session runs.
    void SetOnlineSession(bool on) { onlineSession_ = on; }
    bool IsOnlineSession() const { return onlineSession_; }

    int32_t GetState() const { return state_; }
    int32_t GetPlayer() const { return player_; }
    // The host's option data; null in pause mode.
    Game::OptionData* GetOptions() const { return ownData_ != 0 ? options_ : nullptr; }
    Game::OptionData* GetWorkingOptions() const { return options_; }
    int32_t GetCursor() const { return cursor_; }
    int32_t GetListPage() const { return listPage_; }
    int32_t GetDevice() const { return device_; }
    int32_t GetDeviceCount() const { return deviceCount_; }
    int32_t GetFunctionCount() const { return functionCount_; }
    float GetTimeLeft() const { return timeLeft_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetBar() { return bar_.get(); }
    // The completeness test of the working list (no dialog).
    bool IsLayoutComplete() const;
    // The process-wide block counter (tests reset it).
    static int32_t GetCursorBlock();
    static void ResetCursorBlock();

private:
    struct Pending {
        int32_t record = -1;
        int32_t kind = 0;
        uint32_t function = 0;  // index for keyboards, mask for pads
        uint32_t menuMask = 0;
        uint32_t code = 0;      // key code or button number
        uint32_t mask = 0;
    };

    Pad::System* Pads() const;
    Pad::DeviceBindings* Working(int32_t record) const;
    // The shown device's record, or -1 when it has none the page may edit.
    int32_t EditableRecord(int32_t* kind) const;
    void RefreshList();
    void IdleStep();
    void WaitKeyStep();
    void ReplaceStep();
    void RestoreStep();
    void IncompleteStep();
    void WaitDialogsStep();
    void LeavingStep();
    bool CheckLayout(bool withDialog);
    bool NewerDialogShown(int32_t since) const;
    void KeyboardKey(int32_t record, int32_t key);
    void PadButton(int32_t record, int32_t kind, uint32_t bits);
    bool AssignPad(int32_t record, int32_t kind, uint32_t mask, uint32_t menuMask, int32_t bit,
                   bool force);
    void AssignKeyboard(int32_t record, int32_t function, uint32_t key);
    void AskReplace(const Pending& pending);
    void FinishAssignment();
    void CloseDialog(int32_t* handle);
    GFx::Value OnSetting(const GFx::ValueArray& args);
    bool MovieAnswer(const char* function, bool fallback);
    void Leave(int32_t result);

    int32_t state_ = kStateNew;
    int32_t ownData_ = 0;
    Game::OptionData* options_ = nullptr;
    std::unique_ptr<Game::OptionData> ownOptions_;
    GFx::MovieHandle movie_;
    int32_t player0Device_ = -2;
    std::unique_ptr<Navigation> bar_;
    int32_t player_ = 0;
    int32_t listPage_ = 0;
    int32_t cursor_ = 0;
    int32_t device_ = 0;
    int32_t deviceCount_ = 1;
    int32_t assignDialog_ = 0;
    int32_t replaceDialog_ = 0;
    int32_t incompleteDialog_ = 0;
    int32_t restoreDialog_ = 0;
    Pending pending_;
    float timeLimit_ = kAssignSeconds;
    float timeLeft_ = 0.0f;
    int32_t functionCount_ = kControllerFunctionCount;
    bool onlineSession_ = false;
    // Set when the player pressed cancel while the page has no movie (the movie would have
    // gone inactive).
    bool cancelled_ = false;
    NavigationResource* guideResource_ = nullptr;
};

}  // namespace Prelk::GameEvents

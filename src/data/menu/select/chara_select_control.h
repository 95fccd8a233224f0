// The character-select screen's control as the mode scenes drive it: the interface every scene
// holds, its one implementation, and the factory. The control loads the screen's movies, opens
// the fighter grid and, per player, the windows that follow a decided fighter in a fixed order
// (costume and colour, super move or its remote stand-in, handicap), tells the listeners each
// decision, runs the countdown, the leave dialog and the key-configuration page, and reports the
// screen's end through its state. The choices end up in the scene's selection record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/menu/select/movie_window.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game::Menu {
class SoundPlayer;
class ICharacter;
}  // namespace Prelk::Game::Menu

namespace Prelk::Eva {
class EmFileRequest;
}

namespace Prelk::GameEvents {
class OptionUIController;
}

namespace Prelk::GameEvents::CharaSelect {

class IControlListener;

class Control {
public:
    virtual ~Control() = default;
    virtual void Delete() = 0;
    virtual void Initialize(bool editionSelectable) = 0;
    virtual bool IsReady() = 0;
    virtual void Start() = 0;
    virtual void CloseUpdateInfo() = 0;
    virtual void Stop() = 0;
    virtual void Update() = 0;
    virtual void Render() = 0;
    virtual void PostUpdate() = 0;
    virtual int32_t GetState() = 0;
    // The choices of a side driven from elsewhere (the online character select feeds them).
    virtual void SelectRemoteFighter(int32_t player, const char* code) = 0;
    virtual void DecideRemoteFighter(int32_t player) = 0;
    virtual void SelectRemoteSuperMove(int32_t player, int32_t superMove) = 0;
    virtual void DecideRemoteSuperMove(int32_t player) = 0;
    // False for null and for a listener already listening.
    virtual bool AddListener(IControlListener* listener) = 0;
    virtual void RemoveListener(IControlListener* listener) = 0;
    virtual void SetPlayersActive(bool active) = 0;
    // Only an active side's window results are taken (a side that has not joined yet is not).
    virtual void SetPlayerActive(int32_t player, bool active) = 0;
    virtual bool IsPlayerActive(int32_t player) const = 0;
};

// The step kinds a player goes through after deciding a fighter, by step index.
enum class Step : int32_t {
    kCustom,
    kCommit,
    kSuperMove,
    kDummy,
    kSuperMoveNotice,
    kHandicap,
    kEnd,
};

class ControlDLC4 final : public Control {
public:
    static constexpr float kCountdownSeconds = 30.0f;
    static constexpr float kSuperMoveSeconds = 11.0f;
    // The key-configuration page closes by itself this close to the countdown's end.
    static constexpr float kPageClosingSeconds = 2.0f;
    static constexpr int32_t kPageIdle = -1;

    ControlDLC4(SelectInfo* info, Game::Menu::SoundPlayer* sound, Game::Menu::ICharacter* portraits);
    ~ControlDLC4() override;
    ControlDLC4(const ControlDLC4&) = delete;
    ControlDLC4& operator=(const ControlDLC4&) = delete;

    void Delete() override { delete this; }
    void Initialize(bool editionSelectable) override;
    bool IsReady() override;
    void Start() override;
    void CloseUpdateInfo() override;
    void Stop() override;
    void Update() override;
    void Render() override;
    void PostUpdate() override;
    int32_t GetState() override { return state_; }
    void SelectRemoteFighter(int32_t player, const char* code) override;
    void DecideRemoteFighter(int32_t player) override;
    void SelectRemoteSuperMove(int32_t player, int32_t superMove) override;
    void DecideRemoteSuperMove(int32_t player) override;
    bool AddListener(IControlListener* listener) override;
    void RemoveListener(IControlListener* listener) override;
    void SetPlayersActive(bool active) override;
    void SetPlayerActive(int32_t player, bool active) override;
    bool IsPlayerActive(int32_t player) const override;

    // The pad (0 or 1) a side is chosen with, -1 for a side driven remotely.
    int32_t SideController(int32_t side) const;
    // Tests and the fuzz target give the screen's movies as a table, before Initialize: nothing
    // is then loaded.
    void AdoptFiles(const GFx::FileTableHandle& files) { adopted_ = files; }

    // ---- inspection ----
    const GFx::MovieHandle& GetBackground() const { return background_; }
    IMovieWindow* GetSelector() const { return selector_.get(); }
    IMovieWindow* GetCustomWindow(int32_t side) const { return custom_[side & 1].get(); }
    IMovieWindow* GetSuperMoveWindow(int32_t side) const { return superMove_[side & 1].get(); }
    IMovieWindow* GetHandicapWindow(int32_t side) const { return handicap_[side & 1].get(); }
    IMovieWindow* GetDummyWindow(int32_t side) const { return dummy_[side & 1].get(); }
    IMovieWindow* GetCurrentWindow(int32_t side) const { return current_[side & 1]; }
    int32_t GetStepIndex(int32_t side) const { return step_[side & 1]; }
    bool IsCommitted(int32_t side) const { return committed_[side & 1]; }
    float GetCountdown() const { return countdown_; }
    int32_t GetPageState() const { return pageState_; }
    int32_t GetPagePlayer() const { return pagePlayer_; }
    const OptionUIController* GetPage() const { return page_.get(); }
    int32_t GetLeaveDialog() const { return dialog_; }
    int32_t GetLeaveDialogPlayer() const { return dialogPlayer_; }
    size_t GetListenerCount() const { return listeners_.size(); }
    bool IsPreloading() const { return preload_ != nullptr; }
    const Game::CharaCustomData& GetWorkingCopy(int32_t side, int32_t fighter) const {
        return working_[side & 1][fighter];
    }
    const Game::FlashResource& GetResource() const { return resource_; }

private:
    bool IsLocal(int32_t side) const { return !IsRemote(info_->flags, side); }
    // The windows in field order: the selector, then per kind both players'.
    std::vector<IMovieWindow*> Windows() const;
    // The selector first, then each player's current window.
    void Broadcast(int32_t command, const GFx::ValueArray& args);
    void SendToSelector(int32_t command, int32_t player);
    IMovieWindow* NextWindow(int32_t side);
    void OpenWindow(IMovieWindow* window);
    void HandleSelectorResult();
    void HandleWindowResult(int32_t side);
    void OpenLeaveDialog(int32_t side);
    void StepCountdown();
    void StepPage();
    void Freeze(bool frozen);
    void NotifyCommit(int32_t side);
    void NotifySuperMove(int32_t side);
    void CreateWindows();
    bool CreateBackground();
    void Fail(const char* what);
    // The remembered choices of the side's fighter: into the record (apply), back into the
    // working copy (capture), and the working copy into the record's list (store).
    void Apply(int32_t side);
    void Capture(int32_t side);
    void Store(int32_t side);

    WindowContext context_;
    SelectInfo* info_;
    MovieWindowSoundManager sound_;
    Game::Menu::ICharacter* portraits_;
    int32_t state_ = kStateLoading;
    GFx::MovieHandle background_;
    std::unique_ptr<IMovieWindow> selector_;
    std::unique_ptr<IMovieWindow> custom_[2];
    std::unique_ptr<IMovieWindow> superMove_[2];
    std::unique_ptr<IMovieWindow> handicap_[2];
    std::unique_ptr<IMovieWindow> dummy_[2];
    IMovieWindow* current_[2] = {nullptr, nullptr};
    int32_t step_[2] = {0, 0};
    bool decided_[2] = {false, false};
    bool committed_[2] = {false, false};
    Game::FlashResource resource_;
    bool active_[2] = {true, true};
    std::vector<IControlListener*> listeners_;
    int32_t dialog_ = 0;
    int32_t dialogPlayer_ = -1;
    bool editionSelectable_ = false;
    float countdown_ = kCountdownSeconds;
    int32_t pageState_ = kPageIdle;
    int32_t pagePlayer_ = -1;
    std::unique_ptr<OptionUIController> page_;
    Game::CharaCustomData working_[2][Game::CharaCustomDataList::kFighters];
    Eva::EmFileRequest* preload_ = nullptr;
    bool failureLogged_ = false;
    GFx::FileTableHandle adopted_;
};

// The portrait of a fighter code: the random portrait for "RND" and "RN2".
int32_t PortraitOfCode(const char* code);

// Fills an empty fighter code with the side's default ("MAV" for player 0, "DEQ" for player 1)
// and makes the control; the caller deletes it with Delete. The sound player is required.
Control* CreateControl(SelectInfo* info, Game::Menu::SoundPlayer* sound,
                       Game::Menu::ICharacter* portraits);

}  // namespace Prelk::GameEvents::CharaSelect

// The arcade mode, the scene around one arcade game, and its own records: each side's player
// entry, the mode status that runs the continue countdown and the game over, and the status
// display that calls for a second player and shows the countdown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/em_task.h"
#include "online/online_services.h"
#include "scene/event_base.h"
#include "scenes/offline/arcade_route.h"
#include "scenes/offline/arcade_status.h"
#include "scenes/offline/intrusion_notifier.h"

namespace Prelk::Pad {
class ISystem;
}
namespace Prelk::Eva {
class EmFileRequest;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::GameEvents::Arcade {

// One side of the arcade game.
struct PlayerEntry {
    PlayerEntry();
    PlayerEntry(const PlayerEntry&) = delete;
    PlayerEntry& operator=(const PlayerEntry&) = delete;
    // Back to a new entry: counters 0, the default selection, no run, not entered.
    void Reset();

    int32_t carry0 = 0;  // carried into and out of every battle; 0 after a continue
    int32_t carry1 = 0;  // carried likewise; the continue count after a continue
    int32_t continues = 0;
    int8_t selection[8] = {};  // byte 0 the fighter, then costume, colour and the other choices
    int8_t selectionExtra = 0;
    std::unique_ptr<RunState> run;
    int32_t entered = 0;  // 1 while a human plays the side
};

inline constexpr int32_t kStateNotInGame = 0;
inline constexpr int32_t kStatePlaying = 1;
inline constexpr int32_t kStateContinue = 2;
inline constexpr int32_t kStateGameOver = 3;
inline constexpr int32_t kStateOut = 4;

inline constexpr int32_t kContinueCounting = 0;
inline constexpr int32_t kContinueAccepted = 1;
inline constexpr int32_t kContinueDeclined = 2;

inline constexpr int32_t kContinueFrames = 600;
inline constexpr int32_t kGameOverFrames = 240;
// The start button continues; any of the other buttons hurries the countdown.
inline constexpr uint32_t kContinueButton = 0x1000;
inline constexpr uint32_t kHurryButtons = 0xff0;

// Operations for a side other than 0 or 1 do nothing and answer 0.
class ModeStatus final : public Game::ModeStatus {
public:
    // Whether a dialog waits for the player's answer (countdowns stand still meanwhile).
    using DialogWaitQuery = std::function<bool()>;
    // Null pads: the process-wide pad system; an empty query asks the root scene's dialogs.
    explicit ModeStatus(Pad::ISystem* pads = nullptr, DialogWaitQuery dialogWaiting = {});

    void Update() override;
    void SetPaused(int32_t value) override { locked_ = value; }
    int32_t IsPlaying(int32_t side) override;
    void SetSideActive(int32_t side, int32_t value) override;
    void SetEntryAllowedExcept(int32_t side, int32_t value) override;
    void SetEntryAllowedAll(int32_t value) override;
    int32_t CanEnter(int32_t side) override;
    void SetPlaying(int32_t side) override;
    void OnSideDefeated(int32_t side) override;
    void OnContinueAccepted(int32_t side) override { SetPlaying(side); }
    void OnSideOut(int32_t side) override;
    void OnGameOver(int32_t side) override;
    void OnRematch() override {}
    void OnMatchDecided(int32_t, int32_t, int32_t) override {}
    int32_t IsLocked() override { return locked_; }
    int32_t GetContinueState(int32_t side) override;
    int32_t GetContinueAnswer(int32_t side) override;
    int32_t GetContinueTime(int32_t side) override;

    int32_t GetGameOverTimer(int32_t side) const;
    int32_t IsEntryAllowed(int32_t side) const;

private:
    struct Side {
        int32_t state = kStateNotInGame;
        int32_t continueResult = kContinueCounting;
        int32_t continueCountdown = 0;
        int32_t gameOverTimer = 0;
        int32_t entryAllowed = 0;
    };
    static bool Valid(int32_t side) { return side == 0 || side == 1; }
    void ChangeState(Side& side, int32_t state);
    void CountdownStep(int32_t side);
    bool DialogWaiting() const;
    Pad::ISystem* Pads() const;

    Pad::ISystem* pads_;
    DialogWaitQuery dialogWaiting_;
    int32_t locked_ = 0;
    Side sides_[2];
};

// What the mode does to its entries when the mode status moves on: a side entering the
// countdown stops being played, a side entering game over starts afresh (player 1's device goes
// back to the pool unless the run was won), and an accepted continue counts. The last seen
// states and results are kept here.
class EntryFollower {
public:
    // Takes the current states and results as seen.
    void Record(Game::ModeStatus& status);
    // Null pads: the process-wide pad system.
    void Follow(Game::ModeStatus& status, PlayerEntry (&entries)[2], Pad::ISystem* pads = nullptr);

private:
    int32_t lastState_[2] = {};
    int32_t lastResult_[2] = {};
};

// The status texture's rows: the five display states, then the digits 0 to 9.
inline constexpr int32_t kStatusRows = 15;
inline constexpr int32_t kStatusDigitRow = 5;
inline constexpr int32_t kStatusDisplayWait = 0;
inline constexpr int32_t kStatusDisplayContinue = 3;
inline constexpr int32_t kStatusDisplayGameOver = 4;
inline constexpr int32_t kStatusBlinkFrames = 60;

// "ui\arcade_status\<code>\arcade_status.tex.emz".
std::string StatusTexturePath(const char* language);

// The call for a second player, the continue countdown and game over above each side of the
// screen.
class StatusDisplay {
public:
    // One piece the display draws: a screen rectangle of the 1280 by 720 screen, the texture
    // row shown in it and its colour.
    struct Quad {
        float left, top, right, bottom;
        float v0, v1;
        uint32_t colour;
    };

    StatusDisplay() = default;
    ~StatusDisplay();
    StatusDisplay(const StatusDisplay&) = delete;
    StatusDisplay& operator=(const StatusDisplay&) = delete;

    // Asks for the texture of the language (any earlier request is dropped).
    void RequestTexture(const char* language);
    // True once the texture is made, or when there is nothing to wait for (no request, or one
    // that failed: the display then draws nothing).
    bool IsTextureReady();
    void ReleaseTexture();
    Eva::EmTextureList* GetTextures() const { return textures_; }

    void On(Game::ModeStatus* status, float offsetX, float offsetY);
    void Off();
    bool IsOn() const { return on_ != 0; }

    // Once a frame while on; `battleEnding` shows the waiting row where a side may not enter.
    void Update(bool battleEnding);
    // What Draw shows, in order; the count.
    int32_t CollectQuads(Quad (&out)[4]) const;
    void Draw() const;

    int32_t GetDisplayState(int32_t side) const { return sides_[side & 1].displayState; }
    int32_t GetBlinkCounter(int32_t side) const { return sides_[side & 1].blinkCounter; }
    int32_t GetDigit(int32_t side) const { return sides_[side & 1].digit; }

private:
    struct Side {
        int32_t displayState = -1;
        int32_t blinkCounter = 0;
        int32_t digit = -1;
    };

    Eva::EmFileRequest* request_ = nullptr;
    Eva::EmTextureList* textures_ = nullptr;
    Game::ModeStatus* status_ = nullptr;
    Side sides_[2];
    int32_t on_ = 0;
    float offsetX_ = 0.0f;
    float offsetY_ = 0.0f;
};

}  // namespace Prelk::GameEvents::Arcade

namespace Prelk::GameEvents {

class IMatchmakingHost;

extern const char kArcadeModeFlowTable[];

// The task groups of the arcade's select, versus and battle phases: a challenger stops all
// three.
inline constexpr uint32_t kArcadeSelectGroup = 1;
inline constexpr uint32_t kArcadeVersusGroup = 2;
inline constexpr uint32_t kArcadeBattleGroup = 4;
inline constexpr uint32_t kArcadeChallengerGroups = 7;
// The platform presence of the arcade (kind 0).
inline constexpr int32_t kArcadePresence = 2;
// Offered while fight requests are on and the player went offline.
inline constexpr const char* kArcadeFightRequestRefusal = "ID_DLG_FIGHT_REQUEST_DISABLED";
inline constexpr uint32_t kArcadeRefusalFlags = 0x1002;

// The creators of the run's own scenes, the pre-battle and the battle.
struct ArcadeRunScenes {
    Event::EventCreator preBattle = nullptr;
    Event::EventCreator battle = nullptr;
};

// One arcade game: a child controller runs the pre-battle and battle scenes of the run, the
// ending scenes and, with fight requests on, the online match a remote challenger leads into.
// The mode holds both sides' entries, the mode status the battles consult for continues and
// game over, the status display and the challenger notice; every frame it asks the intrusion
// detector whether a second player broke in.
class ArcadeMode final : public Event::EventBaseWithEC, public Comsys::IOnlineStateListener {
public:
    explicit ArcadeMode(const Event::EventCreateParam* param);
    ~ArcadeMode() override;

    void Initialize() override;
    // Once the notice can play (or never will) and the status texture is made (or failed).
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;
    // The child controller's signal ends the mode (exit 0 of the root flow).
    int OnNotify(int32_t code, const char* eventName, const char* controllerName, intptr_t word1,
                 intptr_t word2) override;

    // With fight requests on, going offline refuses them with a dialog.
    void OnOnline() override {}
    void OnOffline() override;
    void OnStateChanged(int32_t) override {}

    // The entry of side 0 or 1; null for any other side.
    Arcade::PlayerEntry* GetPlayerEntry(int32_t side);
    Arcade::PlayerEntry (&GetPlayerEntries())[2] { return entries_; }
    Arcade::ModeStatus& GetModeStatus() { return status_; }
    Arcade::StatusDisplay& GetStatusDisplay() { return display_; }
    Arcade::IntrusionNotifier& GetNotifier() { return notifier_; }
    // The online variant runs (fight requests were on at Initialize).
    bool IsOnline() const { return online_; }
    // The challenger notice plays.
    bool IsShowingNotice() const { return showingNotice_; }
    // The refusal dialog waits for its answer.
    bool IsRefusing() const { return refusalDialog_ != 0; }

    // The mode that runs, null when none (the harness reads it).
    static ArcadeMode* GetActive();
    // The mode that owns a scene of its controllers (the battle: depth 1).
    static ArcadeMode* FromScene(const Event::EventBase* scene, int depth);
    // The run's scenes the mode registers; null restores the game's.
    static void SetRunScenes(const ArcadeRunScenes* scenes);
    // Where the mode reads the fight-request settings and sets the network icon; null restores
    // the game's.
    static void SetMatchmakingHost(IMatchmakingHost* host);

private:
    using Hook = void (ArcadeMode::*)();

    void PrepareOffline();
    void PrepareOnline();
    void BeginOffline();
    void BeginOnline();
    void CheckOffline();
    void CheckOnline();
    void EndOnline();
    void RunHook(int32_t index);

    void UpdateStep(Eva::EmTaskHandle* handle);
    void NoticeStep(Eva::EmTaskHandle* handle);
    void RenderStep(Eva::EmTaskHandle* handle);
    void RefusalWait(Eva::EmTaskHandle* handle);
    // Stops what runs down the chain and asks for the scene (not yet committed).
    bool HoldChainFor(const char* scene);
    // The scene asked for takes over.
    void CommitChange();
    IMatchmakingHost* Host() const;
    int32_t FightRequestMode() const;

    Hook hooks_[4] = {};
    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    Arcade::PlayerEntry entries_[2];
    Arcade::ModeStatus status_;
    Arcade::EntryFollower follower_;
    Arcade::StatusDisplay display_;
    Arcade::IntrusionNotifier notifier_;
    int32_t refusalDialog_ = 0;
    bool online_ = false;
    bool listening_ = false;
    bool showingNotice_ = false;
    bool markChallenge_ = false;
    bool exiting_ = false;
};

}  // namespace Prelk::GameEvents

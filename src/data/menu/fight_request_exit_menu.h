// The small menus the online scenes of a fight request show after a match and in its lobbies:
// where the player goes next (the lobby, arcade, training or the main menu). The menu movie of
// each kind reports the item chosen; leaving for the main menu (and, from a lobby, for arcade or
// training) is confirmed on the root scene's dialog service first. The tournament's variant
// reports its choice to a listener instead of returning it.
#pragma once

#include <cstdint>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"

namespace Prelk::Game::Menu {

inline constexpr const char* kFightRequestExitArchive =
    "ui\\network_mode\\fight_request_exit_menu.emz";
inline constexpr const char* kFightRequestExitTexts = "ui\\network_mode\\localize";
inline constexpr const char* kFightRequestExitTextFile = "fight_request_exit_menu.m4s";
// The movie of each kind: 0 after a battle, 1 in a lobby, 2 and 3 their training variants.
inline constexpr const char* kFightRequestExitMovies[4] = {
    "battle_exit_menu.gfx", "lobby_exit_menu.gfx", "battle_exit_menu_training.gfx",
    "lobby_exit_menu_training.gfx"};
inline constexpr const char* kTournamentExitArchive =
    "01_tournament/ui\\network_mode\\tournament_fight_request_exit_menu.emz";
inline constexpr const char* kTournamentExitTexts = "01_tournament/ui\\network_mode\\localize";
inline constexpr const char* kTournamentExitTextFile = "tournament_fight_request_exit_menu.m4s";
inline constexpr const char* kTournamentExitMovies[2] = {"battle_exit_menu.gfx",
                                                         "chart_exit_menu.gfx"};

// The results: where the player goes.
inline constexpr int32_t kExitNone = -1;
inline constexpr int32_t kExitLobby = 0;
inline constexpr int32_t kExitArcade = 1;
inline constexpr int32_t kExitMainMenu = 2;
inline constexpr int32_t kExitTraining = 3;
// The confirmation dialogs: their flags and texts, and the sounds of the choices.
inline constexpr uint32_t kExitDialogFlags = 0x9001;
inline constexpr const char* kExitModeDialog = "ID_DLG_1218";
inline constexpr int32_t kExitAskSe = 20;
inline constexpr int32_t kExitGoSe = 2;
inline constexpr int32_t kExitCancelSe = 22;
// The pads' inputs the menus take.
inline constexpr uint32_t kExitMenuInputs = 195;

// Where both menus play their sound effects (cues of the game sheet, player 0); null restores
// the game's sound manager.
using ExitMenuSound = void (*)(int32_t cue);
void SetExitMenuSound(ExitMenuSound sound);

class FightRequestExitMenu {
public:
    FightRequestExitMenu() = default;
    ~FightRequestExitMenu();
    FightRequestExitMenu(const FightRequestExitMenu&) = delete;
    FightRequestExitMenu& operator=(const FightRequestExitMenu&) = delete;

    // A kind outside 0..3 is taken as 0.
    void Load(int32_t kind);
    // Polled: steps the load until the movie has reported its load.
    bool IsReady();
    void Open();
    void Close();
    void Reset();
    void ClearResult();
    void SetEnable(bool enabled);
    // Every frame: the player's input, the movie, an open dialog's answer; the result.
    int32_t Update();
    // The movie and the resource go; an open dialog is closed.
    void Unload();

    int32_t GetKind() const { return kind_; }
    int32_t GetResult() const { return result_; }
    int32_t GetPending() const { return pending_; }
    bool IsShown() const { return shown_; }
    bool IsLoaded() const { return loaded_; }
    int32_t GetDialog() const { return dialog_; }
    GFx::MovieHandle& GetMovie() { return movie_; }

    // The movie's callbacks (their arguments as the movie passed them); each answers 1.
    double OnEnter(const GFx::ValueArray& args);
    double OnCancel(const GFx::ValueArray& args);
    double OnLoadComplete(const GFx::ValueArray& args);

private:
    void Choose(int32_t result, int32_t se);
    void Ask(int32_t pending, const char* textId);
    void CloseDialog();

    GFx::MovieHandle movie_;
    Game::FlashResource resource_;
    int32_t result_ = kExitNone;
    int32_t pending_ = kExitNone;
    bool shown_ = false;
    bool loaded_ = false;
    int32_t kind_ = 0;
    int32_t dialog_ = 0;
};

class TournamentFightRequestExitMenu {
public:
    class IListener {
    public:
        // 0 continue, 1 arcade, 2 the main menu.
        virtual void OnSelect(int32_t choice) = 0;
        virtual ~IListener() = default;
    };

    TournamentFightRequestExitMenu() = default;
    ~TournamentFightRequestExitMenu();
    TournamentFightRequestExitMenu(const TournamentFightRequestExitMenu&) = delete;
    TournamentFightRequestExitMenu& operator=(const TournamentFightRequestExitMenu&) = delete;

    // A kind outside 0..1 is taken as 0.
    void Load(int32_t kind);
    bool IsReady();
    void RequestShow();
    void RequestHide();
    void Update();
    void Unload();
    // Not owned; null: no one is told.
    void SetListener(IListener* listener) { listener_ = listener; }

    int32_t GetKind() const { return kind_; }
    bool IsShown() const { return shown_; }
    bool IsLoaded() const { return loaded_; }
    int32_t GetRequested() const { return requested_; }
    GFx::MovieHandle& GetMovie() { return movie_; }

    double OnEnter(const GFx::ValueArray& args);
    double OnCancel(const GFx::ValueArray& args);
    double OnLoadComplete(const GFx::ValueArray& args);

private:
    void Select(int32_t choice, int32_t se);

    GFx::MovieHandle movie_;
    Game::FlashResource resource_;
    bool shown_ = false;
    bool loaded_ = false;
    int32_t kind_ = 0;
    int32_t requested_ = -1;  // -1 none, 0 show, 1 hide
    IListener* listener_ = nullptr;
};

}  // namespace Prelk::Game::Menu

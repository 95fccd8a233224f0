// The player data scene's windows. Each part of the screen is one small movie of the scene's
// movie file behind the same interface: it makes its movie and sends its first data, draws and
// advances it, forwards the pad when asked, and turns the movie's callbacks into a result code
// the scene reads once a frame (callbacks only record; the scene acts).
#pragma once

#include <cstdint>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_value.h"

namespace Prelk::GameEvents {

class SimpleCharaSelectWindow;

// The results a window reports (and the scene's state machine acts on).
enum PlayerDataResult : int32_t {
    kPdNothing = 0,
    kPdExit = 1,             // the menu's "EXIT_PLAYER_DATA"
    kPdBack = 2,             // a record page's "GOTO_MENU"; the select cancelled
    kPdPlayerRecord = 3,     // the menu's "GOTO_PLAYER_RECORD"
    kPdNextPlayerWnd = 4,    // the player record's next or previous window
    kPdCharacterSelect = 5,  // the menu's "GOTO_CHARACTER_SELECT"
    kPdFighterChosen = 6,    // the select decided
    kPdNextCharaWnd = 7,     // the character record's next or previous window
    kPdNextChara = 8,        // the character record's next or previous fighter
    kPdReplayChannel = 9,    // the menu's "GOTO_REPLAY_CHANNEL"
    kPdBattleLog = 10,       // the menu's "GOTO_LOCAL_BATTLE_LOG"
    kPdFinished = 12,        // the window's closing has ended
};

inline constexpr int32_t kPdNoMovie = -1;
inline constexpr int32_t kPdLayer = 16;
inline constexpr int32_t kPdBackgroundLayer = 1;
inline constexpr const char* kPdMenuId = "ID_MENU";
inline constexpr const char* kPdRecordId = "ID_SCR_WND";
// Pad buttons each window lets reach its movie.
inline constexpr uint32_t kPdMenuInputs = 0xC3;
inline constexpr uint32_t kPdPlayerRecordInputs = 0xCF;
inline constexpr uint32_t kPdCharacterRecordInputs = 0x5CF;

// How a page opens: which record (0 the player's, 1 a fighter's), its window 0..2, the fighter
// by roster display position, the direction its animation plays (0 or 1) and where the record
// movie is scrolled.
struct PlayerDataPageParam {
    int32_t kind = 0;
    int32_t window = 0;
    int32_t sortKey = 0;
    int32_t direction = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
};
static_assert(sizeof(PlayerDataPageParam) == 24, "six words");

// What the scene tells a window: nothing, a text (an action name) or a number.
struct PlayerDataSignal {
    enum Kind : int32_t { kNone, kText, kValue };
    static PlayerDataSignal None() { return {}; }
    static PlayerDataSignal Text(const char* text) { return {kText, text, 0}; }
    static PlayerDataSignal Value(int32_t value) { return {kValue, nullptr, value}; }
    Kind kind = kNone;
    const char* text = nullptr;
    int32_t value = 0;
};

// Where the windows' movies come from: by default the owner's movie file; tests and the fuzz
// target install their own maker (null restores the default).
using PlayerDataMovieMaker = GFx::MovieHandle (*)(const char* movie);
void SetPlayerDataMovieMaker(PlayerDataMovieMaker maker);

// The player data menu's cursor memory: the item index and the eight words after it.
int32_t GetPlayerDataMenuCursor();
void StorePlayerDataMenuCursor(int32_t index);

class IPlayerDataUI {
public:
    IPlayerDataUI() = default;
    virtual ~IPlayerDataUI() = default;
    IPlayerDataUI(const IPlayerDataUI&) = delete;
    IPlayerDataUI& operator=(const IPlayerDataUI&) = delete;

    // Makes the movie (null: no page parameters).
    virtual void Create(const PlayerDataPageParam* param) = 0;
    virtual void Draw() = 0;
    // The result of the frame (kPdNoMovie without a movie), cleared.
    virtual int32_t Update() = 0;
    virtual void Release() = 0;
    // The fighter-select's choice; -1 for the other windows.
    virtual int32_t GetSelection() const { return -1; }
    // The page shown by a record window; null for the others.
    virtual const PlayerDataPageParam* GetPageParam() const { return nullptr; }
    virtual void Signal(const PlayerDataSignal& /*signal*/) {}
    virtual bool HasMovie() const = 0;

    int32_t TakeResult() {
        const int32_t result = result_;
        result_ = kPdNothing;
        return result;
    }
    int32_t PeekResult() const { return result_; }

protected:
    int32_t result_ = kPdNothing;
};

// What the windows on one movie share: the owner, the movie and its making.
class PlayerDataMovieWindow : public IPlayerDataUI {
public:
    PlayerDataMovieWindow(Game::FlashResource* owner, const char* movieName)
        : owner_(owner), movieName_(movieName) {}
    ~PlayerDataMovieWindow() override { movie_.Reset(); }

    void Create(const PlayerDataPageParam* param) override;
    void Draw() override;
    int32_t Update() override;
    void Release() override;
    bool HasMovie() const override { return movie_.IsValid(); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    const char* GetMovieName() const { return movieName_; }

protected:
    // The first calls once the movie is valid.
    virtual void SendInitial(const PlayerDataPageParam* /*param*/) {}
    void Call(const char* function, const GFx::ValueArray& args);
    // "SetInitialAction" with "BACK_IN" (direction 0) or "BACK_IN_REVERSE".
    void SendInitialAction(int32_t direction);

    Game::FlashResource* owner_;
    const char* movieName_;
    GFx::MovieHandle movie_;
};

class PlayerDataUIMenu final : public PlayerDataMovieWindow {
public:
    explicit PlayerDataUIMenu(Game::FlashResource* owner)
        : PlayerDataMovieWindow(owner, "menu.gfx") {}
    int32_t Update() override;
    // Stores the movie's item ("GetIndex") in the cursor memory.
    void Signal(const PlayerDataSignal& signal) override;
    virtual void RegisterCallbacks();
    virtual GFx::Value OnCallback(const GFx::ValueArray& args);

private:
    void SendInitial(const PlayerDataPageParam* param) override;
};

class PlayerDataUIPageTitle final : public PlayerDataMovieWindow {
public:
    explicit PlayerDataUIPageTitle(Game::FlashResource* owner)
        : PlayerDataMovieWindow(owner, "player_data_title_font.gfx") {}
    // With no argument the caption fades out.
    void Signal(const PlayerDataSignal& signal) override;

private:
    void SendInitial(const PlayerDataPageParam* param) override;
};

// Record windows' captions, fighter pictures and replay icons play their closing with
// "DoFinalAction"(text).
class PlayerDataFinalActionWindow : public PlayerDataMovieWindow {
public:
    using PlayerDataMovieWindow::PlayerDataMovieWindow;
    void Signal(const PlayerDataSignal& signal) override;
};

class PlayerDataUIWndTitle final : public PlayerDataFinalActionWindow {
public:
    explicit PlayerDataUIWndTitle(Game::FlashResource* owner)
        : PlayerDataFinalActionWindow(owner, "wnd_title.gfx") {}
    // The caption's text id of a record kind's window; null outside.
    static const char* TitleId(int32_t kind, int32_t window);

private:
    void SendInitial(const PlayerDataPageParam* param) override;
};

class PlayerDataUICharaImage final : public PlayerDataFinalActionWindow {
public:
    explicit PlayerDataUICharaImage(Game::FlashResource* owner)
        : PlayerDataFinalActionWindow(owner, "chara_image.gfx") {}

private:
    void SendInitial(const PlayerDataPageParam* param) override;
};

class PlayerDataUIReplayIcon final : public PlayerDataFinalActionWindow {
public:
    explicit PlayerDataUIReplayIcon(Game::FlashResource* owner)
        : PlayerDataFinalActionWindow(owner, "replay_icon.gfx") {}
    // The icon value 0..3 kept for the fighter at that sort key (0 outside 0..3).
    static int32_t IconValue(int32_t sortKey);

private:
    void SendInitial(const PlayerDataPageParam* param) override;
};

class PlayerDataUITransparentBG final : public PlayerDataMovieWindow {
public:
    explicit PlayerDataUITransparentBG(Game::FlashResource* owner)
        : PlayerDataMovieWindow(owner, "transparent_bg.gfx") {}
    void Draw() override;
    // "SetAction" with the text.
    void Signal(const PlayerDataSignal& signal) override;
};

// The scene's fighter-select window behind the same interface (not owned).
class PlayerDataUISimpleCharacterSelect final : public IPlayerDataUI {
public:
    explicit PlayerDataUISimpleCharacterSelect(SimpleCharaSelectWindow* window)
        : window_(window) {}
    // Opens the window on the page's fighter: `param->window` carries the roster index.
    void Create(const PlayerDataPageParam* param) override;
    void Draw() override;
    int32_t Update() override;
    void Release() override;
    int32_t GetSelection() const override;
    bool HasMovie() const override;
    // The window's event as the scene's result.
    static int32_t MapEvent(int32_t event);

private:
    SimpleCharaSelectWindow* window_;
};

// The record windows: one record movie showing one page's text, stepped between windows (and
// fighters) by the movie's commands.
class PlayerDataRecordWindow : public PlayerDataMovieWindow {
public:
    explicit PlayerDataRecordWindow(Game::FlashResource* owner)
        : PlayerDataMovieWindow(owner, "scr_wnd.gfx") {}
    void Create(const PlayerDataPageParam* param) override;
    const PlayerDataPageParam* GetPageParam() const override { return &param_; }
    // A number becomes the input flag (1: the window takes the pad).
    void Signal(const PlayerDataSignal& signal) override;
    // "EI_CALL_BACK"(window id, command).
    GFx::Value OnCallback(const GFx::ValueArray& args);
    int32_t GetInputFlag() const { return input_; }
    // The last text sent with "SetData".
    const std::string& GetPageText() const { return pageText_; }
    // The text the page's window shows now.
    virtual std::string BuildText() = 0;

protected:
    // What a command does to the page and the result it gives (unchanged: -1).
    virtual int32_t Command(const std::string& command);
    virtual void RegisterCallbacks();
    void SendPage(const char* group, const char* page, bool withSortKey);

    PlayerDataPageParam param_;
    int32_t input_ = 0;
    std::string pageText_;
};

class PlayerDataUIPlayerRecord final : public PlayerDataRecordWindow {
public:
    using PlayerDataRecordWindow::PlayerDataRecordWindow;
    int32_t Update() override;
    std::string BuildText() override;
    const std::string& GetPlayTimeText() const { return playTime_; }
    // The frame's play-time refresh of the general page.
    void RefreshPlayTime();

private:
    void SendInitial(const PlayerDataPageParam* param) override;
    int32_t Command(const std::string& command) override;

    std::string playTime_;
};

class PlayerDataUICharacterRecord final : public PlayerDataRecordWindow {
public:
    using PlayerDataRecordWindow::PlayerDataRecordWindow;
    int32_t Update() override;
    std::string BuildText() override;
    // "EI_CALL_BACK_PARAMS"(window id, message, x, y): where the movie is scrolled.
    GFx::Value OnParams(const GFx::ValueArray& args);

private:
    void SendInitial(const PlayerDataPageParam* param) override;
    int32_t Command(const std::string& command) override;
    void RegisterCallbacks() override;
};

}  // namespace Prelk::GameEvents

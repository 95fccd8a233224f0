// What the offline battle scenes show once a battle has ended: the versus summary of the visit
// (who won, battles, wins, win rate and the win-mark counters of each side) and the two-player
// menu under it, where each player chooses on their own and the scene gets one combined choice.
// None of these is a scene: the battle scene that shows them owns, loads, polls and draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/replay/replay_result_port.h"
#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"
#include "ui/sprite/sprite_controls.h"

namespace Prelk::GameEvents::Result {

// One side's numbers, handed over by the battle scene (eleven 32-bit words).
struct VsPlayerInfo {
    uint32_t IsWinner = 0;
    uint32_t Battles = 0;  // battles since the versus mode was entered
    uint32_t Wins = 0;     // wins since the versus mode was entered
    int32_t Tally = 0;     // the win streak carried from battle to battle
    uint32_t WinMarks[7] = {};
};
static_assert(sizeof(VsPlayerInfo) == 44);

inline constexpr uint32_t kCounterCap = 999;
inline constexpr uint32_t kWinRateCap = 10000;  // shown as 100.00

// A counter as the panel shows it: at most 999.
uint32_t ShownCounter(uint32_t value);
// Wins x 10000 / battles, truncated, at most 10000 (two decimals in the layout); 0 battles show
// 0. The product is taken in 64 bits so large counts cannot wrap.
uint32_t ShownWinRate(uint32_t wins, uint32_t battles);
// How many digits a number shows with its leading zeros hidden, at least `least`.
int32_t ShownDigits(uint32_t value, int32_t least);

inline constexpr const char* kVsResultLayout = "ui\\vs_result\\CMN\\vs_result.ems.emz";
inline constexpr const char* kVsResultTexture = "ui\\vs_result\\CMN\\vs_result.tex.emz";
inline constexpr const char* kVsResultTextLayout = "ui\\vs_result\\CMN\\vs_result_text.ems.emz";
// The printed words are the only localised part: "ui\vs_result\<code>\vs_result_text.tex.emz".
std::string VsResultTextTexturePath(const char* languageCode);

// One side's panel: five nodes of its side (frame, win marks, title, captions, numbers) and
// what they show, worked out from the side's info each update once started.
class VsPlayer final : public Game::Sprite::ControlContainer {
public:
    enum NodeSlot : int32_t { kFrame, kWinMarks, kTitle, kCaptions, kNumbers, kNodeCount };
    // Every node goes on the summary's draw list.
    VsPlayer(int32_t side, const Game::Sprite::FactoryHandle& common,
             const Game::Sprite::FactoryHandle& text, const Game::Sprite::DrawListHandle& list);
    ~VsPlayer() override;
    VsPlayer(const VsPlayer&) = delete;
    VsPlayer& operator=(const VsPlayer&) = delete;

    struct Shown {
        int32_t titlePattern = 1;  // 0 winner, 1 loser
        uint32_t winMarks[7] = {};
        uint32_t wins = 0;
        uint32_t tally = 0;
        uint32_t winRate = 0;
        int32_t winRateDigits = 3;
    };
    // What a side's info shows: the title's pattern and the capped numbers.
    static Shown WorkOut(const VsPlayerInfo& info);
    void SetInfo(const VsPlayerInfo& info) { info_ = info; }
    const VsPlayerInfo& GetInfo() const { return info_; }
    // Starts only when all five nodes exist.
    uint32_t Start() override;
    void Stop() override;
    void Update() override;
    const Shown& GetShown() const { return shown_; }
    int32_t GetSide() const { return side_; }
    const Game::Sprite::NodeHandle& GetNode(NodeSlot slot) const { return nodes_[slot]->GetNode(); }

private:
    // Puts the shown numbers and title on the nodes.
    void Show();

    int32_t side_;
    std::unique_ptr<Game::Sprite::SingleNodeControl> nodes_[kNodeCount];
    VsPlayerInfo info_;
    Shown shown_;
};

// The summary of a versus visit, drawn from its own sprite draw list.
class Vs final : public Game::Sprite::ControlContainer {
public:
    // Requests both packages' files; the printed words in the selected language.
    Vs();
    // Packages already made (each may still be loading).
    Vs(Game::Sprite::FactoryHandle common, Game::Sprite::FactoryHandle text);
    ~Vs() override;
    Vs(const Vs&) = delete;
    Vs& operator=(const Vs&) = delete;

    // Polled in the scene's ready test: true once both panels exist. A package that fails is
    // said once and the summary goes on without panels (the menu still decides).
    bool Prepare();
    void SetPlayerInfo(const VsPlayerInfo (&info)[2]);
    uint32_t Start() override;
    void Stop() override;
    // Once started: the panels, then the draw list's nodes.
    void Update() override;
    // The panels over the battle, in the render system's current group.
    void Draw();
    const VsPlayer* GetPlayer(int32_t side) const { return players_[side & 1].get(); }
    // What the scene handed over last, panels or not.
    const VsPlayerInfo& GetInfo(int32_t side) const { return info_[side & 1]; }

private:
    Game::Sprite::FactoryHandle common_;
    Game::Sprite::FactoryHandle text_;
    std::unique_ptr<VsPlayer> players_[2];
    VsPlayerInfo info_[2];
    bool givenUp_ = false;
};

// The dialogs a result menu opens to confirm a choice; the default is the root scene's.
class IResultDialogs {
public:
    virtual ~IResultDialogs() = default;
    // The handle, 0 when no dialog could be opened.
    virtual int32_t Open(const char* textId, uint32_t flags, int32_t cursor, int32_t player) = 0;
    // 0 the confirming button, 1 the other, -1 none yet.
    virtual int32_t GetResult(int32_t handle) = 0;
    // Whether the dialog is still asked for or shown (a dialog dropped without an answer is
    // not, so its owner stops waiting).
    virtual bool IsOpen(int32_t handle) = 0;
};
IResultDialogs* RootResultDialogs();

inline constexpr const char* kVsResultMenuArchive = "ui\\vs_result_menu\\vs_result_menu.emz";
inline constexpr const char* kVsResultMenuTexts = "ui\\vs_result_menu\\localize";
inline constexpr const char* kVsResultMenuTextFile = "vs_result_menu.m4s";
inline constexpr const char* kVsResultMenuMovie = "vs_result_menu.gfx";
inline constexpr const char* kLeaveDialog = "ID_DLG_2000";
inline constexpr uint32_t kConfirmDialogFlags = 0x9001;
inline constexpr uint32_t kResultMenuInputs = 0xC3;  // up, down, decide, cancel
inline constexpr int32_t kResultMenuItems = 3;

// The after-battle menu of the versus mode: 0 play again, 1 back to character select, 2 leave
// (after a confirmation that decides for both players).
class VsResultMenu {
public:
    explicit VsResultMenu(IResultDialogs* dialogs = nullptr);
    ~VsResultMenu();
    VsResultMenu(const VsResultMenu&) = delete;
    VsResultMenu& operator=(const VsResultMenu&) = delete;

    void Load();
    // Polled: true once the movie reported its load (or could not be made: the menu then
    // decides nothing, and the scene waits for its pause menu's choices instead).
    bool CreateIfLoaded();
    // When the summary is shown. versusKind 0: two players; otherwise player 1 alone decides.
    void Reset(int32_t versusKind);
    void Update();
    bool IsDecided() const { return choice_[0] != -1 && choice_[1] != -1; }
    // -1 while either player has not chosen, else the larger choice.
    int32_t GetChoice() const;
    // Movie at UI layer 16, its button guide at 255.
    void Draw();
    void HideGuide() { guide_.Fade(1); }
    void Unload();

    // The movie's callbacks (public so the menu's behaviour can be driven without a movie).
    double OnEnter(double player, double item);
    double OnLoadComplete();

    int32_t GetPlayerChoice(int32_t player) const { return choice_[player & 1]; }
    bool IsItemEnabled(int32_t player, int32_t item) const;
    int32_t GetDialogHandle() const { return dialog_; }
    bool IsLoaded() const { return loaded_; }
    const Navigation& GetGuide() const { return guide_; }

private:
    void SetItemEnable(int32_t player, int32_t item, bool enabled);
    void DisableAll(int32_t player);
    void Call(const char* name, const GFx::ValueArray& args);

    IResultDialogs* dialogs_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    Navigation guide_;
    int32_t choice_[2] = {-1, -1};
    bool enabled_[2][kResultMenuItems] = {};
    int32_t dialog_ = 0;
    int32_t versusKind_ = 0;
    bool loaded_ = false;
    bool given_ = false;
};

inline constexpr const char* kPauseMenuTexts = "ui\\pause_menu\\localize";
inline constexpr const char* kPauseMenuTextFile = "pause_menu.m4s";
inline constexpr const char* kTrialResultArchive = "ui\\trial_result_menu\\trial_result_menu.emz";
inline constexpr const char* kTrialResultMovie = "trial_result_menu.gfx";
inline constexpr const char* kBonusResultArchive =
    "ui\\bonus_stage_result_menu\\bonus_stage_result_menu.emz";
inline constexpr const char* kBonusResultMovie = "bonus_stage_result_menu.gfx";
inline constexpr const char* kTrialExitDialog = "ID_DLG_2004";
// The last trial of a set: its result offers no next level.
inline constexpr int32_t kLastTrialLevel = 23;

// The one-player menu after a trial (items "next_level", "retry", "exit") or a bonus stage
// (items 0, 1, 2): 0 next or again, 1 retry, 2 leave after a confirmation.
class SingleResultMenu {
public:
    enum class Kind { kTrial, kBonus };
    explicit SingleResultMenu(IResultDialogs* dialogs = nullptr);
    ~SingleResultMenu();
    SingleResultMenu(const SingleResultMenu&) = delete;
    SingleResultMenu& operator=(const SingleResultMenu&) = delete;

    // The trial's level is the one its battle was set up with.
    void LoadTrial(int32_t level);
    void LoadBonus();
    bool CreateTrialIfLoaded() { return CreateIfLoaded(kTrialResultMovie); }
    bool CreateBonusIfLoaded() { return CreateIfLoaded(kBonusResultMovie); }
    void ShowTrial(int32_t level);
    void ShowBonus();
    void Update();
    bool IsDecided() const { return choice_ != -1; }
    void ClearChoice() { choice_ = -1; }
    int32_t GetChoice() const { return choice_; }
    void Draw();
    void Unload();

    // The movie's callbacks: the trial's item names, the bonus stage's item numbers.
    double OnEnterName(const std::string& item);
    double OnEnterNumber(double item);
    double OnLoadComplete();

    bool IsItemEnabled(int32_t item) const;
    int32_t GetDialogHandle() const { return dialog_; }
    Kind GetKind() const { return kind_; }
    const Navigation& GetGuide() const { return guide_; }

private:
    bool CreateIfLoaded(const char* movieName);
    void SetItemEnable(int32_t item, bool enabled);
    void Decide(int32_t choice);
    void Call(const char* name, const GFx::ValueArray& args);

    IResultDialogs* dialogs_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    Navigation guide_;
    Kind kind_ = Kind::kTrial;
    int32_t level_ = 0;
    int32_t choice_ = -1;
    int32_t dialog_ = 0;
    bool enabled_[kResultMenuItems] = {true, true, true};
    bool loaded_ = false;
    bool given_ = false;
};

inline constexpr const char* kReplayResultArchive = "ui\\network_mode\\result_replay_menu.emz";
inline constexpr const char* kReplayResultMovies[2] = {"result_my_list_menu.gfx",
                                                       "result_replay_menu.gfx"};

// The menu after a replay played back from the replay channel: "continue" 0, "save_exit" 1
// (mode 1 only), "exit" 2, without confirmation. The channel reaches it through its own
// interface.
class ReplayResultMenu final : public Network::ReplayChannel::IResultMenu {
public:
    ReplayResultMenu() = default;
    ~ReplayResultMenu() override;
    ReplayResultMenu(const ReplayResultMenu&) = delete;
    ReplayResultMenu& operator=(const ReplayResultMenu&) = delete;

    // A mode outside 0..1 counts as 0.
    void Load(int32_t mode) override;
    bool CreateIfLoaded() override;
    void Reset() override;
    void Show() override;
    void Hide() override;
    // The choice, -1 while none or while the movie does not exist.
    int32_t Update() override;
    // Over everything else on the screen.
    void Draw() override;
    void Unload() override;

    double OnEnter(const std::string& item);
    double OnLoadComplete();
    int32_t GetMode() const { return mode_; }
    int32_t GetChoice() const { return choice_; }
    bool IsShown() const { return shown_; }

private:
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    int32_t mode_ = 0;
    int32_t choice_ = -1;
    bool shown_ = false;
    bool loaded_ = false;
    bool given_ = false;
};

// What the game installs as the replay channel's menu maker.
std::unique_ptr<Network::ReplayChannel::IResultMenu> MakeReplayResultMenu();

}  // namespace Prelk::GameEvents::Result

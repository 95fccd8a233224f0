// What the game's test queries read of the running game: the scene tree, the battle flow, both
// fighters, the stage, the dialogs and the save data. The source is replaceable so that the queries can be
// tested without a running battle; the default reads the battle system and, through the view the
// application installs, the root scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Event {
class IEventController;
}
namespace Prelk::GameEvents {
class MessageBoxUtil;
}

namespace Prelk::Yorn::Test {

// One fighter as the queries see it. Gauges, damage and the frame are 16.16 fixed point.
struct FighterView {
    bool facingRight = false;
    float x = 0.0f;  // node 25's position
    float y = 0.0f;
    int32_t damage = 0;
    int32_t comboDamage = 0;
    int32_t frame = 0;
    int32_t charaId = -1;
    int32_t vitality = 0;
    int32_t revenge = 0;
    int32_t revengeMax = 0;
    int32_t stateKind = 0;
    int32_t actionIndex = -1;
    // The fighter's action script file (null when it has none).
    const uint8_t* actionData = nullptr;
    size_t actionSize = 0;
    // The colour fade the fighter draws with (a flash, a tint, a held glow): whether one runs,
    // and its tint colour (r, g, b, strength).
    bool fadeActive = false;
    float fadeTint[4] = {};
};

// The fight-request session as the queries see it: the session holder's current session (its
// state: 0 idle, 1 creating, 2 in a lobby, 4 leaving, 8 joining; whether it hosts; its members),
// the searches the session finder has started since the program began, and whether the root
// scene's network icon is shown.
struct SessionView {
    int32_t state = 0;
    bool host = false;
    int32_t members = 0;
    int32_t searches = 0;
    bool netIconShown = false;
};

// The arcade game as the queries see it: each side's mode status state (0 out of the game, 1
// playing, 2 continue countdown, 3 game over, 4 out) and continue countdown in frames, the
// intrusion notice kind playing (-1 none), and the stages each side's run has won.
struct ArcadeView {
    int32_t state[2] = {};
    int32_t countdown[2] = {};
    int32_t notice = -1;
    int32_t stage[2] = {};
    int32_t wins[2] = {};  // battles each run has won
};

// The boot and the marks over every screen: the boot's step (0 once it left) and whether its
// fonts are ready, as it last stood; the edition function of the edition mark's last show ("" before
// any) and its type; the network icon's state and the height last sent to its movie.
struct MarksView {
    int32_t bootStep = -1;
    int32_t bootFonts = 0;
    std::string editionCall;
    int32_t editionType = 0;
    int32_t netIconState = 0;
    int32_t netIconY = 0;
};

class IGameStateSource {
public:
    virtual ~IGameStateSource() = default;
    // The application's root scene controller (null when none runs).
    virtual Event::IEventController* GetRootController() = 0;
    // Whether the battle has its fighters' unit.
    virtual bool HasFighterUnit() = 0;
    // side 0 or 1; false when that fighter does not exist.
    virtual bool GetFighter(int32_t side, FighterView* out) = 0;
    virtual int32_t GetFlowState() = 0;
    virtual bool TestStatusFlags(uint32_t mask) = 0;
    // False without a stage unit.
    virtual bool GetStage(int32_t* stageIndex, float* roundFrame) = 0;
    // Whether either of the root scene's dialog services shows a dialog.
    virtual bool IsMessageBoxShown() = 0;
    // The text id of the dialog the main dialog service shows waiting for the player's input
    // (its opening animation over), else the top one's; "" for none.
    virtual std::string GetShownDialog() = 0;
    // The save data: the request state, whether saving is on, the replay slots holding a replay.
    virtual int32_t GetSaveState() = 0;
    virtual bool IsSaveEnabled() = 0;
    virtual int32_t GetUsedReplaySlots() = 0;
    // The progress data's play time in whole seconds (0 while no root scene runs), and the gamma
    // the display option last handed to the platform.
    virtual int64_t GetPlayTime() = 0;
    virtual float GetAppliedGamma() = 0;
    // The main menu's page and the list its item movie shows while it is the current scene,
    // else -1.
    virtual int32_t GetMenuPage() { return -1; }
    virtual int32_t GetMenuList() { return -1; }
    // A word of the progress data's versus record (record 0..2, word 0..4); 0 without one.
    virtual int32_t GetVersusWord(int32_t, int32_t) { return 0; }
    // The running versus mode's battles of player 0 or 1 in this visit, and whether its result
    // screen is shown; 0 without a versus mode.
    virtual int32_t GetVersusBattles(int32_t) { return 0; }
    virtual int32_t IsVersusResultShown() { return 0; }
    // Bonus stages: the best that player 1's fighter (the running bonus mode's choice) keeps
    // for bonus kind 0 or 1 (-1 without a bonus mode or a chosen fighter), and 1 while a bonus
    // battle shows its result menu.
    virtual int32_t GetBonusBest(int32_t) { return -1; }
    virtual int32_t IsBonusResultShown() { return 0; }
    // Trials: the running trial mode's level (-1 without one), the step the running trial battle
    // heard last (-1 without one), whether trial L of fighter F is cleared in the set in play,
    // 1 while the trial battle shows its result menu, and the share of cleared trials the
    // fighter select showed last ("" before).
    virtual int32_t GetTrialLevel() { return -1; }
    virtual int32_t GetTrialStep() { return -1; }
    virtual int32_t IsTrialCleared(int32_t, int32_t) { return 0; }
    virtual int32_t IsTrialResultShown() { return 0; }
    virtual std::string GetTrialPercentage() { return {}; }
    // What the versus result screen shows of player 0 or 1 while it is shown: the wins of the
    // visit and the win-mark counter of a finish kind (0..6); -1 otherwise.
    virtual int32_t GetVersusResultWins(int32_t) { return -1; }
    virtual int32_t GetVersusResultWinMark(int32_t, int32_t) { return -1; }
    // The versus screen's progress (0 to 3) while one is shown, else -1.
    virtual int32_t GetVersusScreenProgress() { return -1; }
    // The versus character select's state while one is shown, else -1; and the state of the
    // window a player is in there (-1 in the grid or without one).
    virtual int32_t GetCharaSelectState() { return -1; }
    virtual int32_t GetCharaSelectWindow(int32_t) { return -1; }
    // A player's step there (which window comes next: 1 after the costume window opened, 3
    // after the super-move window, 6 after the handicap window), -1 without one.
    virtual int32_t GetCharaSelectStep(int32_t) { return -1; }
    // How many sides the players have claimed there with a press (two players only), else -1.
    virtual int32_t GetCharaSelectJoined() { return -1; }
    // The battle system's life-cycle state, and the image of its working set-up (the running
    // battle's, the last one's after it, a default record before the first); empty without one.
    virtual int32_t GetBattleState() { return 0; }
    // Byte 0..8 of the remembered choices (costume, colour, version...) the progress data keeps
    // for a fighter in player list 0 or 1; false without progress data or for a fighter or byte
    // out of range.
    virtual bool GetCharaCustomByte(int32_t, int32_t, int32_t, int32_t*) { return false; }
    // Training setting n of the battle's training manager (0 outside 0..12), and the state of
    // its dummy recording.
    virtual int32_t GetTrainingSetting(int32_t) { return 0; }
    virtual int32_t GetTrainingRecordState() { return 0; }
    virtual std::vector<uint8_t> GetBattleSetupImage() { return {}; }
    // The panel of the open pause menu that has the input (0 its main menu), -1 while no pause
    // menu is open.
    virtual int32_t GetPauseFocus() { return -1; }
    // The open pause menu's command list: its step (0 the list, 1 the description view) while
    // the panel runs, and the view shown (0 the pad's, 1 the keyboard's); -1 otherwise.
    virtual int32_t GetPauseListStep() { return -1; }
    virtual int32_t GetPauseListView() { return -1; }
    // The use word of a fighter (0..43) and whether an unlock item is unlocked (0 or 1); false
    // without progress data or for a fighter out of range.
    virtual bool GetFighterUse(int32_t, int32_t*) { return false; }
    virtual bool GetItemUnlocked(int32_t, int32_t*) { return false; }
    // The arcade: a word of a fighter's record in the progress data (1 the best carry, 2 the
    // best cleared difficulty); false without progress data or out of range.
    virtual bool GetFighterRecordWord(int32_t, int32_t, int32_t*) { return false; }
    virtual SessionView GetSession() { return {}; }
    // The options: "option.sound.N", "option.display.N", "option.voice.N" (the records'
    // bytes), "option.flags", "option.hud.x|y|z" (of the option screens' working copy while
    // they run, else of the game's options) and "audio.category.N" (the mix's volume); false
    // for another name.
    virtual bool GetOptionValue(const char*, float*) { return false; }
    // "option.scene": the option screen that runs ("" outside the options).
    virtual bool GetOptionText(const char*, std::string*) { return false; }
    // The running arcade mode; the defaults while none runs.
    virtual ArcadeView GetArcade() { return {}; }
    // Text entry and update notices: the software keyboard's result (0 open; once the entry
    // ended, 1 accepted or 2 cancelled; -1 before any) and its last text in UTF-8; the update information's state word,
    // the kind it showed last (-1 none) and the save data's seen mask.
    virtual int32_t GetKeyboardResult() { return -1; }
    virtual std::string GetKeyboardText() { return std::string(); }
    virtual int32_t GetUpdateInfoState() { return 0; }
    virtual int32_t GetUpdateInfoKind() { return -1; }
    virtual int32_t GetUpdateInfoSeen() { return 0; }
    // The benchmark and the manual: the running benchmark's step (0 loading, 1 measuring, 2 its
    // result coming in, 3 waiting for decide, 4 leaving, 5 left; -1 while none runs), its rank
    // letter and average once its results are in ("" and 0 before); the running manual's view
    // (0 pages, 1 zoomed) and the page it shows (0 the cover), -1 while none runs.
    virtual int32_t GetBenchStep() { return -1; }
    virtual std::string GetBenchRank() { return {}; }
    virtual float GetBenchAverage() { return 0.0f; }
    virtual int32_t GetManualView() { return -1; }
    virtual int32_t GetManualPage() { return -1; }
    virtual MarksView GetMarks() { return {}; }
    // Icon and title settings: "setting.page", "setting.busy" and "setting.cue" (the last game
    // sound cue it played) of the setting scene that runs (-1 while none does), "progress.icon" and "progress.title" the selections the
    // progress data holds (-1 without it); false for another name.
    virtual bool GetSettingValue(const char*, int32_t*) { return false; }
};

// The running game.
IGameStateSource* GetGameStateSource();
// Null restores the running game.
void SetGameStateSource(IGameStateSource* source);

// The root scene as the running game's source reads it. The root scene belongs to the
// application, which sits above the harness, so the application installs this view at start-up;
// without one the source answers as while no root scene runs.
class IRootSceneView {
public:
    virtual ~IRootSceneView() = default;
    // The application's root controller while the root scene is its current event, else null.
    virtual Event::IEventController* GetRootController() = 0;
    // The root scene's dialog services (null while no root scene runs).
    virtual const GameEvents::MessageBoxUtil* GetDialogService() = 0;
    virtual const GameEvents::MessageBoxUtil* GetTopDialogService() = 0;
};
// Null: no root scene to read.
void SetRootSceneView(IRootSceneView* view);

// The name tables (fallbacks "Unknown", and "UNKNOWN" for characters).
const char* FlowStateName(int32_t state);
const char* StateKindName(int32_t kind);
const char* StageName(int32_t stage);
const char* CharacterName(int32_t id);
// 16.16 fixed point as a float: the low half over 65536 plus the high half as a signed integer.
float FixedToFloat(int32_t value);
// The name of an action from the action-name table of an action script file (offset at header
// byte 28); "Unknown" for a negative index, no data, an index past the action count, a missing
// action or name entry, or a name that does not lie inside the file.
std::string ActionNameFromFile(const uint8_t* data, size_t size, int32_t index);

}  // namespace Prelk::Yorn::Test

// The game's test system: the log goes to files under "test\", and the game's state is readable
// from the tests as 20 Lua functions and as named values of getValue and its variants.
#pragma once

#include <string>

#include "autotest/test_system.h"

namespace Prelk::Yorn::Test {

class KV71TestSystem final : public TestSystem {
public:
    // The Lua functions in the order they are registered.
    static constexpr const char* kGameApiNames[20] = {
        "getEvent",
        "isFight",
        "getSide",
        "getDistance",
        "getStatus",
        "getDamage",
        "getComboDamage",
        "getAction",
        "getRoundFrame",
        "isMessageBox",
        "getCharacterX",
        "getCharacterY",
        "getCharacterFrame",
        "getCharacterName",
        "getCharacterHealth",
        "getCharacterRevenge",
        "getBattleFlow",
        "isBattlePaused",
        "insertCoin",
        "getStageName",
    };
    // The battle's stop flags that count as paused: bits 0, 2 and 3.
    static constexpr uint32_t kPausedMask = 13;

    // A new, not yet initialised instance working in the current folder.
    static KV71TestSystem* Create();

    // rootFolder: empty for the current folder, else a folder path ending with '/'.
    explicit KV71TestSystem(std::string rootFolder) : TestSystem(std::move(rootFolder)) {}

    // Appends the line to "test\" + the current log name. The folder is not created, and
    // failures are not reported.
    void WriteLog(const char* line) override;
    void RegisterGameApi() override;
    bool GetBoolValue(const char* name, bool* out) override;
    bool GetFloatValue(const char* name, float* out) override;
    // "bench.step" (the running benchmark's step, -1 without one), "manual.view" and
    // "manual.page" (the running manual's view and page, -1 without one), "save.state" (the save data's request state), "save.enabled" (1 while saving is on),
    // "replay.used" (replay slots holding a replay), "menu.page" and "menu.list" (the main
    // menu's, -1 outside it), "progress.vs.rounds" (the player-against-computer rounds),
    // "1p.vs.battles" and "2p.vs.battles" (the versus mode's battles of this visit) and
    // "vs.result.shown" (1 while the versus result screen is shown), "1p.vs.wins", "2p.vs.wins"
    // and "1p.vs.winmark.<k>", "2p.vs.winmark.<k>" (what that screen shows of the player: the
    // visit's wins and the counter of finish kind k, 0..6; -1 while it is not shown),
    // "vs.screen.progress" (the
    // versus screen's progress, -1 without one), "chara.state" (the versus character select's
    // state, -1 without one), "1p.chara.window" and "2p.chara.window" (the state of the window
    // that player is in there, -1 in the grid), "chara.joined" (the sides claimed there by a
    // press when two players play), "training.record" (the state of the training dummy's
    // recording: 0 none, 1 asked for, 2 recording, 4 kept, 5 its play-back asked for, 6
    // playing back, 7 stopped by a pause), "pause.focus" (the panel of the open pause menu that has
    // the input, 0 its main menu, -1 while no pause menu is open), "battle.state" (the battle
    // system's life-cycle state) and the words of the battle's set-up image: "setup.stage" and
    // "1p.setup.<n>", "2p.setup.<n>" (word n of that player's block), and "1p.custom.<code>.<n>",
    // "2p.custom.<code>.<n>" (byte n of the choices the progress data remembers for that
    // player and fighter), "progress.use.<code>" (the fighter's use count), "unlock.<item>"
    // (1 when the unlock item is unlocked, else 0) and the fight-request session's values.
    bool GetIntValue(const char* name, int* out) override;
    // "session.state", "session.host" (1 when it hosts), "session.members",
    // "session.searches" (the lobby searches started so far) and "neticon.shown" (1 while the
    // root scene's network icon is shown); false for other names.
    static bool GetSessionValue(const char* name, int* out);
    // The arcade: "1p.arcade.state", "2p.arcade.state", "1p.arcade.countdown", "arcade.notice",
    // "1p.arcade.stage" (stages won) and "1p.arcade.wins" (battles won) of the running mode;
    // "progress.clear.<code>" and "progress.carry.<code>" are progress values (the fighter's
    // best cleared difficulty and best carry).
    static bool GetArcadeValue(const char* name, int* out);
    // "boot.step", "boot.fonts", "edition.type", "neticon.state" and "neticon.y"; false for
    // other names ("edition.call" is a string value).
    static bool GetMarksValue(const char* name, int* out);
    // The progress values above; false for other names and unknown codes.
    static bool GetProgressValue(const char* name, int* out);
    // The set-up words above; false for other names and words past the player's block.
    static bool GetSetupWord(const char* name, int* out);
    // The remembered choices above; false for other names, unknown codes and bytes past a record.
    static bool GetCustomByte(const char* name, int* out);
    bool GetStringValue(const char* name, std::string* out) override;

    // The queries behind the Lua functions; players are 1 or 2, and every failure logs its line
    // and returns its fallback.
    // The scene at a depth below the root controller (0 the root's own, negative the deepest).
    std::string GetEventName(int depth);
    bool IsFight();
    std::string GetSide(int player);
    float GetDistance();
    std::string GetStatus(int player);
    // The tint of the colour fade the fighter draws with, "r g b strength" to two places; ""
    // while it draws without one.
    std::string GetColourFade(int player);
    float GetDamage(int player);
    float GetComboDamage(int player);
    std::string GetActionName(int player);
    float GetRoundFrame();
    bool IsMessageBoxShown();
    float GetCharacterX(int player);
    float GetCharacterY(int player);
    float GetCharacterFrame(int player);
    std::string GetCharacterName(int player);
    float GetCharacterHealth(int player);
    float GetCharacterRevenge(int player);
    std::string GetBattleFlow();
    bool IsBattlePaused();
    std::string GetStageName();
};

}  // namespace Prelk::Yorn::Test

// The game's test system.
#include "autotest/kv71_test_system.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "autotest/kv71_game_state.h"
#include "autotest/test_lua_api.h"
#include "battle/base/battle_setup.h"
#include "battle/hud/hud_unit.h"
#include "data/records/player_data.h"
#include "data/tables/fighter_table.h"
#include "scene/event_base.h"
#include "scene/event_controller.h"
#include "shim/steam/gamepad_text_overlay.h"

namespace Prelk::Yorn::Test {

namespace {

// The cast gives null when the running test system is of another type, or when there is none. The
// Lua functions below test for this and then return no results, so the script reads nil instead of
// the call failing.
KV71TestSystem* System(lua_State* L) {
    return dynamic_cast<KV71TestSystem*>(GetTestSystem(L));
}

// An integer argument, checked before it is used: anything that is not a finite number in the
// int range reads as `fallback`.
int IntArgument(lua_State* L, int index, int fallback) {
    // lua_type is tested rather than lua_isnumber, so a numeric string such as "2" counts as no
    // number and gives the fallback. An index below 1 is refused first because an empty argument
    // list makes PlayerArgument pass 0.
    if (index < 1 || lua_type(L, index) != LUA_TNUMBER) return fallback;
    const double value = lua_tonumber(L, index);
    // Converting a double outside the int range is undefined in C++, so the range is checked
    // before the cast. A fraction inside the range is cut toward zero: 1.9 reads as 1.
    if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return fallback;
    return static_cast<int>(value);
}

// The player is read from the last argument; 0 (no such player) when it is missing.
int PlayerArgument(lua_State* L) {
    // The top of the stack is the last argument, so any arguments before it are ignored: with (5,
    // 2) the player is 2. A 0 then fails the 1-or-2 check in FindFighter, which logs it.
    return IntArgument(L, lua_gettop(L), 0);
}

// The return value is the number of results Lua takes from the stack, so a wrapper can hand it
// straight back as its own result.
int PushNumber(lua_State* L, float value) {
    lua_pushnumber(L, static_cast<float>(value));
    return 1;
}

// The length is passed along with the bytes, so text with a zero byte inside reaches the script
// whole and an empty string arrives as "" rather than nil.
int PushText(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int PushBoolean(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

// A missing or unusable argument reads as depth 1, the same depth the "topevent" string value
// uses. A negative argument asks for the deepest running event.
int LuaGetEvent(lua_State* L) {
    KV71TestSystem* system = System(L);
    if (system == nullptr) return 0;
    return PushText(L, system->GetEventName(IntArgument(L, 1, 1)));
}

// The query is a template argument, so each instantiation is a plain function that fits
// lua_CFunction and needs no upvalue to know which method to call. The same holds for the four
// templates after it.
template <bool (KV71TestSystem::*Query)()>
int BoolQuery(lua_State* L) {
    KV71TestSystem* system = System(L);
    return system != nullptr ? PushBoolean(L, (system->*Query)()) : 0;
}

template <float (KV71TestSystem::*Query)()>
int FloatQuery(lua_State* L) {
    KV71TestSystem* system = System(L);
    return system != nullptr ? PushNumber(L, (system->*Query)()) : 0;
}

template <std::string (KV71TestSystem::*Query)()>
int TextQuery(lua_State* L) {
    KV71TestSystem* system = System(L);
    return system != nullptr ? PushText(L, (system->*Query)()) : 0;
}

// The player comes from the script's last argument. A player without a fighter still gives one
// result, the query's own fallback such as -1, while nil appears only when there is no test
// system.
template <float (KV71TestSystem::*Query)(int)>
int PlayerFloatQuery(lua_State* L) {
    KV71TestSystem* system = System(L);
    return system != nullptr ? PushNumber(L, (system->*Query)(PlayerArgument(L))) : 0;
}

// As with the float version, a missing fighter gives the script the query's fallback text and not
// nil.
template <std::string (KV71TestSystem::*Query)(int)>
int PlayerTextQuery(lua_State* L) {
    KV71TestSystem* system = System(L);
    return system != nullptr ? PushText(L, (system->*Query)(PlayerArgument(L))) : 0;
}

int LuaInsertCoin(lua_State*) {
    return 0;
}

// RegisterGameApi pairs entry i with kGameApiNames[i], so the order here is part of the script
// interface. Adding, removing or moving an entry needs the same change in the name table, and a
// new size needs the loop's bound changed too.
const lua_CFunction kGameFunctions[20] = {
    LuaGetEvent,
    BoolQuery<&KV71TestSystem::IsFight>,
    PlayerTextQuery<&KV71TestSystem::GetSide>,
    FloatQuery<&KV71TestSystem::GetDistance>,
    PlayerTextQuery<&KV71TestSystem::GetStatus>,
    PlayerFloatQuery<&KV71TestSystem::GetDamage>,
    PlayerFloatQuery<&KV71TestSystem::GetComboDamage>,
    PlayerTextQuery<&KV71TestSystem::GetActionName>,
    FloatQuery<&KV71TestSystem::GetRoundFrame>,
    BoolQuery<&KV71TestSystem::IsMessageBoxShown>,
    PlayerFloatQuery<&KV71TestSystem::GetCharacterX>,
    PlayerFloatQuery<&KV71TestSystem::GetCharacterY>,
    PlayerFloatQuery<&KV71TestSystem::GetCharacterFrame>,
    PlayerTextQuery<&KV71TestSystem::GetCharacterName>,
    PlayerFloatQuery<&KV71TestSystem::GetCharacterHealth>,
    PlayerFloatQuery<&KV71TestSystem::GetCharacterRevenge>,
    TextQuery<&KV71TestSystem::GetBattleFlow>,
    BoolQuery<&KV71TestSystem::IsBattlePaused>,
    LuaInsertCoin,
    TextQuery<&KV71TestSystem::GetStageName>,
};

// The fighter of player 1 or 2; logs "<what> - No actor for player %d" when there is none (a
// player number other than 1 or 2 has none).
bool FindFighter(KV71TestSystem* system, int player, const char* what, FighterView* out) {
    // Players are counted from 1 in scripts and from 0 in the source, so player 2 is side 1. The
    // range test comes first, so the source is not asked for a side outside 0 and 1.
    if ((player == 1 || player == 2) && GetGameStateSource()->GetFighter(player - 1, out))
        return true;
    // The line goes to the test log through the system passed in, which is why the queries hand
    // over `this`. The text in `what` names the query that failed.
    system->Log("%s - No actor for player %d", what, player);
    return false;
}

}  // namespace

// The object is allocated here and returned as a raw pointer that nothing in this function keeps,
// so its lifetime is up to the caller.
KV71TestSystem* KV71TestSystem::Create() {
    return new KV71TestSystem(std::string());
}

// The file is opened and closed for every line, so no handle stays open between calls and the log
// name is asked for afresh each time.
void KV71TestSystem::WriteLog(const char* line) {
    std::string path = ToOsPath(std::string(kTestFolder) + GetLogName());
    // Appending keeps every earlier line on disk even if the process dies mid-run.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    // If the file cannot be opened the line is dropped quietly. Reporting the failure through the
    // log would only lead back here.
    if (file == nullptr) return;
    // The line is written exactly as given: no line break is added, and binary mode leaves the
    // existing ones untouched.
    std::fwrite(line, 1, std::strlen(line), file);
    std::fclose(file);
}

// Each function becomes a global of the Lua state, so this has to run once the state exists and
// before a script calls one of the names. Without a state nothing is registered.
void KV71TestSystem::RegisterGameApi() {
    lua_State* L = GetLuaState();
    if (L == nullptr) return;
    for (int i = 0; i < 20; ++i) lua_register(L, kGameApiNames[i], kGameFunctions[i]);
}

// Of the typed lookups this one knows a single name. False means that the name is not a boolean
// value, and `out` is then left as it was; the value itself is only in `out`.
bool KV71TestSystem::GetBoolValue(const char* name, bool* out) {
    if (std::strcmp(name, "isfight") != 0) return false;
    *out = IsFight();
    return true;
}

// Names are tried from top to bottom and the first match decides. True means a value was written,
// which can still be a query's -1 fallback: "1p.damage" without a fighter gives true and -1.
bool KV71TestSystem::GetFloatValue(const char* name, float* out) {
    if (std::strcmp(name, "distance") == 0) {
        *out = GetDistance();
        return true;
    }
    if (std::strcmp(name, "bench.average") == 0) {
        *out = GetGameStateSource()->GetBenchAverage();
        return true;
    }
    if (std::strcmp(name, "option.gamma") == 0) {
        *out = GetGameStateSource()->GetAppliedGamma();
        return true;
    }
    // The source decides which option and audio names it knows. Its false only means the name is
    // not one of those, so the search goes on with the cockpit and fighter names.
    if (GetGameStateSource()->GetOptionValue(name, out)) return true;
    // The vitality the cockpit shows (eased, 0..1), while a battle has a cockpit.
    static constexpr const char* kShownVitality[2] = {"1p.hud.vital", "2p.hud.vital"};
    // A matching name returns the cockpit's own answer at once, so when the cockpit has no value
    // to give the lookup ends with false instead of trying the names below. Letter case is ignored
    // here.
    for (int32_t player = 0; player < 2; ++player)
        if (strcasecmp(name, kShownVitality[player]) == 0)
            return Game::Battle::Hud::GetShownVitality(player, out);
    // The zoruv combo gauge's target (0..1) the cockpit was last sent.
    static constexpr const char* kShownRevenge[2] = {"1p.hud.revenge", "2p.hud.revenge"};
    // The two arrays are indexed by the same 0-based player that the cockpit takes, so entry 0
    // must stay the 1p name.
    for (int32_t player = 0; player < 2; ++player)
        if (strcasecmp(name, kShownRevenge[player]) == 0)
            return Game::Battle::Hud::GetShownRevenge(player, out);
    struct Named {
        const char* name;
        float (KV71TestSystem::*query)(int);
        int player;
    };
    static constexpr Named kNamed[] = {
        {"1p.damage", &KV71TestSystem::GetDamage, 1},
        {"2p.damage", &KV71TestSystem::GetDamage, 2},
        {"1p.combodamage", &KV71TestSystem::GetComboDamage, 1},
        {"2p.combodamage", &KV71TestSystem::GetComboDamage, 2},
    };
    // These names also match in any letter case, unlike those compared with strcmp at the top of
    // the method.
    for (const Named& n : kNamed) {
        if (strcasecmp(name, n.name) == 0) {
            *out = (this->*n.query)(n.player);
            return true;
        }
    }
    return false;
}

// The result is false for a name of another form, for a word outside the player's block, and while
// the image is too short or empty. GetIntValue treats all of these alike and tries its next names.
bool KV71TestSystem::GetSetupWord(const char* name, int* out) {
    // "setup.stage", or "<1p|2p>.setup.<word>": a 32-bit word of that player's block.
    size_t offset = 0;
    if (std::strcmp(name, "setup.stage") == 0) {
        offset = Game::BattleSetupOffset::kStage;
    } else {
        int player = 0;
        unsigned word = 0;
        int used = 0;
        // %1d takes a single digit, so "12p.setup.0" fails at the "p". %n is not counted in
        // sscanf's result, hence the 2, and it is set only after both numbers were read;
        // name[used] must then be the end, which rejects trailing text such as "1p.setup.3x".
        if (std::sscanf(name, "%1dp.setup.%u%n", &player, &word, &used) != 2 ||
            name[used] != '\0' || (player != 1 && player != 2) ||
            word >= Game::kBattlePlayerSetupBytes / 4)
            return false;
        // The two player blocks lie one after the other from the start of the image. "2p.setup.3"
        // therefore reads at one block size plus 12 bytes.
        offset = (player - 1) * Game::kBattlePlayerSetupBytes + word * 4;
    }
    const std::vector<uint8_t> image = GetGameStateSource()->GetBattleSetupImage();
    // All four bytes must lie inside the image. This also covers the empty image a source returns
    // when it has no set-up.
    if (image.size() < offset + 4) return false;
    int32_t value = 0;
    // The bytes are copied instead of read through an int pointer, so the offset needs no
    // alignment. The word is taken in the machine's own byte order.
    std::memcpy(&value, image.data() + offset, sizeof value);
    *out = value;
    return true;
}

// Names have the form "2p.custom.<code>.4": the player picks list 0 or 1, the code names the
// fighter, and the last number is the byte from 0 to 8.
bool KV71TestSystem::GetCustomByte(const char* name, int* out) {
    int player = 0;
    // Three characters and the terminating zero. The width in %3[...] must stay one less than this
    // size, or sscanf would write past the array.
    char code[4] = {};
    unsigned byte = 0;
    int used = 0;
    // The set in the format accepts capitals and digits only, so a code in lower case does not
    // match. A longer code fails too, because the fourth character is not the expected dot.
    if (std::sscanf(name, "%1dp.custom.%3[A-Z0-9].%u%n", &player, code, &byte, &used) != 3 ||
        name[used] != '\0' || (player != 1 && player != 2) || byte > 8)
        return false;
    const int32_t fighter = Game::FindFighterByCode(code);
    if (fighter < 0) return false;
    int32_t value = 0;
    // The value goes through a local, so `out` keeps its old content when the source has no
    // progress data or refuses the fighter or byte.
    if (!GetGameStateSource()->GetCharaCustomByte(player - 1, fighter, static_cast<int32_t>(byte),
                                                  &value))
        return false;
    *out = value;
    return true;
}

// The arcade: "progress.clear.<code>" (the best cleared difficulty, -1 none) and
// "progress.carry.<code>" (the best carry) of a fighter.
namespace {
// Both patterns reuse `code` and `used`. That works because `used` is looked at only after the
// same sscanf has matched its code and so reached %n.
bool ArcadeRecordWord(const char* name, int32_t* value) {
    char code[4] = {};
    int used = 0;
    int32_t word = -1;
    if (std::sscanf(name, "progress.clear.%3[A-Z0-9]%n", code, &used) == 1 && name[used] == '\0')
        word = Game::PlayerRecord::kBestDifficulty;
    else if (std::sscanf(name, "progress.carry.%3[A-Z0-9]%n", code, &used) == 1 &&
             name[used] == '\0')
        word = Game::PlayerRecord::kBestCarry;
    else
        return false;
    const int32_t fighter = Game::FindFighterByCode(code);
    // An unknown code gives a negative index and stops before the source is asked. False then
    // means either a bad name or no record.
    return fighter >= 0 && GetGameStateSource()->GetFighterRecordWord(fighter, word, value);
}
}  // namespace

// The three families of names all fill the local `value`, and only a full success copies it to
// `out`. The middle branch has an empty body because ArcadeRecordWord has already stored the value
// while its condition was tested.
bool KV71TestSystem::GetProgressValue(const char* name, int* out) {
    char code[4] = {};
    int used = 0;
    int32_t value = 0;
    constexpr const char* kUnlock = "unlock.";
    constexpr size_t kUnlockLength = 7;
    // The end test after the code makes the match exact: a name with a fourth code character
    // leaves name[used] non-zero and falls through to the next families, which do not know it.
    if (std::sscanf(name, "progress.use.%3[A-Z0-9]%n", code, &used) == 1 && name[used] == '\0') {
        const int32_t fighter = Game::FindFighterByCode(code);
        if (fighter < 0 || !GetGameStateSource()->GetFighterUse(fighter, &value)) return false;
    } else if (ArcadeRecordWord(name, &value)) {
        // The arcade's records of a fighter.
    } else if (std::strncmp(name, kUnlock, kUnlockLength) == 0 &&
               std::isdigit(static_cast<unsigned char>(name[kUnlockLength])) != 0) {
        // The digit test in the condition is needed because strtol alone would accept leading
        // spaces or a sign, and would read "unlock." with nothing after it as 0.
        char* end = nullptr;
        const long item = std::strtol(name + kUnlockLength, &end, 10);
        // The checks run in this order so that the number is narrowed to 32 bits only once it is
        // known to be all digits and not above INT32_MAX. "unlock.12x" stops at the "x" and is
        // refused.
        if (*end != '\0' || item > INT32_MAX ||
            !GetGameStateSource()->GetItemUnlocked(static_cast<int32_t>(item), &value))
            return false;
    } else {
        return false;
    }
    *out = value;
    return true;
}

// The boot, the edition mark and the network icon.
bool KV71TestSystem::GetMarksValue(const char* name, int* out) {
    // Each name carries a captureless lambda that picks its field, so a new value needs only a new
    // row. The lambdas convert to plain function pointers, which lets the table be constexpr.
    struct Named {
        const char* name;
        int (*read)(const MarksView&);
    };
    static constexpr Named kNamed[] = {
        {"boot.step", [](const MarksView& v) { return static_cast<int>(v.bootStep); }},
        {"boot.fonts", [](const MarksView& v) { return static_cast<int>(v.bootFonts); }},
        {"edition.type", [](const MarksView& v) { return static_cast<int>(v.editionType); }},
        {"neticon.state", [](const MarksView& v) { return static_cast<int>(v.netIconState); }},
        {"neticon.y", [](const MarksView& v) { return static_cast<int>(v.netIconY); }},
    };
    for (const Named& n : kNamed) {
        // The view is fetched from the source only after a name matched, so passing through this
        // table with some other name costs string compares and no reading of the game.
        if (std::strcmp(name, n.name) == 0) {
            *out = n.read(GetGameStateSource()->GetMarks());
            return true;
        }
    }
    return false;
}

// "neticon.shown" is answered here because that flag is part of the session view, while
// "neticon.state" and "neticon.y" come from the marks view in GetMarksValue.
bool KV71TestSystem::GetSessionValue(const char* name, int* out) {
    struct Named {
        const char* name;
        int (*read)(const SessionView&);
    };
    static constexpr Named kNamed[] = {
        {"session.state", [](const SessionView& v) { return static_cast<int>(v.state); }},
        {"session.host", [](const SessionView& v) { return v.host ? 1 : 0; }},
        {"session.members", [](const SessionView& v) { return static_cast<int>(v.members); }},
        {"session.searches", [](const SessionView& v) { return static_cast<int>(v.searches); }},
        {"neticon.shown", [](const SessionView& v) { return v.netIconShown ? 1 : 0; }},
    };
    // Each lookup takes a fresh snapshot, so two values asked for one after the other can come
    // from different moments of the game.
    for (const Named& n : kNamed) {
        if (std::strcmp(name, n.name) == 0) {
            *out = n.read(GetGameStateSource()->GetSession());
            return true;
        }
    }
    return false;
}

// The arcade mode's values.
bool KV71TestSystem::GetArcadeValue(const char* name, int* out) {
    struct Named {
        const char* name;
        int (*read)(const ArcadeView&);
    };
    // The player's number in a name is one more than the index into the view's arrays: "1p" reads
    // element 0 and "2p" element 1. A side value without a row here is an unknown name.
    static constexpr Named kNamed[] = {
        {"1p.arcade.state", [](const ArcadeView& v) { return static_cast<int>(v.state[0]); }},
        {"2p.arcade.state", [](const ArcadeView& v) { return static_cast<int>(v.state[1]); }},
        {"1p.arcade.countdown",
         [](const ArcadeView& v) { return static_cast<int>(v.countdown[0]); }},
        {"arcade.notice", [](const ArcadeView& v) { return static_cast<int>(v.notice); }},
        {"1p.arcade.stage", [](const ArcadeView& v) { return static_cast<int>(v.stage[0]); }},
        {"1p.arcade.wins", [](const ArcadeView& v) { return static_cast<int>(v.wins[0]); }},
    };
    for (const Named& n : kNamed) {
        if (std::strcmp(name, n.name) == 0) {
            *out = n.read(GetGameStateSource()->GetArcade());
            return true;
        }
    }
    return false;
}

// One long chain in which the first matching name wins. The branches with empty bodies call a
// helper that has already written `out` when it returns true; when it returns false the chain
// simply goes on. Variables declared in a condition stay in scope for the later branches, so the
// repeated `used` and `kind` are new variables that hide the earlier ones.
bool KV71TestSystem::GetIntValue(const char* name, int* out) {
    IGameStateSource* source = GetGameStateSource();
    if (std::strcmp(name, "save.state") == 0) {
        *out = source->GetSaveState();
    } else if (std::strcmp(name, "save.enabled") == 0) {
        *out = source->IsSaveEnabled() ? 1 : 0;
    } else if (std::strcmp(name, "menu.page") == 0) {
        *out = source->GetMenuPage();
    } else if (std::strcmp(name, "menu.list") == 0) {
        *out = source->GetMenuList();
    } else if (std::strcmp(name, "progress.vs.rounds") == 0) {
        // Of the player-against-computer record.
        *out = source->GetVersusWord(1, 1);
    } else if (std::strcmp(name, "1p.vs.battles") == 0) {
        *out = source->GetVersusBattles(0);
    } else if (std::strcmp(name, "2p.vs.battles") == 0) {
        *out = source->GetVersusBattles(1);
    } else if (std::strcmp(name, "bonus.result.shown") == 0) {
        *out = source->IsBonusResultShown();
    } else if (int kind = 0, used = 0;
               std::sscanf(name, "bonus.best.%d%n", &kind, &used) == 1 && name[used] == '\0' &&
               (kind == 0 || kind == 1)) {
        *out = source->GetBonusBest(kind);
    // ---- trials ----
    } else if (std::strcmp(name, "trial.level") == 0) {
        *out = source->GetTrialLevel();
    } else if (std::strcmp(name, "trial.step") == 0) {
        *out = source->GetTrialStep();
    } else if (std::strcmp(name, "trial.result.shown") == 0) {
        *out = source->IsTrialResultShown();
    } else if (int fighter = 0, level = 0, used = 0;
               std::sscanf(name, "trial.cleared.%d.%d%n", &fighter, &level, &used) == 2 &&
               name[used] == '\0') {
        *out = source->IsTrialCleared(fighter, level);
    // ---- end of trials ----
    } else if (std::strcmp(name, "vs.result.shown") == 0) {
        *out = source->IsVersusResultShown();
    } else if (std::strcmp(name, "1p.vs.wins") == 0 || std::strcmp(name, "2p.vs.wins") == 0) {
        *out = source->GetVersusResultWins(name[0] == '1' ? 0 : 1);
    } else if (int kind = 0, used = 0;
               (name[0] == '1' || name[0] == '2') &&
               std::sscanf(name + 1, "p.vs.winmark.%d%n", &kind, &used) == 1 &&
               name[1 + used] == '\0') {
        *out = source->GetVersusResultWinMark(name[0] == '1' ? 0 : 1, kind);
    } else if (std::strcmp(name, "replay.used") == 0) {
        *out = source->GetUsedReplaySlots();
    } else if (std::strcmp(name, "bench.step") == 0) {
        *out = source->GetBenchStep();
    } else if (std::strcmp(name, "manual.view") == 0) {
        *out = source->GetManualView();
    } else if (std::strcmp(name, "manual.page") == 0) {
        *out = source->GetManualPage();
    } else if (std::strcmp(name, "vs.screen.progress") == 0) {
        *out = source->GetVersusScreenProgress();
    } else if (std::strcmp(name, "chara.state") == 0) {
        *out = source->GetCharaSelectState();
    } else if (std::strcmp(name, "1p.chara.window") == 0 || std::strcmp(name, "2p.chara.window") == 0) {
        *out = source->GetCharaSelectWindow(name[0] == '1' ? 0 : 1);
    } else if (std::strcmp(name, "1p.chara.step") == 0 || std::strcmp(name, "2p.chara.step") == 0) {
        *out = source->GetCharaSelectStep(name[0] == '1' ? 0 : 1);
    } else if (std::strcmp(name, "chara.joined") == 0) {
        *out = source->GetCharaSelectJoined();
    } else if (std::strcmp(name, "pause.focus") == 0) {
        *out = source->GetPauseFocus();
    } else if (std::strcmp(name, "pause.list.step") == 0) {
        *out = source->GetPauseListStep();
    } else if (std::strcmp(name, "pause.list.view") == 0) {
        *out = source->GetPauseListView();
    } else if (std::strcmp(name, "battle.state") == 0) {
        *out = source->GetBattleState();
    } else if (std::strcmp(name, "training.record") == 0) {
        *out = source->GetTrainingRecordState();
    } else if (GetSessionValue(name, out)) {
    } else if (GetArcadeValue(name, out)) {
    } else if (GetMarksValue(name, out)) {
    } else if (int setting = 0, used = 0;
               std::sscanf(name, "training.setting.%d%n", &setting, &used) == 1 &&
               name[used] == '\0') {
        *out = source->GetTrainingSetting(setting);
    } else if (GetSetupWord(name, out)) {
    } else if (GetCustomByte(name, out)) {
    } else if (GetProgressValue(name, out)) {
    } else if (int32_t setting = 0; source->GetSettingValue(name, &setting)) {
        // Icon and title settings.
        *out = setting;
    } else if (std::strcmp(name, "keyboard.result") == 0) {
        // Text entry and update notices.
        *out = source->GetKeyboardResult();
    } else if (std::strcmp(name, "keyboard.overlay") == 0) {
        // 1 while the platform's gamepad text overlay takes the entry.
        *out = Steam::GamepadTextOverlay::Get().IsShown() ? 1 : 0;
    } else if (std::strcmp(name, "updateinfo.state") == 0) {
        *out = source->GetUpdateInfoState();
    } else if (std::strcmp(name, "updateinfo.kind") == 0) {
        *out = source->GetUpdateInfoKind();
    } else if (std::strcmp(name, "updateinfo.seen") == 0) {
        *out = source->GetUpdateInfoSeen();
    } else if (std::strcmp(name, "progress.playtime") == 0) {
        // The play time is 64 bits wide and the result is not, so a larger time is held at
        // INT32_MAX instead of wrapping to a wrong or negative number.
        const int64_t seconds = source->GetPlayTime();
        *out = seconds > INT32_MAX ? INT32_MAX : static_cast<int>(seconds);
    } else {
        // This is reached by unknown names and also by known ones whose helper had no data, such
        // as "setup.stage" with an empty image. The caller cannot tell the two apart.
        return false;
    }
    // Every matched branch ends here, so a new branch must set `out` itself or have its helper do
    // so.
    return true;
}

// True means that the name is known, not that there is text: "1p.fade" gives true with an empty
// string while no fade runs. Apart from what the option source accepts, names must match in letter
// case.
bool KV71TestSystem::GetStringValue(const char* name, std::string* out) {
    struct Named {
        const char* name;
        std::string (KV71TestSystem::*query)(int);
        int player;
    };
    static constexpr Named kNamed[] = {
        {"1p.side", &KV71TestSystem::GetSide, 1},
        {"2p.side", &KV71TestSystem::GetSide, 2},
        {"1p.status", &KV71TestSystem::GetStatus, 1},
        {"2p.status", &KV71TestSystem::GetStatus, 2},
        {"1p.fade", &KV71TestSystem::GetColourFade, 1},
        {"2p.fade", &KV71TestSystem::GetColourFade, 2},
    };
    for (const Named& n : kNamed) {
        if (std::strcmp(name, n.name) == 0) {
            *out = (this->*n.query)(n.player);
            return true;
        }
    }
    // The source fills `out` itself when it knows the option text. It is asked before the fixed
    // names below, so a name it accepted would hide one of those.
    if (GetGameStateSource()->GetOptionText(name, out)) return true;
    if (std::strcmp(name, "keyboard.text") == 0) {
        *out = GetGameStateSource()->GetKeyboardText();
        return true;
    }
    // Depth 1 takes the root's current event and then at most one child below it, while "event"
    // passes -1 and follows the children to the end.
    if (std::strcmp(name, "topevent") == 0) {
        *out = GetEventName(1);
        return true;
    }
    if (std::strcmp(name, "event") == 0) {
        *out = GetEventName(-1);
        return true;
    }
    // The text id of the dialog either root dialog service shows waiting for input, "" when
    // none.
    if (std::strcmp(name, "dialog") == 0) {
        *out = GetGameStateSource()->GetShownDialog();
        return true;
    }
    // The share of cleared trials the trial mode's fighter select showed last.
    if (std::strcmp(name, "trial.percentage") == 0) {
        *out = GetGameStateSource()->GetTrialPercentage();
        return true;
    }
    // The running benchmark's rank letter once its results are in.
    if (std::strcmp(name, "bench.rank") == 0) {
        *out = GetGameStateSource()->GetBenchRank();
        return true;
    }
    if (std::strcmp(name, "edition.call") == 0) {
        *out = GetGameStateSource()->GetMarks().editionCall;
        return true;
    }
    return false;
}

// Walks from the root controller through the current events and their child controllers. Depth 0
// stops at the root's current event, 1 goes one level further, and a negative depth goes on until
// no child is left. If the tree is shallower than asked, the deepest event found is used.
std::string KV71TestSystem::GetEventName(int depth) {
    Event::IEventController* controller = GetGameStateSource()->GetRootController();
    Event::EventBase* event = nullptr;
    int level = 0;
    // With depth 1 the loop runs for level 0 and level 1, then stops at level 2. The `depth < 0`
    // test removes that limit.
    while (controller != nullptr && (depth < 0 || level <= depth)) {
        event = controller->GetCurrentEvent();
        // A child controller without a current event leaves `event` null, so the query then logs
        // and returns "" rather than the name of the parent event.
        if (event == nullptr) break;
        ++level;
        controller = event->GetChildController();
    }
    // Also reached when there is no root controller, since the loop never ran and `event` kept its
    // first value.
    if (event == nullptr) {
        Log("Cannot get event name - invalid current event");
        return std::string();
    }
    return event->GetName();
}

// Flow state 2 alone counts as a fight; every other state gives false.
bool KV71TestSystem::IsFight() {
    return GetGameStateSource()->GetFlowState() == 2;
}

std::string KV71TestSystem::GetSide(int player) {
    FighterView fighter;
    // The query has no separate answer for a missing fighter: it returns "RIGHT", and the log line
    // is what tells the two cases apart.
    if (!FindFighter(this, player, "Cannot get actor side", &fighter)) return "RIGHT";
    return fighter.facingRight ? "RIGHT" : "LEFT";
}

// The empty string stands for both a missing fighter and a fighter without a running fade, but
// only the missing fighter is logged.
std::string KV71TestSystem::GetColourFade(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get colour fade", &fighter) || !fighter.fadeActive)
        return std::string();
    char text[64];
    // Four numbers with two decimals, separated by spaces, so a tint of 1, 0.5, 0 and 0.25 reads
    // "1.00 0.50 0.00 0.25". snprintf cuts the text at the buffer's size instead of writing past
    // it.
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", fighter.fadeTint[0],
                  fighter.fadeTint[1], fighter.fadeTint[2], fighter.fadeTint[3]);
    return text;
}

// Only the horizontal positions count, so a fighter jumping straight up does not change the
// result. A real distance cannot be negative, which keeps -1 free to mean that there is none.
float KV71TestSystem::GetDistance() {
    IGameStateSource* source = GetGameStateSource();
    // Checked before the fighters so that the log tells a missing battle from a battle in which
    // one fighter is missing.
    if (!source->HasFighterUnit()) {
        Log("Cannot get distance value - No battle data available");
        return -1.0f;
    }
    FighterView fighters[2];
    for (int side = 0; side < 2; ++side) {
        if (!source->GetFighter(side, &fighters[side])) {
            Log("Cannot get value distance value - No actor for player %d", side + 1);
            return -1.0f;
        }
    }
    return std::fabs(fighters[0].x - fighters[1].x);
}

std::string KV71TestSystem::GetStatus(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get actor side", &fighter)) return std::string();
    return StateKindName(fighter.stateKind);
}

float KV71TestSystem::GetDamage(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get damage value", &fighter)) return -1.0f;
    // The gauge is 16.16 fixed point: 0x00018000 becomes 1.5.
    return FixedToFloat(fighter.damage);
}

float KV71TestSystem::GetComboDamage(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get damage value", &fighter)) return -1.0f;
    return FixedToFloat(fighter.comboDamage);
}

std::string KV71TestSystem::GetActionName(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get actor side", &fighter)) return std::string();
    // A fighter whose action has no usable name gives "Unknown", so an empty string here means
    // that there was no fighter.
    return ActionNameFromFile(fighter.actionData, fighter.actionSize, fighter.actionIndex);
}

// The source hands out the stage index and the frame together, so the index is received and
// dropped. -1 means there is no stage unit.
float KV71TestSystem::GetRoundFrame() {
    int32_t stage = -1;
    float frame = 0.0f;
    if (!GetGameStateSource()->GetStage(&stage, &frame)) return -1.0f;
    return frame;
}

bool KV71TestSystem::IsMessageBoxShown() {
    return GetGameStateSource()->IsMessageBoxShown();
}

// -1 is also a possible position, so only the log line shows for certain that the fighter was
// missing. The same goes for GetCharacterY.
float KV71TestSystem::GetCharacterX(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get position value", &fighter)) return -1.0f;
    return fighter.x;
}

float KV71TestSystem::GetCharacterY(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get position value", &fighter)) return -1.0f;
    return fighter.y;
}

float KV71TestSystem::GetCharacterFrame(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get frame value", &fighter)) return -1.0f;
    return FixedToFloat(fighter.frame);
}

std::string KV71TestSystem::GetCharacterName(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get name value", &fighter)) return std::string();
    // An id without a name gives "UNKNOWN" in capitals, which differs from the "Unknown" of the
    // other name tables; scripts that compare the text depend on that.
    return CharacterName(fighter.charaId);
}

float KV71TestSystem::GetCharacterHealth(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get health value", &fighter)) return -1.0f;
    // Keeps the whole part of the 16.16 vitality and drops the fraction: 0x03E88000, or 1000.5,
    // gives 1000. The unsigned cast makes the shift well defined, and int16_t restores the sign of
    // the high half.
    return static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(fighter.vitality) >> 16));
}

float KV71TestSystem::GetCharacterRevenge(int player) {
    FighterView fighter;
    if (!FindFighter(this, player, "Cannot get revenge value", &fighter)) return -1.0f;
    // A gauge without a maximum has no ratio.
    if (fighter.revengeMax == 0) return -1.0f;
    // Both values have the same 16.16 scale, so it cancels out and no conversion is needed: 0x8000
    // over 0x10000 is 0.5.
    return static_cast<float>(fighter.revenge) / static_cast<float>(fighter.revengeMax);
}

std::string KV71TestSystem::GetBattleFlow() {
    return FlowStateName(GetGameStateSource()->GetFlowState());
}

// Reads the battle's status flags and not its flow state, so it is answered independently of
// IsFight.
bool KV71TestSystem::IsBattlePaused() {
    return GetGameStateSource()->TestStatusFlags(kPausedMask);
}

// The frame is received only because GetStage fills both values.
std::string KV71TestSystem::GetStageName() {
    int32_t stage = -1;
    float frame = 0.0f;
    // Without a stage unit there is no stage to name.
    if (!GetGameStateSource()->GetStage(&stage, &frame)) return "Unknown";
    return StageName(stage);
}

}  // namespace Prelk::Yorn::Test

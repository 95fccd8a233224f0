// libFuzzer target for the fight-request exit menus: a program of calls on one menu of every
// kind and both tournament menus, with callback names and argument types the input chooses
// (strings among the items the menus know and bytes of the input, numbers, booleans, none) and
// the dialog service's questions dropped, closed or reset in any order. The results stay among
// the menus' own (a battle's menu never gives the lobby), a question is pending only while its
// dialog is open, Close (of a shown menu) and Reset leave nothing pending, and no listener is told anything after
// it was removed.
#include <cstdint>
#include <string>
#include <vector>

#include "data/menu/fight_request_exit_menu.h"
#include "data/menu/menu_hooks.h"
#include "fuzz_check.h"
#include "ui/message_box_util.h"
#include "ui/pad_queries.h"

namespace {

using namespace Prelk;
using Game::Menu::FightRequestExitMenu;
using Game::Menu::TournamentFightRequestExitMenu;
using Prelk::Fuzz::Check;

class NoPads final : public Game::PadQuerySource {
public:
    Pad::ISystem* GetPadSystem() override { return nullptr; }
    int32_t GetActivePad() override { return -1; }
    bool IsOverlayActive() override { return false; }
};

class Listener final : public TournamentFightRequestExitMenu::IListener {
public:
    void OnSelect(int32_t choice) override {
        Check(attached);
        Check(choice >= 0 && choice <= 2);
    }
    bool attached = false;
};

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

GameEvents::MessageBoxUtil* g_dialogs = nullptr;

const char* const kNames[] = {"lobby", "arcade", "training", "main_menu", "continue", "",
                              "LOBBY", "exit"};

GFx::ValueArray Arguments(Reader* in) {
    GFx::ValueArray args;
    const uint8_t count = in->Byte() % 3;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t kind = in->Byte();
        switch (kind % 5) {
            case 0:
                args.push_back(GFx::Value(kNames[in->Byte() % 8]));
                break;
            case 1: {
                std::string text;
                for (uint8_t n = in->Byte() % 8; n > 0; --n)
                    text.push_back(static_cast<char>(in->Byte()));
                args.push_back(GFx::Value(text.c_str()));
                break;
            }
            case 2:
                args.push_back(GFx::Value::Number(static_cast<int8_t>(in->Byte())));
                break;
            case 3:
                args.push_back(GFx::Value::Boolean((in->Byte() & 1) != 0));
                break;
            default:
                args.push_back(GFx::Value());
                break;
        }
    }
    return args;
}

void CheckMenu(const FightRequestExitMenu& m) {
    const int32_t r = m.GetResult();
    Check(r >= -1 && r <= 3);
    // The lobby is an answer of the lobby's menus only.
    if (m.GetKind() == 0 || m.GetKind() == 2) Check(r != 0);
    // A choice waits only for its question, and never beside a result.
    if (m.GetPending() != -1) Check(m.GetDialog() != 0 && r == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoPads pads;
    Game::SetPadQuerySource(&pads);
    static bool silent = false;
    if (!silent) {
        Game::Menu::SetExitMenuSound([](int32_t cue) { Check(cue == 2 || cue == 20 || cue == 22); });
        silent = true;
    }
    GameEvents::MessageBoxUtil dialogs(nullptr, 0, 256);
    g_dialogs = &dialogs;
    Game::Menu::MenuHooks hooks;
    hooks.getRootDialogs = [] { return g_dialogs; };
    Game::Menu::SetMenuHooks(hooks);

    Reader in{data, size};
    {
        FightRequestExitMenu menus[4];
        for (int32_t kind = 0; kind < 4; ++kind) menus[kind].Load(kind);
        TournamentFightRequestExitMenu tournaments[2];
        Listener listeners[2];
        for (int32_t kind = 0; kind < 2; ++kind) tournaments[kind].Load(kind);

        while (in.More()) {
            const uint8_t op = in.Byte();
            FightRequestExitMenu& m = menus[(op >> 4) & 3];
            TournamentFightRequestExitMenu& t = tournaments[(op >> 6) & 1];
            Listener& l = listeners[(op >> 6) & 1];
            switch (op & 15) {
                case 0: m.OnEnter(Arguments(&in)); break;
                case 1: m.OnCancel(Arguments(&in)); break;
                case 2: m.OnLoadComplete(Arguments(&in)); break;
                case 3: m.Open(); break;
                case 4: {
                    // A menu not shown is left as it is.
                    const bool shown = m.IsShown();
                    m.Close();
                    if (shown) Check(m.GetPending() == -1 && m.GetDialog() == 0);
                    Check(!m.IsShown());
                    break;
                }
                case 5:
                    m.Reset();
                    Check(m.GetPending() == -1 && m.GetDialog() == 0 && !m.IsShown());
                    break;
                case 6: m.ClearResult(); break;
                case 7: m.Update(); break;
                case 8: dialogs.Update(); break;
                case 9: dialogs.Reset(); break;
                case 10: dialogs.CloseCurrent(); break;
                case 11: t.OnEnter(Arguments(&in)); break;
                case 12: t.OnCancel(Arguments(&in)); break;
                case 13:
                    if (in.Byte() & 1) {
                        l.attached = true;
                        t.SetListener(&l);
                    } else {
                        t.SetListener(nullptr);
                        l.attached = false;
                    }
                    break;
                case 14:
                    if (in.Byte() & 1) t.RequestShow(); else t.RequestHide();
                    t.Update();
                    break;
                default: m.SetEnable((in.Byte() & 1) != 0); break;
            }
            CheckMenu(m);
        }
        for (TournamentFightRequestExitMenu& t : tournaments) t.SetListener(nullptr);
    }
    Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
    g_dialogs = nullptr;
    return 0;
}

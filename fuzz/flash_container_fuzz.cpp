// Fuzzes what the Flash layer reads from game data: movie containers (registered into a file
// table the way a loaded movie's are), the "#M4S" text tables and "#F4S" font maps, and the
// movie scripts themselves, which are created, invoked, sent keys, advanced and snapshotted
// for display. Movies also answer the game's calls back: "RequestSound", bound variables read
// with whatever the script holds, and the user-text movie's "onCallGetTextRect" (a script
// registered as "user_text.gfx" of a user-text renderer). A pause menu's movie (the script) runs
// through a round of one of the six pause-menu managers: opened in either mode, its callbacks
// fired by the script and by the input with any arguments (NaN, the infinities, huge numbers,
// item names, raw strings, booleans, none), the pads pressed, the dialogs answered, the frames
// updated, the task list shown, closed and unloaded; the managers' results stay -1 or 0..6 and
// the unit's codes those of the battle. The pause panels (training options, command list, trial
// task list) and the online menus take the script as their movies and have their callbacks
// fired the same way, with their own names and ids that are no 64-bit decimal among the
// arguments; their notices, steps, settings and words stay the ones they can give. The first
// byte picks the reader; the rest is the input.
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/hud/pause/arcade_pause_menu_manager.h"
#include "battle/hud/pause/command_list.h"
#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/online_menus.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "battle/hud/pause/pause_unit.h"
#include "battle/hud/pause/replay_off_line_pause_menu_manager.h"
#include "battle/hud/pause/training_pause_menu_manager.h"
#include "battle/hud/pause/training_options_menu.h"
#include "battle/hud/pause/trial_pause_menu_manager.h"
#include "battle/hud/pause/trial_task_list.h"
#include "battle/hud/pause/vs_pause_menu_manager.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "shim/gfx/gfx_script.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_text_tables.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries_test_support.h"
#include "ui/user_text.h"

namespace {

using Prelk::Fuzz::Check;
namespace GFx = Prelk::GFx;

void RunMovies(const GFx::FileTableHandle& table) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    uint32_t made = 0;
    for (uint32_t i = 0; i < table->GetCount() && made < 4; ++i) {
        const std::string name = table->GetEntry(i).name;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".gfx") != 0) continue;
        ++made;
        GFx::MovieHandle movie;
        ui->CreateMovie(&movie, name.c_str(), table, nullptr, static_cast<int32_t>(i));
        if (!movie.IsValid()) continue;
        GFx::Value r;
        movie.Invoke("SetTitleLogo", GFx::ValueArray{GFx::Value("vrim_r"), GFx::Value("disc")}, &r);
        movie.Invoke("_root.setCursor", GFx::ValueArray{GFx::Value::Number(2), GFx::Value::Wide(u"w")}, &r);
        movie.InvokeNoArgs("SendDecide", &r);
        movie.SetVariable("_root.menu.cursor", GFx::Value::Boolean(true));
        movie.GetVariable("_root.menu.cursor", &r);
        for (const char* path : {"value", "_root.menu.cursor", "message", "_root"}) {
            Prelk::Game::FlashVariable variable;
            variable.Bind(&movie, path);
            const GFx::Value& v = variable.Get();
            Check(v.GetType() >= GFx::Value::kNone && v.GetType() <= GFx::Value::kWString);
        }
        ui->AddKeyboardMovie(&movie);
        ui->HandleKeyMessage(GFx::kKeyDownMessage, 'A');
        ui->HandleKeyMessage(GFx::kCharMessage, u'x');
        ui->RemoveKeyboardMovie(&movie);
        for (int f = 0; f < 3; ++f) movie.Advance(1.0f / 60.0f);
        const std::shared_ptr<Prelk::GFxKit::DisplaySnapshot> snap =
            movie.GetRecord()->view->TakeSnapshot();
        for (const auto& q : snap->quads) Check(q.image != nullptr || q.font != nullptr);
    }
    ui->PurgeMovies();
}

// The script as the user-text movie: texts made in its slots, its rectangle answers taken.
void RunUserText(const void* script, size_t size) {
    Prelk::Game::UserTextRenderer renderer;
    GFx::FileTableHandle table;
    renderer.GetFileTable(&table);
    table->AddFile(Prelk::Game::kUserTextMovieName, script, static_cast<uint32_t>(size));
    for (int i = 0; i < 3; ++i) {
        Prelk::Game::UserTextHandle text =
            renderer.CreateText(i == 1 ? "<b>a&b</b>" : "name", i == 1, "center");
        if (text) Check(text->GetText() != nullptr);
    }
    table->Clear();
}

// ---- A pause-menu manager's round ----

// The manager keeps a movie's definition by its archive's name and the movie's: the next input
// of the same name would run the cached script, not its own. Purging drops the definitions and
// the records of the movies that are gone, so every input also frees what it made.
void ForgetMovies() {
    GFx::Manager::GetInstance()->PurgeMovies();
}

// Reads the input's bytes in order; past the end every read is 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    double Double() {
        double d = 0.0;
        uint8_t raw[sizeof d];
        for (uint8_t& b : raw) b = Next();
        std::memcpy(&d, raw, sizeof d);
        return d;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// One callback argument of any type the movies can send.
GFx::Value FuzzedValue(Bytes& in) {
    static const char* const kItems[] = {
        "continue",     "exit",           "restart",          "button_config", "command_list",
        "character_change", "off_fight_req", "training_options", "store_memento",
        "restore_memento",  "next_level",    "next_round",       "prev_round",
        "replay_save_exit", "backout",       "fadein",           ""};
    static const double kNumbers[] = {0.0,
                                      1.0,
                                      -1.0,
                                      2.5,
                                      1e300,
                                      -1e300,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      2147483648.0};
    switch (in.Next() % 6) {
        case 0:
            return GFx::Value();
        case 1:
            return GFx::Value::Number(kNumbers[in.Next() % std::size(kNumbers)]);
        case 2:
            return GFx::Value::Number(in.Double());
        case 3:
            return GFx::Value(kItems[in.Next() % std::size(kItems)]);
        case 4: {
            std::string raw;
            for (uint8_t n = in.Next() % 8; n > 0; --n) raw += static_cast<char>(in.Next());
            return GFx::Value(raw.c_str());
        }
        default:
            return GFx::Value::Boolean((in.Next() & 1) != 0);
    }
}

// What the menus need of the game around them: the root dialog service over small window
// movies, progress data, pads and a fight-request session of the input's size.
struct PauseWorld {
    Prelk::GameEvents::Testing::DialogMovies movies;
    Prelk::GameEvents::MessageBoxUtil dialogs{movies.GetResource(), -16, 256};
    Prelk::Game::ProgressData progress;
    Prelk::Game::Testing::ScriptedSource pads;
    int32_t members = -1;
};

PauseWorld& World() {
    static PauseWorld* world = [] {
        auto* w = new PauseWorld();
        Prelk::Game::SetPadQuerySource(&w->pads);
        Prelk::Game::Pause::MenuServices services;
        services.getDialogs = [] { return &World().dialogs; };
        services.getProgressData = [] { return &World().progress; };
        services.getSessionMembers = [] { return World().members; };
        Prelk::Game::Pause::SetMenuServices(services);
        return w;
    }();
    return *world;
}

// The dialog shown, if any, answered with its first button or its second.
void AnswerDialog(PauseWorld& world, bool yes) {
    Prelk::GameEvents::MessageBoxWindow* window = world.dialogs.GetWindow();
    if (window == nullptr) return;
    Prelk::GameEvents::Testing::FinishOpening(world.dialogs);
    if (yes)
        window->OnOk();
    else
        window->OnCancel();
    window->OnEndAction();
}

struct Managed {
    std::unique_ptr<Prelk::Game::Pause::PanelPauseMenuManager> manager;
    Prelk::Game::Pause::MenuMovie* menu = nullptr;
    Prelk::Game::Pause::TrialPauseMenuManager* trial = nullptr;
};

template <class T>
Managed Make(Prelk::Game::Pause::MenuMovie* (*menuOf)(T&)) {
    Managed m;
    auto manager = std::make_unique<T>();
    m.menu = menuOf(*manager);
    m.manager = std::move(manager);
    return m;
}

Managed MakeManager(uint8_t kind) {
    using namespace Prelk::Game::Pause;
    switch (kind % 6) {
        case 0:
            return Make<TrainingPauseMenuManager>([](TrainingPauseMenuManager& t) -> MenuMovie* {
                return &t.GetMenu();
            });
        case 1: {
            Managed m = Make<TrialPauseMenuManager>(
                [](TrialPauseMenuManager& t) -> MenuMovie* { return &t.GetMenu(); });
            m.trial = static_cast<TrialPauseMenuManager*>(m.manager.get());
            m.trial->LoadTrialResources(nullptr);
            return m;
        }
        case 2:
            return Make<ArcadePauseMenuManager>(
                [](ArcadePauseMenuManager& t) -> MenuMovie* { return &t.GetMenu(); });
        case 3:
            return Make<BonusStagePauseMenuManager>(
                [](BonusStagePauseMenuManager& t) -> MenuMovie* { return &t.GetMenu(); });
        case 4:
            return Make<VsPauseMenuManager>(
                [](VsPauseMenuManager& t) -> MenuMovie* { return &t.GetMenu(); });
        default:
            return Make<ReplayOffLinePauseMenuManager>(
                [](ReplayOffLinePauseMenuManager& t) -> MenuMovie* { return &t.GetMenu(); });
    }
}

void RunPauseRound(const uint8_t* data, size_t size) {
    namespace Pause = Prelk::Game::Pause;
    PauseWorld& world = World();
    // The program is the first bytes; the movie script the rest.
    const size_t programSize = size < 64 ? size : 64;
    Bytes in(data, programSize);
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName("ui\\pause_menu\\fuzz.emz");
    table->AddFile(Pause::kPauseMenuMovie, data + programSize,
                   static_cast<uint32_t>(size - programSize));
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, Pause::kPauseMenuMovie, table, nullptr,
                                             Pause::kPauseMenuLoaderSlot);
    Managed m = MakeManager(in.Next());
    const uint8_t setup = in.Next();
    world.members = static_cast<int32_t>(setup % 4) - 1;
    Prelk::Game::FightRequestPause = (setup >> 2) % 3;
    if (auto* training = dynamic_cast<Pause::TrainingPauseMenuManager*>(m.manager.get())) {
        if ((setup & 0x10) != 0) training->SetOnline((setup & 0x20) != 0);
        training->GetMenu().SetOnline((setup & 0x10) != 0);
    }
    m.menu->AdoptMovie(movie);
    for (int i = 0; i < 3; ++i) m.menu->IsReady();
    const int32_t player = in.Next() & 1;
    const int32_t mode = in.Next() & 1;
    // The battle opens the menu through its pause unit and reads its codes from it.
    Prelk::Game::BattleSetup battle;
    battle.Block.PauseMenu = m.manager.get();
    Prelk::Game::Battle::Pause::Unit unit;
    unit.Init(battle);
    unit.Open(player, mode);
    for (int frame = 0; frame < 16; ++frame) {
        const uint8_t op = in.Next();
        world.pads.pads.trigger[player] = static_cast<uint32_t>(in.Next()) |
                                          ((op & 0x80) != 0 ? 0x1000u : 0u);
        world.pads.pads.repeat[player] = world.pads.pads.trigger[player] & 0xF;
        if ((op & 0x3) == 0 && movie.IsValid()) {
            // A callback of the menu's movie with any arguments.
            static const char* const kCallbacks[] = {"onEnter", "onCancel", "onEndAction",
                                                     "onLoadComplete", "onSetOptions"};
            const char* name = kCallbacks[in.Next() % std::size(kCallbacks)];
            GFx::ValueArray args;
            for (uint8_t n = in.Next() % 4; n > 0; --n) args.push_back(FuzzedValue(in));
            auto& callbacks = movie.GetRecord()->handler.Callbacks();
            auto found = callbacks.find(name);
            if (found != callbacks.end()) (void)found->second(args);
        }
        if ((op & 0x0C) == 0x04) AnswerDialog(world, (op & 0x10) != 0);
        if ((op & 0x60) == 0x20 && m.trial != nullptr) m.trial->ShowTaskList();
        if ((op & 0x60) == 0x40) m.manager->Notify(static_cast<int32_t>(in.Next()) - 8, 0);
        world.dialogs.Update();
        m.manager->UpdateInput();
        m.manager->Update();
        const int32_t result = m.manager->GetResult();
        Check(result >= Pause::kResultNone && result <= Pause::kResultPreviousRound);
        unit.PollResult();
        const int32_t code = unit.GetResult();
        Check(code == -1 || code == 2 || code == 3 || code == 4 || (code >= 6 && code <= 9));
        Check(m.manager->GetFocus() >= -1 && m.manager->GetFocus() < 5);
        (void)unit.IsFullScreen();
    }
    unit.Close();
    unit.Terminate();
    m.manager->UnloadResources();
    world.dialogs.Reset();
    world.pads.pads.trigger[player] = 0;
    world.pads.pads.repeat[player] = 0;
    movie.Reset();
    table->Clear();
    ForgetMovies();
}

// One callback argument of a panel: the menus' values, the panels' own texts, or ids that are
// no 64-bit decimal.
GFx::Value PanelValue(Bytes& in) {
    static const char* const kTexts[] = {
        "back_out", "fade_out", "fade_in", "fadein", "fadeout", "backout",
        "START",    "CANCEL",   "exit",    "continue",
        "18446744073709551615", "18446744073709551616", "-1", "12a", "0", ""};
    if ((in.Next() & 1) == 0) return FuzzedValue(in);
    return GFx::Value(kTexts[in.Next() % std::size(kTexts)]);
}

// The training settings the panels read and write.
class PanelBattle final : public Prelk::Game::Pause::IBattleHost {
public:
    int32_t GetBattleKind() const override { return kind; }
    int32_t GetTrainingSource() const override { return source; }
    int32_t GetTrainingSetting(int32_t index) const override {
        return index >= 0 && index < 13 ? settings[index] : 0;
    }
    void SetTrainingSetting(int32_t index, int32_t value) override {
        if (index >= 0 && index < 13) settings[index] = value;
    }
    int32_t kind = 0;
    int32_t source = 0;
    int32_t settings[13] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
};

// A trial of the input's tasks, each field 32 bytes without a promise of a terminator.
class PanelTrial final : public Prelk::Game::Pause::ITrialRecord {
public:
    int32_t GetFighter() const override { return fighter; }
    int32_t GetTrialNumber() const override { return number; }
    int32_t GetTrialCount() const override { return 2; }
    int32_t GetTaskCount(int32_t trial) const override { return trial == 0 ? tasks : 0; }
    const char* GetTaskField(int32_t trial, int32_t task, int32_t field) const override {
        if (trial != 0 || task < 0 || task >= tasks || field < 0 || field >= kTaskFields)
            return nullptr;
        return fields[(task * kTaskFields + field) % 4];
    }
    int32_t fighter = 0;
    int32_t number = 0;
    int32_t tasks = 0;
    char fields[4][kTaskFieldBytes] = {};
};

class Notices final : public Prelk::Game::Pause::PauseMenuObserver {
public:
    void Notify(int32_t kind, int32_t) override { kinds.push_back(kind); }
    std::vector<int32_t> kinds;
};

class OnlineNotices final : public Prelk::Game::Pause::IOnlineMenuListener {
public:
    void Notify(int32_t kind, uint64_t id) override {
        Check(kind >= 0 && kind <= 3);
        Check(kind <= 1 || id == 0);
    }
};

bool IsOneOf(int32_t value, std::initializer_list<int32_t> values) {
    for (const int32_t v : values)
        if (v == value) return true;
    return false;
}

// Fires one of the movie's callbacks, by a name from the list, with the input's arguments.
void FirePanelCallback(const GFx::MovieHandle& movie, Bytes& in,
                       std::initializer_list<const char*> names) {
    if (!movie.IsValid()) return;
    const char* name = *(names.begin() + in.Next() % names.size());
    GFx::ValueArray args;
    for (uint8_t n = in.Next() % 7; n > 0; --n) args.push_back(PanelValue(in));
    auto& callbacks = movie.GetRecord()->handler.Callbacks();
    auto found = callbacks.find(name);
    if (found != callbacks.end()) (void)found->second(args);
}

void RunPanelRound(const uint8_t* data, size_t size) {
    namespace Pause = Prelk::Game::Pause;
    PauseWorld& world = World();
    const size_t programSize = size < 64 ? size : 64;
    Bytes in(data, programSize);
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName("ui\\pause_menu\\panel_fuzz.emz");
    table->AddFile("m.gfx", data + programSize, static_cast<uint32_t>(size - programSize));
    auto movie = [&table] {
        GFx::MovieHandle made;
        GFx::Manager::GetInstance()->CreateMovie(&made, "m.gfx", table, nullptr, 0);
        return made;
    };
    PanelBattle battle;
    battle.kind = (in.Next() & 1) != 0 ? 5 : 1;
    battle.source = (in.Next() & 1) != 0 ? 5 : 0;
    Pause::SetBattleHost(&battle);
    world.progress.SetTrialSetFlag(in.Next() % 3);
    Prelk::Game::FightRequestPause = 0;
    Notices notices;
    const int32_t player = in.Next() & 1;
    const uint8_t panel = in.Next() % 6;
    auto pads = [&world, &in, player] {
        world.pads.pads.trigger[player] = static_cast<uint32_t>(in.Next()) << ((in.Next() & 1) * 8);
        world.pads.pads.repeat[player] = world.pads.pads.trigger[player] & 0xF;
        world.pads.pads.trigger[0] |= (in.Next() & 0x80) != 0 ? 0x80u : 0u;
        world.pads.pads.assignOnStart = (in.Next() & 1) != 0;
    };
    if (panel == 0) {
        Pause::TrainingOptionsMenu menu;
        menu.AdoptMovie(movie());
        menu.Open(player, &notices);
        for (int step = 0; step < 16; ++step) {
            pads();
            FirePanelCallback(*menu.GetMovie(), in,
                              {"onCancel", "onDefault", "onNotifyOptionsA", "onNotifyOptionsB",
                               "onEndAction", "onLoadComplete"});
            if ((in.Next() & 7) == 0) world.dialogs.Update();
            menu.Update((in.Next() & 1) != 0);
            if ((in.Next() & 15) == 0) menu.Close();
            if (battle.source != 5) {
                Check(IsOneOf(battle.settings[6], {0, 5, 7, 8}) && IsOneOf(battle.settings[7], {0, 5, 7, 8}));
                Check(IsOneOf(battle.settings[8], {0, 2}) && IsOneOf(battle.settings[9], {0, 1}));
            }
            const Prelk::Game::ProgressData::BattleSettings& w = world.progress.GetBattleSettings();
            Check(IsOneOf(w[4], {0, 5, 7, 8}) && IsOneOf(w[5], {0, 5, 7, 8}));
            Check(IsOneOf(w[6], {0, 2}) && IsOneOf(w[7], {0, 1}));
            Check(IsOneOf(menu.GetSelection(), {-1, 0, 8}));
        }
        menu.Close();
        menu.Unload();
        for (const int32_t kind : notices.kinds) Check(IsOneOf(kind, {0, 8, 16}));
    } else if (panel == 1) {
        Pause::CommandList list;
        list.Load(in.Next() % 46 - 1);
        list.AdoptMovies(movie(), movie(), movie());
        list.Open(player, &notices);
        for (int step = 0; step < 16; ++step) {
            pads();
            world.pads.pads.SetDeviceKind(player, (in.Next() & 1) != 0 ? 3 : 1);
            const GFx::MovieHandle* movies[] = {list.GetListMovie(), list.GetViewMovie(),
                                                list.GetKeyViewMovie()};
            const GFx::MovieHandle& target = *movies[in.Next() % 3];
            FirePanelCallback(target, in, {"onCancel", "onStart", "onEndAction"});
            list.Update((in.Next() & 1) != 0);
            Check(list.GetStep() >= Pause::kCommandStepList && list.GetStep() <= Pause::kCommandStepLeaving);
            Check(IsOneOf(list.GetSelection(), {-1, 0}));
            Check(list.GetCurrentView() == nullptr || list.GetCurrentView() == list.GetViewMovie() ||
                  list.GetCurrentView() == list.GetKeyViewMovie());
        }
        list.Unload();
        for (const int32_t kind : notices.kinds) Check(IsOneOf(kind, {0, 12, 19}));
    } else if (panel == 2) {
        PanelTrial trial;
        trial.number = static_cast<int32_t>(in.Next() % 3) - 1;
        trial.tasks = in.Next() % 5;
        for (auto& field : trial.fields)
            for (char& c : field) c = static_cast<char>(in.Next() | 0x20);
        Pause::TrialTaskList tasks;
        tasks.Load(&trial);
        tasks.AdoptMovie(movie());
        tasks.Open(player, &notices);
        for (int step = 0; step < 16; ++step) {
            pads();
            FirePanelCallback(*tasks.GetMovie(), in, {"onEndAction"});
            if ((in.Next() & 7) == 0) tasks.Reshow();
            tasks.Update((in.Next() & 1) != 0);
        }
        tasks.Unload();
        for (const int32_t kind : notices.kinds) Check(IsOneOf(kind, {0, 15}));
    } else {
        OnlineNotices listener;
        Pause::OnlineMenu online;
        Pause::SpectatorMenu spectator;
        Pause::TournamentSpectatorMenu tournament;
        Pause::OnlineMenuMovie* menus[] = {&online, &spectator, &tournament};
        Pause::OnlineMenuMovie& menu = *menus[panel - 3];
        menu.AdoptMovie(movie());
        menu.SetListener(&listener);
        online.Prepare(player);
        spectator.Prepare(player);
        for (int step = 0; step < 16; ++step) {
            pads();
            FirePanelCallback(*menu.GetMovie(), in,
                              {"onEnter", "onCancel", "onMute", "onPlayerInfo", "onLoadComplete",
                               "onSetOptions"});
            const uint8_t op = in.Next();
            if ((op & 3) == 0) menu.FadeIn();
            if ((op & 0xC) == 4) {
                uint64_t id = 0;
                for (int b = 0; b < 8; ++b) id = id << 8 | in.Next();
                menu.AddPlayer(id, op >> 4, "p", true, false, true);
            }
            if ((op & 0xC) == 8) menu.RemovePlayer(in.Next());
            if ((op & 0x30) == 0x10) {
                online.Close();
                spectator.Close();
                tournament.FadeOut();
            }
            if ((op & 0xC0) == 0x40) AnswerDialog(world, (op & 1) != 0);
            world.dialogs.Update();
            Check(IsOneOf(online.Update(), {0, 1}) && IsOneOf(spectator.Update(), {0, 1}));
            tournament.Update();
        }
        spectator.Close();
        menu.Unload();
    }
    Pause::SetBattleHost(nullptr);
    world.dialogs.Reset();
    world.pads.pads.trigger[0] = world.pads.pads.trigger[1] = 0;
    world.pads.pads.repeat[0] = world.pads.pads.repeat[1] = 0;
    world.progress.SetBattleSettings(Prelk::Game::ProgressData::BattleSettings{});
    table->Clear();
    ForgetMovies();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        GFx::Manager::GetInstance()->Initialize(nullptr);
        Prelk::Game::RegisterRequestSound();
        // Grown corpora are mostly movies that run to their limits, so the limits set the pace:
        // at the game's own (two million instructions, 250 ms a call) a run of millions took
        // days, and at a tenth of those still a day.
        Prelk::GFxKit::ScriptHost::SetLimitsForTesting(50'000, std::chrono::milliseconds(3));
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint8_t mode = data[0] % 6;
    // The readers take file data, which the file layer hands out aligned.
    std::vector<uint64_t> aligned((size - 1 + 7) / 8 + 1);
    std::memcpy(aligned.data(), data + 1, size - 1);
    const void* input = aligned.data();
    const size_t n = size - 1;
    switch (mode) {
        case 0: {
            GFx::FileTableHandle table;
            GFx::FileTable::Create(&table);
            table->SetName("ui\\fuzz\\fuzz.emz");
            const uint32_t added = Prelk::Game::RegisterFlashContainer(table.get(), input, n, false);
            Check(added == table->GetCount());
            const auto* base = static_cast<const uint8_t*>(input);
            for (uint32_t i = 0; i < table->GetCount(); ++i) {
                const auto* p = static_cast<const uint8_t*>(table->GetEntry(i).data);
                if (p != nullptr) Check(p >= base && p + table->GetEntry(i).size <= base + n);
            }
            RunMovies(table);
            table->Clear();
            break;
        }
        case 1: {
            std::vector<Prelk::Game::M4sText> texts;
            if (Prelk::Game::ReadM4sTable(input, n, &texts)) {
                const auto* base = static_cast<const char*>(input);
                for (const auto& t : texts) {
                    Check(t.id >= base && t.id < base + n);
                    size_t len = 0;
                    while (t.text[len] != u'\0') ++len;  // stays inside: the reader checked
                }
            }
            break;
        }
        case 2: {
            std::vector<Prelk::Game::F4sFont> fonts;
            if (Prelk::Game::ReadF4sTable(input, n, &fonts))
                for (const auto& f : fonts) Check(std::strlen(f.font) < n && std::strlen(f.mapped) < n);
            break;
        }
        case 4:
            RunPauseRound(static_cast<const uint8_t*>(input), n);
            break;
        case 5:
            RunPanelRound(static_cast<const uint8_t*>(input), n);
            break;
        default: {
            // A bare movie script.
            GFx::FileTableHandle table;
            GFx::FileTable::Create(&table);
            table->SetName("fuzz");
            table->AddFile("m.gfx", input, static_cast<uint32_t>(n));
            RunMovies(table);
            table->Clear();
            RunUserText(input, n);
            break;
        }
    }
    return 0;
}

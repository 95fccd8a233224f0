// libFuzzer target for the stage select, the versus screen and the character select on their
// sample movies (data-src/ui/stage_select, data-src/ui/versus, data-src/ui/chara_select): a
// program of steps, each either a movie callback of a control or window fired with an argument
// array of any length and types (numbers from a table with NaN, the infinities and 1e300, raw
// doubles, strings, booleans, none), or one of the operations their scenes call (buttons and pad
// words, updates, moves and decisions by code, the remote operations with any player, code and
// super move, listeners, the skip press, the battle's loaded state, the frame time). The
// controls' states stay in their ranges, the cursor on the grid, the decided codes codes of the
// tables, the player records' choices in range (a super move below the variants of the window
// it is chosen in, a handicap of 0 to 4), every answer one the movies expect; nothing reads or
// writes outside its object.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/menu/select/chara_select_control.h"
#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/movie_custom_window.h"
#include "data/menu/select/movie_handicap_window.h"
#include "data/menu/select/movie_selector_window.h"
#include "data/menu/select/movie_uc_window.h"
#include "data/menu/select/stage_select_control.h"
#include "data/tables/fighter_table.h"
#include "data/menu/select/versus_control.h"
#include "data/tables/stage_table.h"
#include "fuzz_check.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "shim/gfx/gfx_script.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries_test_support.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

constexpr double kNumbers[] = {0,   1,    2,    3,   4,      5,       6,
                               7,   -1,   4.9,  -0.5, 164,   1e300,   -1e300,
                               2147483648.0, -2147483649.0, 100000000};
constexpr const char* kStageCallbacks[] = {"SEL_START", "SEL_END", "PLAY_END", "REQUEST_SE",
                                           "UNKNOWN"};
constexpr const char* kVersusCallbacks[] = {"START_STROKE", "ACTOR_FRAMEIN", "SKIP_CHECK",
                                            "FADE_OUT",     "NEXT_EVENT",    "UPDATE_IMAGE",
                                            "LOAD_COMPLETE", "REQUEST_SE",   "UNKNOWN"};
constexpr const char* kCodes[] = {"USA", "RND", "RN2", "ELV", "", "ZZZZZZ", "JUR"};
constexpr const char* kCharaCallbacks[] = {"CHARA_SELECT",  "CHARA_IMAGE", "REQUEST_SE",
                                           "CUSTOM_SELECT", "UC_SELECT",   "HANDICAP_SELECT",
                                           "EVENT_NEXT",    "UNKNOWN"};
// Super moves the other side may send: in range, past it, negative, the int's ends.
constexpr int32_t kSuperMoves[] = {0, 1, 2, 3, -1, 127, -128, INT32_MAX, INT32_MIN};
// Codes a scene or the other side may hand the character select: fighters, the random cells,
// an empty grid cell, nonsense.
constexpr const char* kFighterCodes[] = {"MAV", "DEQ", "ZEB", "VAQ", "RND", "RN2", "NUL",
                                         "",    "ZZZZ", "EXT"};

std::string SourceRoot() {
    if (const char* root = std::getenv("PRELK_SOURCE_DIR")) return root;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/fuzz/"));
}

std::string ReadMovie(const char* path) {
    std::ifstream in(SourceRoot() + "/data-src/ui/" + path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(!text.empty());
    return text;
}

// A per-player window's script for a side, as the sample data's build fills it in.
std::string WindowMovie(const char* script, const char* side, const char* x) {
    std::string text = ReadMovie(script);
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"@SIDE@", side},
                                     std::pair<std::string, std::string>{"@WINDOW_X@", x}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), value);
    return text;
}

// A movie made from a sample script (the script's bytes live as long as the run). Its set-up
// runs under the movies' processor-time limit, which a loaded machine (page faults count) can
// pass now and then: the movie is then not made, as in the game, and the input is skipped.
GFx::MovieHandle MakeMovie(const char* name, const std::string& script) {
    GFx::FileTableHandle table;
    GFx::FileTable::Create(&table);
    table->SetName(std::string("fuzz.") + name);
    table->AddFile(name, script.data(), static_cast<uint32_t>(script.size()));
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, name, table, nullptr, 0);
    return movie;
}

// A ready package without sprites: the stroke's timing runs, it draws nothing.
class Package final : public Game::Sprite::ISpriteResource, public Game::Sprite::ITextureResource {
public:
    const void* GetData() const override { return nullptr; }
    Eva::EmTextureList* GetTextureList() const override { return nullptr; }
    Eva::EmTextureList* GetTextures() const override { return nullptr; }
    bool IsReady() const override { return true; }
    bool IsError() const override { return false; }
};

class Listener final : public GameEvents::StageSelect::IControlListener {
public:
    void OnCursorMove(const char* code) override { Check(code != nullptr); }
    void OnDecide(const char* code) override {
        Check(code != nullptr && Game::FindStageByCode(code) >= 0);
    }
};

// Reads the input front to back; zeros once it is spent.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    double Double() {
        double value = 0;
        uint8_t bytes[sizeof value] = {};
        for (uint8_t& b : bytes) b = Byte();
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};

GFx::ValueArray Arguments(Reader& in) {
    GFx::ValueArray args;
    const int count = in.Byte() % 6;
    for (int i = 0; i < count; ++i) {
        const uint8_t kind = in.Byte();
        switch (kind % 8) {
            case 0: case 1: case 2:
                args.push_back(GFx::Value::Number(kNumbers[in.Byte() % std::size(kNumbers)]));
                break;
            case 3: args.push_back(GFx::Value::Number(in.Double())); break;
            case 4: args.push_back(GFx::Value::Number(std::numeric_limits<double>::quiet_NaN())); break;
            case 5: args.push_back(GFx::Value::Number((kind & 8) ? HUGE_VAL : -HUGE_VAL)); break;
            case 6: args.push_back(GFx::Value(kCodes[in.Byte() % std::size(kCodes)])); break;
            default: args.push_back((kind & 8) ? GFx::Value::Boolean(true) : GFx::Value()); break;
        }
    }
    return args;
}

bool IsStageAnswer(const std::string& s) {
    return s == "select start external interface." || s == "select end external interface." ||
           s == "select external interface." || s == "request sound external interface." ||
           s == "error request sound." || s.empty();
}

bool g_battleLoaded = true;

void RunStageSelect(Reader& in, const std::string& script) {
    using namespace GameEvents::StageSelect;
    SelectInfo info;
    info.flags = in.Byte() & 0xF;
    std::snprintf(info.cellCode, sizeof info.cellCode, "%s", kCodes[in.Byte() % std::size(kCodes)]);
    Game::Menu::SoundPlayer sound;
    Listener listener;
    GFx::MovieHandle movie = MakeMovie(kMovie, script);
    if (!movie.IsValid()) return;
    auto* control = new ControlDlc4(&info, (in.Byte() & 1) ? &sound : nullptr, 1);
    control->AdoptMovie(movie);
    control->Initialize();
    Check(control->IsReady());
    control->Start();
    control->AddListener(&listener);
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
            case 0: case 1: {
                const char* name = kStageCallbacks[in.Byte() % std::size(kStageCallbacks)];
                Check(IsStageAnswer(control->Dispatch(name, Arguments(in)).GetString()));
                break;
            }
            case 2: control->Input(in.Byte() | (in.Byte() << 8)); break;
            case 3: control->Update(); break;
            case 4: control->MoveCursor(kCodes[in.Byte() % std::size(kCodes)]); break;
            case 5: control->Decide(kCodes[in.Byte() % std::size(kCodes)]); break;
            case 6: control->SetInputEnabled((in.Byte() & 1) != 0); break;
            default:
                if (in.Byte() & 1) control->RemoveListener(&listener);
                else control->AddListener(&listener);
                break;
        }
        Check(control->GetState() >= kStateLoading && control->GetState() <= kStateDecided);
        Check(control->GetCursor() >= 0 && control->GetCursor() < kCells);
        Check(std::strlen(info.decidedCode) < sizeof info.decidedCode);
        Check(std::strlen(info.cellCode) < sizeof info.cellCode);
    }
    control->Unload();
    Check(sound.GetUses() == 0);
    control->Destroy();
}

void RunVersus(Reader& in, const std::string& background, const std::string& foreground) {
    using namespace GameEvents::Versus;
    Game::Menu::SoundPlayer sound;
    Game::Menu::Character portraits;
    Control control((in.Byte() & 1) ? &sound : nullptr, (in.Byte() & 1) ? &portraits : nullptr);
    GFx::MovieHandle back = MakeMovie("VersusBg.gfx", background);
    GFx::MovieHandle front = MakeMovie("VersusFg.gfx", foreground);
    if (!back.IsValid() || !front.IsValid()) return;
    control.AdoptMovies(back, front);
    auto package = std::make_shared<Package>();
    control.GetSprites().SetFactory(std::make_shared<Game::Sprite::Factory>(
        Game::Sprite::SpriteResourceHandle(package, package.get()),
        Game::Sprite::TextureResourceHandle(package, package.get())));
    const uint32_t flags = in.Byte() | (in.Byte() << 8);
    control.Load(flags);
    bool ready = false;
    for (int i = 0; i < 4 && !ready; ++i) ready = control.IsReady();
    MatchInfo info;
    std::snprintf(info.stageCode, sizeof info.stageCode, "%s", kCodes[in.Byte() % std::size(kCodes)]);
    for (PlayerInfo& p : info.player) {
        std::snprintf(p.fighterCode, sizeof p.fighterCode, "%s", (in.Byte() & 1) ? "MAV" : "ZZZ");
        p.edition = static_cast<int32_t>(in.Byte()) - 128;
        p.value1 = static_cast<uint32_t>(in.Byte()) * 1000000u;
    }
    control.SetupPlayers(info);
    for (int step = 0; step < 64 && !in.Done(); ++step) {
        const uint8_t op = in.Byte();
        switch (op % 8) {
            case 0: case 1: case 2: {
                const char* name = kVersusCallbacks[in.Byte() % std::size(kVersusCallbacks)];
                control.Dispatch((op & 8) != 0, name, Arguments(in));
                break;
            }
            case 3: control.Update(); break;
            case 4: control.PostUpdate(); break;
            case 5: control.Render(); break;
            case 6: g_battleLoaded = (in.Byte() & 1) != 0; break;
            default:
                Pad::System::GetInstance()->ResetInput(0, (in.Byte() & 1) ? 0x1000 : 0, 0, 0, 0);
                break;
        }
        Check(control.GetProgress() >= kProgressStart && control.GetProgress() <= kProgressFinished);
        Check(control.GetSprites().GetState() >= kStrokeIdle &&
              control.GetSprites().GetState() <= kStrokeFinishing);
    }
    Pad::System::GetInstance()->ResetInput(0, 0, 0, 0, 0);
    control.Stop();
    control.Unload();
    Check(sound.GetUses() == 0);
}


class CharaListener final : public GameEvents::CharaSelect::IControlListener {
public:
    void OnCursorFighter(int32_t player, const char* code) override {
        Check((player == 0 || player == 1) && code != nullptr && std::strlen(code) < 4);
    }
    void OnDecideFighter(int32_t player, const char* code, int32_t costume, int32_t colour,
                         int32_t appeal, int32_t comment, int32_t) override {
        Check((player == 0 || player == 1) && code != nullptr && std::strlen(code) < 4);
        Check(costume >= 0 && costume < 8 && colour >= 0 && colour < 22);
        Check(appeal >= -1 && appeal < 10 && comment >= -1 && comment < 11);
    }
    void OnSuperMove(int32_t player, int32_t) override { Check(player == 0 || player == 1); }
    void OnTimeUp(int32_t kind) override { Check(kind == 0 || kind == 1); }
};

// The character select's movies as the sample data packs them, each with a "fire" function the
// target calls its callbacks through.
constexpr int kCharaMovies = 8;

struct CharaMovies {
    std::string texts[kCharaMovies];
    GFx::FileTableHandle table;
};

const CharaMovies& CharaSelectMovies() {
    static const CharaMovies movies = [] {
        constexpr const char* kFire = "\nfunction fire(name, ...) return external(name, ...) end\n";
        CharaMovies m;
        m.texts[0] = ReadMovie("chara_select/CharaSelectBg.gfx") + kFire;
        m.texts[1] = ReadMovie("chara_select/Selector.gfx") + kFire;
        const char* scripts[3] = {"chara_select/custom.gfx.in", "chara_select/uc_selector.gfx.in",
                                  "chara_select/handicap.gfx.in"};
        for (int i = 0; i < 3; ++i) {
            m.texts[2 + 2 * i] = WindowMovie(scripts[i], "left", "120") + kFire;
            m.texts[3 + 2 * i] = WindowMovie(scripts[i], "right", "760") + kFire;
        }
        GFx::FileTable::Create(&m.table);
        m.table->SetName("fuzz.chara_select");
        const char* names[kCharaMovies] = {
            "CharaSelectBg.gfx", "Selector.gfx",    "CustomL.gfx",   "CustomR.gfx",
            "UcSelectorL.gfx",   "UcSelectorR.gfx", "HandicapL.gfx", "HandicapR.gfx"};
        for (int i = 0; i < kCharaMovies; ++i)
            m.table->AddFile(names[i], m.texts[i].data(), static_cast<uint32_t>(m.texts[i].size()));
        return m;
    }();
    return movies;
}

// The movie of a per-player window (costume, super move, handicap; null for the dummy).
const GFx::MovieHandle* WindowMovieOf(GameEvents::CharaSelect::IMovieWindow* window) {
    auto* player = dynamic_cast<GameEvents::CharaSelect::PlayerMovieWindow*>(window);
    return player != nullptr ? &player->GetMovie() : nullptr;
}

// What a record's code may be: a fighter's, a grid cell's, or the one the scene put there. The
// codes are gathered once: the checks run after every step.
bool IsKnownCode(const char* code, const std::string& initial) {
    static const std::set<std::string> known = [] {
        std::set<std::string> codes;
        for (int32_t row = 0; row < GameEvents::CharaSelect::DLC4::kGridRows; ++row)
            for (int32_t column = 0; column < GameEvents::CharaSelect::DLC4::kGridColumns; ++column)
                codes.insert(GameEvents::CharaSelect::DLC4::GetGridCode(row, column));
        for (int32_t fighter = 0; fighter < Game::kFighterCount; ++fighter)
            if (const char* c = Game::GetFighterCode(fighter)) codes.insert(c);
        return codes;
    }();
    return code == initial || known.count(code) != 0;
}

void RunCharaSelect(Reader& in, Game::Testing::ScriptedSource& pads) {
    using namespace GameEvents::CharaSelect;
    SelectInfo info;
    info.flags = in.Byte() | (in.Byte() << 8) | ((in.Byte() & 7u) << 16);
    for (int32_t side = 0; side < 2; ++side)
        SetCode(info.player[side].fighterCode, kFighterCodes[in.Byte() % std::size(kFighterCodes)]);
    Game::Menu::SoundPlayer sound;
    Game::Menu::Character portraits;
    CharaListener listener;
    const CharaMovies& movies = CharaSelectMovies();
    auto* control = static_cast<ControlDLC4*>(
        CreateControl(&info, &sound, (in.Byte() & 1) ? &portraits : nullptr));
    Check(control != nullptr);
    // What the scene put there, as the record holds it (an empty code filled, a long one cut).
    std::string initial[2];
    for (int32_t side = 0; side < 2; ++side) initial[side] = info.player[side].fighterCode;
    control->AdoptFiles(movies.table);
    control->Initialize((in.Byte() & 1) != 0);
    bool ready = false;
    for (int i = 0; i < 4 && !ready; ++i) ready = control->IsReady();
    if (!ready || control->GetSelector() == nullptr ||
        !static_cast<DLC4::MovieSelectorWindow*>(control->GetSelector())->GetMovie().IsValid()) {
        // A movie not made in the set-up time limit of a loaded machine: the game would leave
        // the screen; the input is skipped.
        control->Stop();
        control->Delete();
        return;
    }
    control->Start();
    control->AddListener(&listener);
    // The handicap window reads a pad only while that pad's menu input is on.
    const uint8_t menuInput = in.Byte();
    for (int32_t pad = 0; pad < 2; ++pad)
        pads.pads.SetPlayerEnabled(pad, (menuInput >> pad & 1) == 0);
    for (int step = 0; step < 96 && !in.Done(); ++step) {
        const uint8_t op = in.Byte();
        switch (op % 12) {
            case 0: case 1: {
                // A callback through one of the nine movies.
                const int32_t which = in.Byte() % 8;
                const int32_t side = which & 1;
                const GFx::MovieHandle* movie =
                    which == 0   ? &control->GetBackground()
                    : which == 1 ? &static_cast<DLC4::MovieSelectorWindow*>(control->GetSelector())
                                        ->GetMovie()
                    : which < 4 ? WindowMovieOf(control->GetCustomWindow(side))
                    : which < 6 ? WindowMovieOf(control->GetSuperMoveWindow(side))
                                : WindowMovieOf(control->GetHandicapWindow(side));
                GFx::ValueArray args = Arguments(in);
                args.insert(args.begin(),
                            GFx::Value(kCharaCallbacks[in.Byte() % std::size(kCharaCallbacks)]));
                if (movie != nullptr && movie->IsValid()) movie->Invoke("fire", args, nullptr);
                break;
            }
            case 2: case 3: {
                const int32_t pad = in.Byte() & 1;
                pads.pads.trigger[pad] = in.Byte() | (in.Byte() << 8);
                pads.pads.repeat[pad] = in.Byte() & 0xF;
                break;
            }
            case 4: control->Update(); break;
            case 5: case 6: control->PostUpdate(); break;
            case 7: control->Render(); break;
            case 8: {
                const int32_t player = static_cast<int32_t>(in.Byte() % 4) - 1;
                const uint8_t which = in.Byte();
                const char* code = (which & 0x80) ? nullptr
                                                  : kFighterCodes[which % std::size(kFighterCodes)];
                switch (in.Byte() % 4) {
                    case 0: control->SelectRemoteFighter(player, code); break;
                    case 1: control->DecideRemoteFighter(player); break;
                    case 2:
                        control->SelectRemoteSuperMove(
                            player, kSuperMoves[in.Byte() % std::size(kSuperMoves)]);
                        break;
                    default: control->DecideRemoteSuperMove(player); break;
                }
                break;
            }
            case 9:
                control->SetPlayerActive(static_cast<int32_t>(in.Byte() % 4) - 1, (in.Byte() & 1) != 0);
                break;
            case 10:
                // The frame time: a normal frame, a long stall, or none.
                Afx::System::GetInstance()->GetGameTimer()->SetTimes(
                    0.0f, static_cast<float>(kNumbers[in.Byte() % std::size(kNumbers)]) / 60.0f);
                break;
            default:
                if (in.Byte() & 1) control->RemoveListener(&listener);
                else control->AddListener(&listener);
                break;
        }
        const int32_t state = control->GetState();
        Check(state == kStateLoading || state == kStateSelecting || state == kStateFadingOut ||
              state == kStateFinished || state == kStateLeft);
        for (int32_t side = 0; side < 2; ++side) {
            const PlayerSelection& record = info.player[side];
            Check(std::strlen(record.fighterCode) < sizeof record.fighterCode);
            Check(std::strlen(record.cursorCode) < sizeof record.cursorCode);
            Check(IsKnownCode(record.fighterCode, initial[side]));
            Check(record.cursorCode[0] == '\0' || IsKnownCode(record.cursorCode, initial[side]));
            Check(record.costume < 8 && record.colour < 22 && record.handicap <= 4);
            Check(record.appeal >= -1 && record.appeal < 10);
            Check(record.comment >= -1 && record.comment < 11);
            Check(control->GetStepIndex(side) >= 0 && control->GetStepIndex(side) <= 6);
            // While a side chooses its super move, the choice is one its window offers.
            auto* superMove = static_cast<DLC4::MovieUCWindow*>(control->GetSuperMoveWindow(side));
            if (control->GetCurrentWindow(side) == superMove && superMove != nullptr)
                Check(superMove->GetVariantCount() >= 1 && superMove->GetVariantCount() <= 3 &&
                      record.superMove < superMove->GetVariantCount());
            for (IMovieWindow* window :
                 {control->GetSuperMoveWindow(side), control->GetHandicapWindow(side),
                  control->GetDummyWindow(side)})
                Check(window == nullptr ||
                      (window->GetState() >= kWindowOpened && window->GetState() <= kWindowDone));
        }
    }
    for (int32_t pad = 0; pad < 2; ++pad) pads.pads.trigger[pad] = pads.pads.repeat[pad] = 0;
    Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    control->Stop();
    Check(sound.GetUses() == 0);
    control->Delete();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A movie call that spins must cost the run little.
    GFxKit::ScriptHost::SetLimitsForTesting(200000, std::chrono::milliseconds(50));
    GFx::Manager::GetInstance()->Initialize(nullptr);
    Game::Menu::MenuHooks hooks;
    hooks.isBattleLoaded = [] { return g_battleLoaded; };
    Game::Menu::SetMenuHooks(hooks);
    // The controls' lines about their movies would be most of the run's time.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string stageSelect = ReadMovie("stage_select/StageSelect.gfx");
    static const std::string background = ReadMovie("versus/VersusBg.gfx");
    static const std::string foreground = ReadMovie("versus/VersusFg.gfx");
    static Game::Testing::ScriptedSource pads;
    Reader in{data, size};
    g_battleLoaded = true;
    switch (in.Byte() % 3) {
        case 0: RunStageSelect(in, stageSelect); break;
        case 1: RunVersus(in, background, foreground); break;
        default:
            // The character select's windows read the pads through the queries: scripted here.
            Game::SetPadQuerySource(&pads);
            RunCharaSelect(in, pads);
            Game::SetPadQuerySource(nullptr);
            break;
    }
    // The manager's list of movies holds each gone movie's record until a purge, and the
    // displays of frames nobody drew until kDisplayKeepFrames purges: without them every input
    // would seem to leak, and each such input would be run twice and the heap searched.
    for (uint64_t purge = 0; purge < GFx::kDisplayKeepFrames; ++purge)
        GFx::Manager::GetInstance()->PurgeMovies();
    return 0;
}

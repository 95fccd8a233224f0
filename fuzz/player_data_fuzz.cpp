// libFuzzer target for the player data scene: a fuzzed player record (fighter words, points,
// grades, header counters, the play time) goes into every record page's text, and a program of
// window callbacks (the menu's, the record windows', the select's, with fuzzed window ids,
// commands and numbers), pad presses and frames drives the real scene over scripted movies.
// Every text field stays within its cap's digits; the scene only ever is in a state of its
// transition table, with a pending transition of the table's fourteen.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "data/menu/simple_chara_select_window.h"
#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "scenes/menu/player_data.h"
#include "scenes/menu/player_data_pages.h"
#include "scenes/menu/player_data_windows.h"
#include "shim/gfx/gfx_script.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries_test_support.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

constexpr const char* kScript =
    "stage(1280, 720, 60)\n"
    "index = 0\n"
    "function Fire(...) return external(...) end\n"
    "function GetIndex() return index end\n";

constexpr const char* kCommands[] = {
    "EXIT_PLAYER_DATA", "GOTO_PLAYER_RECORD", "GOTO_CHARACTER_SELECT", "GOTO_REPLAY_CHANNEL",
    "GOTO_LOCAL_BATTLE_LOG", "MSG_FINISHED", "GOTO_MENU", "GOTO_NEXT_WND", "GOTO_PREV_WND",
    "GOTO_NEXT_CHARA", "GOTO_PREV_CHARA", "GO_NEXT", "GO_BACK", "ABORT", "MSG_SEND_PARAMETERS",
    "", "UNKNOWN"};
constexpr const char* kIds[] = {"ID_MENU", "ID_SCR_WND", "ID_CHARACTER_SELECT", "", "id_menu"};
constexpr double kNumbers[] = {0, 1, 2, 3, 12.9, 34, 35, 43, 44, -1, -0.5, 1e300, -1e300};

Game::ProgressData* progress = nullptr;
GFx::FileTableHandle files;
std::string script = kScript;

GFx::MovieHandle MakeMovie(const char*) {
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, "m.gfx", files, nullptr, 0);
    return movie;
}

double Number(uint8_t pick) {
    switch (pick % 16) {
        case 13: return std::numeric_limits<double>::quiet_NaN();
        case 14: return std::numeric_limits<double>::infinity();
        case 15: return -std::numeric_limits<double>::infinity();
        default: return kNumbers[pick % 13];
    }
}

// A field of a page text: digits within the cap (with the page's suffixes), a rate up to
// 100.00 %, the play time, a grade's text id or "--".
void CheckField(const std::string& field) {
    if (field == "--" || field.rfind("ID_RMB_010", 0) == 0) {
        Check(field == "--" || (field.size() == 11 && field[10] >= '0' && field[10] <= '9'));
        return;
    }
    std::string body = field;
    for (const char* suffix : {" PP", " BP", " %", " / 24"}) {
        const std::string s = suffix;
        if (body.size() > s.size() && body.compare(body.size() - s.size(), s.size(), s) == 0) {
            body.resize(body.size() - s.size());
            if (s == " %") {
                Check(body.size() >= 4 && body.size() <= 6 && body[body.size() - 3] == '.');
                const double rate = std::atof(body.c_str());
                Check(rate >= 0.0 && rate <= 100.0);
                return;
            }
            if (s == " / 24") Check(body.size() <= 2);
            break;
        }
    }
    const size_t colon = body.find(':');
    if (colon != std::string::npos) {
        // Hours (at most 99,999,999), then two digits of minutes below 60.
        Check(colon >= 1 && colon <= 8 && body.size() == colon + 3);
        Check(body[colon + 1] >= '0' && body[colon + 1] <= '5');
        Check(body[colon + 2] >= '0' && body[colon + 2] <= '9');
        body.resize(colon);
    }
    Check(!body.empty() && body.size() <= 8);
    for (char c : body) Check(c >= '0' && c <= '9');
    Check(body.size() == 1 || body[0] != '0');
}

void CheckText(const std::string& text, size_t minFields, size_t maxFields) {
    size_t fields = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        CheckField(text.substr(start, end - start));
        ++fields;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    Check(fields >= minFields && fields <= maxFields);
}

// The record from the input's first part: (fighter, word, value) triples, then points, grades
// and the header's counters.
size_t FillRecord(const uint8_t* data, size_t size, Game::ProgressData& record) {
    size_t at = 0;
    const auto word32 = [&](size_t i) {
        return static_cast<int32_t>(uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 |
                                    uint32_t{data[i + 2]} << 16 | uint32_t{data[i + 3]} << 24);
    };
    const size_t count = size > 0 ? data[at++] % 64 : 0;
    Game::PlayerRecord& player = record.GetPlayerRecord();
    for (size_t i = 0; i < count && at + 6 <= size; ++i, at += 6) {
        const int32_t value = word32(at + 2);
        switch (data[at] % 8) {
            case 0: record.SetFighterPoints(2, data[at + 1] % 46 - 1, value); break;
            case 1: record.SetFighterGrade(2, data[at + 1] % 46 - 1, value); break;
            case 2: record.SetPoints(2, static_cast<uint32_t>(value)); break;
            case 3: player.SetBestStreakType1(value); break;
            case 4: player.SetBestStreak(value); break;
            case 5: player.SetPlayTime(static_cast<uint64_t>(static_cast<uint32_t>(value)) << (data[at + 1] % 33)); break;
            default: player.SetFighterWord(data[at + 1] % 44, data[at + 1] / 2 % 131, value); break;
        }
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Millions of movies: an endless script must cost little.
    GFxKit::ScriptHost::SetLimitsForTesting(20000, std::chrono::milliseconds(20));
    GFx::Manager::GetInstance()->Initialize(nullptr);
    GFx::FileTable::Create(&files);
    files->SetName("ui\\player_data");
    files->AddFile("m.gfx", script.data(), static_cast<uint32_t>(script.size()));
    Game::SetPlayClockSource([] { return uint64_t{1000}; });
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game::ProgressData record;
    record.Reset();
    record.GetPlayerRecord().Reset();
    progress = &record;
    Game::SetRootProgressDataSource([] { return progress; });
    size_t at = FillRecord(data, size, record);

    // Every page, of a fighter the input picks (one outside the roster too).
    const int32_t picked = at < size ? data[at++] % 46 - 1 : 0;
    for (int32_t window = 0; window < 3; ++window) {
        CheckText(GameEvents::PlayerDataPages::BuildPlayerRecordText(record, window),
                  window == 0 ? 5 : 17, window == 0 ? 5 : 19);
        for (int32_t fighter : {picked, 34, 35}) {
            const std::string text =
                GameEvents::PlayerDataPages::BuildCharacterRecordText(record, window, fighter);
            const size_t least = window == 0 ? 4 : window == 1 ? 15 : 44;
            const size_t most = window == 0 ? 5 : window == 1 ? 19 : 44;
            CheckText(text, least, most);
        }
    }

    // The scene over scripted movies, its page effect without a movie.
    static Game::Testing::ScriptedSource pads;
    pads.pads.trigger[0] = pads.pads.trigger[1] = 0;
    Game::SetPadQuerySource(&pads);
    GameEvents::SetPlayerDataMovieMaker(&MakeMovie);
    record.SetStatusPanelFlag(size > 0 ? data[0] & 1 : 0);
    {
        Event::EventCreateParam param;
        param.name = "PlayerData";
        GameEvents::PlayerData scene(&param);
        scene.Initialize();
        scene.Start();
        scene.StepState();
        bool left = false;
        while (at + 2 < size) {
            const uint8_t op = data[at++];
            const uint8_t a = data[at++];
            const uint8_t b = data[at++];
            GameEvents::IPlayerDataUI* main = scene.GetMainWindow();
            switch (op % 6) {
                case 0:
                case 1: {
                    GFx::ValueArray args{GFx::Value(op % 6 == 0 ? "EI_CALL_BACK" : "EI_CALL_BACK_PARAMS"),
                                         GFx::Value(kIds[a % std::size(kIds)]),
                                         GFx::Value(kCommands[b % std::size(kCommands)]),
                                         GFx::Value::Number(Number(a)), GFx::Value::Number(Number(b))};
                    if (auto* movie = dynamic_cast<GameEvents::PlayerDataMovieWindow*>(main)) {
                        movie->GetMovie()->Invoke("Fire", args, nullptr);
                    } else if (GameEvents::SimpleCharaSelectWindow* select = scene.GetSelectWindow()) {
                        if (!select->IsOpen()) select->OpenWithMovie(MakeMovie(nullptr), nullptr);
                        args.erase(args.begin());
                        select->OnMessage(args);
                    }
                    break;
                }
                case 2:
                    if (auto* movie = dynamic_cast<GameEvents::PlayerDataMovieWindow*>(main))
                        movie->GetMovie()->SetVariable("index", GFx::Value::Number(Number(a)));
                    break;
                case 3:
                    pads.pads.trigger[0] = uint32_t{a} | static_cast<uint32_t>(b & 0x1F) << 8;
                    break;
                case 4:
                    scene.GetStatus()->SetButtonEnabled(a & 1);
                    break;
                default:
                    break;
            }
            for (int frame = 0; frame <= (b & 3); ++frame) {
                scene.StepMainWindow();
                scene.StepState();
                scene.StepSubWindows();
                scene.RenderFrame();
                pads.pads.trigger[0] = 0;
                const int32_t step = scene.GetStep();
                Check(step >= GameEvents::PlayerData::kStepNone &&
                      step <= GameEvents::PlayerData::kStepTransition);
                Check(scene.GetPageState() >= 0 && scene.GetPageState() <= 3);
                Check(scene.GetPendingTransition() >= 0 && scene.GetPendingTransition() <= 13);
                Check((scene.GetRenderSkipMask() & ~0x3Fu) == 0);
                // Each page has the main window its state names.
                const int32_t page = scene.GetPageState();
                GameEvents::IPlayerDataUI* shown = scene.GetMainWindow();
                if (step != GameEvents::PlayerData::kStepNone || !scene.HasLeft()) {
                    Check(shown != nullptr);
                    Check((page == 0) == (dynamic_cast<GameEvents::PlayerDataUIMenu*>(shown) != nullptr));
                    Check((page == 1) == (dynamic_cast<GameEvents::PlayerDataUIPlayerRecord*>(shown) != nullptr));
                    Check((page == 2) == (dynamic_cast<GameEvents::PlayerDataUISimpleCharacterSelect*>(shown) != nullptr));
                    Check((page == 3) == (dynamic_cast<GameEvents::PlayerDataUICharacterRecord*>(shown) != nullptr));
                }
                if (page == 1 || page == 3) {
                    const GameEvents::PlayerDataPageParam* param = shown->GetPageParam();
                    Check(param != nullptr && param->window >= 0 && param->window <= 2);
                    Check(param->sortKey >= 0 && param->sortKey <= 43);
                }
                // Leaving is for good.
                if (left) Check(scene.HasLeft() && step == GameEvents::PlayerData::kStepNone);
                left = scene.HasLeft();
                if (left) {
                    const int32_t exit = scene.GetExitCode();
                    Check(exit >= 0 && exit <= 4);
                }
            }
        }
        scene.Stop();
    }
    GameEvents::SetPlayerDataMovieMaker(nullptr);
    Game::SetPadQuerySource(nullptr);
    Game::SetRootProgressDataSource(nullptr);
    progress = nullptr;
    // The manager's list of movies holds each gone movie's record until a purge, and the
    // displays of frames nobody drew until kDisplayKeepFrames purges: without them every input
    // would seem to leak, and each such input would be run twice and the heap searched.
    for (uint64_t purge = 0; purge < GFx::kDisplayKeepFrames; ++purge)
        GFx::Manager::GetInstance()->PurgeMovies();
    return 0;
}

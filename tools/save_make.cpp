// save_make: writes the save data of a home folder from a text of unlock items and record
// words, through the game's own save-data controller (tools/save_make.md), so that a whole-game
// run can start where a long walk through the game would have left it.
//   save_make <home folder> <seed text>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/player_data.h"
#include "data/records/progress_data.h"
#include "data/records/root_record_source.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_dialogs.h"
#include "data/save/save_record_source.h"
#include "engine/em_signature.h"
#include "services/cs_sys.h"
#include "services/platform_host.h"
#include "shim/steam/steam_api.h"
#include "ui/message_box_util.h"

namespace {

using Prelk::Game::ProgressData;

struct Seed {
    std::vector<int32_t> items;
    struct Word {
        int32_t fighter, index, value;
    };
    std::vector<Word> words;
    // Owned special titles (4000..5999).
    std::vector<int32_t> owned;
    // A fighter's ranked points and grade of one match kind.
    struct Ranked {
        int32_t kind, fighter, points, grade;
    };
    std::vector<Ranked> ranked;
};

// One line: "item N", "word FIGHTER INDEX VALUE", "owned FIRST [LAST]" or "ranked KIND FIGHTER
// POINTS GRADE"; '#' starts a comment. False (with the
// reason) for anything else, a number that does not read, or a value outside its range.
bool ParseLine(const std::string& text, Seed* seed, std::string* error) {
    const std::string line = text.substr(0, text.find('#'));
    std::istringstream in(line);
    std::string key;
    if (!(in >> key)) return true;
    std::string rest;
    if (key == "item") {
        int32_t item = -1;
        if (!(in >> item) || (in >> rest)) {
            *error = "\"item\" takes one number";
            return false;
        }
        if (item < 0 || item > 5999) {
            *error = "item " + std::to_string(item) + " is outside 0..5999";
            return false;
        }
        seed->items.push_back(item);
        return true;
    }
    if (key == "word") {
        Seed::Word w{};
        if (!(in >> w.fighter >> w.index >> w.value) || (in >> rest)) {
            *error = "\"word\" takes a fighter, a word index and a value";
            return false;
        }
        if (w.fighter < 0 || w.fighter >= Prelk::Game::CharaCustomDataList::kFighters) {
            *error = "fighter " + std::to_string(w.fighter) + " is outside the roster";
            return false;
        }
        if (w.index < 0 || w.index >= Prelk::Game::PlayerRecord::kFighterWords) {
            *error = "word " + std::to_string(w.index) + " is outside a fighter's record";
            return false;
        }
        seed->words.push_back(w);
        return true;
    }
    if (key == "owned") {
        // The owned special titles FIRST..LAST (LAST left out: FIRST alone).
        int32_t first = -1;
        if (!(in >> first)) {
            *error = "\"owned\" takes a title and, for a run, the last one";
            return false;
        }
        int32_t last = first;
        if ((in >> last) && (in >> rest)) {
            *error = "\"owned\" takes a title and, for a run, the last one";
            return false;
        }
        if (first < 4000 || last > 5999 || last < first) {
            *error = "owned titles " + std::to_string(first) + ".." + std::to_string(last) +
                     " are not a run inside 4000..5999";
            return false;
        }
        for (int32_t title = first; title <= last; ++title) seed->owned.push_back(title);
        return true;
    }
    if (key == "ranked") {
        Seed::Ranked r{};
        if (!(in >> r.kind >> r.fighter >> r.points >> r.grade) || (in >> rest)) {
            *error = "\"ranked\" takes a match kind, a fighter, points and a grade";
            return false;
        }
        if (r.kind < 0 || r.kind >= ProgressData::kMatchKinds) {
            *error = "match kind " + std::to_string(r.kind) + " is outside 0..2";
            return false;
        }
        if (r.fighter < 0 || r.fighter >= Prelk::Game::CharaCustomDataList::kFighters) {
            *error = "fighter " + std::to_string(r.fighter) + " is outside the roster";
            return false;
        }
        if (r.points < 0 || static_cast<uint32_t>(r.points) > ProgressData::kPointsLimit ||
            r.grade < 0 || r.grade > 9) {
            *error = "points or grade out of range";
            return false;
        }
        seed->ranked.push_back(r);
        return true;
    }
    *error = "unknown key \"" + key + "\"";
    return false;
}

// Steps the controller (and the dialog service after it, as the root scene runs them) until the
// request has ended.
bool Finish(Prelk::Game::SaveDataController* controller, Prelk::GameEvents::MessageBoxUtil* box) {
    for (int frame = 0; frame < 5000; ++frame) {
        Prelk::CsSys::Update();
        controller->Update();
        box->Update();
        if (!controller->IsBusy()) return true;
    }
    return false;
}

Prelk::GameEvents::MessageBoxUtil* g_box = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_make <home folder> <seed text>\n");
        return 2;
    }
    Seed seed;
    {
        std::ifstream in(argv[2]);
        if (!in) {
            std::fprintf(stderr, "save_make: cannot read %s\n", argv[2]);
            return 1;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::string error;
            if (!ParseLine(line, &seed, &error)) {
                std::fprintf(stderr, "save_make: %s:%d: %s\n", argv[2], number, error.c_str());
                return 1;
            }
        }
    }
    // The home is made anew: the controller creates every file as a first start does.
    const std::filesystem::path home = std::filesystem::absolute(argv[1]);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::create_directories(home / ".local" / "share", ec);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");

    // The tool runs beside no game data: the platform services' data text is not there, and no
    // sign list stands for it.
    Prelk::Eva::EmAssetSignList::SetForTesting({});
    // The platform stand-in as the game starts it, on the home's folders.
    if (!Prelk::Steam::SteamAPI_Init()) {
        std::fprintf(stderr, "save_make: the platform stand-in did not start\n");
        return 1;
    }
    Prelk::CsSys::IPlatformHost host;
    Prelk::CsSys::SetPlatformHost(&host);
    if (Prelk::CsSys::Create() != 1) {
        std::fprintf(stderr, "save_make: the platform services did not start\n");
        return 1;
    }
    // Player 1 signed in, as the title's start leaves it.
    Prelk::CsSys::SetSignInPad(0);
    Prelk::Game::OptionData options;
    options.CreateSettings();
    ProgressData progress;
    Prelk::Game::RootRecordSource records(&options, &progress);
    Prelk::Game::SetSaveRecordSource(&records);
    // The save data's questions are answered as a first start's player answers them: create
    // (yes), every other with the button its cursor starts on.
    Prelk::GameEvents::MessageBoxUtil box(nullptr, 0, 0);
    g_box = &box;
    Prelk::Game::SaveDialogs::SetServiceSource([] { return g_box; });
    Prelk::Game::SaveDialogs::SetAnswerSource(
        [](const Prelk::Game::SaveDialogRequest& d) {
            return std::string(d.textId) == "ID_DLG_0002" ? 0 : d.cursor;
        });

    int status = 0;
    {
        Prelk::Game::SaveDataController controller;
        controller.Initialize();
        controller.RequestLoad(0);
        if (!Finish(&controller, &box) ||
            controller.GetState() != Prelk::Game::kSaveStateSucceeded) {
            std::fprintf(stderr, "save_make: the save data was not created (state %d)\n",
                         controller.GetState());
            status = 1;
        } else {
            // Silently, as a save the player made long ago: no notices wait for the next start.
            for (int32_t item : seed.items) progress.SetUnlockFlag(item, 1);
            for (int32_t title : seed.owned)
                progress.GetExtensionInfo().SetObtained(title - Prelk::Game::kExtraItemFirst, true);
            for (const Seed::Word& w : seed.words)
                progress.GetPlayerRecord().SetFighterWord(w.fighter, w.index, w.value);
            for (const Seed::Ranked& r : seed.ranked) {
                progress.SetFighterPoints(r.kind, r.fighter, r.points);
                progress.SetFighterBestPoints(r.kind, r.fighter, r.points);
                progress.SetFighterGrade(r.kind, r.fighter, r.grade);
            }
            controller.MarkDirty();
            controller.RequestSave(Prelk::Game::kSaveSkipNotices);
            if (!Finish(&controller, &box) ||
                controller.GetState() != Prelk::Game::kSaveStateSucceeded) {
                std::fprintf(stderr, "save_make: the save data was not written (state %d)\n",
                             controller.GetState());
                status = 1;
            }
        }
        controller.Finalize();
    }
    Prelk::Game::SaveDialogs::SetAnswerSource(nullptr);
    Prelk::Game::SaveDialogs::SetServiceSource(nullptr);
    Prelk::Game::SetSaveRecordSource(nullptr);
    Prelk::CsSys::Shutdown();
    Prelk::CsSys::SetPlatformHost(nullptr);
    Prelk::Steam::SteamAPI_Shutdown();
    if (status == 0)
        std::printf("save_make: %s: %zu item(s), %zu word(s), %zu owned title(s)\n", home.c_str(),
                    seed.items.size(), seed.words.size(), seed.owned.size());
    return status;
}

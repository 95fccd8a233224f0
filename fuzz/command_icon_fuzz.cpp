// libFuzzer target for the command icon container ("ui\command_list\command_icon.emz"): the
// input is taken as the container the file request brought and registered through the icon
// archive; every picture the table then holds lies inside the archive's copy of the container
// under a name of the icon table or none. A container that registered pictures is then read by
// a list movie made with the archive's load options, which shows every icon, so the pictures are
// decoded from the fuzzed bytes.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "shim/gfx/gfx_script.h"
#include "ui/gfx_manager.h"
#include "ui/image_archive.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// The icons' img:// names, as the move lists' texts write them.
constexpr const char* kIconNames[] = {
    "P",      "K",      "RAPID",  "CMD_2C",  "CMD_4C",    "CMD_1C",    "CMD_0",   "CMD_1",
    "CMD_2",  "CMD_3",  "CMD_4",  "CMD_5",   "CMD_6",     "CMD_7",     "CMD_8",   "CMD_9",
    "CMD_236", "CMD_214", "CMD_41236", "CMD_63214", "CMD_623", "CMD_421", "CMD_46", "CMD_319",
    "CMD_12369", ">>",  "+",      "BREAK",   "POW",       "X2",        "FONT_8DD1"};

// A move list's notation key: every icon by its img:// name.
std::string ListMovie() {
    std::string script = "stage(1280, 720, 60)\n";
    int i = 0;
    for (const char* name : kIconNames)
        script += "image('i" + std::to_string(i++) + "', {src = '" + name + "', w = 32, h = 32})\n";
    return script;
}

// A registered picture is under one of the icons' names or none.
bool KnownName(const std::string& name) {
    static const std::set<std::string> known = [] {
        std::set<std::string> names = {""};
        for (const char* icon : kIconNames) names.insert(std::string("img://") + icon);
        return names;
    }();
    return known.count(name) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string list = ListMovie();
    static GFx::FileTableHandle movies = [] {
        GFx::Manager::GetInstance()->Initialize(nullptr);
        GFxKit::ScriptHost::SetLimitsForTesting(50'000, std::chrono::milliseconds(3));
        GFx::FileTableHandle table;
        GFx::FileTable::Create(&table);
        table->SetName("ui\\command_list\\command_list.emz");
        table->AddFile("command_list.gfx", list.data(), static_cast<uint32_t>(list.size()));
        return table;
    }();
    // The file layer hands out aligned data.
    std::vector<uint64_t> aligned(size / 8 + 1);
    if (size > 0) std::memcpy(aligned.data(), data, size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(aligned.data());

    GameEvents::ImageArchive icons;
    const bool accepted = icons.AcceptCommandIcons(bytes, size);
    Check(icons.RegisterCommandIcons());
    const GFx::FileTable& table = *icons.GetFileTable();
    Check(accepted == (icons.GetBytes() != nullptr));
    Check(accepted || table.GetCount() == 0);
    uint32_t named = 0;  // pictures a movie can ask for: under an icon's name, with bytes
    if (accepted) {
        const uint8_t* base = icons.GetBytes()->data();
        const size_t n = icons.GetBytes()->size();
        Check(n == size);
        for (uint32_t i = 0; i < table.GetCount(); ++i) {
            const GFx::FileTable::Entry& e = table.GetEntry(i);
            Check(KnownName(e.name));
            if (e.data == nullptr) {
                Check(e.size == 0);
                continue;
            }
            const auto* p = static_cast<const uint8_t*>(e.data);
            Check(p >= base && e.size <= n && p - base <= static_cast<ptrdiff_t>(n - e.size));
            if (!e.name.empty()) ++named;
        }
    }
    if (icons.GetLoadOptions()->GetLoader()->table != icons.GetFileTable()) Check(false);

    // A list movie reads the pictures through the archive's load options; one that could ask
    // for none of them would read nothing of the input.
    if (named == 0) return 0;
    GFx::Manager* ui = GFx::Manager::GetInstance();
    GFx::MovieCreateParams params;
    params.loadOptions = &icons.GetLoadOptions();
    GFx::MovieHandle movie;
    ui->CreateMovie(&movie, "command_list.gfx", movies, &params, 0);
    // On a loaded machine the movie's set-up may pass its time limit; the game then has no
    // movie either, and the input says nothing about the icons.
    if (movie.IsValid()) {
        const auto snapshot = movie.GetRecord()->view->TakeSnapshot();
        for (const auto& q : snapshot->quads) Check(q.image != nullptr);
        movie.Reset();
    }
    // The next input's movie reads its pictures anew.
    ui->PurgeMovies();
    return 0;
}

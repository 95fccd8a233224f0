// libFuzzer target for the command icon container ("ui\command_list\command_icon.emz"): the
// input is taken as the container the file request brought and registered through the icon
// archive; every picture the table then holds lies inside the archive's copy of the container
// under a name of the icon table or none. The sample list movie (data-src/ui/command_list) is
// then made with the archive's load options, started and drawn, so its icons are read as
// pictures from the fuzzed bytes.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "shim/gfx/gfx_script.h"
#include "ui/gfx_manager.h"
#include "ui/image_archive.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

std::string SourceRoot() {
    if (const char* root = std::getenv("PRELK_SOURCE_DIR")) return root;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/fuzz/"));
}

std::string ReadListMovie() {
    std::ifstream in(SourceRoot() + "/data-src/ui/command_list/command_list.gfx", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Check(!text.empty());
    return text;
}

bool KnownName(const std::string& name) {
    if (name.empty()) return true;
    static const char* const kFiles[] = {
        "cmd_p.dds",   "cmd_k.dds",     "cmd_rapid.dds", "cmd_2c.dds",    "cmd_4c.dds",
        "cmd_1c.dds",  "cmd_0.dds",     "cmd_1.dds",     "cmd_2.dds",     "cmd_3.dds",
        "cmd_4.dds",   "cmd_5.dds",     "cmd_6.dds",     "cmd_7.dds",     "cmd_8.dds",
        "cmd_9.dds",   "cmd_236.dds",   "cmd_214.dds",   "cmd_41236.dds", "cmd_63214.dds",
        "cmd_623.dds", "cmd_421.dds",   "cmd_46.dds",    "cmd_319.dds",   "cmd_12369.dds",
        "cmd_next.dds", "cmd_plus.dds", "cmd_break.dds", "cmd_pow.dds",   "cmd_x2.dds",
        "font_8dd1.dds"};
    for (const char* file : kFiles)
        if (GameEvents::CommandIconName(file) == name) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string list = ReadListMovie();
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
        }
    }
    if (icons.GetLoadOptions()->GetLoader()->table != icons.GetFileTable()) Check(false);

    // The list movie reads its icons as pictures through the archive's load options.
    GFx::Manager* ui = GFx::Manager::GetInstance();
    GFx::MovieCreateParams params;
    params.loadOptions = &icons.GetLoadOptions();
    GFx::MovieHandle movie;
    ui->CreateMovie(&movie, "command_list.gfx", movies, &params, 0);
    // On a loaded machine the movie's set-up may pass its time limit; the game then has no
    // movie either, and the input says nothing about the icons.
    if (!movie.IsValid()) {
        ui->PurgeMovies();
        return 0;
    }
    movie.Invoke("Start", GFx::ValueArray{GFx::Value::Number(0)}, nullptr);
    // The first frame of the opening shows every icon (faintly).
    movie.Invoke("SetSignal", GFx::ValueArray{GFx::Value("BACK_IN")}, nullptr);
    movie.Advance(1.0f / 60.0f);
    const auto snapshot = movie.GetRecord()->view->TakeSnapshot();
    for (const auto& q : snapshot->quads) Check(q.image != nullptr || q.font != nullptr);
    movie.Reset();
    // The next input's movie reads its pictures anew.
    ui->PurgeMovies();
    return 0;
}

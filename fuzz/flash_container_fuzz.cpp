// Fuzzes what the Flash layer reads from game data: movie containers (registered into a file
// table the way a loaded movie's are), the "#M4S" text tables and "#F4S" font maps, and the
// movie scripts themselves, which are created, invoked, sent keys, advanced and snapshotted
// for display. Movies also answer the game's calls back: "RequestSound", bound variables read
// with whatever the script holds, and the user-text movie's "onCallGetTextRect" (a script
// registered as "user_text.gfx" of a user-text renderer). The first byte picks the reader; the
// rest is the input.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "shim/gfx/gfx_script.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/gfx_text_tables.h"
#include "ui/movie_functions.h"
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
        ui->AddKeyTarget(&movie);
        ui->HandleKeyMessage(GFx::kKeyDownMessage, 'A');
        ui->HandleKeyMessage(GFx::kCharMessage, u'x');
        ui->RemoveKeyTarget(&movie);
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
    const uint8_t mode = data[0] % 4;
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

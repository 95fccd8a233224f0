// The main menu's frame as the UI kit draws it (the sample item movie with its top list open,
// English texts, the sample data's fonts): advanced, its snapshot laid out and displayed through
// the recording device. Side by side: the glyph cache warm (a steady menu renders no glyph) and
// cold (emptied before every frame, so each frame renders all its glyphs anew), with the glyphs
// rendered per frame as a counter.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "shim/d3d9/d3d9_device.h"
#include "shim/gfx/gfx_kit.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "shim/gfx/glyph_cache.h"
#include "shim/gfx/text_layout_test_support.h"

namespace {

using namespace Prelk::GFxKit;

// Reads the whole file in binary mode, its path taken from the source root. A file that cannot be
// opened yields an empty string instead of an error.
std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(PRELK_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tab-separated rows of a source table, notes skipped.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
    // Lines are split at '\n' alone and the stream is read as is, so a carriage return before it
    // would stay in the row's last field.
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        size_t start = 0;
        // Each tab ends one field, and the text after the last tab is added behind the loop. A row
        // with n tabs thus has n + 1 fields: "a\tb" gives {"a", "b"} and "a\t" gives {"a", ""}.
        // The callers' tests of row.size() depend on this count.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Looks the movie's text keys up in a UTF-8 map filled from the localization table. For an unknown
// key it returns false and leaves the output untouched.
class Texts : public Translator {
public:
    bool Translate(const std::u16string& key, std::u16string* out, bool*) override {
        auto it = texts.find(Utf16ToUtf8(key));
        if (it == texts.end()) return false;
        *out = Utf8ToUtf16(it->second);
        return true;
    }
    std::map<std::string, std::string> texts;
};

struct Menu {
    // The device and the log are declared first so that they are destroyed last, after the movies,
    // the view and the renderer that were set up with them.
    Prelk::GFxKit::Testing::TestDevice device;
    Prelk::GFxKit::Testing::TextLog log;
    std::shared_ptr<Prelk::GFxKit::Testing::MapOpener> fonts;
    std::shared_ptr<MovieDef> fontMovie;
    std::shared_ptr<MovieDef> def;
    std::unique_ptr<MovieView> view;
    Texts texts;
    Renderer renderer;
    ViewportDesc viewport;

    // Loads the fonts before the menu movie, since the movie is created with the font library made
    // from them. If the movie or its view cannot be created, the constructor returns early with a
    // null view, which has to be tested before Frame is called.
    Menu() {
        Prelk::D3D9::TestMachine().callLog = false;  // a long run records no call
        using Prelk::GFxKit::Testing::ReadTestFont;
        fonts = std::make_shared<Prelk::GFxKit::Testing::MapOpener>();
        const char* const files[][2] = {
            {"DejaVuSans.ttf", "dejavu"}, {"DejaVuSans-Bold.ttf", "dejavu"},
            {"DejaVuSansMono.ttf", "dejavu"}, {"DroidSansFallbackFull.ttf", "droid"},
            {"NanumGothic.ttf", "nanum"}};
        for (const auto& f : files)
            fonts->files[std::string("ui\\fonts\\") + f[0]] =
                ReadTestFont(std::string("/usr/share/fonts/truetype/") + f[1] + "/" + f[0]);
        // The log is a member of this struct, so the shared pointer gets a deleter that does
        // nothing; the default one would delete memory that was not allocated on its own.
        std::shared_ptr<Log> sharedLog(&log, [](Log*) {});
        LoaderStates states;
        states.opener = fonts;
        states.log = sharedLog;
        states.fontMap = std::make_shared<FontMap>();
        for (const auto& row : Rows(ReadSource("data-src/ui/fonts/fonts.f4s.txt")))
            if (row.size() == 4) states.fontMap->MapFont(row[0], row[1], 0, 1.0f);
        fontMovie = MovieDef::Create("fonts.gfx", ReadSource("data-src/ui/fonts/fonts.gfx"), states);
        states.fontLib = std::make_shared<FontLib>();
        states.fontLib->AddFontsFrom(fontMovie);
        // From here on the opener is a new one with no files added, so the font files above are
        // offered only while the font movie is created. The menu movie is given the filled font
        // library instead.
        states.opener = std::make_shared<Prelk::GFxKit::Testing::MapOpener>();
        for (const auto& row : Rows(ReadSource("data-src/ui/main_menu/localize/menu_item.txt")))
            if (row.size() == 2) texts.texts[row[0]] = row[1];
        def = MovieDef::Create("menu_item.gfx", ReadSource("data-src/ui/main_menu/menu_item.gfx"),
                               states);
        if (def) view = MovieView::Create(def, MemoryParams{});
        if (!view) return;
        view->SetTranslator(&texts);
        KitValue args[2];
        args[0].type = KitValue::kNumber;
        args[0].number = 0;
        args[1].type = KitValue::kString;
        args[1].text = "BACKIN";
        view->Invoke("SetSignal", nullptr, args, 2);
        // Lets one second of movie time pass (60 steps of 1/60 s) after the signal, so that the
        // measured frames do not include the movie's first reaction to it.
        for (int i = 0; i < 60; ++i) view->Advance(1.0f / 60, 0);
        Prelk::D3D9::PresentParameters p;
        p.backBufferWidth = 1280;
        p.backBufferHeight = 720;
        renderer.SetDependentVideoMode(device.device, p, 0);
        viewport.bufferWidth = viewport.width = 1280;
        viewport.bufferHeight = viewport.height = 720;
    }

    // One whole frame, the unit both benchmarks time. Returns the number of quads in the snapshot
    // and needs a non-null view.
    size_t Frame() {
        view->Advance(1.0f / 60, 0);
        std::shared_ptr<DisplaySnapshot> snap = view->TakeSnapshot();
        renderer.Display(*snap, viewport);
        return snap->quads.size();
    }
};

void Run(benchmark::State& state, bool cold) {
    Menu menu;
    if (!menu.view) {
        state.SkipWithError("the sample main menu movie did not load");
        return;
    }
    GlyphCache& cache = GlyphCache::Get();
    // Emptying the cache and drawing one untimed frame gives both variants the same start: glyphs
    // left from an earlier run are gone, and the warm variant finds those of this frame already
    // rendered.
    cache.Clear();
    size_t quads = menu.Frame();
    // Taken after the untimed frame, so the glyphs it rendered are not in the reported count.
    const uint64_t before = cache.GetRasterizeCount();
    for (auto _ : state) {
        if (cold) {
            // The clock stands still while the cache is emptied; the cold figure holds the cost of
            // rendering the glyphs again, not that of dropping them.
            state.PauseTiming();
            cache.Clear();
            state.ResumeTiming();
        }
        quads = menu.Frame();
    }
    state.counters["quads"] = static_cast<double>(quads);
    // The growth of the running count, spread over the iterations: 4,000 glyphs rendered in 100
    // iterations report 40 a frame. The lower bound of 1 keeps the divisor from being zero.
    state.counters["glyphs rendered a frame"] =
        static_cast<double>(cache.GetRasterizeCount() - before) /
        static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_MainMenuFrameWarmCache(benchmark::State& state) { Run(state, false); }
void BM_MainMenuFrameColdCache(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_MainMenuFrameWarmCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainMenuFrameColdCache)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

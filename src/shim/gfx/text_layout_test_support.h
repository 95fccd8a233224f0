// Test helper of the kit's text: a font movie with the sample data's fonts (read from Debian's
// font packages, served under the engine paths the data's font movie names) and a font map.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shim/gfx/gfx_kit.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "shim/gfx/text_layout.h"

namespace Prelk::GFxKit::Testing {

inline std::string ReadTestFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline constexpr const char* kSampleFontMovie =
    "font{name='DejaVu Sans', file='ui\\\\fonts\\\\DejaVuSans.ttf', "
    "bold='ui\\\\fonts\\\\DejaVuSans-Bold.ttf'}\n"
    "font{name='Droid Sans Fallback', file='ui\\\\fonts\\\\DroidSansFallbackFull.ttf'}\n"
    "font{name='NanumGothic', file='ui\\\\fonts\\\\NanumGothic.ttf'}\n";

class FontFixture {
public:
    // `script` adds fonts to the movie, `files` to what the opener serves; `mapping` is what
    // "$NormalFont" maps to, in order.
    explicit FontFixture(const std::string& script = "",
                         const std::map<std::string, std::string>& files = {},
                         const std::vector<std::string>& mapping = {
                             "DejaVu Sans", "Droid Sans Fallback", "NanumGothic"}) {
        opener = std::make_shared<MapOpener>();
        opener->files["ui\\fonts\\DejaVuSans.ttf"] =
            ReadTestFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        opener->files["ui\\fonts\\DejaVuSans-Bold.ttf"] =
            ReadTestFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        opener->files["ui\\fonts\\DroidSansFallbackFull.ttf"] =
            ReadTestFont("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
        opener->files["ui\\fonts\\NanumGothic.ttf"] =
            ReadTestFont("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
        for (const auto& [name, bytes] : files) opener->files[name] = bytes;
        logShared = std::shared_ptr<Log>(&log, [](Log*) {});
        LoaderStates states;
        states.opener = opener;
        states.log = logShared;
        states.fontMap = std::make_shared<FontMap>();
        for (const std::string& m : mapping) states.fontMap->MapFont("$NormalFont", m, 0, 1.0f);
        movie = MovieDef::Create("fonts.gfx", script + kSampleFontMovie, states);
    }
    std::vector<std::shared_ptr<FontSheet>> Chain(const std::string& name) {
        return ResolveFontChain(movie.get(), name);
    }

    TextLog log;
    std::shared_ptr<Log> logShared;
    std::shared_ptr<MapOpener> opener;
    std::shared_ptr<MovieDef> movie;
};

}  // namespace Prelk::GFxKit::Testing

// stage_pack: writes the sample stages. Every stage code gets the same least-form flat stage:
// its archive "STG_<code>.emz" (an "#EMB" of "<code>_SetupParam.lua", "<code>_SetupObj.lua" and
// the running script "<code>_Run.lua", in this order, so the object set-up can start the running
// script by its index 2) and its texture archive "STG_<code>.tex.emz" (an "#EMB" of the texture
// bundles "<code>_CUBE.emb", holding the given image, and "LENSFLARE.emb", holding the lens
// flare's pictures: the "<name>.flare.dds" files beside the image in name order, or the image
// when there are none), both packed as #EMZ. The props beside the object set-up script
// ("<name>.prop.txt", compiled with CompileStagePropSource) follow the scripts in the archive
// as "<NAME>.emo", "<NAME>.emm" and "<NAME>.ema", in name order. Then the stage's effects ("<name>.eme.txt", compiled with
// EmeCompile and checked with EmeValidate as the game checks them, as "<NAME>.eme") and cue
// sheets ("<name>.cues.txt", the cue-sheet text of tools/cue_sheet_make.md with the waves
// inside, as "<NAME>.csb")
// and light motions ("<name>.light.txt", the model text's light_animation blocks, as
// "<NAME>.ema"), also in name order. A code with a running script of its own beside the given
// one ("bonus_<code>_Run.lua", the bonus stages) takes that one instead.
//   stage_pack <output folder> <param.lua> <obj.lua> <run.lua> <image.dds> <code>...
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "battle/world/stage/stage_prop_source.h"
#include "engine/em_emz_writer.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/em_model_source.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_bundle.h"
#include "shim/audio/cue_sheet_format.h"
#include "tools/sound/cue_sheet_text.h"

namespace {

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteEmz(const std::string& path, const std::string& data) {
    const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(data.data(), data.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed.size()));
    return static_cast<bool>(out);
}

// A cue sheet from its text (tools/cue_sheet_make.md) with its waves inside, named `name`.
bool CompileCues(const std::string& text, const std::string& name, const std::string& where,
                 std::string* out, std::string* error) {
    Prelk::SoundTools::CueSheetTextOptions options;
    options.where = where;
    options.workFolder = std::filesystem::temp_directory_path().string();
    Prelk::AudioKit::CueSheetImage sheet;
    if (!Prelk::SoundTools::ReadCueSheetText(text, options, &sheet, error)) return false;
    if (sheet.name.empty()) sheet.name = name;
    const std::vector<std::uint8_t> bytes = Prelk::AudioKit::WriteCueSheetImage(sheet, error);
    if (bytes.empty()) return false;
    out->assign(bytes.begin(), bytes.end());
    return true;
}

// The files in `folder` (the working folder when empty) whose names end in one of `suffixes`,
// in name order.
std::vector<std::filesystem::path> SourcesEndingIn(
    const std::filesystem::path& folder, std::initializer_list<std::string_view> suffixes) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(
             folder.empty() ? std::filesystem::path(".") : folder, ec)) {
        const std::string name = entry.path().filename().string();
        for (const std::string_view suffix : suffixes) {
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found.push_back(entry.path());
                break;
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: stage_pack <output> <param.lua> <obj.lua> <run.lua> "
                     "<image.dds> <code>...\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::string param;
    std::string obj;
    std::string run;
    std::string image;
    for (auto [path, out] :
         {std::pair{argv[2], &param}, {argv[3], &obj}, {argv[4], &run}, {argv[5], &image}}) {
        if (!ReadFile(path, *out)) {
            std::fprintf(stderr, "stage_pack: cannot read %s\n", path);
            return 1;
        }
    }
    using Prelk::Eva::EmWriteBundle;
    const std::string textures = EmWriteBundle({{"image.dds", image}});
    // The lens flare's pictures, indexed by its elements in name order.
    std::vector<Prelk::Eva::EmBundleEntry> flarePictures;
    for (const std::filesystem::path& source :
         SourcesEndingIn(std::filesystem::path(argv[5]).parent_path(), {".flare.dds"})) {
        std::string picture;
        if (!ReadFile(source.c_str(), picture)) {
            std::fprintf(stderr, "stage_pack: cannot read %s\n", source.c_str());
            return 1;
        }
        flarePictures.push_back({source.filename().string(), picture});
    }
    if (flarePictures.empty()) flarePictures.push_back({"image.dds", image});
    const std::string flares = EmWriteBundle(flarePictures);
    // The props: every "*.prop.txt" beside the object set-up script.
    std::vector<Prelk::Eva::EmBundleEntry> props;
    const std::filesystem::path propFolder = std::filesystem::path(argv[3]).parent_path();
    for (const std::filesystem::path& source : SourcesEndingIn(propFolder, {".prop.txt"})) {
        std::string text;
        Prelk::Game::Battle::Stage::StagePropFiles files;
        std::string error;
        if (!ReadFile(source.c_str(), text) ||
            !Prelk::Game::Battle::Stage::CompileStagePropSource(text, &files, &error)) {
            std::fprintf(stderr, "stage_pack: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        std::string stem = source.filename().string();
        stem.resize(stem.size() - 9);
        for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        props.push_back({stem + ".emo", files.model});
        props.push_back({stem + ".emm", files.materials});
        props.push_back({stem + ".ema", files.motions});
    }
    // The stage's effects and cue sheets beside the props.
    for (const std::filesystem::path& source :
         SourcesEndingIn(propFolder, {".eme.txt", ".cues.txt", ".light.txt"})) {
        std::string text;
        std::string data;
        std::string error;
        std::string stem = source.filename().string();
        const bool effect = stem.compare(stem.size() - 8, 8, ".eme.txt") == 0;
        const bool light = !effect && stem.compare(stem.size() - 10, 10, ".light.txt") == 0;
        stem.resize(stem.size() - (effect ? 8 : light ? 10 : 9));
        for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool built = ReadFile(source.c_str(), text);
        if (built && effect) {
            built = Prelk::Eva::EmeCompile(text, &data, &error);
            // The game refuses a block the particle engine would read outside of: one refused
            // here fails the pack instead of leaving the stage without its effect.
            const Prelk::Eva::EmeCheck check =
                built ? Prelk::Eva::EmeValidate(data.data(), data.size())
                      : Prelk::Eva::EmeCheck::kOk;
            if (check != Prelk::Eva::EmeCheck::kOk) {
                built = false;
                error = std::string("the compiled effect is refused: ") +
                        Prelk::Eva::EmeCheckName(check);
            }
        } else if (built && light) {
            Prelk::Eva::EmModelSourceFiles files;
            built = Prelk::Eva::CompileModelSource(text, &files, &error);
            data = files.lightMotions;
        } else if (built) {
            built = CompileCues(text, stem, source.string(), &data, &error);
        }
        if (!built) {
            std::fprintf(stderr, "stage_pack: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        props.push_back({stem + (effect ? ".eme" : light ? ".ema" : ".csb"), data});
    }
    for (int i = 6; i < argc; ++i) {
        const std::string code = argv[i];
        std::string ownRun;
        const std::filesystem::path ownRunPath =
            std::filesystem::path(argv[4]).parent_path() / ("bonus_" + code + "_Run.lua");
        if (std::filesystem::exists(ownRunPath) && !ReadFile(ownRunPath.c_str(), ownRun)) {
            std::fprintf(stderr, "stage_pack: cannot read %s\n", ownRunPath.c_str());
            return 1;
        }
        std::vector<Prelk::Eva::EmBundleEntry> files = {
            {code + "_SetupParam.lua", param},
            {code + "_SetupObj.lua", obj},
            {code + "_Run.lua", ownRun.empty() ? run : ownRun}};
        files.insert(files.end(), props.begin(), props.end());
        const std::string archive = EmWriteBundle(files);
        const std::string textureArchive =
            EmWriteBundle({{code + "_CUBE.emb", textures}, {"LENSFLARE.emb", flares}});
        if (!WriteEmz(folder + "/STG_" + code + ".emz", archive) ||
            !WriteEmz(folder + "/STG_" + code + ".tex.emz", textureArchive)) {
            std::fprintf(stderr, "stage_pack: cannot write the files of %s\n", code.c_str());
            return 1;
        }
    }
    return 0;
}

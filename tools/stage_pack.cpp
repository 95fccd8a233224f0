// stage_pack: writes the sample stages. Every stage code gets the same least-form flat stage:
// its archive "STG_<code>.emz" (an "#EMB" of "<code>_SetupParam.lua", "<code>_SetupObj.lua" and
// the running script "<code>_Run.lua", in this order, so the object set-up can start the running
// script by its index 2) and its texture archive "STG_<code>.tex.emz" (an "#EMB" of the texture
// bundles "<code>_CUBE.emb" and "LENSFLARE.emb", each holding the given image), both packed as
// #EMZ.
//   stage_pack <output folder> <param.lua> <obj.lua> <run.lua> <image.dds> <code>...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"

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
    for (int i = 6; i < argc; ++i) {
        const std::string code = argv[i];
        const std::string archive = EmWriteBundle({{code + "_SetupParam.lua", param},
                                                   {code + "_SetupObj.lua", obj},
                                                   {code + "_Run.lua", run}});
        const std::string textureArchive =
            EmWriteBundle({{code + "_CUBE.emb", textures}, {"LENSFLARE.emb", textures}});
        if (!WriteEmz(folder + "/STG_" + code + ".emz", archive) ||
            !WriteEmz(folder + "/STG_" + code + ".tex.emz", textureArchive)) {
            std::fprintf(stderr, "stage_pack: cannot write the files of %s\n", code.c_str());
            return 1;
        }
    }
    return 0;
}

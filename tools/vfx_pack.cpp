// vfx_pack: writes the sample effect sets. Every set gets the same least-form bank: one
// particle ("spark", id group 0 item 0) and one trace ("slash"), with particle and trace
// texture banks holding the given image, all packed as #EMZ. The behaviour and light files are
// optional and left out.
//   vfx_pack <resource folder> <image.dds> common
//   vfx_pack <resource folder> <image.dds> fighters <code>...   battle/chara/<code>/<code>.*
//   vfx_pack <resource folder> <image.dds> stages <code>...     battle/stage/<code>.*
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"

namespace {

using Prelk::Eva::EmWriteBundle;

bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteEmz(const std::filesystem::path& path, const std::string& data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(data.data(), data.size());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed.size()));
    return static_cast<bool>(out);
}

// Bank: objects (none), particles, traces; each kind a container of groups of elements.
std::string MakeBank() {
    const std::string version = "\xFE\xFF";
    const std::string spark = EmWriteBundle({{"spark.eme", "#EME" + version + "particle"}});
    const std::string slash = EmWriteBundle({{"slash.btr", "#BTR" + version + "trace"}});
    const std::string particles = EmWriteBundle({{"group0", EmWriteBundle({{"spark", spark}})}});
    const std::string traces = EmWriteBundle({{"group0", EmWriteBundle({{"slash", slash}})}});
    return EmWriteBundle({{"objects", "", false}, {"particles", particles}, {"traces", traces}});
}

bool WriteSet(const std::filesystem::path& base, const std::string& bank,
              const std::string& textures) {
    const std::string stem = base.string();
    return WriteEmz(stem + ".vfx.emz", bank) && WriteEmz(stem + ".vfx.ptex.emz", textures) &&
           WriteEmz(stem + ".vfx.ttex.emz", textures);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: vfx_pack <resource> <image.dds> common|fighters|stages [code...]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string image;
    if (!ReadFile(argv[2], image)) {
        std::fprintf(stderr, "vfx_pack: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string textures = EmWriteBundle({{"image.dds", image}});
    const std::string bank = MakeBank();
    const std::string kind = argv[3];
    std::vector<std::filesystem::path> bases;
    if (kind == "common") bases.push_back(root / "battle" / "vfx" / "CMN");
    for (int i = 4; i < argc; ++i) {
        const std::string code = argv[i];
        if (kind == "fighters") bases.push_back(root / "battle" / "chara" / code / code);
        if (kind == "stages") bases.push_back(root / "battle" / "stage" / code);
    }
    if (bases.empty()) {
        std::fprintf(stderr, "vfx_pack: nothing to write for \"%s\"\n", kind.c_str());
        return 2;
    }
    for (const std::filesystem::path& base : bases) {
        if (!WriteSet(base, bank, textures)) {
            std::fprintf(stderr, "vfx_pack: cannot write %s\n", base.string().c_str());
            return 1;
        }
    }
    return 0;
}

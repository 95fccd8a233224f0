// vfx_pack: writes the sample effect sets, all five files of each. Every set gets the same bank:
// an object "ring" (group 0 item 0) made of a model and two animation sequences; particles
// "spark" (group 0 item 0) and a burst list of three sparks (item 1, sub-items 0-2); a trace
// "slash". Both texture banks hold the given image; the light file holds one light animation
// "flash"; the signal tables are compiled from the given source (bvs_make's format), whose
// resource ids are written with bank 0 and get each set's bank kind. The banks, texture banks
// and light file are packed as #EMZ. The models and animations are the engine's tags and version
// word only: what they hold is not read yet.
//   vfx_pack <resource folder> <image.dds> <signals.txt> common
//   vfx_pack <resource folder> <image.dds> <signals.txt> fighters <code>...
//   battle/chara/<code>/<code>.* vfx_pack <resource folder> <image.dds> <signals.txt> stages
//   <code>...    battle/stage/<code>.*
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bvs_compiler.h"
#include "battle/world/vfx/vfx_resource.h"
#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"

namespace {

using Prelk::Eva::EmWriteBundle;
using namespace Prelk::Game::Battle::Vfx;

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

// Bank: objects, particles, traces; each kind a container of groups of elements.
std::string MakeBank() {
    const std::string version = "\xFE\xFF";
    auto particle = [&](const char* name) {
        return EmWriteBundle({{std::string(name) + ".eme", "#EME" + version + "particle"}});
    };
    // Textures (none), model, material set (none yet), the two animation sequences.
    const std::string ring = EmWriteBundle({{"", "", false},
                                            {"ring.emo", "#EMO" + version + "model"},
                                            {"", "", false},
                                            {"ring_open.ema", "#EMA" + version + "sequence 1"},
                                            {"ring_fade.ema", "#EMA" + version + "sequence 2"}});
    const std::string burst = EmWriteBundle(
        {{"a", particle("spark_a")}, {"b", particle("spark_b")}, {"c", particle("spark_c")}});
    const std::string slash = EmWriteBundle({{"slash.btr", "#BTR" + version + "trace"}});
    const std::string objects = EmWriteBundle({{"group0", EmWriteBundle({{"ring", ring}})}});
    const std::string particles = EmWriteBundle(
        {{"group0", EmWriteBundle({{"spark", particle("spark")}, {"burst", burst}})}});
    const std::string traces = EmWriteBundle({{"group0", EmWriteBundle({{"slash", slash}})}});
    return EmWriteBundle({{"objects", objects}, {"particles", particles}, {"traces", traces}});
}

std::string MakeLights() {
    return EmWriteBundle({{"flash.ema", std::string("#EMA\xFE\xFF") + "light"}});
}

// The signal tables with the set's bank kind in every resource id they name.
std::string MakeSignals(const BvsSource& source, uint32_t bank) {
    BvsSource banked = source;
    auto withBank = [&](uint32_t id) { return (id & 0x0FFFFFFFu) | bank << 28; };
    for (BvsRowSource& row : banked.rows) {
        row.resourceId = withBank(row.resourceId);
        for (BvsRecordSource& record : row.records)
            for (EffectEvent& event : record.events)
                if (event.Action == kEventStartEffect) event.Argument = withBank(event.Argument);
    }
    return WriteBvs(banked);
}

bool WriteRaw(const std::filesystem::path& path, const std::string& data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

bool WriteSet(const std::filesystem::path& base, const std::string& bank,
              const std::string& textures, const std::string& signals) {
    const std::string stem = base.string();
    return WriteEmz(stem + ".vfx.emz", bank) && WriteEmz(stem + ".vfx.ptex.emz", textures) &&
           WriteEmz(stem + ".vfx.ttex.emz", textures) && WriteRaw(stem + ".vfx.bvs", signals) &&
           WriteEmz(stem + ".light.emz", MakeLights());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: vfx_pack <resource> <image.dds> <signals.txt> "
                     "common|fighters|stages [code...]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::string image;
    if (!ReadFile(argv[2], image)) {
        std::fprintf(stderr, "vfx_pack: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string source;
    BvsSource signals;
    std::string error;
    if (!ReadFile(argv[3], source) || !ParseBvsSource(source, &signals, &error)) {
        std::fprintf(stderr, "vfx_pack: %s: %s\n", argv[3],
                     error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string textures = EmWriteBundle({{"image.dds", image}});
    const std::string bank = MakeBank();
    const std::string kind = argv[4];
    uint32_t bankKind = kBankCommon;
    std::vector<std::filesystem::path> bases;
    if (kind == "common") bases.push_back(root / "battle" / "vfx" / "CMN");
    for (int i = 5; i < argc; ++i) {
        const std::string code = argv[i];
        if (kind == "fighters") bases.push_back(root / "battle" / "chara" / code / code);
        if (kind == "stages") bases.push_back(root / "battle" / "stage" / code);
    }
    if (kind == "fighters") bankKind = kBankFighter;
    if (kind == "stages") bankKind = kBankStage;
    if (bases.empty()) {
        std::fprintf(stderr, "vfx_pack: nothing to write for \"%s\"\n", kind.c_str());
        return 2;
    }
    const std::string table = MakeSignals(signals, bankKind);
    for (const std::filesystem::path& base : bases) {
        if (!WriteSet(base, bank, textures, table)) {
            std::fprintf(stderr, "vfx_pack: cannot write %s\n", base.string().c_str());
            return 1;
        }
    }
    return 0;
}

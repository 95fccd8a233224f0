// vfx_pack: writes the sample effect sets, all five files of each (tools/vfx_pack.md gives the
// bank's text form and the bytes). Every set gets the same bank and light file, compiled from
// bank.txt beside the signal source; both texture banks hold the given image; the signal
// tables are compiled from the given source (bvs_make's format), whose resource ids are written
// with bank 0 and get each set's bank kind. The banks, texture banks and light file are packed
// as #EMZ.
//   vfx_pack <resource folder> <image.dds> <signals.txt> common
//   vfx_pack <resource folder> <image.dds> <signals.txt> fighters <code>...
//       (battle/chara/<code>/<code>.*)
//   vfx_pack <resource folder> <image.dds> <signals.txt> stages <code>...
//       (battle/stage/<code>.*)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bank_writer.h"
#include "battle/world/vfx/vfx_bvs_compiler.h"
#include "battle/world/vfx/vfx_resource.h"
#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_format.h"
#include "engine/em_emz_writer.h"
#include "render/assets/em_effect_format.h"
#include "render/assets/eme_compiler.h"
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

bool WriteSet(const std::filesystem::path& base, const BankFiles& bank,
              const std::string& textures, const std::string& signals) {
    const std::string stem = base.string();
    return WriteEmz(stem + ".vfx.emz", bank.bank) && WriteEmz(stem + ".vfx.ptex.emz", textures) &&
           WriteEmz(stem + ".vfx.ttex.emz", textures) && WriteRaw(stem + ".vfx.bvs", signals) &&
           WriteEmz(stem + ".light.emz", bank.lights);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: vfx_pack <resource> <image.dds> <signals.txt> "
                     "common|fighters|stages|seeds [code...]\n");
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
    const std::filesystem::path bankPath = std::filesystem::path(argv[3]).parent_path() / "bank.txt";
    std::string bankSource;
    BankFiles bank;
    // Every trace item is compiled from <name>.btr.txt beside bank.txt (btr_make's form).
    const std::filesystem::path sourceDir = bankPath.parent_path();
    auto traceTemplate = [&](const std::string& name, std::string* bytes, std::string* why) {
        std::string text;
        const std::string path = (sourceDir / (name + ".btr.txt")).string();
        if (!ReadFile(path.c_str(), text)) {
            *why = "cannot read " + path;
            return false;
        }
        return CompileTraceSource(text, bytes, why) &&
               ValidateTraceTemplate(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                     bytes->size(), why);
    };
    // Every particle item is compiled from <name>.eme.txt beside bank.txt (eme_make's form) and
    // must pass the check the effect manager's blocks pass.
    auto particleTemplate = [&](const std::string& name, std::string* bytes, std::string* why) {
        std::string text;
        const std::string path = (sourceDir / (name + ".eme.txt")).string();
        if (!ReadFile(path.c_str(), text)) {
            *why = "cannot read " + path;
            return false;
        }
        if (!Prelk::Eva::EmeCompile(text, bytes, why)) return false;
        const Prelk::Eva::EmeCheck check = Prelk::Eva::EmeValidate(bytes->data(), bytes->size());
        if (check == Prelk::Eva::EmeCheck::kOk) return true;
        *why = Prelk::Eva::EmeCheckName(check);
        return false;
    };
    if (!ReadFile(bankPath.string().c_str(), bankSource) ||
        !CompileBankSource(bankSource, &bank, &error, traceTemplate, particleTemplate)) {
        std::fprintf(stderr, "vfx_pack: %s: %s\n", bankPath.string().c_str(),
                     error.empty() ? "cannot read" : error.c_str());
        return 1;
    }
    const std::string kind = argv[4];
    // Seeds for the fuzz targets: the bank of each kind behind its kind byte (the bank target's
    // input) and each kind's signal tables, in <resource>/<target>/.
    if (kind == "seeds") {
        std::error_code ignored;
        std::filesystem::create_directories(root / "vfx_bank_fuzz", ignored);
        std::filesystem::create_directories(root / "vfx_signal_table_fuzz", ignored);
        const char* const names[] = {"common", "stage", "fighter"};
        for (uint32_t k = 0; k < 3; ++k) {
            const std::string bankSeed = std::string(1, static_cast<char>(k)) + bank.bank;
            const std::string table = MakeSignals(signals, k);
            if (!WriteRaw(root / "vfx_bank_fuzz" / (std::string(names[k]) + ".bin"), bankSeed) ||
                !WriteRaw(root / "vfx_signal_table_fuzz" / (std::string(names[k]) + ".bvs"),
                           table)) {
                std::fprintf(stderr, "vfx_pack: cannot write the seeds under %s\n",
                             root.string().c_str());
                return 1;
            }
        }
        return 0;
    }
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

// Writes the sample fighters' battle files: every roster code gets the files of one of the two
// mini-fighters (even fighter indices the first, odd the second), with least-form models,
// material sets and animations, one texture bundle for every texture list (the colour textures
// tinted with a hue of the fighter's own, so that two fighters are told apart), and the compiled
// action script and command file in every balance directory the default versions use. With a
// model source (the text of src/render/em_model_source.h), the models, shadow and skeleton
// models are that skeleton's skeletal "#EMO" files (with the skinned body meshes its mesh lines
// describe, drawn with the "#EMM" materials they name), the body, face, intro and cinematic
// animations its skeletal "#EMA" motions, the material sets its "#EMM" library, and the camera
// animations its camera "#EMA" (every clip at its place, with the tracks of its camera bones).
//   fighter_pack <out-folder> <texture.emb> <a.bac> <a.bcm> <b.bac> <b.bcm> [<model.txt>]
//                [<costume.bsr> <costume.bef> [<claw.txt> <mask.txt> <knife.txt>]]
// The optional secondary-motion and external-force files (from bsr_make and bef_make) are every
// costume's; without them each costume gets a ".bsr" without the signature (no secondary motion).
// The optional item model sources make the claw, mask and knife models (their props' skeletal
// files, which the items draw; the knife also its material set), else the fighter's model.
// Engine paths are written below <out-folder> with backslashes turned into folders; the balance
// directories that updates ship (rd2_110, rd2_111) go below the update's content folder beside
// <out-folder> instead. One stray signed copy goes where the game refuses it
// (patch\battle\regulation\latest\ZEB).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "battle/fighter/loading/balance_version.h"
#include "data/tables/fighter_table.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace {

namespace fs = std::filesystem;
using Prelk::Eva::EmLeastHeader;

std::string Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Least(const char* signature) {
    EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = 1;
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

fs::path root;
bool failed = false;

void WriteBelow(const fs::path& folder, std::string enginePath, const std::string& bytes) {
    for (char& c : enginePath)
        if (c == '\\') c = '/';
    const fs::path path = folder / enginePath;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The close flushes the bytes; a failure there is as real as one while writing.
    out.close();
    if (!out) {
        std::fprintf(stderr, "fighter_pack: cannot write %s\n", path.c_str());
        failed = true;
    }
}

void Write(const std::string& enginePath, const std::string& bytes) {
    WriteBelow(root, enginePath, bytes);
}

// The content folders beside <out-folder> that ship a balance directory: the action and command
// files of these versions come with the updates that brought them, where their signatures are
// checked, as the game's own would be. Every other directory stays below <out-folder>.
struct ShippedDirectory {
    const char* directory;
    const char* contentFolder;
};
constexpr ShippedDirectory kShippedDirectories[] = {
    {"battle\\regulation\\rd2_110\\", "patch_rd2_tu2"},
    {"battle\\regulation\\rd2_111\\", "patch_rd2_tu3"},
};

// The stray copy's content folder and engine path (without its extension).
constexpr const char kRefusedStrayFolder[] = "patch";
constexpr const char kRefusedStrayPath[] = "battle\\regulation\\latest\\ZEB\\ZEB";

// Writes a balance file where the data ships it.
void WriteBalanceFile(const std::string& enginePath, const std::string& bytes) {
    for (const ShippedDirectory& d : kShippedDirectories) {
        if (enginePath.rfind(d.directory, 0) == 0) {
            WriteBelow(root.parent_path() / d.contentFolder, enginePath, bytes);
            return;
        }
    }
    Write(enginePath, bytes);
}

// Each fighter's colour textures are the hatching tile tinted with a colour of its own, so that
// two different fighters on the screen are told apart at a glance, and every costume and colour
// a player picks shows. The fighter's own hue steps round the colour circle by the golden ratio
// (neighbouring fighters never get near each other's hue); its colours 1..10 turn it a tenth of
// the circle each; the costume (1..8) picks how light and how strong the tint is.
struct Tint {
    float r, g, b;
};

Tint HsvTint(double turns, float saturation, float value) {
    const double hue = (turns - static_cast<int>(turns)) * 6.0;
    const int sector = static_cast<int>(hue);
    const float f = static_cast<float>(hue - sector);
    const float low = value * (1.0f - saturation);
    const float falling = value * (1.0f - saturation * f);
    const float rising = value * (1.0f - saturation * (1.0f - f));
    switch (sector % 6) {
        case 0: return {value, rising, low};
        case 1: return {falling, value, low};
        case 2: return {low, value, rising};
        case 3: return {low, falling, value};
        case 4: return {rising, low, value};
        default: return {value, low, falling};
    }
}

constexpr double kGoldenTurn = 0.6180339887498949;
// Costumes 1..8: full value down to about half, the even ones paler. Saturation 0.6 at full value
// (costume 1) keeps the strokes readable.
constexpr float kCostumeValue[8] = {1.0f, 0.95f, 0.86f, 0.8f, 0.72f, 0.66f, 0.58f, 0.52f};
constexpr float kCostumeSaturation[8] = {0.6f, 0.35f, 0.75f, 0.45f, 0.9f, 0.3f, 0.7f, 0.5f};

Tint FighterTint(int fighter, int costume, int colour) {
    const double turns = fighter * kGoldenTurn + (colour - 1) / 10.0;
    return HsvTint(turns, kCostumeSaturation[(costume - 1) & 7], kCostumeValue[(costume - 1) & 7]);
}

// The bundle with the pixels of its first uncompressed 32-bit DDS image (blue, green, red,
// alpha bytes) multiplied by the tint; any other bundle is returned as it is.
std::string Tinted(std::string bundle, const Tint& tint) {
    constexpr size_t kHeaderBytes = 128;  // magic and header
    const size_t at = bundle.find("DDS ");
    if (at == std::string::npos || bundle.size() < at + kHeaderBytes) return bundle;
    uint32_t height = 0, width = 0, bits = 0;
    std::memcpy(&height, bundle.data() + at + 12, 4);
    std::memcpy(&width, bundle.data() + at + 16, 4);
    std::memcpy(&bits, bundle.data() + at + 88, 4);
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (bits != 32 || bundle.size() < at + kHeaderBytes + bytes) return bundle;
    const float scale[3] = {tint.b, tint.g, tint.r};
    for (uint64_t i = 0; i < bytes; ++i) {
        if (i % 4 == 3) continue;
        auto& byte = reinterpret_cast<unsigned char&>(bundle[at + kHeaderBytes + i]);
        byte = static_cast<unsigned char>(static_cast<float>(byte) * scale[i % 4] + 0.5f);
    }
    return bundle;
}

std::string TwoDigits(int value) {
    // Room for any two ints, so the compiler can see the text is never cut.
    char text[24];
    std::snprintf(text, sizeof text, "%d%d", value / 10, value % 10);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8 && argc != 10 && argc != 13) {
        std::fprintf(stderr,
                     "usage: fighter_pack <out-folder> <texture.emb> <a.bac> <a.bcm> <b.bac> "
                     "<b.bcm> [<model.txt>]\n");
        return 2;
    }
    root = argv[1];
    if (!root.has_filename()) root = root.parent_path();  // "<data>/resource/" as "<data>/resource"
    const std::string bundle = Read(argv[2]);
    const std::string scripts[2][2] = {{Read(argv[3]), Read(argv[4])},
                                       {Read(argv[5]), Read(argv[6])}};
    if (bundle.empty() || scripts[0][0].empty() || scripts[0][1].empty() || scripts[1][0].empty() ||
        scripts[1][1].empty()) {
        std::fprintf(stderr, "fighter_pack: an input file is missing or empty\n");
        return 1;
    }
    std::string model = Least("#EMO");
    std::string material = Least("#EMM");
    std::string animation = Least("#EMA");
    std::string motions = animation;
    std::string cameras = animation;
    const std::string costumeBsr = argc >= 10 ? Read(argv[8]) : std::string();
    const std::string costumeBef = argc >= 10 ? Read(argv[9]) : std::string();
    if (argc >= 10 && (costumeBsr.empty() || costumeBef.empty())) {
        std::fprintf(stderr, "fighter_pack: a costume .bsr or .bef is missing or empty\n");
        return 1;
    }
    if (argc >= 8) {
        Prelk::Eva::EmModelSourceFiles files;
        std::string error;
        const std::string source = Read(argv[7]);
        if (source.empty() || !Prelk::Eva::CompileModelSource(source, &files, &error)) {
            std::fprintf(stderr, "fighter_pack: %s: %s\n", argv[7],
                         error.empty() ? "missing or empty" : error.c_str());
            return 1;
        }
        model = files.skinnedModel;
        material = files.materials;
        animation = files.animations;
        motions = files.motions;
        cameras = files.cameraMotions;
    }
    // The claw, the mask and the knife.
    std::string itemModels[3] = {model, model, model};
    std::string itemMaterial = material;
    if (argc == 13) {
        for (int i = 0; i < 3; ++i) {
            Prelk::Eva::EmModelSourceFiles files;
            std::string error;
            const std::string source = Read(argv[10 + i]);
            if (source.empty() || !Prelk::Eva::CompileModelSource(source, &files, &error) ||
                files.propModel.empty()) {
                std::fprintf(stderr, "fighter_pack: %s: %s\n", argv[10 + i],
                             !error.empty() ? error.c_str()
                             : source.empty() ? "missing or empty"
                                              : "no prop to draw");
                return 1;
            }
            itemModels[i] = files.propModel;
            if (i == 2) itemMaterial = files.materials;
        }
    }
    const std::string chara = "battle\\chara\\";
    for (int fighter = 0; fighter < 44; ++fighter) {
        const std::string code = Prelk::Game::GetFighterCode(fighter);
        const std::string base = chara + code + "\\" + code;
        for (const char* name : {".obj", ".fce", ".cam", ".uc1", ".uc2", ".dm1"}) {
            const std::string& clips = std::strcmp(name, ".cam") == 0 ? cameras : motions;
            Write(base + name + ".ema", clips);
            Write(base + name + ".jov.ema", clips);
        }
        Write(base + ".skl.emo", model);
        Write(base + ".skl.emm", material);
        Write(base + ".glare.anim", animation);
        for (int c = 1; c <= 8; ++c) {
            const std::string costume = base + "_" + TwoDigits(c);
            Write(costume + ".obj.emo", model);
            Write("battle\\chara_rdr\\" + code + "\\" + code + "_" + TwoDigits(c) + ".obj.emo",
                  model);
            Write(costume + ".shd.emo", model);
            Write(costume + ".nml.emb", bundle);
            Write(costume + ".bsr", std::string("BSR0"));
            if (!costumeBsr.empty()) {
                Write(costume + ".bsr", costumeBsr);
                Write("battle\\chara_ex\\exforce\\" + code + "_" + TwoDigits(c) + ".bef",
                      costumeBef);
            }
            if (code == "SIV") {
                Write(costume + ".clw.emo", itemModels[0]);
                Write(costume + ".msk.emo", itemModels[1]);
            }
            for (int k = 1; k <= 10; ++k) {
                Write(costume + "_" + TwoDigits(k) + ".obj.emm", material);
                Write(costume + "_" + TwoDigits(k) + ".col.emb",
                      Tinted(bundle, FighterTint(fighter, c, k)));
            }
        }
        // The action script and command file in every directory of the default versions.
        const std::string(&files)[2] = scripts[fighter % 2];
        for (int version : {14, 4, 1, 0})
            for (int ext = 0; ext < 2; ++ext) {
                char path[256];
                if (!Prelk::Game::Battle::Chara::FormatBalancePath(
                        path, sizeof path, version, fighter, ext == 0 ? "bac" : "bcm")) {
                    std::fprintf(stderr, "fighter_pack: no directory for %s\n", code.c_str());
                    return 1;
                }
                WriteBalanceFile(path, files[ext]);
            }
    }
    // A stray copy where no action or command file may load from (an update's folder, under a
    // balance version that update never shipped): the game refuses it, signed or not.
    for (int ext = 0; ext < 2; ++ext) {
        WriteBelow(root.parent_path() / kRefusedStrayFolder,
                   std::string(kRefusedStrayPath) + (ext == 0 ? ".bac" : ".bcm"), scripts[0][ext]);
    }
    Write("battle\\chara\\PEX\\PEX.knf.emo", itemModels[2]);
    Write("battle\\chara\\PEX\\PEX.knf.emm", itemMaterial);
    Write("battle\\chara\\PEX\\PEX.knf.emb", bundle);
    return failed ? 1 : 0;
}

// Writes the sample data of the battle HUD and the battle sound: every HUD package's sprite
// layout (compiled from <layout-folder>/<package>.txt, tools/ems_make.md, or a one-node layout
// named after the package when there is no such file) and texture list (one texture bundle for
// all of them) in the common and the language folders, each roster fighter's "chara" and "uc"
// textures, its "subtitle" line pictures (three lines: 320 x 32, 480 x 32 and 640 x 48 pixels)
// and its comment archive with the texture of every comment id; and cue
// sheets (the audio kit stand-in's format, tools/cue_sheet_make.md) for the common battle
// sounds, every music id and every narration the sound loader can choose, with the wave-data
// archives of the sheets that have one. Names come from the loaders' own tables. With a music
// text (a cue-sheet text whose cue 0 is a looping piece, its wave made by the text), every
// music sheet plays that piece; without one, music cues are silent.
//   hud_sound_pack <out-folder> <texture.emb> <language-code> [<layout-folder> [<uc-names.emb>
//                  [<music.txt>]]]
// The fighters' "uc" textures are the zoruv combo name pictures when that bundle is given.
// Engine paths are written below <out-folder> with backslashes turned into folders; layouts
// and textures are packed as #EMZ.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/hud/hud_loader.h"
#include "data/tables/fighter_table.h"
#include "data/tables/stage_table.h"
#include "engine/em_archive_writer.h"
#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"
#include "render/assets/em_model.h"
#include "shim/audio/cue_sheet_format.h"
#include "shim/audio/wave_block.h"
#include "tools/text_picture.h"
#include "tools/sound/cue_sheet_text.h"
#include "ui/sprite/sprite_layout_text.h"

namespace {

namespace fs = std::filesystem;
namespace Hud = Prelk::Game::Battle::Hud;

fs::path root;
fs::path layouts;
bool failed = false;
Prelk::AudioKit::CueSheetImage music;  // cue 0 and its wave, when a music text was given

std::string Read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Emz(const std::string& bytes) {
    const std::vector<uint8_t> packed = Prelk::Eva::EmPackEmz(bytes.data(), bytes.size());
    return std::string(packed.begin(), packed.end());
}

void Write(std::string enginePath, const std::string& bytes) {
    for (char& c : enginePath)
        if (c == '\\') c = '/';
    const fs::path path = root / enginePath;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "hud_sound_pack: cannot write %s\n", path.c_str());
        failed = true;
    }
}

// The package's layout from its text, or one node named after the package.
std::string Layout(const std::string& name) {
    std::string text = "node " + name + "\n";
    const fs::path source = layouts / (name + ".txt");
    if (!layouts.empty() && fs::exists(source)) text = Read(source.c_str());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Prelk::Eva::EmCompileSpriteLayout(text, &bytes, &error)) {
        std::fprintf(stderr, "hud_sound_pack: %s: %s\n", source.c_str(), error.c_str());
        failed = true;
    }
    return Emz(std::string(bytes.begin(), bytes.end()));
}

// The subtitle lines' pictures: a plate as wide as its line, the fighter's words typeset in
// light on a dark ground, and a transparent margin; each line says something else.
constexpr int32_t kSubtitleSizes[3][2] = {{320, 32}, {480, 32}, {640, 48}};
constexpr const char* kSubtitleWords[3] = {
    "Is that all you have?",
    "You fought well, but not well enough.",
    "Get up. This fight is not over yet!",
};

std::string SubtitlePicture(int32_t width, int32_t height, int32_t line) {
    std::string text;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            char c = '2';
            if (y < 2 || y >= height - 2 || x < 2 || x >= width - 2) {
                c = '.';
            } else if (y == 2 || y == height - 3 || x == 2 || x == width - 3) {
                c = '8';
            }
            text += c;
        }
        text += '\n';
    }
    const int32_t size = height * 5 / 8;
    text += "@text 8 4 " + std::to_string(width - 16) + " " + std::to_string(height - 8) + " " +
            std::to_string(size) + " F center dejavu/DejaVuSans.ttf " + kSubtitleWords[line] +
            "\n";
    return text;
}

std::string SubtitleBundle() {
    std::vector<Prelk::Eva::EmBundleEntry> entries;
    for (int32_t line = 0; line < 3; ++line) {
        std::string dds, error;
        if (!Prelk::Tools::PictureToDds(
                SubtitlePicture(kSubtitleSizes[line][0], kSubtitleSizes[line][1], line), &dds,
                &error)) {
            std::fprintf(stderr, "hud_sound_pack: subtitle line %d: %s\n", line, error.c_str());
            failed = true;
        }
        entries.push_back({"line_" + std::to_string(line) + ".dds", dds});
    }
    return Prelk::Eva::EmWriteBundle(entries);
}

// The announcements' words, typeset in the bold face: one band of 480 x 96 pixels a title,
// in the order the announcement layout's cells read them, and the round numbers (48 x 64 a cell;
// cell n reads n + 1, as the rounds count from 0) as the package's second texture.
constexpr const char* kAnnounceWords[14] = {
    "ROUND", "FINAL ROUND", "EXTRA ROUND", "FIGHT!", "K.O.", "DOUBLE K.O.", "TIME OVER",
    "DRAW", "PERFECT", "YOU WIN", "YOU LOSE", "SUCCESS", "CLEAR", "READY... GO!"};

std::string AnnounceBundle() {
    const std::string font = " F center dejavu/DejaVuSans-Bold.ttf ";
    std::string words = "@canvas 480 1344 .\n";
    for (int32_t band = 0; band < 14; ++band) {
        // The round's word leaves the right of its band to the number the layout draws there.
        const int32_t width = band == 0 ? 280 : 480;
        words += "@text 0 " + std::to_string(band * 96 + 8) + " " + std::to_string(width) +
                 " 80 72" + font + kAnnounceWords[band] + "\n";
    }
    std::string digits = "@canvas 480 64 .\n";
    for (int32_t d = 0; d < 10; ++d)
        digits += "@text " + std::to_string(d * 48) + " 0 48 64 64" + font + std::to_string(d + 1) +
                  "\n";
    std::vector<Prelk::Eva::EmBundleEntry> entries;
    for (const auto& [name, source] : {std::pair<const char*, const std::string*>{"words.dds", &words},
                                       {"digits.dds", &digits}}) {
        std::string dds, error;
        if (!Prelk::Tools::PictureToDds(*source, &dds, &error)) {
            std::fprintf(stderr, "hud_sound_pack: announcement %s: %s\n", name, error.c_str());
            failed = true;
        }
        entries.push_back({name, dds});
    }
    return Prelk::Eva::EmWriteBundle(entries);
}

void WriteHud(const std::string& texture, const std::string& ucNames, const std::string& language) {
    const std::string common = "battle\\hud\\CMN\\";
    const std::string local = "battle\\hud\\" + language + "\\";
    for (int32_t package = 0; package < Hud::kPackageCount; ++package) {
        const Hud::PackageRow row = Hud::GetPackageRow(package, Hud::kPartLayout);
        if (package != 17 && package != 18) Write(common + row.name + ".ems.emz", Layout(row.name));
        const Hud::PackageRow textures = Hud::GetPackageRow(package, Hud::kPartTexture);
        if (package <= 10) {
            const bool words = std::string(textures.name) == "announce";
            Write((textures.localised ? local : common) + textures.name + ".tex.emz",
                  words ? Emz(AnnounceBundle()) : texture);
        }
    }
    // The comment archive holds the texture of every comment id; entries share nothing but
    // are tiny.
    std::vector<Prelk::Eva::EmArchiveSource> comments;
    for (int32_t comment = 0; comment < 59; ++comment) {
        const std::string name = Hud::GetCommentName(comment);
        if (!name.empty()) comments.push_back({name + ".tex.emz", texture});
    }
    std::string archive, error;
    if (!Prelk::Eva::EmArchiveBuild(comments, archive, &error)) {
        std::fprintf(stderr, "hud_sound_pack: %s\n", error.c_str());
        failed = true;
        return;
    }
    const std::string subtitles = Emz(SubtitleBundle());
    for (int32_t fighter = 0; fighter < 44; ++fighter) {
        const std::string own = local + Prelk::Game::GetFighterCode(fighter) + "\\";
        Write(own + "chara.tex.emz", texture);
        Write(own + "subtitle.tex.emz", subtitles);
        Write(own + "uc.tex.emz", ucNames);
        Write(own + "comment.eaf", archive);
    }
}

// Every battle sheet in the audio kit stand-in's format: one cue (0) named after the sheet; a
// music sheet's cue loops and plays the music piece when there is one (its wave inside the
// sheet), other cues are silent for their length. Sheets with waves get an archive with one
// silent wave of that name.
void WriteSheet(const std::string& path, bool waves, bool isMusic = false) {
    namespace Kit = Prelk::AudioKit;
    const std::string name = path.substr(path.rfind('/') + 1);
    std::string error;
    Kit::CueSheetImage image;
    image.name = name;
    image.cues.push_back(Kit::Cue{0, isMusic ? 90000u : 2000u, isMusic, name, ""});
    if (isMusic && !music.cues.empty()) {
        image.cues[0] = music.cues[0];
        image.cues[0].id = 0;
        image.cues[0].name = name;
        image.waves = music.waves;
    }
    const std::vector<uint8_t> sheet = Kit::WriteCueSheetImage(image, &error);
    Kit::WaveInfo silence;
    silence.frames = 960;
    const std::vector<int16_t> zeros(silence.frames, 0);
    const std::vector<uint8_t> archive = Kit::WriteWaveArchive(
        {Kit::WaveEntry{name, Kit::WriteWaveBlock(silence, zeros.data(), zeros.size() * 2, &error)}},
        &error);
    if (sheet.empty() || archive.empty()) {
        std::fprintf(stderr, "hud_sound_pack: %s: %s\n", path.c_str(), error.c_str());
        failed = true;
        return;
    }
    Write(path + ".csb", std::string(sheet.begin(), sheet.end()));
    if (waves) Write(path + ".cpk", std::string(archive.begin(), archive.end()));
}

void WriteSound() {
    WriteSheet("battle/sound/BTL_CMN", true);
    const std::string bgm = "battle/sound/bgm/BGM_";
    for (int32_t stage = 0; stage < Prelk::Game::kStageCount; ++stage)
        WriteSheet(bgm + Prelk::Game::GetStageCode(stage), false, true);
    for (const char* name : {"KAZ_EXT", "SUL_EXT", "VEP_EXT", "ZEK_EXT", "NOZ_EXT", "TRL", "TNM"})
        WriteSheet(bgm + name, false, true);
    const std::string narration = "battle/sound/narration/";
    WriteSheet(narration + "BTL_NAR_E", true);
    WriteSheet(narration + "BTL_NAR_J", true);
    for (int32_t fighter = 0; fighter < 44; ++fighter) {
        const std::string code = Prelk::Game::GetFighterCode(fighter);
        WriteSheet(bgm + code + "_2CH", false, true);
        WriteSheet(bgm + code + "_4CH", false, true);
        for (const char* language : {"_E", "_J"}) {
            WriteSheet(narration + code + "_NML" + language, true);
            for (const char* rival : {"_RV1", "_RV2"})
                for (const char* role : {"_PLY", "_ENM"})
                    WriteSheet(narration + code + rival + role + language, true);
            for (int32_t special : {37, 38})
                WriteSheet(
                    narration + Prelk::Game::GetFighterCode(special) + "_EXB_" + code + language,
                    false);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 7) {
        std::fprintf(stderr,
                     "usage: hud_sound_pack <out-folder> <texture.emb> <language-code> "
                     "[<layout-folder> [<uc-names.emb> [<music.txt>]]]\n");
        return 2;
    }
    root = argv[1];
    if (argc >= 5) layouts = argv[4];
    const std::string bundle = Read(argv[2]);
    if (bundle.empty()) {
        std::fprintf(stderr, "hud_sound_pack: the texture bundle is missing or empty\n");
        return 1;
    }
    if (argc == 7) {
        Prelk::SoundTools::CueSheetTextOptions options;
        options.where = argv[6];
        options.workFolder = root.string();
        std::string error;
        if (!Prelk::SoundTools::ReadCueSheetText(Read(argv[6]), options, &music, &error) ||
            music.cues.empty() || music.cues[0].id != 0 || !music.cues[0].loop) {
            std::fprintf(stderr, "hud_sound_pack: %s\n",
                         error.empty() ? "the music text needs a looping cue 0" : error.c_str());
            return 1;
        }
    }
    std::string ucNames = bundle;
    if (argc >= 6) {
        ucNames = Read(argv[5]);
        if (ucNames.empty()) {
            std::fprintf(stderr, "hud_sound_pack: the name bundle is missing or empty\n");
            return 1;
        }
    }
    WriteHud(Emz(bundle), Emz(ucNames), argv[3]);
    WriteSound();
    return failed ? 1 : 0;
}

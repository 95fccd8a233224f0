// Writes the audio kit stand-in's cue sheets (".csb") and wave-data archives (".cpk") from
// readable text, making their waves on the way (synthesized effects and music, espeak-ng
// speech); cue_sheet_make.md beside this file describes the text and the layouts.
//   cue_sheet_make csb <in.txt> <out.csb> [<out.cpk>]  the cues alone (their waves come from a
//                                                      ".cpk": written too when named)
//   cue_sheet_make cpk <in.txt> <out.cpk>               the waves alone
//   cue_sheet_make sheet <in.txt> <out.csb>             the cues with their waves inside
// The sheet's name is its "name" line, else the output file's name without its extension.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shim/audio/cue_sheet_format.h"
#include "tools/sound/cue_sheet_text.h"

namespace {

namespace Kit = Prelk::AudioKit;

int Fail(const std::string& where, const std::string& why) {
    std::fprintf(stderr, "cue_sheet_make: %s: %s\n", where.c_str(), why.c_str());
    return 1;
}

}  // namespace

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& image) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(file);
}

int main(int argc, char** argv) {
    const std::string mode = argc >= 4 ? argv[1] : "";
    if ((mode != "csb" && mode != "cpk" && mode != "sheet") || argc > (mode == "csb" ? 5 : 4)) {
        std::fprintf(stderr, "usage: cue_sheet_make csb|cpk|sheet <in.txt> <out> [<out.cpk>]\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return Fail(argv[2], "cannot read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::filesystem::path out = argv[3];
    Prelk::SoundTools::CueSheetTextOptions options;
    options.where = argv[2];
    options.workFolder = out.parent_path().empty() ? "." : out.parent_path().string();
    Kit::CueSheetImage sheet;
    std::string error;
    if (!Prelk::SoundTools::ReadCueSheetText(text, options, &sheet, &error))
        return Fail(argv[2], error);
    if (sheet.name.empty()) sheet.name = out.stem().string();
    if (mode == "cpk" || argc == 5) {
        const std::vector<uint8_t> archive = Kit::WriteWaveArchive(sheet.waves, &error);
        if (archive.empty()) return Fail(argv[2], error);
        if (!Write(argv[argc - 1], archive)) return Fail(argv[argc - 1], "cannot write");
        if (mode == "cpk") return 0;
    }
    if (mode == "csb") sheet.waves.clear();
    const std::vector<uint8_t> image = Kit::WriteCueSheetImage(sheet, &error);
    if (image.empty()) return Fail(argv[2], error);
    if (!Write(out, image)) return Fail(argv[3], "cannot write");
    return 0;
}

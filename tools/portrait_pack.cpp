// portrait_pack: writes the menus' fighter portraits from one text picture (tools/text_picture.h).
//   portrait_pack [--plain] <template.tex.txt> <folder> <code>[:2]...
// With --plain each code's file is "<folder>/<code>.emz" holding "<code>.dds" (the trial list's
// portraits); without it the names below.
// Each code gets "<folder>/sel_<code>.tex.emz": a packed #EMB holding the template, a little
// lighter or darker by the code, four times enlarged, with the code typeset into its name plate
// (tools/text_picture.h), as the DDS image "sel_<code>.dds". A code written "<code>:2" gets a second picture,
// "sel_<code>_r.dds", with the letters turned round: the versus screen draws the right-hand
// portrait mirrored, so its own picture reads the right way there.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"
#include "text_picture.h"

namespace {

constexpr int kScale = 4;
// The plate's inside in the template: the letters go there.
constexpr int kPlateLeft = 4, kPlateTop = 45, kPlateWidth = 32;
constexpr int kPlateHeight = 10;
// The code is typeset in the game's bold face.
constexpr const char* kPlateFont = "dejavu/DejaVuSans-Bold.ttf";

bool ReadFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The template's rows, shaded by the code, enlarged, with the code typeset in the plate
// (turned round for a mirrored picture), as a DDS image.
bool Portrait(const std::vector<std::string>& rows, const std::string& code, bool turned,
              std::string* dds, std::string* error) {
    std::vector<std::string> picture = rows;
    unsigned hash = 0;
    for (char c : code) hash = hash * 31 + static_cast<unsigned char>(c);
    const int shade = static_cast<int>(hash % 5) - 2;
    const char* digits = "0123456789ABCDEF";
    for (std::string& row : picture) {
        for (char& c : row) {
            if (c == '.') continue;
            const std::string all(digits);
            const int level = static_cast<int>(all.find(static_cast<char>(c >= 'a' ? c - 32 : c)));
            // The plate and its frame keep their levels; the figure takes the code's shade.
            if (level == 2 || level == 11) continue;
            const int shaded = level + shade < 1 ? 1 : level + shade > 15 ? 15 : level + shade;
            c = digits[shaded];
        }
    }
    std::string out;
    for (const std::string& row : picture) {
        std::string wide;
        for (char c : row) wide.append(kScale, c);
        for (int i = 0; i < kScale; ++i) out += wide + "\n";
    }
    Prelk::Tools::Picture enlarged;
    if (!Prelk::Tools::ReadPicture(out, &enlarged, error) ||
        !Prelk::Tools::DrawPictureText(&enlarged, kPlateLeft * kScale, kPlateTop * kScale,
                                       kPlateWidth * kScale, kPlateHeight * kScale,
                                       static_cast<float>(kPlateHeight * kScale) * 0.8f, 15,
                                       "center", kPlateFont, code, turned, error))
        return false;
    *dds = Prelk::Tools::PictureDds(enlarged);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::string(argv[1]) == "--plain";
    if (plain) {
        --argc;
        ++argv;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: portrait_pack [--plain] <template.tex.txt> <folder> <code>[:2]...\n");
        return 2;
    }
    std::string source;
    if (!ReadFile(argv[1], &source)) {
        std::fprintf(stderr, "portrait_pack: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> rows;
    for (const std::string& line : Prelk::Tools::Lines(source))
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    if (rows.size() < static_cast<size_t>(kPlateTop + kPlateHeight)) {
        std::fprintf(stderr, "portrait_pack: %s: the template has no room for the plate\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        std::string code = argv[i];
        const bool two = code.size() > 2 && code.compare(code.size() - 2, 2, ":2") == 0;
        if (two) code.resize(code.size() - 2);
        std::vector<Prelk::Eva::EmBundleEntry> pictures;
        for (int side = 0; side < (two ? 2 : 1); ++side) {
            std::string dds, error;
            if (!Portrait(rows, code, side == 1, &dds, &error)) {
                std::fprintf(stderr, "portrait_pack: %s: %s\n", code.c_str(), error.c_str());
                return 1;
            }
            const std::string stem = plain ? code : "sel_" + code;
            pictures.push_back({stem + (side == 1 ? "_r" : "") + ".dds", dds, true});
        }
        const std::string bundle = Prelk::Eva::EmWriteBundle(pictures, true);
        const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(bundle.data(), bundle.size(), 6);
        const std::string path =
            std::string(argv[2]) + (plain ? "/" + code + ".emz" : "/sel_" + code + ".tex.emz");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(packed.data()),
                  static_cast<std::streamsize>(packed.size()));
        if (!out) {
            std::fprintf(stderr, "portrait_pack: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// portrait_pack: writes the menus' fighter portraits from one text picture (tools/text_picture.h).
//   portrait_pack [--plain] <template.tex.txt> <folder> <code>...
// With --plain each code's file is "<folder>/<code>.emz" holding "<code>.dds" (the trial list's
// portraits); without it the names below.
// Each code gets "<folder>/sel_<code>.tex.emz": a packed #EMB holding the template, a little
// lighter or darker by the code, four times enlarged, as the DDS image "sel_<code>.dds". The
// picture holds no lettering: the screens that show a portrait write the fighter's name beside
// it, since side 1 draws its portrait mirrored and a name in the picture would read backwards.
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

bool ReadFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The template's rows, shaded by the code, enlarged, as a DDS image.
bool Portrait(const std::vector<std::string>& rows, const std::string& code, std::string* dds,
              std::string* error) {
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
            // The hair (level 11) keeps its level; the rest takes the code's shade.
            if (level == 11) continue;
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
    if (!Prelk::Tools::ReadPicture(out, &enlarged, error)) return false;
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
                     "usage: portrait_pack [--plain] <template.tex.txt> <folder> <code>...\n");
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
    if (rows.empty()) {
        std::fprintf(stderr, "portrait_pack: %s: the template has no rows\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string code = argv[i];
        std::string dds, error;
        if (!Portrait(rows, code, &dds, &error)) {
            std::fprintf(stderr, "portrait_pack: %s: %s\n", code.c_str(), error.c_str());
            return 1;
        }
        const std::string stem = plain ? code : "sel_" + code;
        const std::vector<Prelk::Eva::EmBundleEntry> pictures = {{stem + ".dds", dds, true}};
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

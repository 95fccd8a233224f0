// portrait_pack: writes the menus' fighter portraits from one text picture (tools/text_picture.h).
//   portrait_pack <template.tex.txt> <folder> <code>[:2]...
// Each code gets "<folder>/sel_<code>.tex.emz": a packed #EMB holding the template, a little
// lighter or darker by the code, with the code's letters stamped into its name plate, four times
// enlarged, as the DDS image "sel_<code>.dds". A code written "<code>:2" gets a second picture,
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
constexpr int kLetterScale = 2, kLetterWidth = 3, kLetterHeight = 5, kLetterGap = 2;

// A 3x5 font of the capitals, a row a string.
const char* const kFont[26][kLetterHeight] = {
    {"###", "#.#", "###", "#.#", "#.#"}, {"##.", "#.#", "##.", "#.#", "##."},
    {"###", "#..", "#..", "#..", "###"}, {"##.", "#.#", "#.#", "#.#", "##."},
    {"###", "#..", "##.", "#..", "###"}, {"###", "#..", "##.", "#..", "#.."},
    {"###", "#..", "#.#", "#.#", "###"}, {"#.#", "#.#", "###", "#.#", "#.#"},
    {"###", ".#.", ".#.", ".#.", "###"}, {"..#", "..#", "..#", "#.#", "###"},
    {"#.#", "#.#", "##.", "#.#", "#.#"}, {"#..", "#..", "#..", "#..", "###"},
    {"#.#", "###", "###", "#.#", "#.#"}, {"##.", "#.#", "#.#", "#.#", "#.#"},
    {"###", "#.#", "#.#", "#.#", "###"}, {"###", "#.#", "###", "#..", "#.."},
    {"###", "#.#", "#.#", "###", "..#"}, {"###", "#.#", "##.", "#.#", "#.#"},
    {"###", "#..", "###", "..#", "###"}, {"###", ".#.", ".#.", ".#.", ".#."},
    {"#.#", "#.#", "#.#", "#.#", "###"}, {"#.#", "#.#", "#.#", "#.#", ".#."},
    {"#.#", "#.#", "###", "###", "#.#"}, {"#.#", "#.#", ".#.", "#.#", "#.#"},
    {"#.#", "#.#", ".#.", ".#.", ".#."}, {"###", "..#", ".#.", "#..", "###"},
};

bool ReadFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The template's rows, shaded by the code and with the code in the plate (turned round for
// a mirrored picture), enlarged, as a text picture.
std::string Portrait(const std::vector<std::string>& rows, const std::string& code, bool turned) {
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
    const int letters = static_cast<int>(code.size());
    const int width = letters * kLetterWidth * kLetterScale + (letters - 1) * kLetterGap;
    const int left = kPlateLeft + (kPlateWidth - width) / 2;
    for (int i = 0; i < letters; ++i) {
        const char letter = code[static_cast<size_t>(i)];
        if (letter < 'A' || letter > 'Z') continue;
        for (int y = 0; y < kLetterHeight * kLetterScale; ++y) {
            for (int x = 0; x < kLetterWidth * kLetterScale; ++x) {
                if (kFont[letter - 'A'][y / kLetterScale][x / kLetterScale] != '#') continue;
                int at = left + i * (kLetterWidth * kLetterScale + kLetterGap) + x;
                const size_t row = static_cast<size_t>(kPlateTop + y);
                if (row >= picture.size()) continue;
                if (turned) at = static_cast<int>(picture[row].size()) - 1 - at;
                if (at >= 0 && at < static_cast<int>(picture[row].size()))
                    picture[row][static_cast<size_t>(at)] = 'F';
            }
        }
    }
    std::string out;
    for (const std::string& row : picture) {
        std::string wide;
        for (char c : row) wide.append(kScale, c);
        for (int i = 0; i < kScale; ++i) out += wide + "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: portrait_pack <template.tex.txt> <folder> <code>[:2]...\n");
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
    if (rows.size() < static_cast<size_t>(kPlateTop + kLetterHeight * kLetterScale)) {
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
            if (!Prelk::Tools::PictureToDds(Portrait(rows, code, side == 1), &dds, &error)) {
                std::fprintf(stderr, "portrait_pack: %s: %s\n", code.c_str(), error.c_str());
                return 1;
            }
            pictures.push_back({"sel_" + code + (side == 1 ? "_r" : "") + ".dds", dds, true});
        }
        const std::string bundle = Prelk::Eva::EmWriteBundle(pictures, true);
        const std::vector<std::uint8_t> packed = Prelk::Eva::EmPackEmz(bundle.data(), bundle.size(), 6);
        const std::string path = std::string(argv[2]) + "/sel_" + code + ".tex.emz";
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

// Compiles a sprite layout from its text (tools/ems_make.md) into ".ems" bytes, or writes a bound
// file: one "#EMB" bundle holding the layout and a ".tex.emb" bundle of its textures made from
// text pictures, or that texture bundle alone.
//   ems_make <layout.txt> <out.ems>
//   ems_make --bound [--layout-first] <layout.txt> <out.emb> <picture.txt>...
//   ems_make --textures <out.tex.emb> <picture.txt>...
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/core/em_bundle.h"
#include "text_picture.h"
#include "ui/sprite/sprite_layout_text.h"

namespace {

bool ReadFile(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ems_make: cannot read %s\n", path);
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteFile(const char* path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "ems_make: cannot write %s\n", path);
        return false;
    }
    return true;
}

bool Compile(const char* path, std::vector<uint8_t>* bytes) {
    std::string text;
    if (!ReadFile(path, &text)) return false;
    std::string error;
    if (!Prelk::Eva::EmCompileSpriteLayout(text, bytes, &error)) {
        std::fprintf(stderr, "ems_make: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

// Texture i of a layout is the i-th picture; false (after saying why) when one cannot be read.
bool Pictures(int argc, char** argv, int first, std::string* bundle) {
    std::vector<Prelk::Eva::EmBundleEntry> pictures;
    for (int i = first; i < argc; ++i) {
        std::string text, dds, error;
        if (!ReadFile(argv[i], &text)) return false;
        if (!Prelk::Tools::PictureToDds(text, &dds, &error)) {
            std::fprintf(stderr, "ems_make: %s: %s\n", argv[i], error.c_str());
            return false;
        }
        pictures.push_back({std::filesystem::path(argv[i]).stem().string() + ".dds", dds, true});
    }
    *bundle = Prelk::Eva::EmWriteBundle(pictures);
    return true;
}

// The texture bundle of a package whose layout and textures are separate files.
int Textures(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ems_make --textures <out.tex.emb> <picture.txt>...\n");
        return 2;
    }
    std::string bundle;
    if (!Pictures(argc, argv, 3, &bundle)) return 1;
    return WriteFile(argv[2], bundle.data(), bundle.size()) ? 0 : 1;
}

int Bound(int argc, char** argv) {
    int at = 2;
    bool layoutFirst = false;
    if (at < argc && std::strcmp(argv[at], "--layout-first") == 0) {
        layoutFirst = true;
        ++at;
    }
    if (argc - at < 3) {
        std::fprintf(stderr,
                     "usage: ems_make --bound [--layout-first] <layout.txt> <out.emb> "
                     "<picture.txt>...\n");
        return 2;
    }
    const char* layoutPath = argv[at];
    const char* outPath = argv[at + 1];
    std::vector<uint8_t> layout;
    if (!Compile(layoutPath, &layout)) return 1;
    std::string pictures;
    if (!Pictures(argc, argv, at + 2, &pictures)) return 1;
    const std::string stem = std::filesystem::path(outPath).stem().string();
    const Prelk::Eva::EmBundleEntry textures{stem + ".tex.emb", pictures, true};
    const Prelk::Eva::EmBundleEntry sprites{
        stem + ".ems", std::string(layout.begin(), layout.end()), true};
    const std::string bound = layoutFirst ? Prelk::Eva::EmWriteBundle({sprites, textures})
                                          : Prelk::Eva::EmWriteBundle({textures, sprites});
    return WriteFile(outPath, bound.data(), bound.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--bound") == 0) return Bound(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--textures") == 0) return Textures(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ems_make <layout.txt> <out.ems>\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!Compile(argv[1], &bytes)) return 1;
    return WriteFile(argv[2], bytes.data(), bytes.size()) ? 0 : 1;
}

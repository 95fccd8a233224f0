// Compiles a sprite layout from its text (tools/ems_make.md) into ".ems" bytes.
//   ems_make <layout.txt> <out.ems>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/sprite/sprite_layout_text.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ems_make <layout.txt> <out.ems>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ems_make: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Prelk::Eva::EmCompileSpriteLayout(text, &bytes, &error)) {
        std::fprintf(stderr, "ems_make: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "ems_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

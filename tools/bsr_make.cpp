// Compiles the text form of a secondary-motion file into a .bsr file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bsr_make <source.txt> <output.bsr>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/fighter/secondary_compiler.h"
#include "battle/fighter/secondary_file.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Chara;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bsr_make <source.txt> <output.bsr>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bsr_make: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileSecondary(text, &bytes, &error)) {
        std::fprintf(stderr, "bsr_make: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!CheckSecondaryFile(bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "bsr_make: %s: the game would refuse the result: %s\n", argv[1],
                     error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bsr_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

// Compiles the text form of an action script file into a .bac file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bac_make <source.txt> <output.bac>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/action/action_file.h"
#include "battle/action/bac_compiler.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Action;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bac_make <source.txt> <output.bac>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bac_make: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileActionSource(text, &bytes, &error)) {
        std::fprintf(stderr, "bac_make: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!ActionFile::Open(bytes.data(), bytes.size(), nullptr, &error)) {
        std::fprintf(stderr, "bac_make: %s: the game would refuse the result: %s\n", argv[1],
                     error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bac_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

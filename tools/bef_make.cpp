// Compiles the text form of an external-force file into a .bef file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bef_make <source.txt> <output.bef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/fighter/ex_force.h"
#include "battle/fighter/ex_force_compiler.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Chara;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bef_make <source.txt> <output.bef>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bef_make: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileExForce(text, &bytes, &error)) {
        std::fprintf(stderr, "bef_make: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!CheckExForceFile(bytes.data(), bytes.size(), &error)) {
        std::fprintf(stderr, "bef_make: %s: the game would refuse the result: %s\n", argv[1],
                     error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bef_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

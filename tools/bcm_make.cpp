// Compiles the text form of a command file into a .bcm file and checks it the way the game
// does at load, so that a written file is one the game accepts.
//   bcm_make <source.txt> <output.bcm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Command;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bcm_make <source.txt> <output.bcm>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bcm_make: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CompiledCommandData compiled;
    std::string error;
    if (!CompileCommandData(text, &compiled, &error)) {
        std::fprintf(stderr, "bcm_make: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!CommandData::Load(compiled.bytes.data(), compiled.bytes.size(), nullptr, &error)) {
        std::fprintf(stderr, "bcm_make: %s: the game would refuse the result: %s\n", argv[1],
                     error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(compiled.bytes.data()),
              static_cast<std::streamsize>(compiled.bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bcm_make: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

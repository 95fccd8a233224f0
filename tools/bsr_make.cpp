// Compiles the text form of a secondary-motion file into a .bsr file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bsr_make <source.txt> <output.bsr>
#include "battle/fighter/extras/secondary_compiler.h"
#include "battle/fighter/extras/secondary_file.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Chara;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "bsr_make", ".bsr", CompileSecondary,
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            return CheckSecondaryFile(bytes.data(), bytes.size(), error);
        });
}

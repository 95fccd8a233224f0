// Compiles the text form of an action script file into a .bac file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bac_make <source.txt> <output.bac>
#include "battle/action/action_file.h"
#include "battle/action/bac_compiler.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Action;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "bac_make", ".bac", CompileActionSource,
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            return ActionFile::Open(bytes.data(), bytes.size(), nullptr, error);
        });
}

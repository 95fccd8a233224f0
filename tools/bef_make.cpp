// Compiles the text form of an external-force file into a .bef file and checks it the way the
// game does at load, so that a written file is one the game accepts.
//   bef_make <source.txt> <output.bef>
#include "battle/fighter/extras/ex_force.h"
#include "battle/fighter/extras/ex_force_compiler.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Chara;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "bef_make", ".bef", CompileExForce,
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            return CheckExForceFile(bytes.data(), bytes.size(), error);
        });
}

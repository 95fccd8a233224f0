// Compiles the text form of a command file into a .bcm file and checks it the way the game
// does at load, so that a written file is one the game accepts.
//   bcm_make <source.txt> <output.bcm>
#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Command;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "bcm_make", ".bcm",
        [](const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
            CompiledCommandData compiled;
            if (!CompileCommandData(text, &compiled, error)) return false;
            *bytes = std::move(compiled.bytes);
            return true;
        },
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            return CommandData::Load(bytes.data(), bytes.size(), nullptr, error);
        });
}

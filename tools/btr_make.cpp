// Compiles the text form of a trail template into a "#BTR" block and checks it the way the bank
// build checks every template, so that a written file is one the game accepts.
//   btr_make <source.btr.txt> <output.btr>
#include <string>

#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_format.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Vfx;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "btr_make", ".btr",
        [](const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
            std::string out;
            if (!CompileTraceSource(text, &out, error)) return false;
            bytes->assign(out.begin(), out.end());
            return true;
        },
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            return ValidateTraceTemplate(bytes.data(), bytes.size(), error);
        });
}

// bvs_make: compiles the text form of an effect bank's signal tables into its ".vfx.bvs" file
// (see bvs_make.md), checked as the game checks it at load.
#include <cstring>

#include "battle/world/vfx/vfx_bvs.h"
#include "battle/world/vfx/vfx_bvs_compiler.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Game::Battle::Vfx;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "bvs_make", ".vfx.bvs", &CompileBvs,
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            // The loader hands the reader 4-byte aligned bytes; check a copy laid out the same.
            std::vector<uint32_t> words((bytes.size() + 3) / 4);
            if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
            return ValidateBvs(reinterpret_cast<const uint8_t*>(words.data()), bytes.size(), error);
        });
}

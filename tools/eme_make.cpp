// Compiles the text form of a particle effect into an "#EME" block and checks it the way the
// game does before an effect reaches the effect manager, so that a written file is one the game
// plays.
//   eme_make <source.eme.txt> <output.eme>
#include <string>

#include "render/assets/em_effect_format.h"
#include "render/assets/eme_compiler.h"
#include "source_compiler_main.h"

int main(int argc, char** argv) {
    using namespace Prelk::Eva;
    return Prelk::Tools::RunSourceCompiler(
        argc, argv, "eme_make", ".eme",
        [](const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
            std::string out;
            if (!EmeCompile(text, &out, error)) return false;
            bytes->assign(out.begin(), out.end());
            return true;
        },
        [](const std::vector<uint8_t>& bytes, std::string* error) {
            const EmeCheck check = EmeValidate(bytes.data(), bytes.size());
            if (check != EmeCheck::kOk) *error = EmeCheckName(check);
            return check == EmeCheck::kOk;
        });
}

// Fuzzes the stage set-up scripts: the input is a script's text, run the way the stage build
// runs it (a data-script state with the stage script libraries, resumed to its end) with a small
// instruction budget. Whatever the script does (loops behind pcall or coroutines, pattern
// searches, string growth, calls of the Setup library with any arguments), the run ends within
// its budget and memory cap, finished or failed, and the state closes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "battle/view/render_param.h"
#include "stage_setup_script_run.h"

namespace {

using namespace Prelk;

// Small, so that endless scripts cost little; the build's own is larger.
constexpr uint64_t kFuzzInstructionLimit = 50'000;
constexpr int kResumeLimit = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prelk::Fuzz::RunStageSetupScript(data, size, "=fuzz_SetupParam.lua", kFuzzInstructionLimit,
                                     kResumeLimit);
    Game::Battle::RenderParam::Reset();
    return 0;
}

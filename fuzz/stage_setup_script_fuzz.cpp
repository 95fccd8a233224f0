// Fuzzes the stage set-up scripts: the input is a script's text, run the way the stage build
// runs it (a data-script state with the stage script libraries, resumed to its end) with a small
// instruction budget. Whatever the script does (loops behind pcall or coroutines, pattern
// searches, string growth, calls of the Setup library with any arguments), the run ends within
// its budget and memory cap, finished or failed, and the state closes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "battle/view/render_param.h"
#include "battle/world/stage/stage_script.h"
#include "engine/em_lua_script.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk;

// Small, so that endless scripts cost little; the build's own is larger.
constexpr uint64_t kFuzzInstructionLimit = 200'000;
constexpr int kResumeLimit = 64;

using Prelk::Fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto* script = static_cast<Eva::EmLuaScript*>(
        Eva::EmCreateLuaScript(__FILE__, __LINE__, Eva::EmLuaLibraryAccess::Data));
    Check(script != nullptr && script->GetState() == Eva::kEmLuaReady);
    script->OpenLibraries(31);
    Game::Battle::Stage::RegisterScriptLibraries(script);
    script->StartBuffer(reinterpret_cast<const char*>(data), size, "=fuzz_SetupParam.lua");
    script->SetInstructionLimit(kFuzzInstructionLimit);
    int state = script->GetState();
    for (int i = 0;
         i < kResumeLimit && (state == Eva::kEmLuaStarted || state == Eva::kEmLuaSuspended); ++i)
        state = script->Run();
    const Eva::EmLuaLimits* limits = script->GetLimits();
    Check(limits != nullptr && limits->memoryUsed <= limits->memoryCap);
    // A spent budget always ends the run in failure, however the script tried to carry on.
    if (limits->instructionsSpent) Check(state == Eva::kEmLuaError);
    script->Release();
    Game::Battle::RenderParam::Reset();
    return 0;
}

// One stage set-up script run the way the stage build runs it: a data-script state with the
// stage script libraries, resumed to its end within a budget and a deadline. Whatever the text
// does, the run ends within its limits and memory cap, finished or failed, and the state closes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "battle/world/stage/stage_script.h"
#include "engine/em_lua_script.h"
#include "fuzz_check.h"

namespace Prelk::Fuzz {

// Processor time of one run: short, so that work in C (pattern searches, strings interned into a
// long hash chain) costs little; the build's own is longer. Grown corpora are mostly scripts that
// run to this deadline, so it sets the pace of a long run: at 100 ms a run of millions took days,
// and at 10 ms still most of a day.
inline constexpr std::chrono::milliseconds kFuzzScriptTimeLimit{2};

inline void RunStageSetupScript(const std::uint8_t* data, std::size_t size, const char* name,
                                uint64_t instructionLimit, int resumeLimit) {
    auto* script = static_cast<Eva::EmLuaScript*>(
        Eva::EmCreateLuaScript(__FILE__, __LINE__, Eva::EmLuaLibraryAccess::Data));
    Check(script != nullptr && script->GetState() == Eva::kEmLuaReady);
    script->OpenLibraries(31);
    Game::Battle::Stage::RegisterScriptLibraries(script);
    script->StartBuffer(reinterpret_cast<const char*>(data), size, name);
    script->StartLimits(instructionLimit, kFuzzScriptTimeLimit);
    int state = script->GetState();
    for (int i = 0;
         i < resumeLimit && (state == Eva::kEmLuaStarted || state == Eva::kEmLuaSuspended); ++i)
        state = script->Run();
    const Lua::Limits* limits = script->GetLimits();
    Check(limits != nullptr && limits->memoryUsed <= limits->memoryCap);
    // A spent budget or deadline always ends the run in failure, however the script tried to
    // carry on.
    if (limits->stop != Lua::Stop::None) Check(state == Eva::kEmLuaError);
    script->Release();
}

}  // namespace Prelk::Fuzz

// Fuzzes the stage scripts against the nine libraries over a stage pack shaped like the sample
// stage's: the input runs as the parameter set-up script (a data-script state resumed to its
// end, as the stage build runs it) with a running stage unit bound to the pack, and again as a
// running script of the unit's host, which is then updated and drawn for a few frames with the
// pack's own running script beside it. Whatever the text does (endless loops behind pcall or
// coroutines, memory growth, any call with any arguments, forged handles, pack files by any
// index or name), every run ends within its budget and memory cap and the unit goes down clean.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "battle/base/battle_setup.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_script.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_script.h"
#include "fuzz_check.h"
#include "stage_setup_script_run.h"
#include "render/core/em_bundle.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// Small, so that endless scripts cost little.
constexpr uint64_t kSetupInstructionLimit = 50'000;
constexpr uint64_t kRunningBudget = 20'000;
constexpr int kResumeLimit = 16;
constexpr int kFrames = 3;

const std::string& Pack() {
    static const std::string pack = Eva::EmWriteBundle({
        {"FZ_SetupParam.lua", "Setup.SetFog(true, 20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7)"},
        {"FZ_SetupObj.lua", "Setup.CreateScript(2, 'STAGE RUN')"},
        {"FZ_Run.lua",
         "while true do local f = Util.GetRoundFrame() or 0 "
         "if f % 3 == 0 then Setup.SetFog(true, 10, 100, 1, 1, 1, 0, 0, 0) end "
         "Util.CheckSignal('DAMAGE', 0, 0, 0, -1) coroutine.yield() end"},
        {"FZ_CUBE.emb", ""},
    });
    return pack;
}

void RunSetupScript(const std::uint8_t* data, std::size_t size) {
    Fuzz::RunStageSetupScript(data, size, "=FZ_SetupParam.lua", kSetupInstructionLimit,
                              kResumeLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Game::Battle::Stage::ScriptHost;
    using Game::Battle::Stage::Unit;
    ScriptHost::SetInstructionBudgetForTesting(kRunningBudget);
    ScriptHost::SetReportingForTesting(false);
    Game::BattleSetup setup = Game::MakeDefaultBattleSetup();
    setup.Block.Stage = 3;
    std::unique_ptr<Game::Battle::IUnit> owner(Unit::Create());
    auto* unit = static_cast<Unit*>(owner.get());
    unit->Init(setup);
    const std::string& pack = Pack();
    unit->SetStagePack(reinterpret_cast<const std::uint8_t*>(pack.data()), pack.size());
    static const char kObj[] = "Setup.CreateScript(2, 'STAGE RUN')";
    RunSetupScript(reinterpret_cast<const std::uint8_t*>(kObj), sizeof kObj - 1);
    RunSetupScript(data, size);
    ScriptHost* host = unit->GetScriptHost();
    Check(host != nullptr);
    host->CreateScript("fuzz", data, size);
    for (int frame = 0; frame < kFrames; ++frame) {
        unit->UpdateForTesting();
        unit->RenderForTesting();
        Check(host->GetLiveCount() <= ScriptHost::kCapacity);
    }
    owner.reset();
    Check(Game::Battle::GetStageUnit() == nullptr);
    Game::Battle::RenderParam::Reset();
    return 0;
}

// Fuzzes the stage scripts against the nine libraries over a stage pack shaped like the sample
// stage's: the input runs as the parameter set-up script (a data-script state resumed to its
// end, as the stage build runs it) with a running stage unit bound to the pack, and again as a
// running script of the unit's host, which is then updated and drawn for a few frames with the
// pack's own running script beside it. Whatever the text does (endless loops behind pcall or
// coroutines, memory growth, any call with any arguments, forged handles, pack files by any
// index or name), every run ends within its budget and memory cap and the unit goes down clean.
// The pack also holds an effect and the two cue sheets; the effect manager, a light unit and the
// sound layer are up, and the fighters' boxes sweep the stage's collisions every frame, so the
// `Effect`, `Light`, `Coli`, `Sound` and `Bonus` calls (releases and stale handles included)
// reach real objects; a prop's model, materials and motions let the `Object` and `Reaction`
// calls build, hold, pose and react real props.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_light_library.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_prop_source.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_script.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_unit.h"
#include "engine/em_lua_script.h"
#include "engine/em_signature.h"
#include "fuzz_check.h"
#include "stage_setup_script_run.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_bundle.h"
#include "shim/audio/cue_sheet_format.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// Small, so that endless scripts cost little.
constexpr uint64_t kSetupInstructionLimit = 50'000;
constexpr uint64_t kRunningBudget = 20'000;
constexpr int kResumeLimit = 16;
constexpr int kFrames = 3;
// Scripts that grow strings to the cap copy them over and over: at the game's 64 MiB they were
// most of a long run's time. Far above what any stage script needs, so every library still runs.
constexpr std::size_t kScriptMemoryCap = 4u << 20;

std::string Effect(const char* text) {
    std::string out, error;
    Eva::EmeCompile(text, &out, &error);
    return out;
}

std::string Cues(uint32_t count) {
    std::vector<AudioKit::Cue> cues;
    for (uint32_t id = 0; id < count; ++id) cues.push_back({id, 500, id >= 10, "C", ""});
    const std::vector<std::uint8_t> bytes = AudioKit::WriteCueSheet(cues, nullptr);
    return std::string(bytes.begin(), bytes.end());
}

// A prop with every bone the objects look for, for the `Object` and `Reaction` calls (hold
// trees, node setters, flags, reactions).
const Game::Battle::Stage::StagePropFiles& Prop() {
    static const Game::Battle::Stage::StagePropFiles files = [] {
        Game::Battle::Stage::StagePropFiles f;
        std::string error;
        Game::Battle::Stage::CompileStagePropSource(
            "node TRS - 0 0 0\nnode CHEST TRS 0 1 0\nnode NECK CHEST 0 0.3 0\n"
            "node HEAD NECK 0 0.1 0\nnode EYE HEAD 0 0 0.1\nnode SWG_A NECK 0 0 -0.1\n"
            "node A1 SWG_A 0 -0.1 0\nnode BBD_S CHEST 0 0.5 0.2\nmaterial M Standard_W\n"
            "box CHEST 0.2 0.2 0.1 M\nanimation IDLE 11\nkey CHEST 0 0 0 0 0.1 0\n"
            "animation KO 61\nkey TRS 0 0 0 0 0.5 0\n",
            &f, &error);
        return f;
    }();
    return files;
}

const std::string& Pack() {
    static const std::string pack = Eva::EmWriteBundle({
        {"FZ_SetupParam.lua", "Setup.SetFog(true, 20, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7)"},
        {"FZ_SetupObj.lua", "Setup.CreateScript(2, 'STAGE RUN')"},
        {"FZ_Run.lua",
         "while true do local f = Util.GetRoundFrame() or 0 "
         "if f % 3 == 0 then Setup.SetFog(true, 10, 100, 1, 1, 1, 0, 0, 0) end "
         "Util.CheckSignal('DAMAGE', 0, 0, 0, -1) coroutine.yield() end"},
        {"FZ_CUBE.emb", ""},
        {"FX.eme", Effect("effect\nnode sphere\n lifetime 3\n rate 2\n node billboard\n"
                          "  lifetime 4\n end\nend\n")},
        {"SND_AMB.csb", Cues(13)},
        {"SND_CMN.csb", Cues(2)},
        {"PROP.emo", Prop().model},
        {"PROP.emm", Prop().materials},
        {"PROP.ema", Prop().motions},
    });
    return pack;
}

// The effect manager, the sound layer and a light unit, once for the whole run.
Game::Battle::Light::Unit* Services() {
    static Game::Battle::Light::Unit* lights = [] {
        // No game files are read here: an empty sign list, so the sound layer's look for its
        // sheets does not end the run for want of the game's list.
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmEffectManager::GetInstance()->Init({64, 256, 256}, nullptr);
        static const EmSoundConfig config{0x400000, 128, 10.0f, 2, 48000};
        EmSoundInitialize(config);
        Game::Sound::Initialize();
        return static_cast<Game::Battle::Light::Unit*>(Game::Battle::Light::Unit::Create());
    }();
    return lights;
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
    ScriptHost::SetTimeLimitForTesting(Fuzz::kFuzzScriptTimeLimit);
    ScriptHost::SetReportingForTesting(false);
    Eva::EmLuaScript::SetDataMemoryCapForTesting(kScriptMemoryCap);
    Game::BattleSetup setup = Game::MakeDefaultBattleSetup();
    setup.Block.Stage = 3;
    std::unique_ptr<Game::Battle::IUnit> owner(Unit::Create());
    auto* unit = static_cast<Unit*>(owner.get());
    unit->Init(setup);
    const std::string& pack = Pack();
    unit->SetStagePack(reinterpret_cast<const std::uint8_t*>(pack.data()), pack.size());
    Game::Battle::Stage::SetLightUnitForTesting(Services());
    unit->GetStageSound()->Load(reinterpret_cast<const std::uint8_t*>(pack.data()), pack.size());
    ScriptHost* host = unit->GetScriptHost();
    Check(host != nullptr);
    // The pack's running script, as its object set-up starts it (`Setup.CreateScript(2, ...)`),
    // without a set-up state of its own: states are most of a run's cost.
    std::uint32_t runSize = 0;
    const std::uint8_t* run = Game::Battle::Stage::GetPackEntryAt(pack.data(), pack.size(), 2, &runSize);
    Check(run != nullptr);
    host->CreateScript("STAGE RUN", run, runSize);
    RunSetupScript(data, size);
    host->CreateScript("fuzz", data, size);
    // Fighter boxes sweeping the fight plane, in every state kind the Coli flags tell apart.
    Game::Battle::QuadBox boxes[24];
    for (int i = 0; i < 24; ++i) {
        const float x = -8.0f + 0.7f * static_cast<float>(i);
        const float points[4][4] = {{x - 0.5f, 2.0f, 0, 1}, {x + 0.5f, 2.0f, 0, 1},
                                    {x + 0.5f, 0.0f, 0, 1}, {x - 0.5f, 0.0f, 0, 1}};
        boxes[i].Build(points);
    }
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int kind : {0, 18, 19, 21, 22, 23})
            unit->GetCollisions().HitColiWithFighter(boxes, kind, 0xFFFFFF);
        for (int i = 0; i < unit->GetObjectCount(); ++i)
            if (unit->GetObjectBox(i) != nullptr) unit->DamageObjectFrom(i, boxes[i % 24], 60);
        for (int i = 0; i < unit->GetHazardCount(); ++i) unit->OnHazardContact(i, i & 1);
        unit->UpdateForTesting();
        unit->RenderForTesting();
        Check(host->GetLiveCount() <= ScriptHost::kCapacity);
    }
    owner.reset();
    Game::Battle::Stage::SetLightUnitForTesting(nullptr);
    // Lights made by the scripts go with the stage, as the battle's flow would take them.
    while (Services()->GetFirst() != nullptr) Services()->DestroyInstance(Services()->GetFirst());
    Check(Eva::EmEffectManager::GetInstance()->GetCount() == 0);
    Check(Game::Battle::GetStageUnit() == nullptr);
    Game::Battle::RenderParam::Reset();
    return 0;
}

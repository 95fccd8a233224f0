// One stage object update of 64 props (look-at, blink, swing, billboards, reactions, a few held
// on others) as the stage queues it: four props per battle job, run on the calling thread (0
// workers) or handed to 2 job workers. And one whole stage update over the same 64 props, each
// with a Coli object at its head: the running script (reading the round, the signals and every
// Coli object's hit), the object jobs, eight looping effects held by props and the collision
// group, with 0 and 2 workers of the battle's job manager. The stage runs without a battle
// here, so its props have no camera or fighters to look at; the first benchmark feeds those.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "battle/base/battle_setup.h"
#include "battle/base/job_manager.h"
#include "battle/world/stage/stage_collisions.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_script_host.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_prop_source.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_signals.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_bundle.h"

namespace {

using namespace Prelk::Game::Battle;
using namespace Prelk::Game::Battle::Stage;

constexpr const char* kProp = R"(
node TRS - 0 0 0
node HIPS TRS 0 1 0
node CHEST HIPS 0 0.4 0
node NECK CHEST 0 0.3 0
node HEAD NECK 0 0.12 0
node EYE HEAD 0 0.05 0.1
node SWG_SCARF NECK 0 0 -0.08
node SCARF_L SWG_SCARF 0.06 -0.15 0
node SCARF_R SWG_SCARF -0.06 -0.15 0
node BBD_SIGN CHEST 0 0.7 0.25
node TOP TRS 0 2 0
material Body Standard_W
box HIPS 0.2 0.2 0.1 Body
animation IDLE 61
key HIPS 0 0 0 0 0.1 0
animation BLOW 21
key TRS 0 0 0 0 0 -1
)";

void BM_StageObjectUpdate(benchmark::State& state) {
    StagePropFiles files;
    std::string error;
    if (!CompileStagePropSource(kProp, &files, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    ObjectManager manager;
    Object* previous = nullptr;
    for (int i = 0; i < 64; ++i) {
        Object* o = manager.CreateObject();
        o->SetModelData(bytes(files.model), files.model.size());
        o->SetMaterialData(bytes(files.materials), files.materials.size());
        o->SetMotionData(bytes(files.motions), files.motions.size());
        o->Create();
        o->AddFlags(kObjectLookAt | kObjectBlink | kObjectBillboard | kObjectMerge);
        const int8_t counts[12] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        o->SetReaction(counts);
        o->GetReaction()->GetParam(kReactionIdle)->SetEntry(0, 1.0f, 0);
        o->GetReaction()->GetParam(kReactionBlow)->SetEntry(0, 1.0f, 1);
        o->GetReaction()->GetParam(kReactionDamage)->SetEntry(0, 1.0f, 1);
        o->SetMotion(0, false);
        if (i % 8 == 7 && previous != nullptr) o->Hold(previous, previous->GetModel()->FindBone("TOP"));
        previous = o;
    }
    SignalPool signals;
    ObjectFrame& frame = manager.GetFrame();
    frame.signals = &signals;
    frame.hasCamera = true;
    frame.cameraEye = {0.0f, 3.0f, 12.0f, 1.0f};
    frame.cameraTarget = {0.0f, 1.0f, 0.0f, 1.0f};
    frame.lookTargetCount = 2;
    frame.lookTargets[0] = {-1.0f, 1.2f, 0.0f, 1.0f};
    frame.lookTargets[1] = {1.0f, 1.2f, 0.0f, 1.0f};
    JobManager jobs;
    const int32_t workers = static_cast<int32_t>(state.range(0));
    if (workers > 0) {
        jobs.Start(workers, -1, 0);
        jobs.SetHandOffThreshold(0);
    }
    int32_t count = 0;
    for (auto _ : state) {
        frame.frameCount = count++;
        signals.Clear();
        if (count % 30 == 0) signals.Emit(kSignalDamage, 0, nullptr);
        manager.QueueUpdateJobs(workers > 0 ? &jobs : nullptr);
        if (workers > 0) jobs.Execute();
    }
    if (workers > 0) jobs.Stop();
}
BENCHMARK(BM_StageObjectUpdate)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole stage's running script: every frame it reads the round frame, looks for a damage
// signal and asks every prop's Coli object for a hit, re-arming those hit the frame before;
// every 300 frames it turns the fog.
constexpr const char* kRunScript = R"(
local colis = {}
for i = 1, 64 do colis[i] = Object.GetCollision(Object.Search("P" .. i)) end
local hits = 0
while true do
    local frame = Util.GetRoundFrame() or 0
    if Util.SearchSignal("DAMAGE", 0) >= 0 then hits = hits + 1 end
    for i = 1, #colis do
        if Coli.IsHit(colis[i]) ~= 0 then
            hits = hits + 1
        elseif Coli.GetSuspend(colis[i]) then
            Coli.SetSuspend(colis[i], 0)
        end
    end
    if frame % 300 == 0 then
        Setup.SetFog(true, 20 - hits % 8, 300, 0.7, 0.6, 0.5, 0.5, 0.6, 0.7)
    end
    coroutine.yield()
end
)";

constexpr const char* kLoopingEffect =
    "effect\nnode sphere\n  lifetime -1\n  rate 1\n  node billboard\n  end\nend\n";

void BM_StageUpdate(benchmark::State& state) {
    StagePropFiles files;
    std::string error;
    std::string effect;
    if (!CompileStagePropSource(kProp, &files, &error) ||
        !Prelk::Eva::EmeCompile(kLoopingEffect, &effect, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Prelk::Eva::EmEffectManager::GetInstance()->Init({256, 1024, 1024}, nullptr);
    const std::string pack = Prelk::Eva::EmWriteBundle(
        {{"PROP.emo", files.model}, {"PROP.ema", files.motions}, {"SMOKE.eme", effect}});
    const int32_t workers = static_cast<int32_t>(state.range(0));
    JobManager* jobs = JobManager::GetInstance();
    if (workers > 0) {
        jobs->Start(workers, -1, 0);
        jobs->SetHandOffThreshold(0);
    }
    {
        std::unique_ptr<IUnit> owned(Unit::Create());
        auto* unit = static_cast<Unit*>(owned.get());
        unit->Init(Prelk::Game::MakeDefaultBattleSetup());
        unit->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
        ObjectManager& manager = *unit->GetObjectManager();
        CollisionManager& collisions = unit->GetCollisions();
        const auto bytes = [](const std::string& s) {
            return reinterpret_cast<const uint8_t*>(s.data());
        };
        Object* previous = nullptr;
        for (int i = 0; i < 64; ++i) {
            Object* o = manager.CreateObject();
            o->SetName(("P" + std::to_string(i + 1)).c_str());
            o->SetModelData(bytes(files.model), files.model.size());
            o->SetMotionData(bytes(files.motions), files.motions.size());
            o->Create();
            o->AddFlags(kObjectLookAt | kObjectBlink | kObjectBillboard | kObjectMerge);
            const float at[4] = {static_cast<float>(i % 16) * 0.6f - 4.5f, 0.0f,
                                 static_cast<float>(i / 16) * 0.8f + 2.0f, 1.0f};
            o->SetPosition(at);
            o->SetMotion(0, false);
            if (i % 8 == 7 && previous != nullptr)
                o->Hold(previous, previous->GetModel()->FindBone("TOP"));
            // Neighbours' Coli objects overlap, so they meet every frame.
            const int32_t slot = unit->CreateColi(o);
            if (ColiObject* coli = slot >= 0 ? collisions.GetColiAt(slot) : nullptr) {
                coli->node = o->GetModel()->FindBone("HEAD");
                coli->radius = 1.0f;
                coli->flags = kColiBodyAll | kColiStage;
                for (int k = 0; k < 4; ++k) {
                    coli->points[k][0] = k < 2 ? -0.4f : 0.4f;
                    coli->points[k][1] = k % 2 == 0 ? -0.4f : 0.4f;
                    coli->points[k][3] = 1.0f;
                }
            }
            if (i % 8 == 0) {
                EffectSlot* smoke = unit->GetEffectManager()->CreateEffect(
                    bytes(effect), nullptr, 0, nullptr);
                if (smoke != nullptr) {
                    smoke->flags |= kEffectLoop;
                    unit->GetEffectManager()->Hold(smoke, o, o->GetModel()->FindBone("HEAD"));
                }
            }
            previous = o;
        }
        const std::string run = kRunScript;
        if (!unit->GetScriptHost()->CreateScript(
                "RUN", reinterpret_cast<const uint8_t*>(run.data()), run.size())) {
            state.SkipWithError("the running script does not start");
        }
        int64_t coliHits = 0;
        for (auto _ : state) {
            unit->UpdateForTesting();
            for (int32_t slot = 0; slot < 64; ++slot)
                if (const ColiObject* coli = collisions.GetColiAt(slot))
                    coliHits += coli->state == kBodySuspended;  // hit, quiet until re-armed
        }
        // What the update did: the scripts still running, the effects alive, the Coli objects
        // and their hits a frame.
        state.counters["scripts"] = unit->GetScriptHost()->GetLiveCount();
        state.counters["effects"] = unit->GetEffectManager()->GetUsedCount();
        state.counters["colis"] = collisions.GetColiCount();
        state.counters["hits/frame"] =
            static_cast<double>(coliHits) / static_cast<double>(state.iterations());
    }
    if (workers > 0) jobs->Stop();
    Prelk::Eva::EmEffectManager::GetInstance()->Shutdown();
}
BENCHMARK(BM_StageUpdate)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// One stage object update of 64 props (look-at, blink, swing, billboards, reactions, a few held
// on others) as the stage queues it: four props per battle job, run on the calling thread (0
// workers) or handed to 2 job workers.
#include <benchmark/benchmark.h>

#include <string>

#include "battle/base/job_manager.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_prop_source.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_signals.h"
#include "render/assets/em_model_instance.h"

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

}  // namespace

BENCHMARK_MAIN();

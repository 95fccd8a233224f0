// A battle's worst case of trails: 32 live traces of two full ribbons each (30 of 32 points, 4
// subdivisions, lit and textured with two layers), every one updated and drawn into a command
// arena per iteration, one iteration a frame: the CPU column is the CPU time per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/action/battle_actor.h"
#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_engine.h"
#include "platform/afx_command_buffer.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_system.h"

namespace {

using namespace Prelk;
using namespace Prelk::Game::Battle;

// Room for one frame's draws: the arena is reset at the start of each iteration, and a frame that
// overflows it ends the benchmark with an error.
constexpr uint32_t kArenaWords = 0x400000;
constexpr uint32_t kArenaLists = 256;

// Emits forever, so the ring stays full once it has filled.
const char* const kTemplate = R"(trace
ribbon
  blend add
  flags depth-test wave face-camera
  format 0xCF
  attach 15
  colour 1 1 1 1  1 1 1 1
  end-colour 1 0.5 0 0  1 0.5 0 0
  width 0.1 0.02
  drift 0 0.01
  wave 0.02 0
  wave-frequency 0.5
  duration -1
  life 29
  subdivisions 4
  layer 0 wrap clamp linear linear scroll 0 0.1
  layer 0 wrap wrap linear linear keyed 30
  key 0 0 0 1 1
  key 15 0.5 0 1 1
ribbon
  blend alpha
  format 0x4D
  attach 19
  duration -1
  life 29
  subdivisions 4
  layer 0 wrap clamp linear linear constant 0 0 1 1
  layer 0 wrap clamp linear linear scroll 0.1 0
)";

// A fighter turning on a circle, so the ribbons never collapse.
class Owner final : public Action::Actor {
public:
    // Identity: only elements 0, 5, 10 and 15 are one, so turning the owner changes its part
    // positions and never its matrices.
    Owner() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix_[r * 4 + c] = r == c ? 1.0f : 0.0f;
    }
    int32_t GetActorType() const override { return kActorTypeFighter; }
    int32_t GetFacing() const override { return 0; }
    // Parts ride a unit circle in x and z while y swings between 0.7 and 1.3; each part sits 0.01
    // further along x, so part 19 is 0.04 from part 15. The returned pointer is to one buffer per
    // owner, which the next call overwrites.
    const float* GetPartPosition(int32_t part) const override {
        point_[0] = EmCos(angle) + 0.01f * static_cast<float>(part);
        point_[1] = 1.0f + 0.3f * EmSin(angle);
        point_[2] = EmSin(angle);
        point_[3] = 1.0f;
        return point_;
    }
    const float* GetPartMatrix(int32_t) const override { return matrix_; }
    const float* GetWorldMatrix() const override { return matrix_; }
    float angle = 0.0f;

private:
    mutable float point_[4] = {};
    float matrix_[16] = {};
};


void BM_ThirtyTwoTracesUpdatedAndDrawn(benchmark::State& state) {
    std::string bytes, error;
    if (!Vfx::CompileTraceSource(kTemplate, &bytes, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Rounded up to whole words (5 bytes take 2), because the template is read through a pointer
    // that should be word aligned and a string promises no such alignment.
    std::vector<uint32_t> data((bytes.size() + 3) / 4);
    std::memcpy(data.data(), bytes.data(), bytes.size());
    const auto* templ = reinterpret_cast<const uint8_t*>(data.data());
    Vfx::TraceEngine* engine = Vfx::TraceEngine::GetInstance();
    // Sized once and never grown, so the owner addresses given to Create stay valid.
    std::vector<Owner> owners(Vfx::kTraceSlots);
    std::vector<Vfx::TraceHandle*> traces;
    for (int32_t i = 0; i < Vfx::kTraceSlots; ++i) {
        // Starting angles are 0.2 radians apart: the owner at index 31 starts at 6.2, just short
        // of a full turn.
        owners[i].angle = 0.2f * static_cast<float>(i);
        if (Vfx::TraceHandle* t = engine->Create(templ, -1, &owners[i], 0)) traces.push_back(t);
    }
    Eva::EmCamera camera;
    auto step = [&] {
        for (std::size_t i = 0; i < traces.size(); ++i) {
            owners[i].angle += 0.05f;
            engine->Update(traces[i], 1.0f, &camera);
        }
    };
    // Forty frames outlast the ribbons' life of 29, so the timed loop starts with filled rings.
    for (int32_t frame = 0; frame < 40; ++frame) step();
    // The size test comes first: it keeps traces[0] from being read when nothing was created, and
    // proves that traces[i] still pairs with owners[i].
    if (traces.size() != static_cast<std::size_t>(Vfx::kTraceSlots) ||
        traces[0]->ribbons[0].count < traces[0]->ribbons[0].capacity - 3) {
        state.SkipWithError("the ribbons did not fill");
        for (Vfx::TraceHandle* t : traces) engine->Destroy(t);
        return;
    }
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    Eva::EmRenderState* renderState =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    renderState->AttachArena(&arena);
    for (auto _ : state) {
        arena.Reset();
        renderState->GetWriter()->Begin(0);
        step();
        for (Vfx::TraceHandle* t : traces) engine->Draw(t);
        renderState->EndCommandList();
        // Leaves the loop instead of returning, so the detach and the destroys below still run.
        if (arena.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    // The render state outlives this function and the arena does not, so the pointer must be
    // cleared before returning.
    renderState->AttachArena(nullptr);
    for (Vfx::TraceHandle* t : traces) engine->Destroy(t);
    // One item per iteration, so the items rate reads as frames per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ThirtyTwoTracesUpdatedAndDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

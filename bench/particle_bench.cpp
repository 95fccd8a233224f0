// Updates and draws 1,000 live particles of one effect (a textured billboard system fed by a
// sphere emitter, with a gravity modifier) into a command arena, beside a bare copy of the same
// vertex bytes through the platform writer's inline draw in the same run. The per-particle costs
// side by side show what ageing, animating and building the quads add to copying the vertices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/eme_compiler.h"
#include "render/core/em_render_system.h"

namespace {

using namespace Prelk;

constexpr uint32_t kParticles = 1000;
constexpr uint32_t kArenaWords = 0x80000;
constexpr uint32_t kArenaLists = 256;

// Emits all 1,000 on its first running update; they live long enough for any run.
const char* const kEffect = R"(effect
node sphere
  lifetime -1
  rate 1000
  maximum 1000
  size 0.5 1
  speed 1 2
  node billboard
    flags blend textured
    lifetime 100000000
    size 1 0.5
    width 0.1 0.3
    height 0.1 0.3
    color 0xFFFFFFFF 0x00FF8000
    blend 162
  end
  node accelerate
    flags world
    vector 0 -1 0
    strength 1
  end
end
)";

void Report(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParticles);
    state.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kParticles,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EffectUpdateAndDraw(benchmark::State& state) {
    std::string data, error;
    if (!Eva::EmeCompile(kEffect, &data, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Eva::EmFixedPool nodes, particles;
    nodes.Setup(Eva::kEmEffectSmallSize, 16, nullptr);
    particles.Setup(Eva::kEmEffectLargeSize, 2048, nullptr);
    Eva::EmEffectNodePools pools;
    pools.Attach(&nodes, &particles);
    Eva::EmEffectInstance instance;
    instance.Init(data.data(), &pools, 1);
    Eva::EmMatrix view;
    view.SetIdentity();
    instance.Update(view);
    instance.Update(view);
    if (instance.CountParticles() != kParticles) {
        state.SkipWithError("the effect did not emit its particles");
        instance.ReleaseNodes();
        return;
    }
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    Eva::EmRenderView renderView;
    renderView.GetRenderState()->AttachArena(&arena);
    const Eva::EmEffectDrawSettings settings;
    for (auto _ : state) {
        arena.Reset();
        renderView.GetRenderState()->GetWriter()->Begin(0);
        instance.Update(view);
        instance.Draw(&renderView, false, nullptr, settings);
        renderView.GetRenderState()->EndCommandList();
        if (arena.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
    renderView.GetRenderState()->AttachArena(nullptr);
    instance.ReleaseNodes();
}
BENCHMARK(BM_EffectUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_InlineCopyOfTheSameVertices(benchmark::State& state) {
    // Six 24-byte vertices a particle, as the textured layout writes them.
    const std::vector<uint8_t> vertices(kParticles * 6 * 24, 0x3F);
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    for (auto _ : state) {
        arena.Reset();
        writer.Begin(0);
        writer.DrawPrimitiveUPInline(4, 2 * kParticles, vertices.data(), 24);
        writer.End();
        if (arena.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
    writer.DetachArena();
}
BENCHMARK(BM_InlineCopyOfTheSameVertices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Updates and draws 1,000 live particles of one effect (a textured billboard system fed by a
// sphere emitter, with a gravity modifier) into a command arena, beside a bare copy of the same
// vertex bytes through the platform writer's inline draw in the same run. The per-particle costs
// side by side show what ageing, animating and building the quads add to copying the vertices;
// the last benchmark times both in each iteration and reports their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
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

// The effect with its 1,000 particles emitted, and the render view whose arena it draws into.
class EmittedEffect {
public:
    EmittedEffect() {
        if (!Eva::EmeCompile(kEffect, &data_, &error_)) return;
        nodes_.Setup(Eva::kEmEffectSmallSize, 16, nullptr);
        particles_.Setup(Eva::kEmEffectLargeSize, 2048, nullptr);
        pools_.Attach(&nodes_, &particles_);
        instance_.Init(data_.data(), &pools_, 1);
        initialized_ = true;
        view_.SetIdentity();
        instance_.Update(view_);
        instance_.Update(view_);
        if (instance_.CountParticles() != kParticles) {
            error_ = "the effect did not emit its particles";
            return;
        }
        arena_.Init(kArenaWords, kArenaLists);
        renderView_.GetRenderState()->AttachArena(&arena_);
        ready_ = true;
    }
    ~EmittedEffect() {
        if (ready_) renderView_.GetRenderState()->AttachArena(nullptr);
        if (initialized_) instance_.ReleaseNodes();
    }

    // Empty when the effect is ready to run.
    const std::string& Error() const { return error_; }

    // One frame: age and move every particle, then build and write their quads.
    void Frame() {
        arena_.Reset();
        renderView_.GetRenderState()->GetWriter()->Begin(0);
        instance_.Update(view_);
        instance_.Draw(&renderView_, false, nullptr, settings_);
        renderView_.GetRenderState()->EndCommandList();
    }
    bool IsOverflowed() const { return arena_.IsOverflowed(); }

private:
    std::string data_, error_;
    Eva::EmFixedPool nodes_, particles_;
    Eva::EmEffectNodePools pools_;
    Eva::EmEffectInstance instance_;
    Eva::EmMatrix view_;
    Afx::CommandArena arena_;
    Eva::EmRenderView renderView_;
    const Eva::EmEffectDrawSettings settings_;
    bool initialized_ = false, ready_ = false;
};

// The same bytes the effect writes, six 24-byte vertices a particle as the textured layout has
// them, copied through the platform writer's inline draw.
class BareCopy {
public:
    BareCopy() : vertices_(kParticles * 6 * 24, 0x3F) {
        arena_.Init(kArenaWords, kArenaLists);
        writer_.Init();
        writer_.SetArena(&arena_);
    }
    ~BareCopy() { writer_.DetachArena(); }

    void Frame() {
        arena_.Reset();
        writer_.Begin(0);
        writer_.DrawPrimitiveUPInline(4, 2 * kParticles, vertices_.data(), 24);
        writer_.End();
    }
    bool IsOverflowed() const { return arena_.IsOverflowed(); }

private:
    std::vector<uint8_t> vertices_;
    Afx::CommandArena arena_;
    Afx::CommandBuffer writer_;
};

void BM_EffectUpdateAndDraw(benchmark::State& state) {
    EmittedEffect effect;
    if (!effect.Error().empty()) {
        state.SkipWithError(effect.Error().c_str());
        return;
    }
    for (auto _ : state) {
        effect.Frame();
        if (effect.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
}
BENCHMARK(BM_EffectUpdateAndDraw)->Unit(benchmark::kMicrosecond);

void BM_InlineCopyOfTheSameVertices(benchmark::State& state) {
    BareCopy bare;
    for (auto _ : state) {
        bare.Frame();
        if (bare.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
}
BENCHMARK(BM_InlineCopyOfTheSameVertices)->Unit(benchmark::kMicrosecond);

// Both sides in every iteration, timed back to back, so that a loaded machine slows both alike:
// the ratio counter is the per-particle cost of the effect over the bare copy (target: at most
// 4).
void BM_EffectBesideInlineCopy(benchmark::State& state) {
    EmittedEffect effect;
    if (!effect.Error().empty()) {
        state.SkipWithError(effect.Error().c_str());
        return;
    }
    BareCopy bare;
    double effectNs = 0.0, bareNs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        effect.Frame();
        const auto middle = std::chrono::steady_clock::now();
        bare.Frame();
        const auto end = std::chrono::steady_clock::now();
        if (effect.IsOverflowed() || bare.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
        effectNs += std::chrono::duration<double, std::nano>(middle - start).count();
        bareNs += std::chrono::duration<double, std::nano>(end - middle).count();
    }
    const double particlesRun = static_cast<double>(state.iterations()) * kParticles;
    state.counters["effect_ns_per_particle"] = effectNs / particlesRun;
    state.counters["bare_ns_per_particle"] = bareNs / particlesRun;
    state.counters["ratio"] = bareNs > 0.0 ? effectNs / bareNs : 0.0;
}
BENCHMARK(BM_EffectBesideInlineCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Uploads one material whose program declares every constant of every binder kind (10 matrices,
// 22 view-wide values, 32 vertex and 31 pixel material constants) 10,000 times, beside bare
// appends of as many one-register constants straight through the platform's command writer in
// the same run. The ratio of the two per-upload times is what the binders' computation costs
// over recording alone (the target is at most 2x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "platform/afx_command_buffer.h"
#include "render/assets/em_material_params.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"

namespace {

using namespace Prelk;

constexpr int kUploads = 10000;
constexpr uint32_t kArenaWords = 0x100000;
constexpr uint32_t kArenaLists = 64;
// Room one upload needs at most; the arena starts again before it runs out.
constexpr uint32_t kUploadWords = 0x1000;

const float kVector[4] = {1.0f, 2.0f, 3.0f, 4.0f};

// The commands one upload of the parameters records.
uint32_t CountCommands(const Afx::CommandArena& arena) {
    uint32_t commands = 0;
    const uint32_t* words = arena.GetWords();
    for (uint32_t i = 0; i < arena.GetWordCount();) {
        if (words[i] == Afx::kCommandEndWord) break;
        const uint32_t size = Afx::CommandSize(words[i]);
        if (size == 0) break;
        if (Afx::CommandOpcode(words[i]) != Afx::CommandOp::kNop) ++commands;
        i += size;
    }
    return commands;
}

struct Fixture {
    Eva::EmRenderView* view = nullptr;
    Afx::CommandArena* arena = nullptr;
    Eva::EmMaterialParams params;

    Fixture() {
        Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
        system->Initialize(kArenaWords, kArenaLists, 0);
        view = system->GetRenderView();
        arena = system->GetCommandArena();
        uint32_t masks[6] = {};
        for (uint32_t bit = 0; bit < 10; ++bit)
            Eva::EmMaskSet(masks, Eva::EmConstantCategory::kGlobalMatrix, bit);
        for (uint32_t bit = 0; bit < 22; ++bit)
            Eva::EmMaskSet(masks, Eva::EmConstantCategory::kGlobalValue, bit);
        for (uint32_t bit = 0; bit < 32; ++bit)
            Eva::EmMaskSet(masks, Eva::EmConstantCategory::kVertexMaterial, bit);
        for (uint32_t bit = 0; bit < 31; ++bit)
            Eva::EmMaskSet(masks, Eva::EmConstantCategory::kPixelMaterial, bit);
        params.BindToProgram(masks);
    }
    ~Fixture() {
        params.Release();
        Eva::EmRenderSystem::GetInstance()->Finalize();
    }
    void Restart() {
        arena->Reset();
        view->GetRenderState()->GetWriter()->Begin(0);
    }
};

void BM_MaterialUploadAndBareAppends(benchmark::State& state) {
    Fixture f;
    if (f.arena == nullptr) {
        state.SkipWithError("no command arena");
        return;
    }
    f.Restart();
    f.params.Upload(f.view, Eva::kEmUploadGlobals | Eva::kEmUploadMaterial);
    const uint32_t perUpload = CountCommands(*f.arena);
    Afx::CommandBuffer* writer = f.view->GetRenderState()->GetWriter();
    double materialNs = 0.0, bareNs = 0.0;
    for (auto _ : state) {
        f.Restart();
        auto start = std::chrono::steady_clock::now();
        for (int u = 0; u < kUploads; ++u) {
            if (f.arena->GetWordCount() + kUploadWords > kArenaWords) f.Restart();
            f.params.Upload(f.view, Eva::kEmUploadGlobals | Eva::kEmUploadMaterial);
        }
        auto middle = std::chrono::steady_clock::now();
        f.Restart();
        for (int u = 0; u < kUploads; ++u) {
            if (f.arena->GetWordCount() + kUploadWords > kArenaWords) f.Restart();
            for (uint32_t c = 0; c < perUpload; ++c)
                writer->SetVertexShaderConstantF(c & 0xFF, kVector, 1);
        }
        auto end = std::chrono::steady_clock::now();
        materialNs += std::chrono::duration<double, std::nano>(middle - start).count();
        bareNs += std::chrono::duration<double, std::nano>(end - middle).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kUploads;
    state.counters["commands_per_upload"] = perUpload;
    state.counters["material_ns_per_upload"] = materialNs / runs;
    state.counters["bare_ns_per_upload"] = bareNs / runs;
    state.counters["ratio"] = bareNs > 0.0 ? materialNs / bareNs : 0.0;
}
BENCHMARK(BM_MaterialUploadAndBareAppends)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

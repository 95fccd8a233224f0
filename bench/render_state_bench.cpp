// Records one frame of 10,000 mixed render calls (states, sampler filters, copied vertex data and
// shader constants, in 100 keyed lists) twice: straight through the platform's command writer,
// and through the render state with its caches and copying draws. The two costs per recorded
// command side by side show what the render state adds to the bare path.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/afx_command_buffer.h"
#include "render/core/em_render_state.h"

namespace {

using namespace Prelk;

constexpr int kLists = 100;
constexpr int kCallsPerList = 100;  // 10,000 in all
constexpr uint32_t kArenaWords = 0x50000;
constexpr uint32_t kArenaLists = 3072;

// Sixteen floats fill the four registers of four floats that VsConstants passes.
const float kConstants[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// Three vertices of three floats each, hence the stride of 12 bytes in both CopiedTriangle
// methods.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const int32_t kFlags[2] = {1, 0};

// The same calls on both paths; returns the commands recorded (a sampler filter is two).
template <typename Recorder>
int64_t RecordFrame(Recorder& r) {
    // Counted here by call, not read back from the arena. Of the 100 calls in a list, 13 are
    // filters (c = 2, 10, ..., 98) and count twice, which makes 113 commands a list and 11,300 a
    // frame. Setting keys and ending the list are not counted, though their time is measured.
    int64_t commands = 0;
    for (int l = 0; l < kLists; ++l) {
        // The order part is the list's own number, so no two lists of a frame share a key even
        // where layer and group repeat. List 37 gets layer 1, group 3, order 37.
        r.Key(static_cast<uint32_t>(l % 4), static_cast<uint32_t>(l % 34), 0,
              static_cast<uint32_t>(l));
        for (int c = 0; c < kCallsPerList; ++c) {
            switch (c % 8) {
                case 0:
                    r.ZFunc(4 + (c & 1));
                    break;
                case 1:
                    // The value changes after every second blend call: c = 1 and 9 give
                    // 0x01220122, c = 17 and 25 give 0x01220132, then the first comes back. Both
                    // repeated and changed values therefore reach the recorder.
                    r.Blend(0x01220122u + (c & 16));
                    break;
                case 2:
                    r.Filter(static_cast<uint32_t>(c % 4));
                    ++commands;
                    break;
                case 3:
                    r.VsConstants();
                    break;
                case 4:
                    r.Cull(1 + (c & 2));
                    break;
                case 5:
                    r.CopiedTriangle();
                    break;
                case 6:
                    r.Stencil(c & 1);
                    break;
                default:
                    r.PsBools();
                    break;
            }
            ++commands;
        }
    }
    r.End();
    return commands;
}

// Passes each call straight to the writer, which it does not own. The method names and parameters
// must match those of StateRecorder, as RecordFrame is a template that calls either one.
struct BareRecorder {
    Afx::CommandBuffer* w;
    void Key(uint32_t layer, uint32_t group, uint32_t sub, uint32_t order) {
        // The key is set before the restart, so that the calls up to the next Key are recorded
        // under it.
        w->SetSortKey(Eva::EmPackSortKey({layer, group, sub, order}));
        w->Restart();
    }
    void ZFunc(uint32_t v) { w->SetZFunc(v); }
    void Blend(uint32_t v) { w->SetBlendState(0, v); }
    void Filter(uint32_t s) {
        // Two writer calls do what StateRecorder asks for in one, which is why RecordFrame adds an
        // extra command for a filter.
        w->SetSamplerFilter(s, 0x00020202u);
        w->SetSamplerMaxAnisotropy(s, 1);
    }
    void VsConstants() { w->SetVertexShaderConstantF(0, kConstants, 4); }
    void Cull(uint32_t v) { w->SetCullMode(v); }
    void CopiedTriangle() { w->DrawPrimitiveUPInline(4, 1, kTriangle, 12); }
    void Stencil(uint32_t v) { w->SetStencilEnable(v); }
    void PsBools() { w->SetPixelShaderConstantB(2, kFlags, 2); }
    void End() { w->End(); }
};

// Makes the same requests with the same values through the render state. A request that its caches
// answer without recording would still count as a command, so the divisor stays equal on both
// paths.
struct StateRecorder {
    Eva::EmRenderState* s;
    void Key(uint32_t layer, uint32_t group, uint32_t sub, uint32_t order) {
        s->SetSortKeyParts(layer, group, sub, order);
    }
    void ZFunc(uint32_t v) { s->SetDepthFunc(v); }
    void Blend(uint32_t v) { s->SetBlendState(0, v); }
    void Filter(uint32_t sampler) { s->SetSamplerFilter(sampler, 2, 2, 2, 1); }
    void VsConstants() { s->SetVsConstants(0, kConstants, 4); }
    void Cull(uint32_t v) { s->SetCullMode(v); }
    void CopiedTriangle() { s->DrawPrimitiveUPCopy(4, 1, kTriangle, 12); }
    void Stencil(uint32_t v) { s->SetStencilEnable(v); }
    void PsBools() { s->SetPsBoolConstants(2, kFlags, 2); }
    void End() { s->EndCommandList(); }
};

void Report(benchmark::State& state, int64_t commands) {
    state.SetItemsProcessed(commands);
    // An inverted rate is time divided by commands. The library keeps it in seconds and prints it
    // with a unit prefix, so 5e-9 appears as 5n.
    state.counters["ns_per_command"] = benchmark::Counter(
        static_cast<double>(commands), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareWriterFrame(benchmark::State& state) {
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    Afx::CommandBuffer writer;
    writer.Init();
    writer.SetArena(&arena);
    BareRecorder r{&writer};
    int64_t commands = 0;
    for (auto _ : state) {
        // The arena is emptied before the writer begins, so each iteration records a full frame
        // from the start. Both steps are timed here and in the render state's benchmark alike.
        arena.Reset();
        writer.Begin(0);
        commands += RecordFrame(r);
        // A frame that was cut short would look cheaper than a complete one, so the run is
        // reported as an error instead of a time.
        if (arena.IsOverflowed() || arena.GetRefusedCount() != 0) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state, commands);
    writer.DetachArena();
}
BENCHMARK(BM_BareWriterFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderStateFrame(benchmark::State& state) {
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    // Created once outside the loop, so its construction is not part of the frame time.
    Eva::EmRenderState renderState;
    renderState.AttachArena(&arena);
    StateRecorder r{&renderState};
    int64_t commands = 0;
    for (auto _ : state) {
        arena.Reset();
        // The frame is begun on the render state's own writer and closed by EndCommandList at the
        // end of RecordFrame.
        renderState.GetWriter()->Begin(0);
        commands += RecordFrame(r);
        if (arena.IsOverflowed() || arena.GetRefusedCount() != 0) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state, commands);
    // Detached only after the last frame, while the arena still exists.
    renderState.AttachArena(nullptr);
}
BENCHMARK(BM_RenderStateFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

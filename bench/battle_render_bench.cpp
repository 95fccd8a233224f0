// One battle frame's render passes, recorded, sorted and played on the graphics-device stand-in
// (its call log off): the frame start with the passes' view preparation, then the 47 pass tasks
// of the attract demo's battle (the battle's build flags, the default graphics options, every
// post-effect program present, the canvases made once). Beside it in the same run, the bare
// command path records, sorts and plays the same number of commands straight through the
// platform's writer, so the two costs per command can be set side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/em_task.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_device_test_support.h"
#include "platform/graphics_profile.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "render/passes/render_pass_list.h"
#include "render/passes/render_pass_shaders.h"
#include "shim/d3d9/d3d9_device.h"

namespace {

using namespace Prelk;

constexpr uint32_t kArenaWords = 0x50000;
constexpr uint32_t kArenaLists = 3072;

// The commands of a recorded arena (inline data and no-ops are not commands).
int64_t CountCommands(const Afx::CommandArena& arena) {
    int64_t commands = 0;
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        for (uint32_t i = e->wordOffset; i < total;) {
            const uint32_t header = words[i];
            const uint32_t size = Afx::CommandSize(header);
            if (header == Afx::kCommandEndWord || size == 0) break;
            const uint32_t op = Afx::CommandOpcode(header);
            if (op != Afx::CommandOp::kNop && op != Afx::CommandOp::kInline) ++commands;
            i += size;
        }
    }
    return commands;
}

struct Renderer {
    Afx::Device& device = Afx::Device::GetInstance();
    Eva::EmTaskList* list = nullptr;

    bool Start() {
        if (Afx::Testing::StartStandInDevice(device, false, 1280, 720) != 0) return false;
        device.GetD3DDevice()->Log().SetEnabled(false);
        Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
        system->Initialize(kArenaWords, kArenaLists, 0);
        system->SetViewportSize(1280, 720);
        system->GetRenderView()->SetScreenSize(1280, 720);
        Eva::EmVertexFormatTable::GetInstance()->Initialize();
        Eva::EmVertexShaderTable::GetInstance()->Initialize();
        Eva::EmPixelShaderTable::GetInstance()->Initialize();
        Eva::EmShaderTable::GetInstance()->Initialize();
        for (int32_t i = 0; i < RenderPass::kEffectShaderCount; ++i) {
            const std::string line = std::string(RenderPass::GetEffectShaderName(i)) +
                                     " Decal_VS Sampler" + std::to_string(i % 4) + "_PS";
            Eva::EmShaderTable::GetInstance()->AddProgram(line.c_str());
        }
        RenderPass::Initialize();
        const Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
        list = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
        return RenderPass::Setup(RenderPass::kBattlePassFlags | 0x80000000u, list, 0x2000, 0x100,
                                 0x0D000000) == 0;
    }
    void Stop() {
        RenderPass::Teardown(list);
        if (list != nullptr) list->Release();
        RenderPass::DestroyCanvasHelper();
        Eva::EmShaderTable::GetInstance()->Release();
        Eva::EmVertexShaderTable::GetInstance()->Release();
        Eva::EmPixelShaderTable::GetInstance()->Release();
        Eva::EmVertexFormatTable::GetInstance()->Release();
        Eva::EmRenderSystem::GetInstance()->Finalize();
        device.Term();
        D3D9::ResetTestMachine();
    }
    // The frame as the game records it: the frame start, the view preparation, the pass tasks.
    void RecordFrame() {
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        Eva::EmRenderState* state = view->GetRenderState();
        state->BeginFrame();
        RenderPass::PrepareView(view);
        state->SetSortKeyParts(0, 0, 0, 0);
        list->Update();
        state->EndCommandList();
    }
};

// Records the passes' frame once outside the timing and answers its command count.
int64_t PassFrameCommands() {
    static int64_t commands = -1;
    if (commands >= 0) return commands;
    Renderer r;
    if (r.Start()) {
        r.RecordFrame();
        commands = CountCommands(*Eva::EmRenderSystem::GetInstance()->GetCommandArena());
    }
    r.Stop();
    return commands;
}

void BM_BattlePassFrame(benchmark::State& state) {
    Renderer r;
    if (!r.Start()) {
        r.Stop();
        state.SkipWithError("the passes could not be set up");
        return;
    }
    Afx::DeviceFrameGraphics graphics(r.device);
    Afx::CommandArena* arena = Eva::EmRenderSystem::GetInstance()->GetCommandArena();
    int64_t commands = 0;
    int64_t perFrame = 0;
    for (auto _ : state) {
        r.RecordFrame();
        perFrame = CountCommands(*arena);
        if (!graphics.MergeArenas({arena})) {
            state.SkipWithError("the frame did not merge");
            break;
        }
        graphics.ExecuteFrame(true);
        commands += perFrame;
    }
    graphics.FreeMergedArena();
    state.SetItemsProcessed(commands);
    state.counters["commands_per_frame"] = static_cast<double>(perFrame);
    state.counters["passes"] = RenderPass::GetPassCount();
    r.Stop();
}
BENCHMARK(BM_BattlePassFrame)->Unit(benchmark::kMicrosecond);

// The bare path: as many commands of the same kinds (targets, states, samplers, constants,
// inline quads) written straight into an arena in the same number of keyed lists, merged,
// sorted and played.
void BM_BareCommandPath(benchmark::State& state) {
    const int64_t target = PassFrameCommands();
    if (target <= 0) {
        state.SkipWithError("no pass frame to match");
        return;
    }
    Afx::Device& device = Afx::Device::GetInstance();
    if (Afx::Testing::StartStandInDevice(device, false, 1280, 720) != 0) {
        state.SkipWithError("no device");
        return;
    }
    device.GetD3DDevice()->Log().SetEnabled(false);
    Afx::CommandArena arena;
    arena.Init(kArenaWords, kArenaLists);
    Afx::CommandBuffer w;
    w.Init();
    w.SetArena(&arena);
    Afx::DeviceFrameGraphics graphics(device);
    const float constants[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float quad[20] = {0};
    constexpr int64_t kPerList = 12;
    int64_t commands = 0;
    for (auto _ : state) {
        int64_t written = 0;
        for (uint32_t l = 0; written < target; ++l) {
            w.SetSortKey(Eva::EmPackSortKey({0, l % 34, l % 16, 0}));
            w.Restart();
            for (int64_t c = 0; c < kPerList && written < target; ++c, ++written) {
                switch (c % 6) {
                    case 0:
                        w.SetBlendState(0, 0x01220122u + static_cast<uint32_t>(c & 16));
                        break;
                    case 1:
                        w.SetZEnable(static_cast<uint32_t>(c & 1));
                        break;
                    case 2:
                        w.SetSamplerFilter(0, 0x00020202u);
                        break;
                    case 3:
                        w.SetVertexShaderConstantF(0, constants, 4);
                        break;
                    case 4:
                        w.SetCullMode(1 + static_cast<uint32_t>(c & 2));
                        break;
                    default:
                        w.DrawPrimitiveUPInline(6, 2, quad, 20);
                        break;
                }
            }
        }
        w.End();
        if (!graphics.MergeArenas({&arena})) {
            state.SkipWithError("the frame did not merge");
            break;
        }
        graphics.ExecuteFrame(true);
        commands += written;
    }
    graphics.FreeMergedArena();
    state.SetItemsProcessed(commands);
    state.counters["commands_per_frame"] = static_cast<double>(target);
    device.Term();
    D3D9::ResetTestMachine();
}
BENCHMARK(BM_BareCommandPath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

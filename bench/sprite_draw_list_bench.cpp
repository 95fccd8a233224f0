// Updates and renders 256 sprite players in 8 runs of equal draw state through one draw list
// (each run one strip), beside the same 256 players updated one by one and recorded as bare
// DrawQuad calls in one sprite pass; and the drawing alone on both paths.
// The two costs per quad side by side show what the list's update, collection and batching add
// to recording the quads alone (target: at most 1.5 times the bare cost).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_draw_list.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_layout_text.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;

constexpr int kRuns = 8;
constexpr int kPerRun = 32;  // 256 quads in all

// Eight actions, one per texture: a run's players share every state.
std::string LayoutText() {
    std::string text;
    for (int r = 0; r < kRuns; ++r) {
        text += "action run" + std::to_string(r) + " length=60 rect=0,0,16,16 loop\n";
        text += "track position end=60 loop\nkey 0 linear 0 0\nkey 60 step 64 32\n";
        text += "track cell\nkey 0 step " + std::to_string(r) + " 0 0 8 8\n";
        text += "node run" + std::to_string(r) + " action=run" + std::to_string(r) + "\n";
    }
    return text;
}

struct Scene {
    Afx::CommandArena arena;
    std::vector<uint8_t> layoutBytes;
    std::string bundle;
    EmTextureList* textures = nullptr;
    std::vector<Game::Sprite::NodeHandle> nodes;
    Game::Sprite::DrawList list;

    Scene() {
        Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720);
        arena.Init(1u << 20, 64);
        State()->AttachArena(&arena);
        State()->GetWriter()->Begin(0);
        EmVertexFormatTable::GetInstance()->Initialize();
        EmVertexShaderTable::GetInstance()->Initialize();
        EmPixelShaderTable::GetInstance()->Initialize();
        EmShaderTable* programs = EmShaderTable::GetInstance();
        programs->Initialize();
        programs->AddProgram("Sprite SimpleDif_VS SimpleDif_PS");
        programs->AddProgram("SpriteFillColor SimpleDif_VS White_PS");
        EmSpriteRenderer::GetInstance()->Initialize(nullptr);
        std::string error;
        EmCompileSpriteLayout(LayoutText(), &layoutBytes, &error);
        const EmSpriteLayout* layout =
            EmSpriteLayout::Check(layoutBytes.data(), layoutBytes.size(), &error);
        std::vector<std::string> pictures(kRuns, Testing::MakeDds(8, 8));
        bundle = Testing::MakeBundle(pictures);
        int32_t code = 0;
        textures = EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, &code);
        for (int r = 0; r < kRuns; ++r)
            for (int i = 0; i < kPerRun; ++i) {
                nodes.push_back(Game::Sprite::MakeNodeHandle(CreateSpriteNodeByName(
                    layout, ("run" + std::to_string(r)).c_str(), textures)));
                nodes.back()->AdvanceFrames(static_cast<int16_t>(i));
                list.Add(nodes.back(), 1, 0);
            }
        list.Update(1, kEmSpriteLayerShares);
    }
    static EmRenderView* View() { return EmRenderSystem::GetInstance()->GetRenderView(); }
    static EmRenderState* State() { return View()->GetRenderState(); }
    void NextFrame() {
        State()->GetWriter()->End();
        arena.Reset();
        State()->GetWriter()->Begin(0);
    }
};

Scene& GetScene() {
    static Scene* scene = new Scene();
    return *scene;
}

void Report(benchmark::State& state) {
    state.counters["per_quad"] = benchmark::Counter(
        static_cast<double>(kRuns * kPerRun), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void BM_DrawListUpdateAndRender(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        scene.NextFrame();
        scene.list.Update(1, kEmSpriteLayerShares);
        scene.list.Render(Scene::View(), 1, kEmSpriteLayerShares, 0);
        if (scene.arena.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
}
BENCHMARK(BM_DrawListUpdateAndRender)->Unit(benchmark::kMicrosecond);

void BM_BareDrawQuads(benchmark::State& state) {
    Scene& scene = GetScene();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    for (auto _ : state) {
        scene.NextFrame();
        for (const auto& node : scene.nodes) node->Update();
        renderer->BeginSprite(Scene::View());
        for (const auto& node : scene.nodes)
            renderer->DrawQuad(node->GetPlayer()->GetVertices(), Scene::View());
        renderer->EndSprite(Scene::View());
        if (scene.arena.IsOverflowed()) {
            state.SkipWithError("the frame did not fit its arena");
            break;
        }
    }
    Report(state);
}
BENCHMARK(BM_BareDrawQuads)->Unit(benchmark::kMicrosecond);

// The drawing alone on both paths: the list's collection, state changes and strips beside the
// bare quads.
void BM_DrawListRenderOnly(benchmark::State& state) {
    Scene& scene = GetScene();
    for (auto _ : state) {
        scene.NextFrame();
        scene.list.Render(Scene::View(), 1, kEmSpriteLayerShares, 0);
    }
    Report(state);
}
BENCHMARK(BM_DrawListRenderOnly)->Unit(benchmark::kMicrosecond);

void BM_BareDrawQuadsOnly(benchmark::State& state) {
    Scene& scene = GetScene();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    for (auto _ : state) {
        scene.NextFrame();
        renderer->BeginSprite(Scene::View());
        for (const auto& node : scene.nodes)
            renderer->DrawQuad(node->GetPlayer()->GetVertices(), Scene::View());
        renderer->EndSprite(Scene::View());
    }
    Report(state);
}
BENCHMARK(BM_BareDrawQuadsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Measured in a Release build (g++ 12, -O3) on the build machine while fuzzers and other builds
// ran; three runs, per quad, through the list / as bare DrawQuad calls:
//   updated and drawn (the target, at most 1.5 x):
//     214 / 206 ns (1.04 x), 208 / 203 ns (1.03 x), 225 / 217 ns (1.04 x)
//   drawing alone:
//     21.0 / 14.8 ns (1.42 x), 22.3 / 16.5 ns (1.35 x), 21.6 / 14.3 ns (1.51 x)
// Updating the players (key search and evaluation, building the quads) is nearly all of a frame.
// Drawing alone, the list's extra lies in collecting: walking each entry's tree into the queue
// (about a quarter of its drawing time) and, per player, the callback look-up and the state
// compare that finds the end of a run. Copying the quads into strips costs about what the bare
// calls cost to record them.

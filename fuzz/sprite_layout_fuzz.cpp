// libFuzzer target for sprite layouts (".ems"): the input goes through the layout check; an
// accepted layout builds its node set, every node on its own and a player of every action, then
// updates them 120 frames, 40 at each of the steps 0.5, 1 and 2, drawing every frame on a
// graphics device of the stand-in. The single nodes and the players take a list of two textures,
// the set none, so cell keys meet both. Whatever the bytes, every node and player goes back to
// its pool and the transform stack is balanced again.
//
// What one input costs: every frame updates and draws every node and player built, so the work
// is what was built times 120. The check bounds the node and action counts by the input's size,
// but a node built on its own copies its whole subtree, so deep chains of a few kilobytes would
// fill both pools (1100 nodes, 1100 players) and run for a second or more. Building stops at
// one node or player per 16 input bytes (and, as in the game, when a pool runs dry): the sample
// and HUD layouts take 21 bytes or more per object built, so they are built whole.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sprite_fuzz_device.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

// A callback at a few indices, so bound keys reach OnBind and the draw brackets.
class Counting : public IEmSpriteActionCallback {
public:
    void OnBind(EmSpriteActionPlayer* player) override { Check(player != nullptr); }
};

constexpr float kFrameSteps[] = {0.5f, 1.0f, 2.0f};
constexpr int kFramesPerStep = 40;
using Fuzz::WithinSpriteBudget;

struct World {
    Afx::CommandArena* arena = nullptr;
    EmTextureList* textures = nullptr;
};

World* Setup() {
    static World* world = [] {
        auto* w = new World();
        w->arena = Fuzz::StartSpriteDevice();
        static Counting callback;
        for (int32_t index : {0, 1, 5, 64, 255})
            EmSpriteRenderer::GetInstance()->SetCallback(index, &callback);
        static const std::string bundle =
            Testing::MakeBundle({Testing::MakeDds(16, 8), Testing::MakeDds(1, 1)});
        int32_t error = 0;
        w->textures = EmTextureList::CreateFromEmb(bundle.data(),
                                                   static_cast<uint32_t>(bundle.size()), 0, &error);
        Check(w->textures != nullptr);
        return w;
    }();
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World* world = Setup();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();
    // Read in place, as the game reads a loaded layout (every read goes through memcpy, so the
    // input's alignment does not matter).
    const EmSpriteLayout* layout = EmSpriteLayout::Check(data, size, nullptr);
    if (layout == nullptr) return 0;

    std::vector<EmSpriteNode*> nodes;
    std::vector<EmSpriteActionPlayer*> players;
    EmSpriteNodeSet* set = CreateSpriteNodeSet(layout, nullptr);
    const uint32_t nodeCount = layout->GetNodeCount();
    for (uint32_t i = 0; i < nodeCount && WithinSpriteBudget(size); ++i)
        if (EmSpriteNode* node = CreateSpriteNode(layout, static_cast<int32_t>(i), world->textures))
            nodes.push_back(node);
    const uint32_t actionCount = layout->GetActionCount();
    for (uint32_t i = 0; i < actionCount && WithinSpriteBudget(size); ++i)
        if (EmSpriteActionPlayer* player =
                CreateSpriteActionPlayer(layout, static_cast<int32_t>(i), world->textures))
            players.push_back(player);
    Check(renderer->GetTransformCount() == 1);
    for (float step : kFrameSteps) {
        renderer->SetFrameStep(step);
        for (int frame = 0; frame < kFramesPerStep; ++frame) {
            if (set != nullptr) set->Update();
            for (EmSpriteNode* node : nodes) node->Update();
            for (EmSpriteActionPlayer* player : players) player->Update();
            Check(renderer->GetTransformCount() == 1);
            if (set != nullptr) set->Draw(view);
            for (EmSpriteNode* node : nodes) node->Draw(view);
            for (EmSpriteActionPlayer* player : players) player->Draw(view);
            Check(renderer->GetTransformCount() == 1);
            Fuzz::NextSpriteFrame(world->arena);
        }
    }
    for (EmSpriteNode* node : nodes) {
        EmSpriteNode* copy = node->Clone();
        if (copy != nullptr) copy->Release();
        node->Release();
    }
    for (EmSpriteActionPlayer* player : players) player->Release();
    if (set != nullptr) set->Release();
    EmSpriteStatistics stats;
    renderer->GetStatistics(&stats);
    Check(stats.nodesInUse == 0 && stats.playersInUse == 0);
    renderer->SetFrameStep(1.0f);
    return 0;
}

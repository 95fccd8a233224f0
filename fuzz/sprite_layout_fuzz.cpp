// libFuzzer target for sprite layouts (".ems"): the input goes through the layout check; an
// accepted layout builds its node set, every node on its own and a player of every action, then
// updates them 60 frames at steps 0.5, 1 and 7 and draws them on a graphics device of the
// stand-in. Only the first sixteen single nodes are updated: each one carries its whole subtree,
// so updating all of a deep layout's nodes costs the square of its size for no new paths. Whatever the bytes, every node and player goes back to its pool and the transform
// stack is balanced again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "sprite_fuzz_device.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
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

constexpr size_t kUpdatedNodes = 16;

Afx::CommandArena* Setup() {
    static Afx::CommandArena* arena = [] {
        Afx::CommandArena* a = Fuzz::StartSpriteDevice();
        static Counting callback;
        for (int32_t index : {0, 1, 5, 64, 255})
            EmSpriteRenderer::GetInstance()->SetCallback(index, &callback);
        return a;
    }();
    return arena;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Afx::CommandArena* arena = Setup();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();
    // Read in place, as the game reads a loaded layout (every read goes through memcpy, so the
    // input's alignment does not matter).
    const EmSpriteLayout* layout = EmSpriteLayout::Check(data, size, nullptr);
    if (layout == nullptr) return 0;

    std::vector<EmSpriteNode*> nodes;
    std::vector<EmSpriteActionPlayer*> players;
    EmSpriteNodeSet* set = CreateSpriteNodeSet(layout, nullptr);
    const uint32_t nodeCount = layout->GetNodeCount() < 64 ? layout->GetNodeCount() : 64;
    for (uint32_t i = 0; i < nodeCount; ++i)
        if (EmSpriteNode* node = CreateSpriteNode(layout, static_cast<int32_t>(i), nullptr))
            nodes.push_back(node);
    const uint32_t actionCount = layout->GetActionCount() < 64 ? layout->GetActionCount() : 64;
    for (uint32_t i = 0; i < actionCount; ++i)
        if (EmSpriteActionPlayer* player =
                CreateSpriteActionPlayer(layout, static_cast<int32_t>(i), nullptr))
            players.push_back(player);
    Check(renderer->GetTransformCount() == 1);

    // A fine step, the game's own and a coarse one: the coarse step runs long actions through
    // their ends and loops in few updates, which keeps each input cheap.
    for (float step : {0.5f, 1.0f, 7.0f}) {
        renderer->SetFrameStep(step);
        for (int frame = 0; frame < 20; ++frame) {
            if (set != nullptr) set->Update();
            for (size_t i = 0; i < nodes.size() && i < kUpdatedNodes; ++i) nodes[i]->Update();
            for (EmSpriteActionPlayer* player : players) player->Update();
            Check(renderer->GetTransformCount() == 1);
            if (frame % 9 == 0) {
                if (set != nullptr) set->Draw(view);
                for (size_t i = 0; i < nodes.size() && i < kUpdatedNodes; ++i) nodes[i]->Draw(view);
                for (EmSpriteActionPlayer* player : players) player->Draw(view);
                Fuzz::NextSpriteFrame(arena);
            }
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

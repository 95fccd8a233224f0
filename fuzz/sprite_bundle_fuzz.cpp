// libFuzzer target for bound sprite files (an "#EMB" bundle holding a ".tex.emb" texture bundle
// and a ".ems" layout): the input goes through the bind resource's parse; a ready bundle gives a
// factory that builds every named node, every indexed child of each (and one past the chain) and
// a player of every action; the nodes are started as controls on one draw list and played 60
// frames (20 each at steps 1, 0.5 and 2), every frame rendered in every sort kind. Whatever the
// bytes, an unusable file reports an error rather than a wait, and every node, player and entry
// goes back to its pool.
//
// What one input costs: every frame updates and renders every tree on the list and every player
// built, so the work is what was built times 60 (times the four sorts). The layout check bounds
// the node and action counts by the input's size, names are built once each and a node's indexed
// children are the links of its own chain; but a tree built from a node copies its whole
// subtree, so deep chains of a few kilobytes would fill the pools (1100 nodes, 1100 players) and
// cost the pools' worth of work every frame. Building therefore stops at one node or player per
// 16 input bytes (and, as in the game, when a pool runs dry or an Add finds the 256 list entries
// taken); the bound sample file is built whole.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "sprite_fuzz_device.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

// Draws its player alone, as filter callbacks do.
class Bracket : public IEmSpriteActionCallback {
public:
    void OnBeginDraw(EmSpriteActionPlayer* player, EmRenderView* view) override {
        Check(player != nullptr && view != nullptr && !open_);
        open_ = true;
    }
    void OnEndDraw(EmSpriteActionPlayer* player, EmRenderView*) override {
        Check(player != nullptr && open_);
        open_ = false;
    }

private:
    bool open_ = false;
};

Afx::CommandArena* Setup() {
    static Afx::CommandArena* arena = [] {
        Afx::CommandArena* a = Fuzz::StartSpriteDevice();
        static Bracket callback;
        for (int32_t index : {0, 1, 64, 127, 129, 255})
            EmSpriteRenderer::GetInstance()->SetCallback(index, &callback);
        return a;
    }();
    return arena;
}

// Three runs of 20 frames: the game's step (which also runs out the start delays of at most 3
// updates), a half step that takes fractions of frames and a double step that skips keys.
constexpr float kFrameSteps[] = {1.0f, 0.5f, 2.0f};
constexpr int kFramesPerStep = 20;
constexpr int32_t kSortKinds = 4;
using Fuzz::WithinSpriteBudget;

std::string Name(const char* field) {
    char name[33] = {};
    std::memcpy(name, field, 32);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Afx::CommandArena* arena = Setup();
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();
    // The bundle is read in place, as the game reads a loaded file.
    auto bind = std::make_shared<Game::Sprite::BindResource>(data, size);
    if (!bind->IsReady()) {
        // Either a failure the owner sees, or (never) a wait: a file in memory is parsed at once.
        Check(bind->IsError());
        return 0;
    }
    auto factory = std::make_shared<Game::Sprite::Factory>(bind);
    Check(factory->IsReady());
    const EmSpriteLayout* layout = factory->GetLayout();
    Check(layout != nullptr);
    {
        auto list = Game::Sprite::CreateDrawList();
        Check(list != nullptr);
        std::vector<std::unique_ptr<Game::Sprite::SingleNodeControl>> controls;
        std::vector<Game::Sprite::PlayerHandle> players;
        const uint32_t nodeCount = layout->GetNodeCount();
        for (uint32_t i = 0; i < nodeCount && WithinSpriteBudget(size); ++i) {
            const uint32_t offset = layout->NodeOffset(static_cast<int32_t>(i));
            const std::string name = Name(layout->NodeNameAt(offset));
            // A later node of the same name builds the same tree: each name once.
            if (EmSpriteLayout::FindNode(layout, name.c_str()) != static_cast<int32_t>(i)) continue;
            const uint32_t layer = 1u << (i % 32);
            controls.push_back(std::make_unique<Game::Sprite::SingleNodeControl>(
                factory, list, layer, name.c_str()));
            int32_t children = 0;
            for (uint32_t child = layout->NodeAt(offset).firstChild; child != 0;
                 child = layout->NodeAt(child).nextSibling)
                ++children;
            // Every child, then the index past the chain, which builds nothing.
            for (int32_t child = 0; child <= children && WithinSpriteBudget(size); ++child) {
                controls.push_back(std::make_unique<Game::Sprite::SingleNodeControl>(
                    factory, list, layer, name.c_str(), child));
                Check(child < children || controls.back()->GetNode() == nullptr);
            }
        }
        const uint32_t actionCount = layout->GetActionCount();
        for (uint32_t i = 0; i < actionCount && WithinSpriteBudget(size); ++i)
            players.push_back(factory->CreatePlayer(
                Name(layout->ActionNameAt(layout->ActionOffset(static_cast<int32_t>(i)))).c_str()));
        for (size_t i = 0; i < controls.size(); ++i) {
            controls[i]->startDelay = static_cast<uint32_t>(i % 4);
            controls[i]->Start();
        }
        for (float step : kFrameSteps) {
            renderer->SetFrameStep(step);
            for (int frame = 0; frame < kFramesPerStep; ++frame) {
                for (auto& control : controls) control->Update();
                list->Update(0, kEmSpriteLayerEvery);
                for (auto& player : players)
                    if (player != nullptr) player->Update();
                // The same frame in every sort kind, selected by either match mode that takes
                // every entry.
                for (int32_t kind = 0; kind < kSortKinds; ++kind) {
                    list->Render(view, 0xFFFFFFFFu,
                                 kind % 2 == 0 ? kEmSpriteLayerShares : kEmSpriteLayerEvery, kind);
                    Check(!renderer->IsInSpritePass());
                    Check(renderer->GetTransformCount() == 1);
                    Fuzz::NextSpriteFrame(arena);
                }
            }
        }
        renderer->SetFrameStep(1.0f);
        Check(!renderer->IsInSpritePass());
        for (auto& control : controls) control->Stop();
        Check(list->GetCount() == 0);
    }
    factory.reset();
    bind.reset();
    EmSpriteStatistics stats;
    renderer->GetStatistics(&stats);
    Check(stats.nodesInUse == 0 && stats.playersInUse == 0 && stats.entriesInUse == 0);
    Check(EmSpriteRenderer::GetInstance()->GetTransformCount() == 1);
    return 0;
}

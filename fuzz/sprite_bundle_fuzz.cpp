// libFuzzer target for bound sprite files (an "#EMB" bundle holding a ".tex.emb" texture bundle
// and a ".ems" layout): the input goes through the bind resource's parse; a ready bundle gives a
// factory that builds every named node, every indexed child of each and a player of every
// action; the nodes are started as controls on one draw list and played through about 60 frames
// in a few fine and coarse steps, each drawn in the next sort kind. Whatever the bytes, an
// unusable file reports an error rather than a wait, and every node, player and entry goes back
// to its pool.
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

// Three single steps run out the start delays (at most 3 updates), a half step takes a fraction,
// the coarse steps carry long actions through their ends, loops and skipped keys, and a last
// single step plays on from where a loop went back.
constexpr float kFrameSteps[] = {1.0f, 1.0f, 1.0f, 0.5f, 6.0f, 16.0f, 32.0f, 1.0f};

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
        const uint32_t nodeCount = layout->GetNodeCount() < 48 ? layout->GetNodeCount() : 48;
        for (uint32_t i = 0; i < nodeCount; ++i) {
            const std::string name =
                Name(layout->NodeNameAt(layout->NodeOffset(static_cast<int32_t>(i))));
            const uint32_t layer = 1u << (i % 32);
            controls.push_back(std::make_unique<Game::Sprite::SingleNodeControl>(
                factory, list, layer, name.c_str()));
            for (int32_t child = 0; child < 4; ++child)
                controls.push_back(std::make_unique<Game::Sprite::SingleNodeControl>(
                    factory, list, layer, name.c_str(), child));
        }
        const uint32_t actionCount = layout->GetActionCount() < 48 ? layout->GetActionCount() : 48;
        for (uint32_t i = 0; i < actionCount; ++i)
            players.push_back(factory->CreatePlayer(
                Name(layout->ActionNameAt(layout->ActionOffset(static_cast<int32_t>(i)))).c_str()));
        for (size_t i = 0; i < controls.size(); ++i) {
            controls[i]->startDelay = static_cast<uint32_t>(i % 4);
            controls[i]->Start();
        }
        // About 60 frames of play in few updates (each update costs every player of the tree).
        // Each update is drawn in the next sort kind, so every kind sorts the list twice as it
        // changes.
        int32_t kind = 0;
        for (float step : kFrameSteps) {
            renderer->SetFrameStep(step);
            for (auto& control : controls) control->Update();
            list->Update(0, kEmSpriteLayerEvery);
            for (auto& player : players)
                if (player != nullptr) player->Update();
            list->Render(view, 0xFFFFFFFFu,
                         kind % 2 == 0 ? kEmSpriteLayerShares : kEmSpriteLayerEvery, kind);
            Fuzz::NextSpriteFrame(arena);
            kind = (kind + 1) % 4;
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

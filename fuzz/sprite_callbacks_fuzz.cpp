// libFuzzer target for the game's sprite callbacks: the input's first 16 bytes are the words an
// owner writes into a player's callback block (flags, then the three words after it), the rest a
// sprite layout (".ems"). An accepted layout plays every action with the thirteen callbacks
// registered, the filter programs in the shader table and a list of two textures, so fuzzed keys
// reach every filter, the frame jump, the sound keys and the user-text cut-out; the players are
// updated 90 frames at steps 0.5, 1 and 2 and drawn. Every player goes back to its pool and the
// transform stack is balanced again.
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
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_callbacks_sounds.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_renderer.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

constexpr size_t kWordBytes = 16;

struct World {
    Afx::CommandArena* arena = nullptr;
    EmTextureList* textures = nullptr;
};

World* Setup() {
    static World* world = [] {
        auto* w = new World();
        w->arena = Fuzz::StartSpriteDevice();
        EmShaderTable* programs = EmShaderTable::GetInstance();
        // Every filter has its plain program; of the twins only some, so a missing one is hit.
        for (const char* name : {"SpriteStrokeT2", "SpriteDirBlur", "SpriteRadialBlur",
                                 "SpriteTwistBlur", "SpriteGaussianBlur", "SpriteSobelEdge",
                                 "SpritePrewittEdge", "SpriteLaplacian4Edge",
                                 "SpriteLaplacian8Edge", "MrtSpriteDirBlur", "MrtSpriteSobelEdge"})
            programs->AddProgram((std::string(name) + " SimpleDif_VS SimpleDif_PS").c_str());
        Game::Sprite::RegisterSpriteCallbacks();
        Game::Sprite::SetBattleSeHook([](int32_t) {});
        static const std::string bundle =
            Testing::MakeBundle({Testing::MakeDds(256, 128), Testing::MakeDds(4, 4)});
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
    if (size < kWordBytes) return 0;
    uint32_t words[4];
    std::memcpy(words, data, sizeof words);
    const EmSpriteLayout* layout = EmSpriteLayout::Check(data + kWordBytes, size - kWordBytes,
                                                         nullptr);
    if (layout == nullptr) return 0;
    EmSpriteRenderer* renderer = EmSpriteRenderer::GetInstance();
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();

    std::vector<EmSpriteActionPlayer*> players;
    const uint32_t actionCount = layout->GetActionCount() < 64 ? layout->GetActionCount() : 64;
    for (uint32_t i = 0; i < actionCount; ++i)
        if (EmSpriteActionPlayer* player =
                CreateSpriteActionPlayer(layout, static_cast<int32_t>(i), world->textures))
            players.push_back(player);
    for (float step : {0.5f, 1.0f, 2.0f}) {
        renderer->SetFrameStep(step);
        for (int frame = 0; frame < 90; ++frame) {
            for (EmSpriteActionPlayer* player : players) {
                // The owner's words, as the user-text owners write them every update (the frame
                // jump counts in the flags word in between).
                EmSpriteCallbackParams* params = player->GetCallbackParams();
                if (frame % 30 == 0) {
                    params->flags = words[0];
                    for (int i = 0; i < 3; ++i)
                        params->words[i] = static_cast<int32_t>(words[i + 1]);
                }
                player->Update();
            }
            if (frame % 30 == 0) {
                for (EmSpriteActionPlayer* player : players) player->Draw(view);
                Fuzz::NextSpriteFrame(world->arena);
            }
        }
    }
    for (EmSpriteActionPlayer* player : players) player->Release();
    EmSpriteStatistics stats;
    renderer->GetStatistics(&stats);
    Check(stats.playersInUse == 0);
    Check(renderer->GetTransformCount() == 1);
    renderer->SetFrameStep(1.0f);
    return 0;
}

// The whole game over the built sample data: after boot the sprite renderer's table holds the
// thirteen sprite callbacks and the sample shader table every filter program; at the title a
// DirBlur quad drawn by a task of the title's controller switches to its filter program and
// uploads its constants right before its quad; while the attract demo's battle runs, a battle
// sound key plays its cue through the battle's sound unit, and outside a battle it plays nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/base/unit.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_task.h"
#include "platform/afx_system.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "scene/event_controller.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_callbacks_sounds.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_layout_text.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

namespace Callback = Game::Sprite::Callback;

constexpr uint32_t kUpdatePriority = 0x7000000;
constexpr uint32_t kRenderPriority = 0xA000000;
// These four parts become the sort key that marks the test's own commands, read back as "key 3 34
// 0 0". If other draws used the same four numbers, their commands would be searched as well.
constexpr uint32_t kLayer = 3, kGroup = 34, kSubGroup = 0, kOrder = 0;

// A layout of one action "a" compiled from text, checked, kept as long as the holder.
struct CompiledLayout {
    std::vector<uint8_t> bytes;
    const Eva::EmSpriteLayout* layout = nullptr;

    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // compile or check is only recorded here. Each test asserts that layout is not null before it
    // builds a player from it.
    explicit CompiledLayout(const std::string& text) {
        std::string error;
        EXPECT_TRUE(Eva::EmCompileSpriteLayout(text, &bytes, &error)) << error;
        layout = Eva::EmSpriteLayout::Check(bytes.data(), bytes.size(), &error);
        EXPECT_NE(layout, nullptr) << error;
    }
};

// One player updated and drawn by tasks of the current scene's controller.
struct TaskPlayer {
    // Null before the player is made and again after Stop; both tasks then do nothing.
    Eva::EmSpriteActionPlayer* player = nullptr;
    Eva::EmTaskHandle update;
    Eva::EmTaskHandle render;

    void Update(Eva::EmTaskHandle*) {
        if (player != nullptr) player->Update();
    }
    // Draws the player under the test's sort key. The key must be applied again after the pop, so
    // that whatever draws next goes under the restored key and not this one.
    void Render(Eva::EmTaskHandle*) {
        if (player == nullptr) return;
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        Eva::EmRenderState* state = view->GetRenderState();
        state->PushSortKey();
        state->SetSortKeyParts(kLayer, kGroup, kSubGroup, kOrder);
        state->ApplySortKey();
        player->Draw(view);
        state->PopSortKey();
        state->ApplySortKey();
    }
    // Both functors keep a pointer to this object, so it must stay at its address until Stop has
    // killed the tasks.
    void Start(Event::IEventController* controller) {
        controller->AddUpdateTask(&update, kUpdatePriority, 0, 0, "SPRITE CALLBACK");
        update.SetFunctor(new Eva::EmTaskFunctor<TaskPlayer>(this, &TaskPlayer::Update));
        controller->AddRenderTask(&render, kRenderPriority, 0, 0, "SPRITE CALLBACK");
        render.SetFunctor(new Eva::EmTaskFunctor<TaskPlayer>(this, &TaskPlayer::Render));
    }
    void Stop() {
        // The tasks die before the player is released, so neither can run on a released player.
        update.Kill();
        render.Kill();
        if (player != nullptr) player->Release();
        player = nullptr;
    }
};

// Null while there is no root event, so callers check the result before adding tasks to it.
Event::IEventController* RootChild() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    return root != nullptr ? root->GetChildController() : nullptr;
}

class SpriteCallbacksGameTest : public Testing::WholeGameTest {};

// The work is done in a per-frame callback that moves through stages: check the tables once at the
// title, create the player and its tasks, then read each merged frame until five have shown the
// quad. The results are judged after the run.
TEST_F(SpriteCallbacksGameTest, BootRegistersTheCallbacksAndADirBlurQuadDrawsFilteredAtTheTitle) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    const Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    // DirBlur (4, 0, 255) over a 256 x 128 texture.
    const CompiledLayout quad(
        "action a rect=-64,-32,64,32\ntrack position\nkey 0 step 640 360\ntrack cell\n"
        "key 0 step 0 0 0 256 128\ntrack callback\nkey 0 step 1 4 0 255\n");
    ASSERT_NE(quad.layout, nullptr);
    const std::string bundle = Eva::Testing::MakeBundle({Eva::Testing::MakeDds(256, 128)});
    Eva::EmTextureList* textures = nullptr;

    bool bootChecked = false;
    // Starts as true so that the final EXPECT_FALSE also fails if the title stage is never
    // reached.
    bool hookAtTitle = true;
    int32_t framesDrawn = 0;
    bool constantsBeforeQuad = false;
    // The two start values differ, so the final comparison cannot pass when no player was ever
    // made.
    int32_t shader = -1, dirBlurProgram = -2;
    TaskPlayer sprite;
    const std::string key = "key " + std::to_string(kLayer) + " " + std::to_string(kGroup) + " " +
                            std::to_string(kSubGroup) + " " + std::to_string(kOrder);
    // An ASSERT in this lambda leaves only the current call; the game keeps running and the
    // callback comes again on the next frame.
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        // The boot is over once the title shows.
        if (!bootChecked && Testing::CurrentRootScene() == "Title") {
            const Callback::Registration* rows = Callback::GetRegistrations();
            for (int32_t i = 0; i < Callback::kRegistrationCount; ++i)
                EXPECT_EQ(renderer->GetCallback(rows[i].index), rows[i].callback) << rows[i].index;
            for (const char* name :
                 {"SpriteStrokeT2", "SpriteDirBlur", "SpriteRadialBlur", "SpriteTwistBlur",
                  "SpriteGaussianBlur", "SpriteSobelEdge", "SpritePrewittEdge",
                  "SpriteLaplacian4Edge", "SpriteLaplacian8Edge"}) {
                EXPECT_GE(programs->FindIndex(name), 0) << name;
                // Each filter is looked up twice, for example as SpriteDirBlur and
                // MrtSpriteDirBlur; the scene mask below is looked up under its Mrt name alone.
                EXPECT_GE(programs->FindIndex(("Mrt" + std::string(name)).c_str()), 0) << name;
            }
            EXPECT_GE(programs->FindIndex("MrtSpriteSceneMask"), 0);
            bootChecked = true;
        }
        // Stop sets the player back to null, so without this return the next title frame would
        // create a second one.
        if (framesDrawn >= 5) return;
        Event::IEventController* controller = RootChild();
        if (sprite.player == nullptr) {
            if (controller == nullptr || Testing::CurrentRootScene() != "Title") return;
            hookAtTitle = Game::Sprite::GetBattleSeHook() != nullptr;
            int32_t error = 0;
            textures = Eva::EmTextureList::CreateFromEmb(bundle.data(),
                                                         static_cast<uint32_t>(bundle.size()), 0,
                                                         &error);
            ASSERT_NE(textures, nullptr) << error;
            sprite.player = Eva::CreateSpriteActionPlayerByName(quad.layout, "a", textures);
            ASSERT_NE(sprite.player, nullptr);
            // Read before the first Update, so the expected match depends on creation itself
            // applying the callback key at frame 0.
            shader = sprite.player->GetDrawState()->shader;
            dirBlurProgram = programs->FindIndex("SpriteDirBlur");
            sprite.Start(controller);
            return;
        }
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        bool inside = false, seen = false, drawn = false;
        for (const std::string& line : Eva::Testing::DecodeArena(*merged)) {
            // A key line opens or closes the section of interest: commands count only after a line
            // equal to the whole key, until a different key line follows.
            if (line.rfind("key ", 0) == 0) inside = line == key;
            if (!inside) continue;
            // The expected constants come from the key's 4, 0, 255 and the texture size: 4 / 256 =
            // 0.015625, 0 / 128 = 0, -255 / 255 = -1, then 1.
            if (line == "PsFloat 136 1: 0.015625 0 -1 1") seen = true;
            if (line.rfind("DrawPrimitiveUP 5 2 28 ", 0) == 0) drawn = true;
            // The constants go up right before the quad: nothing draws between them.
            if (seen && !drawn && line.rfind("Draw", 0) == 0) break;
        }
        if (seen && drawn) constantsBeforeQuad = true;
        // Counts frames that hold the quad, not draw calls; a frame without it adds nothing.
        if (drawn) ++framesDrawn;
        if (framesDrawn >= 5) {
            // The player was created with this texture list, so it is stopped and released before
            // the list is destroyed.
            sprite.Stop();
            textures->Destroy();
            textures = nullptr;
        }
    };
    RunGame({}, 3000, onFrame);
    EXPECT_TRUE(bootChecked);
    EXPECT_FALSE(hookAtTitle) << "no battle sound hook outside a battle";
    EXPECT_GE(dirBlurProgram, 0);
    EXPECT_EQ(shader, dirBlurProgram) << "the filter's program replaces the sprite program";
    EXPECT_GE(framesDrawn, 5);
    EXPECT_TRUE(constantsBeforeQuad);
}

// Nothing is updated or drawn here: creating the player is enough to fire the key at frame 0, and
// the sound unit's last system sound shows whether the cue arrived.
TEST_F(SpriteCallbacksGameTest, ABattleSoundKeyPlaysThroughTheRunningBattle) {
    namespace Battle = Game::Battle;
    // Must equal the second number of key 0 in the layout text below, "128 21".
    constexpr int32_t kCue = 21;
    const CompiledLayout keys(
        "action a rect=0,0,4,4\ntrack callback end=4\nkey 0 step 128 21\nkey 1 step -1\n");
    ASSERT_NE(keys.layout, nullptr);
    bool played = false;
    bool hookWhileRunning = false;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (played || Testing::CurrentRootScene() != "DemoBattle") return;
        // A set hook is taken as the sign of a running battle, so the battle system is used below
        // without a null check of its own.
        if (Game::Sprite::GetBattleSeHook() == nullptr) return;
        auto* sound = dynamic_cast<Battle::Sound::Unit*>(
            Battle::System::GetInstance()->GetUnit(Battle::kUnitSound));
        // If the battle's last sound were already 21, the check after creation would pass without
        // the key, so the test waits for a frame with another value.
        if (sound == nullptr || sound->GetLastSystemSound() == kCue) return;
        hookWhileRunning = true;
        // The key is bound as the player starts.
        Eva::EmSpriteActionPlayer* player =
            Eva::CreateSpriteActionPlayerByName(keys.layout, "a", nullptr);
        ASSERT_NE(player, nullptr);
        player->Release();
        played = sound->GetLastSystemSound() == kCue;
        ASSERT_TRUE(played) << "the cue through the battle's sound unit";
    };
    RunGame({"-runsuite", "demo"}, Testing::kDemoSuiteFrames, onFrame);
    EXPECT_TRUE(hookWhileRunning) << "no running demo battle";
    EXPECT_TRUE(played);
    // Checked after the run has returned, when the demo battle is over.
    EXPECT_EQ(Game::Sprite::GetBattleSeHook(), nullptr) << "the battle's end removes the hook";
}

}  // namespace
}  // namespace Prelk

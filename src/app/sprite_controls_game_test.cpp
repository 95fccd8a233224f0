// The whole game over the built sample data and the game's sprite controls: after boot the
// renderer's callback table holds the thirteen callbacks; a 4:3 aspect gives layout kind 0's
// screen on the next frame; every package of the demo battle's HUD that has a layout becomes a
// ready factory whose nodes and actions all build; and a container built from the bound sample
// file (a digit row showing 1234 after its sign, and the DirBlur quad) draws through one draw
// list at the title: the digits as one strip, the blur quad alone right after its filter
// constants. Every list of the title and of the demo battle's HUD that follows shares the
// renderer's entry pool without ever running it dry. The same file's frame-jump loop, sound keys
// and user-text quad are played at the title and in the demo battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/hud_loader.h"
#include "battle/system/battle_system.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_task.h"
#include "platform/afx_display.h"
#include "platform/afx_system.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"
#include "scene/event_controller.h"
#include "sound/sound_manager.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks_sounds.h"
#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

constexpr uint32_t kUpdatePriority = 0x7000000;
constexpr uint32_t kRenderPriority = 0xA000000;
constexpr uint32_t kLayer = 3, kGroup = 35, kSampleGroup = 36, kSubGroup = 0, kOrder = 0;
constexpr int32_t kCallbackIndices[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 64, 127, 128, 129};

// A container's controls and its list, updated for the frame.
void UpdateContainer(Game::Sprite::ControlContainer& container) {
    container.Update();
    container.GetDrawList()->Update(0, Eva::kEmSpriteLayerEvery);
}

// A container's list drawn in a sort-key group of its own, the key put back after.
void RenderContainer(Game::Sprite::ControlContainer& container, uint32_t group) {
    Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
    Eva::EmRenderState* state = view->GetRenderState();
    state->PushSortKey();
    state->SetSortKeyParts(kLayer, group, kSubGroup, kOrder);
    state->ApplySortKey();
    container.GetDrawList()->Render(view, 0, Eva::kEmSpriteLayerEvery, 0);
    state->PopSortKey();
    state->ApplySortKey();
}

// The container of the sample's controls and the tasks that update and draw its list.
struct TitleControls {
    std::shared_ptr<Game::Sprite::BindResource> bind;
    std::shared_ptr<Game::Sprite::Factory> factory;
    std::unique_ptr<Game::Sprite::ControlContainer> container;
    std::unique_ptr<Game::Sprite::SingleNodeControl> number, blur;
    Eva::EmTaskHandle update;
    Eva::EmTaskHandle render;

    void Update(Eva::EmTaskHandle*) { UpdateContainer(*container); }
    void Render(Eva::EmTaskHandle*) { RenderContainer(*container, kGroup); }
};

// The packages of the demo battle's HUD that hold a layout: all but the two subtitle packages,
// which are textures only.
constexpr int32_t kHudLayoutPackages = Game::Battle::Hud::kPackageSubtitle;

std::string NameField(const char* field) {
    return std::string(field, strnlen(field, Eva::kEmSpriteNameLength));
}

// A ready factory has a checked layout and a texture list: every node builds by its name (the
// first of a name), and every action gives a player. Each is released at once, so the running
// HUD keeps the pools.
void ExpectEveryNodeAndActionBuilds(const Game::Sprite::Factory& factory, int32_t package) {
    SCOPED_TRACE("HUD package " + std::to_string(package));
    EXPECT_FALSE(factory.IsError());
    const Eva::EmSpriteLayout* layout = factory.GetLayout();
    ASSERT_NE(layout, nullptr) << "the layout passed the check";
    ASSERT_NE(factory.GetTextures(), nullptr);
    EXPECT_GT(layout->GetNodeCount(), 0u);
    for (uint32_t i = 0; i < layout->GetNodeCount(); ++i) {
        const std::string name =
            NameField(layout->NodeNameAt(layout->NodeOffset(static_cast<int32_t>(i))));
        if (Eva::EmSpriteLayout::FindNode(layout, name.c_str()) != static_cast<int32_t>(i))
            continue;
        EXPECT_NE(factory.CreateNode(name.c_str()), nullptr) << "node " << name;
    }
    for (uint32_t i = 0; i < layout->GetActionCount(); ++i) {
        const std::string name =
            NameField(layout->ActionNameAt(layout->ActionOffset(static_cast<int32_t>(i))));
        EXPECT_NE(factory.CreatePlayer(name.c_str()), nullptr) << "action " << name;
    }
}

class SpriteControlsGameTest : public Testing::WholeGameTest {};

TEST_F(SpriteControlsGameTest, AContainerDrawsDigitsAsOneStripAndTheBlurAloneAtTheTitle) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    TitleControls controls;
    bool callbacksChecked = false, released = false, battle = false;
    std::vector<bool> hudReady(kHudLayoutPackages, false);
    uint32_t entriesHigh = 0, entriesCapacity = 0;
    int aspectStep = 0;
    int framesDrawn = 0;
    std::vector<std::string> sprites;  // the commands of the last frame's sprite pass
    const std::string key = "key " + std::to_string(kLayer) + " " + std::to_string(kGroup) + " " +
                            std::to_string(kSubGroup) + " " + std::to_string(kOrder);
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (!callbacksChecked && renderer->IsInitialized()) {
            for (int32_t index : kCallbackIndices)
                EXPECT_NE(renderer->GetCallback(index), nullptr) << "callback " << index;
            EXPECT_EQ(renderer->GetCallback(9), nullptr);
            callbacksChecked = true;
        }
        if (renderer->IsInitialized()) {
            entriesHigh = std::max(entriesHigh, renderer->GetEntryPool().GetHighWater());
            entriesCapacity = renderer->GetEntryPool().GetCapacity();
        }
        if (Testing::CurrentRootScene() == "DemoBattle") battle = true;
        for (int32_t package = 0; package < kHudLayoutPackages; ++package) {
            if (hudReady[static_cast<size_t>(package)]) continue;
            std::shared_ptr<Game::Sprite::Factory> factory;
            Game::Battle::Hud::Loader::GetInstance()->CreateFactory(&factory, package);
            if (factory == nullptr || !factory->IsReady()) continue;
            hudReady[static_cast<size_t>(package)] = true;
            ExpectEveryNodeAndActionBuilds(*factory, package);
        }
        if (released || Testing::CurrentRootScene() != "Title") return;
        // The screen layout follows the aspect mode on the next frame's update.
        if (aspectStep == 0) {
            platform.SetAspectMode(Afx::kAspect4x3);
            aspectStep = 1;
            return;
        }
        if (aspectStep == 1) {
            Eva::EmSpriteScreen screen;
            Eva::EmSpriteRegion region;
            renderer->GetScreen(&screen);
            renderer->GetVisibleRegion(&region);
            EXPECT_EQ(screen.width, 1280.0f);
            EXPECT_EQ(screen.height, 960.0f);
            EXPECT_EQ(region.top, -24.0f);
            EXPECT_EQ(region.bottom, 744.0f);
            platform.SetAspectMode(Afx::kAspectAuto);
            aspectStep = 2;
            return;
        }
        if (controls.bind == nullptr) {
            controls.bind = std::make_shared<Game::Sprite::BindResource>("ui\\sprite\\controls.emb");
            return;
        }
        if (controls.container == nullptr) {
            ASSERT_FALSE(controls.bind->IsError());
            if (!controls.bind->IsReady()) return;
            controls.factory = std::make_shared<Game::Sprite::Factory>(controls.bind);
            controls.container = std::make_unique<Game::Sprite::ControlContainer>();
            Game::Sprite::DrawList* list = controls.container->GetDrawList();
            controls.number = std::make_unique<Game::Sprite::SingleNodeControl>(
                controls.factory, list, 0x1, "number");
            // The filter row's second child is the DirBlur quad.
            controls.blur = std::make_unique<Game::Sprite::SingleNodeControl>(
                controls.factory, list, 0x2, "filters", 1);
            controls.container->AddChild(controls.number.get());
            controls.container->AddChild(controls.blur.get());
            ASSERT_EQ(controls.container->Start(), 1u);
            Game::Sprite::SetNumber(controls.number->GetNode().get(), 1234, 1, 4, false, false,
                                    true);
            Event::IEventController* root = GameEvents::RootEvent::GetInstance()->GetChildController();
            root->AddUpdateTask(&controls.update, kUpdatePriority, 0, 0, "CONTROLS");
            controls.update.SetFunctor(
                new Eva::EmTaskFunctor<TitleControls>(&controls, &TitleControls::Update));
            root->AddRenderTask(&controls.render, kRenderPriority, 0, 0, "CONTROLS");
            controls.render.SetFunctor(
                new Eva::EmTaskFunctor<TitleControls>(&controls, &TitleControls::Render));
            return;
        }
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        std::vector<std::string> pass;
        bool inside = false, begun = false;
        for (const std::string& line : Eva::Testing::DecodeArena(*merged)) {
            if (line.rfind("key ", 0) == 0) inside = line == key;
            if (!inside) continue;
            if (line == "Cull 1") begun = true;
            if (begun) pass.push_back(line);
            if (begun && line == "Cull 3") break;
        }
        if (pass.empty()) return;
        sprites = pass;
        if (++framesDrawn < 5) return;
        controls.update.Kill();
        controls.render.Kill();
        controls.container->Stop();
        controls.container->ClearChildren(false);
        controls.number.reset();
        controls.blur.reset();
        controls.container.reset();
        controls.factory.reset();
        controls.bind.reset();
        released = true;
    };
    // The demo suite plays the title and the demo battle and then ends the game, however many
    // frames a loaded machine needs for them.
    EXPECT_EQ(RunGame({"-runsuite", "demo"}, Testing::kDemoSuiteFrames, onFrame), 0) << "the demo suite";
    EXPECT_TRUE(callbacksChecked);
    for (int32_t package = 0; package < kHudLayoutPackages; ++package)
        EXPECT_TRUE(hudReady[static_cast<size_t>(package)])
            << "HUD package " << package << " ("
            << Game::Battle::Hud::GetPackageRow(package, Game::Battle::Hud::kPartLayout).name
            << ") never became a ready factory";
    EXPECT_EQ(aspectStep, 2);
    EXPECT_TRUE(battle) << "the demo battle never started";
    EXPECT_LT(entriesHigh, entriesCapacity) << "a draw list found the entry pool empty";
    ASSERT_TRUE(released) << "the container never drew";
    // The sign and four digits share one state: one strip of five quads (26 primitives). The
    // blur quad follows alone, right after its constants: (4 / 16, 0 / 8, -255 / 255, 1).
    std::vector<std::string> draws;
    size_t blur = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].rfind("DrawPrimitiveUP", 0) != 0) continue;
        draws.push_back(sprites[i].substr(0, sprites[i].find(' ', 21)));
        if (draws.size() == 2) blur = i;
    }
    ASSERT_EQ(draws.size(), 2u) << ::testing::PrintToString(sprites);
    EXPECT_EQ(draws[0], "DrawPrimitiveUP 5 26 28");
    EXPECT_EQ(draws[1], "DrawPrimitiveUP 5 2 28");
    bool constants = false;
    for (size_t i = blur; i-- > 0 && sprites[i].rfind("DrawPrimitiveUP", 0) != 0;)
        if (sprites[i].rfind("PsFloat 136 1: 0.25 0 -1 1", 0) == 0) constants = true;
    EXPECT_TRUE(constants) << ::testing::PrintToString(sprites);
}

// Controls of the sample file on a container's draw list, updated and drawn by tasks of the
// title's controller in a sort-key group of their own.
struct SampleList {
    std::unique_ptr<Game::Sprite::ControlContainer> container;
    std::vector<std::unique_ptr<Game::Sprite::SingleNodeControl>> controls;
    Eva::EmTaskHandle update;
    Eva::EmTaskHandle render;

    void Update(Eva::EmTaskHandle*) { UpdateContainer(*container); }
    void Render(Eva::EmTaskHandle*) { RenderContainer(*container, kSampleGroup); }
    // The controls of those names, each at a layer of its own, started and their tasks added.
    bool Start(const std::shared_ptr<Game::Sprite::Factory>& factory,
               std::initializer_list<const char*> names, Event::IEventController* controller) {
        container = std::make_unique<Game::Sprite::ControlContainer>();
        uint32_t layer = 1;
        for (const char* name : names) {
            controls.push_back(std::make_unique<Game::Sprite::SingleNodeControl>(
                factory, container->GetDrawList(), layer, name));
            container->AddChild(controls.back().get());
            layer <<= 1;
        }
        if (container->Start() != 1) return false;
        controller->AddUpdateTask(&update, kUpdatePriority, 0, 0, "SAMPLE CONTROLS");
        update.SetFunctor(new Eva::EmTaskFunctor<SampleList>(this, &SampleList::Update));
        controller->AddRenderTask(&render, kRenderPriority, 0, 0, "SAMPLE CONTROLS");
        render.SetFunctor(new Eva::EmTaskFunctor<SampleList>(this, &SampleList::Render));
        return true;
    }
    void Stop() {
        update.Kill();
        render.Kill();
        container->Stop();
        container->ClearChildren(false);
        controls.clear();
        container.reset();
    }
};

// The sample's looping, sound and user-text nodes in the running game. At the title "jumploop"
// and "sounds" go on one draw list: the frame jump at frame 29 takes the action back to frame 0
// on every pass, so frames 29-39 never show and the node never finishes, and the sound key at
// frame 0 plays game sound 5 on the second game-SE player. In the demo battle the same file's
// "sounds" node plays battle sound 3 at frame 10 through the battle's sound unit, and "usertext"
// cuts the rectangle its owner writes out of canvas 0: its quad takes the rectangle's size and
// its texture coordinates divide by the canvas's size.
TEST_F(SpriteControlsGameTest, TheSampleJumpSoundAndUserTextNodesDoWhatTheyAreFor) {
    namespace Battle = Game::Battle;
    constexpr int32_t kGameSeCue = 5, kBattleSeCue = 3;
    constexpr int32_t kJumpFrame = 29;
    std::shared_ptr<Game::Sprite::BindResource> bind;
    std::shared_ptr<Game::Sprite::Factory> factory;
    SampleList title;
    bool titleDone = false, gameSeQuietBefore = false, gameSePlayed = false;
    bool jumpFinished = false;
    int32_t lastJumpFrame = -1, highestJumpFrame = -1, jumpWraps = 0, titleFramesDrawn = 0;
    Game::Sprite::NodeHandle sounds;
    bool battleSePlayed = false, userTextChecked = false, released = false;
    const std::string key = "key " + std::to_string(kLayer) + " " + std::to_string(kSampleGroup) +
                            " " + std::to_string(kSubGroup) + " " + std::to_string(kOrder);
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (released) return;
        const std::string scene = Testing::CurrentRootScene();
        GameEvents::RootEvent* rootEvent = GameEvents::RootEvent::GetInstance();
        Event::IEventController* root =
            rootEvent != nullptr ? rootEvent->GetChildController() : nullptr;
        if (factory == nullptr) {
            if (scene != "Title" || root == nullptr) return;
            if (bind == nullptr) {
                bind = std::make_shared<Game::Sprite::BindResource>("ui\\sprite\\controls.emb");
                return;
            }
            ASSERT_FALSE(bind->IsError());
            if (!bind->IsReady()) return;
            factory = std::make_shared<Game::Sprite::Factory>(bind);
            ASSERT_TRUE(factory->IsReady());
            return;
        }
        if (!titleDone && title.container == nullptr) {
            if (scene != "Title" || root == nullptr) return;
            Game::Sound::StopGameSe(1, 1);
            gameSeQuietBefore = !Game::Sound::IsGameSePlaying(1);
            ASSERT_TRUE(title.Start(factory, {"jumploop", "sounds"}, root));
            // Starting plays the key at frame 0.
            gameSePlayed = Game::Sound::IsGameSePlaying(1);
            return;
        }
        if (!titleDone) {
            if (scene != "Title") {
                ADD_FAILURE() << "the title ended before the loop was seen";
                title.Stop();
                titleDone = true;
                return;
            }
            const Eva::EmSpriteNode* jump = title.controls[0]->GetNode().get();
            const Eva::EmSpriteActionPlayer* player = jump->GetPlayer();
            ASSERT_NE(player, nullptr);
            const int32_t frame = player->GetTrack(Eva::kEmSpriteQuadPosition)->frame >> 16;
            highestJumpFrame = std::max(highestJumpFrame, frame);
            if (frame < lastJumpFrame) ++jumpWraps;
            lastJumpFrame = frame;
            if (jump->IsFinished()) jumpFinished = true;
            if (Afx::CommandArena* merged = Testing::MergedFrame(platform)) {
                bool inside = false;
                for (const std::string& line : Eva::Testing::DecodeArena(*merged)) {
                    if (line.rfind("key ", 0) == 0) inside = line == key;
                    if (inside && line.rfind("DrawPrimitiveUP 5 2 28 ", 0) == 0) {
                        ++titleFramesDrawn;
                        break;
                    }
                }
            }
            if (jumpWraps < 3 || titleFramesDrawn < 5) return;
            title.Stop();
            titleDone = true;
            return;
        }
        // The battle: its sound hook, its sound unit and the canvases of its passes.
        if (scene != "DemoBattle" || Game::Sprite::GetBattleSeHook() == nullptr) return;
        auto* sound = dynamic_cast<Battle::Sound::Unit*>(
            Battle::System::GetInstance()->GetUnit(Battle::kUnitSound));
        const uint32_t canvas = RenderPass::GetCanvasTexture(0);
        const Eva::EmRenderTarget* target =
            canvas != Eva::kEmInvalidHandle
                ? Eva::EmTextureManager::GetInstance()->GetTarget(canvas)
                : nullptr;
        if (sound == nullptr || target == nullptr || target->width == 0 || target->height == 0)
            return;
        if (!userTextChecked) {
            userTextChecked = true;
            Game::Sprite::NodeHandle text = factory->CreateNode("usertext");
            ASSERT_NE(text, nullptr);
            Eva::EmSpriteActionPlayer* player = text->GetPlayer();
            ASSERT_NE(player, nullptr);
            // The text's rectangle 16, 8 - 144, 40 in the canvas: 128 x 32 texels.
            Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
            params->flags = 16;
            params->words[0] = 8;
            params->words[1] = 144;
            params->words[2] = 40;
            text->Update();
            ASSERT_TRUE(player->IsCallbackBound());
            const Eva::EmSpriteVertex* v = player->GetVertices();
            const float w = static_cast<float>(target->width);
            const float h = static_cast<float>(target->height);
            EXPECT_FLOAT_EQ(v[1].x - v[0].x, 128.0f);
            EXPECT_FLOAT_EQ(v[2].y - v[0].y, 32.0f);
            EXPECT_FLOAT_EQ(v[0].u, 16.0f / w);
            EXPECT_FLOAT_EQ(v[1].u, 144.0f / w);
            EXPECT_FLOAT_EQ(v[0].v, 8.0f / h);
            EXPECT_FLOAT_EQ(v[3].v, 40.0f / h);
        }
        if (sounds == nullptr) {
            // Start from a last system sound that is not the key's.
            if (sound->GetLastSystemSound() == kBattleSeCue) return;
            sounds = factory->CreateNode("sounds");
            ASSERT_NE(sounds, nullptr);
            return;
        }
        // Played by the running game's clock, one update a frame, until the key at frame 10.
        sounds->Update();
        if (sound->GetLastSystemSound() == kBattleSeCue) battleSePlayed = true;
        const Eva::EmSpriteActionPlayer* player = sounds->GetPlayer();
        if (!battleSePlayed && player != nullptr &&
            (player->GetTrack(Eva::kEmSpriteCallbacks)->frame >> 16) <= 12)
            return;
        sounds.reset();
        factory.reset();
        bind.reset();
        released = true;
    };
    EXPECT_EQ(RunGame({"-runsuite", "demo"}, Testing::kDemoSuiteFrames, onFrame), 0) << "the demo suite";
    EXPECT_TRUE(titleDone) << "the sample list never ran at the title";
    EXPECT_TRUE(gameSeQuietBefore);
    EXPECT_TRUE(gameSePlayed) << "game sound " << kGameSeCue << " on the second game-SE player";
    EXPECT_GE(jumpWraps, 3) << "the frame jump took the action back on every pass";
    EXPECT_LT(highestJumpFrame, kJumpFrame) << "the jump's frame and those past it never show";
    EXPECT_FALSE(jumpFinished) << "a jump loop never finishes";
    EXPECT_GE(titleFramesDrawn, 5);
    EXPECT_TRUE(userTextChecked) << "no running demo battle with its canvases";
    EXPECT_TRUE(battleSePlayed) << "battle sound " << kBattleSeCue << " through the battle";
    EXPECT_TRUE(released);
}

}  // namespace
}  // namespace Prelk

// The whole game over the built sample data and the game's sprite controls: after boot the
// renderer's callback table holds the thirteen callbacks; a 4:3 aspect gives layout kind 0's
// screen on the next frame; the demo battle's HUD packages become ready factories behind the
// title; and a container built from the bound sample file (a digit row showing 1234 after its
// sign, and the DirBlur quad) draws through one draw list at the title: the digits as one strip,
// the blur quad alone right after its filter constants. Every list of the title and of the demo
// battle's HUD that follows shares the renderer's entry pool without ever running it dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "battle/hud/base/hud_packages.h"
#include "battle/hud/hud_loader.h"
#include "engine/em_task.h"
#include "platform/afx_display.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "scene/event_controller.h"
#include "ui/sprite/sprite_controls.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

constexpr uint32_t kUpdatePriority = 0x7000000;
constexpr uint32_t kRenderPriority = 0xA000000;
constexpr uint32_t kLayer = 3, kGroup = 35, kSubGroup = 0, kOrder = 0;
constexpr int32_t kCallbackIndices[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 64, 127, 128, 129};

// The container of the sample's controls and the tasks that update and draw its list.
struct TitleControls {
    std::shared_ptr<Game::Sprite::BindResource> bind;
    std::shared_ptr<Game::Sprite::Factory> factory;
    std::unique_ptr<Game::Sprite::ControlContainer> container;
    std::unique_ptr<Game::Sprite::SingleNodeControl> number, blur;
    Eva::EmTaskHandle update;
    Eva::EmTaskHandle render;

    void Update(Eva::EmTaskHandle*) {
        container->Update();
        container->GetDrawList()->Update(0, Eva::kEmSpriteLayerEvery);
    }
    void Render(Eva::EmTaskHandle*) {
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        Eva::EmRenderState* state = view->GetRenderState();
        state->PushSortKey();
        state->SetSortKeyParts(kLayer, kGroup, kSubGroup, kOrder);
        state->ApplySortKey();
        container->GetDrawList()->Render(view, 0, Eva::kEmSpriteLayerEvery, 0);
        state->PopSortKey();
        state->ApplySortKey();
    }
};

class SpriteControlsGameTest : public Testing::WholeGameTest {};

TEST_F(SpriteControlsGameTest, AContainerDrawsDigitsAsOneStripAndTheBlurAloneAtTheTitle) {
    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    TitleControls controls;
    bool callbacksChecked = false, hudReady = false, released = false, battle = false;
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
        if (!hudReady) {
            std::shared_ptr<Game::Sprite::Factory> cockpit;
            Game::Battle::Hud::Loader::GetInstance()->CreateFactory(
                &cockpit, Game::Battle::Hud::kPackageCockpit);
            hudReady = cockpit != nullptr && cockpit->IsReady() &&
                       cockpit->CreateNode("vital") != nullptr;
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
    EXPECT_EQ(RunGame({"-runsuite", "demo"}, 20000, onFrame), 0) << "the demo suite";
    EXPECT_TRUE(callbacksChecked);
    EXPECT_TRUE(hudReady) << "the demo battle's cockpit package never became a ready factory";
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

}  // namespace
}  // namespace Prelk

// The whole game over the built sample data: after boot the sprite renderer holds its default
// pools with nothing in use and its frame step follows the frame time; the sample sprite
// layout passes the layout check, and its node set, updated and drawn by tasks of the title's
// controller, puts its quads between the sprite pass's states in every recorded frame; once it
// is released the pools hold exactly what they held without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "engine/em_task.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "scene/event_controller.h"
#include "ui/sprite/sprite_layout.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_renderer.h"

namespace Prelk {
namespace {

constexpr uint32_t kSpriteTaskPriority = 0x7000000;
constexpr uint32_t kSpriteRenderPriority = 0xA000000;
constexpr uint32_t kLayer = 3, kGroup = 34, kSubGroup = 0, kOrder = 0;

// The sample node set and the tasks that update and draw it.
struct TitleSprites {
    Eva::EmSpriteNodeSet* set = nullptr;
    Eva::EmTaskHandle update;
    Eva::EmTaskHandle render;

    void Update(Eva::EmTaskHandle*) {
        if (set != nullptr) set->Update();
    }
    void Render(Eva::EmTaskHandle*) {
        if (set == nullptr) return;
        Eva::EmRenderView* view = Eva::EmRenderSystem::GetInstance()->GetRenderView();
        Eva::EmRenderState* state = view->GetRenderState();
        state->PushSortKey();
        state->SetSortKeyParts(kLayer, kGroup, kSubGroup, kOrder);
        state->ApplySortKey();
        set->Draw(view);
        state->PopSortKey();
        state->ApplySortKey();
    }
};

class SpriteTitleGameTest : public Testing::WholeGameTest {};

TEST_F(SpriteTitleGameTest, TheSampleNodeSetDrawsAtTheTitle) {
    std::ifstream in(data_.Path() / "resource" / "ui" / "sprite" / "sample.ems", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    std::string reason;
    const Eva::EmSpriteLayout* layout =
        Eva::EmSpriteLayout::Check(bytes.data(), bytes.size(), &reason);
    ASSERT_NE(layout, nullptr) << reason;

    Eva::EmSpriteRenderer* renderer = Eva::EmSpriteRenderer::GetInstance();
    TitleSprites sprites;
    bool bootChecked = false;
    int framesDrawn = 0;
    int quadsSeen = 0;
    bool released = false;
    Eva::EmSpriteStatistics beforeRelease, afterRelease;
    const std::string key = "key " + std::to_string(kLayer) + " " + std::to_string(kGroup) + " " +
                            std::to_string(kSubGroup) + " " + std::to_string(kOrder);
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (!bootChecked && renderer->IsInitialized()) {
            Eva::EmSpriteStatistics stats;
            renderer->GetStatistics(&stats);
            EXPECT_EQ(stats.players, 1100u);
            EXPECT_EQ(stats.nodes, 1100u);
            EXPECT_EQ(stats.entries, 256u);
            EXPECT_EQ(stats.queue, 256u);
            EXPECT_EQ(stats.transforms, 32u);
            EXPECT_EQ(stats.callbacks, 256u);
            EXPECT_EQ(stats.playersInUse + stats.nodesInUse + stats.entriesInUse, 0u);
            bootChecked = true;
        }
        if (released) return;
        Event::IEventController* root =
            GameEvents::RootEvent::GetInstance() != nullptr
                ? GameEvents::RootEvent::GetInstance()->GetChildController()
                : nullptr;
        if (sprites.set == nullptr) {
            if (root == nullptr || Testing::CurrentRootScene() != "Title") return;
            sprites.set = Eva::CreateSpriteNodeSet(layout, nullptr);
            ASSERT_NE(sprites.set, nullptr);
            root->AddUpdateTask(&sprites.update, kSpriteTaskPriority, 0, 0, "SPRITES");
            sprites.update.SetFunctor(
                new Eva::EmTaskFunctor<TitleSprites>(&sprites, &TitleSprites::Update));
            root->AddRenderTask(&sprites.render, kSpriteRenderPriority, 0, 0, "SPRITES");
            sprites.render.SetFunctor(
                new Eva::EmTaskFunctor<TitleSprites>(&sprites, &TitleSprites::Render));
            return;
        }
        // The frame step the application set for this frame (unthrottled: the measured time).
        EXPECT_GE(renderer->GetFrameStep(), 0.0f);
        EXPECT_LE(renderer->GetFrameStep(), 2.0f);
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
        // In the sprite list: the pass's states, the quads, then the 3D defaults again.
        bool inside = false, begun = false, ended = false;
        int quads = 0;
        for (const std::string& line : decoded) {
            if (line.rfind("key ", 0) == 0) inside = line == key;
            if (!inside) continue;
            if (line == "Cull 1") begun = true;
            if (begun && !ended && line.rfind("DrawPrimitiveUP 5 2 28 ", 0) == 0) ++quads;
            if (begun && line == "Cull 3") ended = true;
        }
        if (begun && ended && quads > 0) {
            ++framesDrawn;
            quadsSeen = quads;
        }
        if (framesDrawn >= 10) {
            sprites.update.Kill();
            sprites.render.Kill();
            renderer->GetStatistics(&beforeRelease);
            sprites.set->Release();
            sprites.set = nullptr;
            renderer->GetStatistics(&afterRelease);
            released = true;
        }
    };
    RunGame({}, 3000, onFrame);
    EXPECT_TRUE(bootChecked);
    EXPECT_GE(framesDrawn, 10);
    EXPECT_EQ(quadsSeen, 4)
        << "panel, mark, bar and stamp; the group and the hidden stamp draw none";
    ASSERT_TRUE(released);
    // The demo battle's HUD, loading behind the title, holds nodes of its own: the set gives back
    // exactly its six nodes and six players.
    EXPECT_EQ(beforeRelease.nodesInUse - afterRelease.nodesInUse, 6u);
    EXPECT_EQ(beforeRelease.playersInUse - afterRelease.playersInUse, 6u);
    EXPECT_EQ(beforeRelease.entriesInUse, afterRelease.entriesInUse);
}

}  // namespace
}  // namespace Prelk

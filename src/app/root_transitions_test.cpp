#include "app/root_transitions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/afx_command_buffer.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk::GameEvents {
namespace {

// The render view's state recording into an arena of the test's own.
class RootTransitionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(arena_.Init(4096, 64), 0);
        State()->AttachArena(&arena_);
        State()->SetSortKeyParts(1, 2, 3, 4);  // what the scene drew under before the fade
        View()->SetScreenSize(1280, 720);
        StartList();
    }
    void TearDown() override {
        State()->GetWriter()->End();
        State()->AttachArena(nullptr);
        State()->SetSortKey(0);
        StartList();
    }
    static Eva::EmRenderView* View() { return Eva::EmRenderSystem::GetInstance()->GetRenderView(); }
    static Eva::EmRenderState* State() { return View()->GetRenderState(); }
    // An empty arena and a fresh list under the current key.
    void StartList() {
        arena_.Reset();
        State()->ApplySortKey();
    }
    std::vector<uint32_t> ListKeys() const {
        std::vector<uint32_t> keys;
        for (const Afx::CommandListEntry* e = arena_.GetListBegin(); e != arena_.GetListEnd(); ++e)
            keys.push_back(e->sortKey);
        return keys;
    }
    Afx::CommandArena arena_;
};

TEST_F(RootTransitionsTest, FadesDrawOverEverythingAndPutTheSortKeyBack) {
    struct Case {
        const char* name;
        RootTransition* transition;
        float value;
        std::vector<uint32_t> colours;
    };
    Transition_Nop nop;
    Transition_Black black;
    Transition_White white;
    const Case cases[] = {
        {"NOP", &nop, 0.5f, {}},
        {"BLACK", &black, 1.0f, {0xFF000000u}},
        {"BLACK", &black, 0.0f, {0x00000000u}},
        {"WHITE", &white, 0.5f, {0x7FFFFFFFu}},
    };
    const uint32_t fadeKey = Eva::EmPackSortKey({3, State()->GetPassGroup(0), 12, 512});
    const uint32_t sceneKey = Eva::EmPackSortKey({1, 2, 3, 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartList();
        const size_t listsBefore = ListKeys().size();
        c.transition->Draw(c.value);
        // The fade reaches the command stream as one full-screen fan under the fade's key.
        std::vector<uint32_t> colours;
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(arena_)) {
            if (d.sortKey != fadeKey) continue;
            colours.push_back(d.ColorVertex(0).color);
            EXPECT_EQ(d.type, 6u);
            EXPECT_EQ(d.ColorVertex(2).x, 1279.5f);
            EXPECT_EQ(d.ColorVertex(2).y, 719.5f);
        }
        EXPECT_EQ(colours, c.colours);
        // A list under the fade's key, then one under the scene's key again.
        const std::vector<uint32_t> keys = ListKeys();
        ASSERT_EQ(keys.size(), listsBefore + 2);
        EXPECT_EQ(keys[listsBefore], fadeKey);
        EXPECT_EQ(keys[listsBefore + 1], sceneKey);
        EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), sceneKey);
        // Blending and depth are back to their defaults afterwards.
        uint32_t z = 0;
        uint32_t zw = 0;
        State()->GetDepthState(&z, &zw);
        EXPECT_EQ(z, 1u);
        EXPECT_EQ(zw, 1u);
        EXPECT_EQ(State()->GetBlendState(0), Eva::kEmBlendOff);
    }
}

}  // namespace
}  // namespace Prelk::GameEvents

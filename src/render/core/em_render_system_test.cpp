// The render system's frame arena: made at start-up and attached to the render view, one closed
// list per frame that the platform merges, plays on the device and empties, and given back at
// shut-down with the references its lists still hold.
#include "render/core/em_render_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_device_resource.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva {
namespace {

class RenderSystemTest : public Testing::PlayedFrameTest {
protected:
    // One frame as the game records it.
    static void RecordFrame() {
        View()->BeginFrame();
        View()->SetViewport(0, 0, 1280, 720);
        View()->EndFrame();
    }
};

TEST_F(RenderSystemTest, StartUpMakesTheFrameArenaAndShutDownGivesItBack) {
    Afx::CommandArena* arena = System()->GetCommandArena();
    ASSERT_NE(arena, nullptr);
    EXPECT_EQ(arena->GetWordCapacity(), kWords);
    EXPECT_EQ(arena->GetListCapacity(), kLists);
    EXPECT_EQ(View()->GetRenderState()->GetWriter()->GetArena(), arena);

    // A list still holding a resource reference at shut-down lets it go.
    auto* resource = new Afx::Resource(Afx::Resource::kTexture);
    Device().AddResource(resource);
    View()->BeginFrame();
    View()->GetRenderState()->GetWriter()->SetTexture(0, resource);
    EXPECT_EQ(resource->GetRefCount(), 2);
    System()->Finalize();
    EXPECT_EQ(resource->GetRefCount(), 1);
    EXPECT_EQ(System()->GetCommandArena(), nullptr);
    EXPECT_FALSE(View()->GetRenderState()->CanRecord());
    resource->Release();
}

TEST_F(RenderSystemTest, EachFrameIsOneClosedListThatThePlatformPlaysAndEmpties) {
    Afx::CommandArena* arena = System()->GetCommandArena();
    uint32_t firstFrameWords = 0;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        RecordFrame();
        ASSERT_EQ(arena->GetListCount(), 1u);
        if (frame == 0) firstFrameWords = arena->GetWordCount();
        EXPECT_EQ(arena->GetWordCount(), firstFrameWords);  // nothing is left from the last frame

        const std::vector<std::string> played = PlayFrame();
        EXPECT_EQ(arena->GetWordCount(), 0u);
        EXPECT_EQ(arena->GetListCount(), 0u);
        EXPECT_EQ(played, (std::vector<std::string>{
                              "SetRenderState ZENABLE 1", "SetRenderState ZWRITEENABLE 1",
                              "SetRenderState ALPHABLENDENABLE 0", "SetRenderState CULLMODE 3",
                              "SetViewport 0 0 1280 720 0 1"}));
    }
    EXPECT_EQ(arena->GetDroppedCount() + arena->GetRefusedCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Eva

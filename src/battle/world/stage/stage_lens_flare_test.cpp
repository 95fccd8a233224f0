// The lens flare's drawing: quads in clip space along the line from the projected source through
// the screen centre, sized in pixels of a 1280-wide screen, nothing for a source behind the
// camera or off the screen or at the low stage quality, and the device states it leaves.
#include "battle/world/stage/stage_lens_flare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_camera.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Stage {
namespace {

// Passed by address to SetStageQualitySource, in place of the source the game uses.
int32_t LowQuality() {
    return kStageQualityLow;
}

// Centre and half extents in clip units, worked back from a recorded quad's corners.
struct Quad {
    float cx, cy, hw, hh;
    uint32_t color;
};

// Sets up a flare over two small textures and a 16:9 camera, draws it into a recorded frame and
// reads the quads back from the command memory. The tests set elements and a source first and then
// call DrawFrame, which also plays the frame and returns its device calls as text.
class LensFlareDrawTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        Eva::Testing::PlayedFrameTest::SetUp();
        // Texture 0 is 64 x 64 and texture 1 is 32 x 16; the unequal sides of the second show up a
        // width and height that were swapped.
        const std::string bundle = Eva::Testing::MakeBundle(
            {Eva::Testing::MakeDds(64, 64), Eva::Testing::MakeDds(32, 16)});
        textures_ = Eva::EmTextureList::CreateFromEmb(bundle.data(), bundle.size(), 0, nullptr);
        ASSERT_NE(textures_, nullptr);
        flare_ = LensFlare::Create();
        flare_->Setup(textures_, 8, nullptr);
        flare_->SetEnabled(1);
        // The camera stands at z = -10 and looks towards +z, so a source at z = -20 is behind it.
        camera_.SetEye({0.0f, 0.0f, -10.0f, 1.0f});
        camera_.SetTarget({0.0f, 0.0f, 0.0f, 1.0f});
        camera_.SetAspect(16.0f / 9.0f);
        camera_.RebuildIfDirty();
        // Reset elements are visible, so all 16 are hidden here and a test gets quads just for
        // those it sets itself.
        for (int32_t i = 0; i < LensFlare::kMaxElements; ++i) {
            LensFlare::Element hidden;
            hidden.Hidden = 1;
            flare_->SetElement(i, hidden);
        }
    }
    void TearDown() override {
        // The quality source outlives the fixture, so it is put back here for the tests that
        // follow.
        SetStageQualitySource(nullptr);
        // The flare goes before the list because it holds a plain pointer to textures it does not
        // own.
        flare_->Delete();
        delete textures_;
        Eva::Testing::PlayedFrameTest::TearDown();
    }
    void Source(float x, float y, float z) {
        const float p[4] = {x, y, z, 1.0f};
        flare_->SetWorldPosition(p);
    }
    // The quads of one frame's drawing, and the frame's device calls.
    std::vector<Quad> DrawFrame(std::vector<std::string>* played = nullptr) {
        StartFrame();
        Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
        // Draw takes the view and projection from the frame's globals and only the frustum
        // parameters from the camera, so both have to describe the same camera.
        globals->SetView(camera_.GetView());
        globals->SetProjection(camera_.GetProjection());
        flare_->Draw(View(), &camera_);
        std::vector<Quad> quads;
        for (const Eva::Testing::RecordedDraw& d :
             Eva::Testing::FindRecordedDraws(*System()->GetCommandArena())) {
            EXPECT_EQ(d.type, 6u);
            EXPECT_EQ(d.primitives, 2u);
            EXPECT_EQ(d.stride, sizeof(Eva::EmColorTexVertex));
            Eva::EmColorTexVertex v[4];
            std::memcpy(v, d.vertices, sizeof v);
            EXPECT_EQ(v[0].u, 0.0f);
            EXPECT_EQ(v[0].v, 1.0f);
            EXPECT_EQ(v[2].u, 1.0f);
            EXPECT_EQ(v[2].v, 0.0f);
            // Corners 0 and 2 lie opposite each other: half their sum is the centre, half their
            // difference the half extents. These come out positive only if corner 0 is the lower
            // left one.
            quads.push_back({(v[0].x + v[2].x) / 2, (v[0].y + v[2].y) / 2, (v[2].x - v[0].x) / 2,
                             (v[2].y - v[0].y) / 2, v[0].color});
        }
        State()->EndCommandList();
        std::vector<std::string> lines = PlayFrame();
        if (played != nullptr) *played = lines;
        return quads;
    }
    // The source's projection on the screen, -1..1.
    void Projected(float x, float y, float z, float* sx, float* sy) const {
        // The same camera matrices as in the frame, but worked out apart from Draw, so the
        // expected centres do not rest on the code under test.
        const Eva::EmVector4 clip = EmVector4Transform(
            EmVector4Transform({x, y, z, 1.0f}, camera_.GetView()), camera_.GetProjection());
        *sx = clip.x / clip.w;
        *sy = clip.y / clip.w;
    }

    Eva::EmTextureList* textures_ = nullptr;
    LensFlare* flare_ = nullptr;
    Eva::EmCamera camera_;
};

TEST_F(LensFlareDrawTest, ElementsLieOnTheLineThroughTheCentreAtTheirPixelSize) {
    flare_->SetElement(0, {0, 0, 1.0f, 0.0f, 1.0f});
    flare_->SetElement(1, {0, 0, 1.0f, 1.0f, 0.5f});
    flare_->SetElement(2, {1, 0, 2.0f, 2.0f, 0.0f});
    flare_->SetElement(3, {0, 1, 1.0f, 0.5f, 1.0f});  // hidden
    Source(2.0f, 1.0f, 0.0f);
    float sx = 0.0f, sy = 0.0f;
    Projected(2.0f, 1.0f, 0.0f, &sx, &sy);
    // A source too near the centre would make the three expected centres coincide and the line
    // test prove nothing.
    ASSERT_GT(sx, 0.1f);
    std::vector<std::string> played;
    const std::vector<Quad> quads = DrawFrame(&played);
    ASSERT_EQ(quads.size(), 3u);
    // Sizes are texture pixels times the element's size: texture 1 at size 2 gives 64 x 32. Alpha
    // is the top byte of the colour, and 0.5 becomes 127, that is 0x7F.
    struct Expected {
        float cx, cy;
        float widthPixels, heightPixels;
        uint32_t color;
    };
    // On a 1280 x 720 screen a clip unit is 640 pixels across and 360 up.
    const Expected expected[] = {{sx, sy, 64, 64, 0xFFFFFFFFu},
                                 {0.0f, 0.0f, 64, 64, 0x7FFFFFFFu},
                                 {-sx, -sy, 64, 32, 0x00FFFFFFu}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(quads[i].cx, expected[i].cx, 1e-5f);
        EXPECT_NEAR(quads[i].cy, expected[i].cy, 1e-5f);
        // A half width of 64/1280 = 0.05 times 2 and 640 is 64 pixels again.
        EXPECT_NEAR(quads[i].hw * 2 * 640, expected[i].widthPixels, 1e-3f);
        EXPECT_NEAR(quads[i].hh * 2 * 360, expected[i].heightPixels, 1e-3f);
        EXPECT_EQ(quads[i].color, expected[i].color);
    }
    // Blending added for the quads, then off again with depth and culling back.
    const auto at = [&played](const std::string& line) {
        return std::find(played.begin(), played.end(), line);
    };
    // The first draw call of the frame; the text is compared as a prefix because more may follow
    // the vertex stride of 24.
    const auto fan = std::find_if(played.begin(), played.end(), [](const std::string& l) {
        return l.rfind("DrawPrimitiveUP TRIANGLEFAN 2 24", 0) == 0;
    });
    ASSERT_NE(fan, played.end());
    // A line that is missing gives end(), which is not before the fan, so the check fails for an
    // absent state as well as for a late one.
    EXPECT_LT(at("SetRenderState CULLMODE 1"), fan);
    EXPECT_LT(at("SetRenderState ZENABLE 0"), fan);
    EXPECT_EQ(played.back().rfind("DrawPrimitiveUP", 0) == 0, false) << "states restored after";
}

TEST_F(LensFlareDrawTest, NothingIsDrawnBehindOffScreenAtLowQualityOrSwitchedOff) {
    // Position 1 puts the quad at the screen centre wherever the source is, so a missing quad
    // comes from the source being rejected and not from the quad itself leaving the screen.
    flare_->SetElement(0, {0, 0, 1.0f, 1.0f, 1.0f});
    struct Case {
        const char* name;
        float x, y, z;
        bool low;
        int32_t enabled;
        size_t quads;
    };
    // The first row is the control that does draw; the others change one condition of it. The
    // source behind the camera lies on its axis, so a plain division by w would place it at the
    // screen centre.
    const Case cases[] = {
        {"in view", 1.0f, 0.0f, 0.0f, false, 1, 1},
        {"behind the camera", 0.0f, 0.0f, -20.0f, false, 1, 0},
        {"off the screen", 100.0f, 0.0f, 0.0f, false, 1, 0},
        {"the low stage quality", 1.0f, 0.0f, 0.0f, true, 1, 0},
        {"switched off", 1.0f, 0.0f, 0.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quality and switch are set anew for each case, since the flare and the source carry over
        // from the one before.
        SetStageQualitySource(c.low ? &LowQuality : nullptr);
        flare_->SetEnabled(c.enabled);
        Source(c.x, c.y, c.z);
        std::vector<std::string> played;
        EXPECT_EQ(DrawFrame(&played).size(), c.quads);
        // The played calls are checked as well as the recorded quads, so a draw that reached the
        // device some other way would be noticed.
        const bool anyDraw = std::any_of(played.begin(), played.end(), [](const std::string& l) {
            return l.rfind("DrawPrimitiveUP", 0) == 0;
        });
        EXPECT_EQ(anyDraw, c.quads != 0);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

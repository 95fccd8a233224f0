// Label frames, the knife holder, the projection through a camera and the screen placement.
#include "battle/hud/cursor/cursor_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/em_math.h"
#include "render/core/em_camera.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite/sprite_test_support.h"
#include "ui/sprite/sprite_transform.h"

namespace Prelk::Game::Battle::Hud::Cursor {
namespace {

TEST(CursorLabelTest, FramesFromBothPlayersKinds) {
    struct Case {
        int32_t kinds[2];
        int32_t frames[2];
    } cases[] = {
        {{0, 2}, {4, 2}},                    // at the controls against the computer
        {{2, 0}, {2, 4}}, {{0, 0}, {0, 1}},  // two players at the controls: their own numbers
        {{0, 3}, {0, 1}},                    // kind 3 counts as 0
        {{2, 2}, {0, 1}}, {{1, 2}, {3, 2}}, {{3, 1}, {4, 3}}, {{7, 0}, {5, 4}}, {{-1, 2}, {5, 2}},
    };
    for (const Case& c : cases)
        for (int32_t p = 0; p < 2; ++p)
            EXPECT_EQ(GetLabelFrame(c.kinds[p], c.kinds[1 - p], p), c.frames[p])
                << c.kinds[0] << " " << c.kinds[1] << " player " << p;
    EXPECT_TRUE(IsKnifeFighter(28));
    EXPECT_FALSE(IsKnifeFighter(27));
    EXPECT_FALSE(IsKnifeFighter(-1));
}

TEST(CursorProjectionTest, PointsThroughTheCameraAndBehindIt) {
    Eva::EmCamera camera;
    camera.SetEye({0.0f, 1.0f, -5.0f, 1.0f});
    camera.SetTarget({0.0f, 1.0f, 0.0f, 1.0f});
    camera.SetAspect(16.0f / 9.0f);
    ASSERT_NE(camera.GetDirty(), 0u);

    // The target falls on the screen's centre, its distance in w; the camera was brought up to
    // date on the way.
    const float target[3] = {0.0f, 1.0f, 0.0f};
    const Projected centre = Project(&camera, target);
    EXPECT_EQ(camera.GetDirty(), 0u);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.w, 5.0f, 1e-5f);
    EXPECT_TRUE(IsPlaceable(centre));

    // Against the matrices the camera holds: (x, y, z, 1) x view x projection over w.
    const float point[3] = {1.5f, 2.0f, 3.0f};
    Eva::EmMatrix m;
    Eva::EmMatrixMultiply(m, camera.GetView(), camera.GetProjection());
    const Eva::EmVector4 clip = EmVector4Transform({1.5f, 2.0f, 3.0f, 1.0f}, m);
    const Projected p = Project(&camera, point);
    EXPECT_FLOAT_EQ(p.x, clip.x / clip.w);
    EXPECT_FLOAT_EQ(p.y, clip.y / clip.w);
    EXPECT_FLOAT_EQ(p.z, clip.z / clip.w);
    EXPECT_FLOAT_EQ(p.w, clip.w);
    EXPECT_GT(p.x, 0.0f);  // right of the centre, and above it
    EXPECT_GT(p.y, 0.0f);

    // Behind the camera the division mirrors the point; on the camera's plane it has no result.
    const float behind[3] = {1.5f, 2.0f, -8.0f};
    const float onPlane[3] = {1.0f, 1.0f, -5.0f};
    EXPECT_LT(Project(&camera, behind).w, 0.0f);
    EXPECT_FALSE(IsPlaceable(Project(&camera, behind)));
    EXPECT_FALSE(IsPlaceable(Project(&camera, onPlane)));
    // No camera and no finite coordinates are not placed either.
    EXPECT_FALSE(IsPlaceable(Project(nullptr, target)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[3] = {nan, 0.0f, 0.0f};
    const float far[3] = {inf, 1.0f, 0.0f};
    EXPECT_FALSE(IsPlaceable(Project(&camera, bad)));
    EXPECT_FALSE(IsPlaceable(Project(&camera, far)));
}

class CursorScreenTest : public Eva::Testing::SpriteTest {};

TEST_F(CursorScreenTest, NormalisedCoordinatesLandOnTheVirtualScreen) {
    struct Case {
        float x, y;
        float px, py;
    } cases[] = {
        {0.0f, 0.0f, 640.0f, 360.0f},
        {-1.0f, 1.0f, 0.0f, 0.0f},
        {1.0f, -1.0f, 1280.0f, 720.0f},
        {0.5f, 0.5f, 960.0f, 180.0f},
    };
    for (const Case& c : cases) {
        Eva::EmSpriteTransform t;
        t.x = 99.0f;  // nothing of an earlier placement remains
        t.scaleX = 3.0f;
        PlaceOnScreen(c.x, c.y, &t);
        EXPECT_FLOAT_EQ(t.x, c.px) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(t.y, c.py) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(t.scaleX, 1.0f);
    }
    // The visible region's top moves every cursor down with it.
    const Eva::EmSpriteRegion region{0.0f, 40.0f, 1280.0f, 680.0f};
    Renderer()->SetVisibleRegion(&region);
    Eva::EmSpriteTransform t;
    PlaceOnScreen(0.0f, 0.0f, &t);
    EXPECT_FLOAT_EQ(t.y, 400.0f);
    Renderer()->SetVisibleRegion(nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cursor

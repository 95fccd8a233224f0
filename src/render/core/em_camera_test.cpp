// The engine camera: 16-bit angle units, the view and projection, animation keys and blending.
#include "render/core/em_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Prelk::Eva {
namespace {

constexpr float kDegrees = 0.017453292f;

TEST(EmAngleUnits, RoundHalvesAwayFromZeroAndKeepSixteenBits) {
    const struct {
        float radians;
        int32_t units;
    } cases[] = {
        {0.0f, 0},
        {0.5f / kEmRadiansToUnits, 1},        // +0.5 unit rounds up
        {-1.5f / kEmRadiansToUnits, 0xFFFE},  // -1.5 units round to -2
        {0.49f / kEmRadiansToUnits, 0},
        {40.0f * kDegrees, 7282},
        {-30.0f * kDegrees, 65536 - 5461},
        {2.0f * 3.14159265f, 0},  // a full turn wraps
    };
    for (const auto& c : cases) EXPECT_EQ(EmAngleToUnits(c.radians), c.units) << c.radians;
    EXPECT_EQ(EmAngleUnitsDifference(65000, 100), 636);   // forwards across zero
    EXPECT_EQ(EmAngleUnitsDifference(100, 65000), -636);  // backwards across zero
    EXPECT_EQ(EmAngleUnitsDifference(0, 32768), 32768);   // a half turn goes forwards
    EXPECT_NEAR(EmUnitsToAngle(16384), 1.5707964f, 1e-5f);
}

TEST(EmCamera, SettersMarkWhatMustBeRebuilt) {
    EmCamera camera;
    EXPECT_EQ(camera.GetDirty(), 0u);
    camera.SetRoll(0.1f);
    EXPECT_EQ(camera.GetDirty(), kEmCameraDirtyView);
    camera.SetAspect(1.0f);
    EXPECT_EQ(camera.GetDirty(), kEmCameraDirtyView | kEmCameraDirtyProjection);
    camera.RebuildIfDirty();
    EXPECT_EQ(camera.GetDirty(), 0u);
}

TEST(EmCamera, ProjectionAndRolledView) {
    EmCamera camera;
    camera.SetFov(90.0f * kDegrees);
    camera.SetAspect(2.0f);
    camera.SetClipPlanes(1.0f, 11.0f);
    camera.SetEye(EmVector4{0.0f, 0.0f, -3.0f, 1.0f});
    camera.SetTarget(EmVector4{0.0f, 0.0f, 0.0f, 1.0f});
    camera.SetRoll(90.0f * kDegrees);
    camera.RebuildIfDirty();
    const EmMatrix& p = camera.GetProjection();
    EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[2][2], 1.1f, 1e-6f);
    EXPECT_NEAR(p.m[3][2], -1.1f, 1e-6f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    // A point straight up from the target appears on the view's x axis after a quarter roll.
    const EmVector4 up = EmVector4Transform(EmVector4{0.0f, 1.0f, 0.0f, 1.0f}, camera.GetView());
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-6f);
    EXPECT_NEAR(up.y, 0.0f, 1e-6f);
    EXPECT_NEAR(up.z, 3.0f, 1e-6f);
}

TEST(EmCamera, KeysSetOnlyWhatTheirFlagsName) {
    EmCamera camera;
    EmCameraKey key;
    key.flags = 0x10000;  // either half of a flag counts
    key.eye = EmVector4{1.0f, 2.0f, 3.0f, 1.0f};
    key.target = EmVector4{9.0f, 9.0f, 9.0f, 1.0f};
    key.rollDegrees = 90.0f;
    camera.ApplyKey(key);
    EXPECT_EQ(camera.GetEye().y, 2.0f);
    EXPECT_EQ(camera.GetTarget().x, 0.0f);
    EXPECT_EQ(camera.GetRoll(), 0.0f);
    key.flags = kEmCameraKeyRollFov;
    key.fovDegrees = 30.0f;
    camera.ApplyKey(key);
    EXPECT_NEAR(camera.GetRoll(), 90.0f * kDegrees, 1e-6f);
    EXPECT_NEAR(camera.GetFov(), 30.0f * kDegrees, 1e-6f);
}

TEST(EmCamera, BlendingTakesTheShortWayAndKeepsTheViewLength) {
    EmCamera from, to, blend;
    from.SetRoll(350.0f * kDegrees);
    to.SetRoll(10.0f * kDegrees);
    from.SetFov(40.0f * kDegrees);
    to.SetFov(60.0f * kDegrees);
    from.SetEye(EmVector4{0.0f, 0.0f, -2.0f, 1.0f});
    from.SetTarget(EmVector4{0.0f, 0.0f, 0.0f, 1.0f});  // view +z, length 2
    to.SetEye(EmVector4{2.0f, 0.0f, 2.0f, 1.0f});
    to.SetTarget(EmVector4{2.0f, 0.0f, 0.0f, 1.0f});  // view -z, length 2
    blend.Interpolate(from, to, 0.5f);
    EXPECT_EQ(EmAngleToUnits(blend.GetRoll()), 0);  // through 0, not 180 degrees
    EXPECT_NEAR(blend.GetFov(), 50.0f * kDegrees, 1e-3f);
    EXPECT_NEAR(blend.GetEye().x, 1.0f, 1e-6f);
    // Opposite viewing vectors of equal length cancel: the view looks straight down.
    EXPECT_NEAR(blend.GetTarget().x - blend.GetEye().x, 0.0f, 1e-6f);
    EXPECT_NEAR(blend.GetTarget().y - blend.GetEye().y, -2.0f, 1e-6f);
    EXPECT_NE(blend.GetDirty() & kEmCameraDirtyProjection, 0u);
    // The ends copy.
    blend.Interpolate(from, to, 1.5f);
    EXPECT_EQ(blend.GetEye().x, 2.0f);
    blend.BlendTo(from, 0.0f);
    EXPECT_EQ(blend.GetEye().x, 2.0f);  // blending towards another camera by 0 keeps this one
}

}  // namespace
}  // namespace Prelk::Eva

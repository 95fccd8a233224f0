// The engine camera: 16-bit angle units, the view and projection, animation keys and blending.
#include "render/core/em_camera.h"

#include "render/core/em_render_system.h"
#include "render/core/em_view_culling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(EmCamera, CameraNodesSetOnlyWhatTheirFlagsName) {
    EmCamera camera;
    EmAnimationNode node{&kEmCameraNodeDefinition, {}};
    node.current.flags = 0x10000;  // either half of a flag counts
    node.current.eye = EmVector4{1.0f, 2.0f, 3.0f, 1.0f};
    node.current.target = EmVector4{9.0f, 9.0f, 9.0f, 1.0f};
    node.current.rollDegrees = 90.0f;
    EXPECT_EQ(camera.LoadFromNode(node), 1);
    EXPECT_EQ(camera.GetEye().y, 2.0f);
    EXPECT_EQ(camera.GetTarget().x, 0.0f);
    EXPECT_EQ(camera.GetRoll(), 0.0f);
    EXPECT_EQ(camera.GetDirty(), kEmCameraDirtyView);
    node.current.flags = kEmCameraKeyRollFov;
    node.current.fovDegrees = 30.0f;
    EXPECT_EQ(camera.LoadFromNode(node), 1);
    EXPECT_NEAR(camera.GetRoll(), 90.0f * kDegrees, 1e-6f);
    EXPECT_NEAR(camera.GetFov(), 30.0f * kDegrees, 1e-6f);
    EXPECT_EQ(camera.GetDirty(), 7u);
}

// A part of a node whose values are no numbers is left as it was; the others are taken.
TEST(EmCamera, APartThatIsNoNumberIsNotTaken) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EmCamera camera;
    EmAnimationNode node{&kEmCameraNodeDefinition, {}};
    node.current.flags = kEmCameraKeyEye | kEmCameraKeyTarget | kEmCameraKeyRollFov;
    node.current.eye = EmVector4{1.0f, nan, 3.0f, 1.0f};
    node.current.target = EmVector4{4.0f, 5.0f, 6.0f, 1.0f};
    node.current.rollDegrees = 10.0f;
    node.current.fovDegrees = inf;
    EXPECT_EQ(camera.LoadFromNode(node), 1);
    EXPECT_EQ(camera.GetEye().z, -3.0f) << "the eye stays";
    EXPECT_EQ(camera.GetTarget().y, 5.0f);
    EXPECT_EQ(camera.GetRoll(), 0.0f) << "roll and field of view go together";
    EXPECT_NEAR(camera.GetFov(), 0.7853982f, 1e-7f);
}

TEST(EmCamera, NodesOfOtherKindsOrWithoutDefinitionChangeNothing) {
    const EmAnimationNodeDefinition light{kEmNodeKindLight};
    for (const EmAnimationNodeDefinition* definition :
         {static_cast<const EmAnimationNodeDefinition*>(nullptr), &light}) {
        EmCamera camera;
        EmAnimationNode node{definition, {}};
        node.current.flags = kEmCameraKeyEye | kEmCameraKeyRollFov;
        node.current.eye = EmVector4{5.0f, 5.0f, 5.0f, 1.0f};
        node.current.fovDegrees = 10.0f;
        EXPECT_EQ(camera.LoadFromNode(node), 0);
        EXPECT_EQ(camera.GetEye().z, -3.0f);
        EXPECT_NEAR(camera.GetFov(), 0.7853982f, 1e-7f);
        EXPECT_EQ(camera.GetDirty(), 0u);
    }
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

TEST(EmFrustum, SidesAreUnitNormalsAndAProjectionGivesItsPerspectiveBack) {
    EmFrustum frustum;
    frustum.Set(2.0f * 0.7853982f, 1.0f, 1.0f, 100.0f);  // a right angle, square
    EXPECT_NEAR(frustum.nearHeight, 2.0f, 1e-5f);
    EXPECT_NEAR(frustum.nearWidth, 2.0f, 1e-5f);
    EXPECT_NEAR(frustum.sideXNear, 0.70710677f, 1e-6f);
    EXPECT_NEAR(frustum.sideXHalf, 0.70710677f, 1e-6f);
    EXPECT_NEAR(frustum.sideYNear * frustum.sideYNear + frustum.sideYHalf * frustum.sideYHalf,
                1.0f, 1e-6f);

    const EmCamera camera;  // pi/4, 16:9, 0.1 to 1000
    EmFrustum fromProjection;
    fromProjection.SetFromProjection(camera.GetProjection());
    EXPECT_NEAR(fromProjection.nearPlane, 0.1f, 1e-6f);
    EXPECT_NEAR(fromProjection.farPlane, 1000.0f, 0.5f);
    EXPECT_NEAR(fromProjection.fov, 0.7853982f, 1e-6f);
    EXPECT_NEAR(fromProjection.aspect, 1.7777778f, 1e-5f);
    EXPECT_NEAR(fromProjection.nearWidth, camera.GetFrustum().nearWidth, 1e-6f);
}

TEST(EmFrustum, SpheresAreInsideCrossingOrOutside) {
    EmFrustum frustum;
    frustum.Set(2.0f * 0.7853982f, 1.0f, 1.0f, 100.0f);
    EmMatrix identity;
    identity.SetIdentity();
    const struct {
        const char* what;
        float x, y, z, radius;
        int32_t result;
    } cases[] = {
        {"on the axis at near, radius 1", 0, 0, 1, 1, kEmSphereIntersecting},
        {"wholly behind near, however wide", 1000, 0, -5, 2, kEmSphereOutside},
        {"well inside", 0, 0, 50, 1, kEmSphereInside},
        {"beyond far", 0, 0, 200, 1, kEmSphereOutside},
        {"crossing far", 0, 0, 99.5f, 1, kEmSphereIntersecting},
        {"wholly left", -60, 0, 10, 1, kEmSphereOutside},
        {"crossing the top", 0, 10.2f, 10, 1, kEmSphereIntersecting},
    };
    for (const auto& c : cases) {
        EmBoundingSphere sphere{c.x, c.y, c.z, c.radius, c.radius * c.radius, 2.0f * c.radius};
        EXPECT_EQ(EmFrustumTestSphere(nullptr, identity, identity, frustum, sphere), c.result)
            << c.what;
    }
    // The centre goes through world, then view.
    EmMatrix world = identity, view = identity;
    world.m[3][2] = 5.0f;
    view.m[3][0] = 1.0f;
    EmVector4 centre;
    const EmBoundingSphere sphere{0, 0, 0, 1, 1, 2};
    EXPECT_EQ(EmFrustumTestSphere(&centre, world, view, frustum, sphere), kEmSphereInside);
    EXPECT_EQ(centre.x, 1.0f);
    EXPECT_EQ(centre.z, 5.0f);
}

// A view culls only once a camera's frustum has been copied into it.
TEST(EmViewCulling, TheCameraFrustumDecidesOnceCopied) {
    EmRenderView view;
    view.viewFlags &= ~kEmViewFrustumValid;
    EmMatrix identity;
    identity.SetIdentity();
    const EmBoundingSphere centre{0, 0, 0, 0.5f, 0.25f, 1.0f};
    const EmBoundingSphere aside{100, 0, 0, 1, 1, 2};
    EXPECT_EQ(EmViewTestSphere(&view, identity, aside), kEmSphereInside);
    const EmCamera camera;  // from (0, 0, -3) towards the origin
    EmSetViewCulling(&view, camera.GetView(), camera.GetProjection());
    EXPECT_NE(view.viewFlags & kEmViewFrustumValid, 0u);
    EXPECT_EQ(EmViewTestSphere(&view, identity, centre), kEmSphereInside);
    EXPECT_EQ(EmViewTestSphere(&view, identity, aside), kEmSphereOutside);
    EmMatrix moved = identity;
    moved.m[3][0] = 100.0f;  // the world matrix carries the centre out of view too
    EXPECT_EQ(EmViewTestSphere(&view, moved, centre), kEmSphereOutside);

    // The side planes kept with the frustum are not used once a field has been written since:
    // a far plane pulled in front of the sphere culls it, and a copy keeps the planes too.
    ASSERT_NE(view.GetCullingFrustum(), nullptr);
    view.frustum.farPlane = 1.0f;
    EXPECT_EQ(view.GetCullingFrustum(), nullptr);
    EXPECT_EQ(EmViewTestSphere(&view, identity, centre), kEmSphereOutside);
    EmSetViewCulling(&view, camera.GetView(), camera.GetProjection());
    EmRenderView copy;
    copy.CopyFrom(view);
    ASSERT_NE(copy.GetCullingFrustum(), nullptr);
    EXPECT_EQ(copy.GetCullingFrustum()->sideXHalf, view.GetCullingFrustum()->sideXHalf);
    EXPECT_EQ(EmViewTestSphere(&copy, identity, centre), kEmSphereInside);
}

}  // namespace
}  // namespace Prelk::Eva

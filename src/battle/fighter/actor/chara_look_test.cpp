// The look-at: the vector helpers, the sliding windows, the targets and weights, and the neck,
// head and eye turns on a small hand-made skeleton.
#include "battle/fighter/actor/chara_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/fighter/actor/chara_body_test_support.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr float kPi = 3.14159265f;

// ---- Helpers ----

TEST(CharaLookHelperTest, EulerQuaternionRoundTripsAndTheArcTurnsOneVectorOntoTheOther) {
    struct Case {
        float x, y, z;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},    {0.3f, 0.0f, 0.0f},  {0.0f, -0.7f, 0.0f},
        {0.0f, 0.0f, 1.2f},    {0.4f, -0.5f, 0.6f}, {-1.0f, 0.2f, -2.5f},  // large z, both signs
        {0.7f, 1.5707f, 0.0f},  // near y = 90 degrees x stays exact
    };
    for (const Case& c : cases) {
        const float euler[3] = {c.x, c.y, c.z};
        float q[4];
        EulerToQuaternion(euler, q);
        float back[3];
        QuaternionToEuler(q, back);
        EXPECT_NEAR(back[0], c.x, 2e-3f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(back[1], c.y, 2e-3f) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(back[2], c.z, 2e-3f) << c.x << " " << c.y << " " << c.z;
    }
    // A zero quaternion counts as no rotation; a scaled one as its unit rotation.
    const float zero[4] = {};
    float angles[3] = {9.0f, 9.0f, 9.0f};
    QuaternionToEuler(zero, angles);
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_EQ(angles[2], 0.0f);
    const float doubled[4] = {0.0f, 0.0f, 2.0f * std::sin(0.25f), 2.0f * std::cos(0.25f)};
    QuaternionToEuler(doubled, angles);
    EXPECT_NEAR(angles[2], 0.5f, 1e-5f);

    // The arc from -z to +y is a quarter turn about x; from -z to +x a quarter turn about -y.
    const float forward[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    const float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    const float side[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float arc[4];
    ShortestArc(forward, up, arc);
    QuaternionToEuler(arc, angles);
    EXPECT_NEAR(angles[0], kPi / 2, 1e-5f);
    EXPECT_NEAR(angles[1], 0.0f, 1e-6f);
    ShortestArc(forward, side, arc);
    QuaternionToEuler(arc, angles);
    EXPECT_NEAR(angles[1], -kPi / 2, 1e-3f);

    const float a[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    const float b[4] = {4.0f, 6.0f, 3.0f, 7.0f};  // w takes no part
    EXPECT_FLOAT_EQ(Distance3(a, b), 5.0f);
}

TEST(CharaLookHelperTest, LimitWindowsSlideToTheAngleKeepingTheirWidth) {
    struct Case {
        float angle, minimum, maximum;  // window before: [-0.1, 0.3]
    };
    const Case cases[] = {
        {0.0f, -0.1f, 0.3f},    // inside: unchanged
        {-0.1f, -0.1f, 0.3f},   // on an edge: unchanged
        {0.3f, -0.1f, 0.3f},    //
        {-0.5f, -0.5f, -0.1f},  // below: starts at the angle
        {0.9f, 0.5f, 0.9f},     // above: ends at the angle
    };
    for (const Case& c : cases) {
        float minimum[3] = {-0.1f, -0.1f, -0.1f};
        float maximum[3] = {0.3f, 0.3f, 0.3f};
        const float angle[3] = {c.angle, 0.0f, c.angle};
        SlideLimitWindow(minimum, maximum, angle);
        EXPECT_NEAR(minimum[0], c.minimum, 1e-6f) << c.angle;
        EXPECT_NEAR(maximum[0], c.maximum, 1e-6f) << c.angle;
        EXPECT_NEAR(minimum[2], c.minimum, 1e-6f) << c.angle;
        EXPECT_FLOAT_EQ(minimum[1], -0.1f);  // the component inside stays
        EXPECT_FLOAT_EQ(maximum[1], 0.3f);
    }
}

// ---- Targets and weights ----

LookFields MakeLook() {
    LookFields look{};
    const float parts[4][4] = {
        {1.0f, 1.0f, 0.2f, 1.0f},   // stomach
        {1.0f, 1.3f, 0.2f, 1.0f},   // chest
        {1.0f, 1.6f, 0.2f, 1.0f},   // head
        {1.0f, 1.45f, 0.2f, 1.0f},  // neck
    };
    std::memcpy(look.targetParts, parts, sizeof parts);
    look.hasTargetParts = 1;
    const float head[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const float eye[4] = {0.0f, 1.2f, 0.0f, 1.0f};
    std::memcpy(look.headLookTarget, head, sizeof head);
    std::memcpy(look.eyeLookTarget, eye, sizeof eye);
    look.headLookWeight = 0.5f;
    look.eyeLookWeight = 0.5f;
    return look;
}

TEST(CharaLookTargetTest, SelectionBitsJumpOrFollowAndWeightsRampWithinZeroToOne) {
    struct Case {
        const char* name;
        int32_t selection;
        float t;
        int32_t charaId;
        float ownHeadX;
        float headY, eyeY, headWeight, eyeWeight;
    };
    // Opponent head at x 1, y 1.6; own head at x 0 gives d = 1 and an aim 0.24 below the part.
    const Case cases[] = {
        {"both jump", 0xF, 1.0f, 0, 0.0f, 1.36f, 1.6f, 1.0f, 1.0f},
        {"jumps without looking", 0xC, 1.0f, 0, 0.0f, 1.36f, 1.6f, 0.0f, 0.0f},
        {"follow a tenth", 0x3, 1.0f, 0, 0.0f, 1.036f, 1.24f, 0.525f, 0.525f},
        {"follow by the time step", 0x3, 2.0f, 0, 0.0f, 1.072f, 1.28f, 0.55f, 0.55f},
        {"not looking fades", 0x0, 2.0f, 0, 0.0f, 1.072f, 1.28f, 0.3f, 0.3f},
        {"fades to zero", 0x0, 10.0f, 0, 0.0f, 1.36f, 1.6f, 0.0f, 0.0f},
        {"ramps to one", 0x3, 40.0f, 0, 0.0f, 2.44f, 2.8f, 1.0f, 1.0f},
        {"head jumps alone", 0x5, 1.0f, 0, 0.0f, 1.036f, 1.24f, 1.0f, 0.4f},
        {"eyes jump alone", 0x8, 1.0f, 0, 0.0f, 1.036f, 1.24f, 0.4f, 0.0f},
        {"chest height", 0xF, 1.0f, 20, 0.0f, 1.06f, 1.6f, 1.0f, 1.0f},
        {"stomach height", 0xF, 1.0f, 27, 0.0f, 0.76f, 1.6f, 1.0f, 1.0f},
        {"neck height", 0xF, 1.0f, 30, 0.0f, 1.21f, 1.6f, 1.0f, 1.0f},
        {"near: d at least 0.5", 0xF, 1.0f, 0, 0.9f, 1.56f, 1.6f, 1.0f, 1.0f},
        {"far: d at most 1.5", 0xF, 1.0f, 0, -1.0f, 1.16f, 1.6f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        LookFields look = MakeLook();
        StepLookTargets(look, c.selection, c.t, c.charaId, c.ownHeadX);
        EXPECT_NEAR(look.headLookTarget[1], c.headY, 1e-5f) << c.name;
        EXPECT_NEAR(look.eyeLookTarget[1], c.eyeY, 1e-5f) << c.name;
        EXPECT_NEAR(look.headLookWeight, c.headWeight, 1e-6f) << c.name;
        EXPECT_NEAR(look.eyeLookWeight, c.eyeWeight, 1e-6f) << c.name;
        // x and z always come from the opponent's head at once.
        EXPECT_EQ(look.headLookTarget[0], 1.0f) << c.name;
        EXPECT_EQ(look.eyeLookTarget[2], 0.2f) << c.name;
        EXPECT_EQ(look.headLookTarget[3], 1.0f) << c.name;
    }
}

// ---- Turns ----

// Chest, neck, head, both eyes (at one point, so one target is the same to both), a scarf on
// the neck and two hair nodes under the head.
enum Node { kChest, kNeck, kHead, kLeftEye, kRightEye, kScarf, kHair, kHairTip, kNodeCount };

struct Rig {
    std::vector<LookNode> nodes;
    int32_t partNodes[kPartCount];
    LookAtLimits limits{};

    Rig() {
        const struct {
            int32_t parent;
            float x, y, z;
        } layout[kNodeCount] = {
            {-1, 0.0f, 1.3f, 0.0f},      {kChest, 0.0f, 1.45f, 0.0f}, {kNeck, 0.0f, 1.55f, 0.0f},
            {kHead, 0.0f, 1.6f, -0.08f}, {kHead, 0.0f, 1.6f, -0.08f}, {kNeck, 0.0f, 1.45f, 0.1f},
            {kHead, 0.0f, 1.7f, 0.1f},   {kHair, 0.0f, 1.6f, 0.15f},
        };
        nodes.resize(kNodeCount);
        for (int32_t n = 0; n < kNodeCount; ++n) {
            LookNode& node = nodes[n];
            node = LookNode{};
            node.world[0] = node.world[5] = node.world[10] = node.world[15] = 1.0f;
            node.world[12] = layout[n].x;
            node.world[13] = layout[n].y;
            node.world[14] = layout[n].z;
            node.rotation[3] = 1.0f;
            node.scale[0] = node.scale[1] = node.scale[2] = 1.0f;
            node.parent = layout[n].parent;
        }
        for (int32_t& p : partNodes) p = -1;
        partNodes[2] = kChest;
        partNodes[kPartNeck] = kNeck;
        partNodes[kPartHead] = kHead;
        partNodes[26] = kLeftEye;
        partNodes[27] = kRightEye;
        // The fighter's own windows (neck, head, left eye, right eye).
        const float windows[8][3] = {
            {-kPi / 32, -kPi / 3, -kPi / 18},  {kPi / 12, kPi / 3, kPi / 18},
            {-kPi / 72, -kPi / 3, -kPi / 18},  {7 * kPi / 24, kPi / 3, kPi / 18},
            {-5 * kPi / 36, -kPi / 4, 0},      {17 * kPi / 180, 5 * kPi / 36, 0},
            {-5 * kPi / 36, -5 * kPi / 36, 0}, {17 * kPi / 180, kPi / 4, 0}};
        for (int v = 0; v < 8; ++v) std::memcpy(limits.vectors[v], windows[v], sizeof windows[v]);
        limits.partNodes = partNodes;
    }
    LookModel Model() { return LookModel{nodes.data(), static_cast<int32_t>(nodes.size())}; }
    const float* World(int32_t n) const { return nodes[n].world; }
    // The turn of a node about x (its y axis tipped toward +z).
    float PitchOf(int32_t n) const { return std::atan2(World(n)[6], World(n)[5]); }
};

TEST(CharaLookHeadTest, NeckAndHeadShareTheLookWithinTheirWindowsAndReach) {
    const float phi = std::atan2(0.4f, 0.6f);
    const float steep = std::atan2(2.0f, 0.3f);
    struct Case {
        const char* name;
        float target[4];  // the head is at (0, 1.55, 0)
        float weight;
        float neck, head;  // pitch of the neck and of the head in the model
    };
    const Case cases[] = {
        {"within the windows", {0.0f, 1.95f, -0.6f, 1.0f}, 1.0f, 0.25f * phi, 0.875f * phi},
        {"sideways offset is dropped", {0.7f, 1.95f, -0.6f, 1.0f}, 1.0f, 0.25f * phi, 0.875f * phi},
        {"steep up: the neck clamps",
         {0.0f, 3.55f, -0.3f, 1.0f},
         1.0f,
         kPi / 12,
         kPi / 12 + 0.625f * steep},
        {"steep down: both clamp",
         {0.0f, -0.45f, -0.3f, 1.0f},
         1.0f,
         -kPi / 32,
         -kPi / 32 - kPi / 72},
        {"half reach at 0.45",
         {0.0f, 1.55f + 0.45f * std::sin(0.4f), -0.45f * std::cos(0.4f), 1},
         1.0f,
         0.1f,
         0.1f + 0.25f / 3.0f},
        {"weight halves the reach",
         {0.0f, 1.95f, -0.6f, 1.0f},
         0.5f,
         0.25f * phi,
         0.25f * phi + 0.625f * phi / 3.0f},
        {"straight behind", {0.0f, 1.55f, 1.0f, 1.0f}, 1.0f, 0.0f, 0.0f},
        {"closer than 0.25", {0.0f, 1.65f, -0.1f, 1.0f}, 1.0f, 0.0f, 0.0f},
        {"weight 0", {0.0f, 1.95f, -0.6f, 1.0f}, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Rig rig;
        LookModel model = rig.Model();
        LookAtHead(model, rig.limits, c.target, c.weight);
        EXPECT_NEAR(rig.PitchOf(kNeck), c.neck, 2e-4f) << c.name;
        EXPECT_NEAR(rig.PitchOf(kHead), c.head, 2e-4f) << c.name;
        // The neck stays put; the head rides on the neck's turned y axis at its distance.
        EXPECT_NEAR(rig.World(kNeck)[13], 1.45f, 1e-6f) << c.name;
        EXPECT_NEAR(rig.World(kHead)[13] - 1.45f, 0.1f * std::cos(c.neck), 1e-5f) << c.name;
        EXPECT_NEAR(rig.World(kHead)[14], 0.1f * std::sin(c.neck), 1e-5f) << c.name;
        EXPECT_NEAR(rig.World(kChest)[13], 1.3f, 0.0f) << c.name;  // the chest is not touched
    }
}

TEST(CharaLookHeadTest, TheWindowFollowsAnAnimatedNeckWhileTheLimitsKeepTheirValues) {
    struct Case {
        const char* name;
        float neckDegrees, headDegrees;
        float neck, head;  // pitch in the model after a look straight ahead
    };
    const float rad = kPi / 180;
    const Case cases[] = {
        {"inside", 5.0f, 10.0f, 5.0f * rad, 15.0f * rad},
        {"neck below its window", -20.0f, 0.0f, -20.0f * rad, -20.0f * rad},
        {"head above its window", 0.0f, 70.0f, 0.0f, 70.0f * rad},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.nodes[kNeck].localEuler[0] = c.neckDegrees;
        rig.nodes[kHead].localEuler[0] = c.headDegrees;
        LookAtLimits before = rig.limits;
        LookModel model = rig.Model();
        const float ahead[4] = {0.0f, 1.55f, -1.0f, 1.0f};
        LookAtHead(model, rig.limits, ahead, 1.0f);
        EXPECT_NEAR(rig.PitchOf(kNeck), c.neck, 2e-4f) << c.name;
        EXPECT_NEAR(rig.PitchOf(kHead), c.head, 2e-4f) << c.name;
        EXPECT_EQ(std::memcmp(before.vectors, rig.limits.vectors, sizeof before.vectors), 0);
    }
}

TEST(CharaLookHeadTest, NodesUnderTheNeckAndTheHeadFollowTheirTurns) {
    Rig rig;
    LookModel model = rig.Model();
    const float target[4] = {0.0f, 1.95f, -0.6f, 1.0f};
    LookAtHead(model, rig.limits, target, 1.0f);
    const float neck = rig.PitchOf(kNeck);
    const float head = rig.PitchOf(kHead);
    // The scarf hangs 0.1 behind the neck: its offset turns with the neck (row 2 of the neck).
    EXPECT_NEAR(rig.World(kScarf)[13], 1.45f - 0.1f * std::sin(neck), 1e-5f);
    EXPECT_NEAR(rig.World(kScarf)[14], 0.1f * std::cos(neck), 1e-5f);
    EXPECT_NEAR(rig.PitchOf(kScarf), neck, 1e-5f);
    // The hair and its tip keep their offsets in the head's frame and turn with the head.
    for (int32_t n : {kHair, kHairTip, kLeftEye}) EXPECT_NEAR(rig.PitchOf(n), head, 1e-5f) << n;
    const float* h = rig.World(kHead);
    const float* tip = rig.World(kHairTip);
    const float offset[3] = {0.0f, 0.05f, 0.15f};  // the tip's offset from the head before
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(tip[12 + c] - h[12 + c],
                    offset[0] * h[c] + offset[1] * h[4 + c] + offset[2] * h[8 + c], 1e-5f)
            << c;
    // A model without the head parts is left alone.
    Rig bare;
    bare.partNodes[kPartHead] = -1;
    LookModel bareModel = bare.Model();
    LookAtHead(bareModel, bare.limits, target, 1.0f);
    EXPECT_EQ(bare.PitchOf(kNeck), 0.0f);
}

// Which nodes follow a turn does not depend on the node order: the same rig stored children
// first (data that breaks the parents-first rule) turns every node as the rig stored parents
// first.
TEST(CharaLookHeadTest, NodesStoredBeforeTheirParentsFollowTheSameTurns) {
    Rig rig;
    Rig reversed;
    const auto moved = [](int32_t n) { return n < 0 ? n : kNodeCount - 1 - n; };
    for (int32_t n = 0; n < kNodeCount; ++n) {
        reversed.nodes[moved(n)] = rig.nodes[n];
        reversed.nodes[moved(n)].parent = moved(rig.nodes[n].parent);
    }
    for (int32_t part = 0; part < kPartCount; ++part)
        reversed.partNodes[part] = moved(rig.partNodes[part]);
    const float target[4] = {0.0f, 1.95f, -0.6f, 1.0f};
    LookModel model = rig.Model();
    LookModel reversedModel = reversed.Model();
    LookAtHead(model, rig.limits, target, 1.0f);
    LookAtHead(reversedModel, reversed.limits, target, 1.0f);
    for (int32_t n = 0; n < kNodeCount; ++n)
        for (int c = 0; c < 16; ++c)
            EXPECT_NEAR(reversed.World(moved(n))[c], rig.World(n)[c], 1e-6f) << n << " " << c;
    EXPECT_NE(rig.PitchOf(kHairTip), 0.0f) << "the turn reached the hair";
}

TEST(CharaLookEyeTest, EyesTurnTowardTheTargetWithinTheirOwnWindowsWithoutSliding) {
    struct Case {
        const char* name;
        float dx, dy;  // target offset from the eyes at (0, 1.6, -0.08), 0.6 ahead
        float weight;
        float leftPitch, rightPitch;
        float leftYaw, rightYaw;  // turn about y (negative looks toward +x)
    };
    const float up = std::atan2(0.1f, 0.6f);
    const float side = -std::atan2(0.3f, 0.6f);
    const Case cases[] = {
        {"slightly up", 0.0f, 0.1f, 1.0f, up, up, 0.0f, 0.0f},
        {"far up: clamped", 0.0f, 0.4f, 1.0f, 17 * kPi / 180, 17 * kPi / 180, 0.0f, 0.0f},
        {"half weight", 0.0f, 0.4f, 0.5f, 17 * kPi / 360, 17 * kPi / 360, 0.0f, 0.0f},
        {"sideways: the right eye's window is narrower", 0.3f, 0.0f, 1.0f, 0.0f, 0.0f, side,
         -5 * kPi / 36},
        {"weight 0", 0.3f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Rig rig;
        LookModel model = rig.Model();
        const float target[4] = {c.dx, 1.6f + c.dy, -0.68f, 1.0f};
        LookAtEyes(model, rig.limits, target, c.weight);
        for (int32_t side = 0; side < 2; ++side) {
            const float* m = rig.World(side == 0 ? kLeftEye : kRightEye);
            const float pitch = side == 0 ? c.leftPitch : c.rightPitch;
            const float yaw = side == 0 ? c.leftYaw : c.rightYaw;
            EXPECT_NEAR(std::atan2(m[6], m[5]), pitch, 2e-4f) << c.name << side;
            EXPECT_NEAR(std::atan2(-m[2], m[0]), yaw, 2e-4f) << c.name << side;
        }
        // The eyes stay where they are.
        EXPECT_NEAR(rig.World(kLeftEye)[13], 1.6f, 1e-6f);
        EXPECT_NEAR(rig.World(kRightEye)[14], -0.08f, 1e-6f);
    }
}

// ---- The fighter's step ----

const char* const kLookScript = R"(
action 0 0 STAND
  length 60
  flags loop
  table animation
    0 60 index=0 first=0 end=60 loop
end
action 0 48 INTRO
  length 10
  table animation
    0 10 index=0 first=0 end=10
end
)";

using CharaLookActorTest = Testing::CharaBodyTest;

// Rows 0 to 2 of a node's pose matrix against the identity.
bool IsTurned(const float* m) {
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int k = 0; k < 12; ++k)
        if (std::fabs(m[k] - identity[k]) > 1e-6f) return true;
    return false;
}

TEST_F(CharaLookActorTest, TheLookAimsAtTheCopiedPartsAndFreezesWhileTheStopTimerRuns) {
    Start(kLookScript);
    ActorFields& own = Fx(0);
    A(0).GetEngine()->SetAction(0);  // the stand animation poses the model
    Action::UpdateAction(&A(0), kFixedOne);
    ASSERT_NE(own.currentBodyAnimator, nullptr);
    ActorFields& other = Fx(1);
    // The opponent stands ahead (toward -z in the model) with its head above the fighter's.
    const float parts[4][4] = {{1.0f, 2.0f, -1.0f, 1.0f},
                               {1.0f, 2.3f, -1.0f, 1.0f},
                               {1.0f, 2.6f, -1.0f, 1.0f},
                               {1.0f, 2.45f, -1.0f, 1.0f}};
    const int32_t ids[4] = {1, 2, 3, 24};
    for (int k = 0; k < 4; ++k) std::memcpy(other.partPositions[ids[k]], parts[k], sizeof parts[k]);
    own.partPositions[kPartHead][0] = 0.0f;
    A(0).CaptureLookTargets(&A(1));
    EXPECT_EQ(own.look.hasTargetParts, 1);
    EXPECT_EQ(std::memcmp(own.look.targetParts, parts, sizeof parts), 0);

    // The opponent's job rewrites its head after the copy: the look still aims at the copy.
    other.partPositions[kPartHead][1] = 9.0f;
    A(0).ApplyBodyPose();
    A(0).UpdateLookAt(kLookHead | kLookEyes | kLookHeadJump | kLookEyesJump);
    EXPECT_NEAR(own.look.headLookTarget[1], 2.6f - 0.6f * 0.4f, 1e-5f);
    EXPECT_EQ(own.look.eyeLookTarget[1], 2.6f);
    EXPECT_EQ(own.look.headLookWeight, 1.0f);
    EXPECT_EQ(own.look.eyeLookWeight, 1.0f);
    const Eva::EmRecordPose* pose = A(0).GetModelPose();
    const int32_t head = own.partNodeIndex[kPartHead];
    const int32_t neck = own.partNodeIndex[kPartNeck];
    ASSERT_GE(head, 0);
    ASSERT_GE(neck, 0);
    EXPECT_TRUE(IsTurned(pose->GetNodeMatrix(head)));
    float turned[16];
    std::memcpy(turned, pose->GetNodeMatrix(head), sizeof turned);

    // Hit stop: the targets and weights hold, the turn still applies to the new pose.
    A(0).StartStopTimer(5);
    const float moved[4] = {1.0f, 5.0f, -1.0f, 1.0f};
    std::memcpy(other.partPositions[kPartHead], moved, sizeof moved);
    A(0).CaptureLookTargets(&A(1));
    A(0).ApplyBodyPose();
    EXPECT_FALSE(IsTurned(pose->GetNodeMatrix(head)));
    A(0).UpdateLookAt(kLookHeadJump | kLookEyesJump);
    EXPECT_EQ(own.look.eyeLookTarget[1], 2.6f);
    EXPECT_EQ(own.look.headLookWeight, 1.0f);
    EXPECT_EQ(std::memcmp(pose->GetNodeMatrix(head), turned, sizeof turned), 0);

    // Without an opponent nothing happens at all.
    Action::ClearStopTimer(&A(0));
    A(0).CaptureLookTargets(nullptr);
    EXPECT_EQ(own.look.hasTargetParts, 0);
    A(0).ApplyBodyPose();
    A(0).UpdateLookAt(0);
    EXPECT_EQ(own.look.headLookWeight, 1.0f);
    EXPECT_FALSE(IsTurned(pose->GetNodeMatrix(head)));
    EXPECT_FALSE(IsTurned(pose->GetNodeMatrix(neck)));
}

TEST_F(CharaLookActorTest, TheBoneTweaksFollowTheLookOnThePose) {
    Start(kLookScript);
    A(0).GetEngine()->SetAction(0);
    Action::UpdateAction(&A(0), kFixedOne);
    ActorFields& f = Fx(0);
    const Eva::EmRecordPose* pose = A(0).GetModelPose();
    const int32_t left = f.partNodeIndex[20];
    const int32_t right = f.partNodeIndex[22];
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    struct Case {
        int32_t charaId;
        int32_t mirrored;
        bool rightTakesLeft;
    };
    for (const Case& c : {Case{9, 1, true}, Case{9, 0, false}, Case{0, 1, false}}) {
        f.charaId = c.charaId;
        f.mirrored = c.mirrored;
        A(0).ApplyBodyPose();
        A(0).CaptureLookTargets(nullptr);
        A(0).UpdateLookAt(0);
        const bool same =
            std::memcmp(pose->GetNodeMatrix(left), pose->GetNodeMatrix(right), 64) == 0;
        EXPECT_EQ(same, c.rightTakesLeft) << c.charaId << " " << c.mirrored;
    }
    // Fighter 25 shows its core node by fighting style.
    f.charaId = 25;
    f.coreNodeIndex = f.partNodeIndex[kPartHead];
    f.actionVariantSet = -1;
    A(0).UpdateLookAt(0);
    EXPECT_EQ(pose->GetVisibility(f.coreNodeIndex), -1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

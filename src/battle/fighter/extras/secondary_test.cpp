/*
 * Runs the secondary-motion simulation over small hand-made skeletons and compares positions,
 * velocities and bone writes with values worked out by hand. A typical case adds bones to a
 * FakeModel, turns a short source text into file bytes with Compile, builds a Secondary over both,
 * calls ResetToPose to put the particles at their bones, and then steps with Update. Place goes
 * round the stepping and sets a particle's state through a memento. Other cases patch compiled
 * bytes to see the file check refuse them, compare compiler messages, and let the sample costume's
 * braid hang from its real skeleton.
 */
#include "battle/fighter/extras/secondary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/fighter/extras/ex_force_compiler.h"
#include "battle/fighter/loading/fighter_files.h"
#include "battle/fighter/extras/secondary_compiler.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Secondary::Old {
namespace {

using Game::Chara::ForceElement;

// A synthetic skeleton: bones with parents, model-space matrices, a world matrix, a hold set,
// and a log of the bone writes.
class FakeModel : public Game::Chara::ISecondaryModel {
public:
    // The identity world makes model space and world space the same, so the coordinates given to
    // Add can be compared directly with particle positions.
    FakeModel() { EmMatrixIdentity(world); }
    // The position is in model space, not relative to the parent, and the returned index is what
    // the other methods take. Pass -1 as parent for a root.
    int32_t Add(const char* name, int32_t parent, float x, float y, float z) {
        Bone b;
        b.name = name;
        b.parent = parent;
        EmMatrixIdentity(b.matrix);
        b.matrix.m[3][0] = x;
        b.matrix.m[3][1] = y;
        b.matrix.m[3][2] = z;
        bones.push_back(b);
        return static_cast<int32_t>(bones.size() - 1);
    }
    // Changes the translation and leaves the axes alone. Children do not follow, because each bone
    // holds its own model-space matrix; a test that wants them moved must move them itself.
    void Move(int32_t bone, float x, float y, float z) {
        bones[bone].matrix.m[3][0] = x;
        bones[bone].matrix.m[3][1] = y;
        bones[bone].matrix.m[3][2] = z;
    }
    int32_t FindBone(const char* name) const override {
        for (std::size_t i = 0; i < bones.size(); ++i) {
            if (bones[i].name == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    int32_t GetParent(int32_t bone) const override { return bones[bone].parent; }
    int32_t GetFirstChild(int32_t bone) const override {
        for (std::size_t i = 0; i < bones.size(); ++i) {
            if (bones[i].parent == bone) return static_cast<int32_t>(i);
        }
        return -1;
    }
    // There is no range check here or in the other index methods, so a -1 from FindBone must not
    // be passed on.
    EmMatrix GetBoneWorldMatrix(int32_t bone) const override {
        EmMatrix m;
        return EmMatrixMultiply(m, bones[bone].matrix, world);
    }
    bool IsBoneHeld(int32_t bone) const override { return bones[bone].held; }
    // Counts calls made with flags 63 and ignores others, so a test on poseSteps checks the
    // argument as well as the number of calls.
    void UpdatePose(int32_t flags) override { poseSteps += flags == 63 ? 1 : 0; }
    EmMatrix GetInverseWorldMatrix() const override {
        EmMatrix m;
        EmMatrixInverse(m, world);
        return m;
    }
    // The counter tells a skipped write-back from one that stored the same matrix again.
    void SetBoneMatrix(int32_t bone, const EmMatrix& matrix) override {
        bones[bone].matrix = matrix;
        ++writes;
    }

    struct Bone {
        std::string name;
        int32_t parent = -1;
        EmMatrix matrix;
        bool held = false;
    };
    std::vector<Bone> bones;
    EmMatrix world;
    int32_t poseSteps = 0;
    int32_t writes = 0;
};

// Uses EXPECT because the ASSERT macros need a function that returns void. After a failure the
// test runs on with whatever bytes there are, and the error text is in the log.
std::vector<uint8_t> Compile(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Game::Chara::CompileSecondary(text, &bytes, &error)) << error;
    EXPECT_TRUE(Game::Chara::CheckSecondaryFile(bytes.data(), bytes.size(), &error)) << error;
    return bytes;
}

// Rewrites one particle's position and velocity through a memento, which also re-applies the
// joint constraints as every restore does.
void Place(Secondary& s, int32_t particle, EmVector4 position, EmVector4 velocity) {
    std::vector<uint8_t> memento(s.GetMementoSize());
    uint8_t* out = memento.data();
    s.SaveMemento(&out);
    ParticleSnapshot snapshot;
    // Particle snapshots stand at the front of the memento in particle order, so particle 1 starts
    // one sizeof(ParticleSnapshot) in. Copying the whole snapshot out and back keeps its other
    // fields, and memcpy needs no alignment of the byte buffer.
    std::memcpy(&snapshot, memento.data() + sizeof(ParticleSnapshot) * particle, sizeof(snapshot));
    snapshot.position = position;
    snapshot.velocity = velocity;
    std::memcpy(memento.data() + sizeof(ParticleSnapshot) * particle, &snapshot, sizeof(snapshot));
    const uint8_t* in = memento.data();
    s.RestoreMemento(&in);
    // A restore must move the read pointer over exactly the bytes GetMementoSize promised, or a
    // reader of data stored behind it would start at the wrong place.
    EXPECT_EQ(in, memento.data() + memento.size());
}

// The w component takes no part, so positions whose w differs still compare by their place in
// space.
float Distance(const EmVector4& a, const EmVector4& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

TEST(SecondaryTest, FreeParticleFallsUnderGravityAndStopsAtTheFloor) {
    FakeModel model;
    model.Add("tip", -1, 0, 5, 0);
    const auto bytes = Compile("part gravity 9.8 floor 4.9\nparticle tip stiffness 0\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    // Off at first so that the fall can be checked against the formula beyond the floor at 4.9.
    // The formula passes that height on the ninth step: 9.8 / 3600 * 45 is about 0.12 below 5.
    s.SetFloorClamp(false);
    s.ResetToPose();
    const float h = 1.0f / 60.0f;
    for (int n = 1; n <= 10; ++n) {
        s.Update(h);
        const Particle& p = s.GetParticles()[0];
        // With no stiffness or damping the acceleration is constant: v' = v - g h, x' = x + h v'.
        EXPECT_NEAR(p.velocity.y, -9.8f * h * n, 1e-5f);
        // The position moves with the velocity already updated in the same step, so the drops add
        // up as 1 + 2 + ... + n. After ten steps that is 9.8 / 3600 * 55, about 0.15, which leaves
        // y near 4.85.
        EXPECT_NEAR(p.position.y, 5.0f - 9.8f * h * h * n * (n + 1) / 2.0f, 1e-5f);
    }
    EXPECT_LT(s.GetParticles()[0].position.y, 4.9f);  // the clamp is off
    s.SetFloorClamp(true);
    // One more step with the clamp on has to lift the particle from below the floor to exactly
    // 4.9.
    s.Update(h);
    EXPECT_FLOAT_EQ(s.GetParticles()[0].position.y, 4.9f);
}

TEST(SecondaryTest, StiffParticleOscillatesAboutItsBone) {
    FakeModel model;
    const int32_t bone = model.Add("tip", -1, 0, 0, 0);
    const auto bytes = Compile("part floor -10\nparticle tip stiffness 100\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    s.ResetToPose();
    // The bone moves after the reset, so the particle starts at rest one unit below its target. It
    // should swing between 0 and 2 about y = 1, which is where the bounds below come from.
    model.Move(bone, 0, 1, 0);
    float low = 10.0f;
    float high = -10.0f;
    int crossings = 0;
    float last = 0.0f;
    // One period is 2 * pi / 10, about 0.628 s or 377 steps.
    for (int i = 0; i < 2 * 377; ++i) {  // two periods of omega = 10 at 600 steps a second
        s.Update(1.0f / 600.0f);
        const float y = s.GetParticles()[0].position.y;
        low = std::min(low, y);
        high = std::max(high, y);
        // A sign change of y - 1 between two samples is a crossing. An undamped swing passes the
        // middle twice a period, hence four in two periods.
        if ((last - 1.0f) * (y - 1.0f) < 0.0f) ++crossings;
        last = y;
    }
    EXPECT_LT(low, 0.05f);
    EXPECT_GT(high, 1.95f);
    EXPECT_LT(high, 2.2f);
    EXPECT_EQ(crossings, 4);
}

// Particle b is put at x = 2 with a rest length of 1, beyond the maximum in both cases. No Update
// is needed, because the restore inside Place applies the joint. In the second case the limit
// vector o is (0.5, 0, 0): o dot v is 1.5, and 1.5 * o takes 0.75 from the x velocity, leaving
// 2.25. The y velocity is at right angles to the joint and must stay 1.
TEST(SecondaryTest, StretchedDistanceJointSnapsBackAndLosesVelocityAlongTheLimit) {
    struct Case {
        const char* joint;
        float length;
        float velocityX;  // of (3, 1, 0) after the snap
    } cases[] = {
        {"distance r b stiffness 1 max 1 min 1", 1.0f, 0.0f},  // o is unit: all removed
        {"distance r b stiffness 1 max 0.5 min 0.25", 0.5f, 3.0f - 0.75f},  // |o|^2 = 1/4 of it
    };
    for (const Case& c : cases) {
        FakeModel model;
        const int32_t r = model.Add("r", -1, 0, 0, 0);
        model.Add("b", r, 1, 0, 0);
        const auto bytes =
            Compile(std::string("part\nroot r\nparticle r\nparticle b\n") + c.joint + "\n");
        Secondary s(bytes.data(), bytes.size(), &model);
        s.ResetToPose();
        Place(s, 1, EmVector4{2, 0, 0, 0}, EmVector4{3, 1, 0, 0});
        const Particle& b = s.GetParticles()[1];
        EXPECT_FLOAT_EQ(b.position.x, c.length) << c.joint;
        EXPECT_FLOAT_EQ(b.velocity.x, c.velocityX) << c.joint;
        EXPECT_FLOAT_EQ(b.velocity.y, 1.0f) << c.joint;
    }
}

// The particle starts inside a collider of radius 1, shallow at y = 0.95 or deep at y = 0.5, and
// one step must bring it out in either case. Of its velocity, -0.6 points into the collider and
// 0.3 runs along it. The capsule's end points are 0 - 1 = -1 on the body and 2 - 1 = 1 on the arm,
// so its axis runs along x and the particle meets its side.
TEST(SecondaryTest, CollidersPushParticlesOutAndRemoveTheNormalVelocity) {
    struct Case {
        const char* collider;
        float depth;
    } cases[] = {
        {"sphere body radius 1", 0.05f},
        {"sphere body radius 1", 0.5f},
        {"capsule body arm x1 -1 x2 -1 radius 1", 0.05f},
        {"capsule body arm x1 -1 x2 -1 radius 1", 0.5f},
    };
    for (const Case& c : cases) {
        FakeModel model;
        const int32_t body = model.Add("body", -1, 0, 0, 0);
        model.Add("arm", body, 2, 0, 0);
        model.Add("p", -1, 0, 1.0f - c.depth, 0);
        const auto bytes = Compile(std::string("part floor -10\nparticle p\n") + c.collider + "\n");
        Secondary s(bytes.data(), bytes.size(), &model);
        s.ResetToPose();
        Place(s, 0, EmVector4{0, 1.0f - c.depth, 0, 0}, EmVector4{0.3f, -0.6f, 0, 0});
        s.Update(1.0f / 60.0f);
        const Particle& p = s.GetParticles()[0];
        // The sphere's normal leaves its centre; the capsule's side normal leaves its axis.
        const bool capsule = c.collider[0] == 'c';
        // For the capsule this is the axis point level with the particle, as the nearest point
        // moves along with its x; for the sphere it stays at the origin.
        const EmVector4 centre{capsule ? p.position.x : 0.0f, 0, 0, 0};
        // The expected distance is slightly more than the radius: the particle ends just outside
        // the surface, not on it.
        EXPECT_NEAR(Distance(p.position, centre), 1.00001f, 2e-6f) << c.collider << " " << c.depth;
        // The velocity's share along the contact normal: the dot product with the offset from the
        // centre, divided by that offset's length.
        const float radial =
            ((p.position.x - centre.x) * p.velocity.x + p.position.y * p.velocity.y) /
            Distance(p.position, centre);
        EXPECT_NEAR(radial, 0.0f, 1e-6f) << c.collider;
        EXPECT_GT(p.velocity.x, 0.25f);  // the tangential part stays
    }
}

TEST(SecondaryTest, ExternalForcesReachTheirPartsButNotHandcuffs) {
    FakeModel model;
    model.Add("free", -1, 0, 0, 0);
    model.Add("SCD_00_02_RHandcuffs", -1, 0, 0, 1);
    model.Add("other", -1, 0, 0, 2);
    const auto bytes = Compile(
        "part floor -10\nparticle free\nparticle SCD_00_02_RHandcuffs\n"
        "part floor -10\nparticle other\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    ASSERT_EQ(s.GetPartCount(), 2);
    s.ResetToPose();
    // The braces zero the fields that are not set below, so the direction is (2, 0, 0) and its
    // length of 2 must not scale the force.
    ForceElement wind{};
    wind.mode = 0;
    wind.direction[0] = 2.0f;
    wind.strength = 6.0f;
    const auto xs = [&s] {
        return std::vector<float>{s.GetParticles()[0].position.x, s.GetParticles()[1].position.x,
                                  s.GetParticles()[2].position.x};
    };
    s.AddExternalForce(wind, 2);  // the part count itself: ignored
    s.Update(0.1f);
    EXPECT_EQ(xs(), (std::vector<float>{0, 0, 0}));

    // Part -1 addresses both parts at once, so the free particles of part 0 and part 1 have to
    // move alike.
    s.AddExternalForce(wind, -1);
    s.Update(0.1f);
    const auto moved = xs();
    EXPECT_NEAR(moved[0], 0.06f, 1e-6f);  // unit direction x 6: v = 0.6, x = 0.06
    EXPECT_EQ(moved[1], 0.0f);            // the handcuff particle ignores forces
    EXPECT_NEAR(moved[2], 0.06f, 1e-6f);

    // Forces last for one step and must be added again. This time the parts get different kinds:
    // the wind goes to part 0, the point force to part 1.
    s.AddExternalForce(wind, 0);
    ForceElement point{};
    point.mode = 1;
    point.point[0] = -1.0f;
    point.point[2] = 2.0f;
    point.strength = 6.0f;
    s.AddExternalForce(point, 1);
    s.Update(0.1f);
    // Both particles still carry about 0.6 from the step before, so a speed above that shows that
    // the new force arrived.
    EXPECT_GT(s.GetParticles()[0].velocity.x, 0.6f);
    EXPECT_GT(s.GetParticles()[2].velocity.x, 0.6f);  // pushed away from the point
    EXPECT_EQ(s.GetPart(0).forces.size(), 0u);        // lists are emptied each step
}

// With a step of zero there is no time for forces or velocity to act, so what moves the tip is the
// root's displacement. The root goes up by 1 and the tip goes from (1, 0, 0) to (1, 1, 0),
// although its animated bone now stands at (5, 5, 5).
TEST(SecondaryTest, ZeroStepFollowsTheRootAndStillWritesTheBones) {
    FakeModel model;
    const int32_t r = model.Add("r", -1, 0, 0, 0);
    const int32_t c = model.Add("c", r, 1, 0, 0);
    const auto bytes = Compile("part floor -10\nroot r\nparticle r\nparticle c\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    ASSERT_EQ(s.GetStructures()[0].particles.size(), 2u);
    s.ResetToPose();
    model.Move(r, 0, 1, 0);
    model.Move(c, 5, 5, 5);  // the simulation, not the animation, places the chain
    s.Update(0.0f);
    const Particle& tip = s.GetParticles()[1];
    EXPECT_FLOAT_EQ(tip.position.x, 1.0f);
    EXPECT_FLOAT_EQ(tip.position.y, 1.0f);
    EXPECT_EQ(model.writes, 2);
    EXPECT_EQ(model.poseSteps, 2);
    EXPECT_FLOAT_EQ(model.bones[c].matrix.m[3][1], 1.0f);
    // The root bone now points its x axis at the tip.
    EXPECT_NEAR(model.bones[r].matrix.m[0][0], 1.0f, 1e-6f);

    model.bones[c].held = true;  // a held second bone stops the write-back
    s.Update(0.0f);
    // Still two, the count from the first Update: the second one wrote neither bone, not even the
    // root that is not held.
    EXPECT_EQ(model.writes, 2);
}

// A reset must not leave a stale root orientation behind: the 45 degrees turned before the first
// step are taken as the starting point and the tip stays put. The turn from 45 to 90 degrees is
// then followed.
TEST(SecondaryTest, NoTurnOnTheFirstUpdateAfterReset) {
    FakeModel model;
    const int32_t r = model.Add("r", -1, 0, 0, 0);
    model.Add("c", r, 0, 1, 0);
    const auto bytes =
        Compile("part floor -10\nroot r\nparticle r\nparticle c follow-rotation 1\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    s.ResetToPose();
    // The root's turn is read from its z axis about its x axis.
    const auto turnRoot = [&](float degrees) {
        EmMatrixRotationXYZ(model.bones[r].matrix, degrees * 3.14159265f / 180.0f, 0.0f, 0.0f);
    };
    turnRoot(45.0f);
    s.Update(1.0f / 60.0f);
    EXPECT_NEAR(s.GetParticles()[1].position.y, 1.0f, 1e-6f);
    EXPECT_NEAR(s.GetParticles()[1].position.z, 0.0f, 1e-6f);

    turnRoot(90.0f);  // a further eighth of a turn: now the chain follows
    s.Update(1.0f / 60.0f);
    const EmVector4 tip = s.GetParticles()[1].position;
    EXPECT_NEAR(Distance(tip, EmVector4{}), 1.0f, 1e-5f);
    // The tip started at (0, 1, 0), and 45 degrees about x gives it a z of sin 45 = 0.7071 in
    // size. The test leaves the sign open.
    EXPECT_NEAR(std::fabs(tip.z), 0.70710678f, 1e-4f);
}

TEST(SecondaryTest, MementoRoundTripsAndCountsSnapshots) {
    FakeModel model;
    const int32_t r = model.Add("r", -1, 0, 0, 0);
    model.Add("c", r, 1, 0, 0);
    const auto bytes = Compile("part gravity 3 floor -10\nroot r\nparticle r\nparticle c\n");
    Secondary s(bytes.data(), bytes.size(), &model);
    // Two particles at 208 bytes and one chain at 128 make 544. A field added to either snapshot
    // changes this number.
    EXPECT_EQ(s.GetMementoSize(), 2u * 208u + 128u);
    s.ResetToPose();
    s.Update(0.05f);
    std::vector<uint8_t> memento(s.GetMementoSize());
    uint8_t* out = memento.data();
    s.SaveMemento(&out);
    const EmVector4 saved = s.GetParticles()[1].position;
    s.Update(0.05f);
    s.Update(0.05f);
    const uint8_t* in = memento.data();
    s.RestoreMemento(&in);
    // Compared bit for bit, since a restored simulation has to continue exactly as the saved one
    // would. The source text has no joints, so the restore has no constraint to apply that could
    // shift the position.
    EXPECT_EQ(std::memcmp(&s.GetParticles()[1].position, &saved, sizeof(saved)), 0);
}

// The rest direction is +x and both limits are 0.3 rad. In the first case atan(0.4 / 2) is about
// 0.197, inside the limit, so the direction stays. In the other two the swing of 0.785 is cut to
// 0.3 with its sign kept, giving (cos 0.3, +-sin 0.3).
TEST(SecondaryTest, TwoAxisBendingRebuildsTheDirectionFromItsSwings) {
    struct Case {
        EmVector4 b;
        EmVector4 expected;  // unit direction after the constraint
    } cases[] = {
        {{2.0f, 0.4f, 0, 0}, {0.98058068f, 0.19611614f, 0, 0}},  // inside both limits: kept
        {{1.0f, 1.0f, 0, 0}, {0.95533649f, 0.29552021f, 0, 0}},  // 45 degrees: held at 0.3 rad
        {{1.0f, -1.0f, 0, 0}, {0.95533649f, -0.29552021f, 0, 0}},
    };
    for (const Case& c : cases) {
        FakeModel model;
        const int32_t r = model.Add("r", -1, 0, 0, 0);
        model.Add("b", r, 1, 0, 0);
        const auto bytes = Compile(
            "part floor -10\nroot r\nparticle r\nparticle b\n"
            "bending r b mode 1 limit1 0.3 limit2 0.3\n");
        Secondary s(bytes.data(), bytes.size(), &model);
        s.ResetToPose();
        Place(s, 1, c.b, EmVector4{});
        const EmVector4 p = s.GetParticles()[1].position;
        // Bending turns the segment without changing its length. For (1, 1) the length is 1.414,
        // so the expected point is about (1.351, 0.418).
        const float length = Distance(c.b, EmVector4{});
        EXPECT_NEAR(p.x, c.expected.x * length, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y * length, 1e-5f);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    }
}

TEST(SecondaryTest, FileChecksAndSignature) {
    const auto good = Compile(
        "part\nroot r\nparticle r\nparticle b\ndistance r b\nsphere body radius 1\n"
        "capsule body parent radius 1\n");
    std::string error;
    ASSERT_TRUE(Game::Chara::CheckSecondaryFile(good.data(), good.size(), &error)) << error;
    // Header 36, part table 4 (part at 40), part 48 (roots at 88), root 12 (particles at 100),
    // particles 72 (joint at 172), joint 28 (colliders at 200), colliders 80 (table A at 280).
    const auto patched = [&](std::size_t at, std::vector<uint8_t> value) {
        // Works on a copy, so each patch is the one difference from a good file. The bytes not
        // given keep their values: a single byte replaces the low byte of a little-endian field,
        // and {0x40} at 40 + 16 turns the root count into 64.
        auto b = good;
        std::memcpy(b.data() + at, value.data(), value.size());
        return b;
    };
    // Each entry breaks one rule of the check. The capsule begins at 200 + 40 = 240 and its second
    // index is byte 3; -1 there is allowed and means the parent, so -2 is the first value to
    // refuse.
    const std::vector<std::vector<uint8_t>> broken = {
        patched(12, {2}),                        // a second part past the table
        patched(36, {0xFF, 0xFF, 0, 0}),         // part offset past the end
        patched(40 + 16, {0x40}),                // too many roots
        patched(40 + 20, {0, 0, 0, 0x80}),       // root offset far before the file
        patched(88, {3}),                        // root name 3 of a 3-name table
        patched(100, {0xFF, 0xFF, 0xFF, 0xFF}),  // particle name -1
        patched(172 + 3, {7}),                   // joint name past table A
        patched(200, {5}),                       // collider type 5
        patched(200 + 2, {1}),                   // sphere name past table B
        patched(240 + 3, {0xFE}),                // capsule second index -2
        patched(20, {9}),                        // table A count past the file
        patched(good.size() - 1, {'x'}),         // last name not terminated
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        EXPECT_FALSE(Game::Chara::CheckSecondaryFile(broken[i].data(), broken[i].size(), &error))
            << i;
        EXPECT_NE(error.find("secondary-motion file"), std::string::npos);
    }
    // A file without the signature is not a secondary-motion file: the check refuses it, from
    // garbage to an empty file. Handed to the simulation anyway, it builds nothing.
    auto unsigned_ = patched(10, {3});
    const std::string garbage = "this is no secondary-motion file, only text of some length";
    const struct {
        const uint8_t* bytes;
        std::size_t size;
    } untagged[] = {
        {unsigned_.data(), unsigned_.size()},
        {reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size()},
        {good.data(), 11},
        {good.data(), 0},
    };
    // The short inputs hold good bytes but fewer than the twelve of the signature, one of them
    // none at all, so the size has to be tested before the bytes are read.
    for (const auto& u : untagged) {
        // Emptied so that a message from the round before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(Game::Chara::CheckSecondaryFile(u.bytes, u.size, &error)) << u.size;
        EXPECT_NE(error.find("no \"#BSR\" signature"), std::string::npos) << error;
    }
    FakeModel model;
    // These bytes differ from the good file only in byte 10, the minor version, which is 3 where
    // the signature has 2.
    Secondary empty(unsigned_.data(), unsigned_.size(), &model);
    EXPECT_EQ(empty.GetPartCount(), 0);
    EXPECT_TRUE(empty.IsInvalidFile());
    // Stepping a simulation without parts must do nothing and must not fail.
    empty.Update(0.1f);
    EXPECT_EQ(empty.GetMementoSize(), 0u);
    // The bytes are good here, so the null comes from the kind alone.
    EXPECT_EQ(Game::Chara::CreateSecondary(0, good.data(), good.size(), &model), nullptr);
}

// A chain whose root has the R name takes its motion from the chain with the matching C name when
// the file has one. Both runs use the same skeleton and move the same bone; they differ only in
// whether the central chain is in the file.
TEST(SecondaryTest, SideChainFollowsItsCentralChainOrActsAlone) {
    const std::string central =
        "root SCDH_00_00_Cchaindummy\nparticle SCDH_00_00_Cchaindummy\n"
        "particle SCD_00_04_Cchaindummy\n";
    const std::string side =
        "root SCDH_00_00_Rchaindummy\nparticle SCDH_00_00_Rchaindummy\nparticle rt\n";
    for (const bool withCentral : {true, false}) {
        FakeModel model;
        const int32_t c = model.Add("SCDH_00_00_Cchaindummy", -1, 0, 0, 0);
        model.Add("SCD_00_04_Cchaindummy", c, 0, -1, 0);
        const int32_t r = model.Add("SCDH_00_00_Rchaindummy", -1, 1, 0, 0);
        model.Add("rt", r, 1, -1, 0);
        // The side chain is written last, so it is the last structure in both runs.
        const auto bytes = Compile("part floor -10\n" + (withCentral ? central : "") + side);
        Secondary s(bytes.data(), bytes.size(), &model);
        s.ResetToPose();
        // The side chain's own root stays where it is, so a z displacement of 2 can only have come
        // from the central chain.
        model.Move(c, 0, 0, 2);
        s.Update(1.0f / 60.0f);
        const Structure& chain = s.GetStructures().back();
        if (withCentral) {
            // The side chain takes the central structure's displacement and starts at the
            // central chain particle.
            EXPECT_FLOAT_EQ(chain.displacement.z, 2.0f);
            EXPECT_FLOAT_EQ(chain.rootPosition.x, 0.0f);
            EXPECT_FLOAT_EQ(chain.rootPosition.y, -1.0f);
        } else {
            EXPECT_FLOAT_EQ(chain.displacement.z, 0.0f);
            EXPECT_FLOAT_EQ(chain.rootPosition.x, 1.0f);
        }
        EXPECT_TRUE(s.GetParticles()[chain.particles[0]].pinned != 0);
    }
}

// A handcuff root makes the structure `full`. With three particles the third bone takes the axes
// of the second and keeps its own position; with two, both bones are written and there is no third
// to copy to.
TEST(SecondaryTest, FullWriteBackCopiesTheParentAtTheThirdParticle) {
    for (const int32_t length : {3, 2}) {
        FakeModel model;
        const int32_t r = model.Add("SCDH_00_00_RHandcuffs", -1, 0, 0, 0);
        const int32_t a = model.Add("a", r, 0, -1, 0);
        const int32_t b = length == 3 ? model.Add("b", a, 0, -2, 0) : -1;
        std::string text =
            "part floor -10\nroot SCDH_00_00_RHandcuffs\nparticle SCDH_00_00_RHandcuffs\nparticle "
            "a\n";
        if (length == 3) text += "particle b\n";
        const auto bytes = Compile(text);
        Secondary s(bytes.data(), bytes.size(), &model);
        ASSERT_TRUE(s.GetStructures()[0].full);
        s.ResetToPose();
        s.Update(0.0f);
        // One write for each particle, the end of the chain included.
        EXPECT_EQ(model.writes, length);
        // Every bone now aims its x axis down the chain.
        EXPECT_NEAR(model.bones[r].matrix.m[0][1], -1.0f, 1e-5f);
        if (length == 3) {
            // Rows 0 to 2 hold the bone's axes and row 3 its translation, so this compares the
            // rotation and leaves the position to the check after the loop.
            for (int i = 0; i < 3; ++i) {
                EXPECT_FLOAT_EQ(model.bones[b].matrix.m[i][0], model.bones[a].matrix.m[i][0]);
                EXPECT_FLOAT_EQ(model.bones[b].matrix.m[i][1], model.bones[a].matrix.m[i][1]);
            }
            EXPECT_FLOAT_EQ(model.bones[b].matrix.m[3][1], -2.0f);
        }
    }
}

// Whole messages are compared, so their wording is fixed by this test. Lines count from 1, and the
// last line of a source needs no newline.
TEST(SecondaryTest, CompilerErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"particle a", "line 1: \"particle\" before any part"},
        {"part\nparticle a mass x", "line 2: \"x\" is not a number"},
        {"part\nparticle a weight 3", "line 2: unknown field \"weight\""},
        {"part\nroot", "line 2: a bone name is missing"},
        {"part\nsphere \"body", "line 2: a quote is not closed"},
        {"part\nspring a b", "line 2: unknown key \"spring\""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(Game::Chara::CompileSecondary(c.text, &bytes, &error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// The sample costume's sources stay files the game accepts, and the braid hangs and settles.
TEST(SecondarySampleTest, MiniCostumeBraidSettles) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
    // A file that cannot be opened reads as an empty string, so a missing source shows up in the
    // checks that follow and not here.
    const auto read = [root](const char* name) {
        std::ifstream in(std::string(root) + "/data-src/fighters/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::vector<uint8_t> forces;
    std::string error;
    // The force file plays no part in the braid, so a failure here is recorded and the rest still
    // runs.
    EXPECT_TRUE(Game::Chara::CompileExForce(read("mini.bef.txt"), &forces, &error)) << error;
    EXPECT_TRUE(Game::Chara::CheckExForceFile(forces.data(), forces.size(), &error)) << error;

    // The mini-fighter's own skeleton.
    Eva::EmModelSourceFiles files;
    ASSERT_TRUE(Eva::CompileModelSource(read("mini.model.txt"), &files, &error)) << error;
    std::unique_ptr<Eva::EmRecordModel> skeleton(
        Eva::EmRecordModel::Create(files.model.data(), files.model.size(), 0));
    ASSERT_NE(skeleton, nullptr);
    FakeModel model;
    // FakeModel wants model-space positions, while the skeleton gives each node's offset from its
    // parent. Adding the parent's finished position sums the offsets down the chain; this needs
    // parents to come before their children, as bones[parent] must already exist. Bind rotations
    // are left out of the sum.
    for (int32_t i = 0; i < skeleton->GetNodeCount(); ++i) {
        const int32_t parent = skeleton->GetParent(i);
        const float* t = skeleton->GetBindTranslation(i);
        EmVector4 p{t[0], t[1], t[2], 0};
        if (parent >= 0) {
            p.x += model.bones[parent].matrix.m[3][0];
            p.y += model.bones[parent].matrix.m[3][1];
            p.z += model.bones[parent].matrix.m[3][2];
        }
        model.Add(skeleton->GetNodeName(i), parent, p.x, p.y, p.z);
    }
    ASSERT_GE(model.FindBone("BRAID3"), 0);
    const auto bytes = Compile(read("mini.bsr.txt"));
    Secondary s(bytes.data(), bytes.size(), &model);
    ASSERT_EQ(s.GetPartCount(), 1);
    ASSERT_EQ(s.GetStructures()[0].particles.size(), 4u);
    // Joints and colliders find their particles and bones by name, so these two loops catch a name
    // in the sample that no longer matches.
    for (const Joint& j : s.GetPart(0).joints) EXPECT_FALSE(j.invalid);
    for (const Collider& c : s.GetPart(0).colliders) EXPECT_GE(c.bone1, 0);
    s.ResetToPose();
    // Half a second of motion, enough to show a simulation that blows up.
    for (int i = 0; i < 30; ++i) s.Update(1.0f / 60.0f);
    s.UpdateRoots(&model, false);
    const auto& particles = s.GetParticles();
    // Looks at all three axes, because the comparisons below read only y.
    for (const Particle& p : particles) {
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) &&
                    std::isfinite(p.position.z));
    }
    EXPECT_LT(particles[3].position.y, particles[0].position.y);
    const int32_t braidRoot = model.FindBone("BRAID0");
    EXPECT_FLOAT_EQ(particles[0].position.y, model.bones[braidRoot].matrix.m[3][1]);  // pinned
}

}  // namespace
}  // namespace Prelk::Secondary::Old

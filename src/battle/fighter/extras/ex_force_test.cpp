/*
 * Exercises external-force data end to end: text is compiled to bytes, checked, attached to a fake
 * actor and evaluated into ForceElement values. The fixtures go through the compiler, so most
 * tests depend on compiler and checker agreeing; the refusal test then patches single bytes of a
 * good file. The curve test bypasses files and feeds keys straight to the evaluator. The loading
 * test runs the asynchronous path through the resource manager with a fake file system, where each
 * case must wait for the manager to go idle before it polls.
 */
#include "battle/fighter/extras/ex_force.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/fighter/extras/ex_force_compiler.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "engine/em_refused_files.h"

namespace Prelk::Game::Chara {
namespace {

// Stands in for a fighter with identity matrices throughout, so an evaluated force equals its
// curve values until a test changes a part or the facing.
class PartActor : public Battle::Action::Actor {
public:
    PartActor() {
        for (auto& m : parts) Identity(m);
        Identity(world);
    }
    int32_t GetFacing() const override { return facing; }
    const float* GetWorldMatrix() const override { return &world[0][0]; }
    const float* GetPartMatrix(int32_t i) const override { return &parts[i][0][0]; }
    // Part 5 pairs with 6 and other parts mirror to themselves, so giving part 6 its own matrix
    // shows whether the mirrored part was used.
    int32_t GetMirroredPart(int32_t part) const override { return part == 5 ? 6 : part; }

    static void Identity(float (&m)[4][4]) {
        std::memset(m, 0, sizeof(m));
        for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
    }

    int32_t facing = 0;
    // 37 entries cover part numbers 0 to 36, the range the compiler and the checker accept.
    float parts[37][4][4];
    float world[4][4];
};

// Also runs the loader's check on the compiled bytes, so a fixture the game would refuse fails
// here. The expectations do not stop the test: the bytes are returned even after a failure.
std::vector<uint8_t> Compile(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(CompileExForce(text, &bytes, &error)) << error;
    EXPECT_TRUE(CheckExForceFile(bytes.data(), bytes.size(), &error)) << error;
    return bytes;
}

// The start value marks an untouched output: getting -99 back means EvaluateCurve wrote nothing.
float Curve(const std::vector<BefKey>& keys, int32_t frame, float start = -99.0f) {
    float value = start;
    EvaluateCurve(keys.data(), static_cast<int32_t>(keys.size()), frame, &value);
    return value;
}

TEST(ExForceCurveTest, StepLinearHermiteAndEnds) {
    // A key is written as frame, interpolation code, two tangents, value. Code 0 steps, 1 is
    // linear, 2 is Hermite, and the code of the left key governs the span. Linear at frame 5 gives
    // 1 + (3 - 1) * 5 / 10 = 2.
    const std::vector<BefKey> linear = {{0, 1, 0, 0, 1.0f}, {10, 0, 0, 0, 3.0f}};
    const std::vector<BefKey> step = {{0, 0, 0, 0, 1.0f}, {10, 0, 0, 0, 3.0f}};
    const std::vector<BefKey> hermite = {{0, 2, 0, 0, 0.0f}, {4, 0, 0, 0, 1.0f}};
    // Frames before the first key take its value, 4, even though that key's code is unknown; the
    // code matters just between keys.
    const std::vector<BefKey> late = {{5, 7, 0, 0, 4.0f}, {9, 1, 0, 0, 8.0f}};
    const std::vector<BefKey> unknown = {{0, 7, 0, 0, 4.0f}, {9, 1, 0, 0, 8.0f}};
    struct Case {
        const std::vector<BefKey>* keys;
        int32_t frame;
        float expected;
    } cases[] = {
        {&linear, 5, 2.0f},    {&linear, 10, 3.0f}, {&linear, 400, 3.0f}, {&step, 0, 1.0f},
        {&step, 9, 1.0f},      {&hermite, 2, 0.5f}, {&late, 0, 4.0f},     {&late, -3, 4.0f},
        {&unknown, 3, -99.0f},  // an unknown interpolation code writes nothing
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Curve(*c.keys, c.frame), c.expected) << "frame " << c.frame;
    }
    // Tangents are used as stored: out 1 at t = 0.5 adds (1/8 - 1/2 + 1/2) = 0.125.
    const std::vector<BefKey> tangent = {{0, 2, 1.0f, 0, 0.0f}, {4, 0, 0, 0, 0.0f}};
    // Scaling the tangent by the span of 4 frames would give 0.5 here instead of 0.125.
    EXPECT_FLOAT_EQ(Curve(tangent, 2), 0.125f);
    // A curve without keys leaves the output alone.
    EXPECT_FLOAT_EQ(Curve({}, 2), -99.0f);
}

TEST(ExForceTest, PointForceMirrorsWhenFacingOne) {
    const auto bytes = Compile(
        "entry 0\n"
        "element point part 5 mask 0x3\n"
        "curve point x\n"
        "key 0 step 1\n"
        "curve strength\n"
        "key 0 linear 2\n"
        "key 10 step 4\n");
    PartActor actor;
    // Row 3 of a matrix holds the translation, so this lifts part 6 by 10 in y.
    actor.parts[6][3][1] = 10.0f;  // the mirrored part sits higher
    ExForce force;
    std::string error;
    ASSERT_TRUE(force.Attach(&actor, bytes.data(), bytes.size(), &error)) << error;

    ForceElement out{};
    // The entry has one element, so a single struct is enough room despite the capacity of 8.
    // Strength at frame 5 lies halfway between 2 and 4, which gives 3.
    force.Evaluate(0, 5, &out, 8);
    EXPECT_FLOAT_EQ(out.point[0], 1.0f);
    EXPECT_FLOAT_EQ(out.point[1], 0.0f);
    EXPECT_FLOAT_EQ(out.strength, 3.0f);
    EXPECT_EQ(out.mode, 1);
    EXPECT_EQ(out.partMask, 3u);

    actor.facing = 1;
    // Clears the first result so the mirrored values must come from the second call. Facing 1
    // negates the local x, 1 to -1, and takes part 6, whose height shows up as y = 10.
    out = ForceElement{};
    force.Evaluate(0, 5, &out, 8);
    EXPECT_FLOAT_EQ(out.point[0], -1.0f);
    EXPECT_FLOAT_EQ(out.point[1], 10.0f);
}

TEST(ExForceTest, DirectionForceTurnsTheBaseAxis) {
    const auto bytes = Compile(
        "entry 1\n"
        "element direction part 0\n"
        "curve direction y\n"
        "key 0 step 90\n");
    PartActor actor;
    ExForce force;
    ASSERT_TRUE(force.Attach(&actor, bytes.data(), bytes.size(), nullptr));
    // Entry numbers index a table that may have gaps: defining just entry 1 leaves slot 0 empty.
    // Empty, negative and too large slots all count 0 elements.
    EXPECT_EQ(force.GetElementCount(0), 0);  // slot 0 absent
    EXPECT_EQ(force.GetElementCount(1), 1);
    EXPECT_EQ(force.GetElementCount(2), 0);  // beyond the entry count
    EXPECT_EQ(force.GetElementCount(-1), 0);

    ForceElement out{};
    force.Evaluate(1, 0, &out, 8);
    // Yaw 90: (1, 0, 0) x Ry = row 0 of Ry = (cos, 0, -sin).
    EXPECT_NEAR(out.direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out.direction[2], -1.0f, 1e-6f);
    // Facing 1 flips both the yaw and the base axis. The two flips cancel in z, so the expected
    // direction is the same as before.
    actor.facing = 1;
    force.Evaluate(1, 0, &out, 8);
    // Yaw -90 and base (-1, 0, 0): -(cos(-90), 0, -sin(-90)) = (0, 0, -1).
    EXPECT_NEAR(out.direction[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out.direction[2], -1.0f, 1e-6f);
}

// Each element carries its own index in `extra`, so the output shows exactly which elements were
// written. The count reports all 12 stored elements, while Evaluate stops at the capacity: index 7
// is written and index 8 keeps its -1.
TEST(ExForceTest, CapacityLimitsTheElementsWritten) {
    std::string text = "entry 0\n";
    for (int i = 0; i < 12; ++i)
        text += "element 5 part 0\ncurve extra\nkey 0 step " + std::to_string(i) + "\n";
    const auto bytes = Compile(text);
    PartActor actor;
    ExForce force;
    ASSERT_TRUE(force.Attach(&actor, bytes.data(), bytes.size(), nullptr));
    EXPECT_EQ(force.GetElementCount(0), 12);
    ForceElement out[12] = {};
    for (auto& o : out) o.extra = -1.0f;
    force.Evaluate(0, 0, out, kExForceCapacity);
    EXPECT_FLOAT_EQ(out[7].extra, 7.0f);
    EXPECT_FLOAT_EQ(out[8].extra, -1.0f);
    EXPECT_EQ(out[0].mode, 5);  // other modes are not transformed

    // After Release the object acts as an empty one: Evaluate leaves the output as it was and the
    // count drops to 0.
    force.Release();
    out[0].extra = -1.0f;
    force.Evaluate(0, 0, out, 8);
    EXPECT_FLOAT_EQ(out[0].extra, -1.0f);
    EXPECT_EQ(force.GetElementCount(0), 0);
}

TEST(ExForceTest, CheckRefusesBrokenFiles) {
    // Part 36 is the highest valid number, so this file passes and the patch to 37 below is the
    // first value out of range.
    const auto good =
        Compile("entry 0\nelement point part 36\ncurve point z\nkey 0 linear 1\nkey 4 step 2\n");
    PartActor actor;
    struct Case {
        const char* name;
        std::size_t at;
        std::vector<uint8_t> bytes;
        std::size_t cut;
    };
    // Returns a changed copy and leaves `good` intact. The value must fit inside the file, since
    // memcpy writes it without a bounds check.
    auto patched = [&](std::size_t at, std::vector<uint8_t> value) {
        auto b = good;
        std::memcpy(b.data() + at, value.data(), value.size());
        return b;
    };
    // Layout: header 20, table 4 (entry at 24), entry 8 (element at 32), element 16 (curve at
    // 48), curve 8 (keys at 56), keys 32.
    const std::vector<std::vector<uint8_t>> broken = {
        patched(0, {'#', 'B', 'E', 'X'}),
        patched(4, {9, 0, 0, 0}),               // entry count past the file's table
        patched(16, {0xF0, 0xFF, 0xFF, 0x7F}),  // table offset far away
        patched(20, {0xF0, 0, 0, 0}),           // entry offset past the end
        patched(24, {0xFF, 0xFF, 0xFF, 0xFF}),  // negative element count
        patched(24, {100, 0, 0, 0}),            // too many elements
        patched(33, {37}),                      // part 37
        patched(33, {0xFF}),                    // part -1
        patched(48, {4}),                       // target 4
        patched(49, {3}),                       // component 3
        patched(50, {3, 0}),                    // a third key past the end
    };
    // Attach must refuse the file, explain why, and leave the object not ready. The index in the
    // message tells which patch got through.
    for (std::size_t i = 0; i < broken.size(); ++i) {
        std::string error;
        ExForce force;
        EXPECT_FALSE(force.Attach(&actor, broken[i].data(), broken[i].size(), &error)) << i;
        EXPECT_NE(error.find("external-force file"), std::string::npos) << error;
        EXPECT_FALSE(force.IsReady());
    }
    // 19 bytes is one short of the header, and size - 1 cuts the last byte of the final key.
    // Passing null for the error text is allowed.
    EXPECT_FALSE(CheckExForceFile(good.data(), 19, nullptr));
    EXPECT_FALSE(CheckExForceFile(good.data(), good.size() - 1, nullptr));
    EXPECT_TRUE(CheckExForceFile(good.data(), good.size(), nullptr));
}

// Messages are compared whole, so a change of wording fails here too. Two keys on the same frame
// are refused as well: the order must be strictly ascending.
TEST(ExForceCompilerTest, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"element point", "line 1: element before any entry"},
        {"entry 0\nelement point part 37", "line 2: 37 lies outside 0..36"},
        {"entry 0\nelement point\ncurve point w", "line 3: \"w\" is not a number"},
        {"entry 0\nelement point\ncurve point x\nkey 4 step 1\nkey 4 step 2",
         "line 5: keys must be in ascending frame order"},
        {"entry 0\nentry 0", "line 2: entry defined twice"},
        {"wind 3", "line 1: unknown key \"wind\""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(CompileExForce(c.text, &bytes, &error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

// The file is optional: a refused or failed one is reported once by path and let go, and polls
// answer false from then on without reading it again; a good one attaches.
TEST(ExForceTest, ARefusedFileIsReportedOnceAndLeftOut) {
    ASSERT_EQ(Battle::ResourceManager::GetInstance()->Initialize(), 1);
    Battle::Testing::FakeFileSystem files;
    const std::vector<uint8_t> good = Compile(
        "entry 0\nelement direction part 3\ncurve strength\nkey 0 linear 1\n");
    const struct {
        const char* what;
        std::string bytes;  // arrives with these, or
        int readError;      // fails with this
        bool attaches;
    } cases[] = {
        {"garbage", "no external forces in here, only text", 0, false},
        {"truncated", std::string(good.begin(), good.begin() + 24), 0, false},
        {"unreadable", "", -6, false},
        {"good", std::string(good.begin(), good.end()), 0, true},
    };
    PartActor actor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one path, so a refusal left over from an earlier case would still be on
        // record when the good file is checked.
        Eva::EmForgetRefusedFiles();
        const std::string path = MakeExForcePath("PEJ", 1);
        Battle::Testing::FakeFile* file = files.Add(path);
        if (c.readError != 0)
            file->FailWith(c.readError);
        else
            file->Arrive(c.bytes);
        ExForce force;
        // Load reports 1 even for files that turn out bad; the outcome shows in Poll, once the
        // request has finished.
        ASSERT_EQ(force.Load("PEJ", 1, &actor), 1);
        Battle::ResourceManager::GetInstance()->WaitIdle();
        EXPECT_EQ(force.Poll(), c.attaches);
        EXPECT_EQ(Eva::EmWasFileRefused(path.c_str()), !c.attaches);
        Battle::ResourceManager::GetInstance()->WaitIdle();
        // A refused file's request is let go at once; later polls ask nothing of it.
        EXPECT_EQ(file->releases.load(), c.attaches ? 0 : 1);
        // The second poll must repeat the first answer, for a refused file as well as for an
        // attached one.
        EXPECT_EQ(force.Poll(), c.attaches);
        EXPECT_EQ(force.IsReady(), c.attaches);
        Battle::ResourceManager::GetInstance()->TakeFailures();
    }
    Battle::ResourceManager::GetInstance()->Finalize();
}

// Costume numbers count from 0 and file names from 1, padded to two digits: 0 becomes 01 and 9
// becomes 10.
TEST(ExForceTest, PathCarriesTheCostumeNumberPlusOne) {
    EXPECT_EQ(MakeExForcePath("ABC", 0), "battle/chara_ex/exforce/ABC_01.bef");
    EXPECT_EQ(MakeExForcePath("XYZ", 9), "battle/chara_ex/exforce/XYZ_10.bef");
}

}  // namespace
}  // namespace Prelk::Game::Chara

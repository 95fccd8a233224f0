// Tests of the engine mathematics in single precision.
#include "engine/em_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace Prelk {
namespace {

using Eva::EmMatrix;
using Eva::EmQuaternion;
using Eva::EmVector4;

// Checked at compile time, so a type that loses its alignas(16) stops the build. The header
// asserts the sizes, and four plain floats would pass that check with 4-byte alignment too.
static_assert(alignof(EmVector4) == 16 && alignof(EmQuaternion) == 16 && alignof(EmMatrix) == 16);

// As a float this lies slightly above pi, so the sine of kPi and the cosine of kPi / 2 are tiny
// non-zero values. Tests using it must compare with computed sines and cosines or allow a
// tolerance, not expect exact zeros.
constexpr float kPi = 3.14159265f;

// Written out by hand from the zero-initialised matrix, so the expected value does not depend on
// SetIdentity or EmMatrixIdentity.
EmMatrix Identity() {
    EmMatrix m;
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// Numeric equality for each element: -0.0 passes as 0.0, and a NaN fails even against a NaN. Tests
// that need identical bits use memcmp instead.
void ExpectMatrixEq(const EmMatrix& actual, const EmMatrix& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(actual.m[r][c], expected.m[r][c]) << "m[" << r << "][" << c << "]";
}

// The tolerance is absolute, so the default suits elements of about 1, such as rotation rows. A
// NaN in either matrix fails.
void ExpectMatrixNear(const EmMatrix& actual, const EmMatrix& expected, float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
                << "m[" << r << "][" << c << "]";
}

// Precondition: q is not the zero quaternion, whose length of 0 would turn all four components
// into NaN.
EmQuaternion Normalized(EmQuaternion q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// v * M for a row vector with w = 1 ignored (rotation part only).
EmVector4 TransformDirection(const EmVector4& v, const EmMatrix& m) {
    // w keeps its default 0 and row 3 is never read, so a caller that needs the translation has to
    // add it.
    EmVector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    return r;
}

TEST(EmVector3Normalize, ScalesAllFourFloatsByTheLengthOfThree) {
    struct Case {
        EmVector4 source;
        EmVector4 expected;
        float length;
    };
    // In the third row the length is sqrt(9 + 16 + 0) = 5, taken without w, and w still becomes 2
    // / 5 = 0.4.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f},
        {{0, 0, 0, 7}, {0, 0, 0, 7}, 0.0f},           // zero vector: copied unchanged, w included
        {{3, 4, 0, 2}, {0.6f, 0.8f, 0, 0.4f}, 5.0f},  // w is scaled too
        {{0, 0, -2, 0}, {0, 0, -1, 0}, 2.0f},
        {{1, 1, 1, 1}, {0.57735026f, 0.57735026f, 0.57735026f, 0.57735026f}, 1.7320508f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.source.x << "," << c.source.y << "," << c.source.z << "," << c.source.w);
        // The nines make an unwritten component visible. This matters most for the zero-length
        // rows, where the copy is the only thing that stores the expected values.
        EmVector4 destination{9, 9, 9, 9};
        EXPECT_FLOAT_EQ(EmVector3Normalize(destination, c.source), c.length);
        EXPECT_FLOAT_EQ(destination.x, c.expected.x);
        EXPECT_FLOAT_EQ(destination.y, c.expected.y);
        EXPECT_FLOAT_EQ(destination.z, c.expected.z);
        EXPECT_FLOAT_EQ(destination.w, c.expected.w);

        // Source and destination are one object here, so the length has to be taken before any
        // scaled float is stored.
        EmVector4 inPlace = c.source;
        EXPECT_FLOAT_EQ(EmVector3Normalize(inPlace, inPlace), c.length);
        EXPECT_FLOAT_EQ(inPlace.x, c.expected.x);
        EXPECT_FLOAT_EQ(inPlace.w, c.expected.w);
    }
}

// All three come out exactly. For w = -3 the squared length is 9 and the scale 2/9, but every
// product involving x, y or z is 0, leaving ones on the diagonal. For the zero quaternion the
// scale itself is 0.
TEST(EmMatrixFromQuaternion, IdentityAndZeroQuaternionsGiveTheIdentity) {
    for (const EmQuaternion& q :
         {EmQuaternion{0, 0, 0, 1}, EmQuaternion{0, 0, 0, 0}, EmQuaternion{0, 0, 0, -3}}) {
        SCOPED_TRACE(q.w);
        EmMatrix m;
        m.m[3][0] = 5.0f;  // the whole matrix is written
        ExpectMatrixEq(EmMatrixFromQuaternion(m, q), Identity());
    }
}

TEST(EmMatrixFromQuaternion, ScalesByTwoOverTheSquaredLength) {
    // A quarter turn about z; a non-unit quaternion gives the same matrix.
    const float h = std::sqrt(0.5f);
    // With scale 2 the squared length is 4 and the factor 2/4 = 0.5, while z * z and w * z are
    // both 2. Element [0][0] is then 1 - 0.5 * 2 = 0 and [0][1] is 0.5 * 2 = 1, as for the unit
    // quaternion.
    for (float scale : {1.0f, 2.0f, 0.25f}) {
        EmMatrix m;
        EmMatrixFromQuaternion(m, EmQuaternion{0, 0, h * scale, h * scale});
        EmMatrix expected = Identity();
        // With row vectors, row 0 is the image of the x axis, so a quarter turn that takes x to y
        // puts +1 at [0][1] and -1 at [1][0].
        expected.m[0][0] = 0;
        expected.m[0][1] = 1;
        expected.m[1][0] = -1;
        expected.m[1][1] = 0;
        ExpectMatrixNear(m, expected);
    }
}

// Each matrix element is built from products of two quaternion components, so q and -q give the
// same matrix and the round trip can recover q only up to its sign.
TEST(EmQuaternionFromMatrix, RoundTripGivesTheQuaternionOrItsNegative) {
    // Cases for the trace branch and for each largest-diagonal branch.
    const EmQuaternion cases[] = {
        {0, 0, 0, 1},
        Normalized({0.1f, 0.2f, 0.3f, 0.9f}),
        Normalized({-0.5f, 0.4f, 0.1f, 0.7f}),
        {1, 0, 0, 0},  // half turns: trace -1
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        Normalized({0.9f, 0.3f, -0.2f, 0.1f}),
        Normalized({0.2f, -0.8f, 0.3f, 0.2f}),
        Normalized({-0.3f, 0.2f, 0.85f, -0.1f}),
        Normalized({0.6f, 0.6f, 0.1f, 0.05f}),  // a and b tie closely
    };
    for (const EmQuaternion& q : cases) {
        SCOPED_TRACE(testing::Message() << q.x << "," << q.y << "," << q.z << "," << q.w);
        EmMatrix m;
        EmMatrixFromQuaternion(m, q);
        EmQuaternion back;
        EmQuaternionFromMatrix(back, m);
        const float dot = back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w;
        // For unit quaternions of the same rotation the dot product is close to 1 or -1, and its
        // sign tells which of the two came back. A different rotation fails under either sign.
        const float sign = dot < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x, sign * q.x, 1e-5f);
        EXPECT_NEAR(back.y, sign * q.y, 1e-5f);
        EXPECT_NEAR(back.z, sign * q.z, 1e-5f);
        EXPECT_NEAR(back.w, sign * q.w, 1e-5f);
    }
}

TEST(EmQuaternionFromMatrix, ExactDiagonalTiesPreferTheEarlierTest) {
    // The half turn about (1, 1, 0)/sqrt 2 has a = b = 0, c = -1, trace -1. e is b (b wins the
    // tie), and the test "e = a" comes first, so x is computed from the square root.
    const float h = std::sqrt(0.5f);
    EmMatrix m;
    EmMatrixFromQuaternion(m, EmQuaternion{h, h, 0, 0});
    // The test means something only if the tie is exact. Both elements are 1 minus the same scale
    // times the same h * h, so they are the same float; if that ever changes, the test stops here.
    ASSERT_EQ(m.m[0][0], m.m[1][1]);
    EmQuaternion q;
    EmQuaternionFromMatrix(q, m);
    // The grouping matters because q.x is compared exactly below, and another order of the same
    // sum could round differently. The values are about 0 - (-1 + 0) + 1 = 2, so r / 2 is about
    // 0.7071, which is h.
    const float r = std::sqrt(m.m[0][0] - (m.m[2][2] + m.m[1][1]) + 1.0f);
    EXPECT_EQ(q.x, r / 2.0f);
    EXPECT_NEAR(q.y, h, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

// With a and b at 0 their sines are exactly 0 and cosines exactly 1, so the general formula
// reduces to the sine and cosine of c without rounding. The exact comparison also requires the
// same floats as std::sin and std::cos.
TEST(EmMatrixRotationXYZ, AboutZAlone) {
    for (float c : {0.0f, 0.3f, -1.2f, kPi / 2, 2.5f}) {
        SCOPED_TRACE(c);
        EmMatrix m;
        EmMatrixRotationXYZ(m, 0.0f, 0.0f, c);
        EmMatrix expected = Identity();
        expected.m[0][0] = std::cos(c);
        expected.m[0][1] = std::sin(c);
        expected.m[1][0] = -std::sin(c);
        expected.m[1][1] = std::cos(c);
        ExpectMatrixEq(m, expected);

        EmMatrix fromVector;
        // The overload taking a vector must ignore w, hence the 99.
        ExpectMatrixEq(EmMatrixRotationXYZ(fromVector, EmVector4{0, 0, c, 99}), expected);
    }
}

TEST(EmMatrixRotationXYZ, RowsFollowTheAngleFormulas) {
    const float a = 0.4f, b = -0.7f, c = 1.1f;
    EmMatrix m;
    EmMatrixRotationXYZ(m, a, b, c);
    const float sx = std::sin(a), cx = std::cos(a), sy = std::sin(b), cy = std::cos(b),
                sz = std::sin(c), cz = std::cos(c);
    EmMatrix expected = Identity();
    // The product of the rotations about x, then y, then z, for row vectors. The comparison is
    // exact, so the order of the multiplications here has to match the implementation; regrouping
    // a product on either side can change the last bit.
    const float rows[3][3] = {
        {cy * cz, cy * sz, -sy},
        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
    };
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) expected.m[r][k] = rows[r][k];
    ExpectMatrixEq(m, expected);
}

TEST(EmQuaternionRotationXYZ, SameRotationAsTheMatrix) {
    struct Angles {
        float a, b, c;
    };
    // The rows with a single angle isolate one axis each, and the mixed rows depend on the order
    // of the axes. Comparing matrices rather than quaternions keeps the free sign of the
    // quaternion out of the result.
    const Angles cases[] = {
        {0, 0, 0},
        {0.5f, 0, 0},
        {0, 0.5f, 0},
        {0, 0, 0.5f},
        {0.4f, -0.7f, 1.1f},
        {2.0f, 1.0f, -2.5f},
        {-kPi / 2, kPi / 3, kPi},
    };
    for (const Angles& angles : cases) {
        SCOPED_TRACE(testing::Message() << angles.a << "," << angles.b << "," << angles.c);
        EmQuaternion q;
        EmQuaternionRotationXYZ(q, angles.a, angles.b, angles.c);
        // The length needs its own check: EmMatrixFromQuaternion divides by the squared length, so
        // the matrix comparison below would pass for a quaternion of the wrong length.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
        EmMatrix fromQuaternion, direct;
        EmMatrixFromQuaternion(fromQuaternion, q);
        EmMatrixRotationXYZ(direct, angles.a, angles.b, angles.c);
        ExpectMatrixNear(fromQuaternion, direct);
    }
}

TEST(EmQuaternionMultiply, HamiltonProduct) {
    struct Case {
        EmQuaternion p, q, expected;
    };
    const EmQuaternion identity{0, 0, 0, 1};
    const EmQuaternion general{0.1f, -0.2f, 0.3f, 0.9f};
    // Small integers keep the arithmetic exact, so equality is safe to demand. In the last row w
    // is 4 * 8 - 1 * 5 - 2 * 6 - 3 * 7 = -6 and x is 4 * 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24.
    const Case cases[] = {
        {identity, general, general},  // identity on either side returns the other operand
        {general, identity, general},
        {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},   // i j = k
        {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // j i = -k
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},   // j k = i
        {{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},  // i i = -1
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
    };
    for (const Case& c : cases) {
        EmQuaternion out;
        // The destination stands between the two operands. The product does not commute, so
        // exchanging the outer arguments gives another result, as the i j and j i rows show.
        EmQuaternionMultiply(c.p, out, c.q);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
        EXPECT_EQ(out.w, c.expected.w);

        EmQuaternion aliased = c.p;  // the destination may be an operand
        EmQuaternionMultiply(aliased, aliased, c.q);
        EXPECT_EQ(aliased.x, c.expected.x);
        // w draws on all eight input floats, so in the row without zeros a component of p
        // overwritten too early would show up here.
        EXPECT_EQ(aliased.w, c.expected.w);
    }
}

TEST(EmQuaternionRotateVector, MatchesTheMatrixAndScalesByTheSquaredLength) {
    // A quarter turn about z takes x to y.
    const float h = std::sqrt(0.5f);
    // The 5 must not enter the product, which takes the vector's scalar part as 0. The scalar part
    // of q * v * conj(q) is then 0 as well, and that is what w receives.
    EmVector4 v{1, 0, 0, 5};
    EmQuaternionRotateVector(v, EmQuaternion{0, 0, h, h});
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    EXPECT_NEAR(v.w, 0.0f, 1e-6f);  // all four floats are stored

    const EmVector4 vectors[] = {{1, 2, 3, 0}, {-0.5f, 0, 4, 1}, {0, -1, 0, 0}};
    const EmQuaternion rotations[] = {
        Normalized({0.1f, 0.2f, 0.3f, 0.9f}), Normalized({0.9f, 0.3f, -0.2f, 0.1f}), {0, 1, 0, 0}};
    for (const EmVector4& original : vectors) {
        for (const EmQuaternion& q : rotations) {
            EmMatrix m;
            // The reference comes from the unit quaternion. The matrix route divides the length
            // out, so it could not show the scaling that is tested below.
            const EmVector4 expected = TransformDirection(original, EmMatrixFromQuaternion(m, q));
            for (float scale : {1.0f, 2.0f}) {
                SCOPED_TRACE(scale);
                EmVector4 rotated = original;
                EmQuaternionRotateVector(
                    rotated, EmQuaternion{q.x * scale, q.y * scale, q.z * scale, q.w * scale});
                // q and conj(q) each contribute the scale once, so doubling q makes the rotated
                // vector four times as long.
                const float factor = scale * scale;
                EXPECT_NEAR(rotated.x, expected.x * factor, 1e-4f);
                EXPECT_NEAR(rotated.y, expected.y * factor, 1e-4f);
                EXPECT_NEAR(rotated.z, expected.z * factor, 1e-4f);
                EXPECT_NEAR(rotated.w, 0.0f, 1e-4f);
            }
        }
    }
}

TEST(EmMatrixLookAtLH, LookingDownZFromBehindTheOrigin) {
    EmMatrix m;
    EmMatrixLookAtLH(m, EmVector4{0, 0, -10, 1}, EmVector4{0, 0, 0, 1}, EmVector4{0, 1, 0, 0});
    EmMatrix expected = Identity();
    // Looking along +z with y up leaves the axes as they are, and the translation is the negated
    // eye position along them: -(-10) = 10.
    expected.m[3][2] = 10.0f;
    ExpectMatrixEq(m, expected);
}

TEST(EmMatrixLookAtLH, OrthonormalAxesAndEyeAtTheOrigin) {
    const EmVector4 eye{3, 4, -5, 1}, target{-1, 2, 7, 1}, up{0, 1, 0, 0};
    EmMatrix m;
    EmMatrixLookAtLH(m, eye, target, up);
    // The eye lands on the origin and the target on the positive z axis.
    const auto transform = [&m](const EmVector4& p) {
        // TransformDirection leaves out row 3, so the translation is added here to transform a
        // point.
        EmVector4 r = TransformDirection(p, m);
        return EmVector4{r.x + m.m[3][0], r.y + m.m[3][1], r.z + m.m[3][2], 1};
    };
    const EmVector4 eyeView = transform(eye);
    EXPECT_NEAR(eyeView.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eyeView.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eyeView.z, 0.0f, 1e-5f);
    const EmVector4 targetView = transform(target);
    EXPECT_NEAR(targetView.x, 0.0f, 1e-4f);
    EXPECT_NEAR(targetView.y, 0.0f, 1e-4f);
    // A view transform preserves distances, so the target's depth is its distance from the eye:
    // target - eye is (-4, -2, 12), and the root of 164 is about 12.81.
    EXPECT_NEAR(targetView.z, std::sqrt(16.0f + 4.0f + 144.0f), 1e-4f);
    // The view axes are the columns of the rotation part, so the sum of squares runs down each
    // column. The same loop requires the fourth column to be 0 in rows 0 to 2, which keeps w at 1
    // for points.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c], 1.0f,
                    1e-5f);
        EXPECT_EQ(m.m[c][3], 0.0f);
    }
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(EmMatrixLookAtLH, ZeroDirectionsAreNotNormalised) {
    // Eye on the target and up along nothing: the axes stay zero instead of dividing by zero.
    EmMatrix m;
    EmMatrixLookAtLH(m, EmVector4{1, 2, 3, 1}, EmVector4{1, 2, 3, 1}, EmVector4{0, 1, 0, 0});
    // Comparing with 0 also catches NaN, which is what normalising a zero vector by 0 / 0 would
    // leave. Column 3 is left out because its last element must still be 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], 0.0f) << r << "," << c;
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(EmMatrixRotationAxis, AgreesWithTheOtherRotations) {
    struct Case {
        EmVector4 axis;
        float angle;
    };
    const float third = 1.0f / std::sqrt(3.0f);
    // Every axis has to be of unit length, since EmMatrixRotationAxis does not normalise: 0.36 +
    // 0.64 = 1 for the last one, and three times a third for the diagonal one.
    const Case cases[] = {
        {{0, 0, 1, 0}, 0.7f},      {{1, 0, 0, 0}, -1.3f},
        {{0, 1, 0, 0}, 2.0f},      {{third, third, third, 0}, 0.9f},
        {{0.6f, 0, 0.8f, 0}, kPi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EmMatrix axisMatrix;
        EmMatrixRotationAxis(axisMatrix, c.axis, std::sin(c.angle), std::cos(c.angle));
        // The quaternion of a turn about an axis takes half the angle, while the matrix function
        // takes the sine and cosine of the whole one. For kPi the half angle is a quarter turn, so
        // w is almost 0.
        const float s = std::sin(c.angle / 2);
        EmMatrix fromQuaternion;
        EmMatrixFromQuaternion(fromQuaternion, EmQuaternion{c.axis.x * s, c.axis.y * s,
                                                            c.axis.z * s, std::cos(c.angle / 2)});
        ExpectMatrixNear(axisMatrix, fromQuaternion);
    }
    // About z it is exactly the z rotation of EmMatrixRotationXYZ.
    EmMatrix axisZ, xyz;
    EmMatrixRotationAxis(axisZ, EmVector4{0, 0, 1, 0}, std::sin(0.7f), std::cos(0.7f));
    // Equality here is exact, so the element [2][2] has to come out as precisely 1 and not merely
    // close to it.
    ExpectMatrixEq(axisZ, EmMatrixRotationXYZ(xyz, 0, 0, 0.7f));
}

}  // namespace
}  // namespace Prelk

namespace Prelk {
namespace {

TEST(EmMatrixInverse, RoundTripsAndRefusesSingularMatrices) {
    Eva::EmMatrix m;
    EmMatrixRotationXYZ(m, 0.3f, -0.7f, 1.1f);
    // A translation makes row 3 of the inverse depend on the rotation as well, which a pure
    // rotation would leave untested.
    m.m[3][0] = 2.0f;
    m.m[3][1] = -1.0f;
    m.m[3][2] = 4.0f;
    Eva::EmMatrix inverse, product;
    ASSERT_TRUE(EmMatrixInverse(inverse, m));
    EmMatrixMultiply(product, m, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
    Eva::EmMatrix singular{};
    // The destination still holds the previous inverse, whose [2][2] is cos 0.3 * cos 0.7, about
    // 0.73. Reading 1 afterwards shows that the refusal stored the identity instead of leaving the
    // old matrix.
    EXPECT_FALSE(EmMatrixInverse(inverse, singular));
    EXPECT_EQ(inverse.m[2][2], 1.0f);  // the identity
}

// The vector form must give the written formula's floats bit for bit (the battle's state
// hashes depend on them): random matrices of mixed magnitudes, sparse ones whose cofactors sum
// zeros of either sign, singular ones and ones with infinities or NaNs, also in place.
TEST(EmMatrixInverse, MatchesTheWrittenOrderBitForBit) {
    // The fixed seed repeats the same matrices on each run of one build, so the index in a failure
    // message can be reproduced. The standard leaves the algorithms of the distributions open, so
    // another standard library may draw other values.
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 3e30f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    int singular = 0;
    for (int i = 0; i < 20000; ++i) {
        Eva::EmMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // The exponent runs from -5 to 4, so the factor is between 1/32 and 16 and
                // magnitudes reach about 64. Mixed sizes make the sums round, which exposes any
                // difference in the order of evaluation.
                float v = value(random) * std::ldexp(1.0f, pick(random) - 5);
                const int kind = pick(random);
                // In a third of the matrices about half of the elements become zero, three in ten
                // positive and two in ten negative.
                if (i % 3 == 1 && kind < 5) v = kind < 3 ? 0.0f : -0.0f;  // sparse
                // In another third about one element in ten is a special value. The index varies
                // with matrix and position: for i = 2, r = 1, c = 3 it is (0 + 4 + 3) % 8 = 7, the
                // NaN. The 8 is the length of specials and has to change with it.
                if (i % 3 == 2 && kind == 0) v = specials[(i / 3 + r * 4 + c) % 8];
                m.m[r][c] = v;
            }
        // Equal rows make the true determinant 0 in 400 of the matrices. Rounding may still leave
        // a computed one that is not 0, and both forms then have to decide alike.
        if (i % 50 == 0)
            for (int c = 0; c < 4; ++c) m.m[2][c] = m.m[1][c];  // two equal rows
        Eva::EmMatrix fast, written, inPlace = m;
        const bool a = EmMatrixInverse(fast, m);
        const bool b = EmMatrixInverseInWrittenOrder(written, m);
        const bool c = EmMatrixInverse(inPlace, inPlace);
        singular += !b;
        // ASSERT ends the test at the first mismatch, so one broken matrix does not produce
        // thousands of reports.
        ASSERT_EQ(a, b) << "matrix " << i;
        ASSERT_EQ(c, b) << "matrix " << i;
        // memcmp tells -0.0 from 0.0 and accepts NaNs with identical bits, where a comparison of
        // floats would do the opposite in both cases. The matrix is exactly sixteen floats, so
        // there is no padding to compare.
        ASSERT_EQ(std::memcmp(&fast, &written, sizeof fast), 0) << "matrix " << i;
        ASSERT_EQ(std::memcmp(&inPlace, &written, sizeof fast), 0) << "matrix " << i;
    }
    EXPECT_GT(singular, 0);  // the refusals were compared too
}

TEST(EmMatrixPerspectiveFovLH, MapsNearToZeroAndFarToOne) {
    Eva::EmMatrix p;
    EmMatrixPerspectiveFovLH(p, 1.0f, 1.5f, 0.5f, 20.0f);
    // Depth exists only after dividing by w, so both ends of the range are checked as v.z / v.w
    // for a point on the view axis.
    for (const auto& [z, depth] : {std::pair{0.5f, 0.0f}, {20.0f, 1.0f}}) {
        const Eva::EmVector4 v = EmVector4Transform(Eva::EmVector4{0.0f, 0.0f, z, 1.0f}, p);
        EXPECT_NEAR(v.z / v.w, depth, 1e-6f);
    }
    EXPECT_NEAR(p.m[0][0] * 1.5f, p.m[1][1], 1e-6f);
    // A remainder wrapped into 0..2 would be 1.5 here. The tolerance of 0 makes the comparison
    // exact.
    EXPECT_NEAR(EmFmod(-0.5f, 2.0f), -0.5f, 0.0f);  // the sign of the dividend, as C's
}

}  // namespace
}  // namespace Prelk

namespace Prelk::Eva {
namespace {

EmMatrix Sample(float seed) {
    EmMatrix m;
    // The term (i * 7) % 11 scatters whole numbers from 0 to 10: 0, 7, 3, 10 for the first row.
    // With the seeds used here every element is a small multiple of 0.25, so products and their
    // sums are exact in float and tests may compare them without a tolerance.
    for (int i = 0; i < 16; ++i) (&m.m[0][0])[i] = seed + static_cast<float>((i * 7) % 11) - 4.5f;
    return m;
}

// A rotation about x, y and z with a translation: a rigid transform.
EmMatrix Rigid() {
    EmMatrix m;
    EmMatrixRotationXYZ(m, 0.4f, -1.2f, 2.0f);
    m.m[3][0] = 3.0f;
    m.m[3][1] = -2.0f;
    m.m[3][2] = 0.5f;
    return m;
}

TEST(EmMatrixHelpers, MultiplyGivesTheSameResultIntoEitherOperand) {
    const EmMatrix a = Sample(0.25f);
    const EmMatrix b = Sample(-1.5f);
    EmMatrix separate;
    EmMatrixMultiply(separate, a, b);
    // Row 0 by hand: a[0][k] * b[k][0] summed.
    EXPECT_EQ(separate.m[0][0], a.m[0][0] * b.m[0][0] + a.m[0][1] * b.m[1][0] +
                                    a.m[0][2] * b.m[2][0] + a.m[0][3] * b.m[3][0]);
    struct Case {
        const char* name;
        bool intoA;
    };
    for (const Case c : {Case{"into a", true}, Case{"into b", false}}) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, because the product overwrites one of them.
        EmMatrix x = a;
        EmMatrix y = b;
        // dst refers to x or y itself, so the call below writes over one of its own operands. It
        // works because EmMatrixMultiply fills a local result before storing.
        EmMatrix& dst = c.intoA ? x : y;
        EmMatrixMultiply(dst, x, y);
        EXPECT_EQ(std::memcmp(&dst, &separate, sizeof dst), 0);
    }
    // The member form leaves its operand alone.
    EmMatrix left = a;
    const EmMatrix product = left.Multiply(b);
    EXPECT_EQ(std::memcmp(&product, &separate, sizeof product), 0);
    EXPECT_EQ(std::memcmp(&left, &a, sizeof left), 0);
}

TEST(EmMatrixHelpers, InverseOfARigidTransformIsItsTransposedRotationAndMovedTranslation) {
    const EmMatrix m = Rigid();
    EmMatrix expected;
    expected.SetIdentity();
    // From v' = v x R + t follows v = v' x R^T - t x R^T, since the inverse of a rotation is its
    // transpose. This gives a reference that needs no determinant or cofactors.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) expected.m[r][c] = m.m[c][r];
    // -t x R^T.
    for (int c = 0; c < 3; ++c)
        expected.m[3][c] = -(m.m[3][0] * m.m[c][0] + m.m[3][1] * m.m[c][1] + m.m[3][2] * m.m[c][2]);
    EmMatrix inverse;
    inverse.SetInverse(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(inverse.m[r][c], expected.m[r][c], 1e-5f) << r << c;
    EXPECT_NEAR(m.Determinant(), 1.0f, 1e-5f);
    // Into itself: the same result.
    EmMatrix self = m;
    // Every element of the adjugate needs source elements from other rows and columns, so storing
    // any of them before all are computed would spoil the rest.
    self.SetInverse(self);
    EXPECT_EQ(std::memcmp(&self, &inverse, sizeof self), 0);
    // A scaled transform: the determinant is the product of the scales, the inverse undoes it.
    EmMatrix scaled = m;
    // Scaling a row scales the determinant by the same factor: 1 * 2 * -0.5 = -1. The negative
    // sign means a mirrored transform, which the inverse has to handle as well.
    for (int c = 0; c < 3; ++c) scaled.m[0][c] *= 2.0f;
    for (int c = 0; c < 3; ++c) scaled.m[2][c] *= -0.5f;
    EXPECT_NEAR(scaled.Determinant(), -1.0f, 1e-5f);
    EmMatrix back;
    back.SetInverse(scaled);
    EmMatrix identity;
    EmMatrixMultiply(identity, scaled, back);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(identity.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
}

// A singular matrix is not caught: its inverse is not finite (unlike EmMatrixInverse, which
// gives the identity).
TEST(EmMatrixHelpers, ASingularMatrixHasANonFiniteInverse) {
    EmMatrix singular = Sample(1.0f);
    for (int c = 0; c < 4; ++c) singular.m[3][c] = singular.m[1][c];
    // Exactly 0, not just nearly: the elements are small multiples of 0.5, so the terms of the two
    // equal rows cancel without rounding.
    EXPECT_EQ(singular.Determinant(), 0.0f);
    EmMatrix inverse;
    inverse.SetInverse(singular);
    // The cofactor behind [0][0] uses rows 1 to 3, two of which are equal, so it is 0 too. Zero
    // over a zero determinant is NaN, which isfinite rejects just as it does infinity.
    EXPECT_FALSE(std::isfinite(inverse.m[0][0]));
}

TEST(EmMatrixHelpers, ReflectTransposeIdentityAndCopy) {
    EmMatrix reflect;
    // The plane is y = -1.1. A point at y = 0 lies 1.1 on the side of the normal and moves by
    // twice that distance, to -2.2.
    reflect.SetReflect(EmVector4{0.0f, 1.0f, 0.0f, 1.1f});
    const EmVector4 p = EmVector4Transform(EmVector4{3.0f, 0.0f, 4.0f, 1.0f}, reflect);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, -2.2f);
    EXPECT_FLOAT_EQ(p.z, 4.0f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    // The water plane at height h maps y to 2h - y.
    reflect.SetReflect(EmVector4{0.0f, 1.0f, 0.0f, -3.0f});
    // A plane at height h has d = -h, so here h is 3 and y = 1 goes to 2 * 3 - 1 = 5.
    EXPECT_FLOAT_EQ(EmVector4Transform(EmVector4{1.0f, 1.0f, 1.0f, 1.0f}, reflect).y, 5.0f);

    const EmMatrix a = Sample(2.0f);
    EmMatrix t = a;
    t.Transpose();
    // Single elements are checked first because transposing twice would also restore the matrix if
    // Transpose did nothing.
    EXPECT_EQ(t.m[0][3], a.m[3][0]);
    EXPECT_EQ(t.m[2][1], a.m[1][2]);
    t.Transpose();
    EXPECT_EQ(std::memcmp(&t, &a, sizeof t), 0);

    EmMatrix copy;
    copy.Copy(a);
    EXPECT_EQ(std::memcmp(&copy, &a, sizeof copy), 0);
    // The matrix is full of sample values at this point, so the zeros off the diagonal must be
    // written, not assumed.
    copy.SetIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(copy.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST(EmColor32Test, ChannelsAreScaledTruncatedAndClamped) {
    struct Case {
        float r, g, b, a;
        uint32_t word;
    };
    // The third row reads 0.4 * 255 = 102 = 0x66 for alpha, 25.5 cut to 25 = 0x19 for red, 51 =
    // 0x33 for green and 76.5 cut to 76 = 0x4C for blue. Rounding to nearest would change red and
    // blue.
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},  // 127.5 truncates to 127
        {-0.2f, 1.5f, 0.999f, 0.0f, 0x0000FFFEu},
        {0.1f, 0.2f, 0.3f, 0.4f, 0x6619334Cu},
        {1e30f, -1e30f, 0.0f, 254.9f / 255.0f, 0xFEFF0000u},  // huge values clamp
    };
    for (const Case& c : cases) {
        EmColor32 color;
        color.value = 0x12345678u;  // every channel is overwritten
        // The limits have to apply before the conversion to an integer: converting a float such as
        // 2.55e32 that does not fit the integer type is undefined in C++.
        color.Set(c.r, c.g, c.b, c.a);
        EXPECT_EQ(color.value, c.word) << std::hex << c.word;
    }
}

}  // namespace
}  // namespace Prelk::Eva

namespace Prelk {
namespace {

TEST(EmQuaternionEuler, FromEulerMatchesTheRotationMatrixAndToEulerInvertsIt) {
    // The y angles stay within a quarter turn and the x and z angles within half a turn. Outside
    // that range another set of angles describes the same rotation, and the conversion back could
    // not return the original ones.
    const Eva::EmVector4 cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.1f, 0.0f, 0.0f},
        {0.0f, 0.0f, 2.5f, 0.0f}, {0.4f, -0.7f, 1.3f, 0.0f}, {-2.9f, 1.2f, -0.2f, 0.0f},
    };
    for (const Eva::EmVector4& angles : cases) {
        Eva::EmQuaternion q;
        EmQuaternionFromEuler(q, angles);
        Eva::EmMatrix fromQuaternion, fromAngles;
        EmMatrixFromQuaternion(fromQuaternion, q);
        EmMatrixRotationXYZ(fromAngles, angles);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(fromQuaternion.m[r][c], fromAngles.m[r][c], 1e-5f) << r << c;
        float x, y, z;
        EmQuaternionToEulerXYZ(q, &x, &y, &z);
        // The tolerance is wider than for the matrices because recovering y from its sine
        // magnifies errors near a quarter turn: at 1.2 by about 1 / cos 1.2, or 2.8.
        EXPECT_NEAR(x, angles.x, 1e-4f);
        EXPECT_NEAR(y, angles.y, 1e-4f);
        EXPECT_NEAR(z, angles.z, 1e-4f);
    }
}

TEST(EmQuaternionSlerpTest, EndsMidpointShorterArcAndNearlyEqualInputs) {
    Eva::EmQuaternion identity{0.0f, 0.0f, 0.0f, 1.0f}, turn, out;
    // One radian about y, so turn is (0, sin 0.5, 0, cos 0.5).
    EmQuaternionFromEuler(turn, Eva::EmVector4{0.0f, 1.0f, 0.0f, 0.0f});
    EmQuaternionSlerp(out, identity, turn, 0.0f);
    EXPECT_NEAR(out.w, 1.0f, 1e-6f);
    EmQuaternionSlerp(out, identity, turn, 1.0f);
    EXPECT_NEAR(out.y, turn.y, 1e-6f);
    EXPECT_NEAR(out.w, turn.w, 1e-6f);
    // Halfway is the half angle, and the negated target (same rotation) gives the same result.
    Eva::EmQuaternion half, negated{-turn.x, -turn.y, -turn.z, -turn.w}, viaNegated;
    EmQuaternionSlerp(half, identity, turn, 0.5f);
    // The dot product with the identity is -cos 0.5, below 0, so the target is negated back and
    // the path is the same short arc as for turn.
    EmQuaternionSlerp(viaNegated, identity, negated, 0.5f);
    // Half of one radian is a turn of 0.5, and a quaternion stores half of that angle again, hence
    // 0.25.
    EXPECT_NEAR(half.y, EmSin(0.25f), 1e-5f);
    EXPECT_NEAR(half.w, EmCos(0.25f), 1e-5f);
    EXPECT_NEAR(viaNegated.y, half.y, 1e-6f);
    EXPECT_NEAR(viaNegated.w, half.w, 1e-6f);
    // Equal inputs take the linear path and stay finite.
    EmQuaternionSlerp(out, turn, turn, 0.3f);
    EXPECT_NEAR(out.y, turn.y, 1e-6f);
    EXPECT_NEAR(out.w, turn.w, 1e-6f);
}

}  // namespace
}  // namespace Prelk

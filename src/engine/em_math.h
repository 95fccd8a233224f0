// Engine mathematics: single-precision vectors, quaternions and row-major 4x4 matrices for row
// vectors (v' = v * M, translation in row 3). Results are computed in full before they are
// stored, so a destination may be one of the sources.
#pragma once

#include <cstdint>

namespace Prelk {

namespace Eva {

struct alignas(16) EmVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// w is the scalar part.
struct alignas(16) EmQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// m[r][c] is float 4*r + c. A x B applies A first, then B.
struct alignas(16) EmMatrix {
    float m[4][4] = {};

    void Copy(const EmMatrix& source) { *this = source; }
    void SetIdentity();
    // In place.
    void Transpose();
    // A new matrix this x rhs; this is unchanged.
    EmMatrix Multiply(const EmMatrix& rhs) const;
    // The full 4x4 determinant, by the 2x2 minors of rows 0-1 against those of rows 2-3.
    float Determinant() const;
    // The adjugate over the determinant; source may be this. A singular source is not detected:
    // its result is not finite (callers pass rigid and scaled transforms).
    void SetInverse(const EmMatrix& source);
    // The reflection in the plane a x + b y + c z + d = 0, (a, b, c) a unit normal.
    void SetReflect(const EmVector4& plane);
};

// A colour word A << 24 | R << 16 | G << 8 | B, the colour of the coloured vertex formats.
struct EmColor32 {
    uint32_t value = 0;

    // Each channel x becomes x * 255 raised to 0, truncated toward zero and capped at 255.
    void Set(float r, float g, float b, float a);
};

static_assert(sizeof(EmVector4) == 16 && sizeof(EmQuaternion) == 16 && sizeof(EmMatrix) == 64);
static_assert(sizeof(EmColor32) == 4);

// dst = a x b (row vectors). Both operands are read in full before dst is written, so dst may be
// either of them.
// Inline: the battle composes thousands of these a frame, and a call per product costs more than
// the product's sixteen four-term sums.
inline EmMatrix& EmMatrixMultiply(EmMatrix& destination, const EmMatrix& a, const EmMatrix& b) {
    EmMatrix result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                             a.m[r][3] * b.m[3][c];
    destination = result;
    return destination;
}

}  // namespace Eva

// Scalar functions. Every battle computation that needs them goes through these, so one libm
// implementation decides every result and peers of the same build agree bit for bit.
float EmSin(float x);
float EmCos(float x);
float EmTan(float x);
float EmAtan(float x);
// The angle of (x, y) in -pi..pi.
float EmAtan2(float y, float x);
float EmSqrt(float x);
float EmFmod(float x, float y);

// The inverse by cofactors; a singular matrix gives the identity and false (unlike
// EmMatrix::SetInverse, which passes the non-finite result on). Four cofactors at a time where
// the processor has vector registers, with the same floats as the formula in its written order,
// which the other builds run (EmMatrixInverseInWrittenOrder).
bool EmMatrixInverse(Eva::EmMatrix& destination, const Eva::EmMatrix& source);
bool EmMatrixInverseInWrittenOrder(Eva::EmMatrix& destination, const Eva::EmMatrix& source);
Eva::EmMatrix& EmMatrixIdentity(Eva::EmMatrix& destination);
// Left-handed perspective: m11 = 1/tan(fov/2), m00 = m11/aspect, depth 0 at near, 1 at far.
Eva::EmMatrix& EmMatrixPerspectiveFovLH(Eva::EmMatrix& destination, float fovY, float aspect,
                                        float nearPlane, float farPlane);
// v' = v x m with all four components of v.
inline Eva::EmVector4 EmVector4Transform(const Eva::EmVector4& v, const Eva::EmMatrix& m) {
    return Eva::EmVector4{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
                          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
                          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
                          v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

// Copies all four floats of `source`, then scales all four (w included) by 1/L when the length L
// of x, y, z is not 0. Returns L.
float EmVector3Normalize(Eva::EmVector4& destination, const Eva::EmVector4& source);

// Rotation by angles a, b, c (radians) about x, y and z; translation zero.
Eva::EmMatrix& EmMatrixRotationXYZ(Eva::EmMatrix& destination, float a, float b, float c);
// The same with the angles in x, y, z of a vector.
Eva::EmMatrix& EmMatrixRotationXYZ(Eva::EmMatrix& destination, const Eva::EmVector4& angles);

// The quaternion of the same rotation as EmMatrixRotationXYZ, from half-angle sines and cosines.
Eva::EmQuaternion& EmQuaternionRotationXYZ(Eva::EmQuaternion& destination, float a, float b,
                                           float c);

// The rotation part of a matrix as a quaternion.
Eva::EmQuaternion& EmQuaternionFromMatrix(Eva::EmQuaternion& destination,
                                          const Eva::EmMatrix& source);

// The quaternion of Euler angles (radians, in x, y, z of the vector) turning about X, then Y,
// then Z: qz * qy * qx from the half-angle sines and cosines.
Eva::EmQuaternion& EmQuaternionFromEuler(Eva::EmQuaternion& destination,
                                         const Eva::EmVector4& angles);
// The X, Y, Z angles (radians) of a unit quaternion, the inverse of EmQuaternionFromEuler; the
// Y term is clamped so that a slightly long quaternion still gives a finite angle.
void EmQuaternionToEulerXYZ(const Eva::EmQuaternion& q, float* x, float* y, float* z);
// Spherical interpolation from `from` (t = 0) to `to` (t = 1) along the shorter arc: `to` is
// negated when the dot product is negative; nearly equal rotations (|dot| >= 0.9999999) blend
// linearly, where the sine of the angle would divide by almost nothing.
Eva::EmQuaternion& EmQuaternionSlerp(Eva::EmQuaternion& destination, const Eva::EmQuaternion& from,
                                     const Eva::EmQuaternion& to, float t);

// Hamilton product p * q.
Eva::EmQuaternion& EmQuaternionMultiply(const Eva::EmQuaternion& p, Eva::EmQuaternion& destination,
                                        const Eva::EmQuaternion& q);

// v := q * (vx, vy, vz, 0) * conj(q), all four floats stored. q is not normalised, so a
// non-unit q also scales by its squared length.
Eva::EmVector4& EmQuaternionRotateVector(Eva::EmVector4& v, const Eva::EmQuaternion& q);

// Rotation matrix scaled by 2/|q|^2; the zero quaternion gives the identity.
Eva::EmMatrix& EmMatrixFromQuaternion(Eva::EmMatrix& destination, const Eva::EmQuaternion& q);

// The three rotation rows EmMatrixFromQuaternion stores, for callers that build their matrix
// in place (bone posing); inline so that both give the same floats without a call.
inline void EmQuaternionRotationRows(const Eva::EmQuaternion& q, float r[3][3]) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float sum = x * x + y * y + z * z + w * w;
    const float s = sum > 0.0f ? 2.0f / sum : 0.0f;
    r[0][0] = 1.0f - s * (y * y + z * z);
    r[0][1] = s * (x * y + w * z);
    r[0][2] = s * (x * z - w * y);
    r[1][0] = s * (x * y - w * z);
    r[1][1] = 1.0f - s * (x * x + z * z);
    r[1][2] = s * (y * z + w * x);
    r[2][0] = s * (x * z + w * y);
    r[2][1] = s * (y * z - w * x);
    r[2][2] = 1.0f - s * (x * x + y * y);
}

// Left-handed view matrix looking from `eye` at `target`.
Eva::EmMatrix& EmMatrixLookAtLH(Eva::EmMatrix& destination, const Eva::EmVector4& eye,
                                const Eva::EmVector4& target, const Eva::EmVector4& up);

// Rotation about a unit axis (not normalised here) from the sine and cosine of the angle.
Eva::EmMatrix& EmMatrixRotationAxis(Eva::EmMatrix& destination, const Eva::EmVector4& axis, float s,
                                    float c);

}  // namespace Prelk

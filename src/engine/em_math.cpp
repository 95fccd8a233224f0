// Engine mathematics in single precision. The formulas keep their term order: the battle code
// relies on getting the same floats from the same inputs.
#include "engine/em_math.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Prelk {

using Eva::EmMatrix;
using Eva::EmQuaternion;
using Eva::EmVector4;

namespace {

// Identity rotation rows 0-2 with the given 3x3 part; row 3 is (0, 0, 0, 1). Each row goes out
// as one vector store: the matrix products that read the result load whole rows, and a row
// written as four scalar stores cannot be forwarded to such a load, which then waits for the
// stores to retire.
void StoreRotation(EmMatrix& destination, const float r[3][3]) {
#if defined(__SSE2__)
    // The stores are the unaligned kind, so the matrix needs no 16-byte alignment. _mm_setr_ps
    // takes its arguments in memory order, which puts the 0 in column 3.
    for (int row = 0; row < 3; ++row)
        _mm_storeu_ps(destination.m[row], _mm_setr_ps(r[row][0], r[row][1], r[row][2], 0.0f));
    _mm_storeu_ps(destination.m[3], _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f));
#else
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) destination.m[row][column] = r[row][column];
        destination.m[row][3] = 0.0f;
    }
    destination.m[3][0] = 0.0f;
    destination.m[3][1] = 0.0f;
    destination.m[3][2] = 0.0f;
    destination.m[3][3] = 1.0f;
#endif
}

struct Float3 {
    float x, y, z;
};

// The operand order sets the sign: (1,0,0) x (0,1,0) is (0,0,1), and swapping the two gives
// (0,0,-1). The look-at matrix depends on this for its handedness.
Float3 Cross(const Float3& a, const Float3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Float3& a, const Float3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Scales to unit length unless the length is 0.
Float3 NormalizeNonZero(const Float3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Only an exact 0 is caught, which avoids dividing by zero. The zero vector comes back as it
    // is, so a caller cannot count on a unit result.
    if (length == 0.0f) return v;
    const float inverse = 1.0f / length;
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}

}  // namespace

namespace Eva {

// The zeros off the diagonal come from EmMatrix{}; the loop then writes only the four ones.
void EmMatrix::SetIdentity() {
    *this = EmMatrix{};
    for (int i = 0; i < 4; ++i) m[i][i] = 1.0f;
}

// The inner loop starts to the right of the diagonal so that each pair is swapped once. Running
// over all columns would swap every pair twice and leave the matrix as it was.
void EmMatrix::Transpose() {
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
}

// This matrix is the left operand, so with row vectors its transform applies first and that of rhs
// second.
EmMatrix EmMatrix::Multiply(const EmMatrix& rhs) const {
    EmMatrix result;
    EmMatrixMultiply(result, *this, rhs);
    return result;
}

namespace {

// The six 2x2 minors of rows 0-1 (s) and of rows 2-3 (c), columns (0,1) (0,2) (0,3) (1,2) (1,3)
// (2,3).
struct Minors {
    float s[6];
    float c[6];
};

// The determinant and the inverse are both built from these twelve values. For a diagonal matrix
// only s[0] and c[5] can be non-zero: diag(2, 3, 4, 5) gives s[0] = 6 and c[5] = 20.
Minors ComputeMinors(const EmMatrix& a) {
    const float(&m)[4][4] = a.m;
    Minors r;
    r.s[0] = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    r.s[1] = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    r.s[2] = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    r.s[3] = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    r.s[4] = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    r.s[5] = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    r.c[0] = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    r.c[1] = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    r.c[2] = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    r.c[3] = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    r.c[4] = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    r.c[5] = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    return r;
}

// Expands along rows 0-1: each minor in s is multiplied by the minor in c made from the other two
// columns, with alternating signs from the column positions. For diag(2, 3, 4, 5) only 6 * 20 =
// 120 remains.
float DeterminantOf(const Minors& r) {
    return r.s[0] * r.c[5] - r.s[1] * r.c[4] + r.s[2] * r.c[3] + r.s[3] * r.c[2] -
           r.s[4] * r.c[1] + r.s[5] * r.c[0];
}

}  // namespace

float EmMatrix::Determinant() const {
    return DeterminantOf(ComputeMinors(*this));
}

// The source must be invertible: the determinant is divided by without a test, whereas
// EmMatrixInverse reports a zero one by returning false. The two also group their terms
// differently, so their results can differ in the last bits and one is no drop-in replacement for
// the other.
void EmMatrix::SetInverse(const EmMatrix& source) {
    // Every source value is read into the minors (and a copy) before this is written.
    const EmMatrix a = source;
    const Minors r = ComputeMinors(a);
    const float inverse = 1.0f / DeterminantOf(r);
    const float(&m)[4][4] = a.m;
    const float(&s)[6] = r.s;
    const float(&c)[6] = r.c;
    EmMatrix out;
    // Element [r][c] is the signed cofactor of source element [c][r] over the determinant. Output
    // columns 0 and 1 therefore combine rows 1 and 0 with the c minors, and columns 2 and 3
    // combine rows 3 and 2 with the s minors. For diag(2, 3, 4, 5) this line gives 3 * 20 / 120 =
    // 0.5.
    out.m[0][0] = (m[1][1] * c[5] - m[1][2] * c[4] + m[1][3] * c[3]) * inverse;
    out.m[0][1] = (-m[0][1] * c[5] + m[0][2] * c[4] - m[0][3] * c[3]) * inverse;
    out.m[0][2] = (m[3][1] * s[5] - m[3][2] * s[4] + m[3][3] * s[3]) * inverse;
    out.m[0][3] = (-m[2][1] * s[5] + m[2][2] * s[4] - m[2][3] * s[3]) * inverse;
    out.m[1][0] = (-m[1][0] * c[5] + m[1][2] * c[2] - m[1][3] * c[1]) * inverse;
    out.m[1][1] = (m[0][0] * c[5] - m[0][2] * c[2] + m[0][3] * c[1]) * inverse;
    out.m[1][2] = (-m[3][0] * s[5] + m[3][2] * s[2] - m[3][3] * s[1]) * inverse;
    out.m[1][3] = (m[2][0] * s[5] - m[2][2] * s[2] + m[2][3] * s[1]) * inverse;
    out.m[2][0] = (m[1][0] * c[4] - m[1][1] * c[2] + m[1][3] * c[0]) * inverse;
    out.m[2][1] = (-m[0][0] * c[4] + m[0][1] * c[2] - m[0][3] * c[0]) * inverse;
    out.m[2][2] = (m[3][0] * s[4] - m[3][1] * s[2] + m[3][3] * s[0]) * inverse;
    out.m[2][3] = (-m[2][0] * s[4] + m[2][1] * s[2] - m[2][3] * s[0]) * inverse;
    out.m[3][0] = (-m[1][0] * c[3] + m[1][1] * c[1] - m[1][2] * c[0]) * inverse;
    out.m[3][1] = (m[0][0] * c[3] - m[0][1] * c[1] + m[0][2] * c[0]) * inverse;
    out.m[3][2] = (-m[3][0] * s[3] + m[3][1] * s[1] - m[3][2] * s[0]) * inverse;
    out.m[3][3] = (m[2][0] * s[3] - m[2][1] * s[1] + m[2][2] * s[0]) * inverse;
    *this = out;
}

// Builds I - 2nn^T with the shift in row 3, which is a reflection only if (x, y, z) has unit
// length. For the plane (0, 1, 0, -3), that is y = 3, m[1][1] is -1 and m[3][1] is 6, so a point
// at y = 5 goes to -5 + 6 = 1.
void EmMatrix::SetReflect(const EmVector4& plane) {
    const float n[3] = {plane.x, plane.y, plane.z};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] = (r == c ? 1.0f : 0.0f) - 2.0f * n[r] * n[c];
        m[r][3] = 0.0f;
    }
    for (int c = 0; c < 3; ++c) m[3][c] = -2.0f * plane.w * n[c];
    m[3][3] = 1.0f;
}

namespace {

// Maps 0..1 to 0..255 by truncation, so 0.5 gives 127.5 and then 127. Negative values give 0. NaN
// fails v < 0 and also v < 255, so the negated test below turns it into 255.
uint32_t ColorChannel(float x) {
    float v = x * 255.0f;
    if (v < 0.0f) v = 0.0f;
    // Compared before the conversion, so large and non-finite values cannot overflow it.
    if (!(v < 255.0f)) return 255;
    return static_cast<uint32_t>(v);
}

}  // namespace

// Packs alpha into the top byte, then red, green and blue downwards. Each line replaces one byte
// and keeps the other three, so after four lines nothing of the old value is left. For example,
// (1, 0.5, 0, 1) becomes 0xFFFF7F00.
void EmColor32::Set(float r, float g, float b, float a) {
    value = (value & 0xFF00FFFFu) | ColorChannel(r) << 16;
    value = (value & 0xFFFF00FFu) | ColorChannel(g) << 8;
    value = (value & 0xFFFFFF00u) | ColorChannel(b);
    value = (value & 0x00FFFFFFu) | ColorChannel(a) << 24;
}

}  // namespace Eva

// These wrappers call the float overloads of the standard functions, so arguments and results stay
// in single precision. Angles are in radians.
float EmSin(float x) {
    return std::sin(x);
}
float EmCos(float x) {
    return std::cos(x);
}
float EmTan(float x) {
    return std::tan(x);
}
float EmAtan(float x) {
    return std::atan(x);
}
// Takes y before x, as the standard function does. The signs of both pick the quadrant, so the
// result covers the full circle from -pi to pi.
float EmAtan2(float y, float x) {
    return std::atan2(y, x);
}
float EmSqrt(float x) {
    return std::sqrt(x);
}
// The result has the sign of x: EmFmod(-5.5, 2) is -1.5, not 0.5. A zero y gives NaN.
float EmFmod(float x, float y) {
    return std::fmod(x, y);
}

EmMatrix& EmMatrixIdentity(EmMatrix& destination) {
    destination = EmMatrix{};
    for (int i = 0; i < 4; ++i) destination.m[i][i] = 1.0f;
    return destination;
}

// The scalar form of the inverse, with flat indices where element [r][c] is r * 4 + c. Float
// addition is not associative, so reordering or factoring terms can change the last bit of a
// result. The vector version below follows this order term by term and has to be changed together
// with it.
bool EmMatrixInverseInWrittenOrder(EmMatrix& destination, const EmMatrix& source) {
    const float* m = &source.m[0][0];
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Row 0 of the source times column 0 of the cofactors, which reuses values already computed.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // An exact test: a nearly singular matrix is still inverted. Zero, infinity and NaN all end
    // here, and the destination then holds the identity, even when it is the same object as the
    // source.
    if (det == 0.0f || !std::isfinite(det)) {
        EmMatrixIdentity(destination);
        return false;
    }
    const float inverseDet = 1.0f / det;
    EmMatrix result;
    // Goes through a local so that the destination changes only once the inverse is complete.
    for (int i = 0; i < 16; ++i) (&result.m[0][0])[i] = inv[i] * inverseDet;
    destination = result;
    return true;
}

#if defined(__SSE2__)
namespace {

// The cofactors of one output column, four at a time: lane i of each term is the product the
// written formula has for that output, taken in the same order ((a x b) x c), and the terms are
// summed left to right. A minus in front of a term or of its first factor flips the sign bit of
// the product, which is exact, so every lane gets the written formula's float. p, q and s are
// the three source rows the column's cofactors use, in order; `even` holds the lanes' signs of
// the first, fourth and fifth terms, `odd` those of the others.
inline __m128 Lane(__m128 row, int which) {
    // Lane i belongs to output row i, whose cofactor leaves out source column i. The cases pick
    // the first, second and third of the columns that remain: lane 0 gets columns 1, 2, 3 and lane
    // 3 gets 0, 1, 2. The switch is needed because the shuffle pattern must be a compile-time
    // constant.
    switch (which) {
        case 1:
            return _mm_shuffle_ps(row, row, _MM_SHUFFLE(0, 0, 0, 1));  // r1 r0 r0 r0
        case 2:
            return _mm_shuffle_ps(row, row, _MM_SHUFFLE(1, 1, 2, 2));  // r2 r2 r1 r1
        default:
            return _mm_shuffle_ps(row, row, _MM_SHUFFLE(2, 3, 3, 3));  // r3 r3 r3 r2
    }
}

// Each sign lane must be +0 or -0. The XOR then leaves the product alone or flips only its sign
// bit, with no rounding.
inline __m128 Term(__m128 a, __m128 b, __m128 c, __m128 sign) {
    return _mm_xor_ps(_mm_mul_ps(_mm_mul_ps(a, b), c), sign);
}

__m128 CofactorColumn(__m128 p, __m128 q, __m128 s, __m128 even, __m128 odd) {
    const __m128 p1 = Lane(p, 1), p2 = Lane(p, 2), p3 = Lane(p, 3);
    const __m128 q1 = Lane(q, 1), q2 = Lane(q, 2), q3 = Lane(q, 3);
    const __m128 s1 = Lane(s, 1), s2 = Lane(s, 2), s3 = Lane(s, 3);
    // In lane 0 of the first column this is m[5] * m[10] * m[15], and the next term is m[5] *
    // m[11] * m[14] subtracted, just as in the scalar formula. The order of the factors and of the
    // additions is part of the result.
    __m128 sum = Term(p1, q2, s3, even);
    sum = _mm_add_ps(sum, Term(p1, q3, s2, odd));
    sum = _mm_add_ps(sum, Term(q1, p2, s3, odd));
    sum = _mm_add_ps(sum, Term(q1, p3, s2, even));
    sum = _mm_add_ps(sum, Term(s1, p2, q3, even));
    return _mm_add_ps(sum, Term(s1, p3, q2, odd));
}

}  // namespace

bool EmMatrixInverse(EmMatrix& destination, const EmMatrix& source) {
    // All four rows are loaded before anything is stored, so destination and source may be the
    // same matrix.
    const __m128 r0 = _mm_loadu_ps(source.m[0]);
    const __m128 r1 = _mm_loadu_ps(source.m[1]);
    const __m128 r2 = _mm_loadu_ps(source.m[2]);
    const __m128 r3 = _mm_loadu_ps(source.m[3]);
    const float minus = -0.0f;
    // Cofactor signs form a checkerboard. Down an output column they alternate from lane to lane,
    // and the next column starts with the opposite sign, which is why the two masks swap places
    // from call to call below.
    const __m128 plusFirst = _mm_setr_ps(0.0f, minus, 0.0f, minus);
    const __m128 minusFirst = _mm_setr_ps(minus, 0.0f, minus, 0.0f);
    // Output columns 0-3 (inv[0, 4, 8, 12], inv[1, 5, 9, 13], ...).
    __m128 c0 = CofactorColumn(r1, r2, r3, plusFirst, minusFirst);
    // Each column leaves out the source row with its own number: column 1 uses rows 0, 2 and 3.
    __m128 c1 = CofactorColumn(r0, r2, r3, minusFirst, plusFirst);
    __m128 c2 = CofactorColumn(r0, r1, r3, plusFirst, minusFirst);
    __m128 c3 = CofactorColumn(r0, r1, r2, minusFirst, plusFirst);
    float first[4];
    float cofactors[4];
    _mm_storeu_ps(first, r0);
    _mm_storeu_ps(cofactors, c0);
    // Summed in scalar code from left to right on purpose. A horizontal vector add would pair the
    // terms differently and could give another determinant than the scalar version.
    const float det = first[0] * cofactors[0] + first[1] * cofactors[1] +
                      first[2] * cofactors[2] + first[3] * cofactors[3];
    if (det == 0.0f || !std::isfinite(det)) {
        EmMatrixIdentity(destination);
        return false;
    }
    const __m128 inverseDet = _mm_set1_ps(1.0f / det);
    // Until here c0 to c3 are output columns. The transpose turns them into rows, so each can be
    // scaled and stored as one row of the destination.
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(destination.m[0], _mm_mul_ps(c0, inverseDet));
    _mm_storeu_ps(destination.m[1], _mm_mul_ps(c1, inverseDet));
    _mm_storeu_ps(destination.m[2], _mm_mul_ps(c2, inverseDet));
    _mm_storeu_ps(destination.m[3], _mm_mul_ps(c3, inverseDet));
    return true;
}
#else
bool EmMatrixInverse(EmMatrix& destination, const EmMatrix& source) {
    return EmMatrixInverseInWrittenOrder(destination, source);
}
#endif

// Maps view depth to 0..1 for row vectors, with fovY the full vertical angle in radians. With
// nearPlane 1 and farPlane 11, m[2][2] is 1.1 and m[3][2] is -1.1: z = 1 gives 0, and z = 11 gives
// 11, which is 1 after division by w. The planes must differ and aspect must not be 0.
EmMatrix& EmMatrixPerspectiveFovLH(EmMatrix& destination, float fovY, float aspect, float nearPlane,
                                   float farPlane) {
    EmMatrix result;
    const float m11 = 1.0f / EmTan(fovY / 2.0f);
    result.m[1][1] = m11;
    result.m[0][0] = m11 / aspect;
    result.m[2][2] = farPlane / (farPlane - nearPlane);
    // Copies view z into w, which is what makes the later division by w a perspective one.
    result.m[2][3] = 1.0f;
    result.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    destination = result;
    return destination;
}

// The length covers x, y and z only, but w is scaled by the same factor, so a plane stays the same
// plane. (0, 3, 4, 10) becomes (0, 0.6, 0.8, 2) and 5 is returned. With a zero length the source
// is copied unchanged and 0 is returned.
float EmVector3Normalize(EmVector4& destination, const EmVector4& source) {
    EmVector4 result = source;
    const float length = std::sqrt(source.x * source.x + source.y * source.y + source.z * source.z);
    if (length != 0.0f) {
        const float inverse = 1.0f / length;
        result.x *= inverse;
        result.y *= inverse;
        result.z *= inverse;
        result.w *= inverse;
    }
    destination = result;
    return length;
}

// The product X * Y * Z for row vectors: the turn about x applies first, then y, then z. With c at
// 90 degrees and the others 0, row 0 is (0, 1, 0), so the x axis turns onto the y axis.
EmMatrix& EmMatrixRotationXYZ(EmMatrix& destination, float a, float b, float c) {
    const float sx = std::sin(a), cx = std::cos(a);
    const float sy = std::sin(b), cy = std::cos(b);
    const float sz = std::sin(c), cz = std::cos(c);
    const float r[3][3] = {
        {cy * cz, cy * sz, -sy},
        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
    };
    StoreRotation(destination, r);
    return destination;
}

EmMatrix& EmMatrixRotationXYZ(EmMatrix& destination, const EmVector4& angles) {
    return EmMatrixRotationXYZ(destination, angles.x, angles.y, angles.z);
}

// Describes the same rotation as EmMatrixRotationXYZ for the same angles. The half angles are
// needed because rotating a vector applies the quaternion twice, once on each side.
EmQuaternion& EmQuaternionRotationXYZ(EmQuaternion& destination, float a, float b, float c) {
    const float sa = std::sin(a / 2.0f), ca = std::cos(a / 2.0f);
    const float sb = std::sin(b / 2.0f), cb = std::cos(b / 2.0f);
    const float sc = std::sin(c / 2.0f), cc = std::cos(c / 2.0f);
    EmQuaternion result;
    result.x = sa * cb * cc - ca * sb * sc;
    result.y = ca * sb * cc + sa * cb * sc;
    result.z = ca * cb * sc - sa * sb * cc;
    result.w = ca * cb * cc + sa * sb * sc;
    destination = result;
    return destination;
}

// Reads only the upper 3x3 part, which must be a pure rotation; scale or shear would give a
// quaternion that is not of unit length.
EmQuaternion& EmQuaternionFromMatrix(EmQuaternion& destination, const EmMatrix& source) {
    const auto& m = source.m;
    const float a = m[0][0], b = m[1][1], c = m[2][2];
    EmQuaternion q;
    const float trace = a + b + c;
    if (trace >= 0.0f) {
        // r is twice w and at least 1 in this branch, so the division is well conditioned. For 90
        // degrees about z the trace is 1, r is 1.4142, w is 0.7071 and z is 2 * 0.3536 = 0.7071.
        const float r = std::sqrt(trace + 1.0f);
        q.w = r / 2.0f;
        const float k = 0.5f / r;
        q.x = (m[1][2] - m[2][1]) * k;
        q.y = (m[2][0] - m[0][2]) * k;
        q.z = (m[0][1] - m[1][0]) * k;
    } else {
        // The largest diagonal element picks the component computed from the square root;
        // ties go to b over a and to c over either.
        float e = a > b ? a : b;
        if (c >= e) e = c;
        // e is a copy of one of the three values, so comparing for equality is exact. The first
        // match wins: a half turn about (1, 1, 0) has the diagonal (0, 0, -1) and takes this
        // branch, giving x = y = 0.7071.
        if (e == a) {
            const float r = std::sqrt(a - (c + b) + 1.0f);
            q.x = r / 2.0f;
            const float k = 0.5f / r;
            q.y = (m[1][0] + m[0][1]) * k;
            q.z = (m[2][0] + m[0][2]) * k;
            q.w = (m[1][2] - m[2][1]) * k;
        } else if (e == b) {
            // Same scheme with y as the large component. Sums of mirrored elements give the
            // products with y, and their difference gives w; the order within the difference
            // decides the direction of the rotation.
            const float r = std::sqrt(b - (c + a) + 1.0f);
            q.y = r / 2.0f;
            const float k = 0.5f / r;
            q.x = (m[1][0] + m[0][1]) * k;
            q.z = (m[2][1] + m[1][2]) * k;
            q.w = (m[2][0] - m[0][2]) * k;
        } else {
            const float r = std::sqrt(c - (a + b) + 1.0f);
            q.z = r / 2.0f;
            const float k = 0.5f / r;
            q.x = (m[2][0] + m[0][2]) * k;
            q.y = (m[2][1] + m[1][2]) * k;
            q.w = (m[0][1] - m[1][0]) * k;
        }
    }
    destination = q;
    return destination;
}

// The destination is the middle parameter, between the two factors. The product p * q applies q
// first and p second, the reverse of the reading order of the matrix products here. The local
// result lets the destination be one of the factors, which EmQuaternionRotateVector uses.
EmQuaternion& EmQuaternionMultiply(const EmQuaternion& p, EmQuaternion& destination,
                                   const EmQuaternion& q) {
    EmQuaternion result;
    result.x = p.x * q.w + p.w * q.x + p.y * q.z - p.z * q.y;
    result.y = p.y * q.w + p.w * q.y + p.z * q.x - p.x * q.z;
    result.z = p.z * q.w + p.w * q.z + p.x * q.y - p.y * q.x;
    result.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
    destination = result;
    return destination;
}

// The same rotation as EmQuaternionRotationXYZ, but the factors are multiplied in another order.
// The last bit can differ, so the two should not be merged.
EmQuaternion& EmQuaternionFromEuler(EmQuaternion& destination, const EmVector4& angles) {
    const float sx = EmSin(angles.x * 0.5f), cx = EmCos(angles.x * 0.5f);
    const float sy = EmSin(angles.y * 0.5f), cy = EmCos(angles.y * 0.5f);
    const float sz = EmSin(angles.z * 0.5f), cz = EmCos(angles.z * 0.5f);
    EmQuaternion q;
    q.x = cy * sx * cz - sy * cx * sz;
    q.y = sy * cx * cz + cy * sx * sz;
    q.z = cy * cx * sz - sy * sx * cz;
    q.w = sy * sx * sz + cy * cx * cz;
    destination = q;
    return destination;
}

// Recovers the angles of EmQuaternionRotationXYZ from a unit quaternion, with y between -90 and 90
// degrees. Near either end both arguments of the other two arctangents approach 0, so x and z can
// differ from the angles that were put in.
void EmQuaternionToEulerXYZ(const EmQuaternion& q, float* x, float* y, float* z) {
    // Rounding can push the sine slightly past 1, and the square root below would then be NaN
    // without the clamp.
    const float sinY = std::clamp(2.0f * (q.w * q.y - q.z * q.x), -1.0f, 1.0f);
    *x = EmAtan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    *y = EmAtan2(sinY, EmSqrt(1.0f - sinY * sinY));
    *z = EmAtan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
}

EmQuaternion& EmQuaternionSlerp(EmQuaternion& destination, const EmQuaternion& from,
                                const EmQuaternion& to, float t) {
    float dot = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    float sign = 1.0f;
    // q and -q are the same rotation. Flipping the sign for a negative dot product takes the
    // shorter way round, so at t = 1 the result may be the negated `to`.
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float a = 1.0f - t, b = t;
    // For almost equal inputs the sine of the angle approaches 0, so the plain linear weights are
    // kept. The test also keeps a dot product above 1 away from the square root. For a 90 degree
    // angle between rotations and t = 0.5, angle is 45 degrees and both weights are 0.5412.
    if (dot < 0.9999999f) {
        const float angle = EmAtan2(EmSqrt(1.0f - dot * dot), dot);
        const float s = EmSin(angle);
        a = EmSin((1.0f - t) * angle) / s;
        b = EmSin(t * angle) / s;
    }
    b *= sign;
    EmQuaternion q;
    q.x = from.x * a + to.x * b;
    q.y = from.y * a + to.y * b;
    q.z = from.z * a + to.z * b;
    q.w = from.w * a + to.w * b;
    destination = q;
    return destination;
}

// Computes q * v * conjugate(q). The quaternion must have unit length, otherwise the vector is
// also scaled by its squared length. The incoming w is ignored and replaced by the product's w,
// which is 0 apart from rounding, so a point loses its w of 1.
EmVector4& EmQuaternionRotateVector(EmVector4& v, const EmQuaternion& q) {
    const EmQuaternion pure{v.x, v.y, v.z, 0.0f};
    const EmQuaternion conjugate{-q.x, -q.y, -q.z, q.w};
    EmQuaternion product;
    EmQuaternionMultiply(q, product, pure);
    EmQuaternionMultiply(product, product, conjugate);
    v = EmVector4{product.x, product.y, product.z, product.w};
    return v;
}

// The rows are finished in a local array first and then stored as whole rows, with no translation.
EmMatrix& EmMatrixFromQuaternion(EmMatrix& destination, const EmQuaternion& q) {
    float r[3][3];
    EmQuaternionRotationRows(q, r);
    StoreRotation(destination, r);
    return destination;
}

// The camera axes form the columns, so a row vector times this matrix yields its distance along
// each axis. With the eye at (0, 0, -5), the target at the origin and up (0, 1, 0), the axes are
// the world axes and m[3][2] is 5: the target lies 5 in front.
EmMatrix& EmMatrixLookAtLH(EmMatrix& destination, const EmVector4& eye, const EmVector4& target,
                           const EmVector4& up) {
    const Float3 eye3{eye.x, eye.y, eye.z};
    const Float3 z = NormalizeNonZero({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    // If up is parallel to the view direction, or the target equals the eye, the cross product is
    // zero. The x and y columns are then zero as well, and the matrix cannot be inverted.
    const Float3 x = NormalizeNonZero(Cross({up.x, up.y, up.z}, z));
    const Float3 y = Cross(z, x);  // unit already when z and x are; not normalised again
    EmMatrix result;
    result.m[0][0] = x.x;
    result.m[0][1] = y.x;
    result.m[0][2] = z.x;
    result.m[1][0] = x.y;
    result.m[1][1] = y.y;
    result.m[1][2] = z.y;
    result.m[2][0] = x.z;
    result.m[2][1] = y.z;
    result.m[2][2] = z.z;
    // Moves the eye to the origin, measured along the new axes and not the world axes.
    result.m[3][0] = -Dot(x, eye3);
    result.m[3][1] = -Dot(y, eye3);
    result.m[3][2] = -Dot(z, eye3);
    result.m[3][3] = 1.0f;
    destination = result;
    return destination;
}

// Takes the sine and cosine of the angle, not the angle itself, and both must belong to the same
// angle. The axis must have unit length. For the z axis with s = 1 and c = 0, row 0 is (0, 1, 0),
// the same direction of turn as in EmMatrixRotationXYZ.
EmMatrix& EmMatrixRotationAxis(EmMatrix& destination, const EmVector4& axis, float s, float c) {
    const float x = axis.x, y = axis.y, z = axis.z;
    const float t = 1.0f - c;
    const float r[3][3] = {
        {c + t * (x * x), t * x * y + s * z, t * x * z - s * y},
        {t * x * y - s * z, c + t * (y * y), t * y * z + s * x},
        {t * x * z + s * y, t * y * z - s * x, c + t * (z * z)},
    };
    StoreRotation(destination, r);
    return destination;
}

}  // namespace Prelk

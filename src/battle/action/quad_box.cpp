// The collision quad's build and overlap test. All arithmetic is single precision in the
// written order: both fighters and every peer must agree on every contact.
#include "battle/action/quad_box.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Prelk::Game::Battle {

namespace {

constexpr float kTinySquare = 1.1920929e-7f;  // 2^-23

void Swap(float (&a)[4], float (&b)[4]) {
    float t[4];
    std::memcpy(t, a, sizeof t);
    std::memcpy(a, b, sizeof t);
    std::memcpy(b, t, sizeof t);
}

// A quad built from four equal points has four zero edges, so every cross value against it is
// a signed zero whatever the point: the sign test cannot place a point and would call every
// point inside. Such a quad holds only its own point.
bool HasNoEdges(const QuadBox& quad) {
    for (const auto& edge : quad.edges)
        if (edge[0] != 0.0f || edge[1] != 0.0f) return false;
    return true;
}

// Whether a point lies inside `quad`: the four cross values against its edges all have the same
// sign bit (either winding).
bool ContainsPoint(const QuadBox& quad, const float* point) {
    if (HasNoEdges(quad)) return point[0] == quad.corners[0][0] && point[1] == quad.corners[0][1];
    unsigned mask = 0;
    for (int j = 0; j < 4; ++j) {
        const float cross = quad.edges[j][1] * (point[0] - quad.corners[j][0]) -
                            quad.edges[j][0] * (point[1] - quad.corners[j][1]);
        if (std::signbit(cross)) mask |= 1u << j;
    }
    return mask == 0 || mask == 15;
}

bool AnyPointInside(const QuadBox& points, const QuadBox& quad) {
    for (const auto& corner : points.corners)
        if (ContainsPoint(quad, corner)) return true;
    return ContainsPoint(quad, points.centre);
}

}  // namespace

QuadBox& QuadBox::Build(const float points[4][4]) {
    std::memcpy(corners, points, sizeof corners);
    // Stable insertion sort by descending y: equal heights keep the given order.
    for (int i = 1; i < 4; ++i)
        for (int j = i; j > 0 && corners[j - 1][1] < corners[j][1]; --j)
            Swap(corners[j - 1], corners[j]);
    if (corners[0][0] > corners[1][0]) Swap(corners[0], corners[1]);
    if (corners[3][0] > corners[2][0]) Swap(corners[3], corners[2]);
#if defined(__SSE2__)
    // A corner's four floats at a time: each lane is the same subtraction or left-to-right sum.
    __m128 p[4];
    for (int i = 0; i < 4; ++i) p[i] = _mm_load_ps(corners[i]);
    const __m128 noDepth = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, -1));
    for (int i = 0; i < 4; ++i)
        _mm_store_ps(edges[i], _mm_and_ps(_mm_sub_ps(p[(i + 1) % 4], p[i]), noDepth));
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_add_ps(p[0], p[1]), p[2]), p[3]);
    _mm_store_ps(centre, _mm_mul_ps(sum, _mm_set1_ps(0.25f)));
#else
    for (int i = 0; i < 4; ++i) {
        const float* next = corners[(i + 1) % 4];
        for (int c = 0; c < 4; ++c) edges[i][c] = next[c] - corners[i][c];
        edges[i][2] = 0.0f;
    }
    for (int c = 0; c < 4; ++c)
        centre[c] = (corners[0][c] + corners[1][c] + corners[2][c] + corners[3][c]) * 0.25f;
#endif
    float largest = 0.0f;
    for (const auto& corner : corners) {
        const float dx = corner[0] - centre[0];
        const float dy = corner[1] - centre[1];
        const float square = dx * dx + dy * dy;
        if (square > largest) largest = square;
    }
    radius = largest > kTinySquare ? std::sqrt(largest) : 0.0f;
    return *this;
}

bool QuadBox::Overlaps(const QuadBox& other) const {
    const QuadBox& a = *this;
    const QuadBox& b = other;
    // Touching circles (equal squares) are not rejected here.
    const float r = a.radius + b.radius;
    const float dx = a.centre[0] - b.centre[0];
    const float dy = a.centre[1] - b.centre[1];
    if (r * r < dx * dx + dy * dy) return false;
    if (AnyPointInside(a, b)) return true;
    if (AnyPointInside(b, a)) return true;
    // Edge crossings: each segment strictly straddles the other's line.
    for (int i = 0; i < 4; ++i) {
        const float* ai = a.corners[i];
        const float* ai1 = a.corners[(i + 1) % 4];
        const float* ae = a.edges[i];
        for (int j = 0; j < 4; ++j) {
            const float* bj = b.corners[j];
            const float* bj1 = b.corners[(j + 1) % 4];
            const float* be = b.edges[j];
            const float sideA = (ae[1] * (ai1[0] - bj[0]) + ae[0] * (bj[1] - ai1[1])) *
                                (ae[1] * (ai1[0] - bj1[0]) + ae[0] * (bj1[1] - ai1[1]));
            const float sideB = (be[1] * (bj1[0] - ai[0]) + be[0] * (ai[1] - bj1[1])) *
                                (be[1] * (bj1[0] - ai1[0]) + be[0] * (ai1[1] - bj1[1]));
            if (sideA < 0.0f && sideB < 0.0f) return true;
        }
    }
    return false;
}

bool QuadBox::SpansX(float x) const {
    float low = corners[0][0];
    float high = corners[0][0];
    for (int i = 1; i < 4; ++i) {
        if (corners[i][0] < low) low = corners[i][0];
        if (corners[i][0] > high) high = corners[i][0];
    }
    return low <= x && x <= high;
}

}  // namespace Prelk::Game::Battle

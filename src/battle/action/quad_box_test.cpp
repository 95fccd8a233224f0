// Collision quads: corner order after the build, and the overlap test's table of shapes,
// including the cases decided by float sign bits.
#include "battle/action/quad_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace Prelk::Game::Battle {
namespace {

struct Point {
    float x;
    float y;
};

QuadBox Make(Point a, Point b, Point c, Point d) {
    const float points[4][4] = {{a.x, a.y, 0.5f, 1.0f},
                                {b.x, b.y, 0.5f, 1.0f},
                                {c.x, c.y, 0.5f, 1.0f},
                                {d.x, d.y, 0.5f, 1.0f}};
    QuadBox quad;
    quad.Build(points);
    return quad;
}

// An axis-aligned rectangle from its lower left and upper right corners.
QuadBox Rect(float x0, float y0, float x1, float y1) {
    return Make({x0, y0}, {x1, y1}, {x1, y0}, {x0, y1});
}

TEST(QuadBoxTest, BuildOrdersCornersClockwiseFromUpperLeft) {
    struct Case {
        const char* name;
        Point given[4];
        Point expected[4];
    };
    const Case cases[] = {
        {"already ordered", {{0, 2}, {2, 2}, {2, 0}, {0, 0}}, {{0, 2}, {2, 2}, {2, 0}, {0, 0}}},
        {"reversed", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 2}, {2, 2}, {2, 0}, {0, 0}}},
        {"shuffled diamond", {{1, 0}, {2, 1}, {1, 3}, {0, 1}}, {{1, 3}, {2, 1}, {1, 0}, {0, 1}}},
        // Equal heights keep their given order before the x swaps: (2, 1) before (0, 1) sorts
        // as upper pair then lower pair, and the swaps fix left and right.
        {"equal y keep order", {{3, 0}, {2, 1}, {0, 1}, {1, 0}}, {{0, 1}, {2, 1}, {3, 0}, {1, 0}}},
        // Three points at one height: the first two given form the upper pair.
        {"three at one height", {{1, 1}, {2, 1}, {0, 1}, {1, 0}}, {{1, 1}, {2, 1}, {1, 0}, {0, 1}}},
        {"three at one height, other order",
         {{0, 1}, {2, 1}, {1, 1}, {1, 0}},
         {{0, 1}, {2, 1}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuadBox quad = Make(c.given[0], c.given[1], c.given[2], c.given[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad.corners[i][0], c.expected[i].x) << "corner " << i;
            EXPECT_EQ(quad.corners[i][1], c.expected[i].y) << "corner " << i;
        }
    }
}

TEST(QuadBoxTest, BuildGivesTheSameCornersForEveryOrderOfDistinctHeights) {
    Point points[4] = {{0, 0}, {3, 1}, {1, 4}, {-2, 2}};
    const QuadBox reference = Make(points[0], points[1], points[2], points[3]);
    int order[4] = {0, 1, 2, 3};
    int permutations = 0;
    do {
        const QuadBox quad =
            Make(points[order[0]], points[order[1]], points[order[2]], points[order[3]]);
        ++permutations;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(quad.corners[i][0], reference.corners[i][0]);
            EXPECT_EQ(quad.corners[i][1], reference.corners[i][1]);
        }
    } while (std::next_permutation(order, order + 4));
    EXPECT_EQ(permutations, 24);
}

// The edges and the centre are worked out four floats at a time; they must be the written
// per-float formulas' results to the bit (differences of points, the left-to-right sum of the
// corners times a quarter, a depth of +0), also for signed zeros and NaNs, and with the order
// the build gives for tied heights and sides. Building a quad from its own corners must give
// the same quad.
TEST(QuadBoxTest, BuildMatchesTheWrittenFormulasOnTiesAndInPlace) {
    auto inWrittenOrder = [](const float points[4][4]) {
        float p[4][4];
        std::memcpy(p, points, sizeof p);
        auto swap = [&](int a, int b) {
            for (int c = 0; c < 4; ++c) std::swap(p[a][c], p[b][c]);
        };
        for (int i = 1; i < 4; ++i)
            for (int j = i; j > 0 && p[j - 1][1] < p[j][1]; --j) swap(j - 1, j);
        if (p[0][0] > p[1][0]) swap(0, 1);
        if (p[3][0] > p[2][0]) swap(3, 2);
        QuadBox q;
        std::memcpy(q.corners, p, sizeof p);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c) q.edges[i][c] = c == 2 ? 0.0f : p[(i + 1) % 4][c] - p[i][c];
        for (int c = 0; c < 4; ++c) q.centre[c] = (p[0][c] + p[1][c] + p[2][c] + p[3][c]) * 0.25f;
        return q;
    };
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.75f, -3.125f,
                            std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(99);
    std::uniform_int_distribution<int> pick(0, 7);
    for (int i = 0; i < 5000; ++i) {
        float points[4][4];
        for (auto& point : points)
            for (float& v : point) v = values[pick(random)];
        QuadBox built;
        built.Build(points);
        const QuadBox want = inWrittenOrder(points);
        ASSERT_EQ(std::memcmp(built.corners, want.corners, sizeof want.corners), 0) << i;
        ASSERT_EQ(std::memcmp(built.edges, want.edges, sizeof want.edges), 0) << i;
        ASSERT_EQ(std::memcmp(built.centre, want.centre, sizeof want.centre), 0) << i;
        QuadBox again = built;
        std::memcpy(again.corners, points, sizeof points);
        again.Build(again.corners);
        ASSERT_EQ(std::memcmp(again.corners, built.corners, sizeof built.corners), 0) << i;
        ASSERT_EQ(std::memcmp(again.edges, built.edges, sizeof built.edges), 0) << i;
        ASSERT_EQ(std::memcmp(again.centre, built.centre, sizeof built.centre), 0) << i;
        ASSERT_EQ(again.radius, built.radius) << i;
    }
}

TEST(QuadBoxTest, BuildFillsEdgesCentreAndRadius) {
    const QuadBox quad = Rect(0, 0, 4, 2);
    EXPECT_EQ(quad.centre[0], 2.0f);
    EXPECT_EQ(quad.centre[1], 1.0f);
    EXPECT_EQ(quad.centre[2], 0.5f);  // depth rides along
    EXPECT_FLOAT_EQ(quad.radius, std::sqrt(5.0f));
    // Edge 0 runs from the upper left to the upper right; depth is forced to 0.
    EXPECT_EQ(quad.edges[0][0], 4.0f);
    EXPECT_EQ(quad.edges[0][1], 0.0f);
    EXPECT_EQ(quad.edges[0][2], 0.0f);
    EXPECT_EQ(quad.edges[3][1], 2.0f);  // lower left back up to upper left

    QuadBox fresh;
    EXPECT_EQ(fresh.radius, 0.0f);
    EXPECT_EQ(fresh.corners[2][3], 0.0f);
    // A point quad has no radius.
    EXPECT_EQ(Make({1, 1}, {1, 1}, {1, 1}, {1, 1}).radius, 0.0f);
    // Nor has a quad whose corners lie within 2^-23 (squared) of the centre.
    EXPECT_EQ(Rect(0, 0, 0.0002f, 0.0002f).radius, 0.0f);
}

TEST(QuadBoxTest, OverlapTable) {
    const QuadBox unit = Rect(0, 0, 2, 2);
    const QuadBox point = Make({1, 1}, {1, 1}, {1, 1}, {1, 1});
    struct Case {
        const char* name;
        QuadBox a;
        QuadBox b;
        bool expected;
    };
    const Case cases[] = {
        {"identical", unit, unit, true},
        {"small inside large", Rect(0.5f, 0.5f, 1, 1), unit, true},
        {"large around small", unit, Rect(0.5f, 0.5f, 1, 1), true},
        // No corner and no centre inside the other: only the edge crossings find it.
        {"plus sign", Rect(-3, -0.5f, 3, 0.5f), Rect(-0.5f, -3, 0.5f, 3), true},
        {"apart", unit, Rect(5, 0, 7, 2), false},
        // 6 x 8 rectangles have radius 5: centres 10 apart make the circles touch exactly.
        // The circle test lets both pairs through; one pair shares a corner, the other only
        // the circles' touching point.
        {"touching circles, shared corner", Rect(0, 0, 6, 8), Rect(6, 8, 12, 16), true},
        {"touching circles, shapes apart", Rect(-3, -4, 3, 4), Rect(7, -4, 13, 4), false},
        {"circles overlap, shapes apart", unit, Rect(2.5f, 0, 4.5f, 2), false},
        {"sharing an edge", unit, Rect(2, 0, 4, 2), true},
        {"point inside a quad", point, unit, true},
        // A zero cross value (+0) on one edge, positive on the others: inside.
        {"point on an edge", Make({2, 1}, {2, 1}, {2, 1}, {2, 1}), unit, true},
        {"quad around a point", unit, point, true},
        {"point outside a quad but in its circle", Make({2.1f, 1}, {2.1f, 1}, {2.1f, 1}, {2.1f, 1}),
         Rect(0, 0, 2, 2.4f), false},
        {"same point twice", point, point, true},
        {"point far away", point, Rect(5, 5, 6, 6), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Overlaps(c.b), c.expected) << c.name;
    }
}

TEST(QuadBoxTest, ANegativeZeroCrossValueCountsAsOutside) {
    // A small diamond standing on the top edge of a square with its lower corner (1, 0); no
    // edge strictly crosses another, so that corner alone decides. When the top edge runs from
    // y = +0 to y = +0 the corner's cross value is +0: inside, they overlap. When it runs from
    // +0 to -0 the edge's y is -0, the cross value -0 x 1 - 2 x 0 is -0: negative, so the
    // corner is outside and they do not overlap.
    const QuadBox diamond = Make({1, 0}, {1.5f, 0.5f}, {1, 1}, {0.5f, 0.5f});
    const QuadBox plusTop = Make({0, 0.0f}, {2, 0.0f}, {2, -2}, {0, -2});
    const QuadBox minusTop = Make({0, 0.0f}, {2, -0.0f}, {2, -2}, {0, -2});
    ASSERT_TRUE(std::signbit(minusTop.edges[0][1]));
    EXPECT_TRUE(diamond.Overlaps(plusTop));
    EXPECT_TRUE(plusTop.Overlaps(diamond));
    EXPECT_FALSE(diamond.Overlaps(minusTop));
    EXPECT_FALSE(minusTop.Overlaps(diamond));
}

TEST(QuadBoxTest, SpansXIncludesBothEnds) {
    const QuadBox quad = Make({0, 0}, {2, 1}, {1, 3}, {-1, 2});
    EXPECT_TRUE(quad.SpansX(-1.0f));
    EXPECT_TRUE(quad.SpansX(2.0f));
    EXPECT_TRUE(quad.SpansX(0.5f));
    EXPECT_FALSE(quad.SpansX(2.01f));
    EXPECT_FALSE(quad.SpansX(-1.01f));
}

}  // namespace
}  // namespace Prelk::Game::Battle

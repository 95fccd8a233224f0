// The collision quad: a convex quadrilateral in the fight plane (x across, y up) that every
// attack, hurt, throw, push, projectile and stage box is made of, and the overlap test the
// collision passes run on every candidate pair. Depth and w ride along but take no part.
#pragma once

namespace Prelk::Game::Battle {

struct alignas(16) QuadBox {
    // After Build: 0 upper left, 1 upper right, 2 lower right, 3 lower left.
    float corners[4][4] = {};
    float centre[4] = {};
    // Edge i runs from corner i to corner (i + 1) mod 4; its depth is 0.
    float edges[4][4] = {};
    // Of the bounding circle about the centre in x and y.
    float radius = 0.0f;

    // Orders the four points (any order), fills edges, centre and radius; returns the record.
    QuadBox& Build(const float points[4][4]);
    // True when the two quads overlap in x and y. The sign tests take a negative zero as
    // negative, so results follow the float bits exactly.
    bool Overlaps(const QuadBox& other) const;
    // True when x lies between the smallest and the largest corner x, both ends included.
    bool SpansX(float x) const;
};

}  // namespace Prelk::Game::Battle

// Test support for the fighters' drawing in recorded frames: the vertices of the triangle
// strips a frame draws from its own stream (the alpha plane's), read back from the arena.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "render/core/em_draw_test_support.h"

namespace Prelk::Game::Battle::Chara::Testing {

// Every two-triangle strip of coloured vertices (position and colour, 16 bytes each) the arena's
// lists draw from the stream: four vertices of four words each (x, y, z and the colour's bits),
// in list order.
inline std::vector<std::vector<float>> StripVertices(const Afx::CommandArena& arena) {
    constexpr uint32_t kTriangleStrip = 5;
    std::vector<std::vector<float>> strips;
    for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(arena)) {
        if (d.type != kTriangleStrip || d.primitives != 2 ||
            d.stride != sizeof(Eva::EmColorVertex))
            continue;
        std::vector<float> v;
        for (uint32_t i = 0; i < 4; ++i) {
            const Eva::EmColorVertex c = d.ColorVertex(i);
            float colour;
            static_assert(sizeof colour == sizeof c.color);
            std::memcpy(&colour, &c.color, sizeof colour);
            v.insert(v.end(), {c.x, c.y, c.z, colour});
        }
        strips.push_back(v);
    }
    return strips;
}

}  // namespace Prelk::Game::Battle::Chara::Testing

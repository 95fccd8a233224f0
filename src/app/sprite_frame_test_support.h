// The sprite quads of a frame as the device drew them, for the whole-game tests of the HUD.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Testing {

// A quad by its top-left and bottom-right corners, and the first corner's u.
struct DeviceQuad {
    float left, top, right, bottom, u;
};

// Sprite draws reach the device as user-pointer triangle strips of 28-byte vertices: quads drawn
// together share one strip, quad q starting at vertex 6q (two repeated vertices join them). A
// sprite quad starts along its top edge; the passes' screen strips of the same stride start down
// the left edge and are left out.
inline std::vector<DeviceQuad> DeviceSpriteQuads(const std::vector<D3D9::CallRecord>& records) {
    constexpr uint32_t kSpriteStride = 28;
    constexpr size_t kVertexWords = kSpriteStride / 4;
    std::vector<DeviceQuad> quads;
    for (const D3D9::CallRecord& r : records) {
        if (r.call != D3D9::Call::DrawPrimitiveUP || r.args[2] != kSpriteStride) continue;
        const uint32_t count = (r.args[1] + 4) / 6;
        for (uint32_t q = 0; q < count; ++q) {
            const size_t at = 6 * q * kVertexWords;
            if (r.data.size() < at + 4 * kVertexWords) break;
            float x0, y0, x1, y1, y3, u0;
            std::memcpy(&x0, &r.data[at], 4);
            std::memcpy(&y0, &r.data[at + 1], 4);
            std::memcpy(&u0, &r.data[at + 5], 4);
            std::memcpy(&x1, &r.data[at + kVertexWords], 4);
            std::memcpy(&y1, &r.data[at + kVertexWords + 1], 4);
            std::memcpy(&y3, &r.data[at + 3 * kVertexWords + 1], 4);
            if (y0 != y1 || x0 == x1) continue;
            quads.push_back({std::min(x0, x1), y0, std::max(x0, x1), y3, u0});
        }
    }
    return quads;
}

}  // namespace Prelk::Testing

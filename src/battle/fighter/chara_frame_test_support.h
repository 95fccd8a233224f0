// Test support for the fighters' drawing in recorded frames: the vertices of the triangle
// strips a frame draws from its own stream (the alpha plane's), read back from the arena.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/afx_command_buffer.h"

namespace Prelk::Game::Battle::Chara::Testing {

// Every two-triangle strip of coloured vertices (position and colour, 16 bytes each) the arena's
// lists draw from the stream: four vertices of four words each, in list order.
inline std::vector<std::vector<float>> StripVertices(const Afx::CommandArena& arena) {
    constexpr uint32_t kTriangleStrip = 5;
    constexpr uint32_t kStride = 16;
    std::vector<std::vector<float>> strips;
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        for (uint32_t i = e->wordOffset; i < total;) {
            const uint32_t header = words[i];
            const uint32_t size = Afx::CommandSize(header);
            if (header == Afx::kCommandEndWord || size == 0 || i + size > total) break;
            const uint32_t* c = words + i;
            if (Afx::CommandOpcode(header) == Afx::CommandOp::kDrawPrimitiveUP && size >= 5 &&
                c[1] == kTriangleStrip && c[2] == 2 && c[3] == kStride) {
                // The data lies in the stream before the command: its offset counts words back.
                const int64_t at = int64_t{i} + static_cast<int32_t>(c[4]);
                if (at >= 0 && at + 16 <= int64_t{total}) {
                    std::vector<float> v(16);
                    std::memcpy(v.data(), words + at, 16 * sizeof(float));
                    strips.push_back(v);
                }
            }
            i += size;
        }
    }
    return strips;
}

}  // namespace Prelk::Game::Battle::Chara::Testing

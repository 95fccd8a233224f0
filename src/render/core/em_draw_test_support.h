// Test support: the user-pointer draws recorded into a command arena, read straight from its
// words (no device needed), with the sort key of the list each one lies in and its vertices.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/afx_command_buffer.h"
#include "render/core/em_draw.h"

namespace Prelk::Eva::Testing {

struct RecordedDraw {
    uint32_t sortKey = 0;
    uint32_t type = 0;
    uint32_t primitives = 0;
    uint32_t stride = 0;
    const uint8_t* vertices = nullptr;  // inside the arena

    EmColorVertex ColorVertex(uint32_t i) const {
        EmColorVertex v;
        std::memcpy(&v, vertices + i * stride, sizeof v);
        return v;
    }
};

// Every DrawPrimitiveUP of the arena's lists (closed ones and an open last one), in list order.
inline std::vector<RecordedDraw> FindRecordedDraws(const Afx::CommandArena& arena) {
    std::vector<RecordedDraw> draws;
    const uint32_t* words = arena.GetWords();
    const uint32_t* limit = arena.GetWritePointer();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        for (const uint32_t* c = words + e->wordOffset; c < limit;) {
            if (*c == Afx::kCommandEndWord) break;
            const uint32_t size = Afx::CommandSize(*c);
            if (size == 0) break;
            if (Afx::CommandOpcode(*c) == Afx::CommandOp::kDrawPrimitiveUP) {
                RecordedDraw d;
                d.sortKey = e->sortKey;
                d.type = c[1];
                d.primitives = c[2];
                d.stride = c[3];
                d.vertices = reinterpret_cast<const uint8_t*>(c + static_cast<int32_t>(c[4]));
                draws.push_back(d);
            }
            c += size;
        }
    }
    return draws;
}

}  // namespace Prelk::Eva::Testing

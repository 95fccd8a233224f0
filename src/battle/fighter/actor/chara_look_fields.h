// A fighter's words for look-at tracking and the body quads built from the box-size table. Part
// of the fighter's memento block.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Chara {

// The opponent parts the look-at aims at, in the order they are kept.
inline constexpr int32_t kLookTargetPartCount = 4;  // parts 1, 2, 3 and 24

struct LookFields {
    // World-space points the head and the eyes turn toward, and how far they follow (0 to 1).
    // They carry from frame to frame and freeze while the fighter's stop timer runs.
    float headLookTarget[4];
    float eyeLookTarget[4];
    float headLookWeight;
    float eyeLookWeight;
    // The opponent's stomach, chest, head and neck positions, copied before the frame's jobs
    // start: the opponent's own job rewrites its head parts while this fighter's job aims.
    float targetParts[kLookTargetPartCount][4];
    int32_t hasTargetParts;  // 0: no opponent when the copy was taken
    // The box around the counted body segments, rebuilt with the kind-1 hurt quads; the centre
    // gives the ground point's x and z.
    float bodyBoundsCentre[4];
    float bodyBoundsMin[4];
    float bodyBoundsMax[4];
};

}  // namespace Prelk::Game::Battle::Chara

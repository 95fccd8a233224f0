// The task priorities the offline modes' scenes share, and the character select phase's group
// mask: a mode's own tasks run first, then its scenes', then the state checks (and the training's
// online step) that act on what the scenes did in the frame; the select screens draw below the
// battle's layers.
#pragma once

#include <cstdint>

namespace Prelk::GameEvents {

inline constexpr uint32_t kModeTaskPriority = 0x1000000;
inline constexpr uint32_t kSceneTaskPriority = 0x10000000;
inline constexpr uint32_t kCheckTaskPriority = 0x11000000;
inline constexpr uint32_t kSelectRenderPriority = 0x5000000;
// The character select's tasks carry it, so that a challenger can suspend them.
inline constexpr uint32_t kCharaSelectGroup = 1;

}  // namespace Prelk::GameEvents

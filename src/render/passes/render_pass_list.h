// The battle scene's pass list: which passes a frame has, in task order, with their priorities,
// sort keys, canvases, states, callbacks and parameters, chosen by the build flags, the
// anti-aliasing option and the device's depth textures. Built once per battle after the
// canvases exist (a canvas that does not exist leaves its binding unchanged).
#pragma once

#include <cstdint>

namespace Prelk::RenderPass {

// Build flags.
inline constexpr uint32_t kBuildPost = 0x1;
inline constexpr uint32_t kBuildReflect = 0x2;
inline constexpr uint32_t kBuildVersatile = 0x8;
inline constexpr uint32_t kBuildBgShadow = 0x10;
inline constexpr uint32_t kBuildCharaShadow = 0x20;
inline constexpr uint32_t kBuildCharaShadow1 = 0x40;
inline constexpr uint32_t kBuildFlatShadow = 0x80;
inline constexpr uint32_t kBuildLowRez = 0x100;
inline constexpr uint32_t kBuildClearGfxBgAlpha = 0x20000;
// What a battle builds, before its scene-scale word.
inline constexpr uint32_t kBattlePassFlags = 0x13B;

// Clears the list, then the three builders in order.
void BuildPassList(uint32_t flags);
void BuildShadowPasses(uint32_t flags);
void BuildScenePasses(uint32_t flags);
void BuildPostPasses(uint32_t flags);

}  // namespace Prelk::RenderPass

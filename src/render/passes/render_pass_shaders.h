// The post-effect shaders of the render passes: the 56 program names the passes draw with and
// the program-table index each one resolved to when the passes were initialised.
#pragma once

#include <cstdint>

namespace Prelk::RenderPass {

inline constexpr int32_t kEffectShaderCount = 56;

// Name i of the list (null outside 0..55).
const char* GetEffectShaderName(int32_t index);
// Every effect shader looked up by name in the program table (letter case ignored), the effect
// flags cleared and the pass list emptied (the boot). Returns how many names the table does not
// hold.
int32_t Initialize();
// Every index back to -1 (tests).
void ResetEffectShadersForTesting();
// The program-table index of effect shader i: -1 before Initialize or outside 0..55, -2 when the
// table has no program of that name.
int32_t GetEffectShader(int32_t index);

}  // namespace Prelk::RenderPass

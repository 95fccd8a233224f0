// The renderer's built-in shaders and programs: the 23 vertex and 31 pixel shaders every table
// starts with, each a GLSL 330 program over the same preludes as the sample data's programs
// (the recording device keeps the text, the GL device runs it), and the definition lines of the
// 57 built-in programs.
#pragma once

#include <cstdint>
#include <string>

namespace Prelk::Eva {

inline constexpr int32_t kEmBuiltInVertexShaders = 23;
inline constexpr int32_t kEmBuiltInPixelShaders = 31;

struct EmBuiltInShader {
    const char* name;
    std::string code;
};
// i in 0..22 (vertex) or 0..30 (pixel), in table order.
EmBuiltInShader EmGetBuiltInVertexShader(int32_t i);
EmBuiltInShader EmGetBuiltInPixelShader(int32_t i);
// The definition line of built-in program i (0..56).
std::string EmGetBuiltInProgramLine(int32_t i);

}  // namespace Prelk::Eva

// The preludes every GLSL program shares (data-src/shader/prelude.vert and prelude.frag, compiled
// in): the constant registers, inputs, outputs and helpers; and a program text made of them.
#pragma once

#include <string>

namespace Prelk::Afx {

extern const char* const kShaderVertexPrelude;
extern const char* const kShaderPixelPrelude;

// "// NAME", the prelude up to its line "// @body", the body, and the prelude's rest.
std::string WithShaderPrelude(const char* name, const char* prelude, const std::string& body);

}  // namespace Prelk::Afx

// The sprite layout compiler: the readable text of tools/ems_make.md to ".ems" bytes. The tool,
// the sample data builders and tests make layouts through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Eva {

// True with the layout's bytes in *out (which then pass EmSpriteLayout::Check); false with
// "line N: reason" in *error.
bool EmCompileSpriteLayout(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace Prelk::Eva

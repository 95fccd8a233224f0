// Compiles the readable text form of a signal-table file (tools/bvs_make.md) into its bytes,
// through the file writer. The tools' compiler and the tests' fixtures use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/world/vfx/vfx_bvs_writer.h"

namespace Prelk::Game::Battle::Vfx {

// False with "line N: reason" when the text is malformed.
bool ParseBvsSource(const std::string& text, BvsSource* source, std::string* error);
bool CompileBvs(const std::string& text, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace Prelk::Game::Battle::Vfx

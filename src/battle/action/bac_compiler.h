// Compiles the readable text form of an action script file into its bytes: the .bac builder
// (tools/bac_make) and the tests' fixtures share it. tools/bac_make.md documents the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Prelk::Game::Battle::Action {

// False with `error` ("line N: ...") on a text it cannot compile. The bytes are not checked
// against the load-time rules (a source may describe a file the game refuses, on purpose);
// bac_make checks them before it writes.
bool CompileActionSource(std::string_view text, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace Prelk::Game::Battle::Action

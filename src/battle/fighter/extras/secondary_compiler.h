// The secondary-motion compiler: readable text (parts, roots, particles, joints, colliders
// named by bone) to the bytes of a ".bsr" file. tools/bsr_make runs it; tests build their
// fixtures with it. tools/bsr_make.md describes the text and the bytes the game leaves unread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game::Chara {

// False with "line N: ..." in `error` when the text is not a valid secondary-motion file.
bool CompileSecondary(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace Prelk::Game::Chara

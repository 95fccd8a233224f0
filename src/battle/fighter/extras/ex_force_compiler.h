// The external-force compiler: readable text (entries, elements, curves, keys) to the bytes of
// a ".bef" file. tools/bef_make runs it; tests build their fixtures with it.
// tools/bef_make.md describes the text and the bytes the game leaves unread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game::Chara {

// False with "line N: ..." in `error` when the text is not a valid external-force file.
bool CompileExForce(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace Prelk::Game::Chara

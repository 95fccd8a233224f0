// The trial file compiler: readable text (trials, their step lists and steps) to the bytes of a
// ".clg" file. tools/clg_make runs it; tests and the fuzzer's seeds are built with it.
// tools/clg_make.md describes the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game {

// "@CODE@" in the text stands for `code` (a fighter's three letters) before it is read. False
// with "line N: ..." in `error` when the text is not a valid trial file.
bool CompileTrialFile(const std::string& text, const std::string& code, std::vector<uint8_t>* out,
                      std::string* error);

}  // namespace Prelk::Game

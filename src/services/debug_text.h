// Debug texts of the platform services: formatted into 128 bytes (cut there) and written to the
// debugger output (standard error); tests can read the last ones back.
#pragma once

#include <string>
#include <vector>

namespace Prelk::CsSys {

void DebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::vector<std::string> TakeDebugTexts();

}  // namespace Prelk::CsSys

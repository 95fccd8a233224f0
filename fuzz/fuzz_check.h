// The fuzz targets' own assertion: a failed check names its line and aborts, so a crash input
// tells which guarantee it broke (and it stays on in builds without assertions).
#pragma once

#include <cstdio>
#include <cstdlib>

namespace Prelk::Fuzz {

inline void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}

}  // namespace Prelk::Fuzz

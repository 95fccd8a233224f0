// Balance versions of the fighters' action scripts and command files: several versions live
// side by side, and a version that did not change a fighter keeps an earlier directory. This is
// the one rule that turns a version and a fighter into the directory of both files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Game::Battle::Chara {

// The directory (with its trailing backslash) of the fighter's ".bac" and ".bcm" files in that
// balance version; null for a version without directories (15, or outside 0..16) and for a
// fighter outside 0..43.
const char* GetBalanceDirectory(int32_t version, int32_t fighter);

// "<directory><CODE>\<CODE>.<extension>" into `out`; false (and `out` emptied) when the version,
// the fighter or the size does not allow it.
bool FormatBalancePath(char* out, std::size_t size, int32_t version, int32_t fighter,
                       const char* extension);

}  // namespace Prelk::Game::Battle::Chara

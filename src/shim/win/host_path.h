// Turns a path written the Windows way (backslashes, any letter case) into the host path of the
// file it names: separators become '/', and each component that does not exist with exactly that
// spelling is matched case-insensitively against the entries of its folder. Data trees may differ
// in case from the names the game asks for.
#pragma once

#include <string>

namespace Prelk::Win {

// Components that match no entry are kept as written, as are all components after them, so the
// result also names files that are about to be created. A leading separator keeps the path
// absolute; anything else stays relative to the working folder.
std::string ResolveHostPath(const char* path);

// True when `pattern` ('*' any run, '?' any one character) matches `name`, ignoring ASCII case.
bool WildcardMatch(const char* pattern, const char* name);

}  // namespace Prelk::Win

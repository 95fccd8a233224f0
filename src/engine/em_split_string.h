// Text splitter of the flow tables and the content manifests.
#pragma once

#include <string>
#include <vector>

namespace Prelk::Eva {

// Appends to `out` every non-empty piece of `text` between separator characters, then the rest
// after the last separator unconditionally (so a text ending in a separator yields one extra,
// empty piece). A null text appends nothing.
void EmSplitString(std::vector<std::string>& out, const char* text, const char* separators);

}  // namespace Prelk::Eva

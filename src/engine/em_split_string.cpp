// Text splitter of the flow tables and the content manifests.
#include "engine/em_split_string.h"

#include <cstring>

namespace Prelk::Eva {

void EmSplitString(std::vector<std::string>& out, const char* text, const char* separators) {
    if (text == nullptr) return;
    if (separators == nullptr) separators = "";
    const char* start = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr(separators, *p) == nullptr) continue;
        if (p > start) out.emplace_back(start, p);
        start = p + 1;
    }
    out.emplace_back(start);
}

}  // namespace Prelk::Eva

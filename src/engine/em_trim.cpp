// Trimming helpers.
#include "engine/em_trim.h"

namespace Prelk::Eva {

std::string& EmTrimLeft(std::string& text, const std::string& set) {
    // If the whole text is in the set, the search gives npos and everything is erased.
    text.erase(0, text.find_first_not_of(set));
    return text;
}

std::string& EmTrimRight(std::string& text, const std::string& set) {
    const std::size_t last = text.find_last_not_of(set);
    // Without a character to keep, erasing starts at 0.
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

std::string& EmTrim(std::string& text, const std::string& set) { return EmTrimLeft(EmTrimRight(text, set), set); }

}  // namespace Prelk::Eva

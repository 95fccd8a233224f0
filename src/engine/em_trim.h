// Trimming helpers of the file code: remove leading or trailing runs of characters from a set.
#pragma once

#include <string>

namespace Prelk::Eva {

// Each erases the run of characters of `set` at its end(s) of `text` and returns `text`.
std::string& EmTrimLeft(std::string& text, const std::string& set);
std::string& EmTrimRight(std::string& text, const std::string& set);
std::string& EmTrim(std::string& text, const std::string& set);

}  // namespace Prelk::Eva

// UTF-16 <-> UTF-8 conversions of the platform services (invalid sequences become U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace Prelk::CsSys {

std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view text);

}  // namespace Prelk::CsSys

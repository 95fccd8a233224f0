// Bounded number parsing for lobby texts.
#include "services/lobby_text.h"

#include <cstring>
#include <limits>

namespace Prelk::CsSys {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, an optional sign, digits: the magnitude (false beyond `limit` or with no digit) and
// whether the sign was '-'. Reads at most kMaxLobbyNumberText characters.
bool ReadDecimal(const char* text, uint64_t limit, uint64_t* magnitude, bool* negative) {
    if (text == nullptr) return false;
    const std::size_t length = strnlen(text, kMaxLobbyNumberText);
    std::size_t at = 0;
    while (at < length && IsBlank(text[at])) ++at;
    *negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) *negative = text[at++] == '-';
    uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < length && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // Digits running on past the bound are a number that was not read whole.
    if (digits == 0 || (at == kMaxLobbyNumberText && text[at] >= '0' && text[at] <= '9'))
        return false;
    *magnitude = value;
    return true;
}

}  // namespace

bool ParseLobbyInt(const char* text, int32_t* out) {
    uint64_t magnitude = 0;
    bool negative = false;
    constexpr uint64_t kMaxNegative = uint64_t{std::numeric_limits<int32_t>::max()} + 1;
    if (!ReadDecimal(text, kMaxNegative, &magnitude, &negative)) return false;
    if (!negative && magnitude > uint64_t{std::numeric_limits<int32_t>::max()}) return false;
    *out = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                    : static_cast<int32_t>(magnitude);
    return true;
}

bool ParseLobbyId(const char* text, uint64_t* out) {
    uint64_t value = 0;
    bool negative = false;
    if (!ReadDecimal(text, std::numeric_limits<uint64_t>::max(), &value, &negative) || negative)
        return false;
    *out = value;
    return true;
}

}  // namespace Prelk::CsSys

// Numbers the game reads from texts it does not control: the values of a lobby's data, which
// whoever made the lobby wrote, and the lobby number given after "+connect_lobby". Each is read
// within a bound and without overflow; a text that does not hold a number in range is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::CsSys {

// Longest text read: a lobby's data values are short by nature, and no number needs more.
inline constexpr std::size_t kMaxLobbyNumberText = 64;

// As "%d" reads: blanks, an optional sign, then decimal digits; whatever follows the digits is
// not read. False for a null text, no digits within the bound, or a value outside 32 bits.
bool ParseLobbyInt(const char* text, int32_t* out);

// A lobby number: blanks, an optional '+', then decimal digits; whatever follows the digits is
// not read. False for a null text, no digits within the bound, a sign '-' (no lobby number is
// negative) or a value beyond 64 bits.
bool ParseLobbyId(const char* text, uint64_t* out);

}  // namespace Prelk::CsSys

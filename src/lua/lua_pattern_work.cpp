// Work estimates of pattern searches and sorts.
#include "lua/lua_pattern_work.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace Prelk::Lua {
namespace {

// A back reference compares its capture with the subject by memcmp, and a balanced item "%bxy"
// scans forward to its closing byte: both walk subject bytes much faster than pattern steps do
// (measured, about 1/3000 and 1/8 of a step a byte).
constexpr double kBytesPerBackReferenceUnit = 1024.0;
constexpr double kBytesPerBalanceUnit = 8.0;
// One comparison of a sort (through the Lua API, without a comparison function) against pattern
// steps, and the string bytes one unit compares.
constexpr double kUnitsPerComparison = 10.0;
constexpr double kStringBytesPerUnit = 64.0;
// One copy of string.rep through the library's buffer (measured).
constexpr double kUnitsPerRepCopy = 5.0;

// One class letter of a pattern ("%a", "%D" ...) against a byte; any other letter is literal.
bool MatchClass(unsigned char c, unsigned char letter) {
    bool result = false;
    switch (std::tolower(letter)) {
        case 'a':
            result = std::isalpha(c) != 0;
            break;
        case 'c':
            result = std::iscntrl(c) != 0;
            break;
        case 'd':
            result = std::isdigit(c) != 0;
            break;
        case 'l':
            result = std::islower(c) != 0;
            break;
        case 'p':
            result = std::ispunct(c) != 0;
            break;
        case 's':
            result = std::isspace(c) != 0;
            break;
        case 'u':
            result = std::isupper(c) != 0;
            break;
        case 'w':
            result = std::isalnum(c) != 0;
            break;
        case 'x':
            result = std::isxdigit(c) != 0;
            break;
        case 'z':
            result = c == 0;
            break;
        default:
            return letter == c;
    }
    return std::isupper(letter) != 0 ? !result : result;
}

// A set "[...]" from its '[' to its ']' (exclusive) against a byte.
bool MatchSet(unsigned char c, const char* p, const char* end) {
    bool found = true;
    if (p + 1 < end && p[1] == '^') {
        found = false;
        ++p;
    }
    while (++p < end) {
        if (*p == '%' && p + 1 < end) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p))) return found;
        } else if (p + 2 < end && p[1] == '-') {
            if (static_cast<unsigned char>(p[0]) <= c && c <= static_cast<unsigned char>(p[2]))
                return found;
            p += 2;
        } else if (static_cast<unsigned char>(*p) == c) {
            return found;
        }
    }
    return !found;
}

// The end of the single-character item at p[i]; -1 when the pattern is malformed there. The
// string library reports that only when a match reaches it, after trying everything before it
// at every start.
long ItemEnd(const char* p, size_t size, size_t i) {
    if (p[i] == '%') return i + 1 < size ? static_cast<long>(i + 2) : -1;
    if (p[i] != '[') return static_cast<long>(i + 1);
    size_t j = i + 1;
    if (j < size && p[j] == '^') ++j;
    do {
        if (j >= size) return -1;
        if (p[j++] == '%' && j < size) ++j;
    } while (j >= size || p[j] != ']');
    return static_cast<long>(j + 1);
}

bool MatchItem(unsigned char c, const char* item, size_t itemSize) {
    switch (item[0]) {
        case '.':
            return true;
        case '%':
            return MatchClass(c, static_cast<unsigned char>(item[1]));
        case '[':
            return MatchSet(c, item, item + itemSize - 1);
        default:
            return static_cast<unsigned char>(item[0]) == c;
    }
}

size_t LongestRun(const char* s, size_t n, const char* item, size_t itemSize) {
    size_t best = 0;
    size_t run = 0;
    for (size_t k = 0; k < n; ++k) {
        run = MatchItem(static_cast<unsigned char>(s[k]), item, itemSize) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

double PatternWork(const char* s, size_t n, const char* p, size_t m, bool plain, bool anchorable,
                   double limit) {
    if (plain)
        return n >= m ? static_cast<double>(n - m + 1) * static_cast<double>(std::max<size_t>(m, 1))
                      : 1.0;
    size_t i = 0;
    const bool anchored = anchorable && m > 0 && p[0] == '^';
    if (anchored) i = 1;
    const double subject = static_cast<double>(n);
    const double starts = anchored ? 1.0 : subject + 1.0;
    constexpr double kOver = std::numeric_limits<double>::infinity();
    double work = 1.0;
    double scanned = 0.0;  // subject bytes the estimate itself has looked at
    while (i < m) {
        const char c = p[i];
        if (c == '(' || c == ')' || (c == '$' && i + 1 == m)) {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < m) {
            const char d = p[i + 1];
            if (d == 'b') {  // a balanced run: one forward scan to its closing byte
                work *= 1.0 + subject / kBytesPerBalanceUnit;
                i += 4;
                continue;
            }
            if (d == 'f') {  // a frontier: one set tested at one place
                i += 2;
                if (i >= m) break;
                const long end = ItemEnd(p, m, i);
                if (end < 0) break;  // the search ends there, with the work before it
                i = static_cast<size_t>(end);
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(d)) != 0) {  // a back reference
                work *= 1.0 + subject / kBytesPerBackReferenceUnit;
                i += 2;
                continue;
            }
        }
        const long end = ItemEnd(p, m, i);
        if (end < 0) break;  // the search ends there, with the work before it
        const auto next = static_cast<size_t>(end);
        if (next < m && std::strchr("*+-?", p[next]) != nullptr) {
            scanned += subject;
            if (scanned > limit) return kOver;
            size_t run = LongestRun(s, n, p + i, next - i);
            if (p[next] == '?') run = std::min<size_t>(run, 1);
            work *= static_cast<double>(run) + 1.0;
            if (starts * work > limit) return kOver;
            i = next + 1;
        } else {
            i = next;
        }
    }
    return starts * work;
}

double SortWork(size_t count, size_t longestString) {
    if (count < 2) return 1.0;
    const double n = static_cast<double>(count);
    return n * std::log2(n) *
           (kUnitsPerComparison + static_cast<double>(longestString) / kStringBytesPerUnit);
}

double RepWork(double copies) {
    return copies * kUnitsPerRepCopy;
}

}  // namespace Prelk::Lua

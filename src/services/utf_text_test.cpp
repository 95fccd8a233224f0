// UTF-8 from the platform (names, entered text) to UTF-16: valid forms of every length, and the
// broken sequences that become U+FFFD one byte at a time.
#include "services/utf_text.h"

#include <gtest/gtest.h>

namespace Prelk::CsSys {
namespace {

TEST(Utf8ToWide, ValidAndBrokenSequences) {
    struct Case {
        const char* what;
        std::string in;
        std::u16string out;
    } cases[] = {
        {"ascii", "Zoe", u"Zoe"},
        {"two bytes", "\xC3\xA9", u"\u00e9"},
        {"three bytes", "\xE2\x98\x85", u"\u2605"},
        {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"cut short at the end", "a\xE2\x98", u"a\xFFFD\xFFFD"},
        {"lone continuation", "\x80x", u"\xFFFDx"},
        {"bad continuation", "\xC3x", u"\xFFFDx"},
        {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"surrogate code point", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"no such lead byte", "\xF8\x88\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.in), c.out) << c.what;
    EXPECT_EQ(WideToUtf8(Utf8ToWide("\xF0\x9F\x98\x80 \xC3\xA9")), "\xF0\x9F\x98\x80 \xC3\xA9");
}

}  // namespace
}  // namespace Prelk::CsSys

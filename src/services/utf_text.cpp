// UTF-16 <-> UTF-8 conversions.
#include "services/utf_text.h"

#include <cstdint>

#include "shim/win/message_box.h"

namespace Prelk::CsSys {

// The message-box stand-in already carries the encoder every platform text goes through.
std::string WideToUtf8(std::u16string_view text) {
    return Win::Utf16ToUtf8(text);
}

std::u16string Utf8ToWide(std::string_view text) {
    // The smallest code point each sequence length may carry: a longer form than needed is
    // refused like any other broken sequence, so one character has only one spelling.
    constexpr uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int extra = b < 0x80             ? 0
                          : (b & 0xE0) == 0xC0 ? 1
                          : (b & 0xF0) == 0xE0 ? 2
                          : (b & 0xF8) == 0xF0 ? 3
                                               : -1;
        // Every continuation byte is checked to lie inside the text before it is read.
        bool ok = extra >= 0 && static_cast<size_t>(extra) < text.size() - i;
        uint32_t cp = extra <= 0 ? b : b & (0x3Fu >> extra);
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((n & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace Prelk::CsSys

// Fuzzes the UTF-8 reader of platform texts (names, entered text): the result is well-formed
// UTF-16 (every surrogate in a pair) and survives a trip through UTF-8 and back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/utf_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = Prelk::CsSys::Utf8ToWide(text);
    if (wide.size() > size) std::abort();  // never more units than bytes
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF) std::abort();
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            std::abort();
        }
    }
    if (Prelk::CsSys::Utf8ToWide(Prelk::CsSys::WideToUtf8(wide)) != wide) std::abort();
    return 0;
}

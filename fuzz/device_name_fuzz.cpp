// Fuzzes the device names the input devices report (a USB device names itself): whatever the
// bytes, the name the game keeps is short, printable and well-formed UTF-16.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "shim/gl/gl_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Prelk::Fuzz::Check;
    // SDL hands names over as C strings: the input up to its first zero byte.
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::u16string kept = Prelk::Gl::SanitiseDeviceName(name.c_str());
    Check(!kept.empty() && kept.size() <= Prelk::Gl::kDeviceNameLimit);
    for (size_t i = 0; i < kept.size(); ++i) {
        const char16_t c = kept[i];
        Check(c >= 0x20 && !(c >= 0x7F && c < 0xA0));
        if (c >= 0xD800 && c < 0xDC00) {
            // A high surrogate is always followed by its low half.
            Check(i + 1 < kept.size() && kept[i + 1] >= 0xDC00 && kept[i + 1] < 0xE000);
            ++i;
        } else {
            Check(!(c >= 0xDC00 && c < 0xE000));
        }
    }
    return 0;
}

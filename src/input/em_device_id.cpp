// Device-name helpers.
#include "input/em_device_id.h"

#include <array>
#include <string_view>

namespace Prelk::Eva {

bool EmExtractDeviceId(const char16_t* name, char16_t* out) {
    if (name == nullptr || name[0] == 0 || out == nullptr) return false;
    bool found = false;
    int count = 0;
    for (const char16_t* p = name; *p != 0; ++p) {
        if (*p == u'#') {
            found = true;
            continue;
        }
        if (!found) continue;
        out[count++] = *p;
        if (count > 16) break;
    }
    return found;
}

int EmIsDeviceId(const char16_t* name, const char16_t* id) {
    std::array<char16_t, 256> scratch{};
    EmExtractDeviceId(name, scratch.data());
    const std::u16string_view expected =
        id != nullptr ? std::u16string_view(id) : std::u16string_view();
    return std::u16string_view(scratch.data()) == expected ? 1 : 0;
}

}  // namespace Prelk::Eva

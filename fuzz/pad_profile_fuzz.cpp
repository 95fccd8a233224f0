// libFuzzer target for pad profiles and the device configuration built from them, in memory:
// the input is split into a shipped profile and the user's own pad.ini, each read as the game
// reads a profile file (the values a file of these bytes gives, through the same reader). Every
// entry keeps a name without trailing blanks, buttons and types in range, and every entry's
// button map is found again by its device key and holds only codes a profile value can give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/device_config.h"
#include "input/pad_profile.h"
#include "platform/config_store.h"
#include "shim/win/private_profile.h"

namespace {

using Prelk::Pad::DeviceConfig;
using Prelk::Pad::PadProfile;

// One profile file's bytes, read key by key as the configuration file reads it.
void LoadBytes(PadProfile& profiles, std::string_view bytes) {
    profiles.LoadValues([bytes](int section, const char* key) {
        char name[16];
        std::snprintf(name, sizeof name, "PAD%d", section);
        char value[Prelk::Afx::ConfigFile::kValueBufferBytes];
        Prelk::Win::GetPrivateProfileStringFromBytes(bytes, name, key, "", value,
                                                     sizeof value - 1);
        return std::string(value);
    });
}

bool ValidCode(uint32_t code) {
    for (int v = -1; v < PadProfile::kValueCount; ++v)
        if (DeviceConfig::InputCode(v) == code) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t split = size > 1 ? data[0] * (size - 1) / 255 : 0;
    const std::string_view shipped(reinterpret_cast<const char*>(data) + 1, split);
    const std::string_view user(reinterpret_cast<const char*>(data) + 1 + split, size - 1 - split);

    PadProfile profiles;
    LoadBytes(profiles, shipped);
    LoadBytes(profiles, user);
    const int count = profiles.GetCount();
    if (count < 0 || count > 2 * PadProfile::kSectionCount) std::abort();
    DeviceConfig config(nullptr);
    for (int i = 0; i < count; ++i) {
        const PadProfile::IPad* pad = profiles.GetAt(i);
        if (pad == nullptr) std::abort();
        const std::string& name = pad->GetName();
        if (name.empty() || name.back() == ' ' || name.back() == '\t') std::abort();
        if (pad->GetType() < -1 || pad->GetType() >= PadProfile::kTypeCount) std::abort();
        for (int k = -1; k <= PadProfile::kButtonKeyCount; ++k) {
            const int value = pad->GetButton(k);
            if (value < -1 || value >= PadProfile::kValueCount) std::abort();
        }
        config.AddProfile(*pad);
    }
    if (profiles.GetAt(count) != nullptr || profiles.GetAt(-1) != nullptr) std::abort();
    for (int i = 0; i < count; ++i) {
        const PadProfile::IPad* pad = profiles.GetAt(i);
        const Prelk::Eva::EmButtonMap* map = config.Find({pad->GetName(), pad->GetId()});
        if (map == nullptr) std::abort();
        for (uint32_t code : map->entries)
            if (!ValidCode(code)) std::abort();
    }
    config.Apply(0);
    return 0;
}

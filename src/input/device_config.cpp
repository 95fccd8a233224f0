// Device configuration over the pad profiles.
#include "input/device_config.h"

#include <cstring>

#include "input/pad_files.h"

namespace Prelk::Pad {

namespace {

// Button map entry written by each profile button key, in key order (A, B, X, Y, LEFT, RIGHT,
// UP, DOWN, START, BACK, LT, RT, LB, RB, LS_LR, LS_UD). These place a profiled controller's
// controls on the same pad-word bits as an XInput pad's.
constexpr int kMapEntryOfKey[PadProfile::kButtonKeyCount] = {13, 12, 14, 11, 7,  8,  5, 6,
                                                             10, 9,  17, 18, 15, 16, 0, 1};

constexpr uint32_t kHatCodes[4] = {0x20400, 0x20800, 0x20100, 0x20200};  // left, right, up, down

}  // namespace

DeviceConfig::DeviceConfig(Eva::EmGamepadManager* gamepads) : gamepads_(gamepads) {}

uint32_t DeviceConfig::InputCode(int v) {
    if (v >= 0 && v < 16) return Eva::EmButtonCode(v);
    if (v >= 16 && v < 20) return kHatCodes[v - 16];
    if (v >= 20 && v < 26) return Eva::EmAxisCode(v - 20) | 0x1;
    if (v >= 26 && v < 32) return Eva::EmAxisCode(v - 26) | Eva::kEmCodeAxisNegative;
    return 0;
}

Eva::EmButtonMap DeviceConfig::BuildButtonMap(const PadProfile::IPad& pad) {
    Eva::EmButtonMap map;
    for (int k = 0; k < PadProfile::kButtonKeyCount; ++k)
        map.entries[kMapEntryOfKey[k]] = InputCode(pad.GetButton(k));
    return map;
}

void DeviceConfig::AddProfile(const PadProfile::IPad& pad) {
    const Eva::EmButtonMap map = BuildButtonMap(pad);
    if (pad.GetId().empty())
        byName_[pad.GetName()] = map;
    else
        exact_[{pad.GetName(), pad.GetId()}] = map;
}

const Eva::EmButtonMap* DeviceConfig::Find(const DeviceKey& key) const {
    if (!key.guid.empty()) {
        auto it = exact_.find({key.name, key.guid});
        if (it != exact_.end()) return &it->second;
    }
    auto named = byName_.find(key.name);
    return named != byName_.end() ? &named->second : nullptr;
}

void DeviceConfig::Load() {
    Clear();
    PadProfile profiles;
    for (const std::string& name : ListFolderFiles(profileFolder_, ".ini"))
        profiles.Load(FullPath(profileFolder_ + "\\" + name).c_str());
    profiles.Load("");
    for (int i = 0; i < profiles.GetCount(); ++i) AddProfile(*profiles.GetAt(i));
}

void DeviceConfig::Clear() {
    exact_.clear();
    byName_.clear();
}

void DeviceConfig::Apply(int slot) {
    if (gamepads_ == nullptr) return;
    const char* deviceName = gamepads_->GetDeviceName(slot);
    if (deviceName == nullptr) return;
    DeviceKey key;
    key.name.assign(deviceName, strnlen(deviceName, 259));
    while (!key.name.empty() && key.name.back() == ' ') key.name.pop_back();
    uint8_t guid[16] = {};
    gamepads_->GetProductGuid(slot, guid);
    key.guid = GuidToString(guid);
    if (const Eva::EmButtonMap* map = Find(key)) gamepads_->SetButtonMap(slot, map);
}

}  // namespace Prelk::Pad

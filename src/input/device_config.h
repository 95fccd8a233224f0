// Device configuration: turns the pad profiles into button maps that give DirectInput
// controllers the XInput button layout, and installs them into the gamepad manager's slots by
// device name and product GUID.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "input/em_gamepad_manager.h"
#include "input/pad_profile.h"

namespace Prelk::Pad {

// The pad system's view of its device configuration.
class IDeviceConfig {
public:
    virtual ~IDeviceConfig() = default;
    virtual void Load() = 0;
    virtual void Clear() = 0;
    // Installs the map matching gamepad slot `slot`, if any.
    virtual void Apply(int slot) = 0;
};

// A device as profiles name it: the instance name and the product GUID text, which is empty in
// a profile that applies to every device of that name.
struct DeviceKey {
    std::string name;
    std::string guid;
};

class DeviceConfig : public IDeviceConfig {
public:
    // Folder of the shipped profile files, relative to the working folder.
    static constexpr const char* kProfileFolder = "Config";

    explicit DeviceConfig(Eva::EmGamepadManager* gamepads);

    // Reads every "*.ini" of the profile folder, then the user's own pad.ini, and keeps one
    // button map per profile.
    void Load() override;
    void Clear() override;
    void Apply(int slot) override;

    // Adds (or replaces) the map of one profile entry.
    void AddProfile(const PadProfile::IPad& pad);
    // The map for a device: the entry with the same name and GUID text, else the entry of that
    // name stored without a GUID; null when neither exists.
    const Eva::EmButtonMap* Find(const DeviceKey& key) const;
    size_t GetCount() const { return exact_.size() + byName_.size(); }

    // The map a profile entry gives (unset keys stay unmapped).
    static Eva::EmButtonMap BuildButtonMap(const PadProfile::IPad& pad);
    // The input code of a profile value index; 0 for -1 or anything out of range.
    static uint32_t InputCode(int valueIndex);

    // Tests point the shipped profiles elsewhere.
    void SetProfileFolder(std::string folder) { profileFolder_ = std::move(folder); }

private:
    Eva::EmGamepadManager* gamepads_;
    std::string profileFolder_ = kProfileFolder;
    // Two tables instead of one map whose order treats an empty GUID as equal to every GUID
    // (which is not a strict weak order): exact keys, and name-only keys.
    std::map<std::pair<std::string, std::string>, Eva::EmButtonMap> exact_;
    std::map<std::string, Eva::EmButtonMap> byName_;
};

}  // namespace Prelk::Pad

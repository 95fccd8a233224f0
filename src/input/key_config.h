// Key configurations: the saved form of one device's bindings (`KeyConfigRecord`), the files
// "%s#%d.ctrlsav" it is kept in below the user's documents folder, and the steps that build
// records from the live bindings and give loaded records back to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Prelk::Pad {

// The saved form of one device, little-endian. Fields that do not apply to the record's kind
// are written as they are and never read back.
struct KeyConfigRecord {
    static constexpr size_t kNameBytes = 40;
    char name[kNameBytes];       // "KEYBOARD_DEVICE", "X_INPUT_DEVICE" or the product GUID text
    int32_t kind;                // 1 keyboard, 3 XInput, 4 DirectInput
    uint32_t menuKeys[36];       // 18 {key, mask} (keyboards)
    uint32_t battleKeys[40];     // 20 {key, mask} (keyboards)
    uint32_t battleButtons[32];  // mask of device bit b (gamepads)
    uint32_t menuButtons[32];
    int32_t keyboardIndex;  // kind 1
    int32_t gamepadSlot;    // kinds 3 and 4
};
static_assert(sizeof(KeyConfigRecord) == 612);
static_assert(offsetof(KeyConfigRecord, kind) == 40);
static_assert(offsetof(KeyConfigRecord, menuKeys) == 44);
static_assert(offsetof(KeyConfigRecord, battleKeys) == 188);
static_assert(offsetof(KeyConfigRecord, battleButtons) == 348);
static_assert(offsetof(KeyConfigRecord, menuButtons) == 476);
static_assert(offsetof(KeyConfigRecord, keyboardIndex) == 604);
static_assert(offsetof(KeyConfigRecord, gamepadSlot) == 608);

constexpr const char* kKeyboardDeviceName = "KEYBOARD_DEVICE";
constexpr const char* kXInputDeviceName = "X_INPUT_DEVICE";
constexpr int32_t kKeyConfigKindKeyboard = 1;
constexpr int32_t kKeyConfigKindXInput = 3;
constexpr int32_t kKeyConfigKindDirectInput = 4;
constexpr int kKeyConfigXInputSlots = 4;

// File versions (a 32-bit float before the body). Version 2.0 lacks battle key bindings 17-19.
constexpr float kKeyConfigVersion = 3.0f;
constexpr float kKeyConfigVersion2 = 2.0f;
constexpr size_t kKeyConfigFileBytes = 4 + sizeof(KeyConfigRecord);  // 616
constexpr size_t kKeyConfigVersion2BodyBytes = 588;
constexpr size_t kKeyConfigVersion2FileBytes = 4 + kKeyConfigVersion2BodyBytes;  // 592
// Where the version-2 body differs: bytes 0-323 as in the record, then bytes 348-611.
constexpr size_t kKeyConfigVersion2SplitOffset = 324;
// Version-2 files get these masks (with no key) for battle key bindings 17-19.
constexpr uint32_t kKeyConfigVersion2Masks[3] = {0xB0, 0x20000, 0x40000};

// One record with the number its file carried ("#n"): keyboard n, XInput slot n, or the n-th
// controller of that product GUID.
struct LoadedKeyConfig {
    KeyConfigRecord record;
    int number;
};

// Splits a file name "prefix#n.ctrlsav" that the folder listing matched by its suffix (in any
// case, so the last eight characters are not looked at again): n as "%d" writes it, 0 to 9999.
// False for any other name.
bool ParseKeyConfigFileName(const std::string& file, std::string& prefix, int& number);

// The 616 bytes of a version-3 file.
std::vector<uint8_t> EncodeKeyConfigFile(const KeyConfigRecord& record);
// The record of a version-3 or version-2 file; nothing (and a log line) for a file shorter than
// its version's record or with another version.
std::optional<KeyConfigRecord> DecodeKeyConfigFile(const uint8_t* data, size_t size);

// The folder of the key configuration files: the documents folder + "TARSIL\XKOVRAIVII\input";
// empty when there is no documents folder.
std::string KeyConfigFolder();

// Writes every record to folder\name#n.ctrlsav, n counting keyboards, and each gamepad name,
// from 0 in list order; each file is replaced only once its new contents are complete. False
// when the folder cannot be made or a file cannot be written (files written before stay).
bool SaveKeyConfigFiles(const std::string& folder, const std::vector<KeyConfigRecord>& records);
// Reads every "name#n.ctrlsav" of the folder: keyboard files first, then XInput files, then the
// files of each product GUID in byte order of the names, each list by its numbers. Files that
// cannot be read or decoded are left out; numbers missing from a list hide nothing.
std::vector<LoadedKeyConfig> LoadKeyConfigFiles(const std::string& folder);

// What the record building and applying need to know of the devices: the number of keyboards
// and, per gamepad slot, its product GUID text.
struct KeyConfigDevices {
    int keyboardCount = 0;
    std::vector<std::string> gamepadGuids;
    int GamepadCount() const { return static_cast<int>(gamepadGuids.size()); }
};

// Latest-edition masks that an XInput record gives only while that balance is on (the battle
// table keeps its own value for these).
inline bool IsLatestEditionXInputMask(uint32_t m) {
    return m == 0xB0 || m == 0x20000 || m == 0x40000;
}
inline bool IsLatestEditionDirectInputMask(uint32_t m) {
    return m == 0xB0;
}

// Records for the live bindings (`Bindings` has menuKeys[18] and battleKeys[20] of two words,
// and battleButtons[32] and menuButtons[32]): one per gamepad slot, then one per keyboard.
template <class Bindings>
std::vector<KeyConfigRecord> BuildKeyConfigRecords(const std::vector<Bindings>& live,
                                                   const KeyConfigDevices& devices) {
    std::vector<KeyConfigRecord> out;
    const int count = static_cast<int>(live.size());
    for (int g = 0; g < devices.GamepadCount() && g < count; ++g) {
        KeyConfigRecord r{};
        const std::string name =
            g < kKeyConfigXInputSlots ? kXInputDeviceName : devices.gamepadGuids[g];
        std::strncpy(r.name, name.c_str(), KeyConfigRecord::kNameBytes - 1);
        r.kind = g < kKeyConfigXInputSlots ? kKeyConfigKindXInput : kKeyConfigKindDirectInput;
        static_assert(sizeof live[g].battleButtons == sizeof r.battleButtons);
        std::memcpy(r.battleButtons, live[g].battleButtons, sizeof r.battleButtons);
        std::memcpy(r.menuButtons, live[g].menuButtons, sizeof r.menuButtons);
        r.gamepadSlot = g;
        out.push_back(r);
    }
    for (int k = 0; k < devices.keyboardCount && k < count; ++k) {
        KeyConfigRecord r{};
        std::strncpy(r.name, kKeyboardDeviceName, KeyConfigRecord::kNameBytes - 1);
        r.kind = kKeyConfigKindKeyboard;
        static_assert(sizeof live[k].menuKeys == sizeof r.menuKeys);
        static_assert(sizeof live[k].battleKeys == sizeof r.battleKeys);
        std::memcpy(r.menuKeys, live[k].menuKeys, sizeof r.menuKeys);
        std::memcpy(r.battleKeys, live[k].battleKeys, sizeof r.battleKeys);
        r.keyboardIndex = k;
        out.push_back(r);
    }
    return out;
}

// Gives loaded records to the live bindings: keyboard files to keyboard n's key bindings, XInput
// files to slot n's button tables, a DirectInput file to the n-th slot (4 and up) whose product
// GUID text equals its name. While the latest-edition balance is off, the battle entries holding
// its masks keep their live value. Records without a matching device are ignored.
template <class Bindings>
void ApplyKeyConfigRecords(const std::vector<LoadedKeyConfig>& loaded, std::vector<Bindings>& live,
                           const KeyConfigDevices& devices, bool latestEdition) {
    const int count = static_cast<int>(live.size());
    auto giveTables = [&](const KeyConfigRecord& r, Bindings& b, bool (*latestMask)(uint32_t)) {
        for (int i = 0; i < 32; ++i) {
            if (!latestEdition && latestMask(r.battleButtons[i])) continue;
            b.battleButtons[i] = r.battleButtons[i];
        }
        std::memcpy(b.menuButtons, r.menuButtons, sizeof b.menuButtons);
    };
    for (const LoadedKeyConfig& l : loaded) {
        const KeyConfigRecord& r = l.record;
        const int n = l.number;
        if (r.kind == kKeyConfigKindKeyboard) {
            if (n < 0 || n >= devices.keyboardCount || n >= count) continue;
            std::memcpy(live[n].menuKeys, r.menuKeys, sizeof r.menuKeys);
            std::memcpy(live[n].battleKeys, r.battleKeys, sizeof r.battleKeys);
        } else if (r.kind == kKeyConfigKindXInput) {
            if (std::strncmp(r.name, kXInputDeviceName, KeyConfigRecord::kNameBytes) != 0) continue;
            if (n < 0 || n >= kKeyConfigXInputSlots || n >= devices.GamepadCount() || n >= count)
                continue;
            giveTables(r, live[n], IsLatestEditionXInputMask);
        } else if (r.kind == kKeyConfigKindDirectInput) {
            const std::string name(r.name, strnlen(r.name, KeyConfigRecord::kNameBytes));
            int seen = 0;
            for (int g = kKeyConfigXInputSlots; g < devices.GamepadCount() && g < count; ++g) {
                if (devices.gamepadGuids[g] != name) continue;
                if (seen++ == n) {
                    giveTables(r, live[g], IsLatestEditionDirectInputMask);
                    break;
                }
            }
        }
    }
}

// The pad system's save: records built from the live bindings, written to the key
// configuration folder. False when there is no documents folder or a file was not written.
template <class Bindings>
bool SaveKeyConfig(const std::vector<Bindings>& live, const KeyConfigDevices& devices) {
    return SaveKeyConfigFiles(KeyConfigFolder(), BuildKeyConfigRecords(live, devices));
}

// The pad system's load: every file of the key configuration folder, given to the live
// bindings; returns the records read.
template <class Bindings>
std::vector<LoadedKeyConfig> LoadKeyConfig(std::vector<Bindings>& live,
                                           const KeyConfigDevices& devices, bool latestEdition) {
    std::vector<LoadedKeyConfig> loaded = LoadKeyConfigFiles(KeyConfigFolder());
    ApplyKeyConfigRecords(loaded, live, devices, latestEdition);
    return loaded;
}

}  // namespace Prelk::Pad

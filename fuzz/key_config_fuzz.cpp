// libFuzzer target for key configuration files ("%s#%d.ctrlsav"), in memory: the input is a file
// name (its length in the first byte) and the file's bytes. The name parses or is refused, the
// bytes decode or are refused, a version-3 file re-encodes to its own bytes, and a record is
// given to the live bindings of a few devices without touching anything out of range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "input/key_config.h"
#include "input/pad_types.h"

namespace {

using namespace Prelk::Pad;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t nameLength = data[0] % 64;
    const uint8_t devices = data[1];
    data += 2;
    size -= 2;
    const size_t taken = nameLength < size ? nameLength : size;
    const std::string name(reinterpret_cast<const char*>(data), taken);
    data += taken;
    size -= taken;

    std::string prefix;
    int number = -1;
    const bool named = ParseKeyConfigFileName(name, prefix, number);
    if (named && (prefix.empty() || number < 0 || number > 9999)) std::abort();
    if (!named) number = devices % 16;

    const auto record = DecodeKeyConfigFile(data, size);
    if (!record) return 0;
    float version = 0.0f;
    std::memcpy(&version, data, 4);
    if (version == kKeyConfigVersion) {
        const std::vector<uint8_t> again = EncodeKeyConfigFile(*record);
        if (again.size() != kKeyConfigFileBytes ||
            std::memcmp(again.data(), data, again.size()) != 0)
            std::abort();
    }

    // Up to eight devices: keyboards from the low bits, gamepads (four XInput slots, then
    // DirectInput slots named by the record's own name or another) from the high bits.
    KeyConfigDevices present;
    present.keyboardCount = devices & 3;
    const int gamepads = (devices >> 2) & 7;
    const std::string recordName(record->name, strnlen(record->name, KeyConfigRecord::kNameBytes));
    for (int g = 0; g < gamepads; ++g)
        present.gamepadGuids.push_back((devices & 0x80) != 0 ? recordName : "{other}");
    std::vector<DeviceBindings> live((devices >> 5) % 9);
    ApplyKeyConfigRecords(std::vector<LoadedKeyConfig>{{*record, number}}, live, present,
                          (devices & 0x40) != 0);
    return 0;
}

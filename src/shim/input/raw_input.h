// Raw input stand-in for keyboards and mice: the device list, device names and information,
// the registration for input, and the input records that the window's WM_INPUT messages carry.
// Tests plug and unplug devices and post keyboard records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shim/input/dinput.h"

namespace Prelk::WinInput {

using RawDeviceHandle = void*;
using RawInputHandle = void*;

constexpr uint32_t kRimTypeMouse = 0;
constexpr uint32_t kRimTypeKeyboard = 1;
constexpr uint32_t kRimTypeHid = 2;

constexpr uint32_t kRidiDeviceName = 0x20000007;
constexpr uint32_t kRidiDeviceInfo = 0x2000000B;
constexpr uint32_t kRidInput = 0x10000003;

// RawKeyboard::flags.
constexpr uint16_t kRiKeyBreak = 0x1;
constexpr uint16_t kRiKeyE0 = 0x2;

constexpr uint32_t kRawError = 0xFFFFFFFF;

struct RawInputDeviceList {
    RawDeviceHandle device = nullptr;
    uint32_t type = 0;
};

struct RidDeviceInfoKeyboard {
    uint32_t type = 0;
    uint32_t subType = 0;
    uint32_t keyboardMode = 0;
    uint32_t numberOfFunctionKeys = 0;
    uint32_t numberOfIndicators = 0;
    uint32_t numberOfKeysTotal = 0;
};

struct RidDeviceInfo {
    uint32_t size = 0;
    uint32_t type = 0;
    RidDeviceInfoKeyboard keyboard;
};
static_assert(sizeof(RidDeviceInfo) == 32);

struct RawInputDevice {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint32_t flags = 0;
    WindowHandle target = nullptr;
};

struct RawInputHeader {
    uint32_t type = 0;
    uint32_t size = 0;
    RawDeviceHandle device = nullptr;
    uintptr_t wParam = 0;
};

struct RawKeyboard {
    uint16_t makeCode = 0;
    uint16_t flags = 0;
    uint16_t reserved = 0;
    uint16_t vKey = 0;
    uint32_t message = 0;
    uint32_t extraInformation = 0;
};

struct RawInput {
    RawInputHeader header;
    RawKeyboard keyboard;
};

// With a null list: *count becomes the number of devices and the answer is 0. A list too small:
// *count becomes the number needed and the answer is kRawError. Otherwise the devices are
// written and their number answered.
uint32_t GetRawInputDeviceList(RawInputDeviceList* list, uint32_t* count, uint32_t entrySize);
// kRidiDeviceName: *size counts characters (terminator included); kRidiDeviceInfo: bytes, with
// data->size set to sizeof(RidDeviceInfo). Null data: *size becomes what is needed, answer 0;
// too small: *size becomes what is needed, answer kRawError. Unknown device: kRawError.
uint32_t GetRawInputDeviceInfoW(RawDeviceHandle device, uint32_t command, void* data,
                                uint32_t* size);
// Nonzero on success. Entries with usage page 1 and usage 6 (keyboards) or 2 (mice) are kept.
int32_t RegisterRawInputDevices(const RawInputDevice* devices, uint32_t count, uint32_t entrySize);
// kRidInput only; the same size protocol as GetRawInputDeviceInfoW, in bytes. headerSize must
// be sizeof(RawInputHeader).
uint32_t GetRawInputData(RawInputHandle input, uint32_t command, void* data, uint32_t* size,
                         uint32_t headerSize);

// Test control.
RawDeviceHandle RawPlugDevice(uint32_t type, std::u16string name);
void RawUnplugDevice(RawDeviceHandle device);
std::vector<RawInputDevice> RawRegisteredDevices();
int RawRegistrationCalls();
// Makes an input record for a keyboard event of the device; its handle is what a WM_INPUT
// message carries in lParam. The stand-in keeps the most recent 1024 records.
RawInputHandle RawPostKeyboard(RawDeviceHandle device, const RawKeyboard& keyboard);
void RawReset();

}  // namespace Prelk::WinInput

// Raw input stand-in: devices and input records kept in process. Handles are small numbers
// disguised as pointers, never dereferenced.
#include "shim/input/raw_input.h"

#include <cstring>
#include <deque>

namespace Prelk::WinInput {
namespace {

// A plugged device; id is the number that its handle carries.
struct RawDevice {
    uintptr_t id = 0;
    uint32_t type = 0;
    std::u16string name;
};

struct PostedInput {
    uintptr_t id = 0;
    RawInput input;
};

// Bounds the queue so that a long run of posts cannot grow it without end.
constexpr size_t kPostedKept = 1024;

struct RawWorld {
    std::vector<RawDevice> devices;
    std::vector<RawInputDevice> registered;
    int registrationCalls = 0;
    std::deque<PostedInput> posted;
    uintptr_t nextDevice = 0x100;
    uintptr_t nextInput = 0x10000;
};

// The one world, built on first use and shared by every function below.
RawWorld& TheWorld() {
    static RawWorld world;
    return world;
}

// Compares the handle as a number and never follows it. The result points into the devices vector,
// so it must not be kept across a plug, unplug or reset.
const RawDevice* FindDevice(RawDeviceHandle handle) {
    const auto id = reinterpret_cast<uintptr_t>(handle);
    for (const RawDevice& d : TheWorld().devices) {
        if (d.id == id) return &d;
    }
    return nullptr;
}

}  // namespace

uint32_t GetRawInputDeviceList(RawInputDeviceList* list, uint32_t* count, uint32_t entrySize) {
    if (count == nullptr || entrySize != sizeof(RawInputDeviceList)) return kRawError;
    const auto& devices = TheWorld().devices;
    const auto n = static_cast<uint32_t>(devices.size());
    if (list == nullptr) {
        *count = n;
        return 0;
    }
    // Nothing is written to a list that is too small: with 3 devices and *count at 2, the caller
    // gets kRawError and *count becomes 3.
    if (*count < n) {
        *count = n;
        return kRawError;
    }
    for (uint32_t i = 0; i < n; ++i) {
        list[i].device = reinterpret_cast<RawDeviceHandle>(devices[i].id);
        list[i].type = devices[i].type;
    }
    return n;
}

uint32_t GetRawInputDeviceInfoW(RawDeviceHandle device, uint32_t command, void* data,
                                uint32_t* size) {
    const RawDevice* d = FindDevice(device);
    if (d == nullptr || size == nullptr) return kRawError;
    if (command == kRidiDeviceName) {
        // Counted in characters, not bytes: a two-letter name needs 3 with its terminator, and the
        // copy below then moves 3 * sizeof(char16_t) = 6 bytes.
        const auto needed = static_cast<uint32_t>(d->name.size() + 1);
        if (data == nullptr) {
            *size = needed;
            return 0;
        }
        if (*size < needed) {
            *size = needed;
            return kRawError;
        }
        std::memcpy(data, d->name.c_str(), needed * sizeof(char16_t));
        return needed;
    }
    if (command == kRidiDeviceInfo) {
        const uint32_t needed = sizeof(RidDeviceInfo);
        if (data == nullptr) {
            *size = needed;
            return 0;
        }
        auto* info = static_cast<RidDeviceInfo*>(data);
        // Both sizes must agree: the buffer has to hold the struct, and the caller must have
        // filled in its size field beforehand.
        if (*size < needed || info->size != needed) {
            *size = needed;
            return kRawError;
        }
        *info = RidDeviceInfo{};
        // The assignment above cleared the whole struct, including the size the caller had set, so
        // it is written again.
        info->size = needed;
        info->type = d->type;
        // Other device types keep the zeroed keyboard part.
        if (d->type == kRimTypeKeyboard) {
            info->keyboard.type = 4;
            info->keyboard.numberOfFunctionKeys = 12;
            info->keyboard.numberOfIndicators = 3;
            info->keyboard.numberOfKeysTotal = 101;
        }
        return needed;
    }
    return kRawError;
}

int32_t RegisterRawInputDevices(const RawInputDevice* devices, uint32_t count, uint32_t entrySize) {
    RawWorld& w = TheWorld();
    // Counted before any check, so refused calls show up in RawRegistrationCalls too.
    ++w.registrationCalls;
    if (devices == nullptr || count == 0 || entrySize != sizeof(RawInputDevice)) return 0;
    // The whole array is checked before anything is stored, so one bad entry refuses the call and
    // leaves earlier registrations as they were.
    for (uint32_t i = 0; i < count; ++i) {
        if (devices[i].usagePage != 1 || (devices[i].usage != 6 && devices[i].usage != 2)) {
            return 0;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        bool replaced = false;
        // Usage page and usage together are the key. A repeated pair overwrites the stored entry,
        // even within one call, where the later entry wins. As the check above admits two pairs,
        // the list never holds more than two entries.
        for (RawInputDevice& r : w.registered) {
            if (r.usagePage == devices[i].usagePage && r.usage == devices[i].usage) {
                r = devices[i];
                replaced = true;
            }
        }
        if (!replaced) w.registered.push_back(devices[i]);
    }
    return 1;
}

uint32_t GetRawInputData(RawInputHandle input, uint32_t command, void* data, uint32_t* size,
                         uint32_t headerSize) {
    if (size == nullptr || command != kRidInput || headerSize != sizeof(RawInputHeader)) {
        return kRawError;
    }
    const auto id = reinterpret_cast<uintptr_t>(input);
    // A linear search over the kept records. Reading does not remove a record, so a handle can be
    // asked for its size first and its data afterwards, until newer posts push it out.
    for (const PostedInput& p : TheWorld().posted) {
        if (p.id != id) continue;
        const uint32_t needed = sizeof(RawInput);
        if (data == nullptr) {
            *size = needed;
            return 0;
        }
        if (*size < needed) {
            *size = needed;
            return kRawError;
        }
        std::memcpy(data, &p.input, needed);
        return needed;
    }
    return kRawError;
}

RawDeviceHandle RawPlugDevice(uint32_t type, std::u16string name) {
    RawWorld& w = TheWorld();
    RawDevice d;
    // Ids count upwards and are not reused before a reset, so the handle of an unplugged device
    // does not come to mean a newer one.
    d.id = w.nextDevice++;
    d.type = type;
    d.name = std::move(name);
    w.devices.push_back(std::move(d));
    return reinterpret_cast<RawDeviceHandle>(w.devices.back().id);
}

// An unknown handle removes nothing. Records already posted for the device stay readable.
void RawUnplugDevice(RawDeviceHandle device) {
    auto& devices = TheWorld().devices;
    const auto id = reinterpret_cast<uintptr_t>(device);
    std::erase_if(devices, [id](const RawDevice& d) { return d.id == id; });
}

std::vector<RawInputDevice> RawRegisteredDevices() {
    return TheWorld().registered;
}

int RawRegistrationCalls() {
    return TheWorld().registrationCalls;
}

RawInputHandle RawPostKeyboard(RawDeviceHandle device, const RawKeyboard& keyboard) {
    RawWorld& w = TheWorld();
    PostedInput p;
    p.id = w.nextInput++;
    p.input.header.type = kRimTypeKeyboard;
    p.input.header.size = sizeof(RawInput);
    // Stored as given, without a lookup among the plugged devices.
    p.input.header.device = device;
    p.input.keyboard = keyboard;
    w.posted.push_back(p);
    // Drops the oldest record once there are more than kPostedKept: the 1025th post removes the
    // first, whose handle then yields kRawError.
    if (w.posted.size() > kPostedKept) w.posted.pop_front();
    return reinterpret_cast<RawInputHandle>(p.id);
}

// Also restarts both id counters, so handles from before the reset must be discarded: the next
// device plugged gets 0x100 again, the same value as the first one before.
void RawReset() {
    TheWorld() = RawWorld{};
}

}  // namespace Prelk::WinInput

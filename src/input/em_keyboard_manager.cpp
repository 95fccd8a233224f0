// The keyboard manager: raw-input keyboard listing and per-frame key states.
#include "input/em_keyboard_manager.h"

#include <algorithm>
#include <cstring>

#include "input/em_device_id.h"
#include "input/em_input_host.h"
#include "shim/input/raw_input.h"

namespace Prelk::Eva {

namespace WI = WinInput;

namespace {

// Raw-input names longer than this are cut: the record's name field holds 256 characters with
// the terminator.
constexpr size_t kNameLimit = 255;

// Asks for the length first, then for the name itself. A failure of either call gives an empty
// name, which does not exclude the device, because IsRootDevice finds nothing in it.
std::u16string DeviceName(WI::RawDeviceHandle device) {
    uint32_t size = 0;
    if (WI::GetRawInputDeviceInfoW(device, WI::kRidiDeviceName, nullptr, &size) == WI::kRawError ||
        size == 0) {
        return {};
    }
    std::u16string name(size, u'\0');
    if (WI::GetRawInputDeviceInfoW(device, WI::kRidiDeviceName, name.data(), &size) ==
        WI::kRawError) {
        return {};
    }
    // The reported size includes the terminator, so the string is cut at the first null character
    // to keep it out of later searches and copies.
    name.resize(std::char_traits<char16_t>::length(name.c_str()));
    return name;
}

// Matches "Root" anywhere in the name, with case. Such names belong to software devices, for
// example a remote desktop keyboard, rather than plugged hardware.
bool IsRootDevice(const std::u16string& name) {
    return name.find(u"Root") != std::u16string::npos;
}

}  // namespace

// Built on the first call, and the constructor reads the configuration just once, so the host must
// be installed before that call for the setting to take effect.
EmKeyboardManager* EmKeyboardManager::GetInstance() {
    static EmKeyboardManager instance;
    return &instance;
}

EmKeyboardManager::EmKeyboardManager() {
    std::string value;
    if (IEmInputHost* host = EmGetInputHost();
        host != nullptr && host->GetConfigValue("SYSTEM/MultipleKeyboards", &value)) {
        // The comparison is exact: "on" or "1" leaves the default, shared mode.
        if (value == "ON") multipleKeyboards_ = 1;
        if (value == "OFF") multipleKeyboards_ = 0;
    }
}

EmKeyboardManager::~EmKeyboardManager() {
    setUp_ = 0;
}

// Does nothing while set up, so a new listing needs setUp_ cleared first, as Update and Finalize
// do. The slot states are not reset here: a key held across a re-plug reads as released in the
// next enabled update.
int EmKeyboardManager::Initialize() {
    if (setUp_ != 0) return 0;
    slotCount_ = 0;
    names_.clear();
    records_.clear();

    std::vector<WI::RawInputDeviceList> list;
    uint32_t count = 0;
    if (WI::GetRawInputDeviceList(nullptr, &count, sizeof(WI::RawInputDeviceList)) == 0 &&
        count > 0) {
        list.resize(count);
        // The second call returns how many entries it really wrote, which can be fewer than
        // announced if a device has gone in between. An error leaves the list empty.
        const uint32_t got =
            WI::GetRawInputDeviceList(list.data(), &count, sizeof(WI::RawInputDeviceList));
        list.resize(got == WI::kRawError ? 0 : got);
    }

    // A keyboard that shares its hardware id with a mouse is the keyboard half of a wireless
    // receiver, not a keyboard of its own.
    std::vector<std::array<char16_t, 18>> mouseIds;
    if (multipleKeyboards_ != 0) {
        for (const WI::RawInputDeviceList& entry : list) {
            if (entry.type != WI::kRimTypeMouse) continue;
            const std::u16string name = DeviceName(entry.device);
            if (IsRootDevice(name)) continue;
            std::array<char16_t, 18> id{};
            EmExtractDeviceId(name.c_str(), id.data());
            mouseIds.push_back(id);
        }
    }

    std::vector<WI::RawInputDevice> registrations;
    for (const WI::RawInputDeviceList& entry : list) {
        if (entry.type != WI::kRimTypeKeyboard) continue;
        const std::u16string name = DeviceName(entry.device);
        if (IsRootDevice(name)) continue;
        const bool receiver = std::any_of(mouseIds.begin(), mouseIds.end(), [&](const auto& id) {
            return EmIsDeviceId(name.c_str(), id.data()) != 0;
        });
        if (receiver) continue;
        // The state table has eight slots; further keyboards are not taken.
        if (records_.size() >= kEmKeyboardMaxSlots) break;
        EmKeyboardDevice record;
        record.name = name.substr(0, kNameLimit);
        WI::RidDeviceInfo info;
        info.size = sizeof(info);
        uint32_t infoSize = sizeof(info);
        if (WI::GetRawInputDeviceInfoW(entry.device, WI::kRidiDeviceInfo, &info, &infoSize) !=
            WI::kRawError) {
            // If the query fails the keyboard is still taken, with its info left all zero. The
            // copy relies on RidDeviceInfo fitting into the 32 bytes of the record.
            std::memcpy(record.info.data(), &info, sizeof(info));
        }
        record.handle = entry.device;
        // The first keyboard takes slots 0 and 1, so that two players can share it.
        if (records_.empty()) records_.push_back(record);
        // One keyboard makes two records, two make three, and seven fill all eight.
        if (records_.size() < kEmKeyboardMaxSlots) records_.push_back(record);
        WI::RawInputDevice registration;
        registration.usagePage = record.usagePage;
        registration.usage = record.usage;
        registration.flags = record.registrationFlags;
        registrations.push_back(registration);
    }
    if (!registrations.empty()) {
        WI::RegisterRawInputDevices(registrations.data(),
                                    static_cast<uint32_t>(registrations.size()),
                                    sizeof(WI::RawInputDevice));
    }

    lastKeys_.clear();
    for (size_t i = 0; i < records_.size(); ++i) {
        EmKeyboardDevice& record = records_[i];
        record.keyDown.fill(0);
        // Names count from 1 while slots count from 0: slot 0 is "ID_KEYBOARD@1".
        names_.push_back("ID_KEYBOARD@" + std::to_string(i + 1));
        lastKeys_.push_back(0);
        // Caller values survive a re-plug as long as the number of keyboards does not grow.
        if (records_.size() <= savedRecords_.size()) {
            // Values are carried over by slot number, not by device. Going from three records to
            // two keeps those of slots 0 and 1; going from two to three keeps none.
            record.deviceTag = savedRecords_[i].deviceTag;
            record.keyTagKey = savedRecords_[i].keyTagKey;
            record.keyTagValue = savedRecords_[i].keyTagValue;
        }
    }
    slotCount_ = static_cast<int>(records_.size());
    // Shared mode reports two slots however many records there are, so three records still give 2.
    if (multipleKeyboards_ == 0) slotCount_ = records_.empty() ? 0 : 2;

    // Events queued before the listing may carry handles that are no longer valid, so they are
    // dropped.
    if (IEmInputHost* host = EmGetInputHost()) host->GetRawKeyboardInput().events.clear();
    setUp_ = 1;
    savedRecords_.clear();
    return 0;
}

void EmKeyboardManager::Finalize() {
    ReleaseDevices();
    setUp_ = 0;
}

void EmKeyboardManager::Update() {
    IEmInputHost* host = EmGetInputHost();
    if (host == nullptr) return;
    Afx::RawKeyboardInput& raw = host->GetRawKeyboardInput();
    // Handled before the enabled check, so a re-plug is noticed even while disabled. The records
    // must be saved before Initialize, which clears them.
    if (raw.inputDevicesChanged != 0) {
        setUp_ = 0;
        raw.inputDevicesChanged = 0;
        savedRecords_ = records_;
        Initialize();
    }
    // Leaves the queue untouched, so events collected while disabled are applied on the first
    // enabled update.
    if (enabled_ == 0) return;

    std::fill(lastKeys_.begin(), lastKeys_.end(), 0);
    for (size_t j = 0; j < records_.size() && j < slots_.size(); ++j) {
        EmKeyboardDevice& record = records_[j];
        EmKeyboardSlotState& slot = slots_[j];
        slot.state = 1;
        for (const Afx::RawKeyEvent& event : raw.events) {
            // In shared mode the device is ignored. In multiple mode slots 0 and 1 hold the same
            // handle and both accept the first keyboard's events.
            if (multipleKeyboards_ != 0 && event.device != record.handle) continue;
            if (event.virtualKey >= kEmKeyCount) continue;
            if ((event.flags & Afx::kRawKeyReleased) != 0) {
                record.keyDown[event.virtualKey] = 0;
            } else {
                record.keyDown[event.virtualKey] = 1;
                // A later release does not reset this, so a key tapped within one frame is still
                // reported here although its state byte shows no press.
                lastKeys_[j] = event.virtualKey;
            }
        }
        for (int k = 0; k < kEmKeyCount; ++k) {
            // Reads the byte of the previous update, which is overwritten at the end of this pass.
            // Without repeat a key goes 0xC0, 0x80 while held, 0x20 on release, then 0.
            const bool wasHeld = (slot.keys[k] & kEmKeyHeld) != 0;
            const bool down = record.keyDown[k] != 0;
            uint8_t state = 0;
            if (down) {
                state = kEmKeyHeld | (wasHeld ? 0 : kEmKeyPressed);
            } else if (wasHeld) {
                state = kEmKeyReleased;
            }
            if (repeatInterval_ > 0) {
                if ((state & (kEmKeyPressed | kEmKeyReleased)) != 0) {
                    slot.repeatCounters[k] = 0;
                    if ((state & kEmKeyPressed) != 0) state |= kEmKeyRepeat;
                }
                if (down) {
                    // The press frame counts as the first frame of holding.
                    const int counter = ++slot.repeatCounters[k];
                    // With delay 30 and interval 5 the counter hits at 30, 35 and 40. The interval
                    // is above 0 here, so the remainder is defined.
                    if (counter >= repeatDelay_ &&
                        (counter - repeatDelay_) % repeatInterval_ == 0) {
                        state |= kEmKeyRepeat;
                    }
                }
            }
            slot.keys[k] = state;
        }
    }
    // Cleared only after the record loop, because every record reads the same queue.
    raw.events.clear();
}

uint8_t EmKeyboardManager::GetKeyState(int slot, int virtualKey) const {
    if (slot < 0 || slot >= slotCount_ || slots_[slot].state != 1) return 0;
    if (virtualKey < 0 || virtualKey >= kEmKeyCount) return 0;
    return slots_[slot].keys[virtualKey];
}

// Running counters are kept, so a change made while a key is held applies to the frames already
// counted.
void EmKeyboardManager::SetRepeat(int delay, int interval) {
    if (delay < 0 || interval < 0) return;
    repeatDelay_ = delay;
    repeatInterval_ = interval;
}

// Bounded by the records, not by slotCount_: with two keyboards in shared mode, slot 2 answers 1
// here once polled, while GetKeyState gives 0 for it.
int EmKeyboardManager::GetDeviceState(int slot) const {
    if (!InRecords(slot) || slot >= kEmKeyboardMaxSlots) return 0;
    return slots_[slot].state;
}

void EmKeyboardManager::SetDeviceTag(int slot, int value) {
    if (InRecords(slot)) records_[slot].deviceTag = value;
}

int EmKeyboardManager::GetDeviceTag(int slot) const {
    return InRecords(slot) ? records_[slot].deviceTag : 0;
}

// A slot holds one key tag, so a second call replaces the first.
void EmKeyboardManager::SetKeyTag(int slot, int value, int key) {
    if (!InRecords(slot)) return;
    records_[slot].keyTagValue = value;
    records_[slot].keyTagKey = key;
}

int EmKeyboardManager::FindKeyTag(int slot, int key) const {
    if (!InRecords(slot)) return 0;
    return records_[slot].keyTagKey == key ? records_[slot].keyTagValue : 0;
}

// The slot bytes stay, so a key that was held reads as released after the next enabled update.
void EmKeyboardManager::ClearStates() {
    for (EmKeyboardDevice& record : records_) record.keyDown.fill(0);
}

// Reads the records rather than the slot bytes, so it sees ClearStates at once and also covers
// records beyond slotCount_.
bool EmKeyboardManager::IsKeyDown(int virtualKey) const {
    if (virtualKey < 0 || virtualKey >= kEmKeyCount) return false;
    for (const EmKeyboardDevice& record : records_)
        if (record.keyDown[virtualKey] != 0) return true;
    return false;
}

// The pointer is valid until the next Initialize, which a re-plug triggers from Update.
const char* EmKeyboardManager::GetDeviceName(int slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < names_.size() ? names_[slot].c_str() : nullptr;
}

int EmKeyboardManager::GetLastKey(int slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < lastKeys_.size() ? lastKeys_[slot] : 0;
}

// Any non-zero byte counts, so the frame in which a key is released is still active.
bool EmKeyboardManager::AnyKeyActive(int slot) const {
    if (slot < 0 || slot >= slotCount_ || slots_[slot].state != 1) return false;
    const uint8_t* keys = slots_[slot].keys;
    return std::any_of(keys, keys + kEmKeyCount - 1, [](uint8_t k) { return k != 0; });
}

// Points into records_, so it must not be kept across an update that may list the keyboards again.
const EmKeyboardDevice* EmKeyboardManager::GetRecord(int index) const {
    return InRecords(index) ? &records_[index] : nullptr;
}

}  // namespace Prelk::Eva

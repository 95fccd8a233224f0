// XInput stand-in: per-user records kept in process.
#include "shim/input/xinput.h"

#include <array>
#include <cstring>
#include <utility>

namespace Prelk::WinInput {
namespace {

// One controller slot. The defaults double as the reset value: XInputPlug and XInputReset assign a
// fresh User, so a field added here is cleared by both.
struct User {
    bool plugged = false;
    uint32_t readError = 0;
    XInputState state;
    uint8_t subType = 1;
    uint8_t batteryType = kBatteryTypeWired;
    XInputVibration vibration;
    int vibrationCount = 0;
};

std::array<User, kXInputUserCount>& Users() {
    static std::array<User, kXInputUserCount> users;
    return users;
}

XInputVibrationSink& VibrationSink() {
    static XInputVibrationSink sink;
    return sink;
}

// Turns an index into a record, or null from 4 upwards. The query functions answer null with
// kErrorBadArguments, while the test setters ignore it.
User* Find(uint32_t user) {
    return user < kXInputUserCount ? &Users()[user] : nullptr;
}

// Compares field by field; a control added to XInputGamepad has to be added here too, or a change
// to it alone would neither be stored nor move the packet number.
bool SameGamepad(const XInputGamepad& a, const XInputGamepad& b) {
    return a.buttons == b.buttons && a.leftTrigger == b.leftTrigger &&
           a.rightTrigger == b.rightTrigger && a.thumbLX == b.thumbLX && a.thumbLY == b.thumbLY &&
           a.thumbRX == b.thumbRX && a.thumbRY == b.thumbRY;
}

}  // namespace

uint32_t XInputGetState(uint32_t user, XInputState* state) {
    User* u = Find(user);
    if (u == nullptr || state == nullptr) return kErrorBadArguments;
    if (!u->plugged) return kErrorDeviceNotConnected;
    // Checked after the plug state, so an unplugged pad reports kErrorDeviceNotConnected whatever
    // code is set. On each failing path the caller's state is left untouched.
    if (u->readError != 0) return u->readError;
    *state = u->state;
    return kErrorSuccess;
}

uint32_t XInputSetState(uint32_t user, const XInputVibration* vibration) {
    User* u = Find(user);
    if (u == nullptr || vibration == nullptr) return kErrorBadArguments;
    if (!u->plugged) return kErrorDeviceNotConnected;
    u->vibration = *vibration;
    // Counted before the sink runs, so a sink that asks for the last vibration or the count
    // already sees this call. Refused calls neither count nor reach the sink.
    ++u->vibrationCount;
    if (VibrationSink()) VibrationSink()(user, *vibration);
    return kErrorSuccess;
}

uint32_t XInputGetCapabilities(uint32_t user, uint32_t flags, XInputCapabilities* capabilities) {
    User* u = Find(user);
    // Flags 0 and kXInputFlagGamepad pass; another bit, as in flags 2, is a bad argument even when
    // the slot is empty.
    if (u == nullptr || capabilities == nullptr || (flags & ~kXInputFlagGamepad) != 0) {
        return kErrorBadArguments;
    }
    if (!u->plugged) return kErrorDeviceNotConnected;
    *capabilities = XInputCapabilities{};
    capabilities->type = 1;
    capabilities->subType = u->subType;
    return kErrorSuccess;
}

uint32_t XInputGetBatteryInformation(uint32_t user, uint8_t deviceType,
                                     XInputBatteryInformation* information) {
    User* u = Find(user);
    if (u == nullptr || information == nullptr || deviceType != kBatteryDevTypeGamepad) {
        return kErrorBadArguments;
    }
    // Unlike the other queries, this one fills the output on failure as well: type disconnected,
    // level 0.
    if (!u->plugged) {
        *information = {kBatteryTypeDisconnected, 0};
        return kErrorDeviceNotConnected;
    }
    *information = {u->batteryType, u->batteryType == kBatteryTypeWired ? uint8_t{0} : uint8_t{3}};
    return kErrorSuccess;
}

void XInputPlug(uint32_t user) {
    // Replaces the whole record, so plugging again also drops the read error, sub-type, battery
    // type and vibration history. Set those after the plug, not before it.
    if (User* u = Find(user)) {
        *u = User{};
        u->plugged = true;
        u->state.packetNumber = 1;
    }
}

void XInputUnplug(uint32_t user) {
    // Clears just the flag; the last vibration and its count can still be read afterwards.
    if (User* u = Find(user)) u->plugged = false;
}

void XInputSetGamepad(uint32_t user, const XInputGamepad& gamepad) {
    if (User* u = Find(user)) {
        // After a plug the packet number is 1; pressing kXInputA makes it 2, and sending the same
        // controls again leaves it at 2.
        if (!SameGamepad(u->state.gamepad, gamepad)) {
            u->state.gamepad = gamepad;
            ++u->state.packetNumber;
        }
    }
}

// Overload of the vibration call, told apart by the second parameter. It compares nothing, so a
// test can repeat a packet number or move it backwards.
void XInputSetState(uint32_t user, const XInputState& state) {
    if (User* u = Find(user)) u->state = state;
}

void XInputSetVibrationSink(XInputVibrationSink sink) {
    VibrationSink() = std::move(sink);
}

void XInputSetReadError(uint32_t user, uint32_t code) {
    if (User* u = Find(user)) u->readError = code;
}

void XInputSetSubType(uint32_t user, uint8_t subType) {
    if (User* u = Find(user)) u->subType = subType;
}

void XInputSetBatteryType(uint32_t user, uint8_t batteryType) {
    if (User* u = Find(user)) u->batteryType = batteryType;
}

XInputVibration XInputLastVibration(uint32_t user) {
    const User* u = Find(user);
    return u != nullptr ? u->vibration : XInputVibration{};
}

int XInputVibrationCount(uint32_t user) {
    const User* u = Find(user);
    return u != nullptr ? u->vibrationCount : 0;
}

// The vibration sink is kept outside the records and stays installed; passing a null sink to
// XInputSetVibrationSink removes it.
void XInputReset() {
    Users().fill(User{});
}

}  // namespace Prelk::WinInput

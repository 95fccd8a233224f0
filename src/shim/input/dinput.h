// DirectInput 8 stand-in: the interface object, device objects with their data formats,
// cooperative levels, objects, properties, effects, acquisition, polling and state. Devices are
// described, plugged, unplugged and fed by tests; every device object and effect keeps what its
// caller set so that tests can inspect it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace Prelk::WinInput {

using WindowHandle = void*;

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    std::array<uint8_t, 8> data4{};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// Identifiers the stand-in hands out; their values are its own.
constexpr Guid kIidDirectInput8W{
    0x8B0A0001, 0x5052, 0x4C4B, {'D', 'I', 'N', 'P', 'U', 'T', '8', 'W'}};
constexpr Guid kGuidSysMouse{0x8B0A0002, 0x5052, 0x4C4B, {'S', 'Y', 'S', 'M', 'O', 'U', 'S', 'E'}};
constexpr Guid kGuidSysKeyboard{
    0x8B0A0003, 0x5052, 0x4C4B, {'S', 'Y', 'S', 'K', 'E', 'Y', 'B', 'D'}};
constexpr Guid kGuidXAxis{0x8B0A0010, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', '_', 'X'}};
constexpr Guid kGuidYAxis{0x8B0A0011, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', '_', 'Y'}};
constexpr Guid kGuidZAxis{0x8B0A0012, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', '_', 'Z'}};
constexpr Guid kGuidRxAxis{0x8B0A0013, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', 'R', 'X'}};
constexpr Guid kGuidRyAxis{0x8B0A0014, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', 'R', 'Y'}};
constexpr Guid kGuidRzAxis{0x8B0A0015, 0x5052, 0x4C4B, {'A', 'X', 'I', 'S', '_', '_', 'R', 'Z'}};
constexpr Guid kGuidSlider{0x8B0A0016, 0x5052, 0x4C4B, {'S', 'L', 'I', 'D', 'E', 'R', '_', '_'}};
constexpr Guid kGuidButton{0x8B0A0017, 0x5052, 0x4C4B, {'B', 'U', 'T', 'T', 'O', 'N', '_', '_'}};
constexpr Guid kGuidPov{0x8B0A0018, 0x5052, 0x4C4B, {'P', 'O', 'V', '_', '_', '_', '_', '_'}};
constexpr Guid kGuidConstantForce{
    0x8B0A0020, 0x5052, 0x4C4B, {'C', 'O', 'N', 'S', 'T', 'F', 'R', 'C'}};

// Results.
constexpr int32_t kDiOk = 0;
constexpr int32_t kDiErrGeneric = static_cast<int32_t>(0x80004005);
constexpr int32_t kDiErrInvalidParam = static_cast<int32_t>(0x80070057);
constexpr int32_t kDiErrNotAcquired = static_cast<int32_t>(0x8007000C);
constexpr int32_t kDiErrInputLost = static_cast<int32_t>(0x8007001E);
constexpr int32_t kDiErrDeviceNotReg = static_cast<int32_t>(0x80040154);
constexpr int32_t kDiErrUnsupported = static_cast<int32_t>(0x80004001);

constexpr uint32_t kDirectInputVersion = 0x0800;

// Device classes of EnumDevices, and its flag for attached devices only.
constexpr uint32_t kDi8DevClassAll = 0;
constexpr uint32_t kDi8DevClassPointer = 2;
constexpr uint32_t kDi8DevClassKeyboard = 3;
constexpr uint32_t kDi8DevClassGameCtrl = 4;
constexpr uint32_t kDiEdflAttachedOnly = 0x1;

// Enumeration callback answers.
constexpr int kDiEnumStop = 0;
constexpr int kDiEnumContinue = 1;

// Object type bits (DiDeviceObjectInstance::type and the EnumObjects filter); the object's
// instance number sits in bits 8-23.
constexpr uint32_t kDidftRelAxis = 0x1;
constexpr uint32_t kDidftAbsAxis = 0x2;
constexpr uint32_t kDidftAxis = 0x3;
constexpr uint32_t kDidftPushButton = 0x4;
constexpr uint32_t kDidftPov = 0x10;
constexpr uint32_t DidftMakeInstance(uint32_t n) {
    return (n & 0xFFFF) << 8;
}
constexpr uint32_t DidftGetInstance(uint32_t type) {
    return (type >> 8) & 0xFFFF;
}

// Cooperative levels.
constexpr uint32_t kDisclExclusive = 0x1;
constexpr uint32_t kDisclNonExclusive = 0x2;
constexpr uint32_t kDisclForeground = 0x4;
constexpr uint32_t kDisclBackground = 0x8;

// Properties and how they name their object.
constexpr uint32_t kDipropRange = 4;
constexpr uint32_t kDiphDevice = 0;
constexpr uint32_t kDiphByOffset = 1;
constexpr uint32_t kDiphById = 2;

// Effects.
constexpr uint32_t kDiEftConstantForce = 0x1;
constexpr uint32_t kDieffObjectOffsets = 0x2;
constexpr uint32_t kDieffCartesian = 0x10;
constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kDiebNoTrigger = 0xFFFFFFFF;
constexpr uint32_t kDiepDirection = 0x40;
constexpr uint32_t kDiepTypeSpecificParams = 0x100;
constexpr uint32_t kDiepStart = 0x20000000;

// Offsets of the X and Y axes within DiJoyState, the axes an effect names.
constexpr uint32_t kDijofsX = 0;
constexpr uint32_t kDijofsY = 4;

struct DiDeviceInstance {
    uint32_t size = 0;
    Guid guidInstance;
    Guid guidProduct;
    uint32_t devType = 0;
    char16_t instanceName[260] = {};
    char16_t productName[260] = {};
    Guid guidFFDriver;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
};

struct DiDeviceObjectInstance {
    uint32_t size = 0;
    Guid guidType;
    uint32_t offset = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    char16_t name[260] = {};
};

struct DiEffectInfo {
    uint32_t size = 0;
    Guid guid;
    uint32_t effType = 0;
    uint32_t staticParams = 0;
    uint32_t dynamicParams = 0;
    char16_t name[260] = {};
};

struct DiDevCaps {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t devType = 0;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t povs = 0;
    uint32_t ffSamplePeriod = 0;
    uint32_t ffMinTimeResolution = 0;
    uint32_t firmwareRevision = 0;
    uint32_t hardwareRevision = 0;
    uint32_t ffDriverVersion = 0;
};
static_assert(sizeof(DiDevCaps) == 44);

struct DiPropHeader {
    uint32_t size = 0;
    uint32_t headerSize = 0;
    uint32_t obj = 0;
    uint32_t how = 0;
};

struct DiPropRange {
    DiPropHeader header;
    int32_t min = 0;
    int32_t max = 0;
};

// State of a game controller (data format kDataFormatJoystick).
struct DiJoyState {
    int32_t x = 0, y = 0, z = 0;
    int32_t rx = 0, ry = 0, rz = 0;
    int32_t slider[2] = {};
    uint32_t pov[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    uint8_t buttons[32] = {};
};
static_assert(sizeof(DiJoyState) == 80);

// State of a pointer device (data format kDataFormatMouse2): motion since the last read.
struct DiMouseState2 {
    int32_t x = 0, y = 0, z = 0;
    uint8_t buttons[8] = {};
};
static_assert(sizeof(DiMouseState2) == 20);

struct DiDataFormat {
    uint32_t stateSize;
};
extern const DiDataFormat kDataFormatJoystick;
extern const DiDataFormat kDataFormatMouse2;
extern const DiDataFormat kDataFormatKeyboard;

struct DiConstantForce {
    int32_t magnitude = 0;
};

struct DiEffect {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t duration = 0;
    uint32_t samplePeriod = 0;
    uint32_t gain = 0;
    uint32_t triggerButton = 0;
    uint32_t triggerRepeatInterval = 0;
    uint32_t axes = 0;
    uint32_t* axisIdentifiers = nullptr;
    int32_t* direction = nullptr;
    void* envelope = nullptr;
    uint32_t typeSpecificParamsSize = 0;
    void* typeSpecificParams = nullptr;
    uint32_t startDelay = 0;
};

using DiEnumDevicesCallback = int (*)(const DiDeviceInstance* instance, void* context);
using DiEnumObjectsCallback = int (*)(const DiDeviceObjectInstance* object, void* context);
using DiEnumEffectsCallback = int (*)(const DiEffectInfo* effect, void* context);

class IDirectInputEffect {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t SetParameters(const DiEffect* effect, uint32_t flags) = 0;
    virtual int32_t Start(uint32_t iterations, uint32_t flags) = 0;
    virtual int32_t Stop() = 0;

protected:
    virtual ~IDirectInputEffect() = default;
};

class IDirectInputDevice8W {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t GetCapabilities(DiDevCaps* caps) = 0;
    virtual int32_t EnumObjects(DiEnumObjectsCallback callback, void* context, uint32_t flags) = 0;
    virtual int32_t SetProperty(uint32_t property, const DiPropHeader* header) = 0;
    virtual int32_t Acquire() = 0;
    virtual int32_t Unacquire() = 0;
    virtual int32_t GetDeviceState(uint32_t size, void* data) = 0;
    virtual int32_t SetDataFormat(const DiDataFormat* format) = 0;
    virtual int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
    virtual int32_t GetDeviceInfo(DiDeviceInstance* instance) = 0;
    virtual int32_t CreateEffect(const Guid& guid, const DiEffect* effect, IDirectInputEffect** out,
                                 void* outer) = 0;
    virtual int32_t EnumEffects(DiEnumEffectsCallback callback, void* context,
                                uint32_t effectType) = 0;
    virtual int32_t Poll() = 0;

protected:
    virtual ~IDirectInputDevice8W() = default;
};

class IDirectInput8W {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual int32_t CreateDevice(const Guid& instance, IDirectInputDevice8W** out, void* outer) = 0;
    virtual int32_t EnumDevices(uint32_t deviceClass, DiEnumDevicesCallback callback, void* context,
                                uint32_t flags) = 0;

protected:
    virtual ~IDirectInput8W() = default;
};

int32_t DirectInput8Create(void* instance, uint32_t version, const Guid& iid, void** out,
                           void* outer);

// A real device behind a game controller feels the constant force the game sets on it through
// this sink (null: none): called after SetParameters stored the effect's direction and
// magnitude, on the caller's thread.
using DiForceSink = std::function<void(const Guid& instance, int32_t magnitude,
                                       const std::array<int32_t, 2>& direction)>;
void DiSetForceSink(DiForceSink sink);

// ---- Test control ------------------------------------------------------------------------

// A device the stand-in knows. The system mouse (kGuidSysMouse) always exists and is never
// listed by EnumDevices; every other device is listed in the order it was added.
struct DiFakeDevice {
    uint32_t deviceClass = kDi8DevClassGameCtrl;
    Guid instance;
    Guid product;
    std::u16string name;
    // X, Y, Z, Rx, Ry, Rz.
    std::array<bool, 6> axes{};
    bool pov = false;
    bool slider = false;
    uint32_t buttons = 0;
    bool constantForce = false;
};

// What a device's objects were told, for inspection.
struct DiDeviceRecord {
    bool known = false;
    bool attached = false;
    const DiDataFormat* format = nullptr;
    uint32_t cooperativeFlags = 0;
    WindowHandle cooperativeWindow = nullptr;
    bool acquired = false;
    // Range set per axis (X .. Rz), {0, 0} when never set.
    std::array<std::array<int32_t, 2>, 6> ranges{};
    int effectsCreated = 0;
    // The constant-force effect: creation record and its last SetParameters.
    DiEffect effectAtCreation;
    int32_t effectMagnitude = 0;
    std::array<int32_t, 2> effectDirection{};
    uint32_t effectLastFlags = 0;
    int effectSetCount = 0;
};

void DiAddDevice(const DiFakeDevice& device);
// Unplugged devices stay known: objects made for them fail to acquire and read.
void DiSetAttached(const Guid& instance, bool attached);
void DiSetJoyState(const Guid& instance, const DiJoyState& state);
// Adds motion (relative) and sets the buttons of a pointer device.
void DiSetMouseState(const Guid& instance, const DiMouseState2& state);
// Reads of the device fail while set.
void DiSetReadFails(const Guid& instance, bool fails);
void DiSetCreateDeviceFails(const Guid& instance, bool fails);
// DirectInput8Create fails while set.
void DiSetCreateFails(bool fails);
DiDeviceRecord DiInspect(const Guid& instance);
// Interface, device and effect objects not yet released.
int DiLiveObjectCount();
// Forgets every device (the system mouse comes back idle) and every failure setting. Objects
// still held by callers stay valid but find no device.
void DiReset();

}  // namespace Prelk::WinInput

// DirectInput 8 stand-in: device records shared by the device objects made for them.
#include "shim/input/dinput.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Prelk::WinInput {

// Plays DirectInput in memory: a process-wide World holds one shared DeviceEntry per device, found
// by its instance GUID. The test functions at the end write the entries; the interface objects
// read them and log in the entry's record what callers asked for. A caller creates the DirectInput
// object, creates a device, sets its data format, acquires it and then reads its state, and each
// step is refused when the one before is missing. The chosen format and the acquisition belong to
// each Device object, while state and record are shared by all objects of one entry.
const DiDataFormat kDataFormatJoystick{sizeof(DiJoyState)};
const DiDataFormat kDataFormatMouse2{sizeof(DiMouseState2)};
const DiDataFormat kDataFormatKeyboard{256};

// GetDeviceInfo compares the caller's `size` field with this sizeof, so a change of layout or
// padding would make it refuse callers that pass 1100.
static_assert(sizeof(DiDeviceInstance) == 1100);

namespace {

DiForceSink& ForceSink() {
    static DiForceSink sink;
    return sink;
}

// Owned jointly by the world's list and by each Device and Effect made for it, so it outlives its
// removal from the list while such an object exists.
struct DeviceEntry {
    DiFakeDevice desc;
    // Left out of EnumDevices, but CreateDevice still finds it by GUID.
    bool hidden = false;
    bool readFails = false;
    bool createFails = false;
    DiJoyState joy;
    DiMouseState2 mouse;
    DiDeviceRecord record;
};

struct World {
    std::vector<std::shared_ptr<DeviceEntry>> devices;
    bool createFails = false;
    // Objects not yet released: DirectInput, Device and Effect objects together.
    int live = 0;
};

// Built without touching TheWorld(), because it runs while that function's static is still being
// initialised and a call back into it would be undefined behaviour.
std::shared_ptr<DeviceEntry> MakeSystemMouse() {
    auto entry = std::make_shared<DeviceEntry>();
    entry->desc.deviceClass = kDi8DevClassPointer;
    entry->desc.instance = kGuidSysMouse;
    entry->desc.product = kGuidSysMouse;
    entry->desc.name = u"Mouse";
    entry->desc.buttons = 8;
    entry->hidden = true;
    entry->record.known = true;
    entry->record.attached = true;
    return entry;
}

World& TheWorld() {
    static World world = [] {
        World w;
        w.devices.push_back(MakeSystemMouse());
        return w;
    }();
    return world;
}

// Null for an unknown GUID; the test setters then do nothing.
std::shared_ptr<DeviceEntry> FindEntry(const Guid& instance) {
    for (auto& entry : TheWorld().devices) {
        if (entry->desc.instance == instance) return entry;
    }
    return nullptr;
}

uint32_t DevTypeOf(uint32_t deviceClass) {
    switch (deviceClass) {
        case kDi8DevClassPointer:
            return 0x12;
        case kDi8DevClassKeyboard:
            return 0x13;
        default:
            return 0x15;
    }
}

void CopyName(char16_t (&out)[260], const std::u16string& name) {
    // Longer names are cut to 259 units, which leaves room for the terminator.
    const size_t n = std::min<size_t>(name.size(), 259);
    std::copy_n(name.data(), n, out);
    out[n] = 0;
}

// In the order of DiFakeDevice::axes, so the same index picks the flag, the GUID and the recorded
// range.
const Guid* const kAxisGuids[6] = {&kGuidXAxis,  &kGuidYAxis,  &kGuidZAxis,
                                   &kGuidRxAxis, &kGuidRyAxis, &kGuidRzAxis};

// Objects of a device in the order EnumObjects reports them: present axes, the slider, the hat,
// then the buttons. Axis objects carry their axis index (0-5, 6 for the slider) in `axis`.
struct ObjectDesc {
    DiDeviceObjectInstance instance;
    int axis = -1;
};

// Offsets follow the fixed axis index, while instance numbers count only the axes present. With
// just X (0) and Rz (5), Rz gets offset 20 but instance 1, and a slider after them gets instance
// 2. The offsets are those of the fields in the joystick state: axes from 0, sliders at 24, hats
// at 32, buttons from 48.
std::vector<ObjectDesc> ObjectsOf(const DiFakeDevice& d) {
    std::vector<ObjectDesc> out;
    uint32_t axisInstance = 0;
    for (int a = 0; a < 6; ++a) {
        if (!d.axes[a]) continue;
        ObjectDesc o;
        o.instance.size = sizeof(DiDeviceObjectInstance);
        o.instance.guidType = *kAxisGuids[a];
        o.instance.offset = static_cast<uint32_t>(a) * 4;
        o.instance.type = kDidftAbsAxis | DidftMakeInstance(axisInstance++);
        o.axis = a;
        out.push_back(o);
    }
    if (d.slider) {
        ObjectDesc o;
        o.instance.size = sizeof(DiDeviceObjectInstance);
        o.instance.guidType = kGuidSlider;
        o.instance.offset = 24;
        o.instance.type = kDidftAbsAxis | DidftMakeInstance(axisInstance++);
        o.axis = 6;
        out.push_back(o);
    }
    if (d.pov) {
        ObjectDesc o;
        o.instance.size = sizeof(DiDeviceObjectInstance);
        o.instance.guidType = kGuidPov;
        o.instance.offset = 32;
        o.instance.type = kDidftPov | DidftMakeInstance(0);
        out.push_back(o);
    }
    // The joystick state has 32 button bytes, offsets 48 to 79, so further buttons get no object.
    for (uint32_t b = 0; b < d.buttons && b < 32; ++b) {
        ObjectDesc o;
        o.instance.size = sizeof(DiDeviceObjectInstance);
        o.instance.guidType = kGuidButton;
        o.instance.offset = 48 + b;
        o.instance.type = kDidftPushButton | DidftMakeInstance(b);
        out.push_back(o);
    }
    return out;
}

// The reference counting every stand-in object shares; each live object is counted in the
// world so that tests can catch leaks.
template <typename Interface>
class Counted : public Interface {
public:
    Counted() { ++TheWorld().live; }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        // Kept in a local because refs_ is gone once the object has deleted itself.
        const uint32_t left = --refs_;
        if (left == 0) {
            --TheWorld().live;
            delete this;
        }
        return left;
    }

private:
    // A new object starts with the one reference its creator hands to the caller, who must release
    // it.
    uint32_t refs_ = 1;
};

// Has no parameters of its own: it writes them to the device's record, so two effects of one
// device overwrite each other's direction and magnitude.
class Effect final : public Counted<IDirectInputEffect> {
public:
    explicit Effect(std::shared_ptr<DeviceEntry> entry) : entry_(std::move(entry)) {}
    int32_t SetParameters(const DiEffect* effect, uint32_t flags) override {
        if (effect == nullptr || effect->size != sizeof(DiEffect)) return kDiErrInvalidParam;
        DiDeviceRecord& r = entry_->record;
        // Only the parts named in the flags are looked at; the others keep their recorded values.
        if ((flags & kDiepDirection) != 0) {
            if (effect->direction == nullptr || effect->axes > 2) return kDiErrInvalidParam;
            // Cleared first, so that an effect with one axis leaves no old value in the second
            // place.
            r.effectDirection = {};
            for (uint32_t i = 0; i < effect->axes; ++i) r.effectDirection[i] = effect->direction[i];
        }
        if ((flags & kDiepTypeSpecificParams) != 0) {
            if (effect->typeSpecificParams == nullptr ||
                effect->typeSpecificParamsSize != sizeof(DiConstantForce)) {
                return kDiErrInvalidParam;
            }
            r.effectMagnitude =
                static_cast<const DiConstantForce*>(effect->typeSpecificParams)->magnitude;
        }
        r.effectLastFlags = flags;
        ++r.effectSetCount;
        // Told on each successful call with the recorded values, changed or not: after a direction
        // was set, a call with only a new magnitude passes that direction again.
        if (ForceSink()) ForceSink()(entry_->desc.instance, r.effectMagnitude, r.effectDirection);
        return kDiOk;
    }
    // Starting and stopping are accepted without touching the record or the sink.
    int32_t Start(uint32_t, uint32_t) override { return kDiOk; }
    int32_t Stop() override { return kDiOk; }

private:
    std::shared_ptr<DeviceEntry> entry_;
};

class Device final : public Counted<IDirectInputDevice8W> {
public:
    explicit Device(std::shared_ptr<DeviceEntry> entry) : entry_(std::move(entry)) {}
    int32_t GetCapabilities(DiDevCaps* caps) override {
        // The caller must fill in `size` before the call; it is checked before the struct is
        // overwritten.
        if (caps == nullptr || caps->size != sizeof(DiDevCaps)) return kDiErrInvalidParam;
        const DiFakeDevice& d = entry_->desc;
        *caps = DiDevCaps{};
        caps->size = sizeof(DiDevCaps);
        caps->flags = 0x1 | (d.constantForce ? 0x100u : 0u);
        caps->devType = DevTypeOf(d.deviceClass);
        // The slider counts as an axis: X, Y and a slider report 3.
        caps->axes = static_cast<uint32_t>(std::count(d.axes.begin(), d.axes.end(), true)) +
                     (d.slider ? 1u : 0u);
        caps->buttons = d.buttons;
        caps->povs = d.pov ? 1u : 0u;
        return kDiOk;
    }
    int32_t EnumObjects(DiEnumObjectsCallback callback, void* context, uint32_t flags) override {
        if (callback == nullptr) return kDiErrInvalidParam;
        for (const ObjectDesc& o : ObjectsOf(entry_->desc)) {
            // The low byte holds the kind of object, the bits above it the instance number.
            const uint32_t kind = o.instance.type & 0xFF;
            const bool wanted =
                flags == 0 || ((kind & kDidftAxis) != 0 && (flags & kDidftAxis) != 0) ||
                ((kind & kDidftPushButton) != 0 && (flags & kDidftPushButton) != 0) ||
                ((kind & kDidftPov) != 0 && (flags & kDidftPov) != 0);
            if (!wanted) continue;
            // Stopping early is the callback's right and still returns kDiOk.
            if (callback(&o.instance, context) == kDiEnumStop) break;
        }
        return kDiOk;
    }
    int32_t SetProperty(uint32_t property, const DiPropHeader* header) override {
        // The size must be that of the whole DiPropRange, since the cast below reads the limits
        // that lie behind the header.
        if (header == nullptr || property != kDipropRange || header->size != sizeof(DiPropRange) ||
            header->headerSize != sizeof(DiPropHeader)) {
            return kDiErrInvalidParam;
        }
        const auto* range = reinterpret_cast<const DiPropRange*>(header);
        if (range->min >= range->max) return kDiErrInvalidParam;
        bool found = false;
        for (const ObjectDesc& o : ObjectsOf(entry_->desc)) {
            // Skips buttons and the hat (-1) and the slider (6), so a range aimed at one of these
            // matches nothing and is refused.
            if (o.axis < 0 || o.axis > 5) continue;
            // The whole device takes the range on every axis, an id must equal the full type word,
            // and an offset picks one axis: 4 is the Y axis.
            const bool match = header->how == kDiphDevice ||
                               (header->how == kDiphById && header->obj == o.instance.type) ||
                               (header->how == kDiphByOffset && header->obj == o.instance.offset);
            if (!match) continue;
            // The range is only recorded. Joystick states are handed out as the test set them, not
            // scaled to it.
            entry_->record.ranges[o.axis] = {range->min, range->max};
            found = true;
        }
        return found ? kDiOk : kDiErrInvalidParam;
    }
    int32_t Acquire() override {
        if (!entry_->record.attached) {
            SetAcquired(false);
            return kDiErrInputLost;
        }
        // Without a format there is no known state size, so SetDataFormat has to come first.
        if (format_ == nullptr) return kDiErrInvalidParam;
        SetAcquired(true);
        return kDiOk;
    }
    int32_t Unacquire() override {
        SetAcquired(false);
        return kDiOk;
    }
    int32_t GetDeviceState(uint32_t size, void* data) override {
        // The size must match the format exactly, because the copies below write that many bytes
        // into the caller's buffer.
        if (data == nullptr || format_ == nullptr || size != format_->stateSize) {
            return kDiErrInvalidParam;
        }
        // A read while detached also drops the acquisition, so once the device is back the caller
        // must call Acquire before it can read again.
        if (!entry_->record.attached) {
            SetAcquired(false);
            return kDiErrInputLost;
        }
        if (!acquired_) return kDiErrNotAcquired;
        // A forced read failure leaves the device acquired; reads work again as soon as the test
        // clears it.
        if (entry_->readFails) return kDiErrGeneric;
        // Formats are told apart by address, not content: a copy of the joystick format would end
        // in the last branch and read as zeros.
        if (format_ == &kDataFormatJoystick) {
            std::memcpy(data, &entry_->joy, sizeof(DiJoyState));
        } else if (format_ == &kDataFormatMouse2) {
            std::memcpy(data, &entry_->mouse, sizeof(DiMouseState2));
            // Motion is relative: what was read is consumed.
            entry_->mouse.x = entry_->mouse.y = entry_->mouse.z = 0;
        } else {
            // The keyboard has no state here and reads as no key pressed.
            std::memset(data, 0, size);
        }
        return kDiOk;
    }
    int32_t SetDataFormat(const DiDataFormat* format) override {
        if (format == nullptr) return kDiErrInvalidParam;
        // The format is fixed while acquired; Unacquire must come first.
        if (acquired_) return kDiErrGeneric;
        // Only the pointer is kept, so the format must outlive the device object and its record.
        format_ = format;
        entry_->record.format = format;
        return kDiOk;
    }
    int32_t SetCooperativeLevel(WindowHandle window, uint32_t flags) override {
        // Comparing the two tests with != is an exclusive or: exactly one of each pair must be
        // given, and both or neither is refused.
        const bool oneMode =
            ((flags & kDisclExclusive) != 0) != ((flags & kDisclNonExclusive) != 0);
        const bool oneScope =
            ((flags & kDisclForeground) != 0) != ((flags & kDisclBackground) != 0);
        if (!oneMode || !oneScope || window == nullptr) return kDiErrInvalidParam;
        entry_->record.cooperativeFlags = flags;
        entry_->record.cooperativeWindow = window;
        return kDiOk;
    }
    int32_t GetDeviceInfo(DiDeviceInstance* instance) override {
        if (instance == nullptr || instance->size != sizeof(DiDeviceInstance)) {
            return kDiErrInvalidParam;
        }
        FillInstance(*entry_, instance);
        return kDiOk;
    }
    int32_t CreateEffect(const Guid& guid, const DiEffect* effect, IDirectInputEffect** out,
                         void*) override {
        if (out == nullptr) return kDiErrInvalidParam;
        *out = nullptr;
        if (!(guid == kGuidConstantForce) || !entry_->desc.constantForce) return kDiErrUnsupported;
        if (effect != nullptr) {
            if (effect->size != sizeof(DiEffect)) return kDiErrInvalidParam;
            DiDeviceRecord& r = entry_->record;
            // The copy outlives this call but the caller's arrays may not, so its pointers are
            // cleared and only the magnitude is taken from behind them.
            r.effectAtCreation = *effect;
            r.effectAtCreation.axisIdentifiers = nullptr;
            r.effectAtCreation.direction = nullptr;
            r.effectAtCreation.typeSpecificParams = nullptr;
            if (effect->typeSpecificParams != nullptr &&
                effect->typeSpecificParamsSize == sizeof(DiConstantForce)) {
                r.effectMagnitude =
                    static_cast<const DiConstantForce*>(effect->typeSpecificParams)->magnitude;
            }
        }
        ++entry_->record.effectsCreated;
        *out = new Effect(entry_);
        return kDiOk;
    }
    int32_t EnumEffects(DiEnumEffectsCallback callback, void* context,
                        uint32_t effectType) override {
        if (callback == nullptr) return kDiErrInvalidParam;
        // A type of 0 asks for all effects; otherwise only the low byte is compared, so extra flag
        // bits above it do not matter.
        if (entry_->desc.constantForce &&
            (effectType == 0 || (effectType & 0xFF) == kDiEftConstantForce)) {
            DiEffectInfo info;
            info.size = sizeof(DiEffectInfo);
            info.guid = kGuidConstantForce;
            info.effType = kDiEftConstantForce;
            CopyName(info.name, u"Constant Force");
            // The answer is ignored because there is no second effect to stop before.
            callback(&info, context);
        }
        return kDiOk;
    }
    int32_t Poll() override {
        if (!entry_->record.attached) return kDiErrInputLost;
        return acquired_ ? kDiOk : kDiErrNotAcquired;
    }

    // Static so that EnumDevices can describe a device without creating an object, which would
    // change the live count.
    static void FillInstance(const DeviceEntry& entry, DiDeviceInstance* out) {
        *out = DiDeviceInstance{};
        out->size = sizeof(DiDeviceInstance);
        out->guidInstance = entry.desc.instance;
        out->guidProduct = entry.desc.product;
        out->devType = DevTypeOf(entry.desc.deviceClass);
        CopyName(out->instanceName, entry.desc.name);
        CopyName(out->productName, entry.desc.name);
        if (entry.desc.constantForce) out->guidFFDriver = kGuidConstantForce;
    }

private:
    // Keeps two flags in step: acquired_ decides what this object may read, the record's copy is
    // what DiInspect shows. With several objects on one entry, the record holds the latest change.
    void SetAcquired(bool on) {
        acquired_ = on;
        entry_->record.acquired = on;
    }

    std::shared_ptr<DeviceEntry> entry_;
    // Null until SetDataFormat; Acquire and GetDeviceState refuse until then.
    const DiDataFormat* format_ = nullptr;
    bool acquired_ = false;
};

class DirectInput final : public Counted<IDirectInput8W> {
public:
    int32_t CreateDevice(const Guid& instance, IDirectInputDevice8W** out, void*) override {
        if (out == nullptr) return kDiErrInvalidParam;
        *out = nullptr;
        auto entry = FindEntry(instance);
        // Unknown and detached devices give the same error, and both come before the forced
        // creation failure.
        if (entry == nullptr || !entry->record.attached) return kDiErrDeviceNotReg;
        if (entry->createFails) return kDiErrGeneric;
        *out = new Device(entry);
        return kDiOk;
    }
    int32_t EnumDevices(uint32_t deviceClass, DiEnumDevicesCallback callback, void* context,
                        uint32_t flags) override {
        if (callback == nullptr) return kDiErrInvalidParam;
        // A snapshot: the callback may create devices.
        const auto devices = TheWorld().devices;
        for (const auto& entry : devices) {
            if (entry->hidden) continue;
            if (deviceClass != kDi8DevClassAll && entry->desc.deviceClass != deviceClass) continue;
            if ((flags & kDiEdflAttachedOnly) != 0 && !entry->record.attached) continue;
            DiDeviceInstance instance;
            Device::FillInstance(*entry, &instance);
            // The instance is a local, so the callback must copy what it wants to keep.
            if (callback(&instance, context) == kDiEnumStop) break;
        }
        return kDiOk;
    }

private:
};

}  // namespace

int32_t DirectInput8Create(void*, uint32_t version, const Guid& iid, void** out, void*) {
    if (out == nullptr) return kDiErrInvalidParam;
    *out = nullptr;
    if (version != kDirectInputVersion || !(iid == kIidDirectInput8W)) return kDiErrInvalidParam;
    // The forced failure comes after the argument checks, so a wrong version or interface id still
    // gives kDiErrInvalidParam.
    if (TheWorld().createFails) return kDiErrGeneric;
    *out = static_cast<IDirectInput8W*>(new DirectInput());
    return kDiOk;
}

// An empty function turns the reports off, as SetParameters tests the sink before calling it.
void DiSetForceSink(DiForceSink sink) {
    ForceSink() = std::move(sink);
}

// Adding a GUID again changes the device in place and attaches it: objects made earlier see the
// new description, while input state, failure switches and the rest of the record stay.
void DiAddDevice(const DiFakeDevice& device) {
    auto entry = FindEntry(device.instance);
    if (entry == nullptr) {
        entry = std::make_shared<DeviceEntry>();
        TheWorld().devices.push_back(entry);
    }
    entry->desc = device;
    entry->record.known = true;
    entry->record.attached = true;
}

void DiSetAttached(const Guid& instance, bool attached) {
    if (auto entry = FindEntry(instance)) {
        entry->record.attached = attached;
        // Attaching again does not restore the acquisition in the record.
        if (!attached) entry->record.acquired = false;
    }
}

void DiSetJoyState(const Guid& instance, const DiJoyState& state) {
    if (auto entry = FindEntry(instance)) entry->joy = state;
}

void DiSetMouseState(const Guid& instance, const DiMouseState2& state) {
    if (auto entry = FindEntry(instance)) {
        // Motion adds up until a read takes it, while buttons are replaced: x of 5 and then 3
        // before one read gives 8.
        entry->mouse.x += state.x;
        entry->mouse.y += state.y;
        entry->mouse.z += state.z;
        std::memcpy(entry->mouse.buttons, state.buttons, sizeof(state.buttons));
    }
}

void DiSetReadFails(const Guid& instance, bool fails) {
    if (auto entry = FindEntry(instance)) entry->readFails = fails;
}

void DiSetCreateDeviceFails(const Guid& instance, bool fails) {
    if (auto entry = FindEntry(instance)) entry->createFails = fails;
}

void DiSetCreateFails(bool fails) {
    TheWorld().createFails = fails;
}

DiDeviceRecord DiInspect(const Guid& instance) {
    auto entry = FindEntry(instance);
    // A copy, so later calls do not change it; an unknown GUID gives a default record.
    return entry != nullptr ? entry->record : DiDeviceRecord{};
}

int DiLiveObjectCount() {
    return TheWorld().live;
}

// Clears the devices and the creation failure, and starts with a fresh system mouse. The live
// count and the force sink stay: objects not yet released still lower the count later, and they
// keep using their old entries, which no test function can reach any more.
void DiReset() {
    World& w = TheWorld();
    w.devices.clear();
    w.devices.push_back(MakeSystemMouse());
    w.createFails = false;
}

}  // namespace Prelk::WinInput

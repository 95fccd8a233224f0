// The service registry: one static object with the current and default service of each slot.
#include "platform/service_registry.h"

#include "platform/error_codes.h"
#include "platform/timer.h"

namespace Prelk::Afx {

namespace {

// The null service of a slot: every operation does nothing and answers neutrally.
class NullService final : public IService {};

// A slot's factory: 0 with a service, or 0 without one to keep the default; -3 without an out
// pointer. No factory of this program produces a service.
int32_t NoServiceFactory(int32_t /*parameter*/, IService** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    return 0;
}

struct Registry {
    IService* current[kServiceSlotCount] = {};
    IService* defaults[kServiceSlotCount] = {};
    NullService nullServices[kServiceSlotCount - 1];
    uint32_t flags = 0;
    int64_t stamp = GetPerformanceCounter();
    void* window = nullptr;

    Registry() {
        for (int32_t slot = 1; slot < kServiceSlotCount; ++slot) {
            defaults[slot] = &nullServices[slot - 1];
            current[slot] = defaults[slot];
        }
    }

    void Restore(int32_t slot) {
        if (current[slot] != defaults[slot]) {
            if (current[slot] != nullptr) {
                current[slot]->Finalize();
                delete current[slot];
            }
            current[slot] = defaults[slot];
        }
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

constexpr int32_t kFactorySlot = 5;

}  // namespace

IService* GetService(int32_t slot) {
    if (slot < 1 || slot >= kServiceSlotCount) return nullptr;
    return TheRegistry().current[slot];
}

int32_t InitializeServices(uint32_t flags) {
    Registry& r = TheRegistry();
    r.flags = flags;
    r.stamp = GetPerformanceCounter();
    r.Restore(kFactorySlot);
    if ((flags & kServicesDoNotCreate) != 0) return 0;
    IService* produced = nullptr;
    int32_t result = NoServiceFactory(0, &produced);
    if (result != 0 || produced == nullptr) return result;
    r.current[kFactorySlot] = produced;
    result = produced->Initialize();
    if (result != 0) {
        delete produced;
        r.current[kFactorySlot] = r.defaults[kFactorySlot];
    }
    return result;
}

int32_t UpdateServices() {
    Registry& r = TheRegistry();
    int64_t now = GetPerformanceCounter();
    float seconds = TicksToSeconds(now - r.stamp);
    r.stamp = now;
    int32_t first = 0;
    for (int32_t slot = 1; slot <= 5; ++slot) {
        int32_t result = r.current[slot]->Update(seconds);
        if (first == 0) first = result;
    }
    return first;
}

void ReleaseServices() {
    Registry& r = TheRegistry();
    for (int32_t slot = 0; slot < kServiceSlotCount; ++slot) r.Restore(slot);
}

void SetServiceWindow(void* window) {
    TheRegistry().window = window;
}
void* GetServiceWindow() {
    return TheRegistry().window;
}

int32_t ServicesWindowMessage(void*, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

}  // namespace Prelk::Afx

// The platform's registry of replaceable services: slots 1-7 each hold a service object,
// a null service by default. A factory per slot may produce a real service that replaces the
// default; in this program no factory produces one, so every slot keeps its null service and
// the registry's hooks do nothing and answer neutrally.
#pragma once

#include <cstdint>

namespace Prelk::Afx {

class IService {
public:
    virtual ~IService() = default;
    virtual int32_t Initialize() { return 0; }
    virtual void Finalize() {}
    virtual int32_t Update(float /*seconds*/) { return 0; }
    // Nonzero swallows the message.
    virtual int32_t OnWindowMessage(void* /*window*/, uint32_t /*message*/, uintptr_t /*wParam*/,
                                    intptr_t /*lParam*/) {
        return 0;
    }
    int32_t GetState() const { return state_; }

protected:
    int32_t state_ = 0;
};

constexpr int32_t kServiceSlotCount = 8;  // slot 0 has no default

// Flags of InitializeServices.
constexpr uint32_t kServicesDoNotCreate = 0x1;

// The current service of slot 1..7 (null for other slots).
IService* GetService(int32_t slot);
// Stores the flags, restarts the clock, puts slot 5 back to its default and, unless told not
// to, lets slot 5's factory produce a service. Returns the factory's or Initialize's result.
int32_t InitializeServices(uint32_t flags);
// Updates slots 1-5 in order with the seconds since the last call; the first nonzero result.
int32_t UpdateServices();
// Finalises and deletes every service that is not a slot's default; harmless when repeated.
void ReleaseServices();
void SetServiceWindow(void* window);
void* GetServiceWindow();
int32_t ServicesWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace Prelk::Afx

/*
 * Takes the registry through one whole life, from lookup and initialising through updates and a
 * window message to release, and checks by pointer that slots 1 to 7 keep the same objects
 * throughout. The registry is a single static object, so the window set here would outlast the
 * test if it were not cleared at the end.
 */
#include "platform/service_registry.h"

#include <gtest/gtest.h>

namespace Prelk::Afx {
namespace {

TEST(ServiceRegistryTest, EverySlotKeepsItsNullServiceThroughARun) {
    IService* defaults[kServiceSlotCount] = {};
    for (int32_t slot = 1; slot < kServiceSlotCount; ++slot) {
        defaults[slot] = GetService(slot);
        ASSERT_NE(defaults[slot], nullptr) << slot;
        EXPECT_EQ(defaults[slot]->GetState(), 0);
    }
    EXPECT_EQ(GetService(0), nullptr);
    // One past the last slot, which is 7.
    EXPECT_EQ(GetService(8), nullptr);

    EXPECT_EQ(InitializeServices(0), 0);
    EXPECT_EQ(InitializeServices(kServicesDoNotCreate), 0);
    int window = 0;
    SetServiceWindow(&window);
    EXPECT_EQ(GetServiceWindow(), &window);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(UpdateServices(), 0);
    EXPECT_EQ(ServicesWindowMessage(&window, 0x10, 0, 0), 0);
    for (int32_t slot = 1; slot < kServiceSlotCount; ++slot) {
        EXPECT_EQ(GetService(slot), defaults[slot]) << slot;
        EXPECT_EQ(GetService(slot)->OnWindowMessage(&window, 1, 2, 3), 0);
    }

    ReleaseServices();
    ReleaseServices();  // defaults are never deleted
    for (int32_t slot = 1; slot < kServiceSlotCount; ++slot) {
        EXPECT_EQ(GetService(slot), defaults[slot]) << slot;
    }
    SetServiceWindow(nullptr);
}

}  // namespace
}  // namespace Prelk::Afx

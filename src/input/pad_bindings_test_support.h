// Test fixture: a binding record of the pad system's shape, for the key-configuration and
// binding-editing tests.
#pragma once

#include <cstdint>

namespace Prelk::Testing {

struct TestBinding {
    uint32_t key = 0;
    uint32_t mask = 0;
};

struct TestBindings {
    TestBinding menuKeys[18];
    TestBinding battleKeys[20];
    uint32_t battleButtons[32] = {};
    uint32_t menuButtons[32] = {};
};

}  // namespace Prelk::Testing

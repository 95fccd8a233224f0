// The platform services' system status word: events such as a user signing out are raised here
// by the platform side and taken by the root scene once per frame. Main thread only.
#pragma once

#include <cstdint>

namespace Prelk::CsSys {

// The user signed out.
inline constexpr uint32_t kStatusSignedOut = 0x800;

void SetSystemStatus(uint32_t mask);
// Nonzero when any bit of the mask is raised.
uint32_t TestSystemStatus(uint32_t mask);
void ClearSystemStatus(uint32_t mask);

}  // namespace Prelk::CsSys

// Start, per-frame drive and end of the online services in their fixed order, and the Steam
// callback pump that runs once a tenth of a second of frame time has gathered.
#pragma once

#include <cstdint>

namespace Prelk::OnlineServices {

constexpr float kCallbackInterval = 0.1f;

void Initialize();
// Updates the services, then pumps Steam when the gathered frame time reaches the interval.
void Update();
// The session system's late update, then the communication system's, whose result it returns.
int32_t LateUpdate();
void Finalize();
float GetGatheredTime();
void ResetGatheredTime();

}  // namespace Prelk::OnlineServices

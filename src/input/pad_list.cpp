// One player's pad over the pad system.
#include "input/pad_list.h"

#include "input/pad_system.h"

namespace Prelk::Pad {

// A pad built without a system looks up the process-wide one on each call and keeps no pointer to
// it.
ISystem* PadImpl::Sys() const {
    return system_ != nullptr ? system_ : System::GetInstance();
}

bool PadImpl::Allowed() const {
    // A negative start frame skips this test. With 3, counts 0 to 2 block and 3 passes; the count
    // moves only through CountFrame, so a pad whose owner never calls it stays at 0.
    if (startFrame_ >= 0 && frameCount_ < startFrame_) return false;
    // Equal layers pass: layer 2 reads at system layer 2 but not at 1.
    return layer_ <= Sys()->GetInputLayer();
}

int PadImpl::CheckDevice() {
    return Sys()->CheckDevice(player_);
}
uint32_t PadImpl::GetHold() {
    return Allowed() ? Sys()->GetHold(player_) : 0;
}
uint32_t PadImpl::GetTrigger() {
    return Allowed() ? Sys()->GetTrigger(player_) : 0;
}
uint32_t PadImpl::GetRelease() {
    return Allowed() ? Sys()->GetRelease(player_) : 0;
}
uint32_t PadImpl::GetRepeat() {
    return Allowed() ? Sys()->GetRepeat(player_) : 0;
}
uint32_t PadImpl::GetRawHold() {
    return Allowed() ? Sys()->GetRawHold(player_) : 0;
}
int PadImpl::GetRightStick() {
    return Allowed() ? Sys()->GetRightStick(player_) : 0;
}
void PadImpl::SetVibration(const uint32_t* values) {
    Sys()->SetVibration(player_, values);
}
void PadImpl::StopVibration() {
    Sys()->StopVibration(player_);
}

}  // namespace Prelk::Pad

// Per-group batch costs for the job manager's hand-off.
#include "battle/base/job_batch_costs.h"

namespace Prelk::Game::Battle {

JobBatchCosts::Slot* JobBatchCosts::Find(int32_t group, bool add) {
    for (Slot& slot : slots_)
        if (slot.used && slot.group == group) return &slot;
    if (!add) return nullptr;
    for (Slot& slot : slots_) {
        if (!slot.used) {
            slot = Slot{};
            slot.used = true;
            slot.group = group;
            return &slot;
        }
    }
    return nullptr;
}

const JobBatchCosts::Slot* JobBatchCosts::Find(int32_t group) const {
    for (const Slot& slot : slots_)
        if (slot.used && slot.group == group) return &slot;
    return nullptr;
}

bool JobBatchCosts::ShouldHandOff(int32_t group) {
    if (threshold_ == 0) return true;
    if (threshold_ < 0) return false;
    Slot* slot = Find(group, true);
    if (slot == nullptr) return true;
    const uint32_t batch = slot->batches++;
    if (!slot->measured) return false;
    if (slot->cost < threshold_) return false;
    return batch % kProbeInterval != 0;
}

void JobBatchCosts::Record(int32_t group, int64_t nanoseconds) {
    Slot* slot = Find(group, true);
    if (slot == nullptr) return;
    if (nanoseconds < 0) nanoseconds = 0;
    if (!slot->measured) {
        slot->cost = nanoseconds;
        slot->measured = true;
        return;
    }
    // An eighth of each new measurement: one slow frame (a page fault, a preempted caller) does
    // not send a cheap group to the workers for long.
    slot->cost += (nanoseconds - slot->cost) / 8;
}

int64_t JobBatchCosts::GetCost(int32_t group) const {
    const Slot* slot = Find(group);
    return slot != nullptr && slot->measured ? slot->cost : -1;
}

void JobBatchCosts::Clear() {
    for (Slot& slot : slots_) slot = Slot{};
}

}  // namespace Prelk::Game::Battle

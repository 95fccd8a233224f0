// Per-group batch costs for the job manager's hand-off.
#include "battle/base/job_batch_costs.h"

#include <cstdint>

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

JobBatchPlan JobBatchCosts::Plan(int32_t group) {
    if (threshold_ == 0) return JobBatchPlan::kHandOff;
    if (threshold_ < 0) return JobBatchPlan::kAlone;
    Slot* slot = Find(group, true);
    if (slot == nullptr) return JobBatchPlan::kHandOff;
    const uint32_t batch = slot->batches++;
    if (slot->samples < kSettleSamples) return JobBatchPlan::kAloneTimed;
    const bool probe = batch % kProbeInterval == 0;
    const JobBatchPlan alone =
        probe || batch % kSampleInterval == 0 ? JobBatchPlan::kAloneTimed : JobBatchPlan::kAlone;
    if (slot->cost < threshold_) return alone;
    // Costly enough: the workers take it while their hand-off is not measured slower.
    const bool handOffPays = slot->handOffSamples == 0 || slot->handOffCost < slot->cost;
    if (handOffPays) return probe ? JobBatchPlan::kAloneTimed : JobBatchPlan::kHandOff;
    const bool handOffProbe = batch % (kProbeInterval << slot->probeBackOff) == 0;
    return handOffProbe ? JobBatchPlan::kHandOff : alone;
}

void JobBatchCosts::Smooth(int64_t* cost, uint32_t* samples, int64_t nanoseconds) {
    if (nanoseconds < 0) nanoseconds = 0;
    if (*samples < UINT32_MAX) ++*samples;
    if (*samples == 1) {
        *cost = nanoseconds;
        return;
    }
    // The cost wanted is the warm one. A faster batch takes the cost halfway down to it; a
    // slower one (a page fault, a preempted caller, caches another thread left cold) moves it
    // up by an eighth, counted at most twice the cost so far, so a lasting rise still comes
    // through in a few batches.
    if (nanoseconds < *cost) {
        *cost -= (*cost - nanoseconds) / 2;
        return;
    }
    const int64_t counted = *cost > 0 && nanoseconds > 2 * *cost ? 2 * *cost : nanoseconds;
    *cost += (counted - *cost) / 8;
}

void JobBatchCosts::RecordAlone(int32_t group, int64_t nanoseconds) {
    if (Slot* slot = Find(group, true)) Smooth(&slot->cost, &slot->samples, nanoseconds);
}

void JobBatchCosts::RecordHandOff(int32_t group, int64_t nanoseconds) {
    Slot* slot = Find(group, true);
    if (slot == nullptr) return;
    Smooth(&slot->handOffCost, &slot->handOffSamples, nanoseconds);
    if (slot->samples == 0 || slot->handOffCost < slot->cost)
        slot->probeBackOff = 0;
    else if (slot->probeBackOff < kMaxProbeBackOff)
        ++slot->probeBackOff;
}

int64_t JobBatchCosts::GetCost(int32_t group) const {
    const Slot* slot = Find(group);
    return slot != nullptr && slot->samples > 0 ? slot->cost : -1;
}

int64_t JobBatchCosts::GetHandOffCost(int32_t group) const {
    const Slot* slot = Find(group);
    return slot != nullptr && slot->handOffSamples > 0 ? slot->handOffCost : -1;
}

void JobBatchCosts::Clear() {
    for (Slot& slot : slots_) slot = Slot{};
}

}  // namespace Prelk::Game::Battle

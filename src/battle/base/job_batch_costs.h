// What a batch of jobs costs, per group, so that the job manager hands a batch to its workers
// only when the work moved is worth the wake-up. A sleeping worker takes tens of microseconds
// to arrive and pulls the fighters' data into a cold cache; a batch of two five-microsecond jobs
// finishes sooner on the caller alone. The cost is measured when the caller runs a batch alone,
// smoothed, and measured again now and then while the batch is handed off, so a group whose
// work shrinks comes back to the caller.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

class JobBatchCosts {
public:
    static constexpr int32_t kSlots = 16;
    // A handed-off group is run alone again once in this many batches to refresh its cost.
    static constexpr uint32_t kProbeInterval = 64;

    // Batches that cost at least this much of the caller's time go to the workers; 0 hands every
    // batch of more than one job off, a negative value none.
    void SetThreshold(int64_t nanoseconds) { threshold_ = nanoseconds; }
    int64_t GetThreshold() const { return threshold_; }

    // Whether the group's next batch goes to the workers. A group not yet measured, a probe
    // turn and a cheap group run on the caller alone and are measured; with more groups than
    // slots the rest simply hand off.
    bool ShouldHandOff(int32_t group);
    // The time the caller took for a batch it ran alone.
    void Record(int32_t group, int64_t nanoseconds);
    // The smoothed cost of the group, or -1 when not measured.
    int64_t GetCost(int32_t group) const;
    void Clear();

private:
    struct Slot {
        int32_t group = 0;
        bool used = false;
        bool measured = false;
        uint32_t batches = 0;
        int64_t cost = 0;
    };
    Slot* Find(int32_t group, bool add);
    const Slot* Find(int32_t group) const;

    Slot slots_[kSlots];
    int64_t threshold_ = 0;
};

}  // namespace Prelk::Game::Battle

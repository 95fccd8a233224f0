// What a batch of jobs costs, per group, so that the job manager hands a batch to its workers
// only when the work moved is worth the wake-up. A sleeping worker takes tens of microseconds
// to arrive and pulls the fighters' data into a cold cache; a batch of two five-microsecond jobs
// finishes sooner on the caller alone. Two costs are kept per group: the caller's time for the
// batch alone, and the time a handed-off batch took from its publication to its last job. A
// group goes to the workers when it is costly enough and the hand-off measurably finishes
// sooner than the caller alone; each side is measured again now and then, so a group whose
// work shrinks, or a machine whose wake-ups grow slow, comes back to the caller.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {

// How the next batch of a group runs.
enum class JobBatchPlan : uint8_t {
    kAlone,       // on the caller, untimed
    kAloneTimed,  // on the caller, its time recorded with RecordAlone
    kHandOff,     // on the workers with the caller, its time recorded with RecordHandOff
};

class JobBatchCosts {
public:
    static constexpr int32_t kSlots = 16;
    // Once in this many batches a group runs the way it does not prefer, to refresh that cost.
    static constexpr uint32_t kProbeInterval = 64;
    // Each hand-off probe that loses doubles the wait for the next one, up to this many
    // doublings: on a machine where wake-ups are slow the probes cost next to nothing.
    static constexpr uint32_t kMaxProbeBackOff = 6;
    // A group runs on the caller, timed, for this many batches before its cost decides: the
    // first batches find cold caches and first-use work.
    static constexpr uint32_t kSettleSamples = 4;
    // A group kept on the caller is timed once in this many batches: two clock reads per batch
    // are a measurable share of a cheap one.
    static constexpr uint32_t kSampleInterval = 8;

    // Batches that cost at least this much of the caller's time go to the workers; 0 hands every
    // batch of more than one job off, a negative value none.
    void SetThreshold(int64_t nanoseconds) { threshold_ = nanoseconds; }
    int64_t GetThreshold() const { return threshold_; }

    // How the group's next batch runs. A group not yet measured runs on the caller, timed,
    // until kSettleSamples batches have given its cost. A cheap group stays on the caller. A
    // costly one is handed off until the hand-off is measured no faster than the caller alone;
    // a probe turn runs it the other way. With more groups than slots the rest simply hand off.
    JobBatchPlan Plan(int32_t group);
    // The time the caller took for a batch it ran alone.
    void RecordAlone(int32_t group, int64_t nanoseconds);
    // The time from a handed-off batch's publication to the end of its last job.
    void RecordHandOff(int32_t group, int64_t nanoseconds);
    // The smoothed cost of the group on the caller alone, or -1 when not measured.
    int64_t GetCost(int32_t group) const;
    // The smoothed time of the group's handed-off batches, or -1 when not measured.
    int64_t GetHandOffCost(int32_t group) const;
    void Clear();

private:
    struct Slot {
        int32_t group = 0;
        bool used = false;
        uint32_t samples = 0;  // batches timed alone
        uint32_t handOffSamples = 0;
        uint32_t batches = 0;
        uint32_t probeBackOff = 0;  // doublings of kProbeInterval before the next hand-off probe
        int64_t cost = 0;
        int64_t handOffCost = 0;
    };
    // Folds a measurement into a smoothed cost and counts it; the first one is taken as it is.
    static void Smooth(int64_t* cost, uint32_t* samples, int64_t nanoseconds);
    Slot* Find(int32_t group, bool add);
    const Slot* Find(int32_t group) const;

    Slot slots_[kSlots];
    int64_t threshold_ = 0;
};

}  // namespace Prelk::Game::Battle

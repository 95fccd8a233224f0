// The object manager's update jobs: 64 props with look-at, blink, swing, billboards, held
// children and reactions give the same state with the updates run here, on two workers, or
// with a job pool too small for every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/base/job_manager.h"
#include "battle/base/system_link.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_signals.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Stage {
namespace {

struct Fnv {
    uint64_t value = 1469598103934665603ull;
    void Word(uint64_t w) {
        for (int i = 0; i < 8; ++i) value = (value ^ ((w >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
};

// A crowd of 64 props, every fourth held by the one before it.
void FillCrowd(ObjectManager& manager) {
    Object* previous = nullptr;
    for (int i = 0; i < 64; ++i) {
        Object* o = manager.CreateObject();
        Testing::BuildProp(*o);
        o->GetRandom().SetSeed(1000u + static_cast<uint32_t>(i));
        const float at[4] = {static_cast<float>(i % 8) * 1.5f - 6.0f, 0.0f,
                             -10.0f - static_cast<float>(i / 8), 1.0f};
        o->SetPosition(at);
        o->AddFlags(kObjectLookAt | kObjectBlink | kObjectMerge | kObjectBillboard);
        int8_t counts[12] = {2, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1};
        o->SetReaction(counts);
        Reaction* r = o->GetReaction();
        r->GetRandom().SetSeed(5000u + static_cast<uint32_t>(i));
        r->GetParam(kReactionIdle)->SetEntry(0, 1.0f, Testing::kMotionIdle);
        r->GetParam(kReactionIdle)->SetEntry(1, 1.0f, Testing::kMotionCombo);
        r->GetParam(kReactionBlow)->SetEntry(0, 1.0f, Testing::kMotionBlow);
        r->GetParam(kReactionDamage)->SetEntry(0, 1.0f, Testing::kMotionDamage);
        o->SetMotion(Testing::kMotionIdle, false);
        if (i % 4 == 3 && previous != nullptr) o->Hold(previous, previous->GetModel()->FindBone("TOP"));
        previous = o;
    }
}

// 120 frames of the crowd with signals now and then; the hash of every frame's state.
uint64_t RunCrowd(JobManager* jobs) {
    // The props draw their seeds from the battle's generator, seeded per battle.
    if (ISystem* system = ISystem::GetInstance())
        if (Eva::EmRandom* random = system->GetRandom()) random->SetSeed(42);
    ObjectManager manager;
    FillCrowd(manager);
    SignalPool signals;
    ObjectFrame& frame = manager.GetFrame();
    frame.signals = &signals;
    frame.hasCamera = true;
    frame.cameraEye = {0.0f, 3.0f, 12.0f, 1.0f};
    frame.cameraTarget = {0.0f, 1.0f, 0.0f, 1.0f};
    frame.lookTargetCount = 2;
    Fnv hash;
    for (int32_t f = 0; f < 120; ++f) {
        frame.frameCount = f;
        frame.lookTargets[0] = {-1.0f + 0.02f * static_cast<float>(f), 1.2f, 0.0f, 1.0f};
        frame.lookTargets[1] = {1.0f, 1.2f, 0.0f, 1.0f};
        signals.Clear();
        if (f % 17 == 5) signals.Emit(kSignalDamage, 0, nullptr);
        if (f % 29 == 7) {
            Signal* s = signals.Add();
            s->kind = kSignalBlow;
            s->position[0] = -3.0f;
            s->position[2] = -11.0f;
        }
        manager.QueueUpdateJobs(jobs);
        if (jobs != nullptr && jobs->IsStarted()) jobs->Execute();
        manager.VisitStateWords(hash);
    }
    return hash.value;
}

TEST(StageObjectJobsTest, WorkersAndTheCallingThreadAgree) {
    const uint64_t here = RunCrowd(nullptr);
    JobManager two;
    ASSERT_EQ(two.Start(2, -1, 0), 1);
    two.SetHandOffThreshold(0);
    EXPECT_EQ(RunCrowd(&two), here);
    two.Stop();
    // Five records for sixteen runs: the runs without one update on the calling thread.
    JobManager few;
    ASSERT_EQ(few.Start(2, 5, 0), 1);
    few.SetHandOffThreshold(0);
    EXPECT_EQ(RunCrowd(&few), here);
    few.Stop();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

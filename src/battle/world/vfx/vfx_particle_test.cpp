// The particle container over the engine's effect manager: the pool of 256 and its handles, the
// one-per-emitter rule, stopping, orientation, and snapshots with the instances' states.
#include "battle/world/vfx/vfx_particle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_orientation.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "render/assets/em_effect_instance.h"
#include "render/assets/em_effect_manager.h"
#include "platform/afx_system.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

constexpr uint32_t kSpark = 0x01000000;

// Effect records built by the table writer, read in place.
class Records {
public:
    explicit Records(const std::vector<EffectRecord>& records) {
        BvsSource source;
        BvsRowSource row;
        row.resourceId = kSpark;
        for (const EffectRecord& r : records) row.records.push_back({r, {}, {}});
        source.rows.push_back(row);
        bytes_ = WriteBvs(source);
    }
    const EffectRecord* Get(int32_t i) const {
        const auto* file = reinterpret_cast<const BVS_HEADER*>(bytes_.data());
        return GetRecord(GetEffectTable(file), i);
    }

private:
    std::string bytes_;
};

EffectRecord Record(uint32_t flags, int8_t attach = kAttachWorld, uint8_t end = 2,
                    uint8_t orientation = 0) {
    EffectRecord r{};
    r.Flags = flags;
    r.AttachKind = attach;
    r.EndKind = end;
    r.OrientationMode = orientation;
    r.LightAnimation = -1;
    return r;
}

// An owner whose attachment points carry a quarter turn about x.
class Owner final : public Action::Actor {
public:
    Owner() {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrix[r][c] = 0.0f;
        matrix[0][0] = 1.0f;
        matrix[1][2] = 1.0f;
        matrix[2][1] = -1.0f;
        matrix[3][0] = 5.0f;
        matrix[3][3] = 1.0f;
    }
    int32_t GetActorType() const override { return kActorTypeFighter; }
    int32_t GetPlayerIndex() const override { return 0; }
    const float* GetPartMatrix(int32_t) const override { return &matrix[0][0]; }
    const float* GetPartPosition(int32_t) const override { return matrix[3]; }
    float matrix[4][4];
};

class VfxParticleTest : public ::testing::Test {
protected:
    // A battle whose clock runs: the particles take their speed from it.
    void SetUp() override {
        battle_.emplace(Chara::Testing::FighterScriptWith(""),
                        Chara::Testing::FighterScriptWith(""));
        ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({256, 1024, 2048}, nullptr), 1);
        block_ = Testing::SparkBlock();
        ASSERT_FALSE(block_.empty());
        Testing::UseSparkElement(&container_, &element_, kSpark, block_);
        container_.Init(0);
    }
    void TearDown() override {
        container_.Shutdown();
        Eva::EmEffectManager::GetInstance()->Shutdown();
    }
    int32_t Emit(const EffectRecord* record, const SpawnRequest& request = {}) {
        return container_.Emit(kSpark, request, record, &camera_);
    }

    std::optional<Battle::Testing::WorldBattle> battle_;
    std::string block_;
    ParticleElement element_;
    ParticleContainer container_;
    Eva::EmCamera camera_;
};

// 256 particles fill the pool with handles 0x1000000 + n; the 257th is refused until one goes,
// and the next takes the freed slot's index.
TEST_F(VfxParticleTest, ThePoolFillsAndReusesAFreedSlot) {
    const Records records({Record(0)});
    for (int32_t n = 0; n < 256; ++n) ASSERT_EQ(Emit(records.Get(0)), 0x1000000 + n);
    EXPECT_EQ(container_.GetActiveCount(), 256u);
    EXPECT_EQ(Emit(records.Get(0)), -1);
    container_.KillByHandle(0x1000000 + 77, 0);
    EXPECT_EQ(container_.GetActiveCount(), 255u);
    EXPECT_EQ(Emit(records.Get(0)), 0x1000000 + 77);
}

// Handles of another kind, beyond the pool or of a free slot name nothing.
TEST_F(VfxParticleTest, HandlesOfAnotherKindOrSlotNameNothing) {
    const Records records({Record(0)});
    const int32_t handle = Emit(records.Get(0));
    ASSERT_EQ(handle, 0x1000000);
    EXPECT_NE(container_.Get(handle), nullptr);
    for (int32_t other : {0x2000000, 0x0000000, 0x1000000 + 256, 0x1000001, -1})
        EXPECT_EQ(container_.Get(other), nullptr) << std::hex << other;
    container_.KillByHandle(0x2000000, 0);  // ignored
    EXPECT_EQ(container_.GetActiveCount(), 1u);
    // A null record or camera, or an attached record without owner, starts nothing.
    EXPECT_EQ(container_.Emit(kSpark, {}, nullptr, &camera_), -1);
    EXPECT_EQ(container_.Emit(kSpark, {}, records.Get(0), nullptr), -1);
    const Records attached({Record(0, kAttachOwner)});
    EXPECT_EQ(Emit(attached.Get(0)), -1);
    EXPECT_EQ(container_.Emit(0x01000100, {}, records.Get(0), &camera_), -1);
}

// A record of one instance per emitter replaces the running one of the same id, owner player
// and attachment; other attachments stay.
TEST_F(VfxParticleTest, AUniqueEmitterReplacesItsPredecessor) {
    const Records records({Record(kEffectUniqueEmitter)});
    SpawnRequest request;
    request.attachment = 3;
    EXPECT_EQ(Emit(records.Get(0), request), 0x1000000);
    EXPECT_EQ(Emit(records.Get(0), request), 0x1000001);
    EXPECT_EQ(container_.GetActiveCount(), 1u);
    EXPECT_EQ(container_.Get(0x1000000), nullptr);
    request.attachment = 4;
    Emit(records.Get(0), request);
    EXPECT_EQ(container_.GetActiveCount(), 2u);
}

// A stopped particle keeps running until its instance has let its sparks die out; the emitter
// no longer emits.
TEST_F(VfxParticleTest, AStoppingParticleRunsOutThenGoes) {
    const Records records({Record(0)});
    const int32_t handle = Emit(records.Get(0));
    for (int32_t f = 0; f < 4; ++f) container_.UpdateAll(&camera_);
    auto* particle = static_cast<Particle*>(container_.Get(handle));
    ASSERT_NE(particle, nullptr);
    EXPECT_GT(particle->GetInstance()->CountParticles(), 0u);
    particle->Stop();
    EXPECT_NE(particle->TestFlags(kEffectStopping), 0u);
    int32_t frames = 0;
    while (container_.Get(handle) != nullptr && frames < 200) {
        container_.UpdateAll(&camera_);
        ++frames;
    }
    EXPECT_EQ(container_.Get(handle), nullptr);
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 200);
}

// While the battle's clock stands (a hit-stop) a particle is neither advanced nor given its
// events, and stays drawable; it goes on when the clock runs again.
TEST_F(VfxParticleTest, AStoppedClockHoldsAParticle) {
    const Records records({Record(0)});
    const int32_t handle = Emit(records.Get(0));
    for (int32_t f = 0; f < 3; ++f) container_.UpdateAll(&camera_);
    auto* particle = static_cast<Particle*>(container_.Get(handle));
    ASSERT_NE(particle, nullptr);
    const int32_t elapsed = particle->GetElapsed();
    const uint32_t sparks = particle->GetInstance()->CountParticles();
    EXPECT_GT(elapsed, 0);
    battle_->GetSystem()->BeginTimeStop(false);
    for (int32_t f = 0; f < 5; ++f) container_.UpdateAll(&camera_);
    EXPECT_EQ(particle->GetElapsed(), elapsed);
    EXPECT_EQ(particle->GetInstance()->CountParticles(), sparks);
    EXPECT_FALSE(particle->IsFirstFrame());
    EXPECT_NE(particle->IsVisible(), 0);
    battle_->GetSystem()->EndTimeStop();
    container_.UpdateAll(&camera_);
    EXPECT_GT(particle->GetElapsed(), elapsed);
}

// An instance counts real seconds: its step is the particle's speed without the battle's base
// time factor, and a step lasts one application frame (1/60 s when the frame time is too short
// to read).
TEST_F(VfxParticleTest, TheInstanceRunsOnTheFrameTimeWithoutTheBaseFactor) {
    struct Case {
        const char* name;
        float base;
        float frameSeconds;
        float secondsPerFrame;
    };
    const Case cases[] = {
        {"normal speed, no frame time", 1.0f, 0.0f, 1.0f / 60.0f},
        {"twice the base step", 2.0f, 0.0f, 1.0f / 60.0f},
        {"a 30-frame second", 1.0f, 1.0f / 30.0f, 1.0f / 30.0f},
        {"half the base step at 120 frames", 0.5f, 1.0f / 120.0f, 1.0f / 120.0f},
    };
    const Records records({Record(0)});
    Afx::Timer* timer = Afx::System::GetInstance()->GetAppTimer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        battle_->GetSystem()->SetFrameStep(FloatToFixed(c.base));
        timer->SetTimes(1.0f, c.frameSeconds);
        const int32_t handle = Emit(records.Get(0));
        for (int32_t f = 0; f < 3; ++f) container_.UpdateAll(&camera_);
        auto* particle = static_cast<Particle*>(container_.Get(handle));
        ASSERT_NE(particle, nullptr);
        const float speed = FixedToFloat(particle->GetSpeed());
        EXPECT_FLOAT_EQ(speed, c.base) << "the battle runs at its base step";
        EXPECT_FLOAT_EQ(particle->GetInstance()->GetFrameStep(), 1.0f);
        EXPECT_FLOAT_EQ(particle->GetInstance()->GetSecondsPerStep(), c.secondsPerFrame);
        container_.KillByHandle(handle, 0);
    }
    timer->SetTimes(0.0f, 0.0f);
    battle_->GetSystem()->SetFrameStep(kFixedOne);
}

// ClearTransient keeps persistent and owner-independent particles and puts the cursor at 0.
TEST_F(VfxParticleTest, ClearTransientKeepsPersistentParticles) {
    const Records records({Record(0), Record(kEffectPersistent), Record(kEffectOwnerIndependent)});
    Emit(records.Get(0));
    Emit(records.Get(1));
    Emit(records.Get(2));
    container_.ClearTransient();
    EXPECT_EQ(container_.GetActiveCount(), 2u);
    EXPECT_EQ(container_.GetCursor(), 0u);
    EXPECT_EQ(container_.Get(0x1000000), nullptr);
}

// Mode 2 turns +y onto the direction; with an owner attachment the first update keeps the
// attachment's orientation instead, and without attachment the turn holds from the start.
TEST_F(VfxParticleTest, OrientationModeTwoFollowsTheDirectionOrTheAttachment) {
    const Records records({Record(kEffectLocalSpace, kAttachWorld, 2, 2),
                           Record(kEffectLocalSpace, kAttachOwner, 2, 2)});
    SpawnRequest request;
    request.direction[0] = 1.0f;
    request.direction[1] = 0.0f;
    Owner owner;
    request.owner = &owner;
    const int32_t world = Emit(records.Get(0), request);
    const int32_t attached = Emit(records.Get(1), request);
    const Eva::EmMatrix& m0 = container_.Get(world)->GetMatrix();
    // +y (row 1) now points along +x.
    EXPECT_NEAR(m0.m[1][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m0.m[1][1], 0.0f, 1e-5f);
    const Eva::EmMatrix& m1 = container_.Get(attached)->GetMatrix();
    EXPECT_NEAR(m1.m[1][2], 1.0f, 1e-5f);  // the owner's attachment axis
    const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
    const Eva::EmMatrix half = RotationUpTo(down);
    EXPECT_NEAR(half.m[0][0], -1.0f, 1e-5f);
    EXPECT_NEAR(half.m[1][1], -1.0f, 1e-5f);
}

// A snapshot of a full pool restores every particle into its slot with its clock and its
// instance's state; a key never saved leaves the container empty.
TEST_F(VfxParticleTest, AFullSnapshotRestoresEverySlot) {
    const Records records({Record(0)});
    for (int32_t n = 0; n < 256; ++n) ASSERT_EQ(Emit(records.Get(0)), 0x1000000 + n);
    for (int32_t f = 0; f < 3; ++f) container_.UpdateAll(&camera_);
    container_.KillByHandle(0x1000000 + 9, 0);
    std::vector<int32_t> elapsed(256, -1);
    std::vector<uint32_t> sparks(256, 0);
    for (int32_t n = 0; n < 256; ++n)
        if (auto* p = static_cast<Particle*>(container_.Get(0x1000000 + n))) {
            elapsed[n] = p->GetElapsed();
            sparks[n] = p->GetInstance()->CountParticles();
        }
    const GameMementoKey key{3, 4};
    container_.SaveSnapshot(key);
    for (int32_t f = 0; f < 5; ++f) container_.UpdateAll(&camera_);
    container_.RestoreSnapshot(key);
    EXPECT_EQ(container_.GetActiveCount(), 255u);
    for (int32_t n = 0; n < 256; ++n) {
        auto* p = static_cast<Particle*>(container_.Get(0x1000000 + n));
        if (n == 9) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(p->GetElapsed(), elapsed[n]);
        EXPECT_EQ(p->GetInstance()->CountParticles(), sparks[n]);
    }
    container_.RestoreSnapshot(GameMementoKey{9, 9});
    EXPECT_EQ(container_.GetActiveCount(), 0u);
    EXPECT_EQ(Eva::EmEffectManager::GetInstance()->GetCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx

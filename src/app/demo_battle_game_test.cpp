// The whole game over the built sample data plays the attract demo's battle with the graphics
// device's and the audio kit's call logs on: the demo suite passes; the fighters' projectiles
// fly on the effect unit and play their cues on their fighter's sheet (the held flight hum and
// the one-shot throw); the stage's looped cue plays from the battle's start, and its spectators'
// changing reactions get crowd cues from the stage's running script; the projectiles show their
// actor objects of the visual-effects unit; the battle's frames draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/system/battle_system.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/world/sound/battle_sound.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "shim/audio/audio_kit.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = 20000;

// The sample stage's cues: 12 loops from every battle start; 0 to 2 are the crowd's, played by
// the running script at the first spectator of a gallery (x -16 or 10) when its reaction changes.
constexpr int32_t kStageLoopCue = 12;
constexpr float kGalleryX[2] = {-16.0f, 10.0f};
// The sample fighters' projectiles: a held hum (cue 1030 or, circling, 1033, played as 30 or 33
// with the keep flag) and the one-shot throw (31), on the fighter's own sheet.
constexpr int32_t kHumCues[2] = {30, 33};
constexpr int32_t kThrowCue = 31;

class DemoBattleGameTest : public Testing::WholeGameTest {};

TEST_F(DemoBattleGameTest, TheDemoBattleFliesProjectilesAndPlaysTheStagesAndTheirCues) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    AudioKit::KitTest().logCalls = true;

    int32_t battleFrames = 0;
    int32_t projectileFrames = 0;
    int32_t objectFrames = 0;
    int32_t firstStageFrame = -1;
    int32_t loopSeenAt = -1;
    std::set<float> crowdAt;
    bool hum = false;
    bool humHeld = false;
    bool throwCue = false;
    int64_t battleDraws = 0;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (Testing::CurrentRootScene() != "DemoBattle") {
            Battle::Sound::ClearLog();
            return;
        }
        Battle::System* system = Battle::System::GetInstance();
        auto* stage = dynamic_cast<Battle::Stage::Unit*>(system->GetUnit(Battle::kUnitStage));
        auto* effects = dynamic_cast<Battle::Effect::Unit*>(system->GetUnit(Battle::kUnitEffect));
        if (stage == nullptr || effects == nullptr) return;
        ++battleFrames;
        for (const D3D9::CallRecord& r : records)
            battleDraws += r.call == D3D9::Call::DrawIndexedPrimitive ||
                           r.call == D3D9::Call::DrawPrimitive;
        if (effects->GetFirstActor(0) != nullptr || effects->GetFirstActor(1) != nullptr)
            ++projectileFrames;
        bool shown = false;
        for (int32_t side = 0; side < 2; ++side)
            for (const Battle::Effect::Actor* a = effects->GetFirstActor(side); a != nullptr;
                 a = a->next)
                shown = shown || a->GetObjectHandle() >= 0;
        objectFrames += shown ? 1 : 0;
        if (const Battle::Stage::Sound* sound = stage->GetStageSound()) {
            if (firstStageFrame < 0) firstStageFrame = battleFrames;
            for (int32_t v = 0; v < Battle::Stage::kStageVoices; ++v) {
                const Battle::Stage::Sound::Voice& voice = sound->GetVoice(v);
                if (voice.cue == kStageLoopCue && loopSeenAt < 0) loopSeenAt = battleFrames;
                if (voice.cue >= 0 && voice.cue <= 2)
                    for (float x : kGalleryX)
                        if (voice.position[0] == x) crowdAt.insert(x);
            }
        }
        for (const Battle::Sound::LogEntry& e : Battle::Sound::GetLog()) {
            if (e.operation != Battle::Sound::LogEntry::kPlay || (e.kind != 4 && e.kind != 5))
                continue;
            if (e.sheet == Battle::Sound::GetCommonCueSheet()) continue;
            if (e.cue == kHumCues[0] || e.cue == kHumCues[1]) {
                hum = true;
                humHeld = humHeld || (e.flags & 2) != 0;
            }
            throwCue = throwCue || e.cue == kThrowCue;
        }
        Battle::Sound::ClearLog();
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(battleFrames, 300) << "no demo battle";
    EXPECT_GT(battleDraws, 0) << "the battle's frames draw";
    EXPECT_GT(projectileFrames, 0) << "no projectile flew in the demo battle";
    EXPECT_GT(objectFrames, 0) << "no projectile showed its actor object";
    EXPECT_TRUE(hum && humHeld) << "a projectile's held hum on the fighter's sheet";
    EXPECT_TRUE(throwCue) << "a projectile's one-shot cue on the fighter's sheet";
    ASSERT_GE(firstStageFrame, 1);
    EXPECT_GE(loopSeenAt, firstStageFrame) << "the stage's looped cue";
    EXPECT_LE(loopSeenAt, firstStageFrame + 5) << "the stage's loop starts with the battle";
    EXPECT_FALSE(crowdAt.empty()) << "no crowd cue for a spectator's changing reaction";
    std::printf("demo battle: %d frames, %d with projectiles (%d showing objects), %lld draws, "
                "crowd cues at %zu galleries\n",
                battleFrames, projectileFrames, objectFrames,
                static_cast<long long>(battleDraws), crowdAt.size());
}

}  // namespace
}  // namespace Prelk

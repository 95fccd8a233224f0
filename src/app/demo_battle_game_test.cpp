// The whole game over the built sample data plays the attract demo's battle with the graphics
// device's and the audio kit's call logs on: the demo suite passes; the fighters' projectiles
// fly on the effect unit and play their cues on their fighter's sheet (the held flight hum and
// the one-shot throw), and the kit's log shows each of them set on that sheet's kit sheet and
// started; the stage's looped cue plays from the battle's start, the fighters' hits make its
// spectators react with DAMAGE, and their changing reactions get crowd cues from the stage's
// running script; the stage's ambient intro cue never plays, as the demo goes straight to its
// round without the introduction; the projectiles show their actor objects of the
// visual-effects unit, whose models draw in the recorded frame under the objects' sort key; the
// battle's frames draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/action/action_actor.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/world/effect/effect_unit.h"
#include "battle/sound/battle_sound.h"
#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_unit.h"
#include "battle/world/vfx/vfx_object.h"
#include "battle/world/vfx/vfx_particle.h"
#include "battle/world/vfx/vfx_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/audio/audio_kit.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;

// The sample stage's cues: 12 loops from every battle start; 0 to 2 are the crowd's, played by
// the running script at the first spectator of a gallery (x -16 or 10) when its reaction changes.
constexpr int32_t kStageLoopCue = 12;
// The ambient bed's intro cue, played only through the battle's introduction.
constexpr int32_t kStageIntroCue = 10;
constexpr float kGalleryX[2] = {-16.0f, 10.0f};
// The sample fighters' projectiles: a held hum (cue 1030 or, circling, 1033, played as 30 or 33
// with the keep flag) and the one-shot throw (31), on the fighter's own sheet.
constexpr int32_t kHumCues[2] = {30, 33};
constexpr int32_t kThrowCue = 31;

bool IsProjectileCue(int32_t cue) {
    return cue == kHumCues[0] || cue == kHumCues[1] || cue == kThrowCue;
}

// The key line a VFX object's model draws under: the group its record's blend kind names, its
// sub-group, order 1.
std::string ObjectDrawKey(const Battle::Vfx::Object& object) {
    const Battle::Vfx::EffectRecord* record = object.GetRecord();
    const int32_t blend = record != nullptr ? record->BlendKind : 0;
    uint32_t group = Battle::Vfx::kGroupVfx;
    if (blend == 1) group = Battle::Vfx::kGroupBgVfx;
    if (blend == 2) group = Battle::Vfx::kGroupAfterVfx;
    if (blend == 3) group = Battle::Vfx::kGroupVfxBg;
    const uint32_t subGroup = record != nullptr && record->SortSubGroup == 1 ? 2 : 0;
    return "key 0 " + std::to_string(group) + " " + std::to_string(subGroup) + " 1";
}

// Whether the decoded frame holds an indexed draw in a list under `key`.
bool DrawsUnder(const std::vector<std::string>& lines, const std::string& key) {
    bool under = false;
    for (const std::string& line : lines) {
        if (line.rfind("key ", 0) == 0) {
            under = line == key;
            continue;
        }
        if (under && line.rfind("DrawIndexedPrimitive ", 0) == 0) return true;
    }
    return false;
}

// The kit calls of one battle play: "PlayerSetCue <kit sheet> <cue>", then within a few calls
// "PlayerStart <player> <cue>". Searches from `*from` and moves it past the match; the kit
// sheet, or -1 when the play never reached the kit.
int32_t FindKitPlay(const std::vector<std::string>& kit, int32_t cue, std::size_t* from) {
    for (std::size_t i = *from; i < kit.size(); ++i) {
        int32_t sheet = -1;
        int32_t setCue = -1;
        if (std::sscanf(kit[i].c_str(), "PlayerSetCue %d %d", &sheet, &setCue) != 2 ||
            setCue != cue)
            continue;
        for (std::size_t j = i + 1; j < kit.size() && j <= i + 4; ++j) {
            int32_t player = -1;
            int32_t started = -1;
            if (std::sscanf(kit[j].c_str(), "PlayerStart %d %d", &player, &started) == 2 &&
                started == cue) {
                *from = j + 1;
                return sheet;
            }
        }
    }
    return -1;
}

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
    int32_t introFrames = 0;  // frames the ambient intro plays on the bed or a voice
    int32_t damageFrames = 0;  // frames a prop reacts with DAMAGE
    bool hum = false;
    bool humHeld = false;
    bool throwCue = false;
    int64_t battleDraws = 0;
    // Frames whose only VFX objects are shown actor objects past their first frame, and those
    // of them whose recorded frame draws every such object's model under its key.
    // A frame's result counts once the battle goes on into the next frame.
    int32_t objectDrawChecks = 0;
    int32_t objectDrawFrames = 0;
    int32_t pendingDraw = -1;
    // Projectile cues played on a fighter's sheet, those the kit's log shows set and started,
    // and per battle and fighter sheet the kit sheets they were set on.
    int32_t projectileCuePlays = 0;
    int32_t projectileCuesOnKit = 0;
    int32_t battleIndex = 0;
    bool inBattle = false;
    std::map<std::pair<int32_t, int32_t>, std::set<int32_t>> kitSheets;
    // Some pairs throw nothing in a whole battle: the draw `RunGame` pins is one whose fighters
    // throw.
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        const std::vector<std::string> kit = AudioKit::DecodeKitLog();
        AudioKit::ClearKitLog();
        if (Testing::CurrentRootScene() != "DemoBattle") {
            Battle::Sound::ClearLog();
            inBattle = false;
            pendingDraw = -1;  // the battle's last frame may be recorded by the next scene
            return;
        }
        if (!inBattle) ++battleIndex;
        inBattle = true;
        if (pendingDraw >= 0) {
            ++objectDrawChecks;
            objectDrawFrames += pendingDraw;
            pendingDraw = -1;
        }
        Battle::System* system = Battle::System::GetInstance();
        auto* stage = dynamic_cast<Battle::Stage::Unit*>(system->GetUnit(Battle::kUnitStage));
        auto* effects = dynamic_cast<Battle::Effect::Unit*>(system->GetUnit(Battle::kUnitEffect));
        if (stage == nullptr || effects == nullptr) return;
        ++battleFrames;
        for (const D3D9::CallRecord& r : records)
            battleDraws +=
                r.call == D3D9::Call::DrawIndexedPrimitive || r.call == D3D9::Call::DrawPrimitive;
        if (effects->GetFirstActor(0) != nullptr || effects->GetFirstActor(1) != nullptr)
            ++projectileFrames;
        bool shown = false;
        for (int32_t side = 0; side < 2; ++side)
            for (const Battle::Effect::Actor* a = effects->GetFirstActor(side); a != nullptr;
                 a = a->next)
                shown = shown || a->GetObjectHandle() >= 0;
        objectFrames += shown ? 1 : 0;
        auto* vfx = dynamic_cast<Battle::Vfx::Unit*>(system->GetUnit(Battle::kUnitVfx));
        Battle::Vfx::ObjectContainer* objects =
            vfx != nullptr ? vfx->GetObjectContainer() : nullptr;
        if (objects != nullptr && objects->GetActiveCount() == 0) {
            std::set<std::string> keys;
            for (int32_t side = 0; side < 2; ++side)
                for (const Battle::Effect::Actor* a = effects->GetFirstActor(side); a != nullptr;
                     a = a->next) {
                    const Battle::Vfx::Object* o = a->GetObjectHandle() >= 0
                                                       ? objects->GetObject(a->GetObjectHandle())
                                                       : nullptr;
                    if (o != nullptr && o->IsActive() && !o->IsFirstFrame() && o->IsVisible())
                        keys.insert(ObjectDrawKey(*o));
                }
            Afx::CommandArena* merged = keys.empty() ? nullptr : Testing::MergedFrame(platform);
            if (!keys.empty()) {
                bool drawn = merged != nullptr;
                if (merged != nullptr) {
                    const std::vector<std::string> lines = Eva::Testing::DecodeArena(*merged);
                    for (const std::string& key : keys) drawn = drawn && DrawsUnder(lines, key);
                }
                pendingDraw = drawn ? 1 : 0;
            }
        }
        // The fighters' sheets: their sound banks.
        std::set<int32_t> fighterSheets;
        for (int32_t side = 0; side < 2; ++side)
            if (const auto* fighter =
                    dynamic_cast<const Battle::Action::Actor*>(system->GetActor(side)))
                fighterSheets.insert(fighter->GetSoundBank());
        if (const Battle::Stage::ObjectManager* props = stage->GetObjectManager()) {
            bool damage = false;
            for (const Battle::Stage::Object* o = props->GetFirst(); o != nullptr;
                 o = props->GetNext(o))
                damage = damage || (o->GetReaction() != nullptr &&
                                    o->GetReaction()->GetKind() == Battle::Stage::kReactionDamage);
            damageFrames += damage;
        }
        if (const Battle::Stage::Sound* sound = stage->GetStageSound()) {
            if (firstStageFrame < 0) firstStageFrame = battleFrames;
            for (int32_t v = 0; v < Battle::Stage::kStageVoices; ++v) {
                const Battle::Stage::Sound::Voice& voice = sound->GetVoice(v);
                if (voice.cue == kStageLoopCue && loopSeenAt < 0) loopSeenAt = battleFrames;
                introFrames += voice.cue == kStageIntroCue;
                if (voice.cue >= 0 && voice.cue <= 2)
                    for (float x : kGalleryX)
                        if (voice.position[0] == x) crowdAt.insert(x);
            }
            using Ambient = Battle::Stage::Sound::AmbientState;
            const Ambient ambient = sound->GetAmbientState();
            introFrames += ambient == Ambient::kIntroFadeIn || ambient == Ambient::kIntroHold ||
                           ambient == Ambient::kIntroFadeOut;
        }
        std::size_t kitFrom = 0;  // the kit's calls come in the order of the battle's plays
        for (const Battle::Sound::LogEntry& e : Battle::Sound::GetLog()) {
            if (e.operation != Battle::Sound::LogEntry::kPlay || (e.kind != 4 && e.kind != 5))
                continue;
            if (e.sheet == Battle::Sound::GetCommonCueSheet()) continue;
            if (!IsProjectileCue(e.cue) || fighterSheets.count(e.sheet) == 0) continue;
            if (e.cue == kHumCues[0] || e.cue == kHumCues[1]) {
                hum = true;
                humHeld = humHeld || (e.flags & 2) != 0;
            }
            throwCue = throwCue || e.cue == kThrowCue;
            ++projectileCuePlays;
            const int32_t kitSheet = FindKitPlay(kit, e.cue, &kitFrom);
            if (kitSheet < 0) continue;
            ++projectileCuesOnKit;
            kitSheets[{battleIndex, e.sheet}].insert(kitSheet);
        }
        Battle::Sound::ClearLog();
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(battleFrames, 300) << "no demo battle";
    EXPECT_GT(battleDraws, 0) << "the battle's frames draw";
    EXPECT_GT(projectileFrames, 0) << "no projectile flew in the demo battle";
    EXPECT_GT(objectFrames, 0) << "no projectile showed its actor object";
    EXPECT_GT(objectDrawChecks, 0) << "no actor object shown alone past its first frame";
    EXPECT_EQ(objectDrawFrames, objectDrawChecks) << "the actor objects' models draw";
    EXPECT_TRUE(hum && humHeld) << "a projectile's held hum on the fighter's sheet";
    EXPECT_TRUE(throwCue) << "a projectile's one-shot cue on the fighter's sheet";
    EXPECT_GT(projectileCuesOnKit, 0);
    EXPECT_EQ(projectileCuesOnKit, projectileCuePlays) << "projectile cues the kit never started";
    std::set<std::pair<int32_t, int32_t>> usedKitSheets;  // battle, kit sheet
    for (const auto& [battleAndSheet, sheets] : kitSheets) {
        // In a battle, one fighter sheet is one kit sheet, and not the other fighter's.
        EXPECT_EQ(sheets.size(), 1u) << "fighter sheet " << battleAndSheet.second;
        for (int32_t sheet : sheets)
            EXPECT_TRUE(usedKitSheets.insert({battleAndSheet.first, sheet}).second)
                << "kit sheet " << sheet;
    }
    ASSERT_GE(firstStageFrame, 1);
    EXPECT_GE(loopSeenAt, firstStageFrame) << "the stage's looped cue";
    EXPECT_LE(loopSeenAt, firstStageFrame + 5) << "the stage's loop starts with the battle";
    EXPECT_FALSE(crowdAt.empty()) << "no crowd cue for a spectator's changing reaction";
    EXPECT_GT(damageFrames, 0) << "no spectator reacted to a hit with DAMAGE";
    EXPECT_EQ(introFrames, 0) << "the ambient intro cue " << kStageIntroCue << " played";
    std::printf(
        "demo battle: %d frames, %d with projectiles (%d showing objects, %d drawing them "
        "alone), %lld draws, %d projectile cues on the kit, crowd cues at %zu "
        "galleries, spectators reacting with DAMAGE in %d frames\n",
        battleFrames, projectileFrames, objectFrames, objectDrawFrames,
        static_cast<long long>(battleDraws), projectileCuesOnKit, crowdAt.size(), damageFrames);
}

}  // namespace
}  // namespace Prelk

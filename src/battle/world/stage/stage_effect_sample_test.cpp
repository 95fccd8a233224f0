// The sample stage's own effects, light, barriers, touch zones, spectators' bodies, sounds and
// lens flare pictures, made by its built set-up and running scripts and its texture archive:
// the looping chimney smoke held by the building, the round's burst, the spot light sweeping by
// its motion, the two barriers, the gallery zones, a body on every spectator and the river
// looping from the battle start. Skipped when the sample data is not built.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/view/light_unit.h"
#include "battle/world/stage/stage_effect.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_light_library.h"
#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_sound.h"
#include "battle/world/stage/stage_test_support.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_effect_manager.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_light_pool.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

// The archive's bytes, inflated from its #EMZ container; empty when it does not read.
std::string ReadArchive(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (packed.size() < 16 || packed.compare(0, 4, "#EMZ") != 0) return {};
    uint32_t size = 0;
    std::memcpy(&size, packed.data() + 8, 4);
    std::string out(size, '\0');
    z_stream s{};
    if (inflateInit2(&s, -15) != Z_OK) return {};
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + 16));
    s.avail_in = static_cast<uInt>(packed.size() - 16);
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = size;
    const int result = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return result == Z_STREAM_END ? out : std::string();
}

TEST(StageSampleScriptsTest, TheSampleStageMakesItsEffectsLightBarriersZonesAndSounds) {
    const std::filesystem::path data = Testing::FindSampleStageData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    const std::string pack = ReadArchive(data / "resource/battle/stage/STG_TRN.emz");
    ASSERT_FALSE(pack.empty());
    const auto* bytes = reinterpret_cast<const uint8_t*>(pack.data());
    ASSERT_GE(FindPackEntry(bytes, pack.size(), "CHIMNEY.eme"), 0);
    ASSERT_GE(FindPackEntry(bytes, pack.size(), "SND_AMB.csb"), 0);

    Prelk::Testing::ScopedSoundLayer sound;
    ASSERT_EQ(Eva::EmEffectManager::GetInstance()->Init({64, 512, 512}, nullptr), 1);
    Light::Unit::SetFrameStepForTesting(1.0f);
    std::unique_ptr<Light::Unit> lights(static_cast<Light::Unit*>(Light::Unit::Create()));
    SetLightUnitForTesting(lights.get());
    {
        Testing::StandaloneStage stage;
        stage->SetStagePack(bytes, pack.size());
        stage->GetStageSound()->Load(bytes, pack.size());
        Testing::LuaRunner lua;
        uint32_t size = 0;
        const uint8_t* obj = GetPackEntry(bytes, pack.size(), "TRN_SetupObj.lua", &size);
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(lua.Run(std::string(reinterpret_cast<const char*>(obj), size)), "");

        // The chimney smoke loops, held by the building's hall.
        EffectManager* effects = stage->GetEffectManager();
        ASSERT_EQ(effects->GetUsedCount(), 1);
        const EffectSlot& smoke = effects->GetSlot(effects->GetFirst());
        EXPECT_STREQ(smoke.name, "CHIMNEY");
        EXPECT_NE(smoke.instance, nullptr);
        EXPECT_EQ(smoke.flags, kEffectLoop);
        EXPECT_TRUE(smoke.held);
        Eva::EmMatrix hall;
        ASSERT_TRUE(effects->GetHolderMatrix(smoke, &hall));
        EXPECT_FLOAT_EQ(hall.m[3][2], 30.0f) << "the hall's bone";
        // The barriers at both ends.
        const CollisionManager& m = stage->GetCollisions();
        ASSERT_EQ(m.GetSlotLimit(kCollisionBarrier), 2);
        EXPECT_STREQ(m.GetAt(kCollisionBarrier, 0)->name, "WALL_L");
        EXPECT_FLOAT_EQ(m.GetAt(kCollisionBarrier, 1)->centre[0], 7.4f);
        // The river loops on the last voice.
        Sound* stageSound = stage->GetStageSound();
        ASSERT_NE(stageSound->GetCueInfo(12), nullptr);
        EXPECT_EQ(stageSound->GetCueInfo(12)->flags, kCueLooped);
        EXPECT_EQ(stageSound->GetCueInfo(12)->voice, 6);

        // The running script makes the gallery zones, a body on every spectator and the round's
        // burst.
        stage->UpdateForTesting();
        stage->UpdateForTesting();
        EXPECT_EQ(m.GetColiCount(), 2 + 12);
        // Each spectator's body stands on it: a box from its feet up, over the spectator's place.
        ObjectManager* objects = stage->GetObjectManager();
        ColiObject* struck = nullptr;
        int32_t bodies = 0;
        for (int32_t i = m.GetFirstColi(); i >= 0; i = m.GetColiAt(i)->next) {
            ColiObject* coli = stage->GetCollisions().GetColiAt(i);
            if (!coli->owner.held) continue;
            ++bodies;
            bool onSpectator = false;
            for (const char* side : {"L", "R"})
                for (int32_t k = 0; k < 6; ++k) {
                    const std::string name = std::string("ONLOOKER_") + side + std::to_string(k);
                    const Object* o = objects->Find(name.c_str());
                    ASSERT_NE(o, nullptr) << name;
                    if (std::fabs(coli->box.centre[0] - o->GetPosition()[0]) > 0.01f ||
                        std::fabs(coli->box.centre[2] - o->GetPosition()[2]) > 0.01f)
                        continue;
                    onSpectator = true;
                    EXPECT_NEAR(coli->box.centre[1], o->GetPosition()[1] + 0.85f, 0.01f) << name;
                    if (name == "ONLOOKER_R3") struck = coli;
                }
            EXPECT_TRUE(onSpectator) << "a body at x " << coli->box.centre[0];
        }
        EXPECT_EQ(bodies, 12);
        // A fighter reaching a spectator makes that one flinch, and no other.
        ASSERT_NE(struck, nullptr);
        QuadBox fighter[24];
        fighter[0] = struck->box;
        stage->GetCollisions().HitColiWithFighter(fighter, 0, 1u);
        ASSERT_EQ(struck->hitFlag, 1);
        stage->UpdateForTesting();
        EXPECT_EQ(objects->Find("ONLOOKER_R3")->GetReaction()->GetKind(), kReactionDamage);
        EXPECT_NE(objects->Find("ONLOOKER_R2")->GetReaction()->GetKind(), kReactionDamage);
        ASSERT_NE(m.GetActiveBox(kCollisionBarrier, 0), nullptr);
        EXPECT_FLOAT_EQ(m.GetActiveBox(kCollisionBarrier, 0)->centre[0], -7.4f);
        EXPECT_EQ(effects->GetUsedCount(), 2);
        // The spot light, sweeping the ring from its motion.
        const auto liveSpot = [&]() -> Light::Instance* {
            for (Light::InstanceImpl* l = lights->GetFirst(); l != nullptr; l = l->GetNext())
                if (l->IsAlive() && std::strcmp(l->GetName(), "SPOT") == 0) return l;
            return nullptr;
        };
        Light::Instance* spot = liveSpot();
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->GetNode()->type, 2);
        ASSERT_GE(FindPackEntry(bytes, pack.size(), "SPOT.ema"), 0);
        EXPECT_EQ(spot->GetAnimationCount(), 1);
        lights->MainTask(nullptr);
        const float swingStart = spot->GetNode()->direction.x;
        for (int i = 0; i < 120; ++i) lights->MainTask(nullptr);
        const float swingMiddle = spot->GetNode()->direction.x;
        EXPECT_LT(swingStart, -0.3f);
        EXPECT_GT(swingMiddle, swingStart + 0.3f);
        effects->KillRoundEffects();
        EXPECT_EQ(effects->GetUsedCount(), 1) << "the burst goes with the round";
        // The next round's start kills the script's lights: the script's next frame makes the
        // spot again, from the start of its sweep.
        lights->Receive(FlowMessage(kFlowNextRound));
        ASSERT_EQ(liveSpot(), nullptr);
        stage->UpdateForTesting();
        lights->MainTask(nullptr);
        spot = liveSpot();
        ASSERT_NE(spot, nullptr) << "the spot made again";
        EXPECT_EQ(spot->GetAnimationCount(), 1);
        EXPECT_LT(spot->GetNode()->direction.x, -0.3f);
        EXPECT_EQ(spot->GetNode()->colorA.y, 0.9f);

        // A battle start plays the river.
        stageSound->Shutdown();
        stageSound->RestartLooped();
        EXPECT_EQ(stageSound->GetVoice(6).cue, 12);
        EXPECT_GE(stageSound->GetAmbientSheet(), 0);
        EXPECT_EQ(stage->GetSoundCueSheet(), stageSound->GetCommonSheet());
        EXPECT_GE(stage->GetSoundCueSheet(), 0);
        EXPECT_EQ(Game::Sound::GetCueCount(stageSound->GetAmbientSheet()), 13);
        EXPECT_TRUE(Game::Sound::IsPlaying(stageSound->GetVoicePlayer(6)));
    }
    SetLightUnitForTesting(nullptr);
    lights.reset();
    Light::Unit::SetFrameStepForTesting(-1.0f);
    Eva::EmEffectManager::GetInstance()->Shutdown();
}

TEST(StageSampleScriptsTest, TheLensFlareDrawsItsGlowAndRingPictures) {
    const std::filesystem::path data = Testing::FindSampleStageData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    const std::string textures = ReadArchive(data / "resource/battle/stage/STG_TRN.tex.emz");
    ASSERT_FALSE(textures.empty());
    const auto* bytes = reinterpret_cast<const uint8_t*>(textures.data());
    uint32_t size = 0;
    const uint8_t* flares = GetPackEntry(bytes, textures.size(), "LENSFLARE.emb", &size);
    ASSERT_NE(flares, nullptr);
    // The pictures become device textures.
    Afx::Device& device = Afx::Device::GetInstance();
    ASSERT_EQ(Afx::Testing::StartStandInDevice(device, /*callLog=*/false), 0);
    int32_t error = 0;
    Eva::EmTextureList* list = Eva::EmTextureList::CreateFromEmb(flares, size, 0, &error);
    ASSERT_NE(list, nullptr) << error;
    // The glow and the ring, not the stage's cube picture.
    EXPECT_EQ(list->GetCount(), 2);
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        EXPECT_EQ(list->GetWidth(i), 16u);
        EXPECT_EQ(list->GetHeight(i), 16u);
    }
    {
        // The set-up script gives each element its own picture.
        Testing::StandaloneStage stage;
        stage->GetLensFlare()->Setup(list, 1, nullptr);
        const std::string pack = ReadArchive(data / "resource/battle/stage/STG_TRN.emz");
        const auto* packBytes = reinterpret_cast<const uint8_t*>(pack.data());
        const uint8_t* param =
            GetPackEntry(packBytes, pack.size(), "TRN_SetupParam.lua", &size);
        ASSERT_NE(param, nullptr);
        Testing::LuaRunner lua;
        ASSERT_EQ(lua.Run(std::string(reinterpret_cast<const char*>(param), size)), "");
        const LensFlare* flare = stage->GetLensFlare();
        ASSERT_EQ(flare->GetElementCount(), 2);
        EXPECT_EQ(flare->GetElements()[0].TextureIndex, 0);
        EXPECT_EQ(flare->GetElements()[1].TextureIndex, 1);
    }
    list->Destroy();
    device.Term();
    D3D9::ResetTestMachine();
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

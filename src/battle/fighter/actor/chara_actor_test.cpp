// The fighter actor in a battle: binding a mini-fighter by name, the round reset and queries,
// messages, sounds and voices, common actions, the part refresh, the gauges with damage, stun
// and combos, and the memento's save, run on and restore.
#include "battle/fighter/actor/chara_actor.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command_data.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/fighter/items/item.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/game_manager.h"
#include "battle/system/request.h"
#include "battle/sound/sound_unit.h"
#include "data/tables/fighter_table.h"
#include "engine/em_signature.h"
#include "platform/afx_device.h"
#include "render/assets/em_model_source.h"
#include "render/core/em_render_system.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Command::Testing::ReadFile;
using Command::Testing::SourcePath;

Actor* gActors[2] = {};

const Command::CommandData* gCommandData = nullptr;

class TestCharaUnit final : public IUnit, public Com::IFighterDataSource {
public:
    Com::FighterData GetFighterData(int32_t) const override { return {nullptr, gCommandData}; }
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

struct HudEntry {
    int32_t hudKind;
    int32_t kind;
    std::vector<int32_t> words;
};
std::vector<HudEntry> gHud;

class LogHud final : public Battle::IUnit {
public:
    void Receive(const Message& message) override {
        const auto* notice = dynamic_cast<const Hud::NoticeMessage*>(&message);
        const auto* cockpit = dynamic_cast<const Hud::CockpitMessage*>(&message);
        if (notice == nullptr && cockpit == nullptr) return;
        HudEntry entry;
        entry.hudKind = notice != nullptr ? Hud::kHudNotice : Hud::kHudCockpit;
        entry.kind = notice != nullptr ? notice->GetRequestKind() : cockpit->GetRequestKind();
        const int32_t count = notice != nullptr ? notice->GetWordCount() : cockpit->GetWordCount();
        for (int32_t i = 0; i < count; ++i)
            entry.words.push_back(notice != nullptr ? notice->GetWord(i) : cockpit->GetWord(i));
        gHud.push_back(entry);
    }
};

// Signals, effect stops and stage combo counts the fighters send to units 1 and 2.
struct SignalEntry {
    int32_t signal;
    const Action::Actor* source;
    int32_t parameter;
};
std::vector<SignalEntry> gSignals;
std::vector<const Action::Actor*> gEffectStops;
std::vector<int32_t> gStageCombo;

// The stage's object boxes (null for an inactive one) the fighters read without an opponent.
std::vector<std::optional<QuadBox>> gStageObjects;

class IdleUnit final : public Battle::IUnit,
                       public IEffectSignalTarget,
                       public IStageComboTarget,
                       public IStageCollisions {
public:
    void ReactToAttackBox(const BoxEntry&) override {}
    void ReactToHurtBoxes(const Actor&, const QuadBox*, int32_t, int32_t, int32_t) override {}
    int32_t GetObjectCount() const override { return static_cast<int32_t>(gStageObjects.size()); }
    const QuadBox* GetObjectBox(int32_t i) const override {
        return gStageObjects[i] ? &*gStageObjects[i] : nullptr;
    }
    bool IsGuardedObject(int32_t) const override { return false; }
    void DamageObject(int32_t, int32_t) override {}
    int32_t GetHazardCount() const override { return 0; }
    const QuadBox* GetHazardBox(int32_t) const override { return nullptr; }
    void OnHazardContact(int32_t, int32_t) override {}

    void RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) override {
        gSignals.push_back({signal, source, parameter});
    }
    void StopActorEffects(const Action::Actor* actor, int32_t kind) override {
        if (kind == -1) gEffectStops.push_back(actor);
    }
    void SetComboCount(int32_t count) override { gStageCombo.push_back(count); }
};
Battle::IUnit* CreateIdleUnit() {
    return new IdleUnit();
}
Battle::IUnit* CreateCharaUnit() {
    return new TestCharaUnit();
}
Battle::IUnit* CreateHud() {
    return new LogHud();
}

class SoundListener final : public IMessageReceivable {
public:
    void Receive(const Message& message) override {
        if (const auto* sound = dynamic_cast<const SoundMessage*>(&message))
            heard.push_back({sound->GetType(), sound->GetSide()});
    }
    std::vector<std::pair<int32_t, int32_t>> heard;  // value, player
};

std::vector<uint8_t> CompileScript(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Action::CompileActionSource(text, &bytes, &error)) << error;
    return bytes;
}

ByteView View(const std::string& s) {
    return ByteView{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
ByteView View(const std::vector<uint8_t>& v) {
    return ByteView{v.data(), v.size()};
}

constexpr int32_t F(double v) {
    return static_cast<int32_t>(v * 65536.0);
}

class CharaActorTest : public Testing::SystemTestBase {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        Sound::ClearLog();
        Sound::SetCommonCueSheet(77);
        gHud.clear();

        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(
            "node WAIST - 0 1 0\nnode GIM1 WAIST 0 0 0\nanimation one 1\n", &smallFiles_, &error))
            << error;
        shadow_.reset(Eva::EmRecordModel::Create(smallFiles_.model.data(), smallFiles_.model.size(), 0));
        ASSERT_TRUE(shadow_);
        scripts_[0] = CompileScript(ReadFile(SourcePath("data-src/fighters/ZEB.bac.txt")));
        scripts_[1] = CompileScript(ReadFile(SourcePath("data-src/fighters/VAQ.bac.txt")));
    }
    void ReleaseBeforeShutdown() override {
        for (Actor*& actor : gActors) {
            delete actor;
            actor = nullptr;
        }
    }
    void TearDown() override {
        SystemTestBase::TearDown();
        Sound::ClearLog();
        Sound::SetCommonCueSheet(-1);
        Sound::SetStageSound(-1, 0);
        gHud.clear();
    }

    // A battle of fighters `a` and `b` in the fight, both fighters made and bound.
    void StartBattle(int32_t a = 0, int32_t b = 1, int32_t color0 = 0) {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreateIdleUnit);
        System::SetUnitCreator(kUnitChara, &CreateCharaUnit);
        System::SetUnitCreator(kUnitHud, &CreateHud);
        System::SetUnitCreator(kUnitSound, &Sound::Unit::Create);
        request_->SetColor(0, color0);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(a, b));
        ASSERT_TRUE(system_->IsFighting());
        MakeFighters(gActors);
        for (int side = 0; side < 2; ++side) Bind(side);
    }
    BindSide Side(int32_t side) {
        BindSide s =
            MiniSide(View(scriptOverride_[side].empty() ? scripts_[side] : scriptOverride_[side]));
        s.shadowModel = shadow_.get();
        s.faceAnimations = View(files_.animations);
        // Side 0's first demo is the mini-fighter's; side 1's is the one-animation file.
        s.demoAnimations[0] = View(side == 0 ? files_.animations : smallFiles_.animations);
        s.voiceSheet = 40 + side;
        s.costumeSheet = costumeSheet_;
        if (!glowText_[side].empty()) s.glowText = View(glowText_[side]);
        return s;
    }
    void Bind(int32_t side) {
        const BindSide sides[2] = {Side(0), Side(1)};
        gActors[side]->Bind(sides);
        gActors[side]->ResetForRound();
    }
    Actor& A(int32_t side = 0) { return *gActors[side]; }
    ActorFields& Fx(int32_t side = 0) { return gActors[side]->Fields(); }
    // A fighter with full gauges of 1000 points.
    void Fill(int32_t side) {
        ActorFields& f = Fx(side);
        f.vitality = f.vitalityMax = f.recoverableVitality = f.recoverableVitalityMax = F(1000);
        f.stun = 0;
        f.stunMax = F(1000);
        f.superGauge = 0;
        f.superGaugeMax = F(1000);
        f.levelGauge = 0;
        f.levelGaugeMax = F(400);
    }
    std::vector<Sound::LogEntry> Plays() const {
        std::vector<Sound::LogEntry> plays;
        for (const Sound::LogEntry& e : Sound::GetLog())
            if (e.operation == Sound::LogEntry::kPlay) plays.push_back(e);
        return plays;
    }

    Eva::EmModelSourceFiles smallFiles_;
    std::unique_ptr<Eva::EmRecordModel> shadow_;
    std::vector<uint8_t> scripts_[2];
    std::vector<uint8_t> scriptOverride_[2];
    std::string glowText_[2];
    int32_t costumeSheet_ = -1;
};

// ---- Binding ----

TEST_F(CharaActorTest, AMiniFighterBindsItsPartsNodesPosesAndLinks) {
    StartBattle();
    const ActorFields& f = Fx(0);
    for (int i = 0; i < kPartCount; ++i)
        EXPECT_EQ(f.partNodeIndex[i], model_->FindNode(kPartNames[i])) << kPartNames[i];
    EXPECT_EQ(f.partNodeIndex[21], f.partNodeIndex[10]);  // repeated names, same node
    EXPECT_EQ(f.partNodeIndex[36], f.partNodeIndex[30]);
    EXPECT_GE(f.partBoneIndex[25], 0);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(f.regionBoneIndex[r], r);
    EXPECT_EQ(f.gimmickNodeIndex[0], model_->FindNode("GIM0"));
    EXPECT_EQ(f.gimmickNodeIndex[2], -1);  // missing names bind -1
    EXPECT_EQ(f.gimmickShadowNodeIndex[0], -1);
    EXPECT_EQ(f.gimmickShadowNodeIndex[1], shadow_->FindNode("GIM1"));
    EXPECT_EQ(f.gimmickNodesBound, 1);
    EXPECT_GE(f.faceBoneIndex[0], 0);
    EXPECT_EQ(f.faceBoneIndex[1], -1);

    // Node-switch groups: 3, 2 and 1 nodes, node 0 of each shown.
    const int32_t counts[6] = {3, 2, 1, 0, 0, 0};
    for (int g = 0; g < 6; ++g) EXPECT_EQ(f.nodeSwitchGroups[g].count, counts[g]) << g;
    const Eva::EmRecordPose* pose = A(0).GetModelPose();
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_0_0")), 0);
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_0_1")), -1);
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_0_2")), -1);
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_2_0")), 0);

    // Bind pose 1 (action 48, the intro pose lifts the head by 0.05): HEN - NECK.
    EXPECT_NEAR(f.neckOffset[1], 0.3f, 1e-5f);
    EXPECT_EQ(f.neckOffset[3], 1.0f);
    // Bind pose 2 (action 0, the stand pose lowers the waist by 0.1).
    EXPECT_NEAR(f.headHeight, 1.5f, 1e-5f);
    EXPECT_NEAR(f.stomachHeight, 1.05f, 1e-5f);
    EXPECT_NEAR(f.halfStomachHeight, 0.525f, 1e-5f);

    // Engines for both scripts, the own one current; five pools of 128; banks.
    ASSERT_NE(f.actionEngines[0], nullptr);
    ASSERT_NE(f.actionEngines[1], nullptr);
    EXPECT_EQ(A(0).GetEngine(), f.actionEngines[0]);
    EXPECT_EQ(A(1).GetEngine(), Fx(1).actionEngines[1]);
    for (int i = 0; i < Action::kBoxPoolCount; ++i) {
        ASSERT_NE(A(0).GetBoxPool(i), nullptr);
        EXPECT_EQ(A(0).GetBoxPool(i)->GetCapacity(), 128);
    }
    EXPECT_EQ(f.voiceBank, 40);
    EXPECT_EQ(A(1).GetSoundBank(), 41);
    EXPECT_EQ(f.commandRecognizer, nullptr);  // the idle command unit has no recognisers

    // Look-at limits unscaled for fighter 0 and pointing at the part nodes.
    EXPECT_FLOAT_EQ(f.lookAtLimits.vectors[4][1], -3.14159265f / 4);
    EXPECT_EQ(f.lookAtLimits.partNodes, f.partNodeIndex);

    // Player 0's intro demo is used by both fighters; animators over the other side's file.
    ASSERT_NE(f.animators[5], nullptr);
    EXPECT_EQ(Fx(1).animators[5]->GetAnimation()->GetAnimationCount(), 17);
    EXPECT_EQ(f.animators[3], nullptr);  // the own index stays empty
    EXPECT_NE(f.animators[4], nullptr);
    // The round reset's action moved the body ring on; its first animation record picks one.
    EXPECT_EQ(f.currentBodyAnimator, nullptr);
    EXPECT_EQ(A(0).GetResourceObject(1), files_.animations.data());
    EXPECT_EQ(A(0).GetResourceObject(4), nullptr);
}

TEST_F(CharaActorTest, LookAtScaleHatchingRulesAndGlowText) {
    struct Scale {
        int32_t id;
        float sx, sy;
    };
    for (const Scale& c : {Scale{2, 0.5f, 0.5f}, Scale{20, 0.25f, 0.5f}, Scale{28, 0.15f, 0.45f},
                           Scale{34, 0.15f, 1.15f}, Scale{36, 0.15f, 0.6f}, Scale{1, 1, 1},
                           Scale{37, 1, 1}, Scale{-1, 1, 1}}) {
        float sx = 0;
        float sy = 0;
        GetLookAtScale(c.id, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.id;
        EXPECT_EQ(sy, c.sy) << c.id;
    }
    struct Rule {
        int32_t id;
        const char* name;
        int32_t entry;
    };
    const Rule rules[] = {
        {0, "Body_Skin", 0},       {0, "Glow_Emission", -1}, {0, "X_YORN_GLARE", -1},
        {0, "Eye_Main", 1},        {15, "Eye_Main", 2},      {0, "Hair_NoAlpha", 3},
        {16, "Env_Nega_Metal", 3}, {16, "Cloth_Nega", 7},    {16, "Cloth", 0},
        {24, "Cape_Halo", 5},      {30, "Arm_Col_A", 6},     {33, "Scroll_A", -1},
        {33, "Oil_Skin", 4},       {37, "Ink_BrushEmi", 3},  {38, "Ink_BrushEmi", 3},
        {37, "Ink_BrushEmiMaskConst", -1}, {38, "Ink_BrushEmiMaskConst", -1},
        {37, "Scroll", 0},         {38, "Body_Skin", 0},     {34, "Ink_BrushEmi", 0},
        {34, "Scroll", 0},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(SelectHatchingShader(r.id, r.name), r.entry) << r.id << " " << r.name;

    // Glow text: within its bytes, with or without the end marker.
    const std::string text =
        "GlareIntensity: 2.5\nGlobalColor: 255, 0, 51, 255\nAnimation: idle\n"
        "MaterialGroup: hair 1 2 3\nDATA_END\nBaseIntensity: 9\n";
    GlowSettings settings;
    GlareTable table;
    ParseGlowText(text.data(), text.size(), &settings, &table);
    EXPECT_EQ(settings.glareIntensity, 2.5f);
    EXPECT_FLOAT_EQ(settings.globalColor[2], 0.2f);
    EXPECT_EQ(settings.baseIntensity, 0.0f);  // after the marker
    ASSERT_EQ(table.count("idle_hair"), 1u);
    EXPECT_EQ(table["idle_hair"], (std::vector<float>{1, 2, 3}));
    GlowSettings cut;
    ParseGlowText(text.data(), 19, &cut, nullptr);  // "GlareIntensity: 2.5" without its line end
    EXPECT_EQ(cut.glareIntensity, 2.5f);
    EXPECT_EQ(cut.globalColor[0], 1.0f);  // set before reading
}

TEST_F(CharaActorTest, ColourElevenWithoutTheHatchingShadersChangesNoMaterial) {
    StartBattle(0, 1, 11);
    EXPECT_TRUE(IsHatchingEnabled(0));
    EXPECT_FALSE(IsHatchingEnabled(1));
    const Eva::EmMaterialSet* set = Fx(0).modelMaterials;
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set, materials_.get());  // the fighter's own copy
    for (uint32_t m = 0; m < set->GetMaterialCount(); ++m)
        EXPECT_STREQ(set->GetShaderName(static_cast<int32_t>(m)),
                     materials_->GetShaderName(static_cast<int32_t>(m)));
}

TEST_F(CharaActorTest, ScaledLookAtAndHeadLengthRulesFollowTheFighterId) {
    StartBattle();
    Fx(0).charaId = 20;
    Bind(0);
    EXPECT_FLOAT_EQ(Fx(0).lookAtLimits.vectors[4][0], -5 * 3.14159265f / 36 * 0.25f);
    EXPECT_FLOAT_EQ(Fx(0).lookAtLimits.vectors[4][1], -3.14159265f / 4 * 0.5f);
    EXPECT_FLOAT_EQ(Fx(0).lookAtLimits.vectors[0][1], -3.14159265f / 3);  // pairs 1, 2 unscaled
    // Fighters 39 to 43 measure from the head, stomach and neck; 42 doubles it. In the intro
    // pose HEAD 1.65, STOMACH 1.15, NECK 1.5.
    const float h = (1.65f - 1.5f) * 0.5f + 1.15f * 1.618f - 1.5f;
    Fx(0).charaId = 40;
    Bind(0);
    EXPECT_NEAR(Fx(0).neckOffset[1], h, 1e-5f);
    Fx(0).charaId = 42;
    Bind(0);
    EXPECT_NEAR(Fx(0).neckOffset[1], 2 * h, 1e-5f);
}

// ---- Round reset, queries and messages ----

TEST_F(CharaActorTest, ResetAndQueriesGiveTheirValuesAndFallbacks) {
    StartBattle();
    const ActorFields& f = Fx(0);
    EXPECT_EQ(f.opponentIndex, 1);
    EXPECT_EQ(f.inputEnabled, 0);
    EXPECT_EQ(f.timeScale, kFixedOne);
    EXPECT_EQ(f.recoveryTime, F(1000));
    EXPECT_EQ(f.forcedActionId, -1);
    EXPECT_EQ(f.effectiveCollisionMasks[1], 0x7777F);
    EXPECT_EQ(f.commandLists[3].slot, -1);
    EXPECT_EQ(f.stateKind, 0);
    EXPECT_EQ(f.transitionMark, 1);
    EXPECT_EQ(A(0).GetBoxOwnerTag(), 1u);
    EXPECT_EQ(A(1).GetBoxOwnerTag(), 2u);

    // Part queries: any index outside 0..36 is entry 0.
    for (int32_t i : {37, 48, -1, -100})
        EXPECT_EQ(A(0).GetPartMatrix(i), A(0).GetPartMatrix(0)) << i;
    EXPECT_EQ(A(0).GetPartPosition2(40), A(0).GetPartPosition2(0));
    EXPECT_EQ(A(0).GetItemValue(2), 0);

    // With no opponent (and no stage objects) the distance is 1000; heights give 0.
    gActors[1]->Fields().partPositions[kPartCentre][0] = 2.0f;
    EXPECT_EQ(A(0).GetDistanceToOpponent(nullptr), 2.0f);
    Actor* other = gActors[1];
    gActors[1] = nullptr;
    EXPECT_EQ(A(0).GetDistanceToOpponent(nullptr), 1000.0f);
    EXPECT_EQ(A(0).GetHeightAboveOpponent(nullptr), 0.0f);
    gActors[1] = other;

    // RecoverVitality (0) raises vitality to the recoverable mark.
    Fill(0);
    Fx(0).vitality = F(300);
    Fx(0).recoverableVitality = F(600);
    A(0).RecoverVitality(0);
    EXPECT_EQ(f.vitality, F(600));

    // Gauge ratios in 64 bits; a maximum of 0 gives 0; timed gauges need a positive maximum.
    Fx(0).vitality = F(30000);
    Fx(0).vitalityMax = F(30000);
    EXPECT_EQ(A(0).GetVitalityRatio(), kFixedOne);
    Fx(0).stunMax = 0;
    int32_t ratio = -1;
    A(0).GetStunRatio(&ratio);
    EXPECT_EQ(ratio, 0);
    Fx(0).timedGaugeA = F(5);
    Fx(0).timedGaugeAMax = F(-10);
    A(0).GetTimedGaugeARatio(&ratio);
    EXPECT_EQ(ratio, 0);

    // Throw holds pair the two fighters.
    A(0).SetThrowTarget(1, 4, 5);
    EXPECT_TRUE(A(0).HasThrowTarget());
    A(0).SetThrowHeld(1);
    EXPECT_TRUE(A(0).IsInThrowHold());
    EXPECT_TRUE(A(1).IsHoldingThrow());
    A(0).SetThrowHeld(0);
    EXPECT_FALSE(A(0).HasThrowTarget());
    EXPECT_FALSE(A(1).IsInThrowHold());

    // State-kind queries.
    Fx(0).stateKind = 21;
    Fx(0).stateParam = 1;
    EXPECT_FALSE(A(0).IsAirborne(1));
    EXPECT_TRUE(A(0).IsCrouching(1));
    Fx(0).stateKind = 2;
    EXPECT_TRUE(A(0).IsAirborne(0));
    EXPECT_FALSE(A(0).IsStanding(0));
    Fx(0).stateKind = 19;
    EXPECT_TRUE(A(0).IsLyingDown());
}

TEST_F(CharaActorTest, MessagesReachOnlyTheirFighter) {
    StartBattle(35, 34);
    ASSERT_EQ(A(0).GetCharaId(), 35);
    system_->Broadcast(CharaMessage(0, 1));  // addressed to the other player
    EXPECT_EQ(Fx(0).afterimageModeA, 0);
    EXPECT_EQ(Fx(0).actionVariantSet, 0);
    system_->Broadcast(CharaMessage(0, 0));
    EXPECT_EQ(Fx(0).afterimageModeA, 1);
    EXPECT_EQ(Fx(0).actionVariantSetDefault, 1);
    EXPECT_EQ(Fx(1).actionVariantSet, 0);  // fighter 34 answers types 2 and 3 only
    system_->Broadcast(CharaMessage(2, 1));
    EXPECT_EQ(Fx(1).actionVariantSet, 1);
    system_->Broadcast(CharaMessage(3, 1));
    EXPECT_EQ(Fx(1).actionVariantSet, 0);
    EXPECT_EQ(Fx(0).afterimageModeA, 1);

    // StageMessage type 0: action 56 when the script has it, else 5.
    system_->Broadcast(StageMessage(1));
    EXPECT_EQ(Fx(0).stateKind, 0);
    system_->Broadcast(StageMessage(0));
    EXPECT_EQ(Fx(0).stateKind, 24);
    EXPECT_EQ(Fx(0).nextActionId, 56);
    EXPECT_EQ(A(0).GetCurrentAction(), 56);
    scriptOverride_[0] = CompileScript(
        "action 0 0\n table animation\n 0 10 index=0\nend\n"
        "action 0 48\n table animation\n 0 10 index=12\nend\n"
        "action 0 5\n length 20\nend\n");
    Bind(0);
    system_->Broadcast(StageMessage(0));
    EXPECT_EQ(Fx(0).nextActionId, 5);
    EXPECT_EQ(A(0).GetCurrentAction(), 5);
}

// ---- Sounds, voices, actions and pose ----

TEST_F(CharaActorTest, SoundIdsFollowTheHeldStageAndCostumeRules) {
    costumeSheet_ = 90;
    StartBattle();
    Sound::ClearLog();
    // 2005 stops the held sound, plays 5 with flag 2 and becomes the held sound.
    const Sound::Handle first = A(0).PlayFighterSound(1007, 0, nullptr);
    const Sound::Handle second = A(0).PlayFighterSound(2005, 1, nullptr);
    const std::vector<Sound::LogEntry>& log = Sound::GetLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 2].operation, Sound::LogEntry::kStop);
    EXPECT_EQ(log[log.size() - 2].voice, first.voice);
    EXPECT_EQ(log.back().cue, 5);
    EXPECT_EQ(log.back().flags, 3);
    EXPECT_EQ(log.back().sheet, 40);
    EXPECT_EQ(log.back().kind, 4);
    EXPECT_EQ(Fx(0).heldSoundHandle.voice, second.voice);

    // 55: sound 0 of the costume bank; without one, 55 + costume.
    A(0).PlayFighterSound(55, 0, nullptr);
    EXPECT_EQ(log.back().sheet, 90);
    EXPECT_EQ(log.back().cue, 0);
    Fx(0).costumeSoundBank = -1;
    Fx(0).costumeId = 3;
    A(0).PlayFighterSound(55, 0, nullptr);
    EXPECT_EQ(log.back().cue, 58);
    EXPECT_TRUE(A(0).PlayFighterSound(-3, 0, nullptr).IsEmpty());

    // Stage sounds: the table rows by the fighter and costume flags, the variant, 1011 silent.
    EXPECT_EQ(MapStageSoundId(1000, false, false), 0);
    EXPECT_EQ(MapStageSoundId(1000, true, true), 3);
    EXPECT_EQ(MapStageSoundId(1009, true, true), 5);
    EXPECT_EQ(MapStageSoundId(1010, false, true), 5);
    EXPECT_EQ(MapStageSoundId(1011, true, true), -1);
    Sound::SetStageSound(66, 2);
    const std::size_t before = log.size();
    EXPECT_TRUE(A(0).PlayStageSound(1011, 0, nullptr).IsEmpty());
    EXPECT_EQ(log.size(), before);
    A(0).PlayStageSound(1004, 0, nullptr);
    EXPECT_EQ(log.back().sheet, 66);
    EXPECT_EQ(log.back().cue, 7 + 20);
    EXPECT_EQ(log.back().position[0], Fx(0).partPositions[kPartCentre][0]);
}

TEST_F(CharaActorTest, StateVoicesKeepTheirThrowBoundVoice) {
    StartBattle();
    Sound::ClearLog();
    A(0).PlayStateVoice(3012);
    EXPECT_EQ(Fx(0).voiceReleaseCondition, 3);
    const std::vector<Sound::LogEntry>& log = Sound::GetLog();
    EXPECT_EQ(log.back().cue, 12);
    EXPECT_EQ(log.back().kind, 6);
    EXPECT_EQ(log.back().flags, 4);
    const Sound::Handle first = Fx(0).voiceHandle;
    EXPECT_EQ(A(0).GetVoiceStatus(), 1);
    Fx(0).holdingThrow = 1;
    A(0).PlayStateVoice(20);
    // The throw-bound voice is not stopped; the voice kind's one player takes the new voice.
    for (const Sound::LogEntry& e : log)
        EXPECT_FALSE(e.operation == Sound::LogEntry::kStop && e.voice == first.voice);
    EXPECT_EQ(log.back().cue, 20);
    EXPECT_EQ(Fx(0).voiceReleaseCondition, 0);
    Fx(0).holdingThrow = 0;
    A(0).PlayStateVoice(-1);  // releases only
    EXPECT_EQ(A(0).GetVoiceStatus(), 0);
    Sound::SetPlayerVoiceSheet(0, 55);
    A(0).PlaySharedVoice(1234);
    EXPECT_EQ(log.back().cue, 1234);
    EXPECT_EQ(log.back().sheet, 55);
    Sound::SetPlayerVoiceSheet(0, -1);
}

TEST_F(CharaActorTest, CommonActionsPickTheirVariants) {
    scriptOverride_[0] = CompileScript(
        "action 0 0\n table animation\n 0 10 index=0\nend\n"
        "action 0 48\n table animation\n 0 10 index=12\nend\n"
        "action 0 8\n length 10\nend\n"
        "action 0 1008\n length 10\nend\n"
        "action 0 2009\n length 10\nend\n");
    StartBattle();
    A(0).StartCommonAction(8);
    EXPECT_EQ(A(0).GetCurrentAction(), 8);
    Fx(0).actionVariantSet = 1;
    A(0).StartCommonAction(8);
    EXPECT_EQ(A(0).GetCurrentAction(), 1008);
    A(0).StartCommonAction(9);  // no 1009: the action asked for (absent: action 0)
    EXPECT_EQ(A(0).GetCurrentAction(), 0);
    // With an extra-battle entry, 1000 more.
    static const FighterBossParams boss{1200, 1200, {1, 1, 1}};
    Fx(0).extraTableEntry = &boss;
    A(0).StartCommonAction(9);
    EXPECT_EQ(A(0).GetCurrentAction(), 2009);
    Fx(0).actionVariantSet = 0;
    A(0).StartCommonAction(8);
    EXPECT_EQ(A(0).GetCurrentAction(), 1008);
    EXPECT_EQ(Fx(0).transitionMark, 0);
}

TEST_F(CharaActorTest, PartRefreshCommitAndFloorChecks) {
    StartBattle();
    A(0).SetFacing(1);
    const float start[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    A(0).SetPosition(start);
    A(0).RefreshPartMatrices(0xFFFFFFFFu);
    A(0).RefreshPartPositions(0xFFFFFFFFu);
    const ActorFields before = Fx(0);
    A(0).RefreshPartPositions(0x200000);  // bit 21 is ignored
    EXPECT_EQ(std::memcmp(&before, &Fx(0), sizeof before), 0);
    // Facing side 1 turns the part's x into -z: the arm's offset shows in z.
    const float* lhn = Fx(0).partPositions[7];
    EXPECT_NEAR(lhn[0], 1.0f, 1e-5f);
    EXPECT_NEAR(lhn[2], 0.5f - 0.7f, 1e-5f);
    // Part 36 is the neck plus the neck offset.
    EXPECT_NEAR(Fx(0).partPositions[36][1], Fx(0).partPositions[24][1] + Fx(0).neckOffset[1],
                1e-5f);

    A(0).CommitPosition(0);  // only z
    EXPECT_EQ(A(0).GetPosition()[0], 1.0f);
    EXPECT_EQ(A(0).GetPosition()[2], 0.0f);
    Fx(0).partPositions[kPartLanding][0] = 3.0f;
    Fx(0).partPositions[kPartLanding][1] = -1.0f;
    Fx(0).floorHeight = 0.25f;
    A(0).CommitPosition(3);
    EXPECT_EQ(A(0).GetPosition()[0], 3.0f);
    EXPECT_EQ(A(0).GetPosition()[1], 0.25f);

    // A floor that drops under a standing fighter sends it into action 55 (8 without it).
    A(0).SavePreviousPose();
    Fx(0).floorHeight = -0.5f;
    gEffectStops.clear();
    A(0).CheckFloorDrop();
    EXPECT_EQ(Fx(0).stateKind, 24);
    EXPECT_EQ(Fx(0).nextActionId, 55);
    EXPECT_EQ(Fx(0).waistHoldPending, 1);
    EXPECT_EQ(gEffectStops, std::vector<const Action::Actor*>{gActors[0]});  // its effects end
}

TEST_F(CharaActorTest, MotionResetsAndLandingFollowThePostureValues) {
    scriptOverride_[0] = CompileScript(
        "action 0 0\n table animation\n 0 10 index=0\nend\n"
        "action 0 48\n table animation\n 0 10 index=12\nend\n"
        "action 0 3\n length 30\n flags snap_x\n fighter posture=0\nend\n"
        "action 0 4\n length 30\n flags snap_y\n fighter posture=2\n"
        " table physics\n  0 30 vy=-0.5 vy_op=1\nend\n");
    StartBattle();
    Actor& a = A(0);
    Fx(0).floorHeight = 0.2f;
    Fx(0).partPositions[kPartLanding][0] = 1.5f;
    Fx(0).partPositions[kPartLanding][1] = 0.6f;
    const float up[4] = {0.0f, 2.0f, 0.7f, 1.0f};
    a.SetPosition(up);
    a.StartCommonAction(3);  // standing: y on the floor, x on the landing point, z 0
    EXPECT_EQ(a.GetPosition()[0], 1.5f);
    EXPECT_EQ(a.GetPosition()[1], 0.2f);
    EXPECT_EQ(a.GetPosition()[2], 0.0f);
    EXPECT_EQ(Fx(0).motionOrigin[0], 1.5f);
    a.SetPosition(up);
    a.StartCommonAction(4);  // airborne with snap_y: y on the landing point, x kept
    EXPECT_EQ(a.GetPosition()[0], 0.0f);
    EXPECT_EQ(a.GetPosition()[1], 0.6f);
    EXPECT_EQ(GetPostureClass(a.GetEngine()->GetActionFlags()), 2);

    // Falling through the floor lands and lifts the fighter onto it.
    a.ApplyBodyPose();
    a.RefreshPartMatrices(0xFFFFFFFFu);
    const float low[4] = {0.0f, 0.1f, 0.0f, 1.0f};
    a.SetPosition(low);
    Action::UpdateAction(&a, kFixedOne);
    Action::DispatchActionEvents(&a);
    a.ApplyFrameMovement(kFixedOne);
    EXPECT_EQ(Fx(0).landedThisFrame, 1);
    // The landing point ("LND") sits at the position, so the lift puts it on the floor.
    EXPECT_LT(Fx(0).partPositions[kPartLanding][1], 0.2f);
    EXPECT_NEAR(a.GetPosition()[1], 0.2f, 1e-6f);
    EXPECT_EQ(Fx(0).tookOffThisFrame, 0);
}

TEST_F(CharaActorTest, FinishingAMovePaysItsCostsAndCountsIt) {
    StartBattle();
    Fill(0);
    Fx(0).superGauge = F(500);
    Fx(0).levelGauge = F(200);
    Command::CommandEntry move{};
    move.minSuperGauge = 100;
    move.minLevelGauge = 50;
    Fx(0).currentMoveRecord = &move;
    Fx(0).deferredVoice = 2012;
    Fx(0).deferredSound = 33;
    Fx(0).queuedMoveCancelId = 4;
    Sound::ClearLog();
    GameManager* manager = system_->GetGameManager();
    const int32_t before = manager != nullptr ? manager->GetRecord(0, 10) : 0;
    A(0).FinishMove();
    EXPECT_EQ(Fx(0).superGauge, F(400));
    EXPECT_EQ(Fx(0).superRegainDelay, F(30));
    EXPECT_EQ(Fx(0).levelGauge, F(150));
    EXPECT_EQ(Fx(0).currentMoveRecord, nullptr);
    EXPECT_EQ(Fx(0).queuedMoveCancelId, -1);
    EXPECT_EQ(Fx(0).deferredVoice, -1);
    EXPECT_EQ(Fx(0).voiceReleaseCondition, 2);
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_EQ(Plays()[0].cue, 12);
    EXPECT_EQ(Plays()[1].cue, 33);
    if (manager != nullptr) {
        EXPECT_EQ(manager->GetRecord(0, 10), before + 1);  // no flags: 10
    }

    // A negative super word gives the gauge back; nothing more without a move.
    move.minSuperGauge = -200;
    move.minLevelGauge = 0;
    Fx(0).currentMoveRecord = &move;
    A(0).FinishMove();
    EXPECT_EQ(Fx(0).superGauge, F(600));
    A(0).FinishMove();
    EXPECT_EQ(Fx(0).superGauge, F(600));

    // The command mode: a queued move in mode 4 keeps it.
    A(0).SetCommandMode(4, 7);
    EXPECT_EQ(Fx(0).commandMode, 4);
    EXPECT_EQ(Fx(0).commandModeParam, 7);
    Fx(0).queuedMove = &move;
    A(0).SetCommandMode(2, 0);
    EXPECT_EQ(Fx(0).commandMode, 4);
    A(0).ClearCommandMode();
    EXPECT_EQ(Fx(0).commandMode, 4);
    Fx(0).queuedMove = nullptr;
    A(0).ClearCommandMode();
    EXPECT_EQ(Fx(0).commandMode, -1);
}

// ---- Gauges, damage, stun and combo ----

TEST_F(CharaActorTest, DamageFollowsGutsGuardAndRecoverableRules) {
    StartBattle();
    Fill(0);
    EXPECT_EQ(A(0).ApplyDamage(F(100), 0, 0), 0);
    EXPECT_EQ(Fx(0).vitality, F(900));
    EXPECT_EQ(Fx(0).recoverableVitality, F(900));
    EXPECT_EQ(Fx(0).lastDamage, F(100));
    EXPECT_EQ(Fx(0).lastDamagePercent, F(100));
    int32_t gauges[5] = {};
    ASSERT_TRUE(A(0).GetResultGauges(gauges));
    EXPECT_EQ(gauges[0], F(900));
    EXPECT_EQ(gauges[3], F(45));
    EXPECT_EQ(Fx(0).damageDelay, F(60));
    EXPECT_GT(Fx(0).levelGauge, 0);  // 100 / 1000 x 400 x 1.125 = 45
    EXPECT_EQ(Fx(0).levelGauge, F(45));
    ASSERT_FALSE(gHud.empty());
    EXPECT_EQ(gHud.back().hudKind, Hud::kHudCockpit);
    // The record's words from byte 8: vitality 1.0 (word 2), edition 5 (word 9), the player
    // hit (word 11).
    EXPECT_EQ(gHud.back().kind, 4);
    EXPECT_EQ(gHud.back().words[2], std::bit_cast<int32_t>(1.0f));
    EXPECT_EQ(gHud.back().words[9], 5);
    EXPECT_EQ(gHud.back().words[11], 0);
    Fill(1);
    A(1).ApplyDamage(F(100), 0, 0);
    ASSERT_EQ(gHud.back().kind, 4);
    EXPECT_EQ(gHud.back().words[11], 1);

    // At 10 percent vitality the same hit takes 75.
    Fx(0).vitality = Fx(0).recoverableVitality = F(100);
    A(0).ApplyDamage(F(100), 0, 0);
    EXPECT_EQ(Fx(0).vitality, F(25));

    // A 0-point recoverable call answers 0 and still wears the items by 2.0.
    EXPECT_EQ(A(0).ApplyDamage(0, kGaugeRecoverable, 0), 0);
    EXPECT_EQ(A(0).GetLastItemWear(), F(2));

    // Guard damage past 0: vitality stays 0, the rest comes off the recoverable mark, no KO.
    Fill(0);
    Fx(0).vitality = F(50);
    Fx(0).recoverableVitality = F(200);
    EXPECT_EQ(A(0).ApplyDamage(F(80), kGaugeNoFollowUp, 0), 0);  // 60 after guts at 5 percent
    EXPECT_EQ(Fx(0).vitality, 0);
    EXPECT_EQ(Fx(0).recoverableVitality, F(200 - 10));
    EXPECT_EQ(Fx(0).knockedOut, 0);
    // ... unless the hit record has 0x20 or 0x40.
    Fx(0).hitRecordFlags = 0x20;
    EXPECT_EQ(A(0).ApplyDamage(F(10), kGaugeNoFollowUp, 0), 1);
    EXPECT_EQ(Fx(0).knockedOut, 1);

    // A real hit through zero knocks out; the level gain is skipped without a maximum.
    Fill(1);
    Fx(1).vitalityMax = 0;
    Fx(1).vitality = F(10);
    EXPECT_EQ(A(1).ApplyDamage(F(20), 0, 0), 1);
    EXPECT_EQ(Fx(1).vitality, 0);
    EXPECT_EQ(Fx(1).levelGauge, 0);
    EXPECT_EQ(Fx(1).inputEnabled, 0);

    // Outside the fight nothing happens.
    Fill(1);
    system_->ChangeFlowState(kFlowFight + 1);
    EXPECT_EQ(A(1).ApplyDamage(F(100), 0, 0), 0);
    EXPECT_EQ(Fx(1).vitality, F(1000));
}

TEST_F(CharaActorTest, SetupValuesScaleHitsAndHoldGauges) {
    request_->SetBehaviourSetting(1, kSetupAttackPercent, 50);
    request_->SetBehaviourSetting(0, kSetupDefencePercent, 20);
    request_->SetBehaviourSetting(0, kSetupSuperGain, 100);
    request_->SetBehaviourSetting(0, kSetupStunMode, kGaugeModeEmpty);
    request_->SetBehaviourSetting(1, kSetupVitalityMode, kGaugeModeFull);
    StartBattle();
    Fill(0);
    Fill(1);
    // The opponent's attack +50 and the own defence 20: 130 percent of a hit.
    A(0).ApplyDamage(F(100), kGaugeFromHit, 0);
    EXPECT_EQ(Fx(0).vitality, F(870));
    // From the third combo hit the amount shrinks too (80 percent at 3).
    A(0).ApplyDamage(F(100), kGaugeFromHit, 3);
    EXPECT_EQ(Fx(0).vitality, F(870 - 104));
    A(0).AddSuperGauge(F(100), kGaugeFromHit, 0);
    EXPECT_EQ(Fx(0).superGauge, F(200));
    A(0).AddStun(F(100), 0, 0);  // mode 6: additions ignored
    EXPECT_EQ(Fx(0).stun, 0);
    // Mode 7 keeps vitality full; the damage is still reported.
    EXPECT_EQ(A(1).ApplyDamage(F(100), 0, 0), 0);
    EXPECT_EQ(Fx(1).vitality, F(1000));
    EXPECT_EQ(Fx(1).lastDamage, F(100));
}

TEST_F(CharaActorTest, SuperAndLevelGaugesCapAndAnnounce) {
    StartBattle();
    Fill(0);
    SoundListener listener;
    system_->AddReceiver(&listener);
    Sound::ClearLog();
    A(0).AddSuperGauge(F(600), 0, 0);
    A(0).AddSuperGauge(F(600), 0, 0);
    EXPECT_EQ(Fx(0).superGauge, F(1000));
    ASSERT_EQ(Plays().size(), 1u);
    EXPECT_EQ(Plays()[0].cue, 134);
    EXPECT_EQ(Plays()[0].kind, 0);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].first, 4);

    A(0).SubSuperGauge(F(100), 0);
    EXPECT_EQ(Fx(0).superRegainDelay, F(30));
    Fx(0).superRegainDelay = 0;
    A(0).SubSuperGauge(F(2000), kGaugeNoDelay);
    EXPECT_EQ(Fx(0).superGauge, 0);
    EXPECT_EQ(Fx(0).superRegainDelay, 0);

    // Levels of 200: level 1 and level 2 each play their sound.
    Sound::ClearLog();
    A(0).AddLevelGauge(F(250), 0);
    A(0).AddLevelGauge(F(500), 0);
    EXPECT_EQ(Fx(0).levelGauge, F(400));
    ASSERT_EQ(Plays().size(), 2u);
    EXPECT_EQ(Plays()[0].cue, 136);
    EXPECT_EQ(Plays()[1].cue, 129);
    system_->RemoveReceiver(&listener);

    // Fighter 30 gains nothing while bit 0 of its command-state bits is clear.
    Fx(0).charaId = 30;
    A(0).AddSuperGauge(F(100), 0, 0);
    EXPECT_EQ(Fx(0).superGauge, 0);
    A(0).SetCommandStateBits(1);
    A(0).AddSuperGauge(F(100), 0, 0);
    EXPECT_EQ(Fx(0).superGauge, F(100));
}

TEST_F(CharaActorTest, StunStartsAndEndsDizziness) {
    StartBattle();
    Fill(0);
    A(0).AddStun(F(999.5), 0, 0);  // whole units, away from zero
    EXPECT_EQ(Fx(0).stun, F(1000));
    EXPECT_EQ(Fx(0).dizzyPhase, 1);
    EXPECT_EQ(Fx(0).dizzyInCombo, 1);
    EXPECT_EQ(Fx(0).stunRecoveryDelay, F(30));
    ASSERT_FALSE(gHud.empty());
    EXPECT_EQ(gHud.back().kind, 6);
    EXPECT_EQ(gHud.back().words[0], 0);

    A(0).SetDizzyPhase(2);
    EXPECT_EQ(Fx(0).dizzyTime, F(180));
    // A hit during the dizziness ends it and raises the maximum by a fifth.
    A(0).AddStun(F(10), 0, 0);
    EXPECT_EQ(Fx(0).dizzyPhase, 0);
    EXPECT_EQ(Fx(0).stun, 0);
    EXPECT_EQ(Fx(0).stunMax, F(1200));
    // Option 4 keeps the maximum.
    system_->SetOption(4, 1);
    A(0).SetDizzyPhase(4);
    EXPECT_EQ(Fx(0).stunMax, F(1200));
    system_->SetOption(4, 0);
    // Combo scaling from the third hit.
    int32_t v = F(100);
    Actor::ScaleByCombo(&v, 2);
    EXPECT_EQ(v, F(100));
    Actor::ScaleByCombo(&v, 3);
    EXPECT_EQ(v, F(80));
    v = F(100);
    Actor::ScaleByCombo(&v, 15);
    EXPECT_EQ(v, F(10));
}

TEST_F(CharaActorTest, EqualSeedsGiveEqualDizzyKinds) {
    StartBattle();
    auto kinds = [this](uint32_t seed) {
        system_->GetRandom()->SetSeed(seed);
        std::vector<int32_t> drawn;
        for (int i = 0; i < 12; ++i) {
            Fill(0);
            A(0).SetDizzyPhase(1);
            drawn.push_back(Fx(0).dizzyKind);
            A(0).SetDizzyPhase(0);
        }
        return drawn;
    };
    const std::vector<int32_t> a = kinds(1234);
    EXPECT_EQ(kinds(1234), a);
    for (int32_t k : a) EXPECT_TRUE(k >= 0 && k <= 2);
    // Dizziness not allowed: nothing starts.
    Fx(0).dizzyPhase = 0;
    request_->SetFighter(0, 0);
    system_->GetRandom()->SetSeed(1);
}

// An axis-aligned stage object box from x0 to x1.
QuadBox ObjectBox(float x0, float x1) {
    const float points[4][4] = {{x0, 1.0f, 0.0f, 1.0f},
                                {x1, 1.0f, 0.0f, 1.0f},
                                {x1, 0.0f, 0.0f, 1.0f},
                                {x0, 0.0f, 0.0f, 1.0f}};
    QuadBox box;
    box.Build(points);
    return box;
}

TEST_F(CharaActorTest, WithoutAnOpponentTheDistanceIsToTheNearestStageObjectCorner) {
    StartBattle();
    Fx(0).partPositions[kPartCentre][0] = -1.0f;
    Actor* other = gActors[1];
    gActors[1] = nullptr;
    struct Case {
        const char* name;
        std::vector<std::optional<QuadBox>> objects;
        float distance;
    };
    const Case cases[] = {
        {"no objects", {}, 1000.0f},
        {"one box ahead", {ObjectBox(2.5f, 3.5f)}, 3.5f},
        {"the nearest corner of any box", {ObjectBox(2.5f, 3.5f), ObjectBox(-4.5f, -3.5f)}, 2.5f},
        {"an inactive box is passed over", {std::nullopt, ObjectBox(0.0f, 6.0f)}, 1.0f},
        {"never beyond 1000", {ObjectBox(2000.0f, 2100.0f)}, 1000.0f},
    };
    for (const Case& c : cases) {
        gStageObjects = c.objects;
        EXPECT_EQ(A(0).GetDistanceToOpponent(nullptr), c.distance) << c.name;
    }
    gStageObjects.clear();
    gActors[1] = other;
}

TEST_F(CharaActorTest, TheGuardPostureIsWhatTheArrivingAttacksHeightAllows) {
    StartBattle();
    struct Case {
        int32_t threat;
        int32_t height;
        int32_t posture;
    };
    // No attack reaching: none; an overhead must be guarded standing, a low one crouching, any
    // other height either way.
    const Case cases[] = {{0, 1, -1}, {1, 1, 1}, {1, 2, 2}, {1, 0, 0}, {1, -1, 0}, {1, 3, 0}};
    const auto* com = dynamic_cast<const Com::IFighterState*>(static_cast<IActor*>(gActors[0]));
    ASSERT_NE(com, nullptr);
    for (const Case& c : cases) {
        Fx(0).hit.guardThreat = c.threat;
        Fx(0).hitHeight = c.height;
        EXPECT_EQ(A(0).GetGuardPosture(), c.posture) << c.threat << " " << c.height;
        // The recogniser and the computer opponent read the same answer.
        EXPECT_EQ(A(0).GetCommandView()->GetGuardPosture(), c.posture);
        EXPECT_EQ(com->GetGuardPosture(), c.posture);
    }
}

TEST_F(CharaActorTest, TheRecoverableRatioIsOfItsOwnMaximum) {
    StartBattle();
    Fx(0).vitalityMax = F(1000);
    Fx(0).recoverableVitality = F(300);
    Fx(0).recoverableVitalityMax = F(600);
    EXPECT_EQ(A(0).GetRecoverableVitalityRatio(), kFixedOne / 2);
    Fx(0).recoverableVitalityMax = 0;
    EXPECT_EQ(A(0).GetRecoverableVitalityRatio(), 0);
}

TEST_F(CharaActorTest, CombosCountHitsOnceAndEndWithTheirNotice) {
    StartBattle();
    SoundListener listener;
    system_->AddReceiver(&listener);
    A(0).AddComboHit(gActors[1], 100, 5);
    EXPECT_EQ(Fx(0).comboHits, 5);
    EXPECT_EQ(Fx(0).maxComboHits, 5);
    for (int32_t id : {7, 8, 9, 7}) {  // the same hit identity counts once
        Fx(0).pendingHitId = id;
        A(0).CountComboHitId(gActors[1], 1);
    }
    EXPECT_EQ(Fx(0).comboBonus, 3);
    gHud.clear();
    A(0).EndCombo();
    ASSERT_FALSE(gHud.empty());
    EXPECT_EQ(gHud[0].kind, 0);
    EXPECT_EQ(gHud[0].words, (std::vector<int32_t>{1, 5, 1500 + 100}));
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back().first, 14);
    EXPECT_EQ(listener.heard.back().second, 1);  // posted by the opponent
    EXPECT_EQ(Fx(0).comboHits, 0);
    EXPECT_EQ(Fx(0).comboBonus, 0);
    EXPECT_TRUE(A(0).RememberHitId(7));  // the ring was cleared
    system_->RemoveReceiver(&listener);

    // The ring keeps the last 31 identities.
    A(0).ClearHitIds();
    for (int32_t id = 0; id < 40; ++id) EXPECT_TRUE(A(0).RememberHitId(id));
    EXPECT_FALSE(A(0).RememberHitId(39));
    EXPECT_TRUE(A(0).RememberHitId(5));
}

TEST_F(CharaActorTest, TimeStepsFollowTheSideAndTheFighter) {
    StartBattle();
    EXPECT_EQ(Actor::GetTimeStep(gActors[0], 0), kFixedOne);
    Fx(0).timeScale = F(0.5);
    EXPECT_EQ(Actor::GetTimeStep(gActors[0], 0), F(0.5));
    Fx(0).timeScale = 0;  // frozen: a tenth of the opponent side's rate
    EXPECT_EQ(Actor::GetTimeStep(gActors[0], 0), FloatToFixed(0.1f));
    EXPECT_EQ(Actor::GetTimeStep(gActors[0], 1), 0);  // may not act during a freeze
}

// ---- Memento ----

TEST_F(CharaActorTest, SaveRunOnRestoreGivesTheSameStateVisibilityAndFrames) {
    StartBattle();
    Fill(0);
    Actor& a = A(0);
    a.SetFacing(0);
    a.StartCommonAction(1);  // walk forward: animated, moves
    auto step = [&a]() {
        Action::UpdateAction(&a, kFixedOne);
        Action::DispatchActionEvents(&a);
        a.ApplyBodyPose();
        a.RefreshPartMatrices(0xFFFFFFFFu);
        a.ApplyFrameMovement(kFixedOne);
        a.RefreshPartPositions(0xFFFFFFFFu);
        std::vector<float> frame(&a.Fields().partPositions[0][0],
                                 &a.Fields().partPositions[0][0] + kPartCount * 4);
        frame.push_back(static_cast<float>(a.GetCurrentFrame()));
        return frame;
    };
    for (int i = 0; i < 3; ++i) step();
    Fx(0).gimmickNodeState[0] = -1;
    a.GetModelPose()->SetVisibility(Fx(0).gimmickNodeIndex[0], -1);
    Fx(0).nodeSwitchGroups[0].current = 2;
    a.ApplyNodeSwitchGroups();

    a.SaveMementoKey(kTrainingMementoKey);
    EXPECT_TRUE(a.HasMementoKey(kTrainingMementoKey));
    EXPECT_FALSE(a.HasMementoKey(GameMementoKey{2, 2}));
    std::vector<uint8_t> saved(sizeof(ActorFields));
    std::memcpy(saved.data(), &Fx(0), sizeof(ActorFields));
    std::vector<std::vector<float>> following;
    for (int i = 0; i < 5; ++i) following.push_back(step());

    // Run on and change what the memento must bring back.
    a.ApplyDamage(F(300), 0, 0);
    a.AddStun(F(200), 0, 0);
    Fx(0).gimmickNodeState[0] = 0;
    a.GetModelPose()->SetVisibility(Fx(0).gimmickNodeIndex[0], 0);
    Fx(0).nodeSwitchGroups[0].current = 0;
    a.ApplyNodeSwitchGroups();
    a.StartCommonAction(2);
    step();

    a.RestoreMementoKey(kTrainingMementoKey);
    EXPECT_EQ(std::memcmp(saved.data(), &Fx(0), sizeof(ActorFields)), 0);
    const Eva::EmRecordPose* pose = a.GetModelPose();
    EXPECT_EQ(pose->GetVisibility(Fx(0).gimmickNodeIndex[0]), -1);
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_0_2")), 0);
    EXPECT_EQ(pose->GetVisibility(model_->FindNode("DST_0_0")), -1);
    EXPECT_EQ(a.GetCurrentAction(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(step(), following[i]) << "frame " << i;

    // A new round forgets the keys.
    a.ResetForRound();
    EXPECT_FALSE(a.HasMementoKey(kTrainingMementoKey));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

// ---- The computer opponent's view, script conditions and script-record tables ----

namespace Prelk::Game::Battle::Chara {
namespace {

// A recogniser that hands out list slots in order and logs what it is asked.
class SlotRecognizer final : public Command::ICommand {
public:
    uint16_t GetHeld() const override { return held; }
    uint16_t GetPressed() const override { return 0; }
    uint16_t GetReleased() const override { return 0; }
    int32_t GetMoveCommand(uint32_t) override { return -1; }
    int32_t Match(Command::MatchResult*, uint32_t) override { return 0; }
    void ClearMatch(const Command::CommandEntry*) override {}
    void SetBaseList(int32_t) override {}
    int32_t RematchBaseList(Command::MatchResult*, int32_t) override { return 0; }
    void ClearExtraLists() override {}
    int32_t AddList(int32_t listId, int32_t parameter) override {
        added.push_back({listId, parameter});
        return static_cast<int32_t>(added.size());
    }
    int32_t RemoveList(int32_t slot) override {
        removed.push_back(slot);
        return 1;
    }
    int32_t IsNotHeld(int32_t, uint16_t) override { return 0; }
    int32_t IsHeld(uint16_t mask) override { return (held & mask) == mask ? 1 : 0; }
    int32_t HasRecentButtonInput(const Command::ButtonSpec&) override { return 0; }
    int32_t IsSideHeld(int32_t) override { return 0; }
    int32_t CountNewInputs() override { return 0; }
    int32_t SelectByTripleButton(int32_t current) override { return current; }
    void Reset() override {}
    int32_t SaveMemento(const GameMementoKey&) override { return 0; }
    int32_t RestoreMemento(const GameMementoKey&) override { return 0; }

    uint16_t held = 0;
    std::vector<std::pair<int32_t, int32_t>> added;
    std::vector<int32_t> removed;
};

}  // namespace

TEST_F(CharaActorTest, TheComputerOpponentReadsTheFighterThroughItsView) {
    StartBattle();
    // The computer host finds the view on the battle's fighter interface.
    const auto* view = dynamic_cast<const Com::IFighterState*>(static_cast<IActor*>(gActors[0]));
    ASSERT_NE(view, nullptr);
    Fx(0).partPositions[kPartCentre][0] = -1.0f;
    Fx(0).partPositions[kPartCentre][1] = 2.0f;
    Fx(1).partPositions[kPartCentre][0] = 3.5f;
    Fx(1).partPositions[kPartCentre][1] = 0.5f;
    EXPECT_EQ(view->GetBodyX(), -1.0f);
    EXPECT_EQ(view->GetDistanceToOpponent(), 4.5f);
    EXPECT_EQ(view->GetHeightAboveOpponent(), -1.5f);
    // Whole frames of the 16.16 words, as signed 16-bit values.
    Fx(0).recoveryLeft = F(12.75);
    Fx(0).recoveryTime = F(30000);
    EXPECT_EQ(view->GetRecoveryLeft(), 12.0f);
    EXPECT_EQ(view->GetRecoveryTime(), 30000);
    Fx(0).recoveryLeft = F(-3.5);  // the whole part rounds toward minus infinity
    EXPECT_EQ(view->GetRecoveryLeft(), -4.0f);
    Fx(0).stateKind = 21;
    Fx(0).stateParam = 1;
    Fx(0).stateJustEntered = 1;
    EXPECT_EQ(view->GetStateKind(), 21);
    EXPECT_EQ(view->GetStateParam(), 1u);
    EXPECT_TRUE(view->IsStateJustEntered());
    EXPECT_TRUE(view->IsCrouching());  // guard stun with parameter 1, flag 0: the script bit
    EXPECT_FALSE(view->IsAirborne());
    EXPECT_EQ(view->IsCrouching(), A(0).IsCrouching(0));
    // Moves: -1 without one, else the low byte of the flags.
    EXPECT_EQ(view->GetCurrentMoveFlags(), -1);
    Command::CommandEntry move{};
    move.flags = 0x1C3;
    Fx(0).currentMoveRecord = &move;
    EXPECT_EQ(view->GetCurrentMoveFlags(), 0xC3);
    EXPECT_EQ(view->GetCurrentMoveInput(), nullptr);
    EXPECT_EQ(view->GetGuardPosture(), -1);  // no attack reaches the fighter
    Fx(0).absorbArmorState = 1;
    EXPECT_FALSE(view->HasAbsorbArmorTriggered());
    Fx(0).absorbArmorState = 2;
    EXPECT_TRUE(view->HasAbsorbArmorTriggered());
    A(0).SetStateFlagBits(0, 0x30);
    EXPECT_EQ(view->GetStateFlags(), 0x30u);
    A(0).GetPhysics()->velocity[1] = -2.0f;
    EXPECT_EQ(view->GetVelocityY(), -2.0f);
}

TEST_F(CharaActorTest, ScriptConditionsAnswerFromTheFighterAndItsOpponent) {
    StartBattle();
    SlotRecognizer recognizer;
    recognizer.held = 0x30;
    Fx(0).commandRecognizer = &recognizer;
    Fx(0).landedThisFrame = 1;
    Fx(0).facing = 0;
    Fx(0).wallContact = 2;  // the right wall: behind a fighter facing 0
    Fx(1).facing = 0;
    Fx(1).wallContact = 1;
    Fx(0).partPositions[kPartCentre][0] = 0.0f;
    Fx(1).partPositions[kPartCentre][0] = 0.25f;
    Fx(0).reflexArmorState = 2;
    Fx(0).actionVariantSet = 1;
    Fx(1).knockedOut = 1;
    struct Case {
        int16_t kind;
        int16_t argument;
        int32_t expected;
    };
    const Case cases[] = {
        {7, 0, 0},     {8, 0, 1},    {9, 0, 1},  {9, 1, 0},     {9, 2, 0},
        {10, 250, 1},  {10, 249, 0}, {11, 0, 0}, {12, 0x10, 1}, {13, 0x40, 0},
        {14, 0x30, 1}, {15, 0, 0},   {16, 0, 1}, {17, 0, 1},    {18, 1, 1},
        {18, 0, 0},    {0, 0, 1},    {99, 0, 0},  // the action actor's: 0 always, unknown never
    };
    for (const Case& c : cases)
        EXPECT_EQ(A(0).CheckActionCondition({c.kind, c.argument}), c.expected)
            << c.kind << " " << c.argument;
    Fx(0).commandRecognizer = nullptr;
    EXPECT_EQ(A(0).CheckActionCondition({12, 0x10}), 0);
    // Without an opponent: no wall, no knock-out.
    Actor* other = gActors[1];
    gActors[1] = nullptr;
    EXPECT_EQ(A(0).CheckActionCondition({9, 1}), 0);
    EXPECT_EQ(A(0).CheckActionCondition({17, 0}), 0);
    gActors[1] = other;

    // The part mirror: left and right limbs swap, the centre stays, outside gives -1.
    EXPECT_EQ(A(0).GetMirroredPart(4), 12);
    EXPECT_EQ(A(0).GetMirroredPart(12), 4);
    EXPECT_EQ(A(0).GetMirroredPart(kPartCentre), kPartCentre);
    EXPECT_EQ(A(0).GetMirroredPart(37), -1);
}

TEST_F(CharaActorTest, ScriptRecordsMarkAndSweepTheirEntries) {
    StartBattle();
    SlotRecognizer recognizer;
    Fx(0).commandRecognizer = &recognizer;
    ActorFields& f = Fx(0);
    // A command list takes a recogniser slot once; the same key only marks it again.
    A(0).ApplyEffectCommand({6, 21}, 0x10000);
    A(0).ApplyEffectCommand({6, 21}, 0x10000);
    ASSERT_EQ(recognizer.added.size(), 1u);
    EXPECT_EQ(recognizer.added[0], std::make_pair(21, 6));
    EXPECT_EQ(f.commandLists[1].listId, 21);
    EXPECT_EQ(f.commandLists[1].slot, 1);
    EXPECT_EQ(f.commandLists[0].listId, -1);  // entry 0 is the mode's
    // Flag bit 0: a cancel entry; key -1 registers nothing.
    A(0).ApplyEffectCommand({1, 30}, 0x10001);
    A(0).ApplyEffectCommand({1, 31}, -1);
    EXPECT_EQ(f.cancelEntries[0].id, 30);
    EXPECT_EQ(f.cancelEntries[1].key, -1);
    // A full table takes nothing more.
    for (int32_t i = 0; i < kCancelEntryCount + 2; ++i)
        A(0).ApplyEffectCommand({1, 40 + i}, 0x20000 + i);
    EXPECT_EQ(f.cancelEntries[kCancelEntryCount - 1].id, 40 + kCancelEntryCount - 2);

    // A new frame clears the marks; the timed step frees what stayed unmarked.
    A(0).OnFrameAdvanced();
    A(0).ApplyEffectCommand({1, 30}, 0x10001);
    A(0).SweepScriptEntries();
    EXPECT_EQ(f.cancelEntries[0].id, 30);
    EXPECT_EQ(f.cancelEntries[1].key, -1);
    EXPECT_EQ(f.commandLists[1].key, -1);
    EXPECT_EQ(recognizer.removed, std::vector<int32_t>{1});

    // A keyed record: words 0, 1, 3, 4 and 6, the 16-bit flags at byte 28, parts at 30 and 31.
    Action::KeyedRecord keyed{};
    const float x = 0.5f, y = -1.0f, w = 2.0f, h = 3.0f;
    std::memcpy(&keyed.word[0], &x, 4);
    std::memcpy(&keyed.word[1], &y, 4);
    std::memcpy(&keyed.word[3], &w, 4);
    std::memcpy(&keyed.word[4], &h, 4);
    keyed.word[6] = 0x5;
    keyed.word[7] = 0xFE030000u | 0x1234u;
    A(0).ApplyKeyedCommand(keyed, 0x10002);
    const QuadOverride& q = f.quadOverrides[0];
    EXPECT_EQ(q.x, x);
    EXPECT_EQ(q.y, y);
    EXPECT_EQ(q.width, w);
    EXPECT_EQ(q.height, h);
    EXPECT_EQ(q.quadSetMask, 5u);
    EXPECT_EQ(q.flags, 0x1234);
    EXPECT_EQ(q.part, 3);
    EXPECT_EQ(q.secondPart, -2);
    EXPECT_EQ(q.active, 1);

    // Blends: channel 0 the body's, 1 and 2 the face's and camera's, others nothing; a new
    // frame resets them.
    const float weights[6] = {0.5f, 0.25f, 1, 1, 1, 1};
    Action::BlendRecord blend{};
    blend.value = 7;
    blend.rates[0] = 0.1f;
    A(0).ApplyBlendCommand(blend, weights, 4.0f);
    EXPECT_EQ(f.blendValue, 7);
    EXPECT_EQ(f.blendWeights[1], 0.25f);
    EXPECT_EQ(f.idleFrame, 4.0f);
    blend.channel = 2;
    A(0).ApplyBlendCommand(blend, weights, 4.0f);
    EXPECT_EQ(f.cameraBlend.value, 7);
    EXPECT_EQ(f.cameraBlend.weight, 0.5f);
    EXPECT_EQ(f.cameraBlend.rate, 0.1f);
    EXPECT_EQ(f.faceBlend.value, -1);
    blend.channel = 3;
    blend.value = 9;
    A(0).ApplyBlendCommand(blend, weights, 4.0f);
    EXPECT_EQ(f.blendValue, 7);
    A(0).OnFrameAdvanced();
    EXPECT_EQ(f.blendValue, -1);
    EXPECT_EQ(f.cameraBlend.value, -1);
    EXPECT_EQ(q.active, 0);

    // A new action frees every entry and releases the slots.
    A(0).ApplyEffectCommand({0, 22}, 0x30000);
    A(0).OnActionSelected();
    EXPECT_EQ(f.commandLists[1].key, -1);
    EXPECT_EQ(f.quadOverrides[0].key, -1);
    EXPECT_EQ(f.cancelEntries[0].key, -1);
    EXPECT_EQ(recognizer.removed.back(), 2);
    Fx(0).commandRecognizer = nullptr;
}

TEST_F(CharaActorTest, ThrowHoldCommandsTakeAndReleaseTheOpponent) {
    StartBattle();
    const auto command = [&](uint32_t type, int32_t w1, int32_t w2, int32_t w3) {
        A(0).ApplyOpponentCommand({type, static_cast<uint32_t>(w1), static_cast<uint32_t>(w2),
                                   static_cast<uint32_t>(w3)});
    };
    command(1, 48, 0, 1);
    EXPECT_TRUE(A(1).IsHeldInThrow());
    EXPECT_TRUE(A(0).IsHoldingThrow());
    EXPECT_EQ(Fx(1).stateKind, 24);
    EXPECT_EQ(Fx(1).nextActionId, 48);
    EXPECT_EQ(A(1).GetThrowOptionA(), 1);
    EXPECT_EQ(A(1).GetThrowOptionB(), 1);
    EXPECT_EQ(Fx(1).throwOwnScript, 1);
    EXPECT_EQ(A(1).GetCurrentAction(), 48);
    // Again with the same action: only a restart, the state change is not repeated.
    Fx(1).stateJustEntered = 0;
    command(1, 48, 1, 0);
    EXPECT_EQ(Fx(1).stateJustEntered, 0);
    EXPECT_EQ(A(1).GetThrowOptionA(), 1);
    // Throw targets: any negative word adds the z axis.
    command(3, 0, 4, -6);
    EXPECT_EQ(Fx(1).throwTarget[0], 7);
    EXPECT_EQ(Fx(1).throwTarget[1], 4);
    EXPECT_EQ(Fx(1).throwTarget[2], 6);
    command(3, 0, 4, 6);
    EXPECT_EQ(Fx(1).throwTarget[0], 3);
    command(2, 0, 0, 0);
    EXPECT_FALSE(A(1).HasThrowTarget());
    EXPECT_EQ(Fx(1).throwTarget[1], -1);
    command(0, 0, 0, 0);
    EXPECT_FALSE(A(0).IsInThrowHold());
    EXPECT_FALSE(A(1).IsInThrowHold());
    // Without an opponent nothing happens.
    Actor* other = gActors[1];
    gActors[1] = nullptr;
    command(1, 5, 0, 0);
    EXPECT_FALSE(A(0).IsHoldingThrow());
    gActors[1] = other;
}

TEST_F(CharaActorTest, SpecialScalesApplyOnlyAgainstAMarkedOpponent) {
    // The percent table: 60 for the listed fighters, 75 for the others, 100 outside.
    for (int32_t id : {5, 7, 17, 19, 20, 21, 24, 33, 42, 43})
        EXPECT_EQ(GetSpecialOpponentPercent(id), 60) << id;
    for (int32_t id : {0, 6, 18, 41}) EXPECT_EQ(GetSpecialOpponentPercent(id), 75) << id;
    for (int32_t id : {-1, 44}) EXPECT_EQ(GetSpecialOpponentPercent(id), 100) << id;

    request_->SetFinishSelect(1, 2);
    request_->SetControlFlags(1, 4);
    StartBattle(0, 5);
    Fill(0);
    bool applies = true;
    // Off without the battle option, and without the hit's flag 0x40.
    Fx(0).hitRecordFlags = 0x40;
    EXPECT_EQ(A(0).SpecialOpponentPercent(&applies), kFixedOne);
    EXPECT_FALSE(applies);
    system_->SetOption(kOptionSpecialScale, 1);
    Fx(0).hitRecordFlags = 0;
    EXPECT_EQ(A(0).SpecialOpponentPercent(&applies), kFixedOne);
    EXPECT_FALSE(applies);
    Fx(0).hitRecordFlags = 0x40;
    EXPECT_EQ(A(0).SpecialOpponentPercent(&applies), F(0.6));
    EXPECT_TRUE(applies);

    // With the special percent the damage keeps its fraction between hits: 100 x 0.6 x 1.01.
    A(0).ApplyDamage(F(100), 0, 0);
    EXPECT_EQ(Fx(0).lastDamage, F(60));
    EXPECT_NEAR(Fx(0).damageRemainder / 65536.0, 0.6, 0.002);
    EXPECT_EQ(Fx(0).lastDamagePercent, F(60));
    Fx(0).comboHits = 1;
    A(0).ApplyDamage(F(100), 0, 0);
    EXPECT_EQ(Fx(0).lastDamage, F(61));  // 60.6 + 0.6 carries a whole point
    EXPECT_EQ(Fx(0).vitality, F(1000 - 121));
    system_->SetOption(kOptionSpecialScale, 0);
}

TEST_F(CharaActorTest, SpecialStunScaleFollowsTheOpponentsMove) {
    request_->SetFinishSelect(1, 2);
    request_->SetControlFlags(1, 1);
    StartBattle(0, 18);
    system_->SetOption(kOptionSpecialScale, 1);
    Fill(0);
    Command::CommandEntry move{};
    move.selector = 1;
    // Fighter 18 with a selector-1 move needs the hit's flag; without a move, attack ids 200
    // and 201 do not.
    Fx(0).hitRecordFlags = 0;
    Fx(1).currentMoveRecord = &move;
    EXPECT_EQ(A(0).SpecialDamageScale(), kFixedOne);
    Fx(0).hitRecordFlags = 0x40;
    EXPECT_EQ(A(0).SpecialDamageScale(), F(0.75));
    Fx(0).hitRecordFlags = 0;
    Fx(1).currentMoveRecord = nullptr;
    Fx(0).hitAttackId = 201;
    EXPECT_EQ(A(0).SpecialDamageScale(), F(0.75));
    Fx(0).hitAttackId = 202;
    EXPECT_EQ(A(0).SpecialDamageScale(), kFixedOne);
    // The stun of a hit shrinks by it: 100 x 0.75.
    Fx(0).hitAttackId = 200;
    A(0).AddStun(F(100), 0, 0);
    EXPECT_EQ(Fx(0).stun, F(75));
    system_->SetOption(kOptionSpecialScale, 0);
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {
namespace {

// The fighter as its afterimages' source, as far as starting them reads it.
struct GhostSource final : AfterimageSource {
    const Action::Actor* GetActionActor() const override { return gActors[0]; }
    int32_t GetTimeScale() const override { return kFixedOne; }
    int32_t GetSideTimeScale() const override { return kFixedOne; }
    bool IsAfterimageModeActive() const override { return false; }
    bool IsAfterimageModeWithFlagC() const override { return false; }
    bool IsAfterimageModeEnabled() const override { return false; }
    bool IsDrawable() const override { return true; }
    // The model's counts and no pose yet.
    AfterimagePoseView GetModelPose() const override {
        AfterimagePoseView view;
        view.matrixCount = view.visibilityCount = model != nullptr ? model->GetNodeCount() : 0;
        return view;
    }
    const Eva::EmMaterialSet* GetModelMaterials() const override { return nullptr; }
    int32_t GetDrawCount() const override { return 0; }
    void StopActorEffects(const Action::Actor*) override {}
    const Eva::EmRecordModel* model = nullptr;
};

}  // namespace

TEST_F(CharaActorTest, AfterimagesStartToOppositeSidesOfTheFacing) {
    StartBattle();
    A(0).StartAfterimages(2, 4, 3.0f, std::array<float, 4>{1, 2, 3, 4}.data());  // none: no-op
    GhostSource source;
    source.model = model_.get();
    Afterimage first(&source, 0);
    Afterimage second(&source, 1);
    Fx(0).afterimages[0] = &first;
    Fx(0).afterimages[1] = &second;
    const float offset[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    for (int32_t facing : {0, 1}) {
        Fx(0).facing = facing;
        A(0).StartAfterimages(2, 4, 3.0f, offset);
        const float s = facing == 0 ? 1.0f : -1.0f;  // image 0's side; image 1 takes the other
        const AfterimageState& a = first.GetState();
        const AfterimageState& b = second.GetState();
        EXPECT_EQ(a.delay, 4);
        EXPECT_EQ(b.delay, 8);
        EXPECT_EQ(a.mode, 2);
        EXPECT_FLOAT_EQ(a.spread, 3.0f * s);
        EXPECT_FLOAT_EQ(b.spread, -3.0f * s);
        EXPECT_FLOAT_EQ(a.spreadStep, -3.0f * s / 45.0f);
        EXPECT_FLOAT_EQ(a.baseOffset[0], s);
        EXPECT_FLOAT_EQ(b.baseOffset[0], -s);
        EXPECT_FLOAT_EQ(b.baseOffset[3], 4.0f);
    }
    Fx(0).afterimages[0] = Fx(0).afterimages[1] = nullptr;
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

TEST_F(CharaActorTest, ColourElevenTakesTheHatchingShadersOnlyWhenAllEightArePresent) {
    // Shader programs need shaders on a graphics device.
    Afx::Device& device = Afx::Device::GetInstance();
    ASSERT_EQ(device.Init(Afx::DeviceDesc{}), 0);
    Afx::DisplaySettings settings;
    settings.fullScreen = 0;
    settings.targetFrameRate = 0.0f;
    device.SetDisplaySettings(settings);
    ASSERT_EQ(device.CreateDevice(), 0);
    Eva::EmVertexShaderTable::GetInstance()->AddShader("v", 1, "HATCH_VS.vso");
    Eva::EmPixelShaderTable::GetInstance()->AddShader("p", 1, "HATCH_PS.pso");
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    const auto registerPrograms = [&](int32_t count) {
        programs->Clear();
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(programs->AddProgram(
                          (std::string(kHatchingShaderNames[i]) + " HATCH_VS HATCH_PS").c_str()),
                      0);
    };

    // Seven of the eight: no material changes.
    registerPrograms(7);
    StartBattle(0, 1, 11);
    const Eva::EmMaterialSet* set = Fx(0).modelMaterials;
    ASSERT_NE(set, nullptr);
    for (uint32_t m = 0; m < set->GetMaterialCount(); ++m)
        EXPECT_STREQ(set->GetShaderName(static_cast<int32_t>(m)),
                     materials_->GetShaderName(static_cast<int32_t>(m)));

    // All eight: each material takes the shader of its rule; the others keep theirs.
    registerPrograms(8);
    Bind(0);
    set = Fx(0).modelMaterials;
    int32_t changed = 0;
    for (uint32_t m = 0; m < set->GetMaterialCount(); ++m) {
        const int32_t i = static_cast<int32_t>(m);
        const int32_t entry = SelectHatchingShader(0, set->GetMaterialName(i));
        const char* expected =
            entry >= 0 ? kHatchingShaderNames[entry] : materials_->GetShaderName(i);
        EXPECT_STREQ(set->GetShaderName(i), expected) << set->GetMaterialName(i);
        if (entry >= 0) ++changed;
    }
    EXPECT_GT(changed, 0);
    // The other side's colour is not 11: its materials keep their shaders.
    for (uint32_t m = 0; m < Fx(1).modelMaterials->GetMaterialCount(); ++m)
        EXPECT_STREQ(Fx(1).modelMaterials->GetShaderName(static_cast<int32_t>(m)),
                     materials_->GetShaderName(static_cast<int32_t>(m)));
    programs->Release();
    Eva::EmVertexShaderTable::GetInstance()->Release();
    Eva::EmPixelShaderTable::GetInstance()->Release();
    device.Term();
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

TEST_F(CharaActorTest, EffectSignalsAndComboCountsReachTheirUnits) {
    StartBattle();
    Fill(0);
    gSignals.clear();
    gEffectStops.clear();
    gStageCombo.clear();
    // Stunned: signal 1004 with the dizzy kind; recovering: 1005.
    A(0).AddStun(F(1000), 0, 0);
    ASSERT_EQ(Fx(0).dizzyPhase, 1);
    ASSERT_EQ(gSignals.size(), 1u);
    EXPECT_EQ(gSignals[0].signal, 1004);
    EXPECT_EQ(gSignals[0].source, gActors[0]);
    EXPECT_EQ(gSignals[0].parameter, Fx(0).dizzyKind);
    A(0).SetDizzyPhase(4);
    ASSERT_EQ(gSignals.size(), 2u);
    EXPECT_EQ(gSignals[1].signal, 1005);

    // A finished move raises its deferred signal once.
    Command::CommandEntry move{};
    Fx(0).currentMoveRecord = &move;
    Fx(0).deferredSignal = 7;
    A(0).FinishMove();
    ASSERT_EQ(gSignals.size(), 3u);
    EXPECT_EQ(gSignals[2].signal, 7);
    EXPECT_EQ(Fx(0).deferredSignal, -1);

    // The stage's end message stops each fighter's own effects.
    system_->Broadcast(StageMessage(0));
    EXPECT_EQ(gEffectStops, (std::vector<const Action::Actor*>{gActors[0], gActors[1]}));

    // The stage hears the running combo count, then 0 when the combo ends.
    A(1).AddComboHit(gActors[0], 100, 1);
    A(1).AddComboHit(gActors[0], 100, 2);
    A(1).EndCombo();
    EXPECT_EQ(gStageCombo, (std::vector<int32_t>{1, 3, 0}));
    // A combo that never started tells nothing.
    A(1).EndCombo();
    EXPECT_EQ(gStageCombo.size(), 3u);
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

TEST_F(CharaActorTest, ItemsComeFromTheBattlesCollectionByReference) {
    StartBattle(28, 9);
    EXPECT_EQ(A(0).GetItem(0), nullptr);  // no collection
    ItemCollection items;
    items.Add({kItemSiv01Mask, nullptr, nullptr, nullptr});
    items.Add({kItemPexKnife, nullptr, nullptr, nullptr});
    A(0).SetItemCollection(&items);
    Fx(0).itemRefs[0] = 1;
    Fx(0).itemRefs[1] = 5;  // past the collection
    ASSERT_NE(A(0).GetItem(0), nullptr);
    EXPECT_EQ(A(0).GetItem(0)->GetKind(), kItemPexKnife);
    EXPECT_EQ(A(0).GetItem(1), nullptr);
    EXPECT_EQ(A(0).GetItem(2), nullptr);
    EXPECT_EQ(A(0).GetItem(-1), nullptr);
    A(0).SetItemCollection(nullptr);
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

TEST_F(CharaActorTest, TheCurrentMovesInputComesFromTheSidesCommandData) {
    StartBattle();
    Command::CompiledCommandData compiled;
    Command::CommandData data;
    Command::Testing::CompileAndLoad(
        ReadFile(SourcePath("src/battle/command/testdata/fighter.bcm.txt")), &compiled, &data);
    ASSERT_GT(data.GetSequenceCount(), 1);
    const Com::IFighterState& view = A(0);
    Command::CommandEntry move{};
    move.sequenceIndex = 1;
    Fx(0).currentMoveRecord = &move;
    EXPECT_EQ(view.GetCurrentMoveInput(), nullptr);  // no command data
    gCommandData = &data;
    EXPECT_EQ(view.GetCurrentMoveInput(), &data.GetSequence(1));
    for (int32_t index : {-1, data.GetSequenceCount()}) {
        move.sequenceIndex = index;
        EXPECT_EQ(view.GetCurrentMoveInput(), nullptr) << index;
    }
    Fx(0).currentMoveRecord = nullptr;
    EXPECT_EQ(view.GetCurrentMoveInput(), nullptr);
    gCommandData = nullptr;
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

TEST_F(CharaActorTest, StateFlagRecordsRaiseArmorsForTheirRange) {
    StartBattle();
    ActorFields& f = Fx(0);
    // Entry 4 of the mask, every hurt box, flag bit -1 (always), start 2, one hit, conditions
    // 3, 50 percent and a second value of -5.
    const auto armor = [](int8_t flagBit, int8_t hits) {
        Action::StateFlagsRecord r{};
        r.word[0] = 0x10;
        r.word[1] = 0xFFFFFFFFu;
        r.word[2] =
            static_cast<uint8_t>(flagBit) | 2u << 8 | static_cast<uint8_t>(hits) << 16 | 3u << 24;
        r.word[3] = 50u | 0xFFFBu << 16;
        return r;
    };
    A(0).ApplyStateFlagsCommand(armor(-1, 1), -1);
    EXPECT_EQ(f.armorEntries[0].key, -1);
    A(0).ApplyStateFlagsCommand(armor(-1, 1), 0x10003);
    const ArmorEntry& a = f.armorEntries[0];
    EXPECT_EQ(a.key, 0x10003);
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(a.hitKindMask, 0x10u);
    EXPECT_EQ(a.hurtBoxMask, 0x7777Fu);
    EXPECT_EQ(a.startValue, 2);
    EXPECT_EQ(a.remainingHits, 1);
    EXPECT_EQ(a.conditions, 3);
    EXPECT_EQ(a.damagePercent, 50);
    EXPECT_EQ(a.secondValue, -5);
    EXPECT_EQ(f.effectiveCollisionMasks[4], f.collisionMasks[4] & -1);

    // A flag bit needs that bit of the action actor's mask word.
    A(0).ClearMaskBits(1u << 5);
    A(0).ApplyStateFlagsCommand(armor(5, 2), 0x10004);
    EXPECT_EQ(f.armorEntries[1].key, -1);
    A(0).SetMaskBits(1u << 5);
    A(0).ApplyStateFlagsCommand(armor(5, 2), 0x10004);
    EXPECT_EQ(f.armorEntries[1].key, 0x10004);

    // A spent armor is not marked again on the next frame.
    A(0).OnFrameAdvanced();
    f.armorEntries[0].remainingHits = 0;
    A(0).ApplyStateFlagsCommand(armor(-1, 1), 0x10003);
    A(0).ApplyStateFlagsCommand(armor(5, 2), 0x10004);
    EXPECT_EQ(f.armorEntries[0].active, 0);
    EXPECT_EQ(f.armorEntries[1].active, 1);

    // A new action without keep frees them, sets every mask bit and clears the armor states.
    A(0).ClearMaskBits(1u << 5);
    f.absorbArmorState = 2;
    A(0).OnActionSelected();
    EXPECT_EQ(f.armorEntries[0].key, -1);
    EXPECT_EQ(f.armorEntries[1].key, -1);
    EXPECT_EQ(A(0).GetMaskWord(), ~0u);
    EXPECT_EQ(f.absorbArmorState, 0);
}

}  // namespace Prelk::Game::Battle::Chara

namespace Prelk::Game::Battle::Chara {

// Fighter 43's colour-curve record: its glow text gives the curve table and the blade and eye
// colours; each action's first body animation writes the action entries (the set by the
// channel, the animation's first frame, a million more while the body plays mirrored), the round
// reset drops them and keeps the table. Another fighter's actions write none.
TEST_F(CharaActorTest, FighterFortyThreesActionsWriteItsColourCurveEntries) {
    const char* script =
        "action 0 0\n table animation\n 0 10 index=0\nend\n"
        "action 0 48\n table animation\n 0 10 index=12\nend\n"
        "action 0 300\n table animation\n 0 10 index=7 first=4 end=9\nend\n"
        "action 0 301\n table animation\n 0 10 index=2 part=1\n 0 10 index=5 part=3 first=2 "
        "end=8\nend\n"
        "action 0 302\n table animation\n 0 10 index=6 part=5\nend\n"
        "action 0 303\n table animation\n 0 10 index=9 part=6 flags=8\nend\n"
        "action 0 304\n length 10\nend\n";
    scriptOverride_[0] = scriptOverride_[1] = CompileScript(script);
    glowText_[0] =
        "GlareIntensity: 2\nGlobalColor: 255, 0, 0, 255\nBaseIntensity: 0.5\n"
        "BaseColor: 0, 255, 0, 255\nGlareParameters1: 1, 2, 3, 4\nGlareParameters2: 5, 6, 7, 8\n"
        "GlareEyesIntensity: 3\nGlobalEyesColor: 0, 0, 255, 255\nAnimation: uc1_6\n"
        "MaterialGroup: HOV_Blade_L 0 0.5 1\n";
    ASSERT_NO_FATAL_FAILURE(StartBattle(kColorCurveCharaId, 1));
    const Eva::EmMeshColorCurve& curve = *A(0).GetColorCurve();
    ASSERT_EQ(curve.table, &A(0).GetGlareTable());
    ASSERT_EQ(curve.table->count("uc1_6_HOV_Blade_L"), 1u);
    EXPECT_FALSE(curve.hasAnimation) << "the round reset's action leaves no entries";
    const float colours[8][4] = {{1, 0, 0, 1}, {2, 2, 2, 2}, {0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
                                 {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 1, 1}, {3, 3, 3, 3}};
    const float* loaded[8] = {curve.bladeColorA, curve.bladeScaleA,    curve.bladeColorB,
                              curve.bladeScaleB, curve.bladeConstantC, curve.bladeConstantD,
                              curve.eyeColor,    curve.eyeScale};
    for (int p = 0; p < 8; ++p)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(loaded[p][k], colours[p][k]) << p << " " << k;

    struct Case {
        int32_t action;
        int32_t facing;
        int32_t animation;
        const char* set;
        int32_t frame;
    };
    const Case cases[] = {
        {300, 0, 7, "obj", 4},  // the body's own set from its first frame
        {301, 0, 5, "dm1", 2},  // the face's record is passed over
        {302, 0, 6, "uc1", 0},
        {303, 0, 9, "uc2", kColorCurveMirrored},      // the record mirrors it
        {300, 1, 7, "obj", kColorCurveMirrored + 4},  // the other side mirrors it
        {303, 1, 9, "uc2", 0},                        // both: plays unmirrored
        {304, 1, 9, "uc2", 0},                        // no animation: the entries stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        for (int side = 0; side < 2; ++side) {
            A(side).SetFacing(c.facing);
            A(side).StartCommonAction(c.action);
            ASSERT_EQ(A(side).GetCurrentAction(), c.action);
        }
        EXPECT_TRUE(curve.hasAnimation);
        EXPECT_EQ(curve.animation, c.animation);
        EXPECT_EQ(curve.animationSet, c.set);
        EXPECT_EQ(curve.frame, c.frame);
        EXPECT_FALSE(A(1).GetColorCurve()->hasAnimation) << "fighter 1 keeps no entries";
    }
    EXPECT_EQ(A(1).GetColorCurve()->table, nullptr);

    A(0).ResetForRound();
    EXPECT_FALSE(curve.hasAnimation);
    EXPECT_TRUE(curve.animationSet.empty());
    EXPECT_EQ(curve.table, &A(0).GetGlareTable()) << "the table stays with the fighter";
    EXPECT_FLOAT_EQ(curve.bladeConstantD[3], 8.0f) << "and so do its colours";
}

}  // namespace Prelk::Game::Battle::Chara

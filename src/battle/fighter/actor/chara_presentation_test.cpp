// How the running fighter unit shows its fighters: one "CHARA DRAW" frame with the afterimages
// between the items and the fighters, a hidden fighter in no pass, the pass hooks that come and
// go with the tasks, the afterimages made at binding that sample their fighter while its script
// asks for them and keep under the snapshot's key, the special looks of the effect job, the
// pads' vibration and the model job's motion with its layer poses (fighter 39's option bone, the
// resting face).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/collision_pool.h"
#include "battle/base/battle_setup.h"
#include "battle/base/fixed16.h"
#include "battle/base/memento.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_body_test_support.h"
#include "battle/fighter/actor/chara_collision.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_unit_test_support.h"
#include "battle/fighter/loading/fighter_files_test_support.h"
#include "battle/fighter/body/vibration.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/flow.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "engine/em_task.h"
#include "input/pad_system.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_pass.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Battle::Testing::MakeFighterFileFor;
using Log = std::vector<std::string>;

// The pads of the battle; the motor values the fighters send are kept in order.
class RecordingPads final : public Pad::System {
public:
    RecordingPads() : Pad::System(nullptr, nullptr) {}
    void SetVibration(int player, const uint32_t* values) override {
        sent.push_back({player, static_cast<int>(values[0]), static_cast<int>(values[1])});
    }
    std::vector<std::vector<int>> sent;
};

class CharaPresentationTest : public Chara::Testing::CharaUnitBattleTest {
protected:
    void SetUp() override {
        Chara::Testing::CharaUnitBattleTest::SetUp();
        system_->SetPadSystem(&pads_);
    }
    void TearDown() override {
        system_->SetPadSystem(nullptr);
        Chara::Testing::CharaUnitBattleTest::TearDown();
    }

    // Loads the two fighters and starts the fight.
    void Begin(int32_t fighter0 = 0, int32_t fighter1 = 1) {
        Load(fighter0, fighter1);
        // The draw logs carry the fade level; another test of this process may have left a
        // different one on the battle singleton.
        system_->SetFadeA(1.0f);
        system_->SetFadeB(0.5f);
        system_->Start();
        system_->Update();
        system_->ChangeFlowState(kFlowFight);
        system_->Update();
        // The fighters' own drawing is read alone: the battle's render passes (which open lists
        // of their own and leave the main scene's key) are left out of the render list, and the
        // key an earlier battle of this process left on the render state goes back to 0.
        RenderPass::RemovePassTasks(system_->GetTaskList(1));
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState()->SetSortKeyParts(
            0, 0, 0, 0);
    }

    const Log& DrawLog() const { return U()->GetRenderRecord().log; }

    RecordingPads pads_;
};

// The entries of `log` from `from` up to, not including, `to` (both looked up in order).
Log Between(const Log& log, const std::string& from, const std::string& to) {
    auto a = std::find(log.begin(), log.end(), from);
    auto b = std::find(a, log.end(), to);
    return Log(a, b);
}

TEST_F(CharaPresentationTest, OneDrawFrameShowsSkeletonItemsAfterimagesThenFighters) {
    Begin();
    A(0)->Fields().afterimageModeA = 1;    // fighter 0 leaves afterimages
    A(1)->Fields().colourFade[12] = 1.0f;  // fighter 1's colour fade shows its skeleton
    system_->Render();
    const Log expected = {
        "group 8", "shadow map canvas 3 stage 7 filter 1", "shadow map canvas 4 stage 6 filter 2",
        "shadow constants", "group 8", "object switch on",
        "depth 1 1 cull 4 colour 15 stencil 1 255 8 3",
        // fighter 1's skeleton
        "centre 1.5 0 0 0.5", "material override on", "texture override off",
        "draw skeleton model 1", "centre off", "overrides restored",
        // the items while the fight is shown
        "colour constants zero", "draw items", "draw flags 0x50",
        // fighter 0's afterimages, the sort key rebuilt after them (group 8's)
        "group 13 afterimage", "texture override on", "centre -1.5 0 0 0.5",
        "group 13 stencil 250 mask 7", "draw afterimage 0", "group 14 stencil 248 mask 7",
        "draw afterimage 1", "overrides restored", "afterimage settings reset", "centre off",
        "sort key 134217728",
        // then the fighters
        "group 9 stencil 1 252 7 3 colour 15 15", "fighter colours 0", "material override on",
        "texture override on", "lights mask 1", "object block", "centre -1.5 0 0 0.5",
        "fade neutral", "look 0 0 0 0", "draw model 0", "centre off", "overrides restored",
        "group 9 stencil 1 252 7 3 colour 15 15", "fighter colours 1", "material override on",
        "texture override on", "lights mask 2", "object block", "centre 1.5 0 0 0.5",
        "fade neutral", "look 0 0 0 0", "draw model 1", "centre off", "overrides restored",
        "group 11 draw 10 colour 15 stencil 0 0 8 1", "object colours default",
        "object switch off", "group 12 draw 0", "alpha plane"};
    EXPECT_EQ(DrawLog(), expected);
    // The device states go into the render system's frame (here the fixture's arena): the
    // stencil references of the set-up, the afterimages, the two fighters, the end and the
    // alpha plane.
    std::vector<uint32_t> references;
    for (const Eva::Testing::RecordedCommand& c : Recorded())
        if (c.opcode == Afx::CommandOp::kStencilFunc) references.push_back(c.operands[1]);
    EXPECT_EQ(references, (std::vector<uint32_t>{255, 250, 248, 252, 252, 0, 0}));
    const CharaRenderRecord& r = U()->GetRenderRecord();
    EXPECT_EQ(r.drawFlags, 0u);
    EXPECT_FALSE(r.objectSwitch);
    // Ghost 0 (delay 0) drew the pose it took this frame; ghost 1 (delay 1) needs a second.
    ASSERT_NE(A(0)->GetAfterimage(1), nullptr);
    EXPECT_EQ(A(0)->GetAfterimage(0)->GetRenderRecord().drawCount, 1);
    EXPECT_EQ(A(0)->GetAfterimage(1)->GetRenderRecord().drawCount, 0);

    // Without its texture list fighter 0's Draw (15) is Draw (13): no texture override.
    const void* textures = A(0)->Fields().textureList;
    A(0)->Fields().textureList = nullptr;
    A(0)->Fields().afterimageModeA = 0;
    system_->Render();
    const Log own =
        Between(DrawLog(), "fighter colours 0", "group 9 stencil 1 252 7 3 colour 15 15");
    const Log drawn13 = {"fighter colours 0", "material override on", "texture override off",
                         "lights mask 1",     "object block",         "centre -1.5 0 0 0.5",
                         "fade neutral",      "look 0 0 0 0",         "draw model 0",
                         "centre off",        "overrides restored"};
    EXPECT_EQ(own, drawn13);
    A(0)->Fields().textureList = textures;
    End();
}

TEST_F(CharaPresentationTest, AHiddenFighterDrawsInNoPassAndTheHooksFollowTheTasks) {
    Begin();
    Unit* unit = U();
    A(1)->SetIsHidden(1);
    A(1)->Fields().afterimageModeA = 1;
    A(1)->Fields().colourFade[12] = 1.0f;
    system_->Render();
    for (int32_t pass : {6, 5, 7, 8, 9, 12}) {
        EXPECT_TRUE(IsCharaPassHookInstalled(pass)) << pass;
        CharaPassContext context;
        context.shadowOption = 2;
        context.secondShadowOption = 1;
        context.player = 1;
        unit->RunRenderPass(pass, context);
    }
    const Log& log = DrawLog();
    for (const std::string& entry : log) {
        EXPECT_EQ(entry.find("model 1"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("afterimage"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("centre 1.5"), std::string::npos) << entry;
    }
    // The shown fighter still draws in the passes.
    EXPECT_NE(std::find(log.begin(), log.end(), "draw model 0"), log.end());

    // The hooks leave with the tasks: a pass reaches the fighters no more.
    unit->UnregisterTasks();
    const std::size_t before = log.size();
    for (int32_t pass : {6, 5, 7, 8, 9, 12}) {
        EXPECT_FALSE(IsCharaPassHookInstalled(pass)) << pass;
        CharaPassContext context;
        context.shadowOption = 2;
        unit->RunRenderPass(pass, context);
    }
    EXPECT_EQ(log.size(), before);
    End();
}

TEST_F(CharaPresentationTest, AfterimagesSampleTheirFighterWhileItsScriptAsksAndKeepUnderTheKey) {
    Begin();
    Actor* f = A(0);
    Afterimage* ghost = f->GetAfterimage(0);
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(f->GetAfterimage(1), nullptr);
    EXPECT_EQ(A(1)->GetAfterimage(0)->GetPlayerIndex(), 1);
    // Without the modes the frame ring starts again at every step: it never holds more than
    // the newest sample.
    for (int i = 0; i < 3; ++i) system_->Update();
    EXPECT_EQ(ghost->GetState().writeIndex, 1);
    EXPECT_EQ(ghost->GetState().readPosition, 0);

    // The script's afterimage events: mode A with flag C, a delay of 2 samples.
    const float offset[4] = {};
    f->StartAfterimages(0, 2, 0.0f, offset);
    f->Fields().afterimageModeA = 1;
    f->Fields().modeFlagC = 1;
    std::vector<std::vector<float>> positions;
    for (int i = 0; i < 4; ++i) {
        const float at[4] = {-1.0f + 0.25f * static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        f->SetPosition(at);
        system_->Update();
        positions.emplace_back(f->GetPosition(), f->GetPosition() + 4);
    }
    // Four samples with a delay of 2: the ghost shows the second of them, with the fighter's
    // action.
    EXPECT_EQ(ghost->GetState().filled, 1);
    EXPECT_EQ(ghost->GetState().readPosition, 1);
    EXPECT_FLOAT_EQ(ghost->GetPosition()[0], positions[1][0]);
    EXPECT_EQ(ghost->GetShownFrame().action, f->GetCurrentAction());
    // Afterimage 1 lags twice as far.
    EXPECT_EQ(f->GetAfterimage(1)->GetState().delay, 4);

    // The snapshot keeps the ghosts with their fighter.
    const GameMementoKey key{7, 1};
    U()->PushMemento(key);
    const AfterimageState saved = ghost->GetState();
    system_->Update();
    EXPECT_NE(ghost->GetState().writeIndex, saved.writeIndex);
    U()->PopMemento(key);
    EXPECT_EQ(ghost->GetState().writeIndex, saved.writeIndex);
    EXPECT_EQ(ghost->GetState().readPosition, saved.readPosition);

    // The script turns them off: the frame ring starts again at the next step, so the ghost
    // is two samples short of showing anything.
    f->Fields().afterimageModeA = 0;
    f->Fields().modeFlagC = 0;
    system_->Update();
    EXPECT_EQ(ghost->GetState().writeIndex, 1);
    EXPECT_EQ(ghost->GetState().readPosition, -2);
    End();
}

// The ghost replays the jab it sampled: its own strike list, which the fighter-hit pass asks
// after the fighter's own, holds the jab's live box while the fighter has long stopped.
TEST_F(CharaPresentationTest, AGhostReplaysItsFightersAttackBoxes) {
    Begin();
    Actor* f = A(0);
    const float offset[4] = {};
    f->StartAfterimages(0, 6, 0.0f, offset);
    f->Fields().afterimageModeA = 1;
    f->Fields().modeFlagC = 1;
    Afterimage* ghost = f->GetAfterimage(0);
    ASSERT_NE(ghost, nullptr);
    const auto liveStrikes = [](const Action::Actor* actor) {
        int32_t live = 0;
        const CollisionPool* pool = actor->GetBoxPool(kListStrike);
        for (const BoxEntry* b = pool != nullptr ? pool->GetHead() : nullptr; b != nullptr;
             b = b->next)
            if (b->state == kBoxLive) ++live;
        return live;
    };
    f->ChangeState(16, 0, 200, nullptr);  // the jab: strike box on frames 3 to 5
    int32_t ownFrames = 0;
    int32_t ghostFrames = 0;
    int32_t ghostWhileOwnIdle = 0;
    for (int i = 0; i < 16; ++i) {
        system_->Update();
        const bool own = liveStrikes(f) > 0;
        const bool replayed = liveStrikes(ghost) > 0;
        ownFrames += own ? 1 : 0;
        ghostFrames += replayed ? 1 : 0;
        ghostWhileOwnIdle += replayed && !own ? 1 : 0;
        if (replayed) {
            EXPECT_EQ(ghost->GetShownFrame().action, 200);
        }
    }
    EXPECT_GT(ownFrames, 0);
    EXPECT_EQ(ghostFrames, ownFrames);
    EXPECT_EQ(ghostWhileOwnIdle, ghostFrames) << "the ghost lags six samples behind";
    End();
}

TEST_F(CharaPresentationTest, TheEffectJobRunsTheSpecialLooks) {
    Begin(30, 16);
    // Fighter 30 glows while bit 0 of its command-state bits is clear: while its timed gauge
    // runs.
    const float glow[4] = {0.0f, 0.55f, 0.65f, 0.0f};
    for (const bool running : {false, true, false}) {
        A(0)->Fields().timedGaugeA = A(0)->Fields().timedGaugeAMax = running ? IntToFixed(100) : 0;
        system_->Update();
        EXPECT_EQ((A(0)->GetCommandStateBits() & 1) == 0, running);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(A(0)->Fields().lookValue[k], running ? glow[k] : 0.0f) << running;
    }

    // Fighter 16 starts its core turning at the round's reset; the angle grows each frame.
    const SpecialLook start = A(1)->GetSpecialLook();
    EXPECT_FLOAT_EQ(start.lookRate, 1.0f);
    EXPECT_FLOAT_EQ(start.lookAngle, 0.034906585f);
    system_->Update();
    system_->Update();
    EXPECT_GT(A(1)->GetSpecialLook().lookTarget[2], start.lookTarget[2]);
    // The flow's round reset starts it again.
    U()->Command(2, 0);
    EXPECT_FLOAT_EQ(A(1)->GetSpecialLook().lookTarget[2], 0.0f);
    End();
}

// The face joins the body at 1 - x: a fighter acting through its opponent's slow-motion freeze
// takes x from how far the slow motion has ramped in (a twentieth of it), the slowed fighter
// from its side's time scale (a quarter of it), a stopped one not at all.
TEST_F(CharaPresentationTest, TheFaceJoinsByTheSlowMotionTimeWhileActingThroughAFreeze) {
    Begin();
    ASSERT_TRUE(system_->BeginSlowMotion(1, 4, 1));
    A(1)->SetBoxAttribute(0x40);  // the slowed opponent's freeze lets fighter 0 act
    system_->Update();
    system_->Update();
    const float elapsed = FixedToFloat(system_->GetSlowMotionElapsed());
    ASSERT_GT(elapsed, 0.0f);
    ASSERT_TRUE(A(0)->CanActDuringOpponentFreeze());
    EXPECT_FLOAT_EQ(A(0)->FaceJoinWeight(), 1.0f - elapsed * 0.05f);
    EXPECT_FLOAT_EQ(A(1)->FaceJoinWeight(),
                    1.0f - system_->GetSideTimeScaleFloat(1) * 0.25f);
    A(0)->StartStopTimer(IntToFixed(5));
    EXPECT_FLOAT_EQ(A(0)->FaceJoinWeight(), 0.0f);
    End();
}

TEST_F(CharaPresentationTest, VibrationReachesThePadsButNotInReplayPlayback) {
    Begin();
    A(1)->SetVibration(0.5f, 0.0f, 2.0f);
    pads_.sent.clear();
    U()->VibrationStep();
    U()->VibrationStep();
    U()->VibrationStep();
    // Two frames of the ramp, the last value on the frame its time reaches the end, then none.
    ASSERT_EQ(pads_.sent.size(), 2u);
    EXPECT_EQ(pads_.sent[0], (std::vector<int>{1, 32768, 32768}));
    EXPECT_EQ(pads_.sent[1], (std::vector<int>{1, 16384, 16384}));
    EXPECT_EQ(A(1)->Fields().vibrationDuration, 0.0f);
    End();

    // A replay plays: the ramp still runs, the pads stay quiet.
    request_->SetReplayMode(2);
    Begin();
    A(0)->SetVibration(0.5f, 0.0f, 2.0f);
    pads_.sent.clear();
    U()->VibrationStep();
    EXPECT_TRUE(pads_.sent.empty());
    EXPECT_EQ(A(0)->Fields().vibrationTime, 1.0f);
    End();
}

TEST_F(CharaPresentationTest, TheModelJobAppliesTheMotion) {
    Begin();
    Actor* f = A(0);
    ActorFields& w = f->Fields();
    // The stand action's animation is the frame's first layer and the fighter is drawn.
    ASSERT_GT(w.members.layerCount, 0);
    EXPECT_EQ(w.currentBodyAnimator, w.members.layers[0].animator);
    EXPECT_EQ(w.drawExcluded, 0);
    EXPECT_EQ(f->GetRegionBlend(), nullptr);

    // A blend with the frame's second layer hands the region blend its record.
    w.blendValue = 1;
    const float weights[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    std::copy(weights, weights + 6, w.blendWeights);
    w.members.layers[1] = w.members.layers[0];
    w.members.layerCount = 2;
    f->ApplyMotion();
    const RegionBlendParams* blend = f->GetRegionBlend();
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->flags, kRegionBlendFlags);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(blend->regionGroups[k], w.regionBoneIndex[k]) << k;
        EXPECT_FLOAT_EQ(blend->regionWeights[k], weights[k]) << k;
    }
    EXPECT_FLOAT_EQ(blend->rootWeight, weights[0]);
    // Blend value 3 with a posture other than stand or crouch does nothing.
    w.blendValue = 3;
    w.members.layerCount = 1;
    f->ApplyMotion();
    EXPECT_EQ(f->GetRegionBlend() != nullptr, f->GetEndPosture() == 0 || f->GetEndPosture() == 1);

    // Without a layer there is no body animation and the fighter is not drawn.
    w.blendValue = -1;
    w.members.layerCount = 0;
    f->ApplyMotion();
    EXPECT_EQ(w.currentBodyAnimator, nullptr);
    EXPECT_EQ(w.drawExcluded, 1);

    // The walk start matches the animation's speed to the walk's movement; the test
    // animations' roots do not travel, so the engine's speed stays.
    f->ChangeState(10, 0, -1, nullptr);
    ASSERT_EQ(f->GetCurrentAction(), 16);
    EXPECT_FALSE(f->MatchAnimationSpeed());
    EXPECT_EQ(f->GetEngine()->GetSpeed(), kFixedOne);
    End();
}

// The model job's layer poses on the mini model with two more body clips: one swings the left
// option node up, one opens the jaw (a face bone).
class CharaMotionLayerTest : public Chara::Testing::CharaBodyTest {
protected:
    void StartWithClips() {
        const std::string text = Command::Testing::ReadFile(Command::Testing::SourcePath(
                                     "data-src/fighters/mini.model.txt")) +
                                 "animation option_swing 10\n  key LHOPTION 0 0.3 0\n"
                                 "animation jaw 10\n  key FACE_JAW 0 -0.02 0\n";
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(text, &files_, &error)) << error;
        std::unique_ptr<Eva::EmAnimationFile> clips(
            Eva::EmAnimationFile::Load(files_.animations.data(), files_.animations.size()));
        ASSERT_NE(clips, nullptr);
        auto action = [&](int32_t id, const char* clip) {
            return "action 0 " + std::to_string(id) + " A" + std::to_string(id) +
                   "\n  length 10\n  flags loop\n  table animation\n    0 10 index=" +
                   std::to_string(clips->FindAnimation(clip)) + " first=0 end=10 loop\nend\n";
        };
        std::string script = action(0, "stand") + action(48, "stand") + action(1, "jaw");
        for (int32_t id : {293, 294, 650}) script += action(id, "option_swing");
        bindFaceAnimations_ = true;
        Start(script);
    }
    // One frame of the action's script, then the model job's motion.
    void Play(int32_t action) {
        A(0).GetEngine()->SetAction(action);
        Action::UpdateAction(&A(0), kFixedOne);
        ASSERT_EQ(Fx(0).members.layerCount, 1);
        A(0).ApplyMotion();
    }
};

TEST_F(CharaMotionLayerTest, Fighter39sOptionBoneMovesOnlyInItsActions) {
    StartWithClips();
    const int32_t option = model_->FindNode("LHOPTION");
    const int32_t parent = model_->GetParent(option);
    ASSERT_GE(parent, 0);
    struct Case {
        int32_t charaId;
        int32_t action;
        float rise;  // the option node above its bind place under its parent
    };
    const Case cases[] = {{39, 293, 0.3f}, {39, 650, 0.3f}, {39, 294, 0.0f}, {0, 294, 0.3f}};
    for (const Case& c : cases) {
        Fx(0).charaId = c.charaId;
        Play(c.action);
        const Eva::EmRecordPose* pose = A(0).GetModelPose();
        const float* node = pose->GetNodeMatrix(option);
        const float* above = pose->GetNodeMatrix(parent);
        const float* bind = model_->GetBindTranslation(option);
        EXPECT_FLOAT_EQ(node[13] - above[13], bind[1] + c.rise) << c.charaId << " " << c.action;
        EXPECT_FLOAT_EQ(node[12] - above[12], bind[0]) << c.charaId << " " << c.action;
    }
}

// The frame's face and camera records keep their flags words: bit 3 mirrors them the other way
// (the rig is handed the face's word and mirrors the face by it, the camera step turns the
// camera by it). A frame without such records has none.
TEST_F(CharaMotionLayerTest, TheFaceAndCameraRecordsKeepTheirFlags) {
    const std::string script =
        "action 0 0 A0\n  length 10\n  flags loop\n  table animation\n"
        "    0 10 index=0 first=0 end=10 loop\nend\n"
        "action 0 1 A1\n  length 10\n  flags loop\n  table animation\n"
        "    0 10 index=0 first=0 end=10 loop\n    0 10 index=1 part=1 flags=8 first=0 end=10\n"
        "    0 10 index=16 part=2 flags=24 first=0 end=10\nend\n";
    bindFaceAnimations_ = true;
    Start(script);
    ActorFields& f = Fx(0);
    struct Case {
        int32_t action;
        int32_t faceFlags;
        int32_t cameraFlags;
    };
    for (const Case& c : {Case{1, 8, 24}, Case{0, 0, 0}}) {
        A(0).GetEngine()->SetAction(c.action);
        Action::UpdateAction(&A(0), kFixedOne);
        EXPECT_EQ(f.members.faceFlags, c.faceFlags) << c.action;
        EXPECT_EQ(f.members.cameraFlags, c.cameraFlags) << c.action;
        A(0).ApplyMotion();
        const RigMotion motion = A(0).MakeRigMotion();
        if (c.faceFlags != 0) {
            ASSERT_GE(motion.face.slot, 0) << c.action;
        }
        if (motion.face.slot >= 0) {
            EXPECT_EQ(motion.face.blend, static_cast<uint32_t>(c.faceFlags)) << c.action;
        }
    }
}

TEST_F(CharaMotionLayerTest, TheRestingFaceOnlyWhenTheBodyMovesNoFaceBone) {
    StartWithClips();
    ActorFields& f = Fx(0);
    ASSERT_NE(f.faceAnimator, nullptr);
    ASSERT_GE(f.faceBoneIndex[0], 0);  // the jaw
    struct Case {
        int32_t action;
        bool restingFace;
    };
    for (const Case& c : {Case{1, false}, Case{0, true}, Case{1, false}}) {
        f.faceAnimator->Select(5, 3.0f);
        Play(c.action);
        EXPECT_EQ(f.frameFaceAnimator == f.faceAnimator, c.restingFace) << c.action;
        EXPECT_EQ(f.faceAnimator->GetSelected(), c.restingFace ? 0 : 5) << c.action;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

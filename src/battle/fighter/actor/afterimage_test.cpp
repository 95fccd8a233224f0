// The afterimage: the part maps, the lag of the frame ring, sampling at the fighter's pace, the
// spread, the replayed action with its boxes, the ghost's pose ring and style, and the memento.
#include "battle/fighter/actor/afterimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "battle/action/action_test_support.h"
#include "engine/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Action::Testing::Frames;
using Action::Testing::ScriptRig;

TEST(AfterimagePartMapTest, MirrorChildAndNames) {
    struct Case {
        int32_t part;
        int32_t mirror;
        int32_t child;
    };
    const Case cases[] = {
        {0, 0, 0},    {1, 1, 2},    {2, 2, 24},   {4, 12, 5},   {11, 19, 11}, {12, 4, 13},
        {19, 11, 19}, {17, 9, 18},  {20, 22, 20}, {22, 20, 22}, {21, 23, 21}, {25, 25, 25},
        {26, 27, 26}, {33, 32, 33}, {35, 34, 35}, {36, 36, 36}, {37, -1, -1}, {-1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMirroredBoneIndex(c.part), c.mirror) << c.part;
        EXPECT_EQ(GetChildPartIndex(c.part), c.child) << c.part;
    }
    EXPECT_STREQ(GetPartName(20), "LHOPTION");
    EXPECT_EQ(GetPartName(37), nullptr);
    EXPECT_STREQ(GetRegionName(5), "RLEG");
    EXPECT_STREQ(GetRegionName(6), "NONE");
}

TEST(AfterimageMaterialTest, RenderStateCopyDropsBlendingGlareAndEdge) {
    using F = Eva::EmMaterialFlags;
    struct Case {
        uint32_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {F::kAlphaBlend, F::kAlphaTest | (100u << 16)},                             // test at 100
        {F::kAlphaBlend | F::kAlphaTest | (7u << 16), F::kAlphaTest | (7u << 16)},  // kept
        {F::kGlare | F::kNoEdge | F::kBackFace, F::kBackFace},
        {F::kAlphaTest | (9u << 16), F::kAlphaTest | (9u << 16)},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeAfterimageRenderState(c.in), c.out) << c.in;
}

constexpr const char* kModel = R"(
node ROOT - 0 1 0
node ARM ROOT 0.5 0 0
material Skin_Body Base_W
material Eye_L Eye_W
)";

// The fighter: a scripted action actor with its engine, and the fighter answers of a source.
struct FighterRig : AfterimageSource {
    explicit FighterRig(const std::string& script) : rig(script) {
        std::string error;
        EXPECT_TRUE(Eva::CompileModelSource(kModel, &files, &error)) << error;
        model.reset(Eva::EmRecordModel::Create(files.model.data(), files.model.size(), 0));
        materials.reset(Eva::EmMaterialSet::Create());
        EXPECT_NE(materials->Parse(files.materials.data(), files.materials.size()), -1);
        pose = std::make_unique<Eva::EmRecordPose>(model.get());
        rig.actor.playerIndex = 1;
    }

    const Action::Actor* GetActionActor() const override { return &rig.actor; }
    int32_t GetTimeScale() const override { return timeScale; }
    int32_t GetSideTimeScale() const override { return sideTimeScale; }
    bool IsAfterimageModeActive() const override { return modeActive; }
    bool IsAfterimageModeWithFlagC() const override { return modeActive && flagC; }
    bool IsAfterimageModeEnabled() const override { return modeActive && enabled; }
    bool IsDrawable() const override { return drawable; }
    AfterimagePoseView GetModelPose() const override { return ViewRecordPose(*pose, &visibility); }
    const Eva::EmMaterialSet* GetModelMaterials() const override { return materials.get(); }
    int32_t GetDrawCount() const override { return drawCount; }
    void StopActorEffects(const Action::Actor*) override { ++effectStops; }

    // Moves the fighter to x = `x` (position and every part) and steps the afterimage.
    void StepAt(Afterimage& afterimage, float x, int32_t newAction = 0) {
        const float p[4] = {x, 0.0f, 0.0f, 1.0f};
        rig.actor.SetPosition(p);
        for (auto& part : rig.actor.parts) part[0] = x;
        afterimage.Step(newAction);
    }

    ScriptRig rig;
    Eva::EmModelSourceFiles files;
    std::unique_ptr<Eva::EmRecordModel> model;
    std::unique_ptr<Eva::EmMaterialSet> materials;
    std::unique_ptr<Eva::EmRecordPose> pose;
    mutable std::vector<int32_t> visibility;
    int32_t timeScale = kFixedOne;
    int32_t sideTimeScale = kFixedOne;
    bool modeActive = true;
    bool flagC = true;
    bool enabled = true;
    bool drawable = true;
    int32_t drawCount = 0;
    int effectStops = 0;
};

constexpr const char* kIdle = R"(
action 0 0
  length 60
end
action 0 1
  length 60
end
)";

TEST(AfterimageTest, TheShownFrameLagsByTheDelay) {
    FighterRig fighter(kIdle);
    Afterimage a(&fighter, 0);  // delay 0
    EXPECT_EQ(a.GetState().readPosition, -1);
    fighter.StepAt(a, 5.0f);
    EXPECT_EQ(a.GetState().readPosition, 0);  // the newest sample at once
    EXPECT_EQ(a.GetPosition()[0], 5.0f);

    a.SetDelay(3);
    for (int step = 1; step <= 3; ++step) {
        fighter.StepAt(a, static_cast<float>(step));
        EXPECT_LT(a.GetState().readPosition, 0) << step;
    }
    for (int step = 4; step <= 40; ++step) {  // across the ring's wrap
        fighter.StepAt(a, static_cast<float>(step));
        ASSERT_GE(a.GetState().readPosition, 0);
        EXPECT_EQ(a.GetPosition()[0], static_cast<float>(step - 3)) << step;
        EXPECT_EQ(a.GetPartPosition(3)[0], static_cast<float>(step - 3));
    }
    // The flag-C mode off resets the frame ring and stops the afterimage's effects.
    fighter.flagC = false;
    fighter.StepAt(a, 41.0f);
    EXPECT_EQ(a.GetState().filled, 1);
    EXPECT_EQ(a.GetState().readPosition, -3);
    EXPECT_EQ(fighter.effectStops, 1);
}

TEST(AfterimageTest, DelaysOutsideTheRingAreClamped) {
    FighterRig fighter(kIdle);
    Afterimage a(&fighter, 1);
    EXPECT_EQ(a.GetState().delay, 1);
    EXPECT_EQ(a.GetPoseRing().GetHeader().count, 2);
    struct Case {
        int32_t given;
        int32_t delay;
    };
    for (const Case c : {Case{40, 31}, Case{-3, 0}, Case{31, 31}}) {
        a.SetDelay(c.given);
        EXPECT_EQ(a.GetState().delay, c.delay);
        EXPECT_EQ(a.GetState().readPosition, -1 - c.delay);
        EXPECT_EQ(a.GetPoseRing().GetHeader().depth, c.delay);
        EXPECT_EQ(a.GetPoseRing().GetHeader().readCounter, -1 - c.delay);
    }
}

TEST(AfterimageTest, SamplesFollowTheFightersTimeScale) {
    FighterRig fighter(kIdle);
    fighter.timeScale = kFixedOne / 2;
    Afterimage a(&fighter, 0);
    std::vector<int32_t> writes;
    for (int step = 0; step < 6; ++step) {
        fighter.StepAt(a, 0.0f);
        writes.push_back(a.GetState().writeIndex);
        a.CaptureAndCheck();  // the pose capture ends the request
    }
    // Construction asks for the first sample; then one every second step.
    EXPECT_EQ(writes, (std::vector<int32_t>{1, 2, 2, 3, 3, 4}));
}

TEST(AfterimageTest, SpreadDecaysOver45Steps) {
    FighterRig fighter(kIdle);
    Afterimage a(&fighter, 0);
    a.SetSpread(1.0f, -1.0f / 45.0f);
    for (int step = 1; step <= 44; ++step) fighter.StepAt(a, 0.0f);
    EXPECT_NEAR(a.GetState().spread, 1.0f / 45.0f, 1e-6f);
    // The 45th step leaves only the float rounding of the sum, which the next step clears.
    fighter.StepAt(a, 0.0f);
    EXPECT_NEAR(a.GetState().spread, 0.0f, 1e-6f);
    fighter.StepAt(a, 0.0f);
    EXPECT_EQ(a.GetState().spread, 0.0f);
    EXPECT_EQ(a.GetState().spreadStep, 0.0f);
    fighter.StepAt(a, 0.0f);
    EXPECT_EQ(a.GetState().spread, 0.0f);
}

TEST(AfterimageTest, SamplesCarryTheActionAndItsPreviousFrame) {
    FighterRig fighter(kIdle);
    fighter.rig.Start(0);
    fighter.rig.Step(Frames(2.0));
    Afterimage a(&fighter, 0);
    fighter.StepAt(a, 0.0f);  // the first sample takes the engine's previous frame
    const AfterimageFrame& first = a.GetState().frames[0];
    EXPECT_EQ(first.action, 0);
    EXPECT_EQ(first.frame, Frames(2.0));
    EXPECT_EQ(first.previousFrame, fighter.rig.engine.GetPreviousFrame());
    EXPECT_EQ(first.actionFile, &fighter.rig.compiled->file);
    a.CaptureAndCheck();

    fighter.rig.Step(Frames(1.0));
    fighter.StepAt(a, 0.0f);
    EXPECT_EQ(a.GetState().frames[1].previousFrame, Frames(2.0));  // the same action
    a.CaptureAndCheck();

    fighter.rig.Start(1);
    fighter.StepAt(a, 0.0f, 1);
    const AfterimageFrame& changed = a.GetState().frames[2];
    EXPECT_EQ(changed.action, 1);
    EXPECT_EQ(changed.previousFrame, -1);
    EXPECT_EQ(changed.newAction, 1);
    EXPECT_EQ(a.GetCurrentAction(), 1);  // replayed by the afterimage's own engine
}

constexpr const char* kStrike = R"(
action 0 0
  length 60
end
action 0 1
  length 20
  table box
    0 10 pool=1 class=-1 part_a=1 part_b=2 raw27=255 flags=4
    0 10 pool=2 class=-1 part_a=1 flags=32768
end
)";

TEST(AfterimageTest, TheReplayedFrameHasItsBoxesAtTheStoredParts) {
    FighterRig fighter(kStrike);
    Afterimage a(&fighter, 0);
    a.SetDelay(2);
    EXPECT_EQ(a.GetBoxOwnerTag(), 2u);  // player 1
    fighter.rig.Start(1);
    fighter.rig.actor.parts[2][1] = 1.0f;
    for (int step = 0; step < 4; ++step) {
        fighter.StepAt(a, 10.0f + step, step == 0);
        a.CaptureAndCheck();
        fighter.rig.Step(Frames(1.0));
    }
    // The fourth sample shows the second: action 1 at frame 1 (from 0), the fighter at x = 11.
    ASSERT_EQ(a.GetState().readPosition, 1);
    EXPECT_EQ(a.GetCurrentFrame(), Frames(1.0));
    CollisionPool* strikes = a.GetBoxPool(1);
    ASSERT_EQ(strikes->GetUsedCount(), 1);
    const BoxEntry* box = strikes->GetHead();
    EXPECT_EQ(box->state, kBoxLive);
    EXPECT_EQ(box->ownerTag, 2u);
    EXPECT_EQ(box->data->actor, &a);
    EXPECT_EQ(box->data->record.flags & 0x4, 0);      // bit 2 cleared
    EXPECT_EQ(box->data->record.raw27 & 0x7, 0);      // pool 1: low three bits cleared
    EXPECT_EQ(box->data->record.raw27 & 0xF8, 0xF8);  // the others kept
    EXPECT_EQ(a.GetBoxPool(2)->GetUsedCount(), 0);    // bit 15: no box
    // Placed from the stored parts 1 and 2 at x = 11.
    EXPECT_EQ(box->quad.centre[0], 11.0f);
    // The fighter's own boxes are not the afterimage's.
    EXPECT_EQ(fighter.rig.actor.GetBoxPool(1), nullptr);

    // The box follows the replayed frames and goes stale after the command's range.
    for (int step = 4; step < 16; ++step) {
        fighter.StepAt(a, 10.0f + step);
        a.CaptureAndCheck();
        fighter.rig.Step(Frames(1.0));
    }
    EXPECT_EQ(box->state, kBoxStale);
}

TEST(AfterimageTest, TheGhostDrawsOnlyWithItsModesAndADrawablePose) {
    FighterRig fighter(kIdle);
    Afterimage a(&fighter, 1);
    EXPECT_EQ(a.GetMaterialSet(4).size(), 2u);
    EXPECT_EQ(a.GetMaterialSet(4)[1].name, "Eye_L");
    EXPECT_EQ(a.GetMaterialSet(4)[1].shader, "AfterImageRim_W");

    fighter.modeActive = false;  // both mode flags clear
    for (int step = 0; step < 4; ++step) {
        fighter.StepAt(a, 0.0f);
        EXPECT_FALSE(a.CaptureAndCheck());
    }
    EXPECT_LT(a.GetPoseRing().GetHeader().readCounter, 0);

    // The pose ring is emptied at each step and refilled by one capture: with delay 1 the
    // pose captured in the last step without the modes shows in the first step with them.
    EXPECT_EQ(a.GetPoseRing().GetHeader().readCounter, -1);
    fighter.modeActive = true;
    fighter.StepAt(a, 0.0f);
    EXPECT_TRUE(a.CaptureAndCheck());
    fighter.enabled = false;
    EXPECT_FALSE(a.CaptureAndCheck());
    fighter.enabled = true;

    // An undrawable fighter records an undrawable slot.
    fighter.drawable = false;
    fighter.StepAt(a, 0.0f);
    a.CaptureAndCheck();
    fighter.StepAt(a, 0.0f);
    EXPECT_FALSE(a.CaptureAndCheck());
}

TEST(AfterimageTest, StyleRowsAndTheGhostsPoseOffset) {
    FighterRig fighter(kIdle);
    Afterimage a(&fighter, 1);
    a.SetDelay(0);
    const float base[4] = {0.0f, 2.0f, 0.0f, 0.0f};
    a.SetBaseOffset(base);
    a.SetSpread(0.5f, 0.0f);
    fighter.StepAt(a, 0.0f);
    ASSERT_TRUE(a.CaptureAndCheck());

    fighter.drawCount = 61;  // odd: afterimage 1 shows; 1 frame into the cycle
    a.SetMode(2);
    a.Draw(1.0f);
    const AfterimageRenderRecord& record = a.GetRenderRecord();
    EXPECT_EQ(record.overrideSet, 1);
    EXPECT_EQ(record.drawCount, 1);
    ASSERT_NE(record.drawnPose, nullptr);
    const AfterimageMaterial& m = a.GetMaterialSet(1)[0];
    EXPECT_EQ(m.parameter90[1], 0.75f);
    EXPECT_EQ(m.parameter90[3], 0.08f);
    EXPECT_EQ(m.parameter91[0], 1.0f);
    EXPECT_EQ(m.parameter91[1], 0.016666f);
    EXPECT_EQ(m.parameter91[2], 1.5f);

    // The root node (bind translation y = 1) moved by the spread and the base offset, and its
    // inverse stored beside it.
    const AfterimagePose& pose = *record.drawnPose;
    EXPECT_EQ(pose.matrices[12], 0.5f);
    EXPECT_EQ(pose.matrices[13], 3.0f);
    EXPECT_FLOAT_EQ(pose.rootInverse[12], -0.5f);
    EXPECT_FLOAT_EQ(pose.rootInverse[13], -3.0f);

    a.SetMode(9);  // outside the table: mode 0
    fighter.drawCount = 60;
    a.Draw(0.0f);
    EXPECT_EQ(record.overrideSet, 0);
    EXPECT_EQ(a.GetMaterialSet(0)[0].parameter90[3], -0.3f);
    EXPECT_EQ(a.GetMaterialSet(0)[0].parameter91[0], -1.0f);
    a.ApplyStyleOfMode(1, 0.0f);
    EXPECT_EQ(a.GetMaterialSet(1)[0].parameter90[0], 0.8f);  // row 1 x 5 + 1
}

TEST(AfterimageTest, MementoRoundTrip) {
    FighterRig fighter(kStrike);
    Afterimage a(&fighter, 0);
    a.SetDelay(3);
    fighter.rig.Start(1);
    const GameMementoKey key{1, 1};
    for (int step = 0; step < 6; ++step) {
        fighter.StepAt(a, static_cast<float>(step));
        a.CaptureAndCheck();
    }
    a.SaveMementoKey(key);
    const AfterimageState saved = a.GetState();
    const AfterimagePoseRing::Header ring = a.GetPoseRing().GetHeader();
    const std::vector<float> pose = a.GetPoseRing().GetPose(1)->matrices;

    a.SetDelay(7);  // another depth: the restore makes the ring again
    a.SetSpread(3.0f, 0.5f);
    for (int step = 0; step < 9; ++step) {
        fighter.StepAt(a, 50.0f + step);
        a.CaptureAndCheck();
    }
    a.RestoreMementoKey(key);
    EXPECT_EQ(std::memcmp(&a.GetState(), &saved, sizeof saved), 0);
    EXPECT_EQ(std::memcmp(&a.GetPoseRing().GetHeader(), &ring, sizeof ring), 0);
    EXPECT_EQ(a.GetPoseRing().GetPose(1)->matrices, pose);
    EXPECT_EQ(a.GetPoseRing().GetPose(4), nullptr);
    EXPECT_EQ(a.GetMementoSize(),
              sizeof(Afterimage::Memento) + 4 * AfterimagePose::ImageSize(2, 2));
    EXPECT_EQ(a.SaveMemento(nullptr, key), 0);
    EXPECT_EQ(a.RestoreMemento(nullptr, key), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

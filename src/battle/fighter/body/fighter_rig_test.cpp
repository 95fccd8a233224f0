#include "battle/fighter/body/fighter_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "battle/fighter/body/held_size.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"

namespace Prelk::Game::Battle::Chara {
namespace {

// Two arms that mirror into each other, a jaw, a hand end, and clips that raise an arm, wave
// the other, open the jaw and carry the waist forward. Local y values: arms 0.1 up in "rest",
// the right arm 0.3 up in "wave", the jaw 0.1 up in "rest" and 0.1 down in "jaw".
constexpr const char* kText = R"(
node LND - 0 0 0
node WAIST LND 0 1.0 0
node LARM WAIST 0.2 0 0
node RARM WAIST -0.2 0 0
node LHN LARM 0.1 0 0
node FACE_JAW WAIST 0 0.5 0
group BODY
group LARM
group RARM
bone_group WAIST BODY
bone_group LARM LARM
bone_group LHN LARM
bone_group RARM RARM
mirror LARM RARM 0x10420
mirror RARM LARM 0x10420
animation rest 10
key LARM 0 0.1 0
key RARM 0 0.1 0
key FACE_JAW 0 0.1 0
animation wave 10
key LARM 0 0.1 0
key RARM 0 0.3 0
animation jaw 10
key FACE_JAW 0 -0.1 0
animation walk 10
key WAIST 0 0 0 0.5 0 0
)";

enum Clip { kRest, kWave, kJaw, kWalk };
enum Slot { kBody, kOther, kFace };

class FighterRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(kText, &files_, &error)) << error;
        ASSERT_TRUE(rig_.Bind(files_.skinnedModel.data(), files_.skinnedModel.size(),
                              files_.skinnedModel.data(), files_.skinnedModel.size(), nullptr,
                              nullptr));
        for (int slot : {kBody, kOther, kFace})
            rig_.BindPlayer(slot, files_.motions.data(), files_.motions.size());
        // A record file is no skeletal animation: its slot stays empty.
        rig_.BindPlayer(3, files_.animations.data(), files_.animations.size());
    }
    static RigLayer Layer(int slot, int clip, float frame = 0.0f, uint32_t blend = 0) {
        return RigLayer{slot, Eva::EmAnimator::State{clip, frame}, blend};
    }
    // A bone's model-space translation of the frame being written.
    float At(const char* bone, int axis) const {
        const int32_t b = rig_.GetModel()->FindBone(bone);
        return rig_.GetModel()->GetBoneMatrices()[b].m[3][axis];
    }
    Eva::EmModelSourceFiles files_;
    FighterRig rig_;
};

TEST_F(FighterRigTest, BindsTheSkeletalFilesOnly) {
    EXPECT_NE(rig_.GetSkeletonModel(), nullptr);
    EXPECT_NE(rig_.GetPlayer(kBody), nullptr);
    EXPECT_EQ(rig_.GetPlayer(3), nullptr);
    EXPECT_EQ(rig_.GetPlayer(FighterRig::kSlotCount), nullptr);
    FighterRig record;
    EXPECT_FALSE(
        record.Bind(files_.model.data(), files_.model.size(), nullptr, 0, nullptr, nullptr));
    RigMotion motion;
    motion.layerCount = 1;
    motion.layers[0] = Layer(kBody, kRest);
    EXPECT_FALSE(record.Pose(motion));
}

// A layer's pose is mirrored when the fighter's mirroring differs from bit 3 of its blend word:
// the raised arm then shows on the other side.
TEST_F(FighterRigTest, MirrorsALayerWhenTheFighterDiffersFromItsBlendWord) {
    struct Case {
        bool mirrored;
        uint32_t blend;
        bool swapped;
    };
    const Case cases[] = {{false, 0, false}, {true, 0, true}, {true, 8, false}, {false, 8, true}};
    for (const Case& c : cases) {
        RigMotion motion;
        motion.mirrored = c.mirrored;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kWave, 0.0f, c.blend);
        ASSERT_TRUE(rig_.Pose(motion));
        const float left = At("LARM", 1), right = At("RARM", 1);
        EXPECT_FLOAT_EQ(c.swapped ? left : right, 1.3f) << c.mirrored << " " << c.blend;
        EXPECT_FLOAT_EQ(c.swapped ? right : left, 1.1f) << c.mirrored << " " << c.blend;
        // The mirrored arm keeps its side of the body.
        EXPECT_LT(At("RARM", 0), 0.0f);
    }
}

// The body blend mixes the blend-in into the body region by region: only the regions given
// move, by their weight; without region parameters the body plays alone.
TEST_F(FighterRigTest, TheBodyBlendMixesTheGivenRegionsByTheirWeights) {
    const float weights[6] = {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t rightArmOnly[6] = {2, -1, -1, -1, -1, -1};
    const float reference[3] = {};
    RegionBlendParams region;
    const RigBodyBlend blend{weights, rightArmOnly, false, reference, reference, &region};
    struct Case {
        const RigBodyBlend* blend;
        int blendInSlot;
        float rightArm;
    };
    const Case cases[] = {{&blend, kOther, 1.2f},
                          {nullptr, kOther, 1.1f},
                          {&blend, -1, 1.1f},
                          {&blend, kBody, 1.1f}};
    for (const Case& c : cases) {
        RigMotion motion;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kRest);
        motion.blendIn = Layer(c.blendInSlot, kWave);
        motion.blend = c.blend;
        ASSERT_TRUE(rig_.Pose(motion));
        EXPECT_NEAR(At("RARM", 1), c.rightArm, 1e-5f) << c.blendInSlot;
        EXPECT_NEAR(At("LARM", 1), 1.1f, 1e-5f);
        EXPECT_NEAR(At("WAIST", 1), 1.0f, 1e-5f);
    }
}

// A skeletal file over the test model's bones (same names and order) whose one clip turns the
// waist about y by `yaw` degrees.
std::string TurnedWaistFile(float yaw) {
    Eva::EmAnimationFileSource file;
    file.hasSkeleton = true;
    const char* names[6] = {"LND", "WAIST", "LARM", "RARM", "LHN", "FACE_JAW"};
    const int16_t parents[6] = {-1, 0, 1, 1, 2, 1};
    for (int b = 0; b < 6; ++b) {
        Eva::EmBoneSource bone;
        bone.name = names[b];
        bone.parent = parents[b];
        bone.firstChild = -2;
        file.skeleton.bones.push_back(bone);
    }
    file.skeleton.LinkChildren();
    file.skeleton.cullingBone = 1;
    Eva::EmAnimationSource clip;
    clip.name = "turn";
    clip.frameCount = 10;
    Eva::EmTrackSource track;
    track.record = 1;
    track.component = 1;  // rotation
    track.axis = 1;
    track.frames = {0, 9};
    track.values = {yaw, yaw};
    clip.tracks.push_back(track);
    file.animations.push_back(clip);
    return Eva::EmWriteAnimationFile(file);
}

// The blend's weights take how far apart the two players' roots face, as their poses stand: a
// blend-in whose waist is turned a right angle from the body's blends in whole (inverted: not
// at all), unless the blend-in's reference turns it back; half a right angle counts 1 - cos 45.
TEST_F(FighterRigTest, TheBodyBlendWeighsTheRootsFacingFromThePlayersPoses) {
    constexpr float kQuarter = 1.5707963f;
    struct Case {
        float yaw;  // the blend-in's waist, degrees
        float inReferenceY;
        bool invert;
        float h;  // the facing term
    };
    const Case cases[] = {{0.0f, 0.0f, false, 0.0f},       {90.0f, 0.0f, false, 1.0f},
                          {90.0f, 0.0f, true, 1.0f},       {90.0f, kQuarter, false, 0.0f},
                          {45.0f, 0.0f, false, 0.2928932f}, {-90.0f, 0.0f, false, 1.0f}};
    // The players read their files in place: every file lives as long as the rig.
    std::vector<std::string> files;
    files.reserve(std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.yaw) + " " + std::to_string(c.inReferenceY) +
                     (c.invert ? " inverted" : ""));
        const std::string& turned = files.emplace_back(TurnedWaistFile(c.yaw));
        rig_.BindPlayer(kOther, turned.data(), turned.size());
        const float weights[6] = {0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
        const int32_t groups[6] = {0, 2, -1, -1, -1, -1};
        const float outReference[3] = {};
        // The blend-in's reference turned by minus its root's yaw faces it back the body's way.
        const float inReference[3] = {0.0f, c.inReferenceY, 0.0f};
        RegionBlendParams region;
        region.regionWeights[0] = -1.0f;
        const RigBodyBlend blend{weights, groups, c.invert, outReference, inReference, &region};
        RigMotion motion;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kRest);
        motion.blendIn = Layer(kOther, 0);
        motion.blend = &blend;
        ASSERT_TRUE(rig_.Pose(motion));
        // Every region takes the same facing term on its own weight.
        for (int k = 0; k < 2; ++k) {
            const float w = std::min(1.0f, weights[k] + c.h);
            EXPECT_NEAR(region.regionWeights[k], c.invert ? 1.0f - w : w, 1e-5f) << k;
        }
        EXPECT_FLOAT_EQ(region.rootWeight, region.regionWeights[0]);
        EXPECT_EQ(region.regionGroups[1], 2);
        EXPECT_EQ(region.flags, kRegionBlendFlags);
    }
    rig_.BindPlayer(kOther, files_.motions.data(), files_.motions.size());
}

TEST(FighterRigBlendTest, RegionEntriesStepFromGroupToGroupSkippingAbsentOnes) {
    RegionBlendParams region;
    const int32_t groups[6] = {0, -1, 3, 1, -1, 5};
    for (int k = 0; k < 6; ++k) {
        region.regionGroups[k] = groups[k];
        region.regionWeights[k] = 0.1f * k;
    }
    region.flags = kRegionBlendFlags;
    region.rootWeight = 0.25f;
    Eva::EmAnimationBlendEntry entries[6];
    Eva::EmAnimationBlend blend;
    MakeAnimationBlend(region, entries, &blend);
    ASSERT_EQ(blend.entryCount, 4);
    EXPECT_EQ(blend.entries, entries);
    const int32_t steps[4] = {0, 3, -2, 4};
    const float w[4] = {0.0f, 0.2f, 0.3f, 0.5f};
    for (int e = 0; e < 4; ++e) {
        EXPECT_EQ(entries[e].step, steps[e]) << e;
        EXPECT_FLOAT_EQ(entries[e].weight, w[e]) << e;
    }
    EXPECT_EQ(blend.flags, kRegionBlendFlags);
    EXPECT_FLOAT_EQ(blend.weight, 0.25f);
}

// The face joins the body at its weight on the bones it animates; the body's root and the bones
// the face leaves alone stay as the body has them.
TEST_F(FighterRigTest, TheFaceJoinsTheBodyAtItsWeight) {
    struct Case {
        int faceSlot;
        float weight;
        float jaw;
    };
    const Case cases[] = {{kFace, 0.75f, 1.45f}, {kFace, 1.0f, 1.4f}, {-1, 0.75f, 1.6f}};
    for (const Case& c : cases) {
        RigMotion motion;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kRest);
        motion.face = Layer(c.faceSlot, kJaw);
        motion.faceWeight = c.weight;
        ASSERT_TRUE(rig_.Pose(motion));
        EXPECT_NEAR(At("FACE_JAW", 1), c.jaw, 1e-5f) << c.weight;
        EXPECT_NEAR(At("LARM", 1), 1.1f, 1e-5f);
        EXPECT_NEAR(At("WAIST", 1), 1.0f, 1e-5f);
    }
}

// The face is mirrored as a layer is, by its record's bit 3: a waving face clip raises the arm
// of the other side when the bit turns it against the fighter's mirroring.
TEST_F(FighterRigTest, TheFaceIsMirroredByItsRecordsBitThree) {
    struct Case {
        bool mirrored;
        uint32_t flags;
        bool swapped;
    };
    for (const Case& c : {Case{false, 0, false}, Case{false, 8, true}, Case{true, 8, false}}) {
        RigMotion motion;
        motion.mirrored = c.mirrored;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kRest, 0.0f, c.mirrored ? 8u : 0u);
        motion.face = Layer(kFace, kWave, 0.0f, c.flags);
        motion.faceWeight = 1.0f;
        ASSERT_TRUE(rig_.Pose(motion));
        EXPECT_NEAR(At(c.swapped ? "LARM" : "RARM", 1), 1.3f, 1e-5f) << c.mirrored << c.flags;
        EXPECT_NEAR(At(c.swapped ? "RARM" : "LARM", 1), 1.1f, 1e-5f) << c.mirrored << c.flags;
    }
}

// Bits 0 to 2 of the blend word take the root's travel out along x, y, z.
TEST_F(FighterRigTest, TheBlendWordTakesTheRootsTravelOut) {
    for (uint32_t blend : {0u, 1u, 6u}) {
        RigMotion motion;
        motion.layerCount = 1;
        motion.layers[0] = Layer(kBody, kWalk, 9.0f, blend);
        ASSERT_TRUE(rig_.Pose(motion));
        EXPECT_NEAR(At("WAIST", 0), (blend & 1) != 0 ? 0.0f : 0.5f, 1e-5f) << blend;
        EXPECT_NEAR(At("LARM", 0), (blend & 1) != 0 ? 0.2f : 0.7f, 1e-5f) << blend;
        EXPECT_NEAR(At("WAIST", 1), 1.0f, 1e-5f) << blend;
    }
}

// A held fighter's waist sinks to its size in the thrower's animation while its hands and feet
// stay where that animation holds them: the frame's attachment matrices take them back there
// when the frame is placed, and only while the fighter is held.
TEST_F(FighterRigTest, AHeldFightersHandsStayWhereTheThrowersAnimationHoldsThem) {
    RigMotion motion;
    motion.layerCount = 1;
    motion.layers[0] = Layer(kBody, kRest);
    motion.ownId = 13;
    motion.opponentId = 0;
    ASSERT_TRUE(rig_.Pose(motion));
    const float waistY = At("WAIST", 1), handY = At("LHN", 1), handX = At("LHN", 0);
    // Fighter 13 takes six attachments; without a fitted waist they change nothing.
    EXPECT_EQ(rig_.GetHeldAttachmentCount(), 6);
    for (int32_t i = 0; i < kHeldAttachmentCount; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(rig_.GetHeldAttachment(i).m[r][c], r == c ? 1.0f : 0.0f);

    const float upright[3] = {};
    const float fittedY = AdjustHeldWaist(13, 0, 0.0f, waistY, upright);
    ASSERT_LT(fittedY, waistY - 0.1f);
    Eva::EmMatrix world;
    EmMatrixIdentity(world);
    world.m[3][0] = 2.0f;
    for (const bool held : {true, false}) {
        motion.fitHeldWaist = true;
        ASSERT_TRUE(rig_.Pose(motion));
        EXPECT_NEAR(At("WAIST", 1), fittedY, 1e-5f);
        EXPECT_NEAR(At("LHN", 1), handY - (waistY - fittedY), 1e-5f);
        // The hand's attachment lifts it by what the waist lost.
        EXPECT_NEAR(rig_.GetHeldAttachment(0).m[3][1], waistY - fittedY, 1e-5f);
        rig_.Place(world, held);
        Eva::EmPose* pose = rig_.GetModel()->GetCurrentPose();
        EXPECT_FLOAT_EQ(pose->GetWorld()->m[3][0], 2.0f);
        EXPECT_FLOAT_EQ(pose->GetInverseWorld()->m[3][0], -2.0f);
        EXPECT_NEAR(At("LHN", 1), held ? handY : handY - (waistY - fittedY), 1e-5f) << held;
        EXPECT_NEAR(At("LHN", 0), handX, 1e-5f);
        EXPECT_NEAR(At("WAIST", 1), fittedY, 1e-5f);
        EXPECT_FALSE(rig_.GetModel()->IsCommitted());
        rig_.Commit();
        EXPECT_TRUE(rig_.GetModel()->IsCommitted());
        EXPECT_TRUE(rig_.GetSkeletonModel()->IsCommitted());
    }
    // The next frame without the fit starts from identity attachments again.
    motion.fitHeldWaist = false;
    motion.ownId = 0;
    ASSERT_TRUE(rig_.Pose(motion));
    EXPECT_EQ(rig_.GetHeldAttachmentCount(), 4);
    EXPECT_FLOAT_EQ(rig_.GetHeldAttachment(0).m[3][1], 0.0f);
}

TEST(FighterRigHeldTest, FightersThirteenAndFourteenTakeSixAttachments) {
    const struct {
        int32_t id;
        int32_t count;
    } cases[] = {{0, 4}, {12, 4}, {13, 6}, {14, 6}, {15, 4}, {43, 4}};
    for (const auto& c : cases) EXPECT_EQ(HeldAttachmentCount(c.id), c.count) << c.id;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

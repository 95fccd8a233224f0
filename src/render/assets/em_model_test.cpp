// Models, poses and animations: the least form's signature and counts, the record
// form compiled from text, and the records a reader must refuse.
#include "render/assets/em_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "render/assets/em_model_source.h"
#include "render/assets/em_model_test_support.h"

namespace Prelk::Eva {
namespace {

std::string MakeFile(const char* signature, uint32_t count, uint32_t recordSize, size_t extra) {
    EmLeastHeader header{};
    std::memcpy(header.signature, signature, 4);
    header.version = 1;
    header.count = count;
    header.recordSize = recordSize;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(extra, '\0');
    return bytes;
}

TEST(EmModelTest, AcceptsOnlyItsOwnSignatureWithRecordsInside) {
    struct Case {
        std::string bytes;
        bool model;
    };
    const Case cases[] = {
        {MakeFile("#EMO", 2, 8, 16), true},
        {MakeFile("#EMM", 0, 0, 0), false},
        {MakeFile("#EMO", 3, 8, 16), false},  // records past the end
        {MakeFile("#EMO", 0xffffffffu, 0xffffffffu, 0), false},
        {MakeFile("#EMO", 0, 0, 0).substr(0, 15), false},  // header cut short
        {MakeFile("#EMA", 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EmRecordModel> model(EmRecordModel::Create(c.bytes.data(), c.bytes.size(), 7));
        EXPECT_EQ(model != nullptr, c.model);
        if (model) {
            EXPECT_EQ(model->GetPartCount(), 2u);
            EXPECT_EQ(model->GetParameter(), 7);
        }
    }
    EXPECT_EQ(EmRecordModel::Create(nullptr, 100, 0), nullptr);
}

constexpr const char* kSkeleton = R"(
node ROOT - 0 1 0
node ARM ROOT 0.5 0 0     # a comment
node HAND ARM 0.25 0 0
node HAT ROOT 0 0.5 0
material Skin_Body Base_W
material Eye_L Eye_W
group BODY
group LARM
bone_group ROOT BODY
bone_group HAND LARM
animation idle 11
  key ROOT 0 -0.1 0 0 -0.2 0
animation wave 1
  key HAND 0 1 0
)";

EmModelSourceFiles Compile(const char* text) {
    EmModelSourceFiles files;
    std::string error;
    EXPECT_TRUE(CompileModelSource(text, &files, &error)) << error;
    return files;
}

// Bones are found by exact name whatever their order in the file; a name that repeats finds its
// first bone.
TEST(EmModelTest, AnimationBonesAreFoundByExactNameTheFirstOfARepeatedOne) {
    EmModelSourceFiles files = Compile(R"(
node ROOT - 0 1 0
node HAND ROOT 0 0 0
node HA ROOT 0 0 0
node ARM HAND 0 0 0
node HANDS ROOT 0 0 0
node A ARM 0 0 0
node HB HANDS 0 0 0
animation idle 1
  key ROOT 0 0 0
)");
    // The source refuses a repeated name, so the last bone is renamed in the file's bytes.
    const std::string bytes(files.animations.begin(), files.animations.end());
    const std::size_t at = bytes.find(std::string("HB\0", 3));
    ASSERT_NE(at, std::string::npos);
    files.animations[at + 1] = 'A';
    std::unique_ptr<EmAnimationFile> animation(
        EmAnimationFile::Load(files.animations.data(), files.animations.size()));
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->GetBoneCount(), 7);
    EXPECT_STREQ(animation->GetBoneName(6), "HA");
    const struct {
        const char* name;
        int32_t bone;
    } cases[] = {{"ROOT", 0}, {"HAND", 1}, {"HA", 2},  {"ARM", 3},  {"HANDS", 4}, {"A", 5},
                 {"H", -1},   {"HB", -1},  {"HANDSS", -1}, {"hand", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(animation->FindBone(c.name), c.bone) << c.name;
    EXPECT_EQ(animation->FindBone(nullptr), -1);
}

TEST(EmModelTest, RecordFilesGiveNamedNodesMaterialsAndAnimations) {
    const EmModelSourceFiles files = Compile(kSkeleton);
    std::unique_ptr<EmRecordModel> model(EmRecordModel::Create(files.model.data(), files.model.size(), 0));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetNodeCount(), 4);
    EXPECT_EQ(model->FindNode("HAND"), 2);
    EXPECT_EQ(model->FindBone("HAT"), 3);
    EXPECT_EQ(model->FindNode("hand"), -1);  // names compare exactly
    EXPECT_EQ(model->GetParent(2), 1);
    EXPECT_EQ(model->GetParent(9), -1);
    EXPECT_STREQ(model->GetNodeName(-1), "");

    std::unique_ptr<EmAnimationFile> animation(
        EmAnimationFile::Load(files.animations.data(), files.animations.size()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetAnimationCount(), 2);
    EXPECT_EQ(animation->FindAnimation("wave"), 1);
    EXPECT_EQ(animation->GetFrameCount(0), 11);
    EXPECT_EQ(animation->GetBoneCount(), 4);
    EXPECT_EQ(animation->FindBoneGroup("LARM"), 1);
    EXPECT_EQ(animation->FindBoneGroup("HEAD"), -1);
    EXPECT_EQ(animation->GetBoneGroup(animation->FindBone("HAND")), 1);
    float offset[3];
    animation->GetBoneOffset(0, 0, 5.0f, offset);  // halfway between the two keys
    EXPECT_FLOAT_EQ(offset[1], -0.15f);
    animation->GetBoneOffset(0, 0, 99.0f, offset);  // clamped to the last frame
    EXPECT_FLOAT_EQ(offset[1], -0.2f);
}

TEST(EmModelTest, PosesFollowParentsAnimatorsAndVisibility) {
    auto [files, model, animation] = Testing::LoadTextModel(kSkeleton);
    ASSERT_TRUE(model && animation);
    EmRecordPose pose(model.get());
    EXPECT_FLOAT_EQ(pose.GetNodeMatrix(2)[12], 0.75f);  // bind: 0.5 + 0.25
    EXPECT_FLOAT_EQ(pose.GetNodeMatrix(2)[13], 1.0f);
    EXPECT_EQ(pose.GetBoneMatrix(0), nullptr);  // no animation applied yet

    EmAnimator animator(animation.get());
    animator.Select(1, 0.0f);
    pose.Apply(animator);
    EXPECT_FLOAT_EQ(pose.GetNodeMatrix(2)[13], 2.0f);  // the hand rises by its key
    animator.Select(0, 0.0f);
    pose.Apply(animator);
    EXPECT_FLOAT_EQ(pose.GetNodeMatrix(3)[13], 1.4f);  // the root's offset moves its children
    EXPECT_EQ(pose.GetBoneMatrix(animation->FindBone("HAT")), pose.GetNodeMatrix(3));

    const EmAnimator::State saved = animator.GetState();
    animator.Select(7, 3.0f);  // outside the file: nothing selected
    EXPECT_EQ(animator.GetSelected(), -1);
    EXPECT_EQ(animator.GetFrameCount(), 0);
    animator.SetState(saved);
    EXPECT_EQ(animator.GetFrameCount(), 11);

    pose.SetVisibility(1, -1);
    pose.SetVisibility(40, -1);  // ignored
    EXPECT_EQ(pose.GetVisibility(1), -1);
    EXPECT_EQ(pose.GetVisibility(40), -1);
    pose.Reset();
    EXPECT_EQ(pose.GetVisibility(1), 0);
}

// Keys far apart overflow their difference; the offsets stay finite along the whole clip. Two
// clips may share one key block, and both read it.
TEST(EmModelTest, FarApartKeysStayFiniteAndClipsMayShareTheirKeys) {
    const EmModelSourceFiles files = Compile(R"(
node ROOT - 0 0 0
animation wide 11
  key ROOT 3e38 0 0 -3e38 0 0
animation other 11
  key ROOT 1 2 3 4 5 6
)");
    std::string bytes = files.animations;
    std::unique_ptr<EmAnimationFile> animation(EmAnimationFile::Load(bytes.data(), bytes.size()));
    ASSERT_TRUE(animation);
    for (float frame : {0.0f, 1.0f, 5.0f, 9.5f, 10.0f, 50.0f}) {
        float offset[3];
        animation->GetBoneOffset(0, 0, frame, offset);
        EXPECT_TRUE(std::isfinite(offset[0])) << "frame " << frame;
    }
    float offset[3];
    animation->GetBoneOffset(0, 0, 0.0f, offset);
    EXPECT_EQ(offset[0], 3e38f);
    animation->GetBoneOffset(0, 0, 10.0f, offset);
    EXPECT_EQ(offset[0], -3e38f);

    // The second record points at the first record's keys.
    const std::size_t records = sizeof(EmLeastHeader);
    const std::size_t dataOffsetAt = offsetof(EmAnimationRecord, dataOffset);
    std::memcpy(&bytes[records + sizeof(EmAnimationRecord) + dataOffsetAt],
                &bytes[records + dataOffsetAt], sizeof(uint32_t));
    std::unique_ptr<EmAnimationFile> shared(EmAnimationFile::Load(bytes.data(), bytes.size()));
    ASSERT_TRUE(shared);
    shared->GetBoneOffset(1, 0, 0.0f, offset);
    EXPECT_EQ(offset[0], 3e38f);
    EXPECT_TRUE(shared->MovesBone(1, 0));
}

TEST(EmModelTest, AnimationOnlyBonesAreNoNodesAndLeaveThePoseAlone) {
    // The same skeleton with two bones no node carries, one declared between the nodes; both
    // animations key them.
    const std::string withBones = std::string(kSkeleton) + R"(
bone TRACK_A
bone_group TRACK_A LARM
animation track 5
  key TRACK_A 1 2 3 5 6 7
  key ROOT 0 -0.1 0 0 -0.2 0
)";
    std::string text = withBones;
    text.insert(text.find("node HAT"), "bone TRACK_B\n");
    const EmModelSourceFiles plain = Compile(kSkeleton);
    auto [files, model, animation] = Testing::LoadTextModel(text);
    EXPECT_EQ(files.model, plain.model);  // the model has the same four nodes
    ASSERT_TRUE(model && animation);
    EXPECT_EQ(model->FindNode("TRACK_A"), -1);
    EXPECT_EQ(animation->GetBoneCount(), 6);
    EXPECT_EQ(animation->FindBone("TRACK_B"), 3);  // in the order declared
    EXPECT_EQ(animation->FindBone("HAT"), 4);
    EXPECT_EQ(animation->GetBoneGroup(animation->FindBone("TRACK_A")), 1);
    float offset[3];
    animation->GetBoneOffset(2, animation->FindBone("TRACK_A"), 2.0f, offset);
    EXPECT_FLOAT_EQ(offset[0], 3.0f);  // halfway along its keys
    animation->GetBoneOffset(0, animation->FindBone("TRACK_A"), 2.0f, offset);
    EXPECT_FLOAT_EQ(offset[2], 0.0f);  // unkeyed in the body clip

    // Every node's pose is the one the file without the extra bones gives.
    std::unique_ptr<EmAnimationFile> plainAnimation(
        EmAnimationFile::Load(plain.animations.data(), plain.animations.size()));
    EmRecordPose pose(model.get()), plainPose(model.get());
    for (int32_t clip : {0, 1}) {
        EmAnimator animator(animation.get()), plainAnimator(plainAnimation.get());
        animator.Select(clip, 4.0f);
        plainAnimator.Select(clip, 4.0f);
        pose.Apply(animator);
        plainPose.Apply(plainAnimator);
        for (int32_t n = 0; n < model->GetNodeCount(); ++n)
            EXPECT_EQ(
                std::memcmp(pose.GetNodeMatrix(n), plainPose.GetNodeMatrix(n), 16 * sizeof(float)),
                0)
                << "clip " << clip << " node " << n;
    }
    EXPECT_EQ(pose.GetBoneMatrix(animation->FindBone("TRACK_A")), nullptr);
}

TEST(EmModelTest, AnEvaluatedPoseFlagsMovedBonesAndCarriesTheRootsTravel) {
    // The skeleton with a clip in which the root travels along x and the hat, below the root,
    // rises on its own.
    auto [files, model, animation] = Testing::LoadTextModel((std::string(kSkeleton) + R"(
animation travel 3
  key ROOT 0 0 0 1 0 0
  key HAT 0 0 0 0 0.5 0
)"));
    ASSERT_TRUE(model && animation);
    EXPECT_EQ(animation->GetRootBone(), 0);
    EXPECT_TRUE(animation->MovesBone(2, 3));  // the hat in the travel clip
    EXPECT_FALSE(animation->MovesBone(2, 1));
    EXPECT_FALSE(animation->MovesBone(9, 0));

    constexpr uint32_t A = kEmPoseAnimated;
    constexpr uint32_t F = kEmPoseFollowsRoot;
    struct Case {
        const char* what;
        int32_t clip;
        float frame;
        uint32_t flags[4];  // ROOT, ARM, HAND, HAT
        float entryY[4];    // the translations' y
        float entryX[4];    // and x
        float hatPlace[3];  // the hat node's place in the pose
    };
    const Case cases[] = {
        {"the root drops: every bone after it carries the drop",
         0,
         10.0f,
         {A, F, F, F},
         {-0.2f, -0.2f, -0.2f, -0.2f},
         {},
         {0, 1.3f, 0}},
        {"the hand alone moves", 1, 0.0f, {0, F, A | F, F}, {0, 0, 1, 0}, {}, {0, 1.5f, 0}},
        {"the root travels and the hat rises: the travel counts once",
         2,
         2.0f,
         {A, F, F, A | F},
         {0, 0, 0, 0.5f},
         {1, 1, 1, 1},
         {1, 2.0f, 0}},
        {"nothing selected: nothing moves", -1, 0.0f, {0, F, F, F}, {}, {}, {0, 1.5f, 0}},
    };
    EmRecordPose pose(model.get());
    for (const Case& c : cases) {
        EmAnimator animator(animation.get());
        animator.Select(c.clip, c.frame);
        EXPECT_FALSE(animator.IsPoseCurrent()) << c.what;
        ASSERT_EQ(animator.GetBonePoseCount(), 4);
        EXPECT_TRUE(animator.Evaluate()) << c.what;
        EXPECT_FALSE(animator.Evaluate()) << c.what;  // already current
        for (int32_t b = 0; b < 4; ++b) {
            const EmBonePose& e = animator.GetBonePoses()[b];
            EXPECT_EQ(e.flags, c.flags[b]) << c.what << " bone " << b;
            EXPECT_FLOAT_EQ(e.translation[1], c.entryY[b]) << c.what << " bone " << b;
            EXPECT_FLOAT_EQ(e.translation[0], c.entryX[b]) << c.what << " bone " << b;
            EXPECT_EQ(e.euler[0] + e.euler[1] + e.euler[2], 0.0f);
        }
        pose.Apply(animator);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(pose.GetNodeMatrix(3)[12 + k], c.hatPlace[k]) << c.what << " " << k;
    }
    EXPECT_EQ(EmAnimator(nullptr).GetBonePoseCount(), 0);
    EXPECT_EQ(EmAnimator(animation.get()).GetBonePose(4), nullptr);
}

TEST(EmModelTest, PoseChangesStandUntilTheAnimatorMovesAndAStateRestoresThePose) {
    auto [files, model, animation] = Testing::LoadTextModel(kSkeleton);
    ASSERT_TRUE(model && animation);
    EXPECT_EQ(animation->FindBoneIgnoringCase("hAnD"), 2);
    EXPECT_EQ(animation->FindBoneIgnoringCase("HANDS"), -1);
    EXPECT_EQ(animation->FindBoneIgnoringCase(nullptr), -1);

    EmAnimator animator(animation.get());
    animator.Select(1, 0.0f);  // the hand rises by 1
    const EmAnimator::State saved = animator.GetState();
    EmRecordPose fresh(model.get());
    fresh.Apply(animator);
    EXPECT_FLOAT_EQ(fresh.GetNodeMatrix(2)[13], 2.0f);

    // Flags cleared on the current pose: the hand keeps its bind place under its parent.
    animator.GetBonePose(2)->flags = 0;
    EmRecordPose held(model.get());
    held.Apply(animator);
    EXPECT_FLOAT_EQ(held.GetNodeMatrix(2)[13], 1.0f);
    EXPECT_FLOAT_EQ(held.GetNodeMatrix(2)[12], 0.75f);
    // A translation changed on the current pose is what the pose shows.
    animator.GetBonePose(2)->flags = kEmPoseAnimated;
    animator.GetBonePose(2)->translation[1] = 0.5f;
    held.Apply(animator);
    EXPECT_FLOAT_EQ(held.GetNodeMatrix(2)[13], 1.5f);

    // Its saved state, set on this animator or another, evaluates to the fresh pose again.
    for (int i = 0; i < 2; ++i) {
        EmAnimator other(animation.get());
        EmAnimator& target = i == 0 ? animator : other;
        target.SetState(saved);
        EXPECT_FALSE(target.IsPoseCurrent());
        EmRecordPose restored(model.get());
        restored.Apply(target);
        for (int32_t n = 0; n < model->GetNodeCount(); ++n)
            EXPECT_EQ(std::memcmp(restored.GetNodeMatrix(n), fresh.GetNodeMatrix(n), 64), 0)
                << i << " node " << n;
    }
    // A new frame makes the pose stale as well.
    animator.SetFrame(0.0f);
    EXPECT_FALSE(animator.IsPoseCurrent());
}

TEST(EmModelTest, RecordFilesThatDoNotHoldTogetherAreRefused) {
    const EmModelSourceFiles files = Compile(kSkeleton);
    auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // A node name filling its field, a parent after its node, a record size that is not ours.
    const std::string fullName = patched(files.model, 16, std::string(32, 'N'));
    int32_t laterParent = 3;
    const std::string badParent =
        patched(files.model, 16 + 48 + 32, std::string(reinterpret_cast<char*>(&laterParent), 4));
    uint32_t size = 40;
    const std::string badSize =
        patched(files.model, 12, std::string(reinterpret_cast<char*>(&size), 4));
    for (const std::string* bytes : {&fullName, &badParent, &badSize})
        EXPECT_EQ(EmRecordModel::Create(bytes->data(), bytes->size(), 0), nullptr);

    // Animation data past the end, a bone table cut short, a bone group out of range.
    const std::string cut = files.animations.substr(0, files.animations.size() - 4);
    EXPECT_EQ(EmAnimationFile::Load(cut.data(), cut.size()), nullptr);
    const std::string headerOnly = files.animations.substr(0, 16 + 2 * 48 + 2);
    EXPECT_EQ(EmAnimationFile::Load(headerOnly.data(), headerOnly.size()), nullptr);
    int32_t group = 5;
    const std::string badGroup = patched(files.animations, 16 + 2 * 48 + 4 + 32,
                                         std::string(reinterpret_cast<char*>(&group), 4));
    EXPECT_EQ(EmAnimationFile::Load(badGroup.data(), badGroup.size()), nullptr);
}

TEST(EmModelTest, SourceErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"node A B 0 0 0", "line 1: parent not defined before"},
        {"node A - 0 0 0\nnode A - 0 0 0", "line 2: node named twice"},
        {"\nkey A 0 0 0", "line 2: key outside an animation"},
        {"node A - 0 0 x", "line 1: bad number"},
        {"material OnlyName", "line 1: bad material"},
        {"bone_group A BODY", "line 1: unknown node or group"},
        {"frob", "line 1: unknown directive"},
        {"node ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456 - 0 0 0", "line 1: bad node"},
        {"node A - 0 0 0\nbone A", "line 2: bone named twice"},
        {"bone A\nnode A - 0 0 0", "line 2: node named twice"},
        {"bone A B", "line 1: bad bone"},
    };
    for (const auto& c : cases) {
        EmModelSourceFiles files;
        std::string error;
        EXPECT_FALSE(CompileModelSource(c.text, &files, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The skeletal files of a text read as record files give the same nodes and the same clips as
// the text's record files: the fighters' gameplay pose and their skeletal model share one set
// of files.
TEST(EmModelTest, SkeletalFilesReadAsTheSameRecordModelAndClips) {
    const Testing::TextModel text = Testing::LoadTextModel(R"(
node LND - 0 0 0
node WAIST LND 0 1.0 0
node LARM WAIST 0.2 0.15 0
node RARM WAIST -0.2 0.15 0
group BODY
group ARMS
bone_group WAIST BODY
bone_group LARM ARMS
bone_group RARM ARMS
animation stand 12
key WAIST 0 0.05 0 0.3 -0.05 0
animation wave 7
key LARM 0 0.1 0 0.05 0.3 0
key RARM 0 -0.1 0
)");
    ASSERT_TRUE(text.model && text.animation);
    const std::unique_ptr<EmRecordModel> model(
        EmRecordModel::Create(text.files.skinnedModel.data(), text.files.skinnedModel.size(), 5));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetParameter(), 5);
    EXPECT_EQ(model->GetSkeletalBytes(), text.files.skinnedModel.data());
    EXPECT_EQ(text.model->GetSkeletalBytes(), nullptr);
    ASSERT_EQ(model->GetNodeCount(), text.model->GetNodeCount());
    for (int32_t n = 0; n < model->GetNodeCount(); ++n) {
        EXPECT_STREQ(model->GetNodeName(n), text.model->GetNodeName(n));
        EXPECT_EQ(model->GetParent(n), text.model->GetParent(n));
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(model->GetBindTranslation(n)[k], text.model->GetBindTranslation(n)[k]);
    }

    const std::unique_ptr<EmAnimationFile> clips(
        EmAnimationFile::Load(text.files.motions.data(), text.files.motions.size()));
    ASSERT_NE(clips, nullptr);
    const EmAnimationFile& want = *text.animation;
    ASSERT_EQ(clips->GetAnimationCount(), want.GetAnimationCount());
    ASSERT_EQ(clips->GetBoneCount(), want.GetBoneCount());
    for (int32_t b = 0; b < want.GetBoneCount(); ++b) {
        EXPECT_STREQ(clips->GetBoneName(b), want.GetBoneName(b));
        EXPECT_EQ(clips->GetBoneGroup(b), want.GetBoneGroup(b)) << want.GetBoneName(b);
    }
    EXPECT_EQ(clips->FindBoneGroup("ARMS"), want.FindBoneGroup("ARMS"));
    for (int32_t a = 0; a < want.GetAnimationCount(); ++a) {
        EXPECT_STREQ(clips->GetAnimationName(a), want.GetAnimationName(a));
        EXPECT_EQ(clips->GetFrameCount(a), want.GetFrameCount(a));
        for (int32_t b = 0; b < want.GetBoneCount(); ++b) {
            EXPECT_EQ(clips->MovesBone(a, b), want.MovesBone(a, b));
            for (float frame : {0.0f, 2.5f, 100.0f}) {
                float got[3], expected[3];
                clips->GetBoneOffset(a, b, frame, got);
                want.GetBoneOffset(a, b, frame, expected);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], expected[k], 1e-6f)
                        << want.GetAnimationName(a) << " " << want.GetBoneName(b) << " " << frame;
            }
        }
    }
    // A skeletal file that does not hold together is refused, as a bad record file is.
    std::string cut = text.files.skinnedModel.substr(0, 40);
    EXPECT_EQ(EmRecordModel::Create(cut.data(), cut.size(), 0), nullptr);
    cut = text.files.motions.substr(0, 40);
    EXPECT_EQ(EmAnimationFile::Load(cut.data(), cut.size()), nullptr);
}

}  // namespace
}  // namespace Prelk::Eva

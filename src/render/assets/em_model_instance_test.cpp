// "#EMO" instances: file checks, shared resources, the pose block and ring, variants, and
// skeletal posing with IK (two-bone chain, aim), retargeting modes and material animations.
#include "render/assets/em_model_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/em_heap.h"
#include "render/assets/em_animation.h"
#include "render/assets/em_model_source.h"
#include "render/assets/em_model_writer.h"

namespace Prelk::Eva {
namespace {

// Only elements 12 to 14, the translation row of the 4x4 matrix, are written; the rest of the
// local matrix keeps the source struct's default.
EmBoneSource Bone(const char* name, int16_t parent, float x, float y, float z, float length = 0) {
    EmBoneSource bone;
    bone.name = name;
    bone.parent = parent;
    bone.length = length;
    bone.local[12] = x;
    bone.local[13] = y;
    bone.local[14] = z;
    return bone;
}

// Root; Waist one up; a leg (Thigh, Shin, each one long along X) with its goal Foot and pole
// Knee under the root; a Head aimed at Target, with a Hat on it.
EmSkeletonSource Fighter() {
    EmSkeletonSource s;
    // The tests address these bones by index: Root 0, Waist 1, Thigh 2, Shin 3, Foot 4, Knee 5,
    // Head 6, Target 7, Hat 8. Reordering them would break the parents here, the node group, the
    // IK records and the track numbers at once.
    s.bones = {Bone("Root", -1, 0, 0, 0),      Bone("Waist", 0, 0, 1, 0),
               Bone("Thigh", 1, 0, 0, 0, 1),   Bone("Shin", 2, 1, 0, 0, 1),
               Bone("Foot", 0, 10, 2, 0),      Bone("Knee", 0, 0, 1, 1),
               Bone("Head", 1, 0, 0.5f, 0, 1), Bone("Target", 0, 3, 1, 0),
               Bone("Hat", 6, 0, 0.1f, 0)};
    // Runs after the bones and their parents are in place; a test that changes a parent has to
    // call it again.
    s.LinkChildren();
    s.nodeGroups = {{"Legs", {2, 3}}};
    // After the first two arguments the numbers are bone indices: the leg hangs from Waist 1
    // through Thigh 2 and Shin 3 towards Foot 4 with Knee 5 as the pole, and the aim turns Head 6
    // from Waist 1 towards Target 7.
    s.ikRecords = {EmIkChainRecord(kEmIkTwoBone, 0, 1, 2, 3, 4, 5),
                   EmIkChainRecord(kEmIkAim, 0, 1, 6, 0, 7, 0)};
    // The identity words decide how an animation is matched to the model: equal words let records
    // be copied by index, and tests that want matching by name change the first one.
    s.identity[0] = 5;
    s.identity[1] = 6;
    return s;
}

// Each variant is one triangle with a single submesh, sampler block and triangle list, the
// smallest shape that gives every reference something valid to point at. A mesh therefore adds as
// many triangle lists as it has variants.
EmMeshSource Mesh(const char* name, int variants) {
    EmMeshSource mesh;
    mesh.name = name;
    for (int v = 0; v < variants; ++v) {
        EmVariantSource variant;
        EmSubmeshSource sub;
        sub.name = "body";
        sub.vertexCount = 3;
        sub.vertices.assign(36, '\0');
        sub.samplerBlocks = {{EmSamplerSource{}}};
        EmTriangleListSource list;
        list.indices = {0, 1, 2};
        // Palette entries are bone indices, so any skeleton used with this mesh needs at least two
        // bones.
        list.palette = {0, 1};
        list.material = "Skin";
        sub.lists = {list};
        variant.submeshes = {sub};
        mesh.variants.push_back(variant);
    }
    return mesh;
}

// Body is mesh 0 with one variant and Hand is mesh 1 with three, giving four triangle lists. The
// skeleton carries no inverse bind matrices, so models made from this file never count as skinned.
std::string FighterFile() {
    EmModelFileSource file;
    file.skeleton = Fighter();
    file.meshes = {Mesh("Body", 1), Mesh("Hand", 3)};
    file.materialSlots = 2;
    return EmWriteModelFile(file);
}

struct ModelDeleter {
    // An instance lives inside an engine heap block, so it has to go back through Release, which
    // also drops its hold on the shared resource; a plain delete would do neither.
    void operator()(EmModel* m) const {
        if (m != nullptr) m->Release();
    }
};
using Model = std::unique_ptr<EmModel, ModelDeleter>;

// A rejected file comes back as an empty pointer, which lets the tests compare the result with
// nullptr directly.
Model Make(const std::string& data, int32_t extra = 0) {
    return Model(EmModel::Create(data.data(), data.size(), extra));
}

struct PlayerDeleter {
    void operator()(EmAnimation* a) const { EmAnimation::Destroy(a); }
};
using Player = std::unique_ptr<EmAnimation, PlayerDeleter>;

// Both keys hold the same value, so the track evaluates to it at frame 0, at frame 2 and between
// them, and a test need not care about interpolation. On skeletal records component 0 is
// translation, 1 rotation in degrees and 2 scale; on material records it picks the value row.
EmTrackSource Track(int16_t record, uint8_t component, uint8_t axis, float value) {
    EmTrackSource t;
    t.record = record;
    t.component = component;
    t.axis = axis;
    t.frames = {0, 2};
    t.values = {value, value};
    return t;
}

Player Animate(const std::string& data) {
    Player player(EmAnimation::Create());
    EXPECT_EQ(player->SetData(data.data(), data.size()), 0);
    EXPECT_EQ(player->Evaluate(), 1);
    return player;
}

// Reads row 3 of the bone's matrix in the slot being written, so the answer changes once a new
// frame opens and its bones are posed.
EmVector4 Position(const EmModel& model, int32_t bone) {
    const EmMatrix& m = model.GetBoneMatrices()[bone];
    return EmVector4{m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]};
}

TEST(EmModelFile, BadFilesGiveNoModel) {
    const std::string good = FighterFile();
    // The untouched file must load first, or the rejections below could come from a fault they all
    // share instead of from the one change each makes.
    ASSERT_NE(Make(good), nullptr);
    // Every built case starts from the same sound file and differs only by its callback. The
    // callbacks capture nothing, which is what lets the lambdas convert to plain function
    // pointers.
    const auto build = [](void (*change)(EmModelFileSource*)) {
        EmModelFileSource file;
        file.skeleton = Fighter();
        file.meshes = {Mesh("Body", 1)};
        change(&file);
        return EmWriteModelFile(file);
    };
    struct Case {
        const char* what;
        std::string data;
    };
    std::string magic = good;
    magic[0] = 'X';
    std::string mark = good;
    mark[5] = 0;
    // Each broken reference is out of range for this file: palette bone and attach bone 9 where
    // the nine bones end at 8, vertex 3 where the vertices end at 2, sampler block 1 where only
    // block 0 exists, and IK bone 40.
    const Case cases[] = {
        {"magic", magic},
        {"byte-order mark", mark},
        {"cut", good.substr(0, good.size() / 2)},
        {"palette bone", build([](EmModelFileSource* f) { f->meshes[0].variants[0].submeshes[0].lists[0].palette = {9}; })},
        {"vertex index", build([](EmModelFileSource* f) { f->meshes[0].variants[0].submeshes[0].lists[0].indices = {0, 1, 3}; })},
        {"sampler block", build([](EmModelFileSource* f) { f->meshes[0].variants[0].submeshes[0].lists[0].samplerBlock = 1; })},
        {"attach bone", build([](EmModelFileSource* f) { f->meshes[0].variants[0].attachBone = 9; })},
        {"parent loop", build([](EmModelFileSource* f) {
             // Waist is already a child of Root, so making Waist the parent of Root closes the
             // loop 0, 1, 0. Walking up from either bone would then never reach a root.
             f->skeleton.bones[0].parent = 1;
             f->skeleton.LinkChildren();
         })},
        {"IK bone", build([](EmModelFileSource* f) { f->skeleton.ikRecords = {EmIkChainRecord(2, 0, 1, 2, 3, 4, 40)}; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Make(c.data), nullptr);
    }
    EXPECT_EQ(EmModel::Create(nullptr, 0), nullptr);
}

TEST(EmModelResourceSharing, TwoInstancesShareOneResource) {
    const std::string data = FighterFile();
    EmModelFactory* factory = EmModelFactory::GetInstance();
    // The factory is one object for the whole process, so counts are compared with the value at
    // the start and not with zero.
    const int32_t before = factory->GetResourceCount();
    Model a = Make(data);
    Model b = Make(data);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetResource(), b->GetResource());
    EXPECT_EQ(a->GetResource()->GetReferenceCount(), 2);
    EXPECT_EQ(factory->GetResourceCount(), before + 1);
    // Releasing one instance must lower the count to 1 and leave the resource alive, which the
    // lookups on the other instance then rely on.
    a.reset();
    EXPECT_EQ(b->GetResource()->GetReferenceCount(), 1);
    // The lookups use a different case from the names in the file on purpose: THIGH finds Thigh
    // and hand finds Hand.
    EXPECT_EQ(b->FindBone("THIGH"), 2);
    EXPECT_EQ(b->FindNode("hand"), 1);
    EXPECT_EQ(b->FindNodeGroup("Legs"), 0);
    EXPECT_EQ(b->GetMaterialSlotCount(), 2);
    EXPECT_EQ(b->GetCullingBone(), 1);  // "Waist"
    b.reset();
    EXPECT_EQ(factory->GetResourceCount(), before);
}

TEST(EmModelCulling, WithoutWaistTheSkeletonsBoneOrNone) {
    for (const int16_t culling : {-1, 2}) {
        EmModelFileSource file;
        file.skeleton = Fighter();
        // Renaming the bone takes away the preferred match, so the index has to come from the
        // skeleton's own field. The value -1 covers a model with no culling bone at all.
        file.skeleton.bones[1].name = "Hips";
        file.skeleton.cullingBone = culling;
        const std::string data = EmWriteModelFile(file);
        Model model = Make(data);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetCullingBone(), culling);
    }
}

TEST(EmPoseBlock, LayoutSizeAndCopy) {
    // The fixed part of 176 bytes is rounded up to a multiple of 128, which gives 256 even with no
    // bones, meshes or slots.
    EXPECT_EQ(EmPose::ComputeSize(0, 0, 0), 256u);
    EXPECT_EQ(EmPose::ComputeSize(2, 3, 1), 640u);  // 176 + 256 + 16 + 144 = 592 -> 640
    EmPose* a = EmPose::Create(2, 3, 1);
    EmPose* b = EmPose::Create(1, 1, 2);
    ASSERT_NE(a, nullptr);
    // The sections follow each other: two bone matrices of 64 bytes take 176 to 304, the skinning
    // matrices take it to 432, and three 4-byte mesh words padded to 16 take it to 448.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a->GetBones()) - reinterpret_cast<uint8_t*>(a), 176);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a->GetSkinning()) - reinterpret_cast<uint8_t*>(a), 304);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a->GetMeshWords()) - reinterpret_cast<uint8_t*>(a), 432);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(a->GetOverrides()) - reinterpret_cast<uint8_t*>(a), 448);
    EXPECT_EQ(a->GetWorld()->m[2][2], 1.0f);
    a->GetMeshWords()[0] = 7;
    a->GetBones()[0].m[3][0] = 4.0f;
    a->GetOverrides()[0].mask = 3;
    a->SetSkinned(1);
    // The two poses have different counts, so the copy can take only what both have: one bone, one
    // mesh word and one override record.
    b->CopyFrom(*a, kEmPoseMeshWords | kEmPoseBones | kEmPoseOverrides);
    EXPECT_EQ(b->GetMeshWords()[0], 7);
    EXPECT_EQ(b->GetBones()[0].m[3][0], 4.0f);
    EXPECT_EQ(b->GetOverrides()[0].mask, 3u);
    // The skinned flag belongs to the skinning section. It stays 0 after a copy of the other
    // sections and follows only when that section is copied.
    EXPECT_EQ(b->IsSkinned(), 0);
    b->CopyFrom(*a, kEmPoseSkinning);
    EXPECT_EQ(b->IsSkinned(), 1);
    a->Free();
    b->Free();
}

// A frame copied forward equals its source in every override record, whichever records either
// side wrote before: through the narrow writer, the open one, or none.
TEST(EmPoseBlock, ACopiedFrameMatchesItsSourceInEveryOverrideRecord) {
    constexpr int32_t kSlots = 6;
    // Records written as n means the first n records; -1 means all through GetOverrides.
    const struct {
        int32_t source;
        int32_t destination;
    } cases[] = {{0, 0}, {2, 0}, {0, 3}, {2, 5}, {5, 2}, {-1, 1}, {1, -1}, {-1, -1}};
    // The seed marks who wrote a record: 10 for the source, 90 and later 50 for the destination. A
    // stale record left behind by the copy then differs from the source in its mask and in one
    // float, at a place that moves with the record.
    auto fill = [](EmPose* pose, int32_t records, uint32_t seed) {
        EmMaterialOverride* o =
            records < 0 ? pose->GetOverrides() : pose->WriteOverrides(records);
        const int32_t n = records < 0 ? kSlots : records;
        for (int32_t i = 0; i < n; ++i) {
            o[i].mask = seed + static_cast<uint32_t>(i);
            o[i].values[i % 8][1] = static_cast<float>(seed) + 0.5f;
        }
    };
    for (const auto& c : cases) {
        EmPose* source = EmPose::Create(0, 0, kSlots);
        EmPose* destination = EmPose::Create(0, 0, kSlots);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        fill(source, c.source, 10);
        fill(destination, c.destination, 90);
        destination->CopyFrom(*source, kEmPoseOverrides);
        // The cast picks the const overload, so looking at the records does not count as writing
        // them and cannot hide a mistake in the tracking under test.
        const auto* got = static_cast<const EmPose*>(destination)->GetOverrides();
        const auto* want = static_cast<const EmPose*>(source)->GetOverrides();
        EXPECT_EQ(std::memcmp(got, want, sizeof(EmMaterialOverride) * kSlots), 0)
            << "source " << c.source << ", destination " << c.destination;
        // And again after the destination is written over and copied from a cleaner frame.
        fill(destination, c.destination, 50);
        // A frame nobody has written is the hardest source: the copy has no written records to
        // bring over, yet must still clear every one the destination wrote.
        EmPose* clean = EmPose::Create(0, 0, kSlots);
        destination->CopyFrom(*clean, kEmPoseOverrides);
        EXPECT_EQ(std::memcmp(static_cast<const EmPose*>(destination)->GetOverrides(),
                              static_cast<const EmPose*>(clean)->GetOverrides(),
                              sizeof(EmMaterialOverride) * kSlots),
                  0)
            << "destination " << c.destination << " made clean";
        clean->Free();
        source->Free();
        destination->Free();
    }
}

// A smaller frame copies into the records they share and leaves the rest of a larger one.
TEST(EmPoseBlock, UnequalSlotCountsCopyTheSharedRecordsOnly) {
    EmPose* small = EmPose::Create(0, 0, 2);
    EmPose* large = EmPose::Create(0, 0, 4);
    large->GetOverrides()[3].mask = 7;
    large->GetOverrides()[1].mask = 9;
    // Only record 0 of the small pose is written. Record 1 is shared but clean, so the copy has to
    // reset the 9 in the large pose to 0, while record 3 lies outside the small pose and keeps its
    // 7.
    small->WriteOverrides(1)[0].mask = 5;
    large->CopyFrom(*small, kEmPoseOverrides);
    const EmMaterialOverride* o = static_cast<const EmPose*>(large)->GetOverrides();
    EXPECT_EQ(o[0].mask, 5u);
    EXPECT_EQ(o[1].mask, 0u);
    EXPECT_EQ(o[3].mask, 7u);  // beyond the smaller frame: kept
    // The kept record still counts as in use: a later copy from a clean frame clears it.
    EmPose* clean = EmPose::Create(0, 0, 4);
    large->CopyFrom(*clean, kEmPoseOverrides);
    EXPECT_EQ(static_cast<const EmPose*>(large)->GetOverrides()[3].mask, 0u);
    clean->Free();
    small->Free();
    large->Free();
}

TEST(EmModelPoseRing, FramesBackAndOneAdvancePerFrame) {
    const std::string data = FighterFile();
    Model model = Make(data);
    EXPECT_EQ(model->GetRingDepth(), 3);
    // A new model starts with its first frame open, so writing and committing work without an
    // AdvancePose before them.
    model->GetCurrentPose()->GetWorld()->m[3][0] = 1.0f;
    model->CommitPose();
    EXPECT_EQ(model->GetFilledCount(), 1);
    EXPECT_EQ(model->GetPose(5), model->GetPose(0));  // one closed frame: that frame
    EXPECT_EQ(model->GetPose(5)->GetWorld()->m[3][0], 1.0f);
    // Three more frames go through a ring of three slots, so the last one reuses the slot of the
    // very first. The frames left are 4, 3 and 2 from newest to oldest, and asking for 9 back is
    // clamped to 2 back.
    for (float x : {2.0f, 3.0f, 4.0f}) {
        model->AdvancePose(kEmPoseAll);
        model->GetCurrentPose()->GetWorld()->m[3][0] = x;
        model->CommitPose();
    }
    EXPECT_EQ(model->GetFilledCount(), 3);
    EXPECT_EQ(model->GetPose(0)->GetWorld()->m[3][0], 4.0f);
    EXPECT_EQ(model->GetPose(1)->GetWorld()->m[3][0], 3.0f);
    EXPECT_EQ(model->GetPose(9)->GetWorld()->m[3][0], 2.0f);

    // Two animations applied in one frame advance the ring once.
    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = Fighter();
    EmAnimationSource clip;
    clip.name = "stand";
    clip.frameCount = 2;
    clip.tracks = {Track(1, 0, 1, 2.0f)};
    file.animations = {clip};
    const std::string motion = EmWriteAnimationFile(file);
    Player player = Animate(motion);
    EmPose* before = model->GetCurrentPose();
    model->ApplyAnimation(*player);
    EmPose* opened = model->GetCurrentPose();
    // The last loop step closed its frame, so the first animation must open a new slot. The second
    // finds the frame open and has to stay in the same one.
    EXPECT_NE(opened, before);
    model->ApplyAnimation(*player);
    EXPECT_EQ(model->GetCurrentPose(), opened);
    EXPECT_EQ(opened->GetWorld()->m[3][0], 4.0f);  // the world matrix came forward

    // The reset forgets the closed frames and leaves the current slot open, as if nothing had been
    // committed yet.
    model->ResetPoseRing();
    EXPECT_EQ(model->GetFilledCount(), 0);
    EXPECT_FALSE(model->IsCommitted());
}

TEST(EmModelVariants, NegativeHidesAndBeyondTheCountDrawsTheFirst) {
    const std::string data = FighterFile();
    Model model = Make(data);
    EmPose* pose = model->GetCurrentPose();
    int32_t* words = pose->GetMeshWords();
    // Mesh 1 has three variants, so words 0 to 2 name one each. Word 2 is the last that is taken
    // as it stands, and 3 is the first that falls back to variant 0.
    words[1] = -1;
    EXPECT_EQ(model->GetDrawnVariant(1, *pose), -1);
    words[1] = 2;
    EXPECT_EQ(model->GetDrawnVariant(1, *pose), 2);
    words[1] = 3;
    EXPECT_EQ(model->GetDrawnVariant(1, *pose), 0);
    model->UpdateMeshes(nullptr);
    EXPECT_EQ(model->GetListMaterial(0), -1);
}

TEST(EmModelPosing, AnimationComposesParentsAndIkSolvesTheLegAndTheHead) {
    const std::string data = FighterFile();
    Model model = Make(data);
    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = Fighter();  // the same identity words: copied record for record
    EmAnimationSource clip;
    clip.name = "lift";
    clip.frameCount = 2;
    // The waist's track gives y = 2 in place of its bind height of 1. The head's track turns it by
    // 0 degrees, so any turn seen later comes from the aim.
    clip.tracks = {Track(1, 0, 1, 2.0f), Track(6, 1, 2, 0.0f)};
    file.animations = {clip};
    const std::string motion = EmWriteAnimationFile(file);
    Player player = Animate(motion);
    ASSERT_EQ(model->ApplyAnimation(*player), 1);
    EXPECT_TRUE(model->IsAnimated());
    EXPECT_EQ(model->IsBoneAnimated(1), 1u);
    EXPECT_EQ(model->IsBoneAnimated(0), 0u);
    // Row 3 shows the track's 2 and not 3: a translation track replaces the bind translation and
    // is not added to it.
    EXPECT_FLOAT_EQ(Position(*model, 1).y, 2.0f);

    // The goal lies 10 along X from the lifted waist, beyond the chain's reach of 2: the chain straightens towards it
    // and the goal moves to the tip.
    const EmMatrix& thigh = model->GetBoneMatrices()[2];
    EXPECT_NEAR(thigh.m[0][0], 1.0f, 1e-5f);
    EXPECT_NEAR(thigh.m[3][1], 2.0f, 1e-5f);
    EXPECT_NEAR(Position(*model, 3).x, 1.0f, 1e-5f);
    // Thigh and Shin are 1 long each, so the straightened leg starting at (0, 2, 0) ends at (2, 2,
    // 0). The goal's control record gets that point as an absolute position, so the relative flag
    // must be gone.
    const EmBoneControl* foot = model->GetBoneControl(4);
    EXPECT_NEAR(foot->translation[0], 2.0f, 1e-5f);
    EXPECT_NEAR(foot->translation[1], 2.0f, 1e-5f);
    EXPECT_NE(foot->flags & kEmBoneTranslationAbsolute, 0u);
    EXPECT_EQ(foot->flags & kEmBoneTranslation, 0u);
    EXPECT_NE(foot->flags & kEmBoneIkControlled, 0u);
    EXPECT_NE(model->GetBoneControl(5)->flags & kEmBoneIkPole, 0u);
    EXPECT_EQ(model->GetBoneControl(2)->flags & 0xC0030000u, 0xC0030000u);

    // The head's aim: the target at (3, 1, 0) lies below the waist now, so the head turns.
    const EmMatrix& head = model->GetBoneMatrices()[6];
    // From the waist at (0, 2, 0) to the target at (3, 1, 0) the offset is (3, -1, 0), of length
    // sqrt(10). Row 0 of the head's matrix is that offset divided by its length, about (0.949,
    // -0.316, 0).
    EXPECT_NEAR(head.m[0][0], 3.0f / EmSqrt(10.0f), 1e-5f);
    EXPECT_NEAR(head.m[0][1], -1.0f / EmSqrt(10.0f), 1e-5f);
    EXPECT_NEAR(head.m[3][1], 2.0f, 1e-5f);  // the origin's position
    EXPECT_NE(model->GetBoneControl(8)->flags & kEmBoneComputed, 0u);  // the hat followed
    model->CommitPose();
    EXPECT_EQ(model->GetPose(0)->IsSkinned(), 0);  // no inverse bind matrices
}

TEST(EmModelPosing, AnAimAlreadyOnTargetKeepsTheComputedMatrix) {
    EmModelFileSource source;
    source.skeleton = Fighter();
    // With the aim as the only record, the leg chain cannot move anything this test looks at.
    source.skeleton.ikRecords = {EmIkChainRecord(kEmIkAim, 0, 1, 6, 0, 7, 0)};
    source.skeleton.bones[7].local[13] = 1.5f;  // the target straight along the waist's X
    source.skeleton.bones[7].local[12] = 4.0f;
    source.skeleton.bones[6].local[13] = 0.0f;
    const std::string data = EmWriteModelFile(source);
    Model model = Make(data);
    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = source.skeleton;
    EmAnimationSource clip;
    clip.name = "still";
    clip.frameCount = 2;
    // The waist rises to y = 1.5, the target's height, so the offset to the target is (4, 0, 0),
    // which is exactly the waist's X axis. The 10 degree turn gives the head a matrix that can be
    // told apart from a freshly aimed one.
    clip.tracks = {Track(1, 0, 1, 1.5f), Track(6, 1, 2, 10.0f)};
    file.animations = {clip};
    const std::string motion = EmWriteAnimationFile(file);
    Player player = Animate(motion);
    model->ApplyAnimation(*player);
    // The head keeps its animated turn of 10 degrees about Z: the direction it compares is the
    // waist's X axis, which already points at the target.
    const EmMatrix& head = model->GetBoneMatrices()[6];
    EXPECT_NEAR(head.m[0][1], EmSin(10.0f * 0.017453292f), 1e-5f);
    const EmBoneControl* control = model->GetBoneControl(6);
    // The flags for an animated translation or rotation are cleared even though the aim had
    // nothing to turn.
    EXPECT_EQ(control->flags & (kEmBoneTranslation | kEmBoneRotation), 0u);
    EXPECT_EQ(control->flags & 0xC0030000u, 0xC0030000u);
    // A quaternion holds the sine of half the angle, so a turn of 10 degrees about Z shows as
    // sin(5 degrees), about 0.087, in its third component.
    EXPECT_NEAR(model->GetBoneTransform(6)->rotation[2], EmSin(5.0f * 0.017453292f), 1e-5f);
}

TEST(EmModelPosing, ChildBeforeParentAbsoluteTranslationAndSetBoneWorldMatrix) {
    EmModelFileSource source;
    // Child is listed before its parent, bone 1, so a single pass in index order meets it while
    // the parent is not computed yet.
    source.skeleton.bones = {Bone("Child", 1, 1, 0, 0), Bone("Parent", -1, 0, 5, 0),
                             Bone("Pinned", 1, 0, 1, 0)};
    source.skeleton.LinkChildren();
    const std::string data = EmWriteModelFile(source);
    Model model = Make(data);
    ASSERT_NE(model, nullptr);
    // The bind pose of a child listed first still composes its parent.
    EXPECT_EQ(model->GetResource()->GetBindPose()[0].m[3][1], 5.0f);
    model->UpdateBones();
    EXPECT_EQ(model->GetBoneControl(0)->flags & kEmBoneComputed, 0u);  // skipped
    EXPECT_NE(model->GetBoneControl(1)->flags & kEmBoneComputed, 0u);
    // A bone marked as computed is not worked out again, so the mark has to be cleared for the new
    // translation to take effect.
    model->GetBoneControl(1)->flags &= ~kEmBoneComputed;
    model->GetBoneControl(1)->flags |= kEmBoneTranslation;
    model->GetBoneControl(1)->translation[1] = 9.0f;
    // The fourth float goes into the matrix's bottom right element along with the position, so a
    // hand-written translation needs 1 there.
    model->GetBoneControl(1)->translation[3] = 1.0f;
    EmBoneControl* pinned = model->GetBoneControl(2);
    pinned->flags = kEmBoneTranslationAbsolute;
    pinned->translation[0] = 3.0f;
    pinned->translation[3] = 1.0f;
    // Asking for the child computes the parent first. The parent lands at (0, 9, 0), and the
    // child's own offset of (1, 0, 0) puts it at (1, 9, 0).
    EXPECT_EQ(model->UpdateBoneChain(0), 1);
    EXPECT_EQ(Position(*model, 0).y, 9.0f);
    EXPECT_EQ(Position(*model, 0).x, 1.0f);
    EXPECT_EQ(model->UpdateBone(2), 1);
    EXPECT_EQ(Position(*model, 2).x, 3.0f);  // regardless of the parent's motion
    EXPECT_EQ(Position(*model, 2).y, 0.0f);

    EmMatrix world, inverse;
    EmMatrixIdentity(world);
    world.m[3][0] = 10.0f;
    EmMatrixInverse(inverse, world);
    model->CommitPose();
    // The frame was closed just before, so this call must open a new one. The pose's inverse world
    // is still the identity, so the product is the given matrix itself and x stays 10.
    model->SetBoneWorldMatrix(world, 1);
    EXPECT_FALSE(model->IsCommitted());
    EXPECT_EQ(Position(*model, 1).x, 10.0f);  // inverse world is still the identity
}

TEST(EmModelPosing, ModeOneKeepsUnmatchedBonesAndMaterialAnimationsWriteOverrides) {
    const std::string data = FighterFile();
    Model model = Make(data);
    EmAnimationFileSource full;
    full.hasSkeleton = true;
    full.skeleton = Fighter();
    EmAnimationSource clip;
    clip.name = "a";
    clip.frameCount = 2;
    // Only the Hat gets a track, and its rotation flag is the mark the later steps look for.
    clip.tracks = {Track(8, 1, 1, 20.0f)};
    full.animations = {clip};
    const std::string fullData = EmWriteAnimationFile(full);
    Player a = Animate(fullData);
    model->ApplyAnimation(*a);
    EXPECT_NE(model->GetBoneControl(8)->flags & kEmBoneRotation, 0u);
    // Another skeleton that has only the waist: matched by name.
    EmAnimationFileSource partial;
    partial.hasSkeleton = true;
    // The name differs from the model's Waist only in case, and the bone is record 0 here but bone
    // 1 in the model, so the right result needs the match by name.
    partial.skeleton.bones = {Bone("WAIST", -1, 0, 0, 0)};
    partial.skeleton.identity[0] = 77;
    clip.tracks = {Track(0, 0, 1, 3.0f)};
    partial.animations = {clip};
    const std::string partialData = EmWriteAnimationFile(partial);
    Player b = Animate(partialData);
    // Closing the frame between the animations makes each one open a slot of its own. The control
    // records live outside the ring, so they carry over and only the mode decides what happens to
    // them.
    model->CommitPose();
    model->ApplyAnimation(*b, 1);
    EXPECT_NE(model->GetBoneControl(8)->flags & kEmBoneRotation, 0u);  // kept
    EXPECT_FLOAT_EQ(Position(*model, 1).y, 3.0f);
    model->CommitPose();
    model->ApplyAnimation(*b, 0);
    EXPECT_EQ(model->GetBoneControl(8)->flags & kEmBoneRotation, 0u);  // cleared

    EmAnimationFileSource material;
    material.components = 8;
    EmAnimationSource tint;
    tint.name = "tint";
    tint.kind = kEmAnimationMaterial;
    tint.frameCount = 2;
    // Record 0, component 2, axis 0 must arrive as slot 0, value row 2, first float. Bit 2 of the
    // mask, value 4, says that this row is overridden.
    tint.tracks = {Track(0, 2, 0, 0.5f)};
    material.animations = {tint};
    const std::string materialData = EmWriteAnimationFile(material);
    Player c = Animate(materialData);
    model->CommitPose();
    ASSERT_EQ(model->ApplyAnimation(*c), 1);
    const EmMaterialOverride& o = model->GetCurrentPose()->GetOverrides()[0];
    EXPECT_EQ(o.mask, 1u << 2);
    EXPECT_EQ(o.values[2][0], 0.5f);
    // The model has two slots and the animation tracks only the first, so the second record must
    // come out at its default.
    EXPECT_EQ(model->GetCurrentPose()->GetOverrides()[1].mask, 0u);

    EmAnimationFileSource cameraFile;
    EmAnimationSource shot;
    shot.name = "shot";
    shot.kind = kEmAnimationCamera;
    cameraFile.animations = {shot};
    const std::string cameraData = EmWriteAnimationFile(cameraFile);
    Player d = Animate(cameraData);
    // A kind that does not pose a model is handed back as the result, and 0 is kept for a player
    // with no clip selected.
    EXPECT_EQ(model->ApplyAnimation(*d), kEmAnimationCamera);
    Player none(EmAnimation::Create());
    EXPECT_EQ(model->ApplyAnimation(*none), 0);
}

// The counter is atomic because the hook can be called from whichever thread allocates.
std::atomic<int> allocations{0};
void CountAllocation(std::size_t) {
    allocations.fetch_add(1, std::memory_order_relaxed);
}

TEST(EmModelPosing, PosingAllocatesNothing) {
    const std::string data = FighterFile();
    Model model = Make(data);
    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = Fighter();
    // Changing the identity word forces the match by name. The map for it is first needed inside
    // the counted loop, so building it has to get by without an allocation too.
    file.skeleton.identity[0] = 1234;  // mapped by name
    EmAnimationSource clip;
    clip.name = "a";
    clip.frameCount = 2;
    clip.tracks = {Track(1, 0, 1, 2.0f), Track(2, 1, 2, 30.0f)};
    file.animations = {clip};
    const std::string motion = EmWriteAnimationFile(file);
    Player player = Animate(motion);
    allocations = 0;
    // The hook goes in after the files, model and player exist, and comes out before the check, so
    // that allocations made by the setup or by the test framework are not counted.
    SetAllocationHook(&CountAllocation);
    // Five frames are more than the ring's three slots, so reusing a slot is covered as well as
    // filling it the first time.
    for (int frame = 0; frame < 5; ++frame) {
        player->Evaluate(1);
        model->ApplyAnimation(*player);
        model->FlushPose();
        model->CommitPose();
        (void)model->GetPose(1);
    }
    SetAllocationHook(nullptr);
    EXPECT_EQ(allocations.load(), 0);
}

// The posing composes bones with its own copies of the math library's formulas: they must give
// the same floats as the library, bit for bit, or a battle's state would drift from what the
// same inputs gave before. Binds turned past 90 degrees (both ways of reading a quaternion from a
// matrix), animated turns, a negative scale (which leaves -0 in the matrix) and an absolute
// translation; the skinning against the library's multiply and transpose.
TEST(EmModelPosing, BonesAndSkinningGiveTheMathLibrarysFloatsBitForBit) {
    const auto turned = [](const char* name, int16_t parent, float a, float b, float c, float x,
                           float y, float z) {
        EmBoneSource bone = Bone(name, parent, 0, 0, 0);
        EmMatrix m;
        EmMatrixRotationXYZ(m, a, b, c);
        // The copy overwrites all 16 floats, the translation row included, so the position can
        // only be set after it.
        std::memcpy(bone.local, &m.m[0][0], 64);
        bone.local[12] = x;
        bone.local[13] = y;
        bone.local[14] = z;
        return bone;
    };
    EmModelFileSource source;
    source.skeleton.bones = {turned("Root", -1, 0.3f, -0.7f, 1.1f, 0.5f, 1.0f, -0.25f),
                             turned("Arm", 0, 2.9f, 0.2f, -0.4f, 1.0f, 0.0f, 0.0f),
                             turned("Hand", 1, -1.2f, 2.5f, 0.1f, 0.75f, 0.125f, 0.0f),
                             turned("Tail", 0, 0.0f, 0.0f, 3.1f, -0.5f, 0.0f, 0.3f),
                             turned("Tip", 3, 1.7f, -2.2f, 0.9f, 0.1f, 0.2f, 0.3f)};
    source.skeleton.LinkChildren();
    // These numbers are not true inverses of the bind matrices. The test compares arithmetic, and
    // values without zeros or symmetry show a swapped index or a missing transpose.
    for (int32_t b = 0; b < 5; ++b)
        for (int k = 0; k < 16; ++k)
            source.skeleton.inverseBinds.push_back(0.1f * static_cast<float>(k + 1) - 0.37f * b);
    source.meshes = {Mesh("Body", 1)};
    source.materialSlots = 1;
    const std::string data = EmWriteModelFile(source);
    Model model = Make(data);
    ASSERT_NE(model, nullptr);

    EmAnimationFileSource file;
    file.hasSkeleton = true;
    file.skeleton = source.skeleton;
    EmAnimationSource clip;
    clip.name = "wave";
    clip.frameCount = 2;
    // An absolute translation on Tip must ignore the parent's place, while its rotation and scale
    // still combine with the parent's.
    EmTrackSource absolute = Track(4, 0, 1, 0.7f);
    absolute.absolute = true;
    clip.tracks = {Track(0, 0, 0, 0.3f),    Track(0, 1, 1, 37.0f),
                   Track(1, 1, 0, -123.0f), Track(1, 1, 2, 61.5f),
                   Track(1, 2, 0, -1.5f),   Track(1, 2, 1, 0.5f),
                   Track(2, 0, 2, 0.2f),    Track(2, 1, 1, 179.0f),
                   Track(2, 2, 2, 2.25f),   absolute};
    file.animations = {clip};
    const std::string motion = EmWriteAnimationFile(file);
    Player player = Animate(motion);
    ASSERT_EQ(model->ApplyAnimation(*player), 1);

    // The composition spelt with the library's functions, parents first.
    const EmSkeleton& skeleton = model->GetSkeleton();
    EmMatrix expected[5];
    // Rotation and scale are carried down the hierarchy on their own, beside the matrices.
    // Multiplying finished matrices would round differently and could mix scale into the turn.
    EmQuaternion rotations[5];
    float scales[5][4];
    for (int32_t b = 0; b < 5; ++b) {
        // The inputs are the model's own control records, so this part checks how bones are
        // composed and not how the tracks were evaluated.
        const EmBoneControl& control = *model->GetBoneControl(b);
        EmMatrix local;
        skeleton.GetLocalMatrix(b, &local.m[0][0]);
        EmVector4 t{local.m[3][0], local.m[3][1], local.m[3][2], local.m[3][3]};
        if ((control.flags & (kEmBoneTranslation | kEmBoneTranslationAbsolute)) != 0)
            t = EmVector4{control.translation[0], control.translation[1], control.translation[2],
                          control.translation[3]};
        EmQuaternion r;
        if ((control.flags & (kEmBoneRotation | kEmBoneRotationAbsolute)) != 0)
            EmQuaternionFromEuler(
                r, EmVector4{control.rotation[0] * 0.017453292f, control.rotation[1] * 0.017453292f,
                             control.rotation[2] * 0.017453292f, 0.0f});
        else
            EmQuaternionFromMatrix(r, local);
        // The pointer refers straight into the stored array, so multiplying by the parent's scale
        // below also leaves the combined scale there for this bone's children.
        float* s = scales[b];
        for (int k = 0; k < 4; ++k)
            s[k] = (control.flags & (kEmBoneScale | kEmBoneScaleAbsolute)) != 0 ? control.scale[k]
                                                                                : 1.0f;
        // Each parent here has a lower index than its child, so one pass finds the parent's
        // matrix, rotation and scale already done.
        const int32_t parent = skeleton.GetParent(b);
        if (parent >= 0) {
            if ((control.flags & kEmBoneTranslationAbsolute) == 0)
                t = EmVector4Transform(EmVector4{t.x, t.y, t.z, 1.0f}, expected[parent]);
            if ((control.flags & kEmBoneRotationAbsolute) == 0)
                EmQuaternionMultiply(rotations[parent], r, r);
            if ((control.flags & kEmBoneScaleAbsolute) == 0)
                for (int k = 0; k < 4; ++k) s[k] *= scales[parent][k];
        }
        rotations[b] = r;
        EmMatrixFromQuaternion(expected[b], r);
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c) expected[b].m[row][c] *= s[row];
        expected[b].m[3][0] = t.x;
        expected[b].m[3][1] = t.y;
        expected[b].m[3][2] = t.z;
        expected[b].m[3][3] = t.w;
    }
    // Arm's scale of -1.5 turns the zero at the end of row 0 into -0. An ordinary float comparison
    // treats the two zeros as equal, but memcmp does not, so this confirms that the sign of zero
    // is really being tested.
    EXPECT_TRUE(std::signbit(expected[1].m[0][3]));  // the negative scale's -0 is in the case
    for (int32_t b = 0; b < 5; ++b)
        EXPECT_EQ(std::memcmp(&model->GetBoneMatrices()[b], &expected[b], 64), 0) << "bone " << b;

    // The skinning matrices are made when the frame closes, so they can be compared only after
    // this call.
    model->CommitPose();
    const EmPose* pose = model->GetPose(0);
    ASSERT_EQ(pose->IsSkinned(), 1);
    for (int32_t b = 0; b < 5; ++b) {
        EmMatrix inverse, skin;
        std::memcpy(&inverse.m[0][0],
                    &source.skeleton.inverseBinds[16 * static_cast<std::size_t>(b)], 64);
        // The order matters: the inverse bind matrix comes first, then the posed bone, and the
        // product is transposed last to match the stored layout.
        EmMatrixMultiply(skin, inverse, pose->GetBones()[b]);
        skin.Transpose();
        EXPECT_EQ(std::memcmp(&pose->GetSkinning()[b], &skin, 64), 0) << "bone " << b;
    }
}

}  // namespace
}  // namespace Prelk::Eva

namespace Prelk::Eva {
namespace {

TEST(EmModelSourceSkeletal, TheTextGivesAModelAndMotionsThatPoseIt) {
    EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(CompileModelSource(R"(
node ROOT - 0 0 0
node WAIST ROOT 0 1 0
node LLEG1 WAIST 0.1 0 0
node LLEG2 LLEG1 0.45 0 0
node LFOOT ROOT 0.9 1 0
node LPOLE ROOT 0 1 1
node RLEG1 WAIST -0.1 0 0
bone CAMERA_EYE
bone CAMERA_ROLL_FOV
group LEGS
bone_group LLEG1 LEGS
bone_length LLEG1 0.45
bone_length LLEG2 0.45
ik_chain WAIST LLEG1 LLEG2 LFOOT LPOLE
mirror LLEG1 RLEG1 0x10420
skeleton_id 9 10
animation lift 11
  key WAIST 0 0.5 0 0 1 0
animation shot 5
  key CAMERA_EYE 1 2 3 4 5 6
  key CAMERA_ROLL_FOV 0 30 0
light_animation glow 4 1
  light_key 0 1 2 3 1
  light_key 2 1 1 1 2 1 1 1 4
)", &files, &error)) << error;
    Model model = Make(files.skinnedModel);
    ASSERT_NE(model, nullptr);
    // The skinned model takes the seven node lines only; the two camera bones belong to the camera
    // motions.
    EXPECT_EQ(model->GetBoneCount(), 7);
    EXPECT_EQ(model->GetCullingBone(), 1);
    EXPECT_EQ(model->GetSkeleton().GetIkCount(), 1);
    // LLEG1 is the third node, index 2, and RLEG1 the seventh, index 6, so the pair is checked
    // from the left side.
    EXPECT_EQ(model->GetSkeleton().GetMirrorPartner(2), 6);
    EXPECT_EQ(model->FindNodeGroup("legs"), 0);
    Player motion = Animate(files.motions);
    EXPECT_EQ(motion->GetAnimationCount(), 2);
    // Frames are given with 16 fraction bits, so this is frame 10, the last of a clip of 11
    // frames.
    motion->SetFrame(10u << 16);
    motion->Evaluate();
    ASSERT_EQ(model->ApplyAnimation(*motion), 1);
    EXPECT_FLOAT_EQ(Position(*model, 1).y, 2.0f);  // bind 1 plus the last key's 1
    // The lifted leg starts at (0.1, 2, 0) and the goal at (0.9, 1, 0) is about 1.28 away. The two
    // bones reach only 0.9, so the solver has to pull the goal in to the tip.
    EXPECT_NE(model->GetBoneControl(4)->flags & kEmBoneTranslationAbsolute, 0u);  // goal moved

    Player camera = Animate(files.cameraMotions);
    // The camera file keeps a place for the skeletal clip too, so a clip has the same index in
    // either file and shot stays at 1.
    ASSERT_EQ(camera->GetAnimationCount(), 2) << "every clip at its place";
    EXPECT_EQ(camera->FindAnimation("shot"), 1);
    ASSERT_EQ(camera->SelectAnimation(1), 1);
    camera->Evaluate();
    EXPECT_EQ(camera->GetKind(), kEmAnimationCamera);
    EXPECT_FLOAT_EQ(camera->GetRecord(0)[4], 1.0f);  // the eye at frame 0
    EXPECT_FLOAT_EQ(camera->GetRecord(0)[13], 30.0f);  // the field of view
    Player light = Animate(files.lightMotions);
    EXPECT_EQ(light->GetLightType(), 1);
    // The clip has four frames, numbered 0 to 3, so this asks for the last one.
    light->SetFrame(3u << 16);
    light->Evaluate();
    EXPECT_FLOAT_EQ(light->GetRecord(0)[12 + 3], 4.0f);  // colour intensity at the last frame
}

}  // namespace
}  // namespace Prelk::Eva

namespace Prelk::Eva {
namespace {

TEST(EmModelIk, AChainOfAnUnknownKindTouchesNoBone) {
    EmModelFileSource file;
    file.skeleton = Fighter();
    // Subtype 9 does nothing; its goal word names no bone of the model.
    file.skeleton.ikRecords = {EmIkChainRecord(9, 0, 1, 2, 3, 999, 5)};
    const std::string data = EmWriteModelFile(file);
    Model model = Make(data);
    ASSERT_NE(model, nullptr);
    // The bones are computed first, so the check that follows sees what ApplyIk alone did to the
    // control flags.
    model->UpdateBones();
    model->ApplyIk();
    for (int32_t b = 0; b < model->GetBoneCount(); ++b)
        EXPECT_EQ(model->GetBoneControl(b)->flags & kEmBoneIkControlled, 0u) << b;
}

}  // namespace
}  // namespace Prelk::Eva

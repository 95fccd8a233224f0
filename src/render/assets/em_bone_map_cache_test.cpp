// The skeleton block checks and the bone map cache: identity maps, name matching, the ring.
#include "render/assets/em_bone_map_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/assets/em_model_writer.h"

namespace Prelk::Eva {
namespace {

// Builds a single line of bones, each the child of the one before; the first gets parent -1 and is
// the root. The second identity word is the same for every chain, so two chains have equal words
// exactly when `identity` is equal.
EmSkeletonSource Chain(std::vector<std::string> names, uint32_t identity) {
    EmSkeletonSource s;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EmBoneSource bone;
        bone.name = names[i];
        bone.parent = static_cast<int16_t>(i) - 1;
        s.bones.push_back(bone);
    }
    // Child links are derived from the parents, so this has to follow the loop that sets them.
    s.LinkChildren();
    s.identity[0] = identity;
    s.identity[1] = 7;
    return s;
}

// Keeps the written bytes next to the skeleton read from them, so the buffer lives as long as the
// skeleton does. `bytes` is declared first and is filled before Read runs.
struct Block {
    std::string bytes;
    EmSkeleton skeleton;
    bool ok;
    explicit Block(const EmSkeletonSource& source) : bytes(EmWriteSkeletonBlock(source)) {
        ok = skeleton.Read(bytes.data(), bytes.size(), 0);
    }
};

TEST(EmSkeletonRead, LinksGroupsMirrorAndIkAreChecked) {
    const EmSkeletonSource base = Chain({"Waist", "Thigh", "Shin", "Foot", "Pole"}, 1);
    struct Case {
        const char* what;
        void (*change)(EmSkeletonSource*);
        bool ok;
    };
    const Case cases[] = {
        {"well formed", [](EmSkeletonSource*) {}, true},
        {"child listed before its parent", [](EmSkeletonSource* s) {
             // Shin becomes the root with Waist below it, so bone 0 has a parent of higher index.
             // The links are then made anew to agree with the changed parents.
             s->bones[0].parent = 2;
             s->bones[2].parent = -1;
             s->LinkChildren();
         }, true},
        {"parent outside", [](EmSkeletonSource* s) { s->bones[1].parent = 5; }, false},
        {"child outside", [](EmSkeletonSource* s) { s->bones[1].firstChild = 9; }, false},
        {"sibling cycle", [](EmSkeletonSource* s) {
             // Foot and Pole name each other as next sibling, so a walk along the siblings would
             // never end.
             s->bones[3].nextSibling = 4;
             s->bones[4].nextSibling = 3;
         }, false},
        {"two links to one bone", [](EmSkeletonSource* s) { s->bones[0].nextSibling = 2; }, false},
        {"group member outside", [](EmSkeletonSource* s) { s->nodeGroups = {{"Legs", {1, 5}}}; }, false},
        {"mirror partner outside", [](EmSkeletonSource* s) { s->mirror.assign(5, {0, 6}); }, false},
        {"two-bone chain", [](EmSkeletonSource* s) {
             s->ikRecords = {EmIkChainRecord(2, 0, 0, 1, 2, 3, 4),
                             EmIkBlendRecord(7, 3, 1, 2, 0.5f, 0.5f, 0.5f)};
         }, true},
        {"IK bone outside", [](EmSkeletonSource* s) {
             s->ikRecords = {EmIkChainRecord(2, 0, 0, 1, 2, 3, 9)};
         }, false},
        {"IK record too short", [](EmSkeletonSource* s) {
             // Byte 2 is lowered to 8 while the string keeps its full length.
             std::string r = EmIkChainRecord(0, 0, 0, 1, 0, 2, 0);
             r[2] = 8;
             s->ikRecords = {r};
         }, false},
        {"blend record of 16 bytes", [](EmSkeletonSource* s) {
             // Byte 2 is set to match the cut string, so the two lengths agree and the record is
             // refused for being too small for a blend record.
             std::string r = EmIkBlendRecord(1, 3, 1, 2, 0, 0, 0).substr(0, 16);
             r[2] = 16;
             s->ikRecords = {r};
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes a fresh copy, so no damage carries over to the next one.
        EmSkeletonSource source = base;
        c.change(&source);
        Block block(source);
        EXPECT_EQ(block.ok, c.ok);
        EXPECT_EQ(block.skeleton.IsValid(), c.ok);
    }
    // A block cut before a name's end, and one cut inside the records.
    const std::string whole = EmWriteSkeletonBlock(base);
    EmSkeleton cut;
    // Pole is the last name in the block. Four bytes past its start leave out the terminating zero
    // and must fail; five include it and are enough.
    std::size_t lastName = whole.rfind("Pole");
    EXPECT_FALSE(cut.Read(whole.data(), lastName + 4, 0));
    EXPECT_FALSE(cut.Read(whole.data(), 100, 0));
    EXPECT_FALSE(cut.Read(whole.data(), whole.size(), static_cast<uint32_t>(whole.size() - 10)));
    EXPECT_TRUE(cut.Read(whole.data(), lastName + 5, 0));
    // Names match without regard to case but only as a whole, so the prefix "Shi" finds nothing.
    EXPECT_EQ(cut.FindBone("SHIN"), 2);
    EXPECT_EQ(cut.FindBone("Shi"), -1);
    EXPECT_EQ(cut.GetParent(2), 1);
    EXPECT_EQ(cut.GetFirstChild(1), 2);
}

TEST(EmBoneMapCache, IdentityByNameAndMissingBones) {
    Block model(Chain({"Waist", "Thigh", "Shin"}, 1));
    Block same(Chain({"Waist", "Thigh", "Shin"}, 1));
    Block renamed(Chain({"shin", "WAIST", "Hand", "Thigh"}, 2));
    Block shorter(Chain({"Waist", "Thigh"}, 1));  // equal words, fewer bones
    // Same names as the model under different words, so the shared map is ruled out and the names
    // have to be compared.
    Block ordered(Chain({"Waist", "Thigh", "Shin"}, 3));
    ASSERT_TRUE(model.ok && same.ok && renamed.ok && shorter.ok && ordered.ok);
    EmBoneMapCache* cache = EmBoneMapCache::Create(nullptr, &model.skeleton);
    ASSERT_NE(cache, nullptr);
    const IEmBoneMap* identity = cache->Get(same.skeleton);
    EXPECT_EQ(identity, EmIdentityBoneMap::GetInstance());
    EXPECT_EQ(identity->GetTrack(2), 2);
    // The shared identity map takes no slot of the ring.
    EXPECT_EQ(cache->GetTail(), 0);

    const IEmBoneMap* map = cache->Get(renamed.skeleton);
    EXPECT_FALSE(map->IsIdentity());
    // Waist is found as WAIST at 1, Thigh at 3 and Shin as shin at 0; Hand has no counterpart in
    // the model, so no track leads to 2.
    EXPECT_EQ(map->GetTrack(0), 1);
    EXPECT_EQ(map->GetTrack(1), 3);
    EXPECT_EQ(map->GetTrack(2), 0);
    EXPECT_EQ(cache->Get(renamed.skeleton), map);  // a hit: no rebuild
    EXPECT_EQ(cache->GetTail(), 1);

    // The words agree but three bones face two, so the map is made by name and Shin, which the
    // animation lacks, gets -1.
    const IEmBoneMap* partial = cache->Get(shorter.skeleton);
    EXPECT_NE(partial, identity);
    EXPECT_EQ(partial->GetTrack(2), -1);
    EXPECT_FALSE(partial->IsIdentity());
    EXPECT_TRUE(cache->Get(ordered.skeleton)->IsIdentity());  // same names and order
    cache->Release();
}

TEST(EmBoneMapCache, SixteenMapsInARing) {
    Block model(Chain({"Waist", "Thigh"}, 1));
    std::vector<Block*> animations;
    // The first words run from 100 up, all different and none equal to the model's 1, so each
    // first request is a miss. The swapped names keep the maps from being identity.
    for (uint32_t i = 0; i < 17; ++i) animations.push_back(new Block(Chain({"Thigh", "Waist"}, 100 + i)));
    std::vector<uint8_t> memory(EmBoneMapCache::GetSize(model.skeleton) + 16);
    // Moves up to the next multiple of 16: an address ending in 8 moves by 8, and the outer
    // remainder turns a step of 16 into 0 when the address is already aligned. The 16 spare bytes
    // cover the largest step, 15.
    void* aligned = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
    EmBoneMapCache* cache = EmBoneMapCache::Create(aligned, &model.skeleton);
    const IEmBoneMap* first = cache->Get(animations[0]->skeleton);
    // Fifteen misses bring the tail to 15 with the head still at 0; the sixteenth wraps the tail
    // onto the head, which steps to 1.
    for (int i = 1; i < 16; ++i) cache->Get(animations[i]->skeleton);
    EXPECT_EQ(cache->GetHead(), 1);
    EXPECT_EQ(cache->GetTail(), 0);
    // The first animation's map is no longer searched: asking again rebuilds entry 0.
    const IEmBoneMap* again = cache->Get(animations[0]->skeleton);
    // The pointer is equal because slot 0 is reused, not because the map was found; the moved head
    // and tail show that it was rebuilt.
    EXPECT_EQ(again, first);
    EXPECT_EQ(cache->GetHead(), 2);
    EXPECT_EQ(cache->GetTail(), 1);
    EXPECT_EQ(again->GetTrack(0), 1);
    cache->Release();  // not owned: nothing freed
    for (Block* b : animations) delete b;
}

}  // namespace
}  // namespace Prelk::Eva

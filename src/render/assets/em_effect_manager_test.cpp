// The effect instance manager: pool limits and reuse, the priority list, mask selection in both
// modes, destruction by mask, supplied storage and sizes, refused data, and creation on another
// thread while the list is walked.
#include "render/assets/em_effect_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "render/assets/eme_compiler.h"

namespace Prelk::Eva {
namespace {

// An effect of `count` top-level particle systems, each a node from pool 1 showing one endless
// particle from pool 2.
std::string Effect(uint32_t version = 0x10002, int count = 1) {
    // The version is written in decimal, so 0x10002 appears in the text as 65538.
    std::string text = "effect version " + std::to_string(version) + "\n";
    for (int i = 0; i < count; ++i)
        text += "node billboard\n lifetime -1\n size 1 0\n width 1 1\n height 1 1\nend\n";
    std::string out, error;
    EXPECT_TRUE(EmeCompile(text, &out, &error)) << error;
    return out;
}

EmMatrix Identity() {
    EmMatrix m;
    m.SetIdentity();
    return m;
}

class EffectManagerTest : public ::testing::Test {
protected:
    // Room for 256 instances, 1024 nodes and 2048 particles. One-node effects therefore run out of
    // instances long before the other two pools fill.
    void SetUp() override { ASSERT_EQ(manager_.Init({256, 1024, 2048}, nullptr), 1); }
    std::vector<int32_t> Priorities() const {
        // Follows the links without the lock, so no other thread may be creating instances
        // meanwhile.
        std::vector<int32_t> out;
        for (EmEffectInstance* i = manager_.GetFirst(); i != nullptr; i = i->next)
            out.push_back(i->priority);
        return out;
    }
    // Pool 0 holds instances, 1 nodes and 2 particles.
    uint32_t Used(int pool) const {
        uint32_t used[3];
        manager_.GetUsedCounts(used);
        return used[pool];
    }
    EmEffectManager manager_;
    // Nodes keep pointers to their block and record, not copies, so the compiled bytes are held
    // for the whole test.
    const std::string data_ = Effect();
};

TEST_F(EffectManagerTest, TheInstancePoolRunsOutAndRefillsOnDestroy) {
    std::vector<EmEffectInstance*> live;
    for (int i = 0; i < 256; ++i) live.push_back(manager_.CreateInstance(data_.data(), 1, 0));
    for (EmEffectInstance* i : live) ASSERT_NE(i, nullptr);
    EXPECT_EQ(manager_.CreateInstance(data_.data(), 1, 0), nullptr);
    // In a fresh pool the 18th creation got item 17. Giving it back lowers the used count from 256
    // to 255 and stores 17 at stack entry 255, the entry the next Take reads.
    manager_.DestroyInstance(live[17]);
    EmEffectInstance* again = manager_.CreateInstance(data_.data(), 1, 0);
    EXPECT_EQ(again, live[17]);  // the freed item
    uint32_t peak[3];
    manager_.GetPeakCounts(peak);
    // The refused 257th creation returned before the peak could change, and the later one only
    // brought the count back up to 256.
    EXPECT_EQ(peak[0], 256u);
    // The destroyed instance returned its node and its particle, and the new one took one of each,
    // so both counts end where they were.
    EXPECT_EQ(Used(1), 256u);
    EXPECT_EQ(Used(2), 256u);
}

TEST_F(EffectManagerTest, EqualPrioritiesKeepTheirCreationOrder) {
    EmEffectInstance* a = manager_.CreateInstance(data_.data(), 1, 5);
    EmEffectInstance* b = manager_.CreateInstance(data_.data(), 1, 5);
    // The lower priority is created last on purpose: it has to pass in front of both earlier
    // instances.
    EmEffectInstance* c = manager_.CreateInstance(data_.data(), 1, 3);
    EXPECT_EQ(Priorities(), (std::vector<int32_t>{3, 5, 5}));
    EXPECT_EQ(manager_.GetFirst(), c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(manager_.GetCount(), 3u);
}

TEST_F(EffectManagerTest, MasksSelectGroupsAndTypes) {
    // Word 0x00010002 with mask 0x0006 shares only bit 1: enough for mode 0, but mode 1 needs 2 to
    // equal 6 and fails. Mask 0x0004 names no group, so word 0x00200004 matches through whatever
    // group it has.
    const struct {
        uint32_t word;
        uint32_t mask;
        int32_t mode;
        bool selected;
    } cases[] = {
        {0x00010004, 0x00010004, 0, true},  {0x00020004, 0x00010004, 0, false},
        {0x00010002, 0x00010004, 0, false}, {0x00200004, 0x0004, 0, true},
        {0x00010006, 0x0006, 1, true},      {0x00010002, 0x0006, 1, false},
        {0x00010002, 0x0006, 0, true},      {0x00000006, 0x0006, 1, false},  // no group
        {0x00010006, 0x0006, 2, false},                                      // no such mode
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmEffectManager::Matches(c.word, c.mask, c.mode), c.selected)
            << std::hex << c.word << " " << c.mask << " " << c.mode;
    EmEffectInstance* both = manager_.CreateInstance(data_.data(), 0x00010006, 0);
    EmEffectInstance* one = manager_.CreateInstance(data_.data(), 0x00010002, 0);
    // Mode all reaches only the first instance, since the second word has bit 1 but lacks bit 2.
    // The update that follows uses mode any with bit 1, which both words carry.
    manager_.StopByMask(0x0006, kEmMaskAll);
    manager_.UpdateByMask(0x0002, kEmMaskAny, Identity());
    // The stopped endless particle is released on the update after the stop.
    EXPECT_TRUE(both->IsFinished());
    EXPECT_FALSE(one->IsFinished());
    EXPECT_EQ(one->CountParticles(), 1u);
    // Another update shows that the endless particle, with its lifetime of -1, keeps the unstopped
    // instance running.
    manager_.UpdateInstance(one, Identity());
    EXPECT_FALSE(one->IsFinished());
    manager_.SetDrawMode(3, nullptr);
    EXPECT_EQ(manager_.GetDrawMode(), 3u);
}

TEST_F(EffectManagerTest, DestroyingEveryInstanceByMaskEmptiesTheList) {
    // The shift moves the group and type bits together, giving the words 0x00010001, 0x00020002
    // and 0x00040004 in turn.
    for (int i = 0; i < 10; ++i) manager_.CreateInstance(data_.data(), 0x00010001u << (i % 3), i);
    // Mode any is needed here: with all 16 type bits set in the mask, mode all would select only a
    // word that has all of them.
    manager_.DestroyByMask(0xFFFFFFFFu, kEmMaskAny);
    EXPECT_EQ(manager_.GetFirst(), nullptr);
    EXPECT_EQ(manager_.GetCount(), 0u);
    EXPECT_EQ(Used(0), 0u);
    EXPECT_EQ(Used(1), 0u);
    EXPECT_EQ(Used(2), 0u);
}

TEST_F(EffectManagerTest, RefusedDataAndEmptyPoolsGiveNothing) {
    EXPECT_EQ(manager_.CreateInstance(nullptr, 1, 0), nullptr);
    // Both versions compile, as Effect checks, so the refusal below comes from CreateInstance.
    const std::string old = Effect(0xFFFF), newer = Effect(0x20000);
    EXPECT_EQ(manager_.CreateInstance(old.data(), 1, 0), nullptr);
    EXPECT_EQ(manager_.CreateInstance(newer.data(), 1, 0), nullptr);
    // An item had already been taken from pool 0 when the data was refused; a zero count shows
    // that it went back.
    EXPECT_EQ(Used(0), 0u);
    // Nodes run out: what the instance took goes back.
    EmEffectManager small;
    // Two nodes in the pool against an effect that needs three, so creation fails part of the way
    // through.
    ASSERT_EQ(small.Init({4, 2, 4}, nullptr), 1);
    const std::string three = Effect(0x10000, 3);
    EXPECT_EQ(small.CreateInstance(three.data(), 1, 0), nullptr);
    uint32_t used[3];
    small.GetUsedCounts(used);
    EXPECT_EQ(used[0] + used[1] + used[2], 0u);
    manager_.DestroyInstance(nullptr);
    manager_.StopInstance(nullptr);

    // The failed Init leaves the capacities 4, 2, 4 in place; it is the Reset after it that brings
    // them to zero and makes creation fail.
    EXPECT_EQ(small.Init({0, 1, 1}, nullptr), 0);
    small.Reset();
    EXPECT_EQ(small.CreateInstance(data_.data(), 1, 0), nullptr);
    uint32_t capacities[3];
    small.GetCapacities(capacities);
    EXPECT_EQ(capacities[0], 0u);
}

TEST_F(EffectManagerTest, SuppliedStorageHoldsThePoolsOneAfterAnother) {
    const EmEffectCapacities c{256, 1024, 2048};
    EXPECT_EQ(EmEffectManager::GetMemorySize(c), (kEmEffectInstanceSize + 4) * 256 +
                                                     (kEmEffectSmallSize + 4) * 1024 +
                                                     (kEmEffectLargeSize + 4) * 2048);
    // Declared before the manager so that it is destroyed after it: the pools live inside these
    // bytes.
    std::vector<uint8_t> storage(EmEffectManager::GetMemorySize(c));
    EmEffectManager supplied;
    ASSERT_EQ(supplied.Init(c, storage.data()), 1);
    EmEffectInstance* i = supplied.CreateInstance(data_.data(), 1, 0);
    ASSERT_NE(i, nullptr);
    // The first item of pool 0 has no header in front of it, so it lies exactly at the start of
    // the storage.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(i), storage.data());
    // Nothing has called SetDrawParams, so these are the defaults a new manager starts with.
    const EmEffectDrawParams& p = supplied.GetDrawParams();
    EXPECT_EQ(p.flags, 0x27Eu);
    EXPECT_EQ(p.kindMask, 0xFFFFFFFFu);
    EXPECT_EQ(p.shrink, 1.0f);
    EXPECT_EQ(p.debugColors[8], 0xFFA53D92u);
    supplied.DestroyInstance(i);
}

TEST_F(EffectManagerTest, AnInstancesStateSavesAndRestores) {
    EmEffectInstance* a = manager_.CreateInstance(data_.data(), 1, 0);
    EmEffectInstance* b = manager_.CreateInstance(data_.data(), 1, 0);
    // Each takes the generator's next value.
    EXPECT_NE(a->GetRandom()->GetSeed(), b->GetRandom()->GetSeed());
    manager_.UpdateInstance(a, Identity());
    std::vector<uint8_t> saved(a->GetStateSize());
    uint8_t* out = saved.data();
    a->SaveState(out);
    // SaveState moves the pointer it is given, so this checks that the bytes written agree with
    // GetStateSize.
    EXPECT_EQ(out, saved.data() + saved.size());
    const float age = a->GetNodes().head->live.head->age;
    // Runs on past the saved moment, so the restore has to bring back the earlier age.
    manager_.UpdateInstance(a, Identity());
    const uint8_t* in = saved.data();
    a->RestoreState(in);
    EXPECT_EQ(in, saved.data() + saved.size());
    EXPECT_EQ(a->GetNodes().head->live.head->age, age);
    // One particle for each of the two instances: the restore reused the one in place and took no
    // more from the pool.
    EXPECT_EQ(Used(2), 2u);
}

TEST_F(EffectManagerTest, InstancesMadeOnALoadingThreadMeetTheGameThreadsWalks) {
    // 200 creations stay below the 256 items, so none may fail, and the priorities 0 to 6 force
    // insertions all along the list.
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) manager_.CreateInstance(data_.data(), 0x00010001, i % 7);
    });
    // How many instances each walk meets depends on thread timing, so only the totals after the
    // join are checked.
    for (int i = 0; i < 200; ++i) {
        manager_.UpdateByMask(0x0001, kEmMaskAny, Identity());
        manager_.DrawByMask(0x0001, kEmMaskAny, nullptr);
    }
    // GetCount and Priorities read the list without the lock, so the loader must have ended first.
    loader.join();
    EXPECT_EQ(manager_.GetCount(), 200u);
    std::vector<int32_t> order = Priorities();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    manager_.DestroyByMask(0x0001, kEmMaskAny);
    EXPECT_EQ(manager_.GetCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Eva

// The stage's named texture lists: names compare ignoring case in their first 32 characters and
// the first file of a name wins; an empty name finds the first free entry; a full pool takes
// nothing more until it is cleared, and then takes 128 again. The stage pack's name lookups
// need its name table, while its files stay reachable by index without one.
#include "battle/world/stage/stage_texture_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/world/stage/stage_pack.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage {
namespace {

class StageTexturePoolTest : public Eva::Testing::TextureDeviceTest {
protected:
    void TearDown() override {
        pool_.Clear();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    void Add(const std::string& name) { pool_.Add(name.c_str(), bundle_.data(), bundle_.size()); }

    // A bundle without textures: its list loads empty.
    const std::string bundle_ = Eva::EmWriteBundle({});
    TexturePool pool_;
};

TEST_F(StageTexturePoolTest, NamesMeetIgnoringCaseInTheirFirst32CharactersAndTheFirstWins) {
    const std::string long32(32, 'L');
    Add("RUS_CUBE.emb");
    Add(long32 + "_ONE");
    const TexturePool::Entry* cube = pool_.FindEntry("RUS_CUBE.emb");
    const TexturePool::Entry* longName = pool_.FindEntry((long32 + "_ONE").c_str());
    ASSERT_NE(cube, nullptr);
    ASSERT_NE(longName, nullptr);
    ASSERT_NE(cube->list, nullptr);
    const struct {
        const char* what;
        std::string name;
        const TexturePool::Entry* found;  // the entry found, before and after adding the name
    } cases[] = {
        {"the name in another case", "rus_cube.EMB", cube},
        {"a name past 32 characters", long32 + "_TWO", longName},
        {"its first 32 characters alone", long32, longName},
        {"a shorter name", "RUS_CUBE", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pool_.FindEntry(c.name.c_str()), c.found);
        Add(c.name);
        if (c.found != nullptr) {
            EXPECT_EQ(pool_.FindEntry(c.name.c_str()), c.found) << "the first file of a name wins";
            EXPECT_EQ(pool_.FindList(c.name.c_str()), c.found->list);
        }
    }
    EXPECT_EQ(pool_.GetCount(), 3) << "only the shorter name was new";
    // Null names and bundles add and find nothing.
    pool_.Add(nullptr, bundle_.data(), bundle_.size());
    pool_.Add("NULL.emb", nullptr, 0);
    EXPECT_EQ(pool_.FindEntry(nullptr), nullptr);
    EXPECT_EQ(pool_.FindList("NULL.emb"), nullptr);
    EXPECT_EQ(pool_.GetCount(), 3);
}

TEST_F(StageTexturePoolTest, AnEmptyNameFindsTheFirstFreeEntryUntilThePoolIsFull) {
    const TexturePool::Entry* freeEntry = pool_.FindEntry("");
    ASSERT_NE(freeEntry, nullptr);
    EXPECT_EQ(freeEntry->list, nullptr);
    Add("A.emb");
    EXPECT_EQ(pool_.FindEntry("A.emb"), freeEntry) << "the first free entry is taken first";
    const TexturePool::Entry* next = pool_.FindEntry("");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, freeEntry);
    EXPECT_EQ(next->list, nullptr);
    EXPECT_EQ(pool_.FindList(""), nullptr);

    for (int32_t i = 1; i < TexturePool::kEntryCount; ++i) Add("T" + std::to_string(i));
    EXPECT_EQ(pool_.GetCount(), TexturePool::kEntryCount);
    EXPECT_EQ(pool_.FindEntry(""), nullptr) << "no free entry left";
    Add("LATE.emb");
    EXPECT_EQ(pool_.FindEntry("LATE.emb"), nullptr) << "a full pool takes nothing";

    // Cleared, every entry is free again and 128 new names go in.
    pool_.Clear();
    EXPECT_EQ(pool_.GetCount(), 0);
    EXPECT_EQ(pool_.FindEntry("A.emb"), nullptr);
    for (int32_t i = 0; i < TexturePool::kEntryCount; ++i) Add("NEW" + std::to_string(i));
    EXPECT_EQ(pool_.GetCount(), TexturePool::kEntryCount);
    for (int32_t i = 0; i < TexturePool::kEntryCount; ++i) {
        const TexturePool::Entry* e = pool_.FindEntry(("new" + std::to_string(i)).c_str());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_NE(e->list, nullptr) << i;
    }
}

TEST(StagePackTest, NamesNeedTheNameTableWhileIndicesReachTheFilesWithout) {
    const std::vector<Eva::EmBundleEntry> files = {{"SPOT.ema", "spot"}, {"RUN.lua", "run!"}};
    for (const bool names : {true, false}) {
        SCOPED_TRACE(names ? "with names" : "without names");
        const std::string pack = Eva::EmWriteBundle(files, names);
        const struct {
            const char* name;
            int32_t index;  // with the name table
        } lookups[] = {{"run.LUA", 1}, {"SPOT.ema", 0}, {"GONE.lua", -1}, {"", -1}, {nullptr, -1}};
        for (const auto& l : lookups) {
            SCOPED_TRACE(l.name != nullptr ? l.name : "null");
            const int32_t expected = names ? l.index : -1;
            EXPECT_EQ(FindPackEntry(pack.data(), pack.size(), l.name), expected);
            uint32_t size = 7;
            const uint8_t* data = GetPackEntry(pack.data(), pack.size(), l.name, &size);
            EXPECT_EQ(data != nullptr, expected >= 0);
            if (data == nullptr) {
                EXPECT_EQ(size, 0u);
            }
        }
        for (int32_t index = -1; index <= 2; ++index) {
            SCOPED_TRACE(index);
            uint32_t size = 7;
            const uint8_t* data = GetPackEntryAt(pack.data(), pack.size(), index, &size);
            if (index < 0 || index >= 2) {
                EXPECT_EQ(data, nullptr);
                EXPECT_EQ(size, 0u);
                continue;
            }
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), files[index].data);
        }
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

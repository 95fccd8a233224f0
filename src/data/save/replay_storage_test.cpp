#include "data/save/replay_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/em_crc32.h"

namespace Prelk::Game {
namespace {

// Numbered files reach the storage by their cloud names.
std::string Cloud(const std::string& file) {
    return "TARSIL\\XKOVRAIVII\\XKV7_SaveData\\" + file;
}

std::vector<uint8_t> Image(uint32_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

class ReplayStorageTest : public ::testing::Test {
protected:
    void SetUp() override { storage_.Initialize(); }

    // The slot holds a replay stored at `time`.
    void Use(int32_t slot, int64_t time, uint8_t flag = 0, uint32_t crc = 0) {
        ReplayInfo* info = storage_.GetList().GetSlot(slot);
        info->state = 1;
        info->time = time;
        info->flag = flag;
        info->crc = crc != 0 ? crc : 0x1000u + static_cast<uint32_t>(slot);
    }
    std::vector<std::string> FileNames() {
        std::vector<std::string> names;
        for (const CsSys::SaveFileEntry& e : io_.FileList()) names.push_back(e.name);
        io_.FileList().clear();
        return names;
    }
    int WriteFile(const std::string& name, std::vector<uint8_t>* out, uint32_t size) {
        out->assign(size, 0xCD);
        return storage_.WriteToBuffer(Cloud(name).c_str(), out->data(), size);
    }
    std::vector<uint8_t> WriteList() {
        std::vector<uint8_t> list;
        EXPECT_EQ(WriteFile("LIST", &list, kReplayListFileBytes), 1);
        return list;
    }
    // A save of the pending store entries: their files, then the list.
    std::vector<std::vector<uint8_t>> Save() {
        storage_.AddPendingFilesAndList();
        std::vector<std::vector<uint8_t>> files;
        for (const CsSys::SaveFileEntry& e : io_.FileList()) {
            files.emplace_back();
            EXPECT_EQ(WriteFile(e.name, &files.back(), e.size), 1) << e.name;
        }
        io_.FileList().clear();
        return files;
    }

    CsSys::SaveDataIO_Steam io_;
    ReplayStorageWin32 storage_{&io_};
};

TEST(ReplayCategoriesTest, CategoriesAndCapacities) {
    const struct {
        int32_t category, start, size;
    } cases[] = {{0, 0, 30}, {1, 30, 150}, {2, 180, 120}, {3, 300, 10}, {4, -1, 0}, {-1, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetReplayCategoryStart(c.category), c.start) << c.category;
        EXPECT_EQ(GetReplayCategorySize(c.category), c.size) << c.category;
    }
    EXPECT_EQ(GetReplaySlotCapacity(0), 51200u);
    EXPECT_EQ(GetReplaySlotCapacity(309), 51200u);
    EXPECT_EQ(GetReplaySlotCapacity(310), 0u);
    EXPECT_EQ(GetReplaySlotCapacity(-1), 0u);
}

TEST_F(ReplayStorageTest, StoringInACategoryTakesTheFirstFreeSlotElseTheOldest) {
    std::vector<uint8_t> image = Image(100, 1);
    // Category 1 with slot 30 free takes it, though later slots are free too.
    EXPECT_EQ(storage_.StoreInCategory(1, image.data(), 100, nullptr, nullptr), 30);
    Use(30, 5);
    Use(32, 5);
    EXPECT_EQ(storage_.StoreInCategory(1, image.data(), 100, nullptr, nullptr), 31);

    // Category 3 full: the smallest time, the lower slot of equal times.
    for (int32_t slot = 300; slot < 310; ++slot) Use(slot, 1000 + slot);
    Use(306, 10);
    Use(303, 10);
    EXPECT_EQ(storage_.StoreInCategory(3, image.data(), 100, nullptr, nullptr), 303);
    Use(303, 2000);
    EXPECT_EQ(storage_.StoreInCategory(3, image.data(), 100, nullptr, nullptr), 306);

    EXPECT_EQ(storage_.StoreInCategory(4, image.data(), 100, nullptr, nullptr), -1);
    EXPECT_EQ(storage_.StoreInCategory(-1, image.data(), 100, nullptr, nullptr), -1);
    // A replay larger than a slot is not taken.
    std::vector<uint8_t> large(kReplaySlotCapacity + 1);
    EXPECT_EQ(storage_.StoreInCategory(0, large.data(), kReplaySlotCapacity + 1, nullptr, nullptr),
              -1);
    EXPECT_EQ(storage_.StoreInCategory(0, large.data(), 0, nullptr, nullptr), -1);
    EXPECT_EQ(storage_.StoreInCategory(0, large.data(), kReplaySlotCapacity, nullptr, nullptr), 0);
    ReplayStorageEntry entry;
    ASSERT_EQ(storage_.GetPending(303, &entry), 1);
    EXPECT_EQ(entry.kind, ReplayEntryKind::kStore);
    EXPECT_EQ(storage_.GetPending(1, &entry), 0);
}

TEST_F(ReplayStorageTest, ASaveWritesTheStoredImagesAndListsThemAtTheSaveTime) {
    std::vector<uint8_t> image = Image(777, 9);
    ReplayDataMetaInfo meta;
    meta.setting3 = 6;
    ASSERT_TRUE(storage_.AddPending(301, image.data(), 777, &meta,
                                    "a name of more than twenty bytes", ReplayEntryKind::kStore));
    std::vector<uint8_t> buffer(kReplaySlotCapacity);
    // A read entry waiting beside it is neither named nor written, nor does it touch its slot.
    ASSERT_TRUE(storage_.AddPending(5, buffer.data(), kReplaySlotCapacity, nullptr, nullptr,
                                    ReplayEntryKind::kRead));
    Use(5, 77);
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    storage_.AddPendingFilesAndList();
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"301", "LIST"}));
    const std::vector<std::vector<uint8_t>> files = Save();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], image);
    EXPECT_EQ(files[1].size(), kReplayListFileBytes);
    for (size_t i = kReplayListWrittenBytes; i < files[1].size(); ++i) ASSERT_EQ(files[1][i], 0);

    const ReplayInfo* stored = storage_.GetList().GetSlot(301);
    EXPECT_EQ(stored->state, 1);
    EXPECT_EQ(stored->crc, Eva::EmCrc32(image.data(), 777));
    EXPECT_EQ(stored->size, 777u);
    EXPECT_GE(stored->time, before);
    EXPECT_LE(stored->time, after);
    EXPECT_EQ(stored->meta.setting3, 6);
    EXPECT_EQ(std::string(stored->name), "a name of more than ");
    ReplayStorageEntry entry;
    ASSERT_EQ(storage_.GetPending(301, &entry), 1);
    EXPECT_EQ(entry.state, kReplayEntryIntact);
    ASSERT_EQ(storage_.GetPending(5, &entry), 1);
    EXPECT_EQ(entry.state, kReplayEntryNew);
    EXPECT_EQ(storage_.GetList().GetSlot(5)->time, 77);
    EXPECT_EQ(storage_.GetList().GetSlot(5)->size, 0u);
}

TEST_F(ReplayStorageTest, AStoreWithoutAnImageEmptiesItsSlot) {
    Use(12, 50, 4);
    storage_.GetList().GetSlot(12)->fileNumber = 14;
    storage_.GetList().GetSlot(14)->fileNumber = 12;
    ASSERT_TRUE(storage_.AddPending(12, nullptr, 0, nullptr, nullptr, ReplayEntryKind::kStore));
    EXPECT_EQ(Save().size(), 1u);  // only "LIST"
    const ReplayInfo* info = storage_.GetList().GetSlot(12);
    EXPECT_EQ(info->state, 0);
    EXPECT_EQ(info->flag, 0);
    EXPECT_EQ(info->fileNumber, 14);
    EXPECT_EQ(info->listPosition, 12);
}

TEST_F(ReplayStorageTest, NumberedFilesAnswerOnlyForTheirEntry) {
    std::vector<uint8_t> image = Image(300, 3);
    storage_.GetList().GetSlot(40)->fileNumber = 41;  // after a sort
    storage_.GetList().GetSlot(41)->fileNumber = 40;
    ASSERT_TRUE(storage_.AddPending(40, image.data(), 300, nullptr, nullptr,
                                    ReplayEntryKind::kStore));
    storage_.AddPendingFiles(ReplayEntryKind::kStore);
    EXPECT_EQ(FileNames(), std::vector<std::string>{"41"});
    std::vector<uint8_t> out;
    const struct {
        const char* what;
        std::string name;
        uint32_t size;
        int result;
    } cases[] = {
        {"another slot's file", "40", 300, 0},
        {"a name that is no file number", "x41", 300, 0},
        {"a buffer too small", "41", 299, 0},
        {"its file", "41", 300, 1},
        {"a file past its entries", "41", 300, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteFile(c.name, &out, c.size), c.result) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(out, image) << c.what;
        }
    }
}

TEST_F(ReplayStorageTest, ReadingAReplayChecksItAgainstTheList) {
    const std::vector<uint8_t> image = Image(1000, 5);
    ReplayInfo* info = storage_.GetList().GetSlot(302);
    info->state = 1;
    info->size = 1000;
    info->crc = Eva::EmCrc32(image.data(), 1000);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint32_t listedSize;
        uint8_t slotState;
        uint32_t bufferSize;
        int result;
        int32_t state;
    };
    std::vector<uint8_t> changed = image;
    changed[500] ^= 0x40;
    const std::vector<Case> cases = {
        {"intact", image, 1000, 1, kReplaySlotCapacity, 1, kReplayEntryIntact},
        {"one byte changed", changed, 1000, 1, kReplaySlotCapacity, 1, kReplayEntryDamaged},
        {"cut short", std::vector<uint8_t>(image.begin(), image.begin() + 999), 1000, 1,
         kReplaySlotCapacity, 1, kReplayEntryDamaged},
        {"listed beyond the buffer", image, 60000, 1, kReplaySlotCapacity, 1,
         kReplayEntryDamaged},
        {"an empty slot", image, 1000, 0, kReplaySlotCapacity, 1, kReplayEntryIntact},
        {"longer than the buffer", image, 1000, 1, 999, 0, kReplayEntryNew},
    };
    for (const Case& c : cases) {
        info->size = c.listedSize;
        info->state = c.slotState;
        storage_.ClearPending();
        // Exactly the buffer's bytes: reading past it shows under the address sanitizer.
        std::vector<uint8_t> buffer(c.bufferSize, 0xEE);
        ASSERT_TRUE(storage_.AddPending(302, buffer.data(), c.bufferSize, nullptr, nullptr,
                                        ReplayEntryKind::kRead));
        storage_.AddPendingFiles(ReplayEntryKind::kRead);
        EXPECT_EQ(FileNames(), std::vector<std::string>{"302"}) << c.what;
        std::vector<uint8_t> file = c.file;
        EXPECT_EQ(storage_.ReadFromBuffer(Cloud("302").c_str(), file.data(),
                                          static_cast<uint32_t>(file.size())),
                  c.result)
            << c.what;
        ReplayStorageEntry entry;
        ASSERT_EQ(storage_.GetPending(302, &entry), 1);
        EXPECT_EQ(entry.state, c.state) << c.what;
        if (c.result == 1) {
            EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + c.file.size()), c.file)
                << c.what;
        }
        // A file for no read entry answers 0.
        EXPECT_EQ(storage_.ReadFromBuffer(Cloud("302").c_str(), file.data(),
                                          static_cast<uint32_t>(file.size())),
                  0)
            << c.what;
    }
    // A store entry takes no read: its image stays as it is.
    storage_.ClearPending();
    std::vector<uint8_t> pendingImage = Image(1000, 8);
    ASSERT_TRUE(storage_.AddPending(302, pendingImage.data(), 1000, nullptr, "mine",
                                    ReplayEntryKind::kStore));
    storage_.AddPendingFiles(ReplayEntryKind::kRead);
    EXPECT_TRUE(FileNames().empty());
    std::vector<uint8_t> file = image;
    EXPECT_EQ(storage_.ReadFromBuffer(Cloud("302").c_str(), file.data(), 1000), 0);
    EXPECT_EQ(pendingImage, Image(1000, 8));
}

TEST_F(ReplayStorageTest, ANewDataSetNamesEverySlotAndWritesThemEmpty) {
    std::vector<uint8_t> image = Image(64, 2);
    Use(7, 1);
    ASSERT_TRUE(storage_.AddPending(8, image.data(), 64, nullptr, nullptr,
                                    ReplayEntryKind::kStore));
    storage_.AddAllSlotFiles();
    const std::vector<std::string> names = FileNames();
    ASSERT_EQ(names.size(), 311u);
    EXPECT_EQ(names.front(), "0");
    EXPECT_EQ(names[309], "309");
    EXPECT_EQ(names.back(), "LIST");
    EXPECT_EQ(storage_.GetList().GetSlot(7)->state, 0);
    std::vector<uint8_t> out;
    EXPECT_EQ(WriteFile("8", &out, kReplaySlotCapacity), 1);
    EXPECT_EQ(out, std::vector<uint8_t>(kReplaySlotCapacity, 0));
    // The list stays empty: the entry waits for a save that writes its file.
    WriteList();
    EXPECT_EQ(storage_.GetList().GetSlot(8)->state, 0);
    EXPECT_EQ(storage_.GetPendingEntries().size(), 1u);
}

TEST_F(ReplayStorageTest, EditsChangeOnlyWhatDiffers) {
    Use(3, 10);
    storage_.GetList().GetSlot(3)->SetName("Final");
    EXPECT_TRUE(storage_.SetFlag(3, 2));
    EXPECT_FALSE(storage_.SetFlag(3, 2));
    EXPECT_FALSE(storage_.SetFlag(310, 1));

    const std::string twenty = "abcdefghijklmnopqrst";
    EXPECT_EQ(storage_.Rename(3, nullptr), 0);
    EXPECT_EQ(storage_.Rename(310, "x"), 0);
    EXPECT_EQ(storage_.Rename(3, "Final"), 0);
    EXPECT_EQ(storage_.Rename(3, (twenty + "uvw").c_str()), 1);
    EXPECT_EQ(std::string(storage_.GetList().GetSlot(3)->name), twenty);
    // Differing only after the 20th byte is no change.
    EXPECT_EQ(storage_.Rename(3, (twenty + "xyz").c_str()), 0);
    EXPECT_EQ(storage_.Rename(3, "abc"), 1);

    storage_.GetList().GetSlot(3)->fileNumber = 9;
    storage_.GetList().GetSlot(9)->fileNumber = 3;
    EXPECT_TRUE(storage_.Delete(3));
    EXPECT_EQ(storage_.GetList().GetSlot(3)->state, 0);
    EXPECT_EQ(storage_.GetList().GetSlot(3)->flag, 0);
    EXPECT_EQ(storage_.GetList().GetSlot(3)->fileNumber, 9);  // a later store overwrites file 9
    EXPECT_EQ(storage_.GetList().GetSlot(3)->listPosition, 3);
    EXPECT_FALSE(storage_.Delete(310));
}

TEST_F(ReplayStorageTest, SortingAnswersWhetherAnySlotNowHoldsAnotherReplay) {
    // Used slots already first, empty ones behind: nothing changes.
    Use(300, 10, 1);
    Use(301, 20, 1);
    EXPECT_FALSE(storage_.SortCategory(3, 0));
    EXPECT_EQ(storage_.GetList().GetSlot(300)->crc, 0x1000u + 300);

    // An empty slot before used ones; the higher flag first among used slots.
    storage_.Delete(300);
    Use(303, 30, 5);
    EXPECT_TRUE(storage_.SortCategory(3, 0));
    std::vector<ReplayInfo> sorted;
    storage_.GetInfosOfCategory(3, &sorted);
    ASSERT_EQ(sorted.size(), 10u);
    EXPECT_EQ(sorted[0].crc, 0x1000u + 303);
    EXPECT_EQ(sorted[1].crc, 0x1000u + 301);
    EXPECT_EQ(sorted[2].state, 0);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)].listPosition, 300 + i);
    EXPECT_EQ(sorted[0].fileNumber, 303);  // the file goes with its replay

    // Order 1: newest first.
    storage_.GetList().GetSlot(301)->time = 40;
    EXPECT_TRUE(storage_.SortCategory(3, 1));
    storage_.GetInfosOfCategory(3, &sorted);
    EXPECT_EQ(sorted[0].time, 40);
    EXPECT_EQ(sorted[1].time, 30);
    EXPECT_FALSE(storage_.SortCategory(3, 1));
    EXPECT_FALSE(storage_.SortCategory(4, 0));
    storage_.GetInfosOfCategory(4, &sorted);
    EXPECT_TRUE(sorted.empty());
}

}  // namespace
}  // namespace Prelk::Game

// #EAF archives: mounting, lookups, mount prefixes, unmounting, and malformed archives.
#include "engine/em_archive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "engine/em_archive_file.h"
#include "engine/em_file_fixture_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::FileSystemTest;
using Testing::FixedPathList;

// A failed build is reported as a test failure here, so callers use the image without checking it.
std::string Image(const std::vector<EmArchiveSource>& entries) {
    std::string image;
    EXPECT_TRUE(EmArchiveBuild(entries, image, nullptr));
    return image;
}

// Overwrites four bytes in place without changing the image's length; offset + 4 must lie within
// the image.
void PutWord(std::string& image, size_t offset, std::uint32_t value) {
    std::memcpy(image.data() + offset, &value, sizeof(value));
}

// Position of a name record: EntryAt(1) is 128 + 288 = 416. Within a record the offset field is at
// +256 and the size field at +264.
size_t EntryAt(size_t index) {
    return kEmArchiveHeaderSize + index * kEmArchiveEntrySize;
}

class EmArchiveTest : public FileSystemTest {};

TEST_F(EmArchiveTest, ImageLayoutIsByteExact) {
    std::string image = Image({{"chara/x.emz", "XYZ"}, {"b", "12"}});
    // Header, two records and the 3 + 2 data bytes make 709 bytes, so there is no padding between
    // the parts.
    ASSERT_EQ(image.size(), 128u + 2 * 288 + 5);
    EXPECT_EQ(image.substr(0, 4), "#EAF");
    std::uint32_t word;
    std::memcpy(&word, image.data() + 4, 4);
    EXPECT_EQ(word, 0x00010000u);
    std::memcpy(&word, image.data() + 16, 4);
    EXPECT_EQ(word, 2u);
    std::memcpy(&word, image.data() + 20, 4);
    EXPECT_EQ(word, 1u);
    // The source name was given with '/', which the builder stores as '\'.
    EXPECT_STREQ(image.data() + EntryAt(0), "chara\\x.emz");
    std::memcpy(&word, image.data() + EntryAt(0) + 256, 4);
    EXPECT_EQ(word, 128u + 2 * 288);
    std::memcpy(&word, image.data() + EntryAt(0) + 264, 4);
    EXPECT_EQ(word, 3u);
    // The word still holds the size read just above. If it is 3, the data at 704 is compared;
    // otherwise the start of the image is, which cannot match.
    EXPECT_EQ(image.substr(word == 3 ? 128 + 576 : 0, 3), "XYZ");
}

TEST_F(EmArchiveTest, LookupIgnoresCaseAndLeadingBackslashes) {
    // '_' (0x5F) lies between the upper-case and the lower-case letters, so the direction of case
    // folding decides whether data\_first.bin sorts before or after data\lower.bin. A table and a
    // lookup that fold differently could miss one of them.
    WriteArchive("a.eaf",
                 {{"\\\\Data/Lower.bin", "lower"}, {"data\\_first.bin", "under"}, {"z.bin", "zz"}});
    archives_->Mount("a.eaf", nullptr);
    ASSERT_EQ(archives_->GetCount(), 1);
    struct Case {
        const char* path;
        const char* bytes;
    } cases[] = {
        {"DATA\\LOWER.BIN", "lower"},    {"data/lower.bin", "lower"},
        {"data\\_FIRST.bin", "under"},   {"Z.BIN", "zz"},
        {"data\\missing", "<error -6>"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), c.bytes) << c.path;
    EmArchiveLookup found;
    ASSERT_TRUE(archives_->Find("data\\lower.bin", &found));
    // Slot 0 in the low 16 bits and generation 1 above them.
    EXPECT_EQ(found.archiveId, 0x10000);
    EXPECT_EQ(found.size, 5u);
    // The same result object is reused on purpose: it holds 0x10000 from the hit, so the miss must
    // put -1 back.
    EXPECT_FALSE(archives_->Find("nothing", &found));
    EXPECT_EQ(found.archiveId, -1);
}

TEST_F(EmArchiveTest, FirstMountedArchiveAnswers) {
    WriteArchive("one.eaf", {{"same.txt", "from one"}});
    WriteArchive("two.eaf", {{"same.txt", "from two"}, {"only2.txt", "two only"}});
    // Mounted in the reverse of both the writing order and the alphabetical order, so an answer
    // from two.eaf can come from the mount order alone.
    archives_->Mount("two.eaf", nullptr);
    archives_->Mount("one.eaf", nullptr);
    archives_->Mount("TWO.EAF", nullptr);  // the same archive again: ignored
    EXPECT_EQ(archives_->GetCount(), 2);
    EXPECT_EQ(ReadAll("same.txt"), "from two");
    EXPECT_EQ(ReadAll("only2.txt"), "two only");
    std::vector<EmArchiveInfo> infos;
    EmListArchives(infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].archivePath, "two.eaf");
    EXPECT_EQ(infos[0].entryCount, 2);
    EXPECT_EQ(infos[1].archivePath, "one.eaf");
}

TEST_F(EmArchiveTest, MountPrefixComesFromTheResolvedPathOrTheCaller) {
    WriteArchive("patch/battle/battle.eaf", {{"chara\\x.emz", "patched x"}});
    WriteArchive("ui/ui.eaf", {{"menu.gfx", "menu"}});
    // With patch as a search folder, battle/battle.eaf is found at patch\battle\battle.eaf. The
    // folder of that found path becomes the prefix, while archivePath keeps the path that was
    // asked for.
    FixedPathList folders({"patch"});
    EmSetFilePathList(&folders);
    archives_->Mount("battle/battle.eaf", nullptr);
    archives_->Mount("ui/ui.eaf", "movies\\");
    std::vector<EmArchiveInfo> infos;
    EmListArchives(infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].mountPrefix, "patch\\battle");
    EXPECT_EQ(infos[0].archivePath, "battle\\battle.eaf");
    // The caller's prefix is stored without its trailing backslash, and it replaces the archive's
    // own folder ui.
    EXPECT_EQ(infos[1].mountPrefix, "movies");

    std::string resolved;
    EXPECT_EQ(ReadAll("battle\\chara\\x.emz", &resolved), "patched x");
    EXPECT_EQ(resolved, "patch\\battle\\chara\\x.emz");
    // The path already contains the search folder, so it matches the prefix with the search turned
    // off.
    EXPECT_EQ(ReadAll("PATCH\\BATTLE\\CHARA\\X.EMZ", nullptr, kEmFileNoSearch), "patched x");
    EXPECT_EQ(ReadAll("chara\\x.emz"), "<error -6>");  // outside the prefix
    EXPECT_EQ(ReadAll("movies\\menu.gfx"), "menu");
    EXPECT_EQ(ReadAll("Movies/MENU.gfx"), "menu");
    // An explicit prefix is required in the path just like a derived one; the bare entry name is
    // not enough.
    EXPECT_EQ(ReadAll("menu.gfx"), "<error -6>");
}

TEST_F(EmArchiveTest, WrongHeadersAreNotMounted) {
    std::string good = Image({{"f", "x"}});
    struct Case {
        const char* name;
        size_t offset;
        std::uint32_t value;
    } cases[] = {
        {"version 2", 4, 0x00020000}, {"format word 0", 20, 0}, {"magic", 0, 0x23454146},  // "FAE#"
    };
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so exactly one header word is wrong and a refusal can be
        // put down to it.
        std::string image = good;
        PutWord(image, c.offset, c.value);
        dir_.Write("bad.eaf", image);
        archives_->Mount("bad.eaf", nullptr);
        EXPECT_EQ(archives_->GetCount(), 0) << c.name;
    }
    archives_->Mount("missing.eaf", nullptr);
    EXPECT_EQ(archives_->GetCount(), 0);
    // The same file name now holds a valid image, so the earlier failures must not have left the
    // path marked as mounted.
    dir_.Write("bad.eaf", good);
    archives_->Mount("bad.eaf", nullptr);  // the slot given back by the failures is reusable
    EXPECT_EQ(archives_->GetCount(), 1);
}

TEST_F(EmArchiveTest, MalformedTablesAreRefusedWithALogLine) {
    std::string good = Image({{"a", "AAAA"}, {"b", "BB"}});
    struct Case {
        const char* name;
        std::string image;
        const char* log;
    };
    std::string hugeCount = good;
    PutWord(hugeCount, 16, 0xFFFFFFFFu);  // would wrap to a small table in 32-bit arithmetic
    // The needed 68719476960 bytes become 224 when cut to 32 bits, which would fit in this
    // 710-byte file; the size has to be worked out in 64 bits to be refused.
    std::string wrapCount = good;
    PutWord(wrapCount, 16, 0x0E38E38Fu);  // count * 288 = 2^32 + 16 in 64 bits
    // Keeps the header, the first record and 100 bytes of the second, while the header still
    // announces two entries.
    std::string truncated = good.substr(0, 128 + 288 + 100);
    Case cases[] = {
        {"short header", good.substr(0, 100), "header shorter"},
        {"huge count", hugeCount, "entries need"},
        {"count wrapping 32 bits", wrapCount, "entries need"},
        {"truncated table", truncated, "entries need"},
    };
    for (const Case& c : cases) {
        dir_.Write("bad.eaf", c.image);
        // Created per case, so a line logged for an earlier case cannot satisfy the search below.
        CapturedLog captured;
        archives_->Mount("bad.eaf", nullptr);
        const std::string& log = captured.Text();
        EXPECT_EQ(archives_->GetCount(), 0) << c.name;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(EmArchiveTest, BadEntriesAreLeftOutAndTheRestMounts) {
    std::string image =
        Image({{"past", "PPPP"}, {"noterm", "NN"}, {"wrap", "W"}, {"good", "GOOD"}});
    const auto fileSize = static_cast<std::uint32_t>(image.size());
    PutWord(image, EntryAt(0) + 256, fileSize - 2);    // 4 bytes from 2 before the end
    std::memset(image.data() + EntryAt(1), 'n', 256);  // name without terminator
    // Offset 0xFFFFFFF0 plus size 0x20 is 0x10 in 32 bits, which would look like an end well
    // inside the file.
    PutWord(image, EntryAt(2) + 256, 0xFFFFFFF0u);     // offset + size wraps in 32 bits
    PutWord(image, EntryAt(2) + 264, 0x20u);
    dir_.Write("mixed.eaf", image);
    CapturedLog captured;
    archives_->Mount("mixed.eaf", nullptr);
    const std::string log = captured.Text();
    ASSERT_EQ(archives_->GetCount(), 1);
    std::vector<EmArchiveInfo> infos;
    EmListArchives(infos);
    // Counts the records that were kept, not the four the header announces.
    EXPECT_EQ(infos[0].entryCount, 1);
    EXPECT_EQ(ReadAll("good"), "GOOD");
    EXPECT_EQ(ReadAll("past"), "<error -6>");
    EXPECT_EQ(ReadAll("wrap"), "<error -6>");
    EXPECT_NE(log.find("entry 0 (past) skipped"), std::string::npos) << log;
    // This message gives only the index, because the record holds no terminated name to print.
    EXPECT_NE(log.find("entry 1 skipped, name without terminator"), std::string::npos) << log;
    EXPECT_NE(log.find("entry 2 (wrap) skipped"), std::string::npos) << log;
}

TEST_F(EmArchiveTest, UnmountStopsOpenEntryStreams) {
    WriteArchive("old.eaf", {{"entry.bin", "old bytes"}});
    WriteArchive("new.eaf", {{"entry.bin", "new bytes"}});
    archives_->Mount("old.eaf", nullptr);
    // The stream remembers the id it was opened with, here slot 0 with generation 1, and presents
    // it again on every read.
    std::unique_ptr<IEmFileStream> s(EmFileOpen("entry.bin", kEmFileOpenRead, 0, nullptr));
    ASSERT_FALSE(s->HasError());
    char buffer[16] = {};
    std::uint32_t n = 3;
    // Shows that the stream worked before the unmount, so the failure further down is due to the
    // unmount.
    ASSERT_TRUE(s->Read(buffer, &n));
    EXPECT_EQ(std::string(buffer, 3), "old");

    // Spelled in another case than at mounting: the path is matched without regard to case.
    archives_->Unmount("OLD.EAF");
    archives_->Unmount("old.eaf");  // not mounted any more: nothing happens
    EXPECT_EQ(archives_->GetCount(), 0);
    archives_->Mount("new.eaf", nullptr);  // takes the same slot with a new generation
    EmArchiveLookup found;
    ASSERT_TRUE(archives_->Find("entry.bin", &found));
    EXPECT_EQ(found.archiveId & 0xFFFF, 0);
    // Slot 0 is in use again, but with generation 2, so the old stream's id 0x10000 matches
    // nothing.
    EXPECT_EQ(found.archiveId, 0x20000);

    n = 3;
    // Both archives have the same layout, so a stream that checked only the slot would quietly
    // return bytes of new.eaf here.
    EXPECT_FALSE(s->Read(buffer, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(ReadAll("entry.bin"), "new bytes");
}

TEST_F(EmArchiveTest, EntryStreamsSeekWithinTheirEntry) {
    WriteArchive("s.eaf", {{"first", "0123456789"}, {"second", "abcdef"}});
    archives_->Mount("s.eaf", nullptr);
    std::unique_ptr<IEmFileStream> s(EmFileOpen("second", kEmFileOpenRead, 0, nullptr));
    ASSERT_EQ(s->GetSize(), 6u);
    EXPECT_EQ(s->GetTime(), 0u);
    char buffer[16] = {};
    // Asks for more than is left: from position 4 of 6 only two bytes may come back, and n is
    // lowered to 2.
    std::uint32_t n = 16;
    ASSERT_TRUE(s->Seek(4));
    ASSERT_TRUE(s->Read(buffer, &n));
    EXPECT_EQ(std::string(buffer, n), "ef");  // never runs into the next entry or past the end
    // The position just past the last byte is allowed, one further is not.
    EXPECT_TRUE(s->Seek(6));
    EXPECT_FALSE(s->Seek(7));
    n = 1;
    // At the end of the entry a read fails with nothing delivered, but this is not an error state,
    // so HasError stays false.
    EXPECT_FALSE(s->Read(buffer, &n));
    EXPECT_FALSE(s->HasError());
    n = 1;
    EXPECT_FALSE(s->Write("x", &n));
    EXPECT_EQ(n, 0u);
    s->Close();
    EXPECT_EQ(s->GetSize(), 0u);
    // After Close the size is 0 and position 0 would pass the range test; the archive id of -1 is
    // what refuses the seek.
    EXPECT_FALSE(s->Seek(0));
    n = 1;
    EXPECT_FALSE(s->Read(buffer, &n));
}

TEST_F(EmArchiveTest, FullListMountsNoMore) {
    // This list lives on the stack, so the fixture's list must be set again before the test
    // returns.
    EmArchiveList small(2);
    EmSetArchiveList(&small);
    for (const char* name : {"1.eaf", "2.eaf", "3.eaf"}) {
        WriteArchive(name, {{name, name}});
        small.Mount(name, nullptr);
    }
    EXPECT_EQ(small.GetCount(), 2);
    // The third archive was not mounted, so the name matches no entry and the loose file answers
    // with its whole image.
    EXPECT_EQ(ReadAll("3.eaf"), std::string(Image({{"3.eaf", "3.eaf"}})));  // the file on disk
    // Frees one of the two slots, which lets the third archive in.
    small.Unmount("1.eaf");
    small.Mount("3.eaf", nullptr);
    EXPECT_EQ(small.GetCount(), 2);
    // The low bits name slot 1, which exists, but the generation 0x7FFF does not match; a valid
    // slot index alone does not make an id valid.
    EXPECT_EQ(small.Lock(0x7FFF0001), nullptr);  // unknown id: the list's lock is still held
    small.Unlock(0x7FFF0001);
    EmSetArchiveList(archives_.get());
}

TEST_F(EmArchiveTest, FolderPackedByTheBuilderMountsAndReads) {
    WriteFile("src/Chara/Oak.bac", "oak");
    WriteFile("src/a.txt", "a");
    WriteFile("src/chara/elm.bcm", "elm");
    std::vector<EmArchiveSource> entries;
    std::string error;
    ASSERT_TRUE(EmArchiveCollectFolder("src", entries, &error)) << error;
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // Plain byte order puts 'C' before 'a' and 'c'. This is not the case-folded order used by
    // lookups, so the table has to be sorted again when the archive is mounted.
    EXPECT_EQ(names, (std::vector<std::string>{"Chara\\Oak.bac", "a.txt", "chara\\elm.bcm"}));
    WriteArchive("packed.eaf", entries);
    archives_->Mount("packed.eaf", "data/");
    EXPECT_EQ(ReadAll("data\\chara\\OAK.BAC"), "oak");
    EXPECT_EQ(ReadAll("DATA/Chara/Elm.bcm"), "elm");
    EXPECT_EQ(ReadAll("data\\a.txt"), "a");
    EXPECT_FALSE(EmArchiveCollectFolder("missing", entries, &error));
    // 256 characters would leave no byte for the terminator in the 256-byte name field. The error
    // string only serves as the image buffer here.
    EXPECT_FALSE(EmArchiveBuild({{std::string(256, 'n'), "x"}}, error, nullptr));
}

// One thread opens and reads an entry while this one mounts and unmounts another archive. The
// steady entry must stay readable throughout, although both threads go through the same list.
TEST_F(EmArchiveTest, EntryReadsRaceSafelyWithMountsAndUnmounts) {
    WriteArchive("stay.eaf", {{"steady.bin", std::string(4096, 's')}});
    WriteArchive("churn.eaf", {{"other.bin", "o"}});
    archives_->Mount("stay.eaf", nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> failed{false};
    std::thread reader([&] {
        while (!stop.load()) {
            std::unique_ptr<IEmFileStream> s(EmFileOpen("steady.bin", kEmFileOpenRead, 0, nullptr));
            std::string bytes(4096, '\0');
            std::uint32_t n = 4096;
            // Any short, failed or mixed-up read ends the thread; the outcome is passed on through
            // the atomic and checked after the join.
            if (s == nullptr || !s->Read(bytes.data(), &n) || bytes != std::string(4096, 's')) {
                failed.store(true);
                return;
            }
            // Listing takes the same locks as the lookup, in the same order.
            std::vector<EmArchiveInfo> listed;
            archives_->List(listed);
            if (listed.empty()) {
                failed.store(true);
                return;
            }
            reads.fetch_add(1);
        }
    });
    // Runs at least 300 rounds and goes on until the reader has finished 20 reads, so the two
    // really overlap. The test of failed is needed because a reader that gave up no longer counts,
    // and the loop would never end.
    for (int i = 0; (i < 300 || reads.load() < 20) && !failed.load(); ++i) {
        archives_->Mount("churn.eaf", nullptr);
        archives_->Unmount("churn.eaf");
    }
    // Must come before the join, since the reader loops until it sees the flag.
    stop.store(true);
    reader.join();
    EXPECT_FALSE(failed.load()) << "steady entry unreadable";
    // Every round ends with an unmount, so just stay.eaf is left.
    EXPECT_EQ(archives_->GetCount(), 1);
}

}  // namespace
}  // namespace Prelk::Eva

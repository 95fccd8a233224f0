// Folder listings: a settled folder is read once for any number of lookups, a change to it is
// seen at the next lookup, and a folder changed just now is not trusted.
#include "shim/win/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shim/win/host_path.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Win {
namespace {

using Prelk::Testing::TempDir;

// Gives a folder a modification time an hour back, as data installed earlier has.
void Settle(const std::filesystem::path& folder) {
    timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override { ClearFolderListings(); }
    void TearDown() override { ClearFolderListings(); }

    // The folder reads a number of lookups make.
    template <class Lookups>
    size_t ReadsOf(Lookups lookups) {
        const size_t before = FolderListingReadCount();
        lookups();
        return FolderListingReadCount() - before;
    }
    std::string Find(const std::string& name) {
        std::string found;
        return FindFolderEntryNoCase(folder_, name, found) ? found : "(none)";
    }

    TempDir dir_;
    std::string folder_ = (dir_.Path() / "Data").string();
};

TEST_F(FolderListingTest, ASettledFolderIsReadOnceAndChangesAreSeen) {
    dir_.Write("Data/Chara.bac", "x");
    dir_.Write("Data/chara.BAC", "x");  // two spellings: the byte-smallest wins
    dir_.Write("Data/Stage", "x");
    Settle(folder_);
    const size_t reads = ReadsOf([&] {
        for (int i = 0; i < 50; ++i) {
            EXPECT_EQ(Find("CHARA.BAC"), "Chara.bac");
            EXPECT_EQ(Find("stage"), "Stage");
            EXPECT_EQ(Find("missing"), "(none)");
        }
    });
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(FolderListingCount(), 1u);

    // A new entry, and one removed: the folder's time moves, so the next lookup reads it again.
    dir_.Write("Data/Missing", "x");
    std::filesystem::remove(dir_.Path() / "Data" / "Stage");
    Settle(folder_);  // even a time set back differs from the one the listing was read at
    EXPECT_EQ(ReadsOf([&] {
                  EXPECT_EQ(Find("missing"), "Missing");
                  EXPECT_EQ(Find("stage"), "(none)");
              }),
              1u);

    // Case-insensitive path resolution goes through the same listings: the temporary folder is
    // read once, "Data" not again.
    Settle(dir_.Path());
    const std::string path = dir_.Path().string() + "\\DATA\\chara.bac";
    EXPECT_EQ(ReadsOf([&] {
                  for (int i = 0; i < 10; ++i)
                      EXPECT_EQ(ResolveHostPath(path.c_str()), folder_ + "/Chara.bac");
              }),
              1u);
}

TEST_F(FolderListingTest, AFolderChangedJustNowIsReadEveryTime) {
    dir_.Write("Data/a", "x");
    EXPECT_EQ(ReadsOf([&] {
                  EXPECT_EQ(Find("A"), "a");
                  EXPECT_EQ(Find("A"), "a");
              }),
              2u);
    EXPECT_EQ(FolderListingCount(), 0u);
    std::string found;
    EXPECT_FALSE(FindFolderEntryNoCase((dir_.Path() / "nowhere").string(), "a", found));
    EXPECT_FALSE(FindFolderEntryNoCase((dir_.Path() / "Data" / "a").string(), "a", found));
}

}  // namespace
}  // namespace Prelk::Win

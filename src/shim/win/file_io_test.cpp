// The win stand-in's file calls: case-insensitive path resolution, error codes, positioned I/O,
// file size and time, replacing files, and folder listing with wildcards.
#include "shim/win/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shim/win/host_path.h"
#include "testsupport/fifo_guard.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Win {
namespace {

using Prelk::Testing::TempDir;

// The files on disk keep their mixed case, so a right answer has to come from the folder entries
// and not from the spelling of the input. The cases also fix two separator rules: a doubled
// separator collapses to one, and a trailing one survives as '/'.
TEST(HostPathTest, ResolvesEachComponentIgnoringCase) {
    TempDir dir;
    dir.Write("Data/Chara/OAK.bac", "x");
    dir.Write("Data/exact/file", "x");
    const std::string root = dir.Path().string();
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {root + "\\data\\chara\\oak.BAC", root + "/Data/Chara/OAK.bac"},
        {root + "/DATA/CHARA/oak.bac", root + "/Data/Chara/OAK.bac"},
        {root + "\\data\\new\\Child.txt",
         root + "/Data/new/Child.txt"},  // missing parts kept as written
        {root + "\\data\\\\exact\\file", root + "/Data/exact/file"},
        {root + "\\data\\", root + "/Data/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveHostPath(c.in.c_str()), c.out) << c.in;
    // Nothing of this name is expected in the working folder, so both components keep their
    // spelling and only the backslash changes.
    EXPECT_EQ(ResolveHostPath("relative\\Name"), "relative/Name");
    // Empty input stays empty and does not turn into "." for the working folder.
    EXPECT_EQ(ResolveHostPath(""), "");
}

// '*' may stand for an empty run, which is why "**.txt" matches "a.txt". '?' must use up exactly
// one character, so "a?c" fails on "ac". A pattern has to cover the whole name: "*.eaf" does not
// match "ui.eafx".
TEST(HostPathTest, WildcardsMatchIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything", true}, {"*.eaf", "UI.EAF", true}, {"*.eaf", "ui.eafx", false},
        {"a?c", "abc", true},    {"a?c", "ac", false},      {"*b*", "aXbY", true},
        {"", "", true},          {"x*", "", false},         {"**.txt", "a.txt", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileIoTest, OpenErrorsFollowThePlatformCodes) {
    TempDir dir;
    dir.Write("folder/file.bin", "x");
    Testing::MakeFifo(dir.Path() / "pipe");
    // The device is reached through a symbolic link, so the refusal must rest on what the link
    // points to.
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "device");
    const std::string root = dir.Path().string();
    struct Case {
        std::string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {root + "/missing.bin", kGenericRead, kOpenExisting, kErrorFileNotFound},
        {root + "/nofolder/missing.bin", kGenericRead, kOpenExisting, kErrorPathNotFound},
        {root + "/nofolder/new.bin", kGenericWrite, kCreateAlways, kErrorPathNotFound},
        {root + "/folder", kGenericRead, kOpenExisting, kErrorAccessDenied},
        {root + "/folder/file.bin", kGenericWrite, kCreateNew, kErrorFileExists},
        {root + "/folder/file.bin", kGenericRead, 99, kErrorInvalidParameter},
        // Pipes and devices are no files; opening them never waits for the other end.
        {root + "/pipe", kGenericRead, kOpenExisting, kErrorAccessDenied},
        {root + "/pipe", kGenericWrite, kOpenAlways, kErrorAccessDenied},
        {root + "/pipe", kGenericRead | kGenericWrite, kOpenExisting, kErrorAccessDenied},
        {root + "/device", kGenericRead, kOpenExisting, kErrorAccessDenied},
    };
    // The error is the calling thread's, so each call and its check run on the guard's thread.
    EXPECT_TRUE(Testing::ReturnsWithoutWaitingOn(dir.Path() / "pipe", [&] {
        for (const Case& c : cases) {
            // Clearing the code first keeps the value left by the previous case from passing this
            // one's check.
            SetFileIoError(0);
            EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr),
                      InvalidHandleValue())
                << c.path;
            EXPECT_EQ(GetFileIoError(), c.error) << c.path;
        }
    }));
    // A refused open must not leave a handle counted as open.
    EXPECT_EQ(OpenFileHandleCount(), 0);
}

TEST(FileIoTest, PositionedReadsAndWritesLeaveTheFilePointerAlone) {
    TempDir dir;
    const std::string path = (dir.Path() / "Pos.bin").string();
    HANDLE h = CreateFileA(path.c_str(), kGenericRead | kGenericWrite, 0, nullptr, kCreateAlways, 0,
                           nullptr);
    ASSERT_NE(h, InvalidHandleValue());
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
    // Zeroing the record also clears OffsetHigh, so Offset alone gives the position in the steps
    // below.
    OVERLAPPED at{};
    at.Offset = 10;
    // The file holds 6 bytes and this write starts at 10, which leaves a gap at offsets 6 to 9.
    // The size becomes 10 + 2 = 12.
    ASSERT_TRUE(WriteFile(h, "XY", 2, &n, &at));
    std::int64_t size = 0;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size, 12);
    ASSERT_TRUE(WriteFile(h, "g", 1, &n, nullptr));  // the pointer stayed after "abcdef"

    char buffer[16] = {};
    // Offsets 4, 5 and 6 hold 'e', 'f' and the 'g' written last. Had the positioned write moved
    // the file pointer, 'g' would have landed at 12 and this read would not give "efg".
    at.Offset = 4;
    ASSERT_TRUE(ReadFile(h, buffer, 3, &n, &at));
    EXPECT_EQ(std::string(buffer, n), "efg");
    // 12 is exactly the file size, the first offset at which a positioned read has nothing to
    // return.
    at.Offset = 12;
    EXPECT_FALSE(ReadFile(h, buffer, 3, &n, &at));
    EXPECT_EQ(GetFileIoError(), kErrorHandleEof);
    // The count still held 3 from the previous read, so a failing read has to reset it.
    EXPECT_EQ(n, 0u);

    FILETIME created{}, written{};
    ASSERT_TRUE(GetFileTime(h, &created, nullptr, &written));
    // One step of the high word is 2^32 intervals of 100 ns, about 429 seconds, so the low word
    // can be left out of this comparison.
    EXPECT_GT(created.dwHighDateTime, 0x01D00000u);  // after 2015
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(InvalidHandleValue()));
    EXPECT_EQ(GetFileIoError(), kErrorInvalidHandle);
    // A null handle is refused like the invalid value and must not be dereferenced.
    EXPECT_FALSE(ReadFile(nullptr, buffer, 1, &n, nullptr));
}

TEST(FileIoTest, MoveReplacesOnlyWhenAsked) {
    TempDir dir;
    dir.Write("a.txt", "new");
    dir.Write("B.txt", "old");
    const std::string root = dir.Path().string();
    // "b.txt" has to be resolved to the existing "B.txt" for this to count as a taken target. The
    // refused move must also leave a.txt in place, since the next call moves it.
    EXPECT_FALSE(MoveFileExA((root + "/a.txt").c_str(), (root + "/b.txt").c_str(), 0));
    EXPECT_EQ(GetFileIoError(), kErrorFileExists);
    EXPECT_TRUE(MoveFileExA((root + "/a.txt").c_str(), (root + "/b.txt").c_str(),
                            kMoveFileReplaceExisting));
    // Reading under the old spelling shows that the existing entry was replaced, with no second
    // file "b.txt" made beside it.
    EXPECT_EQ(dir.Read("B.txt"), "new");
}

// Byte order puts '.' before capitals and capitals before small letters, so "Sub" comes ahead of
// "a.eaf".
TEST(FileIoTest, FindListsMatchingEntriesInNameOrder) {
    TempDir dir;
    dir.Write("Arc/b.EAF", "b");
    dir.Write("Arc/a.eaf", "aaaa");
    dir.Write("Arc/notes.txt", "n");
    dir.Write("Arc/Sub/x", "x");
    const std::string root = dir.Path().string();
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    } cases[] = {
        {root + "\\arc\\*.eaf", {"a.eaf", "b.EAF"}},
        {root + "\\ARC\\*", {".", "..", "Sub", "a.eaf", "b.EAF", "notes.txt"}},
        {root + "\\arc\\*.*", {".", "..", "Sub", "a.eaf", "b.EAF", "notes.txt"}},
    };
    for (const Case& c : cases) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(c.pattern.c_str(), &data);
        ASSERT_NE(find, InvalidHandleValue()) << c.pattern;
        std::vector<std::string> names;
        // The first call already filled `data`, so the body runs before FindNextFileA overwrites
        // it.
        do {
            names.emplace_back(data.cFileName);
            if (names.back() == "a.eaf") {
                EXPECT_EQ(data.nFileSizeLow, 4u);
            }
            if (names.back() == "Sub") {
                EXPECT_EQ(data.dwFileAttributes, kFileAttributeDirectory);
            }
        } while (FindNextFileA(find, &data));
        // Running out of entries is reported as a failure with its own code. It is read before
        // FindClose, as a later file call could change it.
        EXPECT_EQ(GetFileIoError(), kErrorNoMoreFiles);
        EXPECT_TRUE(FindClose(find));
        EXPECT_EQ(names, c.names) << c.pattern;
    }
    WIN32_FIND_DATAA data;
    // A folder that exists without a match and a folder that is missing give different codes, as
    // the two searches here show.
    EXPECT_EQ(FindFirstFileA((root + "\\arc\\*.bin").c_str(), &data), InvalidHandleValue());
    EXPECT_EQ(GetFileIoError(), kErrorFileNotFound);
    EXPECT_EQ(FindFirstFileA((root + "\\none\\*").c_str(), &data), InvalidHandleValue());
    EXPECT_EQ(GetFileIoError(), kErrorPathNotFound);
    // The three finished searches were closed and the two failed ones must not have kept a handle.
    EXPECT_EQ(OpenFileHandleCount(), 0);
}

}  // namespace
}  // namespace Prelk::Win

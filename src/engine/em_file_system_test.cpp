// File system search: folder order, archives before disk, base folder, paths that are never
// searched, resolved paths, case-insensitive disk lookup, folder listing.
#include "engine/em_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/em_file_fixture_test_support.h"
#include "shim/win/file_io.h"

namespace Prelk::Eva {
namespace {

using Testing::FileSystemTest;
using Testing::FixedPathList;

// Adds nothing to the fixture; the separate name only groups these tests. Their relative paths
// reach the files written by WriteFile because the working folder is the test's own folder.
class EmFileOpenTest : public FileSystemTest {};

TEST_F(EmFileOpenTest, SearchesFoldersInOrderThenTheBaseFolder) {
    WriteFile("high/a.txt", "high a");
    WriteFile("low/a.txt", "low a");
    WriteFile("low/b.txt", "low b");
    WriteFile("base/c.txt", "base c");
    // EmSetFilePathList keeps only the pointer, so the list must stay alive for as long as paths
    // are opened through it.
    FixedPathList folders({"high/", "low"});  // a trailing separator is dropped
    EmSetFilePathList(&folders);
    EmSetBaseFolder("base\\");
    EXPECT_STREQ(EmGetBaseFolder(), "base");
    // "a.txt" exists in both folders and the first one wins. "d.txt" exists nowhere: the streams
    // that failed in the search folders are dropped, and the one for the base folder comes back
    // with its error, so the resolved path names that last try.
    struct Case {
        const char* path;
        const char* bytes;
        const char* resolved;
    } cases[] = {
        {"a.txt", "high a", "high\\a.txt"},
        {"b.txt", "low b", "low\\b.txt"},
        {"c.txt", "base c", "base\\c.txt"},
        {"d.txt", "<error -6>", "base\\d.txt"},
    };
    for (const Case& c : cases) {
        std::string resolved;
        EXPECT_EQ(ReadAll(c.path, &resolved), c.bytes) << c.path;
        EXPECT_EQ(resolved, c.resolved) << c.path;
    }
}

TEST_F(EmFileOpenTest, ArchivesAnswerBeforeTheDiskOfTheSameFolder) {
    WriteFile("patch/x.txt", "disk");
    WriteArchive("patch.eaf", {{"x.txt", "archive"}});
    FixedPathList folders({"patch"});
    EmSetFilePathList(&folders);
    // Mounting under "patch" makes the entry x.txt answer to patch\x.txt, the very candidate the
    // search builds. Each candidate is looked up in the archives first, so the disk file shows
    // only after the unmount.
    archives_->Mount("patch.eaf", "patch");
    EXPECT_EQ(ReadAll("x.txt"), "archive");
    archives_->Unmount("patch.eaf");
    EXPECT_EQ(ReadAll("x.txt"), "disk");
}

TEST_F(EmFileOpenTest, EmptyFolderTriesTheRootedCandidate) {
    // With the folders "patch" and "", a relative path P is tried as patch\P, then as \P.
    WriteArchive("root.eaf", {{"p.txt", "rooted"}});
    // The mount point "\" matches what joining the empty folder gives: "" + "\" + "p.txt". The
    // candidate patch\p.txt comes first and is found neither in an archive nor on disk.
    archives_->Mount("root.eaf", "\\");
    FixedPathList folders({"patch", ""});
    EmSetFilePathList(&folders);
    std::string resolved;
    EXPECT_EQ(ReadAll("p.txt", &resolved), "rooted");
    EXPECT_EQ(resolved, "\\p.txt");
}

TEST_F(EmFileOpenTest, DriveAndAbsolutePathsAreNeverSearched) {
    // The files under patch are bait: if either path were searched, or joined to the base folder,
    // which is also patch, the result would be "searched".
    WriteFile("patch/c:x.txt", "searched");
    WriteFile("patch/abs.txt", "searched");
    WriteFile("abs.txt", "absolute");
    FixedPathList folders({"patch"});
    EmSetFilePathList(&folders);
    EmSetBaseFolder("patch");
    std::string resolved;
    EXPECT_EQ(ReadAll("c:x.txt", &resolved), "<error -6>");
    EXPECT_EQ(resolved, "c:x.txt");
    // The resolved path equals the request character for character, because a path opened as it is
    // has no slashes turned.
    const std::string absolute = (dir_.Path() / "abs.txt").string();
    EXPECT_EQ(ReadAll(absolute.c_str(), &resolved), "absolute");
    EXPECT_EQ(resolved, absolute);
    EXPECT_EQ(ReadAll("abs.txt", nullptr, kEmFileNoSearch),
              "absolute");  // relative to the working folder
    // The same name without the flag finds patch\abs.txt first, so only the flag reaches the file
    // in the working folder.
    EXPECT_EQ(ReadAll("abs.txt"), "searched");
}

TEST_F(EmFileOpenTest, ABackslashRootedGamePathIsSearchedUnderEachFolder) {
    WriteFile("resource/battle/tam.emz", "in resource");
    FixedPathList folders({"patch", "resource"});
    EmSetFilePathList(&folders);
    std::string resolved;
    EXPECT_EQ(ReadAll("\\battle\\tam.emz", &resolved), "in resource");
    EXPECT_EQ(resolved, "resource\\battle\\tam.emz");  // no second separator
}

TEST_F(EmFileOpenTest, DiskLookupIgnoresLetterCaseComponentByComponent) {
    WriteFile("Patch/Battle/Chara.BIN", "mixed");
    FixedPathList folders({"PATCH"});
    EmSetFilePathList(&folders);
    EXPECT_EQ(ReadAll("battle\\chara.bin"), "mixed");
    // The request's own slashes are not turned before the search, so the disk lookup gets
    // PATCH\BATTLE/CHARA.bin and has to accept both separators in one path.
    EXPECT_EQ(ReadAll("BATTLE/CHARA.bin"), "mixed");
}

TEST_F(EmFileOpenTest, ModesAndNullPaths) {
    EXPECT_EQ(EmFileOpen(nullptr, kEmFileOpenRead, 0, nullptr), nullptr);
    EXPECT_EQ(EmFileOpen("x", 2, 0, nullptr), nullptr);
    EXPECT_EQ(EmFileOpen("x", -1, 0, nullptr), nullptr);

    // Writing opens exactly the given path: no folder, no base folder, no archive.
    WriteArchive("w.eaf", {{"out.bin", "archived"}});
    // Mounted without a folder, the entry answers to plain "out.bin", the same path that is
    // written below. The write must still go to disk.
    archives_->Mount("w.eaf", nullptr);
    FixedPathList folders({"patch"});
    EmSetFilePathList(&folders);
    EmSetBaseFolder("patch");
    char resolved[kEmPathCapacity] = {};
    std::unique_ptr<IEmFileStream> w(EmFileOpen("out.bin", kEmFileOpenWrite, 0, resolved));
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->HasError());
    EXPECT_STREQ(resolved, "out.bin");
    std::uint32_t n = 5;
    ASSERT_TRUE(w->Write("fresh", &n));
    w.reset();
    EXPECT_EQ(dir_.Read("out.bin"), "fresh");

    // Without search: the archive entry of the very path, else the disk file.
    std::unique_ptr<IEmFileStream> a(EmOpenArchiveOrDisk("OUT.BIN", false, 0));
    ASSERT_NE(a, nullptr);
    // The size tells the two sources apart: "archived" has 8 bytes, the disk file "fresh" only 5.
    // The upper-case request also shows that the archive lookup ignores letter case.
    EXPECT_EQ(a->GetSize(), 8u);
    std::unique_ptr<IEmFileStream> d(EmOpenArchiveOrDisk("patch\\none.bin", false, 0));
    EXPECT_EQ(d->GetError(), kEmFileErrorNotFound);
}

TEST_F(EmFileOpenTest, ResolvedPathIsCutTo255Characters) {
    std::string longName(300, 'q');
    char resolved[kEmPathCapacity];
    // The filler makes a missing terminator visible, since the text would then run on past the 255
    // copied characters. Only this copy is cut; the open itself uses all 300.
    std::memset(resolved, 'x', sizeof(resolved));
    std::unique_ptr<IEmFileStream> s(EmFileOpen(longName.c_str(), kEmFileOpenRead, 0, resolved));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->HasError());
    EXPECT_EQ(std::string(resolved), std::string(255, 'q'));
}

TEST(EmNormalizePathTest, TurnsSlashesAndCutsAt255) {
    char out[kEmPathCapacity];
    EXPECT_EQ(EmNormalizePath(out, "ui/ui.eaf"), 9);
    EXPECT_STREQ(out, "ui\\ui.eaf");
    std::string longPath(300, 'a');
    // The result is the length copied, not that of the source: 300 characters give 255, which
    // leaves the last of the 256 bytes for the terminator.
    EXPECT_EQ(EmNormalizePath(out, longPath.c_str()), 255);
    EXPECT_EQ(std::string(out), longPath.substr(0, 255));
    EXPECT_EQ(EmNormalizePath(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    // The text ends in two backslashes and just one is removed, so a caller can't rely on the
    // result being free of them.
    char text[] = "dir\\\\";
    EmStripTrailingBackslash(text);
    EXPECT_STREQ(text, "dir\\");
}

class EmScanDirectoryTest : public FileSystemTest {};

TEST_F(EmScanDirectoryTest, ListsFolderEntriesWithDotEntries) {
    WriteFile("Sub/b.txt", "b");
    WriteFile("Sub/a.txt", "a");
    WriteFile("Sub/inner/x", "x");
    // All three spellings become a pattern ending in \* with a single separator, and the folder on
    // disk is named "Sub", so letter case must not matter either.
    for (const char* folder : {"sub/", "SUB\\", "sub"}) {
        std::vector<EmDirectoryEntry> entries;
        EmScanDirectory(folder, entries);
        std::vector<std::pair<std::string, std::uint32_t>> got;
        for (const auto& e : entries) got.emplace_back(e.name, e.flags);
        // The scan does not sort or descend: a.txt precedes b.txt, though written later, because
        // the folder search reports it so, and the file inside "inner" is absent.
        std::vector<std::pair<std::string, std::uint32_t>> want = {
            {".", 1}, {"..", 1}, {"a.txt", 0}, {"b.txt", 0}, {"inner", 1}};
        EXPECT_EQ(got, want) << folder;
    }
    // The vector starts with three entries to show that old content is cleared even when the
    // folder can't be found.
    std::vector<EmDirectoryEntry> entries(3);
    EmScanDirectory("missing", entries);
    EXPECT_TRUE(entries.empty());
    EmScanDirectory(nullptr, entries);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(Win::OpenFileHandleCount(), 0);
}

}  // namespace
}  // namespace Prelk::Eva

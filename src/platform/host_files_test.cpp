/*
 * Runs the host file functions against real temporary directories and plain character buffers. The
 * special-folder tests set environment variables under a scoped home, so the expected paths depend
 * on the test's own values and not on the machine. The joining tests go up to the last byte of a
 * kMaxPath buffer, and the file test takes one file through replacing, reading, refused calls and
 * deletion.
 */
#include "platform/host_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace Prelk::Afx {
namespace {

namespace fs = std::filesystem;

TEST(SpecialFolderTest, DocumentsFolderComesFromTheEnvironmentAndIsCreated) {
    Testing::TempDir home;
    // Declared after home and therefore destroyed before it, while the directory it refers to
    // still exists.
    Testing::ScopedHome scoped(home.Path());
    char out[kMaxPath];
    ASSERT_EQ(GetSpecialFolderPath(kFolderDocuments, out), 1);
    EXPECT_EQ(std::string(out), (home.Path() / "Documents").string());
    EXPECT_TRUE(fs::is_directory(home.Path() / "Documents"));

    // Docs2 does not exist yet, and the variable must win over the Documents folder made under
    // home just before.
    std::string xdg = (home.Path() / "Docs2").string();
    setenv("XDG_DOCUMENTS_DIR", xdg.c_str(), 1);
    ASSERT_EQ(GetSpecialFolderPath(kFolderDocuments, out), 1);
    EXPECT_EQ(std::string(out), xdg);

    ASSERT_EQ(GetSpecialFolderPath(kFolderLocalAppData, out), 1);
    EXPECT_EQ(std::string(out), (home.Path() / ".local" / "share").string());
    // 7 is no SpecialFolder value, so it takes the default branch.
    EXPECT_EQ(GetSpecialFolderPath(7, out), 0);
    EXPECT_EQ(GetSpecialFolderPath(kFolderDocuments, nullptr), 0);
}

TEST(SpecialFolderTest, NoDocumentsFolderIsAFailure) {
    Testing::TempDir home;
    Testing::ScopedHome scoped(home.Path());
    setenv("HOME", "", 1);
    // The old text shows that a failing call empties the buffer and does not merely leave it
    // alone.
    char out[kMaxPath] = "stale";
    EXPECT_EQ(GetSpecialFolderPath(kFolderDocuments, out), 0);
    EXPECT_STREQ(out, "");

    // A documents folder that cannot be created (a file is in the way) fails too.
    home.Write("file", "x");
    // "file" is a plain file, so no folder can be made below it.
    std::string blocked = (home.Path() / "file" / "Documents").string();
    setenv("XDG_DOCUMENTS_DIR", blocked.c_str(), 1);
    EXPECT_EQ(GetSpecialFolderPath(kFolderDocuments, out), 0);
    EXPECT_STREQ(out, "");
}

TEST(PathTest, JoinsAndTerminatesPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* expected;
    } cases[] = {
        {"C:\\a", "\\b.ini", "C:\\a\\b.ini"},
        {"", "x", "x"},
        {"C:\\a\\", "b", "C:\\a\\b"},
        {"a", "\\\\b", "a\\\\b"},  // only one leading backslash is skipped
    };
    for (const Case& c : cases) {
        // AppendPath changes its buffer in place, so each row starts with a fresh one.
        char path[kMaxPath];
        std::strcpy(path, c.path);
        AppendPath(path, c.name);
        EXPECT_STREQ(path, c.expected) << c.path << " + " << c.name;
    }
    char path[kMaxPath] = "abc";
    EXPECT_EQ(AddTrailingBackslash(path), 3u);
    EXPECT_STREQ(path, "abc\\");
    // The second call finds the backslash in place and adds nothing; its 4 is the length that the
    // first call left behind.
    EXPECT_EQ(AddTrailingBackslash(path), 4u);
    EXPECT_STREQ(path, "abc\\");

    char full[kMaxPath];
    // 258 characters leave room for exactly the backslash, which brings the length to 259. The
    // name then has no room at all and is dropped whole.
    std::memset(full, 'a', kMaxPath - 2);
    full[kMaxPath - 2] = '\0';
    AppendPath(full, "long-name");
    EXPECT_EQ(std::strlen(full), kMaxPath - 1);  // cut, never past the buffer
}

TEST(PathTest, CreateDirectoriesMakesEveryFolderButTheLast) {
    Testing::TempDir dir;
    // The path mixes the host's separators in the temporary part with backslashes in the tail, and
    // folders must be made at both.
    std::string file = dir.Path().string() + "\\a\\b\\c.ini";
    CreateDirectories(file.c_str());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b"));
    EXPECT_FALSE(fs::exists(dir.Path() / "a" / "b" / "c.ini"));
    CreateDirectories(file.c_str());  // folders that exist are fine
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a"));
}

TEST(FileTest, WriteTruncatesReadReadsAndSizeIsReported) {
    Testing::TempDir dir;
    std::string path = dir.Write("f.bin", "a long old content").string();
    FileHandle w = OpenFile(path.c_str(), kFileWrite);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WriteFile(w, "new", 3), 3u);
    CloseFile(w);
    EXPECT_EQ(dir.Read("f.bin"), "new");  // no stale tail

    FileHandle r = OpenFile(path.c_str(), kFileRead);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetFileSize(r), 3u);
    // The zeroed buffer keeps the three bytes read terminated for the string comparison. Asking
    // for 8 and getting 3 is the short read at the end of the file.
    char buf[8] = {};
    EXPECT_EQ(ReadFile(r, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "new");
    // The handle was opened for reading only, so the write must fail and count 0 bytes.
    EXPECT_EQ(WriteFile(r, "x", 1), 0u);
    CloseFile(r);

    EXPECT_EQ(OpenFile((dir.Path() / "missing").c_str(), kFileRead), nullptr);
    // 2 is neither kFileRead nor kFileWrite.
    EXPECT_EQ(OpenFile(path.c_str(), 2), nullptr);
    EXPECT_EQ(OpenFile(dir.Path().c_str(), kFileRead), nullptr);  // a folder is not a file
    EXPECT_EQ(ReadFile(nullptr, buf, 1), 0u);
    EXPECT_TRUE(DeleteFile(path.c_str()));
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace Prelk::Afx

// Disk streams: open errors, positioned reads and writes, seeking on read and write streams;
// memory streams: the same read rules.
#include "engine/em_file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "shim/win/file_io.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

using Prelk::Testing::TempDir;

// The raw pointer from Open goes straight into a unique_ptr, so a stream and its handle end with
// the test scope, even when an ASSERT leaves the test early.
std::unique_ptr<EmDiskFile> OpenRead(const std::string& path) {
    return std::unique_ptr<EmDiskFile>(EmDiskFile::Open(path.c_str(), false));
}

TEST(EmDiskFileTest, OpenErrorsAreKeptInTheStream) {
    TempDir dir;
    dir.Write("sub/there.bin", "x");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {(dir.Path() / "missing.bin").string(), kEmFileErrorNotFound},
        {(dir.Path() / "nofolder/missing.bin").string(), kEmFileErrorNotFound},
        {(dir.Path() / "sub").string(), kEmFileErrorIo},  // a folder is not a file
    };
    // Open hands back a stream even when it fails, so callers must ask HasError; a null check
    // alone would miss all three cases.
    for (const Case& c : cases) {
        auto s = OpenRead(c.path);
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_TRUE(s->HasError()) << c.path;
        EXPECT_EQ(s->GetError(), c.error) << c.path;
        char buffer[4];
        // The count goes in as 4 and must come back as 0, so a caller that trusts it after a
        // failed read takes no bytes from the unfilled buffer.
        std::uint32_t n = sizeof(buffer);
        EXPECT_FALSE(s->Read(buffer, &n));
        EXPECT_EQ(n, 0u);
        EXPECT_FALSE(s->Seek(0));
    }
    // Every stream of the loop is destroyed by now, so a count above zero would mean that a failed
    // open kept its handle.
    EXPECT_EQ(Win::OpenFileHandleCount(), 0);
}

TEST(EmDiskFileTest, ReadStreamOfHundredBytesSeeksAndReadsToItsEnd) {
    TempDir dir;
    std::string bytes(100, '\0');
    // Byte i holds the value i, so the first byte read tells the offset it came from: 90 after
    // Seek(90). Values stay below 128 and fit a signed char.
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
    auto path = dir.Write("hundred.bin", bytes);
    auto s = OpenRead(path.string());
    ASSERT_FALSE(s->HasError());
    EXPECT_EQ(s->GetSize(), 100u);
    EXPECT_NE(s->GetTime(), 0u);

    char buffer[128];
    // The count is in and out: bytes wanted on entry, bytes delivered on return. Here 100 - 90
    // leaves 10 of the 30, and a short read still succeeds.
    std::uint32_t n = 30;
    ASSERT_TRUE(s->Seek(90));
    ASSERT_TRUE(s->Read(buffer, &n));  // asks 30, only 10 remain
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(s->GetPosition(), 100u);

    // The end itself is a valid position, one byte further is not. The refused seek must not move
    // the stream, so the next read still starts at 100.
    EXPECT_TRUE(s->Seek(100));
    EXPECT_FALSE(s->Seek(101));
    n = 10;
    EXPECT_FALSE(s->Read(buffer, &n));  // at the end: a failed read without an error code
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(s->HasError());

    ASSERT_TRUE(s->Seek(0));
    n = 0;
    EXPECT_FALSE(s->Read(buffer, &n));      // asking for nothing
    EXPECT_TRUE(s->Read(buffer, nullptr));  // no count: everything that remains
    EXPECT_EQ(s->GetPosition(), 100u);
    EXPECT_FALSE(s->Read(nullptr, &n));

    std::uint32_t w = 1;
    // Unlike the failed reads at the end, this failure is recorded in the stream, so it has to
    // come after the check that HasError is false.
    EXPECT_FALSE(s->Write("x", &w));  // a read handle cannot write
    EXPECT_TRUE(s->HasError());
    EXPECT_EQ(s->GetError(), kEmFileErrorIo);
}

// The memory stream reads by the disk stream's rules, over bytes it only borrows.
TEST(EmMemoryStreamTest, ReadsSeeksAndRefusesWritesLikeADiskReadStream) {
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<char>(i);
    EmMemoryStream s(bytes.data(), 100);
    EXPECT_EQ(s.GetSize(), 100u);
    char buffer[128];
    std::uint32_t n = 30;
    ASSERT_TRUE(s.Seek(90));
    ASSERT_TRUE(s.Read(buffer, &n));  // asks 30, only 10 remain
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(s.GetPosition(), 100u);
    EXPECT_TRUE(s.Seek(100));
    EXPECT_FALSE(s.Seek(101));
    n = 10;
    EXPECT_FALSE(s.Read(buffer, &n));  // at the end
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(s.Seek(0));
    n = 0;
    EXPECT_FALSE(s.Read(buffer, &n));      // asking for nothing
    EXPECT_TRUE(s.Read(buffer, nullptr));  // no count: everything that remains
    EXPECT_EQ(std::string(buffer, 100), bytes);
    std::uint32_t w = 1;
    // A refused write sets the count to 0 and records no error here, whereas the disk read stream
    // reports kEmFileErrorIo for the same call.
    EXPECT_FALSE(s.Write("x", &w));
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(s.HasError());

    s.Close();  // the bytes are no longer read
    n = 10;
    EXPECT_FALSE(s.Seek(0));
    EXPECT_FALSE(s.Read(buffer, &n));
    EmMemoryStream empty(nullptr, 50);  // no bytes: nothing to read, whatever the size said
    EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(EmDiskFileTest, ReadsArePositionedIndependentlyOfEachOther) {
    TempDir dir;
    auto path = dir.Write("abc.bin", "abcdefghij");
    auto a = OpenRead(path.string());
    auto b = OpenRead(path.string());
    char x[4] = {}, y[4] = {};
    std::uint32_t n = 3;
    ASSERT_TRUE(a->Seek(5));
    ASSERT_TRUE(a->Read(x, &n));
    // The count is reset because the read before it wrote its result there. Stream a now stands at
    // 8, yet b must still begin at 0 and give "abc".
    n = 3;
    ASSERT_TRUE(b->Read(y, &n));
    EXPECT_EQ(std::string(x, 3), "fgh");
    EXPECT_EQ(std::string(y, 3), "abc");
}

TEST(EmDiskFileTest, WriteStreamGrowsBySeekAndWrite) {
    TempDir dir;
    auto path = (dir.Path() / "out.bin").string();
    std::unique_ptr<EmDiskFile> s(EmDiskFile::Open(path.c_str(), true));
    ASSERT_FALSE(s->HasError());
    EXPECT_EQ(s->GetSize(), 0u);
    // On a write stream a seek past the end extends the file at once: 0 becomes 50, and the ten
    // bytes written there make it 60.
    ASSERT_TRUE(s->Seek(50));
    EXPECT_EQ(s->GetSize(), 50u);
    std::uint32_t n = 10;
    ASSERT_TRUE(s->Write("0123456789", &n));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(s->GetSize(), 60u);
    // Overwriting inside the file leaves its size alone: the two bytes end at 2, well below 60.
    ASSERT_TRUE(s->Seek(0));
    n = 2;
    ASSERT_TRUE(s->Write("AB", &n));
    EXPECT_EQ(s->GetSize(), 60u);

    n = 0;
    EXPECT_FALSE(s->Write("x", &n));
    // A null count is refused here, although for Read it means all that remains; a write has no
    // such length to fall back on.
    EXPECT_FALSE(s->Write("x", nullptr));
    EXPECT_FALSE(s->Write(nullptr, &n));
    char buffer[4];
    n = 4;
    EXPECT_FALSE(s->Read(buffer, &n));  // a write handle cannot read
    s->Close();
    EXPECT_FALSE(s->Seek(0));
    n = 1;
    EXPECT_FALSE(s->Write("x", &n));
    // The stream is destroyed before the file is read back from disk. The expected 60 bytes are
    // the 50 reached by seeking plus the 10 written.
    s.reset();

    std::string content = dir.Read("out.bin");
    ASSERT_EQ(content.size(), 60u);
    EXPECT_EQ(content.substr(0, 2), "AB");
    EXPECT_EQ(content.substr(50), "0123456789");
}

TEST(EmDiskFileTest, WriteStreamReplacesAnOlderFile) {
    TempDir dir;
    // The old content is 25 bytes long, so an open that did not empty the file would leave 22 of
    // them behind "new".
    auto path = dir.Write("old.bin", "a much longer old content");
    std::unique_ptr<EmDiskFile> s(EmDiskFile::Open(path.c_str(), true));
    std::uint32_t n = 3;
    ASSERT_TRUE(s->Write("new", &n));
    s.reset();
    EXPECT_EQ(dir.Read("old.bin"), "new");
}

TEST(EmDiskFileTest, WriteIntoAMissingFolderFailsWithNotFound) {
    TempDir dir;
    auto path = (dir.Path() / "nofolder" / "out.bin").string();
    std::unique_ptr<EmDiskFile> s(EmDiskFile::Open(path.c_str(), true));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetError(), kEmFileErrorNotFound);
}

// The mapping is many to one: 2 and 3 both give -6, the error of a missing file, and 21 and 1006
// both give -103, so the platform code can't be recovered from the stream error.
TEST(EmDiskFileTest, PlatformErrorsMapToStreamErrors) {
    struct Case {
        std::uint32_t platform;
        int error;
    } cases[] = {{2, -6}, {3, -6}, {4, -102}, {21, -103}, {1006, -103}, {5, -1}, {87, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(EmFileErrorFromPlatform(c.platform), c.error) << c.platform;
}

}  // namespace
}  // namespace Prelk::Eva

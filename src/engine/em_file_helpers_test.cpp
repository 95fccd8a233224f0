// File and text helpers: line reader and tokenizer tables, little-endian writers, whole-file
// reads and writes, named-entry tables.
#include "engine/em_file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

using Prelk::Testing::TempDir;

// Checks the helpers with small tables of inputs and with real files in a temporary folder that
// each file test creates for itself. AllLines drives the line reader as a caller would, passing
// the same position back until null comes, so a whole text can be compared with a list of lines.
// The file tests compare the bytes found on disk as well as the return values, and each also
// covers calls that must fail. The named-entry test builds its table by hand from the header's
// offsets.
std::vector<std::string> AllLines(const std::string& text, std::uint32_t capacity) {
    std::vector<std::string> lines;
    std::vector<char> destination(capacity + 1, '#');
    std::uint32_t position = 0;
    while (char* line = EmReadTextLine(destination.data(), &position, capacity, text.data(),
                                       static_cast<std::uint32_t>(text.size()))) {
        lines.emplace_back(line);
        // Giving up at 65 lines turns an endless loop into a failed comparison, since the expected
        // lists are far shorter.
        if (lines.size() > 64) break;  // a reader that never ends
    }
    return lines;
}

// The rows pin down where a line end is dropped and where it is kept. In "one\ntwo\n" each line
// feed closes a line with text and disappears, so no empty third line follows. In "\r\n\r\nx" each
// pair stands at the start of a line, so the carriage return is returned and its line feed
// skipped.
TEST(EmReadTextLineTest, CutsLinesAsTheTableSays) {
    struct Case {
        std::string text;
        std::uint32_t capacity;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\n\nB", 16, {"A", "\n", "B"}},
        {"0123456789", 4, {"012", "345", "678", "9"}},
        {"one\ntwo\n", 16, {"one", "two"}},
        {"\r\n\r\nx", 16, {"\r", "\r", "x"}},
        {"a\rb", 16, {"a", "b"}},  // a lone carriage return keeps the next character
        {std::string("ab\0cd", 5), 16, {"ab", "cd"}},  // a zero character ends a line too
        {"", 16, {}},
        {"abc", 1, {}},  // capacity below 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllLines(c.text, c.capacity), c.lines)
            << "text '" << c.text << "' capacity " << c.capacity;
    }
}

TEST(EmReadTextLineTest, StopsAtTheGivenLengthAndTerminates) {
    const char text[] = "abcdef";
    char destination[16];
    // Filled with a non-zero byte, so the string comparison below holds only if the reader wrote
    // the terminator itself.
    std::memset(destination, 'x', sizeof(destination));
    // Starting at 1 with length 3 leaves just text[1] and text[2], so "bc" shows that the length
    // ends the line, not the array's own zero.
    std::uint32_t position = 1;
    ASSERT_NE(EmReadTextLine(destination, &position, sizeof(destination), text, 3), nullptr);
    EXPECT_STREQ(destination, "bc");
    EXPECT_EQ(position, 3u);
    // The position now equals the length, so nothing is copied and the end is reported as null.
    EXPECT_EQ(EmReadTextLine(destination, &position, sizeof(destination), text, 3), nullptr);
}

// A delimiter closes the piece before it, even an empty one, but opens none after itself at the
// end: ";" gives one empty piece and ";;x" gives two before "x".
TEST(EmTokenizeTest, CutsAtEveryDelimiter) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a;b;;c;", {"a", "b", "", "c"}},
        {"", {}},
        {"abc", {"abc"}},
        {";", {""}},
        {";;x", {"", "", "x"}},
        {"path;field;sig", {"path", "field", "sig"}},
    };
    for (const Case& c : cases) EXPECT_EQ(EmTokenize(c.text, ';'), c.pieces) << c.text;
}

TEST(EmFileWriteTest, WritesLittleEndianValuesAndReportsFailure) {
    TempDir dir;
    auto path = (dir.Path() / "values.bin").string();
    EmFileHandle h = EmFileCreateForWrite(path.c_str());
    ASSERT_NE(h, nullptr);
    // Only the low half 0x5678 is written, as 78 56; the upper half is dropped.
    EXPECT_TRUE(EmFileWriteChar16(h, 0x12345678));
    EXPECT_TRUE(EmFileWriteInt32(h, -2));
    EXPECT_TRUE(EmFileWrite(h, "ok", 2));
    EXPECT_TRUE(EmFileClose(h));
    // The explicit length covers 2 + 4 + 2 bytes.
    EXPECT_EQ(dir.Read("values.bin"), std::string("\x78\x56\xFE\xFF\xFF\xFFok", 8));

    EXPECT_EQ(EmFileCreateForWrite((dir.Path() / "no/such/folder.bin").string().c_str()), nullptr);
    EXPECT_EQ(EmFileCreateForWrite(""), nullptr);
    // Null stands for the invalid handle here, so both calls must report failure.
    EXPECT_FALSE(EmFileWrite(nullptr, "x", 1));
    EXPECT_FALSE(EmFileClose(nullptr));
}

TEST(EmReadWholeFileTest, ReadsAlignedBlocksAndRefusesWhatItCannotRead) {
    TempDir dir;
    auto path = dir.Write("data.bin", "hello world");
    chmod(path.c_str(), 0444);  // read-only files load too
    // Starts at a value no file here has, so the later check proves that the size was written.
    std::uint32_t size = 99;
    void* block = EmReadWholeFile(&size, path.string().c_str());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(std::string(static_cast<char*>(block), size), "hello world");
    EmFreeFileData(block);
    EmFreeFileData(nullptr);

    auto empty = dir.Write("empty.bin", "");
    block = EmReadWholeFile(&size, empty.string().c_str());
    // An empty file still gives a block, which keeps null free to mean failure.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    EmFreeFileData(block);

    EXPECT_EQ(EmReadWholeFile(&size, ""), nullptr);
    EXPECT_EQ(EmReadWholeFile(&size, (dir.Path() / "missing.bin").string().c_str()), nullptr);
    EXPECT_EQ(EmReadWholeFile(&size, dir.Path().string().c_str()), nullptr);  // a folder
}

TEST(EmReadWholeFileTest, RefusesFilesAboveTheLimit) {
    TempDir dir;
    auto path = (dir.Path() / "huge.bin").string();
    {
        // truncate only resizes an existing file, so an empty one is created and closed first.
        EmFileHandle h = EmFileCreateForWrite(path.c_str());
        ASSERT_NE(h, nullptr);
        EmFileClose(h);
    }
    // A sparse file just over the limit: nothing is allocated for it.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kEmReadWholeFileLimit) + 1), 0);
    std::uint32_t size = 5;
    EXPECT_EQ(EmReadWholeFile(&size, path.c_str()), nullptr);
    // The 5 must be gone: the size is cleared before the file is refused.
    EXPECT_EQ(size, 0u);
}

TEST(EmWriteWholeFileTest, ReplacesTheFileAndReportsFailure) {
    TempDir dir;
    // Longer than its replacement, so reading back exactly "new" shows that no old tail is left.
    auto path = dir.Write("whole.bin", "old content that is longer");
    EXPECT_TRUE(EmWriteWholeFile("new", 3, path.string().c_str()));
    EXPECT_EQ(dir.Read("whole.bin"), "new");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    EXPECT_FALSE(EmWriteWholeFile("x", 1, ""));
    // The folder does not exist, so creating the temporary already fails.
    EXPECT_FALSE(EmWriteWholeFile("x", 1, (dir.Path() / "no/folder.bin").string().c_str()));
    // Null data is accepted with a count of 0 and leaves an empty file in place of the old one.
    EXPECT_TRUE(EmWriteWholeFile(nullptr, 0, path.string().c_str()));
    EXPECT_EQ(dir.Read("whole.bin"), "");
}

TEST(EmFindNamedEntryTest, FindsTheFirstNameIgnoringCase) {
    // 68 + 4 * 40 = 228 bytes, zeroed so that unused bytes of the short names read as zero.
    std::vector<unsigned char> table(kEmNamedTableEntriesOffset + 4 * kEmNamedTableEntrySize, 0);
    const std::uint16_t count = 4;
    std::memcpy(table.data() + kEmNamedTableCountOffset, &count, sizeof(count));
    const char* names[] = {"Alpha", "beta", "BETA", nullptr};
    // Copies three names only; the null in the list stands for the fourth entry, which is filled
    // separately.
    for (int i = 0; i < 3; ++i) {
        std::strcpy(reinterpret_cast<char*>(table.data() + kEmNamedTableEntriesOffset +
                                            i * kEmNamedTableEntrySize),
                    names[i]);
    }
    // The last entry fills its 40 bytes without a terminator.
    std::memset(table.data() + kEmNamedTableEntriesOffset + 3 * kEmNamedTableEntrySize, 'z',
                kEmNamedTableEntrySize);
    EXPECT_EQ(EmFindNamedEntry("alpha", table.data()), 0);
    // Entries 1 and 2 both match when case is ignored, and the lower index wins.
    EXPECT_EQ(EmFindNamedEntry("Beta", table.data()), 1);
    EXPECT_EQ(EmFindNamedEntry("gamma", table.data()), -1);
    EXPECT_EQ(EmFindNamedEntry("alph", table.data()), -1);
    // Forty letters match the entry that has no terminator, while forty-one must not, although the
    // first forty agree.
    EXPECT_EQ(EmFindNamedEntry(std::string(40, 'Z').c_str(), table.data()), 3);
    EXPECT_EQ(EmFindNamedEntry(std::string(41, 'z').c_str(), table.data()), -1);
    EXPECT_EQ(EmFindNamedEntry(nullptr, table.data()), -1);
    EXPECT_EQ(EmFindNamedEntry("alpha", nullptr), -1);
}

}  // namespace
}  // namespace Prelk::Eva

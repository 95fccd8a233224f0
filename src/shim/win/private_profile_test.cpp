/*
 * Exercises the profile reader and writer on real files in a temporary folder, mostly comparing
 * whole file contents byte for byte. The fixture ties all tests to one path, p.ini: Seed puts
 * exact bytes there, Get and Put go through the public calls, and File reads the result back.
 * Nothing exists at that path until a test seeds or writes it, and several tests rely on that.
 * Later tests cover groups of keys, text forms, things that are no regular file, and temporaries
 * left by interrupted writes.
 */
#include "shim/win/private_profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/fifo_guard.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Win {
namespace {

class PrivateProfileTest : public ::testing::Test {
protected:
    // The size passed on may be smaller than the buffer, to test cutting, but must not exceed its
    // 128 bytes.
    std::string Get(const char* section, const char* key, const char* def = "dflt",
                    uint32_t size = 128) {
        char out[128];
        uint32_t n = GetPrivateProfileStringA(section, key, def, out, size, path_.c_str());
        // Checks on each read that the returned count matches the terminated text, so the cases
        // need not repeat it.
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }
    bool Put(const char* section, const char* key, const char* value) {
        return WritePrivateProfileStringA(section, key, value, path_.c_str()) != 0;
    }
    std::string File() { return dir_.Read("p.ini"); }
    void Seed(const std::string& text) { dir_.Write("p.ini", text); }

    // Declared before path_, whose initializer uses it; members are initialized in the order of
    // their declaration.
    Testing::TempDir dir_;
    std::string path_ = (dir_.Path() / "p.ini").string();
};

TEST_F(PrivateProfileTest, ReadsValuesTheWayIniFilesAreWritten) {
    Seed(
        "; a comment\r\n"
        "[Display]\r\n"
        "  Resolution =  1280x720  \r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        ";Hidden=1\r\n"
        "NoEquals\r\n"
        "Twice=first\r\n"
        "twice=second\r\n"
        "[ system ]\n"  // LF-only lines read too
        "Version=2\n"
        "[DISPLAY]\r\n"
        "Late=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"DISPLAY", "resolution", "1280x720"},  // names compare without case, values are trimmed
        {"display", "Quoted", "  spaced  "},    // one pair of quotes goes, the inside stays
        {"DISPLAY", "Single", "x"},
        {"DISPLAY", "Half", "\"open"},
        {"DISPLAY", "Empty", ""},
        {"DISPLAY", "Hidden", "dflt"},  // comments are not keys
        {"DISPLAY", "NoEquals", "dflt"},
        {"DISPLAY", "TWICE", "first"},  // the first key of a name wins
        {"SYSTEM", "Version", "2"},
        {"DISPLAY", "Late", "dflt"},  // only the first section of a name is searched
        {"GAME", "FPS", "dflt"},
    };
    // The default "dflt" appears in no seeded value, so getting it back means that the key was not
    // found. An empty value, as for "Empty", is a different result.
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(PrivateProfileTest, DefaultsAndBufferLimits) {
    // No file has been seeded yet, so these two reads take the path of a missing file.
    EXPECT_EQ(Get("A", "B", "def  "), "def");  // the default loses its trailing blanks
    EXPECT_EQ(Get("A", "B", nullptr), "");
    Seed("[A]\r\nB=0123456789\r\n");
    // Size 5 leaves room for four characters and the terminator.
    EXPECT_EQ(Get("A", "B", "", 5), "0123");
    // Filled beforehand so that the empty text below proves the call cleared the buffer, even
    // though a null key copies nothing.
    char out[4] = "zz";
    EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "d", out, sizeof out, path_.c_str()), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetPrivateProfileStringA("A", "B", "d", out, 0, path_.c_str()), 0u);
}

TEST_F(PrivateProfileTest, WritesNewFileSectionsAndKeysInOrder) {
    ASSERT_TRUE(Put("SYSTEM", "Version", "2"));
    ASSERT_TRUE(Put("DISPLAY", "FullScreen", "OFF"));
    // Goes back to the first section after a second one exists, so the key must be inserted before
    // "[DISPLAY]" and not appended to the file.
    ASSERT_TRUE(Put("SYSTEM", "RenderingThread", "ON"));
    ASSERT_TRUE(Put("system", "version", "3"));  // an existing key keeps its place and spelling
    EXPECT_EQ(File(),
              "[SYSTEM]\r\nVersion=3\r\nRenderingThread=ON\r\n"
              "[DISPLAY]\r\nFullScreen=OFF\r\n");
}

TEST_F(PrivateProfileTest, KeepsWhatItDoesNotUnderstand) {
    Seed(
        "; written by hand\n"
        "[SYSTEM]\n"
        "Version=1\n"
        "Unknown = kept\n"
        "\n"
        "[DISPLAY]\n"
        "junk line\n"
        "FrameRate=SMOOTH\n");
    // The new key has to land after "Unknown = kept" and before the blank line that separates the
    // sections. The untouched line keeps its blanks around '=', but all line ends become the pair.
    ASSERT_TRUE(Put("SYSTEM", "SystemSpeed", "-1.0000"));
    ASSERT_TRUE(Put("DISPLAY", "FrameRate", "FIXED"));
    EXPECT_EQ(File(),
              "; written by hand\r\n[SYSTEM]\r\nVersion=1\r\nUnknown = kept\r\n"
              "SystemSpeed=-1.0000\r\n\r\n[DISPLAY]\r\njunk line\r\nFrameRate=FIXED\r\n");
}

TEST_F(PrivateProfileTest, RefusesWritesThatWouldNotReadBack) {
    Seed("[A]\r\nB=1\r\n");
    // Written as given, this value would add a section header of its own to the file.
    EXPECT_FALSE(Put("A", "B", "1\r\n[X]"));
    // The reader would split this line at the first '=' and find key "B" with value "C=1".
    EXPECT_FALSE(Put("A", "B=C", "1"));
    EXPECT_FALSE(Put("A]", "B", "1"));
    EXPECT_FALSE(Put("", "B", "1"));
    // Reading trims names, so the key would come back as "B" and no longer match " B".
    EXPECT_FALSE(Put("A", " B", "1"));
    EXPECT_FALSE(Put("A", nullptr, "1"));
    EXPECT_FALSE(Put("A", "B", nullptr));
    // Seven refused writes must leave the bytes exactly as they were seeded.
    EXPECT_EQ(File(), "[A]\r\nB=1\r\n");
}

TEST_F(PrivateProfileTest, ManyKeysInOneWriteEndAsOneWritePerKeyWould) {
    // Each case: a file (null: none), then entries written once as a group and once key by key
    // into a copy; both files must be the same, and the group replaces its file only once.
    struct Case {
        const char* name;
        const char* before;
        std::vector<PrivateProfileEntry> entries;
        // The expected return value: entries that were set, not distinct keys. In the first case
        // Version is set twice, so four entries give three keys.
        int32_t set;
    };
    const Case cases[] = {
        {"new file",
         nullptr,
         {{"SYSTEM", "Version", "2"},
          {"DISPLAY", "FullScreen", "OFF"},
          {"SYSTEM", "RenderingThread", "ON"},
          {"system", "version", "3"}},
         4},
        {"hand-written file",
         "; mine\n[DISPLAY]\njunk\nframerate=SMOOTH\n\n[GAME]\nFPS=ON\n",
         {{"DISPLAY", "FrameRate", "FIXED"},
          {"DISPLAY", "Aspect", "AUTO"},
          {"BENCHMARK", "Type", "BATTLE"}},
         3},
        {"refused entries are skipped",
         "[A]\r\nB=1\r\n",
         {{"A", "B", "1\r\n[X]"},
          {"A", "C", "2"},
          {"A]", "B", "3"},
          {"A", nullptr, "4"},
          {"A", "B", "5"}},
         2},
        {"all refused: the file stays", "[A]\r\nB=1\r\n", {{"A", "B=C", "1"}}, 0},
    };
    const std::string single = (dir_.Path() / "single.ini").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each case, so that a case with a null text really starts without a
        // file.
        std::filesystem::remove(path_);
        std::filesystem::remove(single);
        if (c.before != nullptr) {
            Seed(c.before);
            dir_.Write("single.ini", c.before);
        }
        for (const PrivateProfileEntry& e : c.entries)
            WritePrivateProfileStringA(e.section, e.key, e.value, single.c_str());
        // Taken after the writes key by key, since those raise the same process-wide count. The
        // difference then shows the group write alone.
        const uint64_t writes = PrivateProfileWriteCount();
        EXPECT_EQ(WritePrivateProfileStringsA(c.entries.data(), c.entries.size(), path_.c_str()),
                  c.set);
        EXPECT_EQ(PrivateProfileWriteCount() - writes, c.set > 0 ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(path_), std::filesystem::exists(single));
        if (std::filesystem::exists(single)) {
            EXPECT_EQ(File(), dir_.Read("single.ini"));
        }
    }
    const std::string missingFolder = (dir_.Path() / "no" / "p.ini").string();
    const PrivateProfileEntry one{"A", "B", "1"};
    // The folder is missing, so the read sees just a missing file and the failure comes when the
    // temporary cannot be created.
    EXPECT_EQ(WritePrivateProfileStringsA(&one, 1, missingFolder.c_str()), 0);
    EXPECT_EQ(WritePrivateProfileStringsA(nullptr, 1, path_.c_str()), 0);
}

TEST_F(PrivateProfileTest, ReplacesTheFileWithoutLeavingTemporaries) {
    ASSERT_TRUE(Put("A", "B", "1"));
    ASSERT_TRUE(Put("A", "C", "2"));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
        (void)e;
        ++files;
    }
    // A temporary that outlived its rename would show up as a second entry in the folder.
    EXPECT_EQ(files, 1u);
    std::string missingFolder = (dir_.Path() / "no" / "p.ini").string();
    EXPECT_EQ(WritePrivateProfileStringA("A", "B", "1", missingFolder.c_str()), 0);
}

TEST_F(PrivateProfileTest, JunkAndHugeFilesReadAsFarAsTheyMakeSense) {
    std::string junk = "[A]\r\nB=before\r\n";
    // The bytes FF FE are a byte-order mark only at the very start of a file; here they are part
    // of a junk line and the file stays UTF-8.
    junk += std::string("\xff\xfe\x01[\x80=", 7);
    junk.push_back('\0');
    junk += "\r\n[C]\r\nD=after\r\n";
    Seed(junk);
    EXPECT_EQ(Get("A", "B"), "before");
    EXPECT_EQ(Get("C", "D"), "dflt");  // reading stops at the zero byte
    ASSERT_TRUE(Put("A", "B", "new"));
    EXPECT_EQ(Get("A", "B"), "new");

    // An oversized file keeps only the complete lines of its head, and a write shrinks it so
    // that everything written afterwards reads back.
    std::string huge = "[A]\nB=1\n[Z]\n";
    // The head before this run is 12 bytes, so the cut at 64 KiB falls inside the x characters.
    // The last complete line is then "[Z]", and "Y=2" is lost although it lies within the first
    // megabyte.
    huge += std::string(kKeptBytesOfOversizedFile, 'x') + "\nY=2\n";
    huge += std::string(kMaxProfileFileBytes, 'x');
    Seed(huge);
    EXPECT_EQ(Get("A", "B"), "1");
    EXPECT_EQ(Get("Z", "Y"), "dflt");
    // The first write shrinks the file below the limit, so the other 49 read it back in full. If
    // it stayed oversized, keys added at its end would be cut off again.
    for (int i = 0; i < 50; ++i) {
        std::string key = "K" + std::to_string(i);
        ASSERT_TRUE(Put("New", key.c_str(), "v"));
    }
    EXPECT_EQ(Get("New", "K0"), "v");
    EXPECT_EQ(Get("New", "K49"), "v");
    EXPECT_EQ(
        File(), "[A]\r\nB=1\r\n[Z]\r\n[New]\r\n" + [] {
            std::string keys;
            for (int i = 0; i < 50; ++i) keys += "K" + std::to_string(i) + "=v\r\n";
            return keys;
        }());
}

// UTF-16 bytes of a text, in either byte order.
std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (char16_t u : text) {
        const auto high = static_cast<char>(u >> 8);
        const auto low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

TEST_F(PrivateProfileTest, OtherTextFormsAreReadAndKeptOnWrite) {
    // One configuration in each form a hand-edited file may come in; a write keeps the form,
    // the mark and every key the user had.
    const std::u16string before16 =
        u"[DISPLAY]\r\nFrameRate=SMOOTH\r\nName=Zo\u00EB \U0001D11E\r\n[USER]\r\nMine=keep\r\n";
    const std::u16string after16 =
        u"[DISPLAY]\r\nFrameRate=FIXED\r\nName=Zo\u00EB \U0001D11E\r\n[USER]\r\nMine=keep\r\n"
        u"[NEW]\r\nK=v\r\n";
    // U+00EB takes two bytes in UTF-8 and U+1D11E takes four. The second also needs a surrogate
    // pair in UTF-16, so both conversions are tested beyond single units.
    const std::string name8 = "Zo\xC3\xAB \xF0\x9D\x84\x9E";
    const std::string before8 =
        "[DISPLAY]\r\nFrameRate=SMOOTH\r\nName=" + name8 + "\r\n[USER]\r\nMine=keep\r\n";
    const std::string after8 = "[DISPLAY]\r\nFrameRate=FIXED\r\nName=" + name8 +
                               "\r\n[USER]\r\nMine=keep\r\n[NEW]\r\nK=v\r\n";
    std::string crOnly = before8;
    // Erases the line feed of each pair. Every round removes one pair, so the loop ends when only
    // carriage returns are left.
    for (size_t at; (at = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(at + 1, 1);
    const std::string markLe = "\xFF\xFE", markBe = "\xFE\xFF", mark8 = "\xEF\xBB\xBF";

    struct Case {
        const char* form;
        std::string file;
        std::string written;
    } cases[] = {
        {"UTF-16 LE with mark", markLe + Utf16(before16, false), markLe + Utf16(after16, false)},
        {"UTF-16 BE with mark", markBe + Utf16(before16, true), markBe + Utf16(after16, true)},
        {"UTF-16 LE without mark", Utf16(before16, false), Utf16(after16, false)},
        {"UTF-16 BE without mark", Utf16(before16, true), Utf16(after16, true)},
        {"UTF-8 with mark", mark8 + before8, mark8 + after8},
        {"carriage returns only", crOnly, after8},
        {"mixed line ends",
         "[DISPLAY]\rFrameRate=SMOOTH\nName=" + name8 + "\r\n\r[USER]\nMine=keep",
         "[DISPLAY]\r\nFrameRate=FIXED\r\nName=" + name8 +
             "\r\n\r\n[USER]\r\nMine=keep\r\n[NEW]\r\nK=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        Seed(c.file);
        EXPECT_EQ(Get("display", "framerate"), "SMOOTH");
        EXPECT_EQ(Get("DISPLAY", "Name"), name8);
        EXPECT_EQ(Get("USER", "Mine"), "keep");
        // The first write replaces a value and the second adds a section, so the form has to
        // survive two rounds of decoding and encoding.
        ASSERT_TRUE(Put("DISPLAY", "FrameRate", "FIXED"));
        ASSERT_TRUE(Put("NEW", "K", "v"));
        EXPECT_EQ(File(), c.written);
        EXPECT_EQ(Get("USER", "Mine"), "keep");

        // The in-memory forms see and change the same bytes the same way.
        char out[32];
        GetPrivateProfileStringFromBytes(c.file, "DISPLAY", "FrameRate", "", out, sizeof out);
        EXPECT_STREQ(out, "SMOOTH");
        // A copy, because the writer changes the bytes in place while c.file must stay the
        // original input.
        std::string bytes = c.file;
        ASSERT_TRUE(WritePrivateProfileStringToBytes(bytes, "DISPLAY", "FrameRate", "FIXED"));
        ASSERT_TRUE(WritePrivateProfileStringToBytes(bytes, "NEW", "K", "v"));
        EXPECT_EQ(bytes, c.written);
    }
}

TEST_F(PrivateProfileTest, BrokenUtf16ReadsAsReplacementCharacters) {
    // A lone surrogate, a swapped pair and an odd last byte; reading stops at a zero unit.
    Seed("\xFF\xFE" + Utf16(u"[A]\r\nB=x\xD800y\r\nC=\xDC00\xD800\r\n", false) +
         std::string("\0\0", 2) + Utf16(u"D=1\r\n", false) + "\x41");
    EXPECT_EQ(Get("A", "B"), "x\xEF\xBF\xBDy");
    // The low surrogate comes first and the high one is followed by a carriage return, so neither
    // finds a partner and each becomes its own U+FFFD.
    EXPECT_EQ(Get("A", "C"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Get("A", "D"), "dflt");
    // Values that are no UTF-8 become replacement characters when written to a UTF-16 file.
    ASSERT_TRUE(Put("A", "E", "\xC3("));
    // C3 announces a second byte, but '(' cannot continue a sequence. Only C3 is replaced and the
    // bracket stays.
    EXPECT_EQ(Get("A", "E"), "\xEF\xBF\xBD(");
}

TEST_F(PrivateProfileTest, NonRegularFilesAreSkippedWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"named pipe", [](const std::filesystem::path& p) { Testing::MakeFifo(p); }},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"link to a device",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One of the cases makes a folder, and remove_all clears that as well as a pipe or a link.
        std::filesystem::remove_all(path_);
        c.make(path_);
        // symlink_status does not follow links, so for the device case it is the link itself that
        // must still be there afterwards.
        const auto type = std::filesystem::symlink_status(path_).type();
        std::string value;
        // Starts as true, so the check for false below passes only if the write ran and was
        // refused.
        bool written = true;
        EXPECT_TRUE(Testing::ReturnsWithoutWaitingOn(path_, [&] {
            value = Get("A", "B");
            written = Put("A", "B", "1");
        }));
        EXPECT_EQ(value, "dflt");
        EXPECT_FALSE(written);
        EXPECT_EQ(std::filesystem::symlink_status(path_).type(), type);  // left as it was
        EXPECT_FALSE(PreparePrivateProfile(path_.c_str()));
    }
    std::filesystem::remove_all(path_);
    EXPECT_TRUE(PreparePrivateProfile(path_.c_str()));  // a missing file is fine
}

TEST_F(PrivateProfileTest, LeftoversOfInterruptedWritesAreRemoved) {
    Seed("[A]\r\nB=1\r\n");
    // Each name misses one condition for removal: no marker, a suffix of eight characters, a sign
    // that is no letter or digit, another target's name, or a lock that is held. The profile
    // itself is in the set too.
    const std::set<std::string> kept = {
        "p.ini",
        "p.ini.backup",
        "p.ini.partial-toolong7",
        "p.ini.partial-Ab!2Cd",
        "q.ini.partial-Ab12Cd",
        "p.ini.partial-Held00",  // a write still in progress holds its lock
    };
    for (const std::string& name : kept) {
        if (name != "p.ini") dir_.Write(name, "x");
    }
    // A flock lock belongs to the open file description, so the clean-up's own open of this file
    // conflicts with it even within one process. The descriptor must stay open until the last
    // check.
    const int held = ::open((dir_.Path() / "p.ini.partial-Held00").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto names = [&] {
        std::set<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            found.insert(e.path().filename().string());
        return found;
    };

    dir_.Write("p.ini.partial-Ab12Cd", "[A]\r\nB=ha");
    dir_.Write("p.ini.partial-zz99ZZ", "");
    EXPECT_TRUE(PreparePrivateProfile(path_.c_str()));
    // Comparing whole sets shows both that the two leftovers are gone and that nothing else was
    // removed.
    EXPECT_EQ(names(), kept);

    // Put back under the same name to show that a plain write removes it without a call to
    // PreparePrivateProfile.
    dir_.Write("p.ini.partial-Ab12Cd", "[A]\r\nB=ha");
    ASSERT_TRUE(Put("A", "B", "2"));  // writes clean up too
    EXPECT_EQ(names(), kept);
    // The value comes from the write and not from the unfinished "B=ha" of the leftover.
    EXPECT_EQ(Get("A", "B"), "2");
    ::close(held);
}

}  // namespace
}  // namespace Prelk::Win

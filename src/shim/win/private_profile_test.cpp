#include "shim/win/private_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/temp_dir.h"

namespace Prelk::Win {
namespace {

class PrivateProfileTest : public ::testing::Test {
protected:
    std::string Get(const char* section, const char* key, const char* def = "dflt",
                    uint32_t size = 128) {
        char out[128];
        uint32_t n = GetPrivateProfileStringA(section, key, def, out, size, path_.c_str());
        EXPECT_EQ(n, std::string(out).size());
        return out;
    }
    bool Put(const char* section, const char* key, const char* value) {
        return WritePrivateProfileStringA(section, key, value, path_.c_str()) != 0;
    }
    std::string File() { return dir_.Read("p.ini"); }
    void Seed(const std::string& text) { dir_.Write("p.ini", text); }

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
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(PrivateProfileTest, DefaultsAndBufferLimits) {
    EXPECT_EQ(Get("A", "B", "def  "), "def");  // the default loses its trailing blanks
    EXPECT_EQ(Get("A", "B", nullptr), "");
    Seed("[A]\r\nB=0123456789\r\n");
    EXPECT_EQ(Get("A", "B", "", 5), "0123");
    char out[4] = "zz";
    EXPECT_EQ(GetPrivateProfileStringA("A", nullptr, "d", out, sizeof out, path_.c_str()), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetPrivateProfileStringA("A", "B", "d", out, 0, path_.c_str()), 0u);
}

TEST_F(PrivateProfileTest, WritesNewFileSectionsAndKeysInOrder) {
    ASSERT_TRUE(Put("SYSTEM", "Version", "2"));
    ASSERT_TRUE(Put("DISPLAY", "FullScreen", "OFF"));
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
    ASSERT_TRUE(Put("SYSTEM", "SystemSpeed", "-1.0000"));
    ASSERT_TRUE(Put("DISPLAY", "FrameRate", "FIXED"));
    EXPECT_EQ(File(),
              "; written by hand\r\n[SYSTEM]\r\nVersion=1\r\nUnknown = kept\r\n"
              "SystemSpeed=-1.0000\r\n\r\n[DISPLAY]\r\njunk line\r\nFrameRate=FIXED\r\n");
}

TEST_F(PrivateProfileTest, RefusesWritesThatWouldNotReadBack) {
    Seed("[A]\r\nB=1\r\n");
    EXPECT_FALSE(Put("A", "B", "1\r\n[X]"));
    EXPECT_FALSE(Put("A", "B=C", "1"));
    EXPECT_FALSE(Put("A]", "B", "1"));
    EXPECT_FALSE(Put("", "B", "1"));
    EXPECT_FALSE(Put("A", " B", "1"));
    EXPECT_FALSE(Put("A", nullptr, "1"));
    EXPECT_FALSE(Put("A", "B", nullptr));
    EXPECT_EQ(File(), "[A]\r\nB=1\r\n");
}

TEST_F(PrivateProfileTest, ReplacesTheFileWithoutLeavingTemporaries) {
    ASSERT_TRUE(Put("A", "B", "1"));
    ASSERT_TRUE(Put("A", "C", "2"));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    std::string missingFolder = (dir_.Path() / "no" / "p.ini").string();
    EXPECT_EQ(WritePrivateProfileStringA("A", "B", "1", missingFolder.c_str()), 0);
}

TEST_F(PrivateProfileTest, JunkAndHugeFilesReadAsFarAsTheyMakeSense) {
    std::string junk = "[A]\r\nB=before\r\n";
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
    huge += std::string(kKeptBytesOfOversizedFile, 'x') + "\nY=2\n";
    huge += std::string(kMaxProfileFileBytes, 'x');
    Seed(huge);
    EXPECT_EQ(Get("A", "B"), "1");
    EXPECT_EQ(Get("Z", "Y"), "dflt");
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

}  // namespace
}  // namespace Prelk::Win

/*
 * Checks the key table alone, then together with its .ini file in a temporary home folder. The
 * store tests write texts and read them back by name or by registration index. The file tests put
 * a file in place by hand and use the calls in the order of a program start, as far as each needs
 * them: Open fixes the path, Migrate updates the file, Load fills the keys registered before it,
 * Save writes them back. File results are compared as whole texts, line ends included, so a lost,
 * moved or rewritten line fails as well.
 */
#include "platform/config_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "shim/win/debug_output.h"
#include "shim/win/private_profile.h"
#include "testsupport/fifo_guard.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Afx {
namespace {

// Without Create there is no table, so each call has to answer false or 0 instead of reaching
// through a null pointer.
TEST(ConfigStoreTest, ClosedStoreRefusesEverything) {
    ConfigStore store;
    char buf[8];
    EXPECT_FALSE(store.IsOpen());
    EXPECT_FALSE(store.AddKey("A/B", "1"));
    EXPECT_FALSE(store.GetValue("A/B", buf, sizeof buf));
    EXPECT_FALSE(store.SetValue("A/B", "2"));
    EXPECT_EQ(store.GetKeyCount(), 0u);
    EXPECT_EQ(store.GetAllowedValueCount(0), 0u);
}

// Indexes follow registration, not the byte order of the map: "DISPLAY/FullScreen" is 0 and "A" is
// 1, although "A" sorts first.
TEST(ConfigStoreTest, KeysValuesAndAllowedValues) {
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    EXPECT_TRUE(store.AddKey("DISPLAY/FullScreen", "OFF"));
    EXPECT_TRUE(store.AddKey("A", ""));
    EXPECT_TRUE(store.SetValue("DISPLAY/FullScreen", "ON"));
    // Registering a key twice is a success, not an error, and the count below stays at 2.
    EXPECT_TRUE(store.AddKey("DISPLAY/FullScreen", "OFF"));  // existing key keeps its value
    EXPECT_EQ(store.GetKeyCount(), 2u);

    // Four bytes hold three characters and the terminator. "ON" fits; "123456" comes back as "123"
    // with a true result, so a caller cannot tell from the result that the text was cut.
    char buf[4];
    ASSERT_TRUE(store.GetValue("DISPLAY/FullScreen", buf, sizeof buf));
    EXPECT_STREQ(buf, "ON");
    store.SetValue("A", "123456");
    ASSERT_TRUE(store.GetValue("A", buf, sizeof buf));
    EXPECT_STREQ(buf, "123");                                             // cut to the buffer
    EXPECT_FALSE(store.GetValue("display/fullscreen", buf, sizeof buf));  // names are exact
    EXPECT_FALSE(store.GetValue(nullptr, buf, sizeof buf));
    EXPECT_FALSE(store.GetValue("A", nullptr, 4));
    EXPECT_FALSE(store.GetValue("A", buf, 0));
    // SetValue changes registered keys and does not create new ones.
    EXPECT_FALSE(store.SetValue("B", "x"));
    EXPECT_FALSE(store.SetValue("A", nullptr));

    store.AddAllowedValue("DISPLAY/FullScreen", "OFF");
    store.AddAllowedValue("DISPLAY/FullScreen", "ON");
    store.AddAllowedValue("DISPLAY/FullScreen", "OFF");  // kept once
    store.AddAllowedValue("Missing", "X");
    EXPECT_EQ(store.GetAllowedValueCount(0), 2u);
    EXPECT_EQ(store.GetAllowedValueCount(1), 0u);
    // Index 5 is past the two keys and gives 0, the same answer as key 1, which exists but has no
    // list.
    EXPECT_EQ(store.GetAllowedValueCount(5), 0u);

    ConfigKeyEntry e;
    store.GetKeyEntry(0, e);
    EXPECT_STREQ(e.name, "DISPLAY/FullScreen");
    EXPECT_STREQ(e.value, "ON");
    // The second "OFF" added nothing and moved nothing, so index 1 is still "ON".
    store.GetAllowedValue(0, 1, e);
    EXPECT_STREQ(e.value, "ON");
    // The entry is reused on purpose: it still holds texts from the calls above, so the empty
    // result shows that a bad index clears it.
    store.GetKeyEntry(9, e);
    EXPECT_STREQ(e.name, "");
    store.GetAllowedValue(0, 9, e);
    EXPECT_STREQ(e.value, "");

    store.Destroy();
    EXPECT_FALSE(store.IsOpen());
}

// A ranged key stores any number outside its range as the nearest bound, whoever writes it;
// texts that are not numbers stay for the readers to judge.
TEST(ConfigStoreTest, RangedKeysKeepNumbersInRange) {
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    // "9" goes in while the key has no range and is stored as it is; SetRange must then lower it
    // to 2.
    store.AddKey("SYSTEM/SystemSpeed", "9");
    store.AddKey("Free", "");
    store.SetRange("SYSTEM/SystemSpeed", -1.0, 2.0);
    char buf[64];
    ASSERT_TRUE(store.GetValue("SYSTEM/SystemSpeed", buf, sizeof buf));
    EXPECT_STREQ(buf, "2.00000");  // the value held when the range came

    // Only a replaced number is written with five decimals. "-1.0000" equals the lower bound, is
    // not outside, and keeps its own spelling. "1e999" is too large for a double and counts as
    // infinity, so it becomes the upper bound. " 3 " is a number because blanks are ignored, "3x"
    // is not one, and a nan is neither below nor above a bound.
    const struct {
        const char* in;
        const char* stored;
    } cases[] = {
        {"1e30", "2.00000"},      {"-1e30", "-1.00000"},   {"inf", "2.00000"},
        {"-INF", "-1.00000"},     {"1e999", "2.00000"},    {" 3 ", "2.00000"},
        {"1.5", "1.5"},           {"-1.0000", "-1.0000"},  {"2", "2"},
        {"", ""},                 {"fast", "fast"},        {"3x", "3x"},
        {"nan", "nan"},
    };
    for (const auto& c : cases) {
        // SetValue returns true for a number moved to a bound too; the change shows only when the
        // value is read back.
        ASSERT_TRUE(store.SetValue("SYSTEM/SystemSpeed", c.in));
        ASSERT_TRUE(store.GetValue("SYSTEM/SystemSpeed", buf, sizeof buf));
        EXPECT_STREQ(buf, c.stored) << c.in;
    }
    store.SetValue("Free", "1e30");  // no range: any text
    store.GetValue("Free", buf, sizeof buf);
    EXPECT_STREQ(buf, "1e30");
    // With low 2 above high 1 no number could satisfy both bounds, so the stored 1e30 must stay
    // untouched.
    store.SetRange("Free", 2.0, 1.0);  // an empty range is no range
    store.GetValue("Free", buf, sizeof buf);
    EXPECT_STREQ(buf, "1e30");
}

// Gives each file test a home folder of its own, so the documents folder that Open finds lies
// inside it.
class ConfigFileTest : public ::testing::Test {
protected:
    std::string Docs(const std::string& rel) { return "Documents/" + rel; }
    // Returns the file's bytes as they are. The path is the one that Open resolves from
    // "T\\c.ini", which the tests using this must open.
    std::string ReadConfig() { return home_.Read(Docs("T/c.ini")); }

    // The order of these two members matters: scoped_ is built from home_'s path, and members are
    // built in the order of declaration and destroyed in reverse.
    Testing::TempDir home_;
    Testing::ScopedHome scoped_{home_.Path()};
};

TEST_F(ConfigFileTest, OpenResolvesPaths) {
    ConfigFile file;
    EXPECT_FALSE(file.Open(nullptr));
    EXPECT_FALSE(file.Open("T\\config.txt"));
    EXPECT_EQ(file.GetPath(), "");
    ASSERT_TRUE(file.Open("T\\c.ini"));
    // The documents folder is in the host's form and the caller's backslashes are kept, so the
    // path mixes both separators.
    EXPECT_EQ(file.GetPath(), (home_.Path() / "Documents").string() + "\\T\\c.ini");
    ASSERT_TRUE(file.Open("C:\\x\\c.ini"));  // drive paths are taken as they are
    EXPECT_EQ(file.GetPath(), "C:\\x\\c.ini");
    std::string absolute = (home_.Path() / "abs.ini").string();
    ASSERT_TRUE(file.Open(absolute.c_str()));
    EXPECT_EQ(file.GetPath(), absolute);
    // A path that is too long is refused, not cut, since a cut path would name another file.
    EXPECT_FALSE(file.Open(("T\\" + std::string(300, 'x') + ".ini").c_str()));

    // The folder was found moments ago, so this also shows that Open looks it up again at each
    // call.
    setenv("HOME", "", 1);  // no documents folder: nothing is read or written
    EXPECT_FALSE(file.Open("T\\c.ini"));
    EXPECT_FALSE(file.IsOpen());
}

// The rows cover the version rules. No file gives one holding just the version. Versions 0 and 1,
// or none at all, are old: a FrameRate that is present becomes FIXED and SystemSpeed becomes
// -1.0000, over the user's 2.0 as well. Versions 2 and 7 leave the file alone, so a newer version
// is never lowered. In the last row there is no FrameRate, and only the version changes.
TEST_F(ConfigFileTest, MigrateByVersion) {
    struct Case {
        const char* before;  // null: no file
        const char* after;
    } cases[] = {
        {nullptr, "[SYSTEM]\r\nVersion=2\r\n"},
        {"[DISPLAY]\r\nFrameRate=SMOOTH\r\n[SYSTEM]\r\nVersion=1\r\n",
         "[DISPLAY]\r\nFrameRate=FIXED\r\n[SYSTEM]\r\nVersion=2\r\nSystemSpeed=-1.0000\r\n"},
        {"[DISPLAY]\r\nFrameRate=VARIABLE\r\n",
         "[DISPLAY]\r\nFrameRate=FIXED\r\n[SYSTEM]\r\nVersion=2\r\nSystemSpeed=-1.0000\r\n"},
        {"[SYSTEM]\r\nVersion=0\r\nSystemSpeed=2.0\r\n[DISPLAY]\r\nFrameRate=SMOOTH\r\n",
         "[SYSTEM]\r\nVersion=2\r\nSystemSpeed=-1.0000\r\n[DISPLAY]\r\nFrameRate=FIXED\r\n"},
        {"[DISPLAY]\r\nFrameRate=SMOOTH\r\n[SYSTEM]\r\nVersion=2\r\n",
         "[DISPLAY]\r\nFrameRate=SMOOTH\r\n[SYSTEM]\r\nVersion=2\r\n"},
        {"[DISPLAY]\r\nFrameRate=SMOOTH\r\n[SYSTEM]\r\nVersion=7\r\n",
         "[DISPLAY]\r\nFrameRate=SMOOTH\r\n[SYSTEM]\r\nVersion=7\r\n"},
        {"[SYSTEM]\r\nVersion=1\r\n", "[SYSTEM]\r\nVersion=2\r\n"},
    };
    for (const Case& c : cases) {
        // Each row starts without the folder, so the row with no file also needs Migrate to create
        // the folders.
        std::filesystem::remove_all(home_.Path() / "Documents");
        if (c.before != nullptr) home_.Write(Docs("T/c.ini"), c.before);
        ConfigFile file;
        ASSERT_TRUE(file.Open("T\\c.ini"));
        file.Migrate();
        EXPECT_EQ(ReadConfig(), c.after) << (c.before ? c.before : "(new)");
    }
}

TEST_F(ConfigFileTest, LoadTakesFileTextsAndSaveWritesInRegistrationOrder) {
    // "fullscreen" must be found for the key "FullScreen": names in the file match without regard
    // to case, unlike names in the store. "mystery" is never registered and has to survive the
    // save.
    home_.Write(Docs("T/c.ini"),
                "[SYSTEM]\r\nVersion=2\r\nmystery=kept\r\n[DISPLAY]\r\nfullscreen=on\r\n"
                "Resolution=" +
                    std::string(200, '9') + "\r\n");
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    store.AddKey("DISPLAY/FullScreen", "OFF");
    store.AddKey("DISPLAY/Resolution", "");
    store.AddKey("GAME/FPS", "OFF");
    store.AddKey("Lone", "v");
    ConfigFile file;
    ASSERT_TRUE(file.Open("T\\c.ini"));
    EXPECT_EQ(file.Load(store), 0);

    // Larger than the 200 characters in the file, so the cut to 126 seen below comes from Load and
    // not from this buffer.
    char buf[256];
    store.GetValue("DISPLAY/FullScreen", buf, sizeof buf);
    EXPECT_STREQ(buf, "on");  // the store takes any text; readers judge it
    store.GetValue("DISPLAY/Resolution", buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(126, '9'));  // values are read up to 126 characters
    store.GetValue("GAME/FPS", buf, sizeof buf);
    EXPECT_STREQ(buf, "OFF");  // missing in the file: the default stays

    store.SetValue("DISPLAY/Resolution", "1280x720");
    // The counter also holds earlier writes, so only the difference is checked: four keys, one
    // write.
    const uint64_t writes = Win::PrivateProfileWriteCount();
    EXPECT_EQ(file.Save(store), 0);
    EXPECT_EQ(Win::PrivateProfileWriteCount() - writes, 1u);  // one durable write, not one per key
    // Keys already in the file keep their place and spelling. Missing ones are appended in
    // registration order, and "Lone", having no '/', becomes key Lone in section [Lone].
    EXPECT_EQ(ReadConfig(),
              "[SYSTEM]\r\nVersion=2\r\nmystery=kept\r\n[DISPLAY]\r\nfullscreen=on\r\n"
              "Resolution=1280x720\r\n[GAME]\r\nFPS=OFF\r\n[Lone]\r\nLone=v\r\n");
}

TEST_F(ConfigFileTest, SaveCreatesTheFoldersEvenForAnEmptyStore) {
    ConfigFile file;
    ASSERT_TRUE(file.Open("T\\deep\\c.ini"));
    // Create is never called, so Save finds no keys: it still makes the folders and returns 0, but
    // leaves no file.
    ConfigStore closed;
    EXPECT_EQ(file.Save(closed), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / "Documents" / "T" / "deep"));
    EXPECT_FALSE(std::filesystem::exists(home_.Path() / "Documents" / "T" / "deep" / "c.ini"));
}

// Turns each 16-bit unit into two bytes, the high one first: U+00E9 becomes 00 E9. The result is
// full of zero bytes, so it must be handled with its length and not as a terminated text. The mark
// FE FF is left to the caller.
std::string Utf16Be(std::u16string_view text) {
    std::string out;
    for (char16_t u : text) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    }
    return out;
}

// The first row checks that the UTF-16 form and the accented comment survive, the second that lone
// carriage returns split lines. The expected text of the second row has \r\n throughout.
TEST_F(ConfigFileTest, HandEditedFilesInOtherFormsKeepTheUsersKeys) {
    // A UTF-16 file (as some editors save) and one with carriage returns only: a run reads the
    // user's values and its save keeps the file's form and the keys it does not know.
    struct Case {
        const char* form;
        std::string before;
        const char* frameRate;  // as loaded (an old version is migrated)
        std::string after;
    } cases[] = {
        {"UTF-16 with mark",
         "\xFE\xFF" + Utf16Be(u"[SYSTEM]\r\nVersion=2\r\n[DISPLAY]\r\nFrameRate=SMOOTH\r\n"
                              u"Resolution=1920x1080\r\n; \u00E9crit \u00E0 la main\r\n"
                              u"[USER]\r\nNote=mine\r\n"),
         "SMOOTH",
         "\xFE\xFF" + Utf16Be(u"[SYSTEM]\r\nVersion=2\r\n[DISPLAY]\r\nFrameRate=SMOOTH\r\n"
                              u"Resolution=1280x720\r\n; \u00E9crit \u00E0 la main\r\n"
                              u"[USER]\r\nNote=mine\r\n[GAME]\r\nFPS=OFF\r\n")},
        {"carriage returns only",
         "[SYSTEM]\rVersion=1\r[DISPLAY]\rFrameRate=SMOOTH\rResolution=1920x1080\r[USER]\r"
         "Note=mine\r",
         "FIXED",
         "[SYSTEM]\r\nVersion=2\r\nSystemSpeed=-1.0000\r\n[DISPLAY]\r\nFrameRate=FIXED\r\n"
         "Resolution=1280x720\r\n[USER]\r\nNote=mine\r\n[GAME]\r\nFPS=OFF\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        home_.Write(Docs("T/c.ini"), c.before);
        ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        store.AddKey("DISPLAY/FrameRate", "");
        store.AddKey("DISPLAY/Resolution", "");
        store.AddKey("GAME/FPS", "OFF");
        ConfigFile file;
        ASSERT_TRUE(file.Open("T\\c.ini"));
        // Has to run before Load. In the second row it turns SMOOTH into FIXED; loaded first, the
        // store would hold SMOOTH and Save would write that back.
        file.Migrate();
        file.Load(store);
        char buf[64];
        store.GetValue("DISPLAY/FrameRate", buf, sizeof buf);
        EXPECT_STREQ(buf, c.frameRate);
        store.GetValue("DISPLAY/Resolution", buf, sizeof buf);
        EXPECT_STREQ(buf, "1920x1080");
        store.SetValue("DISPLAY/Resolution", "1280x720");
        file.Save(store);
        EXPECT_EQ(ReadConfig(), c.after);
    }
}

// Opening a pipe for reading normally waits until a writer comes, so a plain open here could hold
// up the program's start for good.
TEST_F(ConfigFileTest, APipeInPlaceOfTheFileIsSkippedWithoutWaiting) {
    std::filesystem::create_directories(home_.Path() / "Documents" / "T");
    const std::filesystem::path fifo = home_.Path() / "Documents" / "T" / "c.ini";
    Testing::MakeFifo(fifo);
    std::vector<std::string> printed;
    Win::DebugOutputHook previous =
        Win::SetDebugOutputHook([&](const std::string& text) { printed.push_back(text); });
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    store.AddKey("DISPLAY/FrameRate", "VARIABLE");
    ConfigFile file;
    ASSERT_TRUE(file.Open("T\\c.ini"));
    EXPECT_TRUE(Testing::ReturnsWithoutWaitingOn(fifo, [&] {
        file.Migrate();
        file.Load(store);
        store.SetValue("DISPLAY/FrameRate", "FIXED");
        file.Save(store);
    }));
    // The hook refers to the local vector, so it is taken out before the checks below can end the
    // test.
    Win::SetDebugOutputHook(previous);
    char buf[16];
    // The failed save does not undo the value set in the store.
    store.GetValue("DISPLAY/FrameRate", buf, sizeof buf);
    EXPECT_STREQ(buf, "FIXED");
    // Still a pipe: Save has not put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // Migrate, Load and Save all meet the pipe, yet one message is printed.
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(printed[0].find("not a regular file"), std::string::npos);
}

// Settings that cannot be written are lost: the standard error says so once, with the file and
// the reason, however many saves follow.
TEST_F(ConfigFileTest, ASaveThatCannotBeWrittenIsSaidOnceWithTheFileAndWhy) {
    // In the first row the target itself is a folder. In the second, T is a plain file, so nothing
    // can be created below it and the reason is the system's own error text.
    const struct {
        const char* what;
        const char* blocker;  // made below the documents folder before the save
        bool folder;
        const char* why;
    } cases[] = {
        {"a folder in the file's place", "T/c.ini", true, "a folder is in its place"},
        {"a file in its folder's place", "T", false, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home_.Path() / "Documents");
        if (c.folder)
            std::filesystem::create_directories(home_.Path() / "Documents" / c.blocker);
        else
            home_.Write(Docs(c.blocker), "not a folder");
        ConfigStore store;
        ASSERT_EQ(store.Create(), 0);
        store.AddKey("DISPLAY/FrameRate", "VARIABLE");
        // Made anew for each row because the object remembers that it has reported a failure; a
        // shared one would stay silent in the second row.
        ConfigFile file;
        ASSERT_TRUE(file.Open("T\\c.ini"));
        ::testing::internal::CaptureStderr();
        file.Save(store);
        // Gives the second save something new to write, so its silence is not due to unchanged
        // values.
        store.SetValue("DISPLAY/FrameRate", "FIXED");
        file.Save(store);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The message names the file in the host's form, with '/' where Open was given
        // backslashes.
        const std::string path = (home_.Path() / "Documents" / "T" / "c.ini").string();
        EXPECT_EQ(said, "The settings could not be saved to " + path + ": " + c.why + ".\n");
    }
}

// The leftover bears the file's name plus ".partial-" and a suffix. Migrate must delete it without
// taking over its half-written text, and must spare pad.ini, which only shares the folder.
TEST_F(ConfigFileTest, StartRemovesWhatAnInterruptedSaveLeft) {
    home_.Write(Docs("T/c.ini"), "[SYSTEM]\r\nVersion=2\r\n[DISPLAY]\r\nFrameRate=SMOOTH\r\n");
    home_.Write(Docs("T/c.ini.partial-Ab12Cd"), "[SYSTEM]\r\nVersion=2\r\n[DISP");
    home_.Write(Docs("T/pad.ini"), "[PAD1]\r\n");
    ConfigFile file;
    ASSERT_TRUE(file.Open("T\\c.ini"));
    file.Migrate();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(home_.Path() / "Documents" / "T"))
        names.push_back(e.path().filename().string());
    // A directory is listed in no set order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.ini", "pad.ini"}));
    EXPECT_EQ(ReadConfig(), "[SYSTEM]\r\nVersion=2\r\n[DISPLAY]\r\nFrameRate=SMOOTH\r\n");
}

}  // namespace
}  // namespace Prelk::Afx

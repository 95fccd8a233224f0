#include "platform/config_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testsupport/temp_dir.h"

namespace Prelk::Afx {
namespace {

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

TEST(ConfigStoreTest, KeysValuesAndAllowedValues) {
    ConfigStore store;
    ASSERT_EQ(store.Create(), 0);
    EXPECT_TRUE(store.AddKey("DISPLAY/FullScreen", "OFF"));
    EXPECT_TRUE(store.AddKey("A", ""));
    EXPECT_TRUE(store.SetValue("DISPLAY/FullScreen", "ON"));
    EXPECT_TRUE(store.AddKey("DISPLAY/FullScreen", "OFF"));  // existing key keeps its value
    EXPECT_EQ(store.GetKeyCount(), 2u);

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
    EXPECT_FALSE(store.SetValue("B", "x"));
    EXPECT_FALSE(store.SetValue("A", nullptr));

    store.AddAllowedValue("DISPLAY/FullScreen", "OFF");
    store.AddAllowedValue("DISPLAY/FullScreen", "ON");
    store.AddAllowedValue("DISPLAY/FullScreen", "OFF");  // kept once
    store.AddAllowedValue("Missing", "X");
    EXPECT_EQ(store.GetAllowedValueCount(0), 2u);
    EXPECT_EQ(store.GetAllowedValueCount(1), 0u);
    EXPECT_EQ(store.GetAllowedValueCount(5), 0u);

    ConfigKeyEntry e;
    store.GetKeyEntry(0, e);
    EXPECT_STREQ(e.name, "DISPLAY/FullScreen");
    EXPECT_STREQ(e.value, "ON");
    store.GetAllowedValue(0, 1, e);
    EXPECT_STREQ(e.value, "ON");
    store.GetKeyEntry(9, e);
    EXPECT_STREQ(e.name, "");
    store.GetAllowedValue(0, 9, e);
    EXPECT_STREQ(e.value, "");

    store.Destroy();
    EXPECT_FALSE(store.IsOpen());
}

class ConfigFileTest : public ::testing::Test {
protected:
    std::string Docs(const std::string& rel) { return "Documents/" + rel; }
    std::string ReadConfig() { return home_.Read(Docs("T/c.ini")); }

    Testing::TempDir home_;
    Testing::ScopedHome scoped_{home_.Path()};
};

TEST_F(ConfigFileTest, OpenResolvesPaths) {
    ConfigFile file;
    EXPECT_FALSE(file.Open(nullptr));
    EXPECT_FALSE(file.Open("T\\config.txt"));
    EXPECT_EQ(file.GetPath(), "");
    ASSERT_TRUE(file.Open("T\\c.ini"));
    EXPECT_EQ(file.GetPath(), (home_.Path() / "Documents").string() + "\\T\\c.ini");
    ASSERT_TRUE(file.Open("C:\\x\\c.ini"));  // drive paths are taken as they are
    EXPECT_EQ(file.GetPath(), "C:\\x\\c.ini");
    std::string absolute = (home_.Path() / "abs.ini").string();
    ASSERT_TRUE(file.Open(absolute.c_str()));
    EXPECT_EQ(file.GetPath(), absolute);
    EXPECT_FALSE(file.Open(("T\\" + std::string(300, 'x') + ".ini").c_str()));

    setenv("HOME", "", 1);  // no documents folder: nothing is read or written
    EXPECT_FALSE(file.Open("T\\c.ini"));
    EXPECT_FALSE(file.IsOpen());
}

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
        std::filesystem::remove_all(home_.Path() / "Documents");
        if (c.before != nullptr) home_.Write(Docs("T/c.ini"), c.before);
        ConfigFile file;
        ASSERT_TRUE(file.Open("T\\c.ini"));
        file.Migrate();
        EXPECT_EQ(ReadConfig(), c.after) << (c.before ? c.before : "(new)");
    }
}

TEST_F(ConfigFileTest, LoadTakesFileTextsAndSaveWritesInRegistrationOrder) {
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

    char buf[256];
    store.GetValue("DISPLAY/FullScreen", buf, sizeof buf);
    EXPECT_STREQ(buf, "on");  // the store takes any text; readers judge it
    store.GetValue("DISPLAY/Resolution", buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(126, '9'));  // values are read up to 126 characters
    store.GetValue("GAME/FPS", buf, sizeof buf);
    EXPECT_STREQ(buf, "OFF");  // missing in the file: the default stays

    store.SetValue("DISPLAY/Resolution", "1280x720");
    EXPECT_EQ(file.Save(store), 0);
    EXPECT_EQ(ReadConfig(),
              "[SYSTEM]\r\nVersion=2\r\nmystery=kept\r\n[DISPLAY]\r\nfullscreen=on\r\n"
              "Resolution=1280x720\r\n[GAME]\r\nFPS=OFF\r\n[Lone]\r\nLone=v\r\n");
}

TEST_F(ConfigFileTest, SaveCreatesTheFoldersEvenForAnEmptyStore) {
    ConfigFile file;
    ASSERT_TRUE(file.Open("T\\deep\\c.ini"));
    ConfigStore closed;
    EXPECT_EQ(file.Save(closed), 0);
    EXPECT_TRUE(std::filesystem::is_directory(home_.Path() / "Documents" / "T" / "deep"));
    EXPECT_FALSE(std::filesystem::exists(home_.Path() / "Documents" / "T" / "deep" / "c.ini"));
}

}  // namespace
}  // namespace Prelk::Afx

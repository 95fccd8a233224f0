/*
 * Checks how the language is chosen, from the first source to the last: language.cfg in the
 * current folder, the Steam client, then English. The selection and the Steam test client are
 * state of the whole process and the file name is relative, so the fixture resets the first two
 * and moves into a temporary folder around each test. Most tests set up the sources, call
 * SelectLanguage() and read the index and the code together.
 */
#include "app/game_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "testsupport/fifo_guard.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

// Runs each case in an empty folder of its own, with a fresh Steam client.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        Steam::SteamTest::Reset();
        ResetLanguageForTest();
    }
    void TearDown() override {
        // Leaves the temporary folder while it still exists: dir_ is destroyed only after
        // TearDown.
        std::filesystem::current_path(saved_);
        Steam::SteamTest::Reset();
        ResetLanguageForTest();
    }
    void StartSteam(const std::string& language) {
        Steam::SteamTest::SetInitResult(true);
        // A failed ASSERT returns from this helper only, and the calling test goes on.
        ASSERT_TRUE(Steam::SteamAPI_Init());
        Steam::SteamTest::SetLanguage(language);
    }

    Testing::TempDir dir_;
    std::filesystem::path saved_;
};

TEST_F(LanguageTest, LanguageFileSelectsByItsFirstThreeBytes) {
    struct Case {
        const char* file;
        const char* steam;
        int32_t index;
        const char* code;
    };
    // The Steam language always differs from the one in the file, so the result tells which source
    // was used: GER can only come from the file, FRA only from Steam.
    const Case cases[] = {
        {"GER", "french", 4, "GER"},
        {"GERMAN\n", "french", 4, "GER"},  // only the first three bytes count
        {"ger", "french", 2, "FRA"},       // case-sensitive: falls back to Steam
        {"GE", "french", 2, "FRA"},        // short file
        {"XYZ", "french", 2, "FRA"},       // no such code
        {"ENG", "japanese", 1, "ENG"},
        {"BRA", "english", 17, "BRA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.Write("language.cfg", c.file);
        StartSteam(c.steam);
        SelectLanguage();
        EXPECT_EQ(GetLanguageIndex(), c.index);
        EXPECT_STREQ(GetLanguageCode(), c.code);
    }
}

TEST_F(LanguageTest, APipeOrFolderNamedLikeTheFileIsPassedOverWithoutWaiting) {
    const std::filesystem::path file = dir_.Path() / "language.cfg";
    Testing::MakeFifo(file);
    StartSteam("french");
    // Opening a pipe for reading normally blocks until a writer appears, which would hang the
    // start of the game. The selection therefore runs under a guard that notices the waiting.
    EXPECT_TRUE(Testing::ReturnsWithoutWaitingOn(file, [] { SelectLanguage(); }));
    EXPECT_STREQ(GetLanguageCode(), "FRA");

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    // A different language from the one above, so that an FRA left over from the first half cannot
    // pass for a new result.
    StartSteam("german");
    SelectLanguage();
    EXPECT_STREQ(GetLanguageCode(), "GER");
}

TEST_F(LanguageTest, SteamLanguageGivesTheIndexWithoutAFile) {
    struct Case {
        const char* steam;
        int32_t index;
        const char* code;
    };
    // "portuguese" is listed as English, while "bulgarian" in lower case and "klingon" are not in
    // the table at all; both ways lead to 1.
    const Case cases[] = {
        {"brazilian", 17, "BRA"}, {"schinese", 14, "CHI"}, {"tchinese", 14, "CHI"},
        {"japanese", 0, "JPN"},   {"czech", 15, "CZE"},    {"dutch", 9, "DUT"},
        {"portuguese", 1, "ENG"}, {"Bulgarian", 1, "ENG"}, {"bulgarian", 1, "ENG"},
        {"klingon", 1, "ENG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steam);
        StartSteam(c.steam);
        SelectLanguage();
        EXPECT_EQ(GetLanguageIndex(), c.index);
        EXPECT_STREQ(GetLanguageCode(), c.code);
    }
}

TEST_F(LanguageTest, WithoutFileOrSteamTheLanguageIsEnglish) {
    // The start value is Japanese, not English, so the change to 1 below proves that the fallback
    // was really chosen.
    EXPECT_EQ(GetLanguageIndex(), 0);
    EXPECT_STREQ(GetLanguageCode(), "JPN");
    SelectLanguage();
    EXPECT_EQ(GetLanguageIndex(), kLanguageEnglish);
    EXPECT_STREQ(GetLanguageCode(), "ENG");
}

TEST(LanguageTable, ReservedSlotsCarryEnglishAndNoCodeSelectsThem) {
    for (int32_t i : {10, 11, 12, 13, 16}) EXPECT_STREQ(LanguageCodeAt(i), "ENG");
    EXPECT_EQ(LanguageIndexFromCode("ENG", 3), 1);
    // The valid indices are 0 to 17; 18 and -1 are the nearest ones outside.
    EXPECT_EQ(LanguageCodeAt(18), nullptr);
    EXPECT_EQ(LanguageCodeAt(-1), nullptr);
}

}  // namespace
}  // namespace Prelk

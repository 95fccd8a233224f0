// The sound page (volumes into the mix, previews, refused levels) and the voice page (its
// parameter string in the roster's display order, the mode and per-fighter flags).
#include "scenes/menu/option_sound.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "scenes/menu/option_pages_test_support.h"
#include "sound/sound_manager.h"
#include "sound/sound_test_support.h"
#include "ui/gfx_ui_test_support.h"

namespace Prelk::GameEvents {
namespace {

// Drives the two pages without real movies: a scripted movie logs the calls made on it, and
// Dispatch plays the part of the movie's callbacks. The fixture owns the progress and option
// records that the pages read and write. Tests then compare the call log, the stored record, the
// category volumes or the recorded previews. The file-level pointers lead to the running test's
// fixture and are valid only between SetUp and TearDown.
Game::ProgressData* progress = nullptr;
// The preview sink is a plain function pointer, so its lambda cannot capture the fixture and
// reaches the list through this pointer.
std::vector<std::pair<int32_t, int32_t>>* previews = nullptr;

GFx::Value N(double v) {
    return GFx::Value::Number(v);
}

class OptionSoundTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        progress = &progress_;
        Game::SetRootProgressDataSource([] { return progress; });
        // Without created settings the pages find no sound or voice record and return early, and
        // Sound() and Voice() would dereference null.
        options_.CreateSettings();
        previews = &previews_;
        SetOptionPreviewSink([](int32_t cue, int32_t player) {
            previews->emplace_back(cue, player);
        });
    }
    void TearDown() override {
        // The default sink comes back before the pointer is cleared, so no preview can be written
        // through null.
        SetOptionPreviewSink(nullptr);
        previews = nullptr;
        Game::SetRootProgressDataSource(nullptr);
        progress = nullptr;
        UiTest::TearDown();
    }
    template <class Page>
    std::string Calls(Page& page) {
        GFx::Value out;
        // The script's Calls empties its log as it answers, so each use returns only what was
        // noted since the last one.
        page.GetMovie()->Invoke("Calls", {}, &out);
        return out.GetString();
    }
    template <class Page>
    void StartPage(Page& page) {
        // The same script serves as both page and title movie, but each is its own instance with
        // its own log.
        page.AdoptMovies(Movie(Testing::kOptionPageMovie), Movie(Testing::kOptionPageMovie));
        page.Start();
    }
    // These refer to the live record, so an expectation after Dispatch sees what the callback
    // stored.
    const Game::OptionSoundSetting& Sound() const { return *options_.GetSoundSetting(); }
    const Game::OptionVoiceSetting& Voice() const { return *options_.GetVoiceSetting(); }

    Game::ProgressData progress_;
    Game::OptionData options_;
    std::vector<std::pair<int32_t, int32_t>> previews_;
};

TEST_F(OptionSoundTest, StartTellsTheLockAndSendsTheLevelsPlusOne) {
    OptionUISound page(&options_);
    StartPage(page);
    // The first 0 is the reset flag, each 8 is a stored level of 7 plus one, and the last two
    // zeros are the switches.
    EXPECT_EQ(Calls(page), "SetLockInfo true;SetParameters 0,8,8,8,8,0,0;SetInitialIndex 0;");
    progress_.Unlock(kOptionSoundLockItem, -1);
    // A second page is started because the lock is told to the movie only at the start.
    OptionUISound unlocked(&options_);
    StartPage(unlocked);
    // A result of 0 from rfind with start position 0 means the text begins with the given prefix.
    EXPECT_EQ(Calls(unlocked).rfind("SetLockInfo false;", 0), 0u);
}

TEST_F(OptionSoundTest, LevelsReachTheMixAtOnce) {
    Prelk::Testing::ScopedSoundLayer sound;
    OptionUISound page(&options_);
    StartPage(page);
    // Effect and voice levels follow (level - 1) / 9, so 5 gives 4/9 and 2 gives 1/9. The BGM
    // level does not: 2 is expected as 0.2.
    const struct {
        double bgm, se, voice;
        float category0, category1, category2;
    } rows[] = {{1, 1, 1, 0.0f, 0.0f, 0.0f},
                {2, 10, 10, 0.2f, 1.0f, 1.0f},
                {10, 5, 2, 1.0f, 4.0f / 9.0f, 1.0f / 9.0f}};
    for (const auto& r : rows) {
        page.Dispatch("SOUND_SETTING", {N(r.bgm), N(r.se), N(r.voice), N(8), N(0), N(0)});
        EXPECT_NEAR(Game::Sound::GetCategoryVolume(0), r.category0, 1e-5f) << r.bgm;
        // One effect level drives three categories and one voice level drives two.
        for (int c : {1, 3, 4}) EXPECT_NEAR(Game::Sound::GetCategoryVolume(c), r.category1, 1e-5f);
        for (int c : {2, 5}) EXPECT_NEAR(Game::Sound::GetCategoryVolume(c), r.category2, 1e-5f);
    }
}

TEST_F(OptionSoundTest, PreviewsPlayOnlyForTheEffectAndVoiceLevels) {
    OptionUISound page(&options_);
    StartPage(page);
    // The eights repeat the levels already stored as 7, so only the BGM level changes.
    page.Dispatch("SOUND_SETTING", {N(1), N(8), N(8), N(8), N(0), N(0)});
    EXPECT_TRUE(previews_.empty()) << "the BGM level alone plays nothing";
    // Both levels change in one callback, so two previews are expected, the effect cue first.
    page.Dispatch("SOUND_SETTING", {N(1), N(1), N(2), N(8), N(0), N(0)});
    EXPECT_EQ(previews_, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}, {19, 1}}));
}

TEST_F(OptionSoundTest, ALevelOutsideItsRangeKeepsThatFieldOnly) {
    OptionUISound page(&options_);
    StartPage(page);
    // Three of the six values are refused, yet the answer stays the empty string and the other
    // three are stored.
    EXPECT_EQ(page.Dispatch("SOUND_SETTING", {N(11), N(3), N(0), N(1), N(1), N(2)}).GetString(),
              "");
    EXPECT_EQ(Sound().GetParam1(), 7) << "level 10";
    EXPECT_EQ(Sound().GetParam2(), 2);
    EXPECT_EQ(Sound().GetParam3(), 7) << "level -1";
    EXPECT_EQ(Sound().GetParam4(), 0);
    EXPECT_EQ(Sound().GetParam5(), 1);
    EXPECT_EQ(Sound().GetParam6(), 0) << "2 is no switch value";
    EXPECT_TRUE(Sound().IsValid());
}

TEST(OptionVoiceOrderTest, FightersNineteenToTwentySixAreListedInDisplayOrder) {
    const int32_t expected[] = {20, 21, 23, 24, 25, 26, 19, 22};
    // Checking both directions over all 44 positions also proves that no fighter is listed twice
    // or left out.
    for (int32_t p = 0; p < 44; ++p) {
        const int32_t fighter = p >= 19 && p <= 26 ? expected[p - 19] : p;
        EXPECT_EQ(OptionVoiceFighterAt(p), fighter) << p;
        EXPECT_EQ(OptionVoicePositionOf(fighter), p) << fighter;
    }
}

TEST_F(OptionSoundTest, TheVoiceStringStartsWithTheDefaultsAndListsEveryFighter) {
    // The page is never started: the string is built from the option record alone, without a
    // movie.
    OptionUIVoice page(&options_);
    std::string expected = "0,1,1";
    for (int i = 0; i < 44; ++i) expected += ",1";
    EXPECT_EQ(page.BuildParameters(0), expected);
    Game::OptionVoiceSetting v = Voice();
    // Setting a single fighter's flag also moves the mode to 2, which the third field shows below.
    v.SetFighterVoiceFlag(19, 0);
    options_.SetVoiceSetting(v);
    const std::string text = page.BuildParameters(1);
    EXPECT_EQ(text.substr(0, 2), "1,");
    // List position 25 (field 3 + 25) holds fighter 19.
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t next; (next = text.find(',', at)) != std::string::npos; at = next + 1)
        fields.push_back(text.substr(at, next - at));
    // The last field has no comma after it, so the loop leaves it for this line.
    fields.push_back(text.substr(at));
    // Three leading fields plus 44 flags make 47.
    ASSERT_EQ(fields.size(), 47u);
    EXPECT_EQ(fields[2], "2") << "the mode";
    for (size_t i = 3; i < fields.size(); ++i) EXPECT_EQ(fields[i], i == 3 + 25 ? "0" : "1") << i;
}

TEST_F(OptionSoundTest, VoiceCallbacksSetTheModeOrOneFighter) {
    OptionUIVoice page(&options_);
    StartPage(page);
    // Drops the calls noted during the start so that the next check sees only the callback's.
    Calls(page);
    EXPECT_EQ(page.Dispatch("VOICE_SETTING", {N(1), N(0)}).GetString(), "");
    EXPECT_EQ(Voice().GetParam2(), 0);
    for (int f = 0; f < 44; ++f) EXPECT_EQ(Voice().GetFlagByte(f), 0) << f;
    // Read as reset 0, first parameter 1, mode 0, then the first cleared flag.
    EXPECT_EQ(Calls(page).rfind("SetParameters 0,1,0,0", 0), 0u) << "sent again";
    // Index 2 is the first list position, fighter 0. Its own flag moves the mode from 0 to 2.
    page.Dispatch("VOICE_SETTING", {N(2), N(1)});
    EXPECT_EQ(Voice().GetFlagByte(0), 1);
    EXPECT_EQ(Voice().GetParam2(), 2);
    page.Dispatch("VOICE_SETTING", {N(21), N(1)});
    EXPECT_EQ(Voice().GetFlagByte(20), 1) << "list position 19 is fighter 20";
    EXPECT_EQ(Voice().GetFlagByte(19), 0);
    // Index 46 is one past the last fighter, the string "1" is not taken as a number, and 1e300
    // does not fit an int32_t.
    const struct {
        GFx::ValueArray args;
        const char* answer;
    } refused[] = {{{N(46), N(1)}, "ERROR"}, {{N(-1), N(1)}, "ERROR"},
                   {{GFx::Value("1"), N(1)}, "ERROR"}, {{}, "ERROR"},
                   {{N(1e300), N(1)}, "ERROR"}};
    Calls(page);
    for (const auto& r : refused) {
        EXPECT_EQ(page.Dispatch("VOICE_SETTING", r.args).GetString(), r.answer);
        EXPECT_EQ(Calls(page), "") << "nothing is sent again";
    }
    // A value outside its range is refused and the record stays whole.
    page.Dispatch("VOICE_SETTING", {N(1), N(3)});
    page.Dispatch("VOICE_SETTING", {N(5), N(2)});
    // The mode was already 2 from the single-fighter callbacks, so this shows that 3 did not
    // replace it.
    EXPECT_EQ(Voice().GetParam2(), 2);
    EXPECT_TRUE(Voice().IsValid());
}

TEST_F(OptionSoundTest, TheVoiceMovieAndBarFollowTheUnlock) {
    OptionUIVoice locked(&options_);
    locked.LoadResources();
    EXPECT_EQ(locked.GetMovieName(), "option_voice_locked.gfx");
    locked.UnloadResources();
    // The unlock comes between two pages because each one reads it while loading.
    progress_.Unlock(kOptionVoiceUnlockItem, -1);
    OptionUIVoice unlocked(&options_);
    unlocked.LoadResources();
    EXPECT_TRUE(unlocked.IsUnlocked());
    EXPECT_EQ(unlocked.GetMovieName(), "option_voice_unlocked.gfx");
    unlocked.UnloadResources();
}

}  // namespace
}  // namespace Prelk::GameEvents

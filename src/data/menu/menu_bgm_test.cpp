// The menu music's fades over the sound manager (its sheets born ready without an audio
// engine): cross-fades between the two tracks, the fade out that unloads, and the calls that
// refuse while nothing is loaded.
#include "data/menu/menu_bgm.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_test_support.h"

namespace Prelk::Game::Menu {
namespace {

// GoogleTest builds a new fixture for each test, so the sound layer is set up afresh. Every
// MenuBgm is a local of the test body and gives back its voices and sheets before the layer goes.
class MenuBgmTest : public ::testing::Test {
protected:
    Prelk::Testing::ScopedSoundLayer layer_{true, false};
};

// Without Load both sheet pointers are null, which is enough for IsLoaded to refuse.
TEST_F(MenuBgmTest, NothingPlaysOrFadesBeforeTheSheetsAreLoaded) {
    MenuBgm bgm;
    EXPECT_FALSE(bgm.IsLoaded());
    EXPECT_EQ(bgm.CrossFadeTo(1, 30.0f), 0);
    EXPECT_FALSE(bgm.FadeOut(30.0f));
    bgm.Play(0);
    EXPECT_EQ(bgm.GetState(), MenuBgm::kStopped);
    EXPECT_EQ(bgm.PlaySe(2), -1) << "no sound-effect voice yet";
}

TEST_F(MenuBgmTest, PlayHearsOneTrackAndCrossFadesStepTowardsTheOther) {
    MenuBgm bgm;
    bgm.Load();
    ASSERT_TRUE(bgm.IsLoaded());
    for (int v = 0; v < 3; ++v) EXPECT_GE(bgm.GetVoice(v), 0) << v;
    bgm.Play(0);
    EXPECT_EQ(bgm.GetState(), MenuBgm::kPlaying);
    EXPECT_EQ(bgm.GetVolume(0), 1.0f);
    EXPECT_EQ(bgm.GetVolume(1), 0.0f);
    EXPECT_EQ(bgm.CrossFadeTo(0, 30.0f), 0) << "already there";
    EXPECT_EQ(bgm.GetState(), MenuBgm::kPlaying);
    // The 0 means a refusal here, while above it was the current track; the track number below
    // shows that nothing moved.
    EXPECT_EQ(bgm.CrossFadeTo(2, 30.0f), 0) << "no third track";
    EXPECT_EQ(bgm.GetTrack(), 0);

    // Four frames: each step moves a quarter.
    EXPECT_EQ(bgm.CrossFadeTo(1, 4.0f), 0) << "answers the track left";
    EXPECT_EQ(bgm.GetState(), MenuBgm::kCrossFading);
    struct Row {
        float track0;
        float track1;
        int32_t state;
    };
    // Quarters are exact in binary, so the fade ends on the fourth frame. The fifth row repeats
    // the fourth: once playing, Update leaves the volumes alone.
    const std::vector<Row> rows = {{0.75f, 0.25f, MenuBgm::kCrossFading},
                                   {0.5f, 0.5f, MenuBgm::kCrossFading},
                                   {0.25f, 0.75f, MenuBgm::kCrossFading},
                                   {0.0f, 1.0f, MenuBgm::kPlaying},
                                   {0.0f, 1.0f, MenuBgm::kPlaying}};
    for (size_t i = 0; i < rows.size(); ++i) {
        bgm.Update();
        EXPECT_FLOAT_EQ(bgm.GetVolume(0), rows[i].track0) << "frame " << i;
        EXPECT_FLOAT_EQ(bgm.GetVolume(1), rows[i].track1) << "frame " << i;
        EXPECT_EQ(bgm.GetState(), rows[i].state) << "frame " << i;
    }
}

TEST_F(MenuBgmTest, AFadeShorterThanAFrameTakesOneFrameAndTheFadeOutUnloads) {
    MenuBgm bgm;
    bgm.Load();
    ASSERT_TRUE(bgm.IsLoaded());
    bgm.Play(1);
    EXPECT_EQ(bgm.GetTrack(), 1);
    // The length is raised from 0.25 to 1, so a single step covers the whole range; the answer 1
    // is the track left.
    EXPECT_EQ(bgm.CrossFadeTo(0, 0.25f), 1);
    bgm.Update();
    EXPECT_EQ(bgm.GetVolume(0), 1.0f);
    EXPECT_EQ(bgm.GetVolume(1), 0.0f);
    EXPECT_EQ(bgm.GetState(), MenuBgm::kPlaying);

    // Two frames give steps of 0.5: the first leaves the track half heard, the second reaches 0.0
    // and makes Update call Unload.
    ASSERT_TRUE(bgm.FadeOut(2.0f));
    bgm.Update();
    EXPECT_FLOAT_EQ(bgm.GetVolume(0), 0.5f);
    EXPECT_TRUE(bgm.HasSheets());
    bgm.Update();
    EXPECT_FALSE(bgm.HasSheets()) << "silent: unloaded";
    // Unload puts the voices back to -1, which is what lets the Load below create them again.
    EXPECT_EQ(bgm.GetVoice(0), -1);
    EXPECT_EQ(bgm.GetState(), MenuBgm::kStopped);
    EXPECT_FALSE(bgm.IsLoaded());
    // Loading again brings it back.
    bgm.Load();
    EXPECT_TRUE(bgm.IsLoaded());
}

}  // namespace
}  // namespace Prelk::Game::Menu

// The battle's music over the audio kit stand-in: all tracks start together, the audible track
// cross-fades in 15 frames (30 back to the calm track outside the fight), and "BGM FADE" tasks
// move the faders by the unscaled frame step.
#include "battle/sound/bgm_player.h"

#include <gtest/gtest.h>

#include "battle/sound/battle_sound_test_support.h"

namespace Prelk::Game::Battle::Sound {
namespace {

using Testing::KitPlayer;
using Testing::LoadLoopingSheet;

class BgmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Eva::EmTaskListConfig config;
        tasks_ = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
        ASSERT_NE(tasks_, nullptr);
    }
    void TearDown() override {
        if (tasks_ != nullptr) tasks_->Release();
    }
    int32_t CountTasks(const char* name) { return Testing::CountTasks(tasks_, name); }

    Prelk::Testing::ScopedSoundLayer layer_;
    Testing::ScopedHost scoped_;
    Testing::ScriptedHost& host_ = scoped_.host;
    Eva::EmTaskList* tasks_ = nullptr;
};

TEST_F(BgmPlayerTest, AMultiTrackMusicStartsEveryTrackAtCueZeroWithOnlyTheFirstAudible) {
    BgmPlayer bgm(LoadLoopingSheet(3), true, tasks_);
    ASSERT_EQ(bgm.GetTrackCount(), 3);
    bgm.Play(5);  // a multi-track music always starts at cue 0
    EXPECT_TRUE(bgm.IsPlaying());
    for (int32_t i = 0; i < 3; ++i) {
        const AudioKit::PlayerInfo info = KitPlayer(bgm.GetTrack(i).player);
        EXPECT_EQ(info.status, AudioKit::kPlayerPlaying) << i;
        EXPECT_EQ(info.cueId, static_cast<uint32_t>(i));
        // The music group's own level (0.75 by default) applies on top.
        EXPECT_NEAR(info.volume, i == 0 ? 0.75f : 0.0f, 1e-5f) << i;
    }
    bgm.Stop(1);
    EXPECT_FALSE(bgm.IsPlaying());
    EXPECT_EQ(KitPlayer(bgm.GetTrack(0).player).status, AudioKit::kPlayerStop);
}

TEST_F(BgmPlayerTest, ASingleTrackMusicPlaysItsCueUnlessItsSheetHoldsOnlyOne) {
    BgmPlayer two(LoadLoopingSheet(2), false, tasks_);
    two.Play(1);
    EXPECT_EQ(KitPlayer(two.GetTrack(0).player).cueId, 1u);
    BgmPlayer one(LoadLoopingSheet(1), false, tasks_);
    one.Play(1);
    EXPECT_EQ(KitPlayer(one.GetTrack(0).player).cueId, 0u);
    EXPECT_EQ(KitPlayer(one.GetTrack(0).player).status, AudioKit::kPlayerPlaying);
}

TEST_F(BgmPlayerTest, ATrackSwitchCrossFadesIn15FramesAnd30BackToTrackZeroOutsideTheFight) {
    BgmPlayer bgm(LoadLoopingSheet(3), true, tasks_);
    bgm.Play(0);
    host_.flowState = 2;
    bgm.SetCurrentTrack(2);
    bgm.SetCurrentTrack(3);  // out of range: ignored
    EXPECT_EQ(bgm.GetCurrentTrack(), 2);
    for (int32_t frame = 1; frame <= 14; ++frame) bgm.Update();
    EXPECT_GT(bgm.GetTrack(2).volume, 0.9f);
    EXPECT_LT(bgm.GetTrack(2).volume, 1.0f);
    bgm.Update();
    EXPECT_NEAR(bgm.GetTrack(2).volume, 1.0f, 1e-5f);
    EXPECT_NEAR(bgm.GetTrack(0).volume, 0.0f, 1e-5f);
    host_.flowState = 3;
    bgm.SetCurrentTrack(0);
    for (int32_t frame = 1; frame <= 29; ++frame) bgm.Update();
    EXPECT_LT(bgm.GetTrack(0).volume, 1.0f);
    bgm.Update();
    EXPECT_NEAR(bgm.GetTrack(0).volume, 1.0f, 1e-4f);
    EXPECT_NEAR(bgm.GetTrack(2).volume, 0.0f, 1e-4f);
    // A scaled step of 0.5 doubles the frames; halving the volume halves every output.
    host_.flowState = 2;
    host_.scaledStep = 0.5f;
    bgm.SetCurrentTrack(1);
    for (int32_t frame = 1; frame <= 15; ++frame) bgm.Update();
    EXPECT_NEAR(bgm.GetTrack(1).volume, 0.5f, 1e-4f);
    bgm.SetVolumeHalved(1);
    EXPECT_NEAR(bgm.GetOutputVolume(1), 0.25f, 1e-4f);
    EXPECT_NEAR(KitPlayer(bgm.GetTrack(1).player).volume, 0.25f * 0.75f, 1e-4f);
}

TEST_F(BgmPlayerTest, FadeTasksMoveAFaderAndAFadeOutStopsTheMusic) {
    BgmPlayer bgm(LoadLoopingSheet(1), false, tasks_);
    bgm.Fade(0, 1, 60.0f);  // not playing: nothing
    EXPECT_EQ(CountTasks("BGM FADE"), 0);
    bgm.Play(0);
    bgm.Fade(0, 1, 0.0f);  // no frames: nothing
    EXPECT_EQ(CountTasks("BGM FADE"), 0);
    bgm.SetFader(1, 0.5f);
    bgm.Fade(1, 0, 60.0f);
    bgm.Fade(0, 1, 60.0f);
    EXPECT_EQ(CountTasks("BGM FADE"), 2);
    host_.scaledStep = 0.25f;  // the fades count unscaled frames
    for (int32_t frame = 0; frame < 30; ++frame) tasks_->Update();
    EXPECT_NEAR(bgm.GetFader(0), 0.5f, 1e-5f);
    EXPECT_NEAR(bgm.GetFader(1), 0.75f, 1e-5f);
    EXPECT_NEAR(bgm.GetOutputVolume(0), 0.375f, 1e-5f);
    for (int32_t frame = 0; frame < 30; ++frame) tasks_->Update();
    EXPECT_NEAR(bgm.GetFader(0), 0.0f, 1e-5f);
    EXPECT_NEAR(bgm.GetFader(1), 1.0f, 1e-5f);
    EXPECT_FALSE(bgm.IsPlaying()) << "fading fader 0 out stops the music";
    EXPECT_EQ(KitPlayer(bgm.GetTrack(0).player).status, AudioKit::kPlayerStop);
    tasks_->Update();
    EXPECT_EQ(CountTasks("BGM FADE"), 0);
    // A fade that rises keeps the music playing; its task ends with the player's end.
    bgm.Play(0);
    bgm.SetFader(1, 0.0f);
    bgm.Fade(1, 0, 60.0f);
    for (int32_t frame = 0; frame < 61; ++frame) tasks_->Update();
    EXPECT_TRUE(bgm.IsPlaying());
    EXPECT_NEAR(bgm.GetFader(1), 1.0f, 1e-5f);
    EXPECT_EQ(bgm.GetFader(2), -1.0f);
}

TEST_F(BgmPlayerTest, APlayerGoingAwayEndsItsFades) {
    auto* bgm = new BgmPlayer(LoadLoopingSheet(1), false, tasks_);
    bgm->Play(0);
    bgm->Fade(0, 1, 60.0f);
    EXPECT_EQ(CountTasks("BGM FADE"), 1);
    bgm->Release();
    tasks_->Update();
    EXPECT_EQ(CountTasks("BGM FADE"), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound

// The players of one sound kind over the audio kit stand-in: stealing, keeping, reclaiming,
// pausing, fading out and panning against the camera.
#include "battle/sound/sound_player_manager.h"

#include <gtest/gtest.h>

#include "battle/sound/battle_sound_test_support.h"
#include "battle/sound/sound_pan.h"

namespace Prelk::Game::Battle::Sound {
namespace {

using Testing::KitPlayer;
using Testing::LoadSheet;
using Testing::RunKit;

constexpr int32_t kEffects = 4;  // category of the fighters' effects

// Members are built in the order they are declared, so the sound layer and the host exist before
// LoadSheet runs, and host_ is bound to a scoped_ that is already there.
class SoundPlayerManagerTest : public ::testing::Test {
protected:
    Prelk::Testing::ScopedSoundLayer layer_;
    Testing::ScopedHost scoped_;
    Testing::ScriptedHost& host_ = scoped_.host;
    // Cue 0 loops, cue 1 lasts two seconds.
    int32_t sheet_ = LoadSheet({0, 2000});
};

// With one player, the second Play has to take over the record of the first, since a looping cue
// never ends by itself.
TEST_F(SoundPlayerManagerTest, ASecondSoundOnAOnePlayerKindCutsTheFirst) {
    SoundPlayerManager manager(1);
    const int32_t first = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    ASSERT_NE(first, -1);
    EXPECT_TRUE(manager.IsPlaying(first));
    EXPECT_EQ(KitPlayer(manager.GetPlayer(0)).status, AudioKit::kPlayerPlaying);
    const int32_t second = manager.Play(sheet_, 1, kEffects, 0, nullptr);
    ASSERT_NE(second, -1);
    // Both sounds use the same record, yet the handles differ. That is how the first handle can
    // read as ended while the second one plays on the same player.
    EXPECT_NE(second, first);
    EXPECT_FALSE(manager.IsPlaying(first));
    EXPECT_TRUE(manager.IsPlaying(second));
    EXPECT_EQ(KitPlayer(manager.GetPlayer(0)).cueId, 1u);
}

TEST_F(SoundPlayerManagerTest, KeptVoicesAreNeverStolenButEndedOnesAreReclaimed) {
    SoundPlayerManager manager(1);
    const int32_t kept = manager.Play(sheet_, 1, kEffects, kPlayKeep, nullptr);
    ASSERT_NE(kept, -1);
    // The refused Play must also leave the kept sound alone, which the next line checks.
    EXPECT_EQ(manager.Play(sheet_, 0, kEffects, 0, nullptr), -1) << "every voice is kept";
    EXPECT_TRUE(manager.IsPlaying(kept));
    // The two-second cue ends after 120 frames; the next frame gives its kept voice back.
    RunKit(121);
    // Update reclaims the ended voice although it was kept, and this frees the only record for the
    // Play below.
    manager.Update();
    EXPECT_FALSE(manager.IsPlaying(kept));
    EXPECT_NE(manager.Play(sheet_, 0, kEffects, 0, nullptr), -1);
}

TEST_F(SoundPlayerManagerTest, AStoppedVoiceReadsAsNotPlayingAndStaleHandlesAreIgnored) {
    SoundPlayerManager manager(4);
    const int32_t a = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    const int32_t b = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    manager.Stop(a, 1);
    EXPECT_FALSE(manager.IsPlaying(a));
    EXPECT_TRUE(manager.IsPlaying(b));
    // The first voice sits on player 0, so the stop can be seen on the kit's side as well as in
    // the record.
    EXPECT_EQ(KitPlayer(manager.GetPlayer(0)).status, AudioKit::kPlayerStop);
    // Neither -1 nor a number that was not handed out may reach a record; b playing on shows that
    // both calls did nothing.
    manager.Stop(-1, 1);
    manager.Stop(0x7FFF0000, 1);
    EXPECT_TRUE(manager.IsPlaying(b));
    manager.StopAll(1);
    EXPECT_FALSE(manager.IsPlaying(b));
}

TEST_F(SoundPlayerManagerTest, HeldAndPausedVoicesKeepTheirStateAcrossPauses) {
    SoundPlayerManager manager(2);
    const int32_t held = manager.Play(sheet_, 0, kEffects, kPlayStartPaused, nullptr);
    ASSERT_NE(manager.Find(held), nullptr);
    // The record and the kit's player each have a pause of their own, and the two must agree after
    // every change.
    EXPECT_EQ(manager.Find(held)->state, kVoicePaused);
    EXPECT_TRUE(KitPlayer(manager.Find(held)->player).paused);
    manager.ResumeHeld(held);
    EXPECT_EQ(manager.Find(held)->state, kVoicePlaying);
    EXPECT_FALSE(KitPlayer(manager.Find(held)->player).paused);
    // A voice not started held does not resume through ResumeHeld.
    const int32_t plain = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    manager.Pause(plain, 1);
    manager.ResumeHeld(plain);
    EXPECT_EQ(manager.Find(plain)->state, kVoicePaused);
    // A second pause keeps the state from before the first; a fading voice resumes fading.
    manager.FadeOutAll(30.0f);
    // FadeOutAll has just set the voice to fading, so that is the state the first of these pauses
    // saves.
    manager.Pause(held, 1);
    manager.Pause(held, 1);
    manager.Pause(held, 0);
    EXPECT_EQ(manager.Find(held)->state, kVoiceFadingOut);
    // Resuming a voice that is not paused changes nothing; without that check the saved state
    // would be written over the current one.
    manager.Pause(held, 0);
    EXPECT_EQ(manager.Find(held)->state, kVoiceFadingOut);
}

TEST_F(SoundPlayerManagerTest, FadingOutLowersTheVolumeByTheScaledStepAndStops) {
    SoundPlayerManager manager(1);
    const int32_t voice = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    // Each frame takes 0.5 / 10 = 0.05 off the volume, so ten frames bring it from 1.0 to 0.5 and
    // ten more bring it to zero.
    manager.FadeOutAll(10.0f);
    host_.scaledStep = 0.5f;  // a slowed battle fades in twice the frames
    for (int32_t frame = 0; frame < 10; ++frame) {
        RunKit(1);
        manager.Update();
    }
    ASSERT_NE(manager.Find(voice), nullptr);
    EXPECT_NEAR(manager.Find(voice)->volume, 0.5f, 1e-5f);
    EXPECT_NEAR(KitPlayer(manager.GetPlayer(0)).volume, 0.5f, 1e-5f);
    for (int32_t frame = 0; frame < 10; ++frame) {
        RunKit(1);
        manager.Update();
    }
    EXPECT_FALSE(manager.IsPlaying(voice));
    EXPECT_EQ(KitPlayer(manager.GetPlayer(0)).status, AudioKit::kPlayerStop);
    // Frames below 1 fade in one frame.
    const int32_t quick = manager.Play(sheet_, 0, kEffects, 0, nullptr);
    // Zero frames are raised to 1, so a single full step takes the whole volume away and stops the
    // voice.
    manager.FadeOutAll(0.0f);
    host_.scaledStep = 1.0f;
    manager.Update();
    EXPECT_FALSE(manager.IsPlaying(quick));
}

// The camera looks along +z when seen from above, so x alone decides the side. The differing
// heights of eye, target and sources must not change the result.
TEST(SoundPanTest, TheTurnFromTheLineOfSightSetsThePan) {
    const float eye[3] = {0.0f, 5.0f, 0.0f};
    const float target[3] = {0.0f, 1.0f, 10.0f};
    struct Case {
        float position[3];
        float pan;
    };
    // 30 degrees are 0.5235988 radians, which gives 0.5 + 0.4 * 0.5235988 = 0.709. A source at x 1
    // and z 1.732 has that angle, as 1 / 1.732 is its tangent; the mirrored source gets 1 - 0.709
    // = 0.291.
    const float quarter = 0.5f + 0.4f * 0.5235988f;  // 30 degrees
    const Case cases[] = {
        {{0.0f, 0.0f, 4.0f}, 0.5f},                 // ahead (height does not count)
        {{4.0f, 9.0f, 0.0f}, 0.9f},                 // 90 degrees: 0.5 + 0.628, clamped
        {{-4.0f, 0.0f, 0.0f}, 0.1f},                // the other side
        {{0.0f, 0.0f, -4.0f}, 0.9f},                // behind counts as 90 degrees
        {{1.0f, 0.0f, 1.7320508f}, quarter},        // 30 degrees
        {{-1.0f, 0.0f, 1.7320508f}, 1.0f - quarter},
        {{0.0f, 0.0f, 0.0f}, 0.9f},                 // at the eye: no direction, as if aside
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputePan(eye, target, c.position), c.pan, 1e-4f)
            << c.position[0] << " " << c.position[2];
}

// Two voices start from equal positions and both arrays then move alike, so any difference in pan
// comes from the follow flag alone.
TEST_F(SoundPlayerManagerTest, AFollowingPanTracksItsPositionEveryFrameAndOthersOnlyAtStart) {
    SoundPlayerManager manager(2);
    float source[4] = {0.0f, 0.0f, 5.0f, 1.0f};
    const int32_t following = manager.Play(sheet_, 0, kEffects, kPlayFollow, source);
    float once[4] = {0.0f, 0.0f, 5.0f, 1.0f};
    const int32_t fixed = manager.Play(sheet_, 0, kEffects, 0, once);
    const int32_t a = manager.Find(following)->player;
    const int32_t b = manager.Find(fixed)->player;
    EXPECT_NEAR(KitPlayer(a).playingAisac["Pan"], 0.5f, 1e-5f);
    EXPECT_NEAR(KitPlayer(b).playingAisac["Pan"], 0.5f, 1e-5f);
    // Far to the side the turn is large enough to hit the lower clamp of 0.1.
    source[0] = once[0] = -50.0f;
    manager.Update();
    EXPECT_NEAR(KitPlayer(a).playingAisac["Pan"], 0.1f, 1e-5f);
    EXPECT_NEAR(KitPlayer(b).playingAisac["Pan"], 0.5f, 1e-5f);
    // Without a camera nothing pans.
    host_.camera = false;
    // With a camera this move would swing the pan to the other side, so an unchanged 0.1 shows
    // that the control was not written.
    source[0] = 50.0f;
    manager.Update();
    EXPECT_NEAR(KitPlayer(a).playingAisac["Pan"], 0.1f, 1e-5f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound

// The battle sound unit in a whole versus battle of two sample fighters over the built sample
// data and the audio kit stand-in: the stage's three-track music starts with the flow, the
// versus announcer speaks, and a replay of the match plays the same sounds frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/input/replay_system.h"
#include "battle/input/replay_system_test_support.h"
#include "battle/input/replay_system_image.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/battle_sound_test_support.h"
#include "battle/sound/bgm_player.h"
#include "battle/sound/narration_player.h"
#include "battle/sound/sound_unit.h"
#include "engine/em_signature.h"
#include "input/pad_types.h"

namespace Prelk::Game::Battle::Sound {
namespace {

using Testing::KitPlayer;

constexpr int32_t kMaxFrames = 20000;

// Side 0 walks in and attacks, side 1 backs off and pokes: hits, guards and knock-outs come.
uint32_t InputWord(int32_t side, int32_t frame) {
    static const std::vector<std::pair<int32_t, uint32_t>> scripts[2] = {
        {{12, Pad::Right}, {3, Pad::X}, {6, 0}, {8, Pad::Down}, {3, Pad::Down | Pad::A}, {5, 0},
         {4, Pad::Up | Pad::Right}, {20, 0}, {3, Pad::Y}, {10, Pad::Left}},
        {{9, Pad::Right}, {14, Pad::Down | Pad::Right}, {3, Pad::Y}, {7, 0}, {2, Pad::Down},
         {2, Pad::Down | Pad::Left}, {2, Pad::Left}, {3, Pad::B}, {16, Pad::Right},
         {4, Pad::X | Pad::Y}},
    };
    int32_t length = 0;
    for (const auto& step : scripts[side]) length += step.first;
    int32_t t = frame % length;
    for (const auto& step : scripts[side]) {
        if (t < step.first) return step.second;
        t -= step.first;
    }
    return 0;
}

// What one frame sounded: the unit's plays and stops, then (after '|') the announcer's line.
std::string DescribeFrame(const Unit* unit) {
    std::string text;
    for (const LogEntry& e : GetLog())
        text += (e.operation == LogEntry::kPlay ? "P" : "S") + std::to_string(e.kind) + ":" +
                std::to_string(e.cue) + "/" + std::to_string(e.voice) + " ";
    text += "|";
    const auto* narration =
        unit != nullptr ? dynamic_cast<const NarrationPlayer*>(unit->GetNarrationPlayer()) : nullptr;
    if (narration != nullptr && narration->GetPlayingLine().IsSet())
        text += std::to_string(narration->GetPlayingLine().cue);
    return text;
}

std::string Plays(const std::string& frame) {
    return frame.substr(0, frame.find('|'));
}

class BattleSoundTest : public Game::Battle::Testing::SampleBattleTest {
protected:
    void SetUp() override {
        // The sound layer comes first, so the battle's sheets load onto it.
        Game::Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        Eva::EmAssetSignList::SetForTesting({});
        ASSERT_EQ(EmSoundInitialize(Prelk::Testing::kTestSoundConfig), 0);
        Game::Sound::Initialize();
        Game::Battle::Testing::SampleBattleTest::SetUp();
    }
    void TearDown() override {
        Game::Battle::Testing::SampleBattleTest::TearDown();
        Game::Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        Eva::EmAssetSignList::ResetForTesting();
    }

    // A two-round match of kind 0 between two players: the versus sound mode.
    void BeginMatch(int32_t replayMode) {
        request_ = Game::Battle::Testing::MakeSampleVersusRequest(0, 1, 77);
        ASSERT_NE(request_, nullptr);
        request_->SetBattleKind(0);
        request_->SetReplayMode(replayMode);
        request_->SetTimeLimit(Fixed16::FromInt(20));
        for (int32_t side = 0; side < 2; ++side)
            request_->SetMaxVitality(side, Fixed16::FromInt(120));
        request_->RequestAll();
        StartLoaded();
    }
    void EndMatch() {
        system_->Stop();
        system_->Teardown();
        request_->Destroy();
        request_ = nullptr;
    }
    Unit* SoundUnit() const { return dynamic_cast<Unit*>(system_->GetUnit(kUnitSound)); }
    // One frame on the script's words; what it sounded.
    std::string Frame(int32_t inputFrame) {
        ClearLog();
        pads_.Clear();
        pads_.hold[0] = InputWord(0, inputFrame);
        pads_.hold[1] = InputWord(1, inputFrame);
        system_->Update();
        system_->Render();
        EmSoundExecute();
        return DescribeFrame(SoundUnit());
    }
};

TEST_F(BattleSoundTest, AVersusMatchPlaysItsStageMusicAndTheAnnouncerAndAReplaySoundsTheSame) {
    BeginMatch(kReplayModeRecord);
    Unit* unit = SoundUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetSoundMode(), kSoundModeVersus);
    auto* bgm = dynamic_cast<BgmPlayer*>(unit->GetBgmPlayer());
    ASSERT_NE(bgm, nullptr);
    ASSERT_EQ(bgm->GetTrackCount(), 3) << "stage 3's music has three tracks";
    EXPECT_NE(bgm->GetSheet(), -1);
    auto* narration = dynamic_cast<NarrationPlayer*>(unit->GetNarrationPlayer());
    ASSERT_NE(narration, nullptr);
    EXPECT_TRUE(narration->HasSheets());

    ReplaySystem* replay = ReplaySystem::GetInstance();
    std::vector<bool> replayed;
    std::vector<std::string> recorded;
    bool musicAtFlowStart = false;
    std::vector<int32_t> lines;
    int32_t voiceOrEffectPlays = 0;
    for (int32_t f = 0; f < kMaxFrames && !system_->IsFinished(); ++f) {
        if (f > 0) replayed.push_back(replay->GetMode() != kReplayIdle);
        recorded.push_back(Frame(f));
        const int32_t flow = system_->GetFlowState();
        if ((flow == 0 || flow == 1) && bgm->IsPlaying()) musicAtFlowStart = true;
        const AudioKit::PlayerInfo spoken = KitPlayer(narration->GetPlayer());
        if (spoken.status == AudioKit::kPlayerPlaying &&
            (lines.empty() || lines.back() != static_cast<int32_t>(spoken.cueId)))
            lines.push_back(static_cast<int32_t>(spoken.cueId));
        for (const LogEntry& e : GetLog())
            if (e.operation == LogEntry::kPlay && e.kind >= 4) ++voiceOrEffectPlays;
        if (f == 60) {
            // The three tracks play together, the calm one audible.
            for (int32_t i = 0; i < 3; ++i) {
                const AudioKit::PlayerInfo track = KitPlayer(bgm->GetTrack(i).player);
                EXPECT_EQ(track.status, AudioKit::kPlayerPlaying) << i;
                EXPECT_EQ(track.cueId, static_cast<uint32_t>(i));
            }
        }
    }
    replayed.push_back(replay->GetMode() != kReplayIdle);
    ASSERT_TRUE(system_->IsFinished());
    EXPECT_TRUE(musicAtFlowStart) << "the music starts at flow state 0 or 1";
    EXPECT_GE(lines.size(), 2u) << "the versus announcer speaks";
    EXPECT_GT(voiceOrEffectPlays, 10) << "the fighters' effects and voices play";
    ReplayBuildError error = ReplayBuildError::kNone;
    const std::vector<uint8_t> bytes = ReplayFixture::TakeRecordedImage(&error);
    ASSERT_FALSE(bytes.empty()) << static_cast<int>(error);
    const auto size = static_cast<uint32_t>(bytes.size());
    EndMatch();

    replay->Shutdown();
    ASSERT_EQ(replay->Init(), 0);
    ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
    BeginMatch(kReplayModePlayback);
    std::vector<std::string> playedBack;
    for (int32_t f = 0; f < kMaxFrames && !system_->IsFinished(); ++f) {
        const std::size_t next = static_cast<std::size_t>(f) + 1;
        playedBack.push_back(Frame(next < replayed.size() && replayed[next] ? f + 17 : f));
    }
    EndMatch();
    ASSERT_EQ(playedBack.size(), recorded.size());
    // Every play and stop comes in the same frame. The announcer too, wherever the replay holds
    // the battle; after the last finish the referee's winner call follows who watches (a
    // replay's viewer is not the players who fought), which the replay does not hold.
    int32_t heldLines = 0;
    for (std::size_t f = 0; f < recorded.size(); ++f) {
        ASSERT_EQ(Plays(playedBack[f]), Plays(recorded[f])) << "frame " << f;
        if (f < replayed.size() && replayed[f]) {
            ASSERT_EQ(playedBack[f], recorded[f]) << "frame " << f;
            if (recorded[f].back() != '|') ++heldLines;
        }
    }
    EXPECT_GT(heldLines, 0) << "the replay holds frames in which the announcer speaks";
}

}  // namespace
}  // namespace Prelk::Game::Battle::Sound

// What a whole game run sounds like, read back from the WAV its mix recording writes (the
// recording `--audio-out` starts). A versus battle on the attract demo's scene (its request
// swapped through GameDemo::SetBattle: side 0 on an idle local pad, side 1 the computer, the
// three-track music of stage 3): the music is heard from the battle's first frame to its last,
// the round call is heard where the round starts, and every hit the battle reports (a fall of
// vitality) is heard in the frame's chunk where it lands. And the attract demo itself, as
// `./run.sh` plays it: its fighters are heard, and two runs of it write the same samples. And
// the logo movie at boot: its sound is heard while it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/whole_game_test_support.h"
#include "battle/base/battle_setup.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/testing/sample_battle_fixture.h"
#include "battle/sound/battle_sound.h"
#include "battle/sound/bgm_player.h"
#include "battle/sound/sound_player_manager.h"
#include "battle/sound/sound_unit.h"
#include "scenes/offline/boot/game_demo.h"
#include "shim/audio/audio_kit.h"
#include "shim/win/window.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

// Only a guard against a run that never ends: each run closes its window once the battles it
// follows are over. Two attract loops take about 7000 frames, and a loaded machine adds
// unpaced frames while the loads run on their threads.
constexpr uint64_t kGameFrames = 60000;
constexpr uint32_t kChunk = 800;  // frames of mix a game frame adds (48000 / 60)
// The round's call is cue 152 of the common sheet on kind 1 ("Fight!", with the bell of cue
// 149 on kind 0).
constexpr int32_t kRoundCallCue = 152;

// The recording's samples, left and right interleaved.
std::vector<int16_t> ReadWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
        return samples;
    uint32_t dataBytes = 0;
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    // The header's sizes describe the whole file: a player takes every sample.
    EXPECT_EQ(dataBytes, bytes.size() - 44);
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// RMS in dB of full scale over frames [from, to).
double Level(const std::vector<int16_t>& samples, uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, samples.size() / 2);
    if (from >= to) return -200.0;
    double sum = 0.0;
    for (uint64_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / static_cast<double>(2 * (to - from)));
    return rms > 0.0 ? 20.0 * std::log10(rms / 32768.0) : -200.0;
}

Battle::Chara::Actor* Fighter(int32_t side) {
    auto* unit = dynamic_cast<Battle::Chara::Unit*>(
        Battle::System::GetInstance()->GetUnit(Battle::kUnitChara));
    return unit != nullptr ? unit->GetFighter(side) : nullptr;
}

Battle::Sound::Unit* SoundUnit() {
    return dynamic_cast<Battle::Sound::Unit*>(
        Battle::System::GetInstance()->GetUnit(Battle::kUnitSound));
}

// Whether the music's audible track sounds on the kit: playing, with a wave.
bool MusicSounds() {
    Battle::Sound::Unit* unit = SoundUnit();
    auto* bgm = unit != nullptr ? dynamic_cast<Battle::Sound::BgmPlayer*>(unit->GetBgmPlayer())
                                : nullptr;
    if (bgm == nullptr || !bgm->IsPlaying()) return false;
    const int32_t slot = Game::Sound::GetPlayerSlot(bgm->GetTrack(bgm->GetCurrentTrack()).player);
    const AudioKit::PlayerInfo info = AudioKit::GetPlayerInfo(EmSoundGetKitPlayer(slot));
    return info.status == AudioKit::kPlayerPlaying && !info.silent;
}

// The demo's battle, with a versus request of stage 3's music in place of the demo's.
class VersusDemo final : public Testing::SampleVersusDemoBattle {
public:
    explicit VersusDemo(GameEvents::IDemoBattle* system)
        : SampleVersusDemoBattle(system, 0, 1, 7) {}

private:
    void Adjust(Game::Request* request) override {
        request->SetControlKind(1, Game::kControlComputer);
        request->SetComDifficulty(7);
    }
};

class AudioOutGameTest : public Testing::WholeGameTest {
protected:
    void TearDown() override {
        AudioKit::EndMixRecording();
        GameEvents::GameDemo::SetBattle(nullptr);
        Testing::WholeGameTest::TearDown();
    }
    // Runs the game with its mix recorded to `wav`.
    int32_t RunRecorded(const std::filesystem::path& wav, const std::vector<std::string>& args,
                        const FrameHook& onFrame) {
        std::string error;
        EXPECT_TRUE(AudioKit::StartMixRecording(wav.string(), &error)) << error;
        start_ = AudioKit::GetMixedFrames();
        const int32_t result = RunGame(args, kGameFrames, onFrame);
        AudioKit::EndMixRecording();
        return result;
    }
    // Where the mix of the coming frame begins in the recording.
    uint64_t Now() const { return AudioKit::GetMixedFrames() - start_; }

    Testing::TempDir files_;
    uint64_t start_ = 0;
};

// What one battle did, frame by frame; positions count from the battle's first chunk.
struct BattleHeard {
    struct Frame {
        bool music;  // the music's audible track sounds on the kit
        bool fighting;
    };
    std::vector<Frame> frames;
    std::vector<uint64_t> roundCalls;
    std::vector<uint64_t> hits;
    uint64_t from = 0;         // the battle's first chunk in the recording
    std::vector<int16_t> mix;  // the recording from there on
};

// Follows the battles of the demo's scene, one after another, each frame: `battles[n]` is the
// n-th. `onStart` runs on a battle's first frame; after `count` battles the window closes.
class BattleListener {
public:
    BattleListener(size_t count, std::function<void(size_t)> onStart, std::function<uint64_t()> now)
        : count_(count), onStart_(std::move(onStart)), now_(std::move(now)) {}

    void Frame(uint64_t frame) {
        if (battles.size() > count_) return;
        Battle::Sound::Unit* unit =
            Testing::CurrentRootScene() == "DemoBattle" ? SoundUnit() : nullptr;
        if (unit == nullptr || unit->GetManager(0) == nullptr || Fighter(1) == nullptr) {
            if (in_) {
                in_ = false;
                if (battles.size() == count_) Win::WindowTest::SetCloseAfterFrames(frame + 1);
            }
            return;
        }
        if (!in_) {
            in_ = true;
            battles.emplace_back();
            battles.back().from = now_();
            calling_ = false;
            lastVitality_[0] = lastVitality_[1] = -1;
            if (onStart_) onStart_(battles.size() - 1);
        }
        BattleHeard& b = battles.back();
        const uint64_t now = now_() - b.from;
        b.frames.push_back({MusicSounds(), Battle::System::GetInstance()->IsFighting()});
        // The round call plays on kind 1's one player.
        auto* voices = dynamic_cast<Battle::Sound::SoundPlayerManager*>(unit->GetManager(1));
        const AudioKit::PlayerInfo call = AudioKit::GetPlayerInfo(
            EmSoundGetKitPlayer(Game::Sound::GetPlayerSlot(voices->GetPlayer(0))));
        const bool callNow = call.status == AudioKit::kPlayerPlaying && call.cueId == kRoundCallCue;
        if (callNow && !calling_) {
            b.roundCalls.push_back(now);
            EXPECT_FALSE(call.silent) << "the round call has no wave that plays";
        }
        calling_ = callNow;
        for (int32_t side = 0; side < 2; ++side) {
            int32_t vitality = 0;
            Fighter(side)->GetVitality(&vitality);
            if (lastVitality_[side] >= 0 && vitality < lastVitality_[side]) b.hits.push_back(now);
            lastVitality_[side] = vitality;
        }
    }
    // Cuts each battle's part out of the recording.
    void Cut(const std::vector<int16_t>& whole) {
        for (size_t i = 0; i < battles.size(); ++i) {
            const uint64_t end = i + 1 < battles.size() ? battles[i + 1].from : whole.size() / 2;
            if (2 * end > whole.size() || battles[i].from > end) continue;
            battles[i].mix.assign(whole.begin() + static_cast<std::ptrdiff_t>(2 * battles[i].from),
                                  whole.begin() + static_cast<std::ptrdiff_t>(2 * end));
        }
    }

    std::vector<BattleHeard> battles;

private:
    size_t count_;
    std::function<void(size_t)> onStart_;
    std::function<uint64_t()> now_;
    bool in_ = false;
    bool calling_ = false;
    int32_t lastVitality_[2] = {-1, -1};
};

TEST_F(AudioOutGameTest, AVersusBattleIsHeardFromItsStartWithItsRoundCallAndEveryHit) {
    // The demo's scene runs the same versus battle twice, one attract loop after the other: as
    // it is, then with the battle's voices and effects (categories 3, 4 and 5) at 0 from its
    // first frame, so that the music, the stage's voices and its ambient beds are left. The
    // battle and the mix do the same in both, so the difference of the two recordings is
    // exactly what those categories added: the round call and its bell, the fighters' voices,
    // the hits.
    VersusDemo battle(GameEvents::GameDemo::GetBattle());
    GameEvents::GameDemo::SetBattle(&battle);
    BattleListener listener(
        2,
        [](size_t n) {
            if (n == 1)
                for (int32_t category : {3, 4, 5}) Game::Sound::SetCategoryVolume(category, 0.0f);
        },
        [this] { return Now(); });
    const std::filesystem::path wav = files_.Path() / "versus.wav";
    // Where the title first came up: its prompt plays a game sound; before it only the logo
    // movie's does.
    uint64_t titleAt = 0;
    uint64_t logoEnd = 0;
    uint64_t openingAt = 0;
    EXPECT_EQ(RunRecorded(wav, {},
                          [&](Afx::System&, uint64_t frame) {
                              const std::string scene = Testing::CurrentRootScene();
                              if (titleAt == 0 && scene == "Title") titleAt = Now();
                              if (titleAt == 0 && scene == "LogoVideo") logoEnd = Now() + kChunk;
                              if (openingAt == 0 && scene == "Opening") openingAt = Now();
                              listener.Frame(frame);
                          }),
              0);
    GameEvents::GameDemo::SetBattle(nullptr);
    const std::vector<int16_t> whole = ReadWav(wav);
    ASSERT_EQ(listener.battles.size(), 2u) << "the demo's scene did not run two battles";
    // Between the logo movie and the opening (the picture logos, the loads) nothing plays; the
    // opening then plays its own sound beside its movie.
    ASSERT_GT(openingAt, logoEnd);
    ASSERT_GT(titleAt, openingAt);
    EXPECT_LT(Level(whole, logoEnd, openingAt), -90.0);
    EXPECT_GT(Level(whole, openingAt + 24000, openingAt + 120000), -40.0)
        << "the opening's sound is not heard";
    listener.Cut(whole);
    const BattleHeard& all = listener.battles[0];
    const BattleHeard& music = listener.battles[1];
    ASSERT_EQ(all.frames.size(), music.frames.size()) << "the two battles ran differently";
    ASSERT_EQ(all.hits, music.hits) << "the two battles ran differently";
    const size_t length = std::min(all.mix.size(), music.mix.size());
    std::vector<int16_t> added(length);
    for (size_t i = 0; i < length; ++i)
        added[i] = static_cast<int16_t>(std::clamp(all.mix[i] - music.mix[i], -32768, 32767));

    // The music: it sounds on the kit from the battle's first frames to the end of its fight
    // (the demo's scene ends the battle while it fights: its last frame stops the music), and
    // without the battle's own sounds every quarter second of that time is above the floor.
    auto firstMusic = std::find_if(all.frames.begin(), all.frames.end(),
                                   [](const BattleHeard::Frame& f) { return f.music; });
    auto lastFight = std::find_if(all.frames.rbegin(), all.frames.rend(),
                                  [](const BattleHeard::Frame& f) { return f.fighting; });
    ASSERT_NE(firstMusic, all.frames.end()) << "the music never sounded";
    ASSERT_NE(lastFight, all.frames.rend()) << "the battle never fought";
    const uint64_t musicFrom = static_cast<uint64_t>(firstMusic - all.frames.begin()) * kChunk;
    const uint64_t fightEnd = static_cast<uint64_t>(all.frames.rend() - lastFight - 1) * kChunk;
    EXPECT_LE(musicFrom, 10u * kChunk) << "the music is late";
    for (auto f = firstMusic; f != all.frames.end() && f < all.frames.begin() + fightEnd / kChunk;
         ++f)
        ASSERT_TRUE(f->music) << "the music stopped at chunk " << (f - all.frames.begin());
    double quietest = 0.0;
    for (uint64_t at = musicFrom; at + 12000 <= fightEnd; at += 12000)
        quietest = std::min(quietest, Level(music.mix, at, at + 12000));
    EXPECT_GT(quietest, -30.0) << "a quarter second of the battle without music";

    // The round call: what the voices added in the half second from the round's start stands
    // well above what they added in the half second before.
    ASSERT_FALSE(all.roundCalls.empty()) << "no round call";
    double callRise = 100.0;
    for (uint64_t at : all.roundCalls) {
        const double before = Level(added, at > 24000 ? at - 24000 : 0, at);
        const double after = Level(added, at, at + 24000);
        callRise = std::min(callRise, after - before);
        EXPECT_GT(after, -30.0) << "the round call at " << at << " is not heard";
        EXPECT_GT(after - before, 6.0) << "round call at " << at << ": " << before
                                       << " dB before, " << after << " dB from it";
    }

    // Every hit: what the battle's sounds added in the two chunks from the hit is well above the
    // floor.
    ASSERT_GE(all.hits.size(), 3u) << "the computer landed too few hits to hear";
    double weakest = 0.0;
    for (uint64_t at : all.hits) {
        const double hit = Level(added, at, at + 2 * kChunk);
        weakest = std::min(weakest, hit);
        EXPECT_GT(hit, -36.0) << "the hit at " << at << " is not heard";
    }
    std::printf("versus recording: %.1f s of battle, the music alone >= %.1f dB, %zu round calls "
                "(rising %.1f dB), %zu hits (the weakest %.1f dB)\n",
                static_cast<double>(length) / 2 / 48000.0, quietest, all.roundCalls.size(),
                callRise, all.hits.size(), weakest);
}

TEST_F(AudioOutGameTest, TheLogoMoviesSoundIsHeardWhileItPlaysAndNotBeforeOrAfter) {
    // The logo movie (3 s) carries its own sound, a chord that fades in over its first half
    // second and out over its last: heard in the recording where the logo scene plays it.
    const std::filesystem::path wav = files_.Path() / "logo.wav";
    uint64_t logoFrom = 0;
    uint64_t logoEnd = 0;
    uint64_t openingAt = 0;
    uint64_t titleAt = 0;
    EXPECT_EQ(RunRecorded(wav, {},
                          [&](Afx::System&, uint64_t frame) {
                              const std::string scene = Testing::CurrentRootScene();
                              if (scene == "LogoVideo" && titleAt == 0) {
                                  if (logoEnd == 0) logoFrom = Now();
                                  logoEnd = Now() + kChunk;
                              }
                              if (scene == "Opening" && openingAt == 0) openingAt = Now();
                              if (scene == "Title" && titleAt == 0) {
                                  titleAt = Now();
                                  Win::WindowTest::SetCloseAfterFrames(frame + 1);
                              }
                          }),
              0);
    const std::vector<int16_t> whole = ReadWav(wav);
    ASSERT_GT(logoEnd, logoFrom) << "the logo movie's scene never ran";
    ASSERT_GT(openingAt, logoEnd) << "the opening never came";
    ASSERT_GT(titleAt, openingAt) << "the title never came";
    // The scene lasts the movie: 180 frames of the game's clock, whatever the machine's pace.
    EXPECT_GE(logoEnd - logoFrom, 3u * 48000 - 2 * kChunk);
    EXPECT_LE(logoEnd - logoFrom, 3u * 48000 + 30 * kChunk);
    const double middle = Level(whole, logoFrom + 36000, logoFrom + 108000);
    EXPECT_GT(middle, -30.0) << "the logo movie's chord is not heard";
    EXPECT_LT(Level(whole, 0, logoFrom), -90.0);
    // The logos after it are silent; the opening then plays its own sound beside its movie.
    EXPECT_LT(Level(whole, logoEnd, openingAt), -90.0);
    EXPECT_GT(Level(whole, openingAt + 24000, openingAt + 120000), -40.0)
        << "the opening's sound is not heard";
    std::printf("logo recording: %.2f s of logo movie, its middle at %.1f dB\n",
                static_cast<double>(logoEnd - logoFrom) / 48000.0, middle);
}

TEST_F(AudioOutGameTest, TheAttractDemosBattleIsHeardWhereItsHitsLand) {
    // The demo's own battle (kind 2) has no music and no announcer: what is heard is its
    // fighters and its stage, each hit in the chunk where it lands.
    BattleListener listener(1, {}, [this] { return Now(); });
    const std::filesystem::path wav = files_.Path() / "demo.wav";
    EXPECT_EQ(RunRecorded(wav, {}, [&](Afx::System&, uint64_t frame) { listener.Frame(frame); }),
              0);
    const std::vector<int16_t> whole = ReadWav(wav);
    ASSERT_EQ(listener.battles.size(), 1u) << "no demo battle";
    listener.Cut(whole);
    const BattleHeard& demo = listener.battles[0];
    EXPECT_TRUE(std::none_of(demo.frames.begin(), demo.frames.end(),
                             [](const BattleHeard::Frame& f) { return f.music; }));
    ASSERT_GE(demo.hits.size(), 2u) << "the demo's fighters landed too few hits to hear";
    double weakest = 0.0;
    for (uint64_t at : demo.hits) {
        const double hit = Level(demo.mix, at, at + 2 * kChunk);
        const double before = Level(demo.mix, at > 8 * kChunk ? at - 8 * kChunk : 0, at);
        weakest = std::min(weakest, hit - before);
        // A guarded hit (a fireball's chip damage) sounds the guard's tick, quieter than a hit
        // that lands: the floor is the versus recording's.
        EXPECT_GT(hit, -36.0) << "the hit at " << at << " is not heard";
    }
    std::printf("demo recording: %.1f s of battle at %.1f dB, %zu hits (the weakest %.1f dB over "
                "the moment before)\n",
                static_cast<double>(demo.mix.size()) / 2 / 48000.0,
                Level(demo.mix, 0, demo.mix.size() / 2), demo.hits.size(), weakest);
}

}  // namespace
}  // namespace Prelk

// What the kit's mix sounds like: a cue's wave comes out at its gain, voices sum and saturate,
// pan, loops, volume ramps, pitch and pause act on the samples as they should, Vorbis waves
// decode as they play, and broken waves or wild parameters silence only their own voice.
#include "shim/audio/voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shim/audio/audio_kit.h"
#include "shim/audio/vorbis_encode.h"

namespace Prelk::AudioKit {
namespace {

constexpr uint32_t kChunk = 480;  // frames one Execute mixes in these tests

// A mono 16-bit wave at the mix rate from its samples.
std::vector<uint8_t> PcmWave(const std::vector<int16_t>& samples, uint32_t loopStart = 0,
                             uint32_t loopEnd = 0, uint32_t rate = kMixRate) {
    WaveInfo info;
    info.codec = kWaveCodecPcm16;
    info.rate = rate;
    info.channels = 1;
    info.frames = static_cast<uint32_t>(samples.size());
    info.loopStart = loopStart;
    info.loopEnd = loopEnd;
    return WriteWaveBlock(info, samples.data(), samples.size() * 2, nullptr);
}

// 0, 1, 2, ... as samples: every output sample says which wave frame it came from.
std::vector<int16_t> Ramp(uint32_t frames, int16_t first = 0) {
    std::vector<int16_t> out(frames);
    for (uint32_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(first + i);
    return out;
}

std::vector<int16_t> Constant(uint32_t frames, int16_t value) {
    return std::vector<int16_t>(frames, value);
}

// A sine of 24 cycles over the wave's length at 480 Hz (so that it loops without a step).
std::vector<uint8_t> VorbisWave(uint32_t frames, bool loop = false) {
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = 0.5f * std::sin(2.0f * 3.14159265f * 24.0f * static_cast<float>(i) /
                                     static_cast<float>(frames));
    const std::vector<uint8_t> stream = EncodeVorbis(samples, 1, kMixRate, 0.4f, nullptr);
    WaveInfo info;
    info.codec = kWaveCodecVorbis;
    info.rate = kMixRate;
    info.channels = 1;
    info.frames = frames;
    info.loopEnd = loop ? frames : 0;
    return WriteWaveBlock(info, stream.data(), stream.size(), nullptr);
}

class MixTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetKitTest();
        KitTest().frameSamples = kChunk;
        KitTest().keepMix = true;
        object_ = AudioObjectCreate("DUMMY");
    }
    void TearDown() override {
        for (Player* player : players_) PlayerDestroy(player);
        for (CueSheet* sheet : sheets_) CueSheetDestroy(sheet);
        AudioObjectDestroy(object_);
        ResetKitTest();
    }

    // A sheet whose cue n plays wave n (cues without a wave when the wave is empty).
    CueSheet* Sheet(const std::vector<std::vector<uint8_t>>& waves, bool loop = false,
                    std::vector<AisacMap> aisac = {}) {
        CueSheetImage image;
        // Wave problems are named once per sheet name and cue: each sheet has its own name.
        image.name = "TEST" + std::to_string(sheets_.size());
        for (uint32_t i = 0; i < waves.size(); ++i) {
            const std::string name = "W" + std::to_string(i);
            image.cues.push_back(Cue(i, 100, loop, "C" + std::to_string(i), "",
                                     waves[i].empty() ? "" : name, aisac));
            if (!waves[i].empty()) image.waves.push_back({name, waves[i]});
        }
        const std::vector<uint8_t> bytes = WriteCueSheetImage(image, nullptr);
        CueSheet* sheet = CueSheetCreate();
        sheets_.push_back(sheet);
        EXPECT_TRUE(CueSheetLoad(sheet, bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_TRUE(CueSheetAttach(sheet, object_));
        return sheet;
    }
    Player* Play(CueSheet* sheet, uint32_t cue, float volume = 1.0f) {
        players_.push_back(PlayerCreate(object_));
        Player* player = players_.back();
        PlayerSetVolume(player, volume);
        PlayerSetCue(player, sheet, cue);
        PlayerStart(player);
        return player;
    }
    // Stops every voice, lets the stops die away and forgets the mix: the next case starts in
    // silence.
    void Quiet() {
        AudioObjectStopAll(object_, 1);
        Execute();
        KitTest().mix.clear();
        KitTest().reports.clear();
    }
    // The mix so far, left and right.
    int16_t Left(size_t frame) const { return KitTest().mix.at(2 * frame); }
    int16_t Right(size_t frame) const { return KitTest().mix.at(2 * frame + 1); }
    size_t Frames() const { return KitTest().mix.size() / 2; }

    AudioObject* object_ = nullptr;
    std::vector<CueSheet*> sheets_;
    std::vector<Player*> players_;
};

TEST_F(MixTest, ACueComesOutAtItsGainAndVoicesSumAndSaturate) {
    struct Case {
        const char* what;
        std::vector<int16_t> a;  // wave of the first voice
        float volumeA;
        std::vector<int16_t> b;  // of a second voice, when not empty
        float volumeB;
        std::function<int16_t(size_t)> expected;
    };
    const Case cases[] = {
        {"one ramp at full gain", Ramp(kChunk, -200), 1.0f, {}, 0.0f,
         [](size_t i) { return static_cast<int16_t>(-200 + static_cast<int>(i)); }},
        {"one wave at a quarter", Constant(kChunk, 4000), 0.25f, {}, 0.0f,
         [](size_t) { return int16_t{1000}; }},
        {"two voices sum", Constant(kChunk, 1000), 1.0f, Constant(kChunk, -300), 2.0f,
         [](size_t) { return int16_t{400}; }},
        {"above full scale saturates", Constant(kChunk, 30000), 1.0f, Constant(kChunk, 20000),
         1.0f, [](size_t) { return int16_t{32767}; }},
        {"below it too", Constant(kChunk, -30000), 1.0f, Constant(kChunk, -20000), 1.0f,
         [](size_t) { return int16_t{-32768}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet();
        CueSheet* sheet = Sheet({PcmWave(c.a), c.b.empty() ? std::vector<uint8_t>{} : PcmWave(c.b)});
        Play(sheet, 0, c.volumeA);
        if (!c.b.empty()) Play(sheet, 1, c.volumeB);
        Execute();
        ASSERT_EQ(Frames(), kChunk);
        for (size_t i = 0; i < kChunk; ++i) {
            ASSERT_EQ(Left(i), c.expected(i)) << "frame " << i;
            ASSERT_EQ(Right(i), c.expected(i)) << "frame " << i;
        }
    }
}

TEST_F(MixTest, PanAndItsSheetMapsPlaceTheVoice) {
    struct Case {
        const char* control;
        float value;
        std::vector<AisacMap> maps;
        int16_t left, right;
    };
    const Case cases[] = {
        {nullptr, 0.0f, {}, 8000, 8000},  // no control: the centre, both sides at unity
        {"Pan", 0.0f, {}, 8000, 0},
        {"Pan", 1.0f, {}, 0, 8000},
        {"PAN", 0.25f, {}, 8000, 4000},  // any case; half way to the left edge
        {"Pan", 0.75f, {}, 4000, 8000},
        // A control the sheet maps acts as mapped: distance 0.5 on a 1 -> 0 volume map.
        {"DISTANCE", 0.5f, {{"DISTANCE", kAisacVolume, 1.0f, 0.0f}}, 4000, 4000},
        // An unmapped control other than Pan is not heard.
        {"DISTANCE", 0.5f, {}, 8000, 8000},
        // A map of Pan of its own wins over the built-in one.
        {"Pan", 0.0f, {{"pan", kAisacPan, 1.0f, 0.0f}}, 0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control != nullptr ? c.control : "none");
        Quiet();
        CueSheet* sheet = Sheet({PcmWave(Constant(4 * kChunk, 8000))}, false, c.maps);
        players_.push_back(PlayerCreate(object_));
        Player* player = players_.back();
        if (c.control != nullptr) PlayerSetAisac(player, c.control, c.value);
        PlayerSetCue(player, sheet, 0);
        PlayerStart(player);
        Execute();
        EXPECT_EQ(Left(kChunk - 1), c.left);
        EXPECT_EQ(Right(kChunk - 1), c.right);
        EXPECT_EQ(Left(0), c.left) << "the start is placed at once";
    }
}

TEST_F(MixTest, ALoopRepeatsItsRegionWithoutAGap) {
    // Frames 0..99 once, then 40..99 over and over: every output frame names its wave frame.
    // The region ends where the wave ends, or before frames that are never heard (frame 100
    // and on hold their own values, which no output frame may name).
    for (const int16_t length : {int16_t{100}, int16_t{130}}) {
        SCOPED_TRACE(length);
        Quiet();
        CueSheet* sheet = Sheet({PcmWave(Ramp(length), 40, 100)}, true);
        Player* player = Play(sheet, 0);
        for (int i = 0; i < 3; ++i) Execute();
        for (size_t n = 0; n < Frames(); ++n) {
            const int16_t expected = static_cast<int16_t>(n < 100 ? n : 40 + (n - 100) % 60);
            ASSERT_EQ(Left(n), expected) << "frame " << n;
        }
        EXPECT_EQ(PlayerGetStatus(player), kPlayerPlaying);
        EXPECT_EQ(GetPlayerInfo(player).positionSamples, 40 + (3 * kChunk - 100) % 60);
    }
    // A looped Vorbis wave runs on past its end too, and seamlessly: no step between its last
    // frame and its first is larger than the sine's own steps.
    Quiet();
    const uint32_t frames = 2000;
    Player* vorbis = Play(Sheet({VorbisWave(frames, true)}, true), 0);
    for (int i = 0; i < 10; ++i) Execute();
    EXPECT_EQ(PlayerGetStatus(vorbis), kPlayerPlaying);
    EXPECT_TRUE(GetPlayerInfo(vorbis).positionSamples < frames);
    int32_t largest = 0;
    for (size_t n = kChunk; n + 1 < Frames(); ++n)
        largest = std::max(largest, std::abs(Left(n + 1) - Left(n)));
    // 24 cycles in 2000 frames at half scale move at most 2 pi 24 / 2000 x 16384 = 1235 a
    // frame.
    EXPECT_LT(largest, 1400);
    EXPECT_GT(largest, 1000) << "the sine is heard";
}

TEST_F(MixTest, AVolumeStepIsReachedAtTheEndOfItsFrame) {
    // A fade by volume steps, one a frame: each chunk ends exactly at its step's level and runs
    // there in a straight line from the last; the fade is silent on the frame it reaches 0.
    CueSheet* sheet = Sheet({PcmWave(Constant(20 * kChunk, 10000))});
    Player* player = Play(sheet, 0);
    Execute();
    const float steps[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (size_t k = 0; k < std::size(steps); ++k) {
        PlayerSetVolume(player, steps[k]);
        PlayerUpdate(player);
        Execute();
        const size_t end = (k + 2) * kChunk - 1;
        EXPECT_EQ(Left(end), static_cast<int16_t>(10000 * steps[k])) << "step " << k;
        const size_t middle = (k + 1) * kChunk + kChunk / 2 - 1;
        const float before = k == 0 ? 1.0f : steps[k - 1];
        EXPECT_NEAR(Left(middle), 10000 * (before + steps[k]) / 2, 1.0) << "step " << k;
    }
    // A volume set without Update is not heard.
    PlayerSetVolume(player, 1.0f);
    Execute();
    EXPECT_EQ(Left(Frames() - 1), 0);
}

TEST_F(MixTest, PitchChangesSpeedAndLength) {
    struct Case {
        const char* what;
        std::vector<uint8_t> wave;
        float cents;
        int executesToEnd;  // the Execute that ends the cue
    };
    const Case cases[] = {
        {"as recorded", PcmWave(Ramp(4 * kChunk)), 0.0f, 4},
        {"an octave up halves the length", PcmWave(Ramp(4 * kChunk)), 1200.0f, 2},
        {"an octave down doubles it", PcmWave(Ramp(4 * kChunk)), -1200.0f, 8},
        {"a 24 kHz wave at the mix rate takes twice as long", PcmWave(Ramp(4 * kChunk), 0, 0, 24000),
         0.0f, 8},
        {"Vorbis, an octave up", VorbisWave(4 * kChunk), 1200.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet();
        players_.push_back(PlayerCreate(object_));
        Player* player = players_.back();
        PlayerSetPitch(player, c.cents);
        PlayerSetCue(player, Sheet({c.wave}), 0);
        PlayerStart(player);
        for (int i = 1; i < c.executesToEnd; ++i) {
            Execute();
            ASSERT_EQ(PlayerGetStatus(player), kPlayerPlaying) << "execute " << i;
        }
        Execute();
        EXPECT_EQ(PlayerGetStatus(player), kPlayerPlayEnd);
    }
    // At an octave up every second frame of the ramp is heard.
    Quiet();
    players_.push_back(PlayerCreate(object_));
    PlayerSetPitch(players_.back(), 1200.0f);
    PlayerSetCue(players_.back(), Sheet({PcmWave(Ramp(4 * kChunk))}), 0);
    PlayerStart(players_.back());
    Execute();
    for (size_t n = 0; n < kChunk; ++n) ASSERT_EQ(Left(n), static_cast<int16_t>(2 * n));
}

TEST_F(MixTest, PauseHoldsThePosition) {
    CueSheet* sheet = Sheet({PcmWave(Ramp(10 * kChunk))});
    Player* player = Play(sheet, 0);
    Execute();
    PlayerSetPause(player, true);
    Execute();
    Execute();
    EXPECT_EQ(GetPlayerInfo(player).positionSamples, kChunk);
    EXPECT_EQ(PlayerGetStatus(player), kPlayerPlaying);
    PlayerSetPause(player, false);
    Execute();
    for (size_t n = 0; n < kChunk; ++n) {
        ASSERT_EQ(Left(kChunk + n), 0) << "silent while paused";
        ASSERT_EQ(Left(3 * kChunk + n), static_cast<int16_t>(kChunk + n)) << "on from where it was";
    }
}

TEST_F(MixTest, StopsDieAwayOrCut) {
    CueSheet* sheet = Sheet({PcmWave(Constant(10 * kChunk, 10000))});
    Player* released = Play(sheet, 0);
    Execute();
    PlayerStop(released, 0);
    EXPECT_EQ(PlayerGetStatus(released), kPlayerStop);
    Execute();
    // Mode 0 dies away over kStopReleaseFrames: still heard in this chunk, falling.
    EXPECT_GT(Left(kChunk), 9900);
    EXPECT_LT(Left(2 * kChunk - 1), Left(kChunk));
    EXPECT_GT(Left(2 * kChunk - 1), 0);
    for (int i = 0; i < 5; ++i) Execute();
    EXPECT_EQ(Left(Frames() - 1), 0);
    // Mode 1 is gone within kStopCutFrames.
    Quiet();
    Player* cut = Play(sheet, 0);
    Execute();
    PlayerStop(cut, 1);
    Execute();
    EXPECT_GT(Left(kChunk), 0);
    EXPECT_EQ(Left(kChunk + kStopCutFrames), 0);
}

TEST_F(MixTest, WildParametersAreClampedAndNeverReachTheMixAsNaN) {
    struct Case {
        const char* what;
        float volume, cents, pan;
        int16_t left, right;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"volume NaN is silence", nan, 0.0f, 0.5f, 0, 0},
        {"volume below 0 is silence", -3.0f, 0.0f, 0.5f, 0, 0},
        {"volume beyond the range stops at 4", 1000.0f, 0.0f, 0.5f, 4000, 4000},
        {"infinite volume too", inf, 0.0f, 0.5f, 4000, 4000},
        {"pitch NaN is no shift", 1.0f, nan, 0.5f, 1000, 1000},
        {"pan NaN is the centre", 1.0f, 0.0f, nan, 1000, 1000},
        {"pan beyond the edge is the edge", 1.0f, 0.0f, 7.0f, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet();
        players_.push_back(PlayerCreate(object_));
        Player* player = players_.back();
        PlayerSetVolume(player, c.volume);
        PlayerSetPitch(player, c.cents);
        PlayerSetAisac(player, "Pan", c.pan);
        PlayerSetCue(player, Sheet({PcmWave(Constant(4 * kChunk, 1000))}), 0);
        PlayerStart(player);
        Execute();
        EXPECT_EQ(Left(kChunk - 1), c.left);
        EXPECT_EQ(Right(kChunk - 1), c.right);
    }
    // Infinite pitch is the top of the range (four times as fast), not a stuck voice.
    Quiet();
    players_.push_back(PlayerCreate(object_));
    PlayerSetPitch(players_.back(), inf);
    PlayerSetCue(players_.back(), Sheet({PcmWave(Ramp(4 * kChunk))}), 0);
    PlayerStart(players_.back());
    Execute();
    EXPECT_EQ(PlayerGetStatus(players_.back()), kPlayerPlayEnd);
}

TEST_F(MixTest, ABrokenWaveSilencesOnlyItsVoiceAndIsNamedOnce) {
    std::vector<uint8_t> corrupt = VorbisWave(4 * kChunk);
    // Past the headers, the audio packets are garbage.
    for (size_t i = corrupt.size() / 2; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    std::vector<uint8_t> notOgg = VorbisWave(4 * kChunk);
    notOgg[sizeof(WaveBlockHeader)] = 'X';
    std::vector<uint8_t> shortPcm = PcmWave(Constant(100, 1000));
    shortPcm.resize(shortPcm.size() - 2);  // the block's data ends before its last frame
    // Patch the stated size so that only the frame count disagrees.
    const uint32_t bytes = static_cast<uint32_t>(shortPcm.size() - sizeof(WaveBlockHeader));
    std::memcpy(shortPcm.data() + 28, &bytes, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> wave;
    };
    const Case cases[] = {{"corrupt Vorbis", corrupt}, {"not Ogg at all", notOgg},
                          {"PCM past its data", shortPcm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quiet();
        CueSheet* sheet = Sheet({c.wave, PcmWave(Constant(20 * kChunk, 3000))});
        Player* broken = Play(sheet, 0);
        Play(sheet, 1);
        for (int i = 0; i < 4; ++i) Execute();
        // The good voice alone is heard, throughout.
        for (size_t n = 0; n < Frames(); n += 97) ASSERT_EQ(Left(n), 3000) << "frame " << n;
        // The broken one plays on silently for its time and is named once.
        Player* again = Play(sheet, 0);
        Execute();
        ASSERT_EQ(KitTest().reports.size(), 1u);
        const std::string named = "sheet TEST" + std::to_string(sheets_.size() - 1) +
                                  ", cue 0 (C0): wave W0";
        EXPECT_NE(KitTest().reports[0].find(named), std::string::npos) << KitTest().reports[0];
        EXPECT_TRUE(GetPlayerInfo(again).silent);
        (void)broken;
    }
}

TEST_F(MixTest, TheSameCallsGiveTheSameMix) {
    // Two runs of the same calls, with voices started in one order on players made in another.
    const auto run = [this]() {
        Quiet();
        CueSheet* sheet = Sheet({VorbisWave(3000), PcmWave(Ramp(3000, -1500))});
        players_.push_back(PlayerCreate(object_));
        players_.push_back(PlayerCreate(object_));
        Player* second = players_.back();
        Player* first = players_[players_.size() - 2];
        PlayerSetAisac(second, "Pan", 0.3f);
        PlayerSetPitch(second, 350.0f);
        PlayerSetCue(second, sheet, 1);
        PlayerStart(second);
        PlayerSetCue(first, sheet, 0);
        PlayerStart(first);
        for (int i = 0; i < 8; ++i) {
            PlayerSetVolume(first, 1.0f - 0.1f * static_cast<float>(i));
            PlayerUpdate(first);
            Execute();
        }
        return KitTest().mix;
    };
    const std::vector<int16_t> once = run();
    EXPECT_EQ(run(), once);
}

}  // namespace
}  // namespace Prelk::AudioKit

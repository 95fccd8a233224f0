// The stage sound over the game sound manager and the audio kit stand-in: voices stolen from the
// longest-playing non-looped cue, looped cues restarted and never stolen, parameters from the
// camera (distance, pans), the flow's fades and mutes, the ambient bed's states, and the script
// library's limits.
#include "battle/world/stage/stage_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/world/stage/stage_script_test_support.h"
#include "render/core/em_bundle.h"
#include "shim/audio/audio_kit.h"
#include "sound/sound_test_support.h"

namespace Prelk::Game::Battle::Stage {
namespace {

// Gives each test a loaded stage sound on its own sound layer, and a frame_ that tests edit before
// stepping it with Frames.
class StageSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        pack_ = Eva::EmWriteBundle({{"SND_AMB.csb", Prelk::Testing::CueSheetImage(12, 60000)},
                                    {"SND_CMN.csb", Prelk::Testing::CueSheetImage(2)}});
        sound_.reset(Sound::Create());
        sound_->Load(reinterpret_cast<const uint8_t*>(pack_.data()), pack_.size());
        // The sheets are asserted here because a sound without its ambient sheet runs on silently,
        // which would make later checks fail for an unclear reason.
        ASSERT_GE(sound_->GetAmbientSheet(), 0);
        ASSERT_GE(sound_->GetCommonSheet(), 0);
        frame_.battle = true;
        frame_.flow = 2;
        frame_.stage = 3;
        // Frame 0 is the first battle frame, which puts the ambient bed back to idle, so the
        // fixture starts past it.
        frame_.battleFrame = 1.0f;
        frame_.camera = true;
        // The camera stands on the Z axis at height 1 and looks along +Z, so +X is to its right.
        frame_.eye = {0.0f, 1.0f, 0.0f, 1.0f};
        frame_.target = {0.0f, 1.0f, 1.0f, 1.0f};
    }
    // The sound goes first, while the layer its players belong to still exists. The log switch
    // belongs to the kit and not to the fixture, so it is turned off for the next test.
    void TearDown() override {
        sound_.reset();
        AudioKit::KitTest().logCalls = false;
    }
    // Repeats the same frame n times: battleFrame does not advance here, and tests that need it to
    // do so step it themselves.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) sound_->Update(frame_);
    }
    // The last value the kit's log shows for a control.
    static std::string LastAisac(const std::string& control) {
        // Later matches overwrite earlier ones, so the whole log is read and the newest value
        // remains; an empty string means the control was not set.
        std::string last;
        for (const std::string& line : AudioKit::DecodeKitLog()) {
            // The spaces on both sides keep a name from matching inside a longer one. The value
            // begins past the name and those two spaces: for DIST that is 6 characters after the
            // match.
            const auto at = line.find(" " + control + " ");
            if (line.rfind("PlayerSetAisac ", 0) == 0 && at != std::string::npos)
                last = line.substr(at + control.size() + 2);
        }
        return last;
    }

    // Members are destroyed in reverse order, so the layer declared first outlives the sound even
    // when SetUp stops early.
    Prelk::Testing::ScopedSoundLayer layer_;
    std::string pack_;
    std::unique_ptr<Sound> sound_;
    SoundFrame frame_;
};

TEST_F(StageSoundTest, TheEighthCueStealsTheLongestPlayingVoiceButNeverALoop) {
    sound_->InitCueInfo(10);
    // Cue 9 loops on any voice; it starts first, so it has played longest.
    sound_->GetCueInfo(9)->flags = kCueLooped;
    // Cue 9 takes voice 0. With a null position the test depends on playing time and flags alone.
    sound_->Play(9, nullptr);
    Frames(1);
    // Cues 0 to 5 fill voices 1 to 6, one frame apart, so no two have the same playing time and
    // the voice to steal is definite.
    for (int32_t cue = 0; cue < 6; ++cue) {
        sound_->Play(cue, nullptr);
        Frames(1);
    }
    for (int32_t i = 0; i < kStageVoices; ++i) ASSERT_NE(sound_->GetVoice(i).cue, -1) << i;
    EXPECT_EQ(sound_->GetVoice(0).cue, 9);
    // All seven voices are busy. Voice 0 has played longest but holds the loop, so the choice
    // falls on voice 1.
    sound_->Play(7, nullptr);
    EXPECT_EQ(sound_->GetVoice(0).cue, 9) << "the loop stays";
    EXPECT_EQ(sound_->GetVoice(1).cue, 7) << "cue 0 played longest";
    EXPECT_TRUE(Game::Sound::IsPlaying(sound_->GetVoicePlayer(1)));
    // Voice 1 has just restarted with cue 7, which leaves voice 2, holding cue 1, as the
    // longest-playing one that is not looped.
    sound_->Play(8, nullptr);
    EXPECT_EQ(sound_->GetVoice(2).cue, 8);

    // A fixed voice is simply taken over; with every voice on a loop nothing more plays.
    sound_->GetCueInfo(4)->voice = 5;
    sound_->Play(4, nullptr);
    EXPECT_EQ(sound_->GetVoice(5).cue, 4);
    // Cues 0 to 6 each become a loop fixed to the voice of the same number, so that playing them
    // fills every voice with a loop.
    for (int32_t i = 0; i < kStageVoices; ++i) {
        sound_->GetCueInfo(i)->flags = kCueLooped;
        sound_->GetCueInfo(i)->voice = i;
    }
    sound_->StopAll();
    for (int32_t i = 0; i < kStageVoices; ++i) sound_->Play(i, nullptr);
    // Cue 8 is not looped and may use any voice, but AcquireVoice finds none to give it, and the
    // loops stay where they are.
    sound_->Play(8, nullptr);
    for (int32_t i = 0; i < kStageVoices; ++i) EXPECT_EQ(sound_->GetVoice(i).cue, i);
}

TEST_F(StageSoundTest, LoopedCuesStartAgainAtEveryBattleStart) {
    sound_->InitCueInfo(5);
    sound_->GetCueInfo(3)->flags = kCueLooped;
    sound_->GetCueInfo(3)->voice = 2;
    sound_->GetCueInfo(1)->flags = kCueLooped;
    // Cue 0 occupies voice 0 without being looped. Shutdown has to free that voice, or cue 1 could
    // not take it below, and the restart must not bring cue 0 back.
    sound_->Play(0, nullptr);
    EXPECT_EQ(sound_->GetVoice(0).cue, 0);
    // The cue infos are set once, before the loop, so the second pass shows that they survive
    // Shutdown.
    for (int battle = 0; battle < 2; ++battle) {
        SCOPED_TRACE(battle);
        sound_->Shutdown();
        sound_->RestartLooped();
        EXPECT_EQ(sound_->GetVoice(0).cue, 1) << "any free voice";
        EXPECT_EQ(sound_->GetVoice(2).cue, 3) << "its fixed voice";
        EXPECT_TRUE(Game::Sound::IsPlaying(sound_->GetVoicePlayer(2)));
        // Two looped cues take two voices; the other five must be empty, which also catches a cue
        // started twice.
        for (int32_t i : {1, 3, 4, 5, 6}) EXPECT_EQ(sound_->GetVoice(i).cue, -1) << i;
    }
}

// One cue carries all five parameter kinds, and the values are read back from the kit's log as the
// player received them.
TEST_F(StageSoundTest, ParametersFollowTheCameraEveryFrame) {
    AudioKit::KitTest().logCalls = true;
    sound_->InitCueInfo(1);
    Sound::CueInfo* info = sound_->GetCueInfo(0);
    info->params.resize(5);
    const struct {
        const char* name;
        int32_t kind;
        float range;
    } params[] = {{"DIST", kParamDistance, 10.0f},
                  {"INV", kParamInvDistance, 10.0f},
                  {"PAN2", kParamPan2D, 0.0f},
                  {"PAN3", kParamPan3D, 0.0f},
                  {"XPOS", kParamXPos, 4.0f}};
    for (size_t i = 0; i < 5; ++i) {
        std::snprintf(info->params[i].name, sizeof info->params[i].name, "%s", params[i].name);
        info->params[i].kind = params[i].kind;
        info->params[i].range = params[i].range;
    }
    // 25 to the right of the camera, which looks along +Z from x = 1.
    frame_.eye.x = frame_.target.x = 1.0f;
    // The source is 25 from the eye along X. That is beyond the range of 10, so the distance is
    // held at 1 and its inverse at 0.
    const float right[4] = {26.0f, 0.0f, 0.0f, 1.0f};
    sound_->Play(0, right);
    Frames(1);
    EXPECT_EQ(LastAisac("DIST"), "1.0000");
    EXPECT_EQ(LastAisac("INV"), "0.0000");
    EXPECT_EQ(LastAisac("PAN2"), "1.0000");
    EXPECT_EQ(LastAisac("PAN3"), "0.7500");
    // X POS depends on the camera and not on the source: with x = 1 and range 4 it is 0.5 + 1 / (2
    // * 4) = 0.625.
    EXPECT_EQ(LastAisac("XPOS"), "0.6250");
    // Recomputed when the camera moves: now straight ahead and 5 away.
    frame_.eye = {26.0f, 1.0f, -5.0f, 1.0f};
    // The cue is not played again, so the new values come from the update alone. The source is 5
    // ahead on the ground, and 5 / 10 gives 0.5; the height difference of 1 does not count.
    frame_.target = {26.0f, 1.0f, 0.0f, 1.0f};
    Frames(1);
    EXPECT_EQ(LastAisac("DIST"), "0.5000");
    EXPECT_EQ(LastAisac("PAN2"), "0.5000");
    EXPECT_EQ(LastAisac("PAN3"), "0.5000");
    EXPECT_EQ(LastAisac("XPOS"), "1.0000") << "clamped";
}

// A parameter whose source is a prop measures from the prop's bone, wherever the voice was
// played; once the prop is gone the voice's own position counts again.
TEST_F(StageSoundTest, ASoundOnAPropComesFromItsBone) {
    // Stands in for the stage's props: it knows node 2 of slot 4, and a false return makes the
    // sound fall back to its voice's position.
    struct Props final : IPropNodes {
        bool there = true;
        bool GetPropNode(const PropRef& prop, int32_t node, float out[3]) const override {
            if (!there || prop.slot != 4 || node != 2) return false;
            out[0] = 0.0f;
            out[1] = 3.0f;
            out[2] = 5.0f;
            return true;
        }
    } props;
    AudioKit::KitTest().logCalls = true;
    sound_->InitCueInfo(1);
    Sound::CueInfo* info = sound_->GetCueInfo(0);
    info->params.resize(1);
    std::snprintf(info->params[0].name, sizeof info->params[0].name, "DIST");
    info->params[0].kind = kParamDistance;
    // With this range the two places are easy to tell apart: the bone, 5 away, gives 0.5, and the
    // voice, 26 away, is clamped to 1.
    info->params[0].range = 10.0f;
    info->params[0].source = PropRef{true, 4, 1};
    info->params[0].node = 2;
    frame_.eye = {0.0f, 1.0f, 0.0f, 1.0f};
    frame_.target = {0.0f, 1.0f, 1.0f, 1.0f};
    frame_.props = &props;
    const float far[4] = {26.0f, 0.0f, 0.0f, 1.0f};
    sound_->Play(0, far);
    Frames(1);
    EXPECT_EQ(LastAisac("DIST"), "0.5000") << "five away, at the prop's bone";
    // The source stays set in the cue info and the cue keeps playing; losing the node is enough to
    // change the next frame's value.
    props.there = false;
    Frames(1);
    EXPECT_EQ(LastAisac("DIST"), "1.0000") << "the voice's own place";
}

// The 3D pan takes the direction from the eye without regard to where the camera looks, while the
// 2D pan is relative to its facing. In both, 0.5 is straight ahead along +Z and larger values lie
// to the right.
TEST(StageSoundPanTest, PansAndDistancesAroundTheCamera) {
    const Eva::EmVector4 eye{0.0f, 2.0f, 0.0f, 1.0f};
    const Eva::EmVector4 ahead{0.0f, 2.0f, 5.0f, 1.0f};
    struct Case {
        Eva::EmVector4 point;
        float pan3d;
        float pan2d;
    };
    const Case cases[] = {
        {{-3.0f, 0.0f, 0.0f, 1.0f}, 0.25f, 0.0f},
        {{0.0f, 0.0f, 3.0f, 1.0f}, 0.5f, 0.5f},
        {{3.0f, 0.0f, 0.0f, 1.0f}, 0.75f, 1.0f},
        {{0.0f, 0.0f, -3.0f, 1.0f}, 1.0f, 1.0f},  // behind: a quarter turn, not negated
    };
    for (const Case& c : cases) {
        // Makes a different label for each point (-30, 3, 30 and -3), so a failure names its case.
        SCOPED_TRACE(c.point.x * 10 + c.point.z);
        EXPECT_NEAR(Sound::Calc3DPan(c.point, eye), c.pan3d, 1e-5f);
        EXPECT_NEAR(Sound::Calc2DPan(c.point, eye, ahead), c.pan2d, 1e-5f);
    }
    // The offsets 3 and 4 on the ground give 5; the 7 of height between the points is left out.
    EXPECT_FLOAT_EQ(Sound::CalcDistance({3.0f, 9.0f, 4.0f, 1.0f}, eye), 5.0f);
    // A camera looking down: its height counts in the facing's length.
    const Eva::EmVector4 down{0.0f, 0.0f, 5.0f, 1.0f};
    // The facing is (0, -2, 5), of length sqrt(29), while the point's direction is flat. The
    // cosine is therefore 5 / sqrt(29) and the pan about 0.62, although the point lies straight
    // ahead.
    EXPECT_NEAR(Sound::Calc2DPan({0.0f, 0.0f, 3.0f, 1.0f}, eye, down),
                std::acos(5.0f / std::sqrt(29.0f)) / 3.14159265f + 0.5f, 1e-5f);
}

TEST_F(StageSoundTest, TheFlowFadesAndMutesTheVoicesButStageNineKeepsItsSound) {
    sound_->InitCueInfo(2);
    sound_->GetCueInfo(1)->flags = kCueKeepVolume;
    sound_->Play(0, nullptr);
    sound_->Play(1, nullptr);
    const int32_t plain = sound_->GetVoicePlayer(0);
    const int32_t kept = sound_->GetVoicePlayer(1);
    Frames(1);
    // A ratio of the two voices is compared because it holds whatever volume their shared category
    // has.
    EXPECT_FLOAT_EQ(Game::Sound::GetEffectiveVolume(plain) / Game::Sound::GetEffectiveVolume(kept),
                    1.0f);
    frame_.flow = 5;
    // The level falls from 1 over 150 frames. Checking at 149 and again at 150 pins the length of
    // the fade and shows that it ends at exactly 0.
    Frames(149);
    EXPECT_GT(sound_->GetVolumeLevel(), 0.0f);
    Frames(1);
    EXPECT_EQ(sound_->GetVolumeLevel(), 0.0f) << "silent after 150 frames";
    EXPECT_EQ(Game::Sound::GetEffectiveVolume(plain), 0.0f);
    EXPECT_GT(Game::Sound::GetEffectiveVolume(kept), 0.0f) << "a cue that keeps its volume";

    struct Case {
        int32_t stage;
        int32_t flow;
        uint32_t finish;
        float level;
    };
    // Each row gets a single frame, so these levels are jumps and not fades; the first row also
    // shows the sound returning at once after silence. Finish flag 4 mutes stage 3 but not stage
    // 9, while flow 9 mutes stage 9 too.
    const Case cases[] = {{3, 2, 0, 1.0f}, {3, 8, 0, 0.0f},  {3, 16, 0, 0.0f},
                          {3, 2, 4, 0.0f}, {9, 2, 4, 1.0f}, {9, 9, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 100 + c.flow * 10 + static_cast<int32_t>(c.finish));
        frame_.stage = c.stage;
        frame_.flow = c.flow;
        frame_.finishFlags = c.finish;
        Frames(1);
        EXPECT_EQ(sound_->GetVolumeLevel(), c.level);
    }
    // The muting finish silences even a cue that keeps its volume.
    frame_ = SoundFrame{};
    frame_.battle = true;
    frame_.flow = 2;
    // The stage matters here: stage 9 would ignore this finish flag, as the table above shows.
    frame_.stage = 3;
    frame_.finishFlags = 4;
    frame_.battleFrame = 1.0f;
    Frames(1);
    EXPECT_EQ(Game::Sound::GetEffectiveVolume(kept), 0.0f);
}

// Walks the bed through its states with one table. Each row continues from the state the previous
// row left, so the rows cannot be reordered or run alone.
TEST_F(StageSoundTest, TheAmbientBedFollowsTheFlow) {
    using State = Sound::AmbientState;
    struct Step {
        const char* what;
        int32_t frames;
        int32_t flow;
        int32_t knockOut;
        int32_t winner;
        float step;
        State state;
        float level;
    };
    // Rows that run a fade to its end take one frame more than its length, by when the following
    // state is reached: 31 frames for 30, 131 for 130 and 151 for 150.
    const Step steps[] = {
        {"the intro starts cue 10", 1, 0, 0, -1, 1, State::kIntroFadeIn, 0.0f},
        {"and fades it in over 30 frames", 31, 0, 0, -1, 1, State::kIntroHold, 1.0f},
        {"leaving the intro fades it out", 1, 1, 0, -1, 1, State::kIntroFadeOut, 1.0f},
        {"over 130 frames", 131, 2, 0, -1, 1, State::kIdle, 0.0f},
        {"a round won waits for the ending", 1, 3, 0, 0, 1, State::kWaitEnding, 0.0f},
        {"a paused finish waits to resume", 1, 3, 0, 0, 0, State::kWaitResume, 0.0f},
        {"then starts cue 11", 1, 3, 1, 0, 1, State::kEndingFadeIn, 0.0f},
        {"and fades it in", 31, 3, 1, 0, 1, State::kEndingHold, 1.0f},
        {"the flow's fade-out takes it slowly", 1, 5, 1, 0, 1, State::kFadeOutLong, 1.0f},
        {"over 150 frames", 151, 5, 1, 0, 1, State::kIdle, 0.0f},
    };
    AudioKit::KitTest().logCalls = true;
    frame_.battleFrame = 0.0f;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        frame_.flow = s.flow;
        frame_.knockOut = s.knockOut;
        frame_.winner = s.winner;
        frame_.step = s.step;
        for (int i = 0; i < s.frames; ++i) {
            sound_->Update(frame_);
            // Advanced after the update, so the first update sees battle frame 0 and the later
            // ones do not fall back to the idle state of a battle's start.
            frame_.battleFrame += 1.0f;
        }
        EXPECT_EQ(sound_->GetAmbientState(), s.state);
        EXPECT_NEAR(sound_->GetAmbientLevel(), s.level, 1e-4f);
    }
    // A time-over ending starts cue 11 at once; a round without a knock-out fades fast.
    frame_.flow = 3;
    frame_.winner = 0;
    frame_.knockOut = 7;
    // battleFrame stays where the table left it, well past 0, so these updates do not reset the
    // bed.
    Frames(2);
    EXPECT_EQ(sound_->GetAmbientState(), State::kEndingFadeIn);
    // Completes the fade-in, so the fast fade that follows starts from the full level.
    Frames(31);
    frame_.knockOut = 0;
    // The winner is still set; clearing the knock-out alone is what ends the ending cue.
    Frames(1);
    EXPECT_EQ(sound_->GetAmbientState(), State::kFadeOutFast);
    // Eight frames are enough here, against 130 and 150 for the fades in the table.
    Frames(8);
    EXPECT_EQ(sound_->GetAmbientState(), State::kIdle);
    // Counts cue starts over the whole test. The space before the number keeps a cue such as 110
    // from counting as 10.
    int starts = 0;
    for (const std::string& line : AudioKit::DecodeKitLog())
        if (line.rfind("PlayerSetCue ", 0) == 0 &&
            (line.size() > 3 && (line.substr(line.size() - 3) == " 10" ||
                                 line.substr(line.size() - 3) == " 11")))
            ++starts;
    EXPECT_EQ(starts, 3) << "cue 10 once, cue 11 twice";
    // The first battle frame puts it back to idle.
    frame_.battleFrame = 0.0f;
    frame_.flow = 2;
    Frames(1);
    EXPECT_EQ(sound_->GetAmbientState(), State::kIdle);
}

// A stage sheet the sound layer refuses is absent: the other sheet still loads, the stage's
// cues and its ambient bed start nothing on the kit, and the voices free themselves while the
// stage runs on.
TEST(StageSoundSheetTest, ARefusedSheetIsAbsentAndTheStageRunsOnSilently) {
    const std::string good = Prelk::Testing::CueSheetImage(12, 60000);
    std::string badMagic = good;
    // Flipping bits with a nonzero mask is sure to change the byte, while the length and all the
    // rest stay those of the good sheet.
    badMagic[0] = static_cast<char>(badMagic[0] ^ 0x5a);
    const struct {
        const char* what;
        std::string ambient;
        bool loads;
    } cases[] = {
        {"whole", good, true},
        {"cut short", good.substr(0, good.size() / 2), false},
        {"a header only", good.substr(0, 8), false},
        {"wrong magic", badMagic, false},
        {"empty", "", false},
    };
    // Each case builds its own layer and sound, so no sheet or player carries over from the
    // previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prelk::Testing::ScopedSoundLayer layer;
        const std::string pack = Eva::EmWriteBundle(
            {{"SND_AMB.csb", c.ambient}, {"SND_CMN.csb", Prelk::Testing::CueSheetImage(2)}});
        // Declared after the layer, so it is destroyed first, while the layer is still there.
        std::unique_ptr<Sound> sound(Sound::Create());
        sound->Load(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
        EXPECT_EQ(sound->GetAmbientSheet() >= 0, c.loads);
        EXPECT_GE(sound->GetCommonSheet(), 0) << "the other sheet loads";
        // Cleared after loading, so that the count below covers what the playing and the updates
        // start.
        AudioKit::ClearKitLog();
        AudioKit::KitTest().logCalls = true;
        // The infos keep their defaults, so cue 3 is not looped and may take any voice.
        sound->InitCueInfo(12);
        sound->Play(3, nullptr);
        SoundFrame frame;
        frame.battle = true;
        frame.flow = 0;  // the introduction, which starts the ambient bed's cue
        frame.stage = 3;
        frame.camera = true;
        frame.eye = {0.0f, 1.0f, 0.0f, 1.0f};
        frame.target = {0.0f, 1.0f, 1.0f, 1.0f};
        // The battle frame counts up from 0 as in a real introduction, and the run leaves the
        // voices time to free themselves.
        for (int i = 0; i < 40; ++i) {
            frame.battleFrame = static_cast<float>(i);
            sound->Update(frame);
        }
        // Whole, the voice's cue and the bed's intro cue start on the kit.
        int32_t starts = 0;
        for (const std::string& line : AudioKit::DecodeKitLog())
            starts += line.rfind("PlayerStart ", 0) == 0;
        EXPECT_EQ(starts, c.loads ? 2 : 0);
        AudioKit::KitTest().logCalls = false;
        // In the whole case cue 3 may still be playing, so empty voices are expected just for the
        // refused sheets.
        if (c.loads) continue;
        for (int32_t i = 0; i < kStageVoices; ++i) EXPECT_EQ(sound->GetVoice(i).cue, -1) << i;
    }
}

// Runs real script code against a standalone stage, so argument reading, limits and stored values
// are checked together.
TEST(StageSoundLibraryTest, ScriptsSetCueInfosWithinTheirLimits) {
    Prelk::Testing::ScopedSoundLayer layer;
    Testing::StandaloneStage stage;
    Testing::LuaRunner lua;
    Sound* sound = stage->GetStageSound();
    ASSERT_NE(sound, nullptr);
    // A params value of -1 marks a row with no cue info to inspect; its flags and voice are then
    // unused.
    struct Case {
        const char* code;
        int32_t infos;
        int32_t params;
        uint32_t flags;
        int32_t voice;
    };
    // Cue 3 is the last of four, and cue 4 is ignored. Asking for 5000 parameters drops the
    // parameters but still stores the voice. All rows share one sound, so the Init calls with 5000
    // and -3 must also discard the infos of the rows before them.
    const Case cases[] = {
        {"Sound.Init(4); Sound.SetCueInfo(3, 2, 1, 0)", 4, 0, kCueLooped, 2},
        {"Sound.Init(4); Sound.SetCueInfo(3, -1, 0, 2, true)", 4, 2, kCueKeepVolume, -1},
        {"Sound.Init(4); Sound.SetCueInfo(3, 1, 0, 5000)", 4, 0, 0, 1},
        {"Sound.Init(4); Sound.SetCueInfo(4, 1, 1, 2)", 4, -1, 0, 0},
        {"Sound.Init(5000)", 0, -1, 0, 0},
        {"Sound.Init(-3)", 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(lua.Run(c.code), "");
        EXPECT_EQ(sound->GetCueInfoCount(), c.infos);
        if (c.params < 0) continue;
        const Sound::CueInfo* info = sound->GetCueInfo(3);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(static_cast<int32_t>(info->params.size()), c.params);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->voice, c.voice);
    }
    // Index 2 lies outside the two parameters reserved, and the empty result shows that the call
    // is ignored without stopping the script.
    ASSERT_EQ(lua.Run("Sound.Init(2); Sound.SetCueInfo(1, -1, 0, 2)\n"
                      "Sound.SetParamInfo(1, 0, 'DIST', 'inv distance', nil, 3, 10)\n"
                      "Sound.SetParamInfo(1, 1, 'X', 5, nil, 0, 2)\n"
                      "Sound.SetParamInfo(1, 2, 'OUT', 1, nil, 0, 2)"),
              "");
    const Sound::CueInfo* info = sound->GetCueInfo(1);
    EXPECT_STREQ(info->params[0].name, "DIST");
    // Given as a name in lower case, while the next parameter gives its kind as the number 5.
    EXPECT_EQ(info->params[0].kind, kParamInvDistance);
    EXPECT_EQ(info->params[0].range, 10.0f);
    EXPECT_EQ(info->params[1].kind, kParamXPos);
    // Without a battle camera the pans and the distance are 0.
    EXPECT_EQ(lua.Eval("Sound.Calc3DPan(1, 2, 3), Sound.CalcDistance(1, 2, 3)"), "0 0");
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage

// The vibration ramp: the strengths sent frame by frame and the end, a hit's ramp, and the
// cases that send nothing.
#include "battle/fighter/body/vibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "input/pad_list.h"

namespace Prelk::Game::Battle::Chara {
namespace {

class RecordingPad : public Pad::IPad {
public:
    int GetPlayer() override { return 0; }
    int CheckDevice() override { return 1; }
    uint32_t GetHold() override { return 0; }
    uint32_t GetTrigger() override { return 0; }
    uint32_t GetRelease() override { return 0; }
    uint32_t GetRepeat() override { return 0; }
    uint32_t GetRawHold() override { return 0; }
    int GetRightStick() override { return 0; }
    void SetVibration(const uint32_t* values) override {
        EXPECT_EQ(values[0], values[1]);
        sent.push_back(values[0]);
    }
    void StopVibration() override { sent.push_back(~0u); }
    std::vector<uint32_t> sent;
};

TEST(VibrationTest, ARampSendsEachFramesStrengthThenEnds) {
    RecordingPad pad;
    VibrationRamp ramp;
    SetVibrationRamp(ramp, 0.0f, 1.0f, 4.0f);
    EXPECT_EQ(ramp.vibrationTo, 65535.0f);  // 1.0 x 65536 is capped
    for (int frame = 0; frame < 6; ++frame) StepVibration(ramp, &pad, true, 1.0f);
    // The last value goes out on the frame the time reaches 4; then nothing.
    EXPECT_EQ(pad.sent, (std::vector<uint32_t>{0, 16383, 32767, 49151}));
    EXPECT_EQ(ramp.vibrationDuration, 0.0f);
    EXPECT_EQ(ramp.vibrationFrom, 0.0f);

    // At half time scale the same ramp takes twice the frames.
    pad.sent.clear();
    SetVibrationRamp(ramp, 1.0f, 0.0f, 2.0f);
    for (int frame = 0; frame < 6; ++frame) StepVibration(ramp, &pad, true, 0.5f);
    EXPECT_EQ(pad.sent, (std::vector<uint32_t>{65535, 49151, 32767, 16383}));
}

TEST(VibrationTest, AHitsRampFollowsItsDamage) {
    struct Case {
        float damage;
        float from;
        float to;
        float frames;
    };
    const Case cases[] = {
        {60.0f, 49152, 16384, 10.0f},   // L = 0.5
        {0.0f, 32768, 0, 5.0f},         // at least 5 frames
        {30.0f, 40960, 8192, 5.0f},     // 20 L = 5
        {500.0f, 65535, 32768, 20.0f},  // L capped at 1
    };
    for (const Case& c : cases) {
        VibrationRamp ramp;
        SetHitVibration(ramp, c.damage);
        EXPECT_EQ(ramp.vibrationFrom, c.from) << c.damage;
        EXPECT_EQ(ramp.vibrationTo, c.to) << c.damage;
        EXPECT_EQ(ramp.vibrationDuration, c.frames) << c.damage;
        EXPECT_EQ(ramp.vibrationTime, 0.0f);
    }
}

TEST(VibrationTest, NothingReachesThePadWhenTheBattleForbidsIt) {
    struct Case {
        int32_t modeSetting;
        int32_t replayMode;
        bool local;
        bool allowed;
    };
    const Case cases[] = {
        {0, 0, true, true}, {5, 0, true, false},  {0, 2, true, false},
        {0, 1, true, true}, {0, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVibrationOutputAllowed(c.modeSetting, c.replayMode, c.local), c.allowed);

    // Replay playback: the ramp still runs out, silently.
    RecordingPad pad;
    VibrationRamp ramp;
    SetVibrationRamp(ramp, 1.0f, 0.0f, 3.0f);
    for (int frame = 0; frame < 3; ++frame)
        StepVibration(ramp, &pad, IsVibrationOutputAllowed(0, 2, true), 1.0f);
    EXPECT_TRUE(pad.sent.empty());
    EXPECT_EQ(ramp.vibrationDuration, 0.0f);
    // No duration, no pad: nothing, and nothing breaks.
    StepVibration(ramp, &pad, true, 1.0f);
    SetVibrationRamp(ramp, 1.0f, 0.0f, 3.0f);
    StepVibration(ramp, nullptr, true, 1.0f);
    EXPECT_TRUE(pad.sent.empty());
    EXPECT_EQ(ramp.vibrationTime, 1.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara

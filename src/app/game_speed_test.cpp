/*
 * Runs the game speed code against a platform object owned by the fixture, so the frame rate it
 * sets can be read back from that object's display settings. The tests cover the game speed, the
 * system speed and the speeds kept per peer. A reset before and after each test keeps one test's
 * speeds out of the next.
 */
#include "app/game_speed.h"

#include <gtest/gtest.h>

#include "platform/afx_system.h"

namespace Prelk {
namespace {

class GameSpeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Afx::System::SetInstanceOverride(&platform_);
        ResetGameSpeedForTest();
    }
    void TearDown() override {
        ResetGameSpeedForTest();
        Afx::System::SetInstanceOverride(nullptr);
    }
    float FrameRate() { return platform_.GetDisplaySettings()->targetFrameRate; }

    Afx::System platform_;
};

TEST_F(GameSpeedTest, GameSpeedSetsEffectiveSpeedAndTargetFrameRate) {
    struct Case {
        float speed;
        float effective;
        float frameRate;
    };
    // The rate is 60 divided by the effective speed and never above 60: 1.5 gives 40, 3.0 is
    // capped at 2 and gives 30, 0.5 stays at 60. The requested speed is still returned unchanged.
    const Case cases[] = {
        {1.0f, 1.0f, 60.0f}, {1.5f, 1.5f, 40.0f},  {2.0f, 2.0f, 30.0f}, {3.0f, 2.0f, 30.0f},
        {0.0f, 0.0f, 60.0f}, {-1.0f, 1.0f, 60.0f}, {0.5f, 0.5f, 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SetGameSpeed(c.speed);
        EXPECT_EQ(GetGameSpeed(), c.speed);
        EXPECT_FLOAT_EQ(GetEffectiveSpeed(), c.effective);
        EXPECT_FLOAT_EQ(FrameRate(), c.frameRate);
    }
}

TEST_F(GameSpeedTest, SystemSpeedIsClampedAndGoesThroughTheSettingsSeam) {
    struct Case {
        float speed;
        float stored;
        bool set;
    };
    const Case cases[] = {
        {0.5f, 1.0f, true}, {-3.0f, -1.0f, false}, {0.0f, -1.0f, false}, {1.5f, 1.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        GetGameSpeedControl().SetSystemSpeed(c.speed);
        EXPECT_EQ(GetSystemSpeed(), c.stored);
        EXPECT_EQ(IsSystemSpeedSet(), c.set);
    }
    // The system speed is still 1.5 from the last row. The rate is 60 / 1.5 = 40, so the two
    // speeds are not multiplied.
    GetGameSpeedControl().SetGameSpeed(1.5f);
    EXPECT_FLOAT_EQ(FrameRate(), 40.0f);
}

TEST_F(GameSpeedTest, PeerSpeedsAreReplacedRemovedAndDefaultTo100) {
    EXPECT_EQ(GetPeerGameSpeed(7), 100.0f);
    SetPeerGameSpeed(7, 1.0f);
    SetPeerGameSpeed(0x100000009ull, 1.5f);
    SetPeerGameSpeed(7, 1.25f);
    EXPECT_EQ(GetPeerGameSpeedCount(), 2);
    EXPECT_EQ(GetPeerGameSpeed(7), 1.25f);
    EXPECT_EQ(GetPeerGameSpeed(9), 100.0f);  // the high word is part of the identifier
    EXPECT_EQ(GetMaxPeerGameSpeed(), 1.5f);
    RemovePeerGameSpeed(0x100000009ull);
    EXPECT_EQ(GetMaxPeerGameSpeed(), 1.25f);
    ClearPeerGameSpeeds();
    EXPECT_EQ(GetPeerGameSpeedCount(), 0);
}

}  // namespace
}  // namespace Prelk

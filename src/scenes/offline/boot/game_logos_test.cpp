#include "scenes/offline/boot/game_logos.h"

#include <gtest/gtest.h>

#include "scenes/offline/boot/game_logos_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;
using Testing::Injected;

using GameLogosTest = Testing::AttractSceneTest;

// The update that starts a logo runs its task's first step, which only installs the real one.
// After that the logo ignores all input for 10 frames: a skip comes at the earliest on the 11th.
constexpr int kFirstSkipUpdate = kLogoInputDelayFrames + 1;
// 10 quiet frames, then 2.0 s of 60 Hz frames.
constexpr int kFullTimeUpdates = kLogoInputDelayFrames + 120;

TEST_F(GameLogosTest, ButtonsAndInvitationsEndTheLogosByPassAndPicture) {
    struct Case {
        const char* scene;
        intptr_t word1;  // (1, 0) marks the attract loop
        uint32_t held;
        bool invitation;
        Arrival arrival;
        bool skipped;  // leaves at the first frame that looks at input
    };
    const Case cases[] = {
        // First pass: the maker's logo always shows its full time.
        {"LogoTarsil", 0, 0x1000, false, {"LogoVideo", 0, 0}, false},
        {"LogoTarsil", 0, 0, false, {"LogoVideo", 0, 0}, false},
        {"LogoMiddleware", 0, 0x1000, false, {"LogoInterface", 0, 0}, true},
        {"LogoSound", 0, 0x80, false, {"LogoMiddleware", 0, 0}, true},
        {"LogoSound", 0, 0x20, false, {"LogoMiddleware", 0, 0}, false},  // not a skip button
        // Attract loop: a press goes to the title, except from the last picture.
        {"LogoTarsil", 1, 0x1000, false, {"Title", 0, 0}, true},
        {"LogoMiddleware", 1, 0x40, false, {"Title", 0, 0}, true},
        {"LogoInterface", 1, 0x1000, false, {"Opening", 0, 0}, true},
        {"LogoMiddleware", 1, 0, false, {"LogoInterface", 1, 0}, false},  // the words go on
        {"LogoInterface", 1, 0, false, {"Opening", 0, 0}, false},
        // A pending invitation.
        {"LogoSound", 0, 0, true, {"LogoMiddleware", 0, 0}, true},
        {"LogoMiddleware", 0, 0, true, {"LogoInterface", 0, 0}, true},
        {"LogoInterface", 0, 0, true, {"Title", 0, 0}, true},
        {"LogoTarsil", 1, 0, true, {"Title", 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " words " + std::to_string(c.word1) + " buttons " +
                     std::to_string(c.held) + (c.invitation ? " invitation" : ""));
        TearDown();
        SetUp();
        Register(c.scene, c.scene == std::string("LogoTarsil") ? &Event::CreateScene<GameLogoTarsil>
                          : c.scene == std::string("LogoSound") ? &Event::CreateScene<GameLogoSound>
                          : c.scene == std::string("LogoMiddleware")
                              ? &Event::CreateScene<GameLogoMiddleware>
                              : &Event::CreateScene<GameLogoInterface>);
        // The scene under test first: the first creator registered for a name wins.
        RegisterMarkers({"LogoVideo", "LogoMiddleware", "LogoInterface", "Opening", "Title"});
        Injected().held = c.held;
        Injected().invitation = c.invitation;
        StartScene(c.scene, c.word1, 0);
        const int taken = UpdatesUntilArrival(400);
        ASSERT_EQ(Arrivals().size(), 1u);
        EXPECT_EQ(Arrivals()[0], c.arrival);
        if (c.skipped) {
            EXPECT_EQ(taken, kFirstSkipUpdate);
        } else {
            EXPECT_GE(taken, kFullTimeUpdates);
            EXPECT_LE(taken, kFullTimeUpdates + 2);
        }
    }
}

TEST_F(GameLogosTest, MovieThatCannotBeOpenedIsOverAtOnce) {
    RegisterMarkers({"LogoSound"});
    Register("LogoVideo", &Event::CreateScene<GameLogoVideo>);
    ASSERT_EQ(controller_->ChangeEvent("LogoVideo", 0, 0, 0), 1);
    controller_->ActivateNext();
    // Initialised, started and over at its first update: never a stall.
    EXPECT_GE(UpdatesUntilArrival(10), 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"LogoSound", 0, 0}}));
}

TEST_F(GameLogosTest, PicturePathsFollowTheScreenShape) {
    Register("LogoSound", &Event::CreateScene<GameLogoSound>);
    StartScene("LogoSound");
    EXPECT_EQ(static_cast<GameLogos*>(controller_->GetCurrentEvent())->GetPath(),
              "ui\\advertise\\logo\\sound_1280x720.emz");
    // Without a readable picture the logo still runs its time and draws nothing.
    EXPECT_FALSE(static_cast<GameLogos*>(controller_->GetCurrentEvent())->HasPicture());
}

TEST(LogoGeometryTest, WideScreenByModeAndRatio) {
    struct Case {
        int32_t mode;
        float ratio;
        bool wide;
    };
    const Case cases[] = {
        {0, 1920.0f / 1080.0f, true},  {0, 1680.0f / 1050.0f, true}, {0, 1024.0f / 768.0f, false},
        {0, 1280.0f / 1024.0f, false}, {1, 16.0f / 9.0f, false},     {2, 4.0f / 3.0f, true},
        {3, 4.0f / 3.0f, true},        {4, 16.0f / 9.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWideScreenFor(c.mode, c.ratio), c.wide) << c.mode << " " << c.ratio;
    }
}

TEST(LogoGeometryTest, PictureFitsTheDisplayByCroppingOneAxis) {
    // A 16:9 picture on a 4:3 display keeps its height and loses its sides.
    LogoUvRect narrow = FitLogoPicture(4.0f / 3.0f, 32, 18);
    EXPECT_NEAR(narrow.u0, 0.5f - 0.375f, 1e-5f);
    EXPECT_NEAR(narrow.u1, 0.5f + 0.375f, 1e-5f);
    EXPECT_FLOAT_EQ(narrow.v0, 0.0f);
    EXPECT_FLOAT_EQ(narrow.v1, 1.0f);
    // A 4:3 picture on a 16:9 display spans the width.
    LogoUvRect wide = FitLogoPicture(16.0f / 9.0f, 32, 24);
    EXPECT_FLOAT_EQ(wide.u0, 0.0f);
    EXPECT_FLOAT_EQ(wide.u1, 1.0f);
    EXPECT_NEAR(wide.v1 - wide.v0, 4.0f / 3.0f, 1e-5f);
    // The same shape fills exactly.
    LogoUvRect same = FitLogoPicture(16.0f / 9.0f, 32, 18);
    EXPECT_NEAR(same.v0, 0.0f, 1e-5f);
    EXPECT_NEAR(same.v1, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace Prelk::GameEvents

// The current intrusion detector: made once until released, silent while switched off; the pad
// detector's rule (a side that may enter and accepted its continue, or pressed START while the
// other side plays; side 0 first); and the network detector's challenger (a second member of
// the lobby, met for the match) on side 1.
#include "scenes/offline/intrusion_detector.h"

#include <gtest/gtest.h>

#include "input/pad_system.h"
#include "input/pad_types.h"
#include "online/session/session_holder.h"
#include "scenes/offline/arcade_mode.h"

namespace Prelk::GameEvents {
namespace {

class IntrusionDetectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
    }
    void TearDown() override {
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
    }
};

TEST_F(IntrusionDetectorTest, OneDetectorIsCurrentUntilReleasedAndStartsSwitchedOff) {
    EXPECT_EQ(GetIntruder(), -1);
    EXPECT_FALSE(IsIntrusionDetected());
    EnableIntrusionDetector();  // nothing to switch on
    IntrusionDetector* net = CreateIntrusionDetector(kNetIntrusionDetector, nullptr);
    ASSERT_NE(net, nullptr);
    EXPECT_FALSE(net->IsEnabled());
    // A second creation keeps the first.
    EXPECT_EQ(CreateIntrusionDetector(kPadIntrusionDetector, nullptr), nullptr);
    EXPECT_EQ(GetIntrusionDetector(), net);
    EXPECT_EQ(GetIntruder(), 1);
    ReleaseIntrusionDetector();
    EXPECT_EQ(GetIntrusionDetector(), nullptr);
    IntrusionDetector* pad = CreateIntrusionDetector(kPadIntrusionDetector, nullptr);
    EXPECT_NE(pad, nullptr);
    EXPECT_NE(pad, net);
    ReleaseIntrusionDetector();
    EXPECT_EQ(CreateIntrusionDetector(7, nullptr), nullptr);
}

TEST_F(IntrusionDetectorTest, ASecondMemberOfTheHostedLobbyIsAChallengerOnceSwitchedOn) {
    CreateIntrusionDetector(kNetIntrusionDetector, nullptr);
    Ssnsys::SessionAttributesEx ranked;
    ranked.mode = 0;
    ranked.resultCount = 2;
    Ssnsys::GetSessionHolder()->CreateSession(ranked);
    for (int32_t i = 0; i < 3; ++i) Ssnsys::UpdateSessions();
    EnableIntrusionDetector();
    EXPECT_FALSE(IsIntrusionDetected());  // the host alone
    Ssnsys::Session* hosted = Ssnsys::GetEmbeddedSessionHolder()->GetHostSession();
    hosted->AddRemoteMember();
    DisableIntrusionDetector();
    EXPECT_FALSE(IsIntrusionDetected());  // off: whatever the session holds
    EXPECT_FALSE(hosted->HasMetToLobby());
    EnableIntrusionDetector();
    EXPECT_TRUE(IsIntrusionDetected());
    EXPECT_TRUE(hosted->HasMetToLobby());  // the match was called
    EXPECT_EQ(GetIntruder(), 1);
}

// Each side's part: its state as the battle leaves it, whether it may enter, whether it has a
// joined device and presses START on it.
struct PadSide {
    int32_t state;  // 0 out, 1 playing, 2 countdown, 3 game over
    bool entry;
    bool presses;
};

struct PadDetectCase {
    const char* name;
    PadSide sides[2];
    bool locked;
    int32_t intruder;  // -1 none
};

class PadIntrusionDetectorTest : public IntrusionDetectorTest {
protected:
    void TearDown() override {
        Pads()->ResetInput(0, 0, 0, 0, 0);
        for (int p = 0; p < 2; ++p) Pads()->AssignDevice(p, Pad::kNoDevice);
        IntrusionDetectorTest::TearDown();
    }
    static Pad::System* Pads() { return Pad::System::GetInstance(); }
    // The sides whose devices press START get one; the others have none (no device of the
    // process's pads is free to claim in a unit test).
    static void GiveDevices(const PadDetectCase& c) {
        for (int p = 0; p < 2; ++p) {
            Pads()->SetDeviceKind(p, Pad::kPadKindKeyboard);
            Pads()->AssignDevice(p, c.sides[p].presses ? p : Pad::kNoDevice);
            if (c.sides[p].presses) Pads()->SetJoined(p, 1);
        }
    }
    static void Shape(Arcade::ModeStatus& status, const PadDetectCase& c) {
        for (int p = 0; p < 2; ++p) {
            status.SetEntryAllowed(p, 1);
            switch (c.sides[p].state) {
                case 1:
                    status.SetPlaying(p);
                    break;
                case 2:
                    status.StartContinue(p);
                    break;
                case 3:
                    status.SetPlaying(p);
                    status.SetGameOver(p);
                    break;
                default:
                    break;
            }
        }
        for (int p = 0; p < 2; ++p) status.SetEntryAllowed(p, c.sides[p].entry ? 1 : 0);
    }
};

TEST_F(PadIntrusionDetectorTest, WhoBreaksIn) {
    const PadDetectCase cases[] = {
        {"START of side 2 while side 1 plays", {{1, true, false}, {0, true, true}}, false, 1},
        {"side 2 may not enter", {{1, true, false}, {0, false, true}}, false, -1},
        {"side 1 is not playing", {{0, true, false}, {0, true, true}}, false, -1},
        {"side 1's game over", {{3, true, false}, {0, true, true}}, false, -1},
        {"no press", {{1, true, false}, {0, true, false}}, false, -1},
        {"a playing side does not break in", {{1, true, true}, {1, true, true}}, false, -1},
        {"locked", {{1, true, false}, {0, true, true}}, true, -1},
        // START in the countdown continues, and breaks in whatever the other side does.
        {"side 2 continues", {{0, true, false}, {2, true, true}}, false, 1},
        {"both qualify: side 1 first", {{2, true, true}, {0, true, true}}, false, 0},
    };
    for (const PadDetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseIntrusionDetector();
        Arcade::ModeStatus status(nullptr, [] { return false; });
        GiveDevices(c);
        Shape(status, c);
        Pads()->ResetInput(0, Pad::Start, 0, 0, 0);
        // The countdown takes the press: a side counting down accepts its continue.
        status.Update();
        status.SetPaused(c.locked ? 1 : 0);
        ASSERT_NE(CreateIntrusionDetector(kPadIntrusionDetector, &status), nullptr);
        EXPECT_FALSE(IsIntrusionDetected());  // off: nothing, whatever the pads do
        EnableIntrusionDetector();
        EXPECT_EQ(IsIntrusionDetected(), c.intruder >= 0);
        if (c.intruder >= 0) {
            EXPECT_EQ(GetIntruder(), c.intruder);
        }
        Pads()->ResetInput(0, 0, 0, 0, 0);
    }
}

TEST_F(PadIntrusionDetectorTest, IgnoresTheBattlesMessages) {
    IntrusionDetector* made = CreateIntrusionDetector(kPadIntrusionDetector, nullptr);
    auto* receiver = dynamic_cast<Game::Battle::IMessageReceivable*>(made);
    ASSERT_NE(receiver, nullptr);
    EnableIntrusionDetector();
    receiver->Receive(Game::Battle::Message{});
    EXPECT_FALSE(IsIntrusionDetected());  // no mode status to read
}

}  // namespace
}  // namespace Prelk::GameEvents

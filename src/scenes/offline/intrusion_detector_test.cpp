// The current intrusion detector: made once until released, silent while switched off, and the
// network detector's challenger (a second member of the lobby, met for the match) on side 1.
#include "scenes/offline/intrusion_detector.h"

#include <gtest/gtest.h>

#include "online/session/session_holder.h"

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

}  // namespace
}  // namespace Prelk::GameEvents

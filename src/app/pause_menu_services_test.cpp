// The pause menus' services as the application answers them: the fight-request session's
// members and its going away come from the session holder, and the detector switch reaches the
// current intrusion detector.
#include "app/pause_menu_services.h"

#include <gtest/gtest.h>

#include "battle/hud/pause/menu_services.h"
#include "data/records/fight_request.h"
#include "online/session/session_holder.h"
#include "scenes/offline/intrusion_detector.h"

namespace Prelk {
namespace {

class PauseMenuServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ssnsys::ResetSessionsForTesting();
        GameEvents::ReleaseIntrusionDetector();
        Game::Pause::SetMenuServices(GamePauseMenuServices());
    }
    void TearDown() override {
        Game::Pause::SetMenuServices(Game::Pause::MenuServices{});
        GameEvents::ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
        Game::FightRequestPause = Game::kFightRequestWaiting;
    }
    // A lobby hosted and open, as the training battle's fight requests leave it.
    Ssnsys::Session* HostLobby() {
        Ssnsys::GetSessionHolder()->CreateSession(Ssnsys::SessionAttributesEx{});
        for (int i = 0; i < 30 && Ssnsys::GetSessionHolder()->GetSession()->IsBusy(); ++i)
            Ssnsys::UpdateSessions();
        return Ssnsys::GetEmbeddedSessionHolder()->GetHostSession();
    }
};

TEST_F(PauseMenuServicesTest, TheSessionsMembersAndItsLeavingComeFromTheSessionHolder) {
    EXPECT_EQ(Game::Pause::GetSessionMembers(), -1) << "no session";
    Ssnsys::Session* lobby = HostLobby();
    ASSERT_EQ(lobby->GetState(), Ssnsys::kSessionInLobby);
    EXPECT_EQ(Game::Pause::GetSessionMembers(), 1);
    lobby->AddRemoteMember();
    EXPECT_EQ(Game::Pause::GetSessionMembers(), 2);
    EXPECT_FALSE(Game::Pause::IsSessionEnding());
    Game::Pause::LeaveSession();
    EXPECT_EQ(Game::Pause::GetSessionMembers(), -1);
}

TEST_F(PauseMenuServicesTest, TheDetectorSwitchReachesTheCurrentDetector) {
    Game::Pause::DisableIntrusionDetector();  // none yet: nothing happens
    GameEvents::IntrusionDetector* detector =
        GameEvents::CreateIntrusionDetector(GameEvents::kNetIntrusionDetector, nullptr);
    ASSERT_NE(detector, nullptr);
    GameEvents::EnableIntrusionDetector();
    Game::Pause::DisableIntrusionDetector();
    EXPECT_FALSE(detector->IsEnabled());
}

}  // namespace
}  // namespace Prelk

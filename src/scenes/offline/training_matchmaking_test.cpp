// The training battle's fight-request matchmaking over the in-process sessions and a scripted
// host, with the shared generator seeded: the two conversion tables, hosting, the wait, the
// search, the join, hosting again after a failed join, the recovery after a pause, no search
// in a two-human battle, and nothing at all with fight requests off.
#include "scenes/offline/training_matchmaking.h"

#include <gtest/gtest.h>

#include "engine/em_random.h"
#include "scenes/offline/intrusion_detector.h"

namespace Prelk::GameEvents {
namespace {

using Ssnsys::SessionAttributesEx;

TEST(TrainingMatchmakingTest, TheSearchTableFillsTheCodesOfEachMatchType) {
    struct Case {
        int32_t type, search1, search2, search3, ranked, team, tournament;
        // mode, condition1 (code A), condition2 (code B), worldwide, matchStyle (ranked),
        // condition3 (team), condition4 (tournament); the answer
        int32_t mode, a, b, worldwide, ranked_, team_, tournament_, answer;
    };
    const SessionAttributesEx d;
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 3, 4, 1, 2, d.condition3, d.condition4, 0},
        {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, d.condition3, d.condition4, 0},
        {1, 2, 2, 2, 2, 2, 2, 0, 1, 1, d.worldwide, 1, d.condition3, d.condition4, 1},
        {1, 3, 3, 3, 3, 3, 3, 0, 2, 2, d.worldwide, d.matchStyle, d.condition3, d.condition4, 2},
        {2, 0, 0, 1, 0, 0, 0, 2, 3, 4, 0, d.matchStyle, 3, d.condition4, 0},
        {2, 1, 2, 0, 1, 1, 1, 2, 1, 0, 1, d.matchStyle, 0, d.condition4, 0},
        {2, 3, 3, 0, 3, 2, 3, 2, 2, 2, 1, d.matchStyle, 1, d.condition4, 0},
        {2, 3, 3, 0, 3, 3, 3, 2, 2, 2, 1, d.matchStyle, 2, d.condition4, 0},
        {3, 0, 0, 0, 0, 0, 0, 4, 3, 4, 1, d.matchStyle, d.condition3, 2, 0},
        {3, 0, 0, 0, 0, 0, 1, 4, 3, 4, 1, d.matchStyle, d.condition3, 0, 0},
        {3, 0, 0, 0, 0, 0, 2, 4, 3, 4, 1, d.matchStyle, d.condition3, 1, 0},
        {3, 0, 0, 0, 0, 0, 3, 4, 3, 4, 1, d.matchStyle, d.condition3, d.condition4, 0},
        // Other match types set no match code; values above 3 leave the codes.
        {0, 7, 4, 9, 5, 5, 5, d.mode, d.condition1, d.condition2, d.worldwide, d.matchStyle,
         d.condition3, d.condition4, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " s1 " << c.search1 << " s2 "
                                        << c.search2 << " s3 " << c.search3 << " codes "
                                        << c.ranked << c.team << c.tournament);
        FightRequestSettings s{true, c.type, c.search1, c.search2, c.search3,
                               c.ranked, c.team, c.tournament};
        SessionAttributesEx a;
        EXPECT_EQ(ConvertSearchSettings(s, &a), c.answer);
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.condition1, c.a);
        EXPECT_EQ(a.condition2, c.b);
        EXPECT_EQ(a.worldwide, c.worldwide);
        EXPECT_EQ(a.matchStyle, c.ranked_);
        EXPECT_EQ(a.condition3, c.team_);
        EXPECT_EQ(a.condition4, c.tournament_);
        EXPECT_EQ(a.flags & 1u, 1u);
        EXPECT_EQ(a.rankByPing, 1);
    }
}

TEST(TrainingMatchmakingTest, TheCreationTableFillsTheCodesAndTheSlots) {
    struct Case {
        int32_t type, setting;  // search settings 1 and 2 and the type's own setting
        int32_t a, b, code, slots;
    };
    const Case cases[] = {
        {1, 0, 2, 1, 2, 2}, {1, 1, 0, 0, 0, 2}, {1, 2, 1, 1, 1, 2}, {1, 3, 2, 2, -1, 2},
        {2, 0, 2, 1, 0, 3}, {2, 1, 0, 0, 0, 3}, {2, 2, 1, 1, 1, 5}, {2, 3, 2, 2, 2, 7},
        {3, 0, 2, 1, 1, 7}, {3, 1, 0, 0, 0, 3}, {3, 2, 1, 1, 1, 7}, {3, 3, 2, 2, -1, 0},
        // Above 3: the codes stay, and the lobby keeps the hosting's slot count 0.
        {2, 4, -1, -1, -1, 0}, {3, 6, -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " setting " << c.setting);
        FightRequestSettings s{true, c.type, c.setting, c.setting, 2,
                               c.setting, c.setting, c.setting};
        SessionAttributesEx a;
        a.resultCount = 0;
        a.flags = 0x2u;
        const SessionAttributesEx d;
        EXPECT_EQ(ConvertCreationSettings(s, &a), 1);
        EXPECT_EQ(a.condition1, c.a >= 0 ? c.a : d.condition1);
        EXPECT_EQ(a.condition2, c.b >= 0 ? c.b : d.condition2);
        const int32_t code = c.type == 1 ? a.matchStyle : c.type == 2 ? a.condition3 : a.condition4;
        const int32_t keep = c.type == 1 ? d.matchStyle : c.type == 2 ? d.condition3 : d.condition4;
        EXPECT_EQ(code, c.code >= 0 ? c.code : keep);
        EXPECT_EQ(a.resultCount, c.slots);
        EXPECT_EQ(a.rankByPing, 0);
        EXPECT_EQ(a.flags & 1u, 1u);
        // Tournaments clear flag bit 1.
        EXPECT_EQ((a.flags & 2u) != 0, c.type != 3);
    }
}

class ScriptedHost final : public IMatchmakingHost {
public:
    FightRequestSettings settings{true, 1, 1, 1, 0, 1, 0, 0};
    bool online = true;
    bool versus = false;
    int32_t icon = -1;  // -1 never set

    FightRequestSettings GetSettings() override { return settings; }
    bool IsOnline() override { return online; }
    bool IsVersusBattle() override { return versus; }
    void GetValidator(int32_t points[3], float* value) override {
        points[0] = 100;
        points[1] = 200;
        points[2] = 300;
        *value = 0.25f;
    }
    int32_t GetSelectedIcon() override { return 9; }
    int32_t GetEditionLevel() override { return 2; }
    void SetNetIcon(bool shown) override { icon = shown ? 1 : 0; }
};

class TrainingMatchmakingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ssnsys::ResetSessionsForTesting();
        SetPauseResumeRequest(0);
        ReleaseIntrusionDetector();
        CreateIntrusionDetector(kNetIntrusionDetector, nullptr);
        Eva::EmRandom::GetInstance().SetSeed(1234);
    }
    void TearDown() override {
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
        SetPauseResumeRequest(0);
    }
    // A frame as the battle runs it: the sessions' work, the battle's update, the online task.
    bool Frame() {
        Ssnsys::UpdateSessions();
        const bool rest = matchmaking_.Update();
        matchmaking_.UpdateHosting();
        return rest;
    }
    // Frames until the phase is `phase` (at most `cap`); the frames it took, -1 at the cap.
    int32_t RunToPhase(int32_t phase, int32_t cap) {
        for (int32_t f = 1; f <= cap; ++f) {
            Frame();
            if (matchmaking_.GetPhase() == phase) return f;
        }
        return -1;
    }
    static Ssnsys::ISession* Session() { return Ssnsys::GetSessionHolder()->GetSession(); }

    ScriptedHost host_;
    TrainingMatchmaking matchmaking_{&host_};
};

TEST_F(TrainingMatchmakingRunTest, HostWaitSearchJoinAndHostAgainAfterAFailedJoin) {
    matchmaking_.StartHosting();
    const int32_t wait = matchmaking_.GetCountdown();
    EXPECT_GE(wait, 2000);
    EXPECT_LE(wait, 3600);
    Eva::EmRandom copy(1234);
    EXPECT_EQ(wait, 2000 + copy.NextInRange(0, 1600));
    // The lobby opens: joinable, no host migration, the detector on, the icon shown.
    for (int32_t i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(Session()->GetState(), Ssnsys::kSessionInLobby);
    EXPECT_TRUE(Session()->IsHost());
    EXPECT_TRUE(Session()->IsJoinable());
    EXPECT_FALSE(Session()->IsMigrationEnabled());
    EXPECT_TRUE(GetIntrusionDetector()->IsEnabled());
    EXPECT_EQ(host_.icon, 1);
    EXPECT_EQ(Session()->GetAttributes()->mode, 0);
    EXPECT_EQ(Session()->GetAttributes()->points[2], 300);
    EXPECT_EQ(Session()->GetAttributes()->edition, 2);
    EXPECT_EQ(Session()->GetAttributes()->level, kContentLevel);
    EXPECT_EQ(Session()->GetAttributes()->value60, 9);

    // The wait runs out: a search of three results ranked by ping, for 500 frames.
    Ssnsys::SessionFinder* finder = Ssnsys::GetEmbeddedSessionFinder();
    const int32_t frames = RunToPhase(1, 4000);
    EXPECT_GT(frames, wait - 3);
    EXPECT_LE(frames, wait + 1);
    EXPECT_EQ(finder->GetSearchCount(), 1u);
    EXPECT_EQ(finder->GetLastSearch().resultCount, 3);
    EXPECT_EQ(finder->GetLastSearch().rankByPing, 1);
    EXPECT_FALSE(finder->IsLongProbe());
    EXPECT_LE(matchmaking_.GetSearchWait(), 500);
    // Nothing found: back to waiting with a new countdown.
    EXPECT_GT(RunToPhase(0, 10), 0);
    EXPECT_GE(matchmaking_.GetCountdown(), 2000);

    // The next search finds a lobby: the hosted one is left and the first result joined.
    Ssnsys::GetSessionScript().lobbies = {Ssnsys::Room{42, {}, 1}, Ssnsys::Room{43, {}, 1}};
    Ssnsys::GetSessionScript().joinSucceeds = false;
    Ssnsys::GetSessionScript().joinFrames = 4;
    matchmaking_.SetCountdown(0);
    ASSERT_GT(RunToPhase(2, 20), 0);
    EXPECT_EQ(matchmaking_.GetJoinInfo().room.lobbyId, 42u);
    EXPECT_EQ(matchmaking_.GetJoinInfo().points[1], 200);
    EXPECT_EQ(matchmaking_.GetJoinInfo().level, kContentLevel);
    EXPECT_EQ(Ssnsys::GetEmbeddedSessionHolder()->GetCurrentIndex(), 0);
    EXPECT_EQ(Ssnsys::GetEmbeddedSessionHolder()->GetHostSession()->GetState(),
              Ssnsys::kSessionIdle);
    EXPECT_EQ(finder->GetResultCount(), 0);
    // While the join runs, the rest of the battle's update is skipped.
    EXPECT_FALSE(Frame());
    // The join fails; the wait runs down and the lobby is hosted again.
    const int32_t left = matchmaking_.GetSearchWait();
    bool hostedAgain = false;
    for (int32_t f = 0; f < left + 5 && !hostedAgain; ++f) {
        Frame();
        hostedAgain = Ssnsys::GetEmbeddedSessionHolder()->GetCurrentIndex() == 1;
    }
    EXPECT_TRUE(hostedAgain);
    EXPECT_EQ(matchmaking_.GetPhase(), 0);
}

TEST_F(TrainingMatchmakingRunTest, NoSearchInATwoHumanBattleOrOfflineAndNoneFoundJoined) {
    Ssnsys::GetSessionScript().lobbies = {Ssnsys::Room{42, {}, 1}};
    struct Case {
        const char* what;
        bool versus, online;
    };
    for (const Case c : {Case{"two humans", true, true}, Case{"offline", false, false}}) {
        SCOPED_TRACE(c.what);
        Ssnsys::GetEmbeddedSessionFinder()->ClearResults();
        const uint32_t searches = Ssnsys::GetEmbeddedSessionFinder()->GetSearchCount();
        host_.versus = c.versus;
        host_.online = c.online;
        matchmaking_.StartHosting();
        matchmaking_.SetCountdown(0);
        for (int32_t f = 0; f < 20; ++f) Frame();
        EXPECT_EQ(Ssnsys::GetEmbeddedSessionFinder()->GetSearchCount(), searches);
        EXPECT_NE(Ssnsys::GetEmbeddedSessionHolder()->GetCurrentIndex(), 0);
        EXPECT_EQ(matchmaking_.GetPhase(), 0);
    }
}

// A challenger in the hosted lobby makes two members: no search while they are there; once
// the player is alone again the search comes.
TEST_F(TrainingMatchmakingRunTest, NoSearchWhileAChallengerIsInTheLobby) {
    Ssnsys::SessionFinder* finder = Ssnsys::GetEmbeddedSessionFinder();
    matchmaking_.StartHosting();
    for (int32_t i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(Session()->GetState(), Ssnsys::kSessionInLobby);
    Ssnsys::GetEmbeddedSessionHolder()->GetHostSession()->AddRemoteMember();
    ASSERT_EQ(Session()->GetMemberCount(), 2);
    const uint32_t searches = finder->GetSearchCount();
    matchmaking_.SetCountdown(0);
    for (int32_t f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(finder->GetSearchCount(), searches);
    Ssnsys::GetEmbeddedSessionHolder()->GetHostSession()->RemoveRemoteMember();
    matchmaking_.SetCountdown(0);
    for (int32_t f = 0; f < 5; ++f) Frame();
    EXPECT_EQ(finder->GetSearchCount(), searches + 1);
}

TEST_F(TrainingMatchmakingRunTest, BackFromAPauseTheLobbyIsTakenUpOrHostedAgain) {
    matchmaking_.StartHosting();
    for (int32_t i = 0; i < 3; ++i) Frame();
    // A pause menu closed the lobby to challengers.
    Session()->SetJoinable(false);
    Session()->SetPeerListening(false);
    DisableIntrusionDetector();
    host_.icon = 0;
    // The training menu, going back to the battle, asks through the pause menus' word.
    Game::FightRequestPause = Game::kFightRequestResume;
    Frame();
    EXPECT_EQ(Game::FightRequestPause, Game::kFightRequestWaiting);
    EXPECT_TRUE(Session()->IsJoinable());
    EXPECT_TRUE(Session()->IsPeerListening());
    EXPECT_TRUE(GetIntrusionDetector()->IsEnabled());
    EXPECT_EQ(host_.icon, 1);
    // Without a session left, it hosts anew.
    Ssnsys::GetSessionHolder()->LeaveAllSessions();
    SetPauseResumeRequest(2);
    Frame();
    EXPECT_EQ(GetPauseResumeRequest(), 0);
    EXPECT_EQ(Ssnsys::GetEmbeddedSessionHolder()->GetCurrentIndex(), 1);
    EXPECT_TRUE(matchmaking_.IsHosting());
}

TEST_F(TrainingMatchmakingRunTest, StoppingLeavesALobbyWithoutAChallengerAndKeepsOneWithIt) {
    for (bool challenger : {false, true}) {
        SCOPED_TRACE(challenger ? "challenger in" : "alone");
        Ssnsys::ResetSessionsForTesting();
        matchmaking_.StartHosting();
        for (int32_t i = 0; i < 3; ++i) Frame();
        if (challenger) Ssnsys::GetEmbeddedSessionHolder()->GetHostSession()->AddRemoteMember();
        SetPauseResumeRequest(1);
        matchmaking_.Stop();
        EXPECT_EQ(Session()->GetState() == Ssnsys::kSessionInLobby, challenger);
        EXPECT_EQ(GetPauseResumeRequest(), 0);
        EXPECT_EQ(host_.icon, 0);
    }
}

TEST_F(TrainingMatchmakingRunTest, WithFightRequestsOffNothingRuns) {
    host_.settings.enabled = false;
    const uint32_t searches = Ssnsys::GetEmbeddedSessionFinder()->GetSearchCount();
    matchmaking_.SetCountdown(0);
    SetPauseResumeRequest(2);
    for (int32_t f = 0; f < 30; ++f) EXPECT_TRUE(Frame());
    SetPauseResumeRequest(0);
    for (int32_t f = 0; f < 30; ++f) Frame();
    EXPECT_FALSE(Ssnsys::GetSessionHolder()->IsAnySessionActive());
    EXPECT_EQ(Ssnsys::GetEmbeddedSessionFinder()->GetSearchCount(), searches);
    EXPECT_EQ(host_.icon, -1);
}

}  // namespace
}  // namespace Prelk::GameEvents

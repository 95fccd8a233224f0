// The in-process sessions, their holder and the lobby search, as the scenes drive them: hosting,
// joining (scripted to succeed or fail), leaving, searching, and the members a test adds.
#include "online/session/session_holder.h"

#include <gtest/gtest.h>

namespace Prelk::Ssnsys {
namespace {

// Drives the public session interfaces through scripted outcomes and counted frames, with no
// network or waiting. Each test shapes the result through GetSessionScript(), starts a create,
// join or search, then calls Frames() to step the shared state until the operation has ended, and
// checks state both before and after that point. The script, the holder and the finder are reached
// through global accessors, so the fixture resets them around every test. The final test stands
// apart from the fixture because it only parses a string into a fresh script.
class SessionHolderTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps a test independent of what ran before it and leaves no live
    // session or altered script for code that runs after it.
    void SetUp() override { ResetSessionsForTesting(); }
    void TearDown() override { ResetSessionsForTesting(); }
    static void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) UpdateSessions();
    }
    // Builds what a joiner brings along: the room as a search would return it, plus the joiner's
    // own values, chosen as distinct non-zero numbers so that a lost or swapped field shows up.
    static SessionJoinInfo Target(uint64_t lobby, int32_t members = 1) {
        SessionJoinInfo info;
        info.room.lobbyId = lobby;
        info.room.attributes.mode = 0;
        info.room.members = members;
        info.points[1] = 500;
        info.value60 = 7;
        info.level = 4;
        return info;
    }
    SessionHolder* holder_ = GetEmbeddedSessionHolder();
};

TEST_F(SessionHolderTest, WithoutASessionTheHolderAnswersAnIdleOneWithoutMembers) {
    // The answer without a session is an object and not null, so scenes can query it without a
    // check of their own.
    ISession* none = GetSessionHolder()->GetSession();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetState(), kSessionIdle);
    EXPECT_EQ(none->GetMemberCount(), 0);
    EXPECT_FALSE(none->IsBusy());
    EXPECT_FALSE(GetSessionHolder()->IsAnySessionActive());
    // The idle session takes no host's work.
    none->SetJoinable(true);
    none->MeetToLobby();
    EXPECT_FALSE(none->IsJoinable());
    EXPECT_FALSE(none->HasMetToLobby());
}

TEST_F(SessionHolderTest, AHostedLobbyOpensAfterItsFramesWithTheHostAlone) {
    // Three frames make the boundary visible: after Frames(2) the create must still be busy, and
    // the third frame must finish it.
    GetSessionScript().createFrames = 3;
    SessionAttributesEx attributes;
    attributes.mode = 0;
    attributes.resultCount = 2;
    ISession* session = GetSessionHolder()->CreateSession(attributes);
    // The holder's index tells which session is chosen: 1 after hosting, 0 after joining, and -1
    // once all sessions are left.
    EXPECT_EQ(holder_->GetCurrentIndex(), 1);
    EXPECT_EQ(session->GetState(), kSessionCreating);
    EXPECT_TRUE(session->IsBusy());
    EXPECT_TRUE(GetSessionHolder()->IsAnySessionActive());
    Frames(2);
    EXPECT_TRUE(session->IsBusy());
    Frames(1);
    EXPECT_EQ(session->GetState(), kSessionInLobby);
    EXPECT_FALSE(session->IsBusy());
    EXPECT_TRUE(session->IsHost());
    EXPECT_EQ(session->GetMemberCount(), 1);
    EXPECT_FALSE(session->IsFull());
    // A challenger fills the two slots: the host may call the match.
    holder_->GetHostSession()->AddRemoteMember();
    EXPECT_TRUE(session->IsFull());
    EXPECT_FALSE(session->HasMetToLobby());
    session->MeetToLobby();
    EXPECT_TRUE(session->HasMetToLobby());
    // A second create while one runs changes nothing.
    GetSessionHolder()->CreateSession(SessionAttributesEx{});
    EXPECT_EQ(session->GetAttributes()->mode, 0);
    GetSessionHolder()->LeaveSession();
    EXPECT_EQ(session->GetState(), kSessionIdle);
    EXPECT_EQ(holder_->GetCurrentIndex(), 1);  // leaving keeps the choice
}

TEST_F(SessionHolderTest, AJoinEndsInTheLobbyAndLeavesTheHostedOneOrFailsIdle) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "joined" : "failed");
        // The second pass must not inherit the joined session or the choice of the first.
        ResetSessionsForTesting();
        GetSessionHolder()->CreateSession(SessionAttributesEx{});
        // Lets the hosted lobby open first, so that the join starts while another session is live.
        Frames(2);
        GetSessionScript().joinSucceeds = succeeds;
        ISession* guest = GetSessionHolder()->JoinSession(Target(77, 1));
        EXPECT_EQ(holder_->GetCurrentIndex(), 0);
        EXPECT_EQ(guest->GetState(), kSessionJoining);
        EXPECT_TRUE(guest->IsBusy());
        // The joiner's own values travel into the attributes.
        EXPECT_EQ(guest->GetAttributes()->points[1], 500);
        EXPECT_EQ(guest->GetAttributes()->value60, 7);
        Frames(2);
        EXPECT_FALSE(guest->IsBusy());
        if (succeeds) {
            EXPECT_EQ(guest->GetState(), kSessionInLobby);
            // The target room held 1 member, and the joiner makes 2.
            EXPECT_EQ(guest->GetMemberCount(), 2);
            EXPECT_FALSE(guest->IsHost());
            // Only a join that succeeded gives up the hosted lobby; the failing branch checks that
            // it is still open.
            EXPECT_EQ(holder_->GetHostSession()->GetState(), kSessionIdle);
        } else {
            EXPECT_EQ(guest->GetState(), kSessionIdle);
            EXPECT_EQ(guest->GetLastError(), 2);
            EXPECT_EQ(holder_->GetHostSession()->GetState(), kSessionInLobby);
        }
    }
    GetSessionHolder()->LeaveAllSessions();
    EXPECT_EQ(holder_->GetCurrentIndex(), -1);
    EXPECT_FALSE(GetSessionHolder()->IsAnySessionActive());
}

TEST_F(SessionHolderTest, ASearchFindsTheScriptedLobbiesUpToItsResultCount) {
    for (uint64_t id : {11, 12, 13, 14}) GetSessionScript().lobbies.push_back(Room{id, {}, 1});
    GetSessionScript().searchFrames = 2;
    ISessionFinder* finder = GetSessionFinder();
    SessionAttributesEx search;
    // One fewer than the four scripted lobbies, so the limit and not the list decides the count.
    search.resultCount = 3;
    finder->Search(search);
    EXPECT_TRUE(finder->IsBusy());
    EXPECT_EQ(finder->GetResultCount(), 0);
    Frames(2);
    EXPECT_FALSE(finder->IsBusy());
    ASSERT_EQ(finder->GetResultCount(), 3);
    EXPECT_EQ(finder->GetResult(0)->lobbyId, 11u);
    // Indexes run from 0 to 2 here; one past the end and a negative one both answer null.
    EXPECT_EQ(finder->GetResult(3), nullptr);
    EXPECT_EQ(finder->GetResult(-1), nullptr);
    finder->ClearResults();
    EXPECT_EQ(finder->GetResultCount(), 0);
    // A cancelled search finds nothing.
    finder->Search(search);
    finder->Cancel();
    // One frame more than the search needs, so a search that had survived the cancel would have
    // delivered by now.
    Frames(3);
    EXPECT_FALSE(finder->IsBusy());
    EXPECT_EQ(finder->GetResultCount(), 0);
}

TEST_F(SessionHolderTest, MatchingLobbiesFollowTheListedOnesOfTheKindSearchedForHeldByTheirHost) {
    GetSessionScript().lobbies = {Room{11, {}, 3}};
    // One listed lobby and three matching ones make four candidates; the result count of 3 leaves
    // room for only two of the matching ones.
    GetSessionScript().matchingLobbies = 3;
    SessionAttributesEx search;
    search.mode = 2;
    search.condition3 = 1;
    search.resultCount = 3;
    ISessionFinder* finder = GetSessionFinder();
    finder->Search(search);
    Frames(2);
    ASSERT_EQ(finder->GetResultCount(), 3);
    EXPECT_EQ(finder->GetResult(0)->lobbyId, 11u);
    for (int32_t i = 1; i < 3; ++i) {
        const Room* room = finder->GetResult(i);
        EXPECT_EQ(room->attributes.mode, 2);
        EXPECT_EQ(room->attributes.condition3, 1);
        EXPECT_EQ(room->members, 1);
        // Neighbouring results must have different ids, or a join could not tell the lobbies
        // apart.
        EXPECT_NE(room->lobbyId, finder->GetResult(i - 1)->lobbyId);
    }
    // Joining one meets its host.
    SessionJoinInfo join;
    join.room = *finder->GetResult(1);
    ISession* session = GetSessionHolder()->JoinSession(join);
    Frames(2);
    EXPECT_EQ(session->GetMemberCount(), 2);
    EXPECT_TRUE(session->HasMetToLobby());
}

TEST(SessionScriptTest, TheEnvironmentGivesTheMatchingLobbiesOfAWholeNumberInRangeOnly) {
    struct Case {
        const char* value;
        int32_t lobbies;
    };
    // Covers both ends of the accepted range and the ways to miss it: 9 gives 0 and is not clamped
    // to 8, and a sign, a space, a trailing letter or a number too long for the type makes the
    // whole value count as 0.
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"3", 3}, {"8", 8}, {"9", 0},
        {"12", 0},    {"-1", 0}, {" 2", 0}, {"2x", 0}, {"two", 0}, {"99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        const SessionScript script = SessionScriptFromEnvironment(c.value);
        EXPECT_EQ(script.matchingLobbies, c.lobbies) << (c.value != nullptr ? c.value : "unset");
        // Whatever the value, the rest of the script keeps its defaults.
        EXPECT_TRUE(script.lobbies.empty());
        EXPECT_TRUE(script.joinSucceeds);
    }
}

}  // namespace
}  // namespace Prelk::Ssnsys

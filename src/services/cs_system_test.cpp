// The platform system: lobby invitations (checks, acceptance, deferral), status flags, overlay,
// presence and overlay dialogs.
#include "services/cs_system.h"

#include "services/services_test_support.h"
#include "shim/steam/steam_interfaces.h"

#include <cstring>

namespace Prelk::CsSys {
namespace {

using Testing::ServicesFixture;
namespace ST = Steam::SteamTest;

// Drives the facade against a simulated Steam layer and a recording host, host_, whose counters
// and lists the checks read. Each test starts with a local user set and the system created. Lobby
// data stays hidden until DeliverLobbyData, which lets the tests separate the wait for data from
// the checks on it. Effects are read back through status bits, the stored record, the host and the
// presence and overlay logs.
constexpr uint64_t kLocal = 0x0110000100000001ull;
constexpr uint64_t kFriend = 0x0110000100000777ull;
constexpr uint64_t kStranger = 0x0110000100000999ull;
constexpr uint64_t kLobby = 0x0186000000001234ull;

// The least data that passes when the owner is the inviter: mode 3 needs no SearchKey10, and the
// owner text only has to be non-empty. It has no SlotPublicOpen, so the same lobby is refused for
// any other inviter.
std::map<std::string, std::string> GoodLobby(const char* ownerText) {
    return {{"OwnerId", ownerText}, {"SearchKey2", "3"}, {"SearchKey14", "13"}};
}

class CsSystemTest : public ServicesFixture {
protected:
    // The local user is set before Create, so the system never runs without one. If Create fails,
    // the assertion here also keeps the test body from running.
    void SetUp() override {
        ServicesFixture::SetUp();
        ST::SetLocalUser(kLocal, "Local");
        ASSERT_EQ(Create(), 1);
    }
};

TEST_F(CsSystemTest, InvitationWaitsForTheLobbyDataThenIsStored) {
    ST::AddLobby(kLobby, kFriend, GoodLobby("0110000100000777"));
    // The lobby exists but its data has not arrived, so the owner text is missing: the call
    // requests the data and stores nothing.
    EXPECT_FALSE(ReceiveLobbyInvitation(kLobby, kFriend));
    EXPECT_EQ(ST::GetLobbyDataRequestCount(kLobby), 1);
    EXPECT_EQ(TestSystemStatus(kStatusInvitation), 0u);
    ST::DeliverLobbyData(kLobby);
    EXPECT_TRUE(ReceiveLobbyInvitation(kLobby, kFriend));
    EXPECT_EQ(TestSystemStatus(kStatusInvitation), kStatusInvitation);
    EXPECT_EQ(HasPendingInvitation(), 1);
    EXPECT_EQ(GetInvitationKind(), 0);
    const InvitationRecord* record = GetInvitationRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->valid, 1u);
    EXPECT_EQ(record->target.ownerId, kFriend);
    EXPECT_EQ(record->target.lobbyId, kLobby);
    EXPECT_EQ(record->target.gameMode, 3);
    // Not acceptable here (title screen): stored, but no scene starts.
    EXPECT_EQ(host_.scenesStarted, 0);
}

// Each row changes one thing about a lobby and says whether the invitation is stored. A refusal
// also returns true, so the return value cannot tell the two apart; the status bit and the record
// do.
TEST_F(CsSystemTest, InvitationChecksRefuseOrAccept) {
    struct Case {
        const char* what;
        // The owner the platform reports, set apart from the owner text in the data so that a row
        // can make them disagree.
        uint64_t owner;
        uint64_t inviter;
        std::map<std::string, std::string> data;
        bool accepted;
    } cases[] = {
        {"good", kFriend, kFriend, GoodLobby("x"), true},
        {"no game mode", kFriend, kFriend, {{"OwnerId", "x"}, {"SearchKey14", "13"}}, false},
        {"game mode 0", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "0"}, {"SearchKey14", "13"}}, false},
        {"key 14 not 13", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "12"}}, false},
        {"mode 5 without key 10", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "5"}, {"SearchKey14", "13"}}, false},
        {"mode 5 with key 10", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "5"}, {"SearchKey14", "13"}, {"SearchKey10", "5"}},
         true},
        {"owner not inviter, closed", kStranger, kFriend, GoodLobby("x"), false},
        {"owner not inviter, public slot", kStranger, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "13"}, {"SlotPublicOpen", "1"}},
         true},
        // The metadata text cannot make the inviter the owner: the platform's owner counts.
        {"owner text lies", kStranger, kFriend, GoodLobby("0110000100000777"), false},
        // A command-line join passes the same public-slot check.
        {"command line, closed", kStranger, 1, GoodLobby("x"), false},
        {"command line, public slot", kStranger, 1,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "13"}, {"SlotPublicOpen", "2"}},
         true},
        // Numbers past 32 bits are refused, never wrapped onto a value that passes (2^32 + 13
        // would read as 13, 2^32 + 3 as game mode 3).
        {"key 14 wraps to 13", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "4294967309"}}, false},
        {"game mode wraps", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "4294967299"}, {"SearchKey14", "13"}}, false},
        {"public slot wraps from 2^32", kStranger, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", "13"},
          {"SlotPublicOpen", "99999999999999999999999"}},
         false},
        {"long blank run before the number", kFriend, kFriend,
         {{"OwnerId", "x"}, {"SearchKey2", "3"}, {"SearchKey14", std::string(100, ' ') + "13"}},
         false},
    };
    uint64_t lobby = 1000;
    for (const Case& c : cases) {
        // An accepted row leaves the bit raised, which would make the next refusal look like an
        // acceptance.
        ClearSystemStatus(kStatusInvitation);
        // A fresh id for each row shows which row wrote the record last. The first row stores
        // lobby 1001; the second, 1002, is refused, so the record must still hold 1001.
        ++lobby;
        ST::AddLobby(lobby, c.owner, c.data);
        // Delivered before the call, so each row gets past the wait for data and reaches the
        // checks.
        ST::DeliverLobbyData(lobby);
        EXPECT_TRUE(ReceiveLobbyInvitation(lobby, c.inviter)) << c.what;
        EXPECT_EQ(TestSystemStatus(kStatusInvitation) != 0, c.accepted) << c.what;
        EXPECT_EQ(GetInvitationRecord()->target.lobbyId == lobby, c.accepted) << c.what;
    }
}

// The data is complete and passes the earlier checks, so the single request counted here comes
// from the branch for a lobby the local user owns.
TEST_F(CsSystemTest, OwnLobbyAsksForDataAgain) {
    ST::AddLobby(kLobby, kLocal, GoodLobby("x"));
    ST::DeliverLobbyData(kLobby);
    EXPECT_FALSE(ReceiveLobbyInvitation(kLobby, kFriend));
    EXPECT_EQ(ST::GetLobbyDataRequestCount(kLobby), 1);
    EXPECT_EQ(TestSystemStatus(kStatusInvitation), 0u);
}

TEST_F(CsSystemTest, AcceptableInvitationStartsAtOnceOrWaitsForTheDialog) {
    SetInvitationAcceptable(1);
    ST::AddLobby(kLobby, kFriend, GoodLobby("x"));
    ST::DeliverLobbyData(kLobby);
    EXPECT_TRUE(ReceiveLobbyInvitation(kLobby, kFriend));
    // With no dialog open and no registry busy, the scene starts inside the call itself.
    EXPECT_EQ(host_.scenesStarted, 1);

    // The deferral flag is not reachable through the facade. The cast holds because Create makes a
    // CsSystemSteam.
    auto* sys = static_cast<CsSystemSteam*>(GetPlatformSystem());
    // Any non-zero handle counts as an open dialog.
    host_.dialog = 55;
    EXPECT_TRUE(ReceiveLobbyInvitation(kLobby, kFriend));
    EXPECT_EQ(host_.scenesStarted, 1);
    EXPECT_EQ(sys->IsStartDeferred(), 1);
    // The dialog is still open, so the start stays deferred and the count stays at 1.
    Update();
    EXPECT_EQ(host_.scenesStarted, 1);
    host_.dialog = 0;
    Update();
    EXPECT_EQ(host_.scenesStarted, 2);
    EXPECT_EQ(sys->IsStartDeferred(), 0);
    // The deferred start was used up by the Update before, so a further one must not start the
    // scene again.
    Update();
    EXPECT_EQ(host_.scenesStarted, 2);
}

TEST_F(CsSystemTest, AcceptInvitationTakesThePadForTheSameUserOnly) {
    EXPECT_FALSE(AcceptInvitation());  // nothing pending
    ST::AddLobby(kLobby, kFriend, GoodLobby("x"));
    ST::DeliverLobbyData(kLobby);
    ASSERT_TRUE(ReceiveLobbyInvitation(kLobby, kFriend));
    // A number other than 0 shows that the host's gamepad is assigned to player 0, giving the pair
    // 0, 2, and not the pad number itself.
    host_.firstGamepad = 2;
    // Makes sure that the 0 read below was set by AcceptInvitation.
    SetSignInPad(-1);
    EXPECT_TRUE(AcceptInvitation());
    EXPECT_EQ(GetActivePad(), 0);
    EXPECT_EQ(GetSignInPad(), 0);
    ASSERT_FALSE(host_.assigned.empty());
    EXPECT_EQ(host_.assigned.back(), std::make_pair(0, 2));
    // Acceptance keeps the bit raised. The refusal below depends on that: with the bit cleared, it
    // would return before comparing users.
    EXPECT_NE(TestSystemStatus(kStatusInvitation), 0u);

    ST::SetLocalUser(kStranger, "Other");  // another user signed in meanwhile
    EXPECT_FALSE(AcceptInvitation());
    EXPECT_EQ(TestSystemStatus(kStatusInvitation), 0u);
}

TEST_F(CsSystemTest, StatusFlagsFollowTheOverlayAndTheClearRule) {
    ST::SetOverlayActive(true);
    // The overlay change reaches the system's handler only when the callbacks run.
    Steam::SteamAPI_RunCallbacks();
    EXPECT_TRUE(IsOverlayActive());
    ClearSystemStatus(1);  // touches none of the clearable bits
    EXPECT_TRUE(IsOverlayActive());
    // 3 includes the clearable bit 2, so the whole mask is applied and the overlay bit goes with
    // it.
    ClearSystemStatus(3);
    EXPECT_FALSE(IsOverlayActive());
    // On and off before one run of the callbacks must leave the later state, off.
    ST::SetOverlayActive(true);
    ST::SetOverlayActive(false);
    Steam::SteamAPI_RunCallbacks();
    EXPECT_FALSE(IsOverlayActive());
    Update();
    // Nothing raised bit 16, so Update writes 0.
    EXPECT_EQ(host_.soundFlag, 0);
}

TEST_F(CsSystemTest, PresenceIsSentOnlyWhenItsTextChanges) {
    Update();
    EXPECT_EQ(ST::GetRichPresence()["status"], "Demonstration");
    Update();
    // The second Update passes the same state, and the sign-in side sends nothing new.
    EXPECT_EQ(ST::GetRichPresenceCallCount(), 1);
    SetPresenceState(0, 15);  // out of range: ignored
    // One past the upper limit of 3; the start value 3 must survive, as the last line of this test
    // confirms.
    SetPresenceState(1, 4);
    Update();
    EXPECT_EQ(ST::GetRichPresenceCallCount(), 1);
    // The highest state allowed, so the limit itself is shown to be accepted.
    SetPresenceState(0, 14);
    Update();
    EXPECT_EQ(ST::GetRichPresence()["status"], "Upload To YouTube\u2122");
    host_.language = 4;  // German; a language change alone sends nothing
    Update();
    EXPECT_EQ(ST::GetRichPresenceCallCount(), 2);
    // A new state brings a new text, which now comes out in the language set above.
    SetPresenceState(0, 2);
    Update();
    EXPECT_EQ(ST::GetRichPresence()["status"], "Arcade-Modus");
    auto* sys = static_cast<CsSystemSteam*>(GetPlatformSystem());
    EXPECT_EQ(sys->GetPresenceSubState(), 3);
}

TEST_F(CsSystemTest, OverlayDialogsAndPlayerProfile) {
    ShowFriendsOverlay();
    ShowLobbyInviteOverlay();
    // Its valid field stays 0; ShowPlayerProfile reads only the id bytes.
    PlayerId player;
    const uint64_t id = kFriend;
    std::memcpy(player.id, &id, sizeof id);
    ShowPlayerProfile(player);
    EXPECT_EQ(ST::GetOverlayLog(),
              (std::vector<std::string>{"Friends", "LobbyInvite", "steamid:" + std::to_string(kFriend)}));
    // Without the friends interface the call is dropped, so the log keeps its three entries.
    ST::SetFriendsAvailable(false);
    ShowFriendsOverlay();
    EXPECT_EQ(ST::GetOverlayLog().size(), 3u);
}

TEST_F(CsSystemTest, FacadeDefaultsAndPadReset) {
    EXPECT_EQ(GetVoiceDefault(), 4);
    EXPECT_EQ(IsRatingLogoVisible(), 1);
    EXPECT_EQ(GetVersionText(), "Apr 21 2015 17:14:55");
    // Only the low byte of each number counts: 260 is 256 + 4 and prints as 4.
    EXPECT_EQ(CsSystemImpl::FormatVersion(1, 2, 3, 260), "1.2.3.4\n");
    EXPECT_NE(GetDownloadContents(), nullptr);
    EXPECT_NE(GetOfflineContents(), nullptr);
    EXPECT_NE(GetSoftwareKeyboard(), nullptr);
    // Two keyboards are the least that makes the reset assign devices again after detaching them.
    host_.keyboards = 2;
    // Gives the reset something to undo; a new system already starts at -1.
    SetActivePad(0);
    ResetPadAssignment();
    EXPECT_EQ(GetActivePad(), -1);
    EXPECT_EQ(GetSignInPad(), -1);
    // Compares the full list in order: both players are detached before either gets a keyboard.
    EXPECT_EQ(host_.assigned, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, -1}, {0, 0}, {1, 1}}));
    EXPECT_EQ(host_.kinds, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
    Shutdown();
    EXPECT_EQ(GetPlatformSystem(), nullptr);
    // Reads through the emptied holder, so this checks the facade's fallback and not a keyboard
    // object.
    EXPECT_EQ(GetSoftwareKeyboard(), nullptr);
}

}  // namespace
}  // namespace Prelk::CsSys

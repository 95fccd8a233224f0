// Sign-in over the Steam user: signed-in queries, refresh from the active pad, persona name.
#include "services/sign_in.h"

#include "services/services_test_support.h"

namespace Prelk::CsSys {
namespace {

namespace ST = Steam::SteamTest;

class SignInTest : public Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on after a
        // failed Create.
        ASSERT_EQ(Create(), 1);
    }
};

TEST_F(SignInTest, SignedInQueriesFollowTheSteamUser) {
    // With one user the valid pads are -1 and 0. Pad 1 is the first past the range and -2 the
    // first below it; the last two rows take the user away from pads that are otherwise valid.
    struct Case {
        int32_t pad;
        bool withUser;
        int32_t expected;
    } cases[] = {{-1, true, 1}, {0, true, 1}, {1, true, 0}, {-2, true, 0},
                 {-1, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        ST::SetUserAvailable(c.withUser);
        EXPECT_EQ(IsSignedIn(c.pad), c.expected) << c.pad << " " << c.withUser;
    }
    ST::SetUserAvailable(true);
    EXPECT_EQ(IsOnline(), 1);
    // Logged off is not the same as no user: the user interface still exists, so the pad still
    // counts as signed in.
    ST::SetLoggedOn(false);
    EXPECT_EQ(IsOnline(), 0);
    EXPECT_EQ(IsActivePadSignedIn(), 1);
    EXPECT_EQ(GetSignInState(), 1);
    EXPECT_EQ(IsSignInUIClosed(), 1);
}

TEST_F(SignInTest, RefreshTakesTheActivePad) {
    SetSignInPad(-1);
    RefreshSignIn(0, 0);  // active pad -1: the sign-in pad stays
    EXPECT_EQ(GetSignInPad(), -1);
    EXPECT_EQ(IsSignInPadUnset(), 1);
    SetActivePad(0);
    RefreshSignIn(0, 0);
    EXPECT_EQ(GetSignInPad(), 0);
    EXPECT_EQ(HasSignInPad(), 1);
}

TEST_F(SignInTest, PersonaNameNeedsASignInPadAndFriends) {
    ST::SetLocalUser(42, "Fighter");
    EXPECT_EQ(GetPersonaName(), "Fighter");
    ST::SetFriendsAvailable(false);
    EXPECT_EQ(GetPersonaName(), "");
    // Friends come back first, so the empty name below can only be due to the unset pad.
    ST::SetFriendsAvailable(true);
    SetSignInPad(-1);
    EXPECT_EQ(GetPersonaName(), "");
}

TEST_F(SignInTest, RichPresenceOnlyForPadZeroAndOnChange) {
    // Pad 1 returns before index 3 is remembered, which is why the same index still goes out for
    // pad 0.
    SetRichPresence(1, 0, 3, 0);
    EXPECT_EQ(ST::GetRichPresenceCallCount(), 0);
    SetRichPresence(0, 0, 3, 0);
    // Only the last argument differs, and it is ignored, so the call count stays at 1.
    SetRichPresence(0, 0, 3, 2);
    EXPECT_EQ(ST::GetRichPresenceCallCount(), 1);
    EXPECT_EQ(ST::GetRichPresence()["status"], "Multiplayer Battle");
    // Index 20 is past the last text, 14: the placeholder is sent, and 20 is still remembered.
    SetRichPresence(0, 0, 20, 0);
    EXPECT_EQ(ST::GetRichPresence()["status"], "...");
    EXPECT_EQ(SignInSteam::GetLastAppliedIndex(), 20);
}

}  // namespace
}  // namespace Prelk::CsSys

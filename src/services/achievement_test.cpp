// Achievements: the engine's request and store states, unlocks reaching Steam, the completion
// rule, the stored-with-failures read-back and callbacks of other games.
#include "services/achievement.h"

#include "services/debug_text.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"

#include <cstdio>

namespace Prelk::CsSys {
namespace {

namespace ST = Steam::SteamTest;

// Runs the achievement service against a controllable Steam test interface that sets answers,
// posts callbacks and counts calls. Each frame pumps the callbacks before it updates the service,
// so an answer queued by one update is handled in the next frame. Tests therefore set the Steam
// side first, then make a request or unlock, then run enough frames for the callbacks to come
// back. The service is a single shared instance, so a test that needs a fresh engine resets and
// initializes it again.
class AchievementTest : public Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        ASSERT_EQ(Create(), 1);
    }
    static AchievementInfo& Info() { return AchievementInfo::GetInstance(); }
    // A few frames of the platform update with the callback pump.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Steam::SteamAPI_RunCallbacks();
            Info().Update();
        }
    }
    static void Receive() {
        Info().RequestStats();
        // The first frame sends the request and the second is the earliest that can deliver and
        // report the answer; four leave some slack.
        Frames(4);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_EQ(Info().GetState(), 0);
    }
};

TEST_F(AchievementTest, ARequestWithoutThePlatformFailsAtOnce) {
    // The engine fetches the Steam interfaces only in its constructor, so the old one must go and
    // Steam must be shut down before Initialize builds one without them.
    AchievementInfo::GetInstance().ResetForTest();
    Steam::SteamAPI_Shutdown();
    Info().Initialize();
    ASSERT_FALSE(Info().GetEngine()->HasInterfaces());
    Info().RequestStats();
    EXPECT_EQ(Info().GetState(), 3) << "nobody can answer: it must not stay running";
    Frames(4);
    EXPECT_EQ(Info().GetState(), 3);
    // Dropped before Steam starts again, since this engine would keep its null interfaces.
    AchievementInfo::GetInstance().ResetForTest();
    ASSERT_TRUE(Steam::SteamAPI_Init());
}

TEST_F(AchievementTest, StatisticsArriveThenUnlocksAreStored) {
    ST::SetAchievementState("ACH_ID_HIT_SM", true);
    // Also shows that an engine exists, because without one the state would be 0.
    EXPECT_EQ(Info().GetState(), -1);
    Info().RequestStats();
    EXPECT_EQ(Info().GetState(), 1);
    Frames(4);
    EXPECT_EQ(Info().GetState(), 0);
    EXPECT_EQ(Info().GetEngine()->GetState(), AchievementEngine_Steam::kReady);
    EXPECT_TRUE(Info().IsUnlocked(5));
    EXPECT_STREQ(Info().GetEngine()->GetRecord(5).name, "Name of ACH_ID_HIT_SM");
    // 67 is the first id past the end and is handed back; 66 is the last valid one.
    EXPECT_EQ(Info().Unlock(67), 67);
    EXPECT_EQ(Info().Unlock(66), 0);
    // The unlock reaches Steam at once, while the store waits for the next update.
    EXPECT_TRUE(ST::GetAchievementState("ACH_ID_GOOLD_OLD_TIMES"));
    EXPECT_TRUE(Info().GetEngine()->IsStorePending());
    Frames(3);
    EXPECT_FALSE(Info().GetEngine()->IsStorePending());
    EXPECT_EQ(ST::GetStoreStatsCount(), 1);
    // Set by the stored callback during the frames above, not by the Unlock call.
    EXPECT_TRUE(Info().IsUnlocked(66));
}

TEST_F(AchievementTest, FailedStoreIsRetriedAndFailedRequestReportsThree) {
    Receive();
    ST::SetStoreStatsAnswer(false);
    Info().Unlock(3);
    Frames(3);
    EXPECT_TRUE(Info().GetEngine()->IsStorePending());
    ST::SetStoreStatsAnswer(true);
    Frames(1);
    EXPECT_FALSE(Info().GetEngine()->IsStorePending());
    // Three refused attempts, one per frame, and the accepted fourth.
    EXPECT_EQ(ST::GetStoreStatsCount(), 4);

    AchievementInfo::GetInstance().ResetForTest();
    EXPECT_EQ(Info().GetState(), 0);  // no engine
    Info().Initialize();
    ST::SetStatsRequestResult(Steam::kResultFail);
    Info().RequestStats();
    Frames(4);
    EXPECT_EQ(Info().GetState(), 3);
    const int32_t requests = ST::GetRequestStatsCount();
    Info().RequestStats();  // the engine stays waiting: a new request changes nothing
    Frames(2);
    EXPECT_EQ(ST::GetRequestStatsCount(), requests);
}

TEST_F(AchievementTest, TheFortyNinthRegularAchievementUnlocksTheMaster) {
    // Set before the statistics arrive, so they come in through the read-back, which makes no
    // completion check; only the stored callback of 49 does.
    for (int id = 1; id <= 48; ++id) ST::SetAchievementState(GetAchievementApiName(id), true);
    Receive();
    Info().Unlock(49);
    Frames(3);  // store, stored callbacks, completion unlocks 0
    Frames(3);  // and stores it
    EXPECT_TRUE(Info().IsUnlocked(49));
    EXPECT_TRUE(ST::GetAchievementState("ACH_ID_COMPLETE"));
    EXPECT_TRUE(Info().IsUnlocked(0));
}

TEST_F(AchievementTest, LaterAchievementsDoNotCountForTheMaster) {
    for (int id = 1; id <= 66; ++id) {
        // 17 lies within 1 to 49, so leaving it out blocks completion although 50 to 66 are all
        // unlocked.
        if (id != 17) ST::SetAchievementState(GetAchievementApiName(id), true);
    }
    Receive();
    Info().Unlock(60);
    Frames(6);
    EXPECT_FALSE(ST::GetAchievementState("ACH_ID_COMPLETE"));
    // Not signed in: no completion check at all.
    Info().Unlock(17);
    // Signed out before the stored callback is pumped. With 17 the whole range is complete, so
    // only the sign-in check holds the master back, while the bit for 17 is still set.
    ST::SetUserAvailable(false);
    Frames(6);
    EXPECT_TRUE(Info().IsUnlocked(17));
    EXPECT_FALSE(ST::GetAchievementState("ACH_ID_COMPLETE"));
}

TEST_F(AchievementTest, StoredWithValidationFailuresReadsEveryStateBack) {
    Receive();
    ST::SetAchievementState("ACH_ID_HIT_EX", true);  // changed behind the game's back
    ST::SetStoredResult(Steam::kResultInvalidParam);
    Info().Unlock(1);
    Frames(3);
    // Id 6 was never unlocked through the service, so only the full read-back can have set it.
    EXPECT_TRUE(Info().IsUnlocked(6));
}

TEST_F(AchievementTest, CallbacksOfOtherGamesAndProgressOnlyChangeNothing) {
    Receive();
    // Empties the collected texts so that the count below covers just the two posted callbacks.
    TakeDebugTexts();
    Steam::UserAchievementStored_t other{};
    // Its progress fields are zero, so with a matching game id this would count as an unlock of id
    // 8.
    other.gameId = 12345;
    std::snprintf(other.achievementName, sizeof other.achievementName, "ACH_ID_HIT_UC");
    ST::PostCallback(Steam::kUserAchievementStored, &other, sizeof other);
    Steam::UserAchievementStored_t progress{};
    // Masked as in the engine, so this one passes the game check and reaches the progress branch.
    progress.gameId = Steam::SteamUtils()->GetAppID() & 0xFFFFFF;
    std::snprintf(progress.achievementName, sizeof progress.achievementName, "ACH_ID_HIT_UC");
    progress.curProgress = 3;
    progress.maxProgress = 10;
    ST::PostCallback(Steam::kUserAchievementStored, &progress, sizeof progress);
    Frames(1);
    EXPECT_FALSE(Info().IsUnlocked(8));
    const auto texts = TakeDebugTexts();
    // The other game's callback is dropped before it logs, which leaves the progress text alone.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "Achievement 'ACH_ID_HIT_UC' progress callback, (3,10)\n");
}

}  // namespace
}  // namespace Prelk::CsSys

// The Steam stand-in's services: remote storage on disk with quota and write failures, lobby
// data that arrives only when delivered, statistics callbacks and the overlay callback.
#include "shim/steam/steam_interfaces.h"

#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_test_api.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Prelk::Steam {
namespace {

class SteamServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SteamTest::Reset();
        SteamTest::SetInitResult(true);
        ASSERT_TRUE(SteamAPI_Init());
    }
    void TearDown() override { SteamTest::Reset(); }
    Testing::TempDir dir_;
    Testing::ScopedHome home_{dir_.Path()};
};

struct Recorder {
    void Received(const UserStatsReceived_t* p) { received.push_back(p->result); }
    void Stored(const UserStatsStored_t* p) { stored.push_back(p->result); }
    void Achievement(const UserAchievementStored_t* p) { names.push_back(p->achievementName); }
    void Overlay(const GameOverlayActivated_t* p) { overlay.push_back(p->active); }
    std::vector<int32_t> received, stored;
    std::vector<std::string> names;
    std::vector<int> overlay;
};

TEST_F(SteamServicesTest, RemoteStorageKeepsFilesUnderTheDataFolder) {
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->GetFileCount(), 0);
    ASSERT_TRUE(rs->FileWrite("A\\B\\save.dat", "hello", 5));
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / ".local/share/xkvviird/remote/A/B/save.dat"));
    EXPECT_EQ(rs->GetFileSize("A\\B\\save.dat"), 5);
    EXPECT_EQ(rs->GetFileCount(), 1);
    char buffer[16] = {};
    EXPECT_EQ(rs->FileRead("A/B/save.dat", buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer), "hello");
    // Names that would leave the folder are refused.
    for (const char* bad : {"..\\x", "A\\..\\..\\x", "", "\\"}) {
        EXPECT_FALSE(rs->FileWrite(bad, "x", 1)) << bad;
    }
    EXPECT_TRUE(rs->FileDelete("A\\B\\save.dat"));
    EXPECT_FALSE(rs->FileExists("A\\B\\save.dat"));
}

TEST_F(SteamServicesTest, QuotaAndWriteFailureSwitchKeepTheOldFile) {
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    SteamTest::SetQuota(8);
    ASSERT_TRUE(rs->FileWrite("f", "12345678", 8));
    uint64_t total = 0, available = 0;
    ASSERT_TRUE(rs->GetQuota(&total, &available));
    EXPECT_EQ(total, 8u);
    EXPECT_EQ(available, 0u);
    EXPECT_TRUE(rs->FileWrite("f", "abcdefgh", 8));  // replacing counts the old size out
    EXPECT_FALSE(rs->FileWrite("g", "x", 1));
    SteamTest::SetQuota(1000);
    SteamTest::FailWritesAfter(1);
    EXPECT_TRUE(rs->FileWrite("g", "x", 1));
    EXPECT_FALSE(rs->FileWrite("f", "zzzz", 4));
    char buffer[9] = {};
    EXPECT_EQ(rs->FileRead("f", buffer, 8), 8);
    EXPECT_EQ(std::string(buffer), "abcdefgh");
    SteamTest::FailWritesAfter(-1);
    EXPECT_TRUE(rs->FileWrite("f", "zzzz", 4));
}

TEST_F(SteamServicesTest, LobbyDataAndOwnerAppearOnlyOnceDelivered) {
    ISteamMatchmaking* mm = SteamMatchmaking();
    SteamTest::AddLobby(77, 1234, {{"OwnerId", "00000000000004D2"}});
    EXPECT_STREQ(mm->GetLobbyData(77, "OwnerId"), "");
    EXPECT_EQ(mm->GetLobbyOwner(77), 0u);
    EXPECT_TRUE(mm->RequestLobbyData(77));
    EXPECT_EQ(SteamTest::GetLobbyDataRequestCount(77), 1);
    SteamTest::DeliverLobbyData(77);
    EXPECT_STREQ(mm->GetLobbyData(77, "OwnerId"), "00000000000004D2");
    EXPECT_EQ(mm->GetLobbyOwner(77), 1234u);
    EXPECT_FALSE(mm->RequestLobbyData(78));
}

TEST_F(SteamServicesTest, StatisticsAndOverlayArriveAsCallbacks) {
    Recorder r;
    Callback<Recorder, UserStatsReceived_t> a(&r, &Recorder::Received, kUserStatsReceived);
    Callback<Recorder, UserStatsStored_t> b(&r, &Recorder::Stored, kUserStatsStored);
    Callback<Recorder, UserAchievementStored_t> c(&r, &Recorder::Achievement,
                                                  kUserAchievementStored);
    Callback<Recorder, GameOverlayActivated_t> d(&r, &Recorder::Overlay, kGameOverlayActivated);
    ISteamUserStats* stats = SteamUserStats();
    SteamTest::SetStatsRequestResult(kResultFail);
    EXPECT_TRUE(stats->RequestCurrentStats());
    EXPECT_TRUE(stats->SetAchievement("ACH_A"));
    EXPECT_TRUE(stats->StoreStats());
    SteamTest::SetOverlayActive(true);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(r.received, std::vector<int32_t>{kResultFail});
    EXPECT_EQ(r.stored, std::vector<int32_t>{kResultOK});
    EXPECT_EQ(r.names, std::vector<std::string>{"ACH_A"});
    EXPECT_EQ(r.overlay, std::vector<int>{1});
    // A second store sends no achievement already stored.
    EXPECT_TRUE(stats->StoreStats());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(r.names.size(), 1u);
    SteamTest::SetStoreStatsAnswer(false);
    EXPECT_FALSE(stats->StoreStats());
    SteamTest::SetLoggedOn(false);
    EXPECT_FALSE(stats->RequestCurrentStats());
}

TEST_F(SteamServicesTest, InterfacesAreNullWithoutSteamOrWhenMadeMissing) {
    SteamTest::SetFriendsAvailable(false);
    EXPECT_EQ(SteamFriends(), nullptr);
    EXPECT_NE(SteamUser(), nullptr);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamUser(), nullptr);
    EXPECT_EQ(SteamRemoteStorage(), nullptr);
    EXPECT_EQ(SteamMatchmaking(), nullptr);
}

}  // namespace
}  // namespace Prelk::Steam

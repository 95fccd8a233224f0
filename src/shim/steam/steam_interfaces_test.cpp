// The Steam stand-in's services: remote storage on disk with quota and write failures, lobby
// data that arrives only when delivered, statistics callbacks and the overlay callback.
#include "shim/steam/steam_interfaces.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shim/steam/steam_api.h"
#include "shim/steam/file_size_limit_test_support.h"
#include "shim/steam/steam_callbacks.h"
#include "shim/steam/steam_test_api.h"
#include "testsupport/temp_dir.h"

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

TEST_F(SteamServicesTest, FilesAreListedInNameOrderWithTheirSizes) {
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    ASSERT_TRUE(rs->FileWrite("B\\two", "22", 2));
    ASSERT_TRUE(rs->FileWrite("A\\one", "1", 1));
    ASSERT_TRUE(rs->FileWrite("c", "333", 3));
    std::vector<std::pair<std::string, int32_t>> listed;
    for (int32_t i = 0; i < rs->GetFileCount(); ++i) {
        int32_t size = -1;
        const char* name = rs->GetFileNameAndSize(i, &size);
        ASSERT_NE(name, nullptr);
        listed.emplace_back(name, size);
    }
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, int32_t>>{{"A/one", 1}, {"B/two", 2}, {"c", 3}}));
    EXPECT_EQ(rs->GetFileNameAndSize(3, nullptr), nullptr);
    EXPECT_EQ(rs->GetFileNameAndSize(-1, nullptr), nullptr);
}

// What a fault at each step of a write over an existing file, or of a delete, leaves behind.
TEST_F(SteamServicesTest, InjectedFaultsFailOrCutOffOneStep) {
    using SteamTest::StorageFault;
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    const std::filesystem::path temp = dir_.Path() / ".local/share/xkvviird/remote/f.writing";
    auto content = [&] {
        char buffer[16] = {};
        return std::string(buffer, static_cast<size_t>(rs->FileRead("f", buffer, sizeof buffer)));
    };
    struct Case {
        bool write;  // else a delete
        int32_t step;
        StorageFault fault;
        bool answer;
        const char* after;  // "" = no file
        bool tempLeft;
        bool cutOff;
    } cases[] = {
        {true, 0, StorageFault::Fail, false, "old", false, false},
        {true, 0, StorageFault::CutBefore, false, "old", true, true},
        {true, 0, StorageFault::CutAfter, false, "old", true, true},
        {true, 1, StorageFault::Fail, false, "old", false, false},
        {true, 1, StorageFault::CutBefore, false, "old", true, true},
        {true, 1, StorageFault::CutAfter, false, "new!", false, true},
        {false, 0, StorageFault::Fail, false, "old", false, false},
        {false, 0, StorageFault::CutBefore, false, "old", false, true},
        {false, 0, StorageFault::CutAfter, false, "", false, true},
        // The disk refusing the bytes at their flush or close: the old file stays; a rename
        // or delete whose folder cannot be flushed has taken effect but is not known to last.
        {true, 0, StorageFault::FlushFails, false, "old", false, false},
        {true, 0, StorageFault::CloseFails, false, "old", false, false},
        {true, 1, StorageFault::FlushFails, false, "new!", false, false},
        {true, 1, StorageFault::CloseFails, false, "new!", false, false},
        {false, 0, StorageFault::FlushFails, false, "", false, false},
    };
    for (const Case& c : cases) {
        const std::string what =
            (c.write ? "write step " : "delete step ") + std::to_string(c.step);
        SteamTest::ClearStorageFaults();
        ASSERT_TRUE(rs->FileWrite("f", "old", 3));
        SteamTest::InjectStorageFault(c.step, c.fault);
        EXPECT_EQ(c.write ? rs->FileWrite("f", "new!", 4) : rs->FileDelete("f"), c.answer) << what;
        EXPECT_EQ(content(), c.after) << what;
        EXPECT_EQ(std::filesystem::exists(temp), c.tempLeft) << what;
        EXPECT_EQ(SteamTest::IsStorageCutOff(), c.cutOff) << what;
        // A cut-off storage takes no further change; a plain failure hurts only its own step.
        EXPECT_EQ(rs->FileWrite("g", "x", 1), !c.cutOff) << what;
        rs->FileDelete("g");
    }
    // A write cut in its middle leaves half of its bytes in the temporary file.
    SteamTest::ClearStorageFaults();
    SteamTest::InjectStorageFault(0, StorageFault::CutBefore);
    EXPECT_FALSE(rs->FileWrite("f", "12345678", 8));
    EXPECT_EQ(std::filesystem::file_size(temp), 4u);
    SteamTest::ClearStorageFaults();
    EXPECT_TRUE(rs->FileWrite("f", "ok", 2));
    EXPECT_EQ(SteamTest::GetStorageSteps(),
              (std::vector<SteamTest::StorageStep>{SteamTest::StorageStep::Write,
                                                   SteamTest::StorageStep::Rename}));
}

// A write answers true only once its bytes are on the disk: a full disk, or the operating
// system refusing the bytes when they are flushed at the close, leaves the old file and a false
// answer.
TEST_F(SteamServicesTest, AWriteTheDiskRefusesAnswersFalseAndKeepsTheOldFile) {
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    const std::filesystem::path remote = dir_.Path() / ".local/share/xkvviird/remote";
    auto content = [&](const char* name) {
        char buffer[32] = {};
        return std::string(buffer, static_cast<size_t>(rs->FileRead(name, buffer, sizeof buffer)));
    };
    ASSERT_TRUE(rs->FileWrite("f", "old", 3));

    // The file system itself refuses every byte past the fourth of any file.
    {
        Prelk::Testing::ScopedFileSizeLimit limit(4);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(rs->FileWrite("f", "longer than four", 16));
        EXPECT_TRUE(rs->FileWrite("g", "four", 4));
    }
    EXPECT_EQ(content("f"), "old");
    EXPECT_EQ(content("g"), "four");
    EXPECT_FALSE(std::filesystem::exists(remote / "f.writing"));

    // A disk with five bytes of room: what does not fit is lost, removals give room back.
    SteamTest::SetDiskFreeBytes(5);
    EXPECT_FALSE(rs->FileWrite("f", "new bytes", 9));
    EXPECT_EQ(content("f"), "old");
    EXPECT_TRUE(rs->FileWrite("h", "12345", 5));
    EXPECT_FALSE(rs->FileWrite("i", "x", 1));
    EXPECT_TRUE(rs->FileDelete("g"));
    EXPECT_TRUE(rs->FileWrite("i", "wxyz", 4));
    EXPECT_FALSE(rs->FileWrite("i", "vwxyz", 5));  // the old copy stays until the new one is whole
    EXPECT_EQ(content("i"), "wxyz");
    SteamTest::SetDiskFreeBytes(-1);
    EXPECT_TRUE(rs->FileWrite("f", "new bytes", 9));
}

TEST_F(SteamServicesTest, LeftoversOfACutWriteNeitherCountNorSurviveTheNextStart) {
    ISteamRemoteStorage* rs = SteamRemoteStorage();
    const std::filesystem::path remote = dir_.Path() / ".local/share/xkvviird/remote";
    SteamTest::SetQuota(10);
    ASSERT_TRUE(rs->FileWrite("A\\keep", "12345", 5));
    SteamTest::InjectStorageFault(1, SteamTest::StorageFault::CutBefore);
    EXPECT_FALSE(rs->FileWrite("A\\big", "abcde", 5));
    ASSERT_TRUE(std::filesystem::exists(remote / "A/big.writing"));
    SteamTest::ClearStorageFaults();
    // The leftover is no file of the storage: it takes no quota and is not listed.
    uint64_t total = 0, available = 0;
    ASSERT_TRUE(rs->GetQuota(&total, &available));
    EXPECT_EQ(available, 5u);
    EXPECT_EQ(rs->GetFileCount(), 1);
    EXPECT_FALSE(rs->FileExists("A\\big.writing"));
    EXPECT_FALSE(
        rs->FileWrite("A\\big.writing", "x", 1));        // the temporary files' ending is reserved
    EXPECT_TRUE(rs->FileWrite("A\\other", "vwxyz", 5));  // fits only because it does not count
    // The next start of the client clears it away.
    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_FALSE(std::filesystem::exists(remote / "A/big.writing"));
    EXPECT_TRUE(std::filesystem::exists(remote / "A/keep"));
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

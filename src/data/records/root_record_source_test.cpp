// The root scene's records through a real save: the video account's tokens held in the option
// data reach neither save file, while the account's video size does and comes back.
#include "data/records/root_record_source.h"

#include <gtest/gtest.h>

#include <string>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_storage_test_support.h"
#include "shim/steam/steam_interfaces.h"

namespace Prelk::Game {
namespace {

// The pieces searched for in the save files are cut from these two strings, so a change here needs
// the same change there; otherwise the search passes without testing anything.
constexpr const char* kAuthorization = "Bearer planted-access-7Q2";
constexpr const char* kRefresh = "planted-refresh-9Z4";

// Installs a source over its own option and progress data, so the controllers a test creates save
// from and load into these members.
class RootRecordSourceSaveTest : public Testing::SaveStorageFixture {
protected:
    void SetUp() override {
        SaveStorageFixture::SetUp();
        options_.CreateSettings();
        SetSaveRecordSource(&source_);
    }
    void TearDown() override {
        // The installed pointer leads to a member of this fixture and would dangle once the
        // fixture is destroyed.
        SetSaveRecordSource(nullptr);
        SaveStorageFixture::TearDown();
    }
    // Runs controller and service in turn until the operation ends. The first frame runs even if
    // the controller is not busy yet, and the limit of 2000 frames turns an operation that never
    // ends into a failed check instead of a hang.
    void Finish(SaveDataController* c) {
        for (int frame = 0; frame < 2000 && (frame == 0 || c->IsBusy()); ++frame) {
            c->Update();
            service_.Update();
        }
        EXPECT_FALSE(c->IsBusy());
        EXPECT_EQ(c->GetState(), kSaveStateSucceeded);
    }
    // Gives an empty string for a file that is absent or has no bytes.
    std::string File(SaveDataController* c, const char* file) {
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        const std::string name = c->GetPlatform()->GetIO().CloudName(file);
        const int32_t size = rs->GetFileSize(name.c_str());
        std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) rs->FileRead(name.c_str(), bytes.data(), size);
        return bytes;
    }

    OptionData options_;
    ProgressData progress_;
    RootRecordSource source_{&options_, &progress_};
};

TEST_F(RootRecordSourceSaveTest, APlantedTokenReachesNeitherSaveFile) {
    SaveDataController save;
    save.Initialize();
    answers_["ID_DLG_0002"] = 0;
    save.RequestLoad(0);
    Finish(&save);
    answers_.clear();

    OptionYoutubeSetting* account = options_.GetYoutubeSetting();
    account->SetState(2);
    ASSERT_EQ(account->SetAuthorization(kAuthorization), 1);
    ASSERT_EQ(account->SetRefreshToken(kRefresh), 1);
    save.MarkDirty();
    save.RequestSave(kSaveSkipNotices);
    Finish(&save);
    for (const char* file : {"save.dat", "save-vrim.dat"}) {
        SCOPED_TRACE(file);
        const std::string bytes = File(&save, file);
        // Without this, a file that was never written would pass the searches below, since nothing
        // is found in an empty string.
        ASSERT_FALSE(bytes.empty());
        // Any piece of either token would show its secret part.
        for (const char* piece : {"planted", "access-7Q2", "refresh-9Z4", "Bearer"})
            EXPECT_EQ(bytes.find(piece), std::string::npos) << piece;
    }
    save.Finalize();

    // The next start finds the size and no account.
    account->ClearAccount();
    // A new controller loads into the same option data. The account was cleared first because
    // tokens still in memory from the save would otherwise be taken for loaded ones.
    SaveDataController next;
    next.Initialize();
    next.RequestLoad(0);
    Finish(&next);
    EXPECT_EQ(options_.GetYoutubeSetting()->GetState(), 2);
    EXPECT_STREQ(options_.GetYoutubeSetting()->GetAuthorization(), "");
    EXPECT_STREQ(options_.GetYoutubeSetting()->GetRefreshToken(), "");
    next.Finalize();
}

}  // namespace
}  // namespace Prelk::Game

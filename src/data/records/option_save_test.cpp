// The options through the save-data controller and the storage stand-in: a save of changed
// options that the storage faults at any step loads back as the old or as the new options, with
// "OPT" of the first image and "SCS" of the second from the same save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/records/root_record_source.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_dialogs.h"
#include "services/cs_sys.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_test_api.h"
#include "ui/message_box_util.h"

namespace Prelk::Game {
namespace {

namespace ST = Steam::SteamTest;

GameEvents::MessageBoxUtil* box = nullptr;

class OptionSaveTest : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        char memory[] = "/dev/shm/prelk-optsave-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && mkdtemp(memory) != nullptr) {
            memoryDisk_ = memory;
            setenv("XDG_DATA_HOME", memory, 1);
        }
        ASSERT_EQ(CsSys::Create(), 1);
        box = &service_;
        SaveDialogs::SetServiceSource([] { return box; });
        SaveDialogs::SetAnswerSource([this](const SaveDialogRequest& d) {
            const auto found = answers_.find(d.textId);
            return found != answers_.end() ? found->second : d.cursor;
        });
        option_.CreateSettings();
        SetSaveRecordSource(&source_);
        controller_.Initialize();
    }
    void TearDown() override {
        controller_.Finalize();
        SetSaveRecordSource(nullptr);
        SaveDialogs::SetAnswerSource(nullptr);
        SaveDialogs::SetServiceSource(nullptr);
        box = nullptr;
        ServicesFixture::TearDown();
        if (!memoryDisk_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(memoryDisk_, ec);
            unsetenv("XDG_DATA_HOME");
        }
    }

    void Finish() {
        for (int frame = 0; frame < 2000 && (frame == 0 || controller_.IsBusy()); ++frame)
            controller_.Update();
        EXPECT_FALSE(controller_.IsBusy());
    }

    // The two values one save writes: the music level in "OPT", custom slot 9 in "SCS".
    void Edit(int value) {
        option_.GetSoundSetting()->SetParam1(value);
        option_.GetControllerSetting()->GetPlayer(0).custom[9] = static_cast<int8_t>(value);
    }
    int Music() const { return option_.GetSoundSetting()->GetParam1(); }
    int Slot9() const { return option_.GetControllerSetting()->At(0).custom[9]; }

    GameEvents::MessageBoxUtil service_{0, 0};
    std::map<std::string, int32_t> answers_;
    OptionData option_;
    ProgressData progress_;
    RootRecordSource source_{&option_, &progress_};
    SaveDataController controller_;
    std::string memoryDisk_;
};

TEST_F(OptionSaveTest, AnOptionsSaveFaultedAtAnyStepLoadsTheOldOrTheNewOptions) {
    answers_["ID_DLG_0002"] = 0;
    controller_.RequestLoad(0);
    Finish();
    ASSERT_EQ(controller_.GetState(), kSaveStateSucceeded);
    answers_.clear();
    answers_["ID_DLG_0029"] = 1;  // a failed save is not tried again
    int old = Music();
    ASSERT_EQ(old, 7);
    ASSERT_EQ(Slot9(), 0);
    Edit(old);  // both values equal from here on
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    Finish();
    ASSERT_EQ(controller_.GetState(), kSaveStateSucceeded);

    int value = 1;
    int newSaves = 0;
    const std::pair<ST::StorageFault, const char*> faults[] = {
        {ST::StorageFault::CutBefore, "cut off before"},
        {ST::StorageFault::CutAfter, "cut off after"},
        {ST::StorageFault::Fail, "fails at"}};
    for (const auto& [fault, faultName] : faults) {
        for (int32_t step = 0;; ++step) {
            const std::string what = std::string(faultName) + " step " + std::to_string(step);
            value = value % 9 + 1;
            if (value == old) value = value % 9 + 1;
            Edit(value);
            controller_.MarkDirty();
            ST::InjectStorageFault(step, fault);
            controller_.RequestSave(kSaveSkipNotices);
            Finish();
            const bool saved = controller_.GetState() == kSaveStateSucceeded;
            const int32_t steps = ST::GetStorageStepCount();
            ST::ClearStorageFaults();

            // The next start: the records back to their defaults, then loaded.
            Edit(0);
            controller_.RequestLoad(0);
            Finish();
            EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded) << what;
            EXPECT_EQ(Music(), Slot9()) << what << ": the two images come from different saves";
            EXPECT_TRUE(Music() == old || Music() == value) << what << ": " << Music();
            if (saved) {
                EXPECT_EQ(Music(), value) << what;
            }
            if (Music() == value) ++newSaves;
            old = Music();
            if (HasFailure() || steps <= step) break;
        }
    }
    EXPECT_GT(newSaves, 0) << "no save went through";
}

}  // namespace
}  // namespace Prelk::Game

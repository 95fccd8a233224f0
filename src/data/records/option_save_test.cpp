// The options through the save-data controller and the storage stand-in: a save of changed
// options that the storage faults at any step loads back as the old or as the new options, with
// "OPT" of the first image and "SCS" of the second from the same save.
#include <gtest/gtest.h>

#include <string>

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/records/root_record_source.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_storage_test_support.h"
#include "shim/steam/steam_test_api.h"

namespace Prelk::Game {
namespace {

namespace ST = Steam::SteamTest;

class OptionSaveTest : public Testing::SaveStorageFixture {
protected:
    void SetUp() override {
        SaveStorageFixture::SetUp();
        option_.CreateSettings();
        SetSaveRecordSource(&source_);
        controller_.Initialize();
    }
    void TearDown() override {
        controller_.Finalize();
        SetSaveRecordSource(nullptr);
        SaveStorageFixture::TearDown();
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

    OptionData option_;
    ProgressData progress_;
    RootRecordSource source_{&option_, &progress_};
    SaveDataController controller_;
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
    for (const auto& [fault, faultName] : Testing::kStorageFaults) {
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

#include "data/save/save_data_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/save/save_dialogs.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_interfaces.h"
#include "ui/message_box_util.h"

namespace Prelk::Game {
namespace {

namespace ST = Steam::SteamTest;

GameEvents::MessageBoxUtil* box = nullptr;

class SaveDataControllerTest : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        // Every storage write is flushed; on a memory-backed folder the flushes cost nothing.
        char memory[] = "/dev/shm/prelk-savectl-XXXXXX";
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
        controller_.Initialize();
    }
    void TearDown() override {
        controller_.Finalize();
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

    // Runs frames until the request has ended; the dialogs shown meanwhile, in order.
    std::vector<std::string> Finish(SaveDataController* c = nullptr) {
        if (c == nullptr) c = &controller_;
        std::vector<std::string> shown;
        int32_t last = 0;
        for (int frame = 0; frame < 2000; ++frame) {
            c->Update();
            const int32_t handle = service_.GetCurrentHandle();
            if (handle != 0 && handle != last) shown.push_back(SaveDialogs::GetLastTextId());
            last = handle;
            if (!c->IsBusy()) break;
        }
        EXPECT_FALSE(c->IsBusy());
        return shown;
    }
    // A first start that creates the save data.
    void Create() {
        answers_["ID_DLG_0002"] = 0;
        controller_.RequestLoad(0);
        EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0005"}));
        ASSERT_EQ(controller_.GetState(), kSaveStateSucceeded);
        answers_.clear();
    }
    std::map<std::string, std::string> Files() {
        std::map<std::string, std::string> out;
        Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
        for (int32_t i = 0; i < rs->GetFileCount(); ++i) {
            int32_t size = 0;
            const std::string name = rs->GetFileNameAndSize(i, &size);
            std::string bytes(static_cast<size_t>(size), '\0');
            rs->FileRead(name.c_str(), bytes.data(), size);
            const size_t cut = name.find_last_of("\\/");
            out[cut == std::string::npos ? name : name.substr(cut + 1)] = bytes;
        }
        return out;
    }

    GameEvents::MessageBoxUtil service_{0, 0};
    std::map<std::string, int32_t> answers_;
    SaveDataController controller_;
    std::string memoryDisk_;
};

TEST_F(SaveDataControllerTest, AFirstStartCreatesEveryFileAndTheNextStartLoadsThem) {
    Create();
    const auto files = Files();
    for (const char* name : {"save.dat", "save-vrim.dat", "replays-vrim.dat", "LIST", "0", "309"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(files.count("310"), 0u);
    EXPECT_EQ(files.at("save.dat").size(), 74328u);
    EXPECT_EQ(files.at("replays-vrim.dat").size(), 44070u);
    EXPECT_EQ(files.at("LIST").size(), 75958u);
    EXPECT_EQ(files.at("0"), std::string(51200, '\0'));
    EXPECT_EQ(&SaveDataController::GetInstance(), &controller_);

    // A kept record's bytes survive a save and the next load.
    controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[10] = 0x42;
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    EXPECT_EQ(Finish(), std::vector<std::string>{"ID_DLG_0004"});
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);

    SaveDataController next;
    next.Initialize();
    next.RequestLoad(0);
    EXPECT_TRUE(Finish(&next).empty());
    EXPECT_EQ(next.GetState(), kSaveStateSucceeded);
    EXPECT_TRUE(next.IsSaveEnabled());
    EXPECT_EQ(next.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[10], 0x42);
    next.Finalize();
}

TEST_F(SaveDataControllerTest, ALoadWithoutTheSecondImageSucceedsWithItsDefaults) {
    Create();
    controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[0] = 1;
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    Finish();
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::string vrim = controller_.GetPlatform()->GetIO().CloudName("save-vrim.dat");
    ASSERT_TRUE(rs->FileDelete(vrim.c_str()));
    rs->FileDelete((vrim + CsSys::kChecksumSuffix).c_str());
    controller_.RequestLoad(0);
    EXPECT_TRUE(Finish().empty());
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
    EXPECT_EQ(controller_.GetPlatform()->FindKeptRecord("SPD")->GetBytes()[0], 0);
}

TEST_F(SaveDataControllerTest, SaveRequestsEndAsTheirStorageAndThePlayerDecide) {
    struct Case {
        const char* what;
        bool dirty;
        bool notice;
        uint32_t flags;
        void (*arm)();
        std::map<std::string, int32_t> answers;
        int32_t state;
        std::vector<std::string> dialogs;
        bool savingAfter;
    } cases[] = {
        {"nothing changed", false, false, 0, [] {}, {}, kSaveStateIdle, {}, true},
        {"notices shown first",
         false,
         true,
         8,
         [] {},
         {},
         kSaveStateSucceeded,
         {"ID_DLG_3005", "ID_DLG_0004"},
         true},
        {"notices skipped", true, true, 6, [] {}, {}, kSaveStateSucceeded, {"ID_DLG_0004"}, true},
        {"a failed write, tried again",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::InjectStorageFault(0, ST::StorageFault::CloseFails); },
         {},
         kSaveStateSucceeded,
         {"ID_DLG_0004", "ID_DLG_0029", "ID_DLG_0004"},
         true},
        {"a failed write, given up",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::FailWritesAfter(0); },
         {{"ID_DLG_0029", 1}},
         kSaveStateEnded,
         {"ID_DLG_0004", "ID_DLG_0029", "ID_DLG_0030"},
         false},
        {"not enough room",
         true,
         false,
         kSaveSkipNotices,
         [] { ST::SetQuota(1024); },
         {},
         kSaveStateEnded,
         {"ID_DLG_0004", "ID_DLG_0009"},
         false},
    };
    Create();
    const auto created = Files();
    for (const Case& c : cases) {
        controller_.SetSaveEnabled(1);
        if (c.notice) controller_.PostUnlockMessage(7, -1);
        if (c.dirty) controller_.MarkDirty();
        c.arm();
        answers_ = c.answers;
        controller_.RequestSave(c.flags);
        EXPECT_TRUE(controller_.IsBusy()) << c.what;
        EXPECT_EQ(Finish(), c.dialogs) << c.what;
        EXPECT_EQ(controller_.GetState(), c.state) << c.what;
        EXPECT_EQ(controller_.IsSaveEnabled(), c.savingAfter) << c.what;
        ST::ClearStorageFaults();
        ST::FailWritesAfter(-1);
        ST::SetQuota(1ull << 30);
        if (c.state != kSaveStateSucceeded) {
            EXPECT_EQ(Files().at("save.dat"), created.at("save.dat")) << c.what;
        }
        controller_.GetPlatform()->GetUnlockMessage().Reset();
    }
}

TEST_F(SaveDataControllerTest, DecliningAndDiscardingSwitchSavingOff) {
    controller_.RequestLoad(0);
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0030"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_FALSE(controller_.IsSaveEnabled());
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    EXPECT_TRUE(Finish().empty());
    EXPECT_EQ(controller_.GetState(), kSaveStateIdle);
    EXPECT_TRUE(Files().empty());

    // A discard asked for while a save runs waits until the storage is idle.
    Create();
    controller_.GetPlatform()->FindKeptRecord("OPT")->GetBytes()[0] = 3;
    controller_.MarkDirty();
    controller_.RequestSave(kSaveSkipNotices);
    controller_.Update();  // the save has started
    controller_.Update();
    ASSERT_FALSE(controller_.GetPlatform()->GetIO().IsIdle());
    controller_.RequestDiscard();
    controller_.RequestLoad(0);  // ignored while busy
    controller_.Update();
    EXPECT_TRUE(controller_.IsDiscardRequested());
    for (int i = 0; i < 2000 && controller_.IsDiscardRequested(); ++i) controller_.Update();
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_EQ(controller_.GetDiscardCount(), 1);
    EXPECT_FALSE(controller_.IsSaveEnabled());
    EXPECT_EQ(controller_.GetPlatform()->FindKeptRecord("OPT")->GetBytes()[0], 0);
}

TEST_F(SaveDataControllerTest, WithoutADialogServiceNoRequestWaitsForAnAnswer) {
    SaveDialogs::SetServiceSource(nullptr);
    controller_.RequestLoad(0);
    for (int i = 0; i < 10 && controller_.IsBusy(); ++i) controller_.Update();
    EXPECT_FALSE(controller_.IsBusy());
    // Each dialog took the button its cursor starts on: no data created, saving off.
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_FALSE(controller_.IsSaveEnabled());
}

TEST_F(SaveDataControllerTest, ADamagedSaveAsksBeforeAnythingIsCreatedAgain) {
    Create();
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::string save = controller_.GetPlatform()->GetIO().CloudName("save.dat");
    std::string bytes = Files().at("save.dat");
    bytes[100] ^= 1;
    ASSERT_TRUE(rs->FileWrite(save.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())));
    controller_.RequestLoad(0);
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0030"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateEnded);
    EXPECT_EQ(Files().at("save.dat"), bytes);  // declining leaves the files alone

    answers_["ID_DLG_0003"] = 0;
    controller_.RequestLoad(0);
    EXPECT_EQ(Finish(), (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0005"}));
    EXPECT_EQ(controller_.GetState(), kSaveStateSucceeded);
}

TEST_F(SaveDataControllerTest, NoFileIsWrittenFromABufferLeftUnfilled) {
    Create();
    std::vector<uint8_t> buffer(74328, 0xAB);
    controller_.SetSaveEnabled(0);
    EXPECT_FALSE(controller_.GetPlatform()->Write("save.dat", buffer.data(), 74328));
    controller_.SetSaveEnabled(1);
    EXPECT_TRUE(controller_.GetPlatform()->Write("save.dat", buffer.data(), 74328));
    EXPECT_EQ(buffer[4], 4);
}

}  // namespace
}  // namespace Prelk::Game

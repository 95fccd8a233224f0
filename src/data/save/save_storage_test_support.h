// The save-data controller's surroundings for one test: the platform system over the storage
// stand-in on a memory-backed folder (every storage write is flushed; there the flushes cost
// nothing), and the save data's dialogs on a dialog service of the test's own, answered from
// `answers_` by text (any other with its cursor button).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "data/save/save_dialogs.h"
#include "services/cs_sys.h"
#include "services/services_test_support.h"
#include "shim/steam/steam_test_api.h"
#include "ui/message_box_util.h"

namespace Prelk::Game::Testing {

// Every way a storage step can be made to go wrong, with the words a failing case names it by.
inline constexpr std::pair<Steam::SteamTest::StorageFault, const char*> kStorageFaults[] = {
    {Steam::SteamTest::StorageFault::CutBefore, "cut off before"},
    {Steam::SteamTest::StorageFault::CutAfter, "cut off after"},
    {Steam::SteamTest::StorageFault::Fail, "fails at"}};

class SaveStorageFixture : public CsSys::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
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
    }
    void TearDown() override {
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

    GameEvents::MessageBoxUtil service_{nullptr, 0, 0};
    std::map<std::string, int32_t> answers_;
    std::string memoryDisk_;

private:
    static inline GameEvents::MessageBoxUtil* box = nullptr;
};

}  // namespace Prelk::Game::Testing

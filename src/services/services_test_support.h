// Shared fixture pieces of the platform services' tests: a recording neighbour host and a
// running Steam stand-in with HOME in a temporary folder.
#pragma once

#include "engine/em_signature.h"
#include "services/achievement.h"
#include "services/cs_sys.h"
#include "services/platform_host.h"
#include "services/sign_in.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Prelk::CsSys::Testing {

// Host double that answers queries from public fields a test can set and records the commands it
// receives, so a test can check both sides without a real host.
class FakeHost : public IPlatformHost {
public:
    int32_t GetDialogHandle() override { return dialog; }
    // Handles count up from 101 and are not reused. Opening 102 while 101 is still up replaces the
    // current handle without recording a close. textId is stored as a std::string, so it must not
    // be null.
    int32_t OpenDialog(uint32_t flags, const char* textId, int32_t, int32_t, bool) override {
        openedFlags = flags;
        opened.push_back(textId);
        dialog = ++lastHandle;
        return dialog;
    }
    // Each close is recorded, but only the current handle clears the dialog: with 102 open,
    // closing 101 leaves GetDialogHandle returning 102.
    void CloseDialog(int32_t handle) override {
        closed.push_back(handle);
        if (handle == dialog) dialog = 0;
    }
    bool StartInvitationScene() override {
        ++scenesStarted;
        return true;
    }
    void SetSoundSystemFlag(int32_t flag) override { soundFlag = flag; }
    int32_t GetLanguageIndex() override { return language; }
    uint32_t GetPadHold(int32_t, uint32_t) override { return hold; }
    void AssignDevice(int32_t player, int32_t device) override {
        assigned.emplace_back(player, device);
    }
    void SetDeviceKind(int32_t player, int32_t kind) override { kinds.emplace_back(player, kind); }
    int32_t GetKeyboardCount() override { return keyboards; }
    int32_t GetFirstConnectedGamepad() override { return firstGamepad; }
    // An unknown code gives -1, while "RND" is a known entry with the value -2, so a negative
    // result alone does not mean the code is missing.
    int32_t FindFighterByCode(const std::string& code) override {
        auto it = fighters.find(code);
        return it == fighters.end() ? -1 : it->second;
    }
    // Only index 1 follows the selection field; other indexes read 0.
    int32_t GetContentSelectionFlag(int32_t index) override { return index == 1 ? selection : 0; }
    GameEvents::InputTextField* CreateTextField(bool padKind) override {
        fieldKinds.push_back(padKind);
        return makeField ? makeField(padKind) : nullptr;
    }

    int32_t dialog = 0;
    int32_t lastHandle = 100;
    uint32_t openedFlags = 0;
    std::vector<std::string> opened;
    std::vector<int32_t> closed;
    int32_t scenesStarted = 0;
    int32_t soundFlag = -1;
    int32_t language = 1;
    uint32_t hold = 0;
    std::vector<std::pair<int32_t, int32_t>> assigned, kinds;
    int32_t keyboards = 0;
    int32_t firstGamepad = -1;
    std::map<std::string, int32_t> fighters{{"AAA", 0}, {"BBB", 5}, {"ZZZ", 43}, {"RND", -2}};
    int32_t selection = 1;
    std::vector<bool> fieldKinds;
    // While this is null, CreateTextField still records the requested kind but returns null.
    GameEvents::InputTextField* (*makeField)(bool) = nullptr;
};

class ServicesFixture : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE here ends SetUp early and skips the test body, though TearDown still
    // runs.
    void SetUp() override {
        Eva::EmAssetSignList::SetForTesting({});  // files load without a sign list here
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        SetPlatformHost(&host_);
        SignInSteam::ResetLastAppliedIndex();
        AchievementInfo::GetInstance().ResetForTest();
    }
    void TearDown() override {
        Shutdown();
        AchievementInfo::GetInstance().ResetForTest();
        // host_ is destroyed with the fixture, so the global pointer is cleared before it can
        // dangle.
        SetPlatformHost(nullptr);
        Steam::SteamTest::Reset();
    }

    // The platform system with the user's achievement states received, so that unlocks reach
    // the Steam stand-in (`Achieved` reads them there).
    void StartAchievements() {
        ASSERT_EQ(Create(), 1);
        AchievementInfo& info = AchievementInfo::GetInstance();
        info.RequestStats();
        // Each round dispatches pending Steam callbacks before Update runs, so Update can act on
        // what they delivered.
        for (int i = 0; i < 4; ++i) {
            Steam::SteamAPI_RunCallbacks();
            info.Update();
        }
        ASSERT_EQ(info.GetState(), 0);
    }
    static bool Achieved(int32_t id) {
        return Steam::SteamTest::GetAchievementState(GetAchievementApiName(id));
    }

    Prelk::Testing::TempDir dir_;
    // Must stay declared after dir_: it is built from that path, and reverse destruction ends it
    // before the folder object.
    Prelk::Testing::ScopedHome home_{dir_.Path()};
    FakeHost host_;
};

}  // namespace Prelk::CsSys::Testing

// Whole-game runs of the save data: the first start creates the save files through the title's
// sign-in sequence, a later save whose files fail at their close reports the failure and shows
// its dialogs, and the next start loads the old save; a replay stored in the local battle log
// is read back on the next start, and found damaged once its file changed; the unlocks earned
// in one start wait in the save data and are shown at the next start's main menu.
//
// The runs drive the running game's own controller and progress data from the frame hook, on
// the game's thread between two frames, as a scene of the game would: a notice posted, a
// fighter's use counted or an arcade clear recorded, a replay stored, the data marked changed
// and a save requested.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/save/save_data_controller.h"
#include "data/save/save_dialogs.h"
#include "data/tables/fighter_table.h"
#include "engine/em_crc32.h"
#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "sound/sound_manager.h"
#include "services/save_data_io.h"
#include "scenes/offline/game_title.h"
#include "ui/gfx_text_tables.h"
#include "ui/message_box_resource.h"
#include "ui/message_box_util.h"
#include "ui/navigation.h"
#include "ui/message_box_window.h"
#include "ui/text_tags.h"

namespace Prelk {
namespace {

namespace fs = std::filesystem;
namespace ST = Steam::SteamTest;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveDataGameTest : public Testing::WholeGameTest {
protected:
    static constexpr uint64_t kSettleFrames = 600;
    static constexpr uint64_t kFrameCap = 60000;

    void SetUp() override {
        WholeGameTest::SetUp();
        // Every storage write is flushed; on a memory-backed folder the flushes cost nothing.
        char memory[] = "/dev/shm/prelk-savegame-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(memory) != nullptr) {
            memoryDisk_ = memory;
            setenv("XDG_DATA_HOME", memory, 1);
        }
    }

    void TearDown() override {
        Game::SaveDialogs::SetAnswerSource(nullptr);
        WholeGameTest::TearDown();
        if (!memoryDisk_.empty()) {
            std::error_code ec;
            fs::remove_all(memoryDisk_, ec);
            unsetenv("XDG_DATA_HOME");
        }
    }
    std::string memoryDisk_;
    uint64_t frameCap_ = kFrameCap;

    struct Run {
        int32_t loadState = -1;              // the request state once the title's load ended
        std::deque<uint32_t> loadedNotices;  // the unlock notices the load found
        int32_t saveState = -1;              // the state the driven save ended with
        std::vector<std::string> dialogs;    // the save data's dialogs, in the order shown
        bool reachedMainMenu = false;
    };

    // One start of the game: start is pressed on the title, the save data's dialogs are
    // answered from `answers` (by text; any other with its cursor button), and once the title's
    // load has ended `afterLoad` may ask the running controller for more, and `afterRequest`
    // sees the controller once that request ended; the run then ends.
    using ControllerStep = std::function<void(Game::SaveDataController&)>;
    // `settled`, when given, sees the root scene once, on the first frame after the title's
    // sign-in has run all its steps (the loaded options applied).
    using RootStep = std::function<void(GameEvents::RootEvent&)>;
    // `atMenu`, when given, sees the root scene every frame while the main menu runs, and the
    // run ends only once it answers true. With an empty `answers` map marked `kByPads` no
    // answer source is set: the dialogs wait for the player's pads.
    using MenuStep = std::function<bool(GameEvents::RootEvent&, Game::SaveDataController&)>;
    static inline const std::map<std::string, int32_t> kByPads{};
    Run Play(const std::map<std::string, int32_t>& answers,
             const ControllerStep& afterLoad = nullptr,
             const ControllerStep& afterRequest = nullptr, const RootStep& settled = nullptr,
             const MenuStep& atMenu = nullptr) {
        Run run;
        // Each start is a new process as far as the platform's stand-ins go.
        Win::WindowTest::Reset();
        D3D9::ResetTestMachine();
        WinInput::XInputReset();
        WinInput::XInputPlug(0);
        if (&answers != &kByPads) {
            Game::SaveDialogs::SetAnswerSource([&](const Game::SaveDialogRequest& d) {
                const auto found = answers.find(d.textId);
                return found != answers.end() ? found->second : d.cursor;
            });
        }
        bool menuDone = !atMenu;
        int32_t presses = 0;
        int32_t lastHandle = GameEvents::MessageBoxUtil::GetLastHandle();
        bool saving = false;
        bool signedIn = false;
        uint64_t endAt = 0;
        auto onFrame = [&](Afx::System&, uint64_t frame) {
            GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
            if (root == nullptr || root->GetChildController() == nullptr) return;
            // Every dialog opened counts, even one answered before its window was made (the
            // save data's are the only dialogs these runs open).
            const int32_t handle = GameEvents::MessageBoxUtil::GetLastHandle();
            if (handle != lastHandle) run.dialogs.push_back(Game::SaveDialogs::GetLastTextId());
            lastHandle = handle;
            Game::SaveDataController* saveData = root->GetSaveDataController();
            if (Testing::CurrentRootScene() == "MainMenu") {
                run.reachedMainMenu = true;
                if (!menuDone && saveData != nullptr) menuDone = atMenu(*root, *saveData);
            }
            auto* title = dynamic_cast<GameEvents::GameTitleWin32*>(
                root->GetChildController()->GetCurrentEvent());
            if (!signedIn && title != nullptr && title->GetSignInStep() >= 9) {
                signedIn = true;
                if (settled) settled(*root);
            }
            if (title != nullptr && title->IsWaitingForStart() && presses < 4) {
                WinInput::XInputGamepad pad;
                pad.buttons = presses < 2 ? WinInput::kXInputStart : 0;
                WinInput::XInputSetGamepad(0, pad);
                ++presses;
            }
            if (saveData == nullptr || endAt != 0) return;
            if (run.loadState < 0) {
                if (title == nullptr || title->GetSignInStep() < 6) return;
                run.loadState = saveData->GetState();
                run.loadedNotices = saveData->GetPlatform()->GetUnlockMessage().GetPending();
                if (!afterLoad) {
                    endAt = frame + kSettleFrames;
                    return;
                }
                afterLoad(*saveData);
                saving = true;
                return;
            }
            if (saving && !saveData->IsBusy()) {
                run.saveState = saveData->GetState();
                if (afterRequest) afterRequest(*saveData);
                endAt = frame + kSettleFrames;
            }
        };
        // Every run ends itself (above); the cap is only a net. Unpaced frames go by at several
        // thousand a second, so a cap of a few thousand was a second of the title's threads,
        // which a loaded machine can take and more.
        RunGame({}, frameCap_, [&](Afx::System& platform, uint64_t frame) {
            onFrame(platform, frame);
            // The title's last steps (the storage clean-up, the sign-in) go at the pace of their
            // threads, not of the unpaced frames, and so does the main menu's load after it (no
            // scene is current meanwhile): the frames of settling count once both have let go.
            const std::string scene = Testing::CurrentRootScene();
            if (endAt != 0 && (scene == "Title" || scene.empty() || !menuDone))
                endAt = std::max(endAt, frame + kSettleFrames);
            // The run ends once the title has led on to the main menu (and the menu step is
            // done), or a while after.
            if (endAt != 0 &&
                (frame >= endAt || (run.reachedMainMenu && (!settled || signedIn) && menuDone)))
                Win::WindowTest::SetCloseAfterFrames(frame + 1);
        });
        Game::SaveDialogs::SetAnswerSource(nullptr);
        return run;
    }

    // Rewrites a save file and its checksum companion, as the storage would have written them.
    void RewriteSaveFile(const std::string& name, const std::string& bytes) {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(ST::GetRemoteFolder(), ec)) {
            if (!e.is_regular_file() || e.path().filename() != name) continue;
            std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << bytes;
            const uint32_t crc = Eva::EmCrc32(bytes.data(), static_cast<int>(bytes.size()));
            std::ofstream(e.path().string() + CsSys::kChecksumSuffix,
                          std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(&crc), 4);
            return;
        }
        ADD_FAILURE() << "no save file " << name;
    }

    // The save files as the storage keeps them, by name.
    std::map<std::string, std::string> SaveFiles() {
        std::map<std::string, std::string> files;
        const fs::path folder = ST::GetRemoteFolder();
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path());
        return files;
    }
};

TEST_F(SaveDataGameTest, AFailedSaveReportsItselfAndTheNextStartLoadsTheOldSave) {
    // First start: nothing saved yet. The player agrees to create the save data.
    const Run first = Play({{"ID_DLG_0002", 0}});
    EXPECT_EQ(first.loadState, Game::kSaveStateSucceeded);
    EXPECT_EQ(first.dialogs, (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0005"}));
    EXPECT_TRUE(first.reachedMainMenu);
    const std::map<std::string, std::string> created = SaveFiles();
    for (const char* name : {"save.dat", "save-vrim.dat", "replays-vrim.dat", "LIST", "0", "309"})
        EXPECT_EQ(created.count(name), 1u) << name;
    ASSERT_EQ(created.count("save.dat"), 1u);
    EXPECT_EQ(created.at("save.dat").size(), 74328u);
    EXPECT_EQ(created.at("LIST").size(), 75958u);

    // Second start: the load finds the save; a notice is earned and saved, and every file's
    // close fails. The player declines to try again.
    const Run second = Play({{"ID_DLG_0029", 1}}, [](Game::SaveDataController& saveData) {
        saveData.PostUnlockMessage(7, 3);
        saveData.MarkDirty();
        ST::InjectStorageFault(0, ST::StorageFault::CloseFails);
        saveData.RequestSave(Game::kSaveSkipNotices);
    });
    ST::ClearStorageFaults();
    EXPECT_EQ(second.loadState, Game::kSaveStateSucceeded);
    EXPECT_TRUE(second.loadedNotices.empty());
    EXPECT_EQ(second.saveState, Game::kSaveStateEnded) << "a failed save reported success";
    EXPECT_EQ(second.dialogs,
              (std::vector<std::string>{"ID_DLG_0004", "ID_DLG_0029", "ID_DLG_0030"}));
    EXPECT_EQ(SaveFiles().at("save.dat"), created.at("save.dat"));

    // Third start: the old save, without the notice of the failed one.
    const Run third = Play({});
    EXPECT_EQ(third.loadState, Game::kSaveStateSucceeded);
    EXPECT_TRUE(third.loadedNotices.empty());
    EXPECT_TRUE(third.dialogs.empty());

    // And a save that goes through is what the start after it loads.
    const Run fourth = Play({}, [](Game::SaveDataController& saveData) {
        saveData.PostUnlockMessage(7, 3);
        saveData.MarkDirty();
        saveData.RequestSave(Game::kSaveSkipNotices);
    });
    EXPECT_EQ(fourth.saveState, Game::kSaveStateSucceeded);
    const Run fifth = Play({});
    EXPECT_EQ(fifth.loadState, Game::kSaveStateSucceeded);
    EXPECT_EQ(fifth.loadedNotices, (std::deque<uint32_t>{0x00070003}));
}

// One start earns unlocks, a fighter used 17 times and an arcade cleared at the top difficulty,
// and saves after them with flags 6, as a versus battle does: the notices wait in the save data.
// The next start's main menu shows them at its entry save in code order, the colour and appeal
// notices naming their fighter, each answered with the player's pad. The start after that shows
// none and keeps what was earned.
TEST_F(SaveDataGameTest, UnlocksEarnedInOneStartAreShownAtTheNextStartsMainMenu) {
    // Fighter 20's sort key is 19: its notices carry 19, and must name fighter 20, not 19.
    constexpr int32_t kFighter = 20;
    const int32_t key = Game::GetFighterSortKey(kFighter);
    ASSERT_EQ(key, 19);
    ASSERT_EQ(Game::FindFighterBySortKey(key), kFighter);
    constexpr int32_t kCleared = 5;
    constexpr const char* kNotices[] = {"ID_DLG_3001", "ID_DLG_3003", "ID_DLG_3004",
                                        "ID_DLG_3005", "ID_DLG_3006", "ID_DLG_3014"};
    // In the first start nobody answers a notice, so its main menu's save never gets past the
    // first of them.
    std::map<std::string, int32_t> firstAnswers = {{"ID_DLG_0002", 0}};
    for (const char* notice : kNotices) firstAnswers[notice] = -1;
    const Run first = Play(firstAnswers, [&](Game::SaveDataController& saveData) {
        Game::ProgressData* progress = GameEvents::RootEvent::GetInstance()->GetProgressData();
        for (int use = 0; use < 17; ++use) progress->CountFighterUse(kFighter);
        Game::ArcadeClearRecord clear;
        clear.players = 1;
        clear.player[0] = {1, kCleared, 0, 1000};
        clear.difficulty = 7;
        clear.winner = 0;
        progress->RecordArcadeClear(clear);
        saveData.RequestSave(6);
    });
    ASSERT_EQ(first.loadState, Game::kSaveStateSucceeded);
    ASSERT_EQ(first.saveState, Game::kSaveStateSucceeded);

    // Second start: the main menu's save shows them; a press of the pad answers each.
    struct Notice {
        int32_t handle;
        std::string id;
        std::u16string text;
    };
    std::vector<Notice> notices;
    bool pressed = false;
    bool saved = false;
    bool saving = false;
    const Run second =
        Play(kByPads, nullptr, nullptr, nullptr,
             [&](GameEvents::RootEvent& root, Game::SaveDataController& saveData) {
                 GameEvents::MessageBoxUtil* box = root.GetDialogService();
                 GameEvents::MessageBoxWindow* window = box != nullptr ? box->GetWindow() : nullptr;
                 WinInput::XInputGamepad pad;
                 if (window != nullptr && window->IsWaitingInput() &&
                     window->GetTextId().rfind("ID_DLG_30", 0) == 0) {
                     if (notices.empty() || notices.back().handle != window->GetHandle()) {
                         Notice shown{window->GetHandle(), window->GetTextId(), u""};
                         std::u16string key16;
                         Cmn::Utf8ToWide(shown.id, &key16);
                         bool html = false;
                         if (window->GetWindowMovie()->IsValid())
                             window->GetWindowMovie()->GetRecord()->translator.Translate(
                                 key16, &shown.text, &html);
                         notices.push_back(shown);
                     }
                     // A press, then a release: the dialog takes a new press only.
                     pad.buttons = pressed ? 0 : WinInput::kXInputA;
                     pressed = !pressed;
                 }
                 WinInput::XInputSetGamepad(0, pad);
                 saving = saving || saveData.IsBusy();
                 saved = saving && !saveData.IsBusy();
                 return saved;
             });
    EXPECT_TRUE(saved) << "the main menu's save did not end";
    EXPECT_EQ(second.loadedNotices,
              (std::deque<uint32_t>{0x00020013, 0x00010013, 0x0004FFFF, 0x0008FFFF, 0x0006FFFF,
                                    0x0007FFFF}));
    std::vector<std::string> shownIds;
    for (const Notice& n : notices) shownIds.push_back(n.id);
    EXPECT_EQ(shownIds, (std::vector<std::string>{"ID_DLG_3003", "ID_DLG_3004", "ID_DLG_3001",
                                                  "ID_DLG_3014", "ID_DLG_3005", "ID_DLG_3006"}));
    EXPECT_EQ(second.dialogs.back(), "ID_DLG_0004") << "the save after the notices";
    const std::u16string name = Game::GetLocalizedFighterName(kFighter);
    const std::u16string other = Game::GetLocalizedFighterName(key);
    ASSERT_GE(notices.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(notices[i].text.find(name), std::u16string::npos) << notices[i].id;
        EXPECT_EQ(notices[i].text.find(other), std::u16string::npos) << notices[i].id;
        EXPECT_EQ(notices[i].text.find(u"[CHARANAME]"), std::u16string::npos) << notices[i].id;
    }

    // Third start: no notice is left; the uses and the items stay.
    struct Kept {
        int32_t uses = -1;
        std::vector<int32_t> items;
        int32_t visits[2] = {-1, -1};  // the main menu's first-visit flags once its save ended
    } kept;
    bool thirdSaving = false;
    const Run third = Play(
        {}, nullptr, nullptr,
        [&](GameEvents::RootEvent& root) {
            const Game::ProgressData* progress = root.GetProgressData();
            kept.uses = progress->GetPlayerRecord().GetFighterWord(
                kFighter, Game::PlayerRecord::kUseCount);
            for (int32_t item : {289 + 9 * key, 8 + 8 * key, 597, 1096, 1264, 992 + kCleared,
                                 1027 + kCleared})
                if (progress->IsItemUnlocked(item)) kept.items.push_back(item);
        },
        [&](GameEvents::RootEvent& root, Game::SaveDataController& saveData) {
            thirdSaving = thirdSaving || saveData.IsBusy();
            if (!thirdSaving || saveData.IsBusy()) return false;
            const Game::ArcadeExtensionInfo& info = root.GetProgressData()->GetExtensionInfo();
            for (int which = 0; which < 2; ++which) kept.visits[which] = info.GetOneTimeFlag(which);
            return true;
        });
    EXPECT_TRUE(third.loadedNotices.empty());
    EXPECT_TRUE(third.dialogs.empty());
    EXPECT_EQ(kept.uses, 17);
    EXPECT_EQ(kept.visits[0], 1) << "the main menu marks its first visits";
    EXPECT_EQ(kept.visits[1], 1);
    EXPECT_EQ(kept.items, (std::vector<int32_t>{289 + 9 * key, 8 + 8 * key, 597, 1096, 1264,
                                                992 + kCleared, 1027 + kCleared}));
}

// The option scene's way with the options: a working copy edited, handed back with CopyFrom,
// the data marked changed and saved. The next start loads it without a question, and the
// title applies it to the pads, the sound and the display.
TEST_F(SaveDataGameTest, OptionsSavedInOneStartAreLoadedAndAppliedInTheNext) {
    Game::OptionData edited;
    edited.CreateSettings();
    uint64_t savedPlayTime = 0;
    const Run first = Play(
        {{"ID_DLG_0002", 0}},
        [&](Game::SaveDataController& saveData) {
            GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
            Game::OptionData* shared = root->GetOptionData();
            edited.CopyFrom(*shared);
            Game::OptionControllerSetting* controller = edited.GetControllerSetting();
            controller->SetButton(0, 5, 9);
            controller->SetButton(0, 9, 13);
            edited.GetSoundSetting()->SetParam1(3);
            edited.GetSoundSetting()->SetParam2(0);
            edited.GetSoundSetting()->SetParam3(6);
            edited.GetVoiceSetting()->SetFighterVoiceFlag(40, 0);
            edited.GetDisplaySetting()->SetParam1(2);
            edited.GetHUDPositionSetting()->SetX(-120);
            ASSERT_TRUE(shared->Differs(edited));
            shared->CopyFrom(edited);
            saveData.MarkDirty();
            saveData.RequestSave(Game::kSaveSkipNotices);
        },
        [&](Game::SaveDataController&) {
            // What the save wrote: reading the play time itself would take the clock in.
            savedPlayTime = GameEvents::RootEvent::GetInstance()
                                ->GetProgressData()
                                ->GetPlayerRecord()
                                .GetSampledPlayTime();
        });
    ASSERT_EQ(first.saveState, Game::kSaveStateSucceeded);
    EXPECT_EQ(SaveFiles().at("save-vrim.dat").size(), 51042u);

    struct Seen {
        bool equal = false;
        bool keyConfig = false;
        uint32_t slot5 = 0;
        float gamma = 0.0f;
        float musicVolume = -1.0f;
        float effectsVolume = -1.0f;
        float voiceVolume = -1.0f;
        int32_t voiceOf40 = -1;
        int32_t voiceOf39 = -1;
        int32_t hudX = 0;
        uint64_t playTime = 0;
    } seen;
    const Run second = Play({}, nullptr, nullptr, [&](GameEvents::RootEvent& root) {
        seen.equal = root.GetOptionData()->Equals(edited);
        if (const uint32_t* config = Pad::System::GetInstance()->GetKeyConfig(0)) {
            seen.keyConfig = true;
            seen.slot5 = config[Pad::kKeyConfigAttackEntry + 5];
        }
        seen.gamma = Afx::System::GetInstance()->GetDisplaySettings()->adjustment;
        seen.musicVolume = Game::Sound::GetCategoryVolume(0);
        seen.effectsVolume = Game::Sound::GetCategoryVolume(1);
        seen.voiceVolume = Game::Sound::GetCategoryVolume(2);
        seen.voiceOf40 = root.GetFighterVoiceFlag(40);
        seen.voiceOf39 = root.GetFighterVoiceFlag(39);
        GameEvents::BattleDisplayOptions display;
        root.GetBattleDisplayOptions(&display);
        seen.hudX = display.HudX;
        seen.playTime = root.GetProgressData()->GetPlayerRecord().GetPlayTime();
    });
    EXPECT_EQ(second.loadState, Game::kSaveStateSucceeded);
    EXPECT_TRUE(second.dialogs.empty());
    EXPECT_TRUE(seen.equal) << "the loaded options differ from the saved copy";
    EXPECT_TRUE(seen.keyConfig);
    EXPECT_EQ(seen.slot5, Game::OptionControllerSetting::ButtonMask(9));
    EXPECT_FLOAT_EQ(seen.gamma, 1.08f);
    EXPECT_FLOAT_EQ(seen.musicVolume, 0.4f);
    EXPECT_FLOAT_EQ(seen.effectsVolume, 0.0f);
    EXPECT_FLOAT_EQ(seen.voiceVolume, 6.0f / 9.0f);
    EXPECT_EQ(seen.voiceOf40, 0);
    EXPECT_EQ(seen.voiceOf39, 1);
    EXPECT_EQ(seen.hudX, -120);
    EXPECT_GE(seen.playTime, savedPlayTime);
}

// A save file left empty (its companion there, as a cloud still delivering it leaves it) keeps
// the title waiting only within the wait's wall-clock bound, however fast the unpaced frames
// go: then the file is damaged data, named and set aside, the damaged-data question comes, and
// declining it leads on to the main menu with the other files untouched.
TEST_F(SaveDataGameTest, AnEmptySaveFileLeadsToTheDamagedDataQuestionWithinTheWaitsBound) {
    const Run first = Play({{"ID_DLG_0002", 0}});
    ASSERT_EQ(first.loadState, Game::kSaveStateSucceeded);
    const std::map<std::string, std::string> created = SaveFiles();
    RewriteSaveFile("save-vrim.dat", "");
    frameCap_ = 50 * kFrameCap;  // a net only: ten seconds of unpaced frames are many
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const Run second = Play({{"ID_DLG_0003", 1}});
    const auto waited = std::chrono::steady_clock::now() - start;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.loadState, Game::kSaveStateEnded);
    ASSERT_GE(second.dialogs.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(second.dialogs.end() - 2, second.dialogs.end()),
              (std::vector<std::string>{"ID_DLG_0003", "ID_DLG_0030"}));
    EXPECT_TRUE(second.reachedMainMenu);
    EXPECT_GE(waited, CsSys::kSyncWaitLimit);
    EXPECT_NE(said.find("save-vrim.dat was not loaded: it is empty (still so after waiting 10 s)"),
              std::string::npos)
        << said;
    const std::map<std::string, std::string> after = SaveFiles();
    EXPECT_EQ(after.at("save.dat"), created.at("save.dat"));
    EXPECT_EQ(after.at("LIST"), created.at("LIST"));
    EXPECT_EQ(after.count("save-vrim.dat.damaged"), 1u);
}

// The texts the sample data gives the dialogs and guides of the way from the title to the
// network: the title's cloud wait and the main menu's slow-machine warning have words of their
// own, and the main menu's guide names its status panel's button (no patch table replaces it).
TEST_F(SaveDataGameTest, TheDialogsAndTheGuideOnTheWayHaveTheirTexts) {
    std::map<std::string, std::u16string> texts;
    const Run run = Play({}, nullptr, nullptr, nullptr,
                         [&](GameEvents::RootEvent& root, Game::SaveDataController&) {
                             GameEvents::MessageBoxResource* boxes = root.GetDialogResource();
                             GameEvents::NavigationResource* guides = root.GetNavigationResource();
                             if (boxes == nullptr || guides == nullptr) return false;
                             const auto look = [&texts](GFx::TranslationHandle& t, const char* id) {
                                 if (const char16_t* text = GFx::TranslationDesc::FindText(t, id))
                                     texts[id] = text;
                             };
                             GFx::TranslationHandle dialogTexts;
                             boxes->GetTranslation(&dialogTexts);
                             look(dialogTexts, "ID_Q_SAVE_SYNCING");
                             look(dialogTexts, "ID_DLG_WARNBENCH2");
                             GFx::TranslationHandle guideTexts;
                             guides->GetTranslation(&guideTexts);
                             look(guideTexts, "ID_NAV_0002");
                             look(guideTexts, "ID_NAV_0003");
                             return texts.size() == 4;
                         });
    EXPECT_TRUE(run.reachedMainMenu);
    EXPECT_EQ(texts["ID_NAV_0002"], u"Show status");
    // Whichever of the guide's two tables is applied over the other, in every language.
    const fs::path localize = Testing::FindSampleData() / "resource/ui/common/openavi/localize";
    std::error_code ec;
    for (const auto& language : fs::directory_iterator(localize, ec)) {
        for (const char* table : {"openavi.m4s", "openavi_patch.m4s"}) {
            SCOPED_TRACE(language.path().filename().string() + "/" + table);
            const std::string bytes = ReadFile(language.path() / table);
            std::vector<Game::M4sText> entries;
            ASSERT_TRUE(Game::ReadM4sTable(bytes.data(), bytes.size(), &entries));
            for (const Game::M4sText& e : entries) {
                if (std::string(e.id) == "ID_NAV_0002") {
                    EXPECT_EQ(std::u16string(e.text), u"Show status");
                }
            }
        }
    }
    EXPECT_EQ(texts["ID_NAV_0003"], u"Hide status");
    EXPECT_NE(texts["ID_Q_SAVE_SYNCING"].find(u"cloud"), std::u16string::npos);
    EXPECT_NE(texts["ID_DLG_WARNBENCH2"].find(u"benchmark"), std::u16string::npos);
}

TEST_F(SaveDataGameTest, DecliningToCreateSaveDataSwitchesSavingOff) {
    const Run run = Play({}, [](Game::SaveDataController& saveData) {
        saveData.MarkDirty();
        saveData.RequestSave(Game::kSaveSkipNotices);
    });
    // "ID_DLG_0002" starts on its second button: no save data is created.
    EXPECT_EQ(run.loadState, Game::kSaveStateEnded);
    EXPECT_EQ(run.dialogs, (std::vector<std::string>{"ID_DLG_0002", "ID_DLG_0030"}));
    EXPECT_EQ(run.saveState, Game::kSaveStateIdle);
    EXPECT_TRUE(run.reachedMainMenu);
    EXPECT_TRUE(SaveFiles().empty());
}

TEST_F(SaveDataGameTest, AReplayInTheLocalLogIsReadBackAndFoundDamagedOnceChanged) {
    std::string image = "#BRP" + std::string(6000, '\0');
    for (size_t i = 4; i < image.size(); ++i) image[i] = static_cast<char>(i * 37 + (i >> 7));
    // First start: the data is created, then a battle's replay goes to the local battle log and
    // the save after an online battle (flags 6) writes it.
    int32_t slot = -1;
    const Run first = Play({{"ID_DLG_0002", 0}}, [&](Game::SaveDataController& saveData) {
        Game::ReplayDataMetaInfo meta;
        meta.setting2 = 7;
        slot = saveData.StoreReplayInCategory(3, image.data(), static_cast<uint32_t>(image.size()),
                                              &meta, "VERSUS");
        saveData.RequestSave(6);
    });
    EXPECT_EQ(first.loadState, Game::kSaveStateSucceeded);
    EXPECT_EQ(slot, 300);
    EXPECT_EQ(first.saveState, Game::kSaveStateSucceeded);
    const std::map<std::string, std::string> saved = SaveFiles();
    ASSERT_EQ(saved.count("300"), 1u);
    EXPECT_EQ(saved.at("300"), image);

    // The next start loads the list; the slot's replay is read back into a replay buffer.
    struct ReadBack {
        Game::ReplayInfo listed;
        int32_t entryState = -1;
        std::string bytes;
    };
    auto readBack = [&](ReadBack* out) {
        auto buffer = std::make_shared<std::vector<uint8_t>>(Game::kReplaySlotCapacity);
        return Play(
            {},
            [out, buffer](Game::SaveDataController& saveData) {
                saveData.GetReplayInfoList().GetInfo(300, &out->listed);
                saveData.StorePendingReplay(300, buffer->data(), Game::kReplaySlotCapacity,
                                            nullptr, nullptr);
                saveData.RequestLoadReplays(0);
            },
            [out, buffer](Game::SaveDataController& saveData) {
                Game::ReplayStorageEntry entry;
                if (saveData.GetPendingReplay(300, &entry) != 0) out->entryState = entry.state;
                out->bytes.assign(buffer->begin(), buffer->begin() + out->listed.size);
                saveData.ClearPendingReplays();
            });
    };
    ReadBack intact;
    const Run second = readBack(&intact);
    EXPECT_EQ(second.loadState, Game::kSaveStateSucceeded);
    EXPECT_EQ(second.saveState, Game::kSaveStateSucceeded);
    EXPECT_EQ(intact.listed.state, 1);
    EXPECT_STREQ(intact.listed.name, "VERSUS");
    EXPECT_EQ(intact.listed.meta.setting2, 7);
    EXPECT_EQ(intact.entryState, Game::kReplayEntryIntact);
    EXPECT_EQ(intact.bytes, image);
    EXPECT_TRUE(second.dialogs.empty());

    // One byte of "300" changed (its checksum companion along with it): the replay is read but
    // is not the one the list names.
    std::string changed = image;
    changed[3000] ^= 0x01;
    RewriteSaveFile("300", changed);
    ReadBack damaged;
    const Run third = readBack(&damaged);
    EXPECT_EQ(third.saveState, Game::kSaveStateSucceeded);
    EXPECT_EQ(damaged.entryState, Game::kReplayEntryDamaged);
    EXPECT_EQ(damaged.bytes, changed);
}

}  // namespace
}  // namespace Prelk

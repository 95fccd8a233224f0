// The trial mode under a small root controller: the fighter select and the trial list as small
// movies the pads drive, the fighter's trial file and portrait in the test's folder, the menu
// music on the sound layer without an audio engine, and a scripted battle. What the list does
// when the trials cannot be read, what it shows and plays, and the battle made ready behind the
// versus screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/menu/sound_player_manager.h"
#include "data/records/progress_data.h"
#include "engine/em_emz_writer.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "render/core/em_bundle.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/result_screens.h"
#include "scenes/offline/trial_file_compiler.h"
#include "scenes/offline/trial_mode.h"
#include "scenes/offline/trial_tasks.h"
#include "scenes/offline/vs_mode_test_support.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/gfx/gfx_kit.h"
#include "sound/sound_test_support.h"
#include "testsupport/sample_data.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;

// The fighter select: the cursor stays where the mode put it; DECIDE chooses it.
constexpr const char* kSelectMovie =
    "stage(1280, 720, 60)\n"
    "cursor = -1\n"
    "function SetLanguage() end\n"
    "function SetCharacterId(key) cursor = key end\n"
    "function SetClearIcon() end\n"
    "function SetPercentage() end\n"
    "function Input(name)\n"
    "  if name == 'DECIDE' then external('onSelectCharacter', cursor)\n"
    "  elseif name == 'CANCEL' then external('onCancel') end\n"
    "end\n";

// The trial list with the portrait's image: DECIDE takes the trial under the cursor.
constexpr const char* kListMovie =
    "stage(1280, 720, 60)\n"
    "export('chara_graphic')\n"
    "local portrait = image('chara_graphic', {src = 'chara_graphic', x = 0, y = 0, w = 8, h = 8})\n"
    "cursor = 0\n"
    "function SetLanguage() end\n"
    "function SetClearFlag() end\n"
    "function ApplyClearFlag() end\n"
    "function SetCursorPos(level) cursor = level end\n"
    "function ClearAllTask() end\n"
    "function SetTask() end\n"
    "function Input(name)\n"
    "  if name == 'DECIDE' then external('onDecide', cursor)\n"
    "  elseif name == 'CANCEL' then external('onCancel') end\n"
    "end\n";

// Any call answered: the battle's step lists and result menu.
constexpr const char* kQuietMovie =
    "stage(1280, 720, 60)\n"
    "setmetatable(_G, {__index = function() return function() end end})\n";

constexpr const char* kTrials =
    "trial a\n  list 0\n    step action 200 text \"ID_CMD_@CODE@_000\"\n  end\nend\n";

// The root's dialogs and its menu sounds.
class TrialRoot final : public IRootServices {
public:
    MessageBoxUtil* dialogs = nullptr;
    MessageBoxResource* resource = nullptr;
    Game::Menu::SoundPlayerManager* sounds = nullptr;
    MessageBoxUtil* GetMessageBox() override { return dialogs; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return resource; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return sounds; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = {}; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
};

class TrialModeSceneTest : public Testing::VsModeTest {
protected:
    void SetUp() override {
        VsModeTest::SetUp();
        // The portrait becomes a texture on the graphics-device stand-in.
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), false, 1280, 720),
                  0);
        dir_.Write("ui/trial_mode/trial_chara_sel.emz",
                   Testing::MovieArchive("trial_chara_sel.gfx", kSelectMovie));
        dir_.Write("ui/trial_mode/trial_menu.emz", ListArchive());
        dir_.Write("ui/trial_mode/trial_tasks.emz",
                   Testing::MovieArchive(Game::kTrialTasksMovie, kQuietMovie));
        dir_.Write("ui/trial_mode/trial_pause_tasks.emz",
                   Testing::MovieArchive("trial_pause_tasks.gfx", kQuietMovie));
        dir_.Write("ui/pause_menu/trial.emz",
                   Testing::MovieArchive("pause_menu.gfx", Testing::kLoadReportingMovie));
        dir_.Write("ui/trial_result_menu/trial_result_menu.emz",
                   Testing::MovieArchive(Result::kTrialResultMovie, Testing::kLoadReportingMovie));
        // The earlier edition's notice was shown in this run.
        progress_.SetTrialNoticeFlag(1);
        Pad::System::GetInstance()->SetAssignmentRecord(0);
        root_.dialogs = &dialogs_;
        root_.resource = dialogMovies_.GetResource();
        root_.sounds = &sounds_;
        SetRootServices(&root_);
        controller_->GetEventFlow()->Load("TrialMode, 0, MainMenu\n");
        controller_->RegisterCreator("TrialMode", &Event::CreateScene<TrialMode>);
    }
    void TearDown() override {
        VsModeTest::TearDown();
        SetRootServices(nullptr);
        Pad::System::GetInstance()->SetAssignmentRecord(0);
        Afx::Device::GetInstance().Term();
        D3D9::ResetTestMachine();
    }

    // The list's movie with its own picture in the portrait's place.
    static std::string ListArchive() {
        const std::vector<Eva::EmBundleEntry> entries = {
            {"trial_menu.gfx", kListMovie, true},
            {"img://chara_graphic", Eva::Testing::MakeDds(4, 4), true}};
        const std::string bundle = Eva::EmWriteBundle(entries, true);
        return Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size()));
    }
    void WriteTrials(const char* path = "battle/chara/ZEB/ZEB.clg") {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Game::CompileTrialFile(kTrials, "ZEB", &bytes, &error)) << error;
        dir_.Write(path, std::string(bytes.begin(), bytes.end()));
    }
    void WritePortrait() {
        const std::string bundle =
            Eva::EmWriteBundle({{"ZEB.dds", Eva::Testing::MakeDds(8, 8), true}}, true);
        dir_.Write("ui/trial_mode/trial_menu_chara/ZEB.emz",
                   Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size())));
    }
    // The mode's frames: the root's sounds step with the scenes.
    void TrialFrame() {
        sounds_.Update();
        Frame();
    }
    bool TrialUntil(const char* name, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            TrialFrame();
        }
        return Deepest() == name;
    }
    // One frame with the button pressed, then none: a scene that comes next sees no press.
    void Tap(uint32_t button) {
        Press(button);
        TrialFrame();
        Press(0);
    }
    // The fighter select, its movie taking input.
    void StartMode() {
        ASSERT_EQ(controller_->ChangeEvent("TrialMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(TrialUntil("TrialCharaSel"));
        for (int i = 0; i < 60; ++i) TrialFrame();
        ASSERT_NE(TrialCharaSel::GetActive(), nullptr);
        ASSERT_TRUE(TrialCharaSel::GetActive()->GetMovie()->IsValid());
    }
    // ZEB chosen: the trial list, its movie made.
    void ToTrialList() {
        StartMode();
        Tap(Pad::A);
        ASSERT_TRUE(TrialUntil("TrialMenu"));
        for (int i = 0; i < 60; ++i) TrialFrame();
        ASSERT_NE(TrialMenu::GetActive(), nullptr);
        ASSERT_TRUE(TrialMenu::GetActive()->GetMovie()->IsValid());
    }
    Game::Menu::MenuBgm* Music() { return sounds_.GetMenuBgm(); }

    Prelk::Testing::ScopedSoundLayer sound_{true, false};
    Game::Menu::SoundPlayerManager sounds_;
    TrialRoot root_;
};

TEST_F(TrialModeSceneTest, TrialsThatCannotBeReadAreNoticedAndTheSelectComesBack) {
    // No trial file for ZEB in the folder: its request fails.
    StartMode();
    Tap(Pad::A);
    ASSERT_TRUE(TrialUntil("TrialMenu"));
    for (int i = 0; i < 200 && dialogs_.GetCurrentHandle() == 0; ++i) TrialFrame();
    EXPECT_EQ(dialogs_.GetShownTextId(), kTrialFileMissingDialog);
    // The notice holds the list until it is answered; nothing leads to the battle.
    for (int i = 0; i < 90; ++i) TrialFrame();
    EXPECT_EQ(Deepest(), "TrialMenu");
    EXPECT_EQ(battle_.setups, 0);
    AnswerDialog(true);
    ASSERT_TRUE(TrialUntil("TrialCharaSel"));
    EXPECT_EQ(battle_.setups, 0);
    // The select takes input again: the same fighter may be chosen once more.
    for (int i = 0; i < 60; ++i) TrialFrame();
    Tap(Pad::A);
    ASSERT_TRUE(TrialUntil("TrialMenu"));
    // Its notice again, answered: the dialog's hold on the pads ends with it.
    for (int i = 0; i < 200 && dialogs_.GetCurrentHandle() == 0; ++i) TrialFrame();
    AnswerDialog(true);
    EXPECT_TRUE(TrialUntil("TrialCharaSel"));
}

TEST_F(TrialModeSceneTest, TheListShowsThePortraitPlaysItsMusicAndClaimsThePadsAfresh) {
    WriteTrials();
    WritePortrait();
    ToTrialList();
    const TrialMenu* list = TrialMenu::GetActive();
    const Eva::EmTextureList* portrait = list->GetPortrait();
    ASSERT_NE(portrait, nullptr) << "the fighter's portrait file";
    ASSERT_EQ(portrait->GetCount(), 1);
    GFxKit::MovieDef* def = TrialMenu::GetActive()->GetMovie()->GetRecord()->view->GetMovieDef();
    ASSERT_NE(def->GetImage("chara_graphic"), nullptr);
    EXPECT_EQ(def->GetImage("chara_graphic")->AcquireTexture(nullptr),
              portrait->GetTexture(0)->GetDeviceTexture())
        << "the portrait in the list's picture";
    EXPECT_EQ(Music()->GetState(), Game::Menu::MenuBgm::kPlaying);
    EXPECT_EQ(Music()->GetTrack(), kTrialMusicTrack);
    EXPECT_EQ(Pad::System::GetInstance()->GetAssignmentRecord(), kTrialListAssignMode);
    // Back to the select and out of the mode: the music returns to the top menu's track.
    Tap(Pad::B);
    ASSERT_TRUE(TrialUntil("TrialCharaSel"));
    for (int i = 0; i < 60; ++i) TrialFrame();
    Arrivals().clear();
    Tap(Pad::B);
    for (int i = 0; i < 300 && Arrivals().empty(); ++i) TrialFrame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
    for (int i = 0; i < 40; ++i) TrialFrame();
    EXPECT_EQ(Music()->GetTrack(), kTrialMusicLeaveTrack);
    EXPECT_EQ(Music()->GetVolume(kTrialMusicLeaveTrack), 1.0f);
}

TEST_F(TrialModeSceneTest, WithoutAPortraitTheListKeepsItsOwnPicture) {
    WriteTrials();
    ToTrialList();
    EXPECT_EQ(TrialMenu::GetActive()->GetPortrait(), nullptr);
    GFxKit::MovieDef* def = TrialMenu::GetActive()->GetMovie()->GetRecord()->view->GetMovieDef();
    ASSERT_NE(def->GetImage("chara_graphic"), nullptr);
    EXPECT_EQ(def->GetImage("chara_graphic")->AcquireTexture(nullptr), nullptr)
        << "nothing replaces the list's own picture";
}

TEST_F(TrialModeSceneTest, TheBattleIsSetUpBehindTheVersusScreenAndTheMenuMusicGivesWay) {
    WriteTrials();
    ToTrialList();
    Tap(Pad::A);
    ASSERT_TRUE(TrialUntil("Versus"));
    bool setUpDuringVersus = false;
    for (int i = 0; i < 600 && Deepest() == "Versus"; ++i) {
        setUpDuringVersus = setUpDuringVersus || battle_.setups > 0;
        TrialFrame();
    }
    EXPECT_TRUE(setUpDuringVersus) << "the battle is prepared while the versus screen runs";
    ASSERT_TRUE(TrialUntil("Battle"));
    EXPECT_EQ(battle_.setups, 1);
    EXPECT_EQ(battle_.setup.Players[1].Fighter, kTrialDummyFighter);
    EXPECT_NE(Music()->GetState(), Game::Menu::MenuBgm::kPlaying) << "faded out for the battle";
}

// The sample data's own select, list and portrait of each trial set, each from its folder.
class SampleTrialScreensTest : public TrialModeSceneTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(SampleTrialScreensTest, EachSetsListShowsItsOwnPortraitOfTheFighter) {
    const bool latest = GetParam();
    const std::filesystem::path data = Prelk::Testing::FindSampleData();
    if (data.empty()) GTEST_SKIP() << "the sample data is not built";
    const std::string folder = latest ? "ui/zenth_trial_mode/" : "ui/trial_mode/";
    const std::string prefix = latest ? "zenth_" : "";
    for (const std::string& file : {folder + prefix + "trial_chara_sel.emz",
                                    folder + prefix + "trial_menu.emz",
                                    folder + "trial_menu_chara/ZEB.emz"}) {
        std::ifstream in(data / "resource" / file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        dir_.Write(file, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    WriteTrials(latest ? "battle/chara/ZEB/ZEB_vrim.clg" : "battle/chara/ZEB/ZEB.clg");
    progress_.SetTrialSetFlag(latest ? 1 : 0);
    ToTrialList();
    const Eva::EmTextureList* portrait = TrialMenu::GetActive()->GetPortrait();
    ASSERT_NE(portrait, nullptr);
    GFxKit::MovieDef* def = TrialMenu::GetActive()->GetMovie()->GetRecord()->view->GetMovieDef();
    ASSERT_NE(def->GetImage("chara_graphic"), nullptr) << "the list's own picture";
    EXPECT_EQ(def->GetImage("chara_graphic")->AcquireTexture(nullptr),
              portrait->GetTexture(0)->GetDeviceTexture());
}

INSTANTIATE_TEST_SUITE_P(Sets, SampleTrialScreensTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Latest" : "Base";
                         });

}  // namespace
}  // namespace Prelk::GameEvents

// The arcade mode under a small root controller: its flow through scripted pre-battle and
// battle scenes with their fades, what it does to the entries as the mode status moves, a
// second player or a remote challenger breaking in, and the refusal of fight requests offline.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "data/records/progress_data.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "online/online_services.h"
#include "online/session/session_holder.h"
#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scenes/offline/arcade_mode.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/boot/root_services.h"
#include "scenes/offline/intrusion_detector.h"
#include "scenes/offline/scene_tasks.h"
#include "scenes/offline/boot/screen_marks.h"
#include "scenes/offline/training_matchmaking.h"
#include "scenes/offline/vs_mode_test_support.h"
#include "services/cs_system.h"
#include "services/services_test_support.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/sprite/sprite_test_support.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrivals;
using Testing::MarkerScene;

// ---- the flow table ----

class ArcadeFlowRowTest : public ::testing::TestWithParam<Testing::FlowRowCase> {};

// The table under test is the one the mode itself uses, so a changed row, exit code or fade length
// shows up here before the scene tests below depend on it.
TEST_P(ArcadeFlowRowTest, EachRowLeadsWithItsFades) {
    Testing::ExpectFlowRow(kArcadeModeFlowTable, GetParam());
}

// Each case gives the scene, its exit code, the scene it leads to, then two fades with their
// frames. The first fade runs as the scene leaves: the battle exit test sees 'B' for 10 frames
// after PreBattle exits with 0. An empty fade name goes with 0 frames.
INSTANTIATE_TEST_SUITE_P(
    Rows, ArcadeFlowRowTest,
    ::testing::Values(
        Testing::FlowRowCase{"PreBattle", 0, "Battle", "BLACK", 10.0f, "NOP", 1.0f},
        Testing::FlowRowCase{"PreBattle", 1, "End", "", 0.0f, "", 0.0f},
        Testing::FlowRowCase{"Battle", 0, "Ending", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"Battle", 1, "PreBattle", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"Battle", 2, "PreBattle", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"Battle", 3, "TeamBattleMode", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"Battle", 4, "TournamentMode", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"Battle", 5, "Terminal", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"Ending", 0, "Credit", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"Credit", 0, "TFP", "BLACK", 300.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"Credit", 1, "Gameover", "BLACK", 60.0f, "", 0.0f},
        Testing::FlowRowCase{"TFP", 0, "Gameover", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"Gameover", 0, "Terminal", "BLACK", 60.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"RankedMatchMode", 0, "ProgressCheck", "BLACK", 10.0f, "BLACK",
                             60.0f},
        Testing::FlowRowCase{"RankedMatchMode", 1, "Terminal", "BLACK", 10.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"TeamBattleMode", 0, "ProgressCheck", "BLACK", 10.0f, "BLACK",
                             60.0f},
        Testing::FlowRowCase{"TeamBattleMode", 1, "Terminal", "BLACK", 0.0f, "BLACK", 0.0f},
        Testing::FlowRowCase{"TournamentMode", 0, "ProgressCheck", "BLACK", 10.0f, "BLACK",
                             60.0f},
        Testing::FlowRowCase{"TournamentMode", 1, "Terminal", "BLACK", 10.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"ProgressCheck", 0, "PreBattle", "BLACK", 10.0f, "BLACK", 60.0f},
        Testing::FlowRowCase{"ProgressCheck", 1, "Ending", "BLACK", 10.0f, "BLACK", 60.0f}));

// ---- the mode under a root controller ----

// What the scripted run scenes do: the exit the next update leaves with (-1 stays), and
// whether the pre-battle lets side 1 in and switches the detector on, as the versus screen
// does.
struct RunScript {
    // One-shot: the scene's update takes the code and puts -1 back, so a scene started later does
    // not leave by the same order.
    int32_t preBattleExit = -1;
    int32_t battleExit = -1;
    // Read when the pre-battle starts, so a test has to set it before StartMode.
    bool openEntry = false;
    // The start counts live in the script and not in the scene, because a return to the pre-battle
    // runs through a new scene object.
    int32_t preBattleStarts = 0;
    int32_t battleStarts = 0;
    // Stands still while the mode holds the battle's task group, which is how the tests see that
    // the battle is paused.
    int32_t battleUpdates = 0;
};

// The scenes are made by plain creator functions that know nothing of the fixture, so both sides
// meet in this one static. SetUp puts it back to the defaults before each test.
RunScript& Script() {
    static RunScript script;
    return script;
}

// A pre-battle or battle whose tasks carry its phase's group; its exit 1 of the pre-battle
// ends the mode (the row leads to no scene), as the pre-battle does.
class ScriptedRunScene final : public Event::EventBase {
public:
    // The battle flag selects the task group, the counters and the exit field, so one class plays
    // both phases.
    ScriptedRunScene(const Event::EventCreateParam* param, bool battle)
        : EventBase(param), battle_(battle) {}
    void Start() override {
        RunScript& s = Script();
        ++(battle_ ? s.battleStarts : s.preBattleStarts);
        // Done on each start of a pre-battle, also the one after a break-in. The battle never
        // opens the entry itself; it finds what the pre-battle before it left.
        if (!battle_ && s.openEntry) {
            if (ArcadeMode* mode = ArcadeMode::FromScene(this, 1))
                mode->GetModeStatus().SetEntryAllowed(1, 1);
            EnableIntrusionDetector();
        }
        // The task hangs on the mode's controller under the phase's own group, so the mode can
        // hold the battle by its group while its own work goes on.
        if (Event::IEventController* owner = GetParentController()) {
            owner->AddUpdateTask(&task_, kSceneTaskPriority,
                                 battle_ ? kArcadeBattleGroup : kArcadeSelectGroup, 0, "UPDATE");
            task_.SetFunctor(new Eva::EmTaskFunctor<ScriptedRunScene>(this, &ScriptedRunScene::Update));
        }
    }
    // The functor points at this scene, so the task must end when the scene stops.
    void Stop() override { task_.Kill(); }

private:
    void Update(Eva::EmTaskHandle*) {
        RunScript& s = Script();
        if (battle_) ++s.battleUpdates;
        // A reference, so that the reset below reaches the shared script and not a copy.
        int32_t& exit = battle_ ? s.battleExit : s.preBattleExit;
        if (exit < 0) return;
        const int32_t code = exit;
        // Cleared before leaving: with the code still set, another update during the fade out
        // would ask for the exit again.
        exit = -1;
        Event::IEventController* owner = GetParentController();
        if (owner == nullptr) return;
        // Code 1 means different things in the two phases. For the pre-battle it ends the mode by
        // a signal; for the battle it is an ordinary row, back to PreBattle, and goes through
        // ExitCurrent.
        if (!battle_ && code == 1)
            owner->Signal(1, 0);
        else
            owner->ExitCurrent(code, 0, 0, 0, 0);
    }
    Eva::EmTaskHandle task_;
    bool battle_;
};

// The name and index the controller passes are ignored: which of the two functions is called
// already decides the phase.
Event::EventBase* CreatePreBattle(const char*, int, Event::EventCreateParam* param) {
    return new ScriptedRunScene(param, false);
}
Event::EventBase* CreateBattle(const char*, int, Event::EventCreateParam* param) {
    return new ScriptedRunScene(param, true);
}
// The order is pre-battle, then battle. It has static storage because the mode is handed its
// address, which stays set until TearDown clears it.
const ArcadeRunScenes kScriptedRun = {&CreatePreBattle, &CreateBattle};

// A fade that counts its starts.
class CountingFade final : public Event::ITransition {
public:
    // Progress and drawing do nothing, since the length and state of a fade are read from the
    // transition controller and not from the fade object.
    void Begin() override { ++begins; }
    void SetProgress(float) override {}
    void Draw(float) override {}
    int32_t begins = 0;
};

// Root services cut down to what these tests need: dialogs, the network icon, the display options
// and the fades. The other getters return null, so the mode is also run without those services.
class ArcadeRoot final : public IRootServices {
public:
    MessageBoxUtil* dialogs = nullptr;
    NetIcon icon;
    BattleDisplayOptions display;
    CountingFade fades[3];
    MessageBoxUtil* GetMessageBox() override { return dialogs; }
    MessageBoxUtil* GetOverlayMessageBox() override { return nullptr; }
    MessageBoxQueueWrapper* GetMessageBoxQueueWrapper() override { return nullptr; }
    MessageBoxResource* GetMessageBoxResource() override { return nullptr; }
    NavigationResource* GetNavigationResource() override { return nullptr; }
    Event::IEventIdleScene* GetIdleScene() override { return nullptr; }
    Game::UserResource* GetUserResource() override { return nullptr; }
    Game::Menu::SoundPlayerManager* GetMenuSounds() override { return nullptr; }
    Game::Menu::Character* GetMenuPortraits() override { return nullptr; }
    UpdateInfo::UpdateInfo* GetUpdateInfo() override { return nullptr; }
    NetUtil::MatchValidator* GetMatchValidator() override { return nullptr; }
    NetUtil::TitleStorageConf* GetTitleStorage() override { return nullptr; }
    // Hands out a copy of the options, so a test that wants its own HUD offset sets display before
    // the mode starts.
    void GetBattleDisplayOptions(BattleDisplayOptions* out) override { *out = display; }
    int32_t GetFighterVoiceFlag(int32_t) override { return 1; }
    NetIcon* GetNetIcon() override { return &icon; }
    // Compares by text, since the name comes in as a character pointer. A name other than these
    // three gets no fade.
    Event::ITransition* GetTransition(const char* name) override {
        const std::string n = name;
        return n == "NOP" ? &fades[0] : n == "BLACK" ? &fades[1] : n == "WHITE" ? &fades[2] : nullptr;
    }
};

// Returns the pointer by reference so SetUp can set it and TearDown can clear it. The data source
// lambda captures nothing, so it reaches the fixture's progress through this static.
Game::ProgressData*& ArcadeProgress() {
    static Game::ProgressData* progress = nullptr;
    return progress;
}

// The challenger notice's file: one node "Intrusion" over a plate, bound with its texture.
constexpr const char* kNoticeLayout = R"(
action plate length=200 rect=-8,-8,8,8 whole
track cell
key 0 step 0 0 0 8 8
node Intrusion
node plate parent=Intrusion action=plate
)";

// The sprite machinery is up (the notice draws with it) besides the scenes.
class ArcadeModeSceneTest : public Eva::Testing::SpriteTest {
protected:
    // The process-wide state (script, arrivals, sessions, detector, pads) is cleared before the
    // controller exists. This matters within a single test too: the remote challenger test runs
    // TearDown and SetUp again for each of its cases.
    void SetUp() override {
        SpriteTest::SetUp();
        if (HasFatalFailure()) return;
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        Script() = RunScript{};
        Arrivals().clear();
        Ssnsys::ResetSessionsForTesting();
        ReleaseIntrusionDetector();
        // The tests start online, so going offline is a real change when a test asks for it.
        Comsys::GetOnlineStateNotifier()->SetOnline(true);
        root_.dialogs = &dialogs_;
        SetRootServices(&root_);
        // The pointer is set before the source that reads it, so the source never hands out the
        // last test's progress.
        ArcadeProgress() = &progress_;
        Game::SetRootProgressDataSource([] { return ArcadeProgress(); });
        ArcadeMode::SetRunScenes(&kScriptedRun);
        ResetPads();
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        // The outer flow has a single row: the mode's exit 0 leads to MainMenu. The marker scene
        // there notes its arrival, which is how a test sees that the mode has ended.
        controller_->GetEventFlow()->Load("ArcadeMode, 0, MainMenu\n");
        controller_->RegisterCreator("ArcadeMode", &Event::CreateScene<ArcadeMode>);
        controller_->RegisterCreator("MainMenu", &Event::CreateScene<MarkerScene>);
    }
    // The controller goes first, while the root services, progress data, run scenes and loader are
    // still in place, because the mode may use them as it stops.
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        // Stopping takes updates to finish, so the controller is run until it is empty. The limit
        // of 200 keeps a scene that will not stop from hanging the run.
        for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        ArcadeMode::SetRunScenes(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        ArcadeProgress() = nullptr;
        SetRootServices(nullptr);
        Comsys::GetOnlineStateNotifier()->SetOnline(false);
        ReleaseIntrusionDetector();
        Ssnsys::ResetSessionsForTesting();
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetBaseFolder(nullptr);
        // Leaves the temporary folder before it is removed: dir_ is declared ahead of folder_ and
        // so is destroyed after it.
        folder_.reset();
        ResetPads();
        SpriteTest::TearDown();
    }
    // Writes the notice's packed file where the mode looks for it. The tests call it before
    // StartMode, and without it the mode starts with no notice to show.
    void WriteNotice() {
        const Eva::EmSpriteLayout* layout = Compile(kNoticeLayout);
        // Relies on Compile having just put its result at the back of layouts_, so the size taken
        // there belongs to this layout.
        const std::string layoutBytes(reinterpret_cast<const char*>(layout), layouts_.back().size());
        // Two members: the compiled layout, and a texture bundle nested inside that holds one 8 by
        // 8 image, the size of the layout's texture cell.
        const std::string bundle = Eva::EmWriteBundle(
            {{"intrusion.ems", layoutBytes, true},
             {"intrusion.tex.emb", Eva::Testing::MakeBundle({Eva::Testing::MakeDds(8, 8)}), true}},
            true);
        // The folder depends on the current UI language, so the path is built from the code in use
        // and not fixed to one language.
        dir_.Write(std::string("ui/intrusion/") + Game::GetUiLanguageCode() + "/intrusion.emz",
                   Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size())));
    }
    // Player 2 on keyboard 1, joined.
    static void SeatPlayerTwo() {
        // The seat takes a device kind, an assigned device and the joined mark. ResetPads undoes
        // the assignment by giving player 2 no device.
        Pad::System* pads = Pad::System::GetInstance();
        pads->SetDeviceKind(1, Pad::kPadKindKeyboard);
        pads->AssignDevice(1, 1);
        pads->SetJoined(1, 1);
    }
    // Player 1 on keyboard 0, player 2 without a device; no presses.
    static void ResetPads() {
        Pad::System* pads = Pad::System::GetInstance();
        pads->ResetInput(0, 0, 0, 0, 0);
        pads->SetDeviceKind(0, Pad::kPadKindKeyboard);
        pads->AssignDevice(0, 0);
        pads->SetJoined(0, 1);
        pads->AssignDevice(1, Pad::kNoDevice);
        pads->SetPrimaryPlayer(-1);
        pads->SetFreeMode(0);
    }
    // The same call serves both players' tests: it accepts player 1's continue and, once player 2
    // is seated, breaks player 2 in. Tests release the button with Press(0) after the frames that
    // should see it.
    static void Press(uint32_t buttons) {
        Pad::System::GetInstance()->ResetInput(0, buttons, 0, 0, 0);
    }
    // Changes the request already in the progress data, so its other fields stay as they were.
    // Reserved carries the on/off switch, and both copies of the mode are set so that they agree.
    void FightRequests(bool on, int32_t mode) {
        Game::FightRequest request = progress_.GetFightRequest();
        request.Reserved = on ? 1 : 0;
        request.Setting0 = mode;
        request.RawSetting0 = mode;
        progress_.SetFightRequest(request, false);
    }
    // The deepest current scene's name ("" when none).
    std::string Deepest() {
        // Follows the child controllers down from the root. If an inner controller has no current
        // scene, the result is the name of the scene that owns it.
        Event::IEventController* c = controller_;
        Event::EventBase* event = nullptr;
        while (c != nullptr) {
            Event::EventBase* current = c->GetCurrentEvent();
            if (current == nullptr) break;
            event = current;
            c = current->GetChildController();
        }
        return event != nullptr ? event->GetName() : "";
    }
    // One step of the whole program in a fixed order: the sessions first, so the controller sees
    // this frame's members, then the scenes, then the dialogs they may have opened.
    void Frame() {
        Ssnsys::UpdateSessions();
        controller_->Update();
        dialogs_.Update();
        Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
        // The count is read before the wake, so waiting for one more than it guarantees a pass
        // made after this frame's requests. File loading then moves in step with the frames and
        // not with thread timing.
        const uint64_t passes = loader->GetPassCount();
        loader->Wake();
        loader->WaitForPasses(passes + 1);
    }
    // Looks before it steps, so a scene that is already current costs no frame and returns true at
    // once. After the last allowed frame it looks once more.
    bool Until(const char* name, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            Frame();
        }
        return Deepest() == name;
    }
    // A failed ASSERT here leaves this helper but not the test that called it.
    void StartMode() {
        ASSERT_EQ(controller_->ChangeEvent("ArcadeMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(Until("PreBattle"));
        ASSERT_NE(Mode(), nullptr);
    }
    // Null once the mode has ended, so Child and FadeOut may be called only while it runs.
    ArcadeMode* Mode() { return ArcadeMode::GetActive(); }
    Event::EventController* Child() {
        return static_cast<Event::EventController*>(Mode()->GetChildController());
    }
    // The fade out the mode's controller runs: 'N', 'B', 'W' or '-' for none, and its frames.
    std::pair<char, float> FadeOut() {
        const auto* fades = static_cast<const Event::TransitionController*>(
            Child()->GetTransitionController());
        if (fades->GetState() != Event::kTransitionFadingOut) return {'-', 0.0f};
        const char names[3] = {'N', 'B', 'W'};
        const int selected = fades->GetSelected();
        // The step is the part of the fade done in one frame, so its inverse is the length: a step
        // of 0.1 gives 10. Rounding removes the float error, for example of 1/60, so the tests can
        // compare exactly.
        return {selected >= 0 && selected < 3 ? names[selected] : '?',
                static_cast<float>(std::lround(1.0f / fades->GetStep()))};
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    // Declared ahead of dialogs_, whose initializer takes the resource from it; members are built
    // in the order of declaration.
    Testing::DialogMovies dialogMovies_;
    MessageBoxUtil dialogs_{dialogMovies_.GetResource(), -16, 256};
    ArcadeRoot root_;
    Game::ProgressData progress_;
    Event::EventController* controller_ = nullptr;
};

// Covers the state right after the start: side 1 plays, side 2 is still closed, and the detector
// already works on the mode's own status object.
TEST_F(ArcadeModeSceneTest, StartsOnThePreBattleWithPlayerOnePlayingAndTheDisplayOnTheHud) {
    root_.display.HudX = 24;
    StartMode();
    Arcade::ModeStatus& status = Mode()->GetModeStatus();
    EXPECT_EQ(status.GetState(0), Arcade::kStatePlaying);
    EXPECT_EQ(status.IsEntryAllowed(0), 1);
    EXPECT_EQ(status.IsEntryAllowed(1), 0);
    EXPECT_FALSE(Mode()->IsOnline());
    ASSERT_NE(GetIntrusionDetector(), nullptr);
    EXPECT_EQ(GetIntrusionDetector()->GetModeStatus(), &status);
    EXPECT_FALSE(GetIntrusionDetector()->IsEnabled());  // the versus screen switches it on
    EXPECT_TRUE(Mode()->GetStatusDisplay().IsOn());
    // Side 2 is called for while side 1 plays, at the HUD's offset.
    Frame();
    Arcade::StatusDisplay::Quad quads[4];
    status.SetEntryAllowed(1, 1);
    Frame();
    ASSERT_EQ(Mode()->GetStatusDisplay().CollectQuads(quads), 1);
    EXPECT_EQ(quads[0].left, 718.0f);
    // The offset of 24 set above moves the top edge: 64 + 24 = 88.
    EXPECT_EQ(quads[0].top, 64.0f + 24.0f);
}

struct BattleExitCase {
    int32_t exit;
    const char* scene;
    // The letter FadeOut returns, 'B' standing for BLACK.
    char fade;
    float frames;
};

// Found by the test library through the type's namespace, so a failing case prints its exit code
// and not raw bytes.
void PrintTo(const BattleExitCase& c, std::ostream* out) {
    *out << "exit " << c.exit;
}

class ArcadeBattleExitTest : public ArcadeModeSceneTest,
                             public ::testing::WithParamInterface<BattleExitCase> {};

// One frame is enough both for the scene to take the scripted exit and for the fade out to begin,
// so FadeOut is read straight after it. The 200 frames allowed afterwards leave room for the
// 60-frame fade.
TEST_P(ArcadeBattleExitTest, TheBattlesExitFadesOutIntoItsScene) {
    const BattleExitCase& c = GetParam();
    StartMode();
    Script().preBattleExit = 0;
    Frame();
    EXPECT_EQ(FadeOut(), std::make_pair('B', 10.0f));
    ASSERT_TRUE(Until("Battle"));
    Script().battleExit = c.exit;
    Frame();
    EXPECT_EQ(FadeOut(), std::make_pair(c.fade, c.frames));
    ASSERT_TRUE(Until(c.scene, 200));
}

// Exits 1 and 2 both return to the pre-battle, so the scene alone does not tell them apart.
INSTANTIATE_TEST_SUITE_P(Rows, ArcadeBattleExitTest,
                         ::testing::Values(BattleExitCase{0, "Ending", 'B', 60.0f},
                                           BattleExitCase{1, "PreBattle", 'B', 60.0f},
                                           BattleExitCase{2, "PreBattle", 'B', 60.0f},
                                           BattleExitCase{3, "TeamBattleMode", 'B', 60.0f},
                                           BattleExitCase{4, "TournamentMode", 'B', 60.0f},
                                           BattleExitCase{5, "Terminal", 'B', 60.0f}));

TEST_F(ArcadeModeSceneTest, AClearedRunWalksTheClosingScenesAndTheModeEndsIntoTheMenu) {
    StartMode();
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    Script().battleExit = 0;
    std::vector<std::string> seen;
    // The table's fades on this walk add up to 540 frames out (60, 60, 300, 60, 60) and 300 in,
    // 840 together, so 3000 leaves ample time for the scenes. The loop ends at the first arrival.
    for (int i = 0; i < 3000 && Arrivals().empty(); ++i) {
        const std::string now = Deepest();
        // Notes a name only when it changes, so a scene that lasts many frames appears once in the
        // walk.
        if (seen.empty() || seen.back() != now) seen.push_back(now);
        Frame();
    }
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
    // The terminal ends the mode in the frame it starts.
    const std::vector<std::string> walk = {"Battle", "Ending", "Credit", "TFP", "Gameover"};
    std::vector<std::string> named;
    // Drops the frames in which no scene was current, which give an empty name.
    for (const std::string& s : seen)
        if (!s.empty()) named.push_back(s);
    EXPECT_EQ(named, walk);
}

TEST_F(ArcadeModeSceneTest, ThePreBattlesEndLeavesTheMode) {
    StartMode();
    Script().preBattleExit = 1;
    // Waits for the active mode to become null, since Deepest could not tell a mode that has ended
    // from one still between scenes.
    for (int i = 0; i < 300 && ArcadeMode::GetActive() != nullptr; ++i) Frame();
    ASSERT_FALSE(Arrivals().empty());
    EXPECT_EQ(Arrivals().front().name, "MainMenu");
    EXPECT_EQ(ArcadeMode::GetActive(), nullptr);
    EXPECT_EQ(GetIntrusionDetector(), nullptr);
}

TEST_F(ArcadeModeSceneTest, TheEntriesFollowTheContinueAndTheGameOver) {
    StartMode();
    Arcade::ModeStatus& status = Mode()->GetModeStatus();
    Arcade::PlayerEntry* entry = Mode()->GetPlayerEntry(0);
    // Set away from the values expected later, so the checks prove that the mode changed them.
    entry->entered = 1;
    entry->carry0 = 5;
    // The battle starts a continue: the side is no longer played; START accepts it.
    status.StartContinue(0);
    Frame();
    EXPECT_EQ(entry->entered, 0);
    Press(Pad::Start);
    Frame();
    Press(0);
    EXPECT_EQ(status.GetContinueResult(0), Arcade::kContinueAccepted);
    // Accepting adds one to the continues, sets carry1 to 1 and clears carry0 from the 5 given
    // above.
    EXPECT_EQ(entry->continues, 1);
    EXPECT_EQ(entry->carry1, 1);
    EXPECT_EQ(entry->carry0, 0);
    // Player 2's game over before the end of the run gives its device back.
    Pad::System::GetInstance()->AssignDevice(1, 1);
    Mode()->GetPlayerEntry(1)->entered = 1;
    status.SetGameOver(1);
    Frame();
    EXPECT_EQ(Pad::System::GetInstance()->GetDevice(1), Pad::kNoDevice);
    EXPECT_EQ(Mode()->GetPlayerEntry(1)->entered, 0);
}

TEST_F(ArcadeModeSceneTest, LeavingTheModeReleasesPlayerTwosDeviceAndHidesTheIcon) {
    StartMode();
    // The device is assigned without joining player 2, so leaving has to give it back even when
    // nobody took the seat.
    Pad::System::GetInstance()->AssignDevice(1, 1);
    root_.icon.SetState(1, 1);
    Script().preBattleExit = 1;
    for (int i = 0; i < 300 && ArcadeMode::GetActive() != nullptr; ++i) Frame();
    ASSERT_EQ(ArcadeMode::GetActive(), nullptr);
    EXPECT_EQ(Pad::System::GetInstance()->GetDevice(1), Pad::kNoDevice);
    EXPECT_EQ(root_.icon.GetState(), 0);
    EXPECT_EQ(root_.icon.GetChanged(), 1);
}

// ---- the platform presence ----

struct PresenceCase {
    // The sub state follows the stored mode: 1, 2 and 3 give 0, 1 and 2, and other modes give 3.
    // Switching the requests off does not change this, as mode 2 gives 1 either way.
    bool fightRequests;
    int32_t mode;
    int32_t subState;
};

void PrintTo(const PresenceCase& c, std::ostream* out) {
    *out << (c.fightRequests ? "on" : "off") << ", mode " << c.mode;
}

class ArcadePresenceTest : public ArcadeModeSceneTest,
                           public ::testing::WithParamInterface<PresenceCase> {
protected:
    // The platform library has to initialize before CsSys is created on top of it, and the fake
    // host must be set by then.
    void SetUp() override {
        ArcadeModeSceneTest::SetUp();
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        ASSERT_TRUE(Steam::SteamAPI_Init());
        CsSys::SetPlatformHost(&host_);
        ASSERT_EQ(CsSys::Create(), 1);
    }
    // The scenes are taken down first, while the presence system they report to still exists; the
    // host is detached after the system has shut down.
    void TearDown() override {
        ArcadeModeSceneTest::TearDown();
        CsSys::Shutdown();
        CsSys::SetPlatformHost(nullptr);
        Steam::SteamTest::Reset();
    }
    CsSys::Testing::FakeHost host_;
};

// The arcade, and which fight requests it takes: a mode outside the three (damaged save data)
// takes none.
TEST_P(ArcadePresenceTest, TheArcadeShowsWhichFightRequestsItTakes) {
    const PresenceCase& c = GetParam();
    FightRequests(c.fightRequests, c.mode);
    // What the menu left, unlike what the arcade shows.
    CsSys::SetPresenceState(0, 0);
    // An expected 3 starts from 0 and the others start from 3, so the test cannot pass unless the
    // arcade writes the sub state itself.
    CsSys::SetPresenceState(1, c.subState == 3 ? 0 : 3);
    StartMode();
    auto* platform = static_cast<CsSys::CsSystemSteam*>(CsSys::GetPlatformSystem());
    EXPECT_EQ(platform->GetPresenceGameState(), kArcadePresence);
    EXPECT_EQ(platform->GetPresenceSubState(), c.subState);
}

INSTANTIATE_TEST_SUITE_P(Modes, ArcadePresenceTest,
                         ::testing::Values(PresenceCase{true, 1, 0}, PresenceCase{true, 2, 1},
                                           PresenceCase{true, 3, 2}, PresenceCase{true, 4, 3},
                                           PresenceCase{true, -1, 3}, PresenceCase{false, 2, 1},
                                           PresenceCase{false, 0, 3}));

// ---- a second player breaking in ----

TEST_F(ArcadeModeSceneTest, PlayerTwosStartHoldsTheBattleForTheNoticeToFrame201ThenThePreBattle) {
    WriteNotice();
    // Lets the scripted pre-battle open side 2 and enable the detector; without both, the press
    // below would bring nobody in.
    Script().openEntry = true;
    StartMode();
    ASSERT_TRUE(Mode()->GetNotifier().IsReady());
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    SeatPlayerTwo();
    Press(Pad::Start);
    Frame();
    Press(0);
    ASSERT_TRUE(Mode()->IsShowingNotice());
    EXPECT_EQ(Mode()->GetModeStatus().GetState(1), Arcade::kStatePlaying);
    // Taken once the notice is up, so an equal count later means that the battle did not run a
    // single update in between.
    const int32_t updates = Script().battleUpdates;
    // The notice stands at frame 0 after the press and moves by one each frame: 200 frames later
    // it is still shown, and the next one ends it.
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_TRUE(Mode()->IsShowingNotice());
    EXPECT_EQ(Mode()->GetNotifier().GetFrame(), 200);
    EXPECT_EQ(Deepest(), "Battle");
    EXPECT_EQ(Script().battleUpdates, updates);  // the battle is held
    Frame();
    EXPECT_FALSE(Mode()->IsShowingNotice());
    // 30 frames are fewer than the 60-frame fade of the battle's own exits to PreBattle, so the
    // break-in must not wait for that fade.
    ASSERT_TRUE(Until("PreBattle", 30));
    EXPECT_EQ(Script().preBattleStarts, 2);
    EXPECT_EQ(Script().battleUpdates, updates);
}

TEST_F(ArcadeModeSceneTest, AChallengerDuringTheOthersCountdownTakesOverAtOnceAndClosesItsEntry) {
    WriteNotice();
    Script().openEntry = true;
    StartMode();
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    Arcade::ModeStatus& status = Mode()->GetModeStatus();
    status.StartContinue(0);
    Frame();
    SeatPlayerTwo();
    Press(Pad::Start);
    Frame();
    Press(0);
    // The notice's file is present here, so it is the running countdown that makes the mode skip
    // it.
    EXPECT_FALSE(Mode()->IsShowingNotice());
    EXPECT_EQ(status.IsEntryAllowed(0), 0);
    // Player 1's countdown stands: the challenger holds the side.
    const int32_t countdown = status.GetContinueCountdown(0);
    ASSERT_TRUE(Until("PreBattle", 30));
    EXPECT_EQ(status.GetContinueCountdown(0), countdown);
    EXPECT_EQ(status.GetState(1), Arcade::kStatePlaying);
}

TEST_F(ArcadeModeSceneTest, WithoutItsNoticeTheChallengerComesAtOnce) {
    Script().openEntry = true;
    StartMode();  // the notice's file is missing: the mode starts anyway
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    SeatPlayerTwo();
    Press(Pad::Start);
    Frame();
    Press(0);
    ASSERT_TRUE(Until("PreBattle", 30));
    EXPECT_EQ(Mode()->GetModeStatus().GetState(1), Arcade::kStatePlaying);
}

// The entry is open and the detector enabled, as in the tests above, so the missing device of
// player 2 is the one thing that keeps the press from counting.
TEST_F(ArcadeModeSceneTest, PlayerOnesStartBreaksNothingIn) {
    Script().openEntry = true;
    StartMode();
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    Press(Pad::Start);  // player 2 has no device; player 1's is its own
    for (int i = 0; i < 5; ++i) Frame();
    Press(0);
    EXPECT_EQ(Deepest(), "Battle");
    EXPECT_EQ(Mode()->GetModeStatus().GetState(1), Arcade::kStateNotInGame);
}

// ---- a remote challenger ----

class ArcadeOnlineTest : public ArcadeModeSceneTest {
protected:
    // The lobby the arcade's battle hosts while fight requests are on.
    Ssnsys::Session* HostLobby() {
        // Hosts through the session holder, then updates the sessions alone until the lobby
        // stands, so the arcade's scenes do not advance meanwhile. The pointer is good until the
        // next TearDown, which resets the sessions.
        Ssnsys::SessionAttributesEx attributes;
        attributes.mode = 0;
        Ssnsys::GetSessionHolder()->CreateSession(attributes);
        for (int i = 0; i < 30; ++i) Ssnsys::UpdateSessions();
        Ssnsys::Session* hosted = Ssnsys::GetEmbeddedSessionHolder()->GetHostSession();
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(hosted->GetState(), Ssnsys::kSessionInLobby);
        return hosted;
    }
};

TEST_F(ArcadeOnlineTest, ARemoteChallengerLeadsIntoTheOnlineModeOfTheFightRequest) {
    struct Case {
        int32_t mode;
        const char* scene;
    };
    for (const Case c : {Case{1, "RankedMatchMode"}, Case{2, "TeamBattleMode"},
                         Case{3, "TournamentMode"}}) {
        SCOPED_TRACE(c.scene);
        // progress_ is a member and outlives the TearDown and SetUp at the end of the loop, so the
        // flag left by the case before has to be cleared here.
        progress_.GetPlayerRecord().SetTransientFlags(0);
        FightRequests(true, c.mode);
        StartMode();
        EXPECT_TRUE(Mode()->IsOnline());
        Script().preBattleExit = 0;
        ASSERT_TRUE(Until("Battle"));
        Ssnsys::Session* hosted = HostLobby();
        // The script leaves the entry closed in this test, so the pre-battle does not enable the
        // detector and the test does it by hand.
        EnableIntrusionDetector();
        root_.icon.SetState(1, 1);
        // One member is nobody to meet.
        Frame();
        EXPECT_EQ(Deepest(), "Battle");
        EXPECT_FALSE(hosted->HasMetToLobby());
        EXPECT_EQ(progress_.GetPlayerRecord().GetTransientFlags() & 1u, 0u);
        hosted->AddRemoteMember();
        Frame();
        EXPECT_TRUE(hosted->HasMetToLobby());
        EXPECT_EQ(root_.icon.GetState(), 0);
        EXPECT_FALSE(GetIntrusionDetector()->IsEnabled());
        // The battle is held while the notice runs (it has no file here: it ends at once).
        const int32_t updates = Script().battleUpdates;
        ASSERT_TRUE(Until(c.scene, 100));
        EXPECT_EQ(Script().battleUpdates, updates);
        // The progress data keeps that a challenger broke into the run.
        EXPECT_NE(progress_.GetPlayerRecord().GetTransientFlags() & 1u, 0u);
        // The online match deals with a lost connection itself: the arcade refuses nothing.
        Comsys::GetOnlineStateNotifier()->SetOnline(false);
        EXPECT_FALSE(Mode()->IsRefusing());
        Comsys::GetOnlineStateNotifier()->SetOnline(true);
        // The match's end brings the run back through the progress check.
        ASSERT_TRUE(Until("PreBattle", 400));
        // Gives the next case a fresh mode, controller and sessions. After the last case, the
        // extra SetUp pairs with the TearDown that the test library runs.
        TearDown();
        SetUp();
    }
}

// Mode 7 has no online scene to go to, so the battle goes on and the hosted session falls back to
// idle instead of waiting with its new member.
TEST_F(ArcadeOnlineTest, AFightRequestModeOutsideTheThreeEntersNoOnlineMode) {
    FightRequests(true, 7);
    StartMode();
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    Ssnsys::Session* hosted = HostLobby();
    EnableIntrusionDetector();
    hosted->AddRemoteMember();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Deepest(), "Battle");
    EXPECT_EQ(hosted->GetState(), Ssnsys::kSessionIdle);
}

TEST_F(ArcadeOnlineTest, GoingOfflineOpensTheRefusalButNotDuringTheOnlineOrClosingScenes) {
    FightRequests(true, 1);
    StartMode();
    Comsys::GetOnlineStateNotifier()->SetOnline(false);
    // Holds before a frame has run: the mode hears of the change directly from the notifier, and
    // the frames below are only for the dialog to appear.
    EXPECT_TRUE(Mode()->IsRefusing());
    for (int i = 0; i < 5 && dialogs_.GetCurrentHandle() == 0; ++i) Frame();
    ASSERT_NE(dialogs_.GetCurrentHandle(), 0);
    EXPECT_EQ(dialogs_.GetShownTextId(), kArcadeFightRequestRefusal);
    // The box takes its OK once it has finished opening, and the end of its closing action is
    // reported by hand because no movie plays here.
    Testing::FinishOpening(dialogs_);
    dialogs_.GetWindow()->OnOk();
    dialogs_.GetWindow()->OnEndAction();
    for (int i = 0; i < 30 && Mode()->IsRefusing(); ++i) Frame();
    EXPECT_FALSE(Mode()->IsRefusing());
    // Waits for the first dialog to leave completely, so it cannot be mistaken for a new refusal
    // in the closing scenes.
    for (int i = 0; i < 60 && dialogs_.GetCurrentHandle() != 0; ++i) Frame();
    // During the ending scenes nothing is refused.
    Script().preBattleExit = 0;
    ASSERT_TRUE(Until("Battle"));
    Script().battleExit = 0;
    ASSERT_TRUE(Until("Ending", 200));
    // The connection is already off at this point, so it goes on and off again to give the mode a
    // new loss to react to.
    Comsys::GetOnlineStateNotifier()->SetOnline(true);
    Comsys::GetOnlineStateNotifier()->SetOnline(false);
    EXPECT_FALSE(Mode()->IsRefusing());
}

// The fight requests stay at their default here, so losing the connection takes nothing from the
// run. The ten frames give a late dialog time to show itself.
TEST_F(ArcadeOnlineTest, OfflineArcadeRefusesNothing) {
    StartMode();
    Comsys::GetOnlineStateNotifier()->SetOnline(false);
    EXPECT_FALSE(Mode()->IsRefusing());
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(dialogs_.GetCurrentHandle(), 0);
}

}  // namespace
}  // namespace Prelk::GameEvents

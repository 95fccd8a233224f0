// The versus mode under a small root controller for the scene tests: the root's versus row, a
// marker main menu, progress data with the versus settings a test chooses, the pads' new presses
// set by the test, a battle whose end, result and replay the test scripts, the root's dialogs,
// and the character select's movies as small scripts that play their openings and closings in
// one frame (its grid and windows then go as the pads say).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/input/replay_system_image.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "data/menu/menu_hooks.h"
#include "data/menu/select/chara_select_control.h"
#include "data/menu/select/chara_select_window_test_support.h"
#include "data/records/progress_data.h"
#include "data/save/replay_info.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "render/core/em_bundle.h"
#include "scene/event_controller.h"
#include "scene/event_flow.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/vs_battle.h"
#include "scenes/offline/vs_mode.h"
#include "ui/message_box_test_support.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::Testing {

// A row a mode's flow table holds: where an exit leads and with which fades.
struct FlowRowCase {
    const char* from;
    int32_t exit;
    const char* to;
    const char* out;
    float outFrames;
    const char* in;
    float inFrames;
};

// The flow table text holds the row as given. A row without fades leaves its frames at the
// table's default, which nothing reads.
inline void ExpectFlowRow(const char* table, const FlowRowCase& r) {
    std::unique_ptr<Event::EventFlow, void (*)(Event::EventFlow*)> flow(
        Event::EventFlow::Create(nullptr, -1, nullptr), [](Event::EventFlow* f) { f->Release(); });
    flow->Load(table);
    const Event::EventFlowRow* row = flow->Find(r.from, r.exit);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->to, r.to);
    EXPECT_EQ(row->outFadeColour, r.out);
    EXPECT_EQ(row->inFadeColour, r.in);
    if (*r.out != '\0') {
        EXPECT_EQ(row->outFadeFrames, r.outFrames);
    }
    if (*r.in != '\0') {
        EXPECT_EQ(row->inFadeFrames, r.inFrames);
    }
}

// A replay image of `size` bytes with the given mark and version in its header.
inline std::vector<uint8_t> ReplayImage(const char* magic, uint16_t version) {
    std::vector<uint8_t> image(sizeof(Game::Battle::ReplayHeader) + 64, 0);
    Game::Battle::ReplayHeader header{};
    std::memcpy(header.Magic, magic, 4);
    header.ByteOrder = Game::Battle::kReplayByteOrderMark;
    header.HeaderSize = static_cast<uint16_t>(sizeof header);
    header.Version = version;
    header.SubVersion = Game::Battle::kReplaySubVersion;
    std::memcpy(image.data(), &header, sizeof header);
    return image;
}

class ScriptedVsBattle final : public IVsBattleServices {
public:
    bool Setup(Game::Request* request) override {
        ++setups;
        setup = *request->GetSetup();
        return true;
    }
    bool Load() override { return true; }
    bool IsLoadFailed() override { return false; }
    void Start() override { ++starts; }
    void Update() override {
        ++updates;
        if (restartPending && --restartFrames <= 0) {
            restartPending = false;
            flowState = kFlowRestarted;
            finished = false;
        }
    }
    void Render() override {}
    bool IsFinished() override { return finished; }
    int32_t GetResultCode() override { return resultCode; }
    const Game::Battle::BattleResult* GetResult() override { return &result; }
    const Game::BattleSetup* GetSetup() override { return &setup; }
    void FadeOutBattleSound(float frames) override { fades.push_back(frames); }
    void ClearDisplayMask(uint32_t bits) override { clearedDisplay |= bits; }
    void Restart() override {
        ++restarts;
        restartPending = true;
        restartFrames = 3;
    }
    void RestartWith(const Game::Battle::RestartRecord& record) override {
        restartRecords.push_back(record);
        Restart();
    }
    int32_t GetFinishKind() override { return finishKind; }
    int32_t GetFlowState() override { return flowState; }
    void Stop() override { ++stops; }
    void Teardown() override { ++teardowns; }
    bool IsPlayedBack(int32_t side) override { return playedBack[side & 1]; }
    uint8_t* BuildReplayImage(uint32_t* size) override {
        ++imagesBuilt;
        uint8_t* copy = new uint8_t[image.size()];
        std::memcpy(copy, image.data(), image.size());
        *size = static_cast<uint32_t>(image.size());
        ++imagesAlive;
        return copy;
    }
    void FreeReplayImage(uint8_t* data) override {
        delete[] data;
        --imagesAlive;
    }
    void SaveReceived() override { ++savedReceived; }
    int32_t FindReplaySlot() override { return slot; }
    void StoreReplay(int32_t at, uint8_t*, uint32_t, const Game::ReplayDataMetaInfo& meta) override {
        stored.push_back(at);
        storedKind = meta.setting3;
    }
    void RequestSave(uint32_t flags) override { saves.push_back(flags); }
    bool IsSaveBusy() override { return saveBusy; }
    void ClearPendingReplays() override { ++pendingCleared; }
    void UnlockAchievement(int32_t id) override { achievements.push_back(id); }
    Result::IResultDialogs* GetResultDialogs() override { return dialogs; }

    // Ends the battle normally with the given winner (the flow passes through its end states).
    void EndBattle(int32_t winner, int32_t code = 0) {
        finished = true;
        resultCode = code;
        flowState = kFlowEnding;
        result.matchWinner = winner;
        for (int side = 0; side < 2; ++side) result.sides[side].setup = setup.Players[side];
        result.sides[winner].setup.SideParam24 = setup.Players[winner].SideParam24 + 1;
    }

    Game::BattleSetup setup;
    Game::Battle::BattleResult result;
    Result::IResultDialogs* dialogs = nullptr;
    std::vector<uint8_t> image = ReplayImage("#BRP", Game::Battle::kReplayVersion);
    std::vector<float> fades;
    std::vector<int32_t> stored;
    std::vector<uint32_t> saves;
    std::vector<int32_t> achievements;
    std::vector<Game::Battle::RestartRecord> restartRecords;
    int32_t finishKind = 0;
    int32_t storedKind = -1;
    int32_t slot = 300;
    int32_t setups = 0, starts = 0, updates = 0, restarts = 0, stops = 0, teardowns = 0;
    int32_t imagesBuilt = 0, imagesAlive = 0, savedReceived = 0, pendingCleared = 0;
    int32_t flowState = 0;
    int32_t resultCode = -1;
    int32_t restartFrames = 0;
    uint32_t clearedDisplay = 0;
    bool finished = false;
    bool restartPending = false;
    bool saveBusy = false;
    bool playedBack[2] = {};
};

class ScriptedDialogs final : public Result::IResultDialogs {
public:
    int32_t Open(const char* textId, uint32_t flags, int32_t cursor, int32_t player) override {
        opened.push_back(textId);
        lastFlags = flags;
        lastCursor = cursor;
        lastPlayer = player;
        open = true;
        return ++handle;
    }
    int32_t GetResult(int32_t) override { return answer; }
    bool IsOpen(int32_t) override { return open; }
    std::vector<std::string> opened;
    uint32_t lastFlags = 0;
    int32_t lastCursor = -1;
    int32_t lastPlayer = -1;
    int32_t handle = 0;
    int32_t answer = -1;
    bool open = false;
};

// The character select's movies: every table answers any call; "gotoAndPlay" reports the end of
// the opening or the closing at the next frame, and the background's fade-out ends the screen.
inline std::string CharaSelectMovieScript(const char* callback, int32_t opened, const char* opening) {
    return std::string(CharaSelect::Testing::kAnyTablesMovie) +
           "local pending = nil\n"
           "function this.gotoAndPlay(label) pending = (label == '" +
           opening + "') and " + std::to_string(opened) +
           " or 7 end\n"
           "function SendSignal(name) if name == 'FADE_OUT' then pending = -1 end end\n"
           "function onFrame()\n"
           "  if pending == nil then return end\n"
           "  local event = pending\n"
           "  pending = nil\n"
           "  if event == -1 then external('EVENT_NEXT') else external('" +
           callback + "', event) end\n"
           "end\n";
}

inline std::string CharaSelectArchive() {
    std::vector<Eva::EmBundleEntry> entries = {
        {"CharaSelectBg.gfx", CharaSelectMovieScript("", 0, ""), true},
        {"Selector.gfx", CharaSelectMovieScript("CHARA_SELECT", 2, "fadein"), true},
        {"CustomL.gfx", CharaSelectMovieScript("CUSTOM_SELECT", 1, "framein"), true},
        {"CustomR.gfx", CharaSelectMovieScript("CUSTOM_SELECT", 1, "framein"), true},
        {"UcSelectorL.gfx", CharaSelectMovieScript("UC_SELECT", 1, "framein"), true},
        {"UcSelectorR.gfx", CharaSelectMovieScript("UC_SELECT", 1, "framein"), true},
        {"HandicapL.gfx", CharaSelectMovieScript("HANDICAP_SELECT", 1, "framein"), true},
        {"HandicapR.gfx", CharaSelectMovieScript("HANDICAP_SELECT", 1, "framein"), true}};
    const std::string bundle = Eva::EmWriteBundle(entries, true);
    return Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size()));
}

// The versus battle's pause menu and the option background behind its panels: movies that
// report their load in their first frame and answer any call.
inline std::string MovieArchive(const char* name, const char* script) {
    std::vector<Eva::EmBundleEntry> entries = {{name, script, true}};
    const std::string bundle = Eva::EmWriteBundle(entries, true);
    return Eva::Testing::AsString(Eva::EmPackEmz(bundle.data(), bundle.size()));
}
inline constexpr const char* kLoadReportingMovie =
    "stage(1280, 720, 60)\n"
    "local reported = false\n"
    "function onFrame() if not reported then reported = true external('onLoadComplete') end end\n";

// The screens read the pads as the platform sees them once a pad is active: each player's own
// words of the pad system the test presses.
class ActivePadSource final : public Game::PadQuerySource {
public:
    int32_t GetActivePad() override { return 0; }
    bool IsOverlayActive() override { return false; }
};

inline MessageBoxUtil*& TestRootDialogs() {
    static MessageBoxUtil* dialogs = nullptr;
    return dialogs;
}

inline Game::ProgressData*& TestProgress() {
    static Game::ProgressData* progress = nullptr;
    return progress;
}

class VsModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        dir_.Write("ui/chara_select/chara_select_dlc4_tu.emz", CharaSelectArchive());
        dir_.Write("ui/pause_menu/versus.emz", MovieArchive("pause_menu.gfx", kLoadReportingMovie));
        dir_.Write("ui/option/option_bg.emz", MovieArchive("option_bg.gfx", kLoadReportingMovie));
        // The movies advance by the game timer's frame time.
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 1.0f / 60.0f);
        TestRootDialogs() = &dialogs_;
        Game::SetPadQuerySource(&pads_);
        Game::Menu::MenuHooks hooks;
        hooks.getRootDialogs = [] { return TestRootDialogs(); };
        Game::Menu::SetMenuHooks(hooks);
        // Both players' menu input is on, as the game's pad system starts.
        for (int player = 0; player < 2; ++player)
            Pad::System::GetInstance()->SetPlayerEnabled(player, 1);
        Arrivals().clear();
        progress_.SetVersusKind(1);
        progress_.SetVersusRecord(1, {7, 1, static_cast<int32_t>(0xFFFE0000), 1, 1});
        TestProgress() = &progress_;
        Game::SetRootProgressDataSource([] { return TestProgress(); });
        VsBattle::SetServices(&battle_);
        Event::EventControllerParam param{nullptr, "Game"};
        controller_ = Event::EventController::Create(nullptr, -1, &param);
        controller_->GetEventFlow()->Load("VSMode, 0, MainMenu\n");
        controller_->RegisterCreator("VSMode", &Event::CreateScene<VsMode>);
        controller_->RegisterCreator("MainMenu", &Event::CreateScene<MarkerScene>);
        Press(0);
    }
    void TearDown() override {
        controller_->CancelNext();
        controller_->StopAll();
        for (int i = 0; i < 200 && controller_->IsEmpty() == 0; ++i) controller_->Update();
        controller_->Release();
        Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
        Afx::System::GetInstance()->GetGameTimer()->SetTimes(0.0f, 0.0f);
        TestRootDialogs() = nullptr;
        Game::SetPadQuerySource(nullptr);
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetBaseFolder(nullptr);
        folder_.reset();
        VsBattle::SetServices(nullptr);
        Game::SetRootProgressDataSource(nullptr);
        TestProgress() = nullptr;
        Press(0);
    }

    // Both players' new presses until the next call.
    static void Press(uint32_t buttons) {
        Pad::System::GetInstance()->ResetInput(0, buttons, 0, 0, 0);
    }
    // The deepest current scene's name ("" when none).
    std::string Deepest() {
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
    template <class Scene>
    Scene* Current() {
        Event::IEventController* c = controller_;
        while (c != nullptr) {
            Event::EventBase* current = c->GetCurrentEvent();
            if (current == nullptr) return nullptr;
            if (auto* scene = dynamic_cast<Scene*>(current)) return scene;
            c = current->GetChildController();
        }
        return nullptr;
    }
    // One frame of the scenes and of the root's dialogs, then one pass of the file thread: the
    // files asked for are read in the same frames however fast the thread is.
    void Frame() {
        controller_->Update();
        dialogs_.Update();
        Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
        const uint64_t passes = loader->GetPassCount();
        loader->Wake();
        loader->WaitForPasses(passes + 1);
    }
    // Updates until the deepest scene is `name`, at most `limit`; false when it never is.
    bool UpdateUntil(const char* name, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            Frame();
        }
        return Deepest() == name;
    }
    // Until the character select's grid takes input (its movies load on the file thread).
    void SelectReady() {
        for (int i = 0; i < 400; ++i) {
            const VsCharaSelect* select = Current<VsCharaSelect>();
            CharaSelect::Control* control = select != nullptr ? select->GetControl() : nullptr;
            if (control != nullptr && control->GetState() == CharaSelect::kStateSelecting) return;
            Frame();
        }
        FAIL() << "the character select never took input";
    }
    void StartMode() {
        ASSERT_EQ(controller_->ChangeEvent("VSMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(UpdateUntil("CharaSelect"));
        SelectReady();
    }
    // Answers the leave dialog the character select opened (0 yes, 1 no).
    void AnswerDialog(bool yes) {
        for (int i = 0; i < 100 && dialogs_.GetCurrentHandle() == 0; ++i) Frame();
        ASSERT_NE(dialogs_.GetCurrentHandle(), 0);
        FinishOpening(dialogs_);
        if (yes)
            dialogs_.GetWindow()->OnOk();
        else
            dialogs_.GetWindow()->OnCancel();
        dialogs_.GetWindow()->OnEndAction();
    }
    // Decides in both selects and waits out the versus screen: the battle runs.
    void RunToBattle() {
        StartMode();
        Press(Pad::A);
        ASSERT_TRUE(UpdateUntil("Battle"));
        Press(0);
        ASSERT_NE(Current<VsBattle>(), nullptr);
    }
    // Decides in both selects: the versus screen is shown (null when it never came).
    const VsVersus* RunToVersusScreen() {
        StartMode();
        Press(Pad::A);
        const bool shown = UpdateUntil("VersusFromChr");
        Press(0);
        return shown ? Current<VsVersus>() : nullptr;
    }
    VsMode* Mode() { return Current<VsMode>(); }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    ActivePadSource pads_;
    DialogMovies dialogMovies_;
    MessageBoxUtil dialogs_{dialogMovies_.GetResource(), -16, 256};
    Game::ProgressData progress_;
    ScriptedVsBattle battle_;
    Event::EventController* controller_ = nullptr;
};

}  // namespace Prelk::GameEvents::Testing

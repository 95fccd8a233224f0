// Test support for the pause menus and their managers: a working folder of the test's own with
// the file loader and the game's sound-effect sheet (so the menus' sounds are heard in the audio
// kit's log), the UI manager, the root dialog service over scripted window movies, scripted
// pads, progress data, a fight-request session of a scripted size and a scripted battle, all
// installed as the menus' services and battle host; an observer that keeps what it is told;
// and a menu movie that answers every call and reports its load in its first frame.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/hud/pause/menu_movie.h"
#include "battle/hud/pause/menu_services.h"
#include "battle/hud/pause/pause_battle_host.h"
#include "data/records/fight_request.h"
#include "data/records/progress_data.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "services/cs_sys.h"
#include "shim/audio/audio_kit.h"
#include "sound/sound_resource.h"
#include "sound/sound_test_support.h"
#include "testsupport/temp_dir.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_test_support.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::Game::Pause::Testing {

// A menu movie that takes every call the menus make and reports its load in its first frame.
inline constexpr const char* kMenuScript =
    "stage(1280, 720, 60)\n"
    "local reported = false\n"
    "function onFrame() if not reported then reported = true external('onLoadComplete') end end\n"
    "function SetSignal(s) end\n"
    "function Start(...) end\n"
    "function Input(name) end\n"
    "function EnableItem(i, on) end\n"
    "function HideItem(i, hidden) end\n"
    "function SetFightReq(on) end\n"
    "function SetOptions(a, b) end\n";

// The battle as the menus see it, with what they did to it.
class ScriptedBattle final : public IBattleHost {
public:
    int32_t GetPlayerFighter(int32_t player) const override {
        return player == 0 || player == 1 ? fighters[player] : -1;
    }
    int32_t GetBattleKind() const override { return kind; }
    int32_t GetTrainingSource() const override { return source; }
    int32_t GetTrialNumber() const override { return trial; }
    int32_t GetTrainingSetting(int32_t index) const override {
        return index >= 0 && index < 13 ? settings[index] : 0;
    }
    void SetTrainingSetting(int32_t index, int32_t value) override {
        if (index >= 0 && index < 13) settings[index] = value;
    }
    int32_t GetTrainingRecordState() const override { return recordState; }
    void SetTrainingRecordState(int32_t state) override { recordState = state; }
    void SaveState() override { ++saves; }
    void RestoreState() override { ++restores; }
    void SetTrainingShortcutLatch(uint32_t value) override {
        latch = value;
        ++latchClears;
    }
    int32_t GetCurrentRound() const override { return round; }
    int32_t GetRoundCount() const override { return rounds; }

    int32_t fighters[2] = {5, 9};
    int32_t kind = 1;
    int32_t source = -1;
    int32_t trial = 0;
    int32_t settings[13] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
    int32_t recordState = 0;
    int32_t saves = 0;
    int32_t restores = 0;
    uint32_t latch = 0x20000;
    int32_t latchClears = 0;
    int32_t round = 0;
    int32_t rounds = 1;
};

// Keeps every notification, in order.
class Observer final : public PauseMenuObserver {
public:
    void Notify(int32_t kind, int32_t) override { kinds.push_back(kind); }
    std::vector<int32_t> kinds;
};

class PauseMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        dir_.Write("dl0/GAME_RD_SE.csb", Prelk::Testing::CueSheetImage(32));
        // The list stays set until the file thread has stopped: a request it still carries
        // out would otherwise look for the list in this folder.
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
        Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        ASSERT_EQ(EmSoundInitialize(Prelk::Testing::kTestSoundConfig), 0);
        Sound::Initialize();
        AudioKit::KitTest().logCalls = true;
        // The sound-effect sheet arrives on the file thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!SoundReady() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(SoundReady()) << "the game's sound-effect sheet did not load";
        AudioKit::ClearKitLog();
        GameEvents::MessageBoxUtil::ResetHandleCounter();
        Game::SetPadQuerySource(&pads_);
        dialogs_.emplace(movies_.GetResource(), -16, 256);
        Current() = this;
        MenuServices services;
        services.getDialogs = [] { return &*Current()->dialogs_; };
        services.getProgressData = [] {
            return Current()->withProgress ? &Current()->progress : nullptr;
        };
        services.getSessionMembers = [] { return Current()->sessionMembers; };
        services.leaveSession = [] { ++Current()->sessionLeaves; };
        services.stopSessionSearch = [] { ++Current()->searchStops; };
        services.disableIntrusionDetector = [] { ++Current()->detectorsOff; };
        services.setMatchingStatus = [](int32_t a, int32_t b) {
            Current()->matching = {a, b};
        };
        SetMenuServices(services);
        SetBattleHost(&battle);
        FightRequestPause = kFightRequestWaiting;
        // Fight requests on.
        FightRequest request = progress.GetFightRequest();
        request.Reserved = 1;
        request.Setting0 = 1;
        progress.SetFightRequest(request, false);
    }
    void TearDown() override {
        SetBattleHost(nullptr);
        SetMenuServices(MenuServices{});
        FightRequestPause = kFightRequestWaiting;
        dialogs_.reset();
        Game::SetPadQuerySource(nullptr);
        Current() = nullptr;
        // The sound layer gives its file requests back while the file thread still runs.
        Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        folder_.reset();
    }
    static PauseMenuTest*& Current() {
        static PauseMenuTest* current = nullptr;
        return current;
    }
    static bool SoundReady() {
        Sound::SoundResource* sheet = Sound::GetGameSeResource();
        return sheet != nullptr && sheet->Update() && sheet->IsReady();
    }

    GFx::MovieHandle Movie(const std::string& script = kMenuScript) {
        scripts_.push_back(script);
        GFx::FileTableHandle table;
        GFx::FileTable::Create(&table);
        table->SetName("ui\\pause_menu\\test.emz");
        const std::string& kept = scripts_.back();
        table->AddFile("pause_menu.gfx", kept.data(), static_cast<uint32_t>(kept.size()));
        tables_.push_back(table);
        GFx::MovieHandle movie;
        GFx::Manager::GetInstance()->CreateMovie(&movie, "pause_menu.gfx", table, nullptr, 1);
        return movie;
    }
    // The menu with a movie that has reported its load.
    void Ready(MenuMovie& menu, const std::string& script = kMenuScript) {
        menu.AdoptMovie(Movie(script));
        for (int i = 0; i < 3 && !menu.IsReady(); ++i) menu.GetMovie()->Advance(1.0f / 60.0f);
        ASSERT_TRUE(menu.IsReady());
    }
    // The calls a menu's movie received by that name, each as its arguments' texts.
    static std::vector<std::vector<std::string>> Calls(MenuMovie& menu, const char* name) {
        std::vector<std::vector<std::string>> out;
        const auto* log = menu.GetMovie()->GetCallLog();
        if (log == nullptr) return out;
        for (const auto& e : *log)
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) out.push_back(e.args);
        return out;
    }
    // The signals the movie was sent, in order.
    static std::vector<std::string> Signals(MenuMovie& menu) {
        std::vector<std::string> out;
        for (const auto& args : Calls(menu, "SetSignal"))
            if (!args.empty()) out.push_back(args[0]);
        return out;
    }
    static int Count(const std::vector<std::string>& signals, const char* signal) {
        int n = 0;
        for (const std::string& s : signals) n += s == signal ? 1 : 0;
        return n;
    }
    // The dialog the service was asked for, made and its opening played.
    GameEvents::MessageBoxWindow* ShowDialog() {
        // A window still closing goes first.
        for (int i = 0; i < 4 && dialogs_->GetRequestHandle() != 0 &&
                        dialogs_->GetCurrentHandle() != dialogs_->GetRequestHandle();
             ++i)
            dialogs_->Update();
        GameEvents::Testing::FinishOpening(*dialogs_);
        return dialogs_->GetWindow();
    }
    // The cursor the shown dialog was opened on.
    int32_t DialogCursor() {
        GameEvents::MessageBoxWindow* window = dialogs_->GetWindow();
        const auto* log = window != nullptr ? window->GetWindowMovie()->GetCallLog() : nullptr;
        if (log == nullptr) return -1;
        for (const auto& e : *log)
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == "SetItemIndex" &&
                !e.args.empty())
                return std::stoi(e.args[0]);
        return -1;
    }
    // The shown dialog answered (yes: its first button) and its closing played.
    void AnswerDialog(bool yes) {
        GameEvents::MessageBoxWindow* window = ShowDialog();
        ASSERT_NE(window, nullptr) << "no dialog was asked for";
        if (yes)
            window->OnOk();
        else
            window->OnCancel();
        window->OnEndAction();
    }
    // The game sound effects the menus played since the last call (cue ids on the game SE
    // sheet's players).
    std::vector<int64_t> SoundCues() {
        std::vector<int64_t> cues;
        for (const std::string& line : AudioKit::DecodeKitLog()) {
            long long sheet = 0, cue = 0;
            if (std::sscanf(line.c_str(), "PlayerSetCue %lld %lld", &sheet, &cue) == 2)
                cues.push_back(cue);
        }
        AudioKit::ClearKitLog();
        return cues;
    }
    // Player `player` newly presses the buttons (for the next update only).
    void Press(uint32_t buttons, int32_t player = 0) {
        pads_.pads.trigger[player] = buttons;
        pads_.pads.repeat[player] = buttons & 0xF;
    }
    void Release() {
        for (int32_t p = 0; p < 2; ++p) {
            pads_.pads.trigger[p] = 0;
            pads_.pads.repeat[p] = 0;
        }
    }

    ProgressData progress;
    ScriptedBattle battle;
    Observer observer;
    bool withProgress = true;
    int32_t sessionMembers = -1;
    int32_t sessionLeaves = 0;
    int32_t searchStops = 0;
    int32_t detectorsOff = 0;
    std::vector<int32_t> matching;

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
    GameEvents::Testing::DialogMovies movies_;
    std::optional<GameEvents::MessageBoxUtil> dialogs_;
    Game::Testing::ScriptedSource pads_;
    std::list<std::string> scripts_;  // the movies' bytes stay in place
    std::vector<GFx::FileTableHandle> tables_;
};

}  // namespace Prelk::Game::Pause::Testing

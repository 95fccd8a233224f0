// The versus mode under a small root controller for the scene tests: the root's versus row, a
// marker main menu, progress data with the versus settings a test chooses, the pads' new presses
// set by the test, and a battle whose end, result and replay the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/input/replay_system_image.h"
#include "battle/system/request.h"
#include "data/records/progress_data.h"
#include "data/save/replay_info.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "scene/event_controller.h"
#include "scene/timed_exit_event.h"
#include "scenes/offline/boot/game_logos_test_support.h"
#include "scenes/offline/vs_battle.h"
#include "scenes/offline/vs_mode.h"

namespace Prelk::GameEvents::Testing {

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

inline Game::ProgressData*& TestProgress() {
    static Game::ProgressData* progress = nullptr;
    return progress;
}

class VsModeTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    // Updates until the deepest scene is `name`, at most `limit`; false when it never is.
    bool UpdateUntil(const char* name, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (Deepest() == name) return true;
            controller_->Update();
        }
        return Deepest() == name;
    }
    void StartMode() {
        ASSERT_EQ(controller_->ChangeEvent("VSMode", 0, 0, 0), 1);
        controller_->ActivateNext();
        ASSERT_TRUE(UpdateUntil("CharaSelect"));
    }
    // Decides in both selects and waits out the versus screen: the battle runs.
    void RunToBattle() {
        StartMode();
        Press(Pad::A);
        ASSERT_TRUE(UpdateUntil("Battle"));
        Press(0);
        ASSERT_NE(Current<VsBattle>(), nullptr);
    }
    VsMode* Mode() { return Current<VsMode>(); }

    Game::ProgressData progress_;
    ScriptedVsBattle battle_;
    Event::EventController* controller_ = nullptr;
};

}  // namespace Prelk::GameEvents::Testing

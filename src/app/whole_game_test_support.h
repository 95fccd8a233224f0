// Whole-game tests: the built sample data copied into a folder of their own, a home and runtime
// folder of their own, message boxes answered, and the platform's test state put back after.
// `RunGame` runs the game's main over that data, headless and unpaced, with a hook called before
// each frame is shown; the tests read the game's state and the frame in the hook.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game_main.h"
#include "app/root_event.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/body/fighter_rig.h"
#include "battle/system/battle_system.h"
#include "autotest/test_system.h"
#include "engine/em_random.h"
#include "engine/em_signature.h"
#include "platform/afx_command_buffer.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state.h"
#include "scene/event_controller.h"
#include "scenes/offline/game_title.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/input/xinput.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Testing {

// The name of the root scene's current child scene; empty before the root scene or between
// scenes.
inline std::string CurrentRootScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetChildController() == nullptr) return "";
    Event::EventBase* current = root->GetChildController()->GetCurrentEvent();
    return current != nullptr ? current->GetName() : "";
}

// The title scene while it is the root scene's current child, else null.
inline GameEvents::GameTitleWin32* CurrentTitle() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetChildController() == nullptr) return nullptr;
    Event::EventBase* current = root->GetChildController()->GetCurrentEvent();
    if (current == nullptr || std::string(current->GetName()) != "Title") return nullptr;
    return static_cast<GameEvents::GameTitleWin32*>(current);
}

// The seed of the attract demo's draw of fighters and stage in every `RunGame`.
constexpr uint32_t kDemoSeed = 20261215;

// The bound on a run of the demo suite, which ends the game itself once it has played the attract
// loop (about 3,300 frames). Loads run on their own threads while unthrottled frames spin, so
// on a busy machine many more frames pass: the suite's waits for loads end on their scene, with
// caps of 20,000 frames, and this bound only stops a run that nothing else ends.
constexpr uint64_t kDemoSuiteFrames = 60000;

// The skeletal model side 0's fighter draws in the running battle; null outside a battle or
// before the fighter's rig has its model.
inline Eva::EmModel* FirstFighterModel() {
    auto* chara = dynamic_cast<Game::Battle::Chara::Unit*>(
        Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitChara));
    const Game::Battle::Chara::Actor* fighter = chara != nullptr ? chara->GetFighter(0) : nullptr;
    const Game::Battle::Chara::FighterRig* rig = fighter != nullptr ? fighter->GetRig() : nullptr;
    return rig != nullptr ? rig->GetModel() : nullptr;
}

// The decoded lists of a frame in the order the platform plays them: stably sorted by their
// keys.
inline std::vector<std::string> SortedByKey(const std::vector<std::string>& decoded) {
    struct List {
        uint32_t key;
        std::vector<std::string> lines;
    };
    std::vector<List> lists;
    for (const std::string& line : decoded) {
        if (line.rfind("key ", 0) == 0) {
            unsigned layer = 0, group = 0, sub = 0, order = 0;
            std::sscanf(line.c_str(), "key %u %u %u %u", &layer, &group, &sub, &order);
            lists.push_back({Eva::EmPackSortKey({layer, group, sub, order}), {}});
        }
        if (!lists.empty()) lists.back().lines.push_back(line);
    }
    std::stable_sort(lists.begin(), lists.end(),
                     [](const List& a, const List& b) { return a.key < b.key; });
    std::vector<std::string> out;
    for (const List& l : lists) out.insert(out.end(), l.lines.begin(), l.lines.end());
    return out;
}

// The merged frame the platform is about to play, or null when it holds no list. The render
// thread is idle until the next frame, so the hook may read it.
inline Afx::CommandArena* MergedFrame(Afx::System& platform) {
    auto* graphics = dynamic_cast<Afx::DeviceFrameGraphics*>(platform.GetFrameGraphics());
    Afx::CommandArena* merged = graphics != nullptr ? graphics->GetMergedArena() : nullptr;
    return merged != nullptr && merged->GetListCount() != 0 ? merged : nullptr;
}

// Calls `command(words, at)` for every command of the frame's lists recorded under `sortKey`, in
// list order, stopping a list at its end word or at a command that would run past the arena.
template <typename Command>
void ForEachCommandAtKey(const Afx::CommandArena& arena, uint32_t sortKey, Command command) {
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        if (e->sortKey != sortKey) continue;
        for (uint32_t i = e->wordOffset; i < total;) {
            const uint32_t header = words[i];
            const uint32_t size = Afx::CommandSize(header);
            if (header == Afx::kCommandEndWord || size == 0 || i + size > total) break;
            command(words, i);
            i += size;
        }
    }
}

class WholeGameTest : public ::testing::Test {
protected:
    using FrameHook = std::function<void(Afx::System& platform, uint64_t frame)>;

    void SetUp() override {
        const std::filesystem::path built = FindSampleData();
        if (built.empty()) GTEST_SKIP() << "the sample data is not built";
        const std::string key = ReadSampleDataKey(built);
        std::filesystem::copy(built, data_.Path(), std::filesystem::copy_options::recursive);
        Eva::EmSetAssetPublicKey(key.c_str());
        Win::WindowTest::Reset();
        previousBox_ =
            Win::SetMessageBoxHook([](const Win::MessageBoxCall&) { return Win::kIdOk; });
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = runtime;
        setenv("XDG_RUNTIME_DIR", home_.Path().c_str(), 1);
        ready_ = true;
    }
    void TearDown() override {
        if (!ready_) return;
        Win::SetMessageBoxHook(previousBox_);
        if (previousRuntime_.has_value())
            setenv("XDG_RUNTIME_DIR", previousRuntime_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        Eva::EmSetAssetPublicKey(nullptr);
        Eva::EmAssetSignList::ResetForTesting();
        Steam::SteamTest::Reset();
        Win::WindowTest::Reset();
        WinInput::XInputReset();
        D3D9::ResetTestMachine();
    }

    // Runs the game's main on `args` (the program's name is put first) for at most `frames`
    // frames with Steam up, calling `onFrame` before each frame is shown; the main's exit code.
    // Device and pad settings made before the call hold for the run.
    int32_t RunGame(std::vector<std::string> args, uint64_t frames, const FrameHook& onFrame) {
        ScopedWorkingFolder inside(data_.Path());
        Eva::EmAssetSignList::ResetForTesting();
        Steam::SteamTest::Reset();
        Steam::SteamTest::SetInitResult(true);
        Afx::System platform;
        Afx::System::SetInstanceOverride(&platform);
        Afx::SetHeadlessFrameLimit(frames);
        Afx::SetFramePacingEnabled(false);
        // Every run plays the same demo battle, whatever the clock, so a test's checks on the
        // demo's fighters hold on every machine. The demo draws from the engine's shared
        // generator, seeded from the clock and stepped every frame, and loading makes the count
        // of frames before the title vary: it is seeded as the title first comes up.
        bool seeded = false;
        Win::WindowTest::SetFrameHook([&](Win::WindowHandle, uint64_t frame) {
            if (!seeded && CurrentRootScene() == "Title") {
                Eva::EmRandom::GetInstance().SetSeed(kDemoSeed);
                seeded = true;
            }
            onFrame(platform, frame);
        });
        args.insert(args.begin(), "xkvviird");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int32_t result = GameMain(static_cast<int32_t>(args.size()), argv.data());
        Win::WindowTest::SetFrameHook(nullptr);
        Afx::System::SetInstanceOverride(nullptr);
        Afx::SetHeadlessFrameLimit(0);
        Afx::SetFramePacingEnabled(true);
        Yorn::Test::TestSystem::GetInstance()->StartSuite(nullptr, false);
        return result;
    }

    TempDir home_;
    ScopedHome scopedHome_{home_.Path()};
    TempDir data_;

private:
    Win::MessageBoxHook previousBox_;
    std::optional<std::string> previousRuntime_;
    bool ready_ = false;
};

}  // namespace Prelk::Testing

// The whole game over the built sample data pauses a running versus battle: the attract demo's
// scene hosts a sample versus battle (its request swapped through GameDemo::SetBattle) that
// carries the versus pause-menu manager, updated and drawn after the battle as the versus battle
// scene does. A START on the battle's pads while it fights opens the menu: the battle stands
// still, the frame holds the black veil over it (alpha 0xA8 under the overlay group, sub-group
// 12, order 2) and the menu movie's display under UI layer 3's key (0xE1C00003), and the device
// draws the veil.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/whole_game_test_support.h"
#include "battle/hud/pause/pause_menu_manager.h"
#include "battle/hud/pause/vs_pause_menu_manager.h"
#include "battle/system/battle_system.h"
#include "battle/testing/battle_system_puppets.h"
#include "input/pad_types.h"
#include "platform/afx_device.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kGameFrames = 8000;
constexpr int32_t kSeed = 7;
// Frames the battle stays paused before the run ends.
constexpr int32_t kPausedFrames = 30;

// The demo scene's battle with the versus pause menu, the battle's pads scripted.
class PausableVersusBattle final : public Testing::SampleVersusDemoBattle {
public:
    explicit PausableVersusBattle(GameEvents::IDemoBattle* system)
        : SampleVersusDemoBattle(system, 0, 1, kSeed) {}
    bool Setup(Game::Request* request) override {
        manager.LoadResources();
        Battle::System::GetInstance()->SetPadSystem(&pads);
        return SampleVersusDemoBattle::Setup(request);
    }
    bool Load() override {
        const bool menu = manager.IsReady();
        const bool battle = system_->Load();
        return menu && battle;
    }
    void Update() override {
        system_->Update();
        manager.Update();
    }
    void Render() override {
        system_->Render();
        manager.Draw();
    }
    void Teardown() override {
        SampleVersusDemoBattle::Teardown();
        Battle::System::GetInstance()->SetPadSystem(nullptr);
        manager.UnloadResources();
    }

    Game::Pause::VsPauseMenuManager manager;
    Battle::Puppets::ScriptedPadSystem pads;

protected:
    void Adjust(Game::Request* request) override { request->SetPauseMenuManager(&manager); }
};

class PauseMenuGameTest : public Testing::WholeGameTest {};

TEST_F(PauseMenuGameTest, StartPausesTheFightUnderTheVeilAndTheMenu) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    PausableVersusBattle battle(GameEvents::GameDemo::GetBattle());
    GameEvents::GameDemo::SetBattle(&battle);

    const uint32_t veilKey =
        Eva::EmPackSortKey({Game::Pause::kVeilSortLayer, 33, Game::Pause::kVeilSubGroup,
                            Game::Pause::kVeilOrder});
    int32_t pressFrames = 0;
    int32_t pausedFrames = 0;
    int32_t clockAtPause = -1;
    bool clockStood = true;
    bool veilListed = false;
    bool menuListed = false;
    bool veilDrawn = false;
    int32_t focus = -2;
    RunGame({}, kGameFrames, [&](Afx::System& platform, uint64_t frame) {
        Battle::System* system = Battle::System::GetInstance();
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (Testing::CurrentRootScene() != "DemoBattle" || pausedFrames >= kPausedFrames) return;
        // START once the fight runs, for one frame.
        if (pressFrames == 0 && system->IsFighting()) {
            battle.pads.trigger[0] = Pad::Start;
            pressFrames = 1;
            return;
        }
        battle.pads.trigger[0] = 0;
        if (!system->TestStopFlags(Battle::kStopPaused)) return;
        const int32_t clock = system->GetGameManager() != nullptr
                                  ? system->GetGameManager()->GetRoundTime()
                                  : 0;
        if (clockAtPause < 0) clockAtPause = clock;
        clockStood = clockStood && clock == clockAtPause;
        focus = battle.manager.GetFocus();
        if (Afx::CommandArena* merged = Testing::MergedFrame(platform)) {
            for (const Eva::Testing::RecordedDraw& draw : Eva::Testing::FindRecordedDraws(*merged))
                if (draw.sortKey == veilKey && draw.stride == sizeof(Eva::EmColorVertex) &&
                    draw.ColorVertex(0).color == Game::Pause::kVeilColour)
                    veilListed = true;
            const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
            for (size_t i = 0; i + 1 < decoded.size(); ++i)
                if (decoded[i] == "key 3 33 12 3" && decoded[i + 1] == "Callback 0") menuListed = true;
        }
        // The device draws the veil's two triangles in its colour.
        for (const D3D9::CallRecord& r : records) {
            if (r.call != D3D9::Call::DrawPrimitiveUP || r.args[1] != 2)
                continue;
            for (uint32_t word : r.data)
                if (word == Game::Pause::kVeilColour) veilDrawn = true;
        }
        if (++pausedFrames == kPausedFrames) Win::WindowTest::SetCloseAfterFrames(frame + 2);
    });
    GameEvents::GameDemo::SetBattle(nullptr);

    ASSERT_EQ(pressFrames, 1) << "the demo's battle never fought";
    EXPECT_EQ(pausedFrames, kPausedFrames) << "START did not pause the fight";
    EXPECT_TRUE(clockStood) << "the round clock ran while paused";
    EXPECT_EQ(focus, 0) << "the main menu has the input";
    EXPECT_TRUE(veilListed) << "no veil under the overlay group's key in the frame";
    EXPECT_TRUE(menuListed) << "no menu display under UI layer 3's key";
    EXPECT_TRUE(veilDrawn) << "the device drew no veil";
}

}  // namespace
}  // namespace Prelk

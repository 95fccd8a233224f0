// The whole game over the built sample data: in the training road's battle, with the input
// display switched on for the first side through the pause menu's training options, down,
// down-forward and forward with the light punch leave the top three rows forward (frame 5) with
// LP (frame 9), down-forward (2) and down (1), and the device draws their icons where the rows
// stand; and in the versus road's battle a
// fighter's introduction draws its subtitle line centred with its bottom edge at 91 % of the
// screen's height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/sprite_frame_test_support.h"
#include "app/whole_game_test_support.h"
#include "battle/base/unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/hud/subtitle/subtitle_unit.h"
#include "battle/hud/training/training_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/training_manager.h"
#include "online/session/session_holder.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "scenes/offline/training_mode.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Hud = Game::Battle::Hud;

constexpr uint64_t kFrameCap = 60000;
// The sample layout's first icon of side 0's row 0 and the steps between icons and rows.
constexpr float kRowX = 40.0f;
constexpr float kRowY = 300.0f;
constexpr float kStep = 24.0f;
constexpr float kIconHalf = 10.0f;
// The battle's stop flags that count as paused (bits 0, 2 and 3), as the harness reads them.
constexpr uint32_t kPausedFlags = 13;

std::vector<D3D9::CallRecord> TakeRecords() {
    D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
    return device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
}

Hud::Unit* BattleHud() {
    return dynamic_cast<Hud::Unit*>(Battle::System::GetInstance()->GetUnit(Battle::kUnitHud));
}

bool HasIcon(const std::vector<Testing::DeviceQuad>& quads, float x, float y) {
    for (const Testing::DeviceQuad& q : quads)
        if (std::fabs(q.left - (x - kIconHalf)) < 0.5f && std::fabs(q.top - (y - kIconHalf)) < 0.5f &&
            std::fabs(q.right - (x + kIconHalf)) < 0.5f)
            return true;
    return false;
}

class TrainingGameTest : public Testing::WholeGameTest {};

TEST_F(TrainingGameTest, AMotionOfTheFirstSideFillsTheInputRowsAndTheirIconsAreDrawn) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    uint32_t rows[3] = {};
    bool moved = false;
    bool frozen = false;
    bool drawn = false;
    int32_t inputSetting = -1;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        const std::vector<D3D9::CallRecord> records = TakeRecords();
        if (frozen || GameEvents::TrainingBattle::GetActive() == nullptr) return;
        Battle::System* system = Battle::System::GetInstance();
        if (!system->IsFighting()) return;
        // The rows as the motion left them: the next pause (the suite's snapshot) clears the
        // history, and the walk after it leaves other rows.
        if ((system->GetStopFlags() & kPausedFlags) != 0) {
            frozen = moved;
            return;
        }
        Hud::Unit* hud = BattleHud();
        Hud::Training::View* view =
            hud != nullptr && hud->GetTraining() != nullptr ? hud->GetTraining()->GetTrainingView()
                                                            : nullptr;
        if (view == nullptr) return;
        const Hud::Training::KeyDisplay* keys = view->GetKeyDisplay(0);
        // The frame drawn now shows the rows as they stood before this frame's update.
        const bool shown = rows[0] == 0x220u && rows[1] == 0x004u && rows[2] == 0x002u;
        if (shown && !drawn) {
            const std::vector<Testing::DeviceQuad> quads = Testing::DeviceSpriteQuads(records);
            drawn = HasIcon(quads, kRowX, kRowY) && HasIcon(quads, kRowX + kStep, kRowY) &&
                    HasIcon(quads, kRowX, kRowY + kStep) && HasIcon(quads, kRowX, kRowY + 2 * kStep);
        }
        for (int32_t r = 0; r < 3; ++r) rows[r] = keys->GetRow(r);
        if (rows[0] != 0) {
            moved = true;
            inputSetting =
                Battle::Training::Manager::GetInstance()->GetSetting(Hud::Training::kSettingInputs);
        }
    };
    // The suite's last walk meets a challenger in the lobby its search finds.
    Ssnsys::ResetSessionsForTesting();
    Ssnsys::GetSessionScript().matchingLobbies = 1;
    EXPECT_EQ(RunGame({"-runsuite", "training"}, kFrameCap, onFrame), 0) << "the training suite";
    Ssnsys::ResetSessionsForTesting();

    ASSERT_TRUE(frozen) << "no motion filled the rows before the next pause";
    // The pause menu's training options switched the first side's inputs on.
    EXPECT_EQ(inputSetting, 1);
    EXPECT_EQ(rows[0], 0x020u | 0x200u) << "forward with LP";
    EXPECT_EQ(rows[1], 0x004u) << "down-forward";
    EXPECT_EQ(rows[2], 0x002u) << "down";
    EXPECT_TRUE(drawn) << "the rows' icons were not drawn where the rows stand";
}

// The subtitle line's rectangle: textured, coloured screen quads (24-byte vertices) drawn as a
// fan of four corners, each half a pixel up and left.
struct Rect {
    float left, top, right, bottom;
};
std::vector<Rect> ScreenRects(const std::vector<D3D9::CallRecord>& records) {
    constexpr uint32_t kStride = 24;
    std::vector<Rect> out;
    for (const D3D9::CallRecord& r : records) {
        if (r.call != D3D9::Call::DrawPrimitiveUP || r.args[2] != kStride || r.args[1] != 2) continue;
        if (r.data.size() < 4 * kStride / 4) continue;
        Rect rect{1e9f, 1e9f, -1e9f, -1e9f};
        for (int32_t v = 0; v < 4; ++v) {
            float x, y;
            std::memcpy(&x, &r.data[v * (kStride / 4)], 4);
            std::memcpy(&y, &r.data[v * (kStride / 4) + 1], 4);
            rect.left = std::fmin(rect.left, x + 0.5f);
            rect.right = std::fmax(rect.right, x + 0.5f);
            rect.top = std::fmin(rect.top, y + 0.5f);
            rect.bottom = std::fmax(rect.bottom, y + 0.5f);
        }
        out.push_back(rect);
    }
    return out;
}

TEST_F(TrainingGameTest, AnIntroductionDrawsItsSubtitleCentredWithItsBottomAt91Percent) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    bool found = false;
    float bottom = 0.0f;
    float centre = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        const std::vector<D3D9::CallRecord> records = TakeRecords();
        if (found || Testing::CurrentRootScene() != "VSMode") return;
        Hud::Unit* hud = BattleHud();
        Hud::Subtitle::Unit* subtitles = hud != nullptr ? hud->GetSubtitle() : nullptr;
        Hud::Subtitle::View* view = subtitles != nullptr ? subtitles->GetSubtitleView() : nullptr;
        if (view == nullptr) return;
        // Once a line has faded in fully, its picture (the sample's 320 or 480 wide) is drawn.
        for (int32_t side = 0; side < 2 && !found; ++side) {
            const Game::SubtitleDisplay* display = view->GetPlayer(side)->GetDisplay();
            const int32_t slot = view->GetPlayer(side)->GetCurrentSlot();
            const Game::SubtitleDisplay::Slot* s = display->GetSlot(slot);
            if (s == nullptr || s->state != Game::SubtitleDisplay::kShown) continue;
            const float expectedWidth =
                static_cast<float>(display->GetTextures()->GetWidth(s->line.index));
            for (const Rect& r : ScreenRects(records)) {
                if (std::fabs((r.right - r.left) - expectedWidth) > 0.5f) continue;
                found = true;
                bottom = r.bottom;
                centre = (r.left + r.right) / 2.0f;
                width = static_cast<float>(platform.GetScreenWidth());
                height = static_cast<float>(platform.GetScreenHeight());
                Win::WindowTest::SetCloseAfterFrames(frame + 1);
            }
        }
    };
    RunGame({"-runsuite", "road"}, kFrameCap, onFrame);

    ASSERT_TRUE(found) << "no subtitle line was drawn in the versus battles";
    EXPECT_NEAR(bottom, 0.91f * height, 0.5f);
    EXPECT_NEAR(centre, 0.5f * width, 0.5f);
}

}  // namespace
}  // namespace Prelk

// The whole game over the built sample data shows the continue countdown and the cursors. In the
// attract demo's battle, re-shown, the referee's continue messages draw the countdown digit 7
// (the sample's digit d is the texture's cell from 20d/255 across) and then the
// game-over banner; the cursor messages leave no cursor on the computer sides. With player 1 at
// the controls (the demo's request changed through GameDemo::SetBattle), player 1's cursor
// stays and is drawn where part 36 of its fighter projects through the battle camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/whole_game_test_support.h"
#include "app/sprite_frame_test_support.h"
#include "battle/base/message.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/hud/continue/continue_unit.h"
#include "battle/hud/cursor/cursor_placement.h"
#include "battle/hud/cursor/cursor_unit.h"
#include "battle/hud/hud_unit.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/view/camera_unit.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "scenes/offline/boot/game_demo.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/win/window.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;
namespace Hud = Game::Battle::Hud;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;
// Frames of the demo battle's HUD before the test re-shows it and sends its messages.
constexpr int32_t kSendAt = 120;

// A sprite quad: its corners and the texture's u at its left edge.
bool HasQuad(const std::vector<Testing::DeviceQuad>& quads, float left, float top, float right, float bottom,
             float u = -1.0f) {
    for (const Testing::DeviceQuad& q : quads)
        if (std::fabs(q.left - left) < 0.5f && std::fabs(q.top - top) < 0.5f &&
            std::fabs(q.right - right) < 0.5f && std::fabs(q.bottom - bottom) < 0.5f &&
            (u < 0.0f || std::fabs(q.u - u) < 0.002f))
            return true;
    return false;
}

// The battle's HUD unit while the demo battle runs, else null.
Hud::Unit* DemoHud() {
    if (Testing::CurrentRootScene() != "DemoBattle") return nullptr;
    Battle::System* system = Battle::System::GetInstance();
    return dynamic_cast<Hud::Unit*>(system->GetUnit(Battle::kUnitHud));
}

template <typename M>
void Send(int32_t type, int32_t word) {
    const int32_t words[1] = {word};
    Battle::System::GetInstance()->Broadcast(M(type, words, 1));
}

std::vector<Testing::DeviceQuad> TakeFrameQuads() {
    D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
    return Testing::DeviceSpriteQuads(device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{});
}

class HudContinueCursorGameTest : public Testing::WholeGameTest {};

TEST_F(HudContinueCursorGameTest,
       TheCountdownDrawsItsDigitThenGameOverAndComputerSidesHaveNoCursor) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;

    int32_t frames = 0;
    int32_t sentAt = -1;
    int32_t gameOverAt = -1;
    bool cursorsShownBySending = false;
    bool cursorsHiddenNextUpdate = false;
    bool digitDrawn = false;
    bool gameOverDrawn = false;
    bool digitAfterGameOver = false;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        const std::vector<Testing::DeviceQuad> quads = TakeFrameQuads();
        Hud::Unit* hud = DemoHud();
        Hud::Continue::Unit* continueUnit = hud != nullptr ? hud->GetContinue() : nullptr;
        Hud::Cursor::Unit* cursorUnit = hud != nullptr ? hud->GetCursor() : nullptr;
        Hud::Continue::View* view =
            continueUnit != nullptr ? continueUnit->GetContinueView() : nullptr;
        Hud::Cursor::View* cursors = cursorUnit != nullptr ? cursorUnit->GetCursorView() : nullptr;
        if (view == nullptr || cursors == nullptr || !view->IsStarted()) return;
        ++frames;
        if (frames == kSendAt) {
            Battle::System::GetInstance()->Broadcast(Hud::DisplayMessage(-1, 1, 0));
            Send<Hud::ContinueMessage>(Hud::Continue::kShowContinue, 0);
            Send<Hud::ContinueMessage>(Hud::Continue::kSetCount, 7);
            Send<Hud::CursorMessage>(Hud::Cursor::kShowChara, 0);
            Send<Hud::CursorMessage>(Hud::Cursor::kShowChara, 1);
            cursorsShownBySending = cursors->IsCharaShown(0) && cursors->IsCharaShown(1);
            sentAt = frames;
            return;
        }
        if (sentAt < 0) return;
        if (frames == sentAt + 1)
            cursorsHiddenNextUpdate = !cursors->IsCharaShown(0) && !cursors->IsCharaShown(1);
        // Side 0's digit: 32 x 48 around (400, 380), its glyph from 140/255 across the texture.
        const bool digit = HasQuad(quads, 384.0f, 356.0f, 416.0f, 404.0f, 140.0f / 255.0f);
        if (gameOverAt < 0) {
            digitDrawn = digitDrawn || digit;
            if (frames == sentAt + 40) {
                Send<Hud::ContinueMessage>(Hud::Continue::kShowGameOver, 0);
                gameOverAt = frames;
            }
            return;
        }
        // The frame after the message may still be the one drawn before it.
        if (frames > gameOverAt + 1) digitAfterGameOver = digitAfterGameOver || digit;
        gameOverDrawn = gameOverDrawn || HasQuad(quads, 440.0f, 330.0f, 840.0f, 390.0f);
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_GT(sentAt, 0) << "no continue view in the demo battle";
    EXPECT_TRUE(cursorsShownBySending);
    EXPECT_TRUE(cursorsHiddenNextUpdate) << "computer sides keep no cursor";
    EXPECT_TRUE(digitDrawn) << "digit 7";
    EXPECT_TRUE(gameOverDrawn) << "the game-over banner";
    EXPECT_FALSE(digitAfterGameOver);
}

// The demo's battle with player 1 at the controls. The benchmark kind hands both sides to the
// computer whatever the request says, so the battle becomes a versus battle.
class ControllerDemoBattle final : public Testing::ForwardingDemoBattle {
public:
    using ForwardingDemoBattle::ForwardingDemoBattle;
    bool Setup(Game::Request* request) override {
        request->SetBattleKind(Game::kBattleKindVersus);
        request->SetControlKind(0, 0);
        request->SetControlKind(1, 2);
        return system_->Setup(request);
    }
};

TEST_F(HudContinueCursorGameTest, PlayerOnesCursorStaysOverPart36) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    ControllerDemoBattle battle(GameEvents::GameDemo::GetBattle());
    GameEvents::GameDemo::SetBattle(&battle);

    int32_t frames = 0;
    int32_t sentAt = -1;
    int32_t followed = 0;
    int32_t drawnChecked = 0;
    int32_t drawnMatched = 0;
    bool otherHidden = false;
    bool stayed = true;
    float worst = 0.0f;
    float previous[2] = {};
    bool havePrevious = false;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        const std::vector<Testing::DeviceQuad> quads = TakeFrameQuads();
        Hud::Unit* hud = DemoHud();
        Hud::Cursor::Unit* unit = hud != nullptr ? hud->GetCursor() : nullptr;
        Hud::Cursor::View* view = unit != nullptr ? unit->GetCursorView() : nullptr;
        if (view == nullptr || !view->IsStarted()) return;
        ++frames;
        Battle::System* system = Battle::System::GetInstance();
        // The referee shows and hides the cursors around the introductions itself: the test
        // shows them once the fight has begun.
        if (sentAt < 0 && frames >= kSendAt && system->IsFighting()) {
            system->Broadcast(Hud::DisplayMessage(-1, 1, 0));
            Send<Hud::CursorMessage>(Hud::Cursor::kShowChara, 0);
            Send<Hud::CursorMessage>(Hud::Cursor::kShowChara, 1);
            sentAt = frames;
            return;
        }
        if (sentAt < 0 || frames > sentAt + 300) return;
        if (frames == sentAt + 1) otherHidden = !view->IsCharaShown(1);
        stayed = stayed && view->IsCharaShown(0);
        const Hud::Cursor::Chara* chara = view->GetChara(0);
        // Drawn where the last update placed it: the player marker spans x -12..12 and
        // y -40..-16 around the point.
        if (havePrevious) {
            ++drawnChecked;
            if (HasQuad(quads, previous[0] - 12.0f, previous[1] - 40.0f, previous[0] + 12.0f,
                        previous[1] - 16.0f))
                ++drawnMatched;
        }
        // Placed where part 36 of player 1's fighter projects through the camera now.
        const auto* actor =
            system->GetActor(0) != nullptr ? system->GetActor(0)->AsCharaActor() : nullptr;
        auto* camera = dynamic_cast<Battle::Camera::IUnit*>(system->GetUnit(Battle::kUnitCamera));
        if (actor == nullptr || camera == nullptr || camera->GetCurrentCamera() == nullptr) return;
        const float* part = actor->GetPartPosition(Hud::Cursor::kFollowedPart);
        const float point[3] = {part[0], part[1], part[2]};
        const Hud::Cursor::Projected p = Hud::Cursor::Project(camera->GetCurrentCamera(), point);
        if (!Hud::Cursor::IsPlaceable(p) || !chara->IsInView()) {
            havePrevious = false;
            return;
        }
        ++followed;
        worst = std::fmax(
            worst, std::fmax(std::fabs(chara->GetX() - p.x), std::fabs(chara->GetY() - p.y)));
        previous[0] = (chara->GetX() + 1.0f) * 0.5f * 1280.0f;
        previous[1] = (0.5f - 0.5f * chara->GetY()) * 720.0f;
        havePrevious = true;
    };
    // The suite's own checks expect two computer sides: only the one battle counts here, and the
    // game ends with the frame cap once it is over.
    RunGame({"-runsuite", "demo"}, kDemoFrames, [&](Afx::System& platform, uint64_t frame) {
        onFrame(platform, frame);
        if (sentAt > 0 && frames == sentAt + 301) Win::WindowTest::SetCloseAfterFrames(frame + 1);
    });
    GameEvents::GameDemo::SetBattle(nullptr);

    ASSERT_GT(sentAt, 0) << "no cursor view in the demo battle";
    EXPECT_TRUE(otherHidden) << "the computer side keeps no cursor";
    EXPECT_TRUE(stayed) << "player 1's cursor";
    EXPECT_GT(followed, 100);
    EXPECT_LE(worst, 1e-4f);
    EXPECT_GT(drawnChecked, 100);
    EXPECT_EQ(drawnMatched, drawnChecked);
    std::printf("cursor: followed %d frames, drawn %d of %d\n", followed, drawnMatched,
                drawnChecked);
}

}  // namespace
}  // namespace Prelk

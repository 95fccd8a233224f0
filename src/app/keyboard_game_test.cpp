// The whole game in its window (SDL's offscreen video), played from the keyboard: key presses
// pushed as SDL events, as a person's keys arrive, go through the raw-input keyboard, the
// keyboard manager and the pad system. With the first keyboard's default keys, Return starts at
// the title and answers the save dialog, which leads to the main menu; in a versus battle set up
// for the test on local pads, the right arrow walks player 1's fighter forward and the punch key
// makes it attack; a pad plugged in mid-battle reaches a pad slot, its start button the pad
// system, and unplugged while held it leaves nothing held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/demo_battle_test_support.h"
#include "app/display_game_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"
#include "input/em_gamepad_manager.h"
#include "input/em_keyboard_manager.h"
#include "input/pad_system.h"
#include "scenes/offline/boot/game_demo.h"
#include "scenes/offline/game_title.h"
#include "shim/gl/gl_input.h"
#include "shim/gl/gl_input_test_support.h"
#include "ui/message_box_util.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kFrameLimit = 20000;


// A dialog of the root scene waiting for player 1's answer, or null.
GameEvents::MessageBoxUtil* WaitingDialog() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr) return nullptr;
    for (GameEvents::MessageBoxUtil* d : {root->GetTopDialogService(), root->GetDialogService()})
        if (d != nullptr && d->IsWaitingInput(0)) return d;
    return nullptr;
}

// A key tapped over frames: down on the first, up on the third.
class Tap {
public:
    explicit Tap(const char* key) : key_(key) {}
    // True once the key is let go.
    bool Step() {
        if (frame_ == 0 || frame_ == 2) {
            EXPECT_TRUE(Gl::Testing::PushKey(key_, frame_ == 0)) << key_;
        }
        return ++frame_ > 2;
    }
    void Again() { frame_ = 0; }

private:
    const char* key_;
    int frame_ = 0;
};

class KeyboardGameTest : public Testing::DisplayGameTest {
protected:
    void SetUp() override {
        Testing::DisplayGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string why;
        ASSERT_TRUE(Gl::InstallInput(&why)) << why;
        input_ = true;
    }
    void TearDown() override {
        if (input_) Gl::UninstallInput();
        Testing::DisplayGameTest::TearDown();
    }

private:
    bool input_ = false;
};

TEST_F(KeyboardGameTest, ReturnStartsAtTheTitleAndAnswersTheSaveDialogOnTheWayToTheMenu) {
    Tap start("Return");
    Tap answer("Return");
    bool started = false;
    int answers = 0;
    bool menuSeen = false;
    int32_t keyboards = 0;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (Testing::CurrentRootScene() == "MainMenu") {
            if (!menuSeen) keyboards = Eva::EmKeyboardManager::GetInstance()->GetDeviceCount();
            menuSeen = true;
            Afx::System::GetInstance()->RequestExit(0);
            return;
        }
        GameEvents::GameTitleWin32* title = Testing::CurrentTitle();
        if (!started && title != nullptr && title->IsWaitingForStart()) {
            started = start.Step();
            return;
        }
        if (!started) return;
        if (WaitingDialog() != nullptr && answer.Step()) {
            ++answers;
            answer.Again();
        }
    };
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    EXPECT_TRUE(started) << "the title never waited for the start";
    EXPECT_TRUE(menuSeen) << "the keys did not lead to the main menu";
    EXPECT_GE(answers, 1) << "no dialog was answered by the keyboard";
    // One real keyboard, shared by both players as two keyboard slots.
    EXPECT_EQ(keyboards, 2);
}

int32_t FirstFighterState() {
    auto* chara = dynamic_cast<Battle::Chara::Unit*>(
        Battle::System::GetInstance()->GetUnit(Battle::kUnitChara));
    const Battle::Chara::Actor* fighter = chara != nullptr ? chara->GetFighter(0) : nullptr;
    return fighter != nullptr ? fighter->GetStateKind() : -1;
}

TEST_F(KeyboardGameTest, KeysMovePlayerOnesFighterAndAPadPluggedInMidBattleIsRead) {
    // A versus battle on local pads, read from the game's own pad system: player 1 plays on the
    // first keyboard slot.
    Testing::SampleVersusDemoBattle battle(GameEvents::GameDemo::GetBattle(), 0, 1, 77);
    GameEvents::GameDemo::SetBattle(&battle);
    using Battle::Chara::StateKind;
    using Battle::Chara::ToInt;
    // Player 1's fighter starts on the left, facing right: the right arrow walks it forward.
    // The first keyboard's light punch (X) is the 9 key.
    Tap punch("9");
    enum Phase {
        kWaitForFight,
        kWalking,
        kSettling,
        kPunching,
        kPlugging,
        kPressing,
        kUnplugging,
        kDone
    } phase = kWaitForFight;
    int32_t pad = -1;
    bool padSeen = false;
    bool padPressed = false;
    bool padReleased = false;
    int32_t standing = 0;  // frames in a row the fighter has stood
    int32_t phaseFrames = 0;
    bool walked = false;
    bool attacked = false;
    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (phase == kDone || Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        if (system == nullptr || !system->IsFighting()) return;
        const int32_t state = FirstFighterState();
        standing = state == ToInt(StateKind::Stand) ? standing + 1 : 0;
        const auto next = [&](Phase p) {
            phase = p;
            phaseFrames = 0;
        };
        if (phase != kWaitForFight && ++phaseFrames > 120) {
            next(kDone);  // a phase that does not end: the checks below say which
            Afx::System::GetInstance()->RequestExit(0);
            return;
        }
        switch (phase) {
            case kWaitForFight:
                if (standing < 10) return;
                // What a battle scene does at its start (the demo's scene, a computer's
                // battle, leaves the pads on their menu keys): the players' battle keys count.
                Pad::System::GetInstance()->SetMenuMode(0);
                EXPECT_TRUE(Gl::Testing::PushKey("Right", true));
                next(kWalking);
                return;
            case kWalking:
                if (state != ToInt(StateKind::WalkForward)) return;
                walked = true;
                EXPECT_TRUE(Gl::Testing::PushKey("Right", false));
                next(kSettling);
                return;
            case kSettling:
                if (standing >= 10) next(kPunching);
                return;
            case kPunching:
                punch.Step();
                if (state != ToInt(StateKind::Move)) return;
                attacked = true;
                // A pad plugged in mid-battle: the first pad slot connects.
                pad = Gl::Testing::AttachVirtualController();
                next(kPlugging);
                return;
            case kPlugging:
                if (Eva::EmGamepadManager::GetInstance()->GetDeviceState(0) != 1) return;
                padSeen = true;
                EXPECT_TRUE(Gl::Testing::SetVirtualButton(pad, "start", true));
                next(kPressing);
                return;
            case kPressing:
                // The menus' any-pad query answers from the real press.
                if ((Pad::System::GetInstance()->GetAnyHold(0) & Pad::Start) == 0) return;
                padPressed = true;
                // Unplugged while held: nothing stays held.
                Gl::Testing::DetachVirtual(pad);
                next(kUnplugging);
                return;
            case kUnplugging:
                if (Eva::EmGamepadManager::GetInstance()->GetDeviceState(0) == 1 ||
                    (Pad::System::GetInstance()->GetAnyHold(0) & Pad::Start) != 0)
                    return;
                padReleased = true;
                next(kDone);
                Afx::System::GetInstance()->RequestExit(0);
                return;
            case kDone:
                return;
        }
    };
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    GameEvents::GameDemo::SetBattle(nullptr);
    EXPECT_NE(phase, kWaitForFight) << "the battle's fight never stood still for the keys";
    EXPECT_TRUE(walked) << "the right arrow did not walk player 1's fighter forward";
    EXPECT_TRUE(attacked) << "the punch key did not make player 1's fighter attack";
    EXPECT_TRUE(padSeen) << "a pad plugged in mid-battle did not reach a pad slot";
    EXPECT_TRUE(padPressed) << "the pad's start button did not reach the pad system";
    EXPECT_TRUE(padReleased) << "the pad unplugged while held left its button held";
}

}  // namespace
}  // namespace Prelk

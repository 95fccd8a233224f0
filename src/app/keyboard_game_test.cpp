// The whole game in its window (SDL's offscreen video), played from the keyboard: key presses
// pushed as SDL events, as a person's keys arrive, go through the raw-input keyboard, the
// keyboard manager and the pad system. With the first keyboard's default keys, Return starts at
// the title and answers the save dialog, which leads to the main menu; in a versus battle set up
// for the test on local pads (the demo's scene reads the battle keys while it fights), the right
// arrow walks player 1's fighter forward and the punch key makes it attack; a pad plugged in
// mid-battle reaches a pad slot, its start button the pad system, and unplugged while held it
// leaves nothing held. Two players on the one keyboard walk player against player from the
// title to the battle, each on their own keys, and fight there with the battle keys.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/demo_battle_test_support.h"
#include "app/display_game_test_support.h"
#include "autotest/kv71_test_system.h"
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

// The deepest scene running under the root scene ("" when none).
std::string DeepestScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    Event::IEventController* c = root != nullptr ? root->GetChildController() : nullptr;
    std::string name;
    while (c != nullptr) {
        Event::EventBase* current = c->GetCurrentEvent();
        if (current == nullptr) break;
        name = current->GetName();
        c = current->GetChildController();
    }
    return name;
}

// A value the harness reads of the running game (-1000 when it has none).
int32_t GameValue(const char* name) {
    int value = -1000;
    if (!Yorn::Test::TestSystem::GetInstance()->GetIntValue(name, &value)) return -1000;
    return value;
}

std::string GameText(const char* name) {
    std::string value;
    Yorn::Test::TestSystem::GetInstance()->GetStringValue(name, &value);
    return value;
}

bool BattlePaused() {
    auto* harness = dynamic_cast<Yorn::Test::KV71TestSystem*>(Yorn::Test::TestSystem::GetInstance());
    return harness != nullptr && harness->IsBattlePaused();
}

int32_t FighterState(int32_t side) {
    auto* chara = dynamic_cast<Battle::Chara::Unit*>(
        Battle::System::GetInstance()->GetUnit(Battle::kUnitChara));
    const Battle::Chara::Actor* fighter = chara != nullptr ? chara->GetFighter(side) : nullptr;
    return fighter != nullptr ? fighter->GetStateKind() : -1;
}

// A road of steps the frame hook walks one at a time: each is asked every frame until it says it
// is done; one that takes longer than its cap ends the run and is named.
class KeyRoad {
public:
    using Step = std::function<bool()>;

    void Add(std::string what, int32_t cap, Step step) {
        steps_.push_back({std::move(what), cap, std::move(step)});
    }
    void WaitFor(std::string what, int32_t cap, std::function<bool()> cond) {
        Add(std::move(what), cap, std::move(cond));
    }
    void Wait(int32_t frames) {
        Add("a wait of " + std::to_string(frames) + " frames", frames + 1,
            [n = 0, frames]() mutable { return ++n >= frames; });
    }
    // A key tapped as a player taps it: held two frames, then four frames for the menu to take
    // it.
    void Tap(const char* key) {
        Add(std::string("the key ") + key, 10, [n = 0, key]() mutable {
            if (n == 0 || n == 2) {
                EXPECT_TRUE(Gl::Testing::PushKey(key, n == 0)) << key;
            }
            return ++n > 6;
        });
    }
    void Hold(const char* key, bool down) {
        Add(std::string("the key ") + key + (down ? " down" : " up"), 2, [key, down] {
            EXPECT_TRUE(Gl::Testing::PushKey(key, down)) << key;
            return true;
        });
    }
    // False once the road is over (walked or stuck).
    bool Frame() {
        if (next_ >= steps_.size() || stuck_) return false;
        Entry& e = steps_[next_];
        if (e.step()) {
            ++next_;
            frames_ = 0;
        } else if (++frames_ > e.cap) {
            stuck_ = true;
            ADD_FAILURE() << "the road stopped at step " << next_ << ": " << e.what << " (not within "
                          << e.cap << " frames)";
        }
        return next_ < steps_.size() && !stuck_;
    }
    bool Walked() const { return next_ == steps_.size(); }

private:
    struct Entry {
        std::string what;
        int32_t cap;
        Step step;
    };
    std::vector<Entry> steps_;
    size_t next_ = 0;
    int32_t frames_ = 0;
    bool stuck_ = false;
};

// Until the main menu shows the list and its entry save is over, answering the unlock notices
// that come with it (each a dialog taking a decide).
void MenuReady(KeyRoad& road, int32_t list) {
    road.WaitFor("the main menu's list " + std::to_string(list), 3000, [list] {
        return Testing::CurrentRootScene() == "MainMenu" && GameValue("menu.list") == list;
    });
    road.Wait(10);
    road.WaitFor("the main menu's save", 2000, [n = 0]() mutable {
        if (GameText("dialog").rfind("ID_DLG_30", 0) == 0) {
            if (n == 0 || n == 2) {
                EXPECT_TRUE(Gl::Testing::PushKey("Return", n == 0));
            }
            n = n >= 8 ? 0 : n + 1;
        }
        return GameValue("save.state") != 1;
    });
    road.Wait(20);
}

// Windows of a player's choice after the grid, by the player's step while each is open.
void ChooseFighter(KeyRoad& road, int32_t player, const char* decide) {
    road.Tap(decide);
    const std::string p = std::to_string(player) + "p.chara.";
    for (const auto& [kind, step] : {std::pair<const char*, int32_t>{"costume", 1},
                                     {"super-move", 3},
                                     {"handicap", 6}}) {
        road.WaitFor("player " + std::to_string(player) + "'s " + kind + " window", 400,
                     [p, step = step] {
                         return GameValue((p + "step").c_str()) == step &&
                                GameValue((p + "window").c_str()) == 2;
                     });
        road.Tap(decide);
    }
    road.WaitFor("player " + std::to_string(player) + "'s choice", 400,
                 [p] { return GameValue((p + "window").c_str()) == -1; });
}

// A fighter state seen while a key is held: the key goes down, the state is awaited, the key
// goes up and the fighter is let stand again.
void SeeMove(KeyRoad& road, int32_t side, const char* key, Battle::Chara::StateKind kind,
             bool* seen) {
    using Battle::Chara::StateKind;
    using Battle::Chara::ToInt;
    road.WaitFor("fighter " + std::to_string(side) + " standing", 600,
                 [side, n = 0]() mutable {
                     n = FighterState(side) == ToInt(StateKind::Stand) ? n + 1 : 0;
                     return n >= 10;
                 });
    road.Hold(key, true);
    road.WaitFor(std::string("fighter ") + std::to_string(side) + " moving on " + key, 60,
                 [side, kind, seen] {
                     if (FighterState(side) != ToInt(kind)) return false;
                     *seen = true;
                     return true;
                 });
    road.Hold(key, false);
}

TEST_F(KeyboardGameTest, TwoPlayersOnTheOneKeyboardWalkPlayerAgainstPlayerToTheBattleAndFight) {
    using Battle::Chara::StateKind;
    KeyRoad road;
    road.WaitFor("the title's start", 6000, [] {
        GameEvents::GameTitleWin32* title = Testing::CurrentTitle();
        return title != nullptr && title->IsWaitingForStart();
    });
    road.Tap("Return");
    // No save data yet: the question to create it, its cursor on "no": up to "yes".
    road.WaitFor("the question to create the save data", 1200,
                 [] { return GameText("dialog") == "ID_DLG_0002"; });
    road.Tap("Up");
    road.Tap("Return");
    MenuReady(road, 0);
    // The top list starts on arcade: down to versus; its page starts on player against player.
    road.Tap("Down");
    road.Tap("Return");
    MenuReady(road, 2);
    road.Tap("Return");
    MenuReady(road, 3);
    // One round (3 to 1) of 30 seconds (99 to 30), then down to start.
    road.Tap("Left");
    road.Tap("Down");
    road.Tap("Left");
    road.Tap("Left");
    for (int i = 0; i < 3; ++i) road.Tap("Down");
    road.Tap("Return");
    road.WaitFor("the character select", 2000, [] { return GameValue("chara.state") == 1; });
    // Player 1 claims a side with the first slot's decide (Return), player 2 with the second
    // slot's (Q): each side on the slot that claimed it.
    road.Tap("Return");
    road.WaitFor("player 1's side", 60, [] { return GameValue("chara.joined") == 1; });
    road.Tap("Q");
    road.WaitFor("player 2's side", 60, [] { return GameValue("chara.joined") == 2; });
    int32_t devices[2] = {-1, -1};
    int32_t kinds[2] = {-1, -1};
    road.Add("the players' devices", 1, [&] {
        for (int p = 0; p < 2; ++p) {
            devices[p] = Pad::System::GetInstance()->GetDevice(p);
            kinds[p] = Pad::System::GetInstance()->GetDeviceKind(p);
        }
        return true;
    });
    road.Wait(30);
    // Player 1's cancel (Esc) on the grid asks whether to leave; its cursor starts on "no".
    road.Tap("Escape");
    road.WaitFor("the question to leave the character select", 600,
                 [] { return GameText("dialog") == "ID_DLG_2000"; });
    road.Tap("Return");
    road.WaitFor("the grid again", 600, [] {
        return GameText("dialog").empty() && GameValue("chara.state") == 1;
    });
    road.Wait(30);
    // Each chooses on their own decide key.
    ChooseFighter(road, 1, "Return");
    ChooseFighter(road, 2, "Q");
    road.WaitFor("the stage select", 1200, [] { return DeepestScene() == "StageSelect"; });
    road.Wait(45);
    road.Tap("Return");
    road.WaitFor("the fight", 12000, [] {
        Battle::System* battle = Battle::System::GetInstance();
        return DeepestScene() == "Battle" && battle != nullptr && battle->IsFighting();
    });
    // The battle keys: player 1 walks forward (right arrow, facing right) and punches (9, X);
    // player 2 walks forward (C, facing left) and punches (2, Y: the fighter player 2 keeps
    // has no light punch of its own).
    bool walked[2] = {false, false};
    bool punched[2] = {false, false};
    SeeMove(road, 0, "Right", StateKind::WalkForward, &walked[0]);
    SeeMove(road, 0, "9", StateKind::Move, &punched[0]);
    SeeMove(road, 1, "C", StateKind::WalkForward, &walked[1]);
    SeeMove(road, 1, "2", StateKind::Move, &punched[1]);
    // Space, the menus' start, does not pause the fight; Return, the battle's, does.
    road.Tap("Space");
    road.Add("the fight going on after Space", 30, [n = 0]() mutable {
        EXPECT_FALSE(BattlePaused()) << "Space paused the fight";
        return ++n >= 20;
    });
    road.Tap("Return");
    bool paused = false;
    road.WaitFor("the pause on Return", 60, [&] { return paused = BattlePaused(); });

    const auto onFrame = [&](Afx::System&, uint64_t) {
        if (!road.Frame()) Afx::System::GetInstance()->RequestExit(0);
    };
    EXPECT_EQ(RunGame({}, 60000, onFrame), 0);
    EXPECT_TRUE(road.Walked());
    EXPECT_EQ(devices[0], 0) << "player 1 plays on the first keyboard slot";
    EXPECT_EQ(devices[1], 1) << "player 2 plays on the second keyboard slot";
    EXPECT_EQ(kinds[0], Pad::kPadKindKeyboard);
    EXPECT_EQ(kinds[1], Pad::kPadKindKeyboard);
    EXPECT_TRUE(walked[0]) << "the right arrow did not walk player 1's fighter forward";
    EXPECT_TRUE(punched[0]) << "9 did not make player 1's fighter punch";
    EXPECT_TRUE(walked[1]) << "C did not walk player 2's fighter forward";
    EXPECT_TRUE(punched[1]) << "2 did not make player 2's fighter punch";
    EXPECT_TRUE(paused) << "Return did not pause the fight";
}

}  // namespace
}  // namespace Prelk

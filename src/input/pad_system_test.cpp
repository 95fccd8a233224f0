/*
 * Drives the pad system frame by frame with simulated gamepads, keyboards and host, and checks
 * what the players read. A typical test plugs devices in, calls StartPads, sets buttons or keys,
 * and runs Frame before it reads hold, trigger, release or repeat. Simulated buttons and keys stay
 * down until they are changed, so the order of steps matters: trigger and release come from the
 * difference between one frame and the one before. Players read through free mode, a join, or an
 * assigned device together with its kind, and several tests set these by hand.
 */
#include "input/pad_system.h"

#include "input/pad_list.h"
#include "input/pad_world_test_support.h"

namespace Prelk::Pad {
namespace {

namespace WI = WinInput;
using Testing::kVkF9;
using Testing::kVkLeft;
using Testing::kVkLeftShift;
using Testing::kVkReturn;
using Testing::kVkTab;

// GoogleTest builds a new fixture object for each test, so the order in which the tests run does
// not matter to the members used here, such as pad, host and test.
class PadSystemTest : public Testing::PadWorldTest {
protected:
    struct Masks {
        uint32_t hold, trigger, release;
    };
    Masks Read(int player) {
        return {pad->GetHold(player), pad->GetTrigger(player), pad->GetRelease(player)};
    }
};

// Each row is judged against the row before it, so rows cannot be reordered alone. In the last two
// rows B is first held through the left trigger and then through the B button. It never leaves the
// hold mask, so only R3 triggers and only A and R2 are released.
TEST_F(PadSystemTest, GamepadButtonsGiveEdgesInMenuAndBattle) {
    struct Step {
        int menu;
        uint16_t buttons;
        uint8_t leftTrigger;
        uint32_t hold, trigger, release;
    };
    const Step steps[] = {
        {1, WI::kXInputA, 0, A, A, 0},
        {1, WI::kXInputA, 0, A, 0, 0},
        {1, WI::kXInputA | WI::kXInputLeftShoulder, 0, A | L1, L1, 0},
        {1, 0, 0, 0, 0, A | L1},
        {1, WI::kXInputStart | WI::kXInputBack, 0, Start | Select, Start | Select, 0},
        {1, WI::kXInputDpadUp, 200, Up | L2, Up | L2, Start | Select},
        {1, WI::kXInputRightThumb, 0, 0, 0, Up | L2},
        // Battle bindings: the shoulder and trigger give combinations, the right stick R3.
        {0, WI::kXInputLeftShoulder, 0, X | Y | R1, X | Y | R1, 0},
        {0, 0, 200, A | B | R2, A | B | R2, X | Y | R1},
        {0, WI::kXInputRightThumb | WI::kXInputB, 0, R3 | B, R3, A | R2},
    };
    WI::XInputPlug(0);
    StartPads();
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // The mode is set only when it changes, because SetMenuMode(1) does more than switch
        // tables: it also unjoins players and resets their devices.
        if (pad->IsMenuMode() != s.menu) pad->SetMenuMode(s.menu);
        SetPad(0, s.buttons, s.leftTrigger);
        Frame();
        // Free mode: nobody joined, so the pad drives both players.
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(pad->GetHold(p), s.hold) << p;
            EXPECT_EQ(pad->GetTrigger(p), s.trigger) << p;
            EXPECT_EQ(pad->GetRelease(p), s.release) << p;
            EXPECT_EQ(pad->GetRawHold(p), s.hold) << p;
        }
    }
    // Only players 0 and 1 exist. An index past them reads as no buttons and as device -1.
    EXPECT_EQ(pad->GetHold(2), 0u);
    EXPECT_EQ(pad->GetDevice(5), -1);
}

TEST_F(PadSystemTest, RepeatPulsesOnPressThenAfterDelayAtInterval) {
    WI::XInputPlug(0);
    const auto kb = PlugKeyboard(1);
    StartPads();
    // Gamepads and keyboards keep their own repeat settings, so both get delay 3 and interval 2.
    // With the press on f = 0, the third frame is f = 2, and the pulses after it fall on 4 and 6.
    gamepads->SetRepeat(3, 2);
    keyboards->SetRepeat(3, 2);
    const struct {
        bool pad;
        const char* name;
    } devices[] = {{true, "pad"}, {false, "keyboard"}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.name);
        if (d.pad) {
            SetPad(0, WI::kXInputA);
        } else {
            Key(kb, kVkReturn, true);
        }
        std::vector<uint32_t> repeats;
        for (int f = 0; f < 8; ++f) {
            Frame();
            repeats.push_back(pad->GetRepeat(0));
            EXPECT_EQ(pad->GetHold(0), A);
        }
        // Pulses on the press, at the delay (the press counts as the first frame), then every
        // second frame.
        EXPECT_EQ(repeats, (std::vector<uint32_t>{A, 0, A, 0, A, 0, A, 0}));
        // Both devices are let go whichever one was used. The frame that follows has to run before
        // the next device starts, or its press would join a hold that is still going on and give
        // no first pulse.
        SetPad(0, 0);
        Key(kb, kVkReturn, false);
        Frame();
        EXPECT_EQ(pad->GetRepeat(0), 0u);
        EXPECT_EQ(pad->GetRelease(0), A);
    }
}

TEST_F(PadSystemTest, JoinedPlayersReadOnlyTheirOwnPads) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    // Free: either pad drives both players.
    SetPad(1, WI::kXInputX);
    Frame();
    EXPECT_EQ(pad->GetHold(0), X);
    EXPECT_EQ(pad->GetHold(1), X);
    SetPad(1, 0);
    Frame();

    // Both press decide in the same update: the first call gets the lower pad.
    SetPad(0, WI::kXInputA);
    SetPad(1, WI::kXInputA);
    Frame();
    // A is triggered on both pads in this frame. The first call takes pad 0, so the second must
    // pass over it although its A is still triggered, and take pad 1. Both calls have to come
    // before the next Frame, which would end the trigger.
    EXPECT_EQ(pad->AssignByButton(0, A, kInputLayerFree), 1);
    EXPECT_EQ(pad->AssignByButton(1, A, kInputLayerFree), 1);
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 1);
    // Having a device is not enough to separate the players: in free mode either pad still drives
    // both.
    pad->SetFreeMode(0);

    const struct {
        uint16_t pad0, pad1;
        uint32_t hold0, hold1;
    } steps[] = {
        {WI::kXInputX, 0, X, 0},
        {0, WI::kXInputY, 0, Y},
        {WI::kXInputB, WI::kXInputStart, B, Start},
    };
    for (const auto& s : steps) {
        SetPad(0, s.pad0);
        SetPad(1, s.pad1);
        Frame();
        EXPECT_EQ(pad->GetHold(0), s.hold0);
        EXPECT_EQ(pad->GetHold(1), s.hold1);
    }
}

TEST_F(PadSystemTest, SharedKeyboardGivesEachJoinedPlayerItsOwnBindings) {
    const auto kb = PlugKeyboard(1);
    StartPads("OFF");
    // One physical keyboard counts as two devices, one for each set of bindings, which lets two
    // players share it. The key table below relies on this, so the test stops here if it fails.
    ASSERT_EQ(keyboards->GetDeviceCount(), 2);
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 1);
    EXPECT_EQ(pad->GetDeviceKind(1), kPadKindKeyboard);
    pad->SetMenuMode(0);
    // SetMenuMode(0) keeps devices; joining is what the character select does.
    pad->SetJoined(0, 1);
    pad->SetJoined(1, 1);
    pad->SetFreeMode(0);
    // One key can stand for several buttons: L gives player 0 X and A together, and 4 gives player
    // 1 X, Y and R1. The other player's expected hold is 0 in each row, so a key that leaks across
    // is caught.
    const struct {
        uint16_t key;
        uint32_t hold0, hold1;
    } keys[] = {
        {kVkLeft, Left, 0}, {'C', 0, Left},       {'O', A, 0},           {'Q', 0, A},
        {'L', X | A, 0},    {'4', 0, X | Y | R1}, {kVkReturn, Start, 0},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Key(kb, k.key, true);
        Frame();
        EXPECT_EQ(pad->GetHold(0), k.hold0);
        EXPECT_EQ(pad->GetHold(1), k.hold1);
        Key(kb, k.key, false);
        Frame();
    }
}

// Both players are joined on gamepads and free mode is off, yet the keyboard is still read. Its
// buttons go to player 0 alone, on top of that player's pad.
TEST_F(PadSystemTest, KeyboardsDrivePlayerZeroWhileNobodyJoinedOnAKeyboard) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    const auto kb = PlugKeyboard(1);
    StartPads();
    pad->AssignDevice(0, 0);
    pad->SetDeviceKind(0, kPadKindXInput);
    pad->SetJoined(0, 1);
    pad->AssignDevice(1, 1);
    pad->SetDeviceKind(1, kPadKindXInput);
    pad->SetJoined(1, 1);
    pad->SetFreeMode(0);
    Key(kb, 'X', true);
    Frame();
    EXPECT_EQ(pad->GetHold(0), X);
    EXPECT_EQ(pad->GetHold(1), 0u);
}

// Shift and Tab give nothing while down and one frame of Select or Start when let go. That frame
// holds nothing else, even with 1 still down, so X drops out of the hold and counts as a new press
// on the next frame. This is why pressing 2 triggers X and Y together, while letting it go leaves
// X held without a trigger.
TEST_F(PadSystemTest, ShiftAndTabActOnceWhenLetGo) {
    const auto kb = PlugKeyboard(1);
    StartPads();
    pad->SetMenuMode(0);
    // The other-keyboard bindings (slot 1 of the shared keyboard): Shift is Select, Tab Start.
    const struct {
        uint16_t key;
        bool down;
        uint32_t hold, trigger;
    } steps[] = {
        {'1', true, X, X},
        {kVkLeftShift, true, 0, 0},  // everything gathered before Shift is dropped
        {kVkLeftShift, false, Select, Select},
        {'2', true, X | Y, X | Y},
        {'2', false, X, 0},
        {kVkTab, true, 0, 0},
        {kVkTab, false, Start, Start},
        {'1', true, X, X},
        {'1', false, 0, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // Keys are not let go between steps. Key 1 is down from the first step to the last, so the
        // second step that presses it changes nothing on the keyboard; X triggers there only
        // because the frame before held Start alone.
        Key(kb, steps[i].key, steps[i].down);
        Frame();
        EXPECT_EQ(pad->GetHold(0), steps[i].hold);
        EXPECT_EQ(pad->GetTrigger(0), steps[i].trigger);
    }
}

TEST_F(PadSystemTest, LatestEditionOffDropsTheLastThreeBattleKeys) {
    const auto kb = PlugKeyboard(1);
    StartPads();
    pad->SetMenuMode(0);
    // The option is flipped while the pads are running, without another StartPads, so it has to be
    // looked up during updates and not stored at start. F9 is let go after each pass so that the
    // second one begins with no key held.
    for (bool off : {false, true}) {
        host.latestEditionOff = off;
        Key(kb, kVkF9, true);
        Frame();
        EXPECT_EQ(pad->GetHold(0), off ? 0u : static_cast<uint32_t>(L3)) << off;
        Key(kb, kVkF9, false);
        Frame();
    }
}

TEST_F(PadSystemTest, InputLayerSilencesLowerReaders) {
    WI::XInputPlug(0);
    StartPads();
    SetPad(0, WI::kXInputA);
    Frame();
    // A reader gets input when its own layer number is not above the system's layer, so a smaller
    // number means a stronger reader. With the system at 0xFFFFFFF0, the dialog reads A, the scene
    // at 0xFFFFFFFF reads 0, and a reader at 0 is never silenced.
    PadImpl scene(0, 0xFFFFFFFF, pad.get());
    PadImpl dialog(0, 0xFFFFFFF0, pad.get());
    PadImpl always(0, 0, pad.get());
    PadList list(0xFFFFFFFF, pad.get());

    const struct {
        uint32_t layer;
        bool sceneReads;
    } cases[] = {{0xFFFFFFF0, false}, {0xFFFFFFFF, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        // No Frame runs inside this loop. The layer is applied when a mask is read, so a change
        // works at once and the trigger from the single frame above can be checked in each case.
        pad->SetInputLayer(c.layer);
        EXPECT_EQ(scene.GetHold(), c.sceneReads ? A : 0u);
        EXPECT_EQ(scene.GetTrigger(), c.sceneReads ? A : 0u);
        EXPECT_EQ(list.GetPad(0)->GetRawHold(), c.sceneReads ? A : 0u);
        EXPECT_EQ(dialog.GetHold(), c.layer >= 0xFFFFFFF0 ? A : 0u);
        EXPECT_EQ(always.GetHold(), A);
        EXPECT_EQ(pad->GetAnyHold(0xFFFFFFFF), c.sceneReads ? A : 0u);
        EXPECT_EQ(pad->IsAnyTriggered(A, 0xFFFFFFFF), c.sceneReads ? 1 : 0);
        EXPECT_EQ(pad->GetAnyHold(0), A);
        // The device check does not look at the layer.
        EXPECT_EQ(scene.CheckDevice(), 0);
    }
    EXPECT_EQ(list.GetPad(2), nullptr);
    EXPECT_EQ(list.GetPad(1)->GetPlayer(), 1);
}

TEST_F(PadSystemTest, AnyDeviceQueriesUseMenuBindings) {
    WI::XInputPlug(0);
    const auto kb = PlugKeyboard(1);
    StartPads();
    pad->SetMenuMode(0);
    // The left shoulder is X, Y and R1 in battle but L1 in menus. Player 0 reads the battle
    // meaning, while the any-device queries read L1 from the pad and B from Escape in the same
    // frame.
    SetPad(0, WI::kXInputLeftShoulder);
    Key(kb, 0x1B, true);  // Escape: cancel in menus, nothing in battle
    Frame();
    EXPECT_EQ(pad->GetHold(0), X | Y | R1);
    EXPECT_EQ(pad->GetAnyHold(kInputLayerFree), L1 | B);
    EXPECT_EQ(pad->GetAnyTrigger(kInputLayerFree), L1 | B);
    EXPECT_EQ(pad->IsAnyTriggered(B, kInputLayerFree), 1);
    EXPECT_EQ(pad->IsAnyTriggered(A, kInputLayerFree), 0);
    SetPad(0, 0);
    Key(kb, 0x1B, false);
    Frame();
    EXPECT_EQ(pad->GetAnyRelease(kInputLayerFree), L1 | B);
    EXPECT_EQ(pad->GetAnyHold(kInputLayerFree), 0u);
    pad->SetInputSuspended(1);
    SetPad(0, WI::kXInputA);
    // Only the gamepad list is updated, not the whole pad system. The list takes in the new A,
    // while no pad system update runs that could move the suspension towards its end, so the 0
    // comes from the suspension itself.
    gamepads->Update();
    EXPECT_EQ(pad->GetAnyHold(kInputLayerFree), 0u);
}

TEST_F(PadSystemTest, OverlaySuspendsThenLocksWhatIsHeld) {
    WI::XInputPlug(0);
    StartPads();
    SetPad(0, WI::kXInputA);
    Frame();
    ASSERT_EQ(pad->GetHold(0), A);

    host.SetOverlay(true);
    Frame();
    EXPECT_EQ(pad->IsOverlayActive(), 1);
    EXPECT_EQ(pad->IsSuspended(), 1);
    EXPECT_FALSE(keyboards->IsEnabled());
    EXPECT_EQ(pad->GetHold(0), 0u);
    SetPad(0, WI::kXInputA | WI::kXInputX);
    Frame();
    EXPECT_EQ(pad->GetHold(0), 0u);
    EXPECT_TRUE(host.cursorVisible);

    host.SetOverlay(false);
    struct Step {
        int64_t extraMs;
        uint16_t buttons;
        int suspended, locking;
        uint32_t hold, trigger, release;
    };
    // A and X are down when locking runs, so they stay hidden until let go, and X leaves without a
    // release. Y is new and passes. B pressed inside the window is held but does not trigger. The
    // 500 ms step passes the 0.45 s window, and A still reads 0 there because it was never let go;
    // only after the empty step does it trigger again.
    const Step steps[] = {
        // One more suspended update, which starts locking.
        {0, WI::kXInputA | WI::kXInputX, 1, 1, 0, 0, B},
        // The locking update: everything held is swallowed.
        {0, WI::kXInputA | WI::kXInputX, 0, 1, 0, 0, B},
        // New presses pass; cancel cannot trigger while the 0.45 s run, and shows as released.
        {0, WI::kXInputA | WI::kXInputX | WI::kXInputY, 0, 0, Y, Y, B},
        {0, WI::kXInputA | WI::kXInputB, 0, 0, B, 0, Y},
        // After the window the held buttons stay swallowed until let go.
        {500, WI::kXInputA, 0, 0, 0, 0, B},
        {0, 0, 0, 0, 0, 0, 0},
        {0, WI::kXInputA, 0, 0, A, A, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        AdvanceClock(steps[i].extraMs);
        SetPad(0, steps[i].buttons);
        Frame();
        EXPECT_EQ(pad->IsSuspended(), steps[i].suspended);
        EXPECT_EQ(pad->IsLockingNewInput(), steps[i].locking);
        EXPECT_EQ(pad->GetHold(0), steps[i].hold);
        EXPECT_EQ(pad->GetTrigger(0), steps[i].trigger);
        EXPECT_EQ(pad->GetRelease(0), steps[i].release);
    }
    EXPECT_EQ(pad->IsOverlayActive(), 0);
}

TEST_F(PadSystemTest, CancelSuppressionAfterTheOverlayKeepsEachPlayersMasks) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    pad->AssignDevice(0, 0);
    pad->SetDeviceKind(0, kPadKindXInput);
    pad->SetJoined(0, 1);
    pad->AssignDevice(1, 1);
    pad->SetDeviceKind(1, kPadKindXInput);
    pad->SetJoined(1, 1);
    pad->SetFreeMode(0);
    host.SetOverlay(true);
    Frame();
    host.SetOverlay(false);
    // Two updates must pass after the overlay closes: the first starts locking and the second
    // swallows what is held. X and Y are pressed after both, so they count as new, but still
    // inside the window in which cancel cannot trigger.
    Frame();
    Frame();
    SetPad(0, WI::kXInputX);
    SetPad(1, WI::kXInputY);
    Frame();
    // Player 1's pass must not overwrite player 0's masks.
    EXPECT_EQ(pad->GetHold(0), X);
    EXPECT_EQ(pad->GetTrigger(0), X);
    EXPECT_EQ(pad->GetHold(1), Y);
    EXPECT_EQ(pad->GetTrigger(1), Y);
    // Held buttons keep their hold; only cancel cannot trigger.
    SetPad(0, WI::kXInputX | WI::kXInputB);
    Frame();
    EXPECT_EQ(pad->GetHold(0), X | B);
    EXPECT_EQ(pad->GetTrigger(0), 0u);
    // Player 1 never pressed B. The release is forced on each player during the window, and is
    // missing only while that player holds B.
    EXPECT_EQ(pad->GetRelease(1), B);
}

TEST_F(PadSystemTest, SuspensionSetByCallerEndsLikeTheOverlay) {
    WI::XInputPlug(0);
    StartPads();
    pad->SetVibrationEnabled(0, 1);
    pad->AssignDevice(0, 0);
    pad->SetDeviceKind(0, kPadKindXInput);
    const uint32_t motors[2] = {1000, 2000};
    pad->SetVibration(0, motors);
    pad->SetInputSuspended(1);
    SetPad(0, WI::kXInputA);
    Frame();
    EXPECT_EQ(pad->GetHold(0), 0u);
    EXPECT_EQ(WI::XInputLastVibration(0).leftMotorSpeed, 0);
    // A suspension set by the caller takes the same two updates to end. A was down while it ended,
    // so it stays swallowed until the empty frame below, and only the second press reads as A.
    Frame();
    EXPECT_EQ(pad->IsSuspended(), 0);
    EXPECT_EQ(pad->GetHold(0), 0u);
    SetPad(0, 0);
    Frame();
    SetPad(0, WI::kXInputA);
    Frame();
    EXPECT_EQ(pad->GetHold(0), A);
}

TEST_F(PadSystemTest, EveryUnfocusedFrameClearsInput) {
    WI::XInputPlug(0);
    StartPads();
    SetPad(0, WI::kXInputA);
    Frame();
    ASSERT_EQ(pad->GetHold(0), A);
    host.foreground = false;
    for (int f = 0; f < 3; ++f) {
        // The button changes on every frame (B, X, B), so each frame would show a fresh press if
        // the pad were read at all without focus.
        SetPad(0, f % 2 == 0 ? WI::kXInputB : WI::kXInputX);
        Frame();
        EXPECT_EQ(pad->GetHold(0), 0u) << f;
        EXPECT_EQ(pad->GetTrigger(0), 0u) << f;
        EXPECT_EQ(gamepads->GetHeld(0), 0u) << f;
    }
    host.foreground = true;
    // Focus coming back has no locking step, unlike the overlay: a button down on the first
    // focused frame is read at once.
    SetPad(0, WI::kXInputY);
    Frame();
    EXPECT_EQ(pad->GetHold(0), Y);
}

TEST_F(PadSystemTest, VibrationLastsOneUpdateAndOnlyReachesGamepads) {
    WI::XInputPlug(0);
    const auto kb = PlugKeyboard(1);
    StartPads();
    // Motor speeds are 16-bit on the device. 70000 must be capped at 0xFFFF; plain truncation
    // would turn it into 4464, a weak shake in place of the strongest.
    const uint32_t motors[2] = {1000, 70000};
    pad->AssignDevice(0, 0);
    pad->SetDeviceKind(0, kPadKindXInput);
    pad->SetVibration(0, motors);
    Frame();
    EXPECT_EQ(WI::XInputVibrationCount(0), 0) << "not enabled";

    pad->SetVibrationEnabled(0, 1);
    pad->SetVibration(0, motors);
    Frame();
    EXPECT_EQ(WI::XInputLastVibration(0).leftMotorSpeed, 1000);
    EXPECT_EQ(WI::XInputLastVibration(0).rightMotorSpeed, 0xFFFF);
    // The request is used up by one update, so this frame sends zeros. A caller that wants a
    // longer shake has to call SetVibration again for each frame.
    Frame();
    EXPECT_EQ(WI::XInputLastVibration(0).leftMotorSpeed, 0);
    EXPECT_EQ(WI::XInputLastVibration(0).rightMotorSpeed, 0);

    // Input disabled: no masks, and nothing sent.
    pad->SetInputDisabled(1);
    SetPad(0, WI::kXInputA);
    pad->SetVibration(0, motors);
    // The count is taken after SetVibration, so it shows whether Frame itself sends anything while
    // input is disabled.
    const int sent = WI::XInputVibrationCount(0);
    Frame();
    EXPECT_EQ(pad->GetHold(0), 0u);
    EXPECT_EQ(WI::XInputVibrationCount(0), sent);
    pad->SetInputDisabled(0);

    // A player on a keyboard never shakes a pad.
    SetPad(0, 0);
    pad->SetFreeMode(0);
    // The player's kind is still gamepad during this call, so the zero goes to pad 0. The kind has
    // to change afterwards: device number 0 names both a pad and a keyboard, and the kind alone
    // tells which one is meant.
    pad->AssignDevice(0, 0);                           // keyboard 0 from now on
    EXPECT_EQ(WI::XInputVibrationCount(0), sent + 1);  // the zero sent on leaving the pad
    pad->SetDeviceKind(0, kPadKindKeyboard);
    pad->SetJoined(0, 1);
    pad->SetJoined(1, 1);
    pad->SetVibration(0, motors);
    Key(kb, 'X', true);
    Frame();
    EXPECT_EQ(pad->GetHold(0), X);
    EXPECT_EQ(WI::XInputVibrationCount(0), sent + 1);
    EXPECT_EQ(WI::XInputLastVibration(0).leftMotorSpeed, 0);
}

TEST_F(PadSystemTest, TestHarnessInjectsAndRecords) {
    WI::XInputPlug(0);
    StartPads();
    test.injecting = true;
    // The injected words hold device bits, not game buttons, and go through the bindings like a
    // real pad's. Slot 1 has no pad plugged in, yet its 0x40000 reaches player 0 as A, and A is
    // also what gets recorded.
    test.words[1][kTestPadHeld] = 0x40000;  // device bit of A on gamepad slot 1
    test.words[1][kTestPadPressed] = 0x40000;
    test.recording = true;
    Frame();
    EXPECT_EQ(test.updates, 1);
    EXPECT_EQ(pad->GetHold(0), A);
    EXPECT_EQ(pad->GetPadTriggerBits(1), 0x40000u);
    EXPECT_EQ(test.recorded, std::vector<uint32_t>{A});
    // Injected devices count as present; an unplugged pad keeps its player meanwhile.
    pad->AssignDevice(0, 3);
    pad->SetDeviceKind(0, kPadKindXInput);
    EXPECT_EQ(pad->CheckDevice(0), 0);
    EXPECT_EQ(pad->GetDevice(0), 3);
    test.injecting = false;
    // CheckDevice changes state as well as reporting it. Once injection ends, pad 3 counts as
    // absent, so the call returns -1 and takes the device away from the player.
    EXPECT_EQ(pad->CheckDevice(0), -1);
    EXPECT_EQ(pad->GetDevice(0), -1);
}

TEST_F(PadSystemTest, CursorHidesAfterTwoSecondsOutsideTheOverlay) {
    StartPads();
    // The idle time is 0.75 and then 1.5 after the first two frames, so the cursor stays. The
    // third brings it to 2.25, past two seconds, and hides it. The fourth reads 0, so time does
    // not build up while the cursor is hidden.
    host.delta = 0.75f;
    Frame();
    Frame();
    EXPECT_TRUE(host.cursorVisible);
    Frame();
    EXPECT_FALSE(host.cursorVisible);
    Frame();
    EXPECT_FLOAT_EQ(pad->GetCursorIdleSeconds(), 0.0f);
}

TEST_F(PadSystemTest, MenuModeUnjoinsAndFinalizeStopsUpdates) {
    WI::XInputPlug(0);
    StartPads();
    pad->SetJoined(0, 1);
    pad->SetPrimaryPlayer(1);
    pad->SetBindingsChanged(0);
    pad->SetMenuMode(1);
    EXPECT_EQ(pad->GetJoined(0), -1);
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 0);
    EXPECT_EQ(pad->GetPrimaryPlayer(), 0);
    EXPECT_EQ(pad->GetBindingsChanged(), 1);
    // After Finalize an update no longer reads devices, but it still runs the platform callbacks.
    // The Frame below is the only one in this test, so the count of 1 comes from it.
    pad->Finalize();
    SetPad(0, WI::kXInputA);
    Frame();
    EXPECT_EQ(pad->GetHold(0), 0u);
    EXPECT_EQ(host.callbackRuns, 1) << "callbacks still run";
}

TEST_F(PadSystemTest, OverlayHandlerIsRegisteredOnlyWithPlatformServices) {
    host.services = false;
    StartPads();
    EXPECT_FALSE(host.handler);
    host.services = true;
    // Initialize may be called again on a running pad system, and registers the handler once the
    // services are there. The handler sets the overlay state directly, so no Frame is needed
    // before the check.
    pad->Initialize();
    ASSERT_TRUE(host.handler);
    host.handler(true);
    EXPECT_EQ(pad->IsOverlayActive(), 1);
    // Taking the host away must also unregister the handler, or the old host would keep a function
    // that calls into a pad system no longer tied to it.
    pad->SetHost(nullptr);
    EXPECT_FALSE(host.handler);
}

TEST_F(PadSystemTest, KeyConfigIsThePlayersDeviceRecordElseItsOwnSlot) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    ASSERT_NE(pad->GetDeviceBindings(1), nullptr);
    EXPECT_EQ(pad->GetKeyConfig(0), pad->GetDeviceBindings(0)->leading);
    EXPECT_EQ(pad->GetKeyConfig(1), pad->GetDeviceBindings(1)->leading);
    // The configuration follows the device, not the player: with device 1 assigned, player 0 now
    // gets the same record that player 1 reads.
    pad->AssignDevice(0, 1);
    EXPECT_EQ(pad->GetKeyConfig(0), pad->GetDeviceBindings(1)->leading);
    EXPECT_EQ(pad->GetKeyConfig(-1), nullptr);
    EXPECT_EQ(pad->GetKeyConfig(2), nullptr);
    // The attack slots are the record's words 4..11; the battle table keeps the stick and
    // Start, so a pad still moves and pauses in battle.
    const DeviceBindings before = *pad->GetDeviceBindings(1);
    for (int slot = 0; slot < 8; ++slot) pad->GetKeyConfig(0)[kKeyConfigAttackEntry + slot] = 0xC00;
    EXPECT_EQ(pad->GetDeviceBindings(1)->GetWord(kKeyConfigAttackEntry), 0xC00u);
    for (int b = 0; b < kButtonTableSize; ++b) {
        EXPECT_EQ(pad->GetDeviceBindings(1)->battleButtons[b], before.battleButtons[b]) << b;
        EXPECT_EQ(pad->GetDeviceBindings(1)->menuButtons[b], before.menuButtons[b]) << b;
    }
    EXPECT_EQ(pad->GetDeviceBindings(1)->GetBattleButtonMask(9), static_cast<uint32_t>(Start));
}

}  // namespace
}  // namespace Prelk::Pad

#include "input/pad_system.h"
#include "input/pad_world_test_support.h"

namespace Prelk::Pad {
namespace {

namespace WI = WinInput;
using Testing::kVkLeftShift;
using Testing::kVkReturn;
using Testing::ProductGuid;

class PadAssignmentTest : public Testing::PadWorldTest {};

TEST_F(PadAssignmentTest, AssignByButtonClaimsTheFirstMatchingDevice) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    const WI::DiFakeDevice stick = Controller(1, ProductGuid(0x12345678));
    WI::DiAddDevice(stick);
    const auto kb = PlugKeyboard(1);
    StartPads();
    host.services = true;

    struct Case {
        const char* name;
        int menu;
        uint16_t pad1;    // buttons of XInput pad 1
        int stickButton;  // DirectInput button pressed, -1 none
        uint16_t key;     // key pressed on the shared keyboard, 0 none
        int player;
        uint32_t mask;
        uint32_t layer;  // the system's layer stays free; this is the request's
        int result, device, kind;
    };
    const Case cases[] = {
        {"pad in menu", 1, WI::kXInputA, -1, 0, 0, A, kInputLayerFree, 1, 1, kPadKindXInput},
        {"mask not shown", 1, WI::kXInputB, -1, 0, 1, A, kInputLayerFree, 0, -1, 0},
        {"DirectInput button 2 is A", 1, 0, 2, 0, 1, A, kInputLayerFree, 1, 4, kPadKindDirectInput},
        {"menu key just pressed", 1, 0, -1, kVkReturn, 1, A, kInputLayerFree, 1, 0,
         kPadKindKeyboard},
        {"battle key held", 0, 0, -1, 'Q', 1, A, kInputLayerFree, 1, 1, kPadKindKeyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every device unclaimed and idle, both players without a device.
        for (int g = 0; g < 12; ++g) gamepads->SetDeviceTag(g, 0);
        for (int k = 0; k < 2; ++k) keyboards->SetDeviceTag(k, 0);
        for (int p = 0; p < 2; ++p) pad->AssignDevice(p, -1);
        pad->SetMenuMode(c.menu);
        SetPad(1, 0);
        Buttons(stick, {});
        Frame();
        SetPad(1, c.pad1);
        if (c.stickButton >= 0) Buttons(stick, {c.stickButton});
        if (c.key != 0) Key(kb, c.key, true);
        Frame();
        host.activePad = -1;
        EXPECT_EQ(pad->AssignByButton(c.player, c.mask, c.layer), c.result);
        if (c.key != 0) Key(kb, c.key, false);
        if (c.result == 0) {
            EXPECT_EQ(pad->GetJoined(c.player), -1);
            continue;
        }
        EXPECT_EQ(pad->GetDevice(c.player), c.device);
        EXPECT_EQ(pad->GetDeviceKind(c.player), c.kind);
        EXPECT_EQ(pad->GetJoined(c.player), c.player);
        EXPECT_EQ(host.activePad, c.player == 0 ? 0 : -1);
        if (c.kind == kPadKindKeyboard) {
            EXPECT_EQ(keyboards->GetDeviceTag(c.device), 1);
        } else {
            EXPECT_EQ(gamepads->GetDeviceTag(c.device), 1);
        }
        // A claimed device cannot be claimed again, until the claims are released.
        EXPECT_EQ(pad->AssignByButton(1 - c.player, c.mask, kInputLayerFree), 0);
        pad->ReleaseDeviceClaims();
        EXPECT_EQ(pad->AssignByButton(1 - c.player, c.mask, kInputLayerFree), 1);
        EXPECT_EQ(pad->GetDevice(1 - c.player), c.device);
    }
}

// A challenger's START: the player's own device, else a free one, which the player then
// holds; never the device the other player holds, claimed or not.
TEST_F(PadAssignmentTest, IsPressedAssigningNeverCountsTheOtherPlayersDevice) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    host.services = true;
    pad->SetMenuMode(1);
    auto press = [&](uint32_t user) {
        SetPad(0, 0);
        SetPad(1, 0);
        Frame();
        SetPad(user, WI::kXInputStart);
        Frame();
    };
    // Player 1 plays on pad 0, which nobody claims any more (as after a character select).
    press(0);
    ASSERT_EQ(pad->AssignByButton(0, Start, kInputLayerFree), 1);
    ASSERT_EQ(pad->GetDevice(0), 0);
    pad->ReleaseDeviceClaims();

    struct Case {
        const char* name;
        uint32_t user;   // the pad pressing START
        uint32_t layer;  // the system's input layer
        int result;
        int joined;  // player 2 joined with pad 1 afterwards (free play moves an unjoined
                     // player's device to whatever was touched last)
    };
    const Case cases[] = {
        {"player 1's pad", 0, kInputLayerFree, 0, 0},
        {"a free pad while a dialog holds the input", 1, 5, 0, 0},
        {"a free pad", 1, kInputLayerFree, 1, 1},
        {"player 2's own pad again", 1, kInputLayerFree, 1, 1},
        {"player 1's pad with player 2 on its own", 0, kInputLayerFree, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.user);
        pad->SetInputLayer(c.layer);
        EXPECT_EQ(pad->IsPressedAssigning(1, Start, kInputLayerFree), c.result);
        pad->SetInputLayer(kInputLayerFree);
        EXPECT_EQ(pad->GetJoined(1), c.joined != 0 ? 1 : -1);
        if (c.joined != 0) {
            EXPECT_EQ(pad->GetDevice(1), 1);
        }
        // Player 1's pad keeps its own standing.
        EXPECT_EQ(gamepads->GetDeviceTag(0), 0);
        EXPECT_EQ(pad->GetDevice(0), 0);
    }
}

TEST_F(PadAssignmentTest, AssignByButtonIsRefusedWhileSuspendedOrBelowTheLayer) {
    WI::XInputPlug(0);
    StartPads();
    SetPad(0, WI::kXInputA);
    Frame();
    pad->SetInputLayer(0xFFFFFFF0);
    EXPECT_EQ(pad->AssignByButton(0, A, 0xFFFFFFFF), 0);
    pad->SetInputSuspended(1);
    EXPECT_EQ(pad->AssignByButton(0, A, 0xFFFFFFF0), 0);
    pad->SetInputSuspended(0);
    EXPECT_EQ(pad->AssignByButton(0, A, 0xFFFFFFF0), 1);
    EXPECT_EQ(pad->AssignByButton(5, A, 0), 0);
}

TEST_F(PadAssignmentTest, HeldShiftOnSelectKeepsAKeyboardFromJoiningInBattle) {
    const auto kb = PlugKeyboard(1);
    StartPads();
    pad->SetMenuMode(0);
    Key(kb, kVkLeftShift, true);
    Key(kb, 'Q', true);  // A on the other-keyboard bindings
    Frame();
    EXPECT_EQ(pad->AssignByButton(1, A, kInputLayerFree), 0);
    Key(kb, kVkLeftShift, false);
    Frame();
    EXPECT_EQ(pad->AssignByButton(1, A, kInputLayerFree), 1);
    EXPECT_EQ(pad->GetDevice(1), 1);
    EXPECT_EQ(pad->GetDeviceKind(1), kPadKindKeyboard);
}

TEST_F(PadAssignmentTest, KeepLastReclaimsThePrimaryPlayersLastDevice) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    // Player 0 played on pad 0 in free mode; pad 1 had been claimed earlier.
    SetPad(0, WI::kXInputX);
    Frame();
    SetPad(0, 0);
    gamepads->SetDeviceTag(1, 1);
    // The joining press is read from the pads directly (an update of the pad system would make
    // pad 1 the last used device).
    SetPad(1, WI::kXInputA);
    gamepads->Update();
    pad->SetAuxValue(7);
    EXPECT_EQ(pad->AssignByButtonKeepLast(1, A, kInputLayerFree), 1);
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetDeviceKind(0), kPadKindXInput);
    EXPECT_EQ(pad->GetJoined(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 1);
    EXPECT_EQ(pad->GetJoined(1), 1);
    EXPECT_EQ(gamepads->GetDeviceTag(0), 1);
    EXPECT_EQ(gamepads->GetDeviceTag(1), 1);
    EXPECT_EQ(pad->IsFreeMode(), 0);
    EXPECT_EQ(pad->GetAuxValue(), 0);
}

TEST_F(PadAssignmentTest, StartButtonDoesNotMakeTheLastUsedDevice) {
    WI::XInputPlug(0);
    WI::XInputPlug(1);
    StartPads();
    SetPad(0, WI::kXInputX);
    Frame();
    SetPad(0, 0);
    SetPad(1, WI::kXInputStart);
    Frame();
    // The last active device follows the Start press, the last non-Start device does not.
    EXPECT_EQ(pad->GetLastActiveDevice(), 1);
    EXPECT_EQ(pad->GetLastActiveKind(), kPadKindXInput);
    pad->SetMenuMode(1);
    SetPad(1, WI::kXInputA);
    gamepads->Update();
    gamepads->SetDeviceTag(1, 0);
    EXPECT_EQ(pad->AssignByButtonKeepLast(1, A, kInputLayerFree), 1);
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 1);
}

TEST_F(PadAssignmentTest, ClaimedDevicesDoNotFollowOtherPlayers) {
    WI::XInputPlug(0);
    StartPads();
    EXPECT_EQ(pad->GetLastActiveDevice(), -1);
    pad->NoteActivity(1, 0, kPadKindXInput);
    EXPECT_EQ(pad->GetDevice(1), 0);
    EXPECT_EQ(pad->GetLastActiveDevice(), 0);
    gamepads->SetDeviceTag(2, 1);
    pad->NoteActivity(1, 2, kPadKindXInput);
    EXPECT_EQ(pad->GetDevice(1), 0);
    EXPECT_EQ(pad->GetLastActiveDevice(), 2);
}

TEST_F(PadAssignmentTest, BattleHandsFreeXInputPadsToPlayersWithoutOne) {
    WI::XInputPlug(0);
    WI::XInputPlug(2);
    WI::DiAddDevice(Controller(1, ProductGuid(0x12345678)));
    PlugKeyboard(1);
    StartPads();
    pad->SetMenuMode(0);
    pad->AssignDevice(0, -1);
    pad->AssignDevice(1, -1);
    pad->SetFreeMode(0);
    Frame();
    EXPECT_EQ(pad->GetDevice(0), 0);
    EXPECT_EQ(pad->GetJoined(0), 0);
    EXPECT_EQ(pad->GetDevice(1), 2);
    EXPECT_EQ(pad->GetJoined(1), 1);
    EXPECT_EQ(pad->GetDeviceKind(1), kPadKindXInput);
    EXPECT_EQ(gamepads->GetDeviceTag(0), 0);
    EXPECT_EQ(gamepads->GetDeviceTag(2), 0);
    // Nothing left for a third attempt: a player without a device stays without one.
    pad->AssignDevice(1, -1);
    WI::XInputUnplug(2);
    Frame();
    EXPECT_EQ(pad->GetDevice(1), -1);
}

TEST_F(PadAssignmentTest, TwoPlayersJoinOnTheSharedKeyboardAndKeepTheirOwnSlotsInMenus) {
    // One keyboard, read as two slots: player 1's keys on the first, player 2's on the second.
    const auto kb = PlugKeyboard(1);
    for (const int freeMode : {1, 0}) {
        SCOPED_TRACE(freeMode);
        StartPads();
        constexpr uint32_t kJoinButtons = Start | A;
        pad->ReleaseDeviceClaims();
        pad->SetJoined(0, 0);
        pad->SetJoined(1, 0);
        pad->SetFreeMode(freeMode);
        // Each joins with the decide of its own slot: Return on the first, Q on the second.
        const struct {
            uint16_t key;
            int player;
        } joins[] = {{kVkReturn, 0}, {'Q', 1}};
        for (const auto& j : joins) {
            Key(kb, j.key, true);
            Frame();
            EXPECT_EQ(pad->AssignByButton(j.player, kJoinButtons, kInputLayerFree), 1) << j.key;
            Key(kb, j.key, false);
            Frame();
            EXPECT_EQ(pad->GetDevice(j.player), j.player);
            EXPECT_EQ(pad->GetDeviceKind(j.player), kPadKindKeyboard);
            EXPECT_EQ(pad->GetJoined(j.player), j.player);
        }
        // In the menus each slot drives its own player only, and keys on either slot leave both
        // players on their slots.
        const struct {
            uint16_t key;
            uint32_t player0, player1;
        } keys[] = {
            {0x26, Up, 0},    {0x25, Left, 0},  {kVkReturn, A, 0}, {0x1B, B, 0},
            {'F', 0, Up},     {'V', 0, Down},   {'C', 0, Left},    {'B', 0, Right},
            {'Q', 0, A},      {'W', 0, B},      {'1', 0, 0},
        };
        for (const auto& k : keys) {
            Key(kb, k.key, true);
            Frame();
            EXPECT_EQ(pad->GetHold(0), k.player0) << k.key;
            EXPECT_EQ(pad->GetHold(1), k.player1) << k.key;
            Key(kb, k.key, false);
            Frame();
            EXPECT_EQ(pad->GetDevice(0), 0) << k.key;
            EXPECT_EQ(pad->GetDevice(1), 1) << k.key;
        }
        pad->Finalize();
    }
}

TEST_F(PadAssignmentTest, StartDeviceIgnoresDirections) {
    WI::XInputPlug(0);
    WI::XInputPlug(2);
    const auto kb = PlugKeyboard(1);
    StartPads();
    struct Case {
        const char* name;
        uint16_t pad2;
        int16_t stickX;
        uint16_t key;
        int suspended;
        int result, device0;
    };
    const Case cases[] = {
        {"d-pad", WI::kXInputDpadUp, 0, 0, 0, 0, 7}, {"stick", 0, -32768, 0, 0, 0, 7},
        {"Back", WI::kXInputBack, 0, 0, 0, 1, 2},    {"face button", WI::kXInputY, 0, 0, 0, 1, 2},
        {"Return", 0, 0, kVkReturn, 0, 1, -1},       {"suspended", WI::kXInputStart, 0, 0, 1, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPad(2, 0);
        Frame();
        WI::XInputState state;
        state.packetNumber = 1000 + static_cast<uint32_t>(&c - cases);
        state.gamepad.buttons = c.pad2;
        state.gamepad.thumbLX = c.stickX;
        WI::XInputSetState(2, state);
        if (c.key != 0) Key(kb, c.key, true);
        gamepads->Update();
        keyboards->Update();
        if (c.key != 0) Key(kb, c.key, false);
        pad->SetInputSuspended(c.suspended);
        pad->AssignDevice(0, 7);
        pad->AssignDevice(1, 3);
        EXPECT_EQ(pad->DetectStartDevice(), c.result);
        EXPECT_EQ(pad->GetDevice(0), c.device0);
        EXPECT_EQ(pad->GetDevice(1), -1);
        pad->SetInputSuspended(0);
    }
}

TEST_F(PadAssignmentTest, LostXInputPadIsDroppedButDirectInputPadStays) {
    WI::XInputPlug(0);
    const WI::DiFakeDevice stick = Controller(1, ProductGuid(0x12345678));
    WI::DiAddDevice(stick);
    PlugKeyboard(1);
    StartPads();
    Frame();
    pad->AssignDevice(0, 0);
    pad->SetDeviceKind(0, kPadKindXInput);
    pad->SetJoined(0, 1);
    pad->AssignDevice(1, 4);
    pad->SetDeviceKind(1, kPadKindDirectInput);
    EXPECT_EQ(pad->CheckDevice(0), 0);
    EXPECT_EQ(pad->CheckDevice(1), 0);
    EXPECT_EQ(pad->IsOtherPadConnected(), 1);

    WI::XInputUnplug(0);
    WI::DiSetAttached(stick.instance, false);
    gamepads->Update();
    EXPECT_EQ(pad->CheckDevice(0), -1);
    EXPECT_EQ(pad->GetDevice(0), -1);
    EXPECT_EQ(pad->GetJoined(0), -1);
    EXPECT_EQ(pad->CheckDevice(0), -2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(pad->CheckDevice(1), -1);
        EXPECT_EQ(pad->GetDevice(1), 4);
    }
    EXPECT_EQ(pad->IsOtherPadConnected(), 0);
    // Keyboards are checked by their slot.
    pad->AssignDevice(0, 1);
    pad->SetDeviceKind(0, kPadKindKeyboard);
    EXPECT_EQ(pad->CheckDevice(0), 0);
    EXPECT_EQ(pad->CheckDevice(2), -2);
}

TEST_F(PadAssignmentTest, CombinedDeviceListPutsKeyboardsFirst) {
    const WI::DiFakeDevice first = Controller(1, ProductGuid(0x11111111));
    const WI::DiFakeDevice second = Controller(2, ProductGuid(0x22222222));
    WI::DiAddDevice(first);
    WI::DiAddDevice(second);
    PlugKeyboard(1);
    StartPads();
    Frame();
    // No XInput pad: the list runs from the two keyboard slots straight on to slots 4 and 5.
    EXPECT_EQ(pad->GetDeviceCount(), 2 + 6);
    EXPECT_EQ(pad->GetPresentDeviceCount(), 2 + 2);
    struct Entry {
        int kind, device;
        const char* name;
    };
    const Entry withoutXInput[] = {{kPadKindKeyboard, 0, "ID_KEYBOARD@1"},
                                   {kPadKindKeyboard, 1, "ID_KEYBOARD@2"},
                                   {kPadKindDirectInput, 4, "Controller 1"},
                                   {kPadKindDirectInput, 5, "Controller 2"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pad->GetDeviceKindAt(i), withoutXInput[i].kind);
        EXPECT_EQ(pad->GetDeviceIndexAt(i), withoutXInput[i].device);
        EXPECT_STREQ(pad->GetDeviceNameAt(i), withoutXInput[i].name);
    }
    EXPECT_EQ(pad->GetPadKind(0), kPadKindDirectInput);

    // One XInput pad connected: all four XInput slots are listed.
    WI::XInputPlug(2);
    Frame();
    EXPECT_EQ(pad->GetPresentDeviceCount(), 2 + 4 + 2);
    const Entry withXInput[] = {{kPadKindXInput, 0, "ID_X360_CONTROLLER@1"},
                                {kPadKindXInput, 3, "ID_X360_CONTROLLER@4"},
                                {kPadKindDirectInput, 4, "Controller 1"},
                                {kPadKindDirectInput, 5, "Controller 2"}};
    const int at[] = {2, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(at[i]);
        EXPECT_EQ(pad->GetDeviceKindAt(at[i]), withXInput[i].kind);
        EXPECT_EQ(pad->GetDeviceIndexAt(at[i]), withXInput[i].device);
        EXPECT_STREQ(pad->GetDeviceNameAt(at[i]), withXInput[i].name);
    }
    EXPECT_EQ(pad->GetPadKind(3), kPadKindXInput);
    EXPECT_EQ(pad->GetPadKind(4), kPadKindDirectInput);
}

// The harness's pads come in on XInput slots 0 and 1 with no pad plugged in: while it injects,
// the list shows the XInput slots after the keyboards, as a plugged pad would make it.
TEST_F(PadAssignmentTest, WhileTheHarnessInjectsItsPadsAreListedAsXInputPads) {
    PlugKeyboard(1);
    StartPads();
    Frame();
    int k = 0;
    while (k < pad->GetDeviceCount() && pad->GetDeviceKindAt(k) == kPadKindKeyboard) ++k;
    ASSERT_EQ(k, 2) << "the shared keyboard and the plugged one";
    ASSERT_EQ(pad->GetDeviceKindAt(k), kPadKindDirectInput) << "nothing plugged, nothing injected";
    test.injecting = true;
    Frame();
    EXPECT_EQ(pad->GetDeviceKindAt(k - 1), kPadKindKeyboard);
    EXPECT_EQ(pad->GetDeviceKindAt(k), kPadKindXInput);
    EXPECT_EQ(pad->GetDeviceIndexAt(k), 0);
    EXPECT_STREQ(pad->GetDeviceNameAt(k), "ID_X360_CONTROLLER@1");
    EXPECT_EQ(pad->GetDeviceIndexAt(k + 1), 1);
    EXPECT_EQ(pad->GetDeviceKindAt(k + 3), kPadKindXInput);
    test.injecting = false;
    Frame();
    EXPECT_EQ(pad->GetDeviceKindAt(k), kPadKindDirectInput) << "the suite's end takes them away";
}

}  // namespace
}  // namespace Prelk::Pad

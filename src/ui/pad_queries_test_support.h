// Test support for the UI's pad queries: a pad system whose words a test sets, per player and
// for "any device", behind a pad-query source with a scripted active pad and overlay.
#pragma once

#include <cstdint>

#include "input/pad_system.h"
#include "ui/pad_queries.h"

namespace Prelk::Game::Testing {

class ScriptedPads final : public Pad::System {
public:
    ScriptedPads() : Pad::System(nullptr, nullptr) {}
    uint32_t GetTrigger(int player) override {
        return player == 0 || player == 1 ? trigger[player] : 0;
    }
    uint32_t GetRepeat(int player) override {
        return player == 0 || player == 1 ? repeat[player] : 0;
    }
    uint32_t GetAnyTrigger(uint32_t) override { return anyTrigger; }
    uint32_t GetAnyRepeat(uint32_t) override { return anyRepeat; }
    uint32_t GetDecideMask() override { return decide; }
    uint32_t GetCancelMask() override { return cancel; }
    // Devices, their kinds, vibration and suspension are plain words here (no device is there
    // to be told).
    int GetDevice(int player) override { return player == 0 || player == 1 ? device[player] : -1; }
    void AssignDevice(int player, int value) override {
        if (player == 0 || player == 1) device[player] = value;
    }
    int GetDeviceKind(int player) override { return player == 0 || player == 1 ? kind[player] : 0; }
    void SetDeviceKind(int player, int value) override {
        if (player == 0 || player == 1) kind[player] = value;
    }
    // With assignOnStart, a free device pressing START becomes the player's (device 3), once.
    int AssignByButton(int player, uint32_t mask, uint32_t) override {
        if (!assignOnStart || (mask & 0x1000) == 0 || (player != 0 && player != 1)) return 0;
        assignOnStart = false;
        device[player] = 3;
        return 1;
    }
    void SetVibrationEnabled(int player, int on) override {
        if (player == 0 || player == 1) vibration[player] = on;
    }
    int IsVibrationEnabled(int player) override {
        return player == 0 || player == 1 ? vibration[player] : 0;
    }
    void SetInputSuspended(int value) override { suspended = value; }
    uint32_t trigger[2] = {};
    uint32_t repeat[2] = {};
    uint32_t anyTrigger = 0;
    uint32_t anyRepeat = 0;
    uint32_t decide = 0x40;
    uint32_t cancel = 0x80;
    int device[2] = {-1, -1};
    int kind[2] = {Pad::kPadKindNone, Pad::kPadKindNone};
    bool assignOnStart = false;
    int vibration[2] = {};
    int suspended = 0;
};

class ScriptedSource final : public PadQuerySource {
public:
    Pad::ISystem* GetPadSystem() override { return &pads; }
    int32_t GetActivePad() override { return activePad; }
    bool IsOverlayActive() override { return overlay; }
    ScriptedPads pads;
    int32_t activePad = 0;
    bool overlay = false;
};

}  // namespace Prelk::Game::Testing

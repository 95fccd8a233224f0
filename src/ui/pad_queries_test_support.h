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
    uint32_t trigger[2] = {};
    uint32_t repeat[2] = {};
    uint32_t anyTrigger = 0;
    uint32_t anyRepeat = 0;
    uint32_t decide = 0x40;
    uint32_t cancel = 0x80;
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

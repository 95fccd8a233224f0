// Test support for the result views: the sample packages, set-ups of each battle kind, result
// messages, and the recorded frame read back as sprite passes (each pass begins with its
// view x projection matrix in vertex registers 0-3).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/result/result_unit.h"
#include "platform/afx_command_buffer.h"
#include "render/core/em_render_state.h"

namespace Prelk::Game::Battle::Hud::Result::Testing {

// Drives a result unit the way a battle would and turns what it drew into values a test can
// compare. Setup and Bind give the unit its view, Send delivers a result message and Frames steps
// the view. RenderPasses then records one frame, and Passes splits its commands at each matrix
// upload, counting the draws that follow. The recording arena is shared with the base fixture, so
// it has to be cleared before a frame is measured.
struct Pass {
    uint32_t sortKey = 0;
    float matrix[16] = {};
    int32_t draws = 0;
};

class ResultTest : public Hud::Testing::HudSpriteTest {
protected:
    void TearDown() override {
        // The switch sits in the device singleton, so left on it would carry over into the next
        // test and drop the circle pass there.
        Afx::Device::GetInstance().SetStereoActiveForTesting(false);
        Hud::Testing::HudSpriteTest::TearDown();
    }

    static BattleSetup Setup(int32_t kind, bool twoHumans = false, int32_t variant = 0,
                             int32_t stage = 0) {
        BattleSetup setup;
        setup.Block.PlayerCount = 2;
        setup.Block.Stage = stage;
        setup.Block.Rule.BattleKind = kind;
        setup.Block.Rule.Variant = variant;
        setup.Players[0].ControlKind = 0;
        // This choice alone moves an arcade or bonus battle from the single view to the versus
        // view.
        setup.Players[1].ControlKind = twoHumans ? 0 : kPlayerKindComputer;
        return setup;
    }
    static std::unique_ptr<Unit> Bind(const BattleSetup& setup) {
        std::unique_ptr<Unit> unit(Unit::Create());
        unit->BindResources(setup);
        return unit;
    }
    static void Send(Battle::IUnit& unit, int32_t kind, std::initializer_list<int32_t> words) {
        // The count n travels with the zero-filled words, so absent words differ from zeros: {0,
        // 1} sent as a versus payload decodes with the comment shown, although w[5] is 0.
        int32_t w[kHudWordCount] = {};
        int32_t n = 0;
        for (int32_t x : words)
            if (n < kHudWordCount) w[n++] = x;
        unit.Receive(ResultMessage(kind, w, n));
    }
    static void Frames(Result::View& view, int32_t n) {
        for (int32_t i = 0; i < n; ++i) view.Update();
    }

    // The sprite passes of the frame recorded since the last ClearArena.
    std::vector<Pass> Passes() const {
        namespace Op = Afx::CommandOp;
        std::vector<Pass> passes;
        const uint32_t* words = arena_.GetWords();
        const uint32_t total = arena_.GetWordCount();
        for (const Afx::CommandListEntry* e = arena_.GetListBegin(); e != arena_.GetListEnd();
             ++e) {
            for (uint32_t i = e->wordOffset; i < total;) {
                const uint32_t header = words[i];
                const uint32_t size = Afx::CommandSize(header);
                // A zero size would loop here forever and an oversized one would read past the
                // arena; either ends this list entry only.
                if (header == Afx::kCommandEndWord || size == 0 || i + size > total) break;
                const uint32_t* c = words + i;
                const uint32_t op = Afx::CommandOpcode(header);
                // The high half of c[1] is the first register and the low half the register count,
                // so a pass begins where c[1] is 0x00000004.
                if (op == Op::kVertexShaderConstantF && (c[1] >> 16) == 0 &&
                    (c[1] & 0xFFFFu) == 4) {
                    Pass p;
                    p.sortKey = e->sortKey;
                    // c[2] is the distance in words from the command's header to its floats.
                    std::memcpy(p.matrix, c + c[2], sizeof p.matrix);
                    passes.push_back(p);
                } else if (op == Op::kDrawPrimitiveUP && !passes.empty()) {
                    // A draw recorded before the first matrix is not counted.
                    ++passes.back().draws;
                }
                i += size;
            }
        }
        return passes;
    }
    std::vector<Pass> RenderPasses(Result::View& view) {
        ClearArena();
        view.Render();
        return Passes();
    }
};

}  // namespace Prelk::Game::Battle::Hud::Result::Testing

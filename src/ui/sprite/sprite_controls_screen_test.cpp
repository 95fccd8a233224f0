// Sprite screen layouts by kind and aspect mode, the automatic mode's 14/9 edge, and the saved
// screen and matrix states coming back unchanged.
#include "ui/sprite/sprite_controls_screen.h"

#include <gtest/gtest.h>

#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game::Sprite {
namespace {

// Drives the layout function and the saved states against the fixture's real renderer and reads
// the results back through it. The renderer keeps its screen, region and matrix between calls, so
// each check first puts it into a known state. Screen and Region wrap the out-parameter getters,
// so a test can compare a fresh copy after each step.
class SpriteScreenTest : public Eva::Testing::SpriteTest {
protected:
    static Eva::EmSpriteScreen Screen() {
        Eva::EmSpriteScreen s;
        Renderer()->GetScreen(&s);
        return s;
    }
    static Eva::EmSpriteRegion Region() {
        Eva::EmSpriteRegion r;
        Renderer()->GetVisibleRegion(&r);
        return r;
    }
};

TEST_F(SpriteScreenTest, KindsByAspectMode) {
    struct Expect {
        float width, height, left, top, right, bottom;
    };
    const Expect wide{1280, 720, 0, 0, 1280, 720};
    // Written out again because the layout table is local to its own source file; a change there
    // has to be repeated here.
    const Expect narrow[4] = {{1280, 960, 0, -24, 1280, 744},
                              {960, 720, 170, 0, 1110, 720},
                              {1280, 720, 0, 0, 1280, 720},
                              {1280, 960, 0, -120, 1280, 840}};
    // A start the layouts must overwrite (or keep, where nothing applies).
    const Eva::EmSpriteScreen odd{100, 50, -0.25f, -0.75f};
    // No layout uses these values, so a missing write shows up as a mismatch.
    const Eva::EmSpriteRegion oddRegion{1, 2, 3, 4};
    const Expect unchanged{100, 50, 1, 2, 3, 4};
    struct Mode {
        int32_t mode;
        // 1.5555 lies just under the 1.5555556 limit and comes out narrow, while 14/9 is not below
        // it and comes out wide.
        float ratio;
        bool narrow;
        // False for modes outside 0..3, which must leave the renderer untouched.
        bool applies;
    } modes[] = {
        {0, 4.0f / 3.0f, true, true},  {0, 16.0f / 9.0f, false, true},
        {0, 1.5555f, true, true},      {0, 14.0f / 9.0f, false, true},  // the edge itself is wide
        {1, 16.0f / 9.0f, true, true}, {2, 4.0f / 3.0f, false, true},
        {3, 4.0f / 3.0f, false, true}, {4, 4.0f / 3.0f, false, false},
        {-1, 16.0f / 9.0f, false, false},
    };
    for (const Mode& m : modes) {
        // Kind 4 is one past the table, to show that narrow modes ignore it while wide ones still
        // apply.
        for (int32_t kind = 0; kind <= 4; ++kind) {
            // Reset for each pair, or a call that changes nothing would be compared with the
            // previous layout.
            Renderer()->SetScreen(&odd);
            Renderer()->SetVisibleRegion(&oddRegion);
            SetScreenLayoutFor(kind, m.mode, m.ratio);
            // The tests follow the function's own order: an unknown mode first, then wide, and the
            // kind's range only when narrow.
            const Expect& e = !m.applies                ? unchanged
                              : !m.narrow               ? wide
                              : kind < 4                ? narrow[kind]
                                                        : unchanged;
            const Eva::EmSpriteScreen s = Screen();
            const Eva::EmSpriteRegion r = Region();
            const std::string at = "mode " + std::to_string(m.mode) + " ratio " +
                                   std::to_string(m.ratio) + " kind " + std::to_string(kind);
            EXPECT_EQ(s.width, e.width) << at;
            EXPECT_EQ(s.height, e.height) << at;
            EXPECT_EQ(r.left, e.left) << at;
            EXPECT_EQ(r.top, e.top) << at;
            EXPECT_EQ(r.right, e.right) << at;
            EXPECT_EQ(r.bottom, e.bottom) << at;
            EXPECT_EQ(s.offsetX, -0.25f) << "offsets stay, " << at;
            EXPECT_EQ(s.offsetY, -0.75f) << at;
        }
    }
}

TEST_F(SpriteScreenTest, StatesComeBack) {
    const Eva::EmSpriteScreen start{1280, 720, -0.5f, -0.5f};
    Renderer()->SetScreen(&start);
    ScreenState saved;
    saved.SaveAndSetLayout(1);
    // The saved width is the one from before the layout, so this holds whatever aspect the
    // platform reports.
    EXPECT_EQ(saved.GetScreen().width, 1280.0f);
    Renderer()->SetScreen(nullptr);
    const Eva::EmSpriteScreen other{960, 720, 0, 0};
    // A different width, so the 1280 checked below can only come from Restore.
    Renderer()->SetScreen(&other);
    saved.Restore();
    EXPECT_EQ(Screen().width, 1280.0f);
    EXPECT_EQ(Screen().offsetX, -0.5f);
    EXPECT_EQ(Region().right, 1280.0f);
    // The x scale is 2 / width, so a projection left over from the 960 screen would give 2 / 960
    // here.
    EXPECT_FLOAT_EQ(Renderer()->GetProjection().m[0][0], 2.0f / 1280.0f)
        << "the projection follows the restored screen";

    Eva::EmMatrix before = *Renderer()->GetViewMatrix();
    Eva::EmMatrix moved;
    moved.SetIdentity();
    moved.m[3][0] = 40.0f;
    MatrixState matrix;
    matrix.SaveAndSet(moved);
    EXPECT_EQ(Renderer()->GetViewMatrix()->m[3][0], 40.0f);
    matrix.Restore();
    // A byte comparison, so the matrix must come back exactly and not just within rounding.
    EXPECT_EQ(std::memcmp(Renderer()->GetViewMatrix(), &before, sizeof before), 0);
}

}  // namespace
}  // namespace Prelk::Game::Sprite

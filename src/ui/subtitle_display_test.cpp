// The subtitle line display: slot states and their fades, where the aspect modes put a line,
// and what a frame draws of it.
#include "ui/subtitle_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/afx_system.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game {
namespace {

using Slot = SubtitleDisplay::Slot;

SubtitleLine Line(int32_t index, int32_t shown = -1, int32_t fadeIn = 10, int32_t fadeOut = 5) {
    SubtitleLine line;
    line.index = index;
    line.shownFrames = shown;
    line.fadeInFrames = fadeIn;
    line.fadeOutFrames = fadeOut;
    return line;
}

TEST(SubtitleDisplayTest, AFreshDisplayHasFiveFreeSlotsAndRefusesOthers) {
    SubtitleDisplay display;
    EXPECT_EQ(display.GetSlotCount(), 5);
    EXPECT_EQ(display.GetScale(), 1.0f);
    for (int32_t slot : {-1, 5, 6, 1 << 30}) {
        EXPECT_EQ(display.ShowLine(slot, Line(0)), 0) << slot;
        EXPECT_FALSE(display.IsLineBusy(slot)) << slot;
        display.HideLine(slot);  // nothing to hide, nothing broken
    }
    EXPECT_EQ(display.ShowLine(4, Line(2)), 1);
    EXPECT_TRUE(display.IsLineBusy(4));
    // A slot in use takes no second line.
    EXPECT_EQ(display.ShowLine(4, Line(1)), 0);
    EXPECT_EQ(display.GetSlot(4)->line.index, 2);
}

// A line's life frame by frame: state and alpha after each update.
TEST(SubtitleDisplayTest, ALineFadesInHoldsAndFadesOutOverItsFrames) {
    struct Case {
        const char* name;
        int32_t shown;
        int32_t hideAfter;  // updates before HideLine, -1 never
        std::vector<int32_t> states;  // after each update
    };
    const int32_t in = SubtitleDisplay::kFadingIn, on = SubtitleDisplay::kShown,
                  out = SubtitleDisplay::kFadingOut, free = SubtitleDisplay::kFree;
    const Case cases[] = {
        // 10 frames of fade-in (counter 10 .. 0), then shown until hidden.
        {"until hidden", -1, -1, {in, in, in, in, in, in, in, in, in, in, on, on, on, on, on, on}},
        // Shown for 2 frames, then 5 of fade-out, then free.
        {"shown two frames", 2, -1,
         {in, in, in, in, in, in, in, in, in, in, on, on, on, out, out, out, out, out, out, free}},
        // Hidden while it fades in: 5 frames out from there.
        {"hidden early", -1, 3, {in, in, in, out, out, out, out, out, free}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubtitleDisplay display;
        ASSERT_EQ(display.ShowLine(0, Line(0, c.shown)), 1);
        for (size_t frame = 0; frame < c.states.size(); ++frame) {
            if (static_cast<int32_t>(frame) == c.hideAfter) display.HideLine(0);
            display.Update();
            EXPECT_EQ(display.GetSlot(0)->state, c.states[frame]) << "update " << frame + 1;
        }
    }
}

TEST(SubtitleDisplayTest, AlphaFollowsTheFadeAndIsClampedAndTruncated) {
    struct Case {
        int32_t state, counter, fadeIn, fadeOut;
        uint32_t alpha;
    };
    const Case cases[] = {
        {SubtitleDisplay::kFadingIn, 10, 10, 5, 0},     // the fade-in's first frame
        {SubtitleDisplay::kFadingIn, 3, 10, 5, 178},    // (1 - 0.3) x 255 = 178.5
        {SubtitleDisplay::kFadingIn, 0, 10, 5, 255},
        {SubtitleDisplay::kFadingIn, 20, 10, 5, 0},     // below 0: clamped
        {SubtitleDisplay::kFadingIn, 5, 0, 5, 255},     // no fade-in frames
        {SubtitleDisplay::kFadingOut, 4, 10, 5, 204},   // 0.8 x 255
        {SubtitleDisplay::kFadingOut, 9, 10, 5, 255},   // above 255: capped
        {SubtitleDisplay::kFadingOut, -3, 10, 5, 0},
        {SubtitleDisplay::kShown, 7, 10, 5, 255},
    };
    for (const Case& c : cases) {
        Slot slot;
        slot.state = c.state;
        slot.counter = c.counter;
        slot.line.fadeInFrames = c.fadeIn;
        slot.line.fadeOutFrames = c.fadeOut;
        EXPECT_EQ(SubtitleDisplay::SlotAlpha(slot), c.alpha)
            << "state " << c.state << " counter " << c.counter;
    }
}

TEST(SubtitleDisplayTest, ClearFreesEverySlotAtOnceAndDestroyDropsThem) {
    SubtitleDisplay display;
    for (int32_t slot = 0; slot < 5; ++slot) ASSERT_EQ(display.ShowLine(slot, Line(slot)), 1);
    display.Clear();
    for (int32_t slot = 0; slot < 5; ++slot) EXPECT_FALSE(display.IsLineBusy(slot));
    display.Destroy();
    EXPECT_EQ(display.GetSlotCount(), 0);
    EXPECT_EQ(display.ShowLine(0, Line(0)), 0);
}

// The aspect modes on two screens: the scale factors as the line of a 100 x 40 picture with
// no offset at anchor (0, 0) gives them back in its size.
TEST(SubtitleDisplayTest, EveryAspectModeScalesTheLineByItsRule) {
    struct Case {
        int32_t width, height, viewportWidth, viewportHeight;
        float aspectRatio;
        int32_t mode;
        float sx, sy;
    };
    const float wide = 16.0f / 9.0f;
    const Case cases[] = {
        // 1280 x 720, the display's own 16:9.
        {1280, 720, 1280, 720, wide, 0, 1.0f, 1.0f},
        {1280, 720, 960, 720, 4.0f / 3.0f, 1, 1.0f, 0.75f},
        {1280, 720, 1280, 720, wide, 2, 1.0f, 1.0f},
        {1280, 720, 1152, 720, 1.6f, 3, 1.0f, 0.9f},
        {1280, 720, 1280, 720, wide, 4, 0.0f, 0.0f},
        // 1280 x 1024 (5:4): the automatic mode keeps the screen's own ratio.
        {1280, 1024, 1280, 1024, 1.25f, 0, 1.0f, 1024.0f / 720.0f},
        // 16:9 letterboxed into 1280 x 720 of the 1024 rows: one whole viewport.
        {1280, 1024, 1280, 720, wide, 2, 1.0f, wide / 1.25f},
        {1280, 1024, 1280, 960, 4.0f / 3.0f, 1, 1.0f, (4.0f / 3.0f) / 1.25f},
        {1280, 1024, 1280, 800, 1.6f, 3, 1024.0f / 720.0f, 1024.0f / 720.0f * 1.6f / 1.25f},
        {1280, 1024, 1280, 1024, 1.25f, 4, 0.0f, 0.0f},
        // Whole multiples of the viewport only: twice the rows, twice the columns, and a
        // quotient that is not whole counts as its whole part.
        {1280, 1440, 1280, 720, wide, 2, 1.0f, 4.0f},
        {2560, 720, 1152, 720, 1.6f, 3, 2.0f, 1.6f / (2560.0f / 720.0f)},
        {1280, 1000, 1280, 720, wide, 1, 1.0f, wide / 1.28f},
    };
    SubtitleDisplay display;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << c.mode);
        const SubtitleScreen screen{c.width, c.height, c.viewportWidth, c.viewportHeight,
                                    c.aspectRatio, c.mode};
        SubtitlePlacement place;
        ASSERT_TRUE(display.Place(SubtitleLine{}, 100.0f, 40.0f, screen, &place));
        EXPECT_FLOAT_EQ(place.width, 100.0f * c.sx);
        EXPECT_FLOAT_EQ(place.height, 40.0f * c.sy);
    }
}

TEST(SubtitleDisplayTest, TheHudLineSitsWithItsBottomEdgeAtNinetyOnePercentCentred) {
    SubtitleDisplay display;
    display.SetAnchor(0.5f, 0.91f);
    SubtitleLine line = Line(0);
    line.yOffset = -0.5f * 48.0f;
    for (int32_t height : {720, 1024}) {
        const SubtitleScreen screen{1280, height, 1280, height, 1280.0f / height, 0};
        SubtitlePlacement place;
        ASSERT_TRUE(display.Place(line, 400.0f, 48.0f, screen, &place));
        EXPECT_FLOAT_EQ(place.centreX, 640.0f);
        EXPECT_NEAR(place.centreY + place.height / 2.0f, 0.91f * height, 1e-3f) << height;
    }
}

TEST(SubtitleDisplayTest, AViewportSideOfZeroOrAnEmptyScreenPlacesNothing) {
    SubtitleDisplay display;
    SubtitlePlacement place;
    EXPECT_FALSE(display.Place(SubtitleLine{}, 10, 10, {1280, 720, 1280, 0, 1.7f, 1}, &place));
    EXPECT_FALSE(display.Place(SubtitleLine{}, 10, 10, {1280, 720, 1280, 0, 1.7f, 2}, &place));
    EXPECT_FALSE(display.Place(SubtitleLine{}, 10, 10, {1280, 720, 0, 720, 1.6f, 3}, &place));
    EXPECT_FALSE(display.Place(SubtitleLine{}, 10, 10, {0, 720, 1280, 720, 1.7f, 0}, &place));
    EXPECT_FALSE(display.Place(SubtitleLine{}, 10, 10, {1280, 0, 1280, 720, 1.7f, 0}, &place));
    // The mode that does not divide by the viewport still places.
    EXPECT_TRUE(display.Place(SubtitleLine{}, 10, 10, {1280, 720, 0, 0, 1.7f, 0}, &place));
}

class SubtitleRenderTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Afx::System* system = Afx::System::GetInstance();
        system->SetScreenRect(0, 0, 1280, 720);
        system->SetContentSize(1280, 720);
        system->SetAspectMode(Afx::kAspect16x9);
        View()->SetScreenSize(1280, 720);
    }
    void TearDown() override {
        Afx::System::GetInstance()->SetAspectMode(Afx::kAspectAuto);
        SpriteTest::TearDown();
    }

    struct Drawn {
        float top, bottom, left, right;
        uint32_t colour;
    };
    std::vector<Drawn> Draws(uint32_t key) const {
        std::vector<Drawn> out;
        for (const Eva::Testing::RecordedDraw& d : Eva::Testing::FindRecordedDraws(arena_)) {
            if (d.sortKey != key || d.stride != sizeof(Eva::EmColorTexVertex)) continue;
            Eva::EmColorTexVertex v[4];
            std::memcpy(v, d.vertices, sizeof v);
            Drawn r{v[0].y, v[0].y, v[0].x, v[0].x, v[0].color};
            for (const auto& p : v) {
                r.top = std::min(r.top, p.y);
                r.bottom = std::max(r.bottom, p.y);
                r.left = std::min(r.left, p.x);
                r.right = std::max(r.right, p.x);
            }
            out.push_back(r);
        }
        return out;
    }
};

TEST_F(SubtitleRenderTest, EachSlotInUseDrawsItsPictureOverTheFrameAndAMissingPictureNothing) {
    Eva::EmTextureList* pictures = Textures({{320, 32}, {480, 32}, {640, 48}});
    ASSERT_NE(pictures, nullptr);
    SubtitleDisplay display;
    display.SetTextures(pictures);
    display.SetAnchor(0.5f, 0.91f);
    SubtitleLine shown = Line(2);
    shown.yOffset = -24.0f;
    ASSERT_EQ(display.ShowLine(1, shown), 1);
    ASSERT_EQ(display.ShowLine(3, Line(7)), 1);  // no picture 7: skipped
    for (int i = 0; i < 5; ++i) display.Update();  // counter 10 -> 5: alpha 0.5 x 255
    display.Render();
    const uint32_t key = Eva::EmPackSortKey({3, 33, 12, 1});
    const std::vector<Drawn> draws = Draws(key);
    ASSERT_EQ(draws.size(), 1u);
    // Corners are drawn half a pixel up and left.
    EXPECT_FLOAT_EQ(draws[0].bottom + 0.5f, 0.91f * 720.0f);
    EXPECT_FLOAT_EQ(draws[0].top + 0.5f, 0.91f * 720.0f - 48.0f);
    EXPECT_FLOAT_EQ(draws[0].left + 0.5f, 320.0f);
    EXPECT_FLOAT_EQ(draws[0].right + 0.5f, 960.0f);
    EXPECT_EQ(draws[0].colour, 0x7FFFFFFFu);
    display.DetachTextures();
}

TEST_F(SubtitleRenderTest, WithoutALetterboxViewportNothingIsDrawn) {
    Eva::EmTextureList* pictures = Textures({{320, 32}});
    ASSERT_NE(pictures, nullptr);
    // A centred viewport of no size (the content size is the viewport's in that mode).
    Afx::System::GetInstance()->SetViewportMode(Afx::kViewportCentre);
    Afx::System::GetInstance()->SetContentSize(0, 0);
    SubtitleDisplay display;
    display.SetTextures(pictures);
    ASSERT_EQ(display.ShowLine(0, Line(0)), 1);
    display.Render();
    EXPECT_TRUE(Draws(Eva::EmPackSortKey({3, 33, 12, 1})).empty());
    display.DetachTextures();
    Afx::System::GetInstance()->SetViewportMode(Afx::kViewportFill);
}

TEST_F(SubtitleRenderTest, BindTexturesLoadsABundleAndDestroyReleasesIt) {
    const std::string bundle = Eva::Testing::MakeBundle(
        {Eva::Testing::MakeDds(320, 32), Eva::Testing::MakeDds(480, 32)});
    SubtitleDisplay display;
    EXPECT_EQ(display.BindTextures(bundle.data(), bundle.size()), 0);
    ASSERT_NE(display.GetTextures(), nullptr);
    EXPECT_EQ(display.GetTextures()->GetCount(), 2);
    EXPECT_EQ(display.GetTextures()->GetWidth(1), 480u);
    // A second bundle replaces the first list.
    EXPECT_EQ(display.BindTextures(bundle.data(), 8), -1);
    display.Destroy();
    EXPECT_EQ(display.GetTextures(), nullptr);
}

}  // namespace
}  // namespace Prelk::Game

// The whole game draws the attract loop's demo battle on OpenGL, offscreen (SDL's offscreen video on
// the machine's rasterizer), at the smallest screen the adapter lists: the picture of the
// battle's frame 300 is a picture (not one colour, not black), every colour target that frame
// drew into reads back finite, and it matches a small golden picture kept beside this test
// within a per-pixel tolerance. The battle is then held (the pause's halt) and its one state
// drawn with everything, with the stage alone and with the fighters alone, each until it stands
// still: where the camera projects each fighter's body, the fighter covers the stage (it differs
// from the stage alone) and hides it (it is what the fighter alone draws there), and the stage's
// ground hides its sky; away from the fighters the stage is the same with them and without
// them; and drawn without the fighters' shadows, the ground around where light 0 throws each
// fighter is lighter than with them. A second run, on a device without depth textures, makes the fighters' shadow maps float
// targets; they read back finite and hold depths where the fighters stand. A machine that cannot
// make a GL 3.3 core context fails the tests and says why. Closing the window ends the game
// with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/display_game_test_support.h"
#include "battle/base/system_link.h"
#include "battle/system/battle_system.h"
#include "battle/view/camera_unit.h"
#include "battle/view/render_param.h"
#include "battle/view/world_links.h"
#include "battle/world/stage/stage_unit.h"
#include "platform/afx_device.h"
#include "platform/device_caps_source.h"
#include "platform/graphics_profile.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_png.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kPictureFrame = 300;
// The display mask's draw bits of the fighters (one per side) and of the stage.
constexpr uint32_t kFighterDrawBits = 0x3;
constexpr uint32_t kStageDrawBit = 0x100;
// The frames a held battle takes to show a change of what it draws (the frames in flight between
// the update and the present pass by); a view that has not settled by then fails.
constexpr int kSettleLimit = 12;
// A view has settled when this many frames in a row repeat the one before: the same picture
// three times over, more than the frames in flight.
constexpr int kSettledRepeats = 2;
// The fighter's part the check looks at: the stomach, in the middle of the body's box.
constexpr int32_t kBodyPart = 1;
// Half the edge of the square of pixels compared around a projected point, and the mean
// difference per channel that tells a fighter from the stage behind it.
constexpr int kPatchRadius = 2;
constexpr int kCoverDifference = 24;
// The mean difference per channel up to which the fighter drawn over the stage is the fighter
// drawn alone (the rasterizer's edges and the post effects' blur of the stage around it).
constexpr int kHiddenDifference = 8;
// Half the edge of the square searched around a shadow's point, the ground pixels it must hold,
// and how much darker than without them the fighters' shadows leave that ground, at least.
constexpr int kShadowWindow = 12;
constexpr int kShadowGroundPixels = 20;
constexpr double kShadowDarkening = 10.0;
// The rows from the top and bottom edges where the stage alone shows its sky and its ground,
// and the difference of the largest channel that tells them apart (the sample stage's ground
// and sky are dim colours a little apart; the rasterizer draws them exactly).
constexpr uint32_t kEdgeRow = 10;
constexpr int kGroundToSky = 6;
// The battle frame of the run without depth textures whose targets are read back: the fight is
// on by then.
constexpr uint64_t kShadowFrame = 120;
// The device format of 32-bit float red targets.
constexpr uint32_t kFormatR32F = 114;
// The shadow-map block of the light the fighters' first shadow map is drawn from (its two
// matrices place the casters, one after the other), the value the map is cleared to (white: the
// farthest depth), and half the edge of the square of texels searched around a projected point
// (the fighters move a little over the frames in flight).
constexpr int32_t kShadowBlock = 0;
constexpr float kShadowClear = 1.0f;
constexpr int kShadowPatch = 4;
// Loading decides how many frames pass before the battle: the run is closed from the battle's
// frame, this is only the bound.
constexpr uint64_t kFrameLimit = 20000;
// The golden picture is the frame shrunk by this factor in each direction (a box filter), small
// to keep and forgiving of the rasterizer's edge pixels.
constexpr uint32_t kShrink = 4;
// A pixel matches when no channel differs by more than this; nearly every pixel must match.
constexpr int kChannelTolerance = 24;
constexpr double kMatchingShare = 0.995;

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

Picture Shrunk(const Picture& p, uint32_t factor) {
    Picture out;
    out.width = p.width / factor;
    out.height = p.height / factor;
    out.rgba.assign(size_t(out.width) * out.height * 4, 0xFF);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < factor; ++dy)
                    for (uint32_t dx = 0; dx < factor; ++dx)
                        sum += p.rgba[((size_t(y) * factor + dy) * p.width + x * factor + dx) * 4 + c];
                out.rgba[(size_t(y) * out.width + x) * 4 + c] = uint8_t(sum / (factor * factor));
            }
    return out;
}

// The share of pixels of `a` that match `b` within the tolerance (0 when the sizes differ).
double MatchingShare(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 0.0;
    size_t matching = 0;
    const size_t pixels = size_t(a.width) * a.height;
    for (size_t i = 0; i < pixels; ++i) {
        bool same = true;
        for (size_t c = 0; c < 3; ++c)
            same = same && std::abs(int(a.rgba[i * 4 + c]) - int(b.rgba[i * 4 + c])) <=
                               kChannelTolerance;
        matching += same ? 1 : 0;
    }
    return double(matching) / double(pixels);
}

// Where a world point lands on the frame: row vectors through the view and projection, then the
// aspect-fitted view of the screen. False when the point lies behind the camera.
bool ProjectToPixel(const Eva::EmVector4& point, const Eva::EmMatrix& view,
                    const Eva::EmMatrix& projection, const Afx::System& system, int* x, int* y) {
    const float p[4] = {point.x, point.y, point.z, 1.0f};
    float v[4] = {}, c[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v[j] += p[i] * view.m[i][j];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) c[j] += v[i] * projection.m[i][j];
    if (c[3] <= 0.0f) return false;
    const float nx = c[0] / c[3], ny = c[1] / c[3];
    *x = system.GetViewportX() + int((nx + 1.0f) / 2.0f * float(system.GetViewportWidth()));
    *y = system.GetViewportY() + int((1.0f - ny) / 2.0f * float(system.GetViewportHeight()));
    return true;
}

// The mean difference per channel of the two pictures over the square around (x, y).
double PatchDifference(const Picture& a, const Picture& b, int x, int y) {
    uint64_t sum = 0, count = 0;
    for (int dy = -kPatchRadius; dy <= kPatchRadius; ++dy)
        for (int dx = -kPatchRadius; dx <= kPatchRadius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= int(a.width) || py >= int(a.height)) continue;
            const size_t at = (size_t(py) * a.width + size_t(px)) * 4;
            for (size_t ch = 0; ch < 3; ++ch)
                sum += uint64_t(std::abs(int(a.rgba[at + ch]) - int(b.rgba[at + ch])));
            count += 3;
        }
    return count != 0 ? double(sum) / double(count) : 0.0;
}

// The mean brightness (0.3 R + 0.6 G + 0.1 B) of the pixels of two pictures around (x, y)
// where a third shows the stage alone, the ground no fighter covers: with the shadows, without
// them, and how many pixels.
struct GroundShade {
    int pixels = 0;
    double shaded = 0.0, lit = 0.0;
};
GroundShade ShadeAround(const Picture& with, const Picture& without, const Picture& stage, int x,
                        int y) {
    const auto luma = [](const Picture& p, size_t at) {
        return 0.3 * p.rgba[at] + 0.6 * p.rgba[at + 1] + 0.1 * p.rgba[at + 2];
    };
    GroundShade g;
    for (int dy = -kShadowWindow; dy <= kShadowWindow; ++dy)
        for (int dx = -kShadowWindow; dx <= kShadowWindow; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= int(with.width) || py >= int(with.height)) continue;
            const size_t at = (size_t(py) * with.width + size_t(px)) * 4;
            int apart = 0;
            for (size_t c = 0; c < 3; ++c)
                apart = std::max(apart, std::abs(int(without.rgba[at + c]) - int(stage.rgba[at + c])));
            if (apart > kHiddenDifference) continue;
            g.shaded += luma(with, at);
            g.lit += luma(without, at);
            ++g.pixels;
        }
    if (g.pixels != 0) {
        g.shaded /= g.pixels;
        g.lit /= g.pixels;
    }
    return g;
}

// Where light 0 throws a point onto the ground (y 0): the ground point that the light's view and
// projection (shadow-map block 0's two matrices) place where they place the point. False when
// the point lies behind the light or its ray runs along the ground.
bool ShadowOnTheGround(const Eva::EmVector4& point, Eva::EmVector4* ground) {
    Eva::EmMatrix first, warp, l;
    Battle::RenderParam::GetShadowMapMatrices(kShadowBlock, &first, &warp);
    Eva::EmMatrixMultiply(l, first, warp);
    const float p[4] = {point.x, point.y, point.z, 1.0f};
    float c[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) c[j] += p[i] * l.m[i][j];
    if (c[3] <= 0.0f) return false;
    const double u = c[0] / c[3], v = c[1] / c[3];
    // The ground point (x, 0, z, 1) lands at (u, v) when its clip x - u w and clip y - v w are
    // 0: two equations linear in x and z.
    const double a = l.m[0][0] - u * l.m[0][3], b = l.m[2][0] - u * l.m[2][3];
    const double e = -(l.m[3][0] - u * l.m[3][3]);
    const double cc = l.m[0][1] - v * l.m[0][3], d = l.m[2][1] - v * l.m[2][3];
    const double f = -(l.m[3][1] - v * l.m[3][3]);
    const double det = a * d - b * cc;
    if (std::abs(det) < 1e-9) return false;
    *ground = Eva::EmVector4{float((e * d - b * f) / det), 0.0f, float((a * f - e * cc) / det),
                             1.0f};
    return true;
}

// The default device's answers, except that depth textures cannot be sampled: the shadow maps
// are then float colour targets.
class WithoutDepthTextures final : public Afx::IDeviceCapsSource {
public:
    size_t GetDisplayModeCount() const override { return base_.GetDisplayModeCount(); }
    Afx::DisplayModeEntry GetDisplayModeEntry(size_t index) const override {
        return base_.GetDisplayModeEntry(index);
    }
    bool IsMultisampleModeAvailable(int32_t mode) const override {
        return base_.IsMultisampleModeAvailable(mode);
    }
    bool HasDepthTextures() const override { return false; }

private:
    Afx::DefaultDeviceCapsSource base_;
};

// Every target the frame drew into holds only finite values; the targets are listed on the
// test's output. Returns how many of them hold floats.
uint32_t ExpectFiniteTargets(const std::vector<Gl::FrameTarget>& targets) {
    uint32_t floats = 0;
    for (const Gl::FrameTarget& t : targets) {
        std::printf("colour target: format %u, %u x %u%s, %llu of its texels not black\n", t.format,
                    t.width, t.height, t.floating ? " (float)" : "",
                    static_cast<unsigned long long>(t.litTexels));
        EXPECT_EQ(t.nonFinite, 0u) << "a target of format " << t.format << ", " << t.width
                                   << " x " << t.height;
        floats += t.floating ? 1 : 0;
    }
    return floats;
}

// The demo battle's frames as the tests meet them: the root scene is the demo battle and the
// battle has its stage.
Battle::System* DemoBattleOnStage() {
    if (Testing::CurrentRootScene() != "DemoBattle") return nullptr;
    Battle::System* system = Battle::System::GetInstance();
    if (system == nullptr ||
        dynamic_cast<Battle::Stage::Unit*>(system->GetUnit(Battle::kUnitStage)) == nullptr)
        return nullptr;
    return system;
}

class DisplayBattleGameTest : public Testing::DisplayGameTest {
protected:
    void TearDown() override {
        Afx::SetDeviceCapsSource(nullptr);
        Testing::DisplayGameTest::TearDown();
    }
};

// What the held battle is drawn with, in the order drawn: everything, the stage alone, the
// fighters alone, everything again (which must give the first picture back: the battle stood
// still meanwhile), and everything without the fighters' shadows (their shadow maps left
// empty).
enum HeldView {
    kEverything,
    kStageAlone,
    kFightersAlone,
    kEverythingAgain,
    kWithoutShadows,
    kHeldViews
};
constexpr uint32_t kHiddenBits[kHeldViews] = {0, kFighterDrawBits, kStageDrawBit, 0, 0};

TEST_F(DisplayBattleGameTest, TheDemoBattleIsAPictureThatMatchesItsGoldenOne) {
    Picture frame;
    uint64_t battleFrames = 0;
    uint64_t glErrors = 0;
    std::vector<Gl::FrameTarget> targets;
    std::array<Picture, kHeldViews> held;
    int view = 0;
    int settling = 0;  // frames drawn in the current view
    int repeats = 0;   // of them, the last ones that repeat the frame before
    Picture last;      // the frame drawn before, in the current view
    bool unsettled = false;
    // Where each fighter's body lands in the held pictures (-1 when it is off the frame).
    int bodyX[2] = {-1, -1}, bodyY[2] = {-1, -1};
    GraphicsProfile& profile = GraphicsProfile::GetInstance();
    const int32_t shadowQuality = profile.GetSelfShadowQuality();
    const auto showView = [&](Battle::System* system, int v) {
        system->SetDisplayMask(kFighterDrawBits | kStageDrawBit);
        system->ClearDisplayMask(kHiddenBits[v]);
        // The fighters draw nothing into their shadow maps at quality 0.
        if (v == kWithoutShadows) profile.SetSelfShadowQuality(0);
    };
    // Where each fighter's stomach throws its shadow on the ground (-1 when off the frame).
    int shadowX[2] = {-1, -1}, shadowY[2] = {-1, -1};
    const auto onFrame = [&](Afx::System& app, uint64_t presented) {
        Battle::System* system = DemoBattleOnStage();
        if (system == nullptr || view == kHeldViews) return;
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        ASSERT_NE(device, nullptr);
        if (battleFrames < kPictureFrame) {
            if (++battleFrames < kPictureFrame) return;
            ASSERT_TRUE(Gl::ReadBackBuffer(*device, &frame.width, &frame.height, &frame.rgba));
            glErrors = Gl::GetDeviceReport(*device).glErrors;
            targets = Gl::CheckFrameTargets(*device);
            // The pause's halt: the world stands still and its one state is drawn on.
            system->SetStopFlags(Battle::kStopPaused);
            showView(system, view);
            return;
        }
        Picture now;
        ASSERT_TRUE(Gl::ReadBackBuffer(*device, &now.width, &now.height, &now.rgba));
        repeats = settling > 0 && now.rgba == last.rgba ? repeats + 1 : 0;
        last = std::move(now);
        if (repeats < kSettledRepeats) {
            if (++settling <= kSettleLimit) return;
            unsettled = true;
        }
        held[view] = last;
        if (view == kEverything) {
            const auto* camera =
                dynamic_cast<const Battle::Camera::IUnit*>(system->GetUnit(Battle::kUnitCamera));
            ASSERT_NE(camera, nullptr);
            for (int32_t side = 0; side < 2; ++side) {
                const Battle::IWorldFighter* fighter = Battle::GetWorldFighter(side);
                ASSERT_NE(fighter, nullptr);
                int x = 0, y = 0;
                if (ProjectToPixel(fighter->GetPartPosition(kBodyPart), *camera->GetViewMatrix(),
                                   *camera->GetProjectionMatrix(), app, &x, &y) &&
                    x >= 0 && y >= 0 && x < int(last.width) && y < int(last.height)) {
                    bodyX[side] = x;
                    bodyY[side] = y;
                }
                Eva::EmVector4 ground;
                if (ShadowOnTheGround(fighter->GetPartPosition(kBodyPart), &ground) &&
                    ProjectToPixel(ground, *camera->GetViewMatrix(),
                                   *camera->GetProjectionMatrix(), app, &x, &y) &&
                    x >= 0 && y >= 0 && x < int(last.width) && y < int(last.height)) {
                    shadowX[side] = x;
                    shadowY[side] = y;
                }
            }
        }
        settling = 0;
        repeats = 0;
        if (++view == kHeldViews || unsettled) {
            view = kHeldViews;
            Win::WindowTest::SetCloseAfterFrames(presented + 1);
            return;
        }
        showView(system, view);
    };
    // The attract loop, closed through the window once the pictures are taken: the game ends
    // with 0.
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    profile.SetSelfShadowQuality(shadowQuality);
    ASSERT_EQ(battleFrames, kPictureFrame) << "the demo battle did not reach its frame";
    ASSERT_FALSE(unsettled) << "view " << view << " of the held battle changed on every frame";
    ASSERT_EQ(view, kHeldViews) << "the held views were not all drawn";
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    EXPECT_EQ(glErrors, 0u);

    // The post effects and render targets left no NaN or infinity behind in any colour target
    // the frame drew into, the presented frame among them.
    ASSERT_FALSE(targets.empty()) << "no colour target was read back";
    const uint32_t floats = ExpectFiniteTargets(targets);
    std::printf("colour targets read back: %zu, of them float: %u\n", targets.size(), floats);

    // The held battle stood still: drawn with everything again, it is the same picture.
    EXPECT_TRUE(held[kEverythingAgain].rgba == held[kEverything].rgba)
        << "the held battle moved between its views";
    const std::string out = ::testing::TempDir();
    std::string error;
    const char* names[kHeldViews] = {"everything", "stage_alone", "fighters_alone",
                                     "everything_again", "without_shadows"};
    for (int v = 0; v < kHeldViews; ++v)
        EXPECT_TRUE(Gl::WritePng(out + "demo_battle_held_" + names[v] + ".png", held[v].width,
                                 held[v].height, held[v].rgba, &error))
            << error;

    // Where each fighter's body lands, the held picture is not the stage alone there (the
    // fighter is drawn, and over the stage), and it is what the fighter alone draws there: the
    // nearer fighter hides the stage behind it, whichever is drawn first.
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        ASSERT_GE(bodyX[side], 0) << "the fighter's body is off the picture";
        const int x = bodyX[side], y = bodyY[side];
        const double covered = PatchDifference(held[kEverything], held[kStageAlone], x, y);
        const double hidden = PatchDifference(held[kEverything], held[kFightersAlone], x, y);
        std::printf("side %d at %d, %d: differs from the stage alone by %.1f, from the fighters "
                    "alone by %.1f\n",
                    side, x, y, covered, hidden);
        EXPECT_GT(covered, kCoverDifference) << "at " << x << ", " << y;
        EXPECT_LE(hidden, kHiddenDifference) << "at " << x << ", " << y;
        // The check above means something only where the stage alone draws something other
        // than the fighter alone.
        EXPECT_GT(PatchDifference(held[kStageAlone], held[kFightersAlone], x, y),
                  kCoverDifference)
            << "at " << x << ", " << y;
    }

    // Around where light 0 throws each fighter's stomach onto the ground, the ground the fighter
    // leaves uncovered (there the picture without the shadows is the stage alone) is darker with
    // the fighters' shadows than without them.
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        ASSERT_GE(shadowX[side], 0) << "the fighter's shadow is off the picture";
        const GroundShade shade = ShadeAround(held[kEverything], held[kWithoutShadows],
                                              held[kStageAlone], shadowX[side], shadowY[side]);
        std::printf("side %d's shadow around %d, %d: %d ground pixels, %.1f with the shadows, "
                    "%.1f without\n",
                    side, shadowX[side], shadowY[side], shade.pixels, shade.shaded, shade.lit);
        ASSERT_GE(shade.pixels, kShadowGroundPixels) << "the fighter covers the ground there";
        EXPECT_LT(shade.shaded + kShadowDarkening, shade.lit);
    }

    // The stage's own near surfaces hide what lies behind them too: drawn alone, its ground at
    // the bottom of the picture is not the sky at its top, which is drawn after the ground and
    // behind it.
    const Picture& stage = held[kStageAlone];
    const size_t ground = ((size_t(stage.height) - kEdgeRow) * stage.width + stage.width / 2) * 4;
    const size_t sky = (size_t(kEdgeRow) * stage.width + stage.width / 2) * 4;
    int groundToSky = 0;
    for (size_t c = 0; c < 3; ++c)
        groundToSky = std::max(groundToSky, std::abs(int(stage.rgba[ground + c]) -
                                                     int(stage.rgba[sky + c])));
    EXPECT_GT(groundToSky, kGroundToSky) << "the sky covers the stage's ground";

    // Away from the fighters the stage looks the same whether they are drawn or not: its draws
    // take nothing from the fighters' (an untextured prop would otherwise read the texture the
    // draws before it left bound).
    for (const uint32_t row : {kEdgeRow, stage.height - kEdgeRow}) {
        const double apart =
            PatchDifference(held[kEverything], stage, int(stage.width / 2), int(row));
        std::printf("row %u of the stage with and without the fighters: %.1f apart\n", row, apart);
        EXPECT_LE(apart, kHiddenDifference) << "row " << row;
    }

    // A picture: many colours, and light enough to see.
    uint64_t sum = 0;
    uint8_t low = 255, high = 0;
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        const uint8_t luma = uint8_t((frame.rgba[i] * 3 + frame.rgba[i + 1] * 6 + frame.rgba[i + 2]) / 10);
        sum += luma;
        low = std::min(low, luma);
        high = std::max(high, luma);
    }
    const double mean = double(sum) / double(frame.rgba.size() / 4);
    EXPECT_GT(high - low, 64) << "the frame is nearly one colour";
    EXPECT_GT(mean, 4.0) << "the frame is black";

    const Picture small = Shrunk(frame, kShrink);
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    const std::string golden =
        std::string(source != nullptr ? source : ".") + "/src/app/testdata/demo_battle_300.png";
    const std::string written = out + "demo_battle_300.png";
    ASSERT_TRUE(Gl::WritePng(written, small.width, small.height, small.rgba, &error)) << error;
    Picture expected;
    ASSERT_TRUE(Gl::ReadPng(golden, &expected.width, &expected.height, &expected.rgba))
        << "no golden picture at " << golden << "; this run's is " << written;
    EXPECT_GE(MatchingShare(small, expected), kMatchingShare)
        << "the frame differs from " << golden << "; this run's is " << written;
}

// Without depth textures the fighters' shadow maps are float colour targets the shadow pass
// writes depths into: they are drawn, read back, and hold no NaN or infinity; and where the
// first light's two shadow-map matrices place each fighter's body the map holds a depth nearer
// than the value it is cleared to (the map is drawn from the light, and the fighters land on it).
TEST_F(DisplayBattleGameTest, FloatShadowMapsOfADeviceWithoutDepthTexturesHoldNoNaN) {
    static const WithoutDepthTextures caps;
    Afx::SetDeviceCapsSource(&caps);
    uint64_t battleFrames = 0;
    std::vector<Gl::FrameTarget> targets;
    Eva::EmMatrix light;
    Eva::EmVector4 body[2] = {};
    const auto onFrame = [&](Afx::System&, uint64_t presented) {
        if (DemoBattleOnStage() == nullptr || battleFrames == kShadowFrame) return;
        if (++battleFrames < kShadowFrame) return;
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        ASSERT_NE(device, nullptr);
        targets = Gl::CheckFrameTargets(*device);
        Eva::EmMatrix first, warp;
        Battle::RenderParam::GetShadowMapMatrices(kShadowBlock, &first, &warp);
        Eva::EmMatrixMultiply(light, first, warp);
        for (int32_t side = 0; side < 2; ++side) {
            const Battle::IWorldFighter* fighter = Battle::GetWorldFighter(side);
            ASSERT_NE(fighter, nullptr);
            body[side] = fighter->GetPartPosition(kBodyPart);
        }
        Win::WindowTest::SetCloseAfterFrames(presented + 1);
    };
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    ASSERT_EQ(battleFrames, kShadowFrame) << "the demo battle did not reach its frame";
    ExpectFiniteTargets(targets);
    const Gl::FrameTarget* map = nullptr;
    for (const Gl::FrameTarget& t : targets) {
        if (t.format != kFormatR32F) continue;
        EXPECT_TRUE(t.floating);
        EXPECT_GT(t.litTexels, 0u) << "a shadow map is black";
        if (map == nullptr) map = &t;
    }
    ASSERT_NE(map, nullptr) << "no float shadow map was drawn";
    ASSERT_EQ(map->firstChannel.size(), size_t(map->width) * map->height);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        const float p[4] = {body[side].x, body[side].y, body[side].z, 1.0f};
        float c[4] = {};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) c[j] += p[i] * light.m[i][j];
        ASSERT_GT(c[3], 0.0f) << "the body lies behind the shadow light";
        const int x = int((c[0] / c[3] + 1.0f) / 2.0f * float(map->width));
        const int y = int((1.0f - c[1] / c[3]) / 2.0f * float(map->height));
        float nearest = kShadowClear;
        for (int dy = -kShadowPatch; dy <= kShadowPatch; ++dy)
            for (int dx = -kShadowPatch; dx <= kShadowPatch; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= int(map->width) || py >= int(map->height)) continue;
                nearest = std::min(nearest, map->firstChannel[size_t(py) * map->width + px]);
            }
        std::printf("side %d lands on the shadow map at %d, %d of %u x %u: nearest depth %.4f\n",
                    side, x, y, map->width, map->height, nearest);
        EXPECT_LT(nearest, kShadowClear) << "the map holds its clear value where the body is";
    }
}

}  // namespace
}  // namespace Prelk

// The whole game draws the attract loop's demo battle on OpenGL, offscreen (SDL's offscreen video on
// the machine's rasterizer), at the smallest screen the adapter lists: the picture of the
// battle's frame 300 is a picture (not one colour, not black), its float render targets hold no
// NaN, each fighter covers the stage where the camera projects its body (the same place a few
// frames later with the fighters' drawing switched off shows the stage instead), and it matches
// a small golden picture kept beside this test within a per-pixel tolerance. A machine that
// cannot make a GL 3.3 core context fails the test and says why. Closing the window ends the
// game with 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/view/camera_unit.h"
#include "battle/view/world_links.h"
#include "battle/world/stage/stage_unit.h"
#include "platform/afx_device.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_png.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kPictureFrame = 300;
// The frame drawn without the fighters: their drawing is switched off after the picture, and
// the frames in flight between the update and the present have passed by then.
constexpr uint64_t kBareFrame = kPictureFrame + 3;
// The fighters' draw bits of the battle's display mask (one per side).
constexpr uint32_t kFighterDrawBits = 0x3;
// The fighter's part the check looks at: the stomach, in the middle of the body's box.
constexpr int32_t kBodyPart = 1;
// Half the edge of the square of pixels compared around a projected point, and the mean
// difference per channel that tells a fighter from the stage behind it.
constexpr int kPatchRadius = 2;
constexpr int kCoverDifference = 24;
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

class DisplayBattleGameTest : public Testing::WholeGameTest {
protected:
    void SetUp() override {
        Testing::WholeGameTest::SetUp();
        if (IsSkipped()) return;
        Gl::DisplayOptions options;
        options.offscreen = true;
        std::string why;
        ASSERT_TRUE(Gl::InstallDisplay(options, &why)) << "no GL 3.3 core context here: " << why;
        installed_ = true;
    }
    void TearDown() override {
        if (installed_) Gl::UninstallDisplay();
        Testing::WholeGameTest::TearDown();
    }
    bool installed_ = false;
};

TEST_F(DisplayBattleGameTest, TheDemoBattleIsAPictureThatMatchesItsGoldenOne) {
    home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini", "[DISPLAY]\r\nResolution=640x480\r\n");
    Picture frame;
    Picture bare;
    uint64_t battleFrames = 0;
    uint64_t glErrors = 0;
    Gl::FloatTargetReport floats;
    // Where each fighter's body lands in the picture (-1 when it is off the frame).
    int bodyX[2] = {-1, -1}, bodyY[2] = {-1, -1};
    const auto onFrame = [&](Afx::System& app, uint64_t presented) {
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        if (system == nullptr ||
            dynamic_cast<Battle::Stage::Unit*>(system->GetUnit(Battle::kUnitStage)) == nullptr)
            return;
        if (battleFrames == kBareFrame) return;
        ++battleFrames;
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        ASSERT_NE(device, nullptr);
        if (battleFrames == kPictureFrame) {
            ASSERT_TRUE(Gl::ReadBackBuffer(*device, &frame.width, &frame.height, &frame.rgba));
            glErrors = Gl::GetDeviceReport(*device).glErrors;
            floats = Gl::CheckFloatTargets(*device);
            const auto* camera =
                dynamic_cast<const Battle::Camera::IUnit*>(system->GetUnit(Battle::kUnitCamera));
            ASSERT_NE(camera, nullptr);
            for (int32_t side = 0; side < 2; ++side) {
                const Battle::IWorldFighter* fighter = Battle::GetWorldFighter(side);
                ASSERT_NE(fighter, nullptr);
                int x = 0, y = 0;
                if (ProjectToPixel(fighter->GetPartPosition(kBodyPart), *camera->GetViewMatrix(),
                                   *camera->GetProjectionMatrix(), app, &x, &y) &&
                    x >= 0 && y >= 0 && x < int(frame.width) && y < int(frame.height)) {
                    bodyX[side] = x;
                    bodyY[side] = y;
                }
            }
            system->ClearDisplayMask(kFighterDrawBits);
        }
        if (battleFrames == kBareFrame) {
            ASSERT_TRUE(Gl::ReadBackBuffer(*device, &bare.width, &bare.height, &bare.rgba));
            Win::WindowTest::SetCloseAfterFrames(presented + 1);
        }
    };
    // The attract loop, closed through the window once the picture is taken: the game ends with 0.
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    ASSERT_EQ(battleFrames, kBareFrame) << "the demo battle did not reach its frames";
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    ASSERT_EQ(bare.width, frame.width);
    EXPECT_EQ(glErrors, 0u);
    // No post effect or target left a NaN or infinity behind.
    EXPECT_EQ(floats.nonFinite, 0u) << "in " << floats.targets << " float targets";
    std::printf("float render targets checked: %u (%llu values)\n", floats.targets,
                static_cast<unsigned long long>(floats.values));

    // Each fighter covers the stage behind it: where its body lands, the picture differs from
    // the frame drawn without fighters. Drawn behind the stage (a depth fault) or not at all, it
    // would leave the stage's pixels there.
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        ASSERT_GE(bodyX[side], 0) << "the fighter's body is off the picture";
        EXPECT_GT(PatchDifference(frame, bare, bodyX[side], bodyY[side]), kCoverDifference)
            << "at " << bodyX[side] << ", " << bodyY[side];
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
    const std::string written = ::testing::TempDir() + "demo_battle_300.png";
    std::string error;
    ASSERT_TRUE(Gl::WritePng(written, small.width, small.height, small.rgba, &error)) << error;
    Picture expected;
    ASSERT_TRUE(Gl::ReadPng(golden, &expected.width, &expected.height, &expected.rgba))
        << "no golden picture at " << golden << "; this run's is " << written;
    EXPECT_GE(MatchingShare(small, expected), kMatchingShare)
        << "the frame differs from " << golden << "; this run's is " << written;
}

}  // namespace
}  // namespace Prelk

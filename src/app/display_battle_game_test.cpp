// The whole game draws the attract loop's demo battle on OpenGL, offscreen (SDL's offscreen video on
// the machine's rasterizer), at the smallest screen the adapter lists: the picture of the
// battle's frame 300 is a picture (not one colour, not black), and it matches a small golden
// picture kept beside this test within a per-pixel tolerance. A machine that cannot make a GL
// 3.3 core context fails the test and says why. Closing the window ends the game with 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/whole_game_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/world/stage/stage_unit.h"
#include "platform/afx_device.h"
#include "shim/gl/gl_device.h"
#include "shim/gl/gl_display.h"
#include "shim/gl/gl_png.h"

namespace Prelk {
namespace {

namespace Battle = Game::Battle;

constexpr uint64_t kPictureFrame = 300;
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
    uint64_t battleFrames = 0;
    uint64_t glErrors = 0;
    const auto onFrame = [&](Afx::System&, uint64_t presented) {
        if (Testing::CurrentRootScene() != "DemoBattle") return;
        Battle::System* system = Battle::System::GetInstance();
        if (system == nullptr ||
            dynamic_cast<Battle::Stage::Unit*>(system->GetUnit(Battle::kUnitStage)) == nullptr)
            return;
        if (battleFrames == kPictureFrame || ++battleFrames != kPictureFrame) return;
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(Gl::ReadBackBuffer(*device, &frame.width, &frame.height, &frame.rgba));
        glErrors = Gl::GetDeviceReport(*device).glErrors;
        Win::WindowTest::SetCloseAfterFrames(presented + 1);
    };
    // The attract loop, closed through the window once the picture is taken: the game ends with 0.
    EXPECT_EQ(RunGame({}, kFrameLimit, onFrame), 0);
    ASSERT_EQ(battleFrames, kPictureFrame) << "the demo battle did not reach its frame";
    ASSERT_EQ(frame.width, 640u);
    ASSERT_EQ(frame.height, 480u);
    EXPECT_EQ(glErrors, 0u);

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

// The movie graph player on real movie files: game frames step the movie, the finished test,
// looping, pausing, stopping and seeking, and a file that cannot be played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "testsupport/temp_dir.h"
#include "video/movie_control_win32.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {
namespace {

constexpr int32_t kW = 32;
constexpr int32_t kH = 16;
// Half the 60 game frames a second the tests count with, so each picture stays for two calls of
// Update.
constexpr int32_t kRate = 30;

// A movie whose picture n is one flat grey, Y = 16 + 2n.
std::string WriteCountingMovie(const Testing::TempDir& folder, int32_t seconds) {
    const std::string path = (folder.Path() / "count.wmv").string();
    Media::MovieWriter writer;
    Media::MovieWriterSettings settings;
    settings.width = kW;
    settings.height = kH;
    settings.framesPerSecond = kRate;
    settings.sampleRate = 0;
    std::string error;
    EXPECT_TRUE(writer.Open(path, settings, &error)) << error;
    std::vector<uint8_t> y(kW * kH), chroma(kW * kH / 4, 128);
    for (int32_t n = 0; n < seconds * kRate; ++n) {
        // Three seconds make 90 pictures, so the last level is 16 + 2 * 89 = 194 and still fits a
        // byte; a movie of 120 pictures or more would wrap.
        std::fill(y.begin(), y.end(), static_cast<uint8_t>(16 + 2 * n));
        EXPECT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error)) << error;
    }
    EXPECT_TRUE(writer.Finish(&error)) << error;
    return path;
}

class MoviePlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Media::ResetMediaTest();
        d3d_ = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
        D3D9::PresentParameters p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 64;
        p.windowed = true;
        ASSERT_EQ(d3d_->CreateDevice(0, D3D9::kDevTypeHal, 0, 0, &p, &device_), D3D9::kOk);
        MovieTextureRenderer::SetTextureDevice(device_, {});
        path_ = WriteCountingMovie(folder_, 3);
    }
    void TearDown() override {
        // The player lets go of its movie before the live objects are counted and before the
        // device is released.
        player_.Terminate();
        EXPECT_EQ(Media::GetLiveObjectCount(), 0);
        MovieTextureRenderer::SetTextureDevice(nullptr, {});
        device_->Release();
        d3d_->Release();
        Media::ResetMediaTest();
    }
    int32_t Open(int32_t loop) {
        MovieOpenDescription d;
        d.path = path_.c_str();
        d.loop = loop;
        const int32_t result = player_.Open(d);
        // Play is called even after a failed Open, so a test has to check the returned result
        // itself.
        player_.Play(0, 0);
        return result;
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) player_.Update();
    }
    // The picture number the newest frame's luma texture shows (-1 before the first).
    int32_t Shown() {
        const MovieFrame* frame = player_.GetFrame(-1);
        if (frame == nullptr || frame->planes[0] == nullptr) return -1;
        D3D9::LockedRect locked;
        if (frame->planes[0]->LockRect(0, 0, &locked) != D3D9::kOk) return -1;
        // The middle pixel is read, away from the picture's edges; rows are stepped by the locked
        // pitch, which can be wider than the picture.
        const int32_t level = static_cast<const uint8_t*>(locked.bits)[(kH / 2) * locked.pitch + kW / 2];
        frame->planes[0]->UnlockRect(0, 0);
        // Undoes Y = 16 + 2n and allows for a level decoded one too low: 46 and 45 both give
        // picture 15.
        return (level - 16 + 1) / 2;
    }

    Testing::TempDir folder_;
    std::string path_;
    D3D9::Direct3D* d3d_ = nullptr;
    D3D9::Device* device_ = nullptr;
    MovieGraphDirectShow player_;
};

TEST_F(MoviePlaybackTest, AThreeSecondMovieEndsAfterItsFramesOfGameTime) {
    ASSERT_EQ(Open(0), kMovieOpenOk);
    const double duration = player_.GetStatus()->duration;
    ASSERT_GE(duration, 3.0);
    ASSERT_LT(duration, 3.05);
    EXPECT_EQ(player_.GetStatus()->width, kW);
    // Finished once the position is within 0.1 s of the end, counted in game frames.
    int32_t frames = 0;
    // The limit of 400 frames ends the test with a failure instead of a hang if the movie never
    // finishes.
    while (!player_.IsFinished() && frames < 400) {
        player_.Update();
        ++frames;
    }
    // With a duration of 3.0 this is 2.9 * 60 = 174 frames; the tiny subtraction keeps floating
    // point noise from rounding that up to 175.
    const int32_t expected = static_cast<int32_t>(std::ceil((duration - 0.1) * 60.0 - 1e-9));
    EXPECT_EQ(frames, expected);
    EXPECT_NEAR(player_.GetStatus()->currentTime + 0.1, duration, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(Shown(), frames / 2);
    Frames(30);
    // Half a second more runs past the end, where the last picture, number 89, stays up.
    EXPECT_EQ(Shown(), 3 * kRate - 1);
    EXPECT_TRUE(player_.IsFinished());
}

TEST_F(MoviePlaybackTest, ALoopingMovieStartsAgainAtItsEnd) {
    ASSERT_EQ(Open(1), kMovieOpenOk);
    // 170 frames are 2.83 s, just short of the 0.1 s window in which a movie that does not loop
    // counts as finished.
    Frames(170);
    EXPECT_EQ(Shown(), 85);
    EXPECT_FALSE(player_.IsFinished());
    int32_t highest = 0;
    bool restarted = false;
    // 40 more frames reach 3.5 s of game time, enough to cross the end and be about half a second
    // into the second round.
    for (int32_t i = 0; i < 40; ++i) {
        player_.Update();
        highest = std::max(highest, Shown());
        if (Shown() < 10) restarted = true;
    }
    EXPECT_TRUE(restarted);
    // Pictures past 85 must still appear, so a jump back to the start before the end would fail
    // here.
    EXPECT_GE(highest, 86);
    EXPECT_FALSE(player_.IsFinished());
    EXPECT_LT(player_.GetStatus()->currentTime, 1.0);
}

TEST_F(MoviePlaybackTest, PauseStopAndSeekHoldOrMoveThePicture) {
    ASSERT_EQ(Open(0), kMovieOpenOk);
    Frames(60);
    EXPECT_EQ(Shown(), 30);
    player_.SetPaused(1);
    EXPECT_TRUE(player_.IsPaused());
    Frames(60);
    EXPECT_EQ(Shown(), 30);
    // The comparison allows only a few units in the last place of a double, so the expected second
    // is worked out in float and then widened.
    EXPECT_DOUBLE_EQ(player_.GetStatus()->currentTime, static_cast<double>(1e7f * 1e-7f));
    player_.SetPaused(0);
    Frames(20);
    // 60 + 20 played frames give picture 40; the 60 paused ones add nothing.
    EXPECT_EQ(Shown(), 40);
    player_.Seek(0.5);
    Frames(1);
    // 0.5 s is picture 15, and the one frame after the seek moves only half a picture further.
    EXPECT_EQ(Shown(), 15);
    player_.Stop();
    Frames(60);
    EXPECT_EQ(Shown(), 15);
    player_.Play(0, 0);
    Frames(30);
    // Play goes on from where Stop left the movie: 15 + 30 / 2 = 30. A Stop that rewound would
    // give 15 here.
    EXPECT_EQ(Shown(), 30);
}

TEST_F(MoviePlaybackTest, AMovieThatCannotBeDecodedIsNotOpenedAndIsOverAtOnce) {
    const std::string broken = folder_.Write("broken.wmv", std::string(3000, '\x11')).string();
    // Capturing starts before the control exists, so that the message printed while opening is
    // caught.
    testing::internal::CaptureStdout();
    MovieControlWin32* control = MovieControlWin32::Create();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Open(broken.c_str(), 0, 1.0f, 0, 0, 1280, 720), kMovieOpenCannotRender);
    // A movie that failed to open counts as ended, so code waiting for its end does not wait
    // forever. TearDown's object count then checks that the failed open left nothing alive.
    EXPECT_TRUE(control->IsEnd());
    EXPECT_EQ(control->GetFrame(), nullptr);
    control->Destroy();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("media: " + broken + ": not played: not a movie file"), std::string::npos)
        << out;
}

}  // namespace
}  // namespace Prelk::Movie

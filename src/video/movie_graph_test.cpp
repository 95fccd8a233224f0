// The movie graph player over the media stand-in: Open's steps and failure codes, the finished
// test and the looping seek, volumes, seeking, pausing and the pause request, closing, the pin
// search and the video renderer's frames.
#include "video/movie_graph.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/media/media_graph.h"
#include "video/fpu_precision_guard.h"
#include "video/movie_pins.h"

namespace Prelk::Movie {
namespace {

constexpr const char* kMovie = "test.wmv";

class MovieGraphTest : public ::testing::Test {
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
        Media::MediaTest().movies[kMovie] = {16, -8, 100000000};  // 10 s, top-down
        live_ = Media::GetLiveObjectCount();
    }
    void TearDown() override {
        player_.Terminate();
        EXPECT_EQ(Media::GetLiveObjectCount(), live_);  // the graph and its renderer are gone
        MovieTextureRenderer::SetTextureDevice(nullptr, {});
        device_->Release();
        d3d_->Release();
        Media::ResetMediaTest();
    }
    int32_t Open(int32_t loop = 0, const char* second = nullptr) {
        MovieOpenDescription d;
        d.path = kMovie;
        d.secondPath = second;
        d.loop = loop;
        return player_.Open(d);
    }
    Media::GraphBuilder* Graph() { return Media::GetLiveGraph(); }

    D3D9::Direct3D* d3d_ = nullptr;
    D3D9::Device* device_ = nullptr;
    MovieGraphDirectShow player_;
    int32_t live_ = 0;
};

TEST_F(MovieGraphTest, OpenBuildsTheGraphAndDescribesTheVideo) {
    ASSERT_EQ(Open(1, "test_E.wma"), kMovieOpenOk);
    EXPECT_EQ(Graph()->rendered, (std::vector<std::string>{kMovie, "test_E.wma"}));
    const MovieStatus* status = player_.GetStatus();
    EXPECT_EQ(status->width, 16);
    EXPECT_EQ(status->height, 8);
    EXPECT_EQ(status->widthAndHalf, 24);
    EXPECT_EQ(status->right, 1.0f);
    EXPECT_DOUBLE_EQ(status->duration, static_cast<double>(100000000.0f * 1e-7f));
    EXPECT_EQ(player_.GetLoop(), 1);
    EXPECT_EQ(player_.GetRenderer()->GetRefCount(), 1u);  // the graph's only
    // Opening again replaces the first graph.
    ASSERT_EQ(Open(), kMovieOpenOk);
    EXPECT_EQ(Media::GetLiveObjectCount(), live_ + 2);

    // A file that exists but that nothing here can decode.
    const std::string undecodable =
        (std::filesystem::temp_directory_path() / ("prelk-movie-" + std::to_string(::getpid()) + ".wmv")).string();
    std::ofstream(undecodable) << "not a movie";
    struct Case {
        const char* what;
        void (*script)();
        const char* path;
        int32_t result;
    };
    const Case cases[] = {
        {"missing file", [] {}, "missing.wmv", kMovieOpenNotFound},
        {"undecodable file", [] {}, undecodable.c_str(), kMovieOpenCannotRender},
        {"no graph", [] { Media::MediaTest().createGraphFails = true; }, kMovie,
         kMovieOpenNoGraph},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        MovieOpenDescription d;
        d.path = c.path;
        EXPECT_EQ(player_.Open(d), c.result);
        EXPECT_FALSE(player_.IsOpen());
        EXPECT_EQ(Media::GetLiveObjectCount(), live_);
        Media::MediaTest().createGraphFails = false;
    }
    std::filesystem::remove(undecodable);
}

TEST_F(MovieGraphTest, FinishedAtTheLastTenthAndLoopingSeeksOnlyAfterARead) {
    ASSERT_EQ(Open(1), kMovieOpenOk);
    player_.GetStatus()->duration = 10.0;
    Graph()->position = 98999999;
    EXPECT_FALSE(player_.IsFinished());
    player_.Update();
    EXPECT_TRUE(Graph()->seeks.empty());
    Graph()->position = 99000000;
    EXPECT_TRUE(player_.IsFinished());
    player_.Update();
    EXPECT_EQ(Graph()->seeks, (std::vector<int64_t>{0}));
    EXPECT_EQ(player_.GetPosition(), 0);  // read after the seek
    // A failing position read counts as finished but is not sought every frame.
    Media::MediaTest().positionResult = Media::kFail;
    EXPECT_TRUE(player_.IsFinished());
    player_.Update();
    EXPECT_EQ(Graph()->seeks.size(), 1u);
    Media::MediaTest().positionResult = Media::kOk;
    // Seeking asks the graph; the position field follows at the next read.
    player_.Seek(2.5);
    EXPECT_EQ(Graph()->seeks.back(), 25000000);
    player_.Seek(-1.0);
    EXPECT_EQ(Graph()->seeks.back(), -10000000);
    Graph()->position = 25000000;
    player_.Update();
    EXPECT_DOUBLE_EQ(player_.GetStatus()->currentTime, static_cast<double>(25000000.0f * 1e-7f));
}

TEST_F(MovieGraphTest, VolumeLevels) {
    const struct {
        float level;
        int32_t audio;
    } cases[] = {{1.0f, 0},      {2.0f, 0},      {0.5f, -602},     {0.1f, -2000},
                 {0.01f, -4000}, {1e-5f, -10000}, {0.0f, -10000}, {-1.0f, -10000}};
    ASSERT_EQ(Open(), kMovieOpenOk);
    for (const auto& c : cases) {
        EXPECT_EQ(MovieGraphDirectShow::AudioLevel(c.level), c.audio) << c.level;
        player_.SetVolume(c.level);
        EXPECT_EQ(Graph()->volume, c.audio) << c.level;
    }
}

TEST_F(MovieGraphTest, PausingAndThePauseRequest) {
    // Closed: nothing to pause, finished, no frame.
    EXPECT_FALSE(player_.IsPaused());
    EXPECT_TRUE(player_.IsFinished());
    EXPECT_EQ(player_.GetFrame(-1), nullptr);
    ASSERT_EQ(Open(), kMovieOpenOk);
    player_.Play(0, 0);
    EXPECT_EQ(Graph()->state, Media::kStateRunning);
    player_.SetPaused(1);
    EXPECT_TRUE(player_.IsPaused());
    player_.SetPaused(2);  // only 1 pauses
    EXPECT_EQ(Graph()->state, Media::kStateRunning);

    // A later request replaces an earlier one; the request waits for the next Update.
    player_.RequestPause(true);
    player_.RequestPause(false);
    player_.RequestPause(true);
    EXPECT_EQ(Graph()->state, Media::kStateRunning);
    player_.Update();
    EXPECT_EQ(Graph()->state, Media::kStatePaused);
    EXPECT_FALSE(player_.IsPauseRequested());
    // While the graph is still changing state it reads as not paused: a pause request pauses,
    // a resume request is consumed without effect.
    player_.RequestPause(false);
    Media::MediaTest().intermediateStates = 2;
    player_.Update();
    EXPECT_EQ(Graph()->state, Media::kStatePaused);
    player_.SetPaused(0);
    player_.RequestPause(true);
    Media::MediaTest().intermediateStates = 2;
    player_.Update();
    EXPECT_EQ(Graph()->state, Media::kStatePaused);

    player_.Stop();
    EXPECT_EQ(Graph()->state, Media::kStateStopped);
    player_.Close();
    player_.Close();  // harmless
    EXPECT_FALSE(player_.IsOpen());
}

TEST_F(MovieGraphTest, TheRendererCopiesYv12SamplesIntoThreeSlots) {
    ASSERT_EQ(Open(), kMovieOpenOk);
    MovieTextureRenderer* renderer = player_.GetRenderer();
    EXPECT_EQ(player_.GetFrame(-1), nullptr);
    std::vector<uint8_t> sample(16 * 8 * 3 / 2);
    for (size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<uint8_t>(i < 128 ? 1 : i < 160 ? 2 : 3);
    EXPECT_EQ(Media::DeliverSample(std::vector<uint8_t>(sample.begin(), sample.end() - 1)),
              Media::kFalse);  // short: dropped
    EXPECT_EQ(renderer->GetNewestFrame(), -1);
    for (int32_t n = 0; n < 4; ++n) ASSERT_EQ(Media::DeliverSample(sample), Media::kOk);
    EXPECT_EQ(renderer->GetNewestFrame(), 0);  // slots 0, 1, 2, 0
    EXPECT_EQ(renderer->GetNextWriteSlot(), 1);
    const MovieFrame* frame = player_.GetFrame(-1);
    ASSERT_NE(frame, nullptr);
    // Y into the first texture, the sample's V (2) into the third, U (3) into the second.
    EXPECT_EQ(frame->planes[0]->LevelMemory(0, 0)[0], 1);
    EXPECT_EQ(frame->planes[2]->LevelMemory(0, 0)[0], 2);
    EXPECT_EQ(frame->planes[1]->LevelMemory(0, 0)[0], 3);
    EXPECT_EQ(player_.GetFrame(2), &*renderer->GetFrame(2));
    EXPECT_EQ(player_.GetFrame(3), nullptr);
    EXPECT_EQ(player_.GetFrame(-2), nullptr);

    // The texture rectangle is rounded up to powers of two and made square when the device
    // asks; the plane textures keep the picture's size.
    MovieTextureRenderer::SetTextureDevice(device_, {true, true});
    Media::MediaTest().movies[kMovie] = {20, 6, 10000000};
    ASSERT_EQ(Open(), kMovieOpenOk);
    const MovieStatus* status = player_.GetStatus();
    EXPECT_EQ(status->textureWidth, 32);
    EXPECT_EQ(status->textureHeight, 32);
    EXPECT_FLOAT_EQ(status->right, 20.0f / 32.0f);
    // Rows land at the texture's pitch: the second row of luma starts at the pitch.
    std::vector<uint8_t> wide(20 * 6 * 3 / 2, 0);
    for (int32_t x = 0; x < 20; ++x) wide[20 + x] = 7;
    ASSERT_EQ(Media::DeliverSample(wide), Media::kOk);
    const MovieFrame* first = player_.GetFrame(-1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->planes[0]->LevelWidth(0), 20u);
    EXPECT_EQ(first->planes[1]->LevelWidth(0), 10u);
    const uint32_t pitch = first->planes[0]->LevelPitch(0);
    ASSERT_GE(pitch, 20u);
    EXPECT_EQ(first->planes[0]->LevelMemory(0, 0)[pitch], 7);
    EXPECT_EQ(first->planes[0]->LevelMemory(0, 0)[pitch - 1], 0);
}

TEST(MoviePinsTest, FindPinKeepsTheMatchAndReleasesTheRest) {
    auto* filter = new Media::BaseFilter();
    Media::Pin* pins[3] = {new Media::Pin(Media::kPinInput), new Media::Pin(Media::kPinInput),
                           new Media::Pin(Media::kPinOutput)};
    for (Media::Pin* pin : pins) filter->AddPin(pin);
    Media::Pin* found = FindPin(filter, Media::kPinOutput);
    EXPECT_EQ(found, pins[2]);
    EXPECT_EQ(pins[0]->GetRefCount(), 2u);  // ours and the filter's: the search kept none
    EXPECT_EQ(pins[2]->GetRefCount(), 3u);  // plus the caller's
    found->Release();
    EXPECT_EQ(GetInputPin(filter), pins[0]);
    pins[0]->Release();
    auto* inputs = new Media::BaseFilter();
    inputs->AddPin(pins[1]);
    EXPECT_EQ(GetOutputPin(inputs), nullptr);
    EXPECT_EQ(pins[1]->GetRefCount(), 3u);
    EXPECT_EQ(FindPin(nullptr, Media::kPinInput), nullptr);
    inputs->Release();
    filter->Release();
    for (Media::Pin* pin : pins) EXPECT_EQ(pin->GetRefCount(), 1u);
    for (Media::Pin* pin : pins) pin->Release();
}

TEST(MovieTextureRendererTest, ConstructionLeavesSuccessAndNoFrames) {
    Media::Result result = -5;
    auto* renderer = new MovieTextureRenderer(nullptr, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(renderer->GetNewestFrame(), -1);
    EXPECT_EQ(renderer->GetNextWriteSlot(), 0);
    EXPECT_EQ(renderer->GetClassId(), kMovieTextureRendererClassId);
    Media::MediaType type;
    EXPECT_NE(renderer->CheckMediaType(type), Media::kOk);
    renderer->Release();
    FpuPrecisionGuard guard;
    EXPECT_EQ(guard.GetSavedWord(), 0u);
}

}  // namespace
}  // namespace Prelk::Movie

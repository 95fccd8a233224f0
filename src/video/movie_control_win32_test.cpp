// The scenes' movie control: Open's codes through the player (missing, undecodable, playable),
// the separate audio track as the second path, the volume, and the end of a movie.
#include "video/movie_control_win32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shim/audio/audio_kit.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "testsupport/temp_dir.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {
namespace {

// Two tests drive the control on a 64 x 64 windowed device and check its effect in the live media
// graph and the audio mix. The first registers a movie by path in the media test state and sets
// the graph's position by hand; the second writes real files and steps the player frame by frame.
// The texture device is set before a movie is opened and cleared before the device is released.
// The media state is shared, so each test resets it at both ends.
TEST(MovieControlWin32Test, OpensThroughThePlayerWithItsCodes) {
    Media::ResetMediaTest();
    D3D9::Direct3D* d3d = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
    D3D9::Device* device = nullptr;
    D3D9::PresentParameters p;
    p.backBufferWidth = 64;
    p.backBufferHeight = 64;
    p.windowed = true;
    ASSERT_EQ(d3d->CreateDevice(0, D3D9::kDevTypeHal, 0, 0, &p, &device), D3D9::kOk);
    MovieTextureRenderer::SetTextureDevice(device, {});
    Testing::TempDir folder;
    const std::string undecodable = folder.Write("logo.wmv", "not a movie").string();
    const std::string playable = (folder.Path() / "intro.wmv").string();
    // 16 x 8 pixels and 20000000 units, which is 2 s. The key must equal the path string given to
    // Open.
    Media::MediaTest().movies[playable] = {16, 8, 20000000};

    MovieControlWin32* control = MovieControlWin32::Create();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Open((folder.Path() / "none.wmv").c_str(), 0, 1.0f, 0, 0, 1280, 720),
              kMovieOpenNotFound);
    EXPECT_TRUE(control->IsEnd());  // a control without a movie is at its end
    EXPECT_EQ(control->Open(undecodable.c_str(), 0, 1.0f, 0, 0, 1280, 720),
              kMovieOpenCannotRender);
    EXPECT_FALSE(control->IsOpen());

    ASSERT_EQ(control->Open(playable.c_str(), 1, 0.1f, 0, 0, 1280, 720), kMovieOpenOk);
    // No intro_E.wma is written in this test, yet Open succeeds: the player ignores the result of
    // rendering the second file.
    EXPECT_EQ(control->GetSecondPath(), (folder.Path() / "intro_E.wma").string());
    Media::GraphBuilder* graph = Media::GetLiveGraph();
    // log10(0.1) * 2000 = -2000, in hundredths of a decibel.
    EXPECT_EQ(graph->volume, -2000);
    control->Play();
    EXPECT_EQ(graph->state, Media::kStateRunning);
    control->SetPaused(1);
    EXPECT_EQ(graph->state, Media::kStatePaused);
    EXPECT_FALSE(control->IsEnd());
    // 19000000 + 1000000 reaches the 20000000 units of the movie, so the player reports the end.
    graph->position = 19000000;  // within the last tenth of a second
    EXPECT_TRUE(control->IsEnd());
    control->Destroy();
    EXPECT_EQ(Media::GetLiveGraph(), nullptr);

    MovieTextureRenderer::SetTextureDevice(nullptr, {});
    device->Release();
    d3d->Release();
    Media::ResetMediaTest();
}

// Writes a movie file: `seconds` of grey pictures (none for a sound file) and, when `level` is
// above 0, a steady tone of that level.
void WriteMovieFile(const std::filesystem::path& path, bool pictures, double level) {
    // A failed assertion returns only from this helper: the test is marked as failed, but the
    // caller carries on.
    Media::MovieWriter writer;
    Media::MovieWriterSettings settings;
    settings.width = pictures ? 16 : 0;
    settings.height = 8;
    settings.sampleRate = level > 0.0 ? 44100 : 0;
    std::string error;
    ASSERT_TRUE(writer.Open(path.string(), settings, &error)) << error;
    // The chroma planes are half the luma's size both ways. 128 is neutral chroma, so one buffer
    // serves both planes and the picture is grey.
    std::vector<uint8_t> y(16 * 8, 90), chroma(8 * 4, 128);
    for (int n = 0; pictures && n < 60; ++n)
        ASSERT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
    if (level > 0.0) {
        // 2 s of 44100 stereo frames, interleaved; WriteSound takes the count in frames, hence
        // size / 2.
        std::vector<float> tone(2 * 44100 * 2);
        for (size_t i = 0; i < tone.size() / 2; ++i)
            tone[2 * i] = tone[2 * i + 1] = static_cast<float>(level * std::sin(i * 0.05));
        ASSERT_TRUE(writer.WriteSound(tone.data(), tone.size() / 2, &error));
    }
    ASSERT_TRUE(writer.Finish(&error)) << error;
}

// The two sound files differ tenfold in level, so the loudness of the mix shows which one really
// played, beyond what the path says.
TEST(MovieControlWin32Test, TheAudioLanguagePicksTheMoviesEnglishOrJapaneseSoundFile) {
    Media::ResetMediaTest();
    AudioKit::ResetKitTest();
    D3D9::Direct3D* d3d = D3D9::Direct3DCreate9(D3D9::kSdkVersion);
    D3D9::Device* device = nullptr;
    D3D9::PresentParameters p;
    p.backBufferWidth = 64;
    p.backBufferHeight = 64;
    p.windowed = true;
    ASSERT_EQ(d3d->CreateDevice(0, D3D9::kDevTypeHal, 0, 0, &p, &device), D3D9::kOk);
    MovieTextureRenderer::SetTextureDevice(device, {});
    Testing::TempDir folder;
    std::filesystem::create_directories(folder.Path() / "movie" / "credit");
    // A silent movie; its English sound is quiet, its Japanese sound loud.
    WriteMovieFile(folder.Path() / "movie" / "credit" / "ending.wmv", true, 0.0);
    WriteMovieFile(folder.Path() / "movie" / "credit" / "ending_E.wma", false, 0.05);
    WriteMovieFile(folder.Path() / "movie" / "credit" / "ending_J.wma", false, 0.5);
    // The movie is opened by a relative path. Declared after `folder`, this object is destroyed
    // before it.
    Testing::ScopedWorkingFolder inside(folder.Path());
    struct Case {
        int32_t audio;
        const char* second;  // the sound file rendered after the movie
        double level;        // what the mix's root mean square comes to
    };
    // A sine's root mean square is its peak over the square root of 2: 0.05 gives about 0.035 and
    // 0.5 about 0.354. Tracks 0 and 3 have no separate file.
    const Case cases[] = {
        {0, "", 0.0},
        {1, "movie\\credit\\ending_E.wma", 0.05 / std::sqrt(2.0)},
        {2, "movie\\credit\\ending_J.wma", 0.5 / std::sqrt(2.0)},
        {3, "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.audio);
        AudioKit::KitTest().keepMix = true;
        AudioKit::KitTest().mix.clear();
        MovieControlWin32* control = MovieControlWin32::Create();
        ASSERT_EQ(control->Open("movie\\credit\\ending.wmv", c.audio, 1.0f, 0, 0, 1280, 720),
                  kMovieOpenOk);
        EXPECT_EQ(control->GetSecondPath(), c.second);
        Media::GraphBuilder* graph = Media::GetLiveGraph();
        ASSERT_NE(graph, nullptr);
        // The movie itself is silent, so a sound track can only come from the second file.
        EXPECT_EQ(graph->GetSoundTrackCount(), c.second[0] != 0 ? 1 : 0);
        control->Play();
        // Each Update steps the clock by 1/60 s, so 60 rounds make one second: 48000 stereo
        // frames, or 96000 samples.
        for (int frame = 0; frame < 60; ++frame) {
            MovieGraphDirectShow::GetInstance()->Update();
            AudioKit::Execute();
        }
        const std::vector<int16_t>& mix = AudioKit::KitTest().mix;
        ASSERT_EQ(mix.size(), 2u * 48000);
        double sum = 0.0;
        // Leaves the first 4800 stereo frames (0.1 s) out of the average, so the start of playback
        // does not affect the level.
        for (size_t i = 9600; i < mix.size(); ++i) sum += (mix[i] / 32768.0) * (mix[i] / 32768.0);
        const double level = std::sqrt(sum / static_cast<double>(mix.size() - 9600));
        // The fixed 0.001 leaves room when the expected level is 0; the ranges for the two
        // languages stay far apart.
        EXPECT_NEAR(level, c.level, c.level / 10 + 0.001);
        control->Destroy();
    }
    MovieTextureRenderer::SetTextureDevice(nullptr, {});
    device->Release();
    d3d->Release();
    AudioKit::ResetKitTest();
    Media::ResetMediaTest();
}

}  // namespace
}  // namespace Prelk::Movie

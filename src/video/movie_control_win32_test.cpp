// The scenes' movie control: Open's codes through the player (missing, undecodable, playable),
// the separate audio track as the second path, the volume, and the end of a movie.
#include "video/movie_control_win32.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shim/d3d9/d3d9_device.h"
#include "shim/media/media_graph.h"
#include "testsupport/temp_dir.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {
namespace {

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
    EXPECT_EQ(control->GetSecondPath(), (folder.Path() / "intro_E.wma").string());
    Media::GraphBuilder* graph = Media::GetLiveGraph();
    EXPECT_EQ(graph->volume, -2000);
    control->Play();
    EXPECT_EQ(graph->state, Media::kStateRunning);
    control->SetPaused(1);
    EXPECT_EQ(graph->state, Media::kStatePaused);
    EXPECT_FALSE(control->IsEnd());
    graph->position = 19000000;  // within the last tenth of a second
    EXPECT_TRUE(control->IsEnd());
    control->Destroy();
    EXPECT_EQ(Media::GetLiveGraph(), nullptr);

    MovieTextureRenderer::SetTextureDevice(nullptr, {});
    device->Release();
    d3d->Release();
    Media::ResetMediaTest();
}

}  // namespace
}  // namespace Prelk::Movie

// The movie control's drawing, played on the graphics-device stand-in: nothing before the first
// picture, then the newest picture's three planes through the YUV shader set over the control's
// area, with the view's key and sampler states put back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_immediate_draw.h"
#include "render/core/em_render_state_test_support.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/media/media_graph.h"
#include "shim/media/movie_file.h"
#include "testsupport/temp_dir.h"
#include "video/movie_control_win32.h"
#include "video/movie_graph.h"

namespace Prelk::Movie {
namespace {

constexpr uint32_t kTriangleFan = 6;

class MovieControlDrawTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        View()->SetScreenSize(1280, 720);
        Afx::SetShaderLibrary(new Afx::ShaderLibrary());
        StartFrame();
        path_ = WriteGreyMovie(32, 16);
    }
    // One second of flat grey pictures.
    std::string WriteGreyMovie(int32_t width, int32_t height) {
        const std::string path =
            (folder_.Path() / ("grey" + std::to_string(width) + ".wmv")).string();
        Media::MovieWriter writer;
        Media::MovieWriterSettings settings;
        settings.width = width;
        settings.height = height;
        settings.sampleRate = 0;
        std::string error;
        EXPECT_TRUE(writer.Open(path, settings, &error)) << error;
        std::vector<uint8_t> y(width * height, 120), chroma(width * height / 4, 128);
        for (int n = 0; n < 30; ++n)
            EXPECT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
        EXPECT_TRUE(writer.Finish(&error)) << error;
        return path;
    }
    void TearDown() override {
        MovieTextureRenderer::SetTextureDevice(nullptr, {});
        if (control_ != nullptr) control_->Destroy();
        control_ = nullptr;
        Afx::DestroyShaderLibrary();
        PlayedFrameTest::TearDown();
    }
    static std::vector<size_t> DrawsAt(const std::vector<D3D9::CallRecord>& played) {
        std::vector<size_t> at;
        for (size_t i = 0; i < played.size(); ++i)
            if (played[i].call == D3D9::Call::DrawPrimitiveUP) at.push_back(i);
        return at;
    }
    static uint32_t TextureAt(const std::vector<D3D9::CallRecord>& played, size_t before,
                              uint32_t stage) {
        uint32_t serial = 0;
        for (size_t i = 0; i < before; ++i)
            if (played[i].call == D3D9::Call::SetTexture && played[i].args[0] == stage)
                serial = played[i].objects[0].serial;
        return serial;
    }

    Testing::TempDir folder_;
    std::string path_;
    MovieControlWin32* control_ = nullptr;
};

TEST_F(MovieControlDrawTest, DrawsTheNewestPictureOverItsAreaOnlyOnceThereIsOne) {
    control_ = MovieControlWin32::Create();
    ASSERT_EQ(control_->Open(path_.c_str(), 0, 1.0f, 640, 360, 640, 360), kMovieOpenOk);
    control_->Play();
    State()->SetSortKeyParts(1, 2, 3, 4);
    // Before the first picture: nothing.
    control_->Draw(View());
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), Eva::EmPackSortKey({1, 2, 3, 4}));
    EXPECT_TRUE(DrawsAt(PlayFrameRecords()).empty());

    StartFrame();
    MovieGraphDirectShow::GetInstance()->Update();
    const MovieFrame* frame = control_->GetFrame();
    ASSERT_NE(frame, nullptr);
    State()->SetSortKeyParts(1, 2, 3, 4);
    control_->Draw(View());
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), Eva::EmPackSortKey({1, 2, 3, 4}));
    const std::vector<D3D9::CallRecord> played = PlayFrameRecords();
    const std::vector<size_t> draws = DrawsAt(played);
    ASSERT_EQ(draws.size(), 1u);
    const D3D9::CallRecord& quad = played[draws[0]];
    EXPECT_EQ(quad.args[0], kTriangleFan);
    std::vector<Afx::VertexPCT> v(quad.data.size() * 4 / sizeof(Afx::VertexPCT));
    std::memcpy(v.data(), quad.data.data(), v.size() * sizeof(Afx::VertexPCT));
    ASSERT_EQ(v.size(), 4u);
    // The lower right quarter of the 1280 x 720 view, half a pixel up and left.
    EXPECT_EQ(v[0].x, 639.5f);
    EXPECT_EQ(v[0].y, 359.5f);
    EXPECT_EQ(v[2].x, 1279.5f);
    EXPECT_EQ(v[2].y, 719.5f);
    EXPECT_EQ(v[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(v[2].u, 1.0f);
    for (uint32_t plane = 0; plane < 3; ++plane)
        EXPECT_EQ(TextureAt(played, draws[0], plane), frame->planes[plane]->Ref().serial) << plane;
    // Nothing stays bound after it.
    for (uint32_t plane = 0; plane < 3; ++plane)
        EXPECT_EQ(TextureAt(played, played.size(), plane), 0u) << plane;
}

TEST_F(MovieControlDrawTest, TexturesRoundedUpForTheDeviceAreDrawnOnlyWhereThePictureIs) {
    MovieTextureRenderer::SetTextureDevice(nullptr, {true, false});
    const std::string path = WriteGreyMovie(48, 16);
    control_ = MovieControlWin32::Create();
    ASSERT_EQ(control_->Open(path.c_str(), 0, 1.0f, 0, 0, 1280, 720), kMovieOpenOk);
    control_->Play();
    MovieGraphDirectShow::GetInstance()->Update();
    control_->Draw(View());
    const std::vector<D3D9::CallRecord> played = PlayFrameRecords();
    const std::vector<size_t> draws = DrawsAt(played);
    ASSERT_EQ(draws.size(), 1u);
    std::vector<Afx::VertexPCT> v(4);
    ASSERT_GE(played[draws[0]].data.size() * 4, sizeof(Afx::VertexPCT) * 4);
    std::memcpy(v.data(), played[draws[0]].data.data(), sizeof(Afx::VertexPCT) * 4);
    // 48 of the texture's 64 columns; the 16 rows fill it.
    EXPECT_EQ(v[2].u, 0.75f);
    EXPECT_EQ(v[2].v, 1.0f);
}

}  // namespace
}  // namespace Prelk::Movie

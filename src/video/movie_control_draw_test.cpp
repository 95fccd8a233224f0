// The movie control's drawing, played on the graphics-device stand-in: nothing before the first
// picture, then the newest picture's three planes through the YUV shader set over the control's
// area, with the view's key and sampler states put back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx_device.h"
#include "platform/afx_display.h"
#include "platform/afx_immediate_draw.h"
#include "platform/afx_system.h"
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

// Plays generated grey movies through the real control and player and checks the device calls that
// come out. A test opens the control, calls the player's Update to bring in a picture, draws into
// the view, then reads the played frame as a list of call records. The helpers search that list
// for the draws and for the textures bound at a given point, and the vertices are copied out of
// the draw's own data. The placement rule for full screen is also checked alone, as plain
// arithmetic without a movie.
constexpr uint32_t kTriangleFan = 6;

// Holds what the tests share: a 1280 x 720 view, a shader library, one small movie on disk and the
// control under test. A test leaves its control in control_, so that TearDown destroys it even
// when an assertion ended the test early.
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
        // Only the width goes into the name, so movies of equal width within one test share a
        // file. The tests here repeat a width only with the same height.
        const std::string path =
            (folder_.Path() / ("grey" + std::to_string(width) + ".wmv")).string();
        Media::MovieWriter writer;
        Media::MovieWriterSettings settings;
        settings.width = width;
        settings.height = height;
        settings.sampleRate = 0;
        std::string error;
        EXPECT_TRUE(writer.Open(path, settings, &error)) << error;
        // The chroma planes have half the width and half the height of the luma plane: 32 x 16
        // gives 512 luma bytes and 128 for each chroma plane. A chroma value of 128 is neutral,
        // which makes the picture grey.
        std::vector<uint8_t> y(width * height, 120), chroma(width * height / 4, 128);
        for (int n = 0; n < 30; ++n)
            EXPECT_TRUE(writer.WritePicture(y.data(), chroma.data(), chroma.data(), &error));
        EXPECT_TRUE(writer.Finish(&error)) << error;
        return path;
    }
    void TearDown() override {
        // The texture rules are set through a static call and would otherwise carry over into the
        // next test.
        MovieTextureRenderer::SetTextureDevice(nullptr, {});
        if (control_ != nullptr) control_->Destroy();
        control_ = nullptr;
        Afx::DestroyShaderLibrary();
        PlayedFrameTest::TearDown();
    }
    // Returns positions in the record list rather than the records, so that a test can ask what
    // was bound just before a draw.
    static std::vector<size_t> DrawsAt(const std::vector<D3D9::CallRecord>& played) {
        std::vector<size_t> at;
        for (size_t i = 0; i < played.size(); ++i)
            if (played[i].call == D3D9::Call::DrawPrimitiveUP) at.push_back(i);
        return at;
    }
    // Replays the bindings of one stage up to, but not including, the record at before; the last
    // one wins. The result is 0 when the stage was never set, and passing played.size() gives the
    // state at the end of the frame.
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
    // The control's rectangle is given on a 1280 x 720 reference, the same size as this view, so
    // it reaches the screen unscaled.
    ASSERT_EQ(control_->Open(path_.c_str(), 0, 1.0f, 640, 360, 640, 360), kMovieOpenOk);
    control_->Play();
    // Four different parts make a swapped or lost one show up when the key is compared after the
    // draw.
    State()->SetSortKeyParts(1, 2, 3, 4);
    // Before the first picture: nothing.
    control_->Draw(View());
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), Eva::EmPackSortKey({1, 2, 3, 4}));
    EXPECT_TRUE(DrawsAt(PlayFrameRecords()).empty());

    StartFrame();
    // The player hands over a picture only in Update; without this call GetFrame would still
    // return null.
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
    // The record keeps its data in 4-byte words, hence the factor 4 before dividing by the vertex
    // size.
    std::vector<Afx::VertexPCT> v(quad.data.size() * 4 / sizeof(Afx::VertexPCT));
    std::memcpy(v.data(), quad.data.data(), v.size() * sizeof(Afx::VertexPCT));
    ASSERT_EQ(v.size(), 4u);
    // The lower right quarter of the 1280 x 720 view, half a pixel up and left.
    EXPECT_EQ(v[0].x, 639.5f);
    EXPECT_EQ(v[0].y, 359.5f);
    // Vertex 2 is the corner opposite vertex 0 in the fan, so the two together fix the whole
    // rectangle: 640 + 640 - 0.5 = 1279.5.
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

// The device's texture rules give the texture rectangle the player reports, while the plane
// textures are made at the picture's own size and drawn whole.
TEST_F(MovieControlDrawTest, TheTextureRectangleFollowsTheDevicesRulesAndThePlanesThePicture) {
    // The rules hold two switches, powers of two first and square second, as the case names spell
    // out. Right and bottom are the share of the texture that the picture covers.
    struct Case {
        const char* name;
        TextureRules rules;
        int32_t width, height;
        int32_t textureWidth, textureHeight;
        float right, bottom;
    };
    // Rounding 640 x 360 up to powers of two gives 1024 x 512, so the picture covers 640 / 1024 =
    // 0.625 by 360 / 512 = 0.703125. With both rules 48 x 16 becomes 64 x 64, covered 0.75 by
    // 0.25; with square alone the longer side, 48, counts for both.
    const Case cases[] = {
        {"640 x 360, powers of two", {true, false}, 640, 360, 1024, 512, 0.625f, 0.703125f},
        {"640 x 360, any size", {false, false}, 640, 360, 640, 360, 1.0f, 1.0f},
        {"48 x 16, square powers of two", {true, true}, 48, 16, 64, 64, 0.75f, 0.25f},
        {"48 x 16, square", {false, true}, 48, 16, 48, 48, 1.0f, 16.0f / 48.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Open, because the reported texture size is read from the status straight
        // after opening, before any picture.
        MovieTextureRenderer::SetTextureDevice(nullptr, c.rules);
        const std::string path = WriteGreyMovie(c.width, c.height);
        control_ = MovieControlWin32::Create();
        ASSERT_EQ(control_->Open(path.c_str(), 0, 1.0f, 0, 0, 1280, 720), kMovieOpenOk);
        const MovieStatus* status = MovieGraphDirectShow::GetInstance()->GetStatus();
        EXPECT_EQ(status->textureWidth, c.textureWidth);
        EXPECT_EQ(status->textureHeight, c.textureHeight);
        EXPECT_EQ(status->right, c.right);
        EXPECT_EQ(status->bottom, c.bottom);
        control_->Play();
        StartFrame();
        MovieGraphDirectShow::GetInstance()->Update();
        const MovieFrame* frame = control_->GetFrame();
        ASSERT_NE(frame, nullptr);
        // Luma has the full picture size, each chroma plane half of it in both directions,
        // whatever the rules say.
        const uint32_t sizes[3][2] = {{static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height)},
                                      {static_cast<uint32_t>(c.width / 2), static_cast<uint32_t>(c.height / 2)},
                                      {static_cast<uint32_t>(c.width / 2), static_cast<uint32_t>(c.height / 2)}};
        for (uint32_t plane = 0; plane < 3; ++plane) {
            D3D9::SurfaceDesc desc;
            ASSERT_EQ(frame->planes[plane]->GetLevelDesc(0, &desc), D3D9::kOk);
            EXPECT_EQ(desc.width, sizes[plane][0]) << plane;
            EXPECT_EQ(desc.height, sizes[plane][1]) << plane;
        }
        control_->Draw(View());
        const std::vector<D3D9::CallRecord> played = PlayFrameRecords();
        const std::vector<size_t> draws = DrawsAt(played);
        ASSERT_EQ(draws.size(), 1u);
        std::vector<Afx::VertexPCT> v(4);
        // Makes sure that four whole vertices are there before the copy below reads them.
        ASSERT_GE(played[draws[0]].data.size() * 4, sizeof(Afx::VertexPCT) * 4);
        std::memcpy(v.data(), played[draws[0]].data.data(), sizeof(Afx::VertexPCT) * 4);
        // Every texel of the planes is the picture's.
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[0].v, 0.0f);
        EXPECT_EQ(v[2].u, 1.0f);
        EXPECT_EQ(v[2].v, 1.0f);
        control_->Destroy();
        // Cleared so that TearDown does not destroy the same control twice; the next case makes
        // its own.
        control_ = nullptr;
    }
}

TEST_F(MovieControlDrawTest, FullScreenTheAspectSettingPlacesThePicture) {
    struct Case {
        const char* name;
        int32_t width, height, mode, configuredWidth, configuredHeight;
        MovieControlWin32::Rect want;
    };
    // The fixed modes depend on the view alone: 4:3 on 768 lines runs from 0.125 x 768 = 96 to
    // 0.875 x 768 = 672. Automatic compares the configured size with 16:9; 1280 x 720 is exactly
    // 16:9 and gets a band as high as the view, from 0 to 720.
    const Case cases[] = {
        // Automatic on 16:10: a band 1080 high, 60 from the top and the bottom.
        {"1920 x 1200 automatic", 1920, 1200, Afx::kAspectAuto, 1920, 1200, {0, 60, 1920, 1140}},
        {"16:9 the whole view", 1920, 1200, Afx::kAspect16x9, 1920, 1200, {0, 0, 1920, 1200}},
        {"4:3 the middle three quarters", 1024, 768, Afx::kAspect4x3, 1024, 768, {0, 96, 1024, 672}},
        {"16:10 the middle nine tenths", 1280, 800, Afx::kAspect16x10, 1280, 800, {0, 40, 1280, 760}},
        // Automatic on a resolution wider than 16:9: a centred 16:9 column.
        {"2560 x 1080 automatic", 2560, 1080, Afx::kAspectAuto, 2560, 1080,
         {(2560 - 1080 * 1.7778f) / 2, 0, (2560 + 1080 * 1.7778f) / 2, 1080}},
        {"1280 x 720 automatic", 1280, 720, Afx::kAspectAuto, 1280, 720, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MovieControlWin32::Rect r = MovieControlWin32::FullScreenRect(
            c.width, c.height, c.mode, c.configuredWidth, c.configuredHeight);
        // These comparisons allow a few units of rounding, since the expected column is computed
        // in a different order from the one in the control.
        EXPECT_FLOAT_EQ(r.left, c.want.left);
        EXPECT_FLOAT_EQ(r.top, c.want.top);
        EXPECT_FLOAT_EQ(r.right, c.want.right);
        EXPECT_FLOAT_EQ(r.bottom, c.want.bottom);
    }
}

TEST_F(MovieControlDrawTest, AFullScreenDrawOnA1920By1200ViewRecordsTheBandAndNothingBeforeAPicture) {
    Afx::System platform;
    // Draw takes the aspect mode and the configured size from this object, so the test puts its
    // own in place.
    Afx::System::SetInstanceOverride(&platform);
    platform.SetAspectMode(Afx::kAspectAuto);
    platform.GetDisplaySettings()->width = 1920;
    platform.GetDisplaySettings()->height = 1200;
    View()->SetScreenSize(1920, 1200);
    StartFrame(1920, 1200);
    control_ = MovieControlWin32::Create();
    // Drawn as a plain rectangle this area would stretch over all 1200 lines, so the band edges
    // checked at the end can only come from the full-screen path.
    ASSERT_EQ(control_->Open(path_.c_str(), 0, 1.0f, 0, 0, 1280, 720), kMovieOpenOk);
    control_->Play();
    // Before the first picture: nothing recorded, full screen or not.
    control_->Draw(View(), true);
    control_->Draw(View(), false);
    EXPECT_TRUE(DrawsAt(PlayFrameRecords()).empty());
    StartFrame(1920, 1200);
    MovieGraphDirectShow::GetInstance()->Update();
    control_->Draw(View(), true);
    const std::vector<D3D9::CallRecord> played = PlayFrameRecords();
    Afx::System::SetInstanceOverride(nullptr);
    const std::vector<size_t> draws = DrawsAt(played);
    ASSERT_EQ(draws.size(), 1u);
    std::vector<Afx::VertexPCT> v(4);
    std::memcpy(v.data(), played[draws[0]].data.data(), sizeof(Afx::VertexPCT) * 4);
    // Half a pixel up and left of the band's corners.
    EXPECT_EQ(v[0].x, -0.5f);
    EXPECT_EQ(v[0].y, 59.5f);
    // The band is 1920 x 0.5625 = 1080 lines high, which leaves (1200 - 1080) / 2 = 60 above and
    // below: 60 to 1140, less the half pixel.
    EXPECT_EQ(v[2].x, 1919.5f);
    EXPECT_EQ(v[2].y, 1139.5f);
}

}  // namespace
}  // namespace Prelk::Movie

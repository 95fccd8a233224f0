// The logo pictures and the demo's title logo, played on the graphics-device stand-in: what each
// draw sets up, the rectangles and texture coordinates it draws, and the states it leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_shader_globals.h"
#include "render/core/em_shader_table.h"
#include "scenes/offline/boot/game_demo.h"
#include "scenes/offline/boot/game_logos.h"
#include "shim/d3d9/d3d9_call_log.h"

namespace Prelk::GameEvents {
namespace {

constexpr uint32_t kTriangleFan = 6;
constexpr uint32_t kFilterPoint = 1, kFilterLinear = 2, kAddressBorder = 4;

class LogoDrawTest : public Eva::Testing::PlayedFrameTest {
protected:
    void SetUp() override {
        PlayedFrameTest::SetUp();
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
        Eva::EmVertexShaderTable::GetInstance()->Initialize();
        Eva::EmPixelShaderTable::GetInstance()->Initialize();
        Eva::EmShaderTable::GetInstance()->Initialize();
        View()->SetScreenSize(1280, 720);
        StartFrame();
    }
    void TearDown() override {
        if (list_ != nullptr) list_->Destroy();
        graphics_.FreeMergedArena();
        Eva::EmShaderTable::GetInstance()->Release();
        Eva::EmPixelShaderTable::GetInstance()->Release();
        Eva::EmVertexShaderTable::GetInstance()->Release();
        Eva::EmVertexFormatTable::GetInstance()->Release();
        PlayedFrameTest::TearDown();
    }

    // A list of one texture of the given size.
    Eva::EmTextureList* Picture(uint32_t width, uint32_t height) {
        D3D9::Texture* texture = nullptr;
        EXPECT_EQ(Device().GetD3DDevice()->CreateTexture(width, height, 1, 0, D3D9::kFmtA8R8G8B8,
                                                         D3D9::kPoolManaged, &texture),
                  D3D9::kOk);
        list_ = Eva::EmTextureList::Create(nullptr, 0);
        EXPECT_EQ(list_->AddDeviceTexture(texture, 0, width, height, width * height * 4), 0);
        textureSerial_ = texture->Ref().serial;
        return list_;
    }

    std::vector<D3D9::CallRecord> Play() { return PlayFrameRecords(); }

    // The last value set for a sampler state or render state before record `before`.
    static uint32_t LastSampler(const std::vector<D3D9::CallRecord>& played, size_t before,
                                uint32_t state) {
        uint32_t value = 0xFFFFFFFFu;
        for (size_t i = 0; i < before; ++i)
            if (played[i].call == D3D9::Call::SetSamplerState && played[i].args[0] == 0 &&
                played[i].args[1] == state)
                value = played[i].args[2];
        return value;
    }
    static uint32_t LastRender(const std::vector<D3D9::CallRecord>& played, size_t before,
                               uint32_t state) {
        uint32_t value = 0xFFFFFFFFu;
        for (size_t i = 0; i < before; ++i)
            if (played[i].call == D3D9::Call::SetRenderState && played[i].args[0] == state)
                value = played[i].args[1];
        return value;
    }
    static std::vector<size_t> DrawsAt(const std::vector<D3D9::CallRecord>& played) {
        std::vector<size_t> at;
        for (size_t i = 0; i < played.size(); ++i)
            if (played[i].call == D3D9::Call::DrawPrimitiveUP) at.push_back(i);
        return at;
    }
    template <typename Vertex>
    static std::vector<Vertex> Vertices(const D3D9::CallRecord& r) {
        std::vector<Vertex> out(r.data.size() * 4 / sizeof(Vertex));
        std::memcpy(out.data(), r.data.data(), out.size() * sizeof(Vertex));
        return out;
    }
    // The texture bound to sampler 0 when record `before` plays is the picture's.
    bool PictureBound(const std::vector<D3D9::CallRecord>& played, size_t before) const {
        uint32_t serial = 0;
        for (size_t i = 0; i < before; ++i)
            if (played[i].call == D3D9::Call::SetTexture && played[i].args[0] == 0)
                serial = played[i].objects[0].serial;
        return serial != 0 && serial == textureSerial_;
    }

    Eva::EmTextureList* list_ = nullptr;
    uint32_t textureSerial_ = 0;
};

// A white fill, then the picture over the whole view with one axis fitted to the display's
// shape, linearly filtered, bordered, blended and without depth, under the view's own key left
// as it was.
TEST_F(LogoDrawTest, PictureFillsTheViewWhiteThenDrawsTheFittedPicture) {
    struct Case {
        const char* what;
        uint32_t width, height;
        float aspect;
        Eva::EmUvRect uv;
    };
    const Case cases[] = {
        // A 4:3 picture on a 16:9 display: the rectangle reaches past its top and bottom, where
        // the border addressing leaves the white fill.
        {"4:3 on 16:9", 64, 48, 16.0f / 9.0f, {0.0f, -1.0f / 6.0f, 1.0f, 7.0f / 6.0f}},
        // A 16:9 picture on a 4:3 display: left and right cropped.
        {"16:9 on 4:3", 64, 36, 4.0f / 3.0f, {0.125f, 0.0f, 0.875f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        State()->SetSortKeyParts(1, 2, 3, 4);
        DrawLogoPicture(View(), Picture(c.width, c.height), c.aspect);
        EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()),
                  Eva::EmPackSortKey({1, 2, 3, 4}));
        const std::vector<D3D9::CallRecord> played = Play();
        const std::vector<size_t> draws = DrawsAt(played);
        ASSERT_EQ(draws.size(), 2u);
        const auto fill = Vertices<Eva::EmColorVertex>(played[draws[0]]);
        ASSERT_EQ(fill.size(), 4u);
        for (const Eva::EmColorVertex& v : fill) EXPECT_EQ(v.color, 0xFFFFFFFFu);
        EXPECT_EQ(fill[2].x, 1279.5f);
        EXPECT_EQ(fill[2].y, 719.5f);

        const size_t quad = draws[1];
        EXPECT_EQ(played[quad].args[0], kTriangleFan);
        const auto v = Vertices<Eva::EmTexVertex>(played[quad]);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].x, -0.5f);
        EXPECT_EQ(v[2].x, 1279.5f);
        EXPECT_EQ(v[2].y, 719.5f);
        EXPECT_FLOAT_EQ(v[0].u, c.uv.u0);
        EXPECT_FLOAT_EQ(v[0].v, c.uv.v0);
        EXPECT_FLOAT_EQ(v[2].u, c.uv.u1);
        EXPECT_FLOAT_EQ(v[2].v, c.uv.v1);
        EXPECT_TRUE(PictureBound(played, quad));
        EXPECT_EQ(LastSampler(played, quad, D3D9::kSampMinFilter), kFilterLinear);
        EXPECT_EQ(LastSampler(played, quad, D3D9::kSampMagFilter), kFilterLinear);
        EXPECT_EQ(LastSampler(played, quad, D3D9::kSampAddressU), kAddressBorder);
        EXPECT_EQ(LastSampler(played, quad, D3D9::kSampAddressV), kAddressBorder);
        EXPECT_EQ(LastRender(played, quad, D3D9::kRsZEnable), 0u);
        EXPECT_EQ(LastRender(played, quad, D3D9::kRsZWriteEnable), 0u);
        EXPECT_EQ(LastRender(played, quad, D3D9::kRsAlphaBlendEnable), 1u);
    }
}

// The title logo in the upper right at one and a half times its size on a full HD output, then
// point filtering, no blending and the depth test back for the battle's next draws.
TEST_F(LogoDrawTest, DemoLogoSitsUpperRightAndGivesTheBattleItsStatesBack) {
    View()->SetScreenSize(1920, 1080);
    DrawDemoLogo(View(), Picture(128, 32), DemoLogoScreen{1920, 1080, 1920, 1080, 16.0f / 9.0f});
    const std::vector<D3D9::CallRecord> played = Play();
    const std::vector<size_t> draws = DrawsAt(played);
    ASSERT_EQ(draws.size(), 1u);
    const auto v = Vertices<Eva::EmTexVertex>(played[draws[0]]);
    ASSERT_EQ(v.size(), 4u);
    // Right edge at 0.925 x 1920 = 1776, top at 0.075 x 1080 = 81, 192 x 48 pixels.
    EXPECT_FLOAT_EQ(v[0].x, 1776.0f - 192.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, 81.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 1776.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[2].y, 81.0f + 48.0f - 0.5f);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].v, 1.0f);
    EXPECT_TRUE(PictureBound(played, draws[0]));
    EXPECT_EQ(LastSampler(played, draws[0], D3D9::kSampMinFilter), kFilterLinear);
    EXPECT_EQ(LastRender(played, draws[0], D3D9::kRsZEnable), 0u);
    const size_t end = played.size();
    EXPECT_EQ(LastSampler(played, end, D3D9::kSampMinFilter), kFilterPoint);
    EXPECT_EQ(LastSampler(played, end, D3D9::kSampMagFilter), kFilterPoint);
    EXPECT_EQ(LastRender(played, end, D3D9::kRsZEnable), 1u);
    EXPECT_EQ(LastRender(played, end, D3D9::kRsZWriteEnable), 1u);
    EXPECT_EQ(LastRender(played, end, D3D9::kRsAlphaBlendEnable), 0u);
}

// A list without a texture draws nothing and leaves the key alone.
TEST_F(LogoDrawTest, EmptyListDrawsNothing) {
    Eva::EmTextureList empty;
    DrawLogoPicture(View(), &empty, 16.0f / 9.0f);
    DrawDemoLogo(View(), &empty, DemoLogoScreen{1280, 720, 1280, 720, 16.0f / 9.0f});
    EXPECT_TRUE(DrawsAt(Play()).empty());
}

}  // namespace
}  // namespace Prelk::GameEvents

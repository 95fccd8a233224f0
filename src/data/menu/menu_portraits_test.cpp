// The menu portraits over portrait textures the test loads by hand (the hook that makes them in
// the game), drawn on the graphics-device stand-in: the order of the preload, when the portraits
// count as ready, the layers a new portrait pushes, the dimmed colours, what a cancel keeps, and
// the quads the draw records.
#include "data/menu/menu_portraits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_draw.h"
#include "render/core/em_draw_test_support.h"
#include "render/core/em_render_state_test_support.h"
#include "ui/sprite/sprite_resources.h"

namespace Prelk::Game::Menu {
namespace {

constexpr int kLoading = 0, kReady = 1, kFailed = -1;

class FakePortrait;
std::map<std::string, FakePortrait*> live;  // by code
std::vector<std::string> requested;         // codes, in request order
std::vector<std::string> released;
// Portraits with a second picture (side 1's), and the sizes of the pictures.
std::vector<std::string> twoPictures;
constexpr uint32_t kWidth = 100, kHeight = 200, kSideWidth = 60, kSideHeight = 80;

std::string CodeOf(const char* path) {
    const std::string text = path;
    const std::string head = "ui\\chara_select\\chara\\sel_", tail = ".tex.emz";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

Eva::EmTextureList* Pictures(bool two) {
    Eva::EmTextureList* list = Eva::EmTextureList::Create(nullptr, 0);
    const uint32_t sizes[2][2] = {{kWidth, kHeight}, {kSideWidth, kSideHeight}};
    for (int i = 0; i < (two ? 2 : 1); ++i) {
        D3D9::Texture* texture = nullptr;
        EXPECT_EQ(Afx::Device::GetInstance().GetD3DDevice()->CreateTexture(
                      sizes[i][0], sizes[i][1], 1, 0, D3D9::kFmtA8R8G8B8, D3D9::kPoolManaged,
                      &texture),
                  D3D9::kOk);
        EXPECT_EQ(list->AddDeviceTexture(texture, 0, sizes[i][0], sizes[i][1],
                                         sizes[i][0] * sizes[i][1] * 4),
                  0);
    }
    return list;
}

class FakePortrait final : public Sprite::ITextureResource {
public:
    explicit FakePortrait(std::string code)
        : code_(std::move(code)),
          list_(Pictures(std::find(twoPictures.begin(), twoPictures.end(), code_) !=
                         twoPictures.end())) {
        live[code_] = this;
    }
    ~FakePortrait() override {
        list_->Destroy();
        live.erase(code_);
        released.push_back(code_);
    }
    Eva::EmTextureList* GetTextureList() const override { return state == kReady ? list_ : nullptr; }
    Eva::EmTextureList* GetTextures() const override { return GetTextureList(); }
    bool IsReady() const override { return state == kReady; }
    bool IsError() const override { return state == kFailed; }

    int state = kLoading;

private:
    std::string code_;
    Eva::EmTextureList* list_;
};

Sprite::ITextureResource* MakeFake(const char* path) {
    requested.push_back(CodeOf(path));
    return new FakePortrait(requested.back());
}

class PortraitTest : public Eva::Testing::ShadedFrameTest {
protected:
    void SetUp() override {
        ShadedFrameTest::SetUp();
        StartFrame();
        requested.clear();
        released.clear();
        twoPictures.clear();
        MenuHooks hooks;
        hooks.createPortraitTexture = &MakeFake;
        SetMenuHooks(hooks);
        portraits_ = std::make_unique<Character>();
    }
    void TearDown() override {
        portraits_.reset();
        SetMenuHooks(MenuHooks{});
        ShadedFrameTest::TearDown();
    }
    static void Arrive(int32_t slot, int state = kReady) {
        live.at(PortraitCache::GetCode(slot))->state = state;
    }
    const PortraitEntry& Entry(int32_t side, int32_t layer) const {
        return portraits_->GetEntry(side, layer);
    }
    std::unique_ptr<Character> portraits_;
};

// The random portrait first, then every slot once, in the alphabetical order of the codes.
TEST_F(PortraitTest, PreloadAllRequestsTheRandomPortraitThenEverySlotByCode) {
    portraits_->PreloadAll();
    ASSERT_EQ(requested.size(), 46u);
    EXPECT_EQ(requested[0], "RND");
    EXPECT_TRUE(std::is_sorted(requested.begin() + 1, requested.end()));
    EXPECT_EQ(std::adjacent_find(requested.begin() + 1, requested.end()), requested.end());
    EXPECT_NE(std::find(requested.begin(), requested.end(), "EXT"), requested.end());
    // Requested already: nothing more, and an index beyond the cache is ignored.
    portraits_->PreloadAll();
    portraits_->RequestPortrait(46);
    portraits_->RequestPortrait(-1);
    EXPECT_EQ(requested.size(), 46u);
}

// Ready once both sides' current portraits and the random one (when asked for) are in; a
// portrait that fails counts as in, without a picture.
TEST_F(PortraitTest, ReadyWaitsForBothSidesAndTheRandomPortrait) {
    EXPECT_TRUE(portraits_->IsReady()) << "nothing asked for";
    portraits_->SetFighter(3, 0, false);
    portraits_->SetFighter(7, 1, false);
    EXPECT_FALSE(portraits_->IsReady());
    Arrive(3);
    EXPECT_FALSE(portraits_->IsReady()) << "side 1 still loading";
    Arrive(7, kFailed);
    EXPECT_TRUE(portraits_->IsReady()) << "a failed portrait does not keep the screen waiting";
    portraits_->SetVisible(true, 0);
    portraits_->SetVisible(true, 1);
    portraits_->Render();
    EXPECT_EQ(Entry(1, 1).picture, nullptr);
    EXPECT_NE(Entry(0, 1).picture, nullptr) << "picked up by the draw";

    portraits_->RequestPortrait(PortraitCache::kRandomSlot);
    EXPECT_FALSE(portraits_->IsReady()) << "the random portrait is loading";
    Arrive(PortraitCache::kRandomSlot);
    EXPECT_TRUE(portraits_->IsReady());
}

// A second portrait on a side pushes the first to layer 0; its own picture comes with the load,
// which the draw picks up by itself. Side 1 takes the portrait's second picture when it has one.
TEST_F(PortraitTest, ANewPortraitPushesTheOldOneToLayerZero) {
    portraits_->SetFighter(0, 1, true);
    Arrive(0);
    portraits_->SetFighter(0, 1, true);
    Eva::EmTexture* first = Entry(1, 1).picture;
    ASSERT_NE(first, nullptr);
    portraits_->SetFighter(9, 1, false);
    EXPECT_EQ(Entry(1, 0).picture, first);
    EXPECT_TRUE(Entry(1, 0).dim);
    EXPECT_EQ(Entry(1, 1).fighter, 9);
    EXPECT_EQ(Entry(1, 1).picture, nullptr) << "still loading";
    EXPECT_FALSE(Entry(1, 1).dim);
    Arrive(9);
    portraits_->SetVisible(true, 1);
    portraits_->Render();
    EXPECT_NE(Entry(1, 1).picture, nullptr);
    EXPECT_NE(Entry(1, 1).picture, first);
    // Requests stay one per slot.
    EXPECT_EQ(std::count(requested.begin(), requested.end(), PortraitCache::GetCode(0)), 1);
}

TEST_F(PortraitTest, DimmedColoursAreAQuarterWithTheirAlphaKept) {
    struct Case {
        bool dim;
        uint32_t given;
        uint32_t stored;
    };
    const Case cases[] = {
        {false, 0xFF808080u, 0xFF808080u}, {true, 0xFF808080u, 0xFF202020u},
        {true, 0x80FFFFFFu, 0x803F3F3Fu},  {true, 0x00010203u, 0x00000000u},
        {true, 0x7F040810u, 0x7F010204u},
    };
    EXPECT_EQ(Entry(0, 0).color, 0x00FFFFFFu) << "new entries are transparent white";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        portraits_->SetDim(1, 0, c.dim);
        portraits_->SetColor(c.given, 1, 0);
        EXPECT_EQ(Entry(1, 0).color, c.stored);
    }
    // Sides and layers outside 0-1 are ignored.
    const float rect[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    portraits_->SetColor(0xFFFFFFFFu, 2, 0);
    portraits_->SetColor(0xFFFFFFFFu, 0, 2);
    portraits_->SetRect(rect, 0, 5);
    portraits_->SetDim(-1, 0, true);
    portraits_->SetVisible(true, 2);
    portraits_->SetFighter(1, 2, false);
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t layer = 0; layer < 2; ++layer) {
            if (side == 1 && layer == 0) continue;
            EXPECT_EQ(Entry(side, layer).color, 0x00FFFFFFu);
            EXPECT_EQ(Entry(side, layer).rect[0], 0.0f);
            EXPECT_FALSE(Entry(side, layer).dim);
            EXPECT_FALSE(Entry(side, layer).visible);
        }
    }
    EXPECT_TRUE(requested.empty());
}

// A cancel drops what is still loading and keeps the loaded portraits cached; releasing all drops
// everything, the entries' pictures with it.
TEST_F(PortraitTest, CancelKeepsLoadedPortraitsAndReleaseAllDropsEverything) {
    portraits_->SetFighter(2, 0, false);
    portraits_->SetFighter(4, 1, false);
    Arrive(2);
    portraits_->SetVisible(true, 0);
    portraits_->Cancel();
    EXPECT_EQ(released, std::vector<std::string>{PortraitCache::GetCode(4)});
    EXPECT_TRUE(portraits_->GetCache().IsLoaded(2));
    EXPECT_FALSE(Entry(0, 0).visible);
    EXPECT_EQ(Entry(0, 1).fighter, -1);
    EXPECT_TRUE(portraits_->IsReady());

    portraits_->SetFighter(2, 0, false);
    ASSERT_NE(Entry(0, 1).picture, nullptr) << "cached: at once";
    portraits_->ReleaseAll();
    EXPECT_EQ(released.size(), 2u);
    EXPECT_EQ(Entry(0, 1).picture, nullptr);
    EXPECT_FALSE(portraits_->GetCache().IsRequested(2));
}

// The draw: visible entries with a picture, side by side and layer by layer, each a quad as large
// as its picture round the entry's centre, in the entry's colour, side 1 mirrored; under the HUD
// group's key, with the view's screen and the states put back afterwards.
TEST_F(PortraitTest, RenderDrawsEachVisiblePortraitAsAQuadOfItsPictureSize) {
    struct Row {
        int32_t side;
        int32_t slot;
        float x, y;
        uint32_t color;
    };
    twoPictures = {PortraitCache::GetCode(11)};
    const Row rows[] = {{0, 10, 300.0f, 400.0f, 0xFF808080u}, {1, 11, 900.0f, 360.0f, 0xC0FFFFFFu}};
    for (const Row& row : rows) {
        portraits_->SetFighter(row.slot, row.side, false);
        Arrive(row.slot);
        const float rect[4] = {row.x, row.y, 5.0f, 6.0f};
        portraits_->SetRect(rect, row.side, 1);
        portraits_->SetColor(row.color, row.side, 1);
        portraits_->SetVisible(true, row.side);
    }
    // Side 0's previous portrait: visible, never coloured.
    portraits_->SetFighter(12, 0, false);
    Arrive(12);
    portraits_->SetFighter(12, 0, false);
    portraits_->SetFighter(10, 0, false);
    const float rect0[4] = {100.0f, 100.0f, 0.0f, 0.0f};
    portraits_->SetRect(rect0, 0, 0);

    View()->SetScreenSize(640, 360);
    State()->SetSortKeyParts(1, 2, 3, 4);
    portraits_->Render();
    int32_t w = 0, h = 0;
    View()->GetScreenSize(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), Eva::EmPackSortKey({1, 2, 3, 4}));

    const std::vector<Eva::Testing::RecordedDraw> draws =
        Eva::Testing::FindRecordedDraws(*System()->GetCommandArena());
    ASSERT_EQ(draws.size(), 3u);
    struct Quad {
        float left, top, right, bottom, u0, u1;
        uint32_t color;
    };
    const Quad expected[] = {
        {50.0f, 0.0f, 150.0f, 200.0f, 0.0f, 1.0f, 0x00FFFFFFu},   // side 0, layer 0
        {250.0f, 300.0f, 350.0f, 500.0f, 0.0f, 1.0f, 0xFF808080u},  // side 0, layer 1
        {870.0f, 320.0f, 930.0f, 400.0f, 1.0f, 0.0f, 0xC0FFFFFFu},  // side 1: second picture
    };
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].sortKey, Eva::EmPackSortKey({0, Character::kSortGroup, 0, 0}));
        ASSERT_EQ(draws[i].stride, sizeof(Eva::EmColorTexVertex));
        Eva::EmColorTexVertex v[4];
        std::memcpy(v, draws[i].vertices, sizeof v);
        const Quad& q = expected[i];
        // Corners left-top, right-top, right-bottom, left-bottom, half a pixel up and left.
        EXPECT_EQ(v[0].x, q.left - 0.5f);
        EXPECT_EQ(v[0].y, q.top - 0.5f);
        EXPECT_EQ(v[2].x, q.right - 0.5f);
        EXPECT_EQ(v[2].y, q.bottom - 0.5f);
        EXPECT_EQ(v[0].u, q.u0);
        EXPECT_EQ(v[1].u, q.u1);
        EXPECT_EQ(v[0].v, 0.0f);
        EXPECT_EQ(v[2].v, 1.0f);
        for (const Eva::EmColorTexVertex& corner : v) EXPECT_EQ(corner.color, q.color);
    }

    // The states it draws with, then the ones it leaves.
    const std::vector<std::string> list = Eva::Testing::ListsOf(
        Eva::Testing::DecodeArena(*System()->GetCommandArena()), 0, Character::kSortGroup);
    auto at = [&](const std::string& line) {
        return std::find_if(list.begin(), list.end(),
                            [&](const std::string& l) { return l.rfind(line, 0) == 0; }) -
               list.begin();
    };
    const auto firstDraw = at("DrawPrimitiveUP");
    ASSERT_LT(firstDraw, static_cast<std::ptrdiff_t>(list.size()));
    for (const char* line : {"SamplerFilter 0 0x00020202", "SamplerAnisotropy 0 1", "ZFunc 4",
                             "ZEnable 0", "ZWrite 0", "Blend 0 0x06250625", "Cull 3"}) {
        EXPECT_LT(at(line), firstDraw) << line;
    }
    const auto end = static_cast<std::ptrdiff_t>(list.size());
    for (const char* line : {"SamplerFilter 0 0x00020101", "ZEnable 1", "ZWrite 1"}) {
        EXPECT_GT(at(line), firstDraw) << line;
        EXPECT_LT(at(line), end) << line;
    }
}

}  // namespace
}  // namespace Prelk::Game::Menu

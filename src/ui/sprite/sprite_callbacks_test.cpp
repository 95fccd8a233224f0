// The callback table after registration (and after a renderer initialised again), the frame
// jump's counted and endless loops, the two sound keys and the user-text cut-out.
#include "ui/sprite/sprite_callbacks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

#include "render/assets/em_texture_manager.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass_list.h"
#include "sound/sound_manager.h"
#include "sound/sound_test_support.h"
#include "testsupport/temp_dir.h"
#include "ui/sprite/sprite_callbacks_filters.h"
#include "ui/sprite/sprite_callbacks_frame_jump.h"
#include "ui/sprite/sprite_callbacks_sounds.h"
#include "ui/sprite/sprite_callbacks_test_support.h"
#include "ui/sprite/sprite_callbacks_user_text.h"

namespace Prelk::Game::Sprite::Callback {
namespace {

using Testing::SpriteCallbackTest;

TEST_F(SpriteCallbackTest, RegistrationFillsTheThirteenRowsOnceAndARefilledRenderer) {
    Eva::EmSpriteRenderer* renderer = Renderer();
    struct Row {
        int32_t index;
        const std::type_info& type;
        bool blur, edge;
    };
    const Row rows[] = {
        {kStroke, typeid(Stroke), false, false},
        {kDirBlur, typeid(DirBlur), true, false},
        {kRadialBlur, typeid(RadialBlur), true, false},
        {kTwistBlur, typeid(TwistBlur), true, false},
        {kGaussianBlur, typeid(GaussianBlur), true, false},
        {kSobelEdge, typeid(SobelEdge), false, true},
        {kPrewittEdge, typeid(PrewittEdge), false, true},
        {kLaplacian4Edge, typeid(Laplacian4Edge), false, true},
        {kLaplacian8Edge, typeid(Laplacian8Edge), false, true},
        {kFrameJump, typeid(FrameJump), false, false},
        {kGameSe, typeid(GameSe), false, false},
        {kBattleSe, typeid(BattleSe), false, false},
        {kUserText, typeid(UserText), false, false},
    };
    std::vector<Eva::IEmSpriteActionCallback*> first(256, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        Eva::IEmSpriteActionCallback* callback = renderer->GetCallback(row.index);
        ASSERT_NE(callback, nullptr);
        EXPECT_EQ(typeid(*callback), row.type);
        EXPECT_EQ(dynamic_cast<Blur*>(callback) != nullptr, row.blur);
        EXPECT_EQ(dynamic_cast<Edge*>(callback) != nullptr, row.edge);
        first[row.index] = callback;
    }
    auto expectTable = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int32_t index = 0; index < 256; ++index)
            EXPECT_EQ(renderer->GetCallback(index), first[index]) << index;
    };
    expectTable("after start-up: every other index is empty");
    RegisterSpriteCallbacks();
    expectTable("a second registration changes nothing");
    // A renderer initialised again starts with an empty table and is filled again.
    ASSERT_EQ(renderer->Initialize(nullptr), 0);
    EXPECT_EQ(renderer->GetCallback(kDirBlur), nullptr);
    RegisterSpriteCallbacks();
    expectTable("the same objects in a renderer initialised again");

    // A key naming an empty index binds nothing.
    const Eva::EmSpriteLayout* layout = Compile("action a rect=0,0,4,4\ntrack callback\nkey 0 step 9 1 2 3\n");
    Eva::EmSpriteActionPlayer* player = Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsCallbackBound());
    player->Release();
}

TEST_F(SpriteCallbackTest, FrameJumpLoopsForeverOrCountsItsJumps) {
    // A key at frame 15 sends the clock back to frame 10 (p1 = 11); the track loops at 20. Each
    // update's clock is written as J (jumped back to 10), P (passed the key: 16) or W (wrapped
    // to 0).
    struct Case {
        int32_t limit;
        const char* marks;
    };
    const Case cases[] = {
        {0, "JJJJJJJJJJ"},  // every fifth update from the 15th, never past the key
        {-3, "JJJJJJJJJJ"},
        {1, "JPWJPW"},  // jumps once, passes once, and jumps again after the wrap
        {2, "JJPWJJPW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const std::string text =
            "action a rect=0,0,4,4\ntrack callback end=20 loop\nkey 0 step -1\nkey 15 step 64 11 " +
            std::to_string(c.limit) + "\nkey 16 step -1\n";
        const Eva::EmSpriteLayout* layout = Compile(text);
        Eva::EmSpriteActionPlayer* player =
            Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
        ASSERT_NE(player, nullptr);
        std::string marks;
        int32_t previous = 0;
        for (int32_t update = 0; update < 60; ++update) {
            player->Update();
            const int32_t frame = player->GetTrack(Eva::kEmSpriteCallbacks)->frame;
            ASSERT_EQ(frame & 0xFFFF, 0) << "whole frames";
            const int32_t whole = frame >> 16;
            if (whole == 10 && previous == 14) marks += 'J';
            if (whole == 16) marks += 'P';
            if (whole == 0) marks += 'W';
            previous = whole;
        }
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(player->GetCallbackParams()->flags, 0u) << "the count starts again after a pass";
        player->Release();
    }
}

TEST_F(SpriteCallbackTest, GameSePlaysOnPlayerOneOnlyForP2One) {
    {
        // The sound manager's start-up SE sheet in the working folder.
        const Prelk::Testing::TempDir dir;
        dir.Write(Sound::kStartupGameSePath, Prelk::Testing::CueSheetImage(8));
        const Prelk::Testing::ScopedWorkingFolder folder(dir.Path());
        Prelk::Testing::ScopedSoundLayer sound;
        for (const int32_t p2 : {1, 2, 0}) {
            SCOPED_TRACE(p2);
            Sound::StopGameSe(0, 1);
            Sound::StopGameSe(1, 1);
            const Eva::EmSpriteLayout* layout = Compile(
                "action a rect=0,0,4,4\ntrack callback end=4\nkey 0 step 127 3 " +
                std::to_string(p2) + "\nkey 1 step -1\n");
            Eva::EmSpriteActionPlayer* player =
                Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
            ASSERT_NE(player, nullptr);
            EXPECT_EQ(Sound::IsGameSePlaying(1), p2 == 1);
            EXPECT_EQ(Sound::IsGameSePlaying(0), p2 != 1);
            player->Release();
        }
    }
    // Without a sound manager the key plays nothing.
    const Eva::EmSpriteLayout* layout =
        Compile("action a rect=0,0,4,4\ntrack callback\nkey 0 step 127 3 1\n");
    Eva::EmSpriteActionPlayer* player = Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(Sound::IsGameSePlaying(1));
    player->Release();
}

std::vector<int32_t>& PlayedBattleCues() {
    static std::vector<int32_t> cues;
    return cues;
}

TEST_F(SpriteCallbackTest, BattleSePlaysThroughTheHookWhileABattleHasOne) {
    const std::string text =
        "action a rect=0,0,4,4\ntrack callback end=10\nkey 0 step 128 42\nkey 1 step -1\n"
        "key 5 step 128 7\nkey 6 step -1\n";
    const Eva::EmSpriteLayout* layout = Compile(text);
    PlayedBattleCues().clear();
    ASSERT_EQ(GetBattleSeHook(), nullptr) << "outside a battle";
    Eva::EmSpriteActionPlayer* outside = Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
    ASSERT_NE(outside, nullptr);
    for (int32_t i = 0; i < 8; ++i) outside->Update();
    outside->Release();

    SetBattleSeHook([](int32_t cue) { PlayedBattleCues().push_back(cue); });
    Eva::EmSpriteActionPlayer* inside = Eva::CreateSpriteActionPlayerByName(layout, "a", nullptr);
    ASSERT_NE(inside, nullptr);
    for (int32_t i = 0; i < 8; ++i) inside->Update();
    SetBattleSeHook(nullptr);
    inside->Release();
    EXPECT_EQ(PlayedBattleCues(), (std::vector<int32_t>{42, 7})) << "one play per key";
}

class UserTextTest : public SpriteCallbackTest {
protected:
    void TearDown() override {
        RenderPass::ResetCanvasesForTesting();
        Eva::EmTextureManager::GetInstance()->ReleaseAll();
        SpriteCallbackTest::TearDown();
    }
    // A quad of 100 x 20 (or of the action rectangle given) at (100, 200) with the user-text
    // key; the rectangle goes into the callback words and the key is bound again.
    Eva::EmSpriteActionPlayer* Cut(const UserTextRect& rect,
                                   const std::string& actionRect = "-50,-10,50,10") {
        const Eva::EmSpriteLayout* layout = Compile(
            "action a rect=" + actionRect +
            "\ntrack position\nkey 0 step 100 200\ntrack cell\n"
            "key 0 step 0 0 0 16 16\ntrack callback\nkey 0 step 129\n");
        Eva::EmSpriteActionPlayer* player =
            Eva::CreateSpriteActionPlayerByName(layout, "a", Textures({{16, 16}}));
        if (player == nullptr) return nullptr;
        Eva::EmSpriteCallbackParams* params = player->GetCallbackParams();
        params->flags = static_cast<uint32_t>(rect.x0);
        params->words[0] = rect.y0;
        params->words[1] = rect.x1;
        params->words[2] = rect.y1;
        player->Update();
        return player;
    }
    // The sampler-0 lines from the callback's begin to its end: the two before the quad (three
    // with a bound texture), the quad, the two after it.
    std::vector<std::string> DrawnAround(Eva::EmSpriteActionPlayer* player) {
        ClearArena();
        player->Draw(View());
        const std::vector<std::string> lines =
            Lines({"SamplerAddress 0 ", "SamplerFilter 0 ", "Texture 0 ", "DrawPrimitiveUP"});
        size_t quad = 0;
        while (quad < lines.size() && lines[quad].rfind("DrawPrimitiveUP", 0) != 0) ++quad;
        if (quad < 3 || quad + 2 >= lines.size()) return lines;
        const size_t first = lines[quad - 1].rfind("Texture 0 ", 0) == 0 ? quad - 3 : quad - 2;
        std::vector<std::string> out(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                     lines.begin() + static_cast<std::ptrdiff_t>(quad + 3));
        out[quad - first] = "DrawPrimitiveUP";
        return out;
    }
    static void ExpectCorners(const Eva::EmSpriteActionPlayer* player,
                              const std::vector<std::array<float, 4>>& expected) {
        const Eva::EmSpriteVertex* v = player->GetVertices();
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(v[i].x, expected[i][0]);
            EXPECT_FLOAT_EQ(v[i].y, expected[i][1]);
            EXPECT_FLOAT_EQ(v[i].u, expected[i][2]);
            EXPECT_FLOAT_EQ(v[i].v, expected[i][3]);
        }
    }
};

TEST_F(UserTextTest, WithoutACanvasTheRectangleIsCutFromASizeOfOne) {
    Eva::EmSpriteActionPlayer* player = Cut({10, 20, 210, 60});
    ASSERT_NE(player, nullptr);
    // 200 x 40 about the position; texel coordinates over 1 x 1.
    ExpectCorners(player, {{0, 180, 10, 20}, {200, 180, 210, 20}, {0, 220, 10, 60},
                           {200, 220, 210, 60}});
    player->Update();
    ExpectCorners(player, {{0, 180, 10, 20}, {200, 180, 210, 20}, {0, 220, 10, 60},
                           {200, 220, 210, 60}});
    // The draw samples linearly, binds no texture of its own and puts point sampling back.
    EXPECT_EQ(DrawnAround(player), (std::vector<std::string>{
                                       "SamplerAddress 0 0x00010101", "SamplerFilter 0 514",
                                       "DrawPrimitiveUP", "SamplerAddress 0 0x00010101",
                                       "SamplerFilter 0 0x00020101"}));
    player->Release();
}

// A quad with no extent on an axis has nothing to rescale there: that axis keeps its corners
// (no division by zero), the other still takes the text's size, and the texture coordinates are
// the rectangle's either way.
TEST_F(UserTextTest, AQuadOfNoWidthOrHeightKeepsThatAxis) {
    struct Case {
        const char* actionRect;
        std::vector<std::array<float, 4>> corners;
    };
    const Case cases[] = {
        {"0,-10,0,10",  // no width: x stays at the position
         {{100, 180, 10, 20}, {100, 180, 210, 20}, {100, 220, 10, 60}, {100, 220, 210, 60}}},
        {"-50,0,50,0",  // no height: y stays at the position
         {{0, 200, 10, 20}, {200, 200, 210, 20}, {0, 200, 10, 60}, {200, 200, 210, 60}}},
        {"0,0,0,0",  // neither
         {{100, 200, 10, 20}, {100, 200, 210, 20}, {100, 200, 10, 60}, {100, 200, 210, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actionRect);
        Eva::EmSpriteActionPlayer* player = Cut({10, 20, 210, 60}, c.actionRect);
        ASSERT_NE(player, nullptr);
        ExpectCorners(player, c.corners);
        player->Update();  // bound again: still no extent to scale
        ExpectCorners(player, c.corners);
        player->Release();
    }
}

TEST_F(UserTextTest, WithTheVersatileCanvasTheCoordinatesDivideByItsSize) {
    View()->SetScreenSize(1280, 720);
    ASSERT_EQ(RenderPass::CreateCanvases(RenderPass::kBattlePassFlags), 0);
    const uint32_t handle = RenderPass::GetCanvasTexture(0);
    const Eva::EmRenderTarget* canvas = Eva::EmTextureManager::GetInstance()->GetTarget(handle);
    ASSERT_NE(canvas, nullptr);
    const float w = static_cast<float>(canvas->width), h = static_cast<float>(canvas->height);
    Eva::EmSpriteActionPlayer* player = Cut({64, 32, 128, 48});
    ASSERT_NE(player, nullptr);
    ExpectCorners(player, {{68, 192, 64 / w, 32 / h}, {132, 192, 128 / w, 32 / h},
                           {68, 208, 64 / w, 48 / h}, {132, 208, 128 / w, 48 / h}});
    // The canvas is bound on sampler 0 after the player's own texture.
    const std::vector<std::string> lines = DrawnAround(player);
    ASSERT_EQ(lines.size(), 6u);
    ASSERT_EQ(lines[2].rfind("Texture 0 ", 0), 0u);
    EXPECT_EQ(arena_.GetObject(static_cast<uint32_t>(std::stoul(lines[2].substr(10)))),
              canvas->texture);
    EXPECT_EQ(lines[3], "DrawPrimitiveUP");
    player->Release();
}

}  // namespace
}  // namespace Prelk::Game::Sprite::Callback

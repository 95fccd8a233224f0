// The sprite renderer: its pools and tables, the frame step's fixed point, the screen's
// projection and anchors, the callback table's bounds, a missing sprite program, the player
// slots, the transform stack and the nine transform flags on every transform operation, and the
// render states of a sprite pass.
#include "ui/sprite/sprite_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::SpriteTest;

// Checks the sprite renderer through its public calls and, for drawing, through the commands it
// records. The fixture supplies an initialised renderer, a view and the recorded commands, read
// back as text lines or as quads. The renderer, like the shader table, is one shared instance, so
// a test that needs other pool sizes or a fresh report state calls Initialize again, which builds
// the pools anew. Tests that read commands clear the arena first, so that only their own drawing
// counts.
class SpriteRendererTest : public SpriteTest {};

TEST_F(SpriteRendererTest, DefaultAndChosenPoolSizes) {
    EmSpriteStatistics stats;
    Renderer()->GetStatistics(&stats);
    EXPECT_EQ(stats.players, 1100u);
    EXPECT_EQ(stats.nodes, 1100u);
    EXPECT_EQ(stats.entries, 256u);
    EXPECT_EQ(stats.queue, 256u);
    EXPECT_EQ(stats.transforms, 32u);
    EXPECT_EQ(stats.callbacks, 256u);
    EXPECT_EQ(stats.playersInUse + stats.nodesInUse + stats.entriesInUse, 0u);

    const EmSpriteRendererDesc small{3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Renderer()->Initialize(&small), 0);
    Renderer()->GetStatistics(&stats);
    EXPECT_EQ(stats.players, 3u);
    EXPECT_EQ(stats.nodes, 4u);
    EXPECT_EQ(stats.entries, 5u);
    EXPECT_EQ(stats.queue, 6u);
    EXPECT_EQ(stats.transforms, 7u);
    EXPECT_EQ(stats.callbacks, 8u);
    EXPECT_EQ(Renderer()->GetTransformCount(), 1u);  // the identity pushed at start
}

// A step is stored as step x 65536 in an int32, cut towards zero and clamped at both ends.
// GetFrameStep converts the stored value back, so it returns what was kept, not what was passed.
TEST_F(SpriteRendererTest, FrameStepIsTruncatedSaturatedFixedPoint) {
    struct Case {
        float step;
        int32_t fixed;
    };
    // 1.5 x 65536 is 98304, or 0x18000, and 0.00001 x 65536 is about 0.66, which truncates to 0.
    // 1e12 lies far beyond the int32 range and stops at its limit; a plain cast of such a value,
    // or of NaN, would be undefined behaviour in C++.
    const Case cases[] = {
        {1.5f, 0x18000},
        {0.00001f, 0},  // below one 65536th: truncated away
        {2.0f, 0x20000},
        {-0.5f, -0x8000},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e12f, std::numeric_limits<int32_t>::max()},
        {-1e12f, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        Renderer()->SetFrameStep(c.step);
        EXPECT_EQ(Renderer()->GetFrameStepFixed(), c.fixed) << c.step;
    }
    Renderer()->SetFrameStep(1.5f);
    EXPECT_FLOAT_EQ(Renderer()->GetFrameStep(), 1.5f);
    Renderer()->SetFrameStep(0.00001f);
    EXPECT_EQ(Renderer()->GetFrameStep(), 0.0f);
    // 32767.0 x 2.0: the 64-bit product 0xFFFE00000000 shifted right by 16 gives 0xFFFE0000.
    // Unlike the conversion from float, the multiplication does not saturate, so the result reads
    // as -2.0.
    EXPECT_EQ(EmSpriteFixedMul(0x7FFF0000, 0x20000), static_cast<int32_t>(0xFFFE0000u))
        << "the product keeps its high bits through a 64-bit intermediate";
}

TEST_F(SpriteRendererTest, ScreenGivesProjectionAndAnchors) {
    // Default screen, 1280 x 720 with offsets -0.5. The translation sits in column 3: x is -1 +
    // (-0.5 x 2 / 1280) and y is 1 + (-0.5 x -2 / 720). The negative y scale makes y grow
    // downwards.
    const EmMatrix& p = Renderer()->GetProjection();
    EXPECT_FLOAT_EQ(p.m[0][0], 2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(p.m[1][1], -2.0f / 720.0f);
    EXPECT_FLOAT_EQ(p.m[0][3], -1.0f - 1.0f / 1280.0f);
    EXPECT_FLOAT_EQ(p.m[1][3], 1.0f + 1.0f / 720.0f);
    EXPECT_FLOAT_EQ(p.m[2][2], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(p.m[3][0], 0.0f);

    // The visible region is still 1280 wide, so right is 960 - 1280 = -320 and centerX is 480 -
    // 640 = -160. The heights agree, which leaves the vertical anchors at 0.
    const EmSpriteScreen narrow{960.0f, 720.0f, -0.5f, -0.5f};
    Renderer()->SetScreen(&narrow);
    // A reference into the renderer: the checks after the later setters read the rebuilt anchors
    // through it.
    const EmSpriteAnchors& a = Renderer()->GetAnchors();
    EXPECT_FLOAT_EQ(a.left, 0.0f);
    EXPECT_FLOAT_EQ(a.right, -320.0f);
    EXPECT_FLOAT_EQ(a.centerX, -160.0f);
    EXPECT_FLOAT_EQ(a.top, 0.0f);
    EXPECT_FLOAT_EQ(a.bottom, 0.0f);
    EXPECT_FLOAT_EQ(a.centerY, 0.0f);
    EXPECT_FLOAT_EQ(Renderer()->GetProjection().m[0][0], 2.0f / 960.0f);

    // With the screen back at 1280 x 720, left and top are the negated region edges, right is 1280
    // - 1100 = 180, bottom is 720 - 650 = 70, and the centres are 640 - 600 = 40 and 360 - 350 =
    // 10.
    const EmSpriteRegion region{100.0f, 50.0f, 1100.0f, 650.0f};
    Renderer()->SetScreen(nullptr);
    Renderer()->SetVisibleRegion(&region);
    EXPECT_FLOAT_EQ(a.left, -100.0f);
    EXPECT_FLOAT_EQ(a.top, -50.0f);
    EXPECT_FLOAT_EQ(a.right, 180.0f);
    EXPECT_FLOAT_EQ(a.bottom, 70.0f);
    EXPECT_FLOAT_EQ(a.centerX, 40.0f);
    EXPECT_FLOAT_EQ(a.centerY, 10.0f);
}

// The table has the default 256 entries, so 255 is the last valid index. A negative index is
// refused like one past the end, both when reading and when writing.
TEST_F(SpriteRendererTest, CallbackTableBoundsAndShaderKinds) {
    IEmSpriteActionCallback callback;
    EXPECT_EQ(Renderer()->GetCallback(256), nullptr);
    EXPECT_EQ(Renderer()->GetCallback(-1), nullptr);
    Renderer()->SetCallback(256, &callback);  // past the table: ignored
    Renderer()->SetCallback(-1, &callback);
    EXPECT_EQ(Renderer()->GetCallback(256), nullptr);
    Renderer()->SetCallback(255, &callback);
    EXPECT_EQ(Renderer()->GetCallback(255), &callback);

    const EmShaderTable* programs = EmShaderTable::GetInstance();
    EXPECT_EQ(Renderer()->GetShader(0), programs->FindIndex("Sprite"));
    EXPECT_EQ(Renderer()->GetShader(1), programs->FindIndex("SpriteFillColor"));
    EXPECT_EQ(Renderer()->GetShader(2), programs->FindIndex("SpriteLine"));
    Renderer()->SetShaderByName("SpriteLine", 0);
    EXPECT_EQ(Renderer()->GetShader(0), programs->FindIndex("SpriteLine"));
    Renderer()->SetShader(-1, 0);
    EXPECT_EQ(Renderer()->GetShader(0), programs->FindIndex("Sprite"));
    EXPECT_EQ(Renderer()->GetShader(3), -1);
}

// A sprite program the table lacks (as before the boot data arrives) makes the quads of its kind
// skip drawing and is reported once per initialised renderer, however many players ask; the
// renderer keeps looking, so the program is used as soon as the table has it.
TEST_F(SpriteRendererTest, AMissingSpriteProgramIsReportedOnceAndUsedOnceItArrives) {
    EmShaderTable* programs = EmShaderTable::GetInstance();
    const EmSpriteLayout* layout = Compile("action a rect=0,0,4,4\n");
    // Plays the action with the given number of players, one after another, and returns how often
    // stderr said "is missing" together with the whole text. The players have no textures, so
    // their quads need the fill program.
    auto reportsWhilePlaying = [&](int players) {
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < players; ++i) {
            EmSpriteActionPlayer* player = CreateSpriteActionPlayerByName(layout, "a", nullptr);
            EXPECT_NE(player, nullptr);
            if (player == nullptr) continue;
            player->Update();
            player->Draw(View());
            player->Release();
        }
        const std::string output = ::testing::internal::GetCapturedStderr();
        int count = 0;
        for (size_t at = output.find("is missing"); at != std::string::npos;
             at = output.find("is missing", at + 1))
            ++count;
        return std::make_pair(count, output);
    };

    programs->Initialize();  // the built-in programs only
    ASSERT_LT(programs->FindIndex("Sprite"), 0);
    ASSERT_LT(programs->FindIndex("SpriteFillColor"), 0);
    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    ClearArena();
    auto [count, output] = reportsWhilePlaying(3);
    EXPECT_EQ(count, 1) << output;
    // The message names Sprite although these quads need the fill program: one flag serves all
    // kinds, so the first missing kind asked for is the one named and the fill program gets no
    // message of its own.
    EXPECT_EQ(output, "sprite: shader program \"Sprite\" is missing\n");
    EXPECT_TRUE(Quads().empty()) << "the untextured quads had no program";
    EXPECT_LT(Renderer()->GetShader(kEmSpriteShaderFill), 0);
    EXPECT_EQ(reportsWhilePlaying(2).first, 0) << "reported once, not once per player";

    // Only the fill program is added and the renderer is not initialised again, so a failed lookup
    // must not be remembered. Sprite is still missing, but its report has already been made and
    // the count stays 0.
    ASSERT_EQ(programs->AddProgram("SpriteFillColor SimpleDif_VS White_PS"), 0);
    EXPECT_EQ(Renderer()->GetShader(kEmSpriteShaderFill), programs->FindIndex("SpriteFillColor"));
    ClearArena();
    EXPECT_EQ(reportsWhilePlaying(1).first, 0);
    EXPECT_EQ(Quads().size(), 1u) << "the arrived program draws";

    // A renderer initialised again reports again.
    programs->Initialize();
    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    EXPECT_EQ(reportsWhilePlaying(2).first, 1);
}

// GetPlayerSlot answers the player at a pool position only while it is in use.
TEST_F(SpriteRendererTest, PlayerSlotsAnswerOnlyPlayersInUse) {
    const EmSpriteLayout* layout = Compile("action a rect=0,0,4,4\n");
    const EmSpriteRendererDesc small{3, 4, 5, 6, 7, 8};
    ASSERT_EQ(Renderer()->Initialize(&small), 0);
    for (uint32_t position = 0; position < 3; ++position)
        EXPECT_EQ(Renderer()->GetPlayerSlot(position), nullptr) << position;
    EmSpriteActionPlayer* players[3] = {};
    std::vector<bool> taken(3, false);
    for (EmSpriteActionPlayer*& player : players) {
        player = CreateSpriteActionPlayerByName(layout, "a", nullptr);
        ASSERT_NE(player, nullptr);
        const int64_t position = Renderer()->GetPlayerPool().GetPosition(player);
        ASSERT_GE(position, 0);
        ASSERT_LT(position, 3);
        EXPECT_FALSE(taken[static_cast<size_t>(position)]) << "one slot, one player";
        taken[static_cast<size_t>(position)] = true;
        EXPECT_EQ(Renderer()->GetPlayerSlot(static_cast<uint32_t>(position)), player);
    }
    for (uint32_t past : {3u, 1100u, 0xFFFFFFFFu})
        EXPECT_EQ(Renderer()->GetPlayerSlot(past), nullptr) << past;

    // The position is read before the release, since the pointer must not be used once the player
    // has gone back to the pool.
    const auto middle = static_cast<uint32_t>(Renderer()->GetPlayerPool().GetPosition(players[1]));
    players[1]->Release();
    EXPECT_EQ(Renderer()->GetPlayerSlot(middle), nullptr) << "a released player's slot is empty";
    for (EmSpriteActionPlayer* player : {players[0], players[2]})
        EXPECT_EQ(Renderer()->GetPlayerSlot(
                      static_cast<uint32_t>(Renderer()->GetPlayerPool().GetPosition(player))),
                  player);
    EmSpriteActionPlayer* again = CreateSpriteActionPlayerByName(layout, "a", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Renderer()->GetPlayerSlot(middle), again) << "the freed slot is taken again";
    for (EmSpriteActionPlayer* player : {players[0], players[2], again}) player->Release();
    for (uint32_t position = 0; position < 3; ++position)
        EXPECT_EQ(Renderer()->GetPlayerSlot(position), nullptr) << position;

    // New pools hold no players.
    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    for (uint32_t position = 0; position < 3; ++position)
        EXPECT_EQ(Renderer()->GetPlayerSlot(position), nullptr) << position;
}

// A push on a full stack and a pop on an empty one do nothing, so the count stays between 0 and
// the capacity of 32. Initialize left one identity on the stack, which the first Pop removes.
TEST_F(SpriteRendererTest, TransformStackLimits) {
    EmSpriteTransform::Pop();
    EXPECT_EQ(Renderer()->GetTransformCount(), 0u);
    EmSpriteTransform::Pop();  // nothing on an empty stack
    EXPECT_EQ(Renderer()->GetTransformCount(), 0u);
    EmSpriteTransform* top = EmSpriteTransform::GetTop();
    top->x = 99.0f;  // whatever a caller writes there, the next empty top is the identity
    EXPECT_EQ(EmSpriteTransform::GetTop()->x, 0.0f);
    EmSpriteTransform::PushCopy(nullptr);
    ASSERT_EQ(Renderer()->GetTransformCount(), 1u);
    EXPECT_EQ(EmSpriteTransform::GetTop()->scaleX, 1.0f);
    EXPECT_EQ(EmSpriteTransform::GetTop()->multiply[3], 1.0f);
    EmSpriteTransform moved;
    moved.x = 5.0f;
    // Starting from one entry, 31 of the 40 pushes fit and 9 are dropped. Only the first pushes
    // moved; the others copy the current top, which carries x = 5 up to the 32nd entry.
    for (int i = 0; i < 40; ++i) EmSpriteTransform::PushCopy(i == 0 ? &moved : nullptr);
    EXPECT_EQ(Renderer()->GetTransformCount(), 32u) << "the 33rd push is dropped";
    EXPECT_EQ(EmSpriteTransform::GetTop()->x, 5.0f);
}

// Every transform operation under each of the nine flags, from one base transform.
TEST_F(SpriteRendererTest, EveryFlagOnEveryOperation) {
    EmSpriteTransform base;
    base.x = 10.0f;
    base.y = 20.0f;
    base.z = 3.0f;
    base.anchorX = 5.0f;
    base.anchorY = 6.0f;
    base.childScaleX = 2.0f;
    base.childScaleY = 3.0f;
    base.rotation = 90.0f;
    base.scaleX = 2.0f;
    base.scaleY = 4.0f;
    base.addColor = 0x10101010u;
    for (float& m : base.multiply) m = 0.5f;

    struct Result {
        float translate[3];    // Translate (1, 1, 1): position
        float scaleRotate[5];  // ScaleRotate (2, 2, 10, 2, 2): scale x, y, rotation, child x, y
        float colorize;        // Colorize (0.5 each, 0x80808080): multiply red
        uint32_t colorizeAdd;  // and the add colour
        float point[3];        // ApplyToPoint (1, 1, 0)
        float scale[3];        // ApplyToScale (3, 3, 5)
        float color;           // ApplyToColor (1 each, 0x80C0C0C0): red
        uint32_t colorAdd;     // and the add colour
    };
    // Translate multiplies (1, 1) by the child scale to (2, 3), turns that by 90 degrees to (-3,
    // 2) and adds it to (10, 20), giving (7, 22). ApplyToPoint does the same and also adds the
    // anchor (5, 6), giving (12, 28). ApplyToScale uses the transform's own scale instead: 3 x 2,
    // 3 x 4, and 5 + 90. Multiply factors are multiplied, 0.5 x 0.5, and add colours are summed,
    // 0x10 + 0x80 = 0x90 in each byte.
    const Result plain = {{7, 22, 4},  {4, 8, 100, 4, 6}, 0.25f, 0x90909090u,
                          {12, 28, 3}, {6, 12, 95},       0.5f,  0x90D0D0D0u};
    struct Case {
        uint32_t flag;
        Result expected;
    };
    auto with = [&](auto change) {
        Result r = plain;
        change(r);
        return r;
    };
    // 0x1, 0x2 and 0x4 make Translate, Colorize and ScaleRotate leave the transform alone. 0x8,
    // 0x10 and 0x20 hold position, colour and scale back from the Apply calls. 0x40, 0x80 and
    // 0x100 replace values where the plain case combines them.
    const Case cases[] = {
        {0, plain},
        {0x1, with([](Result& r) {
             r = {{10, 20, 3}, {4, 8, 100, 4, 6}, 0.25f, 0x90909090u,
                  {12, 28, 3}, {6, 12, 95},       0.5f,  0x90D0D0D0u};
         })},
        {0x2, with([](Result& r) {
             r.colorize = 0.5f;
             r.colorizeAdd = 0x10101010u;
         })},
        {0x4, with([](Result& r) {
             r.scaleRotate[0] = 2;
             r.scaleRotate[1] = 4;
             r.scaleRotate[2] = 90;
             r.scaleRotate[3] = 2;
             r.scaleRotate[4] = 3;
         })},
        {0x8, with([](Result& r) {
             r.point[0] = 6;
             r.point[1] = 7;
             r.point[2] = 0;
         })},
        {0x10, with([](Result& r) {
             r.color = 1;
             r.colorAdd = 0x80C0C0C0u;
         })},
        {0x20, with([](Result& r) {
             // Position and anchor still apply, but without child scale or rotation: 10 + 1 + 5 =
             // 16 and 20 + 1 + 6 = 27.
             r.point[0] = 16;
             r.point[1] = 27;
             r.scale[0] = 3;
             r.scale[1] = 3;
             r.scale[2] = 5;
         })},
        {0x40, with([](Result& r) {
             r.translate[0] = 1;
             r.translate[1] = 1;
             r.translate[2] = 1;
             // The point's own 1, 1 drops out, leaving position plus anchor: 10 + 5 and 20 + 6.
             r.point[0] = 15;
             r.point[1] = 26;
         })},
        {0x80, with([](Result& r) {
             r.colorize = 0.5f;
             r.colorizeAdd = 0x80808080u;
             r.colorAdd = 0x10101010u;
         })},
        {0x100, with([](Result& r) {
             // ScaleRotate stores its arguments as they are, while ApplyToScale hands back the
             // transform's 2, 4 and 90 in place of the caller's 3, 3 and 5.
             r.scaleRotate[0] = 2;
             r.scaleRotate[1] = 2;
             r.scaleRotate[2] = 10;
             r.scaleRotate[3] = 2;
             r.scaleRotate[4] = 2;
             r.scale[0] = 2;
             r.scale[1] = 4;
             r.scale[2] = 90;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        EmSpriteTransform t = base;
        t.flags = c.flag;
        const Result& e = c.expected;

        EmSpriteTransform moved = t;
        moved.Translate(1, 1, 1);
        EXPECT_NEAR(moved.x, e.translate[0], 1e-4);
        EXPECT_NEAR(moved.y, e.translate[1], 1e-4);
        EXPECT_NEAR(moved.z, e.translate[2], 1e-4);

        EmSpriteTransform scaled = t;
        scaled.ScaleRotate(2, 2, 10, 2, 2);
        EXPECT_FLOAT_EQ(scaled.scaleX, e.scaleRotate[0]);
        EXPECT_FLOAT_EQ(scaled.scaleY, e.scaleRotate[1]);
        EXPECT_FLOAT_EQ(scaled.rotation, e.scaleRotate[2]);
        EXPECT_FLOAT_EQ(scaled.childScaleX, e.scaleRotate[3]);
        EXPECT_FLOAT_EQ(scaled.childScaleY, e.scaleRotate[4]);

        EmSpriteTransform tinted = t;
        const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        tinted.Colorize(half, 0x80808080u);
        EXPECT_FLOAT_EQ(tinted.multiply[0], e.colorize);
        EXPECT_EQ(tinted.addColor, e.colorizeAdd);

        float x = 1, y = 1, z = 0;
        t.ApplyToPoint(&x, &y, &z);
        EXPECT_NEAR(x, e.point[0], 1e-4);
        EXPECT_NEAR(y, e.point[1], 1e-4);
        EXPECT_NEAR(z, e.point[2], 1e-4);

        float sx = 3, sy = 3, r = 5;
        t.ApplyToScale(&sx, &sy, &r);
        EXPECT_FLOAT_EQ(sx, e.scale[0]);
        EXPECT_FLOAT_EQ(sy, e.scale[1]);
        EXPECT_FLOAT_EQ(r, e.scale[2]);

        float factors[4] = {1, 1, 1, 1};
        uint32_t add = 0x80C0C0C0u;
        t.ApplyToColor(factors, &add);
        EXPECT_FLOAT_EQ(factors[0], e.color);
        EXPECT_EQ(add, e.colorAdd);
    }
    EXPECT_EQ(EmSpriteAddColor(0xC0, 0x80), 0xFFu) << "0x80 on 0xC0 saturates";
    // Each byte is added on its own and stops at 0xFF: 01 + 01 is 02, C0 + 80 gives FF, 00 stays
    // 00 and 80 + 80 gives FF. Nothing carries into the neighbouring channel.
    EXPECT_EQ(EmSpriteAddColor(0x01C00080u, 0x01800080u), 0x02FF00FFu);
}

TEST_F(SpriteRendererTest, SpritePassStatesAndQuad) {
    const EmSpriteDepthSettings depth{1, 0, 7};
    const EmSpriteAlphaTestSettings alpha{1, 6, 9};
    Renderer()->SetDepthSettings(&depth);
    Renderer()->SetAlphaTestSettings(&alpha);
    // Target 1 gets mask 5 before the arena is cleared, so this call leaves no line in the list.
    // BeginSprite must save the 5.
    State()->SetColorWriteMaskAt(5, 1);
    ClearArena();
    Renderer()->BeginSprite(View());
    EXPECT_TRUE(Renderer()->IsInSpritePass());
    EXPECT_EQ(Renderer()->GetSavedTargetMask(), 5u);
    EmSpriteVertex quad[4];
    for (int i = 0; i < 4; ++i) quad[i].x = static_cast<float>(i);
    Renderer()->DrawQuad(quad, View());
    // Changing the mask inside the pass shows that EndSprite restores the saved value and does not
    // just keep the current one. This call is the "ColorWrite 1 0" expected first after the draw.
    State()->SetColorWriteMaskAt(0, 1);
    Renderer()->EndSprite(View());
    EXPECT_FALSE(Renderer()->IsInSpritePass());
    std::vector<std::string> lines = Decoded();
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());  // the list's key
    const std::vector<std::string> expected = {
        "ZEnable 1", "ZWrite 0", "ZFunc 7", "AlphaTest 1", "AlphaFunc 6 9", "Cull 1",
    };
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    // The declaration, then view x projection in registers 0-3.
    EXPECT_EQ(lines[6].rfind("VertexDeclaration", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7].rfind("VsFloat 0 4: 0.0015625 0 0 -1.00078", 0), 0u) << lines[7];
    EXPECT_EQ(lines[8].rfind("DrawPrimitiveUP 5 2 28 ", 0), 0u) << lines[8];
    const std::vector<std::string> end = {
        "ColorWrite 1 0", "ZEnable 1",     "ZWrite 1", "ZFunc 4",
        "AlphaTest 0",    "AlphaFunc 8 0", "Cull 3",   "Blend 0 0x01220122",
    };
    // Indices 0 to 8 hold the six states, the declaration, the matrix and the draw, so what
    // follows the draw starts at 9.
    for (size_t i = 0; i < end.size(); ++i) EXPECT_EQ(lines[9 + i], end[i]) << i;
    EXPECT_EQ(lines.back(), "ColorWrite 1 5") << "target 1's mask comes back";
    const std::vector<Testing::Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0][3].x, 3.0f);
}

}  // namespace
}  // namespace Prelk::Eva

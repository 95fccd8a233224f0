// Action players: clocks, wrapping and completion, key search with event keys, the three
// interpolations, the whole-action loop and pause, blend kinds, the quad's rectangle, texture
// coordinates and draw state, and the recorded quads against vertices worked out by hand.
#include "ui/sprite/sprite_action_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Eva {
namespace {

using Testing::SpriteTest;

class SpriteActionPlayerTest : public SpriteTest {
protected:
    EmSpriteActionPlayer* Play(const std::string& text, const char* action,
                               EmTextureList* textures = nullptr) {
        const EmSpriteLayout* layout = Compile(text);
        EmSpriteActionPlayer* player = CreateSpriteActionPlayerByName(layout, action, textures);
        EXPECT_NE(player, nullptr);
        return player;
    }
    static int32_t Whole(const EmSpriteKeyTrack* track) { return track->frame >> 16; }
};

// Counts the binds of each index with the parameters last bound.
class RecordingCallback : public IEmSpriteActionCallback {
public:
    void OnBind(EmSpriteActionPlayer* player) override {
        ++binds;
        last = *player->GetCallbackParams();
    }
    void OnBeginDraw(EmSpriteActionPlayer*, EmRenderView*) override { ++begins; }
    void OnEndDraw(EmSpriteActionPlayer*, EmRenderView*) override { ++ends; }
    int binds = 0;
    int begins = 0;
    int ends = 0;
    EmSpriteCallbackParams last;
};

TEST_F(SpriteActionPlayerTest, UnknownActionsAndAnEmptyPoolGiveNoPlayer) {
    const EmSpriteLayout* layout = Compile("action a rect=0,0,1,1\n");
    EXPECT_EQ(CreateSpriteActionPlayerByName(layout, "b", nullptr), nullptr);
    EXPECT_EQ(CreateSpriteActionPlayer(layout, 1, nullptr), nullptr);
    EXPECT_EQ(CreateSpriteActionPlayer(layout, -1, nullptr), nullptr);
    EmSpriteActionPlayer* player = CreateSpriteActionPlayer(layout, 0, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->SetActionByName(nullptr, "zzz"), -3);
    EXPECT_EQ(player->SetActionByNumber(nullptr, 7), -3);
    EXPECT_EQ(std::string(player->GetActionName()), "a");
    player->Release();
    player->Release();  // a second release is ignored
    EmSpriteStatistics stats;
    Renderer()->GetStatistics(&stats);
    EXPECT_EQ(stats.playersInUse, 0u);

    const EmSpriteRendererDesc one{1, 1, 1, 1, 8, 8};
    ASSERT_EQ(Renderer()->Initialize(&one), 0);
    EmSpriteActionPlayer* first = CreateSpriteActionPlayer(layout, 0, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateSpriteActionPlayer(layout, 0, nullptr), nullptr);
    EXPECT_EQ(first->Clone(), nullptr);
    first->Release();
}

TEST_F(SpriteActionPlayerTest, AStoppingTrackHoldsItsLastValueAndEnds) {
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,1,1\ntrack position end=10\nkey 0 linear 0 0\nkey 10 step 50 5\n", "a");
    for (int i = 0; i < 9; ++i) {
        p->Update();
        EXPECT_FALSE(p->IsFinished()) << i;
    }
    p->Update();  // frame 10: the end
    EXPECT_FLOAT_EQ(p->EvaluateTrack(kEmSpriteQuadPosition).position.x, 50.0f);
    p->Update();  // the completion shows on the update after the end
    EXPECT_TRUE(p->IsFinished());
    for (int i = 0; i < 5; ++i) p->Update();
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadPosition)), 10);
    EXPECT_FLOAT_EQ(p->EvaluateTrack(kEmSpriteQuadPosition).position.x, 50.0f);
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->completions, 1);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, ALoopOfSixtyShowsEveryFrameAndCounts) {
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,1,1\ntrack position end=60 loop\nkey 0 linear 0 0\nkey 60 step 60 0\n",
        "a");
    std::vector<int32_t> frames;
    for (int i = 0; i < 130; ++i) {
        p->Update();
        frames.push_back(Whole(p->GetTrack(kEmSpriteQuadPosition)));
    }
    for (int i = 0; i < 130; ++i) EXPECT_EQ(frames[i], (i + 1) % 60) << i;
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->completions, 2);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, AFastClockStillFiresTheStepKeyItPasses) {
    RecordingCallback callback;
    Renderer()->SetCallback(5, &callback);
    EmSpriteActionPlayer* p = Play(
        "action a\ntrack callback end=30\nkey 0 step -1\nkey 10 step -1\nkey 11 step 5 7 8 9\n"
        "key 12 step -1\n",
        "a");
    p->SetSpeedFrames(2);
    for (int i = 0; i < 5; ++i) p->Update();  // frames 2 .. 10
    EXPECT_EQ(callback.binds, 0);
    p->Update();  // frame 12: key 11 was passed between two updates
    EXPECT_EQ(callback.binds, 1);
    EXPECT_EQ(callback.last.parameters[0], 7);
    EXPECT_EQ(callback.last.parameters[2], 9);
    EXPECT_EQ(p->GetCallbackParams()->index, -1) << "the current key is bound after the event key";
    EXPECT_FALSE(p->IsCallbackBound());
    Renderer()->SetCallback(5, nullptr);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, LinearValuesAndCallbackRounding) {
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,1,1\n"
        "track colour end=20\nkey 0 linear 0 0 0 0 0x00000000\nkey 10 linear 1 1 1 1 0x00FF8040\n"
        "key 20 step -1 1 1 1\n"
        "track callback end=10\nkey 0 linear 3 0 -1 10\nkey 10 step 3 3 -2 10\n",
        "a");
    p->SetFrameFrames(5);
    p->GetTrack(kEmSpriteQuadColor)->key = 0;
    const EmSpriteValue half = p->EvaluateTrack(kEmSpriteQuadColor);
    EXPECT_FLOAT_EQ(half.color.multiply[0], 0.5f);
    EXPECT_EQ(half.color.add, 0x007F4020u);
    const EmSpriteValue params = p->EvaluateTrack(kEmSpriteCallbacks);
    EXPECT_EQ(params.callback.parameters[0], 2) << "1.5 rounds away from zero";
    EXPECT_EQ(params.callback.parameters[1], -2) << "-1.5 rounds away from zero";
    EXPECT_EQ(params.callback.parameters[2], 10);
    p->SetFrameFrames(18);
    p->Update();  // frame 19: from 1 towards -1, at t = 0.9 the factor would be -0.8
    const EmSpriteValue below = p->EvaluateTrack(kEmSpriteQuadColor);
    EXPECT_EQ(below.color.multiply[0], 0.0f);
    EXPECT_FLOAT_EQ(below.color.multiply[1], 1.0f);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, CatmullRomMeetsItsKeysAndEqualKeysDoNotDivide) {
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,1,1\ntrack position end=20\nkey 0 step 7 8 9\nkey 10 catmull 30 40 50\n",
        "a");
    p->SetFrameFrames(9);
    p->Update();  // frame 10, t = 0: P1
    EmSpritePositionValue v = p->EvaluateTrack(kEmSpriteQuadPosition).position;
    EXPECT_FLOAT_EQ(v.x, 30.0f);
    EXPECT_FLOAT_EQ(v.z, 50.0f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    p->SetFrameFrames(25);
    p->Update();  // held at the end 20, t = 1: P2, the key after the last (the first)
    v = p->EvaluateTrack(kEmSpriteQuadPosition).position;
    EXPECT_FLOAT_EQ(v.x, 7.0f);
    EXPECT_FLOAT_EQ(v.y, 8.0f);
    p->Release();

    // Halfway between two keys every weight counts: P0 and P3 pull by -1/16 each, P1 and P2 by
    // 9/16 each.
    EmSpriteActionPlayer* curve = Play(
        "action c rect=0,0,1,1\ntrack position end=40\nkey 0 linear 20 0\n"
        "key 10 catmull 10 0\nkey 20 linear 40 0\nkey 30 linear 100 0\n",
        "c");
    curve->SetFrameFrames(14);
    curve->Update();  // frame 15, t = 0.5 from key 10
    v = curve->EvaluateTrack(kEmSpriteQuadPosition).position;
    EXPECT_FLOAT_EQ(v.x, -0.0625f * 20.0f + 0.5625f * 10.0f + 0.5625f * 40.0f - 0.0625f * 100.0f);
    curve->Release();

    EmSpriteActionPlayer* same = Play(
        "action b rect=0,0,1,1\ntrack position end=5\nkey 5 linear 1 2\nkey 5 linear 9 9\n", "b");
    same->SetFrameFrames(4);
    same->Update();
    v = same->EvaluateTrack(kEmSpriteQuadPosition).position;
    EXPECT_FLOAT_EQ(v.x, 9.0f) << "t = 0 at the last of two equal keys";
    same->Release();
}

TEST_F(SpriteActionPlayerTest, NegativeFramesEndZeroAndDuration) {
    EmSpriteActionPlayer* p = Play(
        "action a length=40 rect=0,0,1,1\ntrack position end=60 loop\nkey 0 linear 0 0\n"
        "key 60 step 60 0\ntrack scale end=60\nkey 0 step 1 1 1 1\n"
        "track colour end=0\nkey 0 step 1 1 1 1\n",
        "a");
    Renderer()->SetFrameStep(0.0f);
    p->SetFrameFrames(-10);
    p->Update();
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadPosition)), 50) << "a loop wraps back from the end";
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->completions, 0);
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadScale)), 0) << "a stopping track stops at 0";
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadColor)->frame, 0) << "an end of 0 keeps frame 0";
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadColor)->completions, 1);

    p->SetDuration(0);  // ignored: no division by zero
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->speed, 0x10000);
    p->SetDuration(20);  // 40 frames over 20 updates
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->speed, 0x20000);
    p->SetSpeedFloat(0.5f);
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadScale)->speed, 0x8000);
    p->SetFrameFraction(0.25f);
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->frame, 10 << 16);
    p->AdvanceFraction(0.5f);
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->frame, 30 << 16);
    p->AdvanceFloat(1.5f);
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->frame, (31 << 16) + 0x8000);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, WholeActionLoopAndPause) {
    EmSpriteActionPlayer* p = Play(
        "action a length=10 loop rect=0,0,1,1\ntrack position end=10\nkey 0 linear 0 0\n"
        "key 10 step 10 0\n",
        "a");
    EXPECT_TRUE(p->IsLooping());
    for (int i = 0; i < 10; ++i) p->Update();
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadPosition)), 10);
    p->Update();  // every track has completed: the action's length comes off every clock
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadPosition)), 1);
    EXPECT_FALSE(p->IsFinished());

    p->Start();
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->frame, 0);
    EXPECT_EQ(p->GetControlFlags(), kEmSpriteLoopAction);
    p->SetControlBits(kEmSpritePaused);
    for (int i = 0; i < 3; ++i) p->Update();
    EXPECT_EQ(p->GetTrack(kEmSpriteQuadPosition)->frame, 0);
    EXPECT_TRUE(p->IsFinished()) << "a paused player counts as finished";
    p->ClearControlBits(kEmSpritePaused);
    p->Update();
    EXPECT_EQ(Whole(p->GetTrack(kEmSpriteQuadPosition)), 1);
    p->Release();
}

TEST_F(SpriteActionPlayerTest, BlendKindsAndTheWinMark) {
    struct Case {
        uint32_t kind;
        uint32_t word;
    };
    const Case cases[] = {{0, 0x01220122u}, {1, 0x06250625u}, {2, 0x02250225u}, {3, 0x02650265u},
                          {4, 0x02210625u}, {9, 0x02210625u}};  // 9 keeps the word
    std::string text = "action a rect=0,0,1,1\ntrack colour end=6\n";
    for (uint32_t i = 0; i < std::size(cases); ++i)
        text +=
            "key " + std::to_string(i) + " step 1 1 1 1 0 " + std::to_string(cases[i].kind) + "\n";
    EmSpriteActionPlayer* p = Play(text, "a");
    EXPECT_EQ(p->GetDrawState()->blend, 0x01220122u);
    for (uint32_t i = 1; i < std::size(cases); ++i) {
        p->Update();
        EXPECT_EQ(p->GetDrawState()->blend, cases[i].word) << "kind " << cases[i].kind;
    }
    p->Release();

    EmTextureList* textures = Textures({{8, 8}});
    const std::string mark =
        "rect=0,0,8,8\ntrack cell\nkey 0 step 0\ntrack colour\n"
        "key 0 step 1 1 1 1 0 2\n";
    EmSpriteActionPlayer* blink = Play("action winmark_blink " + mark, "winmark_blink", textures);
    EXPECT_EQ(blink->GetDrawState()->blend, 0x02210625u);
    EXPECT_EQ(blink->GetDrawState()->targetMask, 0u);
    EmSpriteActionPlayer* other = Play("action winmark " + mark, "winmark", textures);
    EXPECT_EQ(other->GetDrawState()->blend, 0x02250225u);
    EXPECT_EQ(other->GetDrawState()->targetMask, 7u);
    // A clone of the blink still draws as one; set to another action, it no longer does.
    EmSpriteActionPlayer* copy = blink->Clone();
    ASSERT_NE(copy, nullptr);
    copy->Update();
    EXPECT_EQ(copy->GetDrawState()->blend, 0x02210625u);
    const EmSpriteLayout* both = Compile("action winmark_blink " + mark + "action winmark " + mark);
    ASSERT_EQ(copy->SetActionByName(both, "winmark"), 0);
    copy->Update();
    EXPECT_EQ(copy->GetDrawState()->blend, 0x02250225u);
    copy->Release();
    blink->Release();
    other->Release();
}

TEST_F(SpriteActionPlayerTest, RectangleFitAndTextureCoordinates) {
    EmTextureList* textures = Textures({{64, 32}, {128, 16}});
    struct Case {
        const char* flags;
        const char* rect;
        const char* cell;
        float corners[4];  // left, top, right, bottom
        float uv[4];       // u0, v0, u1, v1
        bool textured;
    };
    const Case cases[] = {
        {"", "-8,-4,8,4", "0 16 8 48 24", {-8, -4, 8, 4}, {0.25f, 0.25f, 0.75f, 0.75f}, true},
        {"whole", "-8,-4,8,4", "0 16 8 48 24", {-8, -4, 8, 4}, {0, 0, 1, 1}, true},
        {"uv255", "-8,-4,8,4", "1 51 0 255 102", {-8, -4, 8, 4}, {0.2f, 0, 1, 0.4f}, true},
        {"fit", "0,0,0,0", "0", {-32, -16, 32, 16}, {0, 0, 1 / 64.0f, 1 / 32.0f}, true},
        {"fit whole", "-10,-5,10,5", "1", {-64, -8, 64, 8}, {0, 0, 1, 1}, true},
        {"whole", "-8,-4,8,4", "2", {-8, -4, 8, 4}, {0, 0, 1, 1}, false},  // past the list
        {"whole", "-8,-4,8,4", "-1", {-8, -4, 8, 4}, {0, 0, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + " / " + c.cell);
        layouts_.clear();
        EmSpriteActionPlayer* p = Play(std::string("action a ") + c.flags + " rect=" + c.rect +
                                           "\ntrack cell\nkey 0 step " + c.cell + "\n",
                                       "a", textures);
        ASSERT_TRUE(p->HasVisibleQuad());
        const EmSpriteVertex* v = p->GetVertices();
        EXPECT_FLOAT_EQ(v[0].x, c.corners[0]);
        EXPECT_FLOAT_EQ(v[0].y, c.corners[1]);
        EXPECT_FLOAT_EQ(v[3].x, c.corners[2]);
        EXPECT_FLOAT_EQ(v[3].y, c.corners[3]);
        EXPECT_FLOAT_EQ(v[0].u, c.uv[0]);
        EXPECT_FLOAT_EQ(v[0].v, c.uv[1]);
        EXPECT_FLOAT_EQ(v[3].u, c.uv[2]);
        EXPECT_FLOAT_EQ(v[3].v, c.uv[3]);
        EXPECT_EQ(p->GetDrawState()->texture != nullptr, c.textured);
        EXPECT_EQ(
            p->GetDrawState()->shader,
            Renderer()->GetShader(c.textured ? kEmSpriteShaderTextured : kEmSpriteShaderFill));
        p->Release();
    }
    // Without fit a zero rectangle draws nothing: the action only animates its transform.
    EmSpriteActionPlayer* bare = Play("action z\ntrack cell\nkey 0 step 0\n", "z", textures);
    EXPECT_FALSE(bare->HasVisibleQuad());
    bare->Release();
}

TEST_F(SpriteActionPlayerTest, CellAddressAndFilterFlags) {
    EmTextureList* textures = Textures({{8, 8}});
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,8,8 whole\ntrack cell end=2\nkey 0 step 0 0 0 8 8 0 0\n"
        "key 1 step 0 0 0 8 8 3 3\nkey 2 step 0 0 0 8 8 1 2\n",
        "a", textures);
    struct Expect {
        uint8_t u, v, min, mag;
    };
    const Expect expected[] = {{1, 1, 2, 2}, {3, 3, 1, 1}, {1, 3, 1, 2}};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) p->Update();
        const EmSpriteDrawState* s = p->GetDrawState();
        EXPECT_EQ(s->addressU, expected[i].u) << i;
        EXPECT_EQ(s->addressV, expected[i].v) << i;
        EXPECT_EQ(s->minFilter, expected[i].min) << i;
        EXPECT_EQ(s->magFilter, expected[i].mag) << i;
        EXPECT_EQ(s->mipFilter, 0) << i;
    }
    p->Release();
}

TEST_F(SpriteActionPlayerTest, TheRenderersFilterFlagSamplesEveryCellByPointWhileSet) {
    EmTextureList* textures = Textures({{8, 8}});
    EmSpriteActionPlayer* p = Play(
        "action a rect=0,0,8,8 whole\ntrack cell end=2\nkey 0 step 0 0 0 8 8 0 0\n"
        "key 1 step 0 0 0 8 8 0 0\nkey 2 step 0 0 0 8 8 0 0\n",
        "a", textures);
    EXPECT_EQ(p->GetDrawState()->minFilter, kEmFilterLinear);
    Renderer()->SetFilterFlag(1);
    p->Update();
    EXPECT_EQ(p->GetDrawState()->minFilter, kEmFilterPoint);
    EXPECT_EQ(p->GetDrawState()->magFilter, kEmFilterPoint);
    Renderer()->SetFilterFlag(0);
    p->Update();
    EXPECT_EQ(p->GetDrawState()->minFilter, kEmFilterLinear);
    EXPECT_EQ(p->GetDrawState()->magFilter, kEmFilterLinear);
    p->Release();
}

// A node with a left-top anchor plays an action with a rotated, scaled, tinted quad under a
// parent transform; the recorded 112-byte quad holds the vertices worked out by hand.
TEST_F(SpriteActionPlayerTest, RecordedQuadEqualsGoldenVertices) {
    EmTextureList* textures = Textures({{64, 64}});
    const EmSpriteLayout* layout = Compile(
        "action a rect=-10,-5,10,5 whole\n"
        "track position\nkey 0 step 100 50 0.5\n"
        "track scale\nkey 0 step 1 1 2 1 90\n"
        "track colour\nkey 0 step 1 0.5 0.25 1 0x01020304 1\n"
        "track cell\nkey 0 step 0\n"
        "node n left top action=a\n");
    const EmSpriteRegion region{20.0f, 10.0f, 1280.0f, 720.0f};
    Renderer()->SetVisibleRegion(&region);
    EmSpriteNode* node = CreateSpriteNode(layout, 0, textures);
    ASSERT_NE(node, nullptr);
    EmSpriteTransform* top = EmSpriteTransform::GetTop();
    top->addColor = 0x00FFFFFFu;  // saturates with the key's add colour
    node->Update();
    ClearArena();
    node->Draw(View());
    const std::vector<Testing::Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    // Corners (+-10, +-5) scaled by (2, 1) and turned by 90 degrees: (x, y) -> (-y, x); then the
    // position (100, 50) and the anchor (-20, -10).
    const float expected[4][2] = {{85, 20}, {85, 60}, {75, 20}, {75, 60}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quads[0][i].x, expected[i][0], 1e-4) << i;
        EXPECT_NEAR(quads[0][i].y, expected[i][1], 1e-4) << i;
        EXPECT_EQ(quads[0][i].z, 0.0f);
        EXPECT_EQ(quads[0][i].diffuse, 0xFFFF7F3Fu) << i;
        EXPECT_EQ(quads[0][i].add, 0x01FFFFFFu) << i;
    }
    EXPECT_EQ(quads[0][0].u, 0.0f);
    EXPECT_EQ(quads[0][3].u, 1.0f);
    EXPECT_EQ(quads[0][1].v, 0.0f);
    EXPECT_EQ(quads[0][2].v, 1.0f);
    EXPECT_EQ(node->GetPlayer()->GetDepthKey(), 0x8000);
    node->Release();
}

TEST_F(SpriteActionPlayerTest, BoundCallbacksBracketTheirQuadAndClonesCopyEverything) {
    RecordingCallback callback;
    Renderer()->SetCallback(3, &callback);
    EmSpriteActionPlayer* p =
        Play("action a rect=0,0,4,4\ntrack callback\nkey 0 step 3 1 2 3\n", "a");
    EXPECT_TRUE(p->IsCallbackBound());
    EXPECT_EQ(callback.binds, 1);
    ClearArena();
    p->Draw(View());
    EXPECT_EQ(callback.begins, 1);
    EXPECT_EQ(callback.ends, 1);
    EXPECT_EQ(Quads().size(), 1u);
    p->SetFrameFrames(0);
    p->AdvanceFrames(0);
    EmSpriteActionPlayer* copy = p->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCallbackParams()->parameters[1], 2);
    EXPECT_TRUE(copy->IsCallbackBound());
    EXPECT_EQ(copy->GetActionRecord(), p->GetActionRecord());
    EXPECT_EQ(copy->GetVertices()[3].x, p->GetVertices()[3].x);
    Renderer()->SetCallback(3, nullptr);
    copy->Release();
    p->Release();
}

TEST_F(SpriteActionPlayerTest, AMissingProgramSkipsItsQuads) {
    EmSpriteActionPlayer* p = Play("action a rect=0,0,4,4\n", "a");
    p->SetShader(-2, kEmSpriteShaderFill);  // as the table answers for a missing name
    p->Start();
    ClearArena();
    p->Draw(View());
    EXPECT_TRUE(Quads().empty());
    p->Release();
}

}  // namespace
}  // namespace Prelk::Eva

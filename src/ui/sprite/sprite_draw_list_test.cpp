// Sprite draw lists: equal states batched into one strip, callback players drawn alone, the
// stable sort kinds, the four selection modes, unique and one-shot entries, start delays, full
// pools and queues, and a renderer rebuilt under a live list.
#include "ui/sprite/sprite_draw_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game::Sprite {
namespace {

using Eva::EmSpriteNode;
using Eva::EmSpriteVertex;

// Quads at x = 0, 10, ... by action; z gives the depth key; "tex1" samples the second texture;
// "cb" binds callback 200; "short" ends after 5 frames.
constexpr const char* kLayout = R"(
action a rect=0,0,4,4
track position
key 0 step 0 0 1
track cell
key 0 step 0 0 0 4 4
action b rect=0,0,4,4
track position
key 0 step 10 0 5
track cell
key 0 step 0 0 0 4 4
action c rect=0,0,4,4
track position
key 0 step 20 0 1
track cell
key 0 step 1 0 0 4 4
action d rect=0,0,4,4
track position
key 0 step 30 0 5
track cell
key 0 step 1 0 0 4 4
action plain rect=0,0,4,4
track position
key 0 step 40 0 1
action cb rect=0,0,4,4
track position
key 0 step 50 0 1
track callback
key 0 step 200 1 2 3
action short length=5 rect=0,0,4,4
track colour
key 0 linear 1 1 1 1
key 5 step 1 1 1 0
action counter length=100 rect=0,0,4,4
track position
key 0 linear 60 0 1
key 100 step 160 0 1
node a action=a
node b action=b
node c action=c
node d action=d
node plain action=plain
node cb action=cb
node short action=short
node counter action=counter
node parent action=a
node child parent=parent action=b
)";

// Marks its calls in the command stream so their place among the draws shows.
class MarkingCallback final : public Eva::IEmSpriteActionCallback {
public:
    void OnBeginDraw(Eva::EmSpriteActionPlayer*, Eva::EmRenderView* view) override {
        const float mark[4] = {1, 0, 0, 0};
        view->GetRenderState()->SetPsConstants(250, mark, 1);
    }
    void OnEndDraw(Eva::EmSpriteActionPlayer*, Eva::EmRenderView* view) override {
        const float mark[4] = {2, 0, 0, 0};
        view->GetRenderState()->SetPsConstants(251, mark, 1);
    }
};

class SpriteDrawListTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        Eva::Testing::SpriteTest::SetUp();
        if (HasFatalFailure()) return;
        layout_ = Compile(kLayout);
        textures_ = Textures({{64, 64}, {32, 32}});
        Renderer()->SetCallback(200, &callback_);
    }
    NodeHandle Node(const char* name) {
        NodeHandle node = MakeNodeHandle(Eva::CreateSpriteNodeByName(layout_, name, textures_));
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    // Every strip drawn so far, as its vertices.
    std::vector<std::vector<EmSpriteVertex>> Strips() const {
        std::vector<std::vector<EmSpriteVertex>> strips;
        const uint32_t* words = arena_.GetWords();
        for (uint32_t i = 0; i < arena_.GetWordCount();) {
            const uint32_t header = words[i];
            const uint32_t size = Afx::CommandSize(header);
            if (header == Afx::kCommandEndWord || size == 0) {
                ++i;
                continue;
            }
            if (Afx::CommandOpcode(header) == Afx::CommandOp::kDrawPrimitiveUP) {
                const uint32_t count = words[i + 2] + 2;  // a strip: primitives + 2
                std::vector<EmSpriteVertex> v(count);
                std::memcpy(static_cast<void*>(v.data()),
                            words + i + static_cast<int32_t>(words[i + 4]),
                            count * sizeof(EmSpriteVertex));
                strips.push_back(std::move(v));
            }
            i += size;
        }
        return strips;
    }
    // The x of every quad drawn, in drawing order (a strip's quads start every sixth vertex).
    std::vector<float> DrawnX() const {
        std::vector<float> xs;
        for (const auto& strip : Strips())
            for (size_t q = 0; q < strip.size(); q += 6) xs.push_back(strip[q].x);
        return xs;
    }
    // The decoded commands from the first line that starts with `from` on.
    std::vector<std::string> LinesFrom(const std::string& from) const {
        std::vector<std::string> lines = Decoded();
        size_t i = 0;
        while (i < lines.size() && lines[i].rfind(from, 0) != 0) ++i;
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                        lines.end());
    }
    static bool Has(const std::vector<std::string>& lines, size_t from, size_t to,
                    const std::string& prefix) {
        for (size_t i = from; i < to && i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return true;
        return false;
    }
    static size_t Find(const std::vector<std::string>& lines, size_t from,
                       const std::string& prefix) {
        while (from < lines.size() && lines[from].rfind(prefix, 0) != 0) ++from;
        return from;
    }

    const Eva::EmSpriteLayout* layout_ = nullptr;
    Eva::EmTextureList* textures_ = nullptr;
    MarkingCallback callback_;
};

TEST_F(SpriteDrawListTest, EqualStatesMakeOneStrip) {
    struct Case {
        int quads;
        uint32_t vertices, primitives;
    } cases[] = {{1, 4, 2}, {2, 10, 8}, {3, 16, 14}};
    for (const Case& c : cases) {
        DrawList list;
        std::vector<NodeHandle> nodes;
        for (int i = 0; i < c.quads; ++i) {
            nodes.push_back(Node("a"));
            ASSERT_TRUE(list.Add(nodes.back(), 1, 0));
        }
        list.Update(1, 0);
        ClearArena();
        list.Render(View(), 1, 0, 0);
        const auto strips = Strips();
        ASSERT_EQ(strips.size(), 1u) << c.quads;
        ASSERT_EQ(strips[0].size(), c.vertices);
        EXPECT_EQ(Eva::EmSpriteStripPrimitives(static_cast<uint32_t>(c.quads)), c.primitives);
        EXPECT_EQ(LinesFrom("DrawPrimitiveUP")[0].rfind(
                      "DrawPrimitiveUP 5 " + std::to_string(c.primitives) + " 28", 0),
                  0u);
        // Between two quads: the last vertex and the next first vertex, repeated.
        const EmSpriteVertex* quad = nodes[0]->GetPlayer()->GetVertices();
        for (int q = 0; q < c.quads; ++q)
            for (int v = 0; v < 4; ++v) EXPECT_EQ(strips[0][6 * q + v].x, quad[v].x);
        if (c.quads > 1) {
            EXPECT_EQ(strips[0][4].y, quad[3].y);
            EXPECT_EQ(strips[0][5].y, quad[0].y);
        }
    }
}

TEST_F(SpriteDrawListTest, CallbackPlayerIsDrawnAloneAndTheNextSetsEveryState) {
    DrawList list;
    NodeHandle first = Node("plain"), bound = Node("cb"), next = Node("plain");
    for (const NodeHandle& n : {first, bound, next}) ASSERT_TRUE(list.Add(n, 1, 0));
    list.Update(1, 0);
    ASSERT_TRUE(bound->GetPlayer()->IsCallbackBound());
    ClearArena();
    list.Render(View(), 1, 0, 0);
    // Three draws: the run is broken by the callback player, drawn between its two marks.
    EXPECT_EQ(DrawnX(), (std::vector<float>{40, 50, 40}));
    const std::vector<std::string> lines = LinesFrom("VertexDeclaration");
    const size_t firstDraw = Find(lines, 0, "DrawPrimitiveUP");
    const size_t begin = Find(lines, firstDraw, "PsFloat 250");
    const size_t quad = Find(lines, begin, "DrawPrimitiveUP");
    const size_t end = Find(lines, quad, "PsFloat 251");
    const size_t lastDraw = Find(lines, end, "DrawPrimitiveUP");
    ASSERT_LT(lastDraw, lines.size());
    EXPECT_EQ(end, quad + 1);
    EXPECT_EQ(lines[quad].rfind("DrawPrimitiveUP 5 2 28", 0), 0u) << "one quad";
    // The first draw of the pass and the one after the callback set every state but the null
    // texture.
    for (const auto& [from, to] : {std::pair{size_t{0}, firstDraw}, std::pair{end, lastDraw}}) {
        for (const char* state : {"Blend 0 ", "SamplerAddress 0 ", "SamplerFilter 0 ",
                                  "ColorWrite 1 ", "PixelShader"})
            EXPECT_TRUE(Has(lines, from, to, state)) << state << " before line " << to;
        EXPECT_FALSE(Has(lines, from, to, "Texture 0")) << "before line " << to;
    }
    // Equal states around the callback: it changes nothing before its own begin.
    EXPECT_FALSE(Has(lines, firstDraw + 1, begin, "Blend 0 "));
}

TEST_F(SpriteDrawListTest, SortKindsKeepTiesInCollectionOrder) {
    DrawList list;
    // Depth keys a 1, b 5, c 1, d 5; textures a, b the first, c, d the second.
    NodeHandle a = Node("a"), b = Node("b"), c = Node("c"), d = Node("d");
    for (const NodeHandle& n : {a, b, c, d}) ASSERT_TRUE(list.Add(n, 1, 0));
    list.Update(1, 0);
    ASSERT_EQ(a->GetPlayer()->GetDepthKey(), c->GetPlayer()->GetDepthKey());
    ASSERT_GT(b->GetPlayer()->GetDepthKey(), a->GetPlayer()->GetDepthKey());
    const bool secondFirst = reinterpret_cast<uintptr_t>(c->GetPlayer()->GetDrawState()->texture) >
                             reinterpret_cast<uintptr_t>(a->GetPlayer()->GetDrawState()->texture);
    struct Case {
        int32_t kind;
        std::vector<float> order;
    } cases[] = {
        {1, {10, 30, 0, 20}},
        {2, {0, 20, 10, 30}},
        {3, secondFirst ? std::vector<float>{20, 30, 0, 10} : std::vector<float>{0, 10, 20, 30}},
        {0, {0, 10, 20, 30}},
        {7, {0, 10, 20, 30}},
    };
    for (const Case& k : cases) {
        ClearArena();
        list.Render(View(), 1, 0, k.kind);
        EXPECT_EQ(DrawnX(), k.order) << "sort kind " << k.kind;
    }
}

TEST_F(SpriteDrawListTest, SelectionModes) {
    struct Case {
        uint32_t mask;
        int32_t mode;
        std::vector<bool> removed;  // layers 0x1, 0x6, 0x8
    } cases[] = {
        {0x2, 0, {false, true, false}},  {0x9, 0, {true, false, true}},
        {0x7, 1, {true, true, false}},   {0x2, 1, {false, false, false}},
        {0x6, 2, {false, true, false}},  {0x7, 2, {false, false, false}},
        {0, 3, {true, true, true}},      {0x1, 3, {true, true, true}},
    };
    const uint32_t layers[3] = {0x1, 0x6, 0x8};
    for (const Case& c : cases) {
        DrawList list;
        NodeHandle nodes[3] = {Node("a"), Node("b"), Node("c")};
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.Add(nodes[i], layers[i], 0));
        // The same selection drives every operation; removal shows it.
        list.SetFlag(0x40000000, true, c.mask, c.mode);
        list.RemoveLayer(c.mask, c.mode);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(!list.Contains(nodes[i].get()), c.removed[i])
                << "mask " << c.mask << " mode " << c.mode << " layer " << layers[i];
            EXPECT_EQ((nodes[i]->GetFlags() & 0x40000000) != 0, c.removed[i]);
        }
    }
}

TEST_F(SpriteDrawListTest, UniqueAddsOnceAndOneShotsLeaveWhenFinished) {
    DrawList list;
    NodeHandle a = Node("a");
    EXPECT_TRUE(list.Add(a, 1, Eva::kEmSpriteEntryUnique));
    EXPECT_FALSE(list.Add(a, 2, Eva::kEmSpriteEntryUnique));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(list.Add(a, 2, 0)) << "without 0x2 a node may be listed twice";
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.Add(NodeHandle(), 1, 0));
    list.Remove(a.get());
    EXPECT_EQ(list.GetCount(), 0u);

    // The list holds the one-shot's node: it goes back to the pool with its entry.
    {
        NodeHandle shot = Node("short");
        ASSERT_TRUE(list.Add(shot, 4, Eva::kEmSpriteEntryOneShot));
    }
    EXPECT_TRUE(list.IsFinished(8, 0)) << "nothing matches";
    EXPECT_FALSE(list.IsFinished(4, 0));
    const uint32_t nodes = Renderer()->GetNodePool().GetCount();
    int updates = 0;
    while (list.GetCount() > 0 && updates < 20) {
        list.Update(4, 0);
        ++updates;
    }
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_GE(updates, 5);
    EXPECT_EQ(Renderer()->GetNodePool().GetCount(), nodes - 1);
    EXPECT_TRUE(list.IsFinished(4, 0));
}

TEST_F(SpriteDrawListTest, DelayedEntryIsNeitherUpdatedNorDrawnUntilItsTime) {
    DrawList list;
    NodeHandle counter = Node("counter");
    ASSERT_TRUE(list.Add(counter, 1, 0, 10.0f));
    auto frame = [&] { return counter->GetPlayer()->GetTrack(0)->frame; };
    const int32_t start = frame();
    for (int update = 1; update <= 11; ++update) {
        list.Update(1, 0);
        ClearArena();
        list.Render(View(), 1, 0, 0);
        // Ten updates bring the time to the delay; only the eleventh reaches the node.
        EXPECT_EQ(list.GetDrawnCount(), update >= 10 ? 1u : 0u) << update;
        EXPECT_EQ(frame() != start, update >= 11) << update;
    }
}

TEST_F(SpriteDrawListTest, FullPoolAndQueueAndWholeTrees) {
    // 4 entries: the sentinels take two, so two nodes fit; a queue of 2 draws 2 of 3.
    const Eva::EmSpriteRendererDesc small{1100, 1100, 4, 2, 32, 256};
    ASSERT_EQ(Renderer()->Initialize(&small), 0);
    Renderer()->SetCallback(200, &callback_);
    DrawList list;
    NodeHandle a = Node("a"), parent = Node("parent"), b = Node("b");
    EXPECT_TRUE(list.Add(a, 1, 0));
    EXPECT_TRUE(list.Add(parent, 1, 0));
    EXPECT_FALSE(list.Add(b, 1, 0)) << "no entry left";
    EXPECT_EQ(list.GetCount(), 2u);
    list.Update(1, 0);
    ClearArena();
    list.Render(View(), 1, 0, 0);
    // a, then the parent's tree: the parent and its child; the child finds the queue full.
    EXPECT_EQ(list.GetDrawnCount(), 2u);
    EXPECT_EQ(list.GetDroppedCount(), 1u);
    EXPECT_EQ(DrawnX(), (std::vector<float>{0, 0}));
}

TEST_F(SpriteDrawListTest, HandleReleasesTheListAndARebuiltRendererIsNotTouched) {
    const uint32_t before = Renderer()->GetEntryPool().GetCount();
    {
        dtl::shared_ptr<DrawList> list = CreateDrawList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->Add(Node("a"), 1, 0));
        EXPECT_EQ(Renderer()->GetEntryPool().GetCount(), before + 3);
    }
    EXPECT_EQ(Renderer()->GetEntryPool().GetCount(), before) << "entries and sentinels back";
    EXPECT_EQ(Renderer()->GetNodePool().GetCount(), 0u);

    // A list made before the renderer is up takes its sentinels on its first Add; one whose
    // pools were rebuilt forgets its entries without reading them.
    Renderer()->Finalize();
    DrawList early;
    EXPECT_EQ(early.GetCount(), 0u);
    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    EXPECT_TRUE(early.Add(Node("a"), 1, 0));
    EXPECT_EQ(early.GetCount(), 1u);
    ASSERT_EQ(Renderer()->Initialize(nullptr), 0);
    EXPECT_EQ(early.GetCount(), 1u);
    EXPECT_FALSE(early.Contains(nullptr));
    early.Update(1, 0);
    EXPECT_EQ(early.GetCount(), 0u);
    EXPECT_TRUE(early.Add(Node("b"), 1, 0));
}

}  // namespace
}  // namespace Prelk::Game::Sprite

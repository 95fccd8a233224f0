// Tests of the render-command arena and writer: the word format, inline blocks, sorting,
// merging and the capacity and argument guards.
#include "platform/afx_command_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/afx_device_resource.h"

namespace Prelk::Afx {
namespace {

// Copies the bits with memcpy, because reading the word through a float pointer would break the
// language's aliasing rules.
float AsFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// An arena with one writer attached and one list open.
struct Recorder {
    // The arena is declared before the writer, so the writer that points to it is destroyed first.
    CommandArena arena;
    CommandBuffer writer;

    // The constructor attaches the writer but does not call Begin. Each test opens its own lists,
    // and CommandsOutsideAListAreRefused depends on none being open here. The checks are EXPECT
    // because a fatal ASSERT returns from the function, which a constructor does not permit.
    explicit Recorder(uint32_t words = 1024, uint32_t entries = 16) {
        EXPECT_EQ(arena.Init(words, entries), 0);
        EXPECT_EQ(writer.Init(), 0);
        writer.SetArena(&arena);
    }
    // Copies the words written so far into a vector, so the result stays valid whatever is
    // recorded afterwards. The pointer pair selects the vector's range constructor, not an element
    // list.
    std::vector<uint32_t> Words() const { return {arena.GetWords(), arena.GetWritePointer()}; }
};

TEST(CommandArenaTest, InitRoundsCapacitiesAndRefusesZeroEntries) {
    CommandArena a;
    EXPECT_EQ(a.Init(100, 0), -3);
    EXPECT_EQ(a.GetWords(), nullptr);
    // 33 words are rounded up to 64 and 17 entries to 32. The refused Init before it left no
    // memory behind, so the same object can still be set up.
    ASSERT_EQ(a.Init(33, 17), 0);
    EXPECT_EQ(a.GetWordCapacity(), 64u);
    EXPECT_EQ(a.GetListCapacity(), 32u);
    // The padding arithmetic in InlineBlockPadsToItsAlignment counts from this 128-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.GetWords()) % 128, 0u);
    // The list entries share the block with the words and begin after the whole word capacity, not
    // after the words in use: 64 words of 4 bytes put them 256 bytes in.
    EXPECT_EQ(reinterpret_cast<char*>(a.GetListBegin()),
              reinterpret_cast<char*>(a.GetWords()) + 64 * 4);
    a.Free();
    EXPECT_EQ(a.GetWords(), nullptr);
    EXPECT_EQ(a.GetWordCount(), 0u);
}

TEST(CommandBufferTest, BeginAndEndNeedAnArena) {
    CommandBuffer w;
    ASSERT_EQ(w.Init(), 0);
    // Without an arena the writer has nowhere to write, so Begin and End report -3 and AllocInline
    // returns null.
    EXPECT_EQ(w.Begin(5), -3);
    EXPECT_EQ(w.End(), -3);
    EXPECT_EQ(w.AllocInline(16, 4), nullptr);
}

TEST(CommandBufferTest, EmptyListIsTheEndWordAlone) {
    Recorder r;
    r.writer.Begin(7);
    r.writer.End();
    // A header keeps the opcode in its upper 16 bits and the command size in words in its lower
    // 16. The end word is opcode 1 with size 0, so a reader has to recognise it before stepping
    // forward by the size.
    EXPECT_EQ(r.Words(), (std::vector<uint32_t>{0x00010000u}));
    ASSERT_EQ(r.arena.GetListCount(), 1u);
    EXPECT_EQ(r.arena.GetListBegin()->wordOffset, 0u);
    EXPECT_EQ(r.arena.GetListBegin()->sortKey, 7u);
}

TEST(CommandBufferTest, FixedCommandsFollowTheWordFormat) {
    Recorder r;
    r.writer.Begin(0);
    r.writer.SetViewport(10, 20, 640, 360, 0.0f, 1.0f);
    r.writer.ClearARGB(1, 0x80FF0000u, 1.0f, 0);
    r.writer.SetSamplerParam(3, 1, 0x42);
    r.writer.SetColorWriteEnable(0xF, 2);
    r.writer.DrawPrimitive(4, 2, 9);
    r.writer.DrawPrimitiveD3DOrder(4, 9, 2);
    r.writer.DrawIndexedPrimitiveD3DOrder(4, 1, 0, 6, 3, 2);
    r.writer.End();
    const std::vector<uint32_t> w = r.Words();
    ASSERT_EQ(w.size(), 5u + 8 + 3 + 3 + 4 + 4 + 6 + 1);
    // 0x00090005 is opcode 9 with a size of 5 words, the header included. The indices below follow
    // from the sizes summed above: the clear starts at 5, the sampler parameter at 13, the colour
    // mask at 16 and the first draw at 19.
    EXPECT_EQ(w[0], 0x00090005u);
    // Two 16-bit values share a word, the first argument in the upper half: 10 and 20 give
    // 0x000A0014. The executor's SetViewport splits them the same way.
    EXPECT_EQ(w[1], 10u * 65536 + 20);
    EXPECT_EQ(w[2], 640u * 65536 + 360);
    EXPECT_EQ(AsFloat(w[4]), 1.0f);
    EXPECT_EQ(w[5], 0x00080008u);
    EXPECT_EQ(w[6], 1u);
    // The expected value is written as a product with 1/255 because the comparison is exact, and a
    // rounded decimal constant might differ in the last bit.
    EXPECT_EQ(AsFloat(w[7]), 255 * (1.0f / 255.0f));   // red
    EXPECT_EQ(AsFloat(w[8]), 0.0f);                    // green
    EXPECT_EQ(AsFloat(w[9]), 0.0f);                    // blue
    EXPECT_EQ(AsFloat(w[10]), 128 * (1.0f / 255.0f));  // alpha
    EXPECT_EQ(w[13], 0x00180003u);
    // Sampler 3 sits in the low byte and parameter 1 in the byte above it, giving 0x103.
    EXPECT_EQ(w[14], 3u | 1u << 8);
    // The target index comes before the mask in the stream, the reverse of the argument order.
    EXPECT_EQ((std::vector<uint32_t>{w[16], w[17], w[18]}),
              (std::vector<uint32_t>{0x000A0003u, 2, 0xF}));
    EXPECT_EQ((std::vector<uint32_t>{w.begin() + 19, w.begin() + 23}),
              (std::vector<uint32_t>{0x001D0004u, 4, 2, 9}));
    // The D3DOrder variant takes the start before the count, yet both calls produce the same
    // words: type 4, count 2, start 9.
    EXPECT_EQ((std::vector<uint32_t>{w.begin() + 23, w.begin() + 27}),
              (std::vector<uint32_t>{0x001D0004u, 4, 2, 9}));
    // The stream order is type, primitive count, base vertex, vertex count and start index. The
    // third argument, 0, is not stored; on playback the executor passes 0 in its place.
    EXPECT_EQ((std::vector<uint32_t>{w.begin() + 27, w.begin() + 33}),
              (std::vector<uint32_t>{0x001E0006u, 4, 2, 1, 6, 3}));
    EXPECT_EQ(w.back(), 0x00010000u);
}

TEST(CommandBufferTest, InlineBlockPadsToItsAlignment) {
    Recorder r;
    r.writer.Begin(0);
    // Write position 1 word past the block start (128-aligned): p + 4 is 8 bytes in, so a
    // 16-aligned block needs two padding words.
    r.writer.AddMarker();
    uint32_t* p = r.arena.GetWritePointer();
    // Five bytes take two data words. The header lies at byte 4, so data right behind it would
    // start at byte 8; two padding words move it to byte 16, which is 12 bytes past the header.
    void* d = r.writer.AllocInline(5, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 16, 0u);
    EXPECT_EQ(static_cast<char*>(d), reinterpret_cast<char*>(p) + 12);
    EXPECT_EQ(*p, 0x00020005u);  // 2 padding + 2 data words + header
    // Now p + 4 is 16-aligned only when p is 12 mod 16; get there and check the no-padding case.
    while ((reinterpret_cast<uintptr_t>(r.arena.GetWritePointer()) + 4) % 16 != 0)
        r.writer.AddMarker();
    p = r.arena.GetWritePointer();
    d = r.writer.AllocInline(5, 16);
    EXPECT_EQ(static_cast<void*>(p + 1), d);
    // With no padding the size is 3: one header word and two data words.
    EXPECT_EQ(*p, 0x00020003u);
    // p + 4 ≡ 4 (mod 16): three padding words.
    while ((reinterpret_cast<uintptr_t>(r.arena.GetWritePointer()) + 4) % 16 != 4)
        r.writer.AddMarker();
    p = r.arena.GetWritePointer();
    r.writer.AllocInline(5, 16);
    // The size is 6: one header word, three of padding and two of data.
    EXPECT_EQ(*p, 0x00020006u);
}

TEST(CommandBufferTest, CallbackPayloadSizes) {
    Recorder r;
    r.writer.Begin(0);
    uint32_t* p = r.arena.GetWritePointer();
    // A callback without payload also returns null although its command is written, so null alone
    // does not mean refusal.
    EXPECT_EQ(r.writer.AddCallback(2, 0), nullptr);
    EXPECT_EQ(p[0], 0x00030002u);
    EXPECT_EQ(p[1], 2u);
    p = r.arena.GetWritePointer();
    void* payload = r.writer.AddCallback(3, 5);
    EXPECT_EQ(payload, static_cast<void*>(p + 2));
    // The size is 4: header, callback index and two words for the five payload bytes.
    EXPECT_EQ(p[0], 0x00030004u);
    EXPECT_EQ(r.arena.GetWritePointer(), p + 4);
}

TEST(CommandBufferTest, SortKeyFieldSetters) {
    Recorder r;
    r.writer.SetSortKey(0xFFFFFFFFu);
    // The field covers bits 29 to 31: the value 2 becomes 0x40000000, and the 29 bits below stay
    // set, giving 0x5FFFFFFF.
    r.writer.SetSortKeyBits29(2);
    EXPECT_EQ(r.writer.GetSortKey(), 0x5FFFFFFFu);
    r.writer.SetSortKeyBits24(0x3F);  // masked to 5 bits
    EXPECT_EQ(r.writer.GetSortKey(), 0x5FFFFFFFu);
    r.writer.SetSortKeyBits24(1);
    EXPECT_EQ(r.writer.GetSortKey(), 0x41FFFFFFu);
    // This clears the four bits 20 to 23 and leaves the fields on both sides alone.
    r.writer.SetSortKeyBits20(0);
    EXPECT_EQ(r.writer.GetSortKey(), 0x410FFFFFu);
    // The lowest field is 20 bits wide, so 0x123456 loses its leading digit and 0x23456 is stored.
    r.writer.SetSortKeyBits0(0x123456);
    EXPECT_EQ(r.writer.GetSortKey(), 0x41023456u);
}

TEST(CommandBufferTest, RestartOpensANewListUnderTheCurrentKey) {
    Recorder r;
    r.writer.Begin(1);
    r.writer.SetZEnable(1);
    // A new key does not touch the list already open, which keeps key 1. Only the list that
    // Restart opens takes 9.
    r.writer.SetSortKey(9);
    r.writer.Restart();
    r.writer.SetZEnable(0);
    r.writer.End();
    ASSERT_EQ(r.arena.GetListCount(), 2u);
    EXPECT_EQ(r.arena.GetListBegin()[0].sortKey, 1u);
    EXPECT_EQ(r.arena.GetListBegin()[1].sortKey, 9u);
    // The first list holds a two-word command and its end word, so the second begins at word 3.
    EXPECT_EQ(r.arena.GetListBegin()[1].wordOffset, 3u);
    EXPECT_EQ(r.Words(),
              (std::vector<uint32_t>{0x000B0002u, 1, 0x00010000u, 0x000B0002u, 0, 0x00010000u}));
}

TEST(CommandArenaTest, SortIsStableAndUnsigned) {
    struct Case {
        std::vector<uint32_t> keys;
        std::vector<uint32_t> expectedOrder;  // indices of the recorded lists
    };
    // Equal keys have to keep their recording order: 5, 3, 5, 3 plays as lists 1, 3, 0, 2. The
    // second case separates unsigned from signed comparison, since 0x80000000 read as a signed
    // number would sort first.
    const Case cases[] = {
        {{5, 3, 5, 3}, {1, 3, 0, 2}},
        {{0x80000000u, 0x7FFFFFFFu}, {1, 0}},
        {{4}, {0}},
        {{2, 2, 2, 1, 1, 0}, {5, 3, 4, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        Recorder r;
        for (uint32_t k : c.keys) {
            r.writer.Begin(k);
            r.writer.End();
        }
        r.arena.Sort();
        std::vector<uint32_t> order;
        for (const CommandListEntry* e = r.arena.GetListBegin(); e != r.arena.GetListEnd(); ++e)
            order.push_back(e->wordOffset);  // each empty list is one word at its index
        EXPECT_EQ(order, c.expectedOrder);
    }
}

TEST(CommandBufferTest, InlineDrawsCopyTheirData) {
    Recorder r;
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    const float quad[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    r.writer.Begin(0);
    // A type the call does not draw leaves no trace, not even the inline copy of its vertices.
    r.writer.DrawPrimitiveUPInline(1, 3, tri, 12);  // point list: nothing
    EXPECT_EQ(r.arena.GetWordCount(), 0u);
    r.writer.DrawPrimitiveUPInline(4, 1, tri, 12);
    r.writer.DrawIndexedPrimitiveUPInline(4, 0, 4, 2, idx, 101, quad, 12);
    r.writer.End();
    // Walk: inline block, opcode 31, inline, inline, opcode 32, end.
    const uint32_t* w = r.arena.GetWords();
    const uint32_t* p = w;
    ASSERT_EQ(CommandOpcode(*p), CommandOp::kInline);
    p += CommandSize(*p);
    ASSERT_EQ(*p, 0x001F0005u);
    // Data operands are signed word offsets from the command's own header. The data is recorded
    // ahead of the draw, so the offset is negative, and it stays correct when the words are copied
    // elsewhere as a whole.
    const float* verts = reinterpret_cast<const float*>(p + static_cast<int32_t>(p[4]));
    EXPECT_EQ(0, std::memcmp(verts, tri, sizeof tri));
    EXPECT_LT(static_cast<int32_t>(p[4]), 0);
    // Steps over the five-word draw and then over the two inline blocks that hold the indices and
    // vertices of the second draw.
    p += 5;
    p += CommandSize(*p);
    p += CommandSize(*p);
    ASSERT_EQ(*p, 0x00200007u);
    EXPECT_EQ(p[1], 4u);
    EXPECT_EQ(p[2], 2u);
    EXPECT_EQ(p[3], 12u);
    EXPECT_EQ(p[4], 4u);
    EXPECT_EQ(0, std::memcmp(p + static_cast<int32_t>(p[5]), idx, sizeof idx));
    EXPECT_EQ(0, std::memcmp(p + static_cast<int32_t>(p[6]), quad, sizeof quad));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p + static_cast<int32_t>(p[6])) % 16, 0u);
    EXPECT_EQ(p[7], 0x00010000u);
}

TEST(CommandBufferTest, FloatConstantsAreAlignedInsideTheCommand) {
    Recorder r;
    const float v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    r.writer.Begin(0);
    r.writer.AddMarker();
    uint32_t* p = r.arena.GetWritePointer();
    r.writer.SetVertexShaderConstantF(4, v, 2);
    const uint32_t size = CommandSize(*p);
    EXPECT_EQ(CommandOpcode(*p), CommandOp::kVertexShaderConstantF);
    // The vector count is in the low half and the first register in the upper half: 2 vectors from
    // register 4.
    EXPECT_EQ(p[1], 2u | 4u << 16);
    // The third word is the offset to the data. The marker puts the header at byte 4, so the three
    // leading words end at byte 16, which is already aligned.
    const uint32_t* data = p + p[2];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(0, std::memcmp(data, v, sizeof v));
    EXPECT_EQ(p + size, data + 8);
    // Header first, vectors afterwards: the same command.
    uint32_t* q = r.arena.GetWritePointer();
    // The return value is the number of vectors accepted. WriteConstantData then fills that
    // reserved space piece by piece, continuing where the last call stopped.
    ASSERT_EQ(r.writer.BeginVertexShaderConstantF(4, 2), 2u);
    r.writer.WriteConstantData(v, 1);
    r.writer.WriteConstantData(v + 4, 1);
    r.writer.WriteConstantData(v, 5);  // more than announced: ignored
    EXPECT_EQ(0, std::memcmp(q + q[2], v, sizeof v));
    EXPECT_EQ(r.arena.GetWritePointer(), q + CommandSize(*q));
    // Boolean constants follow their operands directly.
    const int32_t b[3] = {1, 0, 1};
    uint32_t* s = r.arena.GetWritePointer();
    r.writer.SetPixelShaderConstantB(2, b, 3);
    // Size 6 is the header, two operands and three values. Four-byte values need no padding, so
    // the offset in s[2] is 3.
    EXPECT_EQ(*s, 0x00290006u);
    EXPECT_EQ(s[2], 3u);
    EXPECT_EQ(0, std::memcmp(s + 3, b, sizeof b));
}

// A resource that only counts references.
struct CountedResource : Resource {
    // The count starts at 1 for the creator, so the tests below read 2 as one reference held by a
    // recorded command.
    CountedResource() : Resource(kTexture) {}
};

TEST(CommandBufferTest, ResourceCommandsTakeAReferenceAndIndexTheObjectTable) {
    Recorder r;
    CountedResource tex, vb;
    r.writer.Begin(0);
    r.writer.SetTexture(3, &tex);
    // A null texture is still recorded, with object index 0, because playing it unbinds the
    // sampler.
    r.writer.SetTexture(4, nullptr);
    r.writer.SetStreamSource(&vb, 16, 32);
    r.writer.SetIndices(nullptr);  // nothing written for null
    r.writer.End();
    EXPECT_EQ(tex.GetRefCount(), 2);
    EXPECT_EQ(vb.GetRefCount(), 2);
    const std::vector<uint32_t> w = r.Words();
    EXPECT_EQ(w, (std::vector<uint32_t>{0x002A0003u, 3, 1, 0x002A0003u, 4, 0, 0x00210004u, 16, 32,
                                        2, 0x00010000u}));
    // Objects are numbered from 1 in the order they are first used. Index 0 and an index beyond
    // the table both give null.
    EXPECT_EQ(r.arena.GetObject(1), &tex);
    EXPECT_EQ(r.arena.GetObject(2), &vb);
    EXPECT_EQ(r.arena.GetObject(0), nullptr);
    EXPECT_EQ(r.arena.GetObject(3), nullptr);
}

TEST(CommandBufferTest, StretchRectCopiesItsRectangles) {
    Recorder r;
    // These addresses are made up. They are only stored and compared, never dereferenced.
    auto* src = reinterpret_cast<D3D9::Surface*>(0x1000);
    auto* dst = reinterpret_cast<D3D9::Surface*>(0x2000);
    r.writer.Begin(0);
    {
        CommandRect rect{1, 2, 3, 4};
        r.writer.StretchRect(src, &rect, dst, nullptr, 2);
        rect = {9, 9, 9, 9};  // the caller's rectangle is gone or reused
    }
    r.writer.End();
    const uint32_t* p = r.arena.GetWords();
    p += CommandSize(*p);  // the inline rectangles
    ASSERT_EQ(*p, 0x00300006u);
    EXPECT_EQ(r.arena.GetObject(p[1]), src);
    EXPECT_EQ(r.arena.GetObject(p[3]), dst);
    // Operand 0 stands for a null rectangle. A real rectangle cannot have offset 0, since that
    // would be the command's own header.
    EXPECT_EQ(p[4], 0u);
    EXPECT_EQ(p[5], 2u);
    CommandRect copy;
    std::memcpy(&copy, p + static_cast<int32_t>(p[2]), sizeof copy);
    EXPECT_EQ((std::vector<int32_t>{copy.left, copy.top, copy.right, copy.bottom}),
              (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(CommandBufferTest, OutOfRangeIndicesAreRefusedWhenWritten) {
    Recorder r;
    CountedResource tex;
    r.writer.Begin(0);
    r.writer.SetTexture(16, &tex);
    r.writer.SetTextureObject(16, nullptr);
    r.writer.SetRenderTarget(4, &tex);
    r.writer.SetRenderTargetSurface(4, nullptr);
    r.writer.SetColorWriteEnable(0xF, 4);
    r.writer.SetBlendState(4, 0);
    r.writer.SetSamplerFilter(16, 0);
    r.writer.SetSamplerAddress(16, 0);
    r.writer.SetSamplerMaxAnisotropy(16, 0);
    r.writer.SetSamplerParam(16, 0, 0);
    EXPECT_EQ(r.writer.AddCallback(16, 8), nullptr);
    r.writer.End();
    EXPECT_EQ(r.Words(), (std::vector<uint32_t>{0x00010000u}));
    // Ten setters and one callback are refused, each at the first index past its limit of 16 or 4.
    // The check precedes the reference, so tex keeps its count of 1.
    EXPECT_EQ(r.arena.GetRefusedCount(), 11u);
    EXPECT_EQ(tex.GetRefCount(), 1);
}

TEST(CommandBufferTest, CommandsLargerThanTheSizeFieldAreRefused) {
    // 0x30000 words are far more than any of these commands needs, so the 16-bit size field is
    // what refuses them and not the capacity.
    Recorder r(0x30000, 16);
    r.writer.Begin(0);
    EXPECT_EQ(r.writer.AddCallback(0, 0xFFFF * 4), nullptr);
    // 0x40000 bytes are 0x10000 data words, one more than the size field can hold even without the
    // header. The 0x4000 vectors below come to the same number.
    EXPECT_EQ(r.writer.AllocInline(0x40000, 4), nullptr);
    std::vector<float> many(0x4000 * 4 + 4, 1.0f);
    r.writer.SetVertexShaderConstantF(0, many.data(), 0x4000);
    r.writer.End();
    EXPECT_EQ(r.Words(), (std::vector<uint32_t>{0x00010000u}));
    EXPECT_EQ(r.arena.GetRefusedCount(), 3u);
    // The largest callback that fits the field is taken.
    r.writer.Begin(0);
    // Header and index take 2 words and the payload 0xFFFD, which makes exactly 0xFFFF.
    EXPECT_NE(r.writer.AddCallback(0, (0xFFFF - 2) * 4), nullptr);
    r.writer.End();
}

TEST(CommandBufferTest, AFullArenaDropsCommandsAndFlagsTheFrame) {
    Recorder r(32, 1);  // 32 words, 16 list entries
    CountedResource tex;
    r.writer.Begin(0);
    for (int i = 0; i < 20; ++i) r.writer.SetTexture(0, &tex);  // 3 words each
    r.writer.End();
    // Ten commands fit with the end word kept free; the rest are dropped, none written past
    // the end, and only the written ones hold references.
    EXPECT_TRUE(r.arena.IsOverflowed());
    EXPECT_EQ(r.arena.GetDroppedCount(), 10u);
    // Ten commands take 30 words and the end word is the 31st. An eleventh would need 33 words,
    // and 33 + 1 with the end word, in an arena of 32.
    EXPECT_EQ(r.arena.GetWordCount(), 31u);
    EXPECT_EQ(r.arena.GetWords()[30], 0x00010000u);
    EXPECT_EQ(tex.GetRefCount(), 11);
    // The next list still gets its end word in; a list that cannot open at all takes its
    // commands with it.
    r.writer.Begin(1);
    r.writer.SetZEnable(1);
    r.writer.End();
    EXPECT_EQ(r.arena.GetListCount(), 2u);
    // One word is left, which the end word of this list takes; its two-word command is dropped.
    EXPECT_EQ(r.arena.GetWordCount(), 32u);
    r.writer.Begin(2);
    r.writer.SetZEnable(1);
    r.writer.End();
    EXPECT_EQ(r.arena.GetListCount(), 2u);
    // Ten drops came from the first list, one from the second and two from the list that could not
    // open.
    EXPECT_EQ(r.arena.GetDroppedCount(), 13u);
    r.arena.Reset();
    EXPECT_FALSE(r.arena.IsOverflowed());
    EXPECT_EQ(r.arena.GetWordCount(), 0u);
}

TEST(CommandBufferTest, CommandsOutsideAListAreRefused) {
    Recorder r;
    CountedResource tex;
    r.writer.SetTexture(0, &tex);
    EXPECT_EQ(r.arena.GetWordCount(), 0u);
    EXPECT_EQ(tex.GetRefCount(), 1);
    EXPECT_EQ(r.arena.GetRefusedCount(), 1u);
}

TEST(CommandBufferTest, DataForNonInlineDrawsMustLieInTheStream) {
    Recorder r;
    const float outside[9] = {};
    r.writer.Begin(0);
    r.writer.DrawPrimitiveUP(4, 1, outside, 12);
    EXPECT_EQ(r.arena.GetWordCount(), 0u);
    // The 36 bytes are three vertices of 12. DrawPrimitiveUP records an offset relative to its
    // command, so it can only refer to data that already lies in the arena, such as this block.
    void* block = r.writer.AllocInline(36, 16);
    std::memcpy(block, outside, 36);
    uint32_t* p = r.arena.GetWritePointer();
    r.writer.DrawPrimitiveUP(4, 1, block, 12);
    r.writer.End();
    EXPECT_EQ(*p, 0x001F0005u);
    EXPECT_EQ(p + static_cast<int32_t>(p[4]), block);
    EXPECT_EQ(r.arena.GetRefusedCount(), 1u);
}

TEST(CommandArenaTest, AppendMergesListsAndRemapsObjects) {
    Recorder a, b;
    CountedResource t1, t2;
    auto* raw = reinterpret_cast<D3D9::Texture*>(0x4000);
    a.writer.Begin(10);
    a.writer.SetTexture(0, &t1);
    a.writer.End();
    b.writer.Begin(5);
    b.writer.SetTexture(1, &t2);
    b.writer.SetTextureObject(2, raw);
    b.writer.End();

    // The target is asked for just the 4 + 7 words and 2 entries that the sources hold.
    Recorder merged(a.arena.GetWordCount() + b.arena.GetWordCount(), 2);
    EXPECT_TRUE(merged.arena.Append(a.arena));
    EXPECT_TRUE(merged.arena.Append(b.arena));
    EXPECT_FALSE(merged.arena.IsOverflowed());
    ASSERT_EQ(merged.arena.GetListCount(), 2u);
    const CommandListEntry* e = merged.arena.GetListBegin();
    EXPECT_EQ(e[0].wordOffset, 0u);
    // The offset was 0 in its own arena and is moved by the 4 words copied before it.
    EXPECT_EQ(e[1].wordOffset, a.arena.GetWordCount());
    EXPECT_EQ(e[1].sortKey, 5u);
    const uint32_t* w = merged.arena.GetWords();
    EXPECT_EQ(merged.arena.GetObject(w[2]), &t1);
    const uint32_t* second = w + e[1].wordOffset;
    // t1 and t2 each have index 1 in their own arena, so the copied commands must be renumbered
    // for the merged table.
    EXPECT_EQ(merged.arena.GetObject(second[2]), &t2);
    EXPECT_EQ(merged.arena.GetObject(second[5]), raw);

    // Nothing to copy from an arena with lists but no words, or words but no lists.
    CommandArena empty;
    ASSERT_EQ(empty.Init(32, 16), 0);
    empty.AdvanceLists(1);
    const uint32_t before = merged.arena.GetListCount();
    EXPECT_TRUE(merged.arena.Append(empty));
    EXPECT_EQ(merged.arena.GetListCount(), before);

    // A target without room for a whole arena takes nothing of it and is flagged.
    Recorder small(32, 16);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(small.arena.Append(b.arena));  // 7 words each
    EXPECT_FALSE(small.arena.Append(b.arena));
    // Four copies take 28 of the 32 words. The fifth would need 35, so neither words nor entries
    // of it are added.
    EXPECT_EQ(small.arena.GetWordCount(), 28u);
    EXPECT_EQ(small.arena.GetListCount(), 4u);
    EXPECT_TRUE(small.arena.IsOverflowed());

    // Nor does an arena whose last list is still open (its end word is missing).
    Recorder open;
    open.writer.Begin(3);
    open.writer.SetZEnable(1);
    Recorder target;
    EXPECT_FALSE(target.arena.Append(open.arena));
    EXPECT_EQ(target.arena.GetListCount(), 0u);
}

}  // namespace
}  // namespace Prelk::Afx

// The trail template's text form and the bank build's one check of the bytes: what the compiler
// lays out, the statements it refuses, and every malformed template the check refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "battle/world/vfx/vfx_trace_compiler.h"
#include "battle/world/vfx/vfx_trace_format.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

// A failed compile is only a non-fatal expectation here, so the caller still gets `out` back; a
// test that reads the bytes directly must first check that they are long enough.
std::string Compile(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(CompileTraceSource(text, &out, &error)) << error;
    return out;
}

// Ribbon records sit back to back right after the header, so record i starts at sizeof(BtrHeader)
// + i * sizeof(BtrRibbonRecord). The copy avoids reading the record through a possibly misaligned
// pointer. There is no bounds check: i must be below the header's ribbon count.
BtrRibbonRecord RibbonOf(const std::string& bytes, int32_t i) {
    BtrRibbonRecord r;
    std::memcpy(&r, bytes.data() + sizeof(BtrHeader) + i * sizeof(BtrRibbonRecord), sizeof r);
    return r;
}

// The first ribbon fills both layer places with different kinds, one scrolling and one keyed, so
// layouts of unequal size follow each other. The second sets little more than a life and has no
// layer. The malformed-template test edits the compiled form of this same text.
const char* const kTwoLayers = R"(trace
ribbon
  blend add
  flags depth-test hold-tail
  format colour normal uv0 uv1
  attach 15
  drift-attach 25
  life 9
  duration 6
  layer 3 clamp mirror point linear scroll 0.5 0.25
  layer 1 wrap clamp linear point keyed 12
  key 0 0 0 1 1
  key 6 0.5 0 1 1
ribbon
  life 2
)";

TEST(TraceCompilerTest, LaysOutTheHeaderRibbonsAndTheirLayers) {
    const std::string bytes = Compile(kTwoLayers);
    ASSERT_GE(bytes.size(), sizeof(BtrHeader));
    BtrHeader header;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(std::string(header.magic, 4), "#BTR");
    EXPECT_EQ(header.version, kBtrVersion);
    EXPECT_EQ(header.ribbonCount, 2);
    EXPECT_EQ(header.ribbonOffset, sizeof(BtrHeader));
    const BtrRibbonRecord r = RibbonOf(bytes, 0);
    // The blend mode shares the flags word with the named flags: "blend add" gives kRibbonBlend
    // plus 1 in the low bits.
    EXPECT_EQ(r.flags, kRibbonBlend | 1u | kRibbonDepthTest | kRibbonHoldTail);
    EXPECT_EQ(r.formatCode, 0x4Fu);
    EXPECT_EQ(r.attachment, 15);
    EXPECT_EQ(r.driftAttachment, 25);
    EXPECT_EQ(r.layerCount, 2);
    // No statement in the text sets the subdivisions, so 4 is what the compiler fills in by
    // itself.
    EXPECT_EQ(r.subdivisions, 4);
    // The first layer right after both records, the second after its 20 bytes.
    const uint32_t first = 2 * sizeof(BtrRibbonRecord);
    // Layer offsets count from the first ribbon record, not from the start of the file. That is
    // why the header size is left out here and added again when the layer's address is formed.
    EXPECT_EQ(r.layerOffsets[0], first);
    EXPECT_EQ(r.layerOffsets[1], first + 20);
    const uint8_t* layer = reinterpret_cast<const uint8_t*>(bytes.data()) + sizeof(BtrHeader) +
                           r.layerOffsets[0];
    EXPECT_EQ(layer[kLayerTextureOffset], 3);
    // Each pair of words in the layer statement, two address modes and then two filters, is packed
    // into a single byte.
    EXPECT_EQ(layer[kLayerAddressOffset], 0x21);
    EXPECT_EQ(layer[kLayerFilterOffset], 0x12);
    EXPECT_EQ(ReadU16(layer + kLayerKindOffset), kLayerScroll);
    // The two scroll numbers are consecutive floats in the payload: 0.5 at byte 0 and 0.25 at byte
    // 4.
    EXPECT_EQ(ReadF32(layer + kLayerPayloadOffset + 4), 0.25f);
    const uint8_t* keyed = layer + 20;
    const uint8_t* block = keyed + kLayerPayloadOffset;
    EXPECT_EQ(ReadU16(keyed + kLayerKindOffset), kLayerKeyed);
    EXPECT_EQ(ReadF32(block), 12.0f);
    EXPECT_EQ(ReadU16(block + kKeyBlockCountOffset), 2);
    // The offset of the keys is relative to the key block itself, so keys that follow the block
    // directly have an offset equal to the block's size.
    EXPECT_EQ(ReadU32(block + kKeyBlockKeysOffset), kKeyBlockSize);
    // Skipping one key reaches "key 6 0.5 0 1 1"; its time 6 takes the first four bytes, so byte 4
    // holds 0.5.
    EXPECT_EQ(ReadF32(block + kKeyBlockSize + kTraceKeySize + 4), 0.5f);
    // The exact total shows that nothing else is written: two records, 20 bytes of scroll layer,
    // 28 bytes of keyed layer with its block, and two keys. The layerless second ribbon adds only
    // its record.
    EXPECT_EQ(bytes.size(), sizeof(BtrHeader) + first + 20 + 28 + 2 * kTraceKeySize);
    EXPECT_EQ(RibbonOf(bytes, 1).layerCount, 0);
    std::string why;
    EXPECT_TRUE(ValidateTraceTemplate(reinterpret_cast<const uint8_t*>(bytes.data()),
                                      bytes.size(), &why))
        << why;
}

TEST(TraceCompilerTest, RefusesTextThatIsNoTemplate) {
    struct Bad {
        const char* text;
        const char* error;
    };
    for (const Bad& b : {
             Bad{"", "line 0: empty template"},
             Bad{"ribbon", "line 1: a template starts with \"trace\""},
             Bad{"trace\nlife 3", "line 2: \"life\" comes before any ribbon"},
             Bad{"trace\nribbon\nlife x", "line 3: \"life\" takes 1 numbers"},
             Bad{"trace\nribbon\nflags shiny", "line 3: no flag \"shiny\""},
             Bad{"trace\nribbon\nkey 0 0 0 1 1", "line 3: a key follows a keyed layer"},
             Bad{"trace\nribbon\nlayer 0 wrap wrap point point constant 0 0 1 1\n"
                 "layer 0 wrap wrap point point constant 0 0 1 1\n"
                 "layer 0 wrap wrap point point constant 0 0 1 1",
                 "line 5: a ribbon holds at most two texture layers"},
             Bad{"trace\nribbon\nlayer 0 wrap wrap point point scroll 1",
                 "line 3: constant takes 4 numbers, scroll 2, keyed 1 (the period)"},
             Bad{"trace\nribbon\nwobble 1", "line 3: \"wobble\" is no statement of a template"},
         }) {
        std::string out, error;
        EXPECT_FALSE(CompileTraceSource(b.text, &out, &error)) << b.text;
        EXPECT_EQ(error, b.error);
    }
}

// Each case damages its own copy of a template that the check accepts undamaged, so a refusal
// comes from the edit and not from the starting bytes.
TEST(TraceTemplateCheckTest, RefusesEveryMalformedTemplate) {
    const std::string good = Compile(kTwoLayers);
    const std::size_t ribbon0 = sizeof(BtrHeader);
    const std::size_t layer0 = ribbon0 + RibbonOf(good, 0).layerOffsets[0];
    // The second layer is the keyed one, so its payload is the key block whose count and key
    // offset several cases overwrite.
    const std::size_t block1 = ribbon0 + RibbonOf(good, 0).layerOffsets[1] + kLayerPayloadOffset;
    auto put32 = [](std::string& s, std::size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); };
    auto put16 = [](std::string& s, std::size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); };
    struct Case {
        const char* name;
        std::function<void(std::string&)> edit;
    };
    // The edits use raw byte positions, so a change to the header or ribbon layout must be
    // followed here. Counts are read as signed: 0xFFFFFFFF stands for -1 ribbons and 0x8000 for
    // -32768 keys.
    const Case cases[] = {
        {"short header", [](std::string& s) { s.resize(19); }},
        {"other tag", [](std::string& s) { s[1] = 'X'; }},
        {"other version", [&](std::string& s) { put16(s, 4, 0x0001); }},
        {"negative ribbon count", [&](std::string& s) { put32(s, 12, 0xFFFFFFFFu); }},
        {"ribbons past the end", [&](std::string& s) { put32(s, 12, 50); }},
        {"ribbon offset past the end", [&](std::string& s) { put32(s, 16, 0xFFFFFFF0u); }},
        {"three layers", [&](std::string& s) { put16(s, ribbon0 + 162, 3); }},
        {"negative layer count", [&](std::string& s) { put16(s, ribbon0 + 162, 0xFFFF); }},
        {"a used layer without offset", [&](std::string& s) { put32(s, ribbon0 + 168, 0); }},
        {"a layer past the end", [&](std::string& s) { put32(s, ribbon0 + 164, 0x7FFFFFF0u); }},
        {"keys past the end", [&](std::string& s) { put16(s, block1 + 10, 400); }},
        {"a negative key count", [&](std::string& s) { put16(s, block1 + 10, 0x8000); }},
        {"keys without offset", [&](std::string& s) { put32(s, block1 + 12, 0); }},
        {"a cut constant layer",
         [&](std::string& s) {
             // A constant layer takes four numbers where the scroll layer had two, and the cut
             // leaves only 8 bytes of payload.
             put16(s, layer0 + kLayerKindOffset, kLayerConstant);
             s.resize(layer0 + kLayerPayloadOffset + 8);
         }},
        {"a huge subdivision count", [&](std::string& s) {
             // 30000 is still positive in a signed 16-bit field, so a test for negative values
             // alone would let it through.
             put16(s, ribbon0 + 160, 30000);
             const float life = 5000.0f, duration = -1.0f;
             std::memcpy(&s[ribbon0 + 156], &life, 4);
             std::memcpy(&s[ribbon0 + 152], &duration, 4);
         }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.edit(bytes);
        std::string why;
        EXPECT_FALSE(ValidateTraceTemplate(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           bytes.size(), &why))
            << c.name;
        // A refusal has to come with a reason, not just a false result.
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // Null bytes of size 0 are refused, and the reason pointer may be null as well.
    EXPECT_FALSE(ValidateTraceTemplate(nullptr, 0, nullptr));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx

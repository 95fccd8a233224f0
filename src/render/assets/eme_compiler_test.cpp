// The effect text form and the block check: records laid out with their links, fields at the
// offsets of each kind, errors with their line, and the check refusing blocks that would make
// playing read outside them.
#include "render/assets/eme_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/assets/em_effect_format.h"

namespace Prelk::Eva {
namespace {

// Compiles small effect texts and checks the resulting blocks from two sides. The first test
// follows the links from the header and compares fields at literal byte offsets, so it pins the
// layout itself and not just a round trip. The second feeds wrong texts and compares the messages.
// The last starts from one good block, damages copies of it one way at a time, and expects the
// validator to give the matching reason.
const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The check is EXPECT because gtest's fatal ASSERT forms need a function returning void. After a
// failed compile the caller still gets whatever is in the string, so tests that follow offsets
// validate it first.
std::string Compile(const std::string& text) {
    std::string out, error;
    EXPECT_TRUE(EmeCompile(text, &out, &error)) << error;
    return out;
}

TEST(EmeCompilerTest, RecordsAreLinkedDepthFirstWithTheirFields) {
    const std::string b = Compile(R"(effect version 0x10003
flags lit moving high=0x7F
node cone              # an emitter
  flags detach-rotation edge
  angle 30
  rate 2.5
  node stretched
    flags blend keyframes
    near-color 0xFF000001 0xFF000002
    far-color 0xFF000003 0xFF000004
    blend 162
    sampler 3 point linear wrap mirror rect 0 0 0.5 0.5 scroll 1 2
    key 4 0 0 1 1
    key 5 0 0 1 1
  end
  node vortex
    axis 0 1 0
  end
end
node billboard
end
)");
    const uint8_t* p = Bytes(b);
    // This has to be fatal: the reads below follow offsets taken from the block, and a bad link
    // would send them outside the string.
    ASSERT_EQ(EmeValidate(b.data(), b.size()), EmeCheck::kOk);
    EXPECT_EQ(EmeU32(p, kEmeVersionOffset), 0x10003u);
    EXPECT_EQ(EmeU32(p, kEmeFlagsOffset), 0x7F001001u);
    const uint32_t cone = EmeU32(p, kEmeFirstNodeOffset);
    EXPECT_EQ(cone, kEmeHeaderSize);
    EXPECT_EQ(EmeKind(p + cone), kEmeCone);
    EXPECT_EQ(EmeU32(p + cone, kEmeRecordFlagsOffset), 0x8000001u);
    EXPECT_EQ(EmeF32(p + cone, EmeEmitter::kShape0), 30.0f);
    EXPECT_EQ(EmeF32(p + cone, EmeEmitter::kRate), 2.5f);
    EXPECT_EQ(EmeF32(p + cone, EmeEmitter::kQuaternion + 12), 1.0f);  // identity by default
    const uint32_t stretched = EmeU32(p + cone, kEmeChildOffset);
    // Links count from the start of the block, not from the record holding them, which is why they
    // are added to p. The first child directly follows its parent.
    EXPECT_EQ(stretched, cone + EmeEmitter::kSize);
    const uint8_t* s = p + stretched;
    EXPECT_EQ(EmeKind(s), kEmeStretched);
    EXPECT_EQ(EmeU32(s, 104), 0xFF000001u);
    EXPECT_EQ(EmeU32(s, 116), 0xFF000004u);
    EXPECT_EQ(EmeS32(s, 120), 162);
    EXPECT_EQ(EmeS16(s, 128), 1);
    EXPECT_EQ(s[132], 3);
    EXPECT_EQ(s[134], 1);
    EXPECT_EQ(s[135], 2);
    EXPECT_EQ(s[136], 2);
    EXPECT_EQ(s[137], 4);
    // The sampler entry begins at 132 and its rect at +8, so +16 is U1, the third rect value. The
    // scroll pair follows the rect, which puts VS at +28.
    EXPECT_EQ(EmeF32(s, 132 + 16), 0.5f);
    EXPECT_EQ(EmeF32(s, 132 + 28), 2.0f);
    EXPECT_EQ(EmeS32(s, 200), 2);
    EXPECT_EQ(EmeF32(s, 204 + 20), 5.0f);
    const uint32_t vortex = EmeU32(s, kEmeSiblingOffset);
    // A stretched record has 204 bytes before its keyframes and each keyframe takes 20, so two
    // keys end it at 204 + 40.
    EXPECT_EQ(vortex, stretched + 204 + 40);
    EXPECT_EQ(EmeKind(p + vortex), kEmeVortex);
    EXPECT_EQ(EmeF32(p + vortex, 52), 1.0f);
    EXPECT_EQ(EmeU32(p + vortex, kEmeSiblingOffset), 0u);
    const uint32_t billboard = EmeU32(p + cone, kEmeSiblingOffset);
    // All of the cone's children come before its sibling, so the second root node starts where the
    // vortex ends.
    EXPECT_EQ(billboard, vortex + EmeModifier::kVortexSize);
    EXPECT_EQ(EmeKind(p + billboard), kEmeBillboard);
    EXPECT_EQ(b.size(), billboard + 208u);
}

TEST(EmeCompilerTest, MistakesAreNamedWithTheirLine) {
    // Messages are compared whole, so a change of wording or line counting in the compiler must be
    // repeated here.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 0: empty text"},
        {"node sphere\n", "line 1: the text must start with \"effect\""},
        {"effect\nnode blob\n", "line 2: unknown kind \"blob\""},
        {"effect\nnode sphere\n angle 3\nend\n", "line 3: no field \"angle\" in this kind of node"},
        {"effect\nnode billboard\n flags edge\nend\n", "line 3: unknown flag \"edge\""},
        {"effect\nnode billboard\n width 1\nend\n", "line 3: \"width\" takes 2 values"},
        {"effect\nnode billboard\n", "line 2: a node is not closed with \"end\""},
        {"effect\nend\n", "line 2: \"end\" without a node"},
        {"effect\nrate 3\n", "line 2: \"rate\" outside a node"},
        {"effect\nnode billboard\n sampler 0 fuzzy point wrap wrap\nend\n",
         "line 3: unknown filter or address"},
        {"effect\nnode billboard\n speed x\nend\n",
         "line 3: no field \"speed\" in this kind of node"},
    };
    for (const auto& c : cases) {
        std::string out, error;
        EXPECT_FALSE(EmeCompile(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// Rewrites the u32 at `at`.
std::string With(std::string b, uint32_t at, uint32_t value) {
    // The string came in by value, so the caller's block stays intact for the next case. The
    // caller must keep at + 4 within the size.
    std::memcpy(&b[at], &value, 4);
    return b;
}

TEST(EmeValidateTest, RefusesWhatPlayingWouldReadOutside) {
    const std::string good = Compile(
        "effect\nnode sphere\n node billboard\n key 1 0 0 1 1\n end\n node push\n end\n"
        "end\n");
    const uint32_t sphere = kEmeHeaderSize, billboard = sphere + EmeEmitter::kSize;
    // A billboard has 208 bytes before its keyframes, four more than a stretched record, and the
    // single key adds 20.
    const uint32_t push = billboard + 208 + 20;
    // Seventeen and sixteen nested spheres sit on either side of the depth limit, so moving the
    // limit by one breaks a case.
    std::string deep = "effect\n";
    for (int i = 0; i < 17; ++i) deep += "node sphere\n";
    for (int i = 0; i < 17; ++i) deep += "end\n";
    std::string shallow = "effect\n";
    for (int i = 0; i < 16; ++i) shallow += "node sphere\n";
    for (int i = 0; i < 16; ++i) shallow += "end\n";
    std::string unknown = good;
    unknown[billboard + 2] = 0x04;  // kind 0x204
    // The cuts are placed by the layout: billboard + 100 falls within the fixed 208 bytes, and +
    // 220 within the keyframe ending at 228. The huge count matters because 0x7FFFFFFF * 20 wraps
    // to -20 in 32 bits, which would make the record look shorter than it is. Both loops use
    // offsets of real records, so only a bound on the walk can stop them.
    const struct {
        const char* name;
        std::string data;
        EmeCheck result;
    } cases[] = {
        {"good", good, EmeCheck::kOk},
        {"short", good.substr(0, 12), EmeCheck::kShort},
        {"magic", "#EMX" + good.substr(4), EmeCheck::kMagic},
        {"version", With(good, kEmeVersionOffset, 0x20000), EmeCheck::kVersion},
        {"cut record", good.substr(0, billboard + 100), EmeCheck::kOutside},
        {"cut keyframes", good.substr(0, billboard + 220), EmeCheck::kOutside},
        {"cut modifier", good.substr(0, push + 40), EmeCheck::kOutside},
        {"huge key count", With(good, billboard + 204, 0x7FFFFFFF), EmeCheck::kOutside},
        {"first node outside", With(good, kEmeFirstNodeOffset, 0xFFFFFFF0u), EmeCheck::kOutside},
        {"unknown kind", unknown, EmeCheck::kKind},
        {"child loop", With(good, billboard + kEmeChildOffset, sphere), EmeCheck::kDepth},
        {"sibling loop", With(good, push + kEmeSiblingOffset, billboard), EmeCheck::kDepth},
        {"17 deep", Compile(deep), EmeCheck::kDepth},
        {"16 deep", Compile(shallow), EmeCheck::kOk},
        {"no nodes", Compile("effect\n"), EmeCheck::kOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmeValidate(c.data.data(), c.data.size()), c.result)
            << c.name << ": " << EmeCheckName(EmeValidate(c.data.data(), c.data.size()));
    EXPECT_EQ(EmeValidate(nullptr, 100), EmeCheck::kShort);
}

}  // namespace
}  // namespace Prelk::Eva

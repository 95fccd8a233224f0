/*
 * Turns a line-based text description of an effect into a binary "#EME" block. Run splits each
 * line into words and builds a tree of nodes, whose bytes already have the final record layout;
 * FieldsOf and the particle layouts say where a named value goes. Once all nodes are closed, Emit
 * appends the records depth-first and fills in the child and sibling offsets. The first mistake
 * ends the run with a message that gives the line number, and the output string is then left as it
 * was.
 */
#include "render/assets/eme_compiler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "render/assets/em_effect_format.h"

namespace Prelk::Eva {
namespace {

// The value is a kind, a bit number or a sampler code, depending on the table. It must not be
// negative, since Lookup returns -1 for a name it can't find.
struct Name {
    const char* name;
    int32_t value;
};

constexpr Name kKinds[] = {
    {"sphere", kEmeSphere},       {"cone", kEmeCone},           {"rectangle", kEmeRectangle},
    {"ring", kEmeRing},           {"billboard", kEmeBillboard}, {"rotating", kEmeRotating},
    {"stretched", kEmeStretched}, {"oriented", kEmeOriented},   {"accelerate", kEmeAccelerate},
    {"push", kEmePush},           {"attract", kEmeAttract},     {"vortex", kEmeVortex},
    {"radial", kEmeRadial},       {"jitter", kEmeJitter},
};

// These are bit numbers, not masks: "flags even detach-position" gives 1 << 1 | 1 << 26 =
// 0x04000002.
constexpr Name kEmitterFlags[] = {
    {"edge", 0}, {"even", 1}, {"detach-position", 26}, {"detach-rotation", 27}};
constexpr Name kModifierFlags[] = {{"no-drift", 0}, {"world", 1}};
constexpr Name kParticleFlags[] = {
    {"blend", 0},     {"alpha-test", 1},     {"random-turn", 2},    {"random-spin", 3},
    {"textured", 12}, {"fixed-rects", 13},   {"scroll", 14},        {"keyframes", 15},
    {"loop", 16},     {"random-flip-u", 17}, {"random-flip-v", 18}, {"random-first-key", 19},
    {"flip-u", 20},   {"flip-v", 21},        {"depth-test", 24},    {"no-depth-write", 25},
};

// A named field: its offset and how many values it takes (words: colours, s32).
struct Field {
    const char* name;
    int32_t offset;
    int count;
    bool words;
};

// Lists the fields that a kind of node accepts, with byte offsets from the start of its record.
// Emitters and modifiers have fixed offsets; particle kinds take most of theirs from their layout.
std::vector<Field> FieldsOf(int32_t kind) {
    std::vector<Field> f = {{"position", 32, 4, false}};
    if (EmeIsEmitter(kind)) {
        f.insert(f.end(), {{"quaternion", 48, 4, false},
                           {"factor", 64, 1, false},
                           {"lifetime", 68, 1, false},
                           {"delay", 72, 1, false},
                           {"size", 76, 2, false},
                           {"speed", 84, 2, false},
                           {"maximum", 92, 1, false},
                           {"rate", 96, 1, false}});
        // Rows are picked by kind - kEmeSphere, so their order has to follow the kind numbers of
        // the emitters. The column gives the offset: "depth" of a rectangle is column 2, at 100 +
        // 4 * 2 = 108.
        const char* names[4][4] = {{"", "", "", ""},
                                   {"angle", "angle-change", "", ""},
                                   {"width", "width-change", "depth", "depth-change"},
                                   {"tilt", "tilt-change", "radius", "radius-change"}};
        for (int i = 0; i < 4; ++i)
            if (names[kind - kEmeSphere][i][0] != 0)
                f.push_back({names[kind - kEmeSphere][i], 100 + 4 * i, 1, false});
        return f;
    }
    if (EmeIsModifier(kind)) {
        // Replaces the position entry, as the vector starts at the same byte. "axis" covers bytes
        // 48 to 59 and overlaps "strength" and "exponent", so the later line in the text wins. Its
        // end at 60 matches the size Run gives a vortex record.
        f = {{"vector", 32, 3, false},
             {"strength", 48, 1, false},
             {"exponent", 52, 1, false},
             {"axis", 48, 3, false}};
        return f;
    }
    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
    // A negative offset means that the kind lacks the field; leaving it out makes the compiler
    // reject the name.
    auto add = [&](const char* name, int32_t at, int count, bool words = false) {
        if (at >= 0) f.push_back({name, at, count, words});
    };
    add("quaternion", L.quaternion, 4);
    add("spin", L.spin, 4);
    add("depth-offset", L.depthOffset, 1);
    add("factor", L.factor, 1);
    add("lifetime", L.lifetime, 1);
    add("delay", L.delay, 1);
    add("size", L.sizeBase, 2);
    add("length", L.length, 2);
    add("width", L.width, 2);
    add("height", L.height, 2);
    if (kind == kEmeRotating) add("turn", L.turn, 3);
    add("color", L.color, 2, true);
    // The far colour has no offset of its own, so this test has to come first: with nearColor at
    // -1, -1 + 8 = 7 would pass the check in add and point into the start of the record.
    if (L.nearColor >= 0) {
        add("near-color", L.nearColor, 2, true);
        add("far-color", L.nearColor + 8, 2, true);
    }
    add("blend", L.blend, 1, true);
    add("bend", L.bend, 1);
    return f;
}

// One record being built. Keyframes stay apart from the bytes because they go behind the record,
// whose field offsets are fixed. Children are held by pointer, so a node keeps its address while
// the vectors grow, and the stack in Run relies on that.
struct Node {
    int32_t kind = 0;
    std::string bytes;
    std::vector<std::string> keys;
    std::vector<std::unique_ptr<Node>> children;
};

// Grows the string with zeros when the word would end past it. The value is stored in the host's
// byte order.
void Put32(std::string& b, uint32_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4, '\0');
    std::memcpy(&b[at], &v, 4);
}
void PutF(std::string& b, uint32_t at, float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    Put32(b, at, w);
}

// Takes decimal and 0x numbers and demands that the whole token is used: "12x" stops at the x and
// fails, and so does a bare "0x". A double holds every 32-bit integer exactly, so colours and flag
// words lose nothing on the way.
bool ParseNumber(const std::string& token, double* out) {
    char* end = nullptr;
    const char* s = token.c_str();
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        *out = static_cast<double>(std::strtoull(s, &end, 16));
    else if (token.size() > 3 && token[0] == '-' && token[1] == '0' && (token[2] == 'x'))
        *out = -static_cast<double>(std::strtoull(s + 1, &end, 16));
    else
        *out = std::strtod(s, &end);
    return end != s && *end == '\0';
}

int32_t Lookup(const Name* table, std::size_t n, const std::string& token) {
    for (std::size_t i = 0; i < n; ++i)
        if (token == table[i].name) return table[i].value;
    return -1;
}

// Good for one Run: the line number and the effect flags add up and are not reset, so EmeCompile
// makes a new object for each call.
class Compiler {
public:
    bool Run(std::string_view text, std::string* out, std::string* error) {
        std::istringstream in{std::string(text)};
        std::string line;
        bool started = false;
        std::vector<Node*> stack;
        std::vector<std::unique_ptr<Node>> top;
        while (std::getline(in, line)) {
            ++lineNo_;
            if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
            std::istringstream words(line);
            std::vector<std::string> t;
            for (std::string w; words >> w;) t.push_back(w);
            if (t.empty()) continue;
            if (!started) {
                if (t[0] != "effect") return Fail(error, "the text must start with \"effect\"");
                started = true;
                if (t.size() == 3 && t[1] == "version") {
                    double v;
                    if (!ParseNumber(t[2], &v)) return Fail(error, "bad version");
                    version_ = static_cast<uint32_t>(v);
                } else if (t.size() != 1) {
                    return Fail(error, "expected \"effect [version N]\"");
                }
                continue;
            }
            if (t[0] == "node") {
                if (t.size() != 2) return Fail(error, "expected \"node KIND\"");
                const int32_t kind = Lookup(kKinds, std::size(kKinds), t[1]);
                if (kind < 0) return Fail(error, "unknown kind \"" + t[1] + "\"");
                auto node = std::make_unique<Node>();
                node->kind = kind;
                node->bytes.assign(kind == kEmeVortex ? 60 : EmeRecordSize(kind), '\0');
                const int16_t k16 = static_cast<int16_t>(kind);
                std::memcpy(&node->bytes[kEmeKindOffset], &k16, 2);
                if (EmeIsParticles(kind)) {
                    const EmeParticleLayout& L = EmeGetParticleLayout(kind);
                    // Unit rectangles unless given.
                    for (int s = 0; s < 2; ++s) {
                        // A sampler's rectangle begins at its byte 8, so 16 and 20 are its third
                        // and fourth values and the default is 0 0 1 1. Both slots are preset, as
                        // a later sampler line may come without a "rect" part.
                        PutF(node->bytes, L.samplers + s * kEmeSamplerSize + 16, 1.0f);
                        PutF(node->bytes, L.samplers + s * kEmeSamplerSize + 20, 1.0f);
                    }
                }
                // Byte 48 + 12 = 60 is the quaternion's fourth value. With 1 there, an emitter
                // that gives no quaternion keeps 0 0 0 1, the identity rotation.
                if (EmeIsEmitter(kind) || kind == kEmeOriented) {
                    const uint32_t q = kind == kEmeOriented ? 48 : 48;
                    PutF(node->bytes, q + 12, 1.0f);
                }
                // Done for modifiers too: their vector has three values and ends at byte 43, so it
                // leaves this one alone.
                PutF(node->bytes, 44, 1.0f);  // position w
                // Taken before the move, which leaves node empty.
                Node* raw = node.get();
                if (stack.empty())
                    top.push_back(std::move(node));
                else
                    stack.back()->children.push_back(std::move(node));
                stack.push_back(raw);
                continue;
            }
            if (t[0] == "end") {
                if (stack.empty()) return Fail(error, "\"end\" without a node");
                stack.pop_back();
                continue;
            }
            // Names and numbers may be mixed and are ORed together, and further flags lines add to
            // earlier ones. Outside a node they set the effect's own flags.
            if (t[0] == "flags") {
                uint32_t value = 0;
                const int32_t kind = stack.empty() ? 0 : stack.back()->kind;
                for (std::size_t i = 1; i < t.size(); ++i) {
                    double v;
                    int32_t bit = -1;
                    if (ParseNumber(t[i], &v)) {
                        value |= static_cast<uint32_t>(v);
                        continue;
                    }
                    if (stack.empty()) {
                        if (t[i] == "lit") bit = 0;
                        if (t[i] == "moving") bit = 12;
                        // Puts the low 8 bits of the number in the top byte: "high=3" gives
                        // 0x03000000.
                        if (t[i].rfind("high=", 0) == 0 && ParseNumber(t[i].substr(5), &v)) {
                            value |= (static_cast<uint32_t>(v) & 0xFFu) << 24;
                            continue;
                        }
                    } else if (EmeIsEmitter(kind)) {
                        bit = Lookup(kEmitterFlags, std::size(kEmitterFlags), t[i]);
                    } else if (EmeIsModifier(kind)) {
                        bit = Lookup(kModifierFlags, std::size(kModifierFlags), t[i]);
                    } else {
                        bit = Lookup(kParticleFlags, std::size(kParticleFlags), t[i]);
                    }
                    if (bit < 0) return Fail(error, "unknown flag \"" + t[i] + "\"");
                    value |= 1u << bit;
                }
                if (stack.empty())
                    effectFlags_ |= value;
                else
                    Put32(stack.back()->bytes, kEmeRecordFlagsOffset,
                          EmeU32(reinterpret_cast<const uint8_t*>(stack.back()->bytes.data()),
                                 kEmeRecordFlagsOffset) |
                              value);
                continue;
            }
            if (stack.empty()) return Fail(error, "\"" + t[0] + "\" outside a node");
            Node* node = stack.back();
            if (!Field(node, t, error)) return false;
        }
        if (!started) return Fail(error, "empty text");
        if (!stack.empty()) return Fail(error, "a node is not closed with \"end\"");
        // Layout: the header, then records depth-first, each followed by its keyframes.
        std::string block(kEmeHeaderSize, '\0');
        std::memcpy(&block[0], "#EME", 4);
        Put32(block, kEmeVersionOffset, version_);
        Put32(block, kEmeFlagsOffset, effectFlags_);
        // Offsets count from the start of the block, so the header must be in it before Emit runs.
        // Emit has finished growing the block by the time Put32 writes, and with no nodes it gives
        // 0.
        Put32(block, kEmeFirstNodeOffset, Emit(block, top));
        *out = std::move(block);
        return true;
    }

private:
    // Returns false so that callers can pass its result straight on. Lines count from 1, and
    // mistakes found after the loop carry the number of the last line.
    bool Fail(std::string* error, const std::string& what) {
        *error = "line " + std::to_string(lineNo_) + ": " + what;
        return false;
    }

    // Reads count values and leaves the words after them alone, which Sampler needs because more
    // parts may follow.
    bool Numbers(const std::vector<std::string>& t, std::size_t from, std::size_t count,
                 std::vector<double>* out, std::string* error) {
        if (t.size() < from + count)
            return Fail(error, "\"" + t[0] + "\" needs " + std::to_string(count) + " values");
        for (std::size_t i = from; i < from + count; ++i) {
            double v;
            if (!ParseNumber(t[i], &v)) return Fail(error, "bad number \"" + t[i] + "\"");
            out->push_back(v);
        }
        return true;
    }

    bool Field(Node* node, const std::vector<std::string>& t, std::string* error) {
        std::vector<double> v;
        if (t[0] == "key" && EmeIsParticles(node->kind)) {
            if (t.size() != 6 || !Numbers(t, 1, 5, &v, error))
                return Fail(error, "expected \"key DURATION U0 V0 U1 V1\"");
            std::string k(kEmeKeyframeSize, '\0');
            for (int i = 0; i < 5; ++i) PutF(k, 4 * i, static_cast<float>(v[i]));
            node->keys.push_back(k);
            return true;
        }
        if (t[0] == "sampler" && EmeIsParticles(node->kind)) return Sampler(node, t, error);
        // auto is needed here: inside this class the name Field means the method and hides the
        // struct.
        for (const auto& f : FieldsOf(node->kind)) {
            if (t[0] != f.name) continue;
            if (t.size() != static_cast<std::size_t>(f.count) + 1)
                return Fail(error, "\"" + t[0] + "\" takes " + std::to_string(f.count) + " values");
            if (!Numbers(t, 1, f.count, &v, error)) return false;
            for (int i = 0; i < f.count; ++i) {
                const uint32_t at = static_cast<uint32_t>(f.offset + 4 * i);
                // The way through int64_t lets negative numbers wrap, so -1 becomes 0xFFFFFFFF;
                // converting a negative double directly to uint32_t would be undefined.
                if (f.words)
                    Put32(node->bytes, at, static_cast<uint32_t>(static_cast<int64_t>(v[i])));
                else
                    PutF(node->bytes, at, static_cast<float>(v[i]));
            }
            return true;
        }
        return Fail(error, "no field \"" + t[0] + "\" in this kind of node");
    }

    // Each sampler line fills the next free slot. The count kept in the record itself tells which:
    // 0 for the first line, 1 for the second, and a third is refused.
    bool Sampler(Node* node, const std::vector<std::string>& t, std::string* error) {
        const EmeParticleLayout& L = EmeGetParticleLayout(node->kind);
        if (t.size() < 6) return Fail(error, "expected \"sampler INDEX MIN MAG U V ...\"");
        const int16_t count =
            static_cast<int16_t>(EmeS16(reinterpret_cast<const uint8_t*>(node->bytes.data()),
                                        static_cast<uint32_t>(L.samplerCount)));
        if (count >= 2) return Fail(error, "at most two samplers");
        std::string& b = node->bytes;
        const uint32_t at = static_cast<uint32_t>(L.samplers) + count * kEmeSamplerSize;
        double index;
        if (!ParseNumber(t[1], &index)) return Fail(error, "bad texture index");
        auto code = [&](const std::string& s, const Name* table, std::size_t n) {
            double v;
            if (ParseNumber(s, &v)) return static_cast<int32_t>(v);
            return Lookup(table, n, s);
        };
        static constexpr Name kFilters[] = {{"point", 1}, {"linear", 2}};
        static constexpr Name kAddresses[] = {{"clamp", 1}, {"wrap", 2}, {"mirror", 4}};
        const int32_t codes[4] = {code(t[2], kFilters, 2), code(t[3], kFilters, 2),
                                  code(t[4], kAddresses, 3), code(t[5], kAddresses, 3)};
        for (int32_t c : codes)
            if (c < 0) return Fail(error, "unknown filter or address");
        // Within a slot the texture index is at byte 0, the four codes at 2 to 5, the rectangle at
        // 8 to 23 and the scroll at 24 to 31.
        b[at] = static_cast<char>(static_cast<int32_t>(index));
        for (int i = 0; i < 4; ++i) b[at + 2 + i] = static_cast<char>(codes[i]);
        // The loop header has no step: each part moves i past its own word and values, 1 + 4 or 1
        // + 2, so the parts may come in any order.
        for (std::size_t i = 6; i < t.size();) {
            std::vector<double> v;
            if (t[i] == "rect") {
                if (!Numbers(t, i + 1, 4, &v, error)) return false;
                for (int k = 0; k < 4; ++k) PutF(b, at + 8 + 4 * k, static_cast<float>(v[k]));
                i += 5;
            } else if (t[i] == "scroll") {
                if (!Numbers(t, i + 1, 2, &v, error)) return false;
                PutF(b, at + 24, static_cast<float>(v[0]));
                PutF(b, at + 28, static_cast<float>(v[1]));
                i += 3;
            } else {
                return Fail(error, "unknown sampler part \"" + t[i] + "\"");
            }
        }
        const int16_t next = static_cast<int16_t>(count + 1);
        std::memcpy(&b[static_cast<uint32_t>(L.samplerCount)], &next, 2);
        return true;
    }

    // Appends the chain and returns the first record's offset (0 for none).
    uint32_t Emit(std::string& block, const std::vector<std::unique_ptr<Node>>& chain) {
        // 0 can stand for "no record" because the header fills the start of the block.
        uint32_t first = 0, previous = 0;
        for (const auto& node : chain) {
            const uint32_t at = static_cast<uint32_t>(block.size());
            std::string bytes = node->bytes;
            if (EmeIsParticles(node->kind)) {
                Put32(bytes, static_cast<uint32_t>(EmeGetParticleLayout(node->kind).keyCount),
                      static_cast<uint32_t>(node->keys.size()));
                for (const std::string& k : node->keys) bytes += k;
            }
            block += bytes;
            // The next record's place isn't known until the whole subtree of this one is written,
            // so the link is filled in when the next one starts. For A with child B, followed by
            // C, the order is A, B, C; A gets B as child and C as sibling. The last record of a
            // chain keeps its 0.
            if (previous != 0)
                Put32(block, previous + kEmeSiblingOffset, at);
            else
                first = at;
            previous = at;
            const uint32_t child = Emit(block, node->children);
            Put32(block, at + kEmeChildOffset, child);
        }
        return first;
    }

    int lineNo_ = 0;
    uint32_t version_ = 0x10000;
    uint32_t effectFlags_ = 0;
};

}  // namespace

// A null error is allowed and drops the message; out is written without a check and must point to
// a string. On success error stays as it was.
bool EmeCompile(std::string_view text, std::string* out, std::string* error) {
    std::string ignored;
    return Compiler().Run(text, out, error != nullptr ? error : &ignored);
}

}  // namespace Prelk::Eva

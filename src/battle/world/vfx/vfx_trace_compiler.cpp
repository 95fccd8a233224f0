// Compiles the text form of a trail template: the header, the ribbon records one after another,
// then each ribbon's texture layer records (and key blocks) in ribbon order.
#include "battle/world/vfx/vfx_trace_compiler.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "battle/world/vfx/vfx_trace_format.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

// Turns the text of a trail template into one binary string in two passes. The first reads line by
// line into RibbonSource and LayerSource values, where a statement changes the last ribbon opened
// and a key joins the last keyed layer. The second runs once the whole text has parsed, and lays
// out the header, the ribbon records and the layer data, filling in counts and offsets as it goes.
// The small parsers accept a word in full or refuse it, and the first refusal ends the compile
// with a message carrying the line number.
struct LayerSource {
    uint8_t texture = 0;
    uint8_t address = 0;
    uint8_t filter = 0x22;
    uint16_t kind = kLayerConstant;
    float values[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // constants, speeds or the period first
    std::vector<std::array<float, 5>> keys;
};

// The record is copied to the output as it stands, so statements write straight into its fields.
// Its layer count and layer offsets stay zero until the second pass, when the position of the
// layers is known.
struct RibbonSource {
    BtrRibbonRecord record{};
    std::vector<LayerSource> layers;
};

// One row of a word table. The bits are either flags to be combined or the value of a small
// enumeration, depending on the table.
struct NamedBit {
    const char* name;
    uint32_t bits;
};
constexpr NamedBit kFlagNames[] = {
    {"blend", kRibbonBlend},
    {"depth-write", kRibbonDepthWrite},
    {"depth-test", kRibbonDepthTest},
    {"face-camera", kRibbonFaceCamera},
    {"tent", kRibbonTent},
    {"hold-tail", kRibbonHoldTail},
    {"wave", kRibbonWave},
    {"width-by-position", kRibbonWidthByPosition},
    {"drift-by-position", kRibbonDriftByPosition},
    {"no-age-while-emitting", kRibbonNoAgeWhileEmitting},
    {"repeat-v", kRibbonRepeatV},
    {"freeze-uv", kRibbonFreezeUv},
    {"never-mirrored", kRibbonNeverMirrored},
};
constexpr NamedBit kBlendModes[] = {{"alpha", 0}, {"add", 1}, {"subtract", 2}, {"keep", 3}};
// "colour" adds no bits: it may be written for clarity, but the code comes out the same without
// it.
constexpr NamedBit kFormatNames[] = {
    {"colour", 0}, {"normal", kFormatNormal}, {"uv0", kFormatUv0}, {"uv1", kFormatUv1},
    {"tangent", kFormatTangent}};
constexpr NamedBit kAddressNames[] = {{"wrap", 0}, {"mirror", 1}, {"clamp", 2}};
constexpr NamedBit kFilterNames[] = {{"none", 0}, {"point", 1}, {"linear", 2}};

// Takes the word only if strtod consumes all of it, so "1.5x" fails. "inf" and "nan", which strtod
// itself accepts, are refused too. On failure the output is left alone.
bool ParseFloat(const std::string& word, float* out) {
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (errno != 0 || end == word.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    *out = static_cast<float>(v);
    return true;
}

// Both bounds are inclusive. Base 0 lets the prefix choose the radix: "0x10" is 16 and "010" is 8,
// not 10.
bool ParseInt(const std::string& word, int64_t low, int64_t high, int64_t* out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// A name of the table or a number.
template <std::size_t N>
bool ParseNamed(const std::string& word, const NamedBit (&table)[N], uint32_t* out) {
    // Names are tried first and must match exactly, case included. Any other word must be a number
    // from 0 to 0xFFFFFFFF, so a template can give bits that have no name. Callers with a narrower
    // field check the range themselves.
    for (const NamedBit& n : table)
        if (word == n.name) {
            *out = n.bits;
            return true;
        }
    int64_t v = 0;
    if (!ParseInt(word, 0, 0xFFFFFFFFll, &v)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Writes at a fixed position and grows the string with zero bytes when it is too short, never
// shrinking it. This serves both appending at the end and filling in a record whose space was
// reserved earlier.
void Put(std::string* out, std::size_t at, const void* data, std::size_t size) {
    if (out->size() < at + size) out->resize(at + size, '\0');
    std::memcpy(out->data() + at, data, size);
}

}  // namespace

// Returns true with the bytes in out, or false with "line N: reason" in error. Parsing does not
// touch out, so a refused text leaves its earlier contents in place. A text holding just "trace"
// is valid and gives a header with zero ribbons.
bool CompileTraceSource(const std::string& text, std::string* out, std::string* error) {
    std::vector<RibbonSource> ribbons;
    bool started = false;
    // The layer that "key" statements add to, or null when the latest layer is not keyed or the
    // ribbon has none yet. Other statements of the same ribbon may stand between the layer and its
    // keys.
    LayerSource* keyed = nullptr;
    std::istringstream lines(text);
    std::string raw;
    int32_t number = 0;
    // Returns false so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& reason) {
        *error = "line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, raw)) {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the text, starting from 1.
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line. Otherwise everything
        // from the '#' on is dropped, also after a statement.
        std::istringstream in(raw.substr(0, raw.find('#')));
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        if (w.empty()) continue;
        const std::string& head = w[0];
        if (!started) {
            if (head != "trace" || w.size() != 1) return fail("a template starts with \"trace\"");
            started = true;
            continue;
        }
        if (head == "ribbon") {
            if (w.size() != 1) return fail("\"ribbon\" takes nothing");
            ribbons.push_back({});
            RibbonSource& r = ribbons.back();
            // The record starts as zeros, and these are the defaults that differ from zero. The
            // colours are all 1 except the fourth component of both end colours, which is 0.
            r.record.formatCode = kFormatBase;
            r.record.subdivisions = 4;
            r.record.tangentScale = 1.0f;
            for (int32_t c = 0; c < 4; ++c)
                r.record.colour0[c] = r.record.colour1[c] = r.record.endColour0[c] =
                    r.record.endColour1[c] = 1.0f;
            r.record.endColour0[3] = r.record.endColour1[3] = 0.0f;
            // Without this a "key" right after a new "ribbon" would go to a layer of the ribbon
            // before it.
            keyed = nullptr;
            continue;
        }
        if (ribbons.empty()) return fail("\"" + head + "\" comes before any ribbon");
        RibbonSource& r = ribbons.back();
        BtrRibbonRecord& rec = r.record;
        // The floats after the statement, exactly `count` of them.
        std::vector<float> f;
        // A wrong count and an unreadable number both give false, so they share the one message
        // built by need.
        auto floats = [&](std::size_t count) {
            if (w.size() != count + 1) return false;
            f.assign(count, 0.0f);
            for (std::size_t i = 0; i < count; ++i)
                if (!ParseFloat(w[i + 1], &f[i])) return false;
            return true;
        };
        // An empty string means success, with the numbers in f. Otherwise the string is the
        // message for fail.
        auto need = [&](std::size_t count) {
            return floats(count) ? std::string() : "\"" + head + "\" takes " +
                                                       std::to_string(count) + " numbers";
        };
        if (head == "flags") {
            for (std::size_t i = 1; i < w.size(); ++i) {
                uint32_t bits = 0;
                if (!ParseNamed(w[i], kFlagNames, &bits)) return fail("no flag \"" + w[i] + "\"");
                // Bits add up over several words and several "flags" statements. No word takes a
                // bit away.
                rec.flags |= bits;
            }
        } else if (head == "blend") {
            uint32_t mode = 0;
            if (w.size() != 2 || !ParseNamed(w[1], kBlendModes, &mode) || mode > 0xF)
                return fail("blend takes alpha, add, subtract, keep or a mode 0 to 15");
            // The old mode is cleared before the new one goes in. Otherwise "blend add" followed
            // by "blend subtract" would combine 1 and 2 into 3, which is "keep". The blend flag is
            // set as well, so "flags blend" is not needed beside this statement.
            rec.flags = (rec.flags & ~kRibbonBlendModeMask) | kRibbonBlend | mode;
        } else if (head == "format") {
            // One number is the whole code; names add their parts to the base.
            int64_t whole = 0;
            // Each "format" starts again from the base, so a later one replaces an earlier one. A
            // single number is taken whole, without the base, while a number among several words
            // is added to the base like a name.
            uint32_t code = kFormatBase;
            if (w.size() == 2 && ParseInt(w[1], 0, 0xFFFFFFFFll, &whole)) {
                code = static_cast<uint32_t>(whole);
            } else {
                for (std::size_t i = 1; i < w.size(); ++i) {
                    uint32_t bits = 0;
                    if (!ParseNamed(w[i], kFormatNames, &bits))
                        return fail("no vertex part \"" + w[i] + "\"");
                    code |= bits;
                }
            }
            rec.formatCode = code;
        } else if (head == "attach" || head == "drift-attach") {
            int64_t v = 0;
            if (w.size() != 2 || !ParseInt(w[1], -32768, 32767, &v))
                return fail(head + " takes an attachment index");
            (head == "attach" ? rec.attachment : rec.driftAttachment) = static_cast<int16_t>(v);
        } else if (head == "colour" || head == "end-colour") {
            if (const std::string e = need(8); !e.empty()) return fail(e);
            float* a = head == "colour" ? rec.colour0 : rec.endColour0;
            float* b = head == "colour" ? rec.colour1 : rec.endColour1;
            for (int32_t c = 0; c < 4; ++c) {
                // The eight numbers are two colours in a row: the first four go to colour 0 and
                // the last four to colour 1.
                a[c] = f[c];
                b[c] = f[4 + c];
            }
        } else if (head == "width" || head == "drift" || head == "wave") {
            if (const std::string e = need(2); !e.empty()) return fail(e);
            // The last branch of each chain stands for "wave". A new word in the condition above
            // needs its own branch here, or its numbers would land in the wave fields.
            float* pair[2] = {head == "width"   ? &rec.halfWidth0
                              : head == "drift" ? &rec.drift0
                                                : &rec.wave0,
                              head == "width"   ? &rec.halfWidth1
                              : head == "drift" ? &rec.drift1
                                                : &rec.wave1};
            *pair[0] = f[0];
            *pair[1] = f[1];
        } else if (head == "offset" || head == "angles") {
            if (const std::string e = need(3); !e.empty()) return fail(e);
            float* v = head == "offset" ? rec.offset : rec.angles;
            for (int32_t c = 0; c < 3; ++c) v[c] = f[c];
        } else if (head == "tilt" || head == "start" || head == "interval" ||
                   head == "duration" || head == "life" || head == "tangent-scale" ||
                   head == "eye-bias" || head == "wave-frequency") {
            if (const std::string e = need(1); !e.empty()) return fail(e);
            // As with the pairs above, the final branch catches whatever is left, here
            // "wave-frequency".
            float* v = head == "tilt"            ? &rec.normalTilt
                       : head == "start"         ? &rec.start
                       : head == "interval"      ? &rec.interval
                       : head == "duration"      ? &rec.duration
                       : head == "life"          ? &rec.life
                       : head == "tangent-scale" ? &rec.tangentScale
                       : head == "eye-bias"      ? &rec.eyeBias
                                                 : &rec.waveFrequency;
            *v = f[0];
        } else if (head == "subdivisions") {
            int64_t v = 0;
            if (w.size() != 2 || !ParseInt(w[1], -32768, 32767, &v))
                return fail("subdivisions takes a whole number");
            rec.subdivisions = static_cast<int16_t>(v);
        } else if (head == "layer") {
            // layer TEXTURE ADDRESS-U ADDRESS-V MIN MAG constant UO VO US VS | scroll US VS |
            // keyed PERIOD
            if (r.layers.size() >= static_cast<std::size_t>(kMaxTextureLayers))
                return fail("a ribbon holds at most two texture layers");
            // The seven words up to the kind must exist before they are indexed below. The numbers
            // after the kind are counted separately.
            if (w.size() < 7) return fail("layer TEXTURE U V MIN MAG KIND ...");
            LayerSource layer;
            int64_t texture = 0;
            uint32_t u = 0, v = 0, mn = 0, mg = 0;
            if (!ParseInt(w[1], 0, 255, &texture)) return fail("texture index 0 to 255");
            if (!ParseNamed(w[2], kAddressNames, &u) || !ParseNamed(w[3], kAddressNames, &v) ||
                u > 0xF || v > 0xF)
                return fail("addresses are wrap, mirror or clamp");
            if (!ParseNamed(w[4], kFilterNames, &mn) || !ParseNamed(w[5], kFilterNames, &mg) ||
                mn > 0xF || mg > 0xF)
                return fail("filters are none, point or linear");
            layer.texture = static_cast<uint8_t>(texture);
            // Two four-bit values share a byte, U in the high half and V in the low: "mirror
            // clamp" gives 1 << 4 | 2 = 0x12. That is why values above 0xF are refused, as they
            // would spill out of their half. The filters are packed the same way, min high and mag
            // low.
            layer.address = static_cast<uint8_t>(u << 4 | v);
            layer.filter = static_cast<uint8_t>(mn << 4 | mg);
            const std::string& kind = w[6];
            // The count must fit the kind exactly, which also keeps the loop below within the four
            // values.
            const std::size_t values = w.size() - 7;
            if (kind == "constant" && values == 4)
                layer.kind = kLayerConstant;
            else if (kind == "scroll" && values == 2)
                layer.kind = kLayerScroll;
            else if (kind == "keyed" && values == 1)
                layer.kind = kLayerKeyed;
            else
                return fail("constant takes 4 numbers, scroll 2, keyed 1 (the period)");
            for (std::size_t i = 0; i < values; ++i)
                if (!ParseFloat(w[7 + i], &layer.values[i]))
                    return fail("\"" + w[7 + i] + "\" is no number");
            r.layers.push_back(layer);
            // Adding a layer can move the vector's elements, so the pointer is set anew after each
            // push_back and never kept from an earlier layer.
            keyed = layer.kind == kLayerKeyed ? &r.layers.back() : nullptr;
        } else if (head == "key") {
            if (keyed == nullptr) return fail("a key follows a keyed layer");
            if (const std::string e = need(5); !e.empty()) return fail(e);
            // The count is stored in 16 bits, and this limit keeps it from wrapping.
            if (keyed->keys.size() >= 32767) return fail("too many keys");
            keyed->keys.push_back({f[0], f[1], f[2], f[3], f[4]});
        } else {
            return fail("\"" + head + "\" is no statement of a template");
        }
    }
    if (!started) {
        number = 0;
        return fail("empty template");
    }
    out->clear();
    BtrHeader header{};
    std::memcpy(header.magic, kBtrMagic, 4);
    header.version = kBtrVersion;
    header.ribbonCount = static_cast<int32_t>(ribbons.size());
    header.ribbonOffset = sizeof(BtrHeader);
    Put(out, 0, &header, sizeof header);
    // The end marks where the next layer data goes. It starts behind all the ribbon records, whose
    // space is reserved as zeros here and filled in ribbon by ribbon.
    std::size_t end = sizeof(BtrHeader) + ribbons.size() * sizeof(BtrRibbonRecord);
    out->resize(end, '\0');
    for (std::size_t i = 0; i < ribbons.size(); ++i) {
        RibbonSource& r = ribbons[i];
        const std::size_t at = sizeof(BtrHeader) + i * sizeof(BtrRibbonRecord);
        r.record.layerCount = static_cast<int16_t>(r.layers.size());
        for (std::size_t l = 0; l < r.layers.size(); ++l) {
            const LayerSource& layer = r.layers[l];
            // Offsets count from the ribbon's own record, not from the start of the output. With
            // two ribbons, the first layer of ribbon 0 lies two record sizes after its record; if
            // ribbon 0 has no layers, the first layer of ribbon 1 lies one record size after its
            // own. A used offset is therefore never 0.
            r.record.layerOffsets[l] = static_cast<uint32_t>(end - at);
            // Zeroed first, so bytes of the layer's head that no field covers come out the same on
            // each compile.
            uint8_t bytes[kLayerPayloadOffset] = {};
            bytes[kLayerTextureOffset] = layer.texture;
            bytes[kLayerAddressOffset] = layer.address;
            bytes[kLayerFilterOffset] = layer.filter;
            std::memcpy(bytes + kLayerKindOffset, &layer.kind, 2);
            Put(out, end, bytes, sizeof bytes);
            end += sizeof bytes;
            if (layer.kind == kLayerConstant) {
                Put(out, end, layer.values, kLayerConstantSize);
                end += kLayerConstantSize;
            } else if (layer.kind == kLayerScroll) {
                Put(out, end, layer.values, kLayerScrollSize);
                end += kLayerScrollSize;
            } else {
                uint8_t block[kKeyBlockSize] = {};
                std::memcpy(block, &layer.values[0], 4);
                const uint16_t count = static_cast<uint16_t>(layer.keys.size());
                // The keys follow their block directly, so their offset, counted from the start of
                // the block, is the block's size. A keyed layer without keys gets 0 for both count
                // and offset.
                const uint32_t keys = layer.keys.empty() ? 0 : kKeyBlockSize;
                std::memcpy(block + kKeyBlockCountOffset, &count, 2);
                std::memcpy(block + kKeyBlockKeysOffset, &keys, 4);
                Put(out, end, block, sizeof block);
                end += sizeof block;
                for (const auto& key : layer.keys) {
                    // Copies straight from the five floats of the key, so kTraceKeySize must not
                    // be larger than they are.
                    Put(out, end, key.data(), kTraceKeySize);
                    end += kTraceKeySize;
                }
            }
        }
        // Written last, since the layer count and offsets are complete only after the loop above.
        // The space is already there, so the layer data behind it does not move.
        Put(out, at, &r.record, sizeof r.record);
    }
    return true;
}

}  // namespace Prelk::Game::Battle::Vfx

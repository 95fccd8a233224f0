/*
 * Compiles a line-based text of entries, elements, curves and keys into the binary form that
 * CheckExForceFile accepts and ExForce plays. The first pass builds a tree in memory, with a line
 * attaching to the latest open parent, so the order of lines carries the nesting. The second pass
 * appends the records to the output and fills in offsets once the positions are known. The output
 * is not touched until the whole text has parsed, so a failed compile leaves its old contents.
 */
#include "battle/fighter/extras/ex_force_compiler.h"

#include <cstring>
#include <sstream>

#include "battle/fighter/extras/ex_force.h"
#include "battle/fighter/extras/text_fields.h"

namespace Prelk::Game::Chara {

namespace {

struct Curve {
    int32_t target = 0;
    int32_t component = 0;
    std::vector<BefKey> keys;
};
struct Element {
    int32_t mode = 0;
    int32_t part = 0;
    uint32_t mask = 0;
    std::vector<Curve> curves;
};
struct Entry {
    // Tells a defined entry, even one without elements, from a gap left by a skipped index.
    bool present = false;
    std::vector<Element> elements;
};

// Overwrites bytes in place and does not grow the vector; the caller must have resized it to cover
// the value.
template <class T>
void Put(std::vector<uint8_t>* out, std::size_t at, const T& value) {
    std::memcpy(out->data() + at, &value, sizeof(T));
}

}  // namespace

bool CompileExForce(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    using TextFields::Fields;
    std::vector<Entry> entries;
    Entry* entry = nullptr;
    Element* element = nullptr;
    Curve* curve = nullptr;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so errors name the real line of the text.
        ++number;
        Fields f(line, number, error);
        if (f.BadQuote()) return f.Error("a quote is not closed");
        if (f.Empty()) continue;
        const std::string key = f.Word();
        if (key == "entry") {
            int64_t index = 0;
            if (!f.Int(&index, 0, 4095)) return false;
            // Indices may come in any order. Defining entry 5 first creates entries 0 to 4 as
            // gaps, which stay absent unless defined later.
            if (static_cast<std::size_t>(index) >= entries.size()) entries.resize(index + 1);
            entry = &entries[index];
            if (entry->present) return f.Error("entry defined twice");
            entry->present = true;
            // Closes the previous entry's element and curve, so a stray curve or key line is
            // refused instead of landing in the wrong entry.
            element = nullptr;
            curve = nullptr;
        } else if (key == "element") {
            if (entry == nullptr) return f.Error("element before any entry");
            Element e;
            int64_t value = 0;
            // The limits are those of the record's int8_t mode, so the cast when writing loses
            // nothing.
            if (!f.Choice(&value, {"direction", "point"}, -128, 127)) return false;
            e.mode = static_cast<int32_t>(value);
            // Part and mask may come in either order or be left out, which leaves them 0. If one
            // is repeated, the last value stands.
            while (!f.Done()) {
                const std::string name = f.Word();
                if (name == "part") {
                    if (!f.Int(&value, 0, kExForcePartCount - 1)) return false;
                    e.part = static_cast<int32_t>(value);
                } else if (name == "mask") {
                    if (!f.Int(&value, 0, 0xFFFFFFFFll)) return false;
                    e.mask = static_cast<uint32_t>(value);
                } else {
                    return f.Error("unknown element field \"" + name + "\"");
                }
            }
            entry->elements.push_back(e);
            // Taken again after push_back, because growth can move the elements and leave an older
            // pointer dangling.
            element = &entry->elements.back();
            curve = nullptr;
        } else if (key == "curve") {
            if (element == nullptr) return f.Error("curve before any element");
            Curve c;
            int64_t value = 0;
            if (!f.Choice(&value, {"direction", "point", "strength", "extra"}, 0, 3)) return false;
            c.target = static_cast<int32_t>(value);
            // The component may be left out and then stays 0.
            if (!f.Done()) {
                if (!f.Choice(&value, {"x", "y", "z"}, 0, 2)) return false;
                c.component = static_cast<int32_t>(value);
            }
            element->curves.push_back(c);
            curve = &element->curves.back();
        } else if (key == "key") {
            if (curve == nullptr) return f.Error("key before any curve");
            BefKey k{};
            int64_t value = 0;
            if (!f.Int(&value, 0, 65535)) return false;
            k.frame = static_cast<uint16_t>(value);
            if (!f.Choice(&value, {"step", "linear", "hermite"}, -32768, 32767)) return false;
            k.interpolation = static_cast<int16_t>(value);
            if (!f.Float(&k.value)) return false;
            // Tangents are optional, but giving one requires the other; left out, both stay 0.
            if (!f.Done() && (!f.Float(&k.outTangent) || !f.Float(&k.inTangent))) return false;
            // Equal frames are refused too: a key at 10 after a key at 10 fails. This keeps the
            // interval between neighbours positive for EvaluateCurveBytes.
            if (!curve->keys.empty() && curve->keys.back().frame >= k.frame) {
                return f.Error("keys must be in ascending frame order");
            }
            curve->keys.push_back(k);
        } else {
            return f.Error("unknown key \"" + key + "\"");
        }
        if (!f.Done()) return f.Error("unexpected \"" + f.Word() + "\"");
    }

    // Layout: header, entry table, then per entry its record, its elements, their curve
    // headers and their keys.
    out->assign(sizeof(BEF_HEADER) + 4 * entries.size(), 0);
    // One entry with one element, one curve and two keys gives: header at 0, table at 20, entry at
    // 24, element at 32, curve at 48, keys at 56, end at 88. Its curveOffset is 48 - 32 = 16 and
    // its keyOffset 56 - 48 = 8. A text without entries gives the bare 20-byte header, which still
    // passes the check.
    BEF_HEADER header{};
    std::memcpy(header.tag, kExForceFileTag, 4);
    header.entryCount = static_cast<uint32_t>(entries.size());
    header.entryTableOffset = sizeof(BEF_HEADER);
    Put(out, 0, header);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // The table slot keeps the 0 from the assign above, which readers take as absent.
        if (!entries[e].present) continue;
        // Positions are held as indices, not pointers, because the resizes below can move the
        // bytes.
        const std::size_t entryAt = out->size();
        Put(out, sizeof(BEF_HEADER) + 4 * e, static_cast<int32_t>(entryAt));
        const auto& elements = entries[e].elements;
        // Room for all the element records is made at once, so they stay contiguous as readers
        // expect; curves and keys are appended behind them.
        out->resize(out->size() + sizeof(BefEntry) + sizeof(BefElement) * elements.size(), 0);
        Put(out, entryAt,
            BefEntry{static_cast<int32_t>(elements.size()),
                     static_cast<int32_t>(sizeof(BefEntry))});
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const std::size_t elementAt = entryAt + sizeof(BefEntry) + sizeof(BefElement) * i;
            const Element& el = elements[i];
            // For a second element this lies behind the first one's keys, so the offset has to be
            // measured here.
            const std::size_t curvesAt = out->size();
            out->resize(out->size() + sizeof(BefCurve) * el.curves.size(), 0);
            BefElement record{};
            record.mode = static_cast<int8_t>(el.mode);
            record.part = static_cast<int8_t>(el.part);
            record.partMask = el.mask;
            record.curveCount = static_cast<int16_t>(el.curves.size());
            record.curveOffset = static_cast<int32_t>(curvesAt - elementAt);
            Put(out, elementAt, record);
            for (std::size_t c = 0; c < el.curves.size(); ++c) {
                const std::size_t curveAt = curvesAt + sizeof(BefCurve) * c;
                const std::size_t keysAt = out->size();
                const auto& keys = el.curves[c].keys;
                // The curve headers were reserved as a block before this, so adding keys does not
                // split them.
                out->resize(out->size() + sizeof(BefKey) * keys.size(), 0);
                for (std::size_t k = 0; k < keys.size(); ++k) {
                    Put(out, keysAt + sizeof(BefKey) * k, keys[k]);
                }
                BefCurve h{};
                h.target = static_cast<uint8_t>(el.curves[c].target);
                h.component = static_cast<uint8_t>(el.curves[c].component);
                h.keyCount = static_cast<int16_t>(keys.size());
                h.keyOffset = static_cast<int32_t>(keysAt - curveAt);
                Put(out, curveAt, h);
            }
        }
    }
    return true;
}

}  // namespace Prelk::Game::Chara

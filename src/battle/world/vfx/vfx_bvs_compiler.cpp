// Signal-table text compiler.
#include "battle/world/vfx/vfx_bvs_compiler.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace Prelk::Game::Battle::Vfx {

namespace {

// Turns signal-table text into a BvsSource and then into file bytes. Line splits a line into words
// and checks its numbers, putting the line number into each error it writes. OptionReader takes
// the name and value pairs off a line one by one, so that whatever remains is an unknown option.
// ParseBvsSource remembers the latest record, entry list and fade, and later lines attach to them,
// so the order of lines carries meaning. Row numbers in entries are checked only after the last
// line, then CompileBvs passes the result to WriteBvs.
class Line {
public:
    // Everything from the first '#' on is dropped, even in the middle of a word. Without a '#',
    // find gives npos and substr keeps the whole text. Splitting on white space also removes a
    // trailing carriage return.
    Line(const std::string& text, int32_t number) : number_(number) {
        std::istringstream in(text.substr(0, text.find('#')));
        std::string word;
        while (in >> word) words_.push_back(word);
    }
    bool Empty() const { return words_.empty(); }
    // Head and Word index without a check, so callers test Empty() or Size() first.
    const std::string& Head() const { return words_[0]; }
    std::size_t Size() const { return words_.size(); }
    const std::string& Word(std::size_t i) const { return words_[i]; }

    // The result is false in every case, so a caller can report and leave with one return
    // statement. The error pointer is written without a null check.
    bool Fail(const std::string& reason, std::string* error) const {
        *error = "line " + std::to_string(number_) + ": " + reason;
        return false;
    }
    // A whole number within [low, high] (decimal or 0x hexadecimal).
    bool Int(std::size_t i, int64_t low, int64_t high, int64_t* out, std::string* error) const {
        if (i >= words_.size()) return Fail("a number is missing", error);
        // strtoll reports overflow through errno and never clears it, so a value left by an
        // earlier call would make a good number fail.
        errno = 0;
        char* end = nullptr;
        // Base 0 picks the base from the prefix: "0x10" is 16, "10" is 10, and a leading zero
        // means octal, so "010" is 8.
        const long long v = std::strtoll(words_[i].c_str(), &end, 0);
        // An end pointer still at the start means no digits were found; one that stops before the
        // terminator means trailing characters, as in "12x".
        if (errno != 0 || end == words_[i].c_str() || *end != '\0')
            return Fail("\"" + words_[i] + "\" is not a number", error);
        // Both bounds are inclusive, and *out keeps its old value on failure, which lets callers
        // preset a default.
        if (v < low || v > high)
            return Fail(
                words_[i] + " lies outside " + std::to_string(low) + ".." + std::to_string(high),
                error);
        *out = v;
        return true;
    }
    bool Float(std::size_t i, float* out, std::string* error) const {
        if (i >= words_.size()) return Fail("a number is missing", error);
        char* end = nullptr;
        const float v = std::strtof(words_[i].c_str(), &end);
        // The finite test refuses "nan" and "inf", which strtof accepts, and also numbers too
        // large for a float, which it returns as infinity.
        if (end == words_[i].c_str() || *end != '\0' || !std::isfinite(v))
            return Fail("\"" + words_[i] + "\" is not a number", error);
        *out = v;
        return true;
    }
    // Named options after the first `from` words: `name value` pairs.
    bool Options(std::size_t from, std::map<std::string, std::string>* out,
                 std::string* error) const {
        // A name given twice keeps its last value, because the map entry is overwritten: "attach 1
        // attach 2" yields 2.
        for (std::size_t i = from; i < words_.size(); i += 2) {
            // An odd number of remaining words leaves the last name without a partner.
            if (i + 1 >= words_.size()) return Fail("\"" + words_[i] + "\" has no value", error);
            (*out)[words_[i]] = words_[i + 1];
        }
        return true;
    }

private:
    std::vector<std::string> words_;
    int32_t number_;
};

// Reads the named options of a line into their fields; unknown names are errors.
struct OptionReader {
    // Held by reference, so the Line must outlive the reader. The options map has to be filled
    // through Line::Options before the first Take.
    const Line& line;
    std::map<std::string, std::string> options;
    std::string* error;

    // An absent option counts as success and leaves *out alone, so the caller's initial value is
    // the default. A present one is erased before it is checked, which is what lets Done recognise
    // leftovers.
    bool Take(const char* name, int64_t low, int64_t high, int64_t* out) {
        auto it = options.find(name);
        if (it == options.end()) return true;
        // Wrapping the value in its own Line reuses the number checks. It copies the text, so
        // erasing the map entry next does not affect it.
        Line value(it->second, 0);
        options.erase(it);
        int64_t v = 0;
        std::string why;
        if (!value.Int(0, low, high, &v, &why))
            return line.Fail(std::string(name) + why.substr(why.find(':') + 1), error);
        *out = v;
        return true;
    }
    bool TakeFloat(const char* name, float* out) {
        auto it = options.find(name);
        if (it == options.end()) return true;
        Line value(it->second, 0);
        options.erase(it);
        std::string why;
        if (!value.Float(0, out, &why))
            return line.Fail(std::string(name) + why.substr(why.find(':') + 1), error);
        return true;
    }
    // Call this after every Take, since an option not yet taken would be reported as unknown. The
    // map is sorted, so the name reported is the first in sort order, not in the text.
    bool Done() {
        if (options.empty()) return true;
        return line.Fail("unknown option \"" + options.begin()->first + "\"", error);
    }
};

// Serves faults that show only once the whole text is read and so belong to no single line.
bool FailWhole(const std::string& reason, std::string* error) {
    *error = reason;
    return false;
}

// An unknown word gives -1, which the event branch tests for as a negative action.
int32_t ActionOf(const std::string& word) {
    if (word == "start") return kEventStartEffect;
    if (word == "signal") return kEventSendSignal;
    if (word == "variant") return kEventPlayVariant;
    return -1;
}

}  // namespace

// The source is cleared first and filled as lines are read, so after a false return it can hold
// the part before the fault. Use it only on true.
bool ParseBvsSource(const std::string& text, BvsSource* source, std::string* error) {
    *source = BvsSource{};
    std::istringstream in(text);
    std::string raw;
    // Raised before each line is examined, so numbering starts at 1 and blank or comment lines
    // count too.
    int32_t number = 0;
    // What the following lines belong to.
    std::vector<BvsEntrySource>* entries = nullptr;
    // Points into the last row's record vector. Growing that vector or the row vector can move the
    // record, so each new record resets the pointer and each new row clears it.
    BvsRecordSource* record = nullptr;
    // Points at the fade stored inside the last signal, and is cleared by the next signal or
    // variant line.
    BvsFadeSource* fade = nullptr;
    // Rows named where they are written, for entries that name them instead of counting.
    std::map<std::string, int32_t> names;
    while (std::getline(in, raw)) {
        const Line line(raw, ++number);
        if (line.Empty()) continue;
        const std::string& head = line.Head();
        if (head == "row") {
            int64_t id = 0;
            if (!line.Int(1, 0, UINT32_MAX, &id, error)) return false;
            // With at most 32767 rows the highest index is 32766, the upper bound an entry line
            // accepts.
            if (source->rows.size() >= 32767) return line.Fail("too many rows", error);
            if (line.Size() == 4 && line.Word(2) == "name") {
                // The size before the push is the index this row is about to get. emplace leaves
                // an existing name untouched and reports false, which catches duplicates.
                if (!names.emplace(line.Word(3), static_cast<int32_t>(source->rows.size())).second)
                    return line.Fail("the row name " + line.Word(3) + " is taken", error);
            } else if (line.Size() != 2) {
                // "row 1 name" has three words and ends here, as does a row with extra words.
                return line.Fail("a row takes its resource id and an optional name", error);
            }
            // Adding a row may move the earlier ones in memory, so the record pointer is dropped
            // right after. It also means events and keys cannot attach to a record of the previous
            // row.
            source->rows.push_back({static_cast<uint32_t>(id), {}});
            record = nullptr;
        } else if (head == "record") {
            if (source->rows.empty()) return line.Fail("a record needs a row above it", error);
            OptionReader options{line, {}, error};
            if (!line.Options(1, &options.options, error)) return false;
            BvsRecordSource next;
            EffectRecord& r = next.record;
            // These are the defaults for options left out: light starts at -1, all others at zero.
            int64_t flags = 0, attach = 0, orient = 0, end = 0, timeline = 0, light = -1, hold = 0,
                    sub = 0, blend = 0;
            float depth = 0.0f;
            // The chain stops at the first failure, so the error describes that one. Done comes
            // last because it needs every known name already taken.
            if (!options.Take("flags", 0, UINT32_MAX, &flags) ||
                !options.Take("attach", 0, 4, &attach) || !options.Take("orient", 0, 4, &orient) ||
                !options.Take("end", 0, 3, &end) || !options.Take("timeline", 0, 6, &timeline) ||
                !options.Take("light", -1, 32767, &light) ||
                !options.Take("hold", -1, 32767, &hold) || !options.Take("sub", 0, 255, &sub) ||
                !options.Take("blend", 0, 3, &blend) || !options.TakeFloat("depth", &depth) ||
                !options.Done())
                return false;
            // The ranges checked above fit the field types, so these narrowing casts lose nothing.
            r.Flags = static_cast<uint32_t>(flags);
            r.AttachKind = static_cast<int8_t>(attach);
            r.OrientationMode = static_cast<uint8_t>(orient);
            r.EndKind = static_cast<uint8_t>(end);
            r.TimelineKind = static_cast<uint8_t>(timeline);
            r.LightAnimation = static_cast<int16_t>(light);
            r.HoldAnimation = static_cast<int16_t>(hold);
            r.SortSubGroup = static_cast<uint8_t>(sub);
            r.BlendKind = static_cast<uint8_t>(blend);
            r.DepthOffset = depth;
            source->rows.back().records.push_back(next);
            // Taken after the push, so it addresses the stored copy; later events and keys would
            // be lost if they went into the local one.
            record = &source->rows.back().records.back();
        } else if (head == "event") {
            if (record == nullptr) return line.Fail("an event needs a record above it", error);
            EffectEvent event{};
            int64_t argument = 0;
            // No range is applied to the time, so negative values such as -1 are accepted.
            if (!line.Float(1, &event.Time, error)) return false;
            if (line.Size() < 3) return line.Fail("the event has no action", error);
            event.Action = ActionOf(line.Word(2));
            if (event.Action < 0)
                return line.Fail("\"" + line.Word(2) + "\" is not start, signal or variant", error);
            if (!line.Int(3, 0, UINT32_MAX, &argument, error)) return false;
            // A start action carries a full 32-bit id, while signal and variant numbers must fit
            // 16 bits: "signal 70000" fails, "start 0x01000100" passes.
            if (event.Action != kEventStartEffect && argument > 0xFFFF)
                return line.Fail("a signal or variant number lies outside 0..65535", error);
            event.Argument = static_cast<uint32_t>(argument);
            record->events.push_back(event);
        } else if (head == "key") {
            if (record == nullptr) return line.Fail("a key needs a record above it", error);
            // Nine words are the head, the time and seven values. The limit also keeps the loop
            // below within indexes 0 to 6.
            if (line.Size() > 9) return line.Fail("a key holds at most seven values", error);
            TimelineKey key{};
            if (!line.Float(1, &key.Time, error)) return false;
            // Only a smaller time is refused; two keys may share the same time.
            if (!record->keys.empty() && key.Time < record->keys.back().Time)
                return line.Fail("keys go in ascending time", error);
            // Word 2 goes to Values[0] and so on. Values not given stay zero from the initialiser,
            // so "key 10 1 1 1" sets three and leaves the rest.
            for (std::size_t i = 2; i < line.Size(); ++i)
                if (!line.Float(i, &key.Values[i - 2], error)) return false;
            record->keys.push_back(key);
        } else if (head == "signal" || head == "variant") {
            int64_t value = 0;
            if (!line.Int(1, 0, 65535, &value, error)) return false;
            OptionReader options{line, {}, error};
            if (!line.Options(2, &options.options, error)) return false;
            if (head == "signal") {
                int64_t flags = 0, overlay = 0;
                if (!options.Take("flags", 0, 0xFFFF, &flags) ||
                    !options.Take("overlay", 0, 32767, &overlay) || !options.Done())
                    return false;
                BvsSignalSource signal;
                // The number is read as unsigned 16-bit and stored as signed with the same bits,
                // so 65534 becomes -2.
                signal.signal = static_cast<int16_t>(static_cast<uint16_t>(value));
                signal.flags = static_cast<uint16_t>(flags);
                signal.overlayLength = static_cast<int16_t>(overlay);
                source->signals.push_back(signal);
                // Taken after the push because growth can move the signals. From here on entry
                // lines fill this list.
                entries = &source->signals.back().entries;
            } else {
                int64_t followUp = 0;
                if (!options.Take("followup", 0, 0xFFFF, &followUp) || !options.Done())
                    return false;
                BvsVariantSource variant;
                variant.variant = static_cast<int16_t>(static_cast<uint16_t>(value));
                variant.followUpBase = static_cast<uint16_t>(followUp);
                source->variants.push_back(variant);
                entries = &source->variants.back().entries;
            }
            // Without this a fadekey under the new signal or variant would still go to the earlier
            // signal's fade, through a pointer the push may have made stale.
            fade = nullptr;
        } else if (head == "entry") {
            if (entries == nullptr)
                return line.Fail("an entry needs a signal or variant above it", error);
            // An entry with no options uses record 0, attachment -1 and a chance of 1.
            int64_t row = 0, index = 0, attach = -1;
            float chance = 1.0f;
            // Names are tried before numbers, so a row named "3" wins over row number 3. A name
            // must be defined above the entry, whereas a number may refer to a row further down.
            const auto named = line.Size() > 1 ? names.find(line.Word(1)) : names.end();
            if (named != names.end())
                row = named->second;
            else if (!line.Int(1, -1, 32766, &row, error))
                return false;
            OptionReader options{line, {}, error};
            if (!line.Options(2, &options.options, error) ||
                !options.Take("record", 0, 32767, &index) ||
                !options.Take("attach", -1, 32767, &attach) ||
                !options.TakeFloat("chance", &chance) || !options.Done())
                return false;
            entries->push_back({static_cast<int32_t>(row), static_cast<int16_t>(index),
                                static_cast<int16_t>(attach), chance});
        } else if (head == "fade") {
            // The entry list belongs to the last signal only while no variant line has followed
            // it, so this comparison also refuses a fade placed under a variant.
            if (source->signals.empty() || entries != &source->signals.back().entries)
                return line.Fail("a fade needs a signal above it", error);
            OptionReader options{line, {}, error};
            if (!line.Options(1, &options.options, error)) return false;
            int64_t id = 0, priority = 0, flags = 0, command = 0, group = kFadeNoGroup;
            float factor = 0.0f;
            if (!options.Take("id", -32768, 32767, &id) ||
                !options.Take("priority", 0, 0xFFFF, &priority) ||
                !options.Take("flags", 0, UINT32_MAX, &flags) ||
                !options.Take("command", 0, 4, &command) ||
                !options.Take("group", 0, 0xFFFF, &group) ||
                !options.TakeFloat("factor", &factor) || !options.Done())
                return false;
            BvsFadeSource next;
            next.block.FadeId = static_cast<int16_t>(id);
            next.block.Priority = static_cast<uint16_t>(priority);
            next.block.Flags = static_cast<uint32_t>(flags);
            next.block.Factor = factor;
            next.block.Command = static_cast<int16_t>(command);
            next.block.Group = static_cast<uint16_t>(group);
            // A second fade line under the same signal replaces the first one together with its
            // keys.
            source->signals.back().fade = next;
            fade = &*source->signals.back().fade;
        } else if (head == "fadekey") {
            if (fade == nullptr) return line.Fail("a fade key needs a fade above it", error);
            // duration intensity, three colours of four, then optional `flags n`.
            ColorFadeKey key{};
            // Fifteen words are the head, duration, intensity and twelve colour components;
            // seventeen add "flags" and its number.
            if (line.Size() != 15 && line.Size() != 17)
                return line.Fail("a fade key is a duration, an intensity and three colours", error);
            if (!line.Float(1, &key.Duration, error) || !line.Float(2, &key.Intensity, error))
                return false;
            if (key.Duration < 0.0f || key.Duration > kFadeKeyLongest)
                return line.Fail("the duration lies outside 0..32767 frames", error);
            // Colour c, component i sits at word 3 + 4c + i, so the last one, c = 2 and i = 3, is
            // word 14.
            for (int32_t c = 0; c < 3; ++c)
                for (int32_t i = 0; i < 4; ++i)
                    if (!line.Float(static_cast<std::size_t>(3 + 4 * c + i), &key.Colors[c][i],
                                    error))
                        return false;
            if (line.Size() == 17) {
                if (line.Word(15) != "flags") return line.Fail("expected \"flags\"", error);
                int64_t flags = 0;
                if (!line.Int(16, 0, UINT32_MAX, &flags, error)) return false;
                key.Flags = static_cast<uint32_t>(flags);
            }
            fade->keys.push_back(key);
        } else {
            return line.Fail("unknown line \"" + head + "\"", error);
        }
    }
    for (const auto* list : {&source->signals}) {
        // This waits for the end of the text because an entry may number a row written after it.
        // Only the upper bound is tested, so -1 passes.
        for (const BvsSignalSource& signal : *list)
            for (const BvsEntrySource& entry : signal.entries)
                if (entry.row >= static_cast<int32_t>(source->rows.size()))
                    return FailWhole("signal " + std::to_string(signal.signal) + " names row " +
                                         std::to_string(entry.row) + ", which does not exist",
                                     error);
    }
    for (const BvsVariantSource& variant : source->variants)
        for (const BvsEntrySource& entry : variant.entries)
            if (entry.row >= static_cast<int32_t>(source->rows.size()))
                return FailWhole("variant " + std::to_string(variant.variant) + " names row " +
                                     std::to_string(entry.row) + ", which does not exist",
                                 error);
    // Keeps both counts within a signed 16-bit number.
    if (source->signals.size() > 32767 || source->variants.size() > 32767)
        return FailWhole("too many signals or variants", error);
    return true;
}

// The output vector is assigned only after a successful parse, so on failure it keeps its previous
// contents.
bool CompileBvs(const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
    BvsSource source;
    if (!ParseBvsSource(text, &source, error)) return false;
    const std::string written = WriteBvs(source);
    bytes->assign(written.begin(), written.end());
    return true;
}

}  // namespace Prelk::Game::Battle::Vfx

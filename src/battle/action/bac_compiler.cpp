// The action script text compiler: parses directives line by line into actions, hit tables and
// the box-size table, then lays the file out (header, box-size table, action tables, scripts
// with their command tables, ranges and records, hit table section).
#include "battle/action/bac_compiler.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "battle/action/action_file.h"

namespace Prelk::Game::Battle::Action {

namespace {

// The kind decides both the range SetField accepts and how many bytes it writes. Raw32 takes an
// integer or a float by the look of the text, and Nibble changes four bits of a 32-bit word.
enum class FieldKind { I8, U8, I16, U16, I32, U32, F32, Raw32, Nibble };

// `name` is matched exactly against the text before the equals sign, and `offset` counts bytes
// from the start of the record.
struct Field {
    const char* name;
    uint32_t offset;
    FieldKind kind;
    int shift = 0;  // Nibble: the code's position in the word at `offset`
};

// Field names of each command type's record, by type.
const std::vector<Field>& CommandFields(uint16_t type) {
    using K = FieldKind;
    // The outer index is the command type number, so these lists must stay in the same order as
    // kTypeNames and kCommandRecordSize. Each offset plus its width must fit in the record size of
    // that type, because SetField writes at the offset without asking how long the record is.
    static const std::vector<Field> fields[kCommandTypeCount] = {
        // flow
        {{"kind", 0, K::I16}, {"argument", 2, K::I16}, {"action", 4, K::I16}, {"frame", 6, K::I16}},
        // animation
        {{"index", 0, K::I16},
         {"part", 2, K::I8},
         {"flags", 3, K::U8},
         {"first", 4, K::I16},
         {"end", 6, K::I16}},
        // blend
        {{"value", 0, K::I16},
         {"channel", 2, K::I16},
         {"rate0", 4, K::F32},
         {"rate1", 8, K::F32},
         {"rate2", 12, K::F32},
         {"rate3", 16, K::F32},
         {"rate4", 20, K::F32},
         {"rate5", 24, K::F32}},
        // scriptflags
        {{"a", 0, K::U32}, {"b", 4, K::U32}},
        // speed
        {{"speed", 0, K::F32}},
        // physics
        {{"vx", 0, K::F32},
         {"vy", 4, K::F32},
         {"vz", 8, K::F32},
         {"ops", 12, K::U32},
         {"vx_op", 12, K::Nibble, 0},
         {"vy_op", 12, K::Nibble, 4},
         {"vz_op", 12, K::Nibble, 8},
         {"ax_op", 12, K::Nibble, 16},
         {"ay_op", 12, K::Nibble, 20},
         {"az_op", 12, K::Nibble, 24},
         {"ax", 16, K::F32},
         {"ay", 20, K::F32},
         {"az", 24, K::F32},
         {"raw28", 28, K::Raw32}},
        // effect
        {{"flags", 0, K::U32}, {"id", 4, K::I32}},
        // box
        {{"x", 0, K::F32},
         {"y", 4, K::F32},
         {"z", 8, K::F32},
         {"half_width", 12, K::F32},
         {"extension", 16, K::F32},
         {"group", 20, K::I8},
         {"hit_kind", 21, K::U8},
         {"condition", 22, K::I8},
         {"max_hits", 23, K::U8},
         {"juggle_add", 24, K::U8},
         {"class", 25, K::I8},
         {"pool", 26, K::I8},
         {"raw27", 27, K::U8},
         {"flags", 28, K::U16},
         {"part_a", 30, K::I8},
         {"part_b", 31, K::I8},
         {"juggle_threshold", 32, K::U8},
         {"juggle_limit", 33, K::I8},
         {"attack_id", 34, K::I16},
         {"start_value", 36, K::I32},
         {"record_flags", 40, K::I32}},
        // stateflags
        {{"word0", 0, K::Raw32},
         {"word1", 4, K::Raw32},
         {"word2", 8, K::Raw32},
         {"word3", 12, K::Raw32}},
        // keyed
        {{"word0", 0, K::Raw32},
         {"word1", 4, K::Raw32},
         {"word2", 8, K::Raw32},
         {"word3", 12, K::Raw32},
         {"word4", 16, K::Raw32},
         {"word5", 20, K::Raw32},
         {"word6", 24, K::Raw32},
         {"word7", 28, K::Raw32}},
        // event
        {{"category", 0, K::I16},
         {"kind", 2, K::U16},
         {"a0", 4, K::I32},
         {"a1", 8, K::I32},
         {"a2", 12, K::I32},
         {"a3", 16, K::I32},
         {"a4", 20, K::I32},
         {"a5", 24, K::I32},
         {"a6", 28, K::I32}},
        // opponent
        {{"word0", 0, K::Raw32},
         {"word1", 4, K::Raw32},
         {"word2", 8, K::Raw32},
         {"word3", 12, K::Raw32}},
        // compact
        {{"shape", 0, K::I16},
         {"number", 2, K::I16},
         {"group", 4, K::I32},
         {"value0", 8, K::I32},
         {"value1", 12, K::I32}},
    };
    return fields[type];
}

const std::vector<Field>& HitEntryFields() {
    using K = FieldKind;
    // The two effect parameters are 32-bit values at offsets 18 and 26, which are not multiples of
    // four, so fields must be copied bytewise rather than through a typed pointer. The last field
    // ends at byte 80, and twelve such entries make the 960 bytes of a hit table.
    static const std::vector<Field> fields = {
        {"damage", 0, K::I16},         {"stun", 2, K::I16},
        {"reaction", 4, K::I16},       {"reaction_action", 6, K::I16},
        {"attacker_stop", 8, K::I16},  {"attacker_shake", 10, K::I16},
        {"receiver_stop", 12, K::I16}, {"receiver_shake", 14, K::I16},
        {"effect1", 16, K::I16},       {"effect1_param", 18, K::U32},
        {"effect1_extra", 22, K::I16}, {"effect2", 24, K::I16},
        {"effect2_param", 26, K::U32}, {"effect2_extra", 30, K::I16},
        {"sound1", 32, K::I16},        {"sound2", 34, K::I16},
        {"voice", 36, K::I16},         {"score", 38, K::I16},
        {"attacker_gain", 40, K::I16}, {"receiver_gain", 42, K::I16},
        {"juggle", 44, K::I16},        {"stun_frames", 46, K::I16},
        {"flags", 48, K::U32},         {"launch_vx", 52, K::F32},
        {"launch_vy", 56, K::F32},     {"launch_vz", 60, K::F32},
        {"push", 64, K::F32},          {"launch_ax", 68, K::F32},
        {"launch_ay", 72, K::F32},     {"launch_az", 76, K::F32},
    };
    return fields;
}

// A name's position is its command type number. A "table" line may give either the name or that
// number.
const char* const kTypeNames[kCommandTypeCount] = {
    "flow", "animation",  "blend", "scriptflags", "speed",    "physics", "effect",
    "box",  "stateflags", "keyed", "event",       "opponent", "compact",
};

struct ActionFlagName {
    const char* name;
    uint32_t bit;
};
constexpr ActionFlagName kActionFlagNames[] = {
    {"keep_speed", kActionKeepSpeed},
    {"keep_vx", kActionKeepVelocityX},
    {"keep_vy", kActionKeepVelocityY},
    {"keep_ax", kActionKeepAccelerationX},
    {"keep_ay", kActionKeepAccelerationY},
    {"loop", kActionLoops},
    // Read by the fighter only.
    {"keep_origin", 1u << 3},
    {"snap_x", 1u << 7},
    {"snap_y", 1u << 8},
};

// The fighter's per-action values, packed above the flag bits: name, first bit, bit count.
struct FighterValueField {
    const char* name;
    int shift;
    int bits;
};
// The widths add up to 16 and fill bits 16 to 31 with no gap or overlap: posture 16-18, knockdown
// 19-21, landing 22-25, slide 26-31. A new or wider field would need room taken from another one.
constexpr FighterValueField kFighterValueFields[] = {
    {"posture", 16, 3}, {"knockdown", 19, 3}, {"landing", 22, 4}, {"slide", 26, 6}};

// `record` already holds the bytes as they go into the file; its length is fixed by the type of
// the table that owns it.
struct Command {
    uint16_t start = 0;
    uint16_t end = 0;
    std::vector<uint8_t> record;
};

struct Table {
    uint16_t type = 0;
    std::vector<Command> commands;
};

// Parsing fills the phases, values, length and flags of `script`. Its table count and table offset
// stay zero until Layout sets them in a copy.
struct Action {
    ActionScriptRecord script{};
    std::vector<Table> tables;
    std::string name;  // written to the action-name table (table 0 only); may be empty
};

// Everything parsed is held here until the whole text has been accepted. The maps keep ids sorted,
// so Layout writes them in ascending order whatever the order in the text, and finds the highest
// id at the end of the map.
struct Source {
    uint16_t raw4 = 0;
    uint32_t raw8 = 0;
    bool hasBoxSizes = false;
    BoxSizeRow boxSizes[kBoxSizeRowCount] = {};
    std::map<int32_t, std::vector<uint8_t>> hitTables;  // attack id -> 960 bytes
    std::map<int32_t, Action> actions[kActionTableCount];
    // -1 means that no "count" line was given, which differs from an explicit count of 0.
    int32_t counts[kActionTableCount] = {-1, -1};
};

// Works as a small state machine: at most one of `action_` and `hitTable_` is set, and Run uses
// them to pick the method that reads the next line. An object serves one text, since the line
// number and parsed data are not reset between runs.
class Compiler {
public:
    bool Run(std::string_view text, std::vector<uint8_t>* bytes, std::string* error);

private:
    // Returns false so that callers can write "return Fail(...)". A later call replaces the
    // earlier message, which InAction uses to give a clearer error for a bad command type.
    bool Fail(const std::string& message) {
        error_ = "line " + std::to_string(line_) + ": " + message;
        return false;
    }
    bool ParseInteger(const std::string& token, int64_t* value);
    bool ParseFloat(const std::string& token, float* value);
    bool ParseRanged(const std::string& token, int64_t low, int64_t high, int64_t* value);
    bool SetField(std::vector<uint8_t>& record, const std::vector<Field>& fields,
                  const std::string& assignment);
    bool TopLevel(const std::vector<std::string>& words);
    bool InAction(const std::vector<std::string>& words);
    bool InHitTable(const std::vector<std::string>& words);
    void Layout(std::vector<uint8_t>* bytes) const;

    Source source_;
    int line_ = 0;
    std::string error_;
    // Points into a map in `source_`. Map nodes do not move when others are added, so the pointer
    // holds until "end" clears it.
    Action* action_ = nullptr;                  // inside "action ... end"
    std::vector<uint8_t>* hitTable_ = nullptr;  // inside "hittable ... end"
};

// The sign is taken off by hand so that "-0x10" works and gives -16. A leading zero does not mean
// octal: "010" is ten. A lone "-" or "0x" has no digits left and is refused.
bool Compiler::ParseInteger(const std::string& token, int64_t* value) {
    const char* text = token.c_str();
    const bool negative = *text == '-';
    const char* digits = negative ? text + 1 : text;
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits += 2;
    }
    if (*digits == '\0') return Fail("\"" + token + "\" is not a number");
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(digits, &end, base);
    // strtoull would accept a sign of its own, so "--5" has to be refused here. The limit of 2 to
    // the 40th lies above every range callers ask for, yet negates in 64 bits without overflow.
    if (*end != '\0' || errno != 0 || *digits == '-' || *digits == '+' || magnitude > (1ull << 40))
        return Fail("\"" + token + "\" is not a number in range");
    *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool Compiler::ParseFloat(const std::string& token, float* value) {
    errno = 0;
    char* end = nullptr;
    *value = std::strtof(token.c_str(), &end);
    // With an empty token strtof stops at once on the terminator, which looks like a full match,
    // so emptiness needs its own test. The words inf and nan pass, as strtof reads them.
    if (token.empty() || *end != '\0') return Fail("\"" + token + "\" is not a number");
    return true;
}

// Both bounds are inclusive. Callers pass the range of the field they will store into, so their
// narrowing casts afterwards lose nothing.
bool Compiler::ParseRanged(const std::string& token, int64_t low, int64_t high, int64_t* value) {
    if (!ParseInteger(token, value)) return false;
    if (*value < low || *value > high)
        return Fail("\"" + token + "\" is outside " + std::to_string(low) + " to " +
                    std::to_string(high));
    return true;
}

// A raw word takes an integer, or a float when written with a point, an exponent, inf or nan.
bool IsFloatLiteral(const std::string& token) {
    // Hexadecimal must be ruled out first: "0x1E" contains an E and would otherwise be taken for a
    // float with an exponent.
    if (token.rfind("0x", 0) == 0 || token.rfind("-0x", 0) == 0) return false;
    return token.find_first_of(".eEnN") != std::string::npos;
}

// Applies one "field=value" word to a record. The text is split at the first equals sign, and a
// missing value fails in the number parser. When a field is given twice on a line, the later value
// replaces the earlier one.
bool Compiler::SetField(std::vector<uint8_t>& record, const std::vector<Field>& fields,
                        const std::string& assignment) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) return Fail("\"" + assignment + "\" is not field=value");
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const Field* field = nullptr;
    for (const Field& f : fields)
        if (name == f.name) field = &f;
    if (field == nullptr) return Fail("unknown field \"" + name + "\"");
    uint8_t* at = record.data() + field->offset;
    int64_t value = 0;
    // Writes exactly as many bytes as the type of its argument has, so the casts at the calls
    // below are what keep a one-byte field from overwriting its neighbours.
    const auto put = [at](auto v) { std::memcpy(at, &v, sizeof v); };
    switch (field->kind) {
        case FieldKind::I8:
            if (!ParseRanged(text, -128, 127, &value)) return false;
            put(static_cast<int8_t>(value));
            return true;
        case FieldKind::U8:
            if (!ParseRanged(text, 0, 255, &value)) return false;
            put(static_cast<uint8_t>(value));
            return true;
        case FieldKind::I16:
            if (!ParseRanged(text, -32768, 32767, &value)) return false;
            put(static_cast<int16_t>(value));
            return true;
        case FieldKind::U16:
            if (!ParseRanged(text, 0, 65535, &value)) return false;
            put(static_cast<uint16_t>(value));
            return true;
        case FieldKind::I32:
        case FieldKind::U32:
            // Signed and unsigned words share this wide range, so -1 and 0xFFFFFFFF are both
            // accepted and store the same bits.
            if (!ParseRanged(text, INT32_MIN, UINT32_MAX, &value)) return false;
            put(static_cast<uint32_t>(value));
            return true;
        case FieldKind::F32: {
            float f = 0.0f;
            if (!ParseFloat(text, &f)) return false;
            put(f);
            return true;
        }
        case FieldKind::Raw32:
            // The spelling matters: "1.0" stores the float's bits, 0x3F800000, while "1" stores
            // the integer 1.
            if (IsFloatLiteral(text)) {
                float f = 0.0f;
                if (!ParseFloat(text, &f)) return false;
                put(f);
                return true;
            }
            if (!ParseRanged(text, INT32_MIN, UINT32_MAX, &value)) return false;
            put(static_cast<uint32_t>(value));
            return true;
        case FieldKind::Nibble: {
            if (!ParseRanged(text, 0, 15, &value)) return false;
            uint32_t word;
            std::memcpy(&word, at, 4);
            // Clears the four bits, then puts the new value in, leaving the rest of the word as it
            // was. With 0x21 in the word, vy_op=3 (shift 4) gives 0x31. Since "ops" writes the
            // same whole word, it must come before the single operation fields on a line or it
            // wipes them out.
            word = (word & ~(0xFu << field->shift)) | static_cast<uint32_t>(value) << field->shift;
            put(word);
            return true;
        }
    }
    return true;
}

// Reads lines outside any block. "hittable" and "action" open a block by setting the matching
// pointer, which sends the following lines to another method until "end".
bool Compiler::TopLevel(const std::vector<std::string>& w) {
    int64_t a = 0;
    int64_t b = 0;
    if (w[0] == "header") {
        // The scratch record starts at zero and both values are copied back, so a second "header"
        // line resets whatever it does not name.
        std::vector<uint8_t> raw(8, 0);
        static const std::vector<Field> fields = {{"raw4", 0, FieldKind::U16},
                                                  {"raw8", 4, FieldKind::U32}};
        for (std::size_t i = 1; i < w.size(); ++i)
            if (!SetField(raw, fields, w[i])) return false;
        std::memcpy(&source_.raw4, raw.data(), 2);
        std::memcpy(&source_.raw8, raw.data() + 4, 4);
        return true;
    }
    if (w[0] == "count") {
        if (w.size() != 3) return Fail("count takes a table and a count");
        // The upper limit is the largest value of the signed 16-bit count that Layout stores in
        // the header.
        if (!ParseRanged(w[1], 0, 1, &a) || !ParseRanged(w[2], 0, 32767, &b)) return false;
        source_.counts[a] = static_cast<int32_t>(b);
        return true;
    }
    if (w[0] == "boxsize") {
        if (w.size() != 8) return Fail("boxsize takes a row and six numbers");
        if (!ParseRanged(w[1], 0, kBoxSizeRowCount - 1, &a)) return false;
        for (int i = 0; i < 6; ++i)
            if (!ParseFloat(w[2 + i], &source_.boxSizes[a].value[i])) return false;
        // One row is enough to have the whole table written; rows not given stay zero.
        source_.hasBoxSizes = true;
        return true;
    }
    if (w[0] == "hittable") {
        if (w.size() != 2) return Fail("hittable takes an attack id");
        if (!ParseRanged(w[1], 0, 32767, &a)) return false;
        auto [it, added] = source_.hitTables.emplace(static_cast<int32_t>(a),
                                                     std::vector<uint8_t>(kHitTableSize, 0));
        // emplace leaves an existing entry untouched and reports it through `added`, so a repeated
        // id is an error rather than a silent merge. The same holds for actions below.
        if (!added) return Fail("hit table " + w[1] + " is given twice");
        hitTable_ = &it->second;
        return true;
    }
    if (w[0] == "action") {
        if (w.size() != 3 && w.size() != 4)
            return Fail("action takes a table (0 or 1), an id and an optional name");
        // Ids stop at 32766 because the count derived in Layout is the highest id plus one, and
        // 32767 is the most that a signed 16-bit count can hold.
        if (!ParseRanged(w[1], 0, 1, &a) || !ParseRanged(w[2], 0, 32766, &b)) return false;
        auto [it, added] = source_.actions[a].emplace(static_cast<int32_t>(b), Action{});
        if (!added) return Fail("action " + w[1] + " " + w[2] + " is given twice");
        action_ = &it->second;
        if (w.size() == 4) action_->name = w[3];
        return true;
    }
    return Fail("unknown directive \"" + w[0] + "\"");
}

bool Compiler::InHitTable(const std::vector<std::string>& w) {
    if (w[0] == "end") {
        hitTable_ = nullptr;
        return true;
    }
    if (w[0] != "entry" || w.size() < 2) return Fail("expected \"entry <0-11> field=value ...\"");
    int64_t index = 0;
    if (!ParseRanged(w[1], 0, kHitEntryCount - 1, &index)) return false;
    // Built apart from the table and copied in only when every field has parsed. It starts at
    // zero, so a second line for the same entry replaces the first completely instead of adding to
    // it.
    std::vector<uint8_t> entry(sizeof(HitReactionEntry), 0);
    for (std::size_t i = 2; i < w.size(); ++i)
        if (!SetField(entry, HitEntryFields(), w[i])) return false;
    std::memcpy(hitTable_->data() + index * sizeof(HitReactionEntry), entry.data(), entry.size());
    return true;
}

// Reads one line inside an action. Keywords are tried first and anything else is taken as a
// command of the latest table, so a misspelled keyword is reported as a misplaced or malformed
// command.
bool Compiler::InAction(const std::vector<std::string>& w) {
    ActionScriptRecord& script = action_->script;
    int64_t v[3] = {};
    if (w[0] == "end") {
        action_ = nullptr;
        return true;
    }
    if (w[0] == "phases" || w[0] == "values") {
        if (w.size() != 4) return Fail(w[0] + " takes three numbers");
        for (int i = 0; i < 3; ++i)
            if (!ParseRanged(w[1 + i], -32768, 32767, &v[i])) return false;
        for (int i = 0; i < 3; ++i) {
            if (w[0] == "phases")
                script.phaseFrame[i] = static_cast<int16_t>(v[i]);
            else
                script.value[i] = static_cast<int16_t>(v[i]);
        }
        return true;
    }
    if (w[0] == "length") {
        if (w.size() != 2 || !ParseRanged(w[1], -32768, 32767, &v[0]))
            return w.size() != 2 ? Fail("length takes a frame count") : false;
        script.endFrame = static_cast<int16_t>(v[0]);
        return true;
    }
    if (w[0] == "flags") {
        for (std::size_t i = 1; i < w.size(); ++i) {
            bool named = false;
            for (const ActionFlagName& flag : kActionFlagNames)
                if (w[i] == flag.name) {
                    // Flags are only ever added: several names, plain numbers and repeated "flags"
                    // lines are combined, and none of them can clear a bit set earlier.
                    script.flags |= flag.bit;
                    named = true;
                }
            if (named) continue;
            if (!ParseRanged(w[i], 0, UINT32_MAX, &v[0])) return false;
            script.flags |= static_cast<uint32_t>(v[0]);
        }
        return true;
    }
    if (w[0] == "fighter") {
        for (std::size_t i = 1; i < w.size(); ++i) {
            const std::size_t eq = w[i].find('=');
            const FighterValueField* field = nullptr;
            for (const FighterValueField& f : kFighterValueFields)
                if (eq != std::string::npos && w[i].compare(0, eq, f.name) == 0 &&
                    std::strlen(f.name) == eq)
                    field = &f;
            if (field == nullptr) return Fail("unknown fighter value \"" + w[i] + "\"");
            // The limit follows from the field's width: slide has 6 bits and takes 0 to 63.
            if (!ParseRanged(w[i].substr(eq + 1), 0, (1 << field->bits) - 1, &v[0])) return false;
            const uint32_t mask = ((1u << field->bits) - 1) << field->shift;
            // The old bits are cleared first, so a repeated value replaces the earlier one, unlike
            // on a "flags" line. For landing=5 the mask is 0x03C00000 and the value goes in as
            // 0x01400000. A number on a later "flags" line can still add bits in this area.
            script.flags = (script.flags & ~mask) | (static_cast<uint32_t>(v[0]) << field->shift);
        }
        return true;
    }
    if (w[0] == "table") {
        if (w.size() != 2) return Fail("table takes a command type");
        int type = -1;
        for (int t = 0; t < kCommandTypeCount; ++t)
            if (w[1] == kTypeNames[t]) type = t;
        if (type < 0) {
            if (!ParseRanged(w[1], 0, kCommandTypeCount - 1, &v[0]))
                return Fail("unknown command type \"" + w[1] + "\"");
            type = static_cast<int>(v[0]);
        }
        // Each "table" line starts a new table, even when the type was used before, and the
        // commands that follow go to it.
        action_->tables.push_back(Table{static_cast<uint16_t>(type), {}});
        return true;
    }
    // A command: start, end, then its fields.
    if (action_->tables.empty()) return Fail("a command before any \"table\"");
    Table& table = action_->tables.back();
    if (w.size() < 2) return Fail("a command starts with its start and end frames");
    if (!ParseRanged(w[0], 0, 65535, &v[0]) || !ParseRanged(w[1], 0, 65535, &v[1])) return false;
    // The file stores a table's command count in 16 bits.
    if (table.commands.size() == 65535) return Fail("a table holds at most 65535 commands");
    Command command;
    command.start = static_cast<uint16_t>(v[0]);
    command.end = static_cast<uint16_t>(v[1]);
    command.record.assign(kCommandRecordSize[table.type], 0);
    // In a flow record, "action" at offset 4 and "frame" at offset 6 start at -1, because 0 is a
    // real action id and a real frame and could not stand for "not given". Fields of the other
    // types start at zero.
    if (table.type == kCommandFlow) {
        const int16_t stay = -1;
        std::memcpy(command.record.data() + 4, &stay, 2);
        std::memcpy(command.record.data() + 6, &stay, 2);
    }
    for (std::size_t i = 2; i < w.size(); ++i) {
        // The bare word must be caught before SetField, which refuses anything without an equals
        // sign. It sets a bit in the flags byte at offset 3, so a "flags=" later on the same line
        // overwrites it.
        if (table.type == kCommandAnimation && w[i] == "loop") {
            command.record[3] |= kAnimationLoops;
            continue;
        }
        if (!SetField(command.record, CommandFields(table.type), w[i])) return false;
    }
    table.commands.push_back(std::move(command));
    return true;
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint32_t AlignUp(uint32_t value) {
    return (value + 3u) & ~3u;
}

// Builds the file front to back, reserving zeroed offset tables and filling each slot once the
// position of its data is known. Action, hit table and name slots hold offsets from the start of
// the file. A script's table offset counts from the script, and a command table's two offsets
// count from that table's own record.
void Compiler::Layout(std::vector<uint8_t>* bytes) const {
    std::vector<uint8_t>& out = *bytes;
    // The header is followed by the 32-bit offset of the action-name table (0 when no action of
    // table 0 has a name), which the test harness reads to name the current action.
    constexpr uint32_t kNameTableOffsetAt = sizeof(ActionFileHeader);
    out.assign(sizeof(ActionFileHeader) + 4, 0);
    ActionFileHeader header{};
    std::memcpy(header.signature, kActionFileSignature, 4);
    header.raw4 = source_.raw4;
    header.raw8 = source_.raw8;
    // Writes at a given position, growing the buffer with zeros if needed. Growth may move the
    // buffer, so the code below keeps offsets and not pointers into `out`.
    const auto put = [&out](uint32_t at, const void* data, std::size_t size) {
        if (out.size() < at + size) out.resize(at + size, 0);
        std::memcpy(out.data() + at, data, size);
    };
    // The header keeps this offset in 16 bits, so the table goes in while the file is still short.
    if (source_.hasBoxSizes) {
        header.boxSizeTableOffset = static_cast<uint16_t>(out.size());
        put(static_cast<uint32_t>(out.size()), source_.boxSizes, sizeof source_.boxSizes);
    }
    uint32_t tableAt[kActionTableCount] = {};
    for (int t = 0; t < kActionTableCount; ++t) {
        // Without a "count" line the table reaches just past the highest id: actions 0 and 5 give
        // six slots, and slots 1 to 4 stay 0. A given count wins, whether larger or smaller.
        int32_t count = source_.actions[t].empty() ? 0 : source_.actions[t].rbegin()->first + 1;
        if (source_.counts[t] >= 0) count = source_.counts[t];
        header.actionCount[t] = static_cast<int16_t>(count);
        if (count == 0) continue;
        tableAt[t] = AlignUp(static_cast<uint32_t>(out.size()));
        header.actionTableOffset[t] = static_cast<int32_t>(tableAt[t]);
        out.resize(tableAt[t] + count * 4u, 0);
    }
    // Runs after both offset tables have been reserved, so scripts can be appended freely and
    // their slots filled in afterwards.
    for (int t = 0; t < kActionTableCount; ++t) {
        for (const auto& [id, action] : source_.actions[t]) {
            const uint32_t scriptAt = AlignUp(static_cast<uint32_t>(out.size()));
            // An action whose id lies beyond a given count is still written, but gets no slot,
            // because that slot would fall outside the table.
            if (id < header.actionCount[t]) put(tableAt[t] + id * 4u, &scriptAt, 4);
            ActionScriptRecord script = action.script;
            script.commandTableCount = static_cast<uint16_t>(action.tables.size());
            script.commandTableOffset =
                action.tables.empty() ? 0 : static_cast<uint32_t>(sizeof(ActionScriptRecord));
            put(scriptAt, &script, sizeof script);
            const uint32_t tablesAt = scriptAt + sizeof(ActionScriptRecord);
            // All table records are reserved side by side before any ranges or records are
            // appended; otherwise the first table's data would land where the second table's
            // record belongs.
            out.resize(tablesAt + action.tables.size() * sizeof(CommandTableRecord), 0);
            for (std::size_t i = 0; i < action.tables.size(); ++i) {
                const Table& table = action.tables[i];
                // The 12 is the size of a CommandTableRecord and must change along with it.
                const uint32_t recordAt = static_cast<uint32_t>(tablesAt + i * 12);
                CommandTableRecord record{table.type, static_cast<uint16_t>(table.commands.size()),
                                          0, 0};
                if (!table.commands.empty()) {
                    const uint32_t rangesAt = AlignUp(static_cast<uint32_t>(out.size()));
                    for (std::size_t k = 0; k < table.commands.size(); ++k) {
                        const FrameRange range{table.commands[k].start, table.commands[k].end};
                        put(static_cast<uint32_t>(rangesAt + k * 4), &range, 4);
                    }
                    const uint32_t recordsAt = AlignUp(static_cast<uint32_t>(out.size()));
                    const uint32_t size = kCommandRecordSize[table.type];
                    for (std::size_t k = 0; k < table.commands.size(); ++k)
                        put(static_cast<uint32_t>(recordsAt + k * size),
                            table.commands[k].record.data(), size);
                    // Both offsets count from this table's record. With two tables at 100 and 112,
                    // data starts at 124; if the first holds three commands, its ranges take 12
                    // bytes and its records start at 136, giving offsets 24 and 36. An empty table
                    // keeps 0 for both.
                    record.rangeOffset = rangesAt - recordAt;
                    record.recordOffset = recordsAt - recordAt;
                }
                put(recordAt, &record, sizeof record);
            }
        }
    }
    if (!source_.hitTables.empty()) {
        const uint32_t sectionAt = AlignUp(static_cast<uint32_t>(out.size()));
        header.hitTableSectionOffset = sectionAt;
        // The section starts with a count, then one offset per attack id from 0 up. If the highest
        // id is 7 the count is 8, and ids without a table keep offset 0.
        const uint32_t count = static_cast<uint32_t>(source_.hitTables.rbegin()->first + 1);
        put(sectionAt, &count, 4);
        out.resize(sectionAt + 4 + count * 4u, 0);
        for (const auto& [id, table] : source_.hitTables) {
            const uint32_t at = AlignUp(static_cast<uint32_t>(out.size()));
            put(sectionAt + 4 + id * 4u, &at, 4);
            put(at, table.data(), table.size());
        }
    }
    // The name table is written only if some action of table 0 has a name and an id within the
    // count; otherwise its offset after the header stays 0.
    bool named = false;
    for (const auto& [id, action] : source_.actions[0])
        named = named || (!action.name.empty() && id < header.actionCount[0]);
    if (named) {
        const uint32_t namesAt = AlignUp(static_cast<uint32_t>(out.size()));
        put(kNameTableOffsetAt, &namesAt, 4);
        out.resize(namesAt + static_cast<uint32_t>(header.actionCount[0]) * 4u, 0);
        for (const auto& [id, action] : source_.actions[0]) {
            if (action.name.empty() || id >= header.actionCount[0]) continue;
            // Texts follow one another without alignment, each with its terminating zero, and
            // unnamed actions keep offset 0.
            const uint32_t textAt = static_cast<uint32_t>(out.size());
            put(namesAt + id * 4u, &textAt, 4);
            put(textAt, action.name.c_str(), action.name.size() + 1);
        }
    }
    out.resize(AlignUp(static_cast<uint32_t>(out.size())), 0);
    // Goes in last because its offsets were collected along the way; until now its place held
    // zeros.
    std::memcpy(out.data(), &header, sizeof header);
}

// Reads the text line by line and stops at the first error. Layout runs only after the whole text
// has been accepted, so on failure `bytes` is left as it was. A null `bytes` just checks the text,
// and a null `error` drops the message.
bool Compiler::Run(std::string_view text, std::vector<uint8_t>* bytes, std::string* error) {
    std::istringstream input{std::string(text)};
    std::string raw;
    bool ok = true;
    while (ok && std::getline(input, raw)) {
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers in the text.
        ++line_;
        const std::size_t hash = raw.find('#');
        // A hash starts a comment anywhere on a line, so no word, an action name included, can
        // contain one.
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream line(raw);
        std::vector<std::string> words;
        for (std::string word; line >> word;) words.push_back(word);
        if (words.empty()) continue;
        ok = action_ != nullptr     ? InAction(words)
             : hitTable_ != nullptr ? InHitTable(words)
                                    : TopLevel(words);
    }
    if (ok && (action_ != nullptr || hitTable_ != nullptr)) {
        ++line_;
        ok = Fail("missing \"end\" at the end of the text");
    }
    if (!ok) {
        if (error != nullptr) *error = error_;
        return false;
    }
    if (bytes != nullptr) Layout(bytes);
    return true;
}

}  // namespace

bool CompileActionSource(std::string_view text, std::vector<uint8_t>* bytes, std::string* error) {
    Compiler compiler;
    return compiler.Run(text, bytes, error);
}

}  // namespace Prelk::Game::Battle::Action

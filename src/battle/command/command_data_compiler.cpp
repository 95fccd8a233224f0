// The command file compiler: a line-based reader of blocks (charge, sequence, entry, list),
// each field a key followed by its arguments, then the byte layout of command_data.h.
#include "battle/command/command_data_compiler.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "battle/command/command_data.h"

namespace Prelk::Game::Battle::Command {

namespace {

// Pairs a spelling from the text form with its numeric value. The tables below are searched from
// the front with an exact, case-sensitive comparison.
struct NamedValue {
    const char* name;
    uint32_t value;
};

constexpr NamedValue kDirectionNames[] = {
    {"NEUTRAL", kBitNeutral}, {"UP", kBitUp},       {"DOWN", kBitDown},
    {"LEFT", kBitLeft},       {"RIGHT", kBitRight},
};
// "NEUTRAL" also appears among the directions but stands for another bit there (0x1, here 0x20),
// so a name has to be looked up in the table that belongs to its key.
constexpr NamedValue kButtonNames[] = {
    {"NEUTRAL", kBitNoButton},
    {"LP", kBitLp},
    {"MP", kBitMp},
    {"HP", kBitHp},
    {"LK", kBitLk},
    {"MK", kBitMk},
    {"HK", kBitHk},
    {"START", kBitStart},
    {"SELECT", kBitSelect},
};
// These values are codes, not bits, and must not be ORed together: "INCLUSIVE" | "EXCLUSIVE" would
// be 1 | 2 = 3, which is "NOTINCLUSIVE". ReadInputField therefore looks up a single one per key.
constexpr NamedValue kConditionNames[] = {
    {"NONE", kConditionNone},
    {"INCLUSIVE", kConditionInclusive},
    {"EXCLUSIVE", kConditionExclusive},
    {"NOTINCLUSIVE", kConditionNotInclusive},
    {"NOTEXCLUSIVE", kConditionNotExclusive},
    {"PARALLEL", kConditionParallel},
};
// Timing bits for directions; buttons use the same names four bits higher.
constexpr NamedValue kTimingNames[] = {
    {"PRESS", kDirectionPress},
    {"RELEASE", kDirectionRelease},
    {"DIRECT", kDirectionDirect},
};
// Codes as well, so an entry carries one position test; ReadEntryField refuses a second name.
constexpr NamedValue kPositionNames[] = {
    {"NONE", kPositionNone}, {"X_GE", kPositionXGe}, {"X_LE", kPositionXLe},
    {"Y_GE", kPositionYGe},  {"Y_LE", kPositionYLe},
};
// The selector flag has no name here because the "selector" key sets it together with its value.
constexpr NamedValue kFlagNames[] = {
    {"EXIST EFFECT", kEntryExistEffect}, {"TOUCH WALL", kEntryTouchWall},
    {"WEAPON 0 ON", kEntryWeapon0On},    {"WEAPON 0 OFF", kEntryWeapon0Off},
    {"WEAPON 1 ON", kEntryWeapon1On},    {"WEAPON 1 OFF", kEntryWeapon1Off},
    {"FIGHTSTYLE", kEntryFightStyle},    {"ITEM 0 NEAR", kEntryItem0Near},
    {"ITEM 1 NEAR", kEntryItem1Near},
};
constexpr NamedValue kStateNames[] = {
    {"STAND", kStateStand}, {"CROUCH", kStateCrouch}, {"AIR", kStateAir},
    {"DOWN", kStateDown},   {"DAMAGE", kStateDamage},
};
// The position in this array is the bit number: "THROW" is element 6 and gives 1u << 6, the same
// as kCategoryThrow. Inserting or reordering a name shifts the bits of those after it and breaks
// the match with the kCategory constants.
constexpr const char* kCategoryNames[] = {
    "LP",       "MP",           "HP",       "LK",         "MK",          "HK",
    "THROW",    "SAVING",       "APPEL",    "SUPER MOVE", "SUPER COMBO", "ZORUV COMBO",
    "EX",       "TARGET COMBO", "STAND",    "CROUCH",     "JUMP",        "FORWARD",
    "BACKWARD", "DASH",         "BACKDASH", "NEAREST",    "NEAR",        "MID",
    "FAR",      "FARTHEST",     "MOVE",     "ESCAPE",     "PREACTION",
};

// The quotes are dropped from the text, so `quoted` is what still tells a value name such as "LP"
// from a bare key, number or record name. FieldReader relies on it to find where a run of names
// ends.
struct Token {
    std::string text;
    bool quoted = false;
};

// A compile error at the current line.
struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits one line into bare words and quoted names. The line `buttons "LP" "MP" # jab` gives three
// tokens: buttons, LP and MP. A blank or comment-only line gives an empty vector, which ReadLine
// ignores.
std::vector<Token> Tokenize(const std::string& line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so text with CRLF line ends reads the same as
        // text with LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            // The rest of the line is a comment. A # inside quotes does not get here, since the
            // quoted branch consumes its whole name at once.
            break;
        } else if (c == '"') {
            const std::size_t end = line.find('"', i + 1);
            // The reader works on one line at a time, so a quoted name cannot continue on the next
            // line.
            if (end == std::string::npos) throw CompileError("a quoted name is not closed");
            tokens.push_back(Token{line.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else {
            // A bare word also ends at a quote or a #, so `buttons"LP"` still gives two tokens.
            // The character at i is none of the stop characters here, so the word has at least one
            // character and the outer loop always moves on.
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' &&
                   line[end] != '\r' && line[end] != '"' && line[end] != '#')
                ++end;
            tokens.push_back(Token{line.substr(i, end - i), false});
            i = end;
        }
    }
    return tokens;
}

// A name must start with a letter or an underscore. That keeps names and numbers apart: Resolve
// tries a reference as a number first, and a digit-led name would be taken for an index.
bool IsName(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// Base 0 lets the prefix choose the base: 0x10 is 16 and 10 is ten, but 010 is octal and gives 8.
// `value` is written on success only.
bool ParseInteger(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    // Refuses an overflow, a text without digits and trailing characters, as in "12x" or "08",
    // where octal parsing stops at the 8.
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    *value = parsed;
    return true;
}

// The fields of one line, read key by key.
class FieldReader {
public:
    // `first` skips tokens the caller has already handled; ReadElement passes 1 to step over the
    // element kind.
    explicit FieldReader(std::vector<Token> tokens, std::size_t first = 0)
        : tokens_(std::move(tokens)), at_(first) {}

    bool Done() const { return at_ >= tokens_.size(); }
    std::string Key() {
        const Token& token = Next("a key");
        if (token.quoted) throw CompileError("expected a key, found \"" + token.text + "\"");
        return token.text;
    }
    // Both bounds are inclusive. Callers pass the range of the field they store into, which is
    // what makes their narrowing casts lossless.
    int64_t Integer(const std::string& key, int64_t low, int64_t high) {
        const Token& token = Next("a number after " + key);
        int64_t value = 0;
        if (token.quoted || !ParseInteger(token.text, &value))
            throw CompileError(key + " takes a number, not " + token.text);
        if (value < low || value > high)
            throw CompileError(key + " " + token.text + " is outside " + std::to_string(low) +
                               ".." + std::to_string(high));
        return value;
    }
    float Float(const std::string& key) {
        const Token& token = Next("a number after " + key);
        char* end = nullptr;
        const float value = std::strtof(token.text.c_str(), &end);
        // The test on *end rejects a word that is no number, since parsing then stops at its first
        // character. The isfinite test rejects "inf", "nan" and values too large for a float, such
        // as 1e50.
        if (token.quoted || token.text.empty() || *end != '\0' || !std::isfinite(value))
            throw CompileError(key + " takes a finite number, not " + token.text);
        return value;
    }
    // Takes the name without checking that it exists. Resolve does that after the whole text is
    // read, so a reference may point to a record defined further down.
    std::string Reference(const std::string& key) {
        const Token& token = Next("a name after " + key);
        if (token.quoted) throw CompileError(key + " takes a name, not \"" + token.text + "\"");
        return token.text;
    }
    // Every quoted name up to the next key; at least one.
    std::vector<std::string> Names(const std::string& key) {
        // The run of names stops at the first bare token, which is left unread. In `buttons "LP"
        // "MP" window 8` two names are taken and the next Key() returns window.
        std::vector<std::string> names;
        while (at_ < tokens_.size() && tokens_[at_].quoted) names.push_back(tokens_[at_++].text);
        if (names.empty()) throw CompileError(key + " takes quoted names");
        return names;
    }
    // Quoted names up to the next key; possibly none.
    std::vector<std::string> OptionalNames() {
        std::vector<std::string> names;
        while (at_ < tokens_.size() && tokens_[at_].quoted) names.push_back(tokens_[at_++].text);
        return names;
    }

private:
    // The returned reference points into tokens_, which does not change after construction, so it
    // stays valid as long as the reader does. Running past the end is a compile error, so a key
    // with missing arguments is reported here.
    const Token& Next(const std::string& what) {
        if (at_ >= tokens_.size()) throw CompileError("expected " + what);
        return tokens_[at_++];
    }

    std::vector<Token> tokens_;
    std::size_t at_;
};

template <std::size_t N>
uint32_t Lookup(const NamedValue (&table)[N], const std::string& name, const char* what) {
    for (const NamedValue& entry : table)
        if (name == entry.name) return entry.value;
    throw CompileError(std::string("unknown ") + what + " \"" + name + "\"");
}

// Meant for tables of bits: "LP" and "MP" give 0x40 | 0x80 = 0xC0. A name given twice changes
// nothing.
template <std::size_t N>
uint32_t LookupAll(const NamedValue (&table)[N], const std::vector<std::string>& names,
                   const char* what) {
    uint32_t bits = 0;
    for (const std::string& name : names) bits |= Lookup(table, name, what);
    return bits;
}

uint32_t CategoryBits(const std::vector<std::string>& names) {
    uint32_t bits = 0;
    for (const std::string& name : names) {
        bool found = false;
        // The bit comes from the position of the name, and the shift stays valid only while the
        // array holds at most 32 names.
        for (uint32_t b = 0; b < std::size(kCategoryNames); ++b) {
            if (name == kCategoryNames[b]) {
                bits |= 1u << b;
                found = true;
            }
        }
        if (!found) throw CompileError("unknown category \"" + name + "\"");
    }
    return bits;
}

// Masks and condition codes shared by charges, elements and entries.
struct InputFields {
    uint16_t mask = 0;
    uint16_t exclude = 0;
    uint16_t condition = 0;
};

// True when the key was one of the input keys.
bool ReadInputField(const std::string& key, FieldReader& reader, InputFields* fields) {
    // The named keys add to the mask while "mask" and "exclude" replace it, so their order counts:
    // `mask 0x10 buttons "LP"` gives 0x50, but `buttons "LP" mask 0x10` gives 0x10.
    if (key == "directions") {
        fields->mask |= LookupAll(kDirectionNames, reader.Names(key), "direction");
    } else if (key == "buttons") {
        fields->mask |= LookupAll(kButtonNames, reader.Names(key), "button");
    } else if (key == "exclude-directions") {
        fields->exclude |= LookupAll(kDirectionNames, reader.Names(key), "direction");
    } else if (key == "exclude-buttons") {
        fields->exclude |= LookupAll(kButtonNames, reader.Names(key), "button");
    } else if (key == "direction" || key == "button") {
        const bool buttons = key == "button";
        const std::vector<std::string> names = reader.Names(key);
        // The first name is the condition and the others are timings. `button "INCLUSIVE" "PRESS"
        // "DIRECT"` gives 1 << 4 for the condition and (0x100 | 0x400) << 4 for the timing,
        // together 0x5010.
        const uint32_t condition = Lookup(kConditionNames, names[0], "condition");
        if (!buttons && condition == kConditionParallel)
            throw CompileError("\"PARALLEL\" is a button condition only");
        uint32_t timing = 0;
        for (std::size_t i = 1; i < names.size(); ++i)
            timing |= Lookup(kTimingNames, names[i], "timing");
        if (buttons) {
            // Clears the button half before setting it and keeps the direction half, so the two
            // keys can come in either order and a repeated key replaces its earlier value. With
            // `direction "EXCLUSIVE" "DIRECT"` (0x0402) the example above becomes 0x5412.
            fields->condition = static_cast<uint16_t>(
                (fields->condition & ~(kButtonConditionMask | kButtonTimingMask)) |
                (condition << kButtonConditionShift) | (timing << 4));
        } else {
            fields->condition = static_cast<uint16_t>(
                (fields->condition & ~(kDirectionConditionMask | kDirectionTimingMask)) |
                condition | timing);
        }
    } else if (key == "mask") {
        fields->mask = static_cast<uint16_t>(reader.Integer(key, 0, 0xFFFF));
    } else if (key == "exclude") {
        fields->exclude = static_cast<uint16_t>(reader.Integer(key, 0, 0xFFFF));
    } else if (key == "condition") {
        // A raw code replaces both halves at once. It is checked for its 16-bit range only, not
        // for known conditions.
        fields->condition = static_cast<uint16_t>(reader.Integer(key, 0, 0xFFFF));
    } else {
        // Nothing has been read from the reader at this point, so the caller can go on to test the
        // key against its own fields.
        return false;
    }
    return true;
}

// Held as 64-bit values to match the bounds FieldReader::Integer takes.
constexpr int64_t kS16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kS16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t kS32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kS32Max = std::numeric_limits<int32_t>::max();

// A parsed record waiting for its references.
struct PendingElement {
    // Value-initialised, so a field the text does not name is written as 0.
    SequenceElement element{};
    std::string charge;  // "CHARGE": the charge record's name
    // References are resolved after the last line has been read, when line_ no longer points here,
    // so the line is kept for the error message.
    int32_t line = 0;
};
struct PendingSequence {
    std::string name;
    std::vector<PendingElement> elements;
    int32_t line = 0;
};
struct PendingEntry {
    std::string name;
    CommandEntry entry{};
    std::string sequence;  // empty: none
    int32_t line = 0;
};
struct PendingList {
    std::string name;
    // A list may run over several lines, so each name carries its own line number.
    std::vector<std::pair<std::string, int32_t>> entries;  // name, line
    int32_t line = 0;
};

// Works in three steps: ReadLine fills the pending records line by line, Run turns their
// references into indices, and Write lays out the resolved tables as bytes. Nothing resets the
// members, so one object serves one Run.
class Compiler {
public:
    bool Run(const std::string& text, CompiledCommandData* out, std::string* error);

private:
    enum class Block { None, Charge, Sequence, Entry, List };

    void ReadLine(std::vector<Token> tokens);
    void Open(Block block, const std::vector<Token>& tokens);
    void ReadChargeField(FieldReader& reader);
    void ReadElement(const std::vector<Token>& tokens);
    void ReadEntryField(FieldReader& reader);
    void Close();
    int32_t Resolve(const std::map<std::string, int32_t>& names, const std::string& reference,
                    int32_t count, const char* what, int32_t line) const;
    std::vector<uint8_t> Write() const;

    static void Define(std::map<std::string, int32_t>* names, const std::string& name,
                       int32_t index, const char* what) {
        // "none" is reserved because an entry writes `sequence none` to say that it has no
        // sequence. Each kind of record has its own map, so a charge and a sequence may share a
        // name.
        if (!IsName(name) || name == "none")
            throw CompileError("\"" + name + "\" is not a valid " + what + " name");
        if (!names->emplace(name, index).second)
            throw CompileError(std::string(what) + " " + name + " is defined twice");
    }

    int32_t line_ = 0;
    Block block_ = Block::None;
    // Collects the input keys of the open charge or entry block, which may be spread over several
    // lines. Open clears it and Close copies it into the record. Sequence elements use a local
    // copy instead, since each is complete on its line.
    InputFields fields_;
    std::vector<ChargeRecord> charges_;
    std::vector<PendingSequence> sequences_;
    std::vector<PendingEntry> entries_;
    std::vector<PendingList> lists_;
    // Gathers the result: Define fills its name maps while reading, and Run adds the bytes and
    // moves it to the caller at the end.
    CompiledCommandData names_;
    // The resolved tables.
    std::vector<InputSequence> resolvedSequences_;
    std::vector<CommandEntry> resolvedEntries_;
    std::vector<std::vector<int16_t>> resolvedLists_;
};

void Compiler::Open(Block block, const std::vector<Token>& tokens) {
    if (block_ != Block::None) throw CompileError("a block is still open (missing end)");
    // The opening line holds the kind and the name and nothing else; fields start on the next
    // line.
    if (tokens.size() != 2 || tokens[1].quoted)
        throw CompileError(tokens[0].text + " takes one name");
    const std::string& name = tokens[1].text;
    block_ = block;
    // Without this the masks of the previous charge or entry would carry over into the new record.
    fields_ = InputFields{};
    switch (block) {
        case Block::Charge:
            // The index is the table size before the record is added, so the first record is 0.
            // Define therefore has to run before push_back, here and in the cases below.
            Define(&names_.charges, name, static_cast<int32_t>(charges_.size()), "charge");
            charges_.push_back(ChargeRecord{});
            break;
        case Block::Sequence:
            Define(&names_.sequences, name, static_cast<int32_t>(sequences_.size()), "sequence");
            sequences_.push_back(PendingSequence{name, {}, line_});
            break;
        case Block::Entry: {
            Define(&names_.entries, name, static_cast<int32_t>(entries_.size()), "entry");
            PendingEntry entry{name, CommandEntry{}, "", line_};
            // A zeroed entry would refer to sequence 0, so "no sequence" has to be set explicitly.
            entry.entry.sequenceIndex = -1;
            entries_.push_back(entry);
            break;
        }
        case Block::List:
            Define(&names_.lists, name, static_cast<int32_t>(lists_.size()), "list");
            lists_.push_back(PendingList{name, {}, line_});
            break;
        case Block::None:
            break;
    }
}

void Compiler::Close() {
    switch (block_) {
        case Block::Charge:
            charges_.back().mask = fields_.mask;
            charges_.back().exclude = fields_.exclude;
            charges_.back().condition = fields_.condition;
            break;
        case Block::Sequence:
            break;
        case Block::Entry:
            entries_.back().entry.finalMask = fields_.mask;
            entries_.back().entry.finalCondition = fields_.condition;
            // CommandEntry has no field for an exclusion mask, so a nonzero one is an error
            // instead of being dropped silently.
            if (fields_.exclude != 0) throw CompileError("an entry's final input has no exclusion");
            break;
        case Block::List:
            // CommandListRecord stores the count as a signed 16-bit number.
            if (lists_.back().entries.size() > static_cast<std::size_t>(kS16Max))
                throw CompileError("list " + lists_.back().name + " is longer than 32767");
            break;
        case Block::None:
            throw CompileError("end without a block");
    }
    block_ = Block::None;
}

void Compiler::ReadChargeField(FieldReader& reader) {
    ChargeRecord& charge = charges_.back();
    while (!reader.Done()) {
        const std::string key = reader.Key();
        // The input keys are tried first and go to fields_, reaching the charge only in Close. The
        // keys below write straight into the record, and a repeated one overwrites the earlier
        // value.
        if (ReadInputField(key, reader, &fields_)) continue;
        if (key == "frames")
            charge.frames = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        else if (key == "grace")
            charge.grace = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        else if (key == "window")
            charge.window = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        else if (key == "group")
            charge.group = static_cast<int32_t>(reader.Integer(key, kS32Min, kS32Max));
        else
            throw CompileError("unknown charge field " + key);
    }
}

void Compiler::ReadElement(const std::vector<Token>& tokens) {
    // Checked before the new element is added, so 16 pass and the 17th is refused. Run depends on
    // this when it copies the elements into the fixed array of InputSequence.
    if (sequences_.back().elements.size() >= kMaxSequenceElements)
        throw CompileError("sequence " + sequences_.back().name + " has more than 16 elements");
    PendingElement pending;
    pending.line = line_;
    SequenceElement& element = pending.element;
    const std::string& kind = tokens[0].text;
    // The reader gets its own copy of the tokens, so `kind` still refers to valid text in the loop
    // below.
    FieldReader reader(tokens, 1);
    if (kind == "normal") {
        element.kind = kElementNormal;
    } else if (kind == "charge") {
        element.kind = kElementCharge;
        pending.charge = reader.Reference(kind);
    } else if (kind == "rotate") {
        element.kind = kElementRotate;
        // A rotation has no input mask; the field holds the number of turns instead.
        element.mask = static_cast<uint16_t>(reader.Integer(kind, 0, 0xFFFF));
    } else if (kind == "rapid") {
        element.kind = kElementRapid;
    } else {
        throw CompileError("unknown element kind " + kind + " (normal, charge, rotate or rapid)");
    }
    InputFields fields;
    // Carries the rotation count through the loop. The mask is copied back afterwards, and
    // starting from 0 would erase it: `rotate 2 window 40` must end with mask 2.
    fields.mask = element.mask;
    while (!reader.Done()) {
        const std::string key = reader.Key();
        // Charge and rotate elements use the mask field for something else, so input keys are
        // refused there and end up in the unknown-field error.
        if (element.kind != kElementCharge && element.kind != kElementRotate &&
            ReadInputField(key, reader, &fields))
            continue;
        if (key == "window")
            element.window = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        else if (key == "count" && element.kind == kElementRapid)
            element.count = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        else
            throw CompileError("unknown " + kind + " element field " + key);
    }
    element.mask = fields.mask;
    element.exclude = fields.exclude;
    element.condition = fields.condition;
    sequences_.back().elements.push_back(pending);
}

void Compiler::ReadEntryField(FieldReader& reader) {
    PendingEntry& pending = entries_.back();
    CommandEntry& entry = pending.entry;
    const auto u8 = [&](const std::string& key) {
        return static_cast<uint8_t>(reader.Integer(key, 0, 255));
    };
    const auto u16 = [&](const std::string& key) {
        return static_cast<uint16_t>(reader.Integer(key, 0, 0xFFFF));
    };
    while (!reader.Done()) {
        const std::string key = reader.Key();
        if (ReadInputField(key, reader, &fields_)) continue;
        if (key == "position") {
            const std::vector<std::string> names = reader.Names(key);
            // `position "X_GE" 120` reads one quoted name, then the bare number. The number is
            // required even with "NONE".
            if (names.size() != 1) throw CompileError("position takes one test and a number");
            entry.positionTest =
                static_cast<uint16_t>(Lookup(kPositionNames, names[0], "position test"));
            entry.positionThreshold = reader.Float(key);
        } else if (key == "flags") {
            entry.flags |= static_cast<uint16_t>(LookupAll(kFlagNames, reader.Names(key), "flag"));
        } else if (key == "max-effects") {
            entry.maxEffects = u8(key);
        } else if (key == "fight-style") {
            entry.fightStyle = u8(key);
        } else if (key == "selector") {
            // Setting the flag along with the value means that `selector 0` is a real test and
            // differs from an entry without the key.
            entry.flags |= kEntrySelector;
            entry.selector = u8(key);
        } else if (key == "requires") {
            entry.requiredFlags = u16(key);
        } else if (key == "own") {
            // Assigned, not added, unlike flags and categories: `own "STAND" "CROUCH"` gives 0x03,
            // but the same two names under two own keys leave only the last, 0x02.
            entry.ownState =
                static_cast<uint16_t>(LookupAll(kStateNames, reader.Names(key), "state"));
        } else if (key == "opponent") {
            entry.opponentState =
                static_cast<uint16_t>(LookupAll(kStateNames, reader.Names(key), "state"));
        } else if (key == "super") {
            entry.minSuperGauge = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        } else if (key == "level") {
            entry.minLevelGauge = static_cast<int16_t>(reader.Integer(key, kS16Min, kS16Max));
        } else if (key == "sequence") {
            pending.sequence = reader.Reference(key);
        } else if (key == "action") {
            entry.action = static_cast<int32_t>(reader.Integer(key, kS32Min, kS32Max));
        } else if (key == "categories") {
            entry.categories |= CategoryBits(reader.Names(key));
        } else if (key == "min-distance") {
            entry.minDistance = reader.Float(key);
        } else if (key == "max-distance") {
            entry.maxDistance = reader.Float(key);
        } else if (key == "ai-flags") {
            // The bound is a 64-bit literal, so all 32 bits of the unsigned field can be given.
            entry.aiFlags = static_cast<uint32_t>(reader.Integer(key, 0, 0xFFFFFFFFll));
        } else if (key == "factor-recovering") {
            // A factor the text leaves out stays 0, not the neutral 256, so an entry that wants
            // neutral factors has to write them.
            entry.factorRecovering = u16(key);
        } else if (key == "factor-standing") {
            entry.factorStanding = u16(key);
        } else if (key == "factor-crouching") {
            entry.factorCrouching = u16(key);
        } else if (key == "factor-air") {
            entry.factorAir = u16(key);
        } else if (key == "factor-down") {
            entry.factorDown = u16(key);
        } else if (key == "factor-react-a") {
            entry.factorReactA = u16(key);
        } else if (key == "factor-react-b") {
            entry.factorReactB = u16(key);
        } else if (key == "factors") {
            // The seven factors in their byte order, one line for the common case.
            for (uint16_t* factor :
                 {&entry.factorRecovering, &entry.factorStanding, &entry.factorCrouching,
                  &entry.factorAir, &entry.factorDown, &entry.factorReactA, &entry.factorReactB})
                *factor = u16(key);
        } else if (key == "band-weights") {
            // Takes exactly five numbers. With fewer, Integer meets the end of the line or the
            // next key and reports an error.
            for (uint16_t& weight : entry.bandWeight) weight = u16(key);
        } else {
            throw CompileError("unknown entry field " + key);
        }
    }
}

void Compiler::ReadLine(std::vector<Token> tokens) {
    if (tokens.empty()) return;
    const Token& first = tokens[0];
    if (first.quoted) throw CompileError("a line starts with a key, not \"" + first.text + "\"");
    // Tested before the block kinds, so `end` at the start of a line closes any block, even in a
    // list where an entry has that name.
    if (first.text == "end") {
        if (tokens.size() != 1) throw CompileError("end takes nothing");
        Close();
        return;
    }
    // The kind words open a block only while none is open. Inside a sequence, `charge` is an
    // element kind instead.
    if (block_ == Block::None) {
        if (first.text == "charge")
            Open(Block::Charge, tokens);
        else if (first.text == "sequence")
            Open(Block::Sequence, tokens);
        else if (first.text == "entry")
            Open(Block::Entry, tokens);
        else if (first.text == "list")
            Open(Block::List, tokens);
        else
            throw CompileError("expected charge, sequence, entry or list, found " + first.text);
        return;
    }
    switch (block_) {
        case Block::Charge: {
            // Moving the tokens leaves `first` referring to a moved-from vector, so it must not be
            // used from here on.
            FieldReader reader(std::move(tokens));
            ReadChargeField(reader);
            break;
        }
        case Block::Sequence:
            ReadElement(tokens);
            break;
        case Block::Entry: {
            FieldReader reader(std::move(tokens));
            ReadEntryField(reader);
            break;
        }
        case Block::List:
            // All words of the line are entries, given by name or by index. Their order and any
            // repeats are kept in the file.
            for (const Token& token : tokens) {
                if (token.quoted)
                    throw CompileError("a list names entries, not \"" + token.text + "\"");
                lists_.back().entries.emplace_back(token.text, line_);
            }
            break;
        case Block::None:
            break;
    }
}

// Turns a reference into a table index. A number is taken as the index itself and checked against
// `count`; a name needs no such check, since Define stored the index of a record that was then
// added. Run calls this outside its per-line handler, so the message adds the line itself.
int32_t Compiler::Resolve(const std::map<std::string, int32_t>& names, const std::string& reference,
                          int32_t count, const char* what, int32_t line) const {
    int64_t index = 0;
    if (ParseInteger(reference, &index)) {
        if (index < 0 || index >= count)
            throw CompileError("line " + std::to_string(line) + ": " + what + " " + reference +
                               " does not exist");
        return static_cast<int32_t>(index);
    }
    const auto found = names.find(reference);
    if (found == names.end())
        throw CompileError("line " + std::to_string(line) + ": unknown " + what + " " + reference);
    return found->second;
}

// Lays the file out as header, charges, sequences, entries, list records and then the index arrays
// of the lists. Positions are all fixed first, so the buffer can be allocated once at its final
// size.
std::vector<uint8_t> Compiler::Write() const {
    const auto align4 = [](std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); };
    CommandFileHeader header{};
    std::memcpy(header.tag, kCommandFileTag, 4);
    // The casts lose nothing because Run has already refused tables of more than 65535 records.
    header.chargeCount = static_cast<uint16_t>(charges_.size());
    header.sequenceCount = static_cast<uint16_t>(resolvedSequences_.size());
    header.entryCount = static_cast<uint16_t>(resolvedEntries_.size());
    header.listCount = static_cast<uint16_t>(resolvedLists_.size());
    std::size_t at = sizeof(CommandFileHeader);
    // Reserves a section at the current position and returns its offset, or 0 for an empty one.
    // With two charges and one sequence the charges start at 52, the sequence at 52 + 32 = 84 and
    // the next section at 84 + 196 = 280. The calls below thus fix the order of the sections.
    const auto place = [&](std::size_t count, std::size_t size) {
        if (count == 0) return int32_t{0};
        const int32_t offset = static_cast<int32_t>(at);
        at += count * size;
        return offset;
    };
    header.chargeOffset = place(charges_.size(), sizeof(ChargeRecord));
    header.sequenceOffset = place(resolvedSequences_.size(), sizeof(InputSequence));
    header.entryOffset = place(resolvedEntries_.size(), sizeof(CommandEntry));
    header.listOffset = place(resolvedLists_.size(), sizeof(CommandListRecord));
    std::vector<std::size_t> arrays;
    for (const auto& list : resolvedLists_) {
        arrays.push_back(at);
        // Rounding up keeps each array on a 4-byte boundary: three indices take 6 bytes and the
        // next array starts 8 bytes on. After the loop `at` is the size of the file.
        at = align4(at + list.size() * sizeof(int16_t));
    }

    // The zero fill also gives the padding after an odd-length index array a fixed value, so equal
    // input gives equal bytes.
    std::vector<uint8_t> bytes(at, 0);
    const auto put = [&](std::size_t offset, const void* data, std::size_t size) {
        std::memcpy(bytes.data() + offset, data, size);
    };
    put(0, &header, sizeof(header));
    for (std::size_t i = 0; i < charges_.size(); ++i)
        put(header.chargeOffset + i * sizeof(ChargeRecord), &charges_[i], sizeof(ChargeRecord));
    for (std::size_t i = 0; i < resolvedSequences_.size(); ++i)
        put(header.sequenceOffset + i * sizeof(InputSequence), &resolvedSequences_[i],
            sizeof(InputSequence));
    for (std::size_t i = 0; i < resolvedEntries_.size(); ++i)
        put(header.entryOffset + i * sizeof(CommandEntry), &resolvedEntries_[i],
            sizeof(CommandEntry));
    for (std::size_t i = 0; i < resolvedLists_.size(); ++i) {
        const std::size_t record = header.listOffset + i * sizeof(CommandListRecord);
        CommandListRecord list{};
        list.count = static_cast<int16_t>(resolvedLists_[i].size());
        // Counted from the list's own record, not from the start of the file. With one entry and
        // two lists of three indices, the records lie at 136 and 144 and the arrays at 152 and
        // 160, so both offsets are 16.
        list.offset = resolvedLists_[i].empty() ? 0 : static_cast<int32_t>(arrays[i] - record);
        put(record, &list, sizeof(list));
        // An empty vector may return a null data pointer, which memcpy must not be given.
        if (!resolvedLists_[i].empty())
            put(arrays[i], resolvedLists_[i].data(), resolvedLists_[i].size() * sizeof(int16_t));
    }
    return bytes;
}

bool Compiler::Run(const std::string& text, CompiledCommandData* out, std::string* error) {
    try {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Counted before the line is read, so messages number lines from 1.
            ++line_;
            try {
                ReadLine(Tokenize(line));
            } catch (const CompileError& e) {
                // Adds the line number to errors thrown while reading. The outer handler catches
                // the new exception, so reading stops at the first error.
                throw CompileError("line " + std::to_string(line_) + ": " + e.what());
            }
        }
        if (block_ != Block::None)
            throw CompileError("line " + std::to_string(line_) + ": the last block has no end");
        // The header stores its counts in 16 bits. This has to be checked before Write narrows
        // them.
        constexpr std::size_t kU16Max = 0xFFFF;
        if (charges_.size() > kU16Max || sequences_.size() > kU16Max || entries_.size() > kU16Max ||
            lists_.size() > kU16Max)
            throw CompileError("too many records for the file's counts");

        const int32_t chargeCount = static_cast<int32_t>(charges_.size());
        for (const PendingSequence& pending : sequences_) {
            // Zeroed, so the element slots after `count` are written as zeros. A sequence without
            // elements is allowed and has count 0.
            InputSequence sequence{};
            sequence.count = static_cast<int32_t>(pending.elements.size());
            for (std::size_t e = 0; e < pending.elements.size(); ++e) {
                SequenceElement element = pending.elements[e].element;
                // The charge index goes into the 16-bit mask, which is wide enough because the
                // table was limited to 65535 records above.
                if (element.kind == kElementCharge)
                    element.mask = static_cast<uint16_t>(
                        Resolve(names_.charges, pending.elements[e].charge, chargeCount, "charge",
                                pending.elements[e].line));
                sequence.elements[e] = element;
            }
            resolvedSequences_.push_back(sequence);
        }
        const int32_t sequenceCount = static_cast<int32_t>(sequences_.size());
        for (const PendingEntry& pending : entries_) {
            CommandEntry entry = pending.entry;
            // Without the key, or with `sequence none`, the -1 set in Open stays.
            if (!pending.sequence.empty() && pending.sequence != "none")
                entry.sequenceIndex = Resolve(names_.sequences, pending.sequence, sequenceCount,
                                              "sequence", pending.line);
            resolvedEntries_.push_back(entry);
        }
        const int32_t entryCount = static_cast<int32_t>(entries_.size());
        for (const PendingList& pending : lists_) {
            std::vector<int16_t> indices;
            for (const auto& [name, line] : pending.entries) {
                const int32_t index = Resolve(names_.entries, name, entryCount, "entry", line);
                // A file may hold up to 65535 entries, but lists store signed 16-bit indices, so
                // entry 32767 is the last one a list can name.
                if (index > kS16Max)
                    throw CompileError("line " + std::to_string(line) + ": entry " + name +
                                       " is past the 32768 entries a list can name");
                indices.push_back(static_cast<int16_t>(index));
            }
            resolvedLists_.push_back(std::move(indices));
        }
    } catch (const CompileError& e) {
        // Reached before anything is written to `out`, so a failed compile leaves the caller's
        // data as it was.
        if (error != nullptr) *error = e.what();
        return false;
    }
    // The bytes have to be in names_ before it is moved out. An empty text gets here too and gives
    // a file of just the 52-byte header.
    names_.bytes = Write();
    *out = std::move(names_);
    return true;
}

}  // namespace

bool CompileCommandData(const std::string& text, CompiledCommandData* out, std::string* error) {
    // Fails without setting `error`, unlike a compile error.
    if (out == nullptr) return false;
    // A fresh compiler for each call, since its tables and line count are not reset between runs.
    Compiler compiler;
    return compiler.Run(text, out, error);
}

}  // namespace Prelk::Game::Battle::Command

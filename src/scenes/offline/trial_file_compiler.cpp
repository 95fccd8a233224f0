// The trial file compiler.
#include "scenes/offline/trial_file_compiler.h"

#include <cstring>
#include <limits>
#include <sstream>

#include "scenes/offline/trial_file.h"

namespace Prelk::Game {

namespace {

// A step as parsed. Texts not given stay empty; CompileTrialFile keeps each within 31 characters,
// which PutString relies on.
struct Step {
    std::string texts[Clg::kStrings];
    std::string strings[Clg::kStrings];
    int16_t kind = 0;
    std::vector<int32_t> values;
};
struct List {
    int32_t value = 0;
    std::vector<Step> steps;
};
// A trial may have no lists, but a list has at least one step, since its "end" is refused
// otherwise.
struct Trial {
    int32_t setting = 0;
    std::vector<List> lists;
};

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into bare words and quoted texts. The line step hit 5 text "A B" # note gives five
// tokens, the last being A B without its quotes, flagged so that it cannot pass as a number or a
// field name.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == '#') break;
        // The carriage return counts as blank, so lines that end in CRLF parse like the others.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        Token token;
        if (c == '"') {
            // There is no escape: the next quote ends the text, and a # before it is plain text.
            // An empty pair still makes a token, which can fill a slot with an empty text.
            const size_t end = line.find('"', at + 1);
            if (end == std::string::npos) {
                *why = "a quoted text does not end";
                return false;
            }
            token.text = line.substr(at + 1, end - at - 1);
            token.quoted = true;
            at = end + 1;
        } else {
            size_t end = at;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '#' &&
                   line[end] != '\r')
                ++end;
            token.text = line.substr(at, end - at);
            at = end;
        }
        out->push_back(token);
    }
    return true;
}

bool Number(const Token& token, int64_t low, int64_t high, int64_t* out) {
    if (token.quoted || token.text.empty()) return false;
    size_t used = 0;
    long long value = 0;
    // Base 0 lets the prefix choose: 0x1F is 31 and 010 is 8. stoll throws on a word without a
    // number or beyond its range, which becomes false here.
    try {
        value = std::stoll(token.text, &used, 0);
    } catch (...) {
        return false;
    }
    // stoll stops at the first character it cannot use, so 12x would pass as 12 without the length
    // comparison.
    if (used != token.text.size() || value < low || value > high) return false;
    *out = value;
    return true;
}

std::string Substitute(const std::string& text, const std::string& code) {
    std::string out = text;
    for (size_t at = out.find("@CODE@"); at != std::string::npos; at = out.find("@CODE@", at)) {
        out.replace(at, 6, code);
        // Steps over the inserted code, so a code that contained the marker itself would not be
        // replaced without end.
        at += code.size();
    }
    return out;
}

// Checks no bounds: Write has sized the buffer for all it puts there.
template <class T>
void Put(std::vector<uint8_t>* bytes, size_t at, const T& value) {
    std::memcpy(bytes->data() + at, &value, sizeof(T));
}

// Writes no terminator. The buffer starts zeroed and the text is shorter than its slot, so the NUL
// that the reader's check demands is already there.
void PutString(std::vector<uint8_t>* bytes, size_t at, const std::string& text) {
    std::memcpy(bytes->data() + at, text.data(), text.size());
}

std::vector<uint8_t> Write(const std::vector<Trial>& trials) {
    // Header, entries, then per entry its list headers, their step records and their values.
    size_t size = sizeof(Clg::Header) + trials.size() * sizeof(Clg::Entry);
    // This sum must match the loops below, or they would write past the buffer. One trial with one
    // list, one step and one value takes 56 + 112 + 16 + 264 + 4 = 452 bytes.
    for (const Trial& t : trials) {
        size += t.lists.size() * sizeof(Clg::ListHeader);
        for (const List& l : t.lists) {
            size += l.steps.size() * sizeof(Clg::StepRecord);
            for (const Step& s : l.steps) size += s.values.size() * sizeof(int32_t);
        }
    }
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), Clg::kMagic, sizeof(Clg::kMagic));
    Put(&bytes, offsetof(Clg::Header, marker), Clg::kMarker);
    Put(&bytes, offsetof(Clg::Header, trialCount), static_cast<int32_t>(trials.size()));
    Put(&bytes, offsetof(Clg::Header, tableOffset), static_cast<int32_t>(sizeof(Clg::Header)));
    // The first byte not yet claimed. Headers and records claim their whole run before they are
    // filled, so what they point at lands behind them.
    size_t next = sizeof(Clg::Header) + trials.size() * sizeof(Clg::Entry);
    for (size_t i = 0; i < trials.size(); ++i) {
        const Trial& t = trials[i];
        const size_t entryAt = sizeof(Clg::Header) + i * sizeof(Clg::Entry);
        Put(&bytes, entryAt + offsetof(Clg::Entry, playerSetting), t.setting);
        Put(&bytes, entryAt + offsetof(Clg::Entry, listCount),
            static_cast<int32_t>(t.lists.size()));
        // In the 452-byte example the entry is at 56 and its list headers at 168, so listOffset is
        // 112. A trial without lists keeps offset 0, which the reader does not look at when the
        // count is 0.
        const size_t headersAt = next;
        if (!t.lists.empty())
            Put(&bytes, entryAt + offsetof(Clg::Entry, listOffset),
                static_cast<int32_t>(headersAt - entryAt));
        next += t.lists.size() * sizeof(Clg::ListHeader);
        for (size_t n = 0; n < t.lists.size(); ++n) {
            const List& l = t.lists[n];
            const size_t headerAt = headersAt + n * sizeof(Clg::ListHeader);
            Put(&bytes, headerAt + offsetof(Clg::ListHeader, listValue), l.value);
            Put(&bytes, headerAt + offsetof(Clg::ListHeader, stepCount),
                static_cast<int32_t>(l.steps.size()));
            // A list's records are followed by their values, and the next list's records come
            // after those. In the example the header is at 168 and the record at 184, so
            // stepOffset is 16.
            const size_t recordsAt = next;
            if (!l.steps.empty())
                Put(&bytes, headerAt + offsetof(Clg::ListHeader, stepOffset),
                    static_cast<int32_t>(recordsAt - headerAt));
            next += l.steps.size() * sizeof(Clg::StepRecord);
            for (size_t k = 0; k < l.steps.size(); ++k) {
                const Step& s = l.steps[k];
                const size_t recordAt = recordsAt + k * sizeof(Clg::StepRecord);
                for (int32_t f = 0; f < Clg::kStrings; ++f) {
                    PutString(&bytes,
                              recordAt + offsetof(Clg::StepRecord, texts) + f * Clg::kStringBytes,
                              s.texts[f]);
                    PutString(&bytes,
                              recordAt + offsetof(Clg::StepRecord, strings) + f * Clg::kStringBytes,
                              s.strings[f]);
                }
                Put(&bytes, recordAt + offsetof(Clg::StepRecord, kind), s.kind);
                Put(&bytes, recordAt + offsetof(Clg::StepRecord, valueCount),
                    static_cast<int16_t>(s.values.size()));
                // The example's value is at 448 and its record at 184, so valueOffset is 264. The
                // next step's values begin where these stop.
                if (!s.values.empty())
                    Put(&bytes, recordAt + offsetof(Clg::StepRecord, valueOffset),
                        static_cast<int32_t>(next - recordAt));
                for (int32_t v : s.values) {
                    Put(&bytes, next, v);
                    next += sizeof(int32_t);
                }
            }
        }
    }
    return bytes;
}

}  // namespace

// Two pointers track the open block: both null outside, trial set inside a trial, both set inside
// a list. Trials are gathered first and written once the whole source has passed, so a failure
// leaves *out untouched.
bool CompileTrialFile(const std::string& source, const std::string& code, std::vector<uint8_t>* out,
                      std::string* error) {
    // Runs before the text is split, so the length limit applies to the replaced text:
    // "ID_CMD_@CODE@_012" with ZEB counts as 14 characters.
    const std::string text = Substitute(source, code);
    std::vector<Trial> trials;
    Trial* trial = nullptr;
    List* list = nullptr;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    const auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        std::vector<Token> tokens;
        std::string why;
        if (!Tokenize(line, &tokens, &why)) return fail(why);
        // Blank and comment lines are skipped after they are counted, so error messages keep the
        // source's line numbers.
        if (tokens.empty()) continue;
        const std::string& key = tokens[0].text;
        if (tokens[0].quoted) return fail("a line starts with a key, not a quoted text");
        int64_t value = 0;
        if (key == "trial") {
            if (trial != nullptr) return fail("a trial inside a trial: \"end\" is missing");
            if (tokens.size() > 2) return fail("\"trial\" takes one name");
            trials.emplace_back();
            // The pointer stays good because no trial can be added while this one is open. The
            // same holds for the list pointer, as lists do not nest.
            trial = &trials.back();
        } else if (key == "setting") {
            // Allowed before or after the lists but not inside one. A repeat replaces the earlier
            // value, and a trial without it keeps 0.
            if (trial == nullptr || list != nullptr) return fail("\"setting\" belongs to a trial");
            if (tokens.size() != 2 || !Number(tokens[1], std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max(), &value))
                return fail("\"setting\" takes one 32-bit number");
            trial->setting = static_cast<int32_t>(value);
        } else if (key == "list") {
            if (trial == nullptr || list != nullptr) return fail("\"list\" belongs to a trial");
            if (tokens.size() != 2 || !Number(tokens[1], std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max(), &value))
                return fail("\"list\" takes its list value");
            trial->lists.emplace_back();
            list = &trial->lists.back();
            list->value = static_cast<int32_t>(value);
        } else if (key == "step") {
            if (list == nullptr) return fail("\"step\" belongs to a list");
            Step step;
            if (tokens.size() < 3 || (tokens[1].text != "action" && tokens[1].text != "hit"))
                return fail("\"step\" takes \"action\" or \"hit\" and the accepted values");
            // The reader passes this number on as the condition's eventKind.
            step.kind = tokens[1].text == "action" ? 0 : 1;
            size_t at = 2;
            // Takes values up to the first token that is not a 32-bit number: hit 12 0x1F text "A"
            // gives 12 and 31 and stops at text. A number out of range also stops the run and is
            // then refused as an unknown field.
            while (at < tokens.size() && Number(tokens[at], std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max(), &value)) {
                step.values.push_back(static_cast<int32_t>(value));
                ++at;
            }
            if (step.values.empty()) return fail("a step accepts at least one value");
            // The record stores the count as int16_t, so a larger one would not survive the cast
            // in Write.
            if (step.values.size() > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
                return fail("a step accepts at most 32767 values");
            while (at < tokens.size()) {
                const std::string& field = tokens[at].text;
                std::string* into = nullptr;
                if (!tokens[at].quoted && field == "text") into = step.texts;
                if (!tokens[at].quoted && field == "string") into = step.strings;
                if (into == nullptr) return fail("unknown step field \"" + field + "\"");
                ++at;
                // Slots fill from 0 each time a field is named, so a second "text" in the same
                // step overwrites the first slots.
                int32_t f = 0;
                for (; at < tokens.size() && tokens[at].quoted; ++at, ++f) {
                    if (f >= Clg::kStrings) return fail("a step holds four texts of a kind");
                    if (tokens[at].text.size() >= Clg::kStringBytes)
                        return fail("\"" + tokens[at].text + "\" is longer than 31 characters");
                    into[f] = tokens[at].text;
                }
                if (f == 0) return fail("\"" + field + "\" takes quoted texts");
            }
            list->steps.push_back(step);
        } else if (key == "end") {
            if (tokens.size() != 1) return fail("\"end\" stands alone");
            // Closes the innermost block: one "end" for the list, then another for the trial.
            if (list != nullptr) {
                if (list->steps.empty()) return fail("a list without steps");
                list = nullptr;
            } else if (trial != nullptr) {
                trial = nullptr;
            } else {
                return fail("\"end\" without a trial");
            }
        } else {
            return fail("unknown key \"" + key + "\"");
        }
    }
    // An open list implies an open trial, so this covers both. A source without trials passes and
    // gives a bare 56-byte header, which the reader accepts as a file with no trials.
    if (trial != nullptr) return fail("the last trial has no \"end\"");
    *out = Write(trials);
    return true;
}

}  // namespace Prelk::Game

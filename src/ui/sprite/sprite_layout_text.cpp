/*
 * Turns the text form of a sprite layout into one block of bytes. Run cuts the text into lines and
 * words and hands each statement to a parser, which adds to lists of nodes and actions that still
 * refer to each other by name. A track belongs to the latest action and a key to the latest track,
 * so their order matters, while a parent or action may be named before it is written. Write then
 * numbers the nodes, swaps names for byte offsets, lays out the records and hands over the bytes
 * once EmSpriteLayout::Check accepts them.
 */
#include "ui/sprite/sprite_layout_text.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include "ui/sprite/sprite_layout.h"

namespace Prelk::Eva {

namespace {

struct KeyIn {
    int16_t frame = 0;
    uint16_t interpolation = 0;
    EmSpriteValue value{};
};

struct TrackIn {
    bool present = false;
    bool loop = false;
    // Set by from=quad. Such a track has no keys: ParseKey turns them down, Run does not ask for
    // them, and Write stores just flag bits for the track.
    bool fromQuad = false;
    // Stays empty without an end= option; Write then takes the last key's frame, so keys at 0 and
    // 30 give an end of 30.
    std::optional<int32_t> end;
    std::vector<KeyIn> keys;
};

struct ActionIn {
    std::string name;
    uint32_t flags = 0;
    int32_t length = 0;
    float rect[4] = {};
    TrackIn tracks[8];
};

struct NodeIn {
    std::string name;
    std::string parent;
    std::string action;
    uint32_t flags = 0;
    // Kept so that an unknown parent or action, found only in Write, is still reported at the
    // statement that named it.
    int line = 0;
};

// The position in this list is the track's index everywhere: ParseKey picks the value's form by
// it, and Write packs 0 to 3 in pairs, 4 to 6 together and 7 alone. The order must not change on
// its own.
constexpr const char* kTrackNames[8] = {"position",  "scale",  "colour",  "cell",
                                        "tposition", "tscale", "tcolour", "callback"};

// Holds the state of one compilation. Run does not clear the lists, the line count or the open
// track, so an object serves for one text.
class Compiler {
public:
    bool Run(const std::string& text, std::vector<uint8_t>* out, std::string* error);

private:
    bool Fail(const std::string& reason) {
        error_ = "line " + std::to_string(line_) + ": " + reason;
        return false;
    }
    bool ParseNode(const std::vector<std::string>& words);
    bool ParseAction(const std::vector<std::string>& words);
    bool ParseTrack(const std::vector<std::string>& words);
    bool ParseKey(const std::vector<std::string>& words);
    bool Write(std::vector<uint8_t>* out);

    std::vector<NodeIn> nodes_;
    std::vector<ActionIn> actions_;
    // Index of the open track in the last action, or -1 when none is open. ParseTrack sets it and
    // ParseAction clears it, so a value of 0 or more also means that actions_ is not empty.
    int32_t track_ = -1;
    int line_ = 0;
    std::string error_;
};

// Reads a whole word as a number. 0xFF goes through strtoull and gives 255; a word with anything
// left over, such as 12px, fails. *value is written even then, so the result must be tested first.
bool Number(const std::string& word, double* value) {
    char* end = nullptr;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        *value = static_cast<double>(std::strtoull(word.c_str(), &end, 16));
    } else {
        *value = std::strtod(word.c_str(), &end);
    }
    // An empty word leaves end on the terminating NUL and would pass as 0, hence the test for
    // emptiness.
    return end != nullptr && *end == '\0' && !word.empty();
}

// Base 0 lets the prefix choose: 0x10 is 16, 010 is octal 8 and 10 is ten.
bool Integer(const std::string& word, int64_t* value) {
    char* end = nullptr;
    *value = std::strtoll(word.c_str(), &end, 0);
    return end != nullptr && *end == '\0' && !word.empty();
}

// "key=value" split; false when the word has no '='.
bool Option(const std::string& word, std::string* key, std::string* value) {
    // The first '=' splits the word, so a=b=c gives the key a and the value b=c.
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    *key = word.substr(0, equals);
    *value = word.substr(equals + 1);
    return true;
}

// Strictly shorter than the name field, which leaves a byte for the NUL when Write copies the name
// into a record.
bool NameFits(const std::string& name) {
    return !name.empty() && name.size() < kEmSpriteNameLength;
}

bool Compiler::ParseNode(const std::vector<std::string>& words) {
    NodeIn node;
    node.name = words[1];
    node.line = line_;
    if (!NameFits(node.name)) return Fail("node name must have 1 to 31 characters");
    // Write looks parents up by name, so two nodes of one name would share a single entry there.
    for (const NodeIn& other : nodes_)
        if (other.name == node.name) return Fail("node \"" + node.name + "\" is written twice");
    static const std::map<std::string, uint32_t> kWords = {
        {"left", 0x100},   {"right", 0x200},    {"top", 0x400},
        {"bottom", 0x800}, {"hidden", 0x10000}, {"explicit", 0x20000}};
    // Flag words and flags= are ORed together in any order: left with flags=0x1 gives 0x101. A
    // later parent= or action= replaces an earlier one.
    for (size_t i = 2; i < words.size(); ++i) {
        std::string key, value;
        if (Option(words[i], &key, &value)) {
            int64_t number = 0;
            if (key == "parent")
                node.parent = value;
            else if (key == "action")
                node.action = value;
            else if (key == "flags" && Integer(value, &number))
                node.flags |= static_cast<uint32_t>(number);
            else
                return Fail("unknown node option \"" + words[i] + "\"");
        } else if (auto it = kWords.find(words[i]); it != kWords.end()) {
            node.flags |= it->second;
        } else {
            return Fail("unknown node word \"" + words[i] + "\"");
        }
    }
    nodes_.push_back(node);
    return true;
}

bool Compiler::ParseAction(const std::vector<std::string>& words) {
    ActionIn action;
    action.name = words[1];
    if (!NameFits(action.name)) return Fail("action name must have 1 to 31 characters");
    for (const ActionIn& other : actions_)
        if (other.name == action.name)
            return Fail("action \"" + action.name + "\" is written twice");
    static const std::map<std::string, uint32_t> kWords = {
        {"loop", 0x100}, {"paused", 0x200}, {"whole", 0x400}, {"uv255", 0x800}, {"fit", 0x1000}};
    for (size_t i = 2; i < words.size(); ++i) {
        std::string key, value;
        int64_t number = 0;
        if (Option(words[i], &key, &value)) {
            if (key == "length" && Integer(value, &number)) {
                action.length = static_cast<int32_t>(number);
            } else if (key == "flags" && Integer(value, &number)) {
                action.flags |= static_cast<uint32_t>(number);
            } else if (key == "rect") {
                std::stringstream parts(value);
                std::string part;
                int n = 0;
                double v = 0;
                while (std::getline(parts, part, ',')) {
                    // Tested before the store, so a fifth number is refused instead of landing
                    // past the end of rect. Three numbers leave n at 3 and fail after the loop.
                    if (n >= 4 || !Number(part, &v)) return Fail("rect is L,T,R,B");
                    action.rect[n++] = static_cast<float>(v);
                }
                if (n != 4) return Fail("rect is L,T,R,B");
            } else {
                return Fail("unknown action option \"" + words[i] + "\"");
            }
        } else if (auto it = kWords.find(words[i]); it != kWords.end()) {
            action.flags |= it->second;
        } else {
            return Fail("unknown action word \"" + words[i] + "\"");
        }
    }
    actions_.push_back(action);
    // Closes the track of the action before, so a key written straight after this statement is
    // refused instead of using the old index on the new action.
    track_ = -1;
    return true;
}

bool Compiler::ParseTrack(const std::vector<std::string>& words) {
    if (actions_.empty()) return Fail("a track needs an action before it");
    int32_t kind = -1;
    // color and tcolor are accepted as other spellings of entries 2 and 6.
    for (int32_t i = 0; i < 8; ++i)
        if (words[1] == kTrackNames[i] || (words[1] == "color" && i == 2) ||
            (words[1] == "tcolor" && i == 6))
            kind = i;
    if (kind < 0) return Fail("unknown track kind \"" + words[1] + "\"");
    TrackIn& track = actions_.back().tracks[kind];
    if (track.present) return Fail(std::string("the action has a ") + kTrackNames[kind] + " track");
    track.present = true;
    for (size_t i = 2; i < words.size(); ++i) {
        std::string key, value;
        int64_t number = 0;
        if (words[i] == "loop") {
            track.loop = true;
        } else if (Option(words[i], &key, &value) && key == "end" && Integer(value, &number) &&
                   number >= -32768 && number <= 32767) {
            // The accepted range is that of the 16-bit end field in the track blocks; a number
            // outside it falls through to the unknown option message.
            track.end = static_cast<int32_t>(number);
        } else if (Option(words[i], &key, &value) && key == "from" && value == "quad" &&
                   kind >= 4 && kind <= 6) {
            track.fromQuad = true;
        } else {
            return Fail("unknown track option \"" + words[i] + "\"");
        }
    }
    track_ = kind;
    return true;
}

// Adds one key to the open track. The track decides how many numbers may follow the interpolation
// and what they mean; numbers left out at the end get the fallbacks given in the switch.
bool Compiler::ParseKey(const std::vector<std::string>& words) {
    if (track_ < 0) return Fail("a key needs a track before it");
    TrackIn& track = actions_.back().tracks[track_];
    if (track.fromQuad) return Fail("a track copied from the quad has no keys");
    if (words.size() < 3) return Fail("key FRAME INTERPOLATION VALUE...");
    KeyIn key;
    int64_t frame = 0;
    if (!Integer(words[1], &frame) || frame < -32768 || frame > 32767) return Fail("bad key frame");
    key.frame = static_cast<int16_t>(frame);
    // Equal frames pass and only a step back fails: 0, 10, 10 is accepted, 0, 10, 5 is not. Write
    // relies on this order when it takes the last key's frame as the end.
    if (!track.keys.empty() && key.frame < track.keys.back().frame)
        return Fail("key frames must ascend");
    int64_t interpolation = 0;
    if (words[2] == "step")
        key.interpolation = kEmSpriteKeyStep;
    else if (words[2] == "linear")
        key.interpolation = kEmSpriteKeyLinear;
    else if (words[2] == "catmull")
        key.interpolation = kEmSpriteKeyCatmullRom;
    else if (Integer(words[2], &interpolation) && interpolation >= 0 && interpolation <= 0xFFFF)
        key.interpolation = static_cast<uint16_t>(interpolation);
    else
        return Fail("unknown interpolation \"" + words[2] + "\"");
    std::vector<double> v;
    for (size_t i = 3; i < words.size(); ++i) {
        double number = 0;
        if (!Number(words[i], &number)) return Fail("bad value \"" + words[i] + "\"");
        v.push_back(number);
    }
    auto need = [&](size_t least, size_t most) { return v.size() >= least && v.size() <= most; };
    auto at = [&](size_t i, double fallback) { return i < v.size() ? v[i] : fallback; };
    auto f = [&](size_t i, double fallback) { return static_cast<float>(at(i, fallback)); };
    // Goes through int64_t because casting a negative double straight to an unsigned type is
    // undefined; this way -1 becomes 0xFFFFFFFF.
    auto u = [&](size_t i, double fallback) {
        return static_cast<uint32_t>(static_cast<int64_t>(at(i, fallback)));
    };
    EmSpriteValue& out = key.value;
    switch (track_) {
        case 0:
        case 4:
            if (!need(2, 4)) return Fail("position keys are x y [z [w]]");
            // The numbers 10 20 become x 10, y 20, z 0 and w 1.
            out.position = {f(0, 0), f(1, 0), f(2, 0), f(3, 1), {}};
            break;
        case 1:
        case 5:
            if (!need(4, 5)) return Fail("scale keys are childX childY scaleX scaleY [rotation]");
            out.scale = {f(0, 1), f(1, 1), f(2, 1), f(3, 1), f(4, 0), {}};
            break;
        case 2:
        case 6:
            if (!need(4, 6)) return Fail("colour keys are r g b a [add [blend]]");
            out.color = {{f(0, 1), f(1, 1), f(2, 1), f(3, 1)}, u(4, 0), u(5, 1), {}};
            break;
        case 3:
            // Texture coordinates come all four or not at all, so 2 to 4 numbers are refused. The
            // single number 3 gives texture 3 with u and v running from 0 to 1.
            if (!need(1, 7) || (v.size() > 1 && v.size() < 5))
                return Fail("cell keys are texture [u0 v0 u1 v1 [address [filter]]]");
            // The order differs from the text's: address and filter, the sixth and seventh
            // numbers, are stored ahead of the coordinates.
            out.cell = {static_cast<int32_t>(at(0, -1)),
                        u(5, 0),
                        0,
                        u(6, 0),
                        f(1, 0),
                        f(2, 0),
                        f(3, 1),
                        f(4, 1)};
            break;
        default:
            if (!need(1, 4)) return Fail("callback keys are index [p1 [p2 [p3]]]");
            out.callback = {static_cast<int32_t>(at(0, -1)),
                            {static_cast<int32_t>(at(1, 0)), static_cast<int32_t>(at(2, 0)),
                             static_cast<int32_t>(at(3, 0))},
                            {}};
            break;
    }
    // Write stores the count in an int16_t, so 32767 keys are the most a track can hold.
    if (track.keys.size() >= 32767) return Fail("too many keys");
    track.keys.push_back(key);
    return true;
}

// A growing byte buffer addressed by offsets. Offsets stay right when the vector moves its
// storage, which pointers into it would not, so space can be reserved first and filled later.
class Output {
public:
    // Pads to a multiple of 4 first: with 30 bytes in the buffer, Reserve(8) returns 32 and leaves
    // 40. The new bytes are zero.
    uint32_t Reserve(size_t size) {
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
        const auto offset = static_cast<uint32_t>(bytes_.size());
        bytes_.resize(bytes_.size() + size, 0);
        return offset;
    }
    template <typename T>
    void Put(uint32_t offset, const T& value) {
        std::memcpy(bytes_.data() + offset, &value, sizeof(T));
    }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Resolves names, reserves the fixed parts and then fills them. *result is assigned at the very
// end, so a failure leaves the caller's vector as it was.
bool Compiler::Write(std::vector<uint8_t>* result) {
    // Node numbers: roots first, then the others, each in the order written.
    std::vector<const NodeIn*> order;
    // Writing A, then B with parent=A, then C gives A 0, C 1, B 2 and two roots.
    // CreateSpriteNodeSet depends on the roots having the lowest numbers. The pointers stay good
    // because nodes_ no longer changes.
    for (const NodeIn& node : nodes_)
        if (node.parent.empty()) order.push_back(&node);
    const auto roots = static_cast<uint32_t>(order.size());
    for (const NodeIn& node : nodes_)
        if (!node.parent.empty()) order.push_back(&node);
    std::map<std::string, uint32_t> numbers;
    for (uint32_t i = 0; i < order.size(); ++i) numbers[order[i]->name] = i;
    std::map<std::string, uint32_t> actionNumbers;
    for (uint32_t i = 0; i < actions_.size(); ++i) actionNumbers[actions_[i].name] = i;
    for (const NodeIn& node : nodes_) {
        line_ = node.line;
        if (!node.parent.empty() && numbers.count(node.parent) == 0)
            return Fail("unknown parent \"" + node.parent + "\"");
        if (!node.action.empty() && actionNumbers.count(node.action) == 0)
            return Fail("unknown action \"" + node.action + "\"");
    }
    line_ = 0;

    Output out;
    // The header takes offset 0, so no record or block can start there, and a zero offset can
    // stand for none.
    const uint32_t header = out.Reserve(sizeof(EmSpriteLayoutHeader));
    const uint32_t nodeTable = out.Reserve(4 * order.size());
    const uint32_t actionTable = out.Reserve(4 * actions_.size());
    std::vector<uint32_t> nodeOffsets, actionOffsets;
    // All records get their places before any is filled, so a node can point to a sibling that is
    // written after it.
    for (size_t i = 0; i < order.size(); ++i) nodeOffsets.push_back(out.Reserve(64));
    for (size_t i = 0; i < actions_.size(); ++i) actionOffsets.push_back(out.Reserve(80));

    // Writes one track as two parallel arrays: key k lies at *keys + 4k and its value at *values +
    // 32k. A track that is missing or copied from the quad leaves the block's zeros in place.
    auto table = [&](const TrackIn& track, uint32_t* keys, uint32_t* values, int16_t* count,
                     int16_t* end) {
        if (!track.present || track.fromQuad || track.keys.empty()) return;
        *keys = out.Reserve(4 * track.keys.size());
        *values = out.Reserve(32 * track.keys.size());
        for (size_t k = 0; k < track.keys.size(); ++k) {
            const EmSpriteKey key{track.keys[k].frame, track.keys[k].interpolation};
            out.Put(*keys + 4 * static_cast<uint32_t>(k), key);
            out.Put(*values + 32 * static_cast<uint32_t>(k), track.keys[k].value);
        }
        *count = static_cast<int16_t>(track.keys.size());
        *end = static_cast<int16_t>(track.end.value_or(track.keys.back().frame));
    };
    for (uint32_t i = 0; i < actions_.size(); ++i) {
        const ActionIn& in = actions_[i];
        EmSpriteActionRecord record{};
        record.flags = in.flags;
        record.number = i;
        record.length = in.length;
        std::copy(in.rect, in.rect + 4, record.rect);
        std::memcpy(record.name, in.name.data(), in.name.size());  // at most 31, NUL after
        const TrackIn* t = in.tracks;
        // Pass 0 packs position and scale into blockA, pass 1 colour and cell into blockB. A pair
        // with neither track gets no block and keeps offset 0.
        for (int b = 0; b < 2; ++b) {
            const TrackIn& first = t[2 * b];
            const TrackIn& second = t[2 * b + 1];
            if (!first.present && !second.present) continue;
            EmSpriteTrackBlockAB block{};
            const uint32_t offset = out.Reserve(sizeof block);
            // The second track has the lower bit: a looping position beside a scale that does not
            // loop gives 2.
            block.flags = (second.loop ? 1u : 0u) | (first.loop ? 2u : 0u);
            table(first, &block.firstKeys, &block.firstValues, &block.firstCount, &block.firstEnd);
            table(second, &block.secondKeys, &block.secondValues, &block.secondCount,
                  &block.secondEnd);
            // Stored after both table calls, because they fill in the block's offsets and counts.
            out.Put(offset, block);
            (b == 0 ? record.blockA : record.blockB) = offset;
        }
        if (t[4].present || t[5].present || t[6].present) {
            EmSpriteTrackBlockC block{};
            const uint32_t offset = out.Reserve(sizeof block);
            // Scale has the lowest bit of each group, then position, then colour. A looping
            // tposition with tcolour from=quad gives 2 + 32 = 34.
            block.flags = (t[5].loop ? 1u : 0u) | (t[4].loop ? 2u : 0u) | (t[6].loop ? 4u : 0u) |
                          (t[5].fromQuad ? 8u : 0u) | (t[4].fromQuad ? 16u : 0u) |
                          (t[6].fromQuad ? 32u : 0u);
            table(t[5], &block.scaleKeys, &block.scaleValues, &block.scaleCount, &block.scaleEnd);
            table(t[4], &block.positionKeys, &block.positionValues, &block.positionCount,
                  &block.positionEnd);
            table(t[6], &block.colorKeys, &block.colorValues, &block.colorCount, &block.colorEnd);
            out.Put(offset, block);
            record.blockC = offset;
        }
        if (t[7].present) {
            EmSpriteTrackBlockD block{};
            const uint32_t offset = out.Reserve(sizeof block);
            block.flags = t[7].loop ? 1u : 0u;
            table(t[7], &block.keys, &block.values, &block.count, &block.end);
            out.Put(offset, block);
            record.blockD = offset;
        }
        out.Put(actionOffsets[i], record);
        out.Put(actionTable + 4 * i, actionOffsets[i]);
    }
    for (uint32_t i = 0; i < order.size(); ++i) {
        const NodeIn& in = *order[i];
        EmSpriteNodeRecord record{};
        record.flags = in.flags;
        record.number = i;
        // Without an action the offset stays 0, which is what EmSpriteNode::Build tests for.
        if (!in.action.empty()) record.action = actionOffsets[actionNumbers[in.action]];
        std::memcpy(record.name, in.name.data(), in.name.size());  // at most 31, NUL after
        // Children in the order written; each child links to the next one written.
        uint32_t previous = UINT32_MAX;
        for (const NodeIn& other : nodes_) {
            if (other.parent != in.name) continue;
            const uint32_t child = numbers[other.name];
            if (previous == UINT32_MAX) record.firstChild = nodeOffsets[child];
            previous = child;
        }
        const NodeIn* sibling = nullptr;
        bool seen = false;
        for (const NodeIn& other : nodes_) {
            // Roots are passed over and get no sibling link; they are found by number instead.
            if (other.parent.empty() || other.parent != in.parent) continue;
            // Tested before seen is set, so a node does not pick itself: with children B, C and D,
            // the scan for C passes B, marks C and stops at D.
            if (seen) {
                sibling = &other;
                break;
            }
            if (&other == &in) seen = true;
        }
        if (!in.parent.empty() && sibling != nullptr)
            record.nextSibling = nodeOffsets[numbers[sibling->name]];
        out.Put(nodeOffsets[i], record);
        out.Put(nodeTable + 4 * i, nodeOffsets[i]);
    }
    EmSpriteLayoutHeader head{};
    std::memcpy(head.signature, kEmSpriteLayoutSignature, 4);
    head.version = kEmSpriteLayoutVersion;
    head.nodeCount = static_cast<uint32_t>(order.size());
    head.rootCount = roots;
    // Reserving nothing still returns an offset, that of whatever comes next, so an empty table is
    // stored as 0.
    head.nodeTable = order.empty() ? 0 : nodeTable;
    head.actionCount = static_cast<uint32_t>(actions_.size());
    head.actionTable = actions_.empty() ? 0 : actionTable;
    out.Put(header, head);
    std::string reason;
    if (EmSpriteLayout::Check(out.Bytes().data(), out.Bytes().size(), &reason) == nullptr)
        return Fail(reason);
    *result = std::move(out.Bytes());
    return true;
}

bool Compiler::Run(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    bool ok = true;
    // Stops at the first statement that fails, so the message keeps that line's number. Blank and
    // comment lines are counted too.
    while (ok && std::getline(in, raw)) {
        ++line_;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> list;
        for (std::string word; words >> word;) list.push_back(word);
        if (list.empty()) continue;
        // The parsers read words[1] without a test of their own and rely on this one.
        if (list.size() < 2) {
            ok = Fail("\"" + list[0] + "\" needs more words");
        } else if (list[0] == "node") {
            ok = ParseNode(list);
        } else if (list[0] == "action") {
            ok = ParseAction(list);
        } else if (list[0] == "track") {
            ok = ParseTrack(list);
        } else if (list[0] == "key") {
            ok = ParseKey(list);
        } else {
            ok = Fail("unknown statement \"" + list[0] + "\"");
        }
    }
    if (ok) {
        // Keys follow their track, so a track without any can be recognised only after the last
        // line is read.
        for (const ActionIn& action : actions_)
            for (int i = 0; i < 8; ++i)
                if (action.tracks[i].present && !action.tracks[i].fromQuad &&
                    action.tracks[i].keys.empty()) {
                    line_ = 0;
                    ok = Fail("action \"" + action.name + "\" has a " + kTrackNames[i] +
                              " track without keys");
                }
    }
    if (ok) ok = Write(out);
    if (!ok && error != nullptr) *error = error_;
    return ok;
}

}  // namespace

// The caller must supply out, while error may be null when the reason is not wanted.
bool EmCompileSpriteLayout(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    Compiler compiler;
    return compiler.Run(text, out, error);
}

}  // namespace Prelk::Eva

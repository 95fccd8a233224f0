// Test helpers of the command recogniser (tests only): a scripted fighter, a battle host with
// settable answers, a scripted computer-opponent sequence, fixture files, and the input-script
// driver that feeds a recogniser frame by frame and checks each line's expectation.
//
// Script lines (text files under testdata/):
//   # comment
//   <frame>[-<last>] [inputs] [fact=value ...] [=> expectation[, expectation ...]]
//   <directive> [arguments]
// Frames count from 1 and rise; frames a script skips are fed with no input. Inputs are the
// battle word's names (UP DOWN LEFT RIGHT LP MP HP LK MK HK START SELECT). Facts are sticky:
// facing, air, down, damage, crouching, super, level, level-max, wall, weapon0, weapon1, near0,
// near1, style, flags, distance, height, effects, active, in-command, posture, wants-guard.
// Expectations, checked after Feed and UpdateCharges of every frame of the line:
//   match <entry> [keep|consume]   Match over all slots gives that entry; the match is then
//                          dropped (ClearMatch without the entry), kept pending, or consumed
//                          (ClearMatch with the entry, which closes its charge group)
//   none                   Match gives nothing
//   move <kind>            GetMoveCommand over the allowed kinds gives that kind (-1 none)
//   held|pressed|released|long <names or ->   the newest history word, neutral bits aside
// Directives: list <list> (base list), add <list> [parameter], remove <slot>, clear-lists,
// clear (consume the pending match), reset, setting <n> <value>, training <n> <value>,
// control <kind>, fighting <0|1>, scale <16.16 raw>, allow <kinds...|all>, and the scripted
// computer opponent's answers: com-charge <0|1>, com-pick <entry>, com-move <kind>.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/fixed16.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_host.h"
#include "battle/command/command_impl.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Command::Testing {

// Drives one recogniser from script text and gathers a message for each expectation that fails.
// ScriptDriver writes facts and settings straight into the Rig's fighter, host and sequence, and
// the recogniser reads them back through the IFighterView, IHost and ISequence interfaces when it
// is fed or queried. Rig::Bind has to run before a script, because it connects these objects and
// then binds and resets the recogniser. Facts, settings and the allowed kinds last from line to
// line, so the order of a script's lines is part of its meaning.
class PuppetFighter final : public IFighterView {
public:
    // Movement tests read 1 as facing left and any other value as facing right.
    int32_t facing = 0;
    float distance = 1.0f;
    float height = 1.0f;
    bool airborne = false;
    bool knockedDown = false;
    bool beingHit = false;
    bool crouching = false;
    int32_t wall = 0;
    int32_t weapon[2] = {0, 0};
    bool itemNear[2] = {false, false};
    int32_t style = 0;
    // The recogniser can clear bits here through ClearCommandStateBits, so bits set by a flags
    // fact last only until that happens.
    uint32_t commandBits = 0;
    int32_t superGauge = 0;  // 16.16
    int32_t levelGauge = 0;
    // 16.16 like the gauges beside it: 100 is stored as 100 * 65536 = 6553600.
    int32_t levelGaugeMax = IntToFixed(100);
    bool activeEntry = false;
    bool inCommandAction = false;
    // With -1 a forced guard finds no posture and the training guard by chance draws no number. 0
    // follows the crouching field, 1 means standing, 2 crouching.
    int32_t guardPosture = -1;
    // Consulted for the training dummy when its guard setting is 1.
    bool wantsGuard = false;
    // Rig::Bind points the rig's own fighter at its recogniser; the opponent keeps null.
    const ICommand* command = nullptr;

    int32_t GetDisplayFacing() const override { return facing; }
    float GetDistanceToOpponent() const override { return distance; }
    float GetCentreHeight() const override { return height; }
    bool IsAirborne() const override { return airborne; }
    bool IsKnockedDown() const override { return knockedDown; }
    bool IsBeingHit() const override { return beingHit; }
    bool IsCrouching() const override { return crouching; }
    int32_t GetWallContact() const override { return wall; }
    // An index other than 0 or 1 reads as state 0 instead of running past the array.
    int32_t GetWeaponState(int32_t w) const override { return w == 0 || w == 1 ? weapon[w] : 0; }
    bool IsItemNear(int32_t i) const override { return (i == 0 || i == 1) && itemNear[i]; }
    int32_t GetFightingStyle() const override { return style; }
    uint32_t GetCommandStateBits() const override { return commandBits; }
    // Drops just the masked bits: 0x6 with mask 0x2 leaves 0x4.
    void ClearCommandStateBits(uint32_t mask) override { commandBits &= ~mask; }
    int32_t GetSuperGauge() const override { return superGauge; }
    int32_t GetLevelGauge() const override { return levelGauge; }
    int32_t GetLevelGaugeMax() const override { return levelGaugeMax; }
    bool HasActiveCommandEntry() const override { return activeEntry; }
    bool IsInCommandAction() const override { return inCommandAction; }
    int32_t GetGuardPosture() const override { return guardPosture; }
    bool WantsGuard() const override { return wantsGuard; }
    const ICommand* GetCommand() const override { return command; }
};

// Answers the recogniser's questions for a computer-steered side, and counts them.
class ScriptedSequence final : public Com::ISequence {
public:
    // A negative answer makes GetComputerMove fall back to neutral when neutral is allowed, and to
    // kMoveNone otherwise.
    int32_t moveAnswer = -1;
    // Keeps the mask as the sequence saw it, after the behaviour settings and the computer branch
    // have trimmed it.
    uint32_t lastOffered = 0;
    bool chargeHeld = false;
    int32_t pickEntry = -1;  // -1: no command
    int32_t lastListCount = 0;
    int32_t notHeld = 1;
    int32_t recent = 0;
    int32_t sideHeld = 0;
    int32_t newInputs = 0;
    int32_t triple = -1;  // -1: keep the current value
    // Each answer below adds one, so an unchanged count shows that the recogniser did not consult
    // the sequence.
    int32_t calls = 0;

    int32_t ChooseMoveCommand(uint32_t allowed) override {
        ++calls;
        lastOffered = allowed;
        return moveAnswer;
    }
    // Picks `pickEntry` when it is among the candidates.
    int32_t ChooseCommand(MatchResult* result, const CandidateList* lists, int32_t count) override {
        ++calls;
        lastListCount = count;
        // Lists are searched in the order given, so an entry present in two lists is reported with
        // the slot and parameter of the earlier one.
        for (int32_t l = 0; l < count; ++l) {
            for (int32_t c = 0; c < lists[l].count; ++c) {
                if (lists[l].entries[c] != pickEntry) continue;
                // These four fields are the ones written; the rest of the result stays as the
                // caller passed it.
                result->entryIndex = pickEntry;
                result->listId = lists[l].listId;
                result->slot = lists[l].slot;
                result->parameter = lists[l].parameter;
                return 1;
            }
        }
        // No candidate matched, and the result has not been touched.
        return 0;
    }
    bool IsChargeHeld(const ChargeRecord&) override {
        ++calls;
        return chargeHeld;
    }
    // The comma operator counts the question first and then yields the stored answer.
    int32_t IsNotHeld() override { return ++calls, notHeld; }
    int32_t HasRecentButtonInput() override { return ++calls, recent; }
    int32_t IsSideHeld() override { return ++calls, sideHeld; }
    int32_t CountNewInputs() override { return ++calls, newInputs; }
    int32_t SelectByTripleButton(int32_t current) override {
        ++calls;
        return triple < 0 ? current : triple;
    }
};

// Plain fields that a test may change at any time; the getters read them at each call, so a change
// shows in the next question the recogniser asks.
class TestHost final : public IHost {
public:
    TestHost() {
        // 1 is the neutral choice for movement: nothing is switched off, and guards, auto guards
        // and get-up are neither forced nor converted.
        for (auto& side : settings)
            for (int32_t& value : side) value = 1;
        // With the dummy action at -1 a computer side asks its sequence, so a script must set
        // training 0 to reach the dummy's own rules.
        for (int32_t& value : modeSettings) value = -1;
        for (int32_t side = 0; side < 2; ++side) setups[side].ControlKind = kControlLocal;
    }

    // Null until Rig::Bind is given a non-empty text, which stands for a fighter without a command
    // file.
    const CommandData* data = nullptr;
    BattlePlayerSetup setups[2];
    int32_t settings[2][kBehaviourSettingCount];
    // The size is repeated in the range check of GetModeSetting; change both together.
    int32_t modeSettings[13];
    int32_t flowTimeScale = kFixedOne;
    bool fighting = true;
    Eva::EmRandom random{0};
    // Counts fetches of the generator, not numbers taken from it. The two agree for the training
    // dummy, which takes one number per fetch.
    int32_t randomDraws = 0;
    int32_t effects = 0;
    IFighterView* fighters[2] = {nullptr, nullptr};
    // Bind fills side 0 only, so side 1 has no sequence unless a test sets one.
    Com::ISequence* sequences[2] = {nullptr, nullptr};

    // Ignores both arguments, so either side would be given the same command file.
    const CommandData* FindCommandData(const BattleSetup&, int32_t) override { return data; }
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return side == 0 || side == 1 ? &setups[side] : nullptr;
    }
    int32_t GetPlayerSetting(int32_t side, int32_t index) const override {
        // A side or index out of range reads as -1, which is distinct from 0, the value that
        // switches a kind off.
        if ((side != 0 && side != 1) || index < 0 || index >= kBehaviourSettingCount) return -1;
        return settings[side][index];
    }
    int32_t GetModeSetting(int32_t kind) const override {
        return kind >= 0 && kind < 13 ? modeSettings[kind] : -1;
    }
    int32_t GetFlowTimeScale() const override { return flowTimeScale; }
    bool IsFighting() const override { return fighting; }
    Eva::EmRandom* GetRandom() override {
        // Counted even if the caller then takes no number.
        ++randomDraws;
        return &random;
    }
    int32_t GetEffectCount(int32_t) const override { return effects; }
    IFighterView* GetFighter(int32_t side) const override {
        return side == 0 || side == 1 ? fighters[side] : nullptr;
    }
    Com::ISequence* GetComSequence(int32_t side) const override {
        return side == 0 || side == 1 ? sequences[side] : nullptr;
    }
};

// A file of the source tree: below PRELK_SOURCE_DIR (CTest sets it), else below the nearest
// folder above the test program that holds it. Empty when not found.
inline std::filesystem::path SourcePath(const std::string& relative) {
    std::vector<std::filesystem::path> roots;
    // Entered first, so the environment variable wins over any folder found near the program.
    if (const char* source = std::getenv("PRELK_SOURCE_DIR")) roots.emplace_back(source);
    std::error_code ec;
    // This link is Linux's path of the running program. If it cannot be read, ec stops the walk
    // below before its first step and just the environment folder is tried.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Moves upwards from the program's folder, so the nearest folder holding the file is found
    // first.
    for (std::filesystem::path dir = program.parent_path(); !ec && !dir.empty();
         dir = dir.parent_path()) {
        roots.push_back(dir);
        // The parent of the root is the root itself, so without this break the loop would not end.
        if (dir == dir.root_path()) break;
    }
    for (const auto& root : roots)
        if (std::filesystem::exists(root / relative)) return root / relative;
    // An empty path is the not-found signal that callers test with empty().
    return {};
}

// Passes on the empty path when the file is not found.
inline std::filesystem::path TestDataPath(const std::string& name) {
    return SourcePath("src/battle/command/testdata/" + name);
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// Rig::Bind takes to mean no command file.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compiles source text, asserting it compiles and loads.
inline void CompileAndLoad(const std::string& text, CompiledCommandData* compiled,
                           CommandData* data) {
    // The ASSERT macros return from the function they stand in, which therefore has to be void and
    // hand its results back through pointers. The caller itself carries on after a failure.
    std::string error;
    ASSERT_TRUE(CompileCommandData(text, compiled, &error)) << error;
    ASSERT_TRUE(CommandData::Load(compiled->bytes.data(), compiled->bytes.size(), data, &error))
        << error;
}

// One side's recogniser bound to a compiled file, with its puppet fighter and host.
struct Rig {
    TestHost host;
    PuppetFighter fighter;
    PuppetFighter opponent;
    ScriptedSequence com;
    // Kept after loading because its name tables serve Entry and List.
    CompiledCommandData compiled;
    CommandData data;
    // Declared after host so that host is constructed first and destroyed last. The recogniser
    // holds host's address, so a copied Rig would still refer to the first one's host; pass rigs
    // by reference.
    CommandImpl command{0, &host};

    // Binds to the text (compiled) or to no file at all for an empty text.
    void Bind(const std::string& text) {
        // Empty text leaves host.data as it is, which is null on a fresh rig.
        if (!text.empty()) {
            CompileAndLoad(text, &compiled, &data);
            host.data = &data;
        }
        // Connected before Bind and Reset, so that the host can already answer for both fighters
        // and the sequence during those calls.
        host.fighters[0] = &fighter;
        host.fighters[1] = &opponent;
        host.sequences[0] = &com;
        fighter.command = &command;
        BattleSetup setup;
        command.Bind(setup);
        command.Reset();
    }
    // Feeds one frame and steps the charges, as the command unit does.
    void Frame(uint32_t word) {
        command.Feed(word);
        command.UpdateCharges();
    }
    // Returns -1 for an unknown name, which ScriptDriver takes as the cue to read the text as a
    // number.
    int32_t Entry(const std::string& name) const {
        const auto found = compiled.entries.find(name);
        return found != compiled.entries.end() ? found->second : -1;
    }
    int32_t List(const std::string& name) const {
        const auto found = compiled.lists.find(name);
        return found != compiled.lists.end() ? found->second : -1;
    }
};

// Battle input word bits by name.
inline uint32_t WordBit(const std::string& name) {
    // The battle word's layout differs from the history's, so it needs its own table: LP with HP
    // is 0x10 | 0x400 = 0x410. These bits go into Feed, while expectations are compared in history
    // bits.
    static const std::pair<const char*, uint32_t> kBits[] = {
        {"UP", 0x1},   {"DOWN", 0x2}, {"LEFT", 0x4},     {"RIGHT", 0x8},
        {"LP", 0x10},  {"MP", 0x20},  {"LK", 0x40},      {"MK", 0x80},
        {"HP", 0x400}, {"HK", 0x800}, {"START", 0x1000}, {"SELECT", 0x2000},
    };
    for (const auto& [bit, value] : kBits)
        if (name == bit) return value;
    // No input has the value 0, so RunLine can report it as an unknown name.
    return 0;
}

// History bits (without the two NEUTRAL bits) by name.
inline uint16_t HistoryBit(const std::string& name) {
    // Uses the recogniser's own constants, so held, pressed, released and long expectations follow
    // any change in the history's layout.
    static const std::pair<const char*, uint16_t> kBits[] = {
        {"UP", kBitUp}, {"DOWN", kBitDown}, {"LEFT", kBitLeft},   {"RIGHT", kBitRight},
        {"LP", kBitLp}, {"MP", kBitMp},     {"HP", kBitHp},       {"LK", kBitLk},
        {"MK", kBitMk}, {"HK", kBitHk},     {"START", kBitStart}, {"SELECT", kBitSelect},
    };
    for (const auto& [bit, value] : kBits)
        if (name == bit) return value;
    return 0;
}

// Frame number, line number and failures carry on from one Run to the next, so each script gets a
// driver of its own.
class ScriptDriver {
public:
    explicit ScriptDriver(Rig& rig) : rig_(rig) {}

    // Runs the script; every failed line adds a message "<name>:<line>: ...".
    std::vector<std::string> Run(const std::string& text, const std::string& name) {
        name_ = name;
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // Counted before parsing and for blank lines too, so messages give the line as an
            // editor numbers it.
            ++lineNumber_;
            const auto hash = line.find('#');
            // Cuts from the first # to the end, so a comment may follow a frame line or a
            // directive.
            if (hash != std::string::npos) line.erase(hash);
            RunLine(line);
        }
        return failures_;
    }

private:
    // Leaves the blanks around each part. "match A, none" gives "match A" and " none", and Words
    // later removes the space.
    static std::vector<std::string> Split(const std::string& text, char separator) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream in(text);
        while (std::getline(in, part, separator)) parts.push_back(part);
        return parts;
    }
    // Splits at any run of white space, so a blank line gives an empty vector.
    static std::vector<std::string> Words(const std::string& text) {
        std::vector<std::string> words;
        std::istringstream in(text);
        for (std::string word; in >> word;) words.push_back(word);
        return words;
    }
    // Records the failure and returns, so one run can report several broken lines.
    void Fail(const std::string& message) {
        failures_.push_back(name_ + ":" + std::to_string(lineNumber_) + ": " + message);
    }
    // A compiled name is tried before a number, so scripts may refer to an entry either way.
    int32_t EntryIndex(const std::string& name) const {
        const int32_t named = rig_.Entry(name);
        return named >= 0 ? named : std::atoi(name.c_str());
    }
    int32_t ListId(const std::string& name) const {
        const int32_t named = rig_.List(name);
        return named >= 0 ? named : std::atoi(name.c_str());
    }

    void RunLine(const std::string& line) {
        const auto arrow = line.find("=>");
        // Without an arrow, find gives npos and substr takes the whole line.
        const std::vector<std::string> words = Words(line.substr(0, arrow));
        if (words.empty()) return;
        // A leading digit marks a frame line and anything else a directive. The cast matters
        // because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(words[0][0]))) {
            Directive(words);
            return;
        }
        int32_t first = 0;
        int32_t last = 0;
        const auto dash = words[0].find('-');
        // "5-8" gives first 5 and last 8; a plain "5" has no dash, so last becomes 5 as well.
        first = std::atoi(words[0].substr(0, dash).c_str());
        last = dash == std::string::npos ? first : std::atoi(words[0].substr(dash + 1).c_str());
        // frame_ is the last frame fed, so a line may neither repeat nor go back before it. A
        // rejected line changes no facts and feeds nothing.
        if (first <= frame_ || last < first) {
            Fail("frames must rise");
            return;
        }
        uint32_t word = 0;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto equals = words[i].find('=');
            if (equals != std::string::npos) {
                // Facts take hold here, before the skipped frames below are fed, so those frames
                // already see the new values.
                Fact(words[i].substr(0, equals), words[i].substr(equals + 1));
                continue;
            }
            const uint32_t bit = WordBit(words[i]);
            // The bad name is reported, and the line still runs with its remaining inputs.
            if (bit == 0) Fail("unknown input " + words[i]);
            word |= bit;
        }
        // If frame 3 was the last one fed and the line starts at 6, this feeds frames 4 and 5 with
        // no input.
        while (frame_ + 1 < first) {
            rig_.Frame(0);
            ++frame_;
        }
        // The offset of 2 steps over the arrow itself.
        const std::vector<std::string> expectations = arrow == std::string::npos
                                                          ? std::vector<std::string>{}
                                                          : Split(line.substr(arrow + 2), ',');
        // Expectations are checked in each frame of the range, so "5-7 => none" asks for a match
        // three times.
        for (int32_t f = first; f <= last; ++f) {
            rig_.Frame(word);
            frame_ = f;
            for (const std::string& expectation : expectations) Expect(Words(expectation), f);
        }
    }

    void Fact(const std::string& key, const std::string& value) {
        PuppetFighter& p = rig_.fighter;
        // The integer reading serves most keys. Flags are read again with base 0, so 0x10 means
        // 16, and distance and height are read as floats, so 1.5 is not cut to 1. Gauges are given
        // in whole units: super=3 is stored as 3 * 65536 = 196608.
        const int32_t n = std::atoi(value.c_str());
        if (key == "facing")
            p.facing = n;
        else if (key == "air")
            p.airborne = n != 0;
        else if (key == "down")
            p.knockedDown = n != 0;
        else if (key == "damage")
            p.beingHit = n != 0;
        else if (key == "crouching")
            p.crouching = n != 0;
        else if (key == "super")
            p.superGauge = IntToFixed(n);
        else if (key == "level")
            p.levelGauge = IntToFixed(n);
        else if (key == "level-max")
            p.levelGaugeMax = IntToFixed(n);
        else if (key == "wall")
            p.wall = n;
        else if (key == "weapon0")
            p.weapon[0] = n;
        else if (key == "weapon1")
            p.weapon[1] = n;
        else if (key == "near0")
            p.itemNear[0] = n != 0;
        else if (key == "near1")
            p.itemNear[1] = n != 0;
        else if (key == "style")
            p.style = n;
        else if (key == "flags")
            p.commandBits = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
        else if (key == "distance")
            p.distance = std::strtof(value.c_str(), nullptr);
        else if (key == "height")
            p.height = std::strtof(value.c_str(), nullptr);
        else if (key == "effects")
            rig_.host.effects = n;
        else if (key == "active")
            p.activeEntry = n != 0;
        else if (key == "in-command")
            p.inCommandAction = n != 0;
        else if (key == "posture")
            p.guardPosture = n;
        else if (key == "wants-guard")
            p.wantsGuard = n != 0;
        else
            Fail("unknown fact " + key);
    }

    void Directive(const std::vector<std::string>& words) {
        const std::string& d = words[0];
        // A missing argument becomes an empty string, which atoi reads as 0; "add" without a
        // parameter therefore passes 0.
        const auto arg = [&](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
        const int32_t a1 = std::atoi(arg(1).c_str());
        const int32_t a2 = std::atoi(arg(2).c_str());
        CommandImpl& c = rig_.command;
        if (d == "list")
            c.SetBaseList(ListId(arg(1)));
        else if (d == "add")
            c.AddList(ListId(arg(1)), a2);
        else if (d == "remove")
            c.RemoveList(a1);
        else if (d == "clear-lists")
            c.ClearExtraLists();
        else if (d == "clear") {
            // The pending match is looked up in the recogniser's state because a directive has no
            // MatchResult at hand. With nothing pending the index is negative, and GetEntry must
            // not be called with it.
            const int32_t entry = c.GetState().matchedEntry;
            c.ClearMatch(entry >= 0 ? &rig_.data.GetEntry(entry) : nullptr);
        } else if (d == "reset")
            c.Reset();
        else if (d == "setting")
            rig_.host.settings[0][a1] = a2;
        else if (d == "training")
            rig_.host.modeSettings[a1] = a2;
        else if (d == "control")
            rig_.host.setups[0].ControlKind = a1;
        else if (d == "fighting")
            rig_.host.fighting = a1 != 0;
        else if (d == "scale")
            rig_.host.flowTimeScale = a1;
        else if (d == "allow") {
            // Emptied first, so the directive replaces the earlier choice instead of adding to it.
            // "allow 0 3" gives 1 | 8 = 9, which stays in force until the next allow.
            allowed_ = 0;
            for (std::size_t i = 1; i < words.size(); ++i)
                allowed_ |= words[i] == "all" ? kAllMoveKinds : 1u << std::atoi(words[i].c_str());
        } else if (d == "com-charge")
            rig_.com.chargeHeld = a1 != 0;
        else if (d == "com-pick")
            rig_.com.pickEntry = EntryIndex(arg(1));
        else if (d == "com-move")
            rig_.com.moveAnswer = a1;
        else
            Fail("unknown directive " + d);
    }

    uint16_t HistoryWord(const std::string& which) const {
        const InputHistory& h = rig_.command.GetHistory();
        const int32_t head = h.GetHead();
        // The last branch serves "long"; Expect passes no other word than the four it has already
        // recognised.
        const uint16_t word = which == "held"       ? h.GetHeld(head)
                              : which == "pressed"  ? h.GetPressed(head)
                              : which == "released" ? h.GetReleased(head)
                                                    : h.GetLongReleased(head);
        // Neutral bits are removed here so that scripts need not name them and "-" can stand for
        // an empty word.
        return word & static_cast<uint16_t>(~(kBitNeutral | kBitNoButton));
    }

    void Expect(const std::vector<std::string>& words, int32_t frame) {
        if (words.empty()) return;
        const std::string at = "frame " + std::to_string(frame) + ": ";
        const std::string& kind = words[0];
        CommandImpl& c = rig_.command;
        if (kind == "match" || kind == "none") {
            MatchResult result;
            // Each match or none expectation calls Match again, so two on one line are two
            // separate queries, the second made after the first match was handled.
            const int32_t matched = c.Match(&result, kAllSlots);
            if (kind == "none") {
                if (matched != 0)
                    Fail(at + "expected no match, got entry " + std::to_string(result.entryIndex));
            } else if (matched == 0 || result.entryIndex != EntryIndex(words.at(1))) {
                Fail(at + "expected entry " + words.at(1) + " (" +
                     std::to_string(EntryIndex(words.at(1))) + "), got " +
                     (matched != 0 ? std::to_string(result.entryIndex) : "none"));
            }
            // Runs after a failed check and for "none" as well, so an unexpected match is dropped
            // instead of staying pending for later frames.
            const std::string after = words.size() > 2 ? words[2] : "";
            if (matched != 0 && after == "consume")
                c.ClearMatch(result.entry);
            else if (matched != 0 && after != "keep")
                c.ClearMatch(nullptr);
        } else if (kind == "move") {
            // Runs the full choice anew, so for a training dummy that decides by chance each move
            // expectation may draw a random number.
            const int32_t move = c.GetMoveCommand(allowed_);
            if (move != std::atoi(words.at(1).c_str()))
                Fail(at + "expected move " + words.at(1) + ", got " + std::to_string(move));
        } else if (kind == "held" || kind == "pressed" || kind == "released" || kind == "long") {
            // Stays 0 when only "-" is given, which expects no input bits at all.
            uint16_t expected = 0;
            for (std::size_t i = 1; i < words.size(); ++i)
                if (words[i] != "-") expected |= HistoryBit(words[i]);
            const uint16_t actual = HistoryWord(kind);
            if (actual != expected)
                Fail(at + kind + " is 0x" + ToHex(actual) + ", expected 0x" + ToHex(expected));
        } else {
            Fail("unknown expectation " + kind);
        }
    }

    // Gives bare digits; the messages add the 0x themselves.
    static std::string ToHex(uint16_t value) {
        std::ostringstream out;
        out << std::hex << value;
        return out.str();
    }

    // Held by reference, so the rig must outlive the driver and keeps whatever state the script
    // left in it.
    Rig& rig_;
    std::string name_;
    int32_t lineNumber_ = 0;
    // The last frame fed; 0 before the first, which is why scripts count from 1.
    int32_t frame_ = 0;
    uint32_t allowed_ = kAllMoveKinds;
    std::vector<std::string> failures_;
};

// Runs a script file of testdata/ on a rig bound to a command source of testdata/.
inline std::vector<std::string> RunScriptFile(Rig& rig, const std::string& script) {
    const std::filesystem::path path = TestDataPath(script);
    // A missing script comes back as a failure message, so the calling test fails instead of
    // passing with nothing checked.
    if (path.empty()) return {"cannot find testdata/" + script + " (set PRELK_SOURCE_DIR)"};
    // A new driver starts at frame 0 with all kinds allowed, while the rig keeps its history and
    // settings. The caller must have bound the rig already.
    ScriptDriver driver(rig);
    return driver.Run(ReadFile(path), script);
}

}  // namespace Prelk::Game::Battle::Command::Testing

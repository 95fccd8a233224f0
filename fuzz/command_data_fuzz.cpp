// Fuzzes the command file check and the recogniser over an accepted file. The input is
// [u16 file size][file bytes][input words...]; with bit 15 of the size set, the file part is
// command source text, compiled first. An accepted file is bound to a recogniser that every
// following 32-bit word drives: the word is fed as one frame of input (with the charges), and
// its upper bits pick a query or a change of lists, fighter facts, settings or snapshots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "battle/base/battle_setup.h"
#include "battle/com/com_unit.h"
#include "battle/command/command_data.h"
#include "battle/command/command_data_compiler.h"
#include "battle/command/command_host.h"
#include "battle/command/command_impl.h"
#include "engine/em_random.h"

namespace {

using namespace Prelk::Game;
using namespace Prelk::Game::Battle::Command;

// One object per side stands behind the host. Drive rewrites its plain fields between frames, so
// an answer holds until a later word changes it. Only the side 0 fighter is given a command; the
// other keeps a null one.
class FuzzFighter final : public IFighterView {
public:
    int32_t facing = 0;
    float distance = 1.0f;
    float height = 1.0f;
    // The weapons take two bits, 5 and 6, so active is 0x80 and command 0x100; bit 9 (0x200)
    // answers WantsGuard.
    uint32_t facts = 0;  // bits: airborne, down, hit, crouching, wall, weapons, active, command
    int32_t style = 0;
    uint32_t commandBits = 0;
    int32_t superGauge = 0;
    int32_t levelGauge = 0;
    int32_t posture = -1;
    const ICommand* command = nullptr;

    int32_t GetDisplayFacing() const override { return facing; }
    float GetDistanceToOpponent() const override { return distance; }
    float GetCentreHeight() const override { return height; }
    bool IsAirborne() const override { return facts & 1; }
    bool IsKnockedDown() const override { return facts & 2; }
    bool IsBeingHit() const override { return facts & 4; }
    bool IsCrouching() const override { return facts & 8; }
    int32_t GetWallContact() const override { return (facts >> 4) & 1; }
    // Any weapon index is folded to its lowest bit, so an odd one reads bit 6 and an even one bit
    // 5, and no index can shift out of range.
    int32_t GetWeaponState(int32_t w) const override { return (facts >> (5 + (w & 1))) & 1; }
    int32_t GetFightingStyle() const override { return style; }
    uint32_t GetCommandStateBits() const override { return commandBits; }
    void ClearCommandStateBits(uint32_t mask) override { commandBits &= ~mask; }
    int32_t GetSuperGauge() const override { return superGauge; }
    int32_t GetLevelGauge() const override { return levelGauge; }
    // Same scale as levelGauge, which Drive sets to at most 127 << 16, so the gauge can also stand
    // above its maximum.
    int32_t GetLevelGaugeMax() const override { return 100 << 16; }
    bool HasActiveCommandEntry() const override { return facts & 0x80; }
    bool IsInCommandAction() const override { return facts & 0x100; }
    int32_t GetGuardPosture() const override { return posture; }
    bool WantsGuard() const override { return facts & 0x200; }
    const ICommand* GetCommand() const override { return command; }
};

// The computer opponent's answers come from the input too.
class FuzzSequence final : public Prelk::Game::Battle::Com::ISequence {
public:
    uint32_t answers = 0;
    // The range is -1 to 15: answers of 17 gives -1 and 16 gives 15.
    int32_t ChooseMoveCommand(uint32_t) override { return static_cast<int32_t>(answers % 17) - 1; }
    // Picks from the first list that has candidates, and returns 0 with the result untouched when
    // all are empty. Bit 8 moves the index by 1000 and bit 9 replaces the slot with 99, so the
    // caller also meets answers it did not offer. With answers 0x105 and four candidates, 261 % 4
    // is 1, so entries[1] + 1000 is reported. The entry pointer is not written here; Drive checks
    // it against the index after a successful Match.
    int32_t ChooseCommand(MatchResult* result, const CandidateList* lists, int32_t count) override {
        for (int32_t l = 0; l < count; ++l) {
            if (lists[l].count == 0) continue;
            const int32_t pick = lists[l].entries[answers % static_cast<uint32_t>(lists[l].count)];
            result->entryIndex = (answers & 0x100) != 0 ? pick + 1000 : pick;
            result->listId = lists[l].listId;
            result->slot = (answers & 0x200) != 0 ? 99 : lists[l].slot;
            return 1;
        }
        return 0;
    }
    bool IsChargeHeld(const ChargeRecord&) override { return answers & 1; }
    int32_t IsNotHeld() override { return answers & 1; }
    int32_t HasRecentButtonInput() override { return (answers >> 1) & 1; }
    int32_t IsSideHeld() override { return (answers >> 2) & 1; }
    int32_t CountNewInputs() override { return (answers >> 3) & 3; }
    int32_t SelectByTripleButton(int32_t current) override { return current ^ (answers & 1); }
};

// The host state is public so that Drive can change it between frames, and the getters read it at
// the time of the call. A side or index out of range gets null or -1 rather than an out-of-bounds
// read.
class FuzzHost final : public IHost {
public:
    const CommandData* data = nullptr;
    BattlePlayerSetup setups[2];
    int32_t settings[kBehaviourSettingCount] = {};
    int32_t modeSettings[3] = {-1, 0, 0};
    int32_t flowTimeScale = 1 << 16;
    bool fighting = true;
    // The fixed seed, in a host built anew for each input, makes a saved input replay with the
    // same random sequence.
    Prelk::Eva::EmRandom random{7};
    int32_t effects = 0;
    FuzzFighter fighters[2];
    bool hasFighter = true;
    FuzzSequence sequence;

    const CommandData* FindCommandData(const BattleSetup&, int32_t) override { return data; }
    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return side == 0 || side == 1 ? &setups[side] : nullptr;
    }
    int32_t GetPlayerSetting(int32_t side, int32_t index) const override {
        if (side != 0 || index < 0 || index >= kBehaviourSettingCount) return -1;
        return settings[index];
    }
    int32_t GetModeSetting(int32_t kind) const override {
        return kind >= 0 && kind < 3 ? modeSettings[kind] : -1;
    }
    int32_t GetFlowTimeScale() const override { return flowTimeScale; }
    bool IsFighting() const override { return fighting; }
    Prelk::Eva::EmRandom* GetRandom() override { return &random; }
    int32_t GetEffectCount(int32_t) const override { return effects; }
    IFighterView* GetFighter(int32_t side) const override {
        if (!hasFighter || (side != 0 && side != 1)) return nullptr;
        // Casting const away is legal because Drive's host is not a const object; callers need a
        // mutable view to clear command bits.
        return const_cast<FuzzFighter*>(&fighters[side]);
    }
    // Only side 0 has a sequence, the side whose command is driven.
    Prelk::Game::Battle::Com::ISequence* GetComSequence(int32_t side) const override {
        return side == 0 ? const_cast<FuzzSequence*>(&sequence) : nullptr;
    }
};

// Expects count * 4 readable bytes at words. In each word, bits 0-13 are the frame's input, bits
// 16-19 the operation and bits 20-31 its argument; bit 14 narrows the slots for Match. For
// example, 0x00350008 feeds 8, then runs operation 5 with argument 3, which removes list 2.
void Drive(const CommandData& data, const uint8_t* words, size_t count) {
    FuzzHost host;
    host.data = &data;
    for (int32_t& s : host.settings) s = 1;
    for (auto& setup : host.setups) setup.ControlKind = kControlLocal;
    // Declared after the host, so it is destroyed first and its host pointer stays valid
    // throughout.
    CommandImpl command(0, &host);
    host.fighters[0].command = &command;
    BattleSetup setup;
    setup.Players[0].Fighter = 34;  // the fighter with a charge-lost rule
    command.Bind(setup);
    command.Reset();
    // Shared by all frames, so a match starts from whatever the previous one left in it.
    MatchResult result;
    for (size_t i = 0; i < count; ++i) {
        uint32_t word;
        // Copied rather than cast, since the words follow a file part of any length and may be
        // unaligned.
        std::memcpy(&word, words + i * 4, 4);
        command.Feed(word & 0x3FFF);
        command.UpdateCharges();
        const uint32_t arg = word >> 20;
        switch ((word >> 16) & 0xF) {
            case 0:
            case 1:
                // A reported match must name an entry of this file, with pointer and index
                // agreeing. The index range is tested before GetEntry, so a bad index aborts here
                // instead of reading outside the table.
                if (command.Match(&result, (word & 0x4000) != 0 ? 1u : kAllSlots) != 0 &&
                    (result.entry == nullptr || result.entryIndex < 0 ||
                     result.entryIndex >= data.GetEntryCount() ||
                     result.entry != &data.GetEntry(result.entryIndex)))
                    std::abort();
                break;
            case 2: {
                const int32_t move = command.GetMoveCommand(arg << 3);
                if (move < -1 || move >= kMoveKindCount) std::abort();
                break;
            }
            case 3:
                // List ids run from -2 to 61, so negative ids are tried as well.
                command.SetBaseList(static_cast<int32_t>(arg % 64) - 2);
                break;
            case 4: {
                const int32_t slot = command.AddList(static_cast<int32_t>(arg % 64) - 2, 0);
                // -1 is an accepted answer; any other slot must be one of the extra ones.
                if (slot != -1 && (slot < kFirstExtraSlot || slot > kLastExtraSlot)) std::abort();
                break;
            }
            case 5:
                command.RemoveList(static_cast<int32_t>(arg % 20) - 1);
                break;
            case 6:
                // The entry count is tested first, which keeps the modulo from dividing by zero in
                // a file without entries. Argument 7 with five entries picks entry 3; an even
                // argument passes null.
                command.ClearMatch(
                    data.GetEntryCount() > 0 && (arg & 1) != 0
                        ? &data.GetEntry(static_cast<int32_t>(arg >> 1) % data.GetEntryCount())
                        : nullptr);
                break;
            case 7:
                command.RematchBaseList(&result, static_cast<int32_t>(arg % 64) - 2);
                break;
            case 8:
                // Saves use the key {1, 1} alone, while a restore picks {1, 0} or {1, 1} by bit 1.
                // A restore can therefore ask for a key never saved, or come before any save.
                if ((arg & 1) != 0)
                    command.SaveMemento(GameMementoKey{1, 1});
                else
                    command.RestoreMemento(GameMementoKey{1, static_cast<int32_t>(arg >> 1) & 1});
                break;
            case 9: {
                FuzzFighter& f = host.fighters[arg & 1];
                // The fields overlap: facing repeats the bit IsInCommandAction reads, and the
                // posture's low bit is the one WantsGuard reads.
                f.facts = arg >> 1;
                f.facing = static_cast<int32_t>(arg >> 9) & 1;
                f.posture = static_cast<int32_t>((arg >> 10) & 3) - 1;
                break;
            }
            case 10: {
                FuzzFighter& f = host.fighters[0];
                // Negative, infinite and NaN values are included so that distance and height
                // comparisons meet them too.
                const float values[] = {0.0f, 0.5f, 1.0f, 2.0f, -3.0f, NAN, INFINITY, 1000.0f};
                f.distance = values[arg & 7];
                f.height = values[(arg >> 3) & 7];
                f.superGauge = static_cast<int32_t>((arg >> 6) & 0x3F) << 20;
                f.levelGauge = static_cast<int32_t>(arg & 0x7F) << 16;
                break;
            }
            case 11:
                host.fighters[0].style = static_cast<int32_t>(arg & 3);
                host.fighters[0].commandBits = arg;
                host.effects = static_cast<int32_t>(arg >> 8);
                host.setups[0].FinishSelect = static_cast<int32_t>(arg & 3);
                host.setups[0].ControlFlags = static_cast<int32_t>(arg >> 2);
                // Gives -2 or 2, depending on bit 2.
                host.setups[0].Selection3 = static_cast<int32_t>(arg & 4) - 2;
                break;
            case 12:
                host.settings[arg % kBehaviourSettingCount] = static_cast<int32_t>(arg >> 6) % 4;
                break;
            case 13:
                host.setups[0].ControlKind = static_cast<int32_t>(arg & 3);
                // Bit 2 picks setting 0, otherwise bit 3 picks 1 or 2; the value runs from -1 to
                // 6. Argument 0x38 sets setting 2 to 2.
                host.modeSettings[((arg >> 2) & 1) != 0 ? 0 : 1 + ((arg >> 3) & 1)] =
                    static_cast<int32_t>((arg >> 4) % 8) - 1;
                host.sequence.answers = word;
                break;
            case 14:
                host.flowTimeScale = static_cast<int32_t>(word & 0xFFFFF) - 0x1000;
                host.fighting = (arg & 1) != 0;
                // With bit 1 set, both fighters are absent until a later word of this kind brings
                // them back.
                host.hasFighter = (arg & 2) == 0;
                break;
            // Reached by operation 15 alone. The queries run for their memory accesses and side
            // effects; only the count of new inputs has a range to check.
            default: {
                command.IsNotHeld(0, static_cast<uint16_t>(arg));
                command.IsHeld(static_cast<uint16_t>(arg));
                command.HasRecentButtonInput(
                    ButtonSpec{static_cast<uint16_t>(word), static_cast<uint16_t>(arg << 4)});
                command.IsSideHeld(static_cast<int32_t>(arg & 3));
                const int32_t n = command.CountNewInputs();
                if (n < 0 || n > 3) std::abort();
                command.SelectByTripleButton(static_cast<int32_t>(arg & 3));
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint16_t head;
    std::memcpy(&head, data, 2);
    const bool text = (head & 0x8000) != 0;
    // The declared size is cut to the bytes present. A 20-byte input with head 0x8005 is five
    // bytes of source, then three words; the last byte is dropped.
    const size_t fileSize = std::min<size_t>(head & 0x7FFF, size - 2);
    const uint8_t* file = data + 2;
    const uint8_t* words = file + fileSize;
    // A few hundred frames go round the 256-frame history; more only slow the search down.
    const size_t wordCount = std::min<size_t>((size - 2 - fileSize) / 4, 320);

    std::string error;
    CommandData commandData;
    if (text) {
        CompiledCommandData compiled;
        const std::string source(reinterpret_cast<const char*>(file), fileSize);
        // Source the compiler refuses is an ordinary outcome, so the input just ends.
        if (!CompileCommandData(source, &compiled, &error)) return 0;
        // What the compiler writes the game must accept.
        if (!CommandData::Load(compiled.bytes.data(), compiled.bytes.size(), &commandData, &error))
            std::abort();
    } else if (!CommandData::Load(file, fileSize, &commandData, &error)) {
        // A refused file must come with a reason.
        if (error.empty()) std::abort();
        return 0;
    }
    Drive(commandData, words, wordCount);
    return 0;
}

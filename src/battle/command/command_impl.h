// One side's command recogniser: its command file, the input history fed once per frame, the
// charge records, the 17 list slots the fighter fills, command matching, movement input and the
// small input queries, and its training snapshot.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/base/memento.h"
#include "battle/command/command.h"
#include "battle/command/command_data.h"
#include "battle/command/command_host.h"
#include "battle/command/input_history.h"
#include "battle/command/input_sequence.h"

namespace Prelk::Game::Battle::Command {

struct ListSlot {
    int32_t listId = -1;  // -1 empty
    int32_t parameter = 0;

    friend bool operator==(const ListSlot&, const ListSlot&) = default;
};

// Everything of the recogniser that a snapshot keeps besides the charge states.
struct RecogniserState {
    int32_t side = 0;
    InputHistory history;
    ListSlot slots[kListSlotCount];
    int32_t matchedEntry = -1;
    int32_t matchIndex = -1;  // history index of the frame of the match
    int32_t matchedSlot = -1;

    friend bool operator==(const RecogniserState&, const RecogniserState&) = default;
};

class CommandImpl final : public ICommand, public IMementoable {
public:
    // `host` answers for the fighter and the battle; null means the running battle.
    explicit CommandImpl(int32_t side, IHost* host = nullptr);
    ~CommandImpl() override;
    CommandImpl(const CommandImpl&) = delete;
    CommandImpl& operator=(const CommandImpl&) = delete;

    // Takes the side's command file of this set-up (the recogniser stays unbound without one),
    // sizes the candidate lists and the charge states, and picks the charge-lost rule of the
    // side's fighter.
    void Bind(const BattleSetup& setup);
    bool IsBound() const { return data_ != nullptr; }
    const CommandData* GetCommandData() const { return data_; }

    // One frame of input, then the charges; the command unit calls both once per frame.
    void Feed(uint32_t battleWord);
    void UpdateCharges();
    FrameTestResult FrameTest(uint16_t mask, uint16_t exclude, uint16_t condition, int32_t index,
                              bool useLongRelease, bool subset) const;
    bool MatchSequence(const InputSequence& sequence, int32_t start) const;
    int32_t RequiredChargeFrames(const ChargeRecord& record) const;
    void CloseChargeGroup(int32_t group);

    // ICommand
    uint16_t GetHeld() const override;
    uint16_t GetPressed() const override;
    uint16_t GetReleased() const override;
    int32_t GetMoveCommand(uint32_t allowed) override;
    int32_t Match(MatchResult* result, uint32_t slotMask) override;
    void ClearMatch(const CommandEntry* entry) override;
    void SetBaseList(int32_t listId) override;
    int32_t RematchBaseList(MatchResult* result, int32_t listId) override;
    void ClearExtraLists() override;
    int32_t AddList(int32_t listId, int32_t parameter) override;
    int32_t RemoveList(int32_t slot) override;
    int32_t IsNotHeld(int32_t argument, uint16_t mask) override;
    int32_t IsHeld(uint16_t mask) override;
    int32_t HasRecentButtonInput(const ButtonSpec& button) override;
    int32_t IsSideHeld(int32_t side) override;
    int32_t CountNewInputs() override;
    int32_t SelectByTripleButton(int32_t current) override;
    void Reset() override;
    int32_t SaveMemento(const GameMementoKey& key) override;
    int32_t RestoreMemento(const GameMementoKey& key) override;

    // IMementoable
    uint32_t GetMementoSize() override;
    void ConstructMemento(void* memory) override;
    void DestroyMemento(void* memory) override;
    int32_t SaveMemento(Game::Memento* memento, const GameMementoKey& key) override;
    int32_t RestoreMemento(Game::Memento* memento, const GameMementoKey& key) override;

    // Inspection (the training display, tools).
    int32_t GetSide() const { return state_.side; }
    const RecogniserState& GetState() const { return state_; }
    const InputHistory& GetHistory() const { return state_.history; }
    const std::vector<ChargeState>& GetCharges() const { return charges_; }

private:
    class Memento;

    bool IsComputer() const;
    // True while the computer opponent answers for a computer-steered side.
    bool ComputerAnswers() const;
    Com::ISequence* GetComSequence() const;
    int32_t Setting(int32_t index) const;
    int32_t FighterFacing() const;
    // The list of an id, null for -1, an id the file lacks or an unbound recogniser.
    const std::vector<int16_t>* FindList(int32_t listId) const;
    int32_t EffectiveListId(int32_t listId) const;
    void EmptySlot(int32_t slot);
    bool IsChargeHeld(const ChargeRecord& record, bool computer);
    void OnChargeLost(const ChargeRecord& record);
    int32_t ForcedGuard(uint32_t allowed, const IFighterView* fighter) const;
    int32_t GuardByPosture(uint32_t allowed, bool crouching) const;
    bool TestMoveKind(int32_t kind, const IFighterView* fighter) const;
    int32_t GetComputerMove(uint32_t allowed, IFighterView* fighter);

    IHost* host_;
    const CommandData* data_ = nullptr;
    int32_t fighterNumber_ = -1;
    RecogniserState state_;
    std::vector<ChargeState> charges_;
    // Candidate lists of one Match: 17 lists of up to the longest list's entries.
    std::vector<int32_t> scratch_;
    int32_t scratchStride_ = 0;
    MementoStore mementos_;
};

}  // namespace Prelk::Game::Battle::Command

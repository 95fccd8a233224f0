// The computer opponent unit (battle unit 10). Least form: it keeps its random seed and one
// sequence per side that answers the command recogniser's questions for a computer-steered
// side; until the opponent's decisions exist, every answer is the neutral one (no movement, no
// command, nothing held, the current value kept).
#pragma once

#include <cstdint>

#include "battle/command/command.h"
#include "battle/unit.h"

namespace Prelk::Game::Battle::Com {

// One side's decisions, asked by that side's recogniser only while training setting 0 is -1
// (no training) or 3 (the dummy is computer-steered).
class ISequence {
public:
    virtual ~ISequence() = default;
    // A movement kind out of the allowed set (never 14), or -1.
    virtual int32_t ChooseMoveCommand(uint32_t allowed) = 0;
    // 1 with the chosen entry, its list id, index, slot and parameter in the result, else 0.
    virtual int32_t ChooseCommand(Command::MatchResult* result, const Command::CandidateList* lists,
                                  int32_t count) = 0;
    virtual bool IsChargeHeld(const Command::ChargeRecord& charge) = 0;
    virtual int32_t IsNotHeld() = 0;
    virtual int32_t HasRecentButtonInput() = 0;
    virtual int32_t IsSideHeld() = 0;
    virtual int32_t CountNewInputs() = 0;
    virtual int32_t SelectByTripleButton(int32_t current) = 0;
};

// A sequence without decisions.
class Sequence final : public ISequence {
public:
    int32_t ChooseMoveCommand(uint32_t) override { return -1; }
    int32_t ChooseCommand(Command::MatchResult*, const Command::CandidateList*, int32_t) override {
        return 0;
    }
    bool IsChargeHeld(const Command::ChargeRecord&) override { return false; }
    int32_t IsNotHeld() override { return 1; }
    int32_t HasRecentButtonInput() override { return 0; }
    int32_t IsSideHeld() override { return 0; }
    int32_t CountNewInputs() override { return 0; }
    int32_t SelectByTripleButton(int32_t current) override { return current; }
};

class Unit : public Battle::IUnit {
public:
    static Battle::IUnit* Create() { return new Unit(); }
    virtual int32_t GetRandomSeed() const { return seed_; }
    virtual void SetRandomSeed(int32_t seed) { seed_ = seed; }
    // Side 0 or 1; null otherwise.
    virtual ISequence* GetSequence(int32_t side) {
        return side == 0 || side == 1 ? &sequences_[side] : nullptr;
    }

private:
    int32_t seed_ = 0;
    Sequence sequences_[2];
};

}  // namespace Prelk::Game::Battle::Com

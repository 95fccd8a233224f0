// One side's computer opponent: it answers that side's command recogniser (which movement,
// which command, how the input tests come out) from the fighters' positions and states, the
// fighter's own action and command data, a difficulty level 0..8 and the per-level tables. All
// of its randomness comes from the unit's generator, drawn in a fixed order, so the same seed
// gives the same decisions.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/com/com_unit.h"

namespace Prelk::Eva {
class EmRandom;
}

namespace Prelk::Game::Battle::Action {
class ActionFile;
}

namespace Prelk::Game::Battle::Com {

class IFighterState;
class IHost;

// Everything a sequence decides with, apart from its bound data: what a snapshot keeps.
struct SequenceState {
    float frameStep = 1.0f;
    int32_t fighter = -1;
    int32_t level = -1;
    int32_t movement = -1;
    float movementTimer = 0.0f;
    int32_t lastCommand = -1;
    float attackCooldown = 0.0f;
    int32_t candidateCount = 0;
    int32_t strongCandidateCount = 0;
    float walkForwardSpeed = 0.0f;
    float walkBackSpeed = 0.0f;
    float distance = 0.0f;
    float height = 0.0f;
    int32_t band = 0;
    int32_t previousBand = 0;
    int32_t targetBand = -1;
    float bandTime = 0.0f;
    int32_t savingFactor = 256;
    int32_t superMoveFactor = 256;
    int32_t superComboFactor = 256;
    int32_t finalComboFactor = 256;
    int32_t airFactor = 256;
    int32_t cooldownHalved = 0;
    int32_t threat = 0;
    int32_t bossMode = 0;
    int32_t stanceMode = 0;
    int32_t stance = 0;
    float stanceTimer = 0.0f;
};

// A candidate of ChooseCommand.
struct Candidate {
    const Command::CandidateList* list = nullptr;
    const Command::CommandEntry* entry = nullptr;
    int32_t index = -1;
    int32_t listId = -1;
    int32_t parameter = 0;
    int64_t weight = 0;
    int64_t modifier = 256;
};

// Fighters with special handling.
inline constexpr int32_t kFighterBoss = 16;
inline constexpr int32_t kFighterStance = 25;
// Candidates per command entry the buffer holds (one per list slot).
inline constexpr int32_t kCandidatesPerEntry = 17;

class Sequence final : public ISequence {
public:
    // `random` is the unit's generator; both outlive the sequence.
    Sequence(int32_t side, Eva::EmRandom* random, IHost* host);

    // Resource binding: the side's fighter index (-1 none) and its files (either may be null).
    void Bind(int32_t fighter, const Action::ActionFile* actions,
              const Command::CommandData* commands);
    // Drops the candidate buffer and the files.
    void Unbind();
    void SetFrameStep(float step) { state_.frameStep = step; }
    // Back to the start of a round; the level is computed anew and the stance set up.
    void Reset();
    // The per-frame update, while the side fights under computer control.
    void Update();
    // The level 0..8 for the current set-up; a change applies the level's factors.
    int32_t ComputeLevel();

    // The recogniser's questions.
    int32_t ChooseMoveCommand(uint32_t allowed) override;
    int32_t ChooseCommand(Command::MatchResult* result, const Command::CandidateList* lists,
                          int32_t count) override;
    bool IsChargeHeld(const Command::ChargeRecord& charge) override;
    int32_t IsNotHeld() override;
    int32_t HasRecentButtonInput() override;
    int32_t IsSideHeld() override;
    int32_t CountNewInputs() override;
    int32_t SelectByTripleButton(int32_t current) override;

    // The steps of ChooseMoveCommand and ChooseCommand.
    int32_t ChooseGuard();
    int32_t ChooseAutoGuard();
    // Fills the candidate buffer from the recogniser's lists; the count.
    int32_t BuildCandidates(const Command::CandidateList* lists, int32_t count);

    // Randomness on the unit's generator. RandomInt: low + (next / 10) mod (high - low + 1),
    // `low` without a generator or for an empty range; RandomFloat: low + next float x
    // (high - low); Probability: p >= (next / 10) mod 257, always without a generator.
    int32_t RandomInt(int64_t high, int64_t low);
    float RandomFloat(float high, float low);
    bool Probability(int32_t p);

    int32_t GetSide() const { return side_; }
    const SequenceState& GetState() const { return state_; }
    void SetState(const SequenceState& state) { state_ = state; }
    const Candidate* GetCandidates() const { return candidates_.data(); }
    int32_t GetCandidateCapacity() const { return static_cast<int32_t>(candidates_.size()); }
    // Distance-keeping fighters walk back and crouch rather than close in.
    bool IsDistanceKeeping() const;
    // The band 0..4 of a distance for this fighter.
    int32_t BandOf(float distance) const;
    float BandDistance(int32_t band) const;

private:
    const IFighterState* Fighter() const;
    const IFighterState* Opponent() const;
    int32_t Level() const;
    void ApplyLevel(int32_t level);
    void SetUpStance();
    void UpdateThreat(const IFighterState& fighter, const IFighterState* opponent);
    // Whether the first box of the action that can hit has a juggle limit below `count`.
    bool IsJuggleLimitBelow(int32_t action, int32_t count) const;
    float WalkSpeed(int32_t action) const;

    int32_t side_;
    Eva::EmRandom* random_;
    IHost* host_;
    const Action::ActionFile* actions_ = nullptr;
    const Command::CommandData* commands_ = nullptr;
    std::vector<Candidate> candidates_;
    SequenceState state_;
};

}  // namespace Prelk::Game::Battle::Com

// One side's computer opponent: level, per-frame picture, movement, guard and command choices.
#include "battle/com/com_sequence.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "battle/action/action_file.h"
#include "battle/base/battle_setup.h"
#include "battle/base/flow_state.h"
#include "battle/com/com_host.h"
#include "battle/com/com_tables.h"
#include "battle/command/command_data.h"
#include "engine/em_random.h"

namespace Prelk::Game::Battle::Com {

namespace {

using Command::kMoveAutoGuardCrouch;
using Command::kMoveAutoGuardStand;
using Command::kMoveCrouch;
using Command::kMoveDashBack;
using Command::kMoveDashForward;
using Command::kMoveDownOrTwoButtons;
using Command::kMoveGuardCrouch;
using Command::kMoveGuardStand;
using Command::kMoveJumpBack;
using Command::kMoveJumpForward;
using Command::kMoveJumpUp;
using Command::kMoveNeutral;
using Command::kMoveWalkBack;
using Command::kMoveWalkForward;

// The shift is defined for kinds 0 to 31 only, so a movement of -1 has to be ruled out before it
// is turned into a bit.
constexpr uint32_t Bit(int32_t kind) {
    return 1u << kind;
}

// The walk's weight when the opponent is dizzy (every other weight is then 0).
constexpr int64_t kDizzyWalkWeight = 256;

// State kinds the opponent reads.
constexpr int32_t kStateJump = 2;
constexpr int32_t kStateLanding = 3;
constexpr int32_t kStateFall = 5;
constexpr int32_t kStateMove = 16;
constexpr int32_t kStateDizzy = 17;
constexpr int32_t kStateDown = 18;
constexpr int32_t kStateGetUp = 20;
constexpr int32_t kStateHitStun = 21;
constexpr int32_t kStateGuardStun = 22;
constexpr int32_t kStateAirHit = 23;

bool IsAnyOf(int32_t value, std::initializer_list<int32_t> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The opponent's attack has begun: both timers shrink by the level's reaction factor.
bool IsAttackStart(int32_t kind) {
    return kind == kStateJump || kind == kStateDizzy || kind == kStateGetUp;
}

// Guard stun and its relatives: the opponent is reeling from a guarded blow.
bool IsReelingKind(int32_t kind) {
    return IsAnyOf(kind, {11, 14, 15, kStateGuardStun});
}

// Tested only after the move flags are known to be 0 or more. A negative int such as -1 has bit
// 0x80 set too and would pass as a committed move.
constexpr uint32_t kMoveFlagCommitted = 0x80;
constexpr uint32_t kStateFlagReactA = 0x2;
constexpr uint32_t kStateFlagReactB = 0x4;
constexpr uint32_t kStateFlagsAny = kStateFlagReactA | kStateFlagReactB;
constexpr uint32_t kActionFlagsAttacking = 0x30;
// Lists whose parameter has these bits are offered only while the state flags allow them.
constexpr int32_t kListParameterGated = 0x6;
// Walk actions of table 0.
constexpr int32_t kWalkForwardAction = 16;
constexpr int32_t kWalkBackAction = 17;
// A modifier never grows past this, so chains of large factors stay far from overflow.
constexpr int64_t kMaxModifier = int64_t{1} << 24;

// A negative, zero or not-a-number length is 0.
float NonNegative(float value) {
    return value > 0.0f ? value : 0.0f;
}

// Frames to walk `length` at `speed`; 0 for a speed of 0 or less (or not a number).
float WalkFrames(float length, float speed) {
    if (!(speed > 0.0f)) return 0.0f;
    const float frames = NonNegative(length) / speed;
    // A tiny positive speed can still push the quotient to infinity. That becomes 0, so the
    // movement ends at once instead of holding a timer that never runs out.
    return std::isfinite(frames) ? frames : 0.0f;
}

// Fixed-point product in which 256 means 1.0: m = 256 with factor 128 gives 128, and factor 512
// gives 512. A factor of 0 removes the candidate, since the later factors cannot raise it again.
int64_t Apply(int64_t m, int64_t factor) {
    return std::min(m * factor / 256, kMaxModifier);
}

bool IsCrouchGuard(int32_t movement) {
    return movement == kMoveGuardCrouch || movement == kMoveAutoGuardCrouch;
}

}  // namespace

// Either pointer may be null. Without a generator RandomInt and RandomFloat return their low bound
// and Probability says yes; without a host there is no fighter, and the choices return early.
Sequence::Sequence(int32_t side, Eva::EmRandom* random, IHost* host)
    : side_(side), random_(random), host_(host) {}

// Everything is cleared first, so a negative fighter number leaves no data bound. The file and
// command pointers are kept, not copied, and must outlive the binding. The candidate buffer gets
// its full size here, which lets BuildCandidates fill it without reallocating.
void Sequence::Bind(int32_t fighter, const Action::ActionFile* actions,
                    const Command::CommandData* commands) {
    state_.fighter = fighter;
    actions_ = nullptr;
    commands_ = nullptr;
    candidates_.clear();
    state_.walkForwardSpeed = 0.0f;
    state_.walkBackSpeed = 0.0f;
    if (fighter < 0) return;
    actions_ = actions;
    commands_ = commands;
    if (commands_ != nullptr)
        candidates_.resize(static_cast<std::size_t>(commands_->GetEntryCount() + 1) *
                           kCandidatesPerEntry);
    // WalkSpeed reads actions_, so the speeds can be looked up only after that pointer is set.
    // They later turn walking distances into frame counts.
    state_.walkForwardSpeed = WalkSpeed(kWalkForwardAction);
    state_.walkBackSpeed = WalkSpeed(kWalkBackAction);
    state_.stanceMode = fighter == kFighterStance ? 1 : 0;
}

// Drops the buffer and the data pointers, after which ChooseCommand returns 0. The fighter number
// and walk speeds in the state are left as they are.
void Sequence::Unbind() {
    candidates_.clear();
    candidates_.shrink_to_fit();
    actions_ = nullptr;
    commands_ = nullptr;
}

// The speed is the first velocity component of the first record in the action's first physics list
// that has records. An action without such a list gives 0, which WalkFrames turns into a walk of 0
// frames.
float Sequence::WalkSpeed(int32_t action) const {
    if (actions_ == nullptr) return 0.0f;
    const uint8_t* script = actions_->GetActionScript(0, action);
    const Action::CommandTables tables = Action::GetCommandTables(script);
    for (uint32_t i = 0; i < tables.count; ++i) {
        const Action::CommandList list = Action::GetCommandList(tables.At(i));
        if (list.type != Action::kCommandPhysics || list.records == nullptr) continue;
        return Action::ReadRecord<Action::PhysicsRecord>(list.Record(0)).velocity[0];
    }
    return 0.0f;
}

// Only the first box list with records is looked at, and in it the first box with a non-zero pool
// decides. With a limit of 2, a count of 3 gives true and a count of 2 gives false. If no such box
// is found the answer is false, so the candidate stays in play.
bool Sequence::IsJuggleLimitBelow(int32_t action, int32_t count) const {
    if (actions_ == nullptr) return false;
    const uint8_t* script = actions_->GetActionScript(0, action);
    const Action::CommandTables tables = Action::GetCommandTables(script);
    for (uint32_t i = 0; i < tables.count; ++i) {
        const Action::CommandList list = Action::GetCommandList(tables.At(i));
        if (list.type != Action::kCommandBox || list.records == nullptr) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            const auto box = Action::ReadRecord<Action::BoxRecord>(list.Record(k));
            if (box.pool != 0) return box.juggleLimit < count;
        }
        return false;
    }
    return false;
}

// A null result also stands for "no fighter bound", because a negative fighter number is refused
// here. The decision methods test for it before they read anything else.
const IFighterState* Sequence::Fighter() const {
    return state_.fighter >= 0 && host_ != nullptr ? host_->GetFighter(side_) : nullptr;
}

// The other side is 1 - side_, so this relies on sides being numbered 0 and 1.
const IFighterState* Sequence::Opponent() const {
    return host_ != nullptr ? host_->GetFighter(1 - side_) : nullptr;
}

// The stored level is -1 between Reset and the next ApplyLevel. Clamping makes the result usable
// as a table index at any moment.
int32_t Sequence::Level() const {
    return std::clamp(state_.level, 0, kMaxLevel);
}

// The listed fighters have the trait permanently. The stance fighter has it only while its action
// variant set is 1, so the answer can change during a fight.
bool Sequence::IsDistanceKeeping() const {
    const int32_t fighter = state_.fighter;
    if (IsAnyOf(fighter, {2, 3, 4, 6, 8, 9, 11, 22, 43})) return true;
    if (fighter != kFighterStance) return false;
    const IFighterState* view = Fighter();
    return view != nullptr && view->GetActionVariantSet() == 1;
}

float Sequence::BandDistance(int32_t band) const {
    const int32_t fighter = std::clamp(state_.fighter, 0, kBandFighterCount - 1);
    return kDistanceBands[fighter][std::clamp(band, 0, kBandCount - 1)];
}

int32_t Sequence::BandOf(float distance) const {
    const float d = std::fabs(distance);
    for (int32_t i = 0; i < kBandCount - 1; ++i)
        if (d <= BandDistance(i)) return i;
    return kBandCount - 1;
}

// ---- Randomness ----

int32_t Sequence::RandomInt(int64_t high, int64_t low) {
    // The high bound comes first and both ends are included: RandomInt(3, 0) yields 0 to 3. An
    // inverted range returns low without a draw, so the generator does not advance.
    const int64_t span = high - low + 1;
    if (random_ == nullptr || span < 1) return static_cast<int32_t>(low);
    return static_cast<int32_t>(low + static_cast<int64_t>(random_->Next() / 10u) % span);
}

float Sequence::RandomFloat(float high, float low) {
    if (random_ == nullptr) return low;
    return low + random_->NextFloat() * (high - low);
}

// The draw runs from 0 to 256 and must not exceed p. So 256 is certain, 128 succeeds for 129 of
// 257 values, and 0 still succeeds for one of them; only a negative p never does.
bool Sequence::Probability(int32_t p) {
    if (random_ == nullptr) return true;
    return static_cast<int64_t>(p) >= static_cast<int64_t>((random_->Next() / 10u) % 257u);
}

// ---- Level, reset, per-frame picture ----

int32_t Sequence::ComputeLevel() {
    const BattleSetup* setup = host_ != nullptr ? host_->GetSetup() : nullptr;
    if (setup == nullptr || side_ < 0 || side_ >= kSideCount) {
        // Without a usable setup the present level is kept, clamped into range: after Reset the -1
        // becomes 0.
        ApplyLevel(Level());
        return state_.level;
    }
    const BattlePlayerSetup& player = setup->Players[side_];
    const BattleRule& rule = setup->Block.Rule;
    // A player level of 0 or more overrides difficulty, arcade stage and boss mode. A negative one
    // means that the level is worked out from the battle rules below.
    if (player.ComLevel >= 0) {
        // A replay image or a peer may carry any number; the tables stop at level 8.
        ApplyLevel(std::min(player.ComLevel, kMaxLevel));
        return state_.level;
    }
    const int32_t difficulty = std::clamp(rule.ComDifficulty, 0, kDifficultyCount - 1);
    int32_t d = difficulty;
    if (setup->Block.LimitComDifficulty != 0) d = std::min(d, 2);
    if (rule.BattleKind == kBattleKindArcade) {
        const int32_t stage = std::clamp(setup->Block.ArcadeStageNumber, 0, kArcadeStageCount - 1);
        // The difficulty, already capped if the limit is on, picks the table row, and the host's
        // word for the other side shifts the result. The sum can leave the range, hence the second
        // clamp. The host is known to exist because the setup came from it.
        d = kArcadeLevels[d][stage] + host_->GetGameManagerWord(1 - side_, 18);
        d = std::clamp(d, 0, kDifficultyCount - 1);
    } else if (rule.BattleKind == kBattleKindBenchmark) {
        d = 4;
    }
    // Boss mode 2 adds one level, or two when the difficulty is 4 or more. That test uses the
    // difficulty before the limit and the stage table: d = 3 at difficulty 4 becomes 5.
    if (state_.bossMode == 2) d = std::min(d + 1 + (difficulty >= 4 ? 1 : 0), kMaxLevel);
    ApplyLevel(d);
    return state_.level;
}

// Runs every frame through ComputeLevel, so an unchanged level returns at once. A changed boss
// mode alone would go unnoticed here, which is why Reset sets the level to -1 first.
void Sequence::ApplyLevel(int32_t level) {
    if (level == state_.level) return;
    state_.level = level;
    state_.savingFactor = kMoveFactorTable[level];
    state_.superMoveFactor = kMoveFactorTable[level];
    state_.superComboFactor = kComboFactorTable[level];
    state_.finalComboFactor = kComboFactorTable[level];
    state_.airFactor = kAirFactorTable[level];
    // Comes after the table values because it overwrites them. A factor of 0 makes the modifier of
    // the matching commands 0, so ChooseCommand cannot pick them; the saving and air factors stay.
    if (state_.bossMode == 1) {
        state_.superMoveFactor = 0;
        state_.superComboFactor = 0;
        state_.finalComboFactor = 0;
    }
}

void Sequence::Reset() {
    SequenceState& s = state_;
    s.movement = -1;
    s.movementTimer = 0.0f;
    s.attackCooldown = 0.0f;
    s.lastCommand = -1;
    s.candidateCount = 0;
    s.strongCandidateCount = 0;
    s.distance = 0.0f;
    s.height = 0.0f;
    s.band = 0;
    s.previousBand = 0;
    s.targetBand = -1;
    s.bandTime = 0.0f;
    s.savingFactor = s.superMoveFactor = s.superComboFactor = s.finalComboFactor = 256;
    s.airFactor = 256;
    // Differs from every level ComputeLevel can produce, so the call further down is sure to
    // reload the factors that were just set to 256.
    s.level = -1;
    s.cooldownHalved = 0;
    s.threat = 0;
    s.bossMode = 0;
    const BattleSetup* setup = host_ != nullptr ? host_->GetSetup() : nullptr;
    if (setup != nullptr && s.fighter == kFighterBoss &&
        setup->Block.Rule.BattleKind == kBattleKindArcade) {
        // A fight of fewer than two rounds, or a positive record word for the other side, gives
        // the stronger mode 2. Otherwise a difficulty up to 3 gives mode 1, which switches off the
        // super and combo factors, and a higher one gives 0.
        if (setup->Block.Rule.RoundCount < 2 || host_->GetRoundRecordWord(1 - side_, 7) > 0)
            s.bossMode = 2;
        else
            s.bossMode = setup->Block.Rule.ComDifficulty <= 3 ? 1 : 0;
    }
    s.stance = 0;
    s.stanceTimer = 0.0f;
    // Must follow the boss mode choice: ComputeLevel reads the mode for the level bonus and
    // ApplyLevel reads it for the factors.
    ComputeLevel();
    SetUpStance();
}

// Takes over the variant set the fighter has now, so that the first switch in Update moves away
// from it. Fighters without a stance mode keep the 0 set by Reset.
void Sequence::SetUpStance() {
    if (state_.stanceMode == 0) return;
    const IFighterState* fighter = Fighter();
    state_.stance = fighter != nullptr ? fighter->GetActionVariantSet() : 0;
    state_.stanceTimer = 600.0f + 300.0f * (random_ != nullptr ? random_->NextFloat() : 0.0f);
}

// To be run before the choices of a frame: it refreshes the distance, band and threat that
// ChooseMoveCommand and BuildCandidates read from the state.
void Sequence::Update() {
    SequenceState& s = state_;
    ComputeLevel();
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return;
    const IFighterState* opponent = Opponent();

    s.distance = fighter->GetDistanceToOpponent();
    s.height = fighter->GetHeightAboveOpponent();
    const int32_t band = BandOf(s.distance);
    // The old band must be saved and compared before it is overwritten. The time in a band grows
    // by the frame step while the band stays the same and restarts at 0 when it changes.
    s.previousBand = s.band;
    s.bandTime = band == s.band ? s.bandTime + s.frameStep : 0.0f;
    s.band = band;

    // The held movement's time runs here only while less than one frame of recovery is left, so a
    // recovering fighter does not use up its planned movement.
    if (fighter->GetRecoveryLeft() < 1.0f)
        s.movementTimer = NonNegative(s.movementTimer - s.frameStep);
    if (opponent != nullptr && opponent->IsStateJustEntered() &&
        IsAttackStart(opponent->GetStateKind())) {
        // Each timer gets its own draw between the factor and 1. With a factor of 0.5, a cooldown
        // of 40 frames ends up between 20 and 40.
        const float c = kReactionFactor[Level()];
        s.movementTimer *= c + RandomFloat(1.0f - c, 0.0f);
        s.attackCooldown *= c + RandomFloat(1.0f - c, 0.0f);
    }

    UpdateThreat(*fighter, opponent);

    if (s.stanceMode != 0) {
        if (fighter->GetRecoveryLeft() < 1.0f) {
            // The countdown is scaled by the band: in band 3 at a step of 1, 600 frames run out
            // after 200, and in band 0 the timer stands still.
            s.stanceTimer = NonNegative(s.stanceTimer - static_cast<float>(s.band) * s.frameStep);
        } else if (s.stanceTimer <= 0.0f) {
            // The flip waits for a recovery of at least one frame after the timer has run out.
            // Flipping 0 and 1 only changes the wish that SelectByTripleButton reports.
            s.stance ^= 1;
            s.stanceTimer = RandomFloat(900.0f, 600.0f);
        }
    }
}

// Rates the other side's flying actors: 0 for nothing to heed, 1 for one that is about 20 frames
// away, 2 for the rest. It uses the band, so Update must have set that first.
void Sequence::UpdateThreat(const IFighterState& fighter, const IFighterState* opponent) {
    SequenceState& s = state_;
    s.threat = 0;
    if (opponent == nullptr || host_ == nullptr) return;
    EffectActorState actors[kMaxEffectActors];
    const int32_t count = std::clamp(host_->GetEffectActors(1 - side_, actors, kMaxEffectActors), 0,
                                     kMaxEffectActors);
    const float x = fighter.GetBodyX();
    for (int32_t i = 0; i < count; ++i) {
        const float vx = actors[i].velocity[0];
        // The gap is signed like the direction from the actor to the fighter, so a positive
        // product with the velocity means that it is approaching. It also makes the frame count
        // below positive.
        const float gap = x - actors[i].position[0];
        // Flying level and towards the fighter.
        if (!(vx != 0.0f) || actors[i].velocity[1] != 0.0f || !(gap * vx > 0.0f)) continue;
        int32_t threat = 2;
        // While the opponent still recovers for 10 frames or more and is not close, timing
        // decides. A gap of 2.0 at speed 0.1 is 20 frames and gives 1; at 30 frames it gives 0.
        if (opponent->GetRecoveryLeft() >= 10.0f && s.band >= 2) {
            const float frames = gap / vx;
            threat = std::fabs(frames - 20.0f) < 2.0f ? 1 : 0;
        }
        // The highest rating wins, so one actor rated 2 hides another rated 1 and the jump weights
        // stay unraised.
        s.threat = std::max(s.threat, threat);
    }
    // Dropping the held movement forces a new pick in ChooseMoveCommand, where this rating
    // multiplies the jump weights by 4 and 16.
    if (s.threat == 1) {
        s.movement = -1;
        s.movementTimer = 0.0f;
    }
}

// ---- Movement ----

int32_t Sequence::ChooseMoveCommand(uint32_t allowed) {
    // Answers in a fixed order: automatic guard, the down-or-two-buttons question, guard, the
    // movement still being held, and last a weighted draw. A result of -1 means no movement.
    SequenceState& s = state_;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return -1;
    const int32_t level = Level();
    const int32_t(&w)[kMovementKindCount] = kMovementWeights[level];

    if ((allowed & (Bit(kMoveAutoGuardStand) | Bit(kMoveAutoGuardCrouch))) != 0)
        return ChooseAutoGuard();
    if ((allowed & Bit(kMoveDownOrTwoButtons)) != 0)
        return Probability(w[kMoveDownOrTwoButtons]) ? kMoveDownOrTwoButtons : -1;

    bool refused = false;
    if ((allowed & (Bit(kMoveGuardStand) | Bit(kMoveGuardCrouch))) != 0) {
        const int32_t guard = ChooseGuard();
        if (guard != -1) return guard;
        // The guard bits must go, or the weighted draw below could still pick the guard that was
        // just turned down. The refusal also closes off dashes, and jumps unless the threat is 1.
        allowed &= ~(Bit(kMoveGuardStand) | Bit(kMoveGuardCrouch));
        refused = true;
    }

    // A movement goes on only while it is still allowed and has time left. Otherwise it is
    // forgotten and a new one is drawn.
    if (s.movement >= 0 && s.movement < kMovementKindCount && (allowed & Bit(s.movement)) != 0 &&
        s.movementTimer > 0.0f) {
        s.movementTimer -= s.frameStep;
        return s.movement;
    }
    s.movement = -1;
    const IFighterState* opponent = Opponent();
    if (opponent == nullptr) return -1;

    const bool z = IsDistanceKeeping();
    const int32_t band = s.band;
    int64_t weights[kMovementKindCount] = {};
    int64_t sum = 0;
    int64_t rest = 0;
    int32_t chosen = -1;
    if (opponent->IsDizzy() && (allowed & Bit(kMoveWalkForward)) != 0) {
        // A dizzy opponent is walked up to: the walk is the only weight left, so it is taken,
        // but the pick still makes its draw, and every later draw follows from it.
        RandomInt(kDizzyWalkWeight, 0);
        chosen = kMoveWalkForward;
    } else {
        for (int32_t k = 0; k < kMovementKindCount; ++k) {
            if ((allowed & Bit(k)) == 0) continue;
            int64_t v = w[k];
            switch (k) {
                case kMoveNeutral:
                    // Shifting by band - 1 halves the weight per band: a weight of 64 becomes 256
                    // in band 1, 32 in band 2 and 16 in band 3. Distance keepers take an eighth at
                    // any range.
                    v = z ? v / 8 : (band < 2 ? 4 * v : v >> (band - 1));
                    break;
                case kMoveCrouch:
                    v = z ? 8 * v : (band > 1 ? v >> (band - 1) : v);
                    break;
                case kMoveJumpUp:
                    v = s.threat == 1 ? 4 * v : (refused ? 0 : v / 16);
                    break;
                case kMoveJumpForward:
                    v = s.threat == 1 ? 16 * v : (refused || band != 3 ? 0 : 2 * v);
                    break;
                case kMoveJumpBack:
                    v = band > 2 && IsAnyOf(s.fighter, {2, 9, 14, 16, 27}) ? 2 * v : 0;
                    break;
                case kMoveWalkForward:
                    // Walking forward works the other way round and doubles with each band past
                    // the first, so a distant fighter tends to close in.
                    if (band > 1) v <<= (band - 1);
                    break;
                case kMoveWalkBack:
                    v = z ? 2 * v : (band <= 2 ? v >> (3 - band) : v);
                    break;
                case kMoveDashForward:
                    v = refused ? 0 : (band <= 2 ? v / 16 : v);
                    break;
                case kMoveDashBack:
                    v = refused ? 0 : v / 16;
                    break;
                default:
                    break;
            }
            weights[k] = v;
            sum += v;
            // What a weight lacks to 256 goes to choosing nothing. With a single allowed movement
            // of weight 64, the rest is 192, the draw runs from 0 to 256, and values 0 to 63 pick
            // it.
            if (v < 256) rest += 256 - v;
        }
        const int32_t r = RandomInt(sum + rest, 0);
        int64_t running = 0;
        for (int32_t k = 0; k < kMovementKindCount; ++k) {
            if ((allowed & Bit(k)) == 0) continue;
            running += weights[k];
            // The comparison is strict, so a movement of weight 0 cannot be picked. A draw at or
            // above the sum of all weights leaves the choice at -1.
            if (running > r) {
                chosen = k;
                break;
            }
        }
    }
    // Distance keepers crouch instead of standing idle. This has to come before the timer is set
    // so that they also get the 30 extra frames.
    if (chosen == kMoveNeutral && z) chosen = kMoveCrouch;
    if (chosen < 0) return -1;
    s.movement = chosen;

    const float distance = std::fabs(s.distance);
    switch (chosen) {
        case kMoveNeutral:
            s.movementTimer = RandomFloat(60.0f, 30.0f);
            break;
        case kMoveCrouch:
            s.movementTimer = RandomFloat(60.0f, 30.0f) + (z ? 30.0f : 0.0f);
            break;
        case kMoveWalkForward: {
            // Aims for a randomly chosen nearer band. From distance 3.0 to a bound of 1.5 at speed
            // 0.05 is 30 frames, shortened at random to between 22.5 and 30. In band 0 the target
            // is band 0 itself, and a bound already reached gives 0 frames.
            const int32_t j = band < 1 ? 0 : RandomInt(band - 1, 0);
            const float frames = WalkFrames(distance - BandDistance(j), s.walkForwardSpeed);
            s.movementTimer = frames * RandomFloat(1.0f, 0.75f);
            s.targetBand = j;
            break;
        }
        case kMoveWalkBack: {
            // Aims for a farther band: from band 1 that is 2, 3 or 4. Beyond band 3 the target
            // stays 4, and if its bound is already passed the negative length counts as 0 frames.
            const int32_t j = band > 3 ? 4 : RandomInt(4, band + 1);
            const float frames = WalkFrames(BandDistance(j) - distance, s.walkBackSpeed);
            s.movementTimer = frames * RandomFloat(1.0f, 0.75f) * (z ? 1.5f : 1.0f);
            s.targetBand = j;
            break;
        }
        case kMoveJumpUp:
        case kMoveJumpForward:
        case kMoveJumpBack:
        case kMoveDashForward:
        case kMoveDashBack:
            // Jumps and dashes are given once and not held, so the next call makes a fresh
            // decision.
            s.movement = -1;
            s.movementTimer = 0.0f;
            break;
        default:
            break;
    }
    return chosen;
}

// Returns a guard movement, or -1 to let ChooseMoveCommand look at other movements. The posture
// the fighter reports picks the height, and a random test against the level's weights decides
// whether the guard comes off.
int32_t Sequence::ChooseGuard() {
    SequenceState& s = state_;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return -1;
    const int32_t(&w)[kMovementKindCount] = kMovementWeights[Level()];
    const int32_t p = fighter->IsCrouching() ? kMoveGuardCrouch : kMoveGuardStand;
    const int32_t posture = fighter->GetGuardPosture();
    const bool guarding = s.movement == kMoveGuardStand || s.movement == kMoveGuardCrouch;
    int32_t answer = -1;
    bool final = true;
    if (posture == -1) {
        final = false;
        // With posture -1, guarding is optional: only levels whose guard weight lies between 97
        // and 159 do it, and not while the threat is 1, which is meant for jumping.
        if (s.threat != 1 && w[kMoveGuardStand] >= 97 && w[kMoveGuardStand] <= 159) answer = p;
    } else if (posture == 1) {
        answer = kMoveGuardStand;
    } else if (posture == 2 || IsDistanceKeeping()) {
        answer = kMoveGuardCrouch;
    } else {
        answer = guarding ? s.movement : p;
    }
    if (answer == -1) return -1;
    // A guard already held in the right height continues without another test. Where the posture
    // demanded it the timer is 0, so it is decided again on each call; an optional guard gets 30
    // frames plus a random share of 30 more.
    if (answer == s.movement) {
        s.movementTimer =
            final ? 0.0f : ((random_ != nullptr ? random_->NextFloat() : 0.0f) + 1.0f) * 30.0f;
        return answer;
    }
    // A recovery time under 10 adds the automatic guard weight to the chance. With a total of 200,
    // the draws 201 to 256 refuse, which is 56 of 257.
    const int32_t q =
        w[kMoveGuardStand] + (fighter->GetRecoveryTime() >= 10 ? 0 : w[kMoveAutoGuardStand]);
    const bool refused =
        random_ != nullptr && static_cast<uint32_t>(q) < (random_->Next() / 10u) % 257u;
    if (refused) {
        // A refusal drops the guard only if none was held. A fighter already guarding keeps
        // guarding, but in its present posture, which may be the wrong height.
        if (!guarding) return -1;
        answer = p;
    }
    s.movement = answer;
    s.movementTimer = final ? 0.0f : RandomFloat(60.0f, 30.0f);
    return answer;
}

// With a fighter present this always returns a guard; the level decides only whether its height is
// right. A failed test falls back to the present posture. The held movement is read for the height
// first and cleared afterwards.
int32_t Sequence::ChooseAutoGuard() {
    SequenceState& s = state_;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return -1;
    const int32_t p = fighter->IsCrouching() ? kMoveAutoGuardCrouch : kMoveAutoGuardStand;
    const int32_t posture = fighter->GetGuardPosture();
    int32_t answer = p;
    if (posture == 1)
        answer = kMoveAutoGuardStand;
    else if (posture == 2 || IsDistanceKeeping())
        answer = kMoveAutoGuardCrouch;
    else if (IsCrouchGuard(s.movement))
        answer = kMoveAutoGuardCrouch;
    else if (s.movement == kMoveGuardStand || s.movement == kMoveAutoGuardStand)
        answer = kMoveAutoGuardStand;
    if (!Probability(kMovementWeights[Level()][kMoveAutoGuardStand])) answer = p;
    s.movement = -1;
    s.movementTimer = 0.0f;
    return answer;
}

// ---- Commands ----

int32_t Sequence::BuildCandidates(const Command::CandidateList* lists, int32_t count) {
    // Flattens the offered lists into the buffer, each entry with its weight for the current band
    // and a neutral modifier of 256. The candidates point into the lists and the command data, so
    // both must stay alive until ChooseCommand has filled its result.
    SequenceState& s = state_;
    s.candidateCount = 0;
    s.strongCandidateCount = 0;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr || commands_ == nullptr || lists == nullptr) return 0;
    const bool anyList = (fighter->GetStateFlags() & kStateFlagsAny) != 0;
    const int32_t capacity = GetCandidateCapacity();
    const int32_t band = std::clamp(s.band, 0, kBandCount - 1);
    for (int32_t l = 0; l < count; ++l) {
        const Command::CandidateList& list = lists[l];
        if (!anyList && (list.parameter & kListParameterGated) != 0) continue;
        if (list.entries == nullptr) continue;
        // The recogniser hands each list's entries last first already.
        for (int32_t c = 0; c < list.count; ++c) {
            const int32_t index = list.entries[c];
            if (index < 0 || index >= commands_->GetEntryCount()) continue;
            // More candidates than the data promises are dropped rather than overrun the buffer.
            if (s.candidateCount >= capacity) return s.candidateCount;
            const Command::CommandEntry& entry = commands_->GetEntry(index);
            Candidate& candidate = candidates_[static_cast<std::size_t>(s.candidateCount++)];
            candidate = Candidate{
                &list, &entry, index, list.listId, list.parameter, entry.bandWeight[band], 256};
            if (candidate.weight >= 128) ++s.strongCandidateCount;
        }
    }
    return s.candidateCount;
}

// Returns 1 and fills the result when a command is chosen, otherwise 0. Early exits leave the
// cooldown as it stands, so the next frame tries again; once the draw is made, a new cooldown is
// added even if nothing was picked.
int32_t Sequence::ChooseCommand(Command::MatchResult* result, const Command::CandidateList* lists,
                                int32_t count) {
    SequenceState& s = state_;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr || commands_ == nullptr) return 0;
    const int32_t level = Level();

    // 1. Cooldown: it runs slower while the fighter recovers, the more so at low levels.
    float step = s.frameStep;
    // At level 0 the cooldown stands still during recovery; at level 8 it runs at eight ninths of
    // its speed.
    if (fighter->GetRecoveryLeft() > 0.0f) step *= static_cast<float>(level) / 9.0f;
    s.attackCooldown = NonNegative(s.attackCooldown - step);
    // Higher levels may act a little early: level 8 goes on with up to 8 frames left, level 0
    // waits for exactly 0.
    if (s.attackCooldown > static_cast<float>(level)) return 0;

    // 2-3.
    if (BuildCandidates(lists, count) == 0) return 0;
    const IFighterState* opponent = Opponent();
    if (opponent == nullptr) return 0;
    s.lastCommand = -1;
    const uint32_t stateFlags = fighter->GetStateFlags();
    const int32_t ownMove = fighter->GetCurrentMoveFlags();
    // During a committed move of its own, the fighter looks for a follow-up only if one of the two
    // reaction flags is set.
    if (ownMove >= 0 && (ownMove & kMoveFlagCommitted) != 0 && (stateFlags & kStateFlagsAny) == 0)
        return 0;
    // In a jump or fall nothing is chosen until the vertical speed is negative, so air commands
    // wait for the way down.
    const int32_t ownKind = fighter->GetStateKind();
    if ((ownKind == kStateJump || ownKind == kStateFall) && !(fighter->GetVelocityY() < 0.0f))
        return 0;

    // 4. The situation.
    const float dx = fighter->GetDistanceToOpponent();
    const float dy = std::fabs(fighter->GetHeightAboveOpponent());
    const bool rec = fighter->GetRecoveryTime() < 4;
    const int32_t kind = opponent->GetStateKind();
    bool standing = opponent->IsStanding();
    bool crouching = opponent->IsCrouching();
    bool air =
        IsAnyOf(kind, {kStateJump, kStateFall, kStateMove, kStateAirHit}) && opponent->IsAirborne();
    const bool down = opponent->IsLyingDown() || (kind >= kStateDown && kind <= kStateGetUp);
    const bool reactA = kind == kStateHitStun || (stateFlags & kStateFlagReactA) != 0;
    const bool reactB = IsReelingKind(kind) || (stateFlags & kStateFlagReactB) != 0;
    const int32_t opponentMove = opponent->GetCurrentMoveFlags();
    const bool opponentCommitted = opponentMove >= 0 && (opponentMove & kMoveFlagCommitted) != 0;
    const bool attacking =
        kind == kStateMove && (opponent->GetActionFlags() & kActionFlagsAttacking) != 0;
    const bool hitting = opponentCommitted && attacking;
    const bool open = attacking && !opponentCommitted;
    // The height limits keep out targets that are too far above or below. A target that loses its
    // air, standing or crouching state here, and is not down, matches no posture and gives each
    // candidate a modifier of 0.
    if (fighter->IsAirborne()) {
        air = air && dy <= 1.4f;
    } else {
        air = air && dy <= 1.5f;
        if (!air) {
            standing = standing && dy <= 1.5f;
            crouching = crouching && dy <= 1.3f;
        }
    }
    const int32_t v = opponent->GetAirHitCounter();

    // 5-6. Each candidate's modifier, shaped by the level, weighs its band weight.
    int64_t sum = 0;
    int32_t weak = 0;
    for (int32_t i = 0; i < s.candidateCount; ++i) {
        Candidate& candidate = candidates_[static_cast<std::size_t>(i)];
        const Command::CommandEntry& e = *candidate.entry;
        int64_t m = candidate.modifier;
        // Not a number or an inverted range never matches.
        if (!(dx >= e.minDistance && dx <= e.maxDistance)) {
            m = 0;
        } else if (v >= 0 && IsJuggleLimitBelow(e.action, v)) {
            m = 0;
        } else {
            if (rec) m = Apply(m, e.factorRecovering);
            // The first matching posture supplies the factor, in the order down, air, crouching,
            // standing. An airborne target also takes the level's air factor.
            if (down) {
                m = Apply(m, e.factorDown);
            } else if (air) {
                m = Apply(Apply(m, e.factorAir), s.airFactor);
            } else if (crouching) {
                m = Apply(m, e.factorCrouching);
            } else if (standing) {
                m = Apply(m, e.factorStanding);
            } else {
                m = 0;
            }
            if (reactA) m = Apply(m, e.factorReactA);
            if (reactB) m = Apply(m, e.factorReactB);
            const uint32_t categories = e.categories;
            // The first matching category decides, so a command is scaled by one of these factors
            // at most. Only commands with none of them reach the dash and open-attack rules at the
            // end of the chain.
            if ((categories & Command::kCategorySuperMove) != 0) {
                m = Apply(m, s.superMoveFactor);
            } else if ((categories & Command::kCategorySuperCombo) != 0) {
                m = Apply(m, s.superComboFactor);
            } else if ((categories & Command::kCategoryZoruvCombo) != 0) {
                m = Apply(m, s.finalComboFactor);
            } else if ((categories & Command::kCategorySaving) != 0) {
                m = Apply(m, s.savingFactor);
            } else if ((categories & Command::kCategoryAppel) != 0) {
                m = 0;
            } else {
                // An opponent's attack that does not hit yet is not run into.
                if (!air && !hitting && open) m = 0;
                if ((categories & Command::kCategoryDash) != 0)
                    m = reactA ? m * 4 : (reactB ? m * 2 : m / 2);
                if ((categories & Command::kCategoryBackdash) != 0)
                    m = reactA ? m * 2 : (reactB ? m * 4 : m / 2);
            }
        }
        if (m > 0 && m < 256)
            m = (256 - m) * (9 - level);
        else if (m > 256)
            m = (m - 256) * level / 8 + 256;
        // Above 256 the surplus has been scaled by level eighths: 512 becomes 384 at level 4, 256
        // at level 0, and stays 512 at level 8. Lower levels thus tell good commands apart less
        // sharply. Exactly 0 and 256 pass unchanged.
        candidate.modifier = m;
        // The band weight is scaled by the modifier: 384 with a band weight of 100 gives 150.
        // Small products round down to 0 and drop out of the draw.
        candidate.weight = m * candidate.weight / 256;
        if (m < 256) ++weak;
        sum += candidate.weight;
    }

    // 7. The pick; weak candidates leave room for choosing nothing.
    if (sum == 0) return 0;
    // The room for nothing is the average share per weak candidate: a sum of 600 with 3 weak ones
    // gives 200, so draws from 600 to 800 pick nothing, about one in four.
    const int64_t rest = weak > 0 ? sum / weak : 0;
    const int32_t r = RandomInt(sum + rest, 0);
    const Candidate* chosen = nullptr;
    int64_t running = 0;
    for (int32_t i = 0; i < s.candidateCount; ++i) {
        running += candidates_[static_cast<std::size_t>(i)].weight;
        if (running > r) {
            chosen = &candidates_[static_cast<std::size_t>(i)];
            break;
        }
    }

    // 8.
    int32_t answer = 0;
    if (chosen != nullptr) {
        if (result != nullptr) {
            result->entry = chosen->entry;
            result->listId = chosen->listId;
            result->entryIndex = chosen->index;
            result->slot = chosen->list->slot;
            result->parameter = chosen->parameter;
        }
        // A command ends the held movement, and clearing the halving mark lets IsNotHeld cut the
        // cooldown once more after this command.
        s.movement = -1;
        s.movementTimer = 0.0f;
        s.lastCommand = chosen->index;
        s.cooldownHalved = 0;
        answer = 1;
    }
    const bool marked =
        chosen != nullptr && (chosen->entry->aiFlags & Command::kAiFlagShortCooldown) != 0;
    const int32_t(&cooldown)[4] = kAttackCooldown[level];
    const int32_t base = cooldown[marked ? kCooldownMarkedBase : kCooldownBase];
    const int32_t range = cooldown[marked ? kCooldownMarkedRange : kCooldownRange];
    // Added to what is left instead of replacing it. A base of 20 with a range of 10 adds 25 to 35
    // frames. If nothing was chosen, the unmarked pair of the table row applies.
    s.attackCooldown += static_cast<float>(5 + base + RandomInt(range, 0));
    return answer;
}

// ---- Small decisions ----

int32_t Sequence::IsNotHeld() {
    // Answers 0 while a committed opponent is reeling, or while the fighter's own reaction flag or
    // a running cooldown speaks against it. In other cases the level's probability decides.
    SequenceState& s = state_;
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return 0;
    const IFighterState* opponent = Opponent();
    if (opponent != nullptr) {
        const int32_t move = opponent->GetCurrentMoveFlags();
        if (move >= 0 && (move & kMoveFlagCommitted) != 0) {
            // Halved at most once per chosen command, as this may be asked on many frames and
            // would otherwise shrink the cooldown towards 0.
            if (s.cooldownHalved == 0 && fighter->HasAbsorbArmorTriggered()) {
                s.attackCooldown *= 0.5f;
                s.cooldownHalved = 1;
            }
            if (IsReelingKind(opponent->GetStateKind())) return 0;
            if ((fighter->GetStateFlags() & kStateFlagReactB) != 0 || s.attackCooldown > 0.0f)
                return 0;
        }
    }
    return Probability(kHoldProbability[Level()]) ? 1 : 0;
}

// There is no real stick or button to read, so the method starts from all inputs as possible,
// strikes out those the fighter's state rules out, and tests the charge's conditions on the
// remainder.
bool Sequence::IsChargeHeld(const Command::ChargeRecord& charge) {
    const IFighterState* fighter = Fighter();
    if (fighter == nullptr) return false;
    uint16_t directions = Command::kDirectionField;
    uint16_t buttons = Command::kButtonField;
    const int32_t kind = fighter->GetStateKind();
    // These limits hold only on the first frame of a state. The ones by state kind further down
    // apply on every frame and come on top: for kind 3, 29 and then the removal of the low two
    // bits leave at most 28.
    if (fighter->IsStateJustEntered()) {
        const uint32_t param = fighter->GetStateParam();
        if (kind == kStateLanding) {
            directions &= 29;
        } else if (kind == 12) {
            directions &= 16;
        } else if (kind == 13) {
            directions &= 8;
        } else if (kind == kStateFall ||
                   ((kind == kStateHitStun || kind == kStateGuardStun) && (param & 3) == 0)) {
            directions &= 27;
        } else if (kind == kStateMove) {
            // The move's own input leaves only the directions and buttons it uses.
            if (const Command::InputSequence* input = fighter->GetCurrentMoveInput()) {
                // The masks of all the input's elements are merged. If the merged mask has no
                // direction, the directions stay unrestricted, and the same goes for the buttons;
                // otherwise a move without buttons would block every button charge.
                uint16_t used = 0;
                const int32_t elements = std::clamp(input->count, 0, Command::kMaxSequenceElements);
                for (int32_t i = 0; i < elements; ++i) used |= input->elements[i].mask;
                if ((used & Command::kDirectionField) != 0) directions &= used;
                if ((used & Command::kButtonField) != 0) buttons &= used;
            }
        }
    }
    if (IsAnyOf(kind, {0, 4, 7}))
        directions &= static_cast<uint16_t>(~0x1Eu);
    else if (IsAnyOf(kind, {1, 3, 8, 15}))
        directions &= static_cast<uint16_t>(~0x3u);
    else if (kind == 10)
        directions &= static_cast<uint16_t>(~0xFu);
    else if (kind == 11 || kind == 14)
        directions &= static_cast<uint16_t>(~0x17u);

    const uint16_t allowed = directions | buttons;
    if ((charge.exclude & allowed) != 0) return false;
    // An empty mask fails the inclusive test, as nothing can be present, but passes the exclusive
    // one, where 0 equals 0. Unknown conditions pass.
    const auto test = [](uint16_t mask, uint16_t present, int32_t condition) {
        switch (condition) {
            case Command::kConditionInclusive:
                return present != 0;
            case Command::kConditionExclusive:
                return present == mask;
            case Command::kConditionNotInclusive:
                return present == 0;
            case Command::kConditionNotExclusive:
                return present != mask;
            default:
                return true;
        }
    };
    const uint16_t directionMask = charge.mask & Command::kDirectionField;
    if (!test(directionMask, directionMask & directions,
              charge.condition & Command::kDirectionConditionMask))
        return false;
    const uint16_t buttonMask = charge.mask & Command::kButtonField;
    const uint16_t present = buttonMask & buttons;
    const int32_t buttonCondition =
        (charge.condition & Command::kButtonConditionMask) >> Command::kButtonConditionShift;
    // The parallel condition exists for buttons only and needs at least two of the mask's buttons,
    // so it is settled before the shared test, which would let it through as unknown.
    if (buttonCondition == Command::kConditionParallel) return std::popcount(present) >= 2;
    return test(buttonMask, present, buttonCondition);
}

// No input history is consulted. With a fighter present, the level's probability alone gives the
// answer, and IsSideHeld works the same way with its own table.
int32_t Sequence::HasRecentButtonInput() {
    if (Fighter() == nullptr) return 0;
    return Probability(kProbabilityA[Level()]) ? 1 : 0;
}

int32_t Sequence::IsSideHeld() {
    if (Fighter() == nullptr) return 0;
    return Probability(kProbabilityB[Level()]) ? 1 : 0;
}

// If the level's probability succeeds, levels 0 to 5 report one input, and each level above adds
// one: 6 still gives 1, 7 gives 2 and 8 gives 3.
int32_t Sequence::CountNewInputs() {
    if (Fighter() == nullptr) return 0;
    const int32_t level = Level();
    if (!Probability(kProbabilityC[level])) return 0;
    return level > 5 ? level - 5 : 1;
}

// Fighters with a stance mode get the stance that Update keeps and flips; for the others the
// current choice is handed back unchanged.
int32_t Sequence::SelectByTripleButton(int32_t current) {
    return state_.stanceMode != 0 ? state_.stance : current;
}

}  // namespace Prelk::Game::Battle::Com

// The game manager: rounds, clocks, judging, scoring and the battle records.
#include "battle/system/game_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "battle/system/mode_rule.h"
#include "engine/em_heap.h"

namespace Prelk::Game::Battle {

namespace {

// Clock speeds in 16.16 fixed point, indexed by the rule's TimerSpeed: 0.875, 1, 1.5 and 2 times
// the normal pace.
constexpr int32_t kTimerSpeedFactors[4] = {0x0E000, 0x10000, 0x18000, 0x20000};

// Multiplies two 16.16 numbers. The product needs 64 bits before the shift: 0x18000 times 0x8000
// no longer fits in 32 signed bits, yet the result is just 0xC000, that is 1.5 * 0.5 = 0.75.
int32_t FixedMul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// Turns a 16.16 ratio into whole percent, rounding down: 0x8000 gives 50 and 0xFFFF gives 99, so
// 100 needs the full ratio.
int32_t Percent(int32_t ratio) {
    return static_cast<int32_t>((static_cast<int64_t>(ratio) * 100) >> 16);
}

// True in the one update in which a clock reaches the given frame count. Comparing both ends
// catches a step that jumps over it, such as 299 to 301.
bool Crossed(int32_t previous, int32_t current, int32_t frames) {
    return (previous >> 16) < frames && (current >> 16) >= frames;
}

bool IsSide(int32_t side) {
    return side == 0 || side == 1;
}

}  // namespace

// Returns null when the heap has no block, so the caller must test the result. The object is built
// in place in heap memory and has to be given back through Release. The set-up is read through a
// pointer during the battle and must outlive the manager.
GameManager* GameManager::Create(const BattleSetup* setup) {
    void* block = Eva::EmHeap::GetInstance()->Alloc(sizeof(GameManager), nullptr, -1);
    if (block == nullptr) return nullptr;
    return new (block) GameManager(setup);
}

// The heap only takes the memory back, so the destructor is called by hand first. The pointer is
// dead after this call.
void GameManager::Release() {
    this->~GameManager();
    Eva::EmHeap::GetInstance()->Free(this);
}

// Falls back to side 0 without a set-up or with a number outside 0 and 1, so callers may index the
// side arrays with the result directly.
int32_t GameManager::MainSide() const {
    const int32_t main = setup_ != nullptr ? setup_->Block.MainPlayer : 0;
    return IsSide(main) ? main : 0;
}

// A true answer also proves that the side number is valid and the host is set. Callers rely on
// this and use host_ without a further test.
bool GameManager::HasFighter(int32_t side) const {
    return IsSide(side) && host_ != nullptr && host_->HasFighter(side);
}

int32_t GameManager::FighterNumber(int32_t side) const {
    return setup_ != nullptr && IsSide(side) ? setup_->Players[side].Fighter : -1;
}

// A bad side or word number reads as 0, so the caller cannot tell it from a word that is really 0.
int32_t GameManager::SideWord(int32_t side, int32_t word) const {
    if (!IsSide(side) || word < 0 || word >= kSideWords) return 0;
    return sides_[side][word];
}

// Hands out the live words of a side. Writes through this pointer take effect at once and pass by
// the checks for a running fight.
int32_t* GameManager::Side(int32_t side) {
    return IsSide(side) ? sides_[side] : nullptr;
}

// The block holds zeros until the match is decided, since FillBonusBlocks runs only then and
// StartBattle clears it.
const int32_t* GameManager::GetBonusBlock(int32_t side) const {
    return IsSide(side) ? bonus_[side] : nullptr;
}

// Messages are dropped without a host. This form carries four numbers at most; SendMatchResult,
// which needs more words, calls the host itself.
void GameManager::Send(GameMessage message, int32_t kind, int32_t a, int32_t b, int32_t c) {
    if (host_ != nullptr) host_->Send(GameMessageRecord{message, kind, a, b, c});
}

void GameManager::Cue(int32_t channel, int32_t cue) {
    if (host_ != nullptr) host_->PlayCue(channel, cue);
}

// Called once before the first battle. The player count is taken here and kept, while a rematch
// calls StartBattle alone and so does not reset the battle counter.
void GameManager::Begin() {
    playerCount_ = setup_ != nullptr ? setup_->Block.PlayerCount : 0;
    battleCounter_ = 0;
    StartBattle();
}

// Resets the whole match and starts its first round. Scores, streaks and records are loaded again
// from the set-up, so whatever a rematch should keep has to be written there before this call.
void GameManager::StartBattle() {
    for (int32_t side = 0; side < kSideCount; ++side) {
        std::fill(std::begin(sides_[side]), std::end(sides_[side]), 0);
        std::fill(std::begin(bonus_[side]), std::end(bonus_[side]), 0);
        if (setup_ == nullptr) continue;
        const BattlePlayerSetup& p = setup_->Players[side];
        sides_[side][kSideScore] = p.SideParam21;
        sides_[side][kSideCounter] = p.SideParam23;
        sides_[side][kSideWinStreak] = p.SideParam24;
        // Both limits are tested because the record area and the set-up's word array have their
        // own sizes, and the shorter one decides.
        for (int32_t id = 0; id < kRecordCount && id < kExtraWordCount; ++id) {
            sides_[side][kSideRecords + id] = p.ExtraWords[id];
        }
        sides_[side][kSideLastSuperGauge] = p.SuperGauge.raw;
    }
    matchWinner_ = -1;
    roundNumber_ = nextRoundNumber_ = 0;
    roundNumberSet_ = false;
    // Without a rule the match has a single round and no time limit.
    const BattleRule* rule = Rule();
    // Seven finish slots and seven rating words per side bound the match length.
    roundCount_ = std::clamp(rule != nullptr ? rule->RoundCount : 1, 1, kRoundSlots);
    lastRound_ = drawGame_ = false;
    roundFlags_ = 0;
    timeLimit_ = rule != nullptr ? rule->TimeLimit.raw : kNoTimeLimit.raw;
    // One special limit value means no limit. The judge then never ends a round by time, and no
    // remaining time is added to the sums.
    timerEnabled_ = timeLimit_ != kNoTimeLimit.raw;
    resultValue_ = 0;
    bossCounter_ = 0;
    // A one-round arcade match of variant 2 against the computer's fighter 16 starts with the
    // counter at 1. A longer match gets to that value in EndRound, after a round that this fighter
    // did not win.
    if (setup_ != nullptr && rule->BattleKind == kBattleKindArcade && rule->Variant == 2 &&
        rule->RoundCount < 2) {
        for (int32_t side = 0; side < kSideCount; ++side) {
            const BattlePlayerSetup& p = setup_->Players[side];
            if (p.ControlKind == kControlComputer && p.Fighter == 16) bossCounter_ = 1;
        }
    }
    // The streak is assumed until a round breaks it; no winner is fixed yet, so either side may
    // begin it.
    perfectStreak_ = true;
    perfectWinner_ = -1;
    StartRound();
}

// Sets up one round and leaves the match state alone. Round number and last-round mark must
// already be settled by RecordRoundResult or RestoreRoundState.
void GameManager::StartRound() {
    for (int32_t side = 0; side < kSideCount; ++side) {
        // Clears the slot that the side's next win will fill. In a match of three rounds the index
        // is at most 3 / 2 = 1, the slot of the deciding win.
        const int32_t slot = std::min(sides_[side][kSideRoundsWon], roundCount_ / 2);
        if (slot >= 0 && slot < kSideFinishSlots) sides_[side][slot] = 0;
    }
    roundWinner_ = -1;
    finishKind_ = 0;
    roundFlags_ = 0;
    roundNumber_ = nextRoundNumber_;
    roundNumberSet_ = true;
    battleTime_ = previousBattleTime_ = 0;
    roundTime_ = previousRoundTime_ = 0;
    realTime_ = previousRealTime_ = 0;
    remainingTime_ = previousRemainingTime_ = timeLimit_;
    // lastRound_ was worked out from the wins when the previous round ended. A match of one round
    // has no previous one, so it is tested separately.
    finalRound_ = lastRound_ || roundCount_ == 1;
    // Zero means that the first attack is still open. A trial begins with -1, and as any nonzero
    // value closes the bonus, it cannot be earned there.
    firstAttackMask_ = BattleKind() == kBattleKindTrial ? -1 : 0;
    if (BattleKind() == kBattleKindTrial) {
        // The calling scene's entry carries the trial (a retry or the next trial may bring
        // another).
        if (setup_->Block.Context3 != nullptr) SetTrialRecord(setup_->Block.Context3->GetTrialRecord());
        trialSide_ = MainSide();
        trialState_ = 0;
        trialIndex_ = 0;
        trialCounter_ = 0;
        if (host_ != nullptr) host_->OnTrialStep(0);
    }
}

// Null covers all cases without a step to play: another battle kind, no record, no steps, and an
// index past the last step once the trial is complete. Callers test for null alone.
const TrialStep* GameManager::CurrentTrialStep() const {
    if (BattleKind() != kBattleKindTrial || trialRecord_ == nullptr ||
        trialRecord_->steps == nullptr || trialIndex_ < 0 ||
        trialIndex_ >= trialRecord_->stepCount) {
        return nullptr;
    }
    return &trialRecord_->steps[trialIndex_];
}

// Runs the trial as a small state machine: 0 prepares a step, 1 listens for actions, 2 waits for
// the HUD, 3 ends the round and 4 rests. A call handles one state, and only the call that ends the
// round returns true.
bool GameManager::TrialJudge() {
    switch (trialState_) {
        case 0: {
            const TrialStep* step = CurrentTrialStep();
            const int32_t kind = step != nullptr ? step->kind : 0;
            // Only step kinds 3 and 4 ask the host for a demonstration. If it agrees, side 1 is
            // steered as a dummy, otherwise by the computer.
            const bool demo =
                (kind == 3 || kind == 4) && host_ != nullptr && host_->ShowDummyDemonstration(kind);
            if (host_ != nullptr) host_->SetControlKind(1, demo ? kControlDummy : kControlComputer);
            trialState_ = 1;
            return false;
        }
        case 1:
            for (int32_t side = 0; side < kSideCount; ++side) {
                if (host_ != nullptr && HasFighter(side)) {
                    // Feeds each fighter's current action in as an event. This state is left
                    // through TrialStepTest, which sets state 2 when the step is complete.
                    TrialActionEvent(side, host_->GetCurrentAction(side));
                }
            }
            return false;
        case 2:
            if (!IsHudReady()) return false;
            // The index moves first, so the comparison asks whether a further step exists. With
            // three steps, index 3 leads to the end of the round.
            ++trialIndex_;
            trialCounter_ = 0;
            if (trialRecord_ == nullptr || trialIndex_ >= trialRecord_->stepCount) {
                trialState_ = 3;
            } else {
                trialState_ = 0;
                if (host_ != nullptr) host_->OnTrialStep(0);
            }
            return false;
        case 3:
            EndRound(kFinishStageSuccess, trialSide_);
            // State 4 falls into the default branch, so later calls return false and the round is
            // not scored twice.
            trialState_ = 4;
            return true;
        default:
            return false;
    }
}

// Counts one hit if the event fits the current step. With a condition list, each hit has its own
// event kind and values; without one, a single kind and value list serves all hits. An event that
// does not fit leaves the count as it is; only RestartTrialStep takes it back.
void GameManager::TrialStepTest(int32_t side, int32_t eventKind, int32_t value) {
    const TrialStep* step = CurrentTrialStep();
    if (step == nullptr || side != trialSide_ || trialState_ != 1) return;
    bool listed = false;
    if (step->conditions != nullptr) {
        // The step length bounds the index here, so the condition list must have at least that
        // many entries.
        if (trialCounter_ < 0 || trialCounter_ >= step->length) return;
        const TrialCondition& condition = step->conditions[trialCounter_];
        if (condition.eventKind != eventKind || condition.values == nullptr) return;
        for (int32_t i = 0; i < condition.valueCount && !listed; ++i) {
            int32_t accepted = 0;
            // The values lie in a byte array, and copying the four bytes avoids reading an integer
            // from an address that may not be aligned for it.
            std::memcpy(&accepted, condition.values + static_cast<size_t>(i) * sizeof(accepted),
                        sizeof(accepted));
            listed = accepted == value;
        }
    } else {
        if (step->eventKind != eventKind) return;
        // The second limit keeps a larger stored count from reading past the step's fixed array.
        for (int32_t i = 0; i < step->valueCount && i < kTrialValues; ++i) {
            listed = listed || step->values[i] == value;
        }
    }
    if (!listed) return;
    ++trialCounter_;
    if (host_ != nullptr) host_->OnTrialStep(trialCounter_);
    // The count was raised just before, so a step of length 3 completes on its third hit. Leaving
    // state 1 also makes further events of the same frame count for nothing.
    if (trialCounter_ >= step->length) {
        Send(GameMessage::Announce, 12);
        Cue(1, 180);
        Cue(0, 182);
        trialState_ = 2;
    }
}

// State 0 makes the next judgement prepare the step again, including its demonstration. After the
// last step there is no current one, so a finished trial cannot be restarted here.
void GameManager::RestartTrialStep(int32_t side) {
    if (CurrentTrialStep() == nullptr || side != trialSide_) return;
    trialCounter_ = 0;
    trialState_ = 0;
    if (host_ != nullptr) host_->OnTrialStep(0);
}

// Kinds 3 and 4, the ones with a demonstration, share mode 6. Without a current step the mode is
// 0.
int32_t GameManager::GetTrialDummyMode() const {
    const TrialStep* step = CurrentTrialStep();
    if (step == nullptr) return 0;
    switch (step->kind) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
        case 4:
            return 6;
        default:
            return 0;
    }
}

int32_t GameManager::GetTrialStepFlag0() const {
    const TrialStep* step = CurrentTrialStep();
    return step != nullptr ? static_cast<int32_t>(step->flags & 1) : 0;
}

int32_t GameManager::GetTrialStepFlag1() const {
    const TrialStep* step = CurrentTrialStep();
    return step != nullptr ? static_cast<int32_t>((step->flags >> 1) & 1) : 0;
}

// Advances the clocks by one frame. The old values are saved first, because the sound cues below
// fire on the change from old to new.
void GameManager::Update() {
    previousBattleTime_ = battleTime_;
    previousRoundTime_ = roundTime_;
    previousRealTime_ = realTime_;
    previousRemainingTime_ = remainingTime_;

    int32_t step = host_ != nullptr ? host_->GetTimeScale() : kFixedOne;
    if (const BattleRule* rule = Rule()) {
        // Timer speed multiplies the host's time scale. At half scale with speed index 2, an
        // update adds 0.5 * 1.5 = 0.75 of a frame. The clamp keeps an odd set-up value inside the
        // table.
        step = FixedMul(step, kTimerSpeedFactors[std::clamp(rule->TimerSpeed, 0, 3)]);
    }
    battleTime_ += step;
    roundTime_ += step;
    // The real clock takes its own step from the host and is affected by neither the time scale
    // nor the timer speed.
    realTime_ += host_ != nullptr ? host_->GetRealTimeStep() : kFixedOne;

    if (timerEnabled_) {
        // Sixty frames make one unit of the limit, and the rest is rounded up to a whole one. With
        // a limit of 99 the clock shows 99 until 60 full frames have passed, then 98, and it
        // reaches 0 only after 5940 frames.
        const int64_t left = static_cast<int64_t>(timeLimit_) - roundTime_ / 60;
        const int64_t whole = left <= 0 ? 0 : ((left + 0xFFFF) & ~int64_t{0xFFFF});
        // Rounding up near the top of the range would not fit in 32 bits, so the result is capped
        // at the largest whole value.
        remainingTime_ = static_cast<int32_t>(std::min<int64_t>(whole, INT32_MAX & ~0xFFFF));
    }
    // A positive mask was set since the last update. Turning it negative marks it as older while
    // it stays nonzero: a first attack by side 1 reads 2, then -2, and stays taken until the next
    // round.
    if (firstAttackMask_ > 0) firstAttackMask_ = -firstAttackMask_;

    if (Crossed(previousRoundTime_, roundTime_, 300)) Send(GameMessage::Sound, 11);
    if (Crossed(previousRealTime_, realTime_, 600)) Send(GameMessage::Sound, 12);
    // Needs a step from above 10 to 10 or less, so it fires once in a round, and not at all when
    // the limit itself is 10 or lower.
    if (timerEnabled_ && (previousRemainingTime_ >> 16) > 10 && (remainingTime_ >> 16) <= 10) {
        Send(GameMessage::Sound, 15);
    }
    if (host_ != nullptr) host_->UpdateTraining();
}

// Counts the sides that are not the match winner in ascending order. After a draw no side is the
// winner, so side 0 is the first and side 1 the second; -1 means that there is no such side.
int32_t GameManager::GetLoser(int32_t n) const {
    int32_t seen = 0;
    for (int32_t side = 0; side < playerCount_ && side < kSideCount; ++side) {
        if (side == matchWinner_) continue;
        if (seen++ == n) return side;
    }
    return -1;
}

// The order of the tests is the priority: a drawn game hides the last-round mark. The first round
// also yields 0, the same answer as before any round has started.
int32_t GameManager::GetRoundCall() const {
    if (!roundNumberSet_) return 0;
    if (drawGame_) return -3;
    if (lastRound_) return -2;
    return roundNumber_;
}

// Returns true in the frame in which the round ends, with EndRound already done. A benchmark is
// never ended here, and training handles its dummy recording only while the round goes on.
bool GameManager::JudgeRound() {
    switch (BattleKind()) {
        case kBattleKindBenchmark:
            return false;
        case kBattleKindTrial:
            return TrialJudge();
        case kBattleKindTraining:
        case kBattleKindTraining2: {
            const bool ended = StandardJudge();
            if (!ended) TrainingRecordStates();
            return ended;
        }
        default:
            return StandardJudge();
    }
}

// Training's dummy recording: a request starts recording the other side, the end of the record
// time stops it (and the fighters' flow starts over), a playback request plays it back.
void GameManager::TrainingRecordStates() {
    if (host_ == nullptr) return;
    // States 1, 3 and 5 are requests, and moving on to the next even state answers them. That way
    // each action runs once per request, and the even states wait here untouched.
    switch (host_->GetTrainingRecordState()) {
        case 1:
            host_->StartReplayRecording();
            host_->SetTrainingRecordState(2);
            break;
        case 3:
            host_->StopReplay();
            host_->ResetFighterFlow();
            host_->SetTrainingRecordState(4);
            break;
        case 5:
            host_->StartReplayPlayback();
            host_->SetTrainingRecordState(6);
            break;
        default:
            break;
    }
}

// Knock-outs are tested before the clock, so one that lands in the last frame still decides the
// round.
bool GameManager::StandardJudge() {
    int32_t knockedOut = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (HasFighter(side) && host_->IsKnockedOut(side)) knockedOut |= 1 << side;
    }
    if (knockedOut == 3) {
        EndRound(kFinishDoubleKnockOut, -1);
        return true;
    }
    if (knockedOut != 0) {
        // Bit 0 stands for side 0 and bit 1 for side 1. With the double knock-out handled above, a
        // mask of 1 means that side 0 lost, and 2 that side 1 did.
        const int32_t loser = knockedOut == 1 ? 0 : 1;
        const int32_t winner = 1 - loser;
        int32_t kind = kFinishKnockOut;
        const uint32_t flags = host_->GetFinishingFlags(loser);
        // A winner at exactly full recoverable vitality takes precedence over the finishing flags.
        // Among those, 0x200 comes before 0x40 and 0x40 before 0x20.
        if (HasFighter(winner) && host_->GetRecoverableVitalityRatio(winner) == kFixedOne) {
            kind = kFinishPerfect;
        } else if ((flags & 0x200) != 0) {
            kind = kFinishFlag200;
        } else if ((flags & 0x40) != 0) {
            kind = kFinishFlag40;
        } else if ((flags & 0x20) != 0) {
            kind = kFinishFlag20;
        }
        EndRound(kind, winner);
        return true;
    }
    if (Variant() != 3) {
        if (timerEnabled_ && remainingTime_ == 0) {
            int32_t winner = -1;
            // Starting at the lowest value makes the first fighter the leader even at ratio 0. An
            // equal ratio afterwards takes the lead away, so two fighters at 0x8000 give -1, a
            // drawn round. A lone fighter wins.
            int32_t best = INT32_MIN;
            for (int32_t side = 0; side < kSideCount; ++side) {
                if (!HasFighter(side)) continue;
                const int32_t ratio = host_->GetRecoverableVitalityRatio(side);
                if (ratio > best) {
                    best = ratio;
                    winner = side;
                } else if (ratio == best) {
                    winner = -1;
                }
            }
            EndRound(kFinishTimeOver, winner);
            return true;
        }
        return false;
    }
    // Variant 3 compares no vitality. A finished stage event with result 9 is a win for the main
    // side, other results and running out of time have no winner. The event goes first, so it
    // still counts when both happen in one frame.
    int32_t result = 0;
    if (host_ != nullptr && host_->IsStageEventFinished(&result)) {
        if (result == 9) {
            EndRound(kFinishStageSuccess, MainSide());
        } else {
            EndRound(kFinishStageFailure, -1);
        }
        return true;
    }
    if (timerEnabled_ && remainingTime_ == 0) {
        EndRound(kFinishTimeOver, -1);
        return true;
    }
    return false;
}

// Closes the round and may be called only once for it, since wins and records are added up. The
// finishing flags are evaluated first, then RecordRoundResult settles the match, and the arcade
// part at the end depends on that.
void GameManager::EndRound(int32_t finishKind, int32_t winner) {
    if (!IsSide(winner)) winner = -1;
    const BattleRule* rule = Rule();
    // The streak lives on only if each round so far ended perfect for the same side. The
    // comparison needs the previous winner, so it stands before the assignment below.
    if (perfectStreak_) {
        const bool keeps = finishKind == kFinishPerfect && rule != nullptr &&
                           rule->TrainingSource == 0 &&
                           (perfectWinner_ == -1 || perfectWinner_ == winner);
        if (!keeps) perfectStreak_ = false;
    }
    perfectWinner_ = winner;
    finishKind_ = finishKind;
    roundWinner_ = winner;
    roundFlags_ = 0;

    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!HasFighter(side)) continue;
        const int32_t vitality = Percent(host_->GetVitalityRatio(side));
        const int32_t recoverable = Percent(host_->GetRecoverableVitalityRatio(side));
        // The percentages travel in the flags argument. At 60 percent vitality and 70 recoverable,
        // kind 5 adds 60 / 2 = 30 and kind 6 adds (70 - 60) * 2 = 20. Both are forced, because the
        // fight may already be over.
        AddRating(side, 5, vitality, 0, true);
        AddRating(side, 6, std::max(recoverable - vitality, 0), 0, true);
    }

    if (winner != -1) {
        const int32_t loser = 1 - winner;
        const uint32_t flags = host_ != nullptr ? host_->GetFinishingFlags(loser) : 0;
        // The winner gets exactly one of these finish records. The first matching flag decides, so
        // 0x40 together with 0x20 counts as 31, and 32 needs flag 2 with no other bit set.
        int32_t record = 27;
        if ((flags & 0x40) != 0) {
            record = 31;
        } else if ((flags & 0x20) != 0) {
            record = 30;
        } else if ((flags & 0x10) != 0) {
            record = (flags & 0x100) != 0 ? 29 : 28;
        } else if ((flags & 0x80) != 0) {
            record = 33;
        } else if (flags == 2) {
            record = 32;
        }
        AddRecord(winner, record, 1, true);
        const int32_t fighter = FighterNumber(winner);
        if ((flags & (0x20 | 0x40 | 0x400)) == 0) {
            // A win on time plays no sound here, as no blow ended the round.
            if (finishKind != kFinishTimeOver) Send(GameMessage::Sound, 9, fighter, winner);
        } else {
            // Bit 1 marks a special finish, which GetResult reports. Together with bit 2 or 4 it
            // also mutes the finish cue in Announce.
            roundFlags_ |= 1;
            if (fighter == 17) {
                if ((flags & 0x20) != 0) {
                    roundFlags_ |= 2;
                } else if ((flags & 0x40) != 0) {
                    // The host is set here: without one the flags are 0 and this branch is not
                    // taken. Values other than 0 and 1 add no bit.
                    const int32_t byte16 = host_->GetCommandByte16(winner);
                    if (byte16 == 0) roundFlags_ |= 4;
                    if (byte16 == 1) roundFlags_ |= 4 | 0x20;
                }
            } else if (fighter == 37) {
                if ((flags & 0x20) != 0) roundFlags_ |= 2 | 0x40;
            } else if (fighter == 38) {
                if ((flags & 0x20) != 0) {
                    roundFlags_ |= 2 | 0x80;
                } else if ((flags & 0x40) != 0) {
                    roundFlags_ |= 4 | 0x100;
                }
            }
            // Flag 0x400 wins over the other two when several are set; the remaining case is 0x20
            // alone.
            const int32_t type = (flags & 0x400) != 0 ? 20 : (flags & 0x40) != 0 ? 8 : 7;
            Send(GameMessage::Sound, type, fighter, winner);
            AddRecord(winner, 68, 1, true);
        }
    }

    // Has to come before the arcade part, which reads the match winner set in there.
    RecordRoundResult();

    if (BattleKind() == kBattleKindArcade && setup_ != nullptr) {
        for (int32_t side = 0; side < kSideCount; ++side) {
            const BattlePlayerSetup& p = setup_->Players[side];
            const int32_t f = p.Fighter;
            if (p.ControlKind != kControlComputer || Variant() != 2) continue;
            if (f != 16 && f != 17 && f != 18 && f != 37 && f != 38) continue;
            // While the computer's side has not lost the match, each round that fighter 16 fails
            // to win raises the counter. If the match went to the other side, flag 0x10 is set
            // instead.
            if (matchWinner_ == -1 || matchWinner_ == side) {
                if (f == 16 && roundWinner_ != side) ++bossCounter_;
            } else {
                roundFlags_ |= 0x10;
            }
        }
        // Only a count of exactly 1 sets the flag; a second round of this kind takes the counter
        // to 2 and past it.
        if (bossCounter_ == 1) roundFlags_ |= 8;
    }
}

// Books the round for its winner, or for both sides when it was drawn, and then checks whether the
// match is decided. A drawn round counts as a win for each side, which is how both can pass the
// mark together.
void GameManager::RecordRoundResult() {
    const bool standard = Variant() != 3;
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (roundWinner_ != -1 && side != roundWinner_) continue;
        int32_t* s = sides_[side];
        // The old number of wins is the index of the slot, so it is read before the increase: the
        // first win goes to slot 0, the second to slot 1.
        const int32_t slot = s[kSideRoundsWon];
        if (slot >= 0 && slot < kSideFinishSlots) s[slot] = finishKind_;
        ++s[kSideRoundsWon];
        if (roundWinner_ == -1) ++s[kSideDrawnRounds];
        if (standard) {
            const int32_t recoverable =
                HasFighter(side)
                    ? std::clamp(Percent(host_->GetRecoverableVitalityRatio(side)), 0, 100)
                    : 0;
            s[kSideVitalitySum] += recoverable;
            if (side == roundWinner_) {
                // The upper ends belong to the lower band: 20 percent counts under record 62, 21
                // under 63.
                const int32_t record = recoverable <= 10   ? 61
                                       : recoverable <= 20 ? 62
                                       : recoverable <= 40 ? 63
                                       : recoverable <= 60 ? 64
                                       : recoverable <= 80 ? 65
                                                           : 66;
                AddRecord(side, record, 1, true);
                // 1800 frames are 30 units of the clock at 60 frames each. A win within that time
                // earns rating kind 13.
                if ((roundTime_ >> 16) <= 1800) AddRating(side, 13, 0, 0, true);
            }
        }
        if (timerEnabled_) s[kSideTimeSum] += remainingTime_ >> 16;
        if (finishKind_ == kFinishPerfect) ++s[kSidePerfects];
        AddRecord(side, 57, 1, true);
        if (finishKind_ >= 1 && finishKind_ <= 7) {
            // Seven finish kinds map to two rows of records, one for the side and one for its
            // opponent: kind 3 gives 43 + 3 - 1 = 45 and 52. After a drawn round both sides get
            // both.
            AddRecord(side, 43 + finishKind_ - 1, 1, true);
            AddRecord(1 - side, 50 + finishKind_ - 1, 1, true);
        }
        AddRecord(side, 59, 1, true);
        // Record 59 already includes this round, which the running average in record 60 needs.
        // With an average of 1000 over one round and 1600 frames now, it becomes 1000 + 600 / 2 =
        // 1300. The division drops fractions.
        const int32_t count = GetRecord(side, 59);
        const int32_t average = GetRecord(side, 60);
        if (count > 0) {
            const int64_t frames = roundTime_ >> 16;
            SetRecord(side, 60, static_cast<int32_t>(average + (frames - average) / count), 1,
                      true);
        }
    }

    int32_t deciders = 0;
    int32_t decider = -1;
    int32_t totalWins = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        totalWins += sides_[side][kSideRoundsWon];
        // More than half of the rounds decides: with three rounds, 3 / 2 = 1, so two wins are
        // needed.
        if (sides_[side][kSideRoundsWon] > roundCount_ / 2) {
            ++deciders;
            decider = side;
        }
    }
    // One win short of the round count means that the next round is the last. At 1 to 1 of three
    // rounds the sum is 2; a drawn first round leads to the same place at once.
    if (totalWins == roundCount_ - 1) lastRound_ = true;
    if (deciders == 0) {
        // Only the next number changes. The current one must stay valid, because ratings and
        // records of this round still refer to it until StartRound takes the new one over.
        nextRoundNumber_ = std::min(roundNumber_ + 1, roundCount_ - 1);
        return;
    }
    // Two deciders come from a final drawn round. A standard match is then a drawn game with no
    // winner, while in variant 3 the main side takes it.
    if (deciders == 1) {
        matchWinner_ = decider;
    } else if (standard) {
        matchWinner_ = -1;
        drawGame_ = true;
    } else {
        matchWinner_ = MainSide();
    }
    if (standard && matchWinner_ != -1) AddRecord(matchWinner_, 58, 1, true);
    // Must follow the choice of the match winner, since the grades give the winner a larger bonus.
    FillBonusBlocks();
    bossCounter_ = 0;
}

// Each threshold belongs to the higher grade: 69 gives 2 and 70 gives 3.
int32_t GameManager::Grade(int32_t value) {
    if (value >= 78) return 4;
    if (value >= 70) return 3;
    if (value >= 49) return 2;
    if (value >= 26) return 1;
    return 0;
}

// Works out both sides' result words once the match is decided: points first, then three grades
// from the ratings, then values taken over from the set-up. Variant 3 has its own point rates and
// no grades.
void GameManager::FillBonusBlocks() {
    const bool standard = Variant() != 3;
    for (int32_t side = 0; side < kSideCount; ++side) {
        int32_t* b = bonus_[side];
        const int32_t* s = sides_[side];
        std::fill(b, b + kBonusWords, 0);
        if (!standard) {
            b[1] = s[kSideTimeSum] * 1000;
            b[2] = finishKind_ == kFinishStageSuccess ? 30000 : 0;
            // Only full tens count: 57 points give 5 * 100 = 500.
            b[7] = (s[kSidePoints1] / 10) * 100;
            b[8] = s[kSidePoints2];
            continue;
        }
        b[0] = s[kSideVitalitySum] * 100;
        b[1] = s[kSideTimeSum] * 100;
        b[2] = s[kSidePerfects] * 10000;
        // Paid when the opponent has no win at all, 30000 in a match of three rounds. A drawn
        // round counts as a win for the opponent and so rules it out.
        b[3] = sides_[1 - side][kSideRoundsWon] == 0 ? roundCount_ * 10000 : 0;
        // Round numbers start at 0, so one is added to get the rounds played. Averaging over these
        // alone keeps rounds that did not take place from lowering the grade.
        const int32_t rounds = std::clamp(roundNumber_, 0, kRoundSlots - 1) + 1;
        const int32_t bonus = side == matchWinner_ ? 40 : 20;
        for (int32_t which = 0; which < 3; ++which) {
            int32_t sum = 0;
            for (int32_t round = 0; round < rounds; ++round) sum += GetRating(side, which, round);
            // The winner gets 40 on top of the average and the other side 20. An average of 35
            // thus grades as 75, which is 3, for the winner, and as 55, which is 2, for the loser.
            b[4 + which] = Grade(sum / rounds + bonus);
        }
        if (setup_ != nullptr) {
            const BattlePlayerSetup& p = setup_->Players[side];
            b[9] = b[10] = p.SideParam28;
            b[11] = b[12] = p.SideParam29;
            b[13] = b[14] = p.SideParam30;
            b[15] = p.SideParam31;
        }
    }
}

// Belongs after EndRound, whose win counts and finish kind it passes on. It also takes the
// snapshot of gauge and style that SaveRoundState stores later.
void GameManager::NotifyRoundEnd() {
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (roundWinner_ != -1 && side != roundWinner_) continue;
        // One less than the wins is the finish slot that this round filled.
        Send(GameMessage::Cockpit, 2, side, sides_[side][kSideRoundsWon] - 1, finishKind_);
    }
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (!HasFighter(side)) continue;
        sides_[side][kSideLastSuperGauge] = host_->GetSuperGauge(side);
        sides_[side][kSideLastStyle] = host_->GetFightingStyle(side);
    }
    const bool twoPlayers = setup_ != nullptr && setup_->IsVersusBattle();
    if (IsMatchDecided() &&
        (BattleKind() == kBattleKindVersus || (BattleKind() == kBattleKindArcade && twoPlayers))) {
        for (int32_t side = 0; side < kSideCount; ++side) {
            // The streak is only computed for display and the side's own word keeps its old value.
            // GetResult adds the same one again, so storing it here would count the win twice.
            const int32_t streak =
                side == matchWinner_ ? std::min(sides_[side][kSideWinStreak] + 1, 9999) : 0;
            Send(GameMessage::Cockpit, 3, side, streak);
        }
    }
    IRoundListener* listener = setup_ != nullptr ? setup_->Block.Listener : nullptr;
    if (listener == nullptr) return;
    for (int32_t side = 0; side < kSideCount; ++side) {
        // A new report for each pass keeps values from leaking to the other side. A side without a
        // fighter is reported too, with gauge fields left at their defaults.
        RoundSideReport report;
        if (HasFighter(side)) {
            report.recoverableVitalityPercent = Percent(host_->GetRecoverableVitalityRatio(side));
            report.levelGaugePercent = host_->GetLevelGaugePercent(side);
        }
        report.roundFrames = roundTime_ >> 16;
        report.won = side == roundWinner_ ? 1 : 0;
        listener->OnRoundSide(side, report);
    }
}

// Outside the fight only forced amounts count. The sum has no upper limit here.
void GameManager::AddScore(int32_t side, int32_t amount, bool force) {
    if (IsSide(side) && (force || IsFighting())) sides_[side][kSideScore] += amount;
}

void GameManager::ReportEvent(int32_t side, int32_t event) {
    if (!IsSide(side) || event < 0 || event > 6 || !CanScore(side)) return;
    if (event == 0) {
        // The first attack is given once per round, whichever side lands it. The mask is nonzero
        // from then on, whatever its sign, and a trial starts that way.
        if (BattleKind() == kBattleKindTrial || firstAttackMask_ != 0) return;
        firstAttackMask_ |= 1 << side;
    }
    // In the sound, rating and second record columns, -1 means none. Event 3, for example, gives
    // 500 points and notice 3, adds to records 8 and 67, and leaves sound and rating out.
    static constexpr struct {
        int32_t score, notice, sound, rating, record1, record2;
    } kEvents[7] = {
        {2000, 1, 0, 7, 35, -1},  {1000, 4, -1, 8, 36, -1}, {500, 2, -1, 9, 37, -1},
        {500, 3, -1, -1, 8, 67},  {500, 3, -1, 3, 9, 67},   {100, 3, -1, -1, 67, -1},
        {500, 3, -1, -1, 71, 67},
    };
    const auto& e = kEvents[event];
    AddScore(side, e.score, false);
    Send(GameMessage::Notice, e.notice, side, 0, e.score);
    if (e.sound >= 0) Send(GameMessage::Sound, e.sound, 0, side);
    if (e.rating >= 0) AddRating(side, e.rating, 0, 0, false);
    AddRecord(side, e.record1, 1, false);
    if (e.record2 >= 0) AddRecord(side, e.record2, 1, false);
}

// Kind 0 adds to the score and shows a notice. Kinds 1 and 2 only collect points, which
// FillBonusBlocks turns into result words in variant 3. Other kinds are ignored.
void GameManager::AddMainPlayerPoints(int32_t kind, int32_t amount, bool force) {
    if (!force && !IsFighting()) return;
    const int32_t side = MainSide();
    if (kind == 0) {
        sides_[side][kSideScore] += amount;
        Send(GameMessage::Notice, 9, side, 0, amount);
    } else if (kind == 1) {
        sides_[side][kSidePoints1] += amount;
    } else if (kind == 2) {
        sides_[side][kSidePoints2] += amount;
    }
}

void GameManager::IncrementSideCounter(int32_t side) {
    if (IsSide(side)) ++sides_[side][kSideCounter];
}

int32_t GameManager::GetRating(int32_t side, int32_t which, int32_t round) const {
    if (!IsSide(side) || which < 0 || which > 2 || round < 0 || round >= kRoundSlots) return 0;
    // The three ratings lie behind each other in blocks of one word per round. With seven slots,
    // rating 1 in round 2 is word 1 * 7 + 2 = 9 from the start, so the blocks must stay adjacent.
    return sides_[side][kSideRatingA + which * kRoundSlots + round];
}

// Adds to one of three ratings of the current round. What flags means depends on the kind: bits
// for kind 0, an amount for kinds 2, 5 and 6. Only kind 0 looks at value. Each sum is cut to 0 to
// 100 at once, so points above 100 are lost and cannot balance a later deduction.
void GameManager::AddRating(int32_t side, int32_t kind, int32_t flags, int32_t value, bool force) {
    if (!IsSide(side) || !(force || CanScore(side))) return;
    const int32_t round = roundNumber_;
    if (round < 0 || round >= kRoundSlots) return;
    int32_t* a = &sides_[side][kSideRatingA + round];
    int32_t* b = &sides_[side][kSideRatingB + round];
    int32_t* c = &sides_[side][kSideRatingC + round];
    switch (kind) {
        case 0:
            // The two large flags give fixed points. Otherwise a share of value counts, 10 percent
            // if both bits of 0x11 are set and 5 percent if not: a value of 150 gives 15 or,
            // rounded down, 7.
            if ((flags & 0x40) != 0) {
                *a += 30;
            } else if ((flags & 0x20) != 0) {
                *a += 20;
            } else if ((flags & 0x11) == 0x11) {
                *a += value * 10 / 100;
            } else {
                *a += value * 5 / 100;
            }
            break;
        case 1:
            *a += 15;
            break;
        case 2:
            *b += flags;
            break;
        case 3:
            *b += 5;
            break;
        case 4:
            *b += 3;
            break;
        case 5:
            *b += flags / 2;
            break;
        case 6:
            *b += flags * 2;
            break;
        case 7:
        case 9:
        case 11:
            *c += 10;
            break;
        case 8:
        case 12:
            *c += 5;
            break;
        case 13:
            *c += 20;
            break;
        default:
            break;
    }
    *a = std::clamp(*a, 0, 100);
    *b = std::clamp(*b, 0, 100);
    *c = std::clamp(*c, 0, 100);
}

const int32_t* GameManager::GetRecords(int32_t side) const {
    return IsSide(side) ? &sides_[side][kSideRecords] : nullptr;
}

int32_t GameManager::GetRecord(int32_t side, int32_t id) const {
    if (!IsSide(side) || id < 0 || id >= kRecordCount) return 0;
    return sides_[side][kSideRecords + id];
}

// Mode 1 replaces the word, mode 2 keeps the smaller and mode 3 the larger value; another mode
// changes nothing. Unlike AddRecord, this does not tell the host.
void GameManager::SetRecord(int32_t side, int32_t id, int32_t value, int32_t mode, bool force) {
    if (!IsSide(side) || id < 0 || id >= kRecordCount || !(force || IsFighting())) return;
    int32_t& word = sides_[side][kSideRecords + id];
    if (mode == 1) word = value;
    if (mode == 2) word = std::min(word, value);
    if (mode == 3) word = std::max(word, value);
}

// The side's own word is always raised once the checks pass. The host hears of it only in the
// listed battle kinds, outside replay mode 2, and for a side under local or dummy control.
void GameManager::AddRecord(int32_t side, int32_t id, int32_t amount, bool force) {
    if (!IsSide(side) || id < 0 || id >= kRecordCount || !(force || IsFighting())) return;
    sides_[side][kSideRecords + id] += amount;
    const BattleRule* rule = Rule();
    const int32_t kind = BattleKind();
    const bool listened = kind == 0 || kind == 1 || kind == 5 || kind == 6;
    // The callback keeps the player's own statistics: the computer's records stay out of them.
    const int32_t control = setup_ != nullptr && side < setup_->Block.PlayerCount
                                ? setup_->Players[side].ControlKind
                                : -1;
    const bool eligible = control == kControlLocal || control == kControlDummy;
    if (host_ != nullptr && listened && rule->ReplayMode != 2 && eligible)
        host_->OnRecord(side, id, amount);
}

// Sends the calls of a round in phases: the round call, the start, the finish, the winner and the
// perfect win. Phases 2 to 4 read finish kind, flags and winner, so EndRound must have run before
// them.
void GameManager::Announce(int32_t phase) {
    const int32_t kind = BattleKind();
    const bool practice =
        kind == kBattleKindTraining || kind == kBattleKindTraining2 || kind == kBattleKindTrial;
    switch (phase) {
        case 0: {
            const int32_t call = GetRoundCall();
            // Standard battles send a small code, 2 for a drawn game, 1 for the last round and 0
            // otherwise. The practice kinds send the round call itself.
            const int32_t argument = call == -3 ? 2 : call == -2 ? 1 : 0;
            Send(GameMessage::Announce, practice ? 14 : 0, practice ? call : argument);
            if (host_ != nullptr) host_->StartRoundMusic();
            break;
        }
        case 1:
            Send(GameMessage::Announce, 3);
            Cue(1, practice ? 151 : 152);
            Cue(0, 149);
            break;
        case 2: {
            if (finishKind_ == kFinishStageSuccess || finishKind_ == kFinishStageFailure) break;
            // A special finish with bit 2 or 4 suppresses only the cue; the announcement is still
            // sent.
            const bool quiet = (roundFlags_ & 1) != 0 && (roundFlags_ & 6) != 0;
            if (finishKind_ == kFinishDoubleKnockOut) {
                Send(GameMessage::Announce, 5);
                if (!quiet) Cue(1, 156);
            } else if (finishKind_ == kFinishTimeOver) {
                Send(GameMessage::Announce, 6);
                if (!quiet) Cue(1, 154);
            } else {
                Send(GameMessage::Announce, 4);
                if (!quiet) Cue(1, 153);
            }
            break;
        }
        case 3:
            // The trial is tested first because it is one of the practice kinds as well and would
            // otherwise reach the later branches.
            if (kind == kBattleKindTrial) {
                Send(GameMessage::Announce, 13);
                Cue(1, 181);
                Cue(0, 183);
            } else if (practice && Variant() == 3 && finishKind_ == kFinishStageSuccess) {
                Send(GameMessage::Announce, 8, roundWinner_);
                Cue(1, 157);
                Cue(0, 174);
            } else if (roundWinner_ == -1) {
                Send(GameMessage::Announce, 7);
                Cue(1, 155);
            } else {
                // One player at this machine hears its own win or loss; otherwise (two players
                // here, or none) the winner is called by its fighter.
                int32_t local = -1;
                if (LocalSides(&local) == 1) {
                    const bool won = roundWinner_ == local;
                    Send(GameMessage::Announce, won ? 9 : 10, roundWinner_);
                    Cue(1, won ? 160 : 161);
                } else {
                    Send(GameMessage::Announce, 11, roundWinner_);
                    Send(GameMessage::Sound, 18, FighterNumber(roundWinner_), roundWinner_);
                }
            }
            break;
        case 4:
            // A perfect win has a phase of its own, so it can follow the winner's call.
            if (finishKind_ == kFinishPerfect && roundWinner_ != -1) {
                Send(GameMessage::Announce, 8, roundWinner_);
                Cue(1, 157);
                Cue(0, 174);
            }
            break;
        default:
            break;
    }
}

void GameManager::AnnounceReady() {
    ++announcements_;
    Send(GameMessage::Announce, 1);
}

void GameManager::SendCursors(int32_t kind, int32_t phase) {
    if (phase != 0 && phase != 1) return;
    // Phase 1 leaves the cursors alone while the pause or its menu covers the battle.
    if (phase == 1 && host_ != nullptr && host_->IsPauseOrMenuOpen()) return;
    for (int32_t side = 0; side < kSideCount; ++side) Send(GameMessage::Cursor, kind, side);
}

void GameManager::CursorPhase(int32_t phase) {
    SendCursors(0, phase);
}

void GameManager::CursorPhase2(int32_t phase) {
    SendCursors(1, phase);
}

void GameManager::SendResult(int32_t kind) {
    // Noted before the switch, so the kind is remembered even when nothing is sent, as for a match
    // result in a trial.
    lastResultSent_ = kind;
    switch (kind) {
        case 0:
            Send(GameMessage::Cockpit, 5);
            break;
        case 1:
            if (BattleKind() != kBattleKindTrial) SendMatchResult();
            break;
        case 2:
            Send(GameMessage::Result, 2, MainSide());
            break;
        case 3:
            Send(GameMessage::Result, 3);
            break;
        default:
            break;
    }
}

// Counts the sides steered at this machine and writes the lowest one to first, or -1 if there are
// none. In replay mode 2 only side 0 counts, whatever its control kind. The pointer must not be
// null.
int32_t GameManager::LocalSides(int32_t* first) const {
    int32_t count = 0;
    *first = -1;
    if (setup_ == nullptr) return 0;
    for (int32_t side = 0; side < kSideCount && side < setup_->Block.PlayerCount; ++side) {
        const int32_t kind = setup_->Players[side].ControlKind;
        const bool local = setup_->Block.Rule.ReplayMode == 2
                               ? side == 0
                               : kind == kControlLocal || kind == kControlDummy;
        if (!local) continue;
        if (count++ == 0) *first = side;
    }
    return count;
}

// The match result for the result screen: whose result it shows and whether that is a win, as
// the sides are steered (players, local players, a spectator).
void GameManager::SendMatchResult() {
    if (setup_ == nullptr) return;
    const int32_t count = std::clamp(setup_->Block.PlayerCount, 0, kSideCount);
    int32_t players[kSideCount] = {-1, -1};
    int32_t locals[kSideCount] = {-1, -1};
    int32_t playerCount = 0;
    int32_t localCount = 0;
    for (int32_t side = 0; side < count; ++side) {
        const int32_t kind = setup_->Players[side].ControlKind;
        if (kind == kControlLocal || kind == kControlRemote || kind == kControlDummy)
            players[playerCount++] = side;
        const bool local = setup_->Block.Rule.ReplayMode == 2
                               ? side == 0
                               : kind == kControlLocal || kind == kControlDummy;
        if (local) locals[localCount++] = side;
    }
    const auto isLocal = [&](int32_t side) {
        // Unused entries of locals hold -1, and so does the winner after a draw. Without the first
        // test a draw would pass as a local win.
        return side != -1 && (side == locals[0] || side == locals[1]);
    };
    // With no player on either side, the winner's result is shown as a win.
    int32_t shown = matchWinner_;
    int32_t flag = 1;
    if (playerCount == 1) {
        flag = matchWinner_ != -1 && matchWinner_ == players[0] ? 1 : 0;
        shown = players[0];
    } else if (playerCount == 2) {
        // With two players and neither of them local, training source 2 shows the match from the
        // main player's point of view.
        if (localCount == 0 && setup_->Block.Rule.TrainingSource == 2) {
            shown = setup_->Block.MainPlayer;
            flag = matchWinner_ == shown ? 1 : 0;
        } else {
            // A local winner is shown as a win. Otherwise the first local side sees its own loss,
            // and a draw is treated the same way.
            flag = isLocal(matchWinner_) ? 1 : 0;
            if (flag == 0) shown = locals[0];
        }
    }
    // The number may still be -1, for example after a draw without a local side. It is used as an
    // array index next, so the winner or side 0 steps in.
    if (!IsSide(shown)) shown = matchWinner_ != -1 ? matchWinner_ : 0;
    const int32_t watched = host_ != nullptr && host_->IsWatchedBattle() ? 1 : 0;
    const int32_t* bonus = bonus_[shown];
    GameMessageRecord m;
    m.message = GameMessage::Result;
    m.a = matchWinner_;
    m.b = flag;
    // Words 0 and 1 stay empty because the winner and the flag travel in a and b. Counting starts
    // at 2 so that the total includes them. The longest list has 11 words, so there must be room
    // for at least eight in more.
    int32_t words[3 + kGameMessageMoreWords] = {};
    int32_t n = 2;
    if (BattleKind() == kBattleKindArcade && playerCount > 0) {
        m.kind = 0;
        for (int32_t i = 0; i < 4; ++i) words[n++] = bonus[i];
        words[n++] = sides_[shown][kSideScore];
        words[n++] = 1;
        words[n++] = watched;
    } else {
        m.kind = 1;
        for (int32_t i = 4; i < 7; ++i) words[n++] = bonus[i];
        words[n++] = 1;
        words[n++] = watched;
        const int32_t param27 = localCount > 0 ? setup_->Players[locals[0]].SideParam27 : 0;
        words[n++] = param27;
        if (param27 != 0) {
            words[n++] = bonus[11];
            words[n++] = bonus[12];
            // Gives 1 if the second of the pair is larger, 2 if it is smaller and 0 if they are
            // equal.
            words[n++] = bonus[13] < bonus[14] ? 1 : bonus[14] < bonus[13] ? 2 : 0;
        }
    }
    // The third word goes into c and the rest into more. Since the buffer starts zeroed, words
    // past the count are sent as 0.
    m.c = words[2];
    for (int32_t i = 0; i < kGameMessageMoreWords; ++i) m.more[i] = words[3 + i];
    m.count = n;
    if (host_ != nullptr) host_->Send(m);
}

void GameManager::ContinuePhase(int32_t phase, int32_t value) {
    switch (phase) {
        case 0:
            Send(GameMessage::Continue, 0, value);
            Cue(1, 200);
            Cue(0, 175);
            break;
        case 1:
            Send(GameMessage::Continue, 2, value);
            // The cue follows the count downwards: value 9 plays cue 200 and value 0 plays cue
            // 209.
            Cue(1, 209 - value);
            break;
        case 2:
            Send(GameMessage::Continue, 1, value);
            if (host_ != nullptr) host_->StopCue(0);
            break;
        case 3:
            Send(GameMessage::Continue, 3, value);
            Cue(1, 210);
            break;
        case 4:
            // Phase 4 sends its own message and then the one that phase 2 uses, but without
            // stopping the cue.
            Send(GameMessage::Continue, 4, value);
            Send(GameMessage::Continue, 1, value);
            break;
        default:
            break;
    }
}

// Stores what is needed to take up the match at this round: finish slots, wins, score, gauge and
// style. Gauge and style are the values last caught by NotifyRoundEnd. Ratings, records and sums
// are not part of it.
void GameManager::SaveRoundState(RoundRecord* record) const {
    if (record == nullptr) return;
    record->setup = setup_;
    for (int32_t side = 0; side < kSideCount; ++side) {
        int32_t* w = record->sides[side].words;
        // Copies up to and including the win count, which relies on the finish slots lying in
        // front of it.
        for (int32_t i = 0; i <= kSideRoundsWon; ++i) w[i] = sides_[side][i];
        w[kRoundSuperGauge] = sides_[side][kSideLastSuperGauge];
        w[kRoundScore] = sides_[side][kSideScore];
        w[kRoundFightingStyle] = sides_[side][kSideLastStyle];
    }
    record->round = roundNumber_;
}

// To be used after StartBattle, which would wipe the restored words and supplies the round count
// used here. The last-round mark is not stored but derived again from the wins. Both round numbers
// are set, so a following StartRound plays the saved round.
void GameManager::RestoreRoundState(const RoundRecord& record) {
    int32_t totalWins = 0;
    for (int32_t side = 0; side < kSideCount; ++side) {
        SetSideRoundWords(side, record.sides[side]);
        totalWins += sides_[side][kSideRoundsWon];
    }
    roundNumber_ = std::clamp(record.round, 0, kRoundSlots - 1);
    nextRoundNumber_ = roundNumber_;
    lastRound_ = totalWins == roundCount_ - 1;
}

void GameManager::SetSideRoundWords(int32_t side, const RoundSideRecord& words) {
    if (!IsSide(side)) return;
    for (int32_t i = 0; i <= kSideRoundsWon; ++i) sides_[side][i] = words.words[i];
    sides_[side][kSideLastSuperGauge] = words.words[kRoundSuperGauge];
    sides_[side][kSideScore] = words.words[kRoundScore];
    sides_[side][kSideLastStyle] = words.words[kRoundFightingStyle];
}

// Fills the record from an empty one, so a side without a fighter keeps the defaults. The set-up
// is copied for each side and only the copy is changed.
void GameManager::GetResult(BattleResult* record) const {
    if (record == nullptr) return;
    *record = MakeEmptyResult();
    if (setup_ == nullptr) return;
    const bool streakGrows = BattleKind() == kBattleKindVersus ||
                             (BattleKind() == kBattleKindArcade && setup_->IsVersusBattle());
    for (int32_t side = 0; side < kSideCount; ++side) {
        if (setup_->Players[side].Fighter < 0) continue;
        BattleResultSide& out = record->sides[side];
        out.setup = setup_->Players[side];
        // The host fills its gauges first; the manager's own words come after and win if both
        // write the same place.
        if (host_ != nullptr) host_->GetResultGauges(side, out.words);
        out.words[kResultWins] = sides_[side][kSideRoundsWon];
        int32_t streak = 0;
        // Only the match winner keeps a streak, and it grows just in versus and two-player arcade
        // battles, up to 9999. The loser, or both sides after a draw, end with 0.
        if (side == matchWinner_) {
            streak = sides_[side][kSideWinStreak];
            if (streakGrows) streak = std::min(streak + 1, 9999);
        }
        out.words[kResultWinStreak] = streak;
        out.words[kResultScore] = sides_[side][kSideScore];
        // The block's set-up words carry the score, the win streak and the 72 records on to the
        // next battle (a versus rematch takes the last two back into its set-up).
        out.setup.SideParam21 = sides_[side][kSideScore];
        out.setup.SideParam24 = streak;
        for (int32_t id = 0; id < kRecordCount && id < kExtraWordCount; ++id)
            out.setup.ExtraWords[id] = sides_[side][kSideRecords + id];
        for (int32_t which = 0; which < 3; ++which) {
            // Words 4 to 6 of the bonus block are the grades, which are 0 as long as the match is
            // undecided.
            out.words[kResultGrades + which] = bonus_[side][4 + which];
        }
    }
    record->resultValue = resultValue_;
    record->matchWinner = matchWinner_;
    // Reflects the last finished round only, because the flags are cleared at the start and at the
    // end of each round.
    record->specialFinish = roundFlags_ & 1;
}

BattleResult GameManager::MakeEmptyResult() {
    return BattleResult{};
}

}  // namespace Prelk::Game::Battle

/*
 * Decides, frame by frame or event by event, when the rival battle asks for a narration line. A
 * null Observation is the frame's poll and drives the observers that read the fighters from the
 * battle host; the two technique-hit observers react only to attacks, and the random one takes
 * both polls and played lines. Conditions that span several frames are held in state_ and a few
 * counters. Send hands the request to the functor and returns nothing, so an observer moves on
 * whether or not its line is accepted.
 */
#include "battle/sound/nar_trg_observers.h"

#include <cmath>

#include "battle/sound/sound_battle_host.h"
#include "battle/sound/sound_handlers.h"

namespace Prelk::Game::Battle::Sound {

namespace {

constexpr float kStepAwayDistance = 4.0f;
constexpr int32_t kAnchorPoint = 1;
constexpr int32_t kWaitingFighter = 6;
constexpr int32_t kWaitingFrames = 55;
constexpr float kRandomLineFrames = 300.0f;

bool EitherReacting(const IBattleHost* host) {
    return host->IsReacting(0) || host->IsReacting(1);
}

// The side ahead on vitality; `tie` when level.
int32_t Leader(const IBattleHost* host, int32_t tie) {
    const int32_t a = host->GetVitalityRatio(0);
    const int32_t b = host->GetVitalityRatio(1);
    return a > b ? 0 : b > a ? 1 : tie;
}

// The first side found in its special state (side 0 first), or -1.
int32_t SpecialSide(const IBattleHost* host) {
    for (int32_t side = 0; side < 2; ++side)
        if (host->IsInSpecialState(side)) return side;
    return -1;
}

}  // namespace

void NarTrgObserverStepAway::Step(const Observation* what) {
    if (what != nullptr) return;
    const IBattleHost* host = GetBattleHost();
    const float* a = host->GetPoint(0, kAnchorPoint);
    const float* b = host->GetPoint(1, kAnchorPoint);
    if (a == nullptr || b == nullptr) return;
    const float dx = a[0] - b[0];
    const float dz = a[2] - b[2];
    // Only components 0 and 2 count, component 1 is ignored: offsets of 3 and 3 give about 4.24
    // and pass, 3 and 2 give about 3.61 and do not.
    if (std::sqrt(dx * dx + dz * dz) < kStepAwayDistance || EitherReacting(host)) return;
    Send({19, 0, Leader(host, GetRivalSide()), 0});
    state_ = 0;
}

void SpecialStateObserver::Reset() {
    state_ = 1;
    watched_ = other_ = -1;
}

void SpecialStateObserver::StartWatching(const IBattleHost* host) {
    watched_ = SpecialSide(host);
    if (watched_ < 0) return;
    other_ = 1 - watched_;
    state_ = 2;
}

void NarTrgObserverDodgeUcAndAttack::Step(const Observation* what) {
    if (what != nullptr) return;
    const IBattleHost* host = GetBattleHost();
    switch (state_) {
        case 1:
            StartWatching(host);
            return;
        case 2:
            // The hit is tested before the end of the special state, so a hit that also ends that
            // state still leads to state 3.
            if (host->IsReacting(watched_))
                state_ = 3;
            else if (!host->IsInSpecialState(watched_))
                state_ = 1;
            return;
        case 3:
            if (host->IsReacting(watched_)) return;
            Send({24, 1, other_, 0});
            state_ = 1;
            return;
        default:
            return;
    }
}

void NarTrgObserverDodgeUc::Step(const Observation* what) {
    if (what != nullptr) return;
    const IBattleHost* host = GetBattleHost();
    switch (state_) {
        case 1:
            StartWatching(host);
            return;
        case 2: {
            // The end of the special state speaks even when the other side was hit this frame.
            if (!host->IsInSpecialState(watched_)) {
                const int32_t c = watched_ == 1 - GetRivalSide() ? 25 : 27;
                Send({c, 0, other_, 0}, {c + 1, 1, watched_, 0});
                state_ = 1;
            } else if (host->IsReacting(other_)) {
                // The other side was hit, so this special state stays silent; state 3 sits it out,
                // or the same one would be picked up again at once.
                state_ = 3;
            }
            return;
        }
        case 3:
            if (!host->IsInSpecialState(watched_)) state_ = 1;
            return;
        default:
            return;
    }
}

void NarTrgObserverDeclineParam::Reset() {
    state_ = 1;
    // Clearing the tag lets another round be taken as the deciding one.
    roundTag_ = -1;
    fired_ = 0;
}

void NarTrgObserverDeclineParam::Step(const Observation* what) {
    if (what != nullptr || steps_ <= 0) return;
    const IBattleHost* host = GetBattleHost();
    // Integer division: with 3 rounds a side needs 1 win to qualify, with 5 rounds it needs 2.
    const int32_t deciding = host->GetRoundCount() / 2;
    if (host->GetWinCount(0) != deciding && host->GetWinCount(1) != deciding) return;
    const int32_t round = host->GetRoundNumber();
    // The first qualifying round is remembered, and polls from other rounds are ignored until
    // Reset.
    if (roundTag_ == -1) roundTag_ = round;
    if (round != roundTag_) return;
    if (state_ == 1) {
        // Vitality is judged only after a reaction has begun and ended, so hits within one
        // unbroken reaction are added up.
        if (EitherReacting(host)) state_ = 2;
        return;
    }
    if (EitherReacting(host)) return;
    const float step = 150.0f / static_cast<float>(steps_);
    // A ratio of 65536 is 100 percent, so two full fighters give lost = 0. With steps_ 3 a step is
    // 50: ratios of 65536 and 26214 give about 60 lost, which passes one threshold. A loss of
    // exactly 50 passes none, as the comparison is strict.
    const float lost = 200.0f - (static_cast<float>(host->GetVitalityRatio(0)) +
                                 static_cast<float>(host->GetVitalityRatio(1))) *
                                    100.0f / 65536.0f;
    // Every threshold passed counts at once: a hit over two thresholds speaks the later one.
    int32_t passed = fired_;
    while (passed < steps_ && static_cast<float>(passed + 1) * step < lost) ++passed;
    if (passed > fired_) {
        fired_ = passed;
        const int32_t p = GetRivalSide();
        // Extra is the zero-based threshold, so each one has its own cue.
        Send({33, 0, p, fired_ - 1}, {34, 1, 1 - p, fired_ - 1});
    }
    state_ = fired_ == steps_ ? 0 : 1;
}

void NarTrgObserverInverseRecovery::Reset() {
    changes_ = 0;
    lastLeader_ = -1;
}

void NarTrgObserverInverseRecovery::Step(const Observation* what) {
    if (what != nullptr) return;
    const int32_t leader = Leader(GetBattleHost(), -1);
    // The first side to lead is only the starting point, not a change of lead.
    if (lastLeader_ == -1) {
        lastLeader_ = leader;
        return;
    }
    // A level score keeps the last leader, so going level and then ahead again on the same side is
    // no change. Leads of 0, 1, 0, 1 make three changes and speak for side 1.
    if (leader == -1 || leader == lastLeader_) return;
    lastLeader_ = leader;
    if (++changes_ < 3) return;
    Send({35, 0, leader, 0});
    changes_ = 0;
}

void NarTrgObserverWaiting::Reset() {
    state_ = 1;
    count_ = 0;
}

void NarTrgObserverWaiting::Step(const Observation* what) {
    if (what != nullptr) return;
    const IBattleHost* host = GetBattleHost();
    int32_t side = -1;
    for (int32_t s = 0; s < 2 && side < 0; ++s)
        if (host->GetFighterId(s) == kWaitingFighter) side = s;
    if (side < 0) return;
    if (state_ == 1) {
        // The frame that first finds the fighter neutral is not counted; the 55 frames start with
        // the next poll.
        if (host->IsNeutral(side)) state_ = 2;
        return;
    }
    if (!host->IsNeutral(side)) {
        count_ = 0;
        state_ = 1;
        return;
    }
    ++count_;
    // A reaction on either side restarts the count but keeps state 2, while leaving neutral goes
    // back to state 1.
    if (EitherReacting(host)) count_ = 0;
    if (count_ < kWaitingFrames) return;
    const int32_t p = GetRivalSide();
    Send({36, 1, p, 0}, {37, 1, 1 - p, 0});
    state_ = 0;
}

void NarTrgObserverRandom::Reset() {
    lastLine_ = 0.0f;
    elapsed_ = 0.0f;
}

void NarTrgObserverRandom::Step(const Observation* what) {
    // Battle time, not frames of this observer: a slowed battle counts slower.
    const float now = static_cast<float>(GetBattleHost()->GetBattleTime()) / 65536.0f;
    const int32_t p = GetRivalSide();
    if (what != nullptr) {
        // Only the rival side's lines push the next random one back; the other side's lines do
        // not.
        if (what->kind == Observation::kLinePlayed && what->side == p) lastLine_ = now;
        return;
    }
    elapsed_ = now - lastLine_;
    if (elapsed_ <= kRandomLineFrames) return;
    // If the handler plays this at once, it calls back into Step with the played line before Send
    // returns. That call only writes lastLine_, and the line below sets the same value even when
    // the request was refused.
    Send({38, 0, p, 0});
    lastLine_ = now;
}

void NarTrgObserverTechniqueHitZorExt::Step(const Observation* what) {
    if (what == nullptr || what->kind != Observation::kAttack) return;
    const int32_t s = what->side;
    // The side is checked before it is used to look up the fighter.
    if (s != 0 && s != 1) return;
    const int32_t m = what->value;
    switch (GetBattleHost()->GetFighterId(s)) {
        case 2:
            if (m >= 104 && m <= 107) Send({29, 0, s, 0});
            if (m >= 114 && m <= 117) Send({31, 0, s, 0});
            return;
        case 34:
            if (m >= 106 && m <= 117)
                Send({29, 0, s, 0});
            else if ((m >= 100 && m <= 104) || m == 145)
                Send({31, 0, s, 0});
            return;
        default:
            return;
    }
}

void NarTrgObserverTechniqueHitPoq::Step(const Observation* what) {
    if (what == nullptr || what->kind != Observation::kAttack) return;
    const int32_t s = what->side;
    if (s != 0 && s != 1) return;
    const int32_t fighter = GetBattleHost()->GetFighterId(s);
    const int32_t p = GetRivalSide();
    if (state_ == 1 && fighter == 5 && what->value == 90 && (what->flags & 0x10) != 0) {
        Send({29, 1, p, 0}, {30, 0, 1 - p, 0});
        state_ = 2;
    } else if (state_ == 2 && fighter == 15 && (what->value == 130 || what->value == 110)) {
        Send({31, 0, p, 0}, {32, 1, 1 - p, 0});
        state_ = 1;
    }
}

}  // namespace Prelk::Game::Battle::Sound

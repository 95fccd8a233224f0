// Stage reactions: the weighted pick, the motion hand-over (Apply) and the twelve handlers.
#include "battle/world/stage/stage_reaction.h"

#include <new>
#include <strings.h>

#include "battle/base/system_link.h"
#include "battle/world/stage/stage_object.h"
#include "battle/world/stage/stage_signals.h"
#include "render/assets/em_animation.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Decides which motion a stage object plays in answer to the fight. Run gathers the object's
// position and the frame's state, then lets the handler of the current kind choose the next kind,
// from signals near the object, signals anywhere, or the knock-out, combo and stall state. Close
// signals act at once, while most fight-wide events first wait out a random delay through
// StartPending and RunPending. Apply then makes the kind current and has its ReactionParam pick a
// motion by weight. The handlers share kind_, the one pending kind with its timer, and the
// reaction's own random generator.
struct KindInfo {
    const char* name;
    float radius;
    int32_t signal;  // the stage signal that triggers the kind; -1 for none
};
// The row number is the reaction kind, so the rows must keep the order of the kReaction constants.
// A radius of -1 sets no distance limit.
constexpr KindInfo kKinds[kReactionKindCount] = {
    {"IDLE", -1.0f, -1},
    {"KO", -1.0f, -1},
    {"BLOW", 3.0f, kSignalBlow},
    {"BOUND_S", 3.5f, kSignalBoundSmall},
    {"BOUND_L", 8.0f, kSignalBoundLarge},
    {"TORNADO", 5.0f, kSignalTornado},
    {"FLARE", 6.0f, kSignalFlare},
    {"INVOKE_UC", -1.0f, kSignalUltra},
    {"INVOKE_SC", -1.0f, kSignalSuper},
    {"COMBO", -1.0f, -1},
    {"BOOING", -1.0f, -1},
    {"DAMAGE", -1.0f, kSignalDamage},
};

// The fight counts as stalled after 600 frames without a hit (16.16).
constexpr int32_t kStalledTime = 600 << 16;
constexpr int32_t kComboThreshold = 3;
// These are the longest delays, in units of frame.step; StartPending scales them by a random
// fraction.
constexpr float kPendingShort = 30.0f;
constexpr float kPendingCombo = 60.0f;
constexpr float kPendingBooing = 200.0f;

// Takes one draw from the battle's random generator, so each reaction created shifts the battle's
// later draws. Without a system or generator the seed is 0.
uint32_t NextBattleSeed() {
    ISystem* system = ISystem::GetInstance();
    Eva::EmRandom* random = system != nullptr ? system->GetRandom() : nullptr;
    return random != nullptr ? random->Next() : 0;
}

// The object's motion has run out (or none is selected).
bool IsMotionEnded(const Object& object) {
    if (object.GetMotion() == -1) return true;
    const Eva::EmAnimation* motion = object.GetMotionPlayer();
    // A selected motion without a player counts as still running.
    if (motion == nullptr) return false;
    // GetFrame is 16.16 fixed point and frames count from 0, so a motion of 60 frames has ended
    // once it reaches frame 59.
    return static_cast<float>(motion->GetFrame()) / 65536.0f >=
           static_cast<float>(motion->GetFrameCount() - 1);
}

}  // namespace

// The result is the row in kKinds, which is also the kind; a null or unknown name gives -1.
int32_t ReactionKindFromName(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t k = 0; k < kReactionKindCount; ++k)
        if (strcasecmp(kKinds[k].name, name) == 0) return k;
    return -1;
}

float ReactionDefaultRadius(int32_t kind) {
    return kind >= 0 && kind < kReactionKindCount ? kKinds[kind].radius : -1.0f;
}

// ---- ReactionParam ----

ReactionParam::ReactionParam(int32_t kind, int32_t count)
    : radius(ReactionDefaultRadius(kind)),
      count_(count),
      entries_(new (std::nothrow) ReactionEntry[count]) {
    // With a count of 0 the setters ignore every index and Pick returns -1, so the null array is
    // never read.
    if (entries_ == nullptr) count_ = 0;
}

ReactionParam::~ReactionParam() {
    delete[] entries_;
}

void ReactionParam::SetEntry(int32_t index, float weight, int32_t motion) {
    if (index < 0 || index >= count_) return;
    entries_[index].weight = weight;
    entries_[index].motion = motion;
}

// Apply loops only when `end` is above 0; an entry with an end of 0 plays through once.
void ReactionParam::SetLoopFrames(int32_t index, float start, float end) {
    if (index < 0 || index >= count_) return;
    entries_[index].loopStart = start;
    entries_[index].loopEnd = end;
}

// Apply reads the flag when it picks the entry: 0 takes kObjectLookAt off the object, any other
// value puts it on.
void ReactionParam::SetNeckControl(int32_t index, int32_t flag) {
    if (index >= 0 && index < count_) entries_[index].neckControl = flag;
}

// A negative id lets the entry answer to any player.
void ReactionParam::SetPlayerId(int32_t index, int32_t id) {
    if (index >= 0 && index < count_) entries_[index].playerId = id;
}

// Picks an entry with a chance proportional to its weight, among those with a positive weight
// whose player fits; a negative filter fits all. With weights 1 and 3 and a random value of 0.5, c
// starts at 2, passes the first entry and drops to 1, which falls within the second. Success sets
// current_, which Apply reads afterwards.
int32_t ReactionParam::Pick(int32_t filter, Eva::EmRandom& random) {
    const auto eligible = [filter](const ReactionEntry& e) {
        return e.weight > 0.0f && (e.playerId < 0 || filter < 0 || filter == e.playerId);
    };
    float sum = 0.0f;
    for (int32_t i = 0; i < count_; ++i)
        if (eligible(entries_[i])) sum += entries_[i].weight;
    // Returns before the random draw, so a pick with nothing eligible does not advance the
    // generator.
    if (count_ <= 0 || !(sum > 0.0f)) return -1;
    float c = random.NextFloat() * sum;
    for (int32_t i = 0; i < count_; ++i) {
        const ReactionEntry& e = entries_[i];
        if (!eligible(e)) continue;
        if (c <= e.weight) {
            current_ = i;
            return e.motion;
        }
        c -= e.weight;
    }
    // Rounding in the subtractions can leave c just above the last eligible weight; current_ then
    // stays as it was.
    return -1;
}

// ---- Reaction ----

Reaction* Reaction::Create(const int8_t counts[12]) {
    // Null when memory runs out. counts[k] is the number of entries for kind k.
    return new (std::nothrow) Reaction(counts, NextBattleSeed());
}

// A kind with a count of 0 or less gets no ReactionParam, so it never fires and a Request for it
// is ignored.
Reaction::Reaction(const int8_t counts[12], uint32_t seed) : random_(seed) {
    for (int32_t k = 0; k < kReactionKindCount; ++k)
        if (counts[k] > 0) params_[k] = new (std::nothrow) ReactionParam(k, counts[k]);
}

Reaction::~Reaction() {
    for (ReactionParam*& p : params_) {
        delete p;
        p = nullptr;
    }
}

// Changes the kind at once but leaves the motion to the start of the next Run. A later Request
// before that Run replaces this one.
void Reaction::Request(int32_t kind) {
    if (GetParam(kind) == nullptr) return;
    kind_ = kind;
    requestFlags_ |= 0x2;
}

// What one Run tests against. Run fills only x and z of the position; y stays 0 and w 1.
struct Reaction::Context {
    const ObjectFrame* frame;
    float position[4];
    bool koState;
    bool stalled;
};

// Tests one signal-driven kind. Kinds whose table row has signal -1, such as KO and COMBO, never
// fire here; Run tests those from the frame's state. *source is written only on success.
bool Reaction::Fires(const Context& c, int32_t kind, bool anywhere, int32_t* source) const {
    const ReactionParam* p = GetParam(kind);
    if (p == nullptr || !p->enabled || c.frame->signals == nullptr || kKinds[kind].signal < 0)
        return false;
    int32_t found = -1;
    if (!c.frame->signals->FindWithin(kKinds[kind].signal, c.position, anywhere ? -1.0f : p->radius,
                                      &found))
        return false;
    if (source != nullptr) *source = found;
    return true;
}

// The array order is the priority: with a blow and a tornado both in range, the tornado wins and
// supplies the source.
int32_t Reaction::ImmediateTest(const Context& c, int32_t* source) const {
    static constexpr int32_t kOrder[] = {kReactionBoundLarge, kReactionTornado,
                                         kReactionBoundSmall, kReactionFlare, kReactionBlow};
    for (int32_t kind : kOrder)
        if (Fires(c, kind, false, source)) return kind;
    return -1;
}

// Callers repeat this on every Run while their condition holds, so a kind already waiting keeps
// its timer; restarting it would put the reaction off again and again. Another kind replaces the
// waiting one. With a delay of 30 and a random value of 0.5 the timer starts at 15 and, at a step
// of 1, runs out on the 15th countdown.
void Reaction::StartPending(int32_t kind, float delay) {
    if (pendingKind_ == kind) return;
    pendingKind_ = kind;
    pendingTimer_ = random_.NextFloat() * delay;
}

// Returns the waiting kind once, when its timer reaches 0, and -1 otherwise. Kind 0 stands for
// nothing waiting, so IDLE cannot be delayed.
int32_t Reaction::RunPending(float step) {
    if (pendingKind_ == 0) return -1;
    pendingTimer_ -= step;
    if (pendingTimer_ > 0.0f) return -1;
    const int32_t fired = pendingKind_;
    pendingKind_ = 0;
    return fired;
}

// Moves the object to `kind`, or carries on with the current one. `keep` says that the cause of
// the current kind still holds: its motion then loops or is picked anew instead of giving way to
// idle. `filter` is the player whose entries may be picked, negative for any.
void Reaction::Apply(Object& object, int32_t kind, int32_t filter, bool keep) {
    if (kind == kind_ && keep) {
        if (const ReactionParam* p = GetParam(kind)) {
            const ReactionEntry* e = p->GetCurrentEntry();
            // With a loop from 10 to 40, reaching frame 40 jumps back to 10 and leaves the picked
            // entry as it is.
            if (e != nullptr && e->loopEnd > 0.0f && object.GetMotionFrame() >= e->loopEnd &&
                e->weight > 0.0f) {
                object.SetMotionFrame(e->loopStart, true);
                return;
            }
        }
    }
    const bool ended = IsMotionEnded(object);
    if (kind == kind_) {
        // A motion that ran out with no reason to go on leads to idle. If the kind is idle already
        // it stays so, and a new idle motion is picked below.
        if (ended && !keep) kind = kReactionIdle;
        // Still the same kind with its motion running: picking now would cut the motion short.
        if (kind == kind_ && !ended) return;
    }
    kind_ = kind;
    ReactionParam* p = GetParam(kind);
    // The kind has changed by now, but the object keeps the motion it had.
    if (p == nullptr) return;
    const int32_t previous = object.GetMotion();
    const int32_t chosenBefore = p->current_;
    // Clearing current_ first makes GetCurrentEntry below show whether this pick succeeded; after
    // a failed pick the old index is put back and the motion becomes -1.
    p->current_ = -1;
    const int32_t motion = p->Pick(filter, random_);
    const ReactionEntry* chosen = p->GetCurrentEntry();
    if (chosen == nullptr) p->current_ = chosenBefore;
    object.SetMotion(motion, false);
    if (chosen != nullptr && chosen->neckControl == 0)
        object.RemoveFlags(kObjectLookAt);
    else
        object.AddFlags(kObjectLookAt);
    // The same motion picked again after running out is wound back to frame 0 so that it plays
    // once more.
    if (ended && motion == previous) object.SetMotionFrame(0.0f, true);
}

// Unlike Apply, this does not wait for the running motion to end, and it leaves kObjectLookAt as
// it is. Without idle entries the motion becomes -1.
void Reaction::ReturnToIdle(Object& object) {
    kind_ = kReactionIdle;
    ReactionParam* idle = GetParam(kReactionIdle);
    const int32_t motion = idle != nullptr ? idle->Pick(-1, random_) : -1;
    const uint32_t flags = object.GetFlags();
    // SetMotion must see the object without kObjectMerge; the saved flags go back right after.
    object.SetFlags(flags & ~kObjectMerge);
    object.SetMotion(motion, false);
    object.SetFlags(flags);
}

// Advances the reaction by frame.step. One handler runs per call, chosen by the kind held on
// entry, so a kind set by Apply gets its own handler on the next Run.
void Reaction::Run(Object& object, const ObjectFrame& frame) {
    // Serves a Request with a motion for any player; the requested kind's handler then runs in
    // this same call.
    if ((requestFlags_ & 0x2) != 0) {
        if (ReactionParam* p = GetParam(kind_)) object.SetMotion(p->Pick(-1, random_), false);
        requestFlags_ &= ~0x2u;
    }
    Context c{&frame, {0.0f, 0.0f, 0.0f, 1.0f}, false, false};
    Eva::EmMatrix base;
    // The distance tests use the base bone, else the object's own matrix, else the origin.
    if (object.GetBoneWorld(baseBone_, &base)) {
        c.position[0] = base.m[3][0];
        c.position[2] = base.m[3][2];
    } else if (const Eva::EmMatrix* world = object.GetWorld()) {
        c.position[0] = world->m[3][0];
        c.position[2] = world->m[3][2];
    }
    c.koState = frame.knockOut;
    c.stalled = frame.agglutinateTime >= kStalledTime;
    const ReactionParam* ko = GetParam(kReactionKo);
    const bool koFires = ko != nullptr && ko->enabled && c.koState;
    const ReactionParam* combo = GetParam(kReactionCombo);
    const bool comboEnabled = combo != nullptr && combo->enabled;
    const bool comboFires = comboEnabled && frame.comboCount >= kComboThreshold;
    const ReactionParam* booing = GetParam(kReactionBooing);
    const bool booingFires = booing != nullptr && booing->enabled && c.stalled;
    // The player passed to Apply as its filter; -1 leaves the pick open to all.
    int32_t source = -1;
    // Passes no source, so a signal heard anywhere does not tie the pick to a player; inRadius
    // does.
    const auto anywhere = [&](int32_t kind) { return Fires(c, kind, true, nullptr); };
    const auto inRadius = [&](int32_t kind) { return Fires(c, kind, false, &source); };
    const float step = frame.step;

    switch (kind_) {
        case kReactionIdle: {
            int32_t next = kReactionIdle;
            const int32_t immediate = ImmediateTest(c, &source);
            if (immediate >= 0) {
                next = immediate;
                // A close signal cancels whatever was waiting, or it would still fire later.
                pendingKind_ = 0;
            } else {
                if (koFires) {
                    source = frame.roundWinner;
                    StartPending(kReactionKo, kPendingShort);
                } else if (anywhere(kReactionInvokeUc)) {
                    StartPending(kReactionInvokeUc, kPendingShort);
                } else if (anywhere(kReactionInvokeSc)) {
                    StartPending(kReactionInvokeSc, kPendingShort);
                } else if (!comboFires) {
                    // Damage and booing count only while no combo fires. Damage skips the delay
                    // but leaves a countdown under way, which goes on in the damage handler.
                    if (anywhere(kReactionDamage)) {
                        // Damage shows at once.
                        Apply(object, kReactionDamage, source, false);
                        return;
                    }
                    if (booingFires) StartPending(kReactionBooing, kPendingBooing);
                } else {
                    StartPending(kReactionCombo, kPendingCombo);
                }
                // Counts down even when nothing fired this time, so a signal seen on a single Run
                // still brings its reaction later.
                const int32_t fired = RunPending(step);
                if (fired >= 0) next = fired;
            }
            Apply(object, next, source, false);
            return;
        }
        case kReactionKo:
            // Tests the raw knock-out state: while it lasts, motions loop or are picked anew, and
            // once it clears the object goes straight to idle.
            if (c.koState)
                Apply(object, kReactionKo, -1, true);
            else
                ReturnToIdle(object);
            return;
        case kReactionBlow: {
            bool keep = false;
            int32_t next = kReactionBlow;
            // Stronger signals take over in the order of ImmediateTest; another blow only prolongs
            // this kind.
            if (inRadius(kReactionBoundLarge)) next = kReactionBoundLarge;
            else if (inRadius(kReactionTornado)) next = kReactionTornado;
            else if (inRadius(kReactionBoundSmall)) next = kReactionBoundSmall;
            else if (inRadius(kReactionFlare)) next = kReactionFlare;
            else if (inRadius(kReactionBlow)) keep = true;
            Apply(object, next, source, keep);
            return;
        }
        case kReactionBoundSmall: {
            int32_t next = kReactionBoundSmall;
            if (inRadius(kReactionBoundLarge)) next = kReactionBoundLarge;
            else if (inRadius(kReactionTornado)) next = kReactionTornado;
            bool keep = false;
            // A repeated signal prolongs the kind only if its entry loops. Otherwise the motion
            // plays out and gives way to idle.
            if (inRadius(kReactionBoundSmall)) {
                const ReactionEntry* e = GetParam(kReactionBoundSmall)->GetCurrentEntry();
                keep = e != nullptr && e->loopEnd > 0.0f;
            }
            Apply(object, next, source, keep);
            return;
        }
        case kReactionBoundLarge: {
            bool keep = false;
            // No other signal is tested here, so a large bound always plays on until its own
            // motion ends.
            if (inRadius(kReactionBoundLarge)) {
                const ReactionEntry* e = GetParam(kReactionBoundLarge)->GetCurrentEntry();
                keep = e != nullptr && e->loopEnd > 0.0f;
            }
            Apply(object, kReactionBoundLarge, source, keep);
            return;
        }
        case kReactionTornado: {
            bool keep = false;
            int32_t next = kReactionTornado;
            // Only a large bound can displace a tornado.
            if (inRadius(kReactionBoundLarge)) next = kReactionBoundLarge;
            else if (inRadius(kReactionTornado)) keep = true;
            Apply(object, next, source, keep);
            return;
        }
        case kReactionFlare: {
            bool keep = false;
            int32_t next = kReactionFlare;
            // A blow is not tested, so it cannot interrupt a flare.
            if (inRadius(kReactionBoundLarge)) next = kReactionBoundLarge;
            else if (inRadius(kReactionTornado)) next = kReactionTornado;
            else if (inRadius(kReactionBoundSmall)) next = kReactionBoundSmall;
            else if (inRadius(kReactionFlare)) keep = true;
            Apply(object, next, source, keep);
            return;
        }
        case kReactionInvokeUc: {
            const int32_t immediate = ImmediateTest(c, &source);
            if (immediate >= 0) {
                pendingKind_ = 0;
                Apply(object, immediate, source, false);
                return;
            }
            bool keep = false;
            // Once the knock-out fires, `keep` stays false, so the cheer may end in idle while the
            // KO countdown goes on there.
            if (koFires) {
                source = frame.roundWinner;
                StartPending(kReactionKo, kPendingShort);
            } else if (anywhere(kReactionInvokeUc)) {
                keep = true;
            }
            const int32_t fired = RunPending(step);
            Apply(object, fired >= 0 ? fired : kReactionInvokeUc, source, keep);
            return;
        }
        // One handler serves three kinds: each event either prolongs the kind it belongs to or
        // queues its own kind to follow.
        case kReactionInvokeSc:
        case kReactionCombo:
        case kReactionDamage: {
            const int32_t self = kind_;
            int32_t next = self;
            bool keep = false;
            const int32_t immediate = ImmediateTest(c, &source);
            if (immediate >= 0) {
                next = immediate;
            } else if (koFires) {
                source = frame.roundWinner;
                StartPending(kReactionKo, kPendingShort);
            } else if (anywhere(kReactionInvokeUc)) {
                StartPending(kReactionInvokeUc, kPendingShort);
            } else if (anywhere(kReactionInvokeSc)) {
                if (self == kReactionInvokeSc)
                    keep = true;
                else
                    StartPending(kReactionInvokeSc, kPendingShort);
            } else if (self == kReactionInvokeSc) {
                // A super's cheer looks at nothing further.
            } else if (comboFires) {
                if (self == kReactionCombo)
                    keep = true;
                else
                    StartPending(kReactionCombo, kPendingCombo);
            } else if (self == kReactionDamage && anywhere(kReactionDamage)) {
                keep = true;
            }
            // A close signal drops the waiting kind; otherwise the countdown goes on and may
            // replace the current kind.
            if (next != self) {
                pendingKind_ = 0;
            } else {
                const int32_t fired = RunPending(step);
                if (fired >= 0) next = fired;
            }
            Apply(object, next, source, keep);
            return;
        }
        case kReactionBooing: {
            int32_t next = kReactionBooing;
            bool keep = false;
            const int32_t immediate = ImmediateTest(c, &source);
            if (immediate >= 0) {
                next = immediate;
                pendingKind_ = 0;
            } else if (koFires) {
                source = frame.roundWinner;
                StartPending(kReactionKo, kPendingShort);
            } else if (anywhere(kReactionInvokeUc)) {
                StartPending(kReactionInvokeUc, kPendingShort);
            } else if (anywhere(kReactionInvokeSc)) {
                StartPending(kReactionInvokeSc, kPendingShort);
            } else if (comboFires) {
                StartPending(kReactionCombo, kPendingCombo);
            } else if (anywhere(kReactionDamage)) {
                // Damage ends the booing at once and drops any countdown.
                next = kReactionDamage;
                pendingKind_ = 0;
            } else if (booingFires) {
                StartPending(kReactionBooing, kPendingBooing);
            }
            if (next == kReactionBooing) {
                const int32_t fired = RunPending(step);
                // `keep` is set only on the Run where a new booing countdown runs out; on the
                // others a finished motion leads to idle.
                if (fired == kReactionBooing)
                    keep = true;
                else if (fired >= 0)
                    next = fired;
            }
            Apply(object, next, source, keep);
            return;
        }
        default:
            // Reached only with a kind outside the twelve; the motion is left alone and the next
            // Run starts from idle.
            kind_ = kReactionIdle;
            return;
    }
}

}  // namespace Prelk::Game::Battle::Stage

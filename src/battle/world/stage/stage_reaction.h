// A stage object's reaction controller: every frame, inside the object's update, it reads the
// stage signals near the object and the referee's state, decides which of twelve reaction kinds
// the object shows (spectators cheer a super, scatter from a blow-away, boo a stalled fight,
// celebrate the winner after a knock-out) and picks one of the kind's motions at random by
// weight. Some kinds start after a random delay (pending kinds). It writes only its object and
// itself.
#pragma once

#include <cstdint>

#include "engine/em_random.h"

namespace Prelk::Game::Battle::Stage {

class Object;
struct ObjectFrame;

inline constexpr int32_t kReactionIdle = 0;
inline constexpr int32_t kReactionKo = 1;
inline constexpr int32_t kReactionBlow = 2;
inline constexpr int32_t kReactionBoundSmall = 3;
inline constexpr int32_t kReactionBoundLarge = 4;
inline constexpr int32_t kReactionTornado = 5;
inline constexpr int32_t kReactionFlare = 6;
inline constexpr int32_t kReactionInvokeUc = 7;
inline constexpr int32_t kReactionInvokeSc = 8;
inline constexpr int32_t kReactionCombo = 9;
inline constexpr int32_t kReactionBooing = 10;
inline constexpr int32_t kReactionDamage = 11;
inline constexpr int32_t kReactionKindCount = 12;

// The kind of a name ("IDLE" .. "DAMAGE", any case); -1 otherwise.
int32_t ReactionKindFromName(const char* name);
// The trigger radius a kind starts with (negative: anywhere).
float ReactionDefaultRadius(int32_t kind);

struct ReactionEntry {
    float weight = 0.0f;
    int32_t motion = -1;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    int32_t neckControl = 1;
    int32_t playerId = -1;
};

// One configured kind: its entries, switch, radius and the entry last chosen.
class ReactionParam {
public:
    ReactionParam(int32_t kind, int32_t count);
    ~ReactionParam();
    ReactionParam(const ReactionParam&) = delete;
    ReactionParam& operator=(const ReactionParam&) = delete;

    // Entries outside 0 .. count - 1 are ignored.
    void SetEntry(int32_t index, float weight, int32_t motion);
    void SetLoopFrames(int32_t index, float start, float end);
    void SetNeckControl(int32_t index, int32_t flag);
    void SetPlayerId(int32_t index, int32_t id);
    // A motion by weight among the entries the filter allows (an entry's player id < 0, the
    // filter < 0, or the two equal); -1 when none can be chosen.
    int32_t Pick(int32_t playerFilter, Eva::EmRandom& random);

    int32_t GetCount() const { return count_; }
    const ReactionEntry* GetEntry(int32_t index) const {
        return index >= 0 && index < count_ ? &entries_[index] : nullptr;
    }
    const ReactionEntry* GetCurrentEntry() const { return GetEntry(current_); }
    int32_t GetCurrent() const { return current_; }
    bool enabled = true;
    float radius = -1.0f;

private:
    friend class Reaction;
    int32_t count_ = 0;
    int32_t current_ = -1;
    ReactionEntry* entries_ = nullptr;
};

class Reaction {
public:
    // A slot for every kind whose count (a signed byte) is positive; the generator seeded from
    // the battle's.
    static Reaction* Create(const int8_t counts[12]);
    Reaction(const int8_t counts[12], uint32_t seed);
    ~Reaction();
    Reaction(const Reaction&) = delete;
    Reaction& operator=(const Reaction&) = delete;

    // For a kind with a slot: it becomes current and its motion starts at the object's next
    // update.
    void Request(int32_t kind);
    // The frame's step, inside the object's update.
    void Run(Object& object, const ObjectFrame& frame);

    ReactionParam* GetParam(int32_t kind) const {
        return kind >= 0 && kind < kReactionKindCount ? params_[kind] : nullptr;
    }
    int32_t GetKind() const { return kind_; }
    int32_t GetPendingKind() const { return pendingKind_; }
    float GetPendingTimer() const { return pendingTimer_; }
    void SetBaseBone(int32_t bone) { baseBone_ = bone; }
    int32_t GetBaseBone() const { return baseBone_; }
    Eva::EmRandom& GetRandom() { return random_; }

    template <class Hasher>
    void VisitStateWords(Hasher& h) const;

private:
    struct Context;
    void Apply(Object& object, int32_t kind, int32_t filter, bool keep);
    bool Fires(const Context& c, int32_t kind, bool anywhere, int32_t* source) const;
    int32_t ImmediateTest(const Context& c, int32_t* source) const;
    void StartPending(int32_t kind, float delay);
    // Runs the pending timer; the kind it fires, or -1.
    int32_t RunPending(float step);
    void ReturnToIdle(Object& object);

    int32_t kind_ = 0;
    int32_t baseBone_ = 0;
    uint32_t requestFlags_ = 0;
    int32_t pendingKind_ = 0;
    float pendingTimer_ = 0.0f;
    Eva::EmRandom random_;
    ReactionParam* params_[kReactionKindCount] = {};
};

template <class Hasher>
void Reaction::VisitStateWords(Hasher& h) const {
    const auto word = [&h](auto v) {
        uint32_t bits = 0;
        static_assert(sizeof v == 4);
        __builtin_memcpy(&bits, &v, 4);
        h.Word(bits);
    };
    word(kind_);
    word(pendingKind_);
    word(pendingTimer_);
    word(random_.GetSeed());
    for (const ReactionParam* p : params_) word(p != nullptr ? p->GetCurrent() : -2);
}

}  // namespace Prelk::Game::Battle::Stage

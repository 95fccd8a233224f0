// Stage signals: what happened in the fight this frame and where (a jump, a landing, damage, a
// blow-away, a bounce...), each with a position, a radius and a source. The stage unit turns
// battle messages into signals; the scripts and the props' reactions ask whether a signal of a
// kind lies near a point. The pool holds one frame's signals and is emptied once per frame.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle {
class Actor;
}

namespace Prelk::Game::Battle::Stage {

// Signal kinds with a handler; 0, 1 and 12 are in the table without one.
inline constexpr int32_t kSignalJump = 2;
inline constexpr int32_t kSignalLanding = 3;
inline constexpr int32_t kSignalDamage = 4;
inline constexpr int32_t kSignalBlow = 5;
inline constexpr int32_t kSignalBoundSmall = 6;
inline constexpr int32_t kSignalBoundLarge = 7;
inline constexpr int32_t kSignalTornado = 8;
inline constexpr int32_t kSignalFlare = 9;
inline constexpr int32_t kSignalSuper = 10;
inline constexpr int32_t kSignalUltra = 11;
inline constexpr int32_t kSignalKindCount = 13;

struct Signal {
    float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t kind = -1;  // -1 while free
    int32_t source = -1;
    int32_t value = 0;
    float radius = 0.0f;  // negative: covers every point
    float radiusSquared = 0.0f;
};

class SignalPool {
public:
    static constexpr int32_t kCapacity = 32;

    static SignalPool* Create() { return new SignalPool(); }

    // Runs the kind's handler; kinds outside 0..12, kinds without a handler and (but for
    // damage) a missing source add nothing.
    void Emit(int32_t kind, int32_t argument, const Battle::Actor* actor);
    // The next signal at its fresh values, or null when 32 are in use (the signal is dropped).
    Signal* Add();
    void Clear() { count_ = 0; }

    // The largest value of the signals of the kind that cover the point with their own radius
    // (only X and Z count), or -1.
    int32_t FindInRange(int32_t kind, const float point[4]) const;
    // Whether a signal of the kind lies within `radius` of the point on X-Z (every one of the
    // kind for a negative radius); the first one's source goes to `source` when given.
    bool FindWithin(int32_t kind, const float point[4], float radius,
                    int32_t* source = nullptr) const;
    // The first signal of the kind at or after `start` (a negative start is 0); -1 when none.
    int32_t Search(int32_t kind, int32_t start) const;

    int32_t GetCount() const { return count_; }
    // Null outside 0 .. count - 1.
    const Signal* Get(int32_t index) const {
        return index >= 0 && index < count_ ? &signals_[index] : nullptr;
    }

private:
    Signal signals_[kCapacity];
    int32_t count_ = 0;
};

// The kind of a name ("JUMP" .. "UC", any case); -1 for an unknown or missing name.
int32_t SignalKindFromName(const char* name);
// The running stage unit's pool; null without one.
SignalPool* GetSignalPool();

}  // namespace Prelk::Game::Battle::Stage

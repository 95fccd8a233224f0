// Stage signals.
#include "battle/world/stage/stage_signals.h"

#include <strings.h>

#include "battle/action/battle_actor.h"
#include "battle/world/stage/stage_unit.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Where a handler takes the signal's position from.
enum class Place { Reference, Actor, Node, None };
// How the source id is filled.
enum class Source { None, Argument, Player };

// Emit reads a row by its kind and SignalKindFromName searches the names, so a row's index is its
// kind and the order may not change.
struct KindRow {
    const char* name;  // null: no handler
    float radius;
    // Written out by hand beside the radius (1.5 gives 2.25), so both change together. FindInRange
    // takes the sign from radius and the size from this one.
    float radiusSquared;
    Source source;
    Place place;
};

// Indexed by kind. "SC" and "UC" cover every point (negative radius), though their squared
// radius reads 1.
constexpr KindRow kKinds[kSignalKindCount] = {
    {nullptr, 0.0f, 0.0f, Source::None, Place::None},
    {nullptr, 0.0f, 0.0f, Source::None, Place::None},
    {"JUMP", 0.3f, 0.09f, Source::None, Place::Reference},
    {"LANDING", 0.2f, 0.04f, Source::None, Place::Actor},
    {"DAMAGE", 1.0f, 1.0f, Source::Argument, Place::None},
    {"BLOW", 1.5f, 2.25f, Source::Player, Place::Node},
    {"BOUND_S", 2.0f, 4.0f, Source::Player, Place::Reference},
    {"BOUND_L", 4.0f, 16.0f, Source::Player, Place::Reference},
    {"TORNADO", 3.5f, 12.25f, Source::Player, Place::Reference},
    {"FLARE", 3.0f, 9.0f, Source::Player, Place::Reference},
    {"SC", -1.0f, 1.0f, Source::Player, Place::Actor},
    {"UC", -1.0f, 1.0f, Source::Player, Place::Actor},
    {nullptr, 0.0f, 0.0f, Source::None, Place::None},
};

void Copy4(float out[4], const float* in) {
    // A null source gives four zeros, which is how ReferencePosition answers the origin.
    for (int i = 0; i < 4; ++i) out[i] = in != nullptr ? in[i] : 0.0f;
}

// A fighter's node 0, the own position of other actors of kinds 0 and 2, else the origin.
void ReferencePosition(const Battle::Actor& actor, float out[4]) {
    const int32_t type = actor.GetActorType();
    if (type == kActorTypeFighter)
        Copy4(out, actor.GetPartPosition(0));
    else if (type == kActorTypeNone || type == kActorTypeEffect)
        Copy4(out, actor.GetPosition());
    else
        Copy4(out, nullptr);
}

// Left squared so that callers compare it with a squared radius and need no root. Height is
// ignored.
float HorizontalDistanceSquared(const Signal& signal, const float point[4]) {
    const float dx = signal.position[0] - point[0];
    const float dz = signal.position[2] - point[2];
    return dx * dx + dz * dz;
}

}  // namespace

Signal* SignalPool::Add() {
    if (count_ >= kCapacity) return nullptr;
    // Clear just resets the count, so a reused slot still holds an older signal until it is
    // overwritten here.
    Signal* signal = &signals_[count_++];
    *signal = Signal{};
    return signal;
}

void SignalPool::Emit(int32_t kind, int32_t argument, const Battle::Actor* actor) {
    if (kind < 0 || kind >= kSignalKindCount) return;
    const KindRow& row = kKinds[kind];
    if (row.name == nullptr) return;
    // Damage can do without an actor because its row takes the source from the argument and has no
    // place. A row that uses Player, Reference, Actor or Node dereferences the actor below.
    if (actor == nullptr && kind != kSignalDamage) return;
    // Comes after the checks, so a refused signal uses up no slot.
    Signal* signal = Add();
    if (signal == nullptr) return;
    signal->kind = kind;
    signal->radius = row.radius;
    signal->radiusSquared = row.radiusSquared;
    switch (row.source) {
        case Source::Argument:
            signal->source = argument;
            break;
        case Source::Player:
            signal->source = actor->GetPlayerIndex();
            break;
        case Source::None:
            break;
    }
    switch (row.place) {
        case Place::Reference:
            ReferencePosition(*actor, signal->position);
            break;
        case Place::Actor:
            Copy4(signal->position, actor->GetPosition());
            break;
        case Place::Node:
            Copy4(signal->position, actor->GetPartPosition(0));
            break;
        case Place::None:
            break;
    }
}

int32_t SignalPool::FindInRange(int32_t kind, const float point[4]) const {
    // Emit leaves value at 0, which beats this -1: a hit then reads 0 and a miss -1.
    int32_t result = -1;
    for (int32_t i = 0; i < count_; ++i) {
        const Signal& signal = signals_[i];
        if (signal.kind != kind) continue;
        if (signal.radius < 0.0f ||
            (signal.radiusSquared >= HorizontalDistanceSquared(signal, point) &&
             signal.value > result))
            result = signal.value;
    }
    return result;
}

bool SignalPool::FindWithin(int32_t kind, const float point[4], float radius,
                            int32_t* source) const {
    for (int32_t i = 0; i < count_; ++i) {
        const Signal& signal = signals_[i];
        if (signal.kind != kind) continue;
        // The sign is tested first because squaring loses it: -1 would act as a radius of 1. A
        // point exactly on the edge counts as inside.
        if (radius < 0.0f || radius * radius >= HorizontalDistanceSquared(signal, point)) {
            if (source != nullptr) *source = signal.source;
            return true;
        }
    }
    return false;
}

int32_t SignalPool::Search(int32_t kind, int32_t start) const {
    // The slot at start is included, so a caller that wants the next match passes the last index
    // plus one. A start at or past the count skips the loop and gives -1.
    for (int32_t i = start < 0 ? 0 : start; i < count_; ++i)
        if (signals_[i].kind == kind) return i;
    return -1;
}

int32_t SignalKindFromName(const char* name) {
    if (name == nullptr) return -1;
    // Rows without a name are passed over before the comparison, since strcasecmp may not be given
    // null.
    for (int32_t kind = 0; kind < kSignalKindCount; ++kind)
        if (kKinds[kind].name != nullptr && strcasecmp(kKinds[kind].name, name) == 0) return kind;
    return -1;
}

SignalPool* GetSignalPool() {
    // The unit is looked up at each call and no pool pointer is kept here, so the answer follows
    // the current unit.
    Unit* unit = GetStageUnit();
    return unit != nullptr ? unit->GetSignalPool() : nullptr;
}

}  // namespace Prelk::Game::Battle::Stage

// What a fighter asks of the battle's visual-effects unit (unit 2) and stage unit (unit 1). The
// fighter finds them on the units; a unit that does not offer them receives nothing.
#pragma once

#include <cstdint>

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Battle::Chara {

class IEffectSignalTarget {
public:
    virtual ~IEffectSignalTarget() = default;
    // Signals 1004 (stunned, parameter the dizzy kind) and 1005 (recovering), and the signals
    // a finished move defers.
    virtual void RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) = 0;
    // Stops the effects bound to `actor`; kind -1 stops them all.
    virtual void StopActorEffects(const Action::Actor* actor, int32_t kind) = 0;
};

class IStageComboTarget {
public:
    virtual ~IStageComboTarget() = default;
    // The running combo's hit count, 0 when it ends.
    virtual void SetComboCount(int32_t count) = 0;
};

}  // namespace Prelk::Game::Battle::Chara

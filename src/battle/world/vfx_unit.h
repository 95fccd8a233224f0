// The visual-effects unit (battle unit 2). Least form: keeps a training snapshot key, the draw
// switches the world step sets and a log of the fighters' signals and effect stops; the effects
// and drawing are left out, so no effect ever carries a box attribute.
#pragma once

#include <array>
#include <cstdint>

#include "battle/fighter/chara_actor_targets.h"
#include "battle/unit.h"
#include "battle/world_links.h"

namespace Prelk::Game::Battle::Vfx {

// One logged signal.
struct SignalRecord {
    int32_t signal = -1;
    const Action::Actor* source = nullptr;
    int32_t parameter = 0;
};
inline constexpr uint32_t kSignalLogSize = 32;

class Unit final : public Battle::IUnit,
                   public KeyedSnapshot,
                   public IVfxWorldLink,
                   public Chara::IEffectSignalTarget {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    bool HasEffectWithBoxAttribute(uint32_t) const override { return false; }
    // `which` is a mask of effect draw groups.
    void SetDrawSwitch(int32_t which, bool on) override {
        const uint32_t bits = static_cast<uint32_t>(which);
        drawSwitch_ = on ? drawSwitch_ | bits : drawSwitch_ & ~bits;
    }
    uint32_t GetDrawSwitch() const { return drawSwitch_; }

    // The fighters' signals, kept in a ring of the newest 32 (the count wraps as an unsigned
    // word; the ring's size divides its period), and their effect stops.
    void RaiseSignal(int32_t signal, const Action::Actor* source, int32_t parameter) override {
        signals_[signalCount_ % kSignalLogSize] = {signal, source, parameter};
        ++signalCount_;
    }
    void StopActorEffects(const Action::Actor* actor, int32_t) override {
        lastStopped_ = actor;
        ++stopCount_;
    }
    uint32_t GetSignalCount() const { return signalCount_; }
    // `back` 0 is the newest; null past the kept signals.
    const SignalRecord* GetSignal(uint32_t back) const {
        if (back >= kSignalLogSize || back >= signalCount_) return nullptr;
        return &signals_[(signalCount_ - 1u - back) % kSignalLogSize];
    }
    uint32_t GetStopCount() const { return stopCount_; }
    const Action::Actor* GetLastStopped() const { return lastStopped_; }

private:
    uint32_t drawSwitch_ = 0xFFFFFFFFu;
    std::array<SignalRecord, kSignalLogSize> signals_{};
    uint32_t signalCount_ = 0;
    uint32_t stopCount_ = 0;
    const Action::Actor* lastStopped_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Vfx

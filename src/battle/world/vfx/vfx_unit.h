// The visual-effects unit (battle unit 2). Least form: keeps a training snapshot key, the draw
// switches the world step sets, a log of the fighters' signals and effect stops, a log of the hit
// effects the fighters request (played at a point or bound to an actor) and each player's colour
// fade of the moment; the effects, the signal tables and the fades' key frames are left out, so
// nothing draws and a fade holds until it is cleared. The box attributes the world step asks
// about are the projectiles' of the effect unit.
#pragma once

#include <array>
#include <cstdint>

#include "battle/base/unit.h"
#include "battle/fighter/chara_actor_targets.h"
#include "battle/fighter/chara_hit.h"
#include "battle/fighter/chara_members.h"
#include "battle/view/world_links.h"

namespace Prelk::Game::Battle::Vfx {

// One logged signal.
struct SignalRecord {
    int32_t signal = -1;
    const Action::Actor* source = nullptr;
    int32_t parameter = 0;
};
inline constexpr uint32_t kSignalLogSize = 32;

// One logged hit effect: played at the request's point, or bound to `attachedTo` (then the
// request is empty).
struct HitEffectRecord {
    int32_t id = -1;
    Chara::HitEffectRequest request;
    uint32_t parameter = 0;
    int32_t extra = 0;
    const Action::Actor* attachedTo = nullptr;
};
inline constexpr uint32_t kHitEffectLogSize = 32;

// A player's colour fade as the fighters read it: three colours (r, g, b, a) and the two output
// flags, 14 words.
inline constexpr int32_t kColourFadeWords = 14;
inline constexpr int32_t kColourFadePlayers = 2;

class Unit final : public Battle::IUnit,
                   public KeyedSnapshot,
                   public IVfxWorldLink,
                   public Chara::IEffectSignalTarget,
                   public Chara::IHitEffectTarget,
                   public Chara::IColourFadeSource,
                   public Chara::IEffectResetTarget {
public:
    static Battle::IUnit* Create() { return new Unit(); }

    // A round start (flow state 14) and the battle start reset the unit.
    void Receive(const Message& message) override;
    // Chara::IEffectResetTarget: every colour fade ends. The fighters' unit calls it directly
    // before intros, round resets and poses, which need not fall on a round start.
    void ResetEffects() override { ClearColourFades(); }
    // The colour fades are saved and restored with the training snapshot.
    int32_t PushMemento(const GameMementoKey& key) override;
    int32_t PopMemento(const GameMementoKey& key) override;

    // Asks the effect unit's actors of both sides; false without it.
    bool HasEffectWithBoxAttribute(uint32_t bits) const override;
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

    // Chara::IHitEffectTarget: both kinds of request go into one ring of the newest 32.
    void PlayEffect(int32_t id, const Chara::HitEffectRequest& request, uint32_t parameter,
                    int32_t extra) override;
    void AttachEffect(const Action::Actor* actor, int32_t id) override;
    uint32_t GetHitEffectCount() const { return hitEffectCount_; }
    // `back` 0 is the newest; null past the kept requests.
    const HitEffectRecord* GetHitEffect(uint32_t back) const;

    // Chara::IColourFadeSource: true and the player's 14 words while a fade is set.
    bool GetColourFade(int32_t player, float* record14) const override;
    // Sets (record non-null) or clears a player's fade; players outside 0..1 are ignored.
    void SetColourFade(int32_t player, const float* record14);
    void ClearColourFades();

private:
    struct ColourFade {
        bool active = false;
        std::array<float, kColourFadeWords> words{};
    };
    using ColourFades = std::array<ColourFade, kColourFadePlayers>;

    uint32_t drawSwitch_ = 0xFFFFFFFFu;
    std::array<SignalRecord, kSignalLogSize> signals_{};
    uint32_t signalCount_ = 0;
    uint32_t stopCount_ = 0;
    const Action::Actor* lastStopped_ = nullptr;
    std::array<HitEffectRecord, kHitEffectLogSize> hitEffects_{};
    uint32_t hitEffectCount_ = 0;
    ColourFades fades_{};
    ColourFades savedFades_{};
};

}  // namespace Prelk::Game::Battle::Vfx

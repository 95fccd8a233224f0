// The visual-effects unit's logs and colour fades (least form).
#include "battle/world/vfx/vfx_unit.h"

#include <algorithm>

#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/base/system_link.h"
#include "battle/world/effect/effect_unit.h"

namespace Prelk::Game::Battle::Vfx {

void Unit::Receive(const Message& message) {
    if (message.GetKind() != kMessageFlow) return;
    const int32_t state = static_cast<const FlowMessage&>(message).GetState();
    if (state == kFlowNextRound || state == kFlowRestart) ResetEffects();
}

// The effect actors with a box attribute are the fighters' projectiles, which the effect unit
// holds in its per-side lists; this unit draws effects only.
bool Unit::HasEffectWithBoxAttribute(uint32_t bits) const {
    const auto* effects =
        dynamic_cast<const Effect::Unit*>(ISystem::GetInstance()->GetUnit(kUnitEffect));
    if (effects == nullptr) return false;
    for (int32_t side = 0; side < 2; ++side)
        for (const Effect::Actor* actor = effects->GetFirstActor(side); actor != nullptr;
             actor = actor->next)
            if ((static_cast<uint32_t>(actor->GetBoxAttribute()) & bits) != 0) return true;
    return false;
}

int32_t Unit::PushMemento(const GameMementoKey& key) {
    savedFades_ = fades_;
    return KeyedSnapshot::PushMemento(key);
}

int32_t Unit::PopMemento(const GameMementoKey& key) {
    if (!HasMemento(key)) return 0;
    fades_ = savedFades_;
    return 1;
}

void Unit::PlayEffect(int32_t id, const Chara::HitEffectRequest& request, uint32_t parameter,
                      int32_t extra) {
    hitEffects_[hitEffectCount_ % kHitEffectLogSize] = {id, request, parameter, extra, nullptr};
    ++hitEffectCount_;
}

void Unit::AttachEffect(const Action::Actor* actor, int32_t id) {
    HitEffectRecord record;
    record.id = id;
    record.attachedTo = actor;
    hitEffects_[hitEffectCount_ % kHitEffectLogSize] = record;
    ++hitEffectCount_;
}

const HitEffectRecord* Unit::GetHitEffect(uint32_t back) const {
    if (back >= kHitEffectLogSize || back >= hitEffectCount_) return nullptr;
    return &hitEffects_[(hitEffectCount_ - 1u - back) % kHitEffectLogSize];
}

bool Unit::GetColourFade(int32_t player, float* record14) const {
    if (player < 0 || player >= kColourFadePlayers || !fades_[player].active) return false;
    std::copy(fades_[player].words.begin(), fades_[player].words.end(), record14);
    return true;
}

void Unit::SetColourFade(int32_t player, const float* record14) {
    if (player < 0 || player >= kColourFadePlayers) return;
    ColourFade& fade = fades_[player];
    fade.active = record14 != nullptr;
    if (record14 != nullptr)
        std::copy(record14, record14 + kColourFadeWords, fade.words.begin());
    else
        fade.words.fill(0.0f);
}

void Unit::ClearColourFades() {
    fades_ = ColourFades{};
}

}  // namespace Prelk::Game::Battle::Vfx

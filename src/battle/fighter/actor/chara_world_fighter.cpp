// The fighter actor seen through the world's questions (camera, lights, world step).
#include "battle/fighter/actor/chara_world_fighter.h"

#include "battle/base/fixed16.h"
#include "battle/base/system_link.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"

namespace Prelk::Game::Battle::Chara {

using Eva::EmVector4;

namespace {

EmVector4 ToVector(const float* v) {
    return v != nullptr ? EmVector4{v[0], v[1], v[2], v[3]} : EmVector4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The battle's fighter actor seen through the world's questions.
class CharaWorldFighter final : public IWorldFighter {
public:
    Actor* actor = nullptr;

    EmVector4 GetCameraFocusPoint() const override {
        return ToVector(actor->GetCameraFocusPoint());
    }
    EmVector4 GetWorldPosition() const override { return ToVector(actor->GetPosition()); }
    EmVector4 GetPartPosition(int32_t part) const override {
        return ToVector(actor->GetPartPosition(part));
    }
    bool IsHeldInThrow() const override { return actor->IsHeldInThrow(); }
    bool IsHidden() const override { return actor->IsHidden(); }
    int32_t GetTimedGaugeB() const override { return actor->Fields().timedGaugeB; }
    uint32_t GetBoxAttribute() const override {
        return static_cast<uint32_t>(actor->GetBoxAttribute());
    }
    // The fighter's own guarded 16.16 ratios (0 for a zero maximum), taken as reals.
    float GetLevelGaugeFraction() const override {
        int32_t ratio = 0;
        actor->GetLevelGaugeRatio(&ratio);
        return FixedToFloat(ratio);
    }
    float GetRecoverableVitalityFraction() const override {
        int32_t ratio = 0;
        actor->GetRecoverableVitalityRatio(&ratio);
        return FixedToFloat(ratio);
    }
    uint32_t GetEventFlags() const override { return actor->GetEventFlags(); }
    void SetDrawEnabled(int32_t on) override { actor->SetDrawEnabled(on); }
};

CharaWorldFighter charaFighters[2];

}  // namespace

IWorldFighter* GetBattleWorldFighter(int32_t side) {
    IActor* actor = ISystem::GetInstance()->GetActor(side);
    if (actor == nullptr) return nullptr;
    if (Actor* fighter = actor->AsCharaActor()) {
        charaFighters[side].actor = fighter;
        return &charaFighters[side];
    }
    // Another actor (a test's) may answer the world's questions itself.
    return dynamic_cast<IWorldFighter*>(actor);
}

}  // namespace Prelk::Game::Battle::Chara

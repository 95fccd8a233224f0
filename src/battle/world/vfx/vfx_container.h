// The visual-effects unit's three containers (objects, particles, traces) in their least form:
// they hold no effects yet, so every start is refused (-1) and no handle names an effect. They
// keep the last start they were asked for, which the unit's users can read back.
#pragma once

#include <cstdint>

#include "battle/world/vfx/vfx_effect.h"

namespace Prelk::Game::Battle::Vfx {

struct EmitRecord {
    uint32_t resourceId = 0;
    SpawnRequest request;
    const EffectRecord* record = nullptr;
    uint32_t count = 0;  // starts asked for since the last ClearAll
};

class LeastContainer final : public IContainer {
public:
    explicit LeastContainer(int32_t kind) : kind_(kind) {}

    void Init(int32_t) override {}
    void SetBattleSetup(const BattleSetup* setup) override { setup_ = setup; }
    void Shutdown() override {}
    int32_t GetKind() const override { return kind_; }
    void SetVisibleByFlags(uint32_t, bool) override {}
    void StopByOwner(uint32_t, const Action::Actor*, int32_t) override {}
    void ClearTransient() override {}
    void ClearAll() override { last_ = EmitRecord{}; }
    void UpdateAll(const Eva::EmCamera*) override {}
    void DrawAll(const Eva::EmCamera*) override { ++draws_; }
    int32_t Emit(uint32_t resourceId, const SpawnRequest& request, const EffectRecord* record,
                 const Eva::EmCamera*) override {
        last_ = {resourceId, request, record, last_.count + 1};
        return -1;
    }
    void KillByHandle(int32_t, int32_t) override {}
    void KillById(uint32_t, int32_t, int32_t) override {}
    Effect* Get(int32_t) override { return nullptr; }
    void SaveSnapshot(const GameMementoKey&) override {}
    void RestoreSnapshot(const GameMementoKey&) override {}

    const EmitRecord& GetLastEmit() const { return last_; }
    uint32_t GetDrawCount() const { return draws_; }
    const BattleSetup* GetBattleSetup() const { return setup_; }

private:
    int32_t kind_;
    const BattleSetup* setup_ = nullptr;
    EmitRecord last_;
    uint32_t draws_ = 0;
};

}  // namespace Prelk::Game::Battle::Vfx

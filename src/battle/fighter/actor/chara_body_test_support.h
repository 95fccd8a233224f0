// Test support for the look-at and body-quad tests: a battle in the fight with two fighters
// bound from the mini-fighter's model and a small action script given as text, and helpers to
// place a fighter's parts by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

class BodyTestCharaUnit final : public IUnit {
public:
    static Actor*& Slot(int32_t side) {
        static Actor* actors[2] = {};
        return actors[side];
    }
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? Slot(side) : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};

class BodyTestIdleUnit final : public Battle::IUnit {};

class CharaBodyTest : public SystemTestBase {
protected:
    void ReleaseBeforeShutdown() override {
        for (int32_t side = 0; side < 2; ++side) {
            delete BodyTestCharaUnit::Slot(side);
            BodyTestCharaUnit::Slot(side) = nullptr;
        }
    }

    // Both fighters bound from `script` (the action-script text) in a fight of rule variant
    // `variant`.
    void Start(const std::string& script, int32_t variant = 0) {
        std::string error;
        script_.clear();
        ASSERT_TRUE(Action::CompileActionSource(script, &script_, &error)) << error;
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(
                i, [] { return static_cast<Battle::IUnit*>(new BodyTestIdleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new BodyTestCharaUnit()); });
        request_->SetVariant(variant);
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
        BindSide sides[2];
        for (BindSide& s : sides) {
            s.model = model_.get();
            s.shadowModel = model_.get();
            s.skeletonModel = model_.get();
            s.bodyAnimations = ByteView{reinterpret_cast<const uint8_t*>(files_.animations.data()),
                                        files_.animations.size()};
            s.actionScript = ByteView{script_.data(), script_.size()};
            if (bindFaceAnimations_) s.faceAnimations = s.bodyAnimations;
        }
        Actor* actors[2] = {};
        MakeFighters(actors);
        for (int32_t side = 0; side < 2; ++side) BodyTestCharaUnit::Slot(side) = actors[side];
        BindFighters(actors, sides);
    }

    Actor& A(int32_t side = 0) { return *BodyTestCharaUnit::Slot(side); }
    ActorFields& Fx(int32_t side = 0) { return A(side).Fields(); }

    // Parts 0 to 3 come from the part matrices (the quad refresh recomputes them); the others
    // are placed directly. The fighter stands at the origin with an unturned facing matrix.
    void PlaceParts(int32_t side, const float (*parts)[3], int32_t count) {
        ActorFields& f = Fx(side);
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        A(side).SetPosition(origin);
        std::memset(f.facingMatrix, 0, sizeof f.facingMatrix);
        f.facingMatrix[0] = f.facingMatrix[5] = f.facingMatrix[10] = f.facingMatrix[15] = 1.0f;
        for (int32_t i = 0; i < kPartCount; ++i) {
            const float* p = i < count ? parts[i] : parts[0];
            for (int c = 0; c < 3; ++c) {
                f.partPositions[i][c] = p[c];
                f.partMatrices[i][12 + c] = p[c];
            }
            f.partPositions[i][3] = 1.0f;
        }
    }

    // Set before Start: the fighters' face animator plays the body animations.
    bool bindFaceAnimations_ = false;
    std::vector<uint8_t> script_;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

// Test support for fighter tests that run a battle: over the shared battle-system base, the
// mini-fighter's model, materials and animations compiled from their text form, and helpers that
// make and bind a battle's two fighters.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/testing/battle_system_test_base.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Battle::Chara::Testing {

class SystemTestBase : public Battle::Testing::BattleSystemTestBase {
protected:
    void SetUp() override {
        BattleSystemTestBase::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(Command::Testing::ReadFile(Command::Testing::SourcePath(
                                                "data-src/fighters/mini.model.txt")),
                                            &files_, &error))
            << error;
        model_.reset(Eva::EmRecordModel::Create(files_.model.data(), files_.model.size(), 0));
        skeletalModel_.reset(
            Eva::EmRecordModel::Create(files_.skinnedModel.data(), files_.skinnedModel.size(), 0));
        // Without a shader table no program is found: the materials keep their names and
        // flags (what the fighters read) and draw nothing.
        materials_.reset(Eva::EmMaterialSet::Create());
        ASSERT_NE(materials_->Parse(files_.materials.data(), files_.materials.size()), -1);
        ASSERT_TRUE(model_ && materials_);
    }

    // One fighter per side over the battle's player setup.
    void MakeFighters(Actor* (&actors)[2]) const {
        for (int32_t side = 0; side < 2; ++side) {
            actors[side] = new Actor(side);
            actors[side]->AttachPlayerSetup(system_->GetSetup()->Players);
        }
    }

    // Both fighters bound over the same two sides, each reset for the round.
    static void BindFighters(Actor* const (&actors)[2], const BindSide (&sides)[2]) {
        for (Actor* actor : actors) {
            actor->Bind(sides);
            actor->ResetForRound();
        }
    }

    // A side of the mini-fighter: its model as body and skeleton, its materials and animations,
    // playing `script`.
    BindSide MiniSide(ByteView script) const {
        BindSide side;
        side.model = model_.get();
        side.skeletonModel = model_.get();
        side.materials = materials_.get();
        side.bodyAnimations = ByteView{reinterpret_cast<const uint8_t*>(files_.animations.data()),
                                       files_.animations.size()};
        side.actionScript = script;
        return side;
    }

    // The same fighter from its skeletal files, as the sample data ships it: the skeletal model
    // as body and skeleton, the skeletal motions as body and face animations.
    BindSide SkeletalMiniSide(ByteView script) const {
        BindSide side = MiniSide(script);
        side.model = skeletalModel_.get();
        side.skeletonModel = skeletalModel_.get();
        side.bodyAnimations = side.faceAnimations = ByteView{
            reinterpret_cast<const uint8_t*>(files_.motions.data()), files_.motions.size()};
        return side;
    }

    Eva::EmModelSourceFiles files_;
    std::unique_ptr<Eva::EmRecordModel> model_;
    std::unique_ptr<Eva::EmRecordModel> skeletalModel_;
    std::unique_ptr<Eva::EmMaterialSet> materials_;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

// Test support for fighter tests that run a battle: a temporary working folder, the battle
// system and a request started before each test and shut down after it, the mini-fighter's
// model, materials and animations compiled from their text form, and helpers that load a battle
// into the fight and make and bind its two fighters.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "battle/battle_system.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/chara_actor.h"
#include "battle/loader_traverser.h"
#include "battle/request.h"
#include "battle/unit.h"
#include "engine/em_signature.h"
#include "render/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

class SystemTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        LoaderTraverser::SetLoaders({});
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(Command::Testing::ReadFile(Command::Testing::SourcePath(
                                                "data-src/fighters/mini.model.txt")),
                                            &files_, &error))
            << error;
        model_.reset(Eva::EmModel::Create(files_.model.data(), files_.model.size(), 0));
        materials_.reset(
            Eva::EmMaterialSet::Load(files_.materials.data(), files_.materials.size()));
        ASSERT_TRUE(model_ && materials_);
    }
    void TearDown() override {
        ReleaseBeforeShutdown();
        if (system_ == nullptr) return;  // skipped before the system started
        system_->Shutdown();
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }

    // What the fixture must let go of while the battle still runs: its fighters, its receivers.
    virtual void ReleaseBeforeShutdown() {}

    // Fighters `a` and `b` on stage 3, the battle set up, loaded (ten passes at most) and its
    // flow in the fight. Further request fields are set before the call.
    void LoadIntoFight(int32_t a, int32_t b) {
        request_->SetFighter(0, a);
        request_->SetFighter(1, b);
        request_->SetStage(3);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->ChangeFlowState(kFlowFight);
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

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    Eva::EmModelSourceFiles files_;
    std::unique_ptr<Eva::EmModel> model_;
    std::unique_ptr<Eva::EmMaterialSet> materials_;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

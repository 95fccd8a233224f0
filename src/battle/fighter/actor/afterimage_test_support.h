// Test support for the fighter's drawing tests: the least fighter an afterimage reads, a
// one-node model with a pose, whose afterimage mode the test switches on or off.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_test_support.h"
#include "battle/base/fixed16.h"
#include "battle/fighter/actor/afterimage.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Battle::Chara::Testing {

// Owns everything it answers with, so a test needs no fighter and no asset file. One switch drives
// all three mode queries, while time runs at full scale, drawing is allowed and a request to stop
// effects does nothing.
struct GhostSource : AfterimageSource {
    explicit GhostSource(bool modeActive) : modeActive(modeActive) {
        std::string error;
        EXPECT_TRUE(Eva::CompileModelSource("node ROOT - 0 1 0\n", &files, &error)) << error;
        // The source text has to be compiled into files first, since the model is created from
        // those bytes.
        model.reset(Eva::EmRecordModel::Create(files.model.data(), files.model.size(), 0));
        pose = std::make_unique<Eva::EmRecordPose>(model.get());
    }
    const Action::Actor* GetActionActor() const override { return &actor; }
    int32_t GetTimeScale() const override { return kFixedOne; }
    int32_t GetSideTimeScale() const override { return kFixedOne; }
    bool IsAfterimageModeActive() const override { return modeActive; }
    bool IsAfterimageModeWithFlagC() const override { return modeActive; }
    bool IsAfterimageModeEnabled() const override { return modeActive; }
    bool IsDrawable() const override { return true; }
    AfterimagePoseView GetModelPose() const override { return ViewRecordPose(*pose, &visibility); }
    const Eva::EmMaterialSet* GetModelMaterials() const override { return nullptr; }
    int32_t GetDrawCount() const override { return 0; }
    void StopActorEffects(const Action::Actor*) override {}

    bool modeActive;
    Action::Testing::ScriptedActor actor;
    Eva::EmModelSourceFiles files;
    std::unique_ptr<Eva::EmRecordModel> model;
    // Declared after model so that it is destroyed before it, having been built on a pointer to
    // that model.
    std::unique_ptr<Eva::EmRecordPose> pose;
    // Mutable because the const GetModelPose hands it to ViewRecordPose for the visibility
    // entries.
    mutable std::vector<int32_t> visibility;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

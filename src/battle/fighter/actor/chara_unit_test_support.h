// Test support for the fighter unit's tests: a battle on the stand-in texture device whose
// fighter files come from a fake file system of least files, loaded through the fighters'
// loader, with the unit and its fighters at hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "battle/base/fixed16.h"
#include "battle/fighter/loading/chara_loader.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/loading/fighter_files_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_texture_test_support.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara::Testing {

class CharaUnitBattleTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        files_.SetDefaultMaker(&Battle::Testing::MakeFighterFileFor);
        LoaderTraverser::SetLoaders({Chara::Loader::GetInstance()});
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        system_->SetFrameStep(kFixedOne);
        Unit::SetDrawLogging(true);
    }
    void TearDown() override {
        Unit::SetDrawLogging(false);
        system_->Shutdown();
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }

    // Sets up and loads a battle of fighters `fighter0` and `fighter1` (costume and colour 0,
    // no introductions) on `stage`; not started.
    void Load(int32_t fighter0, int32_t fighter1, int32_t stage = 3) {
        const int32_t ids[2] = {fighter0, fighter1};
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetFighter(side, ids[side]);
            request_->SetCostume(side, 0);
            request_->SetColor(side, 0);
            request_->SetSpecialFlag(side, 0);
        }
        request_->SetStage(stage);
        request_->RequestAll();
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        for (int i = 0; i < 20 && !loaded && !system_->IsLoadFailed(); ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            loaded = system_->Load();
        }
        ASSERT_TRUE(loaded);
    }
    void End() {
        system_->Stop();
        system_->Teardown();
    }

    Unit* U() const { return dynamic_cast<Unit*>(system_->GetUnit(kUnitChara)); }
    Actor* A(int32_t side) const { return U()->GetFighter(side); }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    Battle::Testing::FakeFileSystem files_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Chara::Testing

// Test support: a versus battle of two sample fighters through the real battle system, every
// real unit and the built sample data, driven by a scripted pad system. Tests skip when the
// sample data is not built.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/sample_data_session_test_support.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "engine/em_file_loader.h"
#include "input/pad_types.h"
#include "render/assets/em_texture_test_support.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Testing {

// A two-round versus request of fighters `fighter0` and `fighter1` on stage 3, both on local
// pads; the caller adds what it needs, then calls RequestAll.
inline Request* MakeSampleVersusRequest(int32_t fighter0, int32_t fighter1, int32_t randomSeed) {
    Request* request = Request::Create(nullptr, -1);
    if (request == nullptr) return nullptr;
    request->SetBattleKind(kBattleKindVersus);
    const int32_t fighters[2] = {fighter0, fighter1};
    for (int32_t side = 0; side < 2; ++side) {
        request->SetFighter(side, fighters[side]);
        request->SetCostume(side, 0);
        request->SetColor(side, side);
        request->SetControlKind(side, kControlLocal);
        request->SetPadIndex(side, side);
        request->SetSpecialFlag(side, 0);
    }
    request->SetStage(3);
    request->SetBgmId(3);
    request->SetRoundCount(2);
    request->SetRandomSeed(randomSeed);
    return request;
}

// Runs the battle's load with the resource and file threads until it is done or failed.
inline bool LoadSampleBattle(System* system) {
    bool loaded = false;
    for (int i = 0; i < 2000 && !loaded && !system->IsLoadFailed(); ++i) {
        ResourceManager::GetInstance()->WaitIdle();
        loaded = system->Load();
        Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
        const uint64_t passes = files->GetPassCount();
        files->Wake();
        files->WaitForPasses(passes + 1);
    }
    return loaded;
}

class SampleBattleTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        session_.emplace();
        if (session_->GetPath().empty()) GTEST_SKIP() << "the sample data is not built";
        ASSERT_TRUE(session_->IsReady());
        LoaderTraverser::UseGameLoaders();
        RenderPass::ResetForTesting();
        Training::Manager::GetInstance()->Reset();
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        system_->SetPadSystem(&pads_);
        system_->SetFrameStep(kFixedOne);
    }
    void TearDown() override {
        if (system_ != nullptr) {
            if (request_ != nullptr) {
                system_->Stop();
                system_->Teardown();
                request_->Destroy();
            }
            system_->Shutdown();
            system_->SetPadSystem(nullptr);
        }
        LoaderTraverser::SetLoaders({});
        session_.reset();
        Eva::Testing::TextureDeviceTest::TearDown();
    }

    // A two-round versus battle of fighters `fighter0` and `fighter1`, both on local pads,
    // loaded and started.
    void Begin(int32_t fighter0, int32_t fighter1, int32_t randomSeed = 77) {
        request_ = MakeSampleVersusRequest(fighter0, fighter1, randomSeed);
        ASSERT_NE(request_, nullptr);
        request_->RequestAll();
        StartLoaded();
    }
    // Sets up the battle of request_ (already filled), loads and starts it.
    void StartLoaded() {
        ASSERT_NE(system_->Setup(request_), nullptr);
        ASSERT_TRUE(LoadSampleBattle(system_))
            << DescribeLoadError(system_->GetLoadError());
        system_->Start();
        ResourceManager::GetInstance()->WaitIdle();
    }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            system_->Update();
            system_->Render();
        }
    }
    // The running battle's fighter of `side`, or null before the fighters are made.
    Chara::Actor* Fighter(int32_t side) const {
        auto* unit = dynamic_cast<Chara::Unit*>(system_->GetUnit(kUnitChara));
        return unit != nullptr ? unit->GetFighter(side) : nullptr;
    }
    int32_t Vitality(int32_t side) const {
        int32_t v = 0;
        Fighter(side)->GetVitality(&v);
        return v;
    }

    std::optional<SampleDataSession> session_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    Puppets::ScriptedPadSystem pads_;
};

// The sample fighters' fireball motion for a side facing right, a pad word per frame: down,
// down-forward, forward with the light punch, then released.
inline void PushFireball(std::deque<uint32_t>* script) {
    for (uint32_t hold : {uint32_t{Pad::Down}, uint32_t{Pad::Down}, uint32_t{Pad::Down},
                          uint32_t{Pad::Down | Pad::Right}, uint32_t{Pad::Down | Pad::Right},
                          uint32_t{Pad::Right}, uint32_t{Pad::Right | Pad::X}, 0u})
        script->push_back(hold);
}

// The light punch pressed for a frame, then released.
inline void PushJab(std::deque<uint32_t>* script) {
    script->push_back(Pad::X);
    script->push_back(0);
}

}  // namespace Prelk::Game::Battle::Testing

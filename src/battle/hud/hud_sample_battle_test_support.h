// Test support for the HUD in a battle of the two sample fighters through the real battle
// system: the sprite renderer and the HUD's resident and common packages loaded as the game's
// boot loads them, before the battle starts.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "battle/hud/base/hud_packages.h"
#include "battle/hud/hud_loader.h"
#include "battle/resource/load_request.h"
#include "battle/resource/resource_manager.h"
#include "battle/testing/sample_battle_fixture.h"
#include "engine/em_file_loader.h"
#include "ui/sprite/sprite_renderer.h"
#include "ui/sprite_factory.h"

namespace Prelk::Game::Battle::Hud::Testing {

class HudSampleBattleTest : public Battle::Testing::SampleBattleTest {
protected:
    // The game's boot starts the sprite renderer and loads the HUD's resident and common
    // packages before any battle.
    void LoadCommonHud() {
        ASSERT_EQ(Eva::EmSpriteRenderer::GetInstance()->Initialize(nullptr), 0);
        Loader* packages = Loader::GetInstance();
        packages->LoadResident();
        packages->Acquire(common_);
        // Resident packages load on their own: the cockpit's and the training display's too.
        const auto ready = [&] {
            for (int32_t package : {kPackageCockpit, kPackageCockpitText, kPackageTraining}) {
                std::shared_ptr<Sprite::Factory> factory;
                packages->CreateFactory(&factory, package);
                if (factory == nullptr || !factory->IsReady()) return false;
            }
            return packages->IsLoaded(common_);
        };
        for (int32_t i = 0; i < 2000 && !ready(); ++i) {
            ResourceManager::GetInstance()->WaitIdle();
            Eva::EmFileLoader* files = Eva::EmFileLoader::GetInstance();
            const uint64_t passes = files->GetPassCount();
            files->Wake();
            files->WaitForPasses(passes + 1);
        }
        ASSERT_TRUE(ready());
        commonLoaded_ = true;
    }
    void TearDown() override {
        Battle::Testing::SampleBattleTest::TearDown();
        if (commonLoaded_) {
            Loader::GetInstance()->Release(common_);
            Loader::GetInstance()->UnloadResident();
        }
        Eva::EmSpriteRenderer::GetInstance()->Finalize();
    }

    LoadRequest common_;
    bool commonLoaded_ = false;
};

}  // namespace Prelk::Game::Battle::Hud::Testing

// The battle system's start-up and shut-down of the hatching texture.
#include "battle/battle_system.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/em_signature.h"
#include "render/hatching_texture.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle {
namespace {

class BattleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());  // holds no hatching file
        Eva::EmAssetSignList::SetForTesting({});
    }
    void TearDown() override {
        System::GetInstance()->Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
};

TEST_F(BattleSystemTest, InitializeLoadsTheHatchingTextureAndShutdownReleasesIt) {
    System* battle = System::GetInstance();
    battle->Shutdown();  // nothing started yet: harmless
    EXPECT_EQ(HatchingTexture::GetInstance(), nullptr);

    battle->Initialize();
    EXPECT_TRUE(battle->IsInitialized());
    ASSERT_NE(HatchingTexture::GetInstance(), nullptr);
    // The file is missing here: the holder keeps the result and battles go on without it.
    EXPECT_EQ(HatchingTexture::GetInstance()->GetResult(), HatchingTexture::kErrorNoFile);

    battle->Shutdown();
    EXPECT_FALSE(battle->IsInitialized());
    EXPECT_EQ(HatchingTexture::GetInstance(), nullptr);
}

}  // namespace
}  // namespace Prelk::Game::Battle

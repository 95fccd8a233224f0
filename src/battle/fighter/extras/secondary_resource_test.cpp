// The secondary-motion resource on the battle's resource thread: it builds only once it is told
// its costume model and that model is built, refuses a file that is not a ".bsr", and its
// simulation follows the pose a fighter attaches.
#include "battle/fighter/extras/secondary_resource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/command/command_test_support.h"
#include "battle/fighter/extras/secondary_compiler.h"
#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"

namespace Prelk::Game::Chara {
namespace {

using Battle::BaseResource;
using Battle::ObjectResource;
using Battle::ResourceManager;

class SecondaryResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto model = Battle::Command::Testing::SourcePath("data-src/fighters/mini.model.txt");
        const auto bsr = Battle::Command::Testing::SourcePath("data-src/fighters/mini.bsr.txt");
        if (model.empty() || bsr.empty())
            GTEST_SKIP() << "the mini-fighter's sources are not found (PRELK_SOURCE_DIR)";
        std::string error;
        ASSERT_TRUE(Eva::CompileModelSource(Battle::Command::Testing::ReadFile(model), &model_,
                                            &error))
            << error;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(CompileSecondary(Battle::Command::Testing::ReadFile(bsr), &bytes, &error))
            << error;
        bsr_.assign(bytes.begin(), bytes.end());
        ASSERT_EQ(ResourceManager::GetInstance()->Initialize(), 1);
    }
    void TearDown() override {
        secondary_.reset();
        model_handle_.reset();
        ResourceManager::GetInstance()->Finalize();
    }

    // The model resource (built at once when `build`), then the secondary motion of `bsr`,
    // told its model when `tell`.
    void Make(const std::string& bsr, bool build, bool tell) {
        // The resources of an earlier case let go of their files on the resource thread: let
        // them finish before the files are replaced.
        secondary_.reset();
        model_handle_.reset();
        ResourceManager::GetInstance()->WaitIdle();
        files_.Add("m.emo", model_.model);
        files_.Add("m.bsr", bsr);
        auto release = [](BaseResource* r) { r->Release(); };
        ObjectResource* model = ObjectResource::Create("m.emo");
        if (build) model->EnableBuild(0);
        ResourceManager::GetInstance()->Add(model);
        model_handle_.reset(model, release);
        SecondaryResource* secondary = SecondaryResource::Create("m.bsr");
        if (tell) secondary->SetModel(model_handle_);
        ResourceManager::GetInstance()->Add(secondary);
        secondary_.reset(secondary, release);
        ResourceManager::GetInstance()->WaitIdle();
    }

    Battle::Testing::FakeFileSystem files_;
    Eva::EmModelSourceFiles model_;
    std::string bsr_;
    std::shared_ptr<ObjectResource> model_handle_;
    std::shared_ptr<SecondaryResource> secondary_;
};

TEST_F(SecondaryResourceTest, BuildsOnlyOnceItsCostumeModelIsKnownAndBuilt) {
    struct Case {
        bool modelBuilt;
        bool told;
        int32_t state;
    };
    const Case cases[] = {{true, true, Battle::kResourceBuilt},
                          {false, true, Battle::kResourceLoaded},
                          {true, false, Battle::kResourceLoaded}};
    for (const Case& c : cases) {
        Make(bsr_, c.modelBuilt, c.told);
        EXPECT_EQ(secondary_->GetState(), c.state) << c.modelBuilt << c.told;
        EXPECT_EQ(secondary_->IsEnabled(), c.told);
        if (c.state != Battle::kResourceBuilt) {
            EXPECT_EQ(secondary_->GetSecondary(), nullptr);
            EXPECT_FALSE(secondary_->CanProgress()) << "it waits without spinning";
            continue;
        }
        // Built through the factory over the model's bind pose.
        auto* built = dynamic_cast<Secondary::Old::Secondary*>(secondary_->GetSecondary());
        ASSERT_NE(built, nullptr);
        EXPECT_GT(built->GetPartCount(), 0);
        EXPECT_FALSE(built->GetParticles().empty());
        EXPECT_EQ(secondary_->GetModelView()->GetPose()->GetModel(), model_handle_->GetModel());
    }
    // The model built later lets the waiting resource build.
    Make(bsr_, false, true);
    model_handle_->EnableBuild(0);
    ResourceManager::GetInstance()->WaitIdle();
    EXPECT_EQ(secondary_->GetState(), Battle::kResourceBuilt);
    EXPECT_NE(secondary_->GetSecondary(), nullptr);
}

TEST_F(SecondaryResourceTest, AFileThatIsNotASecondaryMotionFileFailsTheResource) {
    Make("bytes", true, true);
    EXPECT_EQ(secondary_->GetState(), Battle::kResourceFailed);
    EXPECT_EQ(secondary_->GetError(), Battle::kResourceErrorBadFile);
    EXPECT_NE(secondary_->GetErrorText().find("m.bsr"), std::string::npos);
    EXPECT_EQ(secondary_->GetSecondary(), nullptr);
}

TEST_F(SecondaryResourceTest, TheSimulationReadsThePoseAFighterAttachesAndTheBindPoseAfter) {
    Make(bsr_, true, true);
    SecondaryModelView* view = secondary_->GetModelView();
    ASSERT_NE(view, nullptr);
    const Eva::EmRecordModel* model = model_handle_->GetModel();
    auto* built = dynamic_cast<Secondary::Old::Secondary*>(secondary_->GetSecondary());
    ASSERT_NE(built, nullptr);
    const int32_t bone = built->GetParticles().front().bone;
    ASSERT_GE(bone, 0);
    // A fighter's pose of the model, placed 3 along x.
    Eva::EmRecordPose pose(model);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    view->Attach(&pose, world);
    EXPECT_EQ(view->GetPose(), &pose);
    built->ResetToPose();
    const Eva::EmMatrix placed = view->GetBoneWorldMatrix(bone);
    EXPECT_FLOAT_EQ(placed.m[3][0], pose.GetNodeMatrix(bone)[12] + 3.0f);
    EXPECT_FLOAT_EQ(built->GetParticles().front().position.x, placed.m[3][0]);
    // Detached: the bind pose at the origin again.
    view->Attach(nullptr, nullptr);
    EXPECT_NE(view->GetPose(), &pose);
    built->ResetToPose();
    EXPECT_FLOAT_EQ(built->GetParticles().front().position.x,
                    view->GetBoneWorldMatrix(bone).m[3][0]);
}

// A fighter's posed skeletal model over the same bones: the simulation reads the bones of the
// frame being written under the world matrix and writes its chains into them, so the drawn model
// swings; a model with other bones is not taken.
TEST_F(SecondaryResourceTest, TheSimulationMovesTheBonesOfAnAttachedSkeletalModel) {
    Make(bsr_, true, true);
    SecondaryModelView* view = secondary_->GetModelView();
    ASSERT_NE(view, nullptr);
    auto* built = dynamic_cast<Secondary::Old::Secondary*>(secondary_->GetSecondary());
    ASSERT_NE(built, nullptr);
    const int32_t bone = built->GetParticles().front().bone;
    ASSERT_GE(bone, 0);
    Eva::EmModel* posed =
        Eva::EmModel::Create(model_.skinnedModel.data(), model_.skinnedModel.size());
    ASSERT_NE(posed, nullptr);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    view->AttachModel(posed, world);
    ASSERT_EQ(view->GetAttachedModel(), posed);
    built->ResetToPose();
    EXPECT_FLOAT_EQ(built->GetParticles().front().position.x,
                    posed->GetBoneMatrices()[bone].m[3][0] + 3.0f);
    Eva::EmMatrix moved = posed->GetBoneMatrices()[bone];
    moved.m[3][1] += 0.25f;
    view->SetBoneMatrix(bone, moved);
    EXPECT_FLOAT_EQ(posed->GetBoneMatrices()[bone].m[3][1], moved.m[3][1]);
    EXPECT_FLOAT_EQ(view->GetBoneWorldMatrix(bone).m[3][1], moved.m[3][1]);
    // Another skeleton's model is refused: the bind pose again.
    Eva::EmModelSourceFiles other;
    std::string error;
    ASSERT_TRUE(Eva::CompileModelSource("node ROOT - 0 0 0\n", &other, &error)) << error;
    Eva::EmModel* small = Eva::EmModel::Create(other.skinnedModel.data(), other.skinnedModel.size());
    ASSERT_NE(small, nullptr);
    view->AttachModel(small, world);
    EXPECT_EQ(view->GetAttachedModel(), nullptr);
    view->Attach(nullptr, nullptr);
    small->Release();
    posed->Release();
}

}  // namespace
}  // namespace Prelk::Game::Chara

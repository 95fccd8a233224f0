// The loader traversal: nothing before it starts, the loaders in order, a failing start-up and
// the walks that stop at the first loader that says no.
#include "battle/resource/loader_traverser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Prelk::Game::Battle {
namespace {

// One log shared by all the loaders, so a test sees the order of calls between them and not just
// the calls of each.
std::vector<std::string> asked;

// Gives fixed answers and logs the calls whose order matters. GetError is not logged, and CanLoad
// keeps the interface's default of true.
class ScriptedLoader final : public ILoader {
public:
    ScriptedLoader(std::string name, int32_t initResult, bool loaded, int32_t error)
        : name_(std::move(name)), initResult_(initResult), loaded_(loaded), error_(error) {}
    int32_t Initialize() override {
        asked.push_back(name_ + ".Initialize");
        return initResult_;
    }
    void Finalize() override { asked.push_back(name_ + ".Finalize"); }
    void Acquire(const LoadRequest&) override { asked.push_back(name_ + ".Acquire"); }
    bool IsLoaded(const LoadRequest&) override {
        asked.push_back(name_ + ".IsLoaded");
        return loaded_;
    }
    int32_t GetError(const LoadRequest&) override { return error_; }

private:
    std::string name_;
    int32_t initResult_;
    bool loaded_;
    int32_t error_;
};

using Names = std::vector<std::string>;

class LoaderTraverserTest : public ::testing::Test {
protected:
    void SetUp() override { asked.clear(); }
    void TearDown() override {
        // The traverser is a singleton that outlives each test and holds raw pointers to this
        // fixture's loaders. Finalize drops the running list and SetLoaders the configured one, so
        // the next test starts with neither.
        traverser_->Finalize();
        LoaderTraverser::SetLoaders({});
    }
    // The loaders outlive the traverser's last use in TearDown.
    ScriptedLoader* Make(std::string name, int32_t initResult, bool loaded, int32_t error) {
        // Each loader has its own allocation, so pointers returned earlier stay valid when the
        // vector grows.
        loaders_.push_back(
            std::make_unique<ScriptedLoader>(std::move(name), initResult, loaded, error));
        return loaders_.back().get();
    }
    std::vector<std::unique_ptr<ScriptedLoader>> loaders_;
    LoaderTraverser* traverser_ = LoaderTraverser::GetInstance();
};

TEST_F(LoaderTraverserTest, NothingIsForwardedBeforeTheStartOrAfterTheEnd) {
    // The loader would say loaded and report error 7, so the false and 0 expected before the start
    // can only come from the traverser itself.
    ScriptedLoader* fighters = Make("fighters", 0, true, 7);
    LoaderTraverser::SetLoaders({fighters});
    const LoadRequest request;
    traverser_->Acquire(request);
    EXPECT_FALSE(traverser_->IsLoaded(request));
    EXPECT_FALSE(traverser_->CanLoad(request));
    EXPECT_EQ(traverser_->GetError(request), 0);
    EXPECT_TRUE(asked.empty());

    ASSERT_EQ(traverser_->Initialize(), 0);
    traverser_->Acquire(request);
    EXPECT_EQ(traverser_->GetError(request), 7);
    traverser_->Finalize();
    traverser_->Finalize();  // the second does nothing
    traverser_->Acquire(request);
    // Three Acquire calls were made, but only the one between Initialize and Finalize reached the
    // loader.
    EXPECT_EQ(asked, (Names{"fighters.Initialize", "fighters.Acquire", "fighters.Finalize"}));
}

TEST_F(LoaderTraverserTest, AFailingLoaderStopsTheStartWithItsResult) {
    ScriptedLoader* fighters = Make("fighters", 0, true, 0);
    // The failing loader stands in the middle, so the log shows both that the one before it was
    // started and that the one after it was not.
    ScriptedLoader* stage = Make("stage", -5, true, 0);
    ScriptedLoader* effects = Make("effects", 0, true, 0);
    LoaderTraverser::SetLoaders({fighters, stage, effects});
    EXPECT_EQ(traverser_->Initialize(), -5);
    EXPECT_FALSE(traverser_->IsStarted());
    EXPECT_EQ(asked, (Names{"fighters.Initialize", "stage.Initialize"}));
}

TEST_F(LoaderTraverserTest, IsLoadedStopsAtTheFirstLoaderThatIsNotDone) {
    ScriptedLoader* fighters = Make("fighters", 0, true, 0);
    ScriptedLoader* hud = Make("hud", 0, false, 0);
    ScriptedLoader* sound = Make("sound", 0, true, 0);
    LoaderTraverser::SetLoaders({fighters, hud, sound});
    ASSERT_EQ(traverser_->Initialize(), 0);
    // Drops the Initialize entries, leaving only the IsLoaded walk in the log.
    asked.clear();
    EXPECT_FALSE(traverser_->IsLoaded(LoadRequest{}));
    // The sound loader would have said yes, but the walk had already ended at hud.
    EXPECT_EQ(asked, (Names{"fighters.IsLoaded", "hud.IsLoaded"}));
}

TEST(LoadRequestTest, TheLoadPhaseAsksForEachPartOfTheSetup) {
    BattleSetup setup;
    setup.Block.Stage = 6;
    setup.Players[1].Fighter = 12;
    setup.Players[1].Regulation = 14;
    LoadRequestSet set = MakeLoadPhaseRequests(setup);
    // The default set-up has both sides, so the order is common, side 0, side 1, stage, whole
    // set-up.
    ASSERT_EQ(set.count, 5);
    EXPECT_EQ(set.requests[0].Kind, kLoadCommon);
    // Index 2 is side 1, the player given distinct values above, so a mix-up of the sides would
    // show.
    EXPECT_EQ(set.requests[2].Kind, kLoadFighter);
    EXPECT_EQ(set.requests[2].Target, 1);
    EXPECT_EQ(set.requests[2].Fighter, 12);
    EXPECT_EQ(set.requests[2].Regulation, 14);
    EXPECT_EQ(set.requests[3].Target, 6);
    // Compares addresses: the request points at the caller's set-up and does not copy it.
    EXPECT_EQ(set.requests[4].Setup, &setup);
    setup.Block.PlayerCount = 1;
    // With one player the record for side 1 is left out, so five become four.
    EXPECT_EQ(MakeLoadPhaseRequests(setup).count, 4);
}

}  // namespace
}  // namespace Prelk::Game::Battle

// The battle request against a recording loader traversal: which load requests go out and are
// withdrawn, in which order and with which values; setters, defaults and the same-look rule.
#include "battle/system/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/resource/loader_traverser.h"

namespace Prelk::Game {
namespace {

using Battle::ILoader;
using Battle::LoaderTraverser;
using Battle::LoadRequest;

// One line per Acquire ("+") or Release ("-"): kind, then what the kind carries.
class RecordingLoader final : public ILoader {
public:
    // The request is turned into text at once, so the log keeps the values of that moment whatever
    // the record holds later.
    void Acquire(const LoadRequest& r) override { log.push_back("+" + Describe(r)); }
    void Release(const LoadRequest& r) override { log.push_back("-" + Describe(r)); }

    // Fighter lines read side, fighter, colour and opponent: "fighter0:3/-1 vs 7" is side 0 with
    // fighter 3, colour -1, against fighter 7.
    static std::string Describe(const LoadRequest& r) {
        switch (r.Kind) {
            case Battle::kLoadCommon:
                return "common";
            case Battle::kLoadFighter:
                // Target is the side for a fighter, but the stage number in the stage case below.
                return "fighter" + std::to_string(r.Target) + ":" + std::to_string(r.Fighter) +
                       "/" + std::to_string(r.Color) + " vs " + std::to_string(r.OpponentFighter);
            case Battle::kLoadStage:
                return "stage" + std::to_string(r.Target);
            default:
                // A missing set-up gets a text of its own, so it fails against the expected "+all"
                // instead of passing unseen.
                return r.Setup != nullptr ? "all" : "all(null)";
        }
    }
    // Returns the lines and leaves the log empty, so each check sees only what happened since the
    // last call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log;
};

class RequestTest : public ::testing::Test {
protected:
    // The loaders are in place before the request is created, and the lines that start-up caused
    // are dropped, so each test begins with an empty log.
    void SetUp() override {
        LoaderTraverser::SetLoaders({&loader_});
        ASSERT_EQ(LoaderTraverser::GetInstance()->Initialize(), 0);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        loader_.TakeLog();
    }
    // Runs in the reverse order: Destroy still sends releases through the traverser, so it must
    // come before Finalize.
    void TearDown() override {
        // Null when Create failed or when the test has already destroyed the request itself.
        if (request_ != nullptr) request_->Destroy();
        LoaderTraverser::GetInstance()->Finalize();
        // The traverser outlives the fixture, so it must not keep the address of loader_, which
        // dies with it.
        LoaderTraverser::SetLoaders({});
    }

    RecordingLoader loader_;
    Request* request_ = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(RequestTest, AFreshRequestHasNothingRequestedUntilRequestAll) {
    EXPECT_EQ(request_->GetRequestFlags(), 0u);
    EXPECT_FALSE(request_->IsAllRequested());
    request_->SetFighter(0, 3);
    request_->SetFighter(1, 7);
    request_->SetStage(4);
    // Drops whatever the setters caused; the next check is about RequestAll alone.
    loader_.TakeLog();

    EXPECT_TRUE(request_->RequestAll());
    EXPECT_TRUE(request_->IsAllRequested());
    // Stage, each fighter (with the other side's fighter), the whole set-up, common data.
    EXPECT_EQ(loader_.TakeLog(),
              (Log{"+stage4", "+fighter0:3/-1 vs 7", "+fighter1:7/-1 vs 3", "+all", "+common"}));
    // Each part is requested once until withdrawn.
    EXPECT_TRUE(request_->RequestAll());
    // The second call still answers true but sends nothing.
    EXPECT_TRUE(loader_.TakeLog().empty());
}

TEST_F(RequestTest, SettersWithdrawTheirGroupBeforeStoring) {
    request_->SetFighter(0, 3);
    request_->SetFighter(1, 7);
    request_->RequestAll();
    loader_.TakeLog();

    // The withdrawal carries the old fighter; the side is requested again only on request.
    request_->SetFighter(0, 9);
    // The whole set-up goes first, then the side. A release names no opponent, hence the -1 even
    // though side 1 holds fighter 7.
    EXPECT_EQ(loader_.TakeLog(), (Log{"-all", "-fighter0:3/-1 vs -1"}));
    EXPECT_FALSE(request_->IsFighterRequested(0));
    EXPECT_TRUE(request_->IsFighterRequested(1));
    request_->RequestFighter(0);
    EXPECT_EQ(loader_.TakeLog(), (Log{"+fighter0:9/-1 vs 7"}));

    // The rows build on each other: the stage is still -1 in the second row, and the language row
    // sees stage 8 and fighter 9 because earlier steps stored them.
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(Request&);
        Log withdrawn;
    } cases[] = {
        {"rule", [](Request& r) { r.SetRoundCount(5); }, {"-all", "-common"}},
        {"stage", [](Request& r) { r.SetStage(8); }, {"-all", "-stage-1"}},
        {"whole", [](Request& r) { r.SetSideParam21(1, 4); }, {"-all"}},
        {"fighter group",
         [](Request& r) { r.SetVoiceFlag(1, 1); },
         {"-all", "-fighter1:7/-1 vs -1"}},
        {"language",
         [](Request& r) { r.SetLanguage(3); },
         {"-all", "-common", "-fighter0:9/-1 vs -1", "-fighter1:7/-1 vs -1", "-stage8"}},
        {"control flags", [](Request& r) { r.SetControlFlags(0, 6); }, {}},
        {"network start", [](Request& r) { r.SetNetworkStart(1); }, {}},
        {"value 49", [](Request& r) { r.SetBattleParam49(1); }, {}},
        {"same stage", [](Request& r) { r.SetStage(r.GetStage()); }, {}},
        {"side 2", [](Request& r) { r.SetFighter(2, 1); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests again what the previous row withdrew, so each row starts with everything out
        // and shows its full group.
        request_->RequestAll();
        loader_.TakeLog();
        c.set(*request_);
        EXPECT_EQ(loader_.TakeLog(), c.withdrawn);
    }
}

TEST_F(RequestTest, WithOnePlayerOnlySideZeroIsRequested) {
    request_->SetPlayerCount(1);
    request_->SetFighter(0, 2);
    request_->SetFighter(1, 5);
    loader_.TakeLog();
    request_->RequestFighters();
    // Side 1 is not requested, but its fighter 5 still appears as the opponent.
    EXPECT_EQ(loader_.TakeLog(), (Log{"+fighter0:2/-1 vs 5"}));
    request_->RequestStage();
    request_->RequestCommon();
    // Every single part is out, yet the answer is false because the whole set-up is a request of
    // its own.
    EXPECT_FALSE(request_->IsAllRequested());
    request_->RequestAll();
    EXPECT_TRUE(request_->IsAllRequested());
    EXPECT_FALSE(request_->IsFighterRequested(1));
}

TEST_F(RequestTest, DestroyWithdrawsEveryOutstandingRequest) {
    request_->RequestAll();
    loader_.TakeLog();
    request_->Destroy();
    // Keeps TearDown from destroying the request a second time.
    request_ = nullptr;
    // Nothing was set, so the releases carry the default record's -1 for fighter, colour and
    // stage.
    EXPECT_EQ(loader_.TakeLog(), (Log{"-all", "-common", "-fighter0:-1/-1 vs -1",
                                      "-fighter1:-1/-1 vs -1", "-stage-1"}));
}

TEST_F(RequestTest, ResetGivesEachSideALocalPlayerItsOwnPadAndTheOptionsRegulation) {
    // Side 1 gets values that differ from the expected ones, so a Reset that did nothing would
    // fail.
    request_->SetControlKind(1, 2);
    request_->SetPadIndex(1, 0);
    request_->SetRegulation(1, 1);
    request_->Reset();
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(request_->GetControlKind(side), 0);
        EXPECT_EQ(request_->GetPadIndex(side), side);
        // No root scene offers its options here: the latest edition's id.
        EXPECT_EQ(request_->GetRegulation(side), 14);
    }
}

TEST_F(RequestTest, SideValuesAndTheirLimits) {
    // Behaviour settings: out of range ignored, -2 the default, index above 42 ignored.
    request_->SetBehaviourSetting(0, 21, 150);
    // 250 is ignored and not clamped, so the 150 stored before stays.
    request_->SetBehaviourSetting(0, 21, 250);
    EXPECT_EQ(request_->GetBehaviourSetting(0, 21), 150);
    request_->SetBehaviourSetting(0, 21, -2);
    EXPECT_EQ(request_->GetBehaviourSetting(0, 21), 0);
    request_->SetBehaviourSetting(0, 43, 1);
    // 43 is the first index past the table; -1 here is the answer for a bad index, not a stored
    // value.
    EXPECT_EQ(request_->GetBehaviourSetting(0, 43), -1);
    request_->SetExtraWord(1, 71, 5);
    request_->SetExtraWord(1, 72, 6);
    EXPECT_EQ(request_->GetExtraWord(1, 71), 5);
    // Index 72 is the first one past the end. The 6 is dropped, and the getter answers 0.
    EXPECT_EQ(request_->GetExtraWord(1, 72), 0);

    // Names: at most 32 characters and a terminating zero; null empties.
    const std::u16string forty(40, u'x');
    request_->SetPlayerName(1, forty.c_str());
    ASSERT_NE(request_->GetPlayerName(1), nullptr);
    EXPECT_EQ(std::u16string(request_->GetPlayerName(1)), forty.substr(0, 32));
    request_->SetPlayerName(1, nullptr);
    EXPECT_EQ(request_->GetPlayerName(1), nullptr);

    request_->SetUserId(0, 0x89ABCDEF, 0x01234567);
    EXPECT_EQ(request_->GetUserId(0), 0x0123456789ABCDEFull);

    // Sides outside 0..1: setters ignore them, getters answer a default record's values.
    request_->SetControlKind(-1, 2);
    request_->SetFighter(5, 3);
    EXPECT_EQ(request_->GetFighter(5), -1);
    EXPECT_EQ(request_->GetControlKind(-1), -1);
    EXPECT_EQ(request_->GetBehaviourSettings(2), nullptr);
    // The table address is null for side 2, while a single entry still comes from the default
    // record, where entry 0 is 1.
    EXPECT_EQ(request_->GetBehaviourSetting(2, 0), 1);
}

TEST_F(RequestTest, SameLookGivesOneSideAnotherColour) {
    const struct {
        int32_t kind0, kind1, color;
        int32_t color0, color1;
    } cases[] = {
        {0, 2, 0, 0, 1},  // the computer side changes
        {2, 0, 0, 1, 0},
        {0, 0, 0, 0, 1},  // two players: side 1
        {2, 2, 3, 3, 0},  // two computers: side 1, colour 0 for a colour other than 0
    };
    for (const auto& c : cases) {
        // Takes back the control kinds and the changed colour of the row before.
        request_->Reset();
        for (int32_t side = 0; side < 2; ++side) {
            request_->SetFighter(side, 5);
            request_->SetCostume(side, 0);
            request_->SetColor(side, c.color);
        }
        request_->SetControlKind(0, c.kind0);
        request_->SetControlKind(1, c.kind1);
        // Everything must be out before the rule runs, or the change of colour would have nothing
        // to withdraw.
        request_->RequestAll();
        loader_.TakeLog();
        request_->ResolveSameLook();
        EXPECT_EQ(request_->GetColor(0), c.color0);
        EXPECT_EQ(request_->GetColor(1), c.color1);
        // The change goes through the setter, so that side's fighter request is withdrawn.
        const Log log = loader_.TakeLog();
        // Two lines mean that only one side changed: the whole set-up and that side's fighter. The
        // assertion also guards the index into the log below.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "-all");
    }
}

}  // namespace
}  // namespace Prelk::Game

/*
 * Checks the demo's random request, its mask texts, the logo's placement and the ways the scene
 * ends. The first three call the free functions directly. The scene tests install a FakeBattle
 * through GameDemo::SetBattle, run the scene under a controller, and compare the scene arrived at
 * and its two words with what each exit should give. The fake's counters then show which battle
 * calls the demo made.
 */
#include "scenes/offline/boot/game_demo.h"

#include <gtest/gtest.h>

#include "battle/system/request.h"
#include "data/tables/game_helpers.h"
#include "engine/em_random.h"
#include "scenes/offline/boot/game_logos_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::Arrival;
using Testing::Arrivals;
using Testing::Injected;

TEST(DemoRequestTest, FightersDifferAndStageAndFightersAvoidTheExcludedOnes) {
    Game::Request* request = Game::Request::Create(nullptr, -1);
    ASSERT_NE(request, nullptr);
    Eva::EmRandom& random = Eva::EmRandom::GetInstance();
    // The generator is shared by the whole process, so its seed is put back at the end. The fixed
    // seed makes the 300 draws repeatable.
    const uint32_t keptSeed = random.GetSeed();
    random.SetSeed(12345);
    bool sawHighFighter = false;
    for (int run = 0; run < 300; ++run) {
        FillDemoRequest(request, 1, 1);
        const int32_t a = request->GetFighter(0);
        const int32_t b = request->GetFighter(1);
        SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
        EXPECT_NE(a, b);
        for (int32_t f : {a, b}) {
            EXPECT_TRUE(f >= 0 && f < 44);
            EXPECT_FALSE(f >= 16 && f <= 18);
            EXPECT_FALSE(f >= 35 && f <= 38);
            // Fighters 39 to 43 sit above the second excluded block, so seeing one shows that the
            // high bits of the mask survive.
            sawHighFighter = sawHighFighter || f >= 39;
        }
        const int32_t stage = request->GetStage();
        EXPECT_TRUE(stage >= 0 && stage < 30) << stage;
        EXPECT_NE(stage, 0);
        EXPECT_NE(stage, 12);
        EXPECT_FALSE(stage >= 21 && stage <= 23) << stage;
        EXPECT_EQ(request->GetBgmId(), stage);
    }
    EXPECT_TRUE(sawHighFighter);  // the latest edition's fighters take part

    // The fixed part of the battle block: benchmark kind (two computer sides), no time limit.
    EXPECT_EQ(request->GetComDifficulty(), 3);
    EXPECT_EQ(request->GetTimeLimit(), Game::kNoTimeLimit);
    EXPECT_EQ(request->GetBattleKind(), Game::kBattleKindBenchmark);
    EXPECT_EQ(request->GetRoundCount(), 3);
    EXPECT_EQ(request->GetSpeedLevel(), 2);
    EXPECT_EQ(request->GetRuleRegulation(), 1);
    EXPECT_EQ(request->GetCostume(0), 0);
    EXPECT_EQ(request->GetColor(1), 0);
    random.SetSeed(keptSeed);
    request->Destroy();
}

TEST(DemoRequestTest, BitTextsAreReadFromTheirLastCharacter) {
    EXPECT_EQ(Game::MaskFromBitText("110"), 0b110u);
    const uint64_t fighters = Game::MaskFromBitText(kDemoFighterMaskText);
    // All 44 bits set, less three from bit 16 (16 to 18) and four from bit 35 (35 to 38).
    EXPECT_EQ(fighters,
              ((uint64_t{1} << 44) - 1) & ~(uint64_t{0x7} << 16) & ~(uint64_t{0xF} << 35));
    const uint64_t stages = Game::MaskFromBitText(kDemoStageMaskText);
    EXPECT_EQ(stages, ((uint64_t{1} << 30) - 1) & ~uint64_t{1} & ~(uint64_t{1} << 12) &
                          ~(uint64_t{0x7} << 21));
}

TEST(DemoLogoTest, DrawsAtOneAndAHalfTimesItsSizeOnAFullHdOutput) {
    // min(1920 / 1280, 1080 / 720) is 1.5, so 256 x 64 becomes 384 x 96. The display and output
    // shapes agree, so the height needs no correction.
    const DemoLogoRect rect =
        PlaceDemoLogo(1920.0f, 1080.0f, 1920.0f, 1080.0f, 1920.0f / 1080.0f, 256.0f, 64.0f);
    EXPECT_FLOAT_EQ(rect.width, 384.0f);
    EXPECT_FLOAT_EQ(rect.height, 96.0f);
    EXPECT_FLOAT_EQ(rect.x + rect.width, 0.925f * 1920.0f);
    EXPECT_FLOAT_EQ(rect.y, 0.075f * 1080.0f);
    // The smaller of the two scales wins.
    EXPECT_FLOAT_EQ(
        PlaceDemoLogo(1920.0f, 720.0f, 1920.0f, 720.0f, 1920.0f / 720.0f, 100.0f, 10.0f).width,
        100.0f);
}

// A battle that answers as told and counts its updates.
class FakeBattle final : public IDemoBattle {
public:
    bool Setup(Game::Request*) override { return setupWorks; }
    bool Load() override { return loaded; }
    bool IsLoadFailed() override { return failed; }
    void Start() override { ++starts; }
    void Update() override { ++updates; }
    void Render() override {}
    void Stop() override { ++stops; }
    void Teardown() override { ++teardowns; }
    bool IsLoadSettled() override { return loaded || failed; }

    // The defaults describe a battle that sets up and loads at once; a test changes them before
    // the scene is created.
    bool setupWorks = true;
    bool loaded = true;
    bool failed = false;
    int starts = 0;
    int updates = 0;
    int stops = 0;
    int teardowns = 0;
};

class GameDemoTest : public Testing::AttractSceneTest {
protected:
    void SetUp() override {
        AttractSceneTest::SetUp();
        // Installed before any scene exists, because Initialize already calls Setup on the current
        // battle.
        GameDemo::SetBattle(&battle_);
        Register("DemoBattle", &Event::CreateScene<GameDemo>);
        RegisterMarkers({"Title", "LogoTarsil"});
    }
    void TearDown() override {
        // The base goes down first, so a demo closed by it still reaches battle_ rather than the
        // battle system.
        AttractSceneTest::TearDown();
        GameDemo::SetBattle(nullptr);
    }
    FakeBattle battle_;
};

TEST_F(GameDemoTest, AButtonGoesToTheTitle) {
    StartScene("DemoBattle");
    EXPECT_EQ(battle_.starts, 1);
    // With no button held, 100 updates pass without an arrival, so the exit below is due to the
    // button.
    EXPECT_EQ(UpdatesUntilArrival(100), -1);
    Injected().held = 0x80;
    EXPECT_EQ(UpdatesUntilArrival(5), 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"Title", 0, 0}}));
}

TEST_F(GameDemoTest, AnInvitationGoesToTheTitle) {
    StartScene("DemoBattle");
    // An invitation shares the button's exit, so the Title arrives with the same words, 0 and 0.
    Injected().invitation = true;
    EXPECT_EQ(UpdatesUntilArrival(5), 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"Title", 0, 0}}));
}

TEST_F(GameDemoTest, AfterEighteenHundredFramesTheLogosRunAsTheAttractLoop) {
    StartScene("DemoBattle");
    const int taken = UpdatesUntilArrival(2000);
    // 1800 steps count down and one more leaves.
    EXPECT_EQ(taken, kDemoFrames + 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"LogoTarsil", 1, 0}}));
    EXPECT_EQ(battle_.updates, kDemoFrames + 1);  // one battle update every frame
}

TEST_F(GameDemoTest, ABattleThatFailsToLoadLeavesAtOnceForTheLogos) {
    battle_.loaded = false;
    battle_.failed = true;
    // The scene is requested and activated by hand here, and the arrival check accepts any count
    // from 1 to 10, as the battle never starts.
    ASSERT_EQ(controller_->ChangeEvent("DemoBattle", 0, 0, 0), 1);
    controller_->ActivateNext();
    EXPECT_GE(UpdatesUntilArrival(10), 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"LogoTarsil", 1, 0}}));
    EXPECT_EQ(battle_.starts, 0);
    // Step leaves before its battle update, and AfterStep skips a battle that was not started.
    EXPECT_EQ(battle_.updates, 0);
}

TEST_F(GameDemoTest, ARefusedSetUpLeavesAtOnceAndTearsNothingDown) {
    battle_.setupWorks = false;
    // Neither loaded nor failed: the scene can only become ready because the refused Setup ends
    // the wait by itself.
    battle_.loaded = false;
    ASSERT_EQ(controller_->ChangeEvent("DemoBattle", 0, 0, 0), 1);
    controller_->ActivateNext();
    EXPECT_GE(UpdatesUntilArrival(10), 1);
    EXPECT_EQ(Arrivals(), (std::vector<Arrival>{{"LogoTarsil", 1, 0}}));
    // Further updates give the left scene time to be finalized, where a Teardown without a
    // successful Setup would show up.
    for (int i = 0; i < 5; ++i) controller_->Update();
    EXPECT_EQ(battle_.teardowns, 0);
}

}  // namespace
}  // namespace Prelk::GameEvents

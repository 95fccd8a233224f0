// The super and zoruv combo gauges on the sample cockpit package: stock rows and their "on"
// flashes, the full looks, the timed phases, the zoruv choices and their colours, and training
// snapshots restoring exactly what was shown.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/cockpit/cockpit_revenge_gauge.h"
#include "battle/hud/cockpit/cockpit_super_gauge.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

class ComboGaugesTest : public Testing::HudSpriteTest {
protected:
    std::shared_ptr<Sprite::Factory> Cockpit() { return packages_.factories[kPackageCockpit]; }
    void TearDown() override {
        list_.RemoveLayer(0, 3);
        Testing::HudSpriteTest::TearDown();
    }
    // One frame of the cockpit: the control, then the list (which plays the attached actions).
    template <typename T>
    void Frame(T& control, int32_t frames = 1) {
        for (int32_t i = 0; i < frames; ++i) {
            control.Update();
            list_.Update(0xFFFFFFFFu, 0);
        }
    }
    bool Held(const NodeHandle& node) const { return list_.Contains(node.get()); }
    // Which stocks of a row are attached, as "0123" digits.
    std::string Row(const Sc& sc, bool on) const {
        std::string out;
        for (int32_t i = 0; i < Sc::kStocks; ++i)
            if (Held(on ? sc.GetPartOn(i) : sc.GetPart(i))) out += static_cast<char>('0' + i);
        return out;
    }
    // Everything a gauge shows: its attached nodes and stocks, in one string.
    std::string Picture(const Sc& sc) const {
        std::string out;
        for (int32_t n = 0; n < Sc::kNodeCount; ++n) out += Held(sc.GetNode(n)) ? '1' : '0';
        return out + "|" + Row(sc, false) + "|" + Row(sc, true);
    }
    std::string Picture(const Uc& uc) const {
        std::string out;
        for (int32_t n = 0; n < Uc::kNodeCount; ++n) out += Held(uc.GetNode(n)) ? '1' : '0';
        return out;
    }
    DrawList list_;
};

TEST_F(ComboGaugesTest, SuperGaugeStocksPlayTheirOnActionOncePerChange) {
    struct Case {
        const char* name;
        float from;
        float to;
        const char* stocks;  // "sc_part" children attached afterwards
        const char* on;      // "sc_part_on" children attached afterwards
        bool combo;
        bool exOn;
    };
    const Case cases[] = {
        {"third stock gained", 0.74f, 0.76f, "012", "2", false, true},
        {"third stock spent", 0.76f, 0.74f, "01", "2", false, true},
        {"last stock spent", 0.3f, 0.0f, "", "", true, false},
        {"gauge full", 0.9f, 1.0f, "", "0123", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list_.RemoveLayer(0, 3);
        Sc sc(Cockpit(), &list_, 0x8, 0);
        ASSERT_EQ(sc.Start(), 1u);
        sc.SetGauge(c.from);
        sc.SnapGauge();
        Frame(sc);
        sc.SetGauge(c.to);
        Frame(sc, 9);
        EXPECT_EQ(sc.GetGauge().current, c.to);
        EXPECT_EQ(Row(sc, false), c.stocks);
        EXPECT_EQ(Row(sc, true), c.on);
        EXPECT_EQ(Held(sc.GetNode(Sc::kCombo)), c.combo);
        EXPECT_EQ(Held(sc.GetNode(Sc::kExOn)), c.exOn);
    }
}

TEST_F(ComboGaugesTest, SuperGaugeFullLoopAndTimedPhase) {
    Sc sc(Cockpit(), &list_, 0x8, 1);
    ASSERT_EQ(sc.Start(), 1u);
    EXPECT_EQ(Picture(sc), "10010010||");  // bar, frame and "combo"
    sc.SetGauge(1.0f);
    Frame(sc, 8);
    ASSERT_EQ(sc.GetState(), Sc::kFull);
    EXPECT_FALSE(Held(sc.GetNode(Sc::kSc)));
    EXPECT_TRUE(Held(sc.GetNode(Sc::kScMax)));
    // "sc_max" plays once (20 frames), then "sc_loop" takes over.
    Frame(sc, 25);
    ASSERT_EQ(sc.GetState(), Sc::kFullLoop);
    EXPECT_FALSE(Held(sc.GetNode(Sc::kScMax)));
    EXPECT_TRUE(Held(sc.GetNode(Sc::kScLoop)));

    // The super timer starts: the bar becomes the timer and the stocks go.
    sc.SetGauge(0.2f);
    sc.SetTime(1.0f);
    Frame(sc);
    ASSERT_EQ(sc.GetState(), Sc::kTimed);
    EXPECT_EQ(sc.GetGauge().current, 0.2f);  // snapped to its target
    EXPECT_EQ(sc.GetStocksShown(), -1);
    EXPECT_EQ(Picture(sc), "10001000||");  // bar and "sc_time" only
    EXPECT_NE(sc.GetNode(Sc::kSc)->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);

    // Below half the blink runs twice as fast.
    // The blink's colour clock, in whole frames of its 20-frame loop.
    const auto blinkFrame = [&sc] {
        return sc.GetTimeBlink()->GetTrack(Eva::kEmSpriteTransformColor)->frame >> 16;
    };
    const auto advanced = [](int32_t before, int32_t after) { return (after - before + 20) % 20; };
    int32_t before = blinkFrame();
    Frame(sc);
    EXPECT_EQ(advanced(before, blinkFrame()), 1);
    sc.SetTime(0.5f);
    Frame(sc);
    ASSERT_EQ(sc.GetState(), Sc::kTimedHalf);
    EXPECT_TRUE(Held(sc.GetNode(Sc::kScTimeHalf)));
    EXPECT_FALSE(Held(sc.GetNode(Sc::kScTime)));
    before = blinkFrame();
    Frame(sc);
    EXPECT_EQ(advanced(before, blinkFrame()), 2);

    // At zero the frame returns, the bar shows the gauge and the stocks are rebuilt at once.
    sc.SetTime(0.0f);
    Frame(sc);
    EXPECT_EQ(sc.GetState(), Sc::kNormal);
    EXPECT_EQ(sc.GetNode(Sc::kSc)->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    EXPECT_EQ(Picture(sc), "10010010||");  // bar, frame and "combo": no stock at 0.2 x 4
    // Rising to 0.5 gains stock 0 and then stock 1: the last "on" attached is the second.
    sc.SetGauge(0.5f);
    Frame(sc, 9);
    EXPECT_EQ(Picture(sc), "10010001|01|1");
}

TEST_F(ComboGaugesTest, RevengeGaugeStates) {
    Uc_dlc4 uc(Cockpit(), &list_, 0x10, 0);
    uc.CreateChoicePlayers();
    ASSERT_EQ(uc.Start(), 1u);
    // Below half: the bar, the frame and the plain number.
    EXPECT_EQ(Picture(uc), "1001000001");
    uc.SetGauge(0.5f);
    Frame(uc, 10);
    ASSERT_EQ(uc.GetState(), Uc::kUsable);  // exactly half shown is usable
    EXPECT_EQ(Picture(uc), "1100100001");
    EXPECT_NE(uc.GetNode(Uc::kRevenge)->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);
    // A target just below half returns at once, with the gauge snapped.
    uc.SetGauge(0.49f);
    Frame(uc);
    EXPECT_EQ(uc.GetState(), Uc::kBelowHalf);
    EXPECT_EQ(uc.GetGauge().current, 0.49f);
    EXPECT_EQ(Picture(uc), "1001000001");
    EXPECT_EQ(uc.GetNode(Uc::kRevenge)->GetFlags() & Eva::kEmSpriteExplicitTransform, 0u);

    uc.SetGauge(1.0f);
    Frame(uc, 11);
    ASSERT_EQ(uc.GetState(), Uc::kFull);
    EXPECT_EQ(Picture(uc), "1010010001");
    uc.SetTime(0.6f);
    Frame(uc);
    ASSERT_EQ(uc.GetState(), Uc::kTimed);
    EXPECT_EQ(Picture(uc), "1000001101");
    uc.SetTime(0.5f);
    Frame(uc);
    ASSERT_EQ(uc.GetState(), Uc::kTimedHalf);
    EXPECT_EQ(Picture(uc), "1000001011");
    uc.SetTime(0.0f);
    Frame(uc);
    EXPECT_EQ(uc.GetState(), Uc::kBelowHalf);
    EXPECT_EQ(Picture(uc), "1001000001");
}

TEST_F(ComboGaugesTest, ThirdChoiceShowsItsNumberAndColours) {
    Uc_dlc4 uc(Cockpit(), &list_, 0x10, 1);
    uc.CreateChoicePlayers();
    EXPECT_EQ(uc.GetChoiceCount(), 3u);
    EXPECT_STREQ(uc.GetColorPlayer(2)->GetActionName(), "uc3_color");
    EXPECT_STREQ(uc.GetBlinkPlayer(2)->GetActionName(), "uc2_blink");
    ASSERT_EQ(uc.Start(), 1u);
    uc.SetChoice(2);
    uc.SetGauge(0.8f);
    Frame(uc, 12);
    for (int32_t row : {Uc::kRevengeNum, Uc::kRevengeNumOn, Uc::kRevengeNumMax})
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ((uc.GetNode(row)->GetChild(i)->GetFlags() & Eva::kEmSpriteHidden) == 0,
                      i == 2)
                << row << " " << i;
    // The bar's fill takes the third choice's colour, the bar the blink it shares.
    const Eva::EmSpriteNode* fill = uc.GetNode(Uc::kRevenge)->GetChild(0);
    EXPECT_EQ(std::memcmp(fill->GetTransform(), uc.GetColorPlayer(2)->GetTransform(),
                          sizeof(Eva::EmSpriteTransform)),
              0);
    EXPECT_NE(fill->GetTransform()->multiply[0], 1.0f);  // a real colour, not the identity
    EXPECT_EQ(std::memcmp(uc.GetNode(Uc::kRevenge)->GetTransform(),
                          uc.GetBlinkPlayer(2)->GetTransform(), sizeof(Eva::EmSpriteTransform)),
              0);

    // Past the last choice shows the last; the two-choice gauge stops at the second.
    uc.SetChoice(7);
    EXPECT_EQ(uc.GetChoice(), 2u);
    Uc two(Cockpit(), &list_, 0x20, 0);
    two.CreateChoicePlayers();
    two.SetChoice(2);
    EXPECT_EQ(two.GetChoice(), 1u);
    EXPECT_EQ(two.GetColorPlayer(2), nullptr);
    EXPECT_EQ(two.Start(), 1u);
}

TEST_F(ComboGaugesTest, SnapshotsRestoreWhatWasShown) {
    Sc sc(Cockpit(), &list_, 0x8, 0);
    Uc_dlc4 uc(Cockpit(), &list_, 0x10, 0);
    uc.CreateChoicePlayers();
    ASSERT_EQ(sc.Start(), 1u);
    ASSERT_EQ(uc.Start(), 1u);
    // A key never saved changes nothing, also before the first save.
    sc.RestoreState(kTrainingMementoKey);
    uc.RestoreState(kTrainingMementoKey);
    EXPECT_EQ(Picture(sc), "10010010||");

    sc.SetGauge(0.6f);
    uc.SetGauge(0.7f);
    uc.SetChoice(1);
    Frame(sc, 10);
    Frame(uc, 10);
    sc.SaveState(kTrainingMementoKey);
    uc.SaveState(kTrainingMementoKey);
    const std::string savedSc = Picture(sc);
    const std::string savedUc = Picture(uc);
    const EasedValue gauge = sc.GetGauge();

    // Everything changes: full super gauge in its timed phase, zoruv timer, another choice.
    sc.SetGauge(1.0f);
    Frame(sc, 9);
    sc.SetTime(1.0f);
    uc.SetGauge(1.0f);
    uc.SetTime(0.8f);
    uc.SetChoice(0);
    Frame(sc, 2);
    Frame(uc, 12);
    ASSERT_NE(Picture(sc), savedSc);
    ASSERT_NE(Picture(uc), savedUc);

    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sc.RestoreState(kTrainingMementoKey);
        uc.RestoreState(kTrainingMementoKey);
        EXPECT_EQ(Picture(sc), savedSc);
        EXPECT_EQ(Picture(uc), savedUc);
        EXPECT_EQ(sc.GetState(), Sc::kNormal);
        EXPECT_EQ(sc.GetStocksShown(), 2);
        EXPECT_EQ(sc.GetGauge().current, gauge.current);
        EXPECT_EQ(sc.GetTime().target, 0.0f);
        EXPECT_EQ(uc.GetState(), Uc::kUsable);
        EXPECT_EQ(uc.GetChoice(), 1u);
        EXPECT_EQ(uc.GetTime().target, 0.0f);
    }
    // Another key finds nothing.
    sc.SetGauge(0.0f);
    Frame(sc, 9);
    const std::string now = Picture(sc);
    sc.RestoreState(GameMementoKey{2, 2});
    EXPECT_EQ(Picture(sc), now);
}

TEST_F(ComboGaugesTest, MissingNodesLeaveTheGaugesUnstarted) {
    // The text package has none of the gauge nodes: nothing starts, the setters still store.
    const auto text = packages_.factories[kPackageCockpitText];
    Sc sc(text, &list_, 0x8, 0);
    Uc_dlc4 uc(text, &list_, 0x10, 0);
    uc.CreateChoicePlayers();
    EXPECT_EQ(sc.Start(), 0u);
    EXPECT_EQ(uc.Start(), 0u);
    sc.SetGauge(0.5f);
    uc.SetGauge(0.5f);
    Frame(sc);
    Frame(uc);
    EXPECT_EQ(sc.GetGauge().target, 0.5f);
    EXPECT_EQ(uc.GetGauge().target, 0.5f);
    EXPECT_EQ(list_.GetCount(), 0u);
    // Choice players are made by the cockpit: without them the gauge does not start either.
    Uc bare(Cockpit(), &list_, 0x20, 0);
    EXPECT_EQ(bare.Start(), 0u);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cockpit

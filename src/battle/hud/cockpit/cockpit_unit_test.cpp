// The cockpit sub-unit over the sample packages: what the set-up shows and hides, the routing
// of cockpit, flow and system messages, and the two render passes as recorded frames.
#include "battle/hud/cockpit/cockpit_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_actor.h"
#include "battle/base/battle_records.h"
#include "battle/base/system_link.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/base/hud_user_text_test_support.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_action_player.h"
#include "ui/sprite/sprite_callbacks.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cockpit {
namespace {

class CockpitUnitTest : public Testing::HudSpriteTest {
protected:
    std::unique_ptr<Unit> Bind(const BattleSetup& setup) {
        std::unique_ptr<Unit> unit(Unit::Create());
        unit->BindResources(setup);
        return unit;
    }
    static BattleSetup Setup(int32_t kind) {
        BattleSetup setup;
        setup.Block.Rule.BattleKind = kind;
        setup.Players[0].ControlKind = 0;
        setup.Players[1].ControlKind = 2;
        return setup;
    }
    static void Send(Unit& unit, int32_t type, std::initializer_list<int32_t> words) {
        int32_t w[kHudWordCount] = {};
        int32_t n = 0;
        for (int32_t x : words) w[n++] = x;
        unit.Receive(CockpitMessage(type, w, n));
    }
    // A type-1 report of a player with that vitality, as the fighter's record gives it.
    static void SendGauges(Unit& unit, int32_t player, float vitality) {
        int32_t w[kHudWordCount] = {};
        w[1] = player;
        w[2] = std::bit_cast<int32_t>(vitality);
        w[3] = std::bit_cast<int32_t>(vitality);
        w[9] = 5;
        unit.Receive(CockpitMessage(kCockpitGauges, w, kHudWordCount));
    }
};

TEST_F(CockpitUnitTest, LayoutMaskFromTheSetup) {
    struct Case {
        int32_t kind;
        int32_t variant;
        int32_t stage;
        uint32_t set;
        uint32_t clear;
    } cases[] = {
        {kBattleKindTrial, 0, 3, kLayerTrialLevel, kLayerHighScore},
        {kBattleKindArcade, 0, 3, kLayerTime, kLayerTrialLevel | kLayerHighScore},
        // A bonus stage keeps the timer, the high score bit only in a bonus battle, and the
        // points plates; stage 23 hides the timer as well.
        {kBattleKindBonus, kVariantBonusStage, 22, kLayerTime | kLayerHighScore | 0x400,
         kLayerKo | 0x4},
        {kBattleKindBonus, kVariantBonusStage, 23, kLayerHighScore, kLayerTime},
        {kBattleKindArcade, kVariantBonusStage, 22, kLayerTime, kLayerHighScore},
    };
    for (const Case& c : cases) {
        SetupView v;
        v.battleKind = c.kind;
        v.stageKind = c.variant == kVariantBonusStage ? kStageKindBonus : 0;
        v.stageIndex = c.stage;
        const uint32_t mask = ComputeLayoutMask(v);
        EXPECT_EQ(mask & c.set, c.set) << c.kind << " " << c.stage;
        EXPECT_EQ(mask & c.clear, 0u) << c.kind << " " << c.stage;
    }
}

TEST_F(CockpitUnitTest, BindingShowsAndHidesFromTheSetup) {
    BattleSetup setup = Setup(kBattleKindArcade);
    setup.Players[0].SideParam21 = 1500;  // score
    setup.Players[0].SideParam24 = 2;     // win count
    setup.Block.Rule.RoundCount = 5;
    setup.Block.DisplayOptions.HudX = -12;
    setup.Block.DisplayOptions.HudNegatedZ = 7;
    std::unique_ptr<Unit> unit = Bind(setup);
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_NE(view, nullptr);
    const uint32_t mask = view->GetDisplayMasks().masks[kMaskLayout];
    // Without names both players show their fighter's name and no user name or points plate.
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_NE(mask & SideLayer(kSlotCharaName, p), 0u);
        EXPECT_EQ(mask & SideLayer(kSlotUser, p), 0u);
        EXPECT_EQ(mask & SideLayer(kSlotBp, p), 0u);
    }
    EXPECT_EQ(view->GetWinMark(0)->GetCount(), 3u);     // five rounds: three wins
    EXPECT_EQ(view->GetPoints(0)->GetShownCount(), 2);  // score, and wins (a win count)
    EXPECT_EQ(view->GetPoints(1)->GetShownCount(), 1);  // the computer: only the wins
    EXPECT_EQ(view->GetPoints(0)->GetCount(0).target, 1500u);
    EXPECT_EQ(view->GetOffsets()[0], -12.0f);
    EXPECT_EQ(view->GetOffsets()[3], 7.0f);

    for (int32_t rounds : {1, 3, 4}) {
        BattleSetup r = Setup(kBattleKindVersus);
        r.Block.Rule.RoundCount = rounds;
        std::unique_ptr<Unit> u = Bind(r);
        EXPECT_EQ(u->GetCockpitView()->GetWinMark(1)->GetCount(),
                  static_cast<uint32_t>(rounds == 1 ? 1 : 2))
            << rounds;
    }
    // The HUD switch off hides the whole cockpit.
    BattleSetup off = Setup(kBattleKindVersus);
    off.Block.DisplayOptions.DisplaySetting = 0;
    EXPECT_EQ(Bind(off)->GetCockpitView()->GetDisplayMasks().masks[kMaskLayout], 0u);
}

TEST(CockpitPlayerLayersTest, NamesTitlesAndPointsPlates) {
    struct Case {
        int32_t player;
        bool name, title, points;
        uint32_t shown, hidden;  // player 1's bits
    } cases[] = {
        {0, false, false, true, 0x800 | 0x2, 0x40 | 0x80},
        {0, true, false, true, 0x40 | 0x80 | 0x2, 0x800},
        {0, true, false, false, 0x40, 0x800 | 0x80},
        {1, true, true, true, 0x40 | 0x80, 0x800 | 0x2},
    };
    for (const Case& c : cases) {
        const int32_t shift = c.player == 0 ? 0 : kPlayer2Shift;
        const uint32_t mask = HidePlayerLayers(0xFFFFFFFFu, c.player, c.name, c.title, c.points);
        EXPECT_EQ(mask & (c.shown << shift), c.shown << shift) << c.player << c.name << c.title;
        EXPECT_EQ(mask & (c.hidden << shift), 0u) << c.player << c.name << c.title;
        // The other player's bits stay.
        const int32_t other = c.player == 0 ? kPlayer2Shift : 0;
        EXPECT_EQ(mask & (0x1FFFu << other), 0x1FFFu << other);
    }
}

TEST_F(CockpitUnitTest, MissingPackageLeavesNoView) {
    packages_.factories[kPackageUc + 1].reset();
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    EXPECT_EQ(unit->GetView(), nullptr);
    unit->Receive(SystemMessage(kSystemPause));  // ignored without a view
    unit->RegisterTasks();
    EXPECT_FALSE(unit->HasUpdateTask());
}

TEST_F(CockpitUnitTest, NamedPlayersShowTheirTypesetNamesCutOutOfTheCanvas) {
    Testing::ScopedUserTexts texts;
    ASSERT_TRUE(texts.IsReady());
    BattleSetup setup = Setup(kBattleKindVersus);
    const std::u16string names[2] = {u"Ann", u"Bartholomew"};
    for (int32_t p = 0; p < 2; ++p)
        names[p].copy(setup.Players[p].PlayerName, names[p].size());
    std::unique_ptr<Unit> unit = Bind(setup);
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(unit->IsReady());
    // Each name is typeset once, in the next slot, aligned towards its own side.
    const std::vector<std::vector<std::string>> typeset = texts.AlignedTexts();
    ASSERT_EQ(typeset.size(), 2u);
    EXPECT_EQ(typeset[0].front(), "0");
    EXPECT_EQ(typeset[0][1], "\"Ann\"");
    EXPECT_EQ(typeset[0].back(), "\"left\"");
    EXPECT_EQ(typeset[1].front(), "1");
    EXPECT_EQ(typeset[1][1], "\"Bartholomew\"");
    EXPECT_EQ(typeset[1].back(), "\"right\"");
    // A named player shows the user name instead of the fighter's.
    const uint32_t mask = view->GetDisplayMasks().masks[kMaskLayout];
    for (int32_t p = 0; p < 2; ++p) {
        EXPECT_NE(mask & SideLayer(kSlotUser, p), 0u) << p;
        EXPECT_EQ(mask & SideLayer(kSlotCharaName, p), 0u) << p;
    }

    // In the drawn frame each name's quad is as wide as its text's rectangle, centred on the
    // name's place, and samples the canvas by that rectangle (a canvas of size one here).
    Sprite::RegisterSpriteCallbacks();
    ASSERT_TRUE(view->StartView());
    view->Update();
    ClearArena();
    view->Render();
    const std::vector<Eva::Testing::Quad> quads = Quads();
    const float centres[2] = {200.0f, 1080.0f};
    for (int32_t p = 0; p < 2; ++p) {
        const Testing::TypesetRect r =
            Testing::TestMovieRect(p, static_cast<int32_t>(names[p].size()));
        const Eva::Testing::Quad* found = nullptr;
        for (const Eva::Testing::Quad& q : quads)
            if (std::abs((q[0].x + q[1].x) / 2 - centres[p]) < 0.5f &&
                std::abs((q[0].y + q[2].y) / 2 - 64.0f) < 0.5f)
                found = &q;
        ASSERT_NE(found, nullptr) << p;
        const Eva::Testing::Quad& q = *found;
        EXPECT_NEAR(q[1].x - q[0].x, static_cast<float>(r.right - r.left), 0.01f) << p;
        EXPECT_NEAR(q[2].y - q[0].y, static_cast<float>(r.bottom - r.top), 0.01f) << p;
        EXPECT_EQ(q[0].u, static_cast<float>(r.left)) << p;
        EXPECT_EQ(q[1].u, static_cast<float>(r.right)) << p;
        EXPECT_EQ(q[0].v, static_cast<float>(r.top)) << p;
        EXPECT_EQ(q[2].v, static_cast<float>(r.bottom)) << p;
    }
}

TEST_F(CockpitUnitTest, MessagesReachTheControls) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->StartView());

    // Danger at 0.19 before the bar has moved, not at 0.2.
    SendGauges(*unit, 1, 0.2f);
    view->Update();
    EXPECT_FALSE(view->GetKo()->IsDanger());
    SendGauges(*unit, 0, 0.19f);
    view->Update();
    EXPECT_TRUE(view->GetKo()->IsDanger());
    EXPECT_GT(view->GetVital(0)->GetVitality().current, 0.9f);

    // Timer: the whole part of 16.16, as a signed 16-bit number.
    Send(*unit, kCockpitTime, {45 << 16 | 0x8000});
    EXPECT_EQ(view->GetTime()->GetTime(), 45);
    Send(*unit, kCockpitTime, {static_cast<int32_t>(0xFFFF0000u)});
    EXPECT_EQ(view->GetTime()->GetTime(), -1);

    // Win mark and the trial's cleared flag; a hit flash; players other than 0 and 1 ignored.
    Send(*unit, kCockpitWinMark, {1, 0, 3});
    EXPECT_EQ(view->GetWinMark(1)->GetKind(0), 3);
    EXPECT_TRUE(view->GetWinMark(1)->IsFresh(0));
    EXPECT_TRUE(view->GetTrialLevel()->IsCleared());
    Send(*unit, kCockpitWinMark, {7, 0, 3});
    Send(*unit, kCockpitWinCount, {-1, 9});
    SendGauges(*unit, 2, 0.0f);
    Send(*unit, kCockpitHit, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 9});

    // The pause hides the cockpit through mask 0 until the resume.
    unit->Receive(SystemMessage(kSystemPause, 1, 0));
    EXPECT_EQ(view->GetDisplayMasks().masks[kMaskFlow], 0u);
    unit->Receive(SystemMessage(kSystemResume));
    EXPECT_EQ(view->GetDisplayMasks().masks[kMaskFlow], 0xFFFFFFFFu);

    // Frame-out on type 5, stopped by the restart.
    Send(*unit, kCockpitFramesOut, {});
    EXPECT_TRUE(view->AreFramesOn());
    unit->Receive(FlowMessage(kFlowRestart));
    EXPECT_FALSE(view->AreFramesOn());
    EXPECT_TRUE(view->IsStarted());
}

TEST_F(CockpitUnitTest, RoundSetupRefillsMarksWithoutBlinking) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindVersus));
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_TRUE(view->StartView());
    RoundRecord* record = ISystem::GetInstance()->GetRoundRecord();
    const RoundRecord saved = *record;
    record->sides[0] = {};
    const int32_t results[4] = {0, 2, 0, 1};
    for (int32_t i = 0; i < 4; ++i) record->sides[0].words[i] = results[i];
    unit->Receive(FlowMessage(kFlowRoundSetup));
    *record = saved;
    view->GetWinMark(0)->SetCount(5);
    const int32_t expected[5] = {2, 1, 0, 0, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(view->GetWinMark(0)->GetKind(i), expected[i]) << i;
        EXPECT_FALSE(view->GetWinMark(0)->IsFresh(i));
    }
    EXPECT_TRUE(view->IsSnapPending());
    view->Update();
    EXPECT_FALSE(view->IsSnapPending());
}

TEST_F(CockpitUnitTest, GaugesChoicesAndNamesFollowTheirMessages) {
    BattleSetup setup = Setup(kBattleKindVersus);
    setup.Players[0].FinishSelect = 2;
    setup.Players[1].FinishSelect = 7;  // past the last choice: the last
    std::unique_ptr<Unit> unit = Bind(setup);
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->StartView());
    EXPECT_EQ(view->GetUc(0)->GetChoice(), 2u);
    EXPECT_EQ(view->GetUc(1)->GetChoice(), 2u);

    // A fighter's report: words 4 to 7 are the super gauge and timer, the revenge gauge and the
    // zoruv combo timer.
    int32_t w[kHudWordCount] = {};
    w[1] = 1;
    w[2] = std::bit_cast<int32_t>(1.0f);
    w[4] = std::bit_cast<int32_t>(0.6f);
    w[5] = std::bit_cast<int32_t>(0.25f);
    w[6] = std::bit_cast<int32_t>(0.7f);
    w[7] = std::bit_cast<int32_t>(0.4f);
    w[9] = 5;
    unit->Receive(CockpitMessage(kCockpitGauges, w, kHudWordCount));
    const Sc* sc = view->GetSc(1);
    const Uc* uc = view->GetUc(1);
    EXPECT_EQ(sc->GetGauge().target, 0.6f);
    EXPECT_EQ(sc->GetTime().target, 0.25f);
    EXPECT_EQ(uc->GetGauge().target, 0.7f);
    EXPECT_EQ(uc->GetTime().target, 0.4f);
    EXPECT_EQ(view->GetSc(0)->GetGauge().target, 0.0f);

    // A round set-up applies the choices again and snaps both gauges on the next update.
    view->SetUcChoice(0, 0);
    unit->Receive(FlowMessage(kFlowRoundSetup));
    EXPECT_EQ(view->GetUc(0)->GetChoice(), 2u);
    view->Update();
    EXPECT_EQ(sc->GetGauge().current, 0.6f);
    EXPECT_EQ(uc->GetGauge().current, 0.7f);

    // A zoruv combo's start from no fighter of the battle names no player: nothing is shown.
    const DrawList* list = view->GetDrawList();
    Action::ScriptEventRecord start{};
    start.category = 5;
    start.kind = 10;
    unit->Receive(Action::ScriptTriggerMessage(nullptr, start));
    for (int32_t p = 0; p < 2; ++p)
        EXPECT_FALSE(list->Contains(view->GetUcName(p)->GetNode().get()));
    // The name of a player's zoruv combo, by index; other players are ignored.
    view->ShowUcName(1, 0);
    view->ShowUcName(2, 0);
    view->ShowUcName(-1, 0);
    EXPECT_TRUE(list->Contains(view->GetUcName(1)->GetNode().get()));
    EXPECT_FALSE(list->Contains(view->GetUcName(0)->GetNode().get()));
}

TEST_F(CockpitUnitTest, RenderPassesAndOffsetsInTheRecordedFrame) {
    BattleSetup setup = Setup(kBattleKindVersus);
    std::unique_ptr<Unit> unit = Bind(setup);
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_TRUE(view->StartView());
    SendGauges(*unit, 0, 0.5f);
    SendGauges(*unit, 1, 0.25f);
    for (int i = 0; i < 12; ++i) view->Update();
    ClearArena();
    view->Render();
    const std::vector<Eva::Testing::Quad> quads = Quads();
    ASSERT_FALSE(quads.empty());
    // The bars: player 1's grows left from x 620, player 2's right from 660, 400 wide when full.
    auto barWidth = [&](float edge) {
        for (const Eva::Testing::Quad& q : quads) {
            const float left = std::min(q[0].x, q[1].x);
            const float right = std::max(q[0].x, q[1].x);
            if (q[0].y > 29.0f && q[0].y < 31.0f &&
                (std::abs(right - edge) < 1.0f || std::abs(left - edge) < 1.0f))
                return right - left;
        }
        return -1.0f;
    };
    EXPECT_NEAR(barWidth(620.0f), 200.0f, 1.0f);
    EXPECT_NEAR(barWidth(660.0f), 100.0f, 1.0f);
    // Two command lists: the main group at (0, 23, 0, 0), the gauges at (3, 33, 12, 0).
    std::vector<uint32_t> keys;
    for (const Afx::CommandListEntry* e = arena_.GetListBegin(); e != arena_.GetListEnd(); ++e)
        keys.push_back(e->sortKey);
    const uint32_t mainKey = Eva::EmPackSortKey({0, 23, 0, 0});
    const uint32_t gaugeKey = Eva::EmPackSortKey({3, 33, 12, 0});
    EXPECT_NE(std::find(keys.begin(), keys.end(), mainKey), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), gaugeKey), keys.end());
    // The main group draws its textured quads with the scene-mask program.
    EXPECT_GE(view->GetSceneMaskShader(), 0);
    const Eva::EmSpriteActionPlayer* bar = view->GetVital(0)->GetVitalNode()->GetPlayer();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetShaderIndex(0), view->GetSceneMaskShader());

    // Hidden through mask 2: nothing is drawn.
    unit->Receive(DisplayMessage(-1, 0, kMaskVisible));
    ClearArena();
    view->Render();
    EXPECT_TRUE(Quads().empty());
    unit->Receive(DisplayMessage(kDisplayCockpit, 1, kMaskVisible));
    // The main vertical offset moves the main group: the bars' top goes from 30 to 80.
    auto barTop = [&]() {
        ClearArena();
        view->Render();
        for (const Eva::Testing::Quad& q : Quads())
            if (std::abs(std::max(q[0].x, q[1].x) - 620.0f) < 1.0f) return q[0].y;
        return -1000.0f;
    };
    view->SetOffsets(50.0f, 0.0f, 0.0f, 0.0f);
    view->Update();
    EXPECT_NEAR(barTop(), 80.0f, 0.5f);
    // The frame-out animation slides the main group up by 200 over its 30 frames.
    view->StartFrames();
    for (int i = 0; i < 40; ++i) view->Update();
    EXPECT_NEAR(barTop(), -120.0f, 0.5f);
    view->StopFrames();
    view->Update();
    EXPECT_NEAR(barTop(), 80.0f, 0.5f);
}

TEST_F(CockpitUnitTest, NothingIsAllocatedAfterStart) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindArcade));
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_TRUE(view->StartView());
    Send(*unit, kCockpitFramesOut, {});
    int allocations = 0;
    for (int i = 0; i < 80; ++i) {
        ClearArena();  // the test's own arena, outside the count
        Eva::Testing::AllocationCounter counter;
        SendGauges(*unit, i & 1, 0.01f * static_cast<float>(i));
        Send(*unit, kCockpitHit, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, i & 1});
        Send(*unit, kCockpitTime, {(99 - i) << 16});
        Send(*unit, kCockpitWinMark, {i & 1, 0, i % 4});
        // The super and zoruv gauges through their stocks, full looks and timed phases, and a
        // zoruv combo name now and then.
        const float gauge = static_cast<float>(i % 40) / 32.0f;
        const float timer = i >= 40 ? static_cast<float>(79 - i) / 30.0f : 0.0f;
        int32_t w[kHudWordCount] = {};
        w[1] = i & 1;
        w[2] = std::bit_cast<int32_t>(1.0f);
        w[4] = w[6] = std::bit_cast<int32_t>(gauge);
        w[5] = w[7] = std::bit_cast<int32_t>(timer);
        w[9] = 5;
        unit->Receive(CockpitMessage(kCockpitGauges, w, kHudWordCount));
        if (i % 25 == 0) view->ShowUcName(i & 1, 0);
        view->Update();
        view->Render();
        allocations += counter.Get();
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(CockpitUnitTest, FuzzedWordsKeepTheViewSound) {
    std::unique_ptr<Unit> unit = Bind(Setup(kBattleKindTrial));
    Cockpit::View* view = unit->GetCockpitView();
    ASSERT_TRUE(view->StartView());
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -3.0f, 7.0f};
    for (float f : odd) {
        for (int32_t p = 0; p < 2; ++p) SendGauges(*unit, p, f);
        Send(*unit, kCockpitWinMark, {0, -5, 0x7FFFFFFF});
        Send(*unit, kCockpitGauges, {0, 1, 0, 0, 0, 0, 0, 0, -1, 0x7FFFFFFF, 2});
        unit->Receive(DisplayMessage(-1, 1, 99));
        view->Update();
        view->Render();
    }
    EXPECT_GE(view->GetVital(0)->GetVitality().target, 0.0f);
    EXPECT_LE(view->GetVital(0)->GetVitality().target, 1.0f);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cockpit
